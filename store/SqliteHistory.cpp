/*
 * Keeps earlier versions of rows of the Kovell table in a Tessary_History table within the same
 * SQLite file. It creates that table, its indexes and a state table on the first write that needs
 * them. A SqliteHistory object carries one transaction's connection, program name and time: Keep
 * copies a Kovell row before a write changes or removes it, Disown, TakeBack and Insert regroup or
 * add versions, and Prune removes what the retention rules let go and records when. The static
 * Read functions work on any connection, go through ReadEach and VersionAt, and report nothing
 * when the history table is missing. Statements used once per row are prepared once and reset
 * before each use.
 */
#include "store/SqliteHistory.h"

#include "store/Failure.h"
#include "store/SqliteQuery.h"

#include <sqlite3.h>

#include <utility>
#include <vector>

using namespace sqlitequery;

namespace {

// Deletion is null while the template lives; a deleted template's versions
// hold the id of the version its deletion kept, and that version holds its own
// id. 0 marks the versions of a template another program removed. The texts
// have no type of their own: a blob stays a blob, a text a text.
constexpr const char* MakeStatements[] = {
    "CREATE TABLE IF NOT EXISTS Tessary_History ("
    " Version INTEGER PRIMARY KEY AUTOINCREMENT,"
    " UID INTEGER NOT NULL,"
    " Template_Number INTEGER NOT NULL,"
    " Replaced_At TEXT NOT NULL,"
    " Program TEXT NOT NULL,"
    " Replaced_By TEXT NOT NULL CHECK (Replaced_By IN ('change', 'delete')),"
    " Deletion INTEGER,"
    " Description,"
    " Template)",
    // A template's versions in order; the deleted templates; what is old.
    "CREATE INDEX IF NOT EXISTS Tessary_History_Template ON Tessary_History (UID, Deletion, Version)",
    "CREATE INDEX IF NOT EXISTS Tessary_History_Deleted ON Tessary_History (Version) WHERE Deletion = Version",
    "CREATE INDEX IF NOT EXISTS Tessary_History_Time ON Tessary_History (Replaced_At)",
    "CREATE TABLE IF NOT EXISTS Tessary_History_State (Name TEXT PRIMARY KEY NOT NULL, Value)",
};

// The order must match the column indices 0–7 in VersionAt. The trailing comma lets Select append
// the texts column as index 8.
constexpr const char* Columns =
    "Version, UID, Template_Number, Replaced_At, Program, Replaced_By, Deletion, Description, ";

// Runs a statement that returns no rows, such as the table and index creation.
void Run(sqlite3* db, const char* sql)
{
    const Query query = Prepare(db, sql);
    Step(query.get());
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed when this returns.
void BindText(sqlite3_stmt* query, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const int bound = sqlite3_bind_text(query, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (bound != SQLITE_OK)
        throw SQLite::Exception(sqlite3_db_handle(query), bound);
}

// A version from a query that selected Columns and the text (or an empty one).
StoredVersion VersionAt(sqlite3_stmt* q)
{
    StoredVersion v;
    v.id = sqlite3_column_int64(q, 0);
    v.row.uid = qint32(sqlite3_column_int64(q, 1));
    v.row.number = qint32(sqlite3_column_int64(q, 2));
    // A value that does not parse gives an invalid QDateTime.
    v.time = QDateTime::fromString(QString::fromUtf8(Bytes(q, 3)), Qt::ISODateWithMs).toUTC();
    v.program = QString::fromUtf8(Bytes(q, 4));
    // Any value other than "delete" counts as a change.
    v.deleted = Bytes(q, 5) == "delete";
    // A NULL Deletion reads as 0, the same value that marks versions whose template another
    // program removed.
    v.deletion = sqlite3_column_type(q, 6) == SQLITE_NULL ? 0 : sqlite3_column_int64(q, 6);
    v.row.description = Stored(q, 7);
    v.row.text = Stored(q, 8);
    return v;
}

// Without a history table this returns without calling sink. Engine errors surface as exceptions
// from Step.
void ReadEach(sqlite3* db, const QByteArray& sql, const std::function<void(sqlite3_stmt*)>& bind,
              const std::function<void(const StoredVersion&)>& sink)
{
    if (!SqliteHistory::Exists(db))
        return;
    const Query query = Prepare(db, sql.constData());
    bind(query.get());
    while (Step(query.get()))
        sink(VersionAt(query.get()));
}

// Without texts, '' stands in column 8, so VersionAt keeps its indices but the template reads as
// empty text.
QByteArray Select(bool withTexts, const char* where)
{
    return QByteArray("SELECT ") + Columns + (withTexts ? "Template" : "''") + " FROM Tessary_History " + where;
}

} // namespace

// Prepared on first use and finalized with this object.
struct SqliteHistory::Statements {
    Query keep{nullptr, sqlite3_finalize};
    Query gone{nullptr, sqlite3_finalize};
    Query disown{nullptr, sqlite3_finalize};
};

// Touches no database; mExists stays unknown until the first Ready.
SqliteHistory::SqliteHistory(sqlite3* db, QString program, QDateTime now)
    : mDb(db)
    , mProgram(std::move(program))
    , mNow(std::move(now))
    , mStatements(std::make_unique<Statements>())
{
}

SqliteHistory::~SqliteHistory() = default;

// A fixed-width UTC form with milliseconds, so the SQL text comparisons on Replaced_At follow time
// order.
QString SqliteHistory::Stamp(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

// Any schema object named Tessary_History counts.
bool SqliteHistory::Exists(sqlite3* db)
{
    const Query query = Prepare(db, "SELECT count(*) FROM sqlite_master WHERE name = 'Tessary_History'");
    Step(query.get());
    return sqlite3_column_int64(query.get(), 0) > 0;
}

bool SqliteHistory::Ready(bool make)
{
    if (!mExists)
        mExists = Exists(mDb);
    // When the table already exists, or when make is false, nothing is created.
    if (*mExists || !make)
        return *mExists;
    for (const char* sql : MakeStatements)
        Run(mDb, sql);
    // Made now counts as pruned now: there is nothing old yet.
    const Query state =
        Prepare(mDb, "INSERT OR IGNORE INTO Tessary_History_State (Name, Value) VALUES ('Last_Pruned', ?)");
    BindText(state.get(), 1, Stamp(mNow));
    Step(state.get());
    mExists = true;
    return true;
}

qint64 SqliteHistory::Keep(qint32 uid, bool deleted)
{
    Ready(true);
    auto& s = *mStatements;
    // Copied by the engine itself: every value keeps its type and its bytes.
    if (!s.keep)
        s.keep = Prepare(mDb,
                         "INSERT INTO Tessary_History (UID, Template_Number, Replaced_At, Program, Replaced_By, "
                         "Deletion, Description, Template) SELECT UID, Template_Number, ?1, ?2, ?3, NULL, "
                         "Description, Template FROM Kovell WHERE UID = ?4");
    // Resets the kept statement so it can run again; the new bindings replace the old ones.
    sqlite3_reset(s.keep.get());
    BindText(s.keep.get(), 1, Stamp(mNow));
    BindText(s.keep.get(), 2, mProgram);
    BindText(s.keep.get(), 3, deleted ? QStringLiteral("delete") : QStringLiteral("change"));
    sqlite3_bind_int(s.keep.get(), 4, uid);
    Step(s.keep.get());
    // sqlite3_changes counts the rows of the last statement, so 0 means Kovell has no row with
    // this UID.
    if (sqlite3_changes(mDb) == 0)
        return 0; // no such row: the write finds none either
    // Version is the INTEGER PRIMARY KEY, so the new rowid is the version id.
    const qint64 version = sqlite3_last_insert_rowid(mDb);
    // Every live version of the UID, including the one just inserted, gets Deletion = that
    // version. The new one then satisfies Deletion = Version, which marks a deleted template. For
    // example, live versions 4 and 9 of UID 12 plus the new 15 all get Deletion 15.
    if (deleted) {
        if (!s.gone)
            s.gone = Prepare(mDb, "UPDATE Tessary_History SET Deletion = ?1 WHERE UID = ?2 AND Deletion IS NULL");
        sqlite3_reset(s.gone.get());
        sqlite3_bind_int64(s.gone.get(), 1, version);
        sqlite3_bind_int(s.gone.get(), 2, uid);
        Step(s.gone.get());
    }
    return version;
}

// Without a history there is nothing to disown. Otherwise the leftover live versions get Deletion
// 0, so a new row under the UID starts with no history.
void SqliteHistory::Disown(qint64 uid)
{
    if (!Ready(false))
        return;
    auto& s = *mStatements;
    if (!s.disown)
        s.disown = Prepare(mDb, "UPDATE Tessary_History SET Deletion = 0 WHERE UID = ? AND Deletion IS NULL");
    sqlite3_reset(s.disown.get());
    sqlite3_bind_int64(s.disown.get(), 1, uid);
    Step(s.disown.get());
}

std::optional<qint32> SqliteHistory::DeletedUid(sqlite3* db, qint64 deletion)
{
    if (!Exists(db))
        return std::nullopt;
    // Only the marker version, whose Deletion equals its own Version, matches.
    const Query query = Prepare(db, "SELECT UID FROM Tessary_History WHERE Version = ? AND Deletion = Version");
    sqlite3_bind_int64(query.get(), 1, deletion);
    if (!Step(query.get()))
        return std::nullopt;
    return qint32(sqlite3_column_int64(query.get(), 0));
}

// Moves the whole group, marker included, to newUid and gives it Deletion NULL, so it becomes live
// history. It does not create the history first.
void SqliteHistory::TakeBack(qint64 deletion, qint32 oldUid, qint32 newUid)
{
    const Query back =
        Prepare(mDb, "UPDATE Tessary_History SET UID = ?1, Deletion = NULL WHERE UID = ?2 AND Deletion = ?3");
    sqlite3_bind_int(back.get(), 1, newUid);
    sqlite3_bind_int(back.get(), 2, oldUid);
    sqlite3_bind_int64(back.get(), 3, deletion);
    Step(back.get());
}

void SqliteHistory::ReadTemplate(sqlite3* db, qint32 uid, bool withTexts,
                                 const std::function<void(const StoredVersion&)>& sink)
{
    // The template's live versions, newest first.
    ReadEach(
        db, Select(withTexts, "WHERE UID = ? AND Deletion IS NULL ORDER BY Version DESC"),
        [&](sqlite3_stmt* q) { sqlite3_bind_int(q, 1, uid); }, sink);
}

void SqliteHistory::ReadDeleted(sqlite3* db, bool withTexts, const std::function<void(const StoredVersion&)>& sink)
{
    // One marker per deleted template, most recent deletion first.
    ReadEach(
        db, Select(withTexts, "WHERE Deletion = Version ORDER BY Version DESC"), [](sqlite3_stmt*) {}, sink);
}

void SqliteHistory::ReadVersions(sqlite3* db, const std::function<void(const StoredVersion&)>& sink)
{
    // Versions of templates another program removed belong to none: they are left to pruning.
    ReadEach(
        db, Select(true, "WHERE Deletion IS NULL OR Deletion > 0 ORDER BY Version"), [](sqlite3_stmt*) {}, sink);
}

// The explicit Version is bound as given; an id already in use fails the insert, and Step throws.
void SqliteHistory::Insert(const StoredVersion& version)
{
    Ready(true);
    const Query insert = Prepare(mDb,
                                 "INSERT INTO Tessary_History (Version, UID, Template_Number, Replaced_At, Program, "
                                 "Replaced_By, Deletion, Description, Template) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* q = insert.get();
    sqlite3_bind_int64(q, 1, version.id);
    sqlite3_bind_int(q, 2, version.row.uid);
    sqlite3_bind_int(q, 3, version.row.number);
    BindText(q, 4, Stamp(version.time));
    BindText(q, 5, version.program);
    BindText(q, 6, version.deleted ? QStringLiteral("delete") : QStringLiteral("change"));
    // A deletion of 0 or less is written as NULL.
    if (version.deletion > 0)
        sqlite3_bind_int64(q, 7, version.deletion);
    else
        sqlite3_bind_null(q, 7);
    BindStored(q, 8, version.row.description);
    BindStored(q, 9, version.row.text);
    Step(q);
}

std::optional<StoredVersion> SqliteHistory::ReadVersion(sqlite3* db, qint64 id)
{
    std::optional<StoredVersion> found;
    // Version is the primary key, so at most one row reaches the sink.
    ReadEach(
        db, Select(true, "WHERE Version = ?"), [&](sqlite3_stmt* q) { sqlite3_bind_int64(q, 1, id); },
        [&](const StoredVersion& v) { found = v; });
    return found;
}

// Runs three steps: expired deleted templates go whole, then versions of templates another program
// removed, then old versions beyond the newest keep.versions of each group. The limit most applies
// to each step on its own, not to their total.
Storage::Pruned SqliteHistory::Prune(const Retention& keep, qint64 most)
{
    Storage::Pruned pruned;
    if (!Ready(false))
        return pruned;
    const QDateTime& now = mNow;
    sqlite3* db = mDb;
    // The cut-offs are made as Stamps so they compare as text with Replaced_At.
    const QString deletedBefore = Stamp(now.addDays(-keep.deletedDays));
    const QString versionsBefore = Stamp(now.addDays(-keep.days));
    // LIMIT -1 is none; a step that reaches its limit may have left more.
    const qint64 limit = most > 0 ? most : -1;
    // A step that removed exactly most may or may not have left more, so it counts as more.
    const auto reached = [&](qint64 removed) { return most > 0 && removed >= most; };

    // Deleted templates whose time is up go whole, each by its UID and deletion.
    std::vector<std::pair<qint64, qint64>> expired;
    {
        // Age is taken from the marker, that is, the time of the deletion. This select runs to its
        // end before any group is deleted.
        const Query old = Prepare(
            db,
            "SELECT Version, UID FROM Tessary_History WHERE Deletion = Version AND Replaced_At < ? ORDER BY Version "
            "LIMIT ?");
        BindText(old.get(), 1, deletedBefore);
        sqlite3_bind_int64(old.get(), 2, limit);
        while (Step(old.get()))
            expired.emplace_back(sqlite3_column_int64(old.get(), 0), sqlite3_column_int64(old.get(), 1));
    }
    const Query group = Prepare(db, "DELETE FROM Tessary_History WHERE UID = ? AND Deletion = ?");
    for (const auto& [deletion, uid] : expired) {
        sqlite3_reset(group.get());
        sqlite3_bind_int64(group.get(), 1, uid);
        sqlite3_bind_int64(group.get(), 2, deletion);
        Step(group.get());
    }
    // Counts deleted templates. Their versions are not added to pruned.versions.
    pruned.deleted = qint64(expired.size());
    pruned.more = reached(pruned.deleted);
    // Versions of templates another program removed are kept as long as a deleted template.
    const Query orphans = Prepare(db,
                                  "DELETE FROM Tessary_History WHERE Version IN (SELECT Version FROM Tessary_History "
                                  "WHERE Deletion = 0 AND Replaced_At < ? ORDER BY Version LIMIT ?)");
    BindText(orphans.get(), 1, deletedBefore);
    sqlite3_bind_int64(orphans.get(), 2, limit);
    Step(orphans.get());
    const qint64 orphansRemoved = sqlite3_changes(db);
    pruned.versions += orphansRemoved;
    pruned.more = pruned.more || reached(orphansRemoved);

    // Old versions beyond the newest few of their template; a deleted template's
    // last version stays as long as the deleted template does.
    const Query versions =
        Prepare(db,
                "DELETE FROM Tessary_History WHERE Version IN ("
                " SELECT h.Version FROM Tessary_History AS h"
                " WHERE h.Replaced_At < ?1 AND (h.Deletion IS NULL OR h.Deletion > 0)"
                " AND h.Deletion IS NOT h.Version"
                " AND (SELECT count(*) FROM Tessary_History AS n"
                "      WHERE n.UID = h.UID AND n.Deletion IS h.Deletion AND n.Version > h.Version) >= ?2"
                " ORDER BY h.Version LIMIT ?3)");
    BindText(versions.get(), 1, versionsBefore);
    // A negative count acts as 0: every old version that is not a marker goes.
    sqlite3_bind_int(versions.get(), 2, std::max(keep.versions, 0));
    sqlite3_bind_int64(versions.get(), 3, limit);
    Step(versions.get());
    const qint64 versionsRemoved = sqlite3_changes(db);
    pruned.versions += versionsRemoved;
    pruned.more = pruned.more || reached(versionsRemoved);

    // Noted only once everything due is gone: a call that stopped short is followed by another.
    if (!pruned.more) {
        const Query state =
            Prepare(db, "INSERT OR REPLACE INTO Tessary_History_State (Name, Value) VALUES ('Last_Pruned', ?)");
        BindText(state.get(), 1, Stamp(now));
        Step(state.get());
    }
    return pruned;
}

std::optional<QDateTime> SqliteHistory::LastPruned(sqlite3* db)
{
    if (!Exists(db))
        return std::nullopt;
    const Query query = Prepare(db, "SELECT Value FROM Tessary_History_State WHERE Name = 'Last_Pruned'");
    // A history with no Last_Pruned row returns an invalid QDateTime.
    if (!Step(query.get()))
        return QDateTime(); // never: due now
    return QDateTime::fromString(QString::fromUtf8(Bytes(query.get(), 0)), Qt::ISODateWithMs).toUTC();
}
