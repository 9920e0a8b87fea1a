#pragma once

#include "store/Storage.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

// A program's own writes to one library, the newest last, each a step the user
// can take back: an add, a change, a delete, or a batch of writes (an import)
// as one. A step holds no template text: what a write replaced is in the
// library's history, and what it wrote is known by a digest, enough to tell
// whether anyone changed the row since.
class UndoStack
{
public:
    struct Entry {
        enum class Was : quint8 { Added, Changed, Deleted };
        Was was = Was::Added;
        qint32 uid = 0; // the row the write left (Added, Changed) or removed (Deleted)
        qint32 number = 0; // its number after the write (before it, for a delete)
        qint64 kept = 0; // the version the write kept of what it replaced (Changed, Deleted)
        std::array<char, 32> digest{}; // the row as the write left it (Added, Changed)
    };
    struct Step {
        QString what; // what the writes were ("import"); empty for a single add, change or delete
        QByteArray description; // a single write's template's description, as stored, for messages
        std::vector<Entry> entries; // in the order they were written
    };

    // The number of steps kept; older ones are forgotten.
    static constexpr size_t Kept = 100;

    void Push(Step step);
    bool IsEmpty() const { return mSteps.empty(); }
    const Step& Last() const { return mSteps.back(); }
    void Pop() { mSteps.pop_back(); }
    void Clear() { mSteps.clear(); }
    size_t Count() const { return mSteps.size(); }

    // The row as a step knows it: its number and both texts, bytes and kind.
    static std::array<char, 32> Digest(const StoredRow& row);
    // What a step did, for a message: "the change of template number 12
    // ("Spring offer")", "the import of 40 templates".
    static QString Describe(const Step& step);

private:
    std::vector<Step> mSteps;
};
