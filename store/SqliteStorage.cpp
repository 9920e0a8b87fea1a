#include "store/SqliteStorage.h"

#include "store/Failure.h"
#include "store/LibraryConnection.h"
#include "store/Quotes.h"

#include <QFile>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace {

using Query = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// The engine's own statement: a whole library is read column by column, and
// each read through the wrapper costs a shared handle and a lock.
Query Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Query query(raw, sqlite3_finalize);
    if (prepared != SQLITE_OK)
        throw SQLite::Exception(db, prepared);
    return query;
}

// Steps a query; false at its end.
bool Step(sqlite3_stmt* query)
{
    const int step = sqlite3_step(query);
    if (step == SQLITE_ROW)
        return true;
    if (step != SQLITE_DONE)
        throw SQLite::Exception(sqlite3_db_handle(query), step);
    return false;
}

QByteArrayView Bytes(sqlite3_stmt* query, int column)
{
    // Text first, then its length: asking for the length first may convert the value.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, column));
    return QByteArrayView(text, sqlite3_column_bytes(query, column));
}

// A text column's value as the file holds it: a blob's bytes, or the text's.
QByteArrayView TextBytes(sqlite3_stmt* query, int column, bool* blob)
{
    *blob = sqlite3_column_type(query, column) == SQLITE_BLOB;
    if (*blob)
        return QByteArrayView(static_cast<const char*>(sqlite3_column_blob(query, column)),
                              sqlite3_column_bytes(query, column));
    return Bytes(query, column);
}

StoredText Stored(sqlite3_stmt* query, int column)
{
    bool blob = false;
    const QByteArrayView bytes = TextBytes(query, column, &blob);
    return {bytes.toByteArray(), blob};
}

// A whole number as the file holds it; text or a fraction would otherwise read as some other number.
std::optional<qint64> WholeValue(sqlite3_stmt* query, int column)
{
    switch (sqlite3_column_type(query, column)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(query, column);
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(query, column);
        if (d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return qint64(d);
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

std::optional<qint32> Whole32(sqlite3_stmt* query, int column)
{
    const auto value = WholeValue(query, column);
    if (!value || *value != qint32(*value))
        return std::nullopt;
    return qint32(*value);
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

void BindStored(sqlite3_stmt* query, int index, const StoredText& value)
{
    const int bound = value.blob
        ? sqlite3_bind_blob(query, index, value.bytes.constData(), int(value.bytes.size()), SQLITE_TRANSIENT)
        : sqlite3_bind_text(query, index, value.bytes.constData(), int(value.bytes.size()), SQLITE_TRANSIENT);
    if (bound != SQLITE_OK)
        throw SQLite::Exception(sqlite3_db_handle(query), bound);
}

// A read of several statements as one state: the shared lock is taken at once
// and held to the end, so no writer commits in between.
// Inside a read already open (a list read in parts), a read is part of it, and
// sees the same state.
class ReadTransaction
{
public:
    explicit ReadTransaction(SQLite::Database& db)
        : mDb(db)
        , mOwn(sqlite3_get_autocommit(db.getHandle()) != 0)
    {
        if (!mOwn)
            return;
        mDb.exec("BEGIN");
        mDb.execAndGet("SELECT count(*) FROM sqlite_master");
    }
    // A read has nothing to undo: ending it only lets writers in again.
    ~ReadTransaction()
    {
        if (mOwn)
            sqlite3_exec(mDb.getHandle(), "COMMIT", nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    SQLite::Database& mDb;
    bool mOwn;
};

} // namespace

SqliteStorage::SqliteStorage(QString path)
    : mPath(std::move(path))
{
    Open();
}

SqliteStorage::~SqliteStorage() = default;

SqliteStorage::FileIdentity SqliteStorage::IdentityOf(const QString& path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

void SqliteStorage::Open()
{
    mDb = library::Open(mPath, QStringLiteral("Cannot open the template library %1: ").arg(mPath));
    ++mGeneration;
    // The connection holds the file it opened; a write checks that the path still names it.
    mFile = IdentityOf(mPath);
}

std::optional<Storage::Mark> SqliteStorage::CurrentMark(bool wait)
{
    sqlite3* db = mDb->getHandle();
    if (!wait)
        sqlite3_busy_handler(db, nullptr, nullptr);
    // The engine's count of commits by other connections, which moves with each of them.
    std::optional<Mark> mark;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &raw, nullptr) == SQLITE_OK) {
        const Query query(raw, sqlite3_finalize);
        if (sqlite3_step(raw) == SQLITE_ROW)
            mark = (mGeneration << 32) | (sqlite3_column_int64(raw, 0) & 0xFFFFFFFF);
    }
    if (!wait)
        library::WaitForLocks(*mDb, library::LockWaitMs());
    return mark;
}

std::optional<Storage::Mark> SqliteStorage::MarkNow()
{
    // While another program commits, the answer is not known yet; a later look finds it.
    return CurrentMark(false);
}

bool SqliteStorage::Replaced() { return IdentityOf(mPath) != mFile; }

QString SqliteStorage::RowProblem(sqlite3_stmt* query, int position, int columns) const
{
    static const char* const names[] = {"UID", "Template_Number", "Description", "Template"};
    const auto uid = WholeValue(query, 0);
    const auto number = WholeValue(query, 1);
    // A row is named by what a user can find it by.
    const QString row = uid ? QStringLiteral("the row with UID %1").arg(*uid)
        : number
        ? QStringLiteral("the row numbered %1 (%2)").arg(*number).arg(Quoted(DecodeStoredText(Bytes(query, 2))))
        : QStringLiteral("row %1 in number order").arg(position);
    for (int c = 0; c < columns; ++c)
        if (sqlite3_column_type(query, c) == SQLITE_NULL)
            return QStringLiteral("%1 has no %2.").arg(row, QString::fromLatin1(names[c]));
    for (int c : {0, 1})
        if (!(c == 0 ? uid : number))
            return QStringLiteral("%1 holds %2 %3 in the column %4, which is not a whole number.")
                .arg(row, QString::fromLatin1(TypeName(sqlite3_column_type(query, c))),
                     Quoted(QString::fromUtf8(Bytes(query, c))), QString::fromLatin1(names[c]));
    return QStringLiteral("%1 holds a value beyond the 32-bit range.").arg(row);
}

namespace {

// Whether a row of a list can be read: no empty column, whole 32-bit numbers.
bool Readable(sqlite3_stmt* query, int columns)
{
    for (int c = 0; c < columns; ++c)
        if (sqlite3_column_type(query, c) == SQLITE_NULL)
            return false;
    return Whole32(query, 0) && Whole32(query, 1);
}

} // namespace

// The list, read in parts in one read transaction: other programs' writes wait
// until the last part is read.
class SqliteStorage::Reading final : public Storage::ListReading
{
public:
    explicit Reading(SqliteStorage& storage)
        : mStorage(storage)
    {
        Guard([&] {
            mRead = std::make_unique<ReadTransaction>(*storage.mDb);
            const auto mark = storage.CurrentMark(true);
            if (!mark)
                throw SQLite::Exception(storage.mDb->getHandle(), sqlite3_errcode(storage.mDb->getHandle()));
            mMark = *mark;
            // The list leaves the texts alone, but a table without them is no library to work on.
            Prepare(storage.mDb->getHandle(), "SELECT Template FROM Kovell LIMIT 0");
            mQuery = Prepare(storage.mDb->getHandle(),
                             "SELECT UID, Template_Number, Description FROM Kovell ORDER BY Template_Number");
        });
    }

    Mark ListMark() const override { return mMark; }

    bool Read(ListSink& sink, int rows) override
    {
        bool more = true;
        Guard([&] {
            sqlite3_stmt* q = mQuery.get();
            for (int n = 0; n < rows; ++n) {
                if (!Step(q)) {
                    more = false;
                    break;
                }
                ++mPosition;
                // Each column's type once: a million rows make every call count.
                const int description = sqlite3_column_type(q, 2);
                qint64 uid = 0, number = 0;
                if (sqlite3_column_type(q, 0) == SQLITE_INTEGER && sqlite3_column_type(q, 1) == SQLITE_INTEGER
                    && description != SQLITE_NULL) {
                    uid = sqlite3_column_int64(q, 0);
                    number = sqlite3_column_int64(q, 1);
                }
                if (uid == 0 || uid != qint32(uid) || number != qint32(number)) {
                    if (!Readable(q, 3)) // a UID of 0, a number stored as a whole fraction, or a fault
                        throw Failure(QStringLiteral("Cannot read the template library %1: %2")
                                          .arg(mStorage.mPath, mStorage.RowProblem(q, mPosition, 3)));
                    uid = *Whole32(q, 0);
                    number = *Whole32(q, 1);
                }
                const bool blob = description == SQLITE_BLOB;
                const char* bytes = blob ? static_cast<const char*>(sqlite3_column_blob(q, 2))
                                         : reinterpret_cast<const char*>(sqlite3_column_text(q, 2));
                sink.Add(qint32(uid), qint32(number), QByteArrayView(bytes, sqlite3_column_bytes(q, 2)), blob);
            }
        });
        if (!more) { // the read is over: writers may go on
            mQuery.reset();
            mRead.reset();
        }
        return more;
    }

private:
    template <typename Work>
    void Guard(Work&& work)
    {
        try {
            work();
        } catch (const SQLite::Exception& e) {
            throw Failure(QStringLiteral("Cannot read the template library %1: %2")
                              .arg(mStorage.mPath, library::ReadFailureReason(mStorage.mPath, e)));
        }
    }

    SqliteStorage& mStorage;
    std::unique_ptr<ReadTransaction> mRead;
    Query mQuery{nullptr, sqlite3_finalize};
    Mark mMark = 0;
    int mPosition = 0;
};

std::unique_ptr<Storage::ListReading> SqliteStorage::StartList() { return std::make_unique<Reading>(*this); }

std::optional<StoredRow> SqliteStorage::ReadRow(qint32 uid, std::optional<Mark> at)
{
    try {
        ReadTransaction read(*mDb);
        if (at && CurrentMark(true) != at)
            return std::nullopt;
        const Query query =
            Prepare(mDb->getHandle(), "SELECT UID, Template_Number, Description, Template FROM Kovell WHERE UID = ?");
        sqlite3_bind_int(query.get(), 1, uid);
        if (!Step(query.get()))
            return StoredRow{};
        if (!Readable(query.get(), 4))
            throw Failure(
                QStringLiteral("Cannot read the template library %1: %2").arg(mPath, RowProblem(query.get(), 1, 4)));
        return StoredRow{uid, *Whole32(query.get(), 1), Stored(query.get(), 2), Stored(query.get(), 3)};
    } catch (const SQLite::Exception& e) {
        throw Failure(
            QStringLiteral("Cannot read the template library %1: %2").arg(mPath, library::ReadFailureReason(mPath, e)));
    }
}

void SqliteStorage::ReadAll(const std::function<void(const StoredRow&)>& sink,
                            const std::function<void(qint64 rows)>& counted)
{
    try {
        ReadTransaction read(*mDb);
        if (counted) {
            const Query count = Prepare(mDb->getHandle(), "SELECT count(*) FROM Kovell");
            Step(count.get());
            counted(sqlite3_column_int64(count.get(), 0));
        }
        const Query query =
            Prepare(mDb->getHandle(),
                    "SELECT UID, Template_Number, Description, Template FROM Kovell ORDER BY Template_Number");
        StoredRow row;
        for (int position = 1; Step(query.get()); ++position) {
            if (!Readable(query.get(), 4))
                throw Failure(QStringLiteral("Cannot read the template library %1: %2")
                                  .arg(mPath, RowProblem(query.get(), position, 4)));
            row.uid = sqlite3_column_int(query.get(), 0);
            row.number = *Whole32(query.get(), 1);
            row.description = Stored(query.get(), 2);
            row.text = Stored(query.get(), 3);
            sink(row);
        }
    } catch (const SQLite::Exception& e) {
        throw Failure(
            QStringLiteral("Cannot read the template library %1: %2").arg(mPath, library::ReadFailureReason(mPath, e)));
    }
}

void SqliteStorage::ReadyToWrite(const QString& cannot)
{
    // A library restored from a backup or swapped by a sync tool is another file: its rows
    // are not the ones that were read.
    if (Replaced())
        throw Failure(cannot
                          + QStringLiteral("the library file %1 was deleted or replaced by another program since it "
                                           "was read.")
                                .arg(mPath),
                      Failure::Kind::Replaced);
    // A library that could only be read when it was opened (a read-only mount, a
    // file mode) may be writable now: a fresh connection sees that, the old one never does.
    if (sqlite3_db_readonly(mDb->getHandle(), "main") == 1)
        Open();
}

Storage::Written SqliteStorage::Write(const QString& purpose, std::optional<Mark> since,
                                      const std::function<qint32()>& work)
{
    ReadyToWrite(QStringLiteral("Cannot %1: ").arg(purpose));
    try {
        // Immediate: no other program can write between the checks and the write.
        SQLite::Transaction transaction(*mDb, SQLite::TransactionBehavior::IMMEDIATE);
        const auto now = CurrentMark(true);
        Written written;
        written.othersWrote = !since || !now || *now != *since;
        written.uid = work();
        transaction.commit();
        return written;
    } catch (const SQLite::Exception& e) {
        const auto kind =
            e.getExtendedErrorCode() == SQLITE_READONLY_DBMOVED ? Failure::Kind::Replaced : Failure::Kind::Plain;
        throw Failure(QStringLiteral("Cannot %1 in the library %2: %3").arg(purpose, mPath, library::Reason(e)), kind);
    }
}

void SqliteStorage::ExpectUnchanged(const StoredRow& shown, bool shownHasText, const QString& cannot)
{
    const Query query =
        Prepare(mDb->getHandle(), "SELECT Template_Number, Description, Template FROM Kovell WHERE UID = ?");
    sqlite3_bind_int(query.get(), 1, shown.uid);
    int rows = 0;
    bool same = true;
    while (Step(query.get())) {
        ++rows;
        same = WholeValue(query.get(), 0) == qint64(shown.number) && Stored(query.get(), 1) == shown.description
            && (!shownHasText || Stored(query.get(), 2) == shown.text);
    }
    if (rows == 0)
        throw Failure(cannot + QStringLiteral("another program deleted it since it was shown."),
                      Failure::Kind::Deleted);
    if (rows > 1)
        throw Failure(cannot
                      + QStringLiteral("%1 rows have the UID %2, so it is not clear which one is meant.")
                            .arg(rows)
                            .arg(shown.uid));
    if (!same)
        throw Failure(cannot + QStringLiteral("another program changed it since it was shown."),
                      Failure::Kind::Changed);
}

void SqliteStorage::ExpectNumberFree(qint32 number, std::optional<qint32> exceptUid, const QString& purpose)
{
    const Query query = Prepare(mDb->getHandle(),
                                "SELECT count(*) FROM Kovell WHERE Template_Number = ?1 AND (?2 IS NULL OR UID <> ?2)");
    sqlite3_bind_int(query.get(), 1, number);
    if (exceptUid)
        sqlite3_bind_int(query.get(), 2, *exceptUid);
    Step(query.get());
    if (sqlite3_column_int64(query.get(), 0) > 0)
        throw Failure(QStringLiteral("Cannot %1 in the library %2: another template has the number %3 now.")
                          .arg(purpose, mPath)
                          .arg(number),
                      Failure::Kind::NumberTaken);
}

Storage::Written SqliteStorage::Insert(qint32 number, const StoredText& description, const StoredText& text,
                                       std::optional<Mark> since)
{
    const QString purpose = QStringLiteral("add template number %1").arg(number);
    return Write(purpose, since, [&] {
        // Checked inside the write: no other program can take the number before it is ours.
        ExpectNumberFree(number, std::nullopt, purpose);
        const Query insert =
            Prepare(mDb->getHandle(), "INSERT INTO Kovell (Template_Number, Description, Template) VALUES (?, ?, ?)");
        sqlite3_bind_int(insert.get(), 1, number);
        BindStored(insert.get(), 2, description);
        BindStored(insert.get(), 3, text);
        Step(insert.get());
        // A table that does not give the new row a UID of its own would leave a row no
        // window can read, and every later start would refuse the whole library.
        std::optional<qint64> uid;
        bool readable = false;
        try {
            const Query check =
                Prepare(mDb->getHandle(),
                        "SELECT UID, (SELECT count(*) FROM Kovell AS other WHERE other.UID = Kovell.UID) FROM Kovell "
                        "WHERE rowid = ?");
            sqlite3_bind_int64(check.get(), 1, sqlite3_last_insert_rowid(mDb->getHandle()));
            if (Step(check.get()) && sqlite3_column_type(check.get(), 0) == SQLITE_INTEGER) {
                uid = sqlite3_column_int64(check.get(), 0);
                readable = *uid == qint32(*uid) && sqlite3_column_int64(check.get(), 1) == 1;
            }
        } catch (const SQLite::Exception&) {
            readable = false; // a table without row ids
        }
        // The engine counts on past the largest UID the programs can read.
        if (!readable && uid && *uid > std::numeric_limits<qint32>::max())
            throw Failure(library::UidsUsedUp(mPath));
        if (!readable)
            throw Failure(QStringLiteral("Cannot %1 to the library %2: its table Kovell does not give a new template a "
                                         "UID of its own (the column UID is not INTEGER PRIMARY KEY), so the template "
                                         "could not be read back. Nothing was written; the library can still be read "
                                         "and its templates changed.")
                              .arg(purpose, mPath));
        return qint32(*uid);
    });
}

Storage::Written SqliteStorage::Update(const StoredRow& shown, bool shownHasText, qint32 number,
                                       const StoredText& description, const StoredText& text, std::optional<Mark> since)
{
    const QString purpose = QStringLiteral("change template number %1").arg(shown.number);
    return Write(purpose, since, [&] {
        ExpectUnchanged(shown, shownHasText, QStringLiteral("Cannot %1 in the library %2: ").arg(purpose, mPath));
        // A template keeps its own number even where another program gave it to a second row too.
        if (number != shown.number)
            ExpectNumberFree(number, shown.uid, purpose);
        const Query update = Prepare(
            mDb->getHandle(), "UPDATE Kovell SET Template_Number = ?, Description = ?, Template = ? WHERE UID = ?");
        sqlite3_bind_int(update.get(), 1, number);
        BindStored(update.get(), 2, description);
        BindStored(update.get(), 3, text);
        sqlite3_bind_int(update.get(), 4, shown.uid);
        Step(update.get());
        return shown.uid;
    });
}

Storage::Written SqliteStorage::Delete(const StoredRow& shown, bool shownHasText, std::optional<Mark> since)
{
    const QString purpose = QStringLiteral("delete template number %1").arg(shown.number);
    return Write(purpose, since, [&] {
        ExpectUnchanged(shown, shownHasText, QStringLiteral("Cannot %1 in the library %2: ").arg(purpose, mPath));
        const Query del = Prepare(mDb->getHandle(), "DELETE FROM Kovell WHERE UID = ?");
        sqlite3_bind_int(del.get(), 1, shown.uid);
        Step(del.get());
        return shown.uid;
    });
}

// Many rows in one transaction that holds the library from its first statement.
class SqliteStorage::Writing final : public Storage::Batch
{
public:
    Writing(SqliteStorage& storage, QString cannot)
        : mStorage(storage)
        , mCannot(std::move(cannot))
    {
        storage.ReadyToWrite(mCannot);
        Guard([&] {
            if (const auto problem = library::TableShapeProblem(*storage.mDb, library::Use::Write))
                throw Failure(mCannot + *problem + QStringLiteral(". Nothing was written."));
            // Immediate: the numbers read below stay the library's until the commit.
            mTransaction = std::make_unique<SQLite::Transaction>(*storage.mDb, SQLite::TransactionBehavior::IMMEDIATE);
        });
    }

    std::vector<std::pair<qint64, qint64>> Numbers() override
    {
        std::vector<std::pair<qint64, qint64>> rows;
        Guard([&] {
            const Query query = Prepare(Db(), "SELECT UID, Template_Number FROM Kovell");
            while (Step(query.get()))
                if (const auto number = WholeValue(query.get(), 1))
                    rows.emplace_back(*number, sqlite3_column_int64(query.get(), 0));
        });
        // Stable: the rows of one number keep the order the engine gave them.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return rows;
    }

    bool UidsUsedUp() override
    {
        bool usedUp = false;
        Guard([&] {
            // At the very end of its range the engine refuses an insert as if the
            // disk were full, so this is asked before the inserts as well.
            constexpr qint64 Last = std::numeric_limits<qint32>::max();
            const Query highest = Prepare(Db(), "SELECT max(UID) FROM Kovell");
            if (Step(highest.get()) && sqlite3_column_type(highest.get(), 0) != SQLITE_NULL
                && sqlite3_column_int64(highest.get(), 0) >= Last) {
                usedUp = true;
                return;
            }
            // AUTOINCREMENT never hands out a UID again, deleted or not: its counter counts too.
            const Query sequence = Prepare(Db(), "SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'");
            if (!Step(sequence.get()))
                return;
            const Query counter =
                Prepare(Db(), "SELECT max(seq) FROM sqlite_sequence WHERE name = 'Kovell' COLLATE NOCASE");
            usedUp = Step(counter.get()) && sqlite3_column_type(counter.get(), 0) != SQLITE_NULL
                && sqlite3_column_int64(counter.get(), 0) >= Last;
        });
        return usedUp;
    }

    qint32 Insert(qint32 number, const StoredText& description, const StoredText& text,
                  std::optional<qint32> uid) override
    {
        qint64 made = 0;
        Guard([&] {
            if (!mInsert)
                mInsert = Prepare(Db(),
                                  "INSERT INTO Kovell (UID, Template_Number, Description, Template) "
                                  "VALUES (?, ?, ?, ?)");
            sqlite3_stmt* q = mInsert.get();
            sqlite3_reset(q);
            if (uid)
                sqlite3_bind_int(q, 1, *uid);
            else
                sqlite3_bind_null(q, 1);
            sqlite3_bind_int(q, 2, number);
            BindStored(q, 3, description);
            BindStored(q, 4, text);
            Step(q);
            made = sqlite3_last_insert_rowid(Db());
        });
        // Whatever way the engine chose the UID, a row the programs cannot read
        // is never committed; the transaction takes back every row.
        if (made != qint32(made))
            throw Failure(library::UidsUsedUp(mStorage.mPath));
        return qint32(made);
    }

    void Replace(qint32 uid, const StoredText& description, const StoredText& text) override
    {
        Guard([&] {
            if (!mReplace)
                mReplace = Prepare(Db(), "UPDATE Kovell SET Description = ?, Template = ? WHERE UID = ?");
            sqlite3_stmt* q = mReplace.get();
            sqlite3_reset(q);
            BindStored(q, 1, description);
            BindStored(q, 2, text);
            sqlite3_bind_int(q, 3, uid);
            Step(q);
        });
    }

    void Delete(const StoredRow& shown, bool shownHasText) override
    {
        Guard([&] {
            // The template is named: a batch writes many.
            QString cannot = mCannot;
            if (cannot.endsWith(QStringLiteral(": ")))
                cannot.chop(2);
            try {
                mStorage.ExpectUnchanged(shown, shownHasText,
                                         cannot + QStringLiteral(" (template number %1): ").arg(shown.number));
            } catch (const Failure& f) {
                throw Failure(f.Message() + QStringLiteral(" Nothing was written."), f.WhatKind());
            }
            const Query del = Prepare(Db(), "DELETE FROM Kovell WHERE UID = ?");
            sqlite3_bind_int(del.get(), 1, shown.uid);
            Step(del.get());
        });
    }

    void Commit() override
    {
        Guard([&] {
            mInsert.reset();
            mReplace.reset();
            mTransaction->commit();
        });
    }

private:
    sqlite3* Db() const { return mStorage.mDb->getHandle(); }

    template <typename Work>
    void Guard(Work&& work)
    {
        try {
            work();
        } catch (const SQLite::Exception& e) {
            throw Failure(mCannot + library::Reason(e) + QStringLiteral(". Nothing was written."));
        }
    }

    SqliteStorage& mStorage;
    QString mCannot;
    std::unique_ptr<SQLite::Transaction> mTransaction; // before the statements: they go first
    Query mInsert{nullptr, sqlite3_finalize};
    Query mReplace{nullptr, sqlite3_finalize};
};

std::unique_ptr<Storage::Batch> SqliteStorage::StartBatch(const QString& cannot)
{
    return std::make_unique<Writing>(*this, cannot);
}
