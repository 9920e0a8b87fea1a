#pragma once

#include "store/Storage.h"
#include "store/UidIndex.h"

#include <QByteArrayView>
#include <memory>
#include <optional>
#include <vector>

class DescriptionPattern;

// The numbers and descriptions of a library at one moment, in number order,
// the descriptions exactly as the library stores them: what a window holds of
// a library, without the template texts. Never changed once made; a write
// makes a new one that shares the old one's texts.
class Snapshot
{
public:
    // Where descriptions are kept: large blocks that are only ever added to, so
    // every snapshot sharing them stays valid while a newer one adds a text.
    class Texts;

    // Builds a snapshot row by row, in number order.
    class Builder final : public Storage::ListSink
    {
    public:
        Builder();
        void Add(qint32 uid, qint32 number, QByteArrayView description, bool blob) override;
        // mark: the engine's mark the rows belong to; serial: the library's count of its states.
        std::shared_ptr<const Snapshot> Finish(qint64 mark, quint64 serial);
        // The rows added so far, as a list that is not complete yet; the builder goes on.
        std::shared_ptr<const Snapshot> Part(qint64 mark, quint64 serial) const;

    private:
        std::shared_ptr<Snapshot> mSnapshot;
    };

    ~Snapshot();

    // The engine's mark this state belongs to, and the library's count of its states.
    qint64 Mark() const { return mMark; }
    quint64 Serial() const { return mSerial; }
    // False for the first part of a list still being read.
    bool Complete() const { return mComplete; }

    int Count() const { return int(mRows.size()); }
    qint32 Uid(int position) const { return mRows[size_t(position)].uid; }
    qint32 Number(int position) const { return mRows[size_t(position)].number; }
    // The description as stored: apostrophes as markers, any bytes at all.
    QByteArrayView Description(int position) const;
    bool DescriptionIsBlob(int position) const { return mRows[size_t(position)].size & BlobBit; }

    std::optional<int> Find(qint32 uid) const;
    bool HasNumber(qint32 number) const;
    // Positions of the rows with this number, or whose description matches, in order.
    std::vector<int> WithNumber(qint32 number) const;
    std::vector<int> Matching(const DescriptionPattern& pattern) const;

    // The state after a write of the library's own: the row with this UID added
    // or replaced (at its place in number order), or removed. Shares the texts.
    std::shared_ptr<const Snapshot> WithRow(qint32 uid, qint32 number, QByteArrayView description, bool blob,
                                            quint64 serial) const;
    std::shared_ptr<const Snapshot> WithoutRow(qint32 uid, quint64 serial) const;

private:
    static constexpr quint32 BlobBit = 0x80000000u;
    struct Row {
        qint32 uid = 0;
        qint32 number = 0;
        quint32 block = 0;
        quint32 offset = 0;
        quint32 size = 0; // the top bit marks a blob
    };

    // The descriptions prepared for searching many at once, made at the first search.
    struct SearchIndex;
    const SearchIndex& Search() const;

    Snapshot();
    Row Keep(qint32 uid, qint32 number, QByteArrayView description, bool blob);
    std::shared_ptr<Snapshot> Derived(quint64 serial) const;

    qint64 mMark = 0;
    quint64 mSerial = 0;
    bool mComplete = true;
    std::shared_ptr<Texts> mTexts;
    std::vector<Row> mRows;
    mutable UidIndex mIndex; // made the first time a UID is looked up
    mutable bool mIndexed = false;
    mutable std::unique_ptr<SearchIndex> mSearch;
};
