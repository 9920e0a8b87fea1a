#pragma once

#include "store/CTemplate.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One template exactly as a library holds it.
struct StoredRow {
    qint32 uid = 0;
    qint32 number = 0;
    StoredText description;
    StoredText text;
};

// An earlier version of a template, as the library's history keeps it: the row
// exactly as it was stored before a write of Tessary or tessary-cli changed or
// deleted it.
struct StoredVersion {
    qint64 id = 0; // unique in the library, never given to another version
    StoredRow row; // the UID, number and texts it had (the text empty when not asked for)
    QDateTime time; // when the write replaced it, in UTC
    QString program; // the program that wrote
    bool deleted = false; // the write deleted the template, rather than changed it
    // 0 while the template lives: its history is that of the row with its UID.
    // For a deleted template, the id of the version its deletion kept.
    qint64 deletion = 0;
};

// What the history keeps, and for how long.
struct Retention {
    int days = 90; // every version younger than this
    int versions = 10; // and at least the newest this many of each template, however old
    int deletedDays = 90; // a deleted template, for this long after its deletion
};

// The seam between the library core and a database engine: everything the
// core asks of the place where a library lives, in the core's own terms. The
// SQLite file is the first engine; another one plugs in here without a window
// or tessary-cli knowing. Every failure is a Failure with a message for the
// user; a write that finds the row or the number not as expected fails with
// the kind that says so (Changed, Deleted, NumberTaken, Replaced), having
// written nothing.
//
// History: every write that changes or removes a template (Update, Delete and
// a batch's Update, Replace and Delete) keeps the version it replaced, in its
// own transaction, byte for byte (a blob stays a blob), with the time, the
// program (SetProgram) and whether it changed or deleted the template. The
// history is made by the first such write; opening a library and reading it
// never write. A template's history follows its UID. A row added under a UID
// whose template was deleted by a program that keeps no history does not take
// over that template's versions; they are pruned in time.
class Storage
{
public:
    // A mark of the library's state that moves whenever another connection or
    // program commits a write (never for this storage's own writes). Marks are
    // only compared for equality, and only with marks of the same storage.
    using Mark = qint64;
    // Receives the rows of a list, in number order, descriptions as stored.
    class ListSink
    {
    public:
        virtual void Add(qint32 uid, qint32 number, QByteArrayView description, bool blob) = 0;

    protected:
        ~ListSink() = default;
    };

    virtual ~Storage() = default;

    // The file or address of the library, for messages.
    virtual QString Location() const = 0;

    // The mark now; none while another program is in the middle of a write.
    // Never waits.
    virtual std::optional<Mark> MarkNow() = 0;
    // Whether the location now names another library than the one opened (a
    // backup restored over the file, say); writes then fail as Replaced.
    virtual bool Replaced() = 0;

    // A read of every template's number and description in number order, as
    // one state, in parts: from the first part to the last the storage sees
    // the library as it was at the start (a file is held, so other programs'
    // writes wait; a server keeps the state for the reader), and it may answer
    // other reads meanwhile, which see the same state. Writes must wait for its end.
    class ListReading
    {
    public:
        virtual ~ListReading() = default;
        // The mark of the state the rows belong to.
        virtual Mark ListMark() const = 0;
        // Reads up to rows more rows into sink; false once the whole list is read.
        virtual bool Read(ListSink& sink, int rows) = 0;
    };
    virtual std::unique_ptr<ListReading> StartList() = 0;
    // The whole list at once.
    Mark ReadList(ListSink& sink)
    {
        const auto reading = StartList();
        while (reading->Read(sink, 1 << 30)) { }
        return reading->ListMark();
    }
    // One template's row as it is now, or only as it was at mark when one is
    // given: none when the mark moved (another program wrote since). A row with
    // uid 0 when there is no such template.
    virtual std::optional<StoredRow> ReadRow(qint32 uid, std::optional<Mark> at) = 0;
    // Every template with its texts, in number order, as one state; for
    // exports, which must not hold the library in memory. counted, when given,
    // learns how many rows that state has before the first row comes (for a
    // progress report).
    virtual void ReadAll(const std::function<void(const StoredRow&)>& sink,
                         const std::function<void(qint64 rows)>& counted) = 0;

    // Writes, each in one transaction. since: the mark of the list the writer
    // acts on; othersWrote tells whether another program wrote after it, so
    // that the writer's list must be read again rather than amended.
    struct Written {
        qint32 uid = 0;
        bool othersWrote = true;
        qint64 kept = 0; // the version the write kept of what it replaced (0 for an insert)
    };
    virtual Written Insert(qint32 number, const StoredText& description, const StoredText& text,
                           std::optional<Mark> since) = 0;
    // Changes the row the user was shown, while it still holds exactly that
    // (its text only when shownHasText). A number other than the shown one must
    // be free; the shown one may be shared with rows other programs made.
    virtual Written Update(const StoredRow& shown, bool shownHasText, qint32 number, const StoredText& description,
                           const StoredText& text, std::optional<Mark> since) = 0;
    virtual Written Delete(const StoredRow& shown, bool shownHasText, std::optional<Mark> since) = 0;

    // A write of many templates in one transaction (an import, a copy): the
    // library is held against other writers from its start, and nothing is
    // kept unless Commit is reached. Every failure is a Failure whose message
    // begins with the cannot given to StartBatch and ends with "Nothing was
    // written."
    class Batch
    {
    public:
        virtual ~Batch() = default; // without Commit, takes back everything
        // Every row's number and UID as (number, UID), in number order, the
        // rows of one number in the engine's order. A row whose number is no
        // whole number is left out (the check names it).
        virtual std::vector<std::pair<qint64, qint64>> Numbers() = 0;
        // Whether a new row would get a UID beyond what the programs read.
        virtual bool UidsUsedUp() = 0;
        // Adds a row and returns its UID: the given one (a copy keeps UIDs),
        // or the engine's next.
        virtual qint32 Insert(qint32 number, const StoredText& description, const StoredText& text,
                              std::optional<qint32> uid) = 0;
        // New texts for the row with the UID; its number stays. Returns the version kept.
        virtual qint64 Replace(qint32 uid, const StoredText& description, const StoredText& text) = 0;
        // Removes the row the user was shown, while it still holds exactly that
        // (its text only when shownHasText); fails as Storage::Delete does.
        // Returns the version kept.
        virtual qint64 Delete(const StoredRow& shown, bool shownHasText) = 0;
        // Changes the row the user was shown, as Storage::Update does, the
        // template named in the failure as Delete names it. Returns the version kept.
        virtual qint64 Update(const StoredRow& shown, bool shownHasText, qint32 number, const StoredText& description,
                              const StoredText& text) = 0;
        // The row with the UID as it is in this transaction; none when no row
        // has it. Fails when several rows have it, or the row cannot be read.
        virtual std::optional<StoredRow> Row(qint32 uid) = 0;
        // How many rows have the number.
        virtual qint64 CountNumber(qint32 number) = 0;
        // The version with the id, as ReadVersion gives it.
        virtual std::optional<StoredVersion> Version(qint64 id) = 0;
        // Brings back the deleted template whose deletion kept the version with
        // the id: a row with the number and texts that version holds, under
        // number, and under uid when one is given (it must be free), otherwise
        // the engine's next UID. Its history is the new row's from then on.
        // Returns the UID. Fails as Deleted when there is no such deleted
        // template (brought back or pruned meanwhile), as NumberTaken when
        // another row has the number.
        virtual qint32 Restore(qint64 deletion, qint32 number, std::optional<qint32> uid) = 0;
        // Adds a version to the history as ReadVersions gave it, its id
        // included: for a copy of a whole library into one without history.
        virtual void InsertVersion(const StoredVersion& version) = 0;
        virtual void Commit() = 0;
    };
    // cannot: the start of every message, e.g. "Cannot import the templates into the library X: ".
    virtual std::unique_ptr<Batch> StartBatch(const QString& cannot) = 0;

    // The history. The program this storage's writes name (by default none).
    virtual void SetProgram(const QString& name) = 0;
    // The earlier versions of the living template with the UID, newest first,
    // as one state; their texts only when withTexts. Nothing for a library
    // without history.
    virtual void ReadHistory(qint32 uid, bool withTexts, const std::function<void(const StoredVersion&)>& sink) = 0;
    // Every deleted template that was not brought back, each as the version its
    // deletion kept, the most recently deleted first.
    virtual void ReadDeleted(bool withTexts, const std::function<void(const StoredVersion&)>& sink) = 0;
    // The version with the id, text and all; none when the history has no such
    // version (pruned, or never there).
    virtual std::optional<StoredVersion> ReadVersion(qint64 id) = 0;
    // Every version that belongs to a template, living or deleted, oldest
    // first, texts and all, deletion as the history holds it (0 for a living
    // template's): for a copy of the whole library.
    virtual void ReadVersions(const std::function<void(const StoredVersion&)>& sink) = 0;
    // Removes, in one transaction, what keep no longer keeps as of now: a
    // version of a template when it is older than keep.days and at least
    // keep.versions newer versions of that template are kept (a deleted
    // template's last version stays with it), a deleted template with all its
    // versions when its deletion is older than keep.deletedDays. Notes now as
    // the time the history was last pruned. Nothing for a library without
    // history: nothing is written then. most > 0 bounds the work of one call,
    // so that a write that finds pruning due is not held up by much at once:
    // at most that many versions and that many deleted templates go; when it
    // stops short, more is true and the time is not noted, so that the next
    // call goes on.
    struct Pruned {
        qint64 versions = 0; // versions of templates removed
        qint64 deleted = 0; // deleted templates removed
        bool more = false; // stopped at most: there may be more to remove
    };
    virtual Pruned Prune(const Retention& keep, const QDateTime& now, qint64 most) = 0;
    // When the history was last pruned (its making counts); none for a library
    // without history. Cheap: a write may ask every time.
    virtual std::optional<QDateTime> LastPruned() = 0;

    // A copy of the whole library into a new file, made a few pages at a time
    // so that the program goes on between steps: for engines whose library is a
    // file (the others give none). A write through this storage between steps
    // is copied as well; another program's write makes the copy start again.
    class FileCopy
    {
    public:
        virtual ~FileCopy() = default; // an unfinished copy is given up; the file is the caller's
        // Copies up to pages more pages; true while pages remain. Never waits
        // for another program: a library it holds is tried again at the next step.
        virtual bool Step(int pages) = 0;
        // Pages copied so far and in all, for a progress report.
        virtual int Done() const = 0;
        virtual int Total() const = 0;
    };
    // destination: an empty file the caller made; the copy writes over it.
    virtual std::unique_ptr<FileCopy> StartFileCopy(const QString& /*destination*/) { return nullptr; }

    // A socket that becomes readable when another program may have written
    // (a server's notification), -1 when the engine has none; and taking what
    // arrived on it, true when something did.
    virtual int WakeSocket() { return -1; }
    virtual bool TakeWakes() { return false; }
};
