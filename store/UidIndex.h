#pragma once

#include <QtGlobal>
#include <optional>
#include <vector>

// Positions by UID: open addressing over one array, no allocation per entry.
class UidIndex
{
public:
    void Clear();
    void Reserve(size_t entries);
    bool Insert(qint32 uid, size_t position); // false when the UID is in already
    std::optional<size_t> Find(qint32 uid) const;

private:
    struct Slot {
        qint32 uid = 0;
        quint32 position = 0; // position + 1; 0 marks a free slot
    };
    size_t Home(qint32 uid) const { return size_t((quint32(uid) * 0x9E3779B1u) >> mShift); }
    void Grow(size_t size);
    std::vector<Slot> mSlots;
    size_t mUsed = 0;
    int mShift = 32;
};
