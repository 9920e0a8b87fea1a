#pragma once

#include "store/Storage.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class PgConnection;

// The history of a library on a server: the table Tessary_History beside
// Kovell holds every version a write of Tessary or tessary-cli replaced, its
// texts as bytes with their blob marks as Kovell holds them; Tessary_History_State
// holds when it was last pruned. Made with the library (tessary-cli create),
// or inside the first write that keeps a version when an older library has
// none. Part of the server engine: every function runs on its connection,
// inside the transaction the engine opened, and the engine's failures reach
// the caller.
class PgHistory
{
public:
    // The history's writes in one transaction of the engine, in the program's
    // name and at now.
    PgHistory(PgConnection& db, QString program, QDateTime now, QString cannot);

    // The statements that make the history's tables.
    static void Make(PgConnection& db, const QString& cannot);
    // Removes them; for a library that is removed whole.
    static void Drop(PgConnection& db, const QString& cannot);

    // Keeps the row with the UID as it is now, before a write changes it or
    // (when deleted) removes it. Returns the version's id, 0 when no row has the UID.
    qint64 Keep(qint32 uid, bool deleted);
    // Before a row is added under the UID: versions of a template that had it
    // and was removed by a program that keeps no history are no longer anybody's.
    void Disown(qint32 uid);
    // A deleted template brought back as the row with newUid.
    void TakeBack(qint64 deletion, qint32 oldUid, qint32 newUid);
    // Adds a version as it is, its id included (Storage::Batch::InsertVersion).
    void Insert(const StoredVersion& version);
    // After versions were added with their ids: the ids the server gives go on past them.
    void FollowInsertedIds();
    // Removes what keep no longer keeps and notes the time (Storage::Prune).
    Storage::Pruned Prune(const Retention& keep, qint64 most);

    static bool Exists(PgConnection& db, const QString& cannot);
    // The UID a deleted template had, by the version its deletion kept.
    static std::optional<qint32> DeletedUid(PgConnection& db, qint64 deletion, const QString& cannot);
    static void ReadTemplate(PgConnection& db, qint32 uid, bool withTexts,
                             const std::function<void(const StoredVersion&)>& sink, const QString& cannot);
    static void ReadDeleted(PgConnection& db, bool withTexts, const std::function<void(const StoredVersion&)>& sink,
                            const QString& cannot);
    static std::optional<StoredVersion> ReadVersion(PgConnection& db, qint64 id, const QString& cannot);
    static void ReadVersions(PgConnection& db, const std::function<void(const StoredVersion&)>& sink,
                             const QString& cannot);
    static std::optional<QDateTime> LastPruned(PgConnection& db, const QString& cannot);

private:
    bool Ready(bool make);

    PgConnection& mDb;
    QString mProgram;
    QDateTime mNow;
    QString mCannot;
    std::optional<bool> mExists;
};
