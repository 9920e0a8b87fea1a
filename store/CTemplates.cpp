#include "CTemplates.h"

#include "DescriptionMatch.h"
#include "NumberText.h"
#include "ProgramDirectory.h"
#include "Quotes.h"
#include "Failure.h"

#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <cmath>
#include <optional>

namespace {

// How long a statement waits for another program's lock before it gives up.
constexpr int BusyTimeoutMs = 5000;

QString Quoted(const QString& value)
{
    constexpr int Shown = 60;
    QString shown = value.size() > Shown ? value.left(Shown) + QStringLiteral("...") : value;
    // A NUL would end the message early and a line break would split it: show control characters as symbols.
    for (QChar& c : shown)
        if (c.unicode() < 0x20)
            c = QChar(char16_t(0x2400 + c.unicode()));
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

std::string Utf8(const QString& s) { return s.toStdString(); }

QByteArrayView Bytes(sqlite3_stmt* query, int column)
{
    // Text first, then its length: asking for the length first may convert the value.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, column));
    return QByteArrayView(text, sqlite3_column_bytes(query, column));
}

// A whole number as the file holds it; text or a fraction would otherwise read as some other number.
std::optional<qint64> WholeValue(sqlite3_stmt* query, int column, int type)
{
    if (type == SQLITE_INTEGER)
        return sqlite3_column_int64(query, column);
    if (type == SQLITE_FLOAT) {
        const double d = sqlite3_column_double(query, column);
        if (d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return qint64(d);
    }
    return std::nullopt;
}

// The engine's words say little to a user who finds the library locked, full or gone:
// say what happened, and keep the engine's words for whoever looks deeper.
QString Reason(const SQLite::Exception& e)
{
    const QString engine = QString::fromUtf8(e.what());
    QString plain;
    switch (e.getExtendedErrorCode()) {
    case SQLITE_READONLY_DBMOVED: plain = QStringLiteral("the file was deleted or replaced while it was open"); break;
    default:
        switch (e.getErrorCode()) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: plain = QStringLiteral("another program is using the library"); break;
        case SQLITE_READONLY: plain = QStringLiteral("the file or its folder cannot be written"); break;
        case SQLITE_FULL: plain = QStringLiteral("the disk is full"); break;
        case SQLITE_IOERR: plain = QStringLiteral("the file could not be read or written"); break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: plain = QStringLiteral("the file is damaged or is no template library"); break;
        case SQLITE_CANTOPEN: plain = QStringLiteral("the file or its folder cannot be opened"); break;
        default: return engine;
        }
    }
    return QStringLiteral("%1 (%2)").arg(plain, engine);
}

} // namespace

CTemplates::CTemplates() = default;

CTemplates::CTemplates(QString libraryPath)
    : mPath(std::move(libraryPath))
{
}

CTemplates::~CTemplates() = default;

void CTemplates::Load(bool bSearch, bool bSearchByNumber, const QString& sSearchTerm, Columns columns)
{
    mItems.clear();
    mIndex.clear();
    mDb.reset();
    if (mPath.isEmpty())
        mPath = LibraryPath();

    if (!QFileInfo(mPath).isFile())
        throw Failure(QStringLiteral("Cannot open the template library %1: the file does not exist.").arg(mPath));
    try {
        // One thread uses a connection: no locking around every call.
        mDb = std::make_unique<SQLite::Database>(Utf8(mPath), SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
        mDb->setBusyTimeout(BusyTimeoutMs);
        // Each write is on disk before it returns; connection settings, nothing is written.
        mDb->exec("PRAGMA synchronous = FULL");
        RegisterDescriptionMatch(mDb->getHandle());
    } catch (const SQLite::Exception& e) {
        mDb.reset();
        throw Failure(QStringLiteral("Cannot open the template library %1: %2").arg(mPath, Reason(e)));
    }

    QString sql = columns == Columns::All ? QStringLiteral("SELECT UID, Template_Number, Description, Template FROM Kovell")
                                          : QStringLiteral("SELECT UID, Template_Number, Description FROM Kovell");
    std::optional<qint32> number;
    if (bSearch && bSearchByNumber) {
        number = WholeNumber(sSearchTerm);
        if (!number)
            throw Failure(QStringLiteral("Cannot search the template library by number: %1 is not a whole number "
                                            "between -2147483648 and 2147483647.")
                                 .arg(Quoted(sSearchTerm)));
        sql += QStringLiteral(" WHERE Template_Number = ?");
    } else if (bSearch) {
        // Stored descriptions hold the apostrophe marker, so the term is matched in that form.
        sql += QStringLiteral(" WHERE ") + DescriptionMatchSql(QStringLiteral("Description"));
    }
    sql += QStringLiteral(" ORDER BY Template_Number");

    try {
        // The engine's own statement: a whole library is read column by column,
        // and each read through the wrapper costs a shared handle and a lock.
        sqlite3* db = mDb->getHandle();
        sqlite3_stmt* raw = nullptr;
        const QByteArray text = sql.toUtf8();
        const int prepared = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, nullptr);
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> query(raw, sqlite3_finalize);
        if (prepared != SQLITE_OK)
            throw SQLite::Exception(db, prepared);
        int bound = SQLITE_OK;
        if (number) {
            bound = sqlite3_bind_int(raw, 1, *number);
        } else if (bSearch) {
            const QByteArray pattern = (QLatin1Char('%') + EncodeQuotes(sSearchTerm) + QLatin1Char('%')).toUtf8();
            bound = sqlite3_bind_text(raw, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
        }
        if (bound != SQLITE_OK)
            throw SQLite::Exception(db, bound);
        FillCollection(raw, columns);
    } catch (const SQLite::Exception& e) {
        throw Failure(QStringLiteral("Cannot read the template library %1: %2").arg(mPath, Reason(e)));
    }
}

void CTemplates::FillCollection(sqlite3_stmt* query, Columns columns)
{
    static const char* const names[] = {"UID", "Template_Number", "Description", "Template"};
    const int columnCount = columns == Columns::All ? 4 : 3;
    for (;;) {
        const int step = sqlite3_step(query);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW)
            throw SQLite::Exception(sqlite3_db_handle(query), step);
        int types[4] = {};
        for (int c = 0; c < columnCount; ++c) {
            types[c] = sqlite3_column_type(query, c);
            if (types[c] == SQLITE_NULL) {
                const QString row = c == 0 ? QStringLiteral("a row") : QStringLiteral("the row with UID %1").arg(sqlite3_column_int64(query, 0));
                throw Failure(QStringLiteral("Cannot read the template library %1: %2 has no %3.")
                                     .arg(mPath, row, QString::fromLatin1(names[c])));
            }
        }
        const auto wholeUid = WholeValue(query, 0, types[0]);
        const auto wholeNumber = WholeValue(query, 1, types[1]);
        if (!wholeUid || !wholeNumber) {
            const QString row = wholeUid ? QStringLiteral("the row with UID %1").arg(*wholeUid) : QStringLiteral("a row");
            throw Failure(QStringLiteral("Cannot read the template library %1: %2 holds %3 that is not a whole number.")
                                 .arg(mPath, row, Quoted(QString::fromUtf8(Bytes(query, wholeUid ? 1 : 0)))));
        }
        const qint64 uid = *wholeUid;
        const qint64 number = *wholeNumber;
        if (uid != qint32(uid) || number != qint32(number))
            throw Failure(QStringLiteral("Cannot read the template library %1: the row with UID %2 holds a value "
                                            "beyond the 32-bit range.")
                                 .arg(mPath)
                                 .arg(uid));
        const auto record = Add(qint32(uid), qint32(number), DecodeStoredText(Bytes(query, 2)), QString());
        if (columnCount == 4)
            record->SetStoredTemplate(Bytes(query, 3).toByteArray());
    }
}

std::shared_ptr<CTemplate> CTemplates::Add(qint32 lUID, qint32 lNumber, const QString& sDescription,
                                           const QString& sTemplate)
{
    if (mIndex.contains(lUID))
        throw Failure(QStringLiteral("Cannot add a template to the collection: the key %1 is already in it.").arg(lUID));
    auto record = std::make_shared<CTemplate>();
    record->SetValues(lUID, lNumber, sDescription, sTemplate);
    mIndex.insert(lUID, mItems.size());
    mItems.push_back(record);
    return record;
}

std::shared_ptr<CTemplate> CTemplates::Item(int position) const
{
    if (position < 1 || position > Count())
        throw Failure(QStringLiteral("There is no template at position %1 of the collection (it holds %2).")
                             .arg(position)
                             .arg(Count()));
    return mItems[size_t(position - 1)];
}

std::shared_ptr<CTemplate> CTemplates::Item(const QString& key) const
{
    bool ok = false;
    const qint32 uid = key.toInt(&ok);
    // Keys are the decimal text exactly: "07" or " 7" name no record.
    if (ok && QString::number(uid) == key) {
        const auto found = mIndex.constFind(uid);
        if (found != mIndex.cend())
            return mItems[*found];
    }
    throw Failure(QStringLiteral("There is no template with the key %1 in the collection.").arg(Quoted(key)));
}

SQLite::Database& CTemplates::Connection(const QString& purpose) const
{
    if (!mDb)
        throw Failure(QStringLiteral("Cannot %1: the template library has not been loaded.").arg(purpose));
    return *mDb;
}

bool CTemplates::Remove(const QString& sUID)
{
    bool removed = false;
    for (const auto& record : mItems) {
        const auto value = NumberValue(sUID);
        if (!value)
            throw Failure(QStringLiteral("Cannot delete the template: %1 is not a UID.").arg(Quoted(sUID)));
        if (*value != record->UID())
            continue;
        try {
            SQLite::Statement del(Connection(QStringLiteral("delete the template")), "DELETE FROM Kovell WHERE UID = ?");
            del.bind(1, record->UID());
            del.exec();
        } catch (const SQLite::Exception& e) {
            throw Failure(QStringLiteral("Cannot delete template number %1 from the library %2: %3")
                                 .arg(record->Number())
                                 .arg(mPath, Reason(e)));
        }
        removed = true;
    }
    return removed;
}

void CTemplates::InsertTemplate(const QString& numberText, const QString& description, const QString& text)
{
    auto& db = Connection(QStringLiteral("add the template"));
    const auto number = WholeNumber(numberText);
    if (!number)
        throw Failure(QStringLiteral("Cannot add the template: the number %1 is not a whole number between "
                                        "-2147483648 and 2147483647.")
                             .arg(Quoted(numberText)));
    try {
        SQLite::Statement insert(db, "INSERT INTO Kovell (Template_Number, Description, Template) VALUES (?, ?, ?)");
        insert.bind(1, *number);
        insert.bind(2, Utf8(EncodeQuotes(description)));
        insert.bind(3, Utf8(EncodeQuotes(text)));
        insert.exec();
    } catch (const SQLite::Exception& e) {
        throw Failure(QStringLiteral("Cannot add template number %1 to the library %2: %3")
                             .arg(*number)
                             .arg(mPath, Reason(e)));
    }
}

void CTemplates::UpdateTemplate(const QString& uidText, const QString& numberText, const QString& description,
                                const QString& text)
{
    auto& db = Connection(QStringLiteral("change the template"));
    const auto uid = WholeNumber(uidText);
    if (!uid)
        throw Failure(QStringLiteral("Cannot change the template: %1 is not a UID.").arg(Quoted(uidText)));
    const auto number = WholeNumber(numberText);
    if (!number)
        throw Failure(QStringLiteral("Cannot change the template: the number %1 is not a whole number between "
                                        "-2147483648 and 2147483647.")
                             .arg(Quoted(numberText)));
    int changed = 0;
    try {
        SQLite::Statement update(db, "UPDATE Kovell SET Template_Number = ?, Description = ?, Template = ? WHERE UID = ?");
        update.bind(1, *number);
        update.bind(2, Utf8(EncodeQuotes(description)));
        update.bind(3, Utf8(EncodeQuotes(text)));
        update.bind(4, *uid);
        changed = update.exec();
    } catch (const SQLite::Exception& e) {
        throw Failure(QStringLiteral("Cannot change template number %1 in the library %2: %3")
                             .arg(*number)
                             .arg(mPath, Reason(e)));
    }
    // A row deleted meanwhile by another program must not look like a saved change.
    if (changed == 0)
        throw Failure(QStringLiteral("Cannot change the template: the library %1 no longer holds a template with UID %2.")
                             .arg(mPath)
                             .arg(*uid));
}
