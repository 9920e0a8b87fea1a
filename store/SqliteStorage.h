#pragma once

#include "store/Storage.h"

#include <memory>

class SqliteHistory;
struct sqlite3_stmt;
namespace SQLite {
class Database;
}

// A library in a SQLite file, table Kovell. Nothing is written when it is
// opened; every write is on disk when it returns (rollback journal,
// synchronous FULL), and a write waits up to five seconds for another
// program's lock.
class SqliteStorage final : public Storage
{
public:
    // Opens the existing library file; fails with a message naming it.
    explicit SqliteStorage(QString path);
    ~SqliteStorage() override;

    QString Location() const override { return mPath; }
    std::optional<Mark> MarkNow() override;
    bool Replaced() override;
    std::unique_ptr<ListReading> StartList() override;
    std::optional<StoredRow> ReadRow(qint32 uid, std::optional<Mark> at) override;
    void ReadAll(const std::function<void(const StoredRow&)>& sink,
                 const std::function<void(qint64 rows)>& counted) override;
    Written Insert(qint32 number, const StoredText& description, const StoredText& text,
                   std::optional<Mark> since) override;
    Written Update(const StoredRow& shown, bool shownHasText, qint32 number, const StoredText& description,
                   const StoredText& text, std::optional<Mark> since) override;
    Written Delete(const StoredRow& shown, bool shownHasText, std::optional<Mark> since) override;
    std::unique_ptr<Batch> StartBatch(const QString& cannot) override;
    void SetProgram(const QString& name) override { mProgram = name; }
    void ReadHistory(qint32 uid, bool withTexts, const std::function<void(const StoredVersion&)>& sink) override;
    void ReadDeleted(bool withTexts, const std::function<void(const StoredVersion&)>& sink) override;
    void ReadVersions(const std::function<void(const StoredVersion&)>& sink) override;
    std::optional<StoredVersion> ReadVersion(qint64 id) override;
    Pruned Prune(const Retention& keep, const QDateTime& now, qint64 most) override;
    std::optional<QDateTime> LastPruned() override;
    std::unique_ptr<FileCopy> StartFileCopy(const QString& destination) override;

private:
    class Reading;
    class Writing;
    class Copying;
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    };
    static FileIdentity IdentityOf(const QString& path);

    void Open();
    // Fails unless the path still names the file that was opened; reopens a
    // connection that could only read.
    void ReadyToWrite(const QString& cannot);
    // The mark as this connection sees it now; waits for a writer when wait.
    std::optional<Mark> CurrentMark(bool wait);
    // Runs one write in a transaction that holds the library against other
    // writers from its first statement, on the file that was opened; work
    // fills in what it wrote and keeps what it replaces in the history.
    Written Write(const QString& purpose, std::optional<Mark> since,
                  const std::function<void(Written&, SqliteHistory&)>& work);
    // Runs a read of several statements as one state; the engine's failure becomes a Failure.
    void Read(const std::function<void()>& work);
    // Fails unless the row with the shown UID still holds the shown values;
    // cannot begins the message.
    void ExpectUnchanged(const StoredRow& shown, bool shownHasText, const QString& cannot);
    // Fails with Kind::NumberTaken when a row other than exceptUid has the number.
    void ExpectNumberFree(qint32 number, std::optional<qint32> exceptUid, const QString& cannot);
    // Changes the shown row as Update does, inside a write; returns the version kept.
    qint64 ChangeRow(const StoredRow& shown, bool shownHasText, qint32 number, const StoredText& description,
                     const StoredText& text, const QString& cannot, SqliteHistory& history);
    // Why a row that cannot be read was refused, naming the row.
    QString RowProblem(sqlite3_stmt* query, int position, int columns) const;

    QString mPath;
    // Shared with a file copy under way, which must end before the connection does.
    std::shared_ptr<SQLite::Database> mDb;
    QString mProgram;
    FileIdentity mFile; // the file the connection holds
    // Counts the connections opened: a mark of an earlier one never equals a mark of this one.
    qint64 mGeneration = 0;
};
