#include "CTemplates.h"

#include "DescriptionMatch.h"
#include "Failure.h"
#include "LibraryConnection.h"
#include "NumberText.h"
#include "ProgramDirectory.h"
#include "Quotes.h"

#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <sys/stat.h>

namespace {

using library::Quoted;

std::string Utf8(const QString& s) { return s.toStdString(); }

QByteArrayView Bytes(sqlite3_stmt* query, int column)
{
    // Text first, then its length: asking for the length first may convert the value.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, column));
    return QByteArrayView(text, sqlite3_column_bytes(query, column));
}

// A text column's value as the file holds it.
StoredText Stored(sqlite3_stmt* query, int column)
{
    if (sqlite3_column_type(query, column) == SQLITE_BLOB) {
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(query, column));
        return {QByteArray(blob, sqlite3_column_bytes(query, column)), true};
    }
    return {Bytes(query, column).toByteArray(), false};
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

const char* TypeName(int type)
{
    switch (type) {
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "binary data";
    case SQLITE_FLOAT: return "a fraction";
    default: return "a value";
    }
}

// A write the engine refused, as the user should hear of it.
Failure WriteFailure(const QString& what, const QString& path, const SQLite::Exception& e)
{
    const auto kind =
        e.getExtendedErrorCode() == SQLITE_READONLY_DBMOVED ? Failure::Kind::Replaced : Failure::Kind::Plain;
    return Failure(QStringLiteral("%1 in the library %2: %3").arg(what, path, library::Reason(e)), kind);
}

} // namespace

struct CTemplates::SharedTexts {
    struct Chunk {
        std::unique_ptr<char[]> data;
        size_t used = 0, size = 0;
    };
    std::vector<Chunk> chunks;

    // A copy of the bytes that stays where it is as long as this lives.
    QByteArrayView Keep(const char* bytes, size_t size)
    {
        if (size == 0)
            return QByteArrayView("", 0);
        if (chunks.empty() || chunks.back().size - chunks.back().used < size) {
            const size_t chunkSize = std::max<size_t>(size, 256 * 1024);
            chunks.push_back({std::make_unique_for_overwrite<char[]>(chunkSize), 0, chunkSize});
        }
        Chunk& chunk = chunks.back();
        char* at = chunk.data.get() + chunk.used;
        std::memcpy(at, bytes, size);
        chunk.used += size;
        return QByteArrayView(at, qsizetype(size));
    }
};

CTemplates::CTemplates() = default;

CTemplates::CTemplates(QString libraryPath)
    : mPath(std::move(libraryPath))
{
}

CTemplates::~CTemplates() = default;

CTemplates::FileIdentity CTemplates::IdentityOf(const QString& path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

void CTemplates::Open()
{
    const QString cannot = QStringLiteral("Cannot open the template library %1: ").arg(mPath);
    mDb = library::Open(mPath, cannot);
    mLoadedVersion.reset();
    try {
        RegisterDescriptionMatch(mDb->getHandle());
    } catch (const SQLite::Exception& e) {
        mDb.reset();
        throw Failure(cannot + library::Reason(e));
    }
    // The connection holds the file it opened; a write checks that the path still names it.
    mFile = IdentityOf(mPath);
}

namespace {

// The engine's count of commits by other connections, which moves with each of them.
std::optional<qint64> DataVersion(sqlite3* db)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &raw, nullptr) != SQLITE_OK)
        return std::nullopt;
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> query(raw, sqlite3_finalize);
    if (sqlite3_step(raw) != SQLITE_ROW)
        return std::nullopt;
    return sqlite3_column_int64(raw, 0);
}

} // namespace

bool CTemplates::ChangedSinceLoad() const
{
    if (!mDb)
        return false;
    if (IdentityOf(mPath) != mFile || !mLoadedVersion)
        return true;
    // While another program commits, the answer is not known yet, and the next look finds it.
    sqlite3* db = mDb->getHandle();
    sqlite3_busy_handler(db, nullptr, nullptr);
    const auto now = DataVersion(db);
    library::WaitForLocks(*mDb, library::BusyTimeoutMs);
    return now && *now != *mLoadedVersion;
}

void CTemplates::Load(bool bSearch, bool bSearchByNumber, const QString& sSearchTerm, Columns columns)
{
    mItems.clear();
    mIndex.Clear();
    mBlock.reset();
    mBlockUsed = mBlockSize = 0;
    mTexts = std::make_shared<SharedTexts>();
    mDb.reset();
    if (mPath.isEmpty())
        mPath = LibraryPath();
    Open();

    QString sql = columns == Columns::All
        ? QStringLiteral("SELECT UID, Template_Number, Description, Template FROM Kovell")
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
        // Read before the rows: a write between the two makes the next look read
        // the library once more, never miss a change.
        mLoadedVersion = DataVersion(db);
        FillCollection(raw, columns);
    } catch (const SQLite::Exception& e) {
        throw Failure(
            QStringLiteral("Cannot read the template library %1: %2").arg(mPath, library::ReadFailureReason(mPath, e)));
    }
}

void CTemplates::FillCollection(sqlite3_stmt* query, Columns columns)
{
    static const char* const names[] = {"UID", "Template_Number", "Description", "Template"};
    const int columnCount = columns == Columns::All ? 4 : 3;
    for (int position = 1;; ++position) {
        const int step = sqlite3_step(query);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW)
            throw SQLite::Exception(sqlite3_db_handle(query), step);
        int types[4] = {};
        bool hasNull = false;
        for (int c = 0; c < columnCount; ++c) {
            types[c] = sqlite3_column_type(query, c);
            hasNull = hasNull || types[c] == SQLITE_NULL;
        }
        const auto wholeUid = WholeValue(query, 0, types[0]);
        const auto wholeNumber = WholeValue(query, 1, types[1]);
        if (hasNull || !wholeUid || !wholeNumber || *wholeUid != qint32(*wholeUid)
            || *wholeNumber != qint32(*wholeNumber))
            throw RowFailure(query, position, types, columnCount, names);
        // The description goes into the Load's shared texts: no allocation of its own.
        const bool blob = types[2] == SQLITE_BLOB;
        const char* bytes = blob ? static_cast<const char*>(sqlite3_column_blob(query, 2))
                                 : reinterpret_cast<const char*>(sqlite3_column_text(query, 2));
        const QByteArrayView description = mTexts->Keep(bytes, size_t(sqlite3_column_bytes(query, 2)));
        auto record = NewRecord();
        record->SetStoredValues(qint32(*wholeUid), qint32(*wholeNumber), description, blob,
                                columnCount == 4 ? Stored(query, 3) : StoredText(), columnCount == 4);
        Append(std::move(record));
    }
}

Failure CTemplates::RowFailure(sqlite3_stmt* query, int position, const int* types, int columnCount,
                               const char* const* names) const
{
    const QString cannot = QStringLiteral("Cannot read the template library %1: ").arg(mPath);
    const auto wholeUid = WholeValue(query, 0, types[0]);
    const auto wholeNumber = WholeValue(query, 1, types[1]);
    // A row is named by what a user can find it by.
    const QString row = wholeUid ? QStringLiteral("the row with UID %1").arg(*wholeUid)
        : wholeNumber
        ? QStringLiteral("the row numbered %1 (%2)").arg(*wholeNumber).arg(Quoted(DecodeStoredText(Bytes(query, 2))))
        : QStringLiteral("row %1 in number order").arg(position);
    for (int c = 0; c < columnCount; ++c)
        if (types[c] == SQLITE_NULL)
            return Failure(cannot + QStringLiteral("%1 has no %2.").arg(row, QString::fromLatin1(names[c])));
    for (int c : {0, 1})
        if (!(c == 0 ? wholeUid : wholeNumber))
            return Failure(cannot
                           + QStringLiteral("%1 holds %2 %3 in the column %4, which is not a whole number.")
                                 .arg(row, QString::fromLatin1(TypeName(types[c])),
                                      Quoted(QString::fromUtf8(Bytes(query, c))), QString::fromLatin1(names[c])));
    return Failure(cannot + QStringLiteral("%1 holds a value beyond the 32-bit range.").arg(row));
}

std::shared_ptr<CTemplate> CTemplates::NewRecord()
{
    if (mBlockUsed == mBlockSize) {
        // Small results stay small; a whole library takes few blocks.
        mBlockSize = std::clamp<size_t>(mItems.size(), 64, 4096);
        // A record's description lives in the texts: the block keeps them.
        mBlock = std::shared_ptr<CTemplate[]>(new CTemplate[mBlockSize],
                                              [texts = mTexts](CTemplate* records) { delete[] records; });
        mBlockUsed = 0;
    }
    return std::shared_ptr<CTemplate>(mBlock, &mBlock[std::ptrdiff_t(mBlockUsed++)]);
}

std::shared_ptr<const CTemplates::Listing> CTemplates::List() const
{
    auto list = std::make_shared<Listing>();
    list->mTexts = mTexts;
    list->mRows.resize(mItems.size());
    auto row = list->mRows.begin();
    for (const auto& record : mItems) {
        const CTemplate::Text& d = record->mDescription;
        row->uid = record->UID();
        row->number = record->Number();
        if (d.decoded) {
            row->plain = d.plain;
            row->decoded = true;
        } else if (d.inShared) {
            row->shared = d.shared;
        } else {
            row->owned = d.stored.bytes;
        }
        ++row;
    }
    return list;
}

QString CTemplates::Listing::Description(int index) const
{
    const Row& row = mRows[size_t(index)];
    if (row.decoded)
        return row.plain;
    return DecodeStoredText(row.owned.isNull() ? row.shared : QByteArrayView(row.owned));
}

std::shared_ptr<CTemplate> CTemplates::Append(std::shared_ptr<CTemplate> record)
{
    if (!mIndex.Insert(record->UID(), mItems.size()))
        throw Failure(
            QStringLiteral("Cannot add a template to the collection: the key %1 is already in it.").arg(record->UID()));
    mItems.push_back(std::move(record));
    return mItems.back();
}

void CTemplates::UidIndex::Clear()
{
    mSlots.clear();
    mUsed = 0;
    mShift = 32;
}

void CTemplates::UidIndex::Grow()
{
    std::vector<Slot> old = std::move(mSlots);
    const size_t size = old.empty() ? 64 : old.size() * 2;
    mShift = 32 - std::countr_zero(size);
    mSlots.assign(size, Slot{});
    for (const Slot& slot : old)
        if (slot.position != 0) {
            size_t at = Home(slot.uid);
            while (mSlots[at].position != 0)
                at = (at + 1) & (size - 1);
            mSlots[at] = slot;
        }
}

bool CTemplates::UidIndex::Insert(qint32 uid, size_t position)
{
    if ((mUsed + 1) * 2 > mSlots.size())
        Grow();
    size_t at = Home(uid);
    while (mSlots[at].position != 0) {
        if (mSlots[at].uid == uid)
            return false;
        at = (at + 1) & (mSlots.size() - 1);
    }
    mSlots[at] = {uid, quint32(position + 1)};
    ++mUsed;
    return true;
}

std::optional<size_t> CTemplates::UidIndex::Find(qint32 uid) const
{
    if (mSlots.empty())
        return std::nullopt;
    for (size_t at = Home(uid); mSlots[at].position != 0; at = (at + 1) & (mSlots.size() - 1))
        if (mSlots[at].uid == uid)
            return size_t(mSlots[at].position - 1);
    return std::nullopt;
}

std::shared_ptr<CTemplate> CTemplates::Add(qint32 lUID, qint32 lNumber, const QString& sDescription,
                                           const QString& sTemplate)
{
    auto record = std::make_shared<CTemplate>();
    record->SetValues(lUID, lNumber, sDescription, sTemplate);
    return Append(std::move(record));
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
        if (const auto found = mIndex.Find(uid))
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

void CTemplates::Write(const QString& purpose, const std::function<void(SQLite::Database&)>& work)
{
    Connection(purpose);
    // A library restored from a backup or swapped by a sync tool is another file: its rows
    // are not the ones this collection read.
    if (IdentityOf(mPath) != mFile)
        throw Failure(QStringLiteral("Cannot %1: the library file %2 was deleted or replaced by another program since "
                                     "it was read.")
                          .arg(purpose, mPath),
                      Failure::Kind::Replaced);
    // A library that could only be read when it was opened (a read-only mount, a
    // file mode) may be writable now: a fresh connection sees that, the old one never does.
    // The new connection counts other programs' writes from another baseline, so
    // the next look reads the library again.
    if (sqlite3_db_readonly(mDb->getHandle(), "main") == 1)
        Open();
    auto& db = *mDb;
    try {
        // Immediate: no other program can write between the check of a row and the write.
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        work(db);
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        throw WriteFailure(QStringLiteral("Cannot %1").arg(purpose), mPath, e);
    }
}

void CTemplates::ExpectNumberFree(SQLite::Database& db, qint32 number, std::optional<qint32> exceptUid,
                                  const QString& purpose) const
{
    SQLite::Statement taken(db, "SELECT count(*) FROM Kovell WHERE Template_Number = ? AND (? IS NULL OR UID <> ?)");
    taken.bind(1, number);
    if (exceptUid) {
        taken.bind(2, *exceptUid);
        taken.bind(3, *exceptUid);
    }
    taken.executeStep();
    if (taken.getColumn(0).getInt64() > 0)
        throw Failure(QStringLiteral("Cannot %1 in the library %2: another template has the number %3 now.")
                          .arg(purpose, mPath)
                          .arg(number),
                      Failure::Kind::NumberTaken);
}

void CTemplates::ExpectUnchanged(SQLite::Database& db, const CTemplate& shown, const QString& purpose) const
{
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(
        db.getHandle(), "SELECT Template_Number, Description, Template FROM Kovell WHERE UID = ?", -1, &raw, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> query(raw, sqlite3_finalize);
    if (prepared != SQLITE_OK)
        throw SQLite::Exception(db.getHandle(), prepared);
    sqlite3_bind_int(raw, 1, shown.UID());
    int rows = 0;
    bool same = true;
    for (int step; (step = sqlite3_step(raw)) != SQLITE_DONE;) {
        if (step != SQLITE_ROW)
            throw SQLite::Exception(db.getHandle(), step);
        ++rows;
        same = WholeValue(raw, 0, sqlite3_column_type(raw, 0)) == qint64(shown.Number())
            && Stored(raw, 1) == shown.StoredDescription()
            && (!shown.HasTemplate() || Stored(raw, 2) == shown.StoredTemplate());
    }
    const QString cannot = QStringLiteral("Cannot %1 in the library %2: ").arg(purpose, mPath);
    if (rows == 0)
        throw Failure(cannot + QStringLiteral("another program deleted it since it was shown."),
                      Failure::Kind::Deleted);
    if (rows > 1)
        throw Failure(cannot
                      + QStringLiteral("%1 rows have the UID %2, so it is not clear which one is meant.")
                            .arg(rows)
                            .arg(shown.UID()));
    if (!same)
        throw Failure(cannot + QStringLiteral("another program changed it since it was shown."),
                      Failure::Kind::Changed);
}

namespace {

// A text the user left as it was shown goes back exactly as the file held it;
// anything else is stored as UTF-8 text with apostrophe markers.
void BindText(SQLite::Statement& statement, int index, const QString& text, const QString& shownPlain,
              const StoredText* shownStored)
{
    if (shownStored && text == shownPlain) {
        if (shownStored->blob)
            statement.bind(index, shownStored->bytes.constData(), int(shownStored->bytes.size()));
        else
            statement.bind(index, std::string(shownStored->bytes.constData(), size_t(shownStored->bytes.size())));
        return;
    }
    statement.bind(index, Utf8(EncodeQuotes(text)));
}

std::optional<qint32> NumberToWrite(const QString& numberText, const QString& purpose)
{
    const auto number = WholeNumber(numberText);
    if (!number)
        throw Failure(
            QStringLiteral("Cannot %1: the number %2 is not a whole number between -2147483648 and 2147483647.")
                .arg(purpose, Quoted(numberText)));
    return number;
}

} // namespace

bool CTemplates::Remove(const QString& sUID)
{
    bool removed = false;
    for (const auto& record : mItems) {
        const auto value = NumberValue(sUID);
        if (!value)
            throw Failure(QStringLiteral("Cannot delete the template: %1 is not a UID.").arg(Quoted(sUID)));
        if (*value != record->UID())
            continue;
        Remove(*record);
        removed = true;
    }
    return removed;
}

void CTemplates::Remove(const CTemplate& shown)
{
    const QString purpose = QStringLiteral("delete template number %1").arg(shown.Number());
    Write(purpose, [&](SQLite::Database& db) {
        ExpectUnchanged(db, shown, purpose);
        SQLite::Statement del(db, "DELETE FROM Kovell WHERE UID = ?");
        del.bind(1, shown.UID());
        del.exec();
    });
}

void CTemplates::InsertTemplate(const QString& numberText, const QString& description, const QString& text)
{
    Connection(QStringLiteral("add the template"));
    const qint32 number = *NumberToWrite(numberText, QStringLiteral("add the template"));
    const QString purpose = QStringLiteral("add template number %1").arg(number);
    Write(purpose, [&](SQLite::Database& db) {
        // Checked inside the write: no other program can take the number before it is ours.
        ExpectNumberFree(db, number, std::nullopt, purpose);
        SQLite::Statement insert(db, "INSERT INTO Kovell (Template_Number, Description, Template) VALUES (?, ?, ?)");
        insert.bind(1, number);
        insert.bind(2, Utf8(EncodeQuotes(description)));
        insert.bind(3, Utf8(EncodeQuotes(text)));
        insert.exec();
        // A table that does not give the new row a UID of its own would leave a row no
        // collection can read, and every later start would refuse the whole library.
        bool readable = false;
        std::optional<qint64> newUid;
        try {
            SQLite::Statement check(db,
                                    "SELECT UID, (SELECT count(*) FROM Kovell AS other WHERE other.UID = Kovell.UID) "
                                    "FROM Kovell WHERE rowid = ?");
            check.bind(1, static_cast<int64_t>(db.getLastInsertRowid()));
            if (check.executeStep()) {
                const SQLite::Column uid = check.getColumn(0);
                if (uid.getType() == SQLITE_INTEGER)
                    newUid = uid.getInt64();
                readable = newUid && *newUid == qint32(*newUid) && check.getColumn(1).getInt64() == 1;
            }
        } catch (const SQLite::Exception&) {
            readable = false; // a table without row ids
        }
        // The engine counts on past the largest UID the programs can read.
        if (!readable && newUid && *newUid > std::numeric_limits<qint32>::max())
            throw Failure(library::UidsUsedUp(mPath));
        if (!readable)
            throw Failure(QStringLiteral("Cannot %1 to the library %2: its table Kovell does not give a new template a "
                                         "UID of its own (the column UID is not INTEGER PRIMARY KEY), so the template "
                                         "could not be read back. Nothing was written; the library can still be read "
                                         "and its templates changed.")
                              .arg(purpose, mPath));
    });
}

void CTemplates::UpdateTemplate(const QString& uidText, const QString& numberText, const QString& description,
                                const QString& text)
{
    Connection(QStringLiteral("change the template"));
    const auto uid = WholeNumber(uidText);
    if (!uid)
        throw Failure(QStringLiteral("Cannot change the template: %1 is not a UID.").arg(Quoted(uidText)));
    const auto found = mIndex.Find(*uid);
    if (!found)
        throw Failure(
            QStringLiteral("Cannot change the template: the collection holds no template with UID %1.").arg(*uid));
    UpdateTemplate(*mItems[*found], numberText, description, text);
}

void CTemplates::UpdateTemplate(const CTemplate& shown, const QString& numberText, const QString& description,
                                const QString& text)
{
    Connection(QStringLiteral("change the template"));
    const qint32 number = *NumberToWrite(numberText, QStringLiteral("change the template"));
    const QString purpose = QStringLiteral("change template number %1").arg(shown.Number());
    Write(purpose, [&](SQLite::Database& db) {
        ExpectUnchanged(db, shown, purpose);
        // A template keeps its own number even where another program gave it to a second row too.
        if (number != shown.Number())
            ExpectNumberFree(db, number, shown.UID(), purpose);
        SQLite::Statement update(db,
                                 "UPDATE Kovell SET Template_Number = ?, Description = ?, Template = ? WHERE UID = ?");
        update.bind(1, number);
        BindText(update, 2, description, shown.Description(), &shown.StoredDescription());
        BindText(update, 3, text, shown.HasTemplate() ? shown.Template() : QString(),
                 shown.HasTemplate() ? &shown.StoredTemplate() : nullptr);
        update.bind(4, shown.UID());
        update.exec();
    });
}
