/*
 * An open-addressing hash table from UID to a position, grown so it stays at most half full, which
 * means every probe run ends at an empty slot.
 */
#include "store/UidIndex.h"

#include <bit>

void UidIndex::Clear()
{
    mSlots.clear();
    mUsed = 0;
    mShift = 32;
}

void UidIndex::Reserve(size_t entries)
{
    const size_t size = std::bit_ceil(std::max<size_t>(64, entries * 2));
    if (size > mSlots.size())
        Grow(size);
}

void UidIndex::Grow(size_t size)
{
    std::vector<Slot> old = std::move(mSlots);
    // The size is a power of two, and mShift is 32 minus its log2: 26 for 64 slots.
    mShift = 32 - std::countr_zero(size);
    mSlots.assign(size, Slot{});
    for (const Slot& slot : old)
        if (slot.position != 0) {
            size_t at = Home(slot.uid);
            while (mSlots[at].position != 0)
                at = (at + 1) & (size - 1);
            mSlots[at] = slot;
        }
}

bool UidIndex::Insert(qint32 uid, size_t position)
{
    // With 64 slots, the 33rd insert grows the table to 128.
    if ((mUsed + 1) * 2 > mSlots.size())
        Grow(mSlots.empty() ? 64 : mSlots.size() * 2);
    size_t at = Home(uid);
    while (mSlots[at].position != 0) {
        if (mSlots[at].uid == uid)
            return false;
        at = (at + 1) & (mSlots.size() - 1);
    }
    // Positions are stored plus one, so a position of 0 marks an empty slot.
    mSlots[at] = {uid, quint32(position + 1)};
    ++mUsed;
    return true;
}

std::optional<size_t> UidIndex::Find(qint32 uid) const
{
    if (mSlots.empty())
        return std::nullopt;
    for (size_t at = Home(uid); mSlots[at].position != 0; at = (at + 1) & (mSlots.size() - 1))
        if (mSlots[at].uid == uid)
            return size_t(mSlots[at].position - 1);
    return std::nullopt;
}
