/*
 * Holds a list of rows that is never changed and is kept in number order. The description bytes
 * live in shared, append-only Texts blocks, so a snapshot made by WithRow, WithoutRow or
 * Builder::Part copies only the small Row records and still sees the same bytes. The UID index and
 * the search index are built on first use into mutable members, so the first Find or Matching on a
 * const snapshot does that work. Matching picks a route by pattern: every row for an empty ASCII
 * term, one memmem pass over the lower-cased texts for other ASCII terms, only non-ASCII rows when
 * the pattern needs those, or else a test of each row.
 */
#include "store/Snapshot.h"

#include "store/DescriptionMatch.h"

#include <algorithm>
#include <cstring>
#include <string.h>

// Hands out (block, offset) pairs rather than pointers. A block is never reallocated, so views
// taken earlier stay valid while later texts are added.
class Snapshot::Texts
{
public:
    // A copy of the bytes that stays where it is as long as this lives.
    std::pair<quint32, quint32> Keep(QByteArrayView bytes)
    {
        const size_t size = size_t(bytes.size());
        // A text never spans blocks. A new block is opened when the last one lacks room, and it is
        // at least 1 MiB or the text's size if that is larger. For example, a 3 MiB text fills its
        // own block exactly, so the next non-empty text opens a fresh 1 MiB block.
        if (mBlocks.empty() || mBlocks.back().size - mBlocks.back().used < size) {
            const size_t blockSize = std::max<size_t>(size, 1024 * 1024);
            mBlocks.push_back({std::make_unique_for_overwrite<char[]>(blockSize), 0, blockSize});
        }
        Block& block = mBlocks.back();
        // An empty view may carry a null data pointer, which memcpy must not receive even for zero
        // bytes.
        if (size > 0)
            std::memcpy(block.data.get() + block.used, bytes.data(), size);
        // Taken before used advances, so the pair points at the text's first byte.
        const auto at = std::pair{quint32(mBlocks.size() - 1), quint32(block.used)};
        block.used += size;
        return at;
    }
    // Does no bounds check: the block, offset and size must come from Keep.
    QByteArrayView At(quint32 block, quint32 offset, quint32 size) const
    {
        return QByteArrayView(mBlocks[block].data.get() + offset, qsizetype(size));
    }

private:
    struct Block {
        std::unique_ptr<char[]> data;
        // used is how many bytes are filled; size is the block's capacity.
        size_t used = 0, size = 0;
    };
    std::vector<Block> mBlocks;
};

// Every description in ASCII lower case (other bytes as they are), one after
// the other in row order, each ended by a NUL: a term is found in all of them
// by one search through memory instead of one per row.
struct Snapshot::SearchIndex {
    std::string lower;
    std::vector<quint32> start; // where each row's text begins; one more for the end
    std::vector<int> beyondAscii; // rows with a byte beyond ASCII
    std::vector<int> mayFoldToAscii; // of those, rows whose folding may give ASCII letters
};

Snapshot::Snapshot() = default;

Snapshot::~Snapshot() = default;

// Built on the first call and kept in mSearch; later calls return the same index.
const Snapshot::SearchIndex& Snapshot::Search() const
{
    if (mSearch)
        return *mSearch;
    auto index = std::make_unique<SearchIndex>();
    size_t total = 0;
    for (const Row& row : mRows)
        total += (row.size & ~BlobBit) + 1;
    index->lower.resize(total);
    index->start.reserve(mRows.size() + 1);
    char* out = index->lower.data();
    for (size_t i = 0; i < mRows.size(); ++i) {
        const QByteArrayView text = Description(int(i));
        // With rows of 3 and 5 bytes, start becomes {0, 4}, and the final push below adds 10.
        index->start.push_back(quint32(out - index->lower.data()));
        // The OR of all bytes has bit 0x80 set exactly when some byte is 0x80 or above. Only A–Z
        // are lowered, by adding 32; every other byte is copied unchanged.
        unsigned char seen = 0;
        for (const char c : text) {
            const auto b = static_cast<unsigned char>(c);
            seen |= b;
            *out++ = char(b >= 'A' && b <= 'Z' ? b + 32 : b);
        }
        *out++ = '\0';
        // The loop runs in row order, so both lists come out ascending, which Matching relies on.
        if (seen & 0x80) {
            index->beyondAscii.push_back(int(i));
            if (DescriptionPattern::MayFoldToAscii(text))
                index->mayFoldToAscii.push_back(int(i));
        }
    }
    // This end entry makes start[i + 1] the end of row i for the last row too.
    index->start.push_back(quint32(out - index->lower.data()));
    mSearch = std::move(index);
    return *mSearch;
}

// Each builder starts a snapshot with its own fresh Texts.
Snapshot::Builder::Builder()
    : mSnapshot(new Snapshot)
{
    mSnapshot->mTexts = std::make_shared<Texts>();
}

// Rows must arrive in number order: HasNumber and WithNumber binary-search on it.
void Snapshot::Builder::Add(qint32 uid, qint32 number, QByteArrayView description, bool blob)
{
    mSnapshot->mRows.push_back(mSnapshot->Keep(uid, number, description, blob));
}

// Call this only once. Afterwards the builder holds no snapshot, so Add and Part must not follow.
std::shared_ptr<const Snapshot> Snapshot::Builder::Finish(qint64 mark, quint64 serial)
{
    mSnapshot->mMark = mark;
    mSnapshot->mSerial = serial;
    mSnapshot->mRows.shrink_to_fit();
    return std::exchange(mSnapshot, nullptr);
}

// Copies the rows so far and shares the texts. Later Adds only append to Texts, so the part's
// views stay valid.
std::shared_ptr<const Snapshot> Snapshot::Builder::Part(qint64 mark, quint64 serial) const
{
    auto part = mSnapshot->Derived(serial);
    part->mMark = mark;
    part->mRows = mSnapshot->mRows;
    part->mComplete = false;
    return part;
}

// The size shares its word with BlobBit, so descriptions are taken to stay below 2^31 bytes.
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

// The index is filled on the first call by inserting each row's UID with its position. Snapshots
// never change, so it is never rebuilt.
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

// equal_range calls the comparator both as (number, row) and as (row, number); if constexpr picks
// which side holds the number.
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

// The matching positions are consecutive, because rows are in number order.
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
    const std::string* term = pattern.AsciiTerm();
    // An empty ASCII term matches every row.
    if (term && term->empty()) {
        positions.resize(mRows.size());
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = int(i);
        return positions;
    }
    // A term holding a NUL could match across the separators between rows, so it takes the other
    // routes.
    if (term && term->find('\0') == std::string::npos) {
        // One search through all descriptions; a row found once is done. Rows
        // beyond ASCII that fold to ASCII letters are asked on their own.
        const SearchIndex& index = Search();
        const char* base = index.lower.data();
        const size_t size = index.lower.size();
        // at is the scan offset in lower, row is the row holding the hit, and other is the next
        // unchecked entry of mayFoldToAscii.
        size_t at = 0, row = 0, other = 0;
        // Tests, in order, the fold candidates before row end that the scan skipped, so positions
        // stay ascending.
        auto otherRowsBefore = [&](size_t end) {
            for (; other < index.mayFoldToAscii.size() && size_t(index.mayFoldToAscii[other]) < end; ++other)
                if (pattern.Matches(Description(index.mayFoldToAscii[other])))
                    positions.push_back(index.mayFoldToAscii[other]);
        };
        while (at < size) {
            const void* found = memmem(base + at, size - at, term->data(), term->size());
            if (!found)
                break;
            const size_t hit = size_t(static_cast<const char*>(found) - base);
            // A term without NUL cannot cross a separator, so the hit lies wholly in this row.
            while (index.start[row + 1] <= hit)
                ++row;
            otherRowsBefore(row);
            // A candidate row that the scan already hit is skipped, so it is not reported twice.
            if (other < index.mayFoldToAscii.size() && size_t(index.mayFoldToAscii[other]) == row)
                ++other;
            positions.push_back(int(row));
            // Jumps to the next row's start, so a row is reported at most once. For example, with
            // lower "abc\0xbc\0" and term "bc": the hit at 1 gives row 0, at becomes 4; the hit at
            // 5 gives row 1, at becomes 8, which ends the scan.
            at = index.start[++row];
        }
        // Tests the candidates after the last hit.
        otherRowsBefore(mRows.size());
        return positions;
    }
    // Only rows with a non-ASCII byte can match, so only those are tested.
    if (pattern.OnlyBeyondAscii()) {
        for (const int row : Search().beyondAscii)
            if (pattern.Matches(Description(row)))
                positions.push_back(row);
        return positions;
    }
    for (size_t i = 0; i < mRows.size(); ++i) {
        const Row& row = mRows[i];
        if (pattern.Matches(mTexts->At(row.block, row.offset, row.size & ~BlobBit)))
            positions.push_back(int(i));
    }
    return positions;
}

// The new snapshot has no rows, counts as complete, and has empty indexes that are built on its
// own first use.
std::shared_ptr<Snapshot> Snapshot::Derived(quint64 serial) const
{
    std::shared_ptr<Snapshot> next(new Snapshot);
    next->mMark = mMark;
    next->mSerial = serial;
    next->mTexts = mTexts;
    return next;
}

// The new text goes into the shared blocks, which older snapshots ignore. A row with the same UID
// is dropped, and the new row goes before the first row with a greater number. For example, adding
// number 3 to 1, 3, 3, 5 places it between the second 3 and the 5.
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

// Removing an absent UID yields an equal copy under the new serial. The removed text stays in the
// shared blocks.
std::shared_ptr<const Snapshot> Snapshot::WithoutRow(qint32 uid, quint64 serial) const
{
    auto next = Derived(serial);
    next->mRows.reserve(mRows.size());
    std::copy_if(mRows.begin(), mRows.end(), std::back_inserter(next->mRows),
                 [uid](const Row& row) { return row.uid != uid; });
    return next;
}
