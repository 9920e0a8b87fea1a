#include "store/Library.h"

#include "store/Engines.h"
#include "store/Failure.h"

Library::Library(QString location)
    : mLocation(std::move(location))
{
}

Library::~Library() = default;

Storage& Library::Engine()
{
    if (!mEngine)
        mEngine = OpenStorage(mLocation);
    return *mEngine;
}

std::optional<Storage::Mark> Library::ListMark() const
{
    return mCurrent ? std::optional(mCurrent->Mark()) : std::nullopt;
}

void Library::Drop()
{
    mReading.reset();
    mBuilding.reset();
    mCurrent.reset(); // one list in memory at a time
    mOwnWrites.clear();
}

std::shared_ptr<const Snapshot> Library::Current()
{
    // A library file replaced meanwhile (a backup restored) is the library now.
    if (mEngine && mEngine->Replaced()) {
        Drop();
        mEngine.reset();
    }
    if (mReading) {
        FinishReading();
        return mCurrent;
    }
    if (mCurrent && mEngine && mEngine->MarkNow() == mCurrent->Mark())
        return mCurrent;
    Drop();
    Snapshot::Builder list;
    const Storage::Mark mark = Engine().ReadList(list);
    mCurrent = list.Finish(mark, ++mSerial);
    return mCurrent;
}

std::shared_ptr<const Snapshot> Library::Begin(int firstRows)
{
    if (mEngine && mEngine->Replaced()) {
        Drop();
        mEngine.reset();
    }
    if (mReading || (mCurrent && mEngine && mEngine->MarkNow() == mCurrent->Mark()))
        return mCurrent;
    Drop();
    try {
        mReading = Engine().StartList();
        mBuilding = std::make_unique<Snapshot::Builder>();
        if (!mReading->Read(*mBuilding, firstRows)) {
            mCurrent = mBuilding->Finish(mReading->ListMark(), ++mSerial);
            mReading.reset();
            mBuilding.reset();
        } else {
            mCurrent = mBuilding->Part(mReading->ListMark(), ++mSerial);
        }
    } catch (...) {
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
    while (mReading)
        ReadMore(1 << 30);
}

bool Library::Outdated(const Snapshot& list)
{
    if (!mCurrent || !mEngine || list.Serial() != mCurrent->Serial() || mEngine->Replaced())
        return true;
    const auto now = mEngine->MarkNow();
    return now && *now != mCurrent->Mark();
}

std::optional<StoredRow> Library::RowAt(const Snapshot& list, int position)
{
    const qint32 uid = list.Uid(position);
    // While nobody else wrote, the row is as it was in list unless this library's
    // own later writes (which do not move the engine's mark) wrote it.
    bool asListed = mCurrent && mEngine && list.Mark() == mCurrent->Mark();
    if (asListed && list.Serial() != mCurrent->Serial()) {
        asListed = !mOwnWrites.empty() && mOwnWrites.front().first <= list.Serial() + 1;
        for (const auto& [serial, written] : mOwnWrites)
            asListed = asListed && !(serial > list.Serial() && written == uid);
    }
    if (asListed) {
        if (auto row = mEngine->ReadRow(uid, list.Mark()))
            return row;
    }
    // Someone wrote since: the row as it is now, if it is still the one the list shows.
    auto row = Engine().ReadRow(uid, std::nullopt);
    if (!row || row->uid != uid || row->number != list.Number(position)
        || row->description.bytes != list.Description(position)
        || row->description.blob != list.DescriptionIsBlob(position))
        return std::nullopt;
    return row;
}

void Library::ReadList(
    const std::function<void(qint32 uid, qint32 number, QByteArrayView description, bool blob)>& sink)
{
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
        if (f.WhatKind() == Failure::Kind::Replaced) {
            mEngine.reset();
            mCurrent.reset();
        }
        throw;
    }
}

void Library::Follow(const Storage::Written& written,
                     const std::function<std::shared_ptr<const Snapshot>(const Snapshot&, quint64)>& amend)
{
    if (written.othersWrote || !mCurrent) {
        mCurrent.reset();
        mOwnWrites.clear();
        return;
    }
    mCurrent = amend(*mCurrent, ++mSerial);
    mOwnWrites.emplace_back(mSerial, written.uid);
    constexpr size_t Kept = 1000;
    if (mOwnWrites.size() > Kept)
        mOwnWrites.pop_front();
}

qint32 Library::Insert(qint32 number, const StoredText& description, const StoredText& text)
{
    const auto written = Writing([&](Storage& e) { return e.Insert(number, description, text, ListMark()); });
    Follow(written, [&](const Snapshot& list, quint64 serial) {
        return list.WithRow(written.uid, number, description.bytes, description.blob, serial);
    });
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
}

void Library::Delete(const StoredRow& shown, bool shownHasText)
{
    const auto written = Writing([&](Storage& e) { return e.Delete(shown, shownHasText, ListMark()); });
    Follow(written, [&](const Snapshot& list, quint64 serial) { return list.WithoutRow(shown.uid, serial); });
}

void Library::WriteBatch(const QString& cannot, const std::function<void(Storage::Batch&)>& write)
{
    Writing([&](Storage& e) {
        const auto batch = e.StartBatch(cannot);
        write(*batch);
        batch->Commit();
        return Storage::Written{};
    });
    // Its rows are many: the list is read again rather than amended row by row.
    mCurrent.reset();
    mOwnWrites.clear();
}
