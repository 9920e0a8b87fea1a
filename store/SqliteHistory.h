#pragma once

#include "store/Storage.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

// The history of a library file: tables of Tessary's own beside Kovell, which
// a program that reads only Kovell never sees. Tessary_History holds every
// version a write of Tessary or tessary-cli replaced, its texts in the last
// columns so that a list of versions never reads them; Tessary_History_State
// holds when it was last pruned. Part of the file engine: every function runs
// on its connection, inside the transaction the engine opened, and the
// engine's errors reach the caller.
class SqliteHistory
{
public:
    // The history's writes in one transaction of the engine, in the program's
    // name and at now; their statements are kept for the many rows of a batch.
    SqliteHistory(sqlite3* db, QString program, QDateTime now);
    ~SqliteHistory();
    SqliteHistory(const SqliteHistory&) = delete;
    SqliteHistory& operator=(const SqliteHistory&) = delete;

    // Keeps the row with the UID as it is now, before a write changes it or
    // (when deleted) removes it; a deleted template's versions become a deleted
    // template's. Makes the history first when the file has none. Returns the
    // version's id.
    qint64 Keep(qint32 uid, bool deleted);
    // Before a row is added under the UID: versions of a template that had it
    // and was removed by a program that keeps no history are no longer anybody's.
    void Disown(qint64 uid);
    // A deleted template brought back as the row with newUid: its versions are
    // that row's history from now on.
    void TakeBack(qint64 deletion, qint32 oldUid, qint32 newUid);
    // Adds a version as it is, its id included (Storage::Batch::InsertVersion).
    void Insert(const StoredVersion& version);
    // Removes what keep no longer keeps and notes the time (Storage::Prune).
    Storage::Pruned Prune(const Retention& keep, qint64 most);

    // Whether the file has a history.
    static bool Exists(sqlite3* db);
    // The UID a deleted template had, by the version its deletion kept; none
    // when there is no such deleted template.
    static std::optional<qint32> DeletedUid(sqlite3* db, qint64 deletion);
    static void ReadTemplate(sqlite3* db, qint32 uid, bool withTexts,
                             const std::function<void(const StoredVersion&)>& sink);
    static void ReadDeleted(sqlite3* db, bool withTexts, const std::function<void(const StoredVersion&)>& sink);
    static std::optional<StoredVersion> ReadVersion(sqlite3* db, qint64 id);
    static void ReadVersions(sqlite3* db, const std::function<void(const StoredVersion&)>& sink);
    static std::optional<QDateTime> LastPruned(sqlite3* db);

    // The form of a time in the file: UTC to the millisecond, in an order that
    // sorts as the times do ("2025-01-31T23:59:59.123Z").
    static QString Stamp(const QDateTime& time);

private:
    struct Statements;
    // Whether the history is there, made first when make.
    bool Ready(bool make);

    sqlite3* mDb;
    QString mProgram;
    QDateTime mNow;
    std::optional<bool> mExists; // known for the rest of the transaction once asked
    std::unique_ptr<Statements> mStatements;
};
