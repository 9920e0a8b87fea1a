/*
 * Keeps and reads the versions of templates in the Tessary_History table. A write first calls
 * Keep, which has the server copy the row of Kovell into the history; a deletion then stamps all
 * of that template's live versions with the new version's id, so TakeBack can revive them and
 * Prune can drop them together. The Deletion column thus sorts rows into live versions (null),
 * versions of a deleted template (the id of its marker row) and orphans (0). Instance methods
 * write at the single time mNow and make the tables on first need through Ready; the static
 * readers return nothing when the table is absent.
 */
#include "store/PgHistory.h"

#include "store/PgConnection.h"

#include <algorithm>
#include <utility>

namespace {

// Deletion is null while the template lives; a deleted template's versions
// hold the id of the version its deletion kept, and that version holds its own
// id. 0 marks the versions of a template another program removed.
constexpr const char* MakeStatements[] = {
    R"(CREATE TABLE IF NOT EXISTS "Tessary_History" (
         "Version" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
         "UID" integer NOT NULL,
         "Template_Number" integer NOT NULL,
         "Replaced_At" timestamptz NOT NULL,
         "Program" text NOT NULL,
         "Replaced_By" text NOT NULL CHECK ("Replaced_By" IN ('change', 'delete')),
         "Deletion" bigint,
         "Description" bytea NOT NULL,
         "Description_Is_Blob" boolean NOT NULL,
         "Template" bytea NOT NULL,
         "Template_Is_Blob" boolean NOT NULL))",
    // A template's versions in order; the deleted templates; what is old.
    R"(CREATE INDEX IF NOT EXISTS "Tessary_History_Template" ON "Tessary_History" ("UID", "Deletion", "Version"))",
    R"(CREATE INDEX IF NOT EXISTS "Tessary_History_Deleted" ON "Tessary_History" ("Version")
         WHERE "Deletion" = "Version")",
    R"(CREATE INDEX IF NOT EXISTS "Tessary_History_Time" ON "Tessary_History" ("Replaced_At"))",
    R"(CREATE TABLE IF NOT EXISTS "Tessary_History_State" (
         "Only" boolean PRIMARY KEY DEFAULT true CHECK ("Only"),
         "Last_Pruned" timestamptz NOT NULL))",
};

// A time as a parameter: milliseconds since 1970 in UTC, made a time by the server exactly.
constexpr const char* TimeParameter = "(timestamptz 'epoch' + %1::int8 * interval '1 millisecond')";

// Numbers the time expression for its place in the statement: At(4) gives "(timestamptz 'epoch' +
// $4::int8 * interval '1 millisecond')".
QByteArray At(int parameter) { return QByteArray(TimeParameter).replace("%1", "$" + QByteArray::number(parameter)); }

// Sent as an int8 to match the ::int8 cast in At, so the parameter at At(n) must be made by Time.
PgValue Time(const QDateTime& time) { return PgValue::Int64(time.toMSecsSinceEpoch()); }

QDateTime TimeAt(const PgRows& rows, int row, int column)
{
    // The server hands times back as milliseconds too, through extract(epoch) * 1000 cast to int8,
    // read here as UTC.
    return QDateTime::fromMSecsSinceEpoch(rows.Int64(row, column), Qt::UTC);
}

QByteArray Select(bool withTexts, const char* where)
{
    // Columns 0 to 10 come in the order VersionAt reads them; without texts, an empty bytea and
    // false fill columns 9 and 10 so the indices do not move.
    return QByteArray(R"(SELECT "Version", "UID", "Template_Number",
                                (extract(epoch FROM "Replaced_At") * 1000)::int8, "Program", "Replaced_By",
                                "Deletion", "Description", "Description_Is_Blob", )")
        + (withTexts ? R"("Template", "Template_Is_Blob")" : R"('\x'::bytea, false)") + R"( FROM "Tessary_History" )"
        + where;
}

StoredVersion VersionAt(const PgRows& rows, int r)
{
    StoredVersion v;
    v.id = rows.Int64(r, 0);
    v.row.uid = rows.Int32(r, 1);
    v.row.number = rows.Int32(r, 2);
    v.time = TimeAt(rows, r, 3);
    v.program = QString::fromUtf8(rows.Bytes(r, 4));
    // Replaced_By is text, read as UTF-8 bytes and compared with the one word that marks a
    // deletion.
    v.deleted = rows.Bytes(r, 5) == "delete";
    // A null Deletion, a live version, reads as 0, the same number the orphans carry in the table.
    v.deletion = rows.IsNull(r, 6) ? 0 : rows.Int64(r, 6);
    v.row.description = {rows.Bytes(r, 7).toByteArray(), rows.Bool(r, 8)};
    v.row.text = {rows.Bytes(r, 9).toByteArray(), rows.Bool(r, 10)};
    return v;
}

void Each(const PgRows& rows, const std::function<void(const StoredVersion&)>& sink)
{
    // Rows go to the sink one at a time, in the order the statement sorted them.
    for (int r = 0; r < rows.Count(); ++r)
        sink(VersionAt(rows, r));
}

} // namespace

PgHistory::PgHistory(PgConnection& db, QString program, QDateTime now, QString cannot)
    : mDb(db)
    , mProgram(std::move(program))
    , mNow(std::move(now))
    , mCannot(std::move(cannot))
{
}

void PgHistory::Make(PgConnection& db, const QString& cannot)
{
    // Every statement says IF NOT EXISTS, so running them on a library that already has the
    // history changes nothing.
    for (const char* sql : MakeStatements)
        db.Exec(sql, cannot);
}

void PgHistory::Drop(PgConnection& db, const QString& cannot)
{
    db.Exec(R"(DROP TABLE IF EXISTS "Tessary_History", "Tessary_History_State")", cannot);
}

bool PgHistory::Exists(PgConnection& db, const QString& cannot)
{
    // to_regclass gives null for a name with no relation, so an older library gives false rather
    // than an error; the inner quotes keep the name's case.
    return db.Exec(R"(SELECT to_regclass('"Tessary_History"') IS NOT NULL)", cannot).Bool(0, 0);
}

bool PgHistory::Ready(bool make)
{
    // The answer is asked once and kept, so later calls on the same instance do not ask the server
    // again.
    if (!mExists)
        mExists = Exists(mDb, mCannot);
    // When the table is missing and make is false, the cached false is returned, and a later
    // Ready(true) still makes the tables.
    if (*mExists || !make)
        return *mExists;
    Make(mDb, mCannot);
    mExists = true;
    return true;
}

qint64 PgHistory::Keep(qint32 uid, bool deleted)
{
    // Makes the tables if needed inside the engine's transaction, so they come into being together
    // with the first version kept.
    Ready(true);
    // Copied by the server itself: every byte and its blob mark stay.
    const QByteArray keep =
        R"(INSERT INTO "Tessary_History" ("UID", "Template_Number", "Replaced_At", "Program", "Replaced_By",
                                          "Deletion", "Description", "Description_Is_Blob", "Template",
                                          "Template_Is_Blob")
           SELECT "UID", "Template_Number", )"
        + At(1) + R"(, $2, $3, NULL, "Description", "Description_Is_Blob", "Template", "Template_Is_Blob"
           FROM "Kovell" WHERE "UID" = $4 RETURNING "Version")";
    // Parameters in order: the time for At(1), the program, the replacing word, and the UID that
    // picks the row of Kovell.
    const PgRows kept =
        mDb.Exec(keep.constData(),
                 {Time(mNow), PgValue::Text(mProgram),
                  PgValue::Text(deleted ? QStringLiteral("delete") : QStringLiteral("change")), PgValue::Int32(uid)},
                 mCannot);
    if (kept.Count() == 0)
        return 0; // no such row: the write finds none either
    const qint64 version = kept.Int64(0, 0);
    // The deletion stamps every live version of the UID, the new one included, with the new id.
    // Example: live versions 3 and 5 of UID 7 and a deletion kept as 9: versions 3, 5 and 9 all
    // get Deletion 9, and 9 is the marker ReadDeleted finds.
    if (deleted)
        mDb.Exec(R"(UPDATE "Tessary_History" SET "Deletion" = $1 WHERE "UID" = $2 AND "Deletion" IS NULL)",
                 {PgValue::Int64(version), PgValue::Int32(uid)}, mCannot);
    return version;
}

void PgHistory::Disown(qint32 uid)
{
    if (!Ready(false))
        return;
    // Only live versions are set to 0, so versions of an earlier deleted template under the same
    // UID keep their deletion.
    mDb.Exec(R"(UPDATE "Tessary_History" SET "Deletion" = 0 WHERE "UID" = $1 AND "Deletion" IS NULL)",
             {PgValue::Int32(uid)}, mCannot);
}

void PgHistory::TakeBack(qint64 deletion, qint32 oldUid, qint32 newUid)
{
    // Picks the versions by both the old UID and the deletion, so another deleted template that
    // once had the same UID stays deleted; the marker row becomes live again too.
    mDb.Exec(R"(UPDATE "Tessary_History" SET "UID" = $1, "Deletion" = NULL WHERE "UID" = $2 AND "Deletion" = $3)",
             {PgValue::Int32(newUid), PgValue::Int32(oldUid), PgValue::Int64(deletion)}, mCannot);
}

Storage::Pruned PgHistory::Prune(const Retention& keep, qint64 most)
{
    Storage::Pruned pruned;
    if (!Ready(false))
        return pruned;
    // Both cutoffs count whole days back from the instance's time: one for deleted templates and
    // orphans, one for versions.
    const PgValue deletedBefore = Time(mNow.addDays(-keep.deletedDays));
    const PgValue versionsBefore = Time(mNow.addDays(-keep.days));
    // LIMIT NULL is none; a step that reaches its limit may have left more.
    const PgValue limit = most > 0 ? PgValue::Int64(most) : PgValue::Null(20);
    // Without a limit nothing is ever reached, so a single call finishes the work.
    const auto reached = [&](qint64 removed) { return most > 0 && removed >= most; };

    // Deleted templates whose time is up go whole, each by its UID and deletion;
    // versions of templates another program removed are kept as long.
    const QByteArray deleted = R"(WITH expired AS (
           SELECT "UID", "Version" FROM "Tessary_History" WHERE "Deletion" = "Version" AND "Replaced_At" < )"
        + At(1) + R"( ORDER BY "Version" LIMIT $2),
         gone AS (
           DELETE FROM "Tessary_History" h USING expired e WHERE h."UID" = e."UID" AND h."Deletion" = e."Version"
           RETURNING 1),
         orphans AS (
           DELETE FROM "Tessary_History" WHERE "Version" IN (
             SELECT "Version" FROM "Tessary_History" WHERE "Deletion" = 0 AND "Replaced_At" < )"
        + At(1) + R"( ORDER BY "Version" LIMIT $2)
           RETURNING 1)
         SELECT (SELECT count(*) FROM expired), (SELECT count(*) FROM gone), (SELECT count(*) FROM orphans))";
    // The first count read is the expired markers, reported as deleted templates; the third is the
    // orphans removed, reported as versions.
    const PgRows counts = mDb.Exec(deleted.constData(), {deletedBefore, limit}, mCannot);
    pruned.deleted = counts.Int64(0, 0);
    pruned.versions = counts.Int64(0, 2);
    // The limit applies to each step on its own, so reaching it in either means more may remain.
    pruned.more = reached(pruned.deleted) || reached(counts.Int64(0, 2));

    // Old versions beyond the newest few of their template; a deleted template's
    // last version stays as long as the deleted template does.
    const QByteArray versions = R"(WITH ranked AS (
           SELECT "Version", "Replaced_At", "Deletion",
                  row_number() OVER (PARTITION BY "UID", "Deletion" ORDER BY "Version" DESC) - 1 AS newer
           FROM "Tessary_History" WHERE "Deletion" IS NULL OR "Deletion" > 0),
         gone AS (
           DELETE FROM "Tessary_History" WHERE "Version" IN (
             SELECT "Version" FROM ranked
             WHERE "Replaced_At" < )"
        + At(1) + R"( AND "Deletion" IS DISTINCT FROM "Version" AND newer >= $2
             ORDER BY "Version" LIMIT $3)
           RETURNING 1)
         SELECT count(*) FROM gone)";
    // A negative count of versions to keep is taken as 0, which leaves of an old deleted template
    // only its marker. Example with 2: old versions 10, 12 and 15 of one template have newer 2, 1
    // and 0, so only 10 goes.
    const qint64 versionsRemoved =
        mDb.Exec(versions.constData(), {versionsBefore, PgValue::Int64(std::max(keep.versions, 0)), limit}, mCannot)
            .Int64(0, 0);
    pruned.versions += versionsRemoved;
    pruned.more = pruned.more || reached(versionsRemoved);

    // Noted only once everything due is gone: a call that stopped short is followed by another.
    if (!pruned.more) {
        // The state table holds at most one row, its key forced true, so the upsert either adds
        // that row or moves its time to now.
        const QByteArray state = R"(INSERT INTO "Tessary_History_State" ("Last_Pruned") VALUES ()" + At(1)
            + R"() ON CONFLICT ("Only") DO UPDATE SET "Last_Pruned" = EXCLUDED."Last_Pruned")";
        mDb.Exec(state.constData(), {Time(mNow)}, mCannot);
    }
    return pruned;
}

std::optional<qint32> PgHistory::DeletedUid(PgConnection& db, qint64 deletion, const QString& cannot)
{
    // Without the history no deletion can be known, the same answer as for an id that is no
    // marker.
    if (!Exists(db, cannot))
        return std::nullopt;
    const PgRows rows =
        db.Exec(R"(SELECT "UID" FROM "Tessary_History" WHERE "Version" = $1 AND "Deletion" = "Version")",
                {PgValue::Int64(deletion)}, cannot);
    if (rows.Count() == 0)
        return std::nullopt;
    return rows.Int32(0, 0);
}

void PgHistory::ReadTemplate(PgConnection& db, qint32 uid, bool withTexts,
                             const std::function<void(const StoredVersion&)>& sink, const QString& cannot)
{
    if (!Exists(db, cannot))
        return;
    // Only the live versions of the UID, newest first; versions of deleted or orphaned templates
    // that had the UID stay out.
    Each(db.Exec(Select(withTexts, R"(WHERE "UID" = $1 AND "Deletion" IS NULL ORDER BY "Version" DESC)").constData(),
                 {PgValue::Int32(uid)}, cannot),
         sink);
}

void PgHistory::ReadDeleted(PgConnection& db, bool withTexts, const std::function<void(const StoredVersion&)>& sink,
                            const QString& cannot)
{
    if (!Exists(db, cannot))
        return;
    // Each marker row stands for one deleted template, newest deletion first.
    Each(db.Exec(Select(withTexts, R"(WHERE "Deletion" = "Version" ORDER BY "Version" DESC)").constData(), cannot),
         sink);
}

void PgHistory::ReadVersions(PgConnection& db, const std::function<void(const StoredVersion&)>& sink,
                             const QString& cannot)
{
    if (!Exists(db, cannot))
        return;
    // Versions of templates another program removed belong to none: they are left to pruning.
    Each(db.Exec(Select(true, R"(WHERE "Deletion" IS NULL OR "Deletion" > 0 ORDER BY "Version")").constData(), cannot),
         sink);
}

void PgHistory::Insert(const StoredVersion& version)
{
    Ready(true);
    // OVERRIDING SYSTEM VALUE lets the given id into a column generated always, which the server
    // would otherwise refuse.
    const QByteArray insert =
        R"(INSERT INTO "Tessary_History" ("Version", "UID", "Template_Number", "Replaced_At", "Program",
                                          "Replaced_By", "Deletion", "Description", "Description_Is_Blob",
                                          "Template", "Template_Is_Blob")
           OVERRIDING SYSTEM VALUE VALUES ($1, $2, $3, )"
        + At(4) + R"(, $5, $6, $7, $8, $9, $10, $11))";
    // A deletion of 0 or less is stored as null, so such a version is stored as a live one.
    mDb.Exec(insert.constData(),
             {PgValue::Int64(version.id), PgValue::Int32(version.row.uid), PgValue::Int32(version.row.number),
              Time(version.time), PgValue::Text(version.program),
              PgValue::Text(version.deleted ? QStringLiteral("delete") : QStringLiteral("change")),
              version.deletion > 0 ? PgValue::Int64(version.deletion) : PgValue::Null(20),
              PgValue::Bytes(version.row.description.bytes), PgValue::Bool(version.row.description.blob),
              PgValue::Bytes(version.row.text.bytes), PgValue::Bool(version.row.text.blob)},
             mCannot);
}

void PgHistory::FollowInsertedIds()
{
    // setval moves the identity's sequence to the highest id, so the next Keep gets one past it,
    // for example 41 after 40; on an empty table the WHERE leaves no row and the sequence is
    // untouched.
    mDb.Exec(R"(SELECT setval(pg_get_serial_sequence('"Tessary_History"', 'Version'), highest)
                FROM (SELECT max("Version") AS highest FROM "Tessary_History") AS versions
                WHERE highest IS NOT NULL)",
             mCannot);
}

std::optional<StoredVersion> PgHistory::ReadVersion(PgConnection& db, qint64 id, const QString& cannot)
{
    if (!Exists(db, cannot))
        return std::nullopt;
    // Any version by its id, whatever its Deletion, texts included.
    const PgRows rows = db.Exec(Select(true, R"(WHERE "Version" = $1)").constData(), {PgValue::Int64(id)}, cannot);
    if (rows.Count() == 0)
        return std::nullopt;
    return VersionAt(rows, 0);
}

std::optional<QDateTime> PgHistory::LastPruned(PgConnection& db, const QString& cannot)
{
    if (!Exists(db, cannot))
        return std::nullopt;
    const PgRows rows =
        db.Exec(R"(SELECT (extract(epoch FROM "Last_Pruned") * 1000)::int8 FROM "Tessary_History_State")", cannot);
    // A history never pruned gives an invalid time, distinct from the nullopt of a library without
    // history.
    if (rows.Count() == 0)
        return QDateTime(); // never: due now
    return TimeAt(rows, 0, 0);
}
