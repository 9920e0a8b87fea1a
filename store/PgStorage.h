#pragma once

#include "store/Storage.h"

#include <memory>

class PgConnection;
class PgHistory;

// A library in a PostgreSQL database: the table Kovell, beside a table that
// counts the writes to it (moved by a trigger on every statement that writes,
// whoever sends it, which also notifies every listening window). Texts are
// stored as bytes with a mark of whether the file would hold them as text or
// as a blob, so that nothing is altered, NUL and bytes that are no UTF-8
// included. Every write holds the table against other writers from its first
// statement (a lock that other writers wait for, readers do not), so its
// checks of rows and numbers hold until it commits.
class PgStorage final : public Storage
{
public:
    // Connects to the database at address and checks that it holds a library.
    explicit PgStorage(QString address);
    ~PgStorage() override;

    // Makes an empty library in the database at address. Refuses a database
    // that holds a table Kovell already.
    static void Create(const QString& address);
    // Whether the database at address holds a table Kovell.
    static bool HasLibrary(const QString& address);
    // Removes the tables Create made, when the table Kovell is empty; for a
    // copy that failed after it made them. Never fails.
    static void RemoveEmpty(const QString& address) noexcept;

    QString Location() const override { return mAddress; }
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
    void SetProgram(const QString& name) override;
    void ReadHistory(qint32 uid, bool withTexts, const std::function<void(const StoredVersion&)>& sink) override;
    void ReadDeleted(bool withTexts, const std::function<void(const StoredVersion&)>& sink) override;
    std::optional<StoredVersion> ReadVersion(qint64 id) override;
    void ReadVersions(const std::function<void(const StoredVersion&)>& sink) override;
    Pruned Prune(const Retention& keep, const QDateTime& now, qint64 most) override;
    std::optional<QDateTime> LastPruned() override;
    int WakeSocket() override;
    bool TakeWakes() override;

private:
    class Reading;
    class Writing;

    // The count of writes to the table now, as the server holds it.
    qint64 Revision(const QString& cannot);
    // Begins a write: the table held against other writers, and the count of writes then.
    qint64 BeginWrite(const QString& cannot);
    // Ends it; the writes it counted are this storage's own.
    void CommitWrite(qint64 before, const QString& cannot);
    Written Write(const QString& purpose, std::optional<Mark> since,
                  const std::function<void(Written&, PgHistory&)>& work);
    void ExpectUnchanged(const StoredRow& shown, bool shownHasText, const QString& cannot);
    void ExpectNumberFree(qint32 number, std::optional<qint32> exceptUid, const QString& cannot);
    // Changes the row the user was shown, keeping the version it replaced; returns that version.
    qint64 ChangeRow(const StoredRow& shown, bool shownHasText, qint32 number, const StoredText& description,
                     const StoredText& text, const QString& cannot, PgHistory& history);
    qint32 InsertRow(std::optional<qint32> uid, qint32 number, const StoredText& description, const StoredText& text,
                     const QString& cannot);

    QString mAddress;
    std::unique_ptr<PgConnection> mDb;
    qint64 mTable = 0; // the table that was opened
    // The writes this storage counted itself: a mark leaves them out, so that
    // only other programs' writes move it.
    qint64 mOwnWrites = 0;
    QString mProgram; // the program the history names
};
