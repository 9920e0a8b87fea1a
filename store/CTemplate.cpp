/*
 * Keeps a template's texts lazily. A Text either borrows a list Snapshot's bytes (shared) or owns
 * them (stored), and it decodes them to plain text only when Plain is first called. A listed
 * record keeps a Source until its template text is first needed. ReadTemplate then fetches the row
 * from the library, and resetting Source marks the text as read. Setting a text directly also
 * drops the Source.
 */
#include "store/CTemplate.h"

#include "store/Failure.h"
#include "store/Library.h"
#include "store/Quotes.h"

const QString& CTemplate::Text::Plain() const
{
    if (!decoded) {
        plain = DecodeStoredText(Bytes());
        decoded = true;
    }
    return plain;
}

const StoredText& CTemplate::Text::Stored() const
{
    if (inShared) {
        // The borrowed bytes are copied into owned storage once; from then on Bytes returns the
        // copy.
        stored = {shared.toByteArray(), sharedBlob};
        inShared = false;
    }
    return stored;
}

void CTemplate::Text::SetPlain(const QString& text)
{
    plain = text;
    decoded = true;
    // The stored form takes apostrophes as markers through EncodeQuotes and is kept as text, not
    // as a blob.
    stored = {EncodeQuotes(text).toUtf8(), false};
    inShared = false;
}

void CTemplate::SetValues(qint32 uid, qint32 number, QString description, QString text)
{
    mUID = uid;
    mNumber = number;
    mDescription.SetPlain(description);
    mTemplate.SetPlain(text);
    mSource.reset();
}

void CTemplate::SetListed(std::shared_ptr<Library> library, std::shared_ptr<const Snapshot> list, int position)
{
    mUID = list->Uid(position);
    mNumber = list->Number(position);
    mDescription = Text();
    mDescription.shared = list->Description(position);
    mDescription.sharedBlob = list->DescriptionIsBlob(position);
    mDescription.inShared = true;
    mTemplate = Text();
    mList = std::move(list);
    mSource = std::make_unique<Source>(Source{std::move(library), position});
}

void CTemplate::ReadTemplate() const
{
    if (!mSource)
        return;
    const auto row = mSource->library->RowAt(*mList, mSource->position);
    // An empty row means the record no longer matches the list. It is raised as Outdated so that
    // callers read the list again.
    if (!row)
        throw Failure(QStringLiteral("Cannot read template number %1 from the library %2: another program changed "
                                     "or deleted it since the list was read. The list must be read again.")
                          .arg(mNumber)
                          .arg(mSource->library->Location()),
                      Failure::Kind::Outdated);
    mTemplate.stored = row->text;
    // The fetched bytes replace any earlier ones, so the next Plain call must decode them again.
    mTemplate.decoded = false;
    mSource.reset();
}

const QString& CTemplate::Description() const { return mDescription.Plain(); }

void CTemplate::SetDescription(const QString& description) { mDescription.SetPlain(description); }

const QString& CTemplate::Template() const
{
    ReadTemplate();
    return mTemplate.Plain();
}

void CTemplate::SetTemplate(const QString& text)
{
    mTemplate.SetPlain(text);
    // Dropping the Source keeps a later ReadTemplate from overwriting the text just set.
    mSource.reset();
}

const StoredText& CTemplate::StoredTemplate() const
{
    ReadTemplate();
    return mTemplate.Stored();
}

QByteArrayView CTemplate::TemplateBytes() const
{
    ReadTemplate();
    return mTemplate.Bytes();
}

// Markers are turned back into apostrophes at the byte level, so bytes that are not valid UTF-8
// survive unchanged.
QByteArray CTemplate::PlainTemplateBytes() const { return DecodeQuotesInBytes(TemplateBytes()); }
