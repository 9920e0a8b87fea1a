#include "Snapshot.h"

#include "DescriptionMatch.h"

#include <algorithm>
#include <cstring>

class Snapshot::Texts
{
public:
    // A copy of the bytes that stays where it is as long as this lives.
    std::pair<quint32, quint32> Keep(QByteArrayView bytes)
    {
        const size_t size = size_t(bytes.size());
        if (mBlocks.empty() || mBlocks.back().size - mBlocks.back().used < size) {
            const size_t blockSize = std::max<size_t>(size, 1024 * 1024);
            mBlocks.push_back({std::make_unique_for_overwrite<char[]>(blockSize), 0, blockSize});
        }
        Block& block = mBlocks.back();
        if (size > 0)
            std::memcpy(block.data.get() + block.used, bytes.data(), size);
        const auto at = std::pair{quint32(mBlocks.size() - 1), quint32(block.used)};
        block.used += size;
        return at;
    }
    QByteArrayView At(quint32 block, quint32 offset, quint32 size) const
    {
        return QByteArrayView(mBlocks[block].data.get() + offset, qsizetype(size));
    }

private:
    struct Block {
        std::unique_ptr<char[]> data;
        size_t used = 0, size = 0;
    };
    std::vector<Block> mBlocks;
};

Snapshot::~Snapshot() = default;

Snapshot::Builder::Builder()
    : mSnapshot(new Snapshot)
{
    mSnapshot->mTexts = std::make_shared<Texts>();
}

void Snapshot::Builder::Add(qint32 uid, qint32 number, QByteArrayView description, bool blob)
{
    mSnapshot->mRows.push_back(mSnapshot->Keep(uid, number, description, blob));
}

std::shared_ptr<const Snapshot> Snapshot::Builder::Finish(qint64 mark, quint64 serial)
{
    mSnapshot->mMark = mark;
    mSnapshot->mSerial = serial;
    mSnapshot->mRows.shrink_to_fit();
    return std::exchange(mSnapshot, nullptr);
}

Snapshot::Row Snapshot::Keep(qint32 uid, qint32 number, QByteArrayView description, bool blob)
{
    const auto [block, offset] = mTexts->Keep(description);
    return {uid, number, block, offset, quint32(description.size()) | (blob ? BlobBit : 0u)};
}

QByteArrayView Snapshot::Description(int position) const
{
    const Row& row = mRows[size_t(position)];
    return mTexts->At(row.block, row.offset, row.size & ~BlobBit);
}

std::optional<int> Snapshot::Find(qint32 uid) const
{
    if (!mIndexed) {
        mIndex.Clear();
        mIndex.Reserve(mRows.size());
        for (size_t i = 0; i < mRows.size(); ++i)
            mIndex.Insert(mRows[i].uid, i);
        mIndexed = true;
    }
    const auto found = mIndex.Find(uid);
    return found ? std::optional<int>(int(*found)) : std::nullopt;
}

namespace {

template <typename Rows>
auto NumberRange(const Rows& rows, qint32 number)
{
    return std::equal_range(rows.begin(), rows.end(), number, [](const auto& a, const auto& b) {
        if constexpr (std::is_same_v<std::decay_t<decltype(a)>, qint32>)
            return a < b.number;
        else
            return a.number < b;
    });
}

} // namespace

bool Snapshot::HasNumber(qint32 number) const
{
    const auto [from, to] = NumberRange(mRows, number);
    return from != to;
}

std::vector<int> Snapshot::WithNumber(qint32 number) const
{
    const auto [from, to] = NumberRange(mRows, number);
    std::vector<int> positions;
    for (auto it = from; it != to; ++it)
        positions.push_back(int(it - mRows.begin()));
    return positions;
}

std::vector<int> Snapshot::Matching(const DescriptionPattern& pattern) const
{
    std::vector<int> positions;
    for (size_t i = 0; i < mRows.size(); ++i) {
        const Row& row = mRows[i];
        if (pattern.Matches(mTexts->At(row.block, row.offset, row.size & ~BlobBit)))
            positions.push_back(int(i));
    }
    return positions;
}

std::shared_ptr<Snapshot> Snapshot::Derived(quint64 serial) const
{
    std::shared_ptr<Snapshot> next(new Snapshot);
    next->mMark = mMark;
    next->mSerial = serial;
    next->mTexts = mTexts;
    return next;
}

std::shared_ptr<const Snapshot> Snapshot::WithRow(qint32 uid, qint32 number, QByteArrayView description, bool blob,
                                                  quint64 serial) const
{
    auto next = Derived(serial);
    const Row added = next->Keep(uid, number, description, blob);
    next->mRows.reserve(mRows.size() + 1);
    bool placed = false;
    for (const Row& row : mRows) {
        if (row.uid == uid)
            continue;
        // After the rows with a lower or equal number, as a new row comes in number order.
        if (!placed && row.number > number) {
            next->mRows.push_back(added);
            placed = true;
        }
        next->mRows.push_back(row);
    }
    if (!placed)
        next->mRows.push_back(added);
    return next;
}

std::shared_ptr<const Snapshot> Snapshot::WithoutRow(qint32 uid, quint64 serial) const
{
    auto next = Derived(serial);
    next->mRows.reserve(mRows.size());
    std::copy_if(mRows.begin(), mRows.end(), std::back_inserter(next->mRows),
                 [uid](const Row& row) { return row.uid != uid; });
    return next;
}
