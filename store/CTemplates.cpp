/*
 * Shows a library's templates as a collection numbered from 1 and writes changes back through the
 * Library. Each Load first clears the collection, then takes a Snapshot from the session; a search
 * narrows it to a list of the snapshot's rows. Records made with Add come after the listed rows.
 * Item makes a CTemplate from a snapshot row when it is asked for, and keeps a weak link by UID so
 * a record still held is handed out again. Every write needs a loaded list and passes the Library
 * a StoredRow built from the record as it was shown.
 */
#include "store/CTemplates.h"

#include "store/DescriptionMatch.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/LibraryConnection.h"
#include "store/NumberText.h"
#include "store/ProgramDirectory.h"
#include "store/Quotes.h"
#include "store/Snapshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Gives the user's number text as a qint32, or throws a Failure whose message begins "Cannot "
// followed by purpose.
qint32 NumberToWrite(const QString& numberText, const QString& purpose)
{
    const auto number = WholeNumber(numberText);
    if (!number)
        throw Failure(
            QStringLiteral("Cannot %1: the number %2 is not a whole number between -2147483648 and 2147483647.")
                .arg(purpose, Quoted(numberText)));
    return *number;
}

// A text the user left as it was shown goes back exactly as the file held it;
// anything else is stored as UTF-8 text with apostrophe markers.
StoredText ToWrite(const QString& text, const QString* shownPlain, const StoredText* shownStored)
{
    // shownPlain is read only when shownStored is given, so callers pass both or neither; with
    // neither, the text is always encoded afresh.
    if (shownStored && text == *shownPlain)
        return *shownStored;
    return {EncodeQuotes(text).toUtf8(), false};
}

// Whether the record's text is known as the user could have seen it: read
// already, or readable as the library was when its list was read. A text
// nobody read before another program wrote is not compared, and a text handed
// back for it is written as given.
bool TextKnown(const CTemplate& shown)
{
    // StoredTemplate is called only to see whether it throws: an Outdated failure means the text
    // cannot be known, and any other failure goes on to the caller.
    try {
        shown.StoredTemplate();
        return true;
    } catch (const Failure& f) {
        if (f.WhatKind() != Failure::Kind::Outdated)
            throw;
        return false;
    }
}

// A record as the engine compares it with the row.
StoredRow RowOf(const CTemplate& shown, bool withText)
{
    // Without the text, the row carries an empty StoredText, and the caller passes withText along
    // so the library leaves the text out.
    return {shown.UID(), shown.Number(), shown.StoredDescription(), withText ? shown.StoredTemplate() : StoredText()};
}

} // namespace

CTemplates::CTemplates() = default;

CTemplates::CTemplates(QString libraryPath)
    : mPath(std::move(libraryPath))
{
}

CTemplates::CTemplates(std::shared_ptr<Library> library)
    : mPath(library->Location())
    , mLibrary(std::move(library))
{
}

CTemplates::~CTemplates() = default;

std::shared_ptr<Library> CTemplates::Session() const
{
    // The library is made on first use from LibraryFile; mLibrary is mutable so that const members
    // such as Listed can reach it.
    if (!mLibrary)
        mLibrary = std::make_shared<Library>(LibraryFile());
    return mLibrary;
}

const QString& CTemplates::LibraryFile() const
{
    // Only the default constructor leaves mPath empty; the program directory's path is filled in
    // on first need and kept from then on.
    if (mPath.isEmpty())
        const_cast<QString&>(mPath) = LibraryPath();
    return mPath;
}

void CTemplates::Clear()
{
    // The handed-out map is emptied too, so after a reload Item makes new records even for a UID
    // someone still holds.
    mHandedOut.clear();
    mHeldAtLastSweep = 0;
    mList.reset();
    mPositions.clear();
    mFiltered = false;
    mAdded.clear();
    mAddedIndex.Clear();
}

void CTemplates::Load(bool bSearch, bool bSearchByNumber, const QString& sSearchTerm)
{
    Clear();
    // Clear has already run, so a term that fails here leaves the collection unloaded (IsLoaded is
    // false).
    if (bSearch && bSearchByNumber) {
        Session(); // the library is reached before the term is judged
        const auto number = WholeNumber(sSearchTerm);
        if (!number)
            throw Failure(QStringLiteral("Cannot search the template library by number: %1 is not a whole number "
                                         "between -2147483648 and 2147483647.")
                              .arg(Quoted(sSearchTerm)));
        LoadNumber(*number);
        return;
    }
    auto list = Session()->Current();
    if (bSearch) {
        // Add and Item binary-search these positions, so Matching must give them in ascending
        // order.
        mPositions = list->Matching(DescriptionPattern::ForTerm(sSearchTerm));
        mFiltered = true;
    }
    // mList is set last, so a throw from Current or Matching leaves the collection cleared and
    // unloaded.
    mList = std::move(list);
}

void CTemplates::LoadFirst(int rows)
{
    Clear();
    // The snapshot may hold only its first rows; IsComplete reports whether it holds the whole
    // list.
    mList = Session()->Begin(rows);
}

bool CTemplates::IsComplete() const { return mList && mList->Complete(); }

void CTemplates::LoadNumber(qint32 number)
{
    Clear();
    auto list = Session()->Current();
    mPositions = list->WithNumber(number);
    mFiltered = true;
    mList = std::move(list);
}

int CTemplates::ListCount() const
{
    if (!mList)
        return 0;
    return mFiltered ? int(mPositions.size()) : mList->Count();
}

// With 5 listed rows and 2 added records, Count is 7 and position 6 is mAdded[0].
int CTemplates::Count() const { return ListCount() + int(mAdded.size()); }

// Unfiltered, position 3 is row 2; under a search it is mPositions[2]. There is no range check, so
// callers must check first.
int CTemplates::ListPosition(int position) const { return mFiltered ? mPositions[size_t(position - 1)] : position - 1; }

std::shared_ptr<CTemplate> CTemplates::Listed(int listPosition) const
{
    // The map is keyed by UID, not by position, so Item(position) and Item(key) give the same
    // record.
    const qint32 uid = mList->Uid(listPosition);
    if (const auto found = mHandedOut.find(uid); found != mHandedOut.end())
        if (auto record = found->second.lock())
            return record;
    auto record = std::make_shared<CTemplate>();
    record->SetListed(Session(), mList, listPosition);
    // Records nobody holds any more are forgotten now and then, so the map stays as small as what is held.
    if (mHandedOut.size() >= 64 && mHandedOut.size() >= 2 * mHeldAtLastSweep) {
        std::erase_if(mHandedOut, [](const auto& entry) { return entry.second.expired(); });
        mHeldAtLastSweep = mHandedOut.size();
    }
    // This replaces an expired entry for the same UID, if there is one.
    mHandedOut[uid] = record;
    return record;
}

std::shared_ptr<CTemplate> CTemplates::Add(qint32 lUID, qint32 lNumber, const QString& sDescription,
                                           const QString& sTemplate)
{
    // A UID counts as listed only if the snapshot has it and, under a search, its row is one of
    // those found; a UID the search left out can be added.
    const bool listed = mList && mList->Find(lUID)
        && (!mFiltered || std::binary_search(mPositions.begin(), mPositions.end(), *mList->Find(lUID)));
    // Insert fails when an earlier Add used this UID. The index it stores is the slot that
    // push_back is about to fill.
    if (listed || !mAddedIndex.Insert(lUID, mAdded.size()))
        throw Failure(
            QStringLiteral("Cannot add a template to the collection: the key %1 is already in it.").arg(lUID));
    auto record = std::make_shared<CTemplate>();
    record->SetValues(lUID, lNumber, sDescription, sTemplate);
    mAdded.push_back(record);
    return record;
}

std::shared_ptr<CTemplate> CTemplates::Item(int position) const
{
    if (position < 1 || position > Count())
        throw Failure(QStringLiteral("There is no template at position %1 of the collection (it holds %2).")
                          .arg(position)
                          .arg(Count()));
    // With ListCount 5, position 7 gives mAdded[1].
    if (position > ListCount())
        return mAdded[size_t(position - ListCount() - 1)];
    return Listed(ListPosition(position));
}

std::shared_ptr<CTemplate> CTemplates::Item(const QString& key) const
{
    bool ok = false;
    const qint32 uid = key.toInt(&ok);
    // Keys are the decimal text exactly: "07" or " 7" name no record.
    if (ok && QString::number(uid) == key) {
        // Added records are looked up first; a snapshot row counts only if the search, when there
        // is one, found it.
        if (const auto added = mAddedIndex.Find(uid))
            return mAdded[*added];
        if (mList) {
            const auto found = mList->Find(uid);
            if (found && (!mFiltered || std::binary_search(mPositions.begin(), mPositions.end(), *found)))
                return Listed(*found);
        }
    }
    throw Failure(QStringLiteral("There is no template with the key %1 in the collection.").arg(Quoted(key)));
}

qint32 CTemplates::NumberAt(int position) const
{
    // There is no range check: the position must be from 1 to Count. A listed row's number comes
    // from the snapshot without making a record.
    if (position > ListCount())
        return mAdded[size_t(position - ListCount() - 1)]->Number();
    return mList->Number(ListPosition(position));
}

bool CTemplates::HasNumber(qint32 number) const
{
    // Under a search, only the rows that were found count, and each is checked in turn.
    if (std::any_of(mAdded.begin(), mAdded.end(), [&](const auto& r) { return r->Number() == number; }))
        return true;
    if (!mList)
        return false;
    if (!mFiltered)
        return mList->HasNumber(number);
    return std::any_of(mPositions.begin(), mPositions.end(), [&](int p) { return mList->Number(p) == number; });
}

qint32 CTemplates::Listing::UID(int index) const
{
    // Listing indexes start at 0. With mCount 7 and 2 added records, index 5 is mAdded[5 - (7 -
    // 2)], that is mAdded[0].
    return index < mCount - int(mAdded.size()) ? mList->Uid(ListPosition(index))
                                               : mAdded[size_t(index - (mCount - int(mAdded.size())))]->UID();
}

qint32 CTemplates::Listing::Number(int index) const
{
    return index < mCount - int(mAdded.size()) ? mList->Number(ListPosition(index))
                                               : mAdded[size_t(index - (mCount - int(mAdded.size())))]->Number();
}

QString CTemplates::Listing::Description(int index) const
{
    if (index < mCount - int(mAdded.size()))
        return DecodeStoredText(mList->Description(ListPosition(index)));
    return mAdded[size_t(index - (mCount - int(mAdded.size())))]->Description();
}

QByteArrayView CTemplates::Listing::StoredDescription(int index) const
{
    if (index < mCount - int(mAdded.size()))
        return mList->Description(ListPosition(index));
    return mAdded[size_t(index - (mCount - int(mAdded.size())))]->StoredDescription().bytes;
}

bool CTemplates::Listing::AppendAsciiDescription(int index, std::string& out) const
{
    // Added records give false, and so does any non-ASCII description; both checks come before
    // anything is appended, so out is left as it was.
    if (index >= mCount - int(mAdded.size()))
        return false;
    const QByteArrayView bytes = mList->Description(ListPosition(index));
    // Eight bytes at a time: nearly every description is plain ASCII.
    quint64 seen = 0;
    qsizetype i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        quint64 word;
        std::memcpy(&word, bytes.data() + i, 8);
        seen |= word;
    }
    for (; i < bytes.size(); ++i)
        seen |= quint8(bytes[i]);
    // Any byte with its high bit set means the text is not ASCII.
    if (seen & 0x8080808080808080ull)
        return false;
    // As DecodeStoredText shows it: every marker an apostrophe.
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    while (at < end) {
        const char* percent = static_cast<const char*>(std::memchr(at, '%', size_t(end - at)));
        if (!percent) {
            out.append(at, size_t(end - at));
            break;
        }
        out.append(at, size_t(percent - at));
        // Only the full five-byte marker becomes an apostrophe; a lone % or a marker cut short at
        // the end is copied as %.
        if (end - percent >= 5 && std::memcmp(percent, "%.#.%", 5) == 0) {
            out.push_back('\'');
            at = percent + 5;
        } else {
            out.push_back('%');
            at = percent + 1;
        }
    }
    return true;
}

std::shared_ptr<const CTemplates::Listing> CTemplates::List() const
{
    // The listing copies the positions and the added pointers and shares the snapshot, so a later
    // Load or Add does not change a listing already handed out.
    auto listing = std::make_shared<Listing>();
    listing->mList = mList;
    listing->mPositions = mPositions;
    listing->mFiltered = mFiltered;
    listing->mAdded = mAdded;
    listing->mCount = Count();
    return listing;
}

bool CTemplates::ChangedSinceLoad() const { return mList && mLibrary && mLibrary->Outdated(*mList); }

bool CTemplates::Remove(const QString& sUID)
{
    // An empty collection answers false before sUID is parsed, so even malformed text does not
    // throw here.
    if (Count() == 0)
        return false;
    const auto value = NumberValue(sUID);
    if (!value)
        throw Failure(QStringLiteral("Cannot delete the template: %1 is not a UID.").arg(Quoted(sUID)));
    // A value that is not whole, such as 7.5, matches no UID and gives false instead of a failure.
    if (*value != std::trunc(*value) || std::fabs(*value) > 2147483648.0)
        return false;
    std::shared_ptr<CTemplate> record;
    try {
        // Going through Item(key) means only a UID in this collection, found by the search or
        // added, can be deleted.
        record = Item(QString::number(qint32(*value)));
    } catch (const Failure&) {
        return false; // no record has it
    }
    Remove(*record);
    return true;
}

void CTemplates::Remove(const CTemplate& shown)
{
    if (!mList)
        throw Failure(QStringLiteral("Cannot delete the template: the template library has not been loaded."));
    // When the text cannot be known, the row is compared without it.
    const bool withText = TextKnown(shown);
    Session()->Delete(RowOf(shown, withText), withText);
}

void CTemplates::InsertTemplate(const QString& numberText, const QString& description, const QString& text)
{
    if (!mList)
        throw Failure(QStringLiteral("Cannot add the template: the template library has not been loaded."));
    const qint32 number = NumberToWrite(numberText, QStringLiteral("add the template"));
    // A new row has nothing to compare, so both texts are encoded afresh.
    Session()->Insert(number, ToWrite(description, nullptr, nullptr), ToWrite(text, nullptr, nullptr));
}

void CTemplates::UpdateTemplate(const QString& uidText, const QString& numberText, const QString& description,
                                const QString& text)
{
    if (!mList)
        throw Failure(QStringLiteral("Cannot change the template: the template library has not been loaded."));
    const auto uid = WholeNumber(uidText);
    if (!uid)
        throw Failure(QStringLiteral("Cannot change the template: %1 is not a UID.").arg(Quoted(uidText)));
    std::shared_ptr<CTemplate> record;
    try {
        // Item's failure is replaced by one that names the UID.
        record = Item(QString::number(*uid));
    } catch (const Failure&) {
        throw Failure(
            QStringLiteral("Cannot change the template: the collection holds no template with UID %1.").arg(*uid));
    }
    UpdateTemplate(*record, numberText, description, text);
}

void CTemplates::UpdateTemplate(const CTemplate& shown, const QString& numberText, const QString& description,
                                const QString& text)
{
    if (!mList)
        throw Failure(QStringLiteral("Cannot change the template: the template library has not been loaded."));
    const qint32 number = NumberToWrite(numberText, QStringLiteral("change the template"));
    const bool withText = TextKnown(shown);
    const StoredRow row = RowOf(shown, withText);
    // A text left exactly as the record showed it goes back as the stored bytes from the row. The
    // template text is compared only when it is known; otherwise it is encoded afresh.
    Session()->Update(row, withText, number, ToWrite(description, &shown.Description(), &row.description),
                      withText ? ToWrite(text, &shown.Template(), &row.text) : ToWrite(text, nullptr, nullptr));
}

void CTemplates::RestoreTexts(const CTemplate& shown, const StoredText& description, const StoredText& text)
{
    if (!mList)
        throw Failure(QStringLiteral("Cannot change the template: the template library has not been loaded."));
    const bool withText = TextKnown(shown);
    // The number stays as the record shows it, and the given texts are passed on without encoding.
    Session()->Update(RowOf(shown, withText), withText, shown.Number(), description, text);
}
