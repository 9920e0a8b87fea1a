#pragma once

#include "store/CTemplate.h"
#include "store/Failure.h"
#include "store/UidIndex.h"

#include <QString>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class Library;
class Snapshot;

// The template collection: records in the order they were added (ascending
// number after a Load), found by position from 1 or by key, the UID in decimal.
// It stands on a Library, which reaches the database and keeps the list of
// numbers and descriptions; a record reads its text when it is first asked for.
//
// A write never goes over another program's work: a change or a delete goes
// through only while the row still holds what the collection read, and a text
// handed back as it was read is written back byte for byte.
class CTemplates
{
public:
    // A store on the library file in the program's directory.
    CTemplates();
    // A store on another library file (tools and benchmarks).
    explicit CTemplates(QString libraryPath);
    // A store sharing a library with others (a window and its dialogs): what one
    // writes, the others' next Load shows without reading the library again.
    explicit CTemplates(std::shared_ptr<Library> library);
    ~CTemplates();
    CTemplates(const CTemplates&) = delete;
    CTemplates& operator=(const CTemplates&) = delete;

    // Replaces the contents with the whole library, or with the templates whose
    // number equals the term (bSearchByNumber) or whose description holds it.
    void Load(bool bSearch = false, bool bSearchByNumber = false, const QString& sSearchTerm = {});
    // The number search for a number already read as one.
    void LoadNumber(qint32 number);
    // The whole library, as far as its first rows when it must be read anew: a
    // large library's list is then read in parts by its Library (ReadMore),
    // and a Load once it is read gives it whole.
    void LoadFirst(int rows);
    std::shared_ptr<CTemplate> Add(qint32 lUID, qint32 lNumber, const QString& sDescription, const QString& sTemplate);
    std::shared_ptr<CTemplate> Item(int position) const; // 1 = first
    std::shared_ptr<CTemplate> Item(const QString& key) const; // UID in decimal
    int Count() const;
    // Whether a Load gave the collection a library's list (a failed one leaves none).
    bool IsLoaded() const { return mList != nullptr; }
    // False while the collection holds only the first part of the list (LoadFirst).
    bool IsComplete() const;

    // Walks the records in position order; each is made when it is reached.
    class Iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::shared_ptr<CTemplate>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;
        Iterator(const CTemplates* templates, int position)
            : mTemplates(templates)
            , mPosition(position)
        {
        }
        value_type operator*() const { return mTemplates->Item(mPosition); }
        Iterator& operator++()
        {
            ++mPosition;
            return *this;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.mPosition == b.mPosition; }

    private:
        const CTemplates* mTemplates;
        int mPosition; // from 1
    };
    Iterator begin() const { return Iterator(this, 1); }
    Iterator end() const { return Iterator(this, Count() + 1); }

    // Without making records: the number at a position (from 1), and whether any template has a number.
    qint32 NumberAt(int position) const;
    bool HasNumber(qint32 number) const;

    // What a list shows of the records: each one's UID, number and description, in
    // collection order. It holds no template text and shares the descriptions
    // with the library's list instead of copying them; a description is made
    // plain text only when it is asked for (a list asks for the rows it draws).
    class Listing
    {
    public:
        int Count() const { return mCount; }
        qint32 UID(int index) const;
        qint32 Number(int index) const;
        // The description as the record gives it, made on each call.
        QString Description(int index) const;
        // The description as the library stores it (apostrophes as markers).
        QByteArrayView StoredDescription(int index) const;
        // Appends the description to out when it is ASCII text (apostrophes in
        // place of their markers), as it is shown; false and nothing appended otherwise.
        bool AppendAsciiDescription(int index, std::string& out) const;

    private:
        friend class CTemplates;
        int ListPosition(int index) const { return mFiltered ? mPositions[size_t(index)] : index; }
        std::shared_ptr<const Snapshot> mList;
        std::vector<int> mPositions;
        bool mFiltered = false;
        int mCount = 0;
        std::vector<std::shared_ptr<CTemplate>> mAdded; // after the list's rows
    };
    std::shared_ptr<const Listing> List() const;

    // Deletes the row of the record whose UID equals sUID; false when no record has it.
    // The collection keeps showing the library as it was loaded.
    bool Remove(const QString& sUID);
    void InsertTemplate(const QString& numberText, const QString& description, const QString& text);
    // Changes the row of the collection's record with that UID.
    void UpdateTemplate(const QString& uidText, const QString& numberText, const QString& description,
                        const QString& text);

    // The same writes against a record as the user was shown it, read by this
    // collection or an earlier one. They fail with Failure::Kind::Changed when
    // the row no longer holds what the record does, Deleted when it is gone,
    // NumberTaken when another template has the new number, and Replaced when
    // the library file is not the one that was read.
    void Remove(const CTemplate& shown);
    void UpdateTemplate(const CTemplate& shown, const QString& numberText, const QString& description,
                        const QString& text);
    // The same change with the texts given exactly as they are to be stored (an
    // earlier version from the history), byte for byte; the number stays.
    void RestoreTexts(const CTemplate& shown, const StoredText& description, const StoredText& text);

    const QString& LibraryFile() const;
    // The library this collection stands on (made at the first Load when none was given).
    std::shared_ptr<Library> Session() const;

    // Whether anyone (another window or program, or this collection) wrote to
    // the library since this collection's Load, or the file was replaced: then
    // the collection no longer shows the library as it is. Cheap enough to ask before every command and
    // every second. False for a collection that was never loaded. It never
    // waits: while another program commits it answers false, and a later look
    // finds the change (a write checks the row and the number itself).
    bool ChangedSinceLoad() const;

private:
    void Clear();
    int ListCount() const;
    int ListPosition(int position) const; // position in the collection (from 1) -> row of the list
    std::shared_ptr<CTemplate> Listed(int listPosition) const;

    QString mPath; // empty until a Load of the program directory's library
    mutable std::shared_ptr<Library> mLibrary;
    std::shared_ptr<const Snapshot> mList;
    std::vector<int> mPositions; // a search: the list's rows it found
    bool mFiltered = false;
    std::vector<std::shared_ptr<CTemplate>> mAdded; // records added with Add, after the list's
    UidIndex mAddedIndex;
    // The records handed out that someone still holds: Item gives the same record
    // again, with the text the user was shown, for as long as it is held.
    mutable std::unordered_map<qint32, std::weak_ptr<CTemplate>> mHandedOut;
    mutable size_t mHeldAtLastSweep = 0;
};
