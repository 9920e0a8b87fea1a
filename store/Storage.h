#pragma once

#include "store/CTemplate.h"

#include <QByteArrayView>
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

// The seam between the library core and a database engine: everything the
// core asks of the place where a library lives, in the core's own terms. The
// SQLite file is the first engine; another one plugs in here without a window
// or tessary-cli knowing. Every failure is a Failure with a message for the
// user; a write that finds the row or the number not as expected fails with
// the kind that says so (Changed, Deleted, NumberTaken, Replaced), having
// written nothing.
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
        // New texts for the row with the UID; its number stays.
        virtual void Replace(qint32 uid, const StoredText& description, const StoredText& text) = 0;
        // Removes the row the user was shown, while it still holds exactly that
        // (its text only when shownHasText); fails as Storage::Delete does.
        virtual void Delete(const StoredRow& shown, bool shownHasText) = 0;
        virtual void Commit() = 0;
    };
    // cannot: the start of every message, e.g. "Cannot import the templates into the library X: ".
    virtual std::unique_ptr<Batch> StartBatch(const QString& cannot) = 0;

    // A socket that becomes readable when another program may have written
    // (a server's notification), -1 when the engine has none; and taking what
    // arrived on it, true when something did.
    virtual int WakeSocket() { return -1; }
    virtual bool TakeWakes() { return false; }
};
