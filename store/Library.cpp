/*
 * Keeps one library's engine, opened on first need, and the list of its templates last read, with
 * a serial that grows with every new state of that list. The engine's mark decides whether the
 * list is still current; a list read in parts lives in mReading and mBuilding, and every other
 * read or write finishes it first. Each write runs through Writing, which drops the engine when
 * the file was replaced, then Follow, which amends the list or drops it, then Record, which keeps
 * an undo step and prunes the history when due. mOwnWrites remembers the recent own writes by
 * serial, so RowAt can still trust an older list.
 */
#include "store/Library.h"

#include "store/CareSettings.h"
#include "store/Engines.h"
#include "store/Failure.h"

#include <QCoreApplication>

Library::Library(QString location)
    : mLocation(std::move(location))
{
}

Library::~Library() = default;

Storage& Library::Engine()
{
    // The engine is opened only here, on first use, and is told which program the history names:
    // the one set, or else the application's name.
    if (!mEngine) {
        mEngine = OpenStorage(mLocation);
        mEngine->SetProgram(mProgram.isEmpty() ? QCoreApplication::applicationName() : mProgram);
    }
    return *mEngine;
}

void Library::SetProgram(const QString& name)
{
    // Kept for an engine opened later, and handed on now to one already open.
    mProgram = name;
    if (mEngine)
        mEngine->SetProgram(name);
}

void Library::Forget()
{
    // The undo steps belong to the file that was dropped; the cleared prune time makes the next
    // write ask the new engine.
    mUndo.Clear();
    mNextPruneLook = QDateTime();
}

std::optional<Storage::Mark> Library::ListMark() const
{
    // With no list in memory, the writes are given no mark.
    return mCurrent ? std::optional(mCurrent->Mark()) : std::nullopt;
}

void Library::Drop()
{
    mReading.reset();
    mBuilding.reset();
    mCurrent.reset(); // one list in memory at a time
    // The own writes refer to serials of the list just dropped, so they go with it.
    mOwnWrites.clear();
}

std::shared_ptr<const Snapshot> Library::Current()
{
    // A library file replaced meanwhile (a backup restored) is the library now.
    if (mEngine && mEngine->Replaced()) {
        Drop();
        // The next Engine call opens the file that is there now.
        mEngine.reset();
        Forget();
    }
    if (mReading) {
        // A list read in parts is read to its end and given whole.
        FinishReading();
        return mCurrent;
    }
    // An empty MarkNow compares unequal to the list's mark, so the list is read anew here, while
    // Outdated takes an empty MarkNow as current.
    if (mCurrent && mEngine && mEngine->MarkNow() == mCurrent->Mark())
        return mCurrent;
    Drop();
    Snapshot::Builder list;
    const Storage::Mark mark = Engine().ReadList(list);
    // Every list read gets a serial above all before it, so an older list never shares one with a
    // newer state.
    mCurrent = list.Finish(mark, ++mSerial);
    return mCurrent;
}

std::shared_ptr<const Snapshot> Library::Begin(int firstRows)
{
    if (mEngine && mEngine->Replaced()) {
        Drop();
        mEngine.reset();
        Forget();
    }
    // A read in progress gives back the partial list as it is.
    if (mReading || (mCurrent && mEngine && mEngine->MarkNow() == mCurrent->Mark()))
        return mCurrent;
    Drop();
    try {
        mReading = Engine().StartList();
        mBuilding = std::make_unique<Snapshot::Builder>();
        // Read returns true while rows remain; a library that fits in firstRows is finished at
        // once and needs no ReadMore.
        if (!mReading->Read(*mBuilding, firstRows)) {
            mCurrent = mBuilding->Finish(mReading->ListMark(), ++mSerial);
            mReading.reset();
            mBuilding.reset();
        } else {
            mCurrent = mBuilding->Part(mReading->ListMark(), ++mSerial);
        }
    } catch (...) {
        // Any failure drops the half-read list, so the next call starts afresh.
        Drop();
        throw;
    }
    return mCurrent;
}

void Library::ReadMore(int rows)
{
    if (!mReading)
        return;
    try {
        if (mReading->Read(*mBuilding, rows))
            return;
        // The finished list gets a new serial, so it is never mistaken for the partial one before
        // it.
        mCurrent = mBuilding->Finish(mReading->ListMark(), ++mSerial);
        mReading.reset();
        mBuilding.reset();
    } catch (...) {
        Drop();
        throw;
    }
}

void Library::FinishReading()
{
    // Each call asks for up to 1 << 30 rows (1073741824), repeated until Read reports no more.
    while (mReading)
        ReadMore(1 << 30);
}

bool Library::Outdated(const Snapshot& list)
{
    // A list with another serial is outdated even at the same mark: for example list 5 after an
    // own insert made the current list 6.
    if (!mCurrent || !mEngine || list.Serial() != mCurrent->Serial() || mEngine->Replaced())
        return true;
    const auto now = mEngine->MarkNow();
    // No mark known counts as not outdated: a later call finds the change.
    return now && *now != mCurrent->Mark();
}

std::optional<StoredRow> Library::RowAt(const Snapshot& list, int position)
{
    const qint32 uid = list.Uid(position);
    // While nobody else wrote, the row is as it was in list unless this library's
    // own later writes (which do not move the engine's mark) wrote it.
    bool asListed = mCurrent && mEngine && list.Mark() == mCurrent->Mark();
    // The list is older than the current one but nobody else wrote. It is trusted only when
    // mOwnWrites still covers every state after it (its front serial at most list serial + 1,
    // nothing popped) and none of those writes touched this uid. E.g. list 7 with own writes (8,
    // uid 12) and (9, uid 30): uid 5 is as listed, uids 12 and 30 are not; with the front at 10
    // nothing is trusted.
    if (asListed && list.Serial() != mCurrent->Serial()) {
        asListed = !mOwnWrites.empty() && mOwnWrites.front().first <= list.Serial() + 1;
        for (const auto& [serial, written] : mOwnWrites)
            asListed = asListed && !(serial > list.Serial() && written == uid);
    }
    if (asListed) {
        // Read as of the list's mark; when that gives no row, the row is read as it is now below.
        if (auto row = mEngine->ReadRow(uid, list.Mark()))
            return row;
    }
    // Someone wrote since: the row as it is now, if it is still the one the list shows.
    auto row = Engine().ReadRow(uid, std::nullopt);
    // Uid, number, description bytes and blob flag must all still match the list, or the caller is
    // given none.
    if (!row || row->uid != uid || row->number != list.Number(position)
        || row->description.bytes != list.Description(position)
        || row->description.blob != list.DescriptionIsBlob(position))
        return std::nullopt;
    return row;
}

void Library::ReadList(
    const std::function<void(qint32 uid, qint32 number, QByteArrayView description, bool blob)>& sink)
{
    // Adapts the sink function to the engine's ListSink; it holds only a reference, which lives
    // for this call.
    struct Passing final : Storage::ListSink {
        const std::function<void(qint32, qint32, QByteArrayView, bool)>& to;
        explicit Passing(const std::function<void(qint32, qint32, QByteArrayView, bool)>& sink)
            : to(sink)
        {
        }
        void Add(qint32 uid, qint32 number, QByteArrayView description, bool blob) override
        {
            to(uid, number, description, blob);
        }
    } passing(sink);
    // As in every read and write here, a list being read in parts is finished before the engine is
    // used for anything else.
    FinishReading();
    Engine().ReadList(passing);
}

void Library::ReadAll(const std::function<void(const StoredRow&)>& sink,
                      const std::function<void(qint64 rows)>& counted)
{
    FinishReading();
    Engine().ReadAll(sink, counted);
}

Storage::Written Library::Writing(const std::function<Storage::Written(Storage&)>& write)
{
    FinishReading(); // a write waits for the list's read to end
    try {
        return write(Engine());
    } catch (const Failure& f) {
        // A replaced file drops the engine, the list and the undo steps, so the next use opens the
        // file that is there; any other failure changes no state before it is rethrown.
        if (f.WhatKind() == Failure::Kind::Replaced) {
            mEngine.reset();
            mCurrent.reset();
            Forget();
        }
        throw;
    }
}

void Library::Follow(const Storage::Written& written,
                     const std::function<std::shared_ptr<const Snapshot>(const Snapshot&, quint64)>& amend)
{
    // When others wrote, or no list exists, the list is dropped and read at the next need; the own
    // writes lose their meaning with it.
    if (written.othersWrote || !mCurrent) {
        mCurrent.reset();
        mOwnWrites.clear();
        return;
    }
    // The amended list takes the next serial, and that serial with the written uid is what RowAt
    // checks later.
    mCurrent = amend(*mCurrent, ++mSerial);
    mOwnWrites.emplace_back(mSerial, written.uid);
    constexpr size_t Kept = 1000;
    // Only the newest 1000 writes are kept; a list older than those is then no longer trusted by
    // RowAt.
    if (mOwnWrites.size() > Kept)
        mOwnWrites.pop_front();
}

void Library::Record(UndoStack::Step step)
{
    // An empty step is not kept when undo is off, but the pruning check runs after every write all
    // the same.
    if (mKeepUndo)
        mUndo.Push(std::move(step));
    PruneWhenDue();
}

namespace {
// What one write prunes at most, versions and deleted templates each.
constexpr qint64 PrunedAfterAWrite = 2000;
} // namespace

void Library::PruneWhenDue()
{
    // Asked of the engine at most once an hour, pruned at most once a day: a
    // write pays for it only when it is due.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // An invalid time means look now.
    if (mNextPruneLook.isValid() && now < mNextPruneLook)
        return;
    // The next look comes an hour later, whatever this one finds or however it fails.
    mNextPruneLook = now.addSecs(3600);
    try {
        const auto last = Engine().LastPruned();
        // No answer or a pruning less than a day ago ends it: pruned 08:00 and now 20:00 the same
        // day returns. A time in the future (the clock set back) or an invalid time goes on to
        // prune.
        if (!last || (last->isValid() && last->addDays(1) > now && *last <= now))
            return;
        // A bounded part at a time: a save never waits for much that aged out at
        // once (a library unwritten for months); the next write goes on.
        if (Engine().Prune(mRetention ? *mRetention : RetentionSetting(), now, PrunedAfterAWrite).more)
            mNextPruneLook = QDateTime();
    } catch (const Failure&) {
        // The write went through; pruning is tried again after a later write.
    }
}

qint32 Library::Insert(qint32 number, const StoredText& description, const StoredText& text)
{
    const auto written = Writing([&](Storage& e) { return e.Insert(number, description, text, ListMark()); });
    // The list gains the row under the uid the engine made.
    Follow(written, [&](const Snapshot& list, quint64 serial) {
        return list.WithRow(written.uid, number, description.bytes, description.blob, serial);
    });
    // Left empty while undo is not kept; Record still runs for the pruning.
    UndoStack::Step step;
    if (mKeepUndo) {
        // An added row has nothing kept (0); the digest of what was written identifies it for a
        // later undo.
        UndoStack::Entry added{UndoStack::Entry::Was::Added, written.uid, number, 0, {}};
        added.digest = UndoStack::Digest({written.uid, number, description, text});
        step.entries.push_back(added);
        step.description = description.bytes;
    }
    Record(std::move(step));
    return written.uid;
}

void Library::Update(const StoredRow& shown, bool shownHasText, qint32 number, const StoredText& description,
                     const StoredText& text)
{
    const auto written =
        Writing([&](Storage& e) { return e.Update(shown, shownHasText, number, description, text, ListMark()); });
    Follow(written, [&](const Snapshot& list, quint64 serial) {
        return list.WithRow(shown.uid, number, description.bytes, description.blob, serial);
    });
    UndoStack::Step step;
    if (mKeepUndo) {
        UndoStack::Entry changed{UndoStack::Entry::Was::Changed, shown.uid, number, written.kept, {}};
        changed.digest = UndoStack::Digest({shown.uid, number, description, text});
        step.entries.push_back(changed);
        step.description = description.bytes;
    }
    Record(std::move(step));
}

void Library::Delete(const StoredRow& shown, bool shownHasText)
{
    const auto written = Writing([&](Storage& e) { return e.Delete(shown, shownHasText, ListMark()); });
    Follow(written, [&](const Snapshot& list, quint64 serial) { return list.WithoutRow(shown.uid, serial); });
    UndoStack::Step step;
    if (mKeepUndo) {
        // A deleted row's entry keeps its shown number and what the engine kept, and has no
        // digest.
        step.entries.push_back({UndoStack::Entry::Was::Deleted, shown.uid, shown.number, written.kept, {}});
        step.description = shown.description.bytes;
    }
    Record(std::move(step));
}

namespace {

// A batch that notes each write as a step of the undo stack notes it.
class RecordingBatch final : public Storage::Batch
{
public:
    // Holds references to the engine's batch and the step; it lives only inside WriteBatch's
    // write.
    RecordingBatch(Storage::Batch& batch, UndoStack::Step& step)
        : mBatch(batch)
        , mStep(step)
    {
    }
    // The reads pass through unnoted; only the writes add entries.
    std::vector<std::pair<qint64, qint64>> Numbers() override { return mBatch.Numbers(); }
    bool UidsUsedUp() override { return mBatch.UidsUsedUp(); }
    qint32 Insert(qint32 number, const StoredText& description, const StoredText& text,
                  std::optional<qint32> uid) override
    {
        const qint32 made = mBatch.Insert(number, description, text, uid);
        // Noted only after the write returns, so a write that throws adds no entry.
        Note(UndoStack::Entry::Was::Added, made, number, 0, description);
        // The digest goes on the entry Note has just pushed.
        mStep.entries.back().digest = UndoStack::Digest({made, number, description, text});
        return made;
    }
    qint64 Replace(qint32 uid, const StoredText& description, const StoredText& text) override
    {
        const qint64 kept = mBatch.Replace(uid, description, text);
        // The number stays as it was: the row says which.
        const auto row = mBatch.Row(uid);
        // When the row cannot be read back, the entry has number 0 and no digest.
        Note(UndoStack::Entry::Was::Changed, uid, row ? row->number : 0, kept, description);
        if (row)
            mStep.entries.back().digest = UndoStack::Digest(*row);
        return kept;
    }
    qint64 Delete(const StoredRow& shown, bool shownHasText) override
    {
        const qint64 kept = mBatch.Delete(shown, shownHasText);
        Note(UndoStack::Entry::Was::Deleted, shown.uid, shown.number, kept, shown.description);
        return kept;
    }
    qint64 Update(const StoredRow& shown, bool shownHasText, qint32 number, const StoredText& description,
                  const StoredText& text) override
    {
        const qint64 kept = mBatch.Update(shown, shownHasText, number, description, text);
        Note(UndoStack::Entry::Was::Changed, shown.uid, number, kept, description);
        mStep.entries.back().digest = UndoStack::Digest({shown.uid, number, description, text});
        return kept;
    }
    std::optional<StoredRow> Row(qint32 uid) override { return mBatch.Row(uid); }
    qint64 CountNumber(qint32 number) override { return mBatch.CountNumber(number); }
    std::optional<StoredVersion> Version(qint64 id) override { return mBatch.Version(id); }
    void InsertVersion(const StoredVersion& version) override { mBatch.InsertVersion(version); }
    qint32 Restore(qint64 deletion, qint32 number, std::optional<qint32> uid) override
    {
        const qint32 made = mBatch.Restore(deletion, number, uid);
        // The restored row is read back for the description that names the entry and for its
        // digest.
        const auto row = mBatch.Row(made);
        Note(UndoStack::Entry::Was::Added, made, number, 0, row ? row->description : StoredText());
        if (row)
            mStep.entries.back().digest = UndoStack::Digest(*row);
        return made;
    }
    void Commit() override { mBatch.Commit(); }

private:
    void Note(UndoStack::Entry::Was was, qint32 uid, qint32 number, qint64 kept, const StoredText& description)
    {
        mStep.entries.push_back({was, uid, number, kept, {}});
        // A single write is named by its template.
        mStep.description = mStep.entries.size() == 1 ? description.bytes : QByteArray();
    }

    Storage::Batch& mBatch;
    UndoStack::Step& mStep;
};

} // namespace

void Library::WriteBatch(const QString& cannot, const std::function<void(Storage::Batch&)>& write, const QString& step,
                         bool undoable)
{
    UndoStack::Step done;
    done.what = step;
    Writing([&](Storage& e) {
        // One engine batch holds every write of the call; Commit comes only after write returns,
        // so a write that throws skips it.
        const auto batch = e.StartBatch(cannot);
        if (mKeepUndo && undoable) {
            RecordingBatch recording(*batch, done);
            write(recording);
        } else {
            write(*batch);
        }
        batch->Commit();
        // An empty Written: the batch's rows are not followed one by one.
        return Storage::Written{};
    });
    // Its rows are many: the list is read again rather than amended row by row.
    mCurrent.reset();
    mOwnWrites.clear();
    // Without undo only the name is left; Record still runs for the pruning.
    if (!undoable)
        done.entries.clear();
    Record(std::move(done));
}

void Library::ReadHistory(qint32 uid, bool withTexts, const std::function<void(const StoredVersion&)>& sink)
{
    FinishReading();
    Engine().ReadHistory(uid, withTexts, sink);
}

void Library::ReadDeleted(bool withTexts, const std::function<void(const StoredVersion&)>& sink)
{
    FinishReading();
    Engine().ReadDeleted(withTexts, sink);
}

std::optional<StoredVersion> Library::ReadVersion(qint64 id)
{
    FinishReading();
    return Engine().ReadVersion(id);
}

void Library::ReadVersions(const std::function<void(const StoredVersion&)>& sink)
{
    FinishReading();
    Engine().ReadVersions(sink);
}

std::optional<QDateTime> Library::LastPruned()
{
    FinishReading();
    return Engine().LastPruned();
}

Storage::Pruned Library::Prune(const Retention& keep, const QDateTime& now, qint64 most)
{
    FinishReading();
    const auto pruned = Engine().Prune(keep, now, most);
    // A pruning asked for directly makes the next write look at the history again.
    mNextPruneLook = QDateTime();
    return pruned;
}

std::unique_ptr<Storage::FileCopy> Library::StartFileCopy(const QString& destination)
{
    // Goes to the engine without finishing a list being read in parts.
    return Engine().StartFileCopy(destination);
}
