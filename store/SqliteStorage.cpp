#include "store/SqliteStorage.h"

#include "store/Failure.h"
#include "store/LibraryConnection.h"
#include "store/Quotes.h"
#include "store/SqliteHistory.h"
#include "store/SqliteQuery.h"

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

using namespace sqlitequery;

// Turns the engine's storage class into words for RowProblem's messages; any other class,
// including SQLITE_INTEGER, reads as "a value".
const char* TypeName(int type)
{
    switch (type) {
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "binary data";
    case SQLITE_FLOAT: return "a fraction";
    default: return "a value";
    }
}

// A read of several statements as one state: the shared lock is taken at once
// and held to the end, so no writer commits in between.
// Inside a read already open (a list read in parts), a read is part of it, and
// sees the same state.
class ReadTransaction
{
public:
    // mOwn is true only when the connection is in autocommit mode, that is, when no transaction is
    // open yet; a nested read neither begins nor ends anything, so the outer read keeps its lock.
    explicit ReadTransaction(SQLite::Database& db)
        : mDb(db)
        , mOwn(sqlite3_get_autocommit(db.getHandle()) != 0)
    {
        if (!mOwn)
            return;
        // A plain BEGIN is deferred and takes no lock; reading sqlite_master right after it makes
        // the engine take the shared lock now, so the state is fixed from here and not from the
        // first real query.
        mDb.exec("BEGIN");
        mDb.execAndGet("SELECT count(*) FROM sqlite_master");
    }
    // A read has nothing to undo: ending it only lets writers in again.
    ~ReadTransaction()
    {
        // Done with sqlite3_exec, whose result is ignored, so the destructor cannot throw while
        // another exception is unwinding.
        if (mOwn)
            sqlite3_exec(mDb.getHandle(), "COMMIT", nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    SQLite::Database& mDb;
    // Whether this object began the transaction and so must end it.
    bool mOwn;
};

} // namespace

SqliteStorage::SqliteStorage(QString path)
    : mPath(std::move(path))
{
    Open();
}

SqliteStorage::~SqliteStorage() = default;

// Device and inode of the file at the path; when stat fails, for instance because the file is
// gone, the result is the default-constructed identity.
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
    // library::Open gets the message prefix to use for its own failures.
    mDb = library::Open(mPath, QStringLiteral("Cannot open the template library %1: ").arg(mPath));
    // mGeneration sits in the high 32 bits of every mark, so a mark taken before a reopen never
    // equals one taken after it.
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
    // Mark layout: the generation from bit 32 up, the low 32 bits of data_version below;
    // generation 2 and data_version 7 give 2*2^32+7. The engine leaves data_version unchanged for
    // commits of this connection, so this program's own writes do not move the mark.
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

// True when the path no longer names the file whose identity Open recorded.
bool SqliteStorage::Replaced() { return IdentityOf(mPath) != mFile; }

QString SqliteStorage::RowProblem(sqlite3_stmt* query, int position, int columns) const
{
    // Column names in select order; columns must therefore be at most 4.
    static const char* const names[] = {"UID", "Template_Number", "Description", "Template"};
    // Example: a row with UID 9 and a NULL Template, checked with columns 4, yields "the row with
    // UID 9 has no Template."
    const auto uid = WholeValue(query, 0);
    const auto number = WholeValue(query, 1);
    // A row is named by what a user can find it by.
    const QString row = uid ? QStringLiteral("the row with UID %1").arg(*uid)
        : number
        ? QStringLiteral("the row numbered %1 (%2)").arg(*number).arg(Quoted(DecodeStoredText(Bytes(query, 2))))
        : QStringLiteral("row %1 in number order").arg(position);
    // The first problem found wins: an empty column, then a UID or number that is not whole, and
    // otherwise the only cause left is a whole number outside 32 bits.
    for (int c = 0; c < columns; ++c)
        if (sqlite3_column_type(query, c) == SQLITE_NULL)
            return QStringLiteral("%1 has no %2.").arg(row, QString::fromLatin1(names[c]));
    // Only columns 0 and 1 must be whole; c picks the matching value read above.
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
    // Columns after the first two need only be non-NULL.
    return Whole32(query, 0) && Whole32(query, 1);
}

} // namespace

// The list, read in parts in one read transaction: other programs' writes wait
// until the last part is read.
class SqliteStorage::Reading final : public Storage::ListReading
{
public:
    // The read transaction is opened before the mark is taken, so the mark names the very state
    // the list pages through.
    explicit Reading(SqliteStorage& storage)
        : mStorage(storage)
    {
        Guard([&] {
            mRead = std::make_unique<ReadTransaction>(*storage.mDb);
            // This waits for locks, unlike MarkNow; an empty mark is turned into an engine error
            // so that Guard reports it like any other read failure.
            const auto mark = storage.CurrentMark(true);
            if (!mark)
                throw SQLite::Exception(storage.mDb->getHandle(), sqlite3_errcode(storage.mDb->getHandle()));
            mMark = *mark;
            // The list leaves the texts alone, but a table without them is no library to work on.
            Prepare(storage.mDb->getHandle(), "SELECT Template FROM Kovell LIMIT 0");
            // Ordered by Template_Number, so mPosition counts rows in the number order that
            // RowProblem's messages speak of.
            mQuery = Prepare(storage.mDb->getHandle(),
                             "SELECT UID, Template_Number, Description FROM Kovell ORDER BY Template_Number");
        });
    }

    Mark ListMark() const override { return mMark; }

    // Hands up to rows rows to sink and returns false once the statement runs out; a call that
    // reads exactly the last row still returns true, and the next call returns false without rows.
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
                // 1-based, and it carries on across calls.
                ++mPosition;
                // Each column's type once: a million rows make every call count.
                const int description = sqlite3_column_type(q, 2);
                // Fast path: plain integers with a description go straight through; any other case
                // leaves uid at 0, which sends the row to the full check below.
                qint64 uid = 0, number = 0;
                if (sqlite3_column_type(q, 0) == SQLITE_INTEGER && sqlite3_column_type(q, 1) == SQLITE_INTEGER
                    && description != SQLITE_NULL) {
                    uid = sqlite3_column_int64(q, 0);
                    number = sqlite3_column_int64(q, 1);
                }
                // The full check also runs for a stored UID of 0 and for values outside 32 bits;
                // it either accepts the row through Whole32 or throws with RowProblem's
                // description.
                if (uid == 0 || uid != qint32(uid) || number != qint32(number)) {
                    if (!Readable(q, 3)) // a UID of 0, a number stored as a whole fraction, or a fault
                        throw Failure(QStringLiteral("Cannot read the template library %1: %2")
                                          .arg(mStorage.mPath, mStorage.RowProblem(q, mPosition, 3)));
                    uid = *Whole32(q, 0);
                    number = *Whole32(q, 1);
                }
                // The pointer is fetched before sqlite3_column_bytes, as the engine requires, so
                // the size matches the bytes returned for that type.
                const bool blob = description == SQLITE_BLOB;
                const char* bytes = blob ? static_cast<const char*>(sqlite3_column_blob(q, 2))
                                         : reinterpret_cast<const char*>(sqlite3_column_text(q, 2));
                // The view points into the statement's memory, which holds only until the next
                // step; sink must copy what it keeps.
                sink.Add(qint32(uid), qint32(number), QByteArrayView(bytes, sqlite3_column_bytes(q, 2)), blob);
            }
        });
        // The statement goes first, then the transaction, so no statement is still running when
        // the read's COMMIT is sent.
        if (!more) { // the read is over: writers may go on
            mQuery.reset();
            mRead.reset();
        }
        return more;
    }

private:
    // Engine errors become a Failure naming the path; a Failure thrown by the work passes through
    // unchanged.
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
    // Declared before mQuery, so it is destroyed after it: a reading dropped early still finalizes
    // its statement before the read ends.
    std::unique_ptr<ReadTransaction> mRead;
    Query mQuery{nullptr, sqlite3_finalize};
    // Set once in the constructor, and ListMark returns it for the whole list.
    Mark mMark = 0;
    int mPosition = 0;
};

// The constructor opens the read at once and may throw Failure.
std::unique_ptr<Storage::ListReading> SqliteStorage::StartList() { return std::make_unique<Reading>(*this); }

// With at given, returns nullopt when the current mark differs from it or cannot be taken, so the
// caller knows its view is stale; a UID with no row gives a default StoredRow instead.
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
        // Position 1 goes into the message, since only one row is looked at.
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
        // Counted inside the same read, so the count handed to counted equals the number of rows
        // sink will get.
        if (counted) {
            const Query count = Prepare(mDb->getHandle(), "SELECT count(*) FROM Kovell");
            Step(count.get());
            counted(sqlite3_column_int64(count.get(), 0));
        }
        const Query query =
            Prepare(mDb->getHandle(),
                    "SELECT UID, Template_Number, Description, Template FROM Kovell ORDER BY Template_Number");
        // One StoredRow is reused for every row; sink may rely on it only during its call.
        StoredRow row;
        for (int position = 1; Step(query.get()); ++position) {
            if (!Readable(query.get(), 4))
                throw Failure(QStringLiteral("Cannot read the template library %1: %2")
                                  .arg(mPath, RowProblem(query.get(), position, 4)));
            // sqlite3_column_int is enough here, because Readable has already accepted the UID as
            // a whole 32-bit number.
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

// Runs work inside one read transaction, or inside the read already open, and turns engine errors
// into a Failure; the history reads below all go through it.
void SqliteStorage::Read(const std::function<void()>& work)
{
    try {
        ReadTransaction read(*mDb);
        work();
    } catch (const SQLite::Exception& e) {
        throw Failure(
            QStringLiteral("Cannot read the template library %1: %2").arg(mPath, library::ReadFailureReason(mPath, e)));
    }
}

void SqliteStorage::ReadHistory(qint32 uid, bool withTexts, const std::function<void(const StoredVersion&)>& sink)
{
    Read([&] { SqliteHistory::ReadTemplate(mDb->getHandle(), uid, withTexts, sink); });
}

void SqliteStorage::ReadDeleted(bool withTexts, const std::function<void(const StoredVersion&)>& sink)
{
    Read([&] { SqliteHistory::ReadDeleted(mDb->getHandle(), withTexts, sink); });
}

std::optional<StoredVersion> SqliteStorage::ReadVersion(qint64 id)
{
    std::optional<StoredVersion> found;
    Read([&] { found = SqliteHistory::ReadVersion(mDb->getHandle(), id); });
    return found;
}

void SqliteStorage::ReadVersions(const std::function<void(const StoredVersion&)>& sink)
{
    Read([&] { SqliteHistory::ReadVersions(mDb->getHandle(), sink); });
}

std::optional<QDateTime> SqliteStorage::LastPruned()
{
    std::optional<QDateTime> last;
    Read([&] { last = SqliteHistory::LastPruned(mDb->getHandle()); });
    return last;
}

Storage::Pruned SqliteStorage::Prune(const Retention& keep, const QDateTime& now, qint64 most)
{
    const QString purpose = QStringLiteral("prune the history of the library %1").arg(mPath);
    ReadyToWrite(QStringLiteral("Cannot %1: ").arg(purpose));
    try {
        // Looked at first: a library without history is not written to at all.
        if (!SqliteHistory::Exists(mDb->getHandle()))
            return {};
        SQLite::Transaction transaction(*mDb, SQLite::TransactionBehavior::IMMEDIATE);
        SqliteHistory history(mDb->getHandle(), mProgram, now);
        // The caller's now, not the clock, is handed to the history.
        const Pruned pruned = history.Prune(keep, most);
        transaction.commit();
        return pruned;
    } catch (const SQLite::Exception& e) {
        throw Failure(QStringLiteral("Cannot %1: %2").arg(purpose, library::Reason(e)));
    }
}

// Runs before every write: a replaced file throws with kind Replaced, and a read-only connection
// is reopened; the reopen raises mGeneration, so marks taken earlier no longer match and the next
// Write reports othersWrote.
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

// Runs work in one immediate transaction, with a history stamped with the current UTC time, and
// commits only if work returns; a Failure thrown by work passes out, and the uncommitted
// transaction rolls back when destroyed.
Storage::Written SqliteStorage::Write(const QString& purpose, std::optional<Mark> since,
                                      const std::function<void(Written&, SqliteHistory&)>& work)
{
    ReadyToWrite(QStringLiteral("Cannot %1: ").arg(purpose));
    try {
        // Immediate: no other program can write between the checks and the write.
        SQLite::Transaction transaction(*mDb, SQLite::TransactionBehavior::IMMEDIATE);
        // Taken while the write lock is held, so no commit can slip in between this comparison and
        // the work.
        const auto now = CurrentMark(true);
        Written written;
        // True without a since mark, without a current one, or when they differ: since 2*2^32+7
        // and now 2*2^32+8 mean another program committed once in between.
        written.othersWrote = !since || !now || *now != *since;
        SqliteHistory history(mDb->getHandle(), mProgram, QDateTime::currentDateTimeUtc());
        work(written, history);
        transaction.commit();
        return written;
    } catch (const SQLite::Exception& e) {
        // SQLITE_READONLY_DBMOVED means the file was moved or deleted under the connection, and it
        // is reported as a replaced library.
        const auto kind =
            e.getExtendedErrorCode() == SQLITE_READONLY_DBMOVED ? Failure::Kind::Replaced : Failure::Kind::Plain;
        throw Failure(QStringLiteral("Cannot %1 in the library %2: %3").arg(purpose, mPath, library::Reason(e)), kind);
    }
}

// Compares the row with UID shown.uid to what was shown, its text only if shownHasText; the checks
// run in the order deleted, duplicated, changed.
void SqliteStorage::ExpectUnchanged(const StoredRow& shown, bool shownHasText, const QString& cannot)
{
    const Query query =
        Prepare(mDb->getHandle(), "SELECT Template_Number, Description, Template FROM Kovell WHERE UID = ?");
    sqlite3_bind_int(query.get(), 1, shown.uid);
    int rows = 0;
    bool same = true;
    // same keeps only the last row's result, which counts only when there is exactly one row.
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

void SqliteStorage::ExpectNumberFree(qint32 number, std::optional<qint32> exceptUid, const QString& cannot)
{
    // ?2 left unbound stays NULL, so without exceptUid every row with the number counts; with
    // exceptUid 7, a row holding the number under UID 7 is ignored.
    const Query query = Prepare(mDb->getHandle(),
                                "SELECT count(*) FROM Kovell WHERE Template_Number = ?1 AND (?2 IS NULL OR UID <> ?2)");
    sqlite3_bind_int(query.get(), 1, number);
    if (exceptUid)
        sqlite3_bind_int(query.get(), 2, *exceptUid);
    Step(query.get());
    if (sqlite3_column_int64(query.get(), 0) > 0)
        throw Failure(cannot + QStringLiteral("another template has the number %1 now.").arg(number),
                      Failure::Kind::NumberTaken);
}

// Must run inside a write transaction; returns the id that history.Keep gives for the copy of the
// row saved before it changes.
qint64 SqliteStorage::ChangeRow(const StoredRow& shown, bool shownHasText, qint32 number, const StoredText& description,
                                const StoredText& text, const QString& cannot, SqliteHistory& history)
{
    ExpectUnchanged(shown, shownHasText, cannot);
    // A template keeps its own number even where another program gave it to a second row too.
    if (number != shown.number)
        ExpectNumberFree(number, shown.uid, cannot);
    // Kept before the UPDATE, so the history saves the contents being replaced.
    const qint64 kept = history.Keep(shown.uid, false);
    const Query update =
        Prepare(mDb->getHandle(), "UPDATE Kovell SET Template_Number = ?, Description = ?, Template = ? WHERE UID = ?");
    sqlite3_bind_int(update.get(), 1, number);
    BindStored(update.get(), 2, description);
    BindStored(update.get(), 3, text);
    sqlite3_bind_int(update.get(), 4, shown.uid);
    Step(update.get());
    return kept;
}

Storage::Written SqliteStorage::Insert(qint32 number, const StoredText& description, const StoredText& text,
                                       std::optional<Mark> since)
{
    const QString purpose = QStringLiteral("add template number %1").arg(number);
    return Write(purpose, since, [&](Written& written, SqliteHistory& history) {
        // Checked inside the write: no other program can take the number before it is ours.
        ExpectNumberFree(number, std::nullopt, QStringLiteral("Cannot %1 in the library %2: ").arg(purpose, mPath));
        // UID is left out of the column list, so the engine picks it.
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
            // Reads the inserted row back by its rowid, together with how many rows share its UID;
            // the row is usable only if that UID is an integer, fits 32 bits and is unique.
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
        history.Disown(*uid);
        written.uid = qint32(*uid);
    });
}

Storage::Written SqliteStorage::Update(const StoredRow& shown, bool shownHasText, qint32 number,
                                       const StoredText& description, const StoredText& text, std::optional<Mark> since)
{
    // The message names the number as shown, not the new one.
    const QString purpose = QStringLiteral("change template number %1").arg(shown.number);
    return Write(purpose, since, [&](Written& written, SqliteHistory& history) {
        written.kept = ChangeRow(shown, shownHasText, number, description, text,
                                 QStringLiteral("Cannot %1 in the library %2: ").arg(purpose, mPath), history);
        written.uid = shown.uid;
    });
}

Storage::Written SqliteStorage::Delete(const StoredRow& shown, bool shownHasText, std::optional<Mark> since)
{
    const QString purpose = QStringLiteral("delete template number %1").arg(shown.number);
    return Write(purpose, since, [&](Written& written, SqliteHistory& history) {
        ExpectUnchanged(shown, shownHasText, QStringLiteral("Cannot %1 in the library %2: ").arg(purpose, mPath));
        // Kept with true before the DELETE, so the history holds the row being removed.
        written.kept = history.Keep(shown.uid, true);
        const Query del = Prepare(mDb->getHandle(), "DELETE FROM Kovell WHERE UID = ?");
        sqlite3_bind_int(del.get(), 1, shown.uid);
        Step(del.get());
        written.uid = shown.uid;
    });
}

// Many rows in one transaction that holds the library from its first statement.
class SqliteStorage::Writing final : public Storage::Batch
{
public:
    // ReadyToWrite and the table's shape are checked before the transaction begins, so a library
    // that cannot be written is refused without taking the write lock.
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
        // Created after the transaction and released in Commit before the commit, so the history
        // lives only while the transaction is open.
        mHistory = std::make_unique<SqliteHistory>(Db(), storage.mProgram, QDateTime::currentDateTimeUtc());
    }

    // Returns (number, UID) pairs for every row whose number WholeValue accepts, sorted by number:
    // rows (UID 3, number 5), (UID 1, number 2) and (UID 4, number 5) give (2,1), (5,3), (5,4)
    // when the engine listed UID 3 before UID 4.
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

    // True when either the largest UID or, for an AUTOINCREMENT table, the recorded sequence has
    // reached the 32-bit maximum.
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

    // With uid empty, the bound NULL lets the engine choose the UID; the new rowid is returned as
    // the UID.
    qint32 Insert(qint32 number, const StoredText& description, const StoredText& text,
                  std::optional<qint32> uid) override
    {
        qint64 made = 0;
        Guard([&] {
            // Prepared on the first insert and reused for every later one.
            if (!mInsert)
                mInsert = Prepare(Db(),
                                  "INSERT INTO Kovell (UID, Template_Number, Description, Template) "
                                  "VALUES (?, ?, ?, ?)");
            sqlite3_stmt* q = mInsert.get();
            // Reset after the previous step; all four parameters are rebound each time, so nothing
            // carries over from the last row.
            sqlite3_reset(q);
            if (uid)
                sqlite3_bind_int(q, 1, *uid);
            else
                sqlite3_bind_null(q, 1);
            sqlite3_bind_int(q, 2, number);
            BindStored(q, 3, description);
            BindStored(q, 4, text);
            Step(q);
            // The rowid of the row just inserted, which is its UID when UID is the INTEGER PRIMARY
            // KEY.
            made = sqlite3_last_insert_rowid(Db());
            mHistory->Disown(made);
        });
        // Whatever way the engine chose the UID, a row the programs cannot read
        // is never committed; the transaction takes back every row.
        if (made != qint32(made))
            throw Failure(library::UidsUsedUp(mStorage.mPath));
        return qint32(made);
    }

    // Changes the description and text of uid in place after keeping the old contents in the
    // history; the number and the checks of Update are left out here.
    qint64 Replace(qint32 uid, const StoredText& description, const StoredText& text) override
    {
        qint64 kept = 0;
        Guard([&] {
            kept = mHistory->Keep(uid, false);
            if (!mReplace)
                mReplace = Prepare(Db(), "UPDATE Kovell SET Description = ?, Template = ? WHERE UID = ?");
            sqlite3_stmt* q = mReplace.get();
            sqlite3_reset(q);
            BindStored(q, 1, description);
            BindStored(q, 2, text);
            sqlite3_bind_int(q, 3, uid);
            Step(q);
        });
        return kept;
    }

    qint64 Delete(const StoredRow& shown, bool shownHasText) override
    {
        qint64 kept = 0;
        Guard([&] {
            // Named makes ExpectUnchanged's message name the template by number and end with
            // "Nothing was written."
            Named(shown.number, [&](const QString& cannot) { mStorage.ExpectUnchanged(shown, shownHasText, cannot); });
            kept = mHistory->Keep(shown.uid, true);
            const Query del = Prepare(Db(), "DELETE FROM Kovell WHERE UID = ?");
            sqlite3_bind_int(del.get(), 1, shown.uid);
            Step(del.get());
        });
        return kept;
    }

    qint64 Update(const StoredRow& shown, bool shownHasText, qint32 number, const StoredText& description,
                  const StoredText& text) override
    {
        qint64 kept = 0;
        Guard([&] {
            Named(shown.number, [&](const QString& cannot) {
                // The whole of ChangeRow runs inside Named, so its number check gets the same form
                // of message.
                kept = mStorage.ChangeRow(shown, shownHasText, number, description, text, cannot, *mHistory);
            });
        });
        return kept;
    }

    // Returns nothing when no row has the UID; a second row with it, or a row that Readable
    // refuses, ends with a Failure.
    std::optional<StoredRow> Row(qint32 uid) override
    {
        std::optional<StoredRow> found;
        Guard([&] {
            const Query query =
                Prepare(Db(), "SELECT UID, Template_Number, Description, Template FROM Kovell WHERE UID = ?");
            sqlite3_bind_int(query.get(), 1, uid);
            for (int rows = 1; Step(query.get()); ++rows) {
                if (rows > 1)
                    throw Failure(mCannot
                                  + QStringLiteral("several rows have the UID %1, so it is not clear which one is "
                                                   "meant. Nothing was written.")
                                        .arg(uid));
                if (!Readable(query.get(), 4))
                    throw Failure(mCannot + mStorage.RowProblem(query.get(), 1, 4)
                                  + QStringLiteral(" Nothing was written."));
                found = StoredRow{uid, *Whole32(query.get(), 1), Stored(query.get(), 2), Stored(query.get(), 3)};
            }
        });
        return found;
    }

    // Counts every row that holds the number, whatever its UID.
    qint64 CountNumber(qint32 number) override
    {
        qint64 count = 0;
        Guard([&] {
            const Query query = Prepare(Db(), "SELECT count(*) FROM Kovell WHERE Template_Number = ?");
            sqlite3_bind_int(query.get(), 1, number);
            Step(query.get());
            count = sqlite3_column_int64(query.get(), 0);
        });
        return count;
    }

    std::optional<StoredVersion> Version(qint64 id) override
    {
        std::optional<StoredVersion> found;
        Guard([&] { found = SqliteHistory::ReadVersion(Db(), id); });
        return found;
    }

    // Brings back the row deleted in history version deletion, under number and under uid or an
    // engine-chosen UID, and tells the history that the deleted row is back under the new UID.
    qint32 Restore(qint64 deletion, qint32 number, std::optional<qint32> uid) override
    {
        qint64 made = 0;
        Guard([&] {
            const auto oldUid = SqliteHistory::DeletedUid(Db(), deletion);
            // Checked first: a version no longer recorded as a deletion cannot be restored.
            if (!oldUid)
                throw Failure(mCannot
                                  + QStringLiteral("the deleted template is no longer there: it was brought back or "
                                                   "its history was pruned meanwhile. Nothing was written."),
                              Failure::Kind::Deleted);
            Named(number, [&](const QString& cannot) { mStorage.ExpectNumberFree(number, std::nullopt, cannot); });
            // The engine copies the texts itself: every byte and its type stay as the history kept them.
            const Query insert = Prepare(Db(),
                                         "INSERT INTO Kovell (UID, Template_Number, Description, Template) "
                                         "SELECT ?, ?, Description, Template FROM Tessary_History WHERE Version = ?");
            if (uid)
                sqlite3_bind_int(insert.get(), 1, *uid);
            else
                sqlite3_bind_null(insert.get(), 1);
            sqlite3_bind_int(insert.get(), 2, number);
            sqlite3_bind_int64(insert.get(), 3, deletion);
            Step(insert.get());
            made = sqlite3_last_insert_rowid(Db());
            // This Failure passes Guard untouched, since Guard catches only engine errors.
            if (made != qint32(made))
                throw Failure(library::UidsUsedUp(mStorage.mPath));
            mHistory->Disown(made);
            mHistory->TakeBack(deletion, *oldUid, qint32(made));
        });
        return qint32(made);
    }

    void InsertVersion(const StoredVersion& version) override
    {
        Guard([&] { mHistory->Insert(version); });
    }

    // The statements and the history are released before the commit, so nothing of the batch is
    // left prepared when it ends.
    void Commit() override
    {
        Guard([&] {
            mInsert.reset();
            mReplace.reset();
            mHistory.reset();
            mTransaction->commit();
        });
    }

private:
    sqlite3* Db() const { return mStorage.mDb->getHandle(); }

    // Runs a check of one template with a message that names it (a batch writes
    // many) and ends as every message of a batch does.
    template <typename Check>
    void Named(qint32 number, Check&& check)
    {
        // Example: mCannot "Cannot write to L: " and number 12 give "Cannot write to L (template
        // number 12): " as the prefix for the check's messages.
        QString cannot = mCannot;
        if (cannot.endsWith(QStringLiteral(": ")))
            cannot.chop(2);
        try {
            check(cannot + QStringLiteral(" (template number %1): ").arg(number));
        } catch (const Failure& f) {
            // The Failure keeps its kind, so callers can still tell deleted, changed and taken
            // numbers apart.
            throw Failure(f.Message() + QStringLiteral(" Nothing was written."), f.WhatKind());
        }
    }

    template <typename Work>
    void Guard(Work&& work)
    {
        try {
            work();
        } catch (const SQLite::Exception& e) {
            // Engine errors become a Failure ending in "Nothing was written."; a Failure thrown by
            // work passes through unchanged.
            throw Failure(mCannot + library::Reason(e) + QStringLiteral(". Nothing was written."));
        }
    }

    SqliteStorage& mStorage;
    QString mCannot;
    // If Commit never runs, destroying the transaction rolls back every row of the batch.
    std::unique_ptr<SQLite::Transaction> mTransaction; // before the statements: they go first
    std::unique_ptr<SqliteHistory> mHistory;
    Query mInsert{nullptr, sqlite3_finalize};
    Query mReplace{nullptr, sqlite3_finalize};
};

// cannot begins every Failure message of the batch; the constructor may throw before anything is
// written.
std::unique_ptr<Storage::Batch> SqliteStorage::StartBatch(const QString& cannot)
{
    return std::make_unique<Writing>(*this, cannot);
}

// The engine's online backup from the storage's own connection, so that this
// program's writes between steps go into the copy as well.
class SqliteStorage::Copying final : public Storage::FileCopy
{
public:
    Copying(std::shared_ptr<SQLite::Database> source, QString path, FileIdentity file, const QString& destination)
        : mSource(std::move(source))
        , mPath(std::move(path))
        , mFile(file)
        , mCannot(QStringLiteral("Cannot copy the library %1 to %2: ").arg(mPath, destination))
    {
        // Opened read-write without the create flag, so the destination must already exist;
        // NOFOLLOW refuses a symbolic link at that path.
        const int opened = sqlite3_open_v2(QFile::encodeName(destination).constData(), &mTo,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
        // The copy is the caller's to remove should anything fail; it needs no journal of its own.
        if (opened != SQLITE_OK
            || sqlite3_exec(mTo, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail(mTo, opened != SQLITE_OK ? opened : sqlite3_errcode(mTo));
        // Copies from the main database of the storage's connection into the main database of the
        // copy.
        mBackup = sqlite3_backup_init(mTo, "main", mSource->getHandle(), "main");
        if (!mBackup)
            Fail(mTo, sqlite3_errcode(mTo));
    }

    ~Copying() override
    {
        // Finishing an unfinished backup frees it and leaves the copy as far as it got, for the
        // caller to remove.
        if (mBackup)
            sqlite3_backup_finish(mBackup);
        if (mTo)
            sqlite3_close(mTo);
    }

    // Copies up to pages pages; returns true while more remain, false once the copy is complete
    // and closed, and false on every later call.
    bool Step(int pages) override
    {
        if (!mBackup)
            return false;
        // Another file in the library's place is not the library this program works on.
        if (IdentityOf(mPath) != mFile)
            throw Failure(mCannot + QStringLiteral("the library file was deleted or replaced meanwhile."));
        sqlite3* from = mSource->getHandle();
        // Never waits: a library another program holds is tried again at the next step.
        sqlite3_busy_handler(from, nullptr, nullptr);
        const int step = sqlite3_backup_step(mBackup, pages);
        // A lock wait is put back on the source right after the step.
        library::WaitForLocks(*mSource, library::LockWaitMs());
        // Example: 100 pages in the library with 60 remaining make Done 40 and Total 100.
        mDone = sqlite3_backup_pagecount(mBackup) - sqlite3_backup_remaining(mBackup);
        mTotal = sqlite3_backup_pagecount(mBackup);
        // BUSY and LOCKED mean another program held the library; the backup stays, and the next
        // call tries again.
        if (step == SQLITE_OK || step == SQLITE_BUSY || step == SQLITE_LOCKED)
            return true;
        // Any other result ends the backup: SQLITE_DONE means every page was copied, and anything
        // else is reported as a failure once the backup is freed.
        const int finished = sqlite3_backup_finish(mBackup);
        mBackup = nullptr;
        if (step != SQLITE_DONE)
            Fail(mTo, step);
        if (finished != SQLITE_OK)
            Fail(mTo, finished);
        // Closed now: the file is complete once the last step returns.
        const int closed = sqlite3_close(mTo);
        mTo = nullptr;
        if (closed != SQLITE_OK)
            throw Failure(mCannot + QStringLiteral("the copy could not be closed."));
        return false;
    }

    int Done() const override { return mDone; }
    int Total() const override { return mTotal; }

private:
    // Wraps the engine code in SQLite::Exception only to reuse library::Reason for the message.
    [[noreturn]] void Fail(sqlite3* db, int code)
    {
        const SQLite::Exception e(db, code);
        throw Failure(mCannot + library::Reason(e) + QLatin1Char('.'));
    }

    // Shared with the storage, so the source connection lives as long as the copy does.
    std::shared_ptr<SQLite::Database> mSource;
    QString mPath;
    // The identity the storage recorded at Open; Step compares the path against it on every call.
    FileIdentity mFile;
    QString mCannot;
    sqlite3* mTo = nullptr;
    sqlite3_backup* mBackup = nullptr;
    int mDone = 0;
    int mTotal = 0;
};

std::unique_ptr<Storage::FileCopy> SqliteStorage::StartFileCopy(const QString& destination)
{
    return std::make_unique<Copying>(mDb, mPath, mFile, destination);
}
