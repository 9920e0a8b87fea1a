#include "CTemplate.h"

#include "Quotes.h"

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
        stored = {shared.toByteArray(), sharedBlob};
        inShared = false;
    }
    return stored;
}

void CTemplate::Text::SetPlain(const QString& text)
{
    plain = text;
    decoded = true;
    stored = {EncodeQuotes(text).toUtf8(), false};
    inShared = false;
}

CTemplate::Text CTemplate::Text::Of(StoredText stored)
{
    Text text;
    text.stored = std::move(stored);
    return text;
}

void CTemplate::SetValues(qint32 uid, qint32 number, QString description, QString text)
{
    mUID = uid;
    mNumber = number;
    mDescription.SetPlain(description);
    mTemplate.SetPlain(text);
    mHasTemplate = true;
}

void CTemplate::SetStoredValues(qint32 uid, qint32 number, StoredText description, StoredText text, bool hasTemplate)
{
    mUID = uid;
    mNumber = number;
    mDescription = Text::Of(std::move(description));
    mTemplate = Text::Of(std::move(text));
    mHasTemplate = hasTemplate;
}

void CTemplate::SetStoredValues(qint32 uid, qint32 number, QByteArrayView sharedDescription, bool descriptionBlob,
                                StoredText text, bool hasTemplate)
{
    mUID = uid;
    mNumber = number;
    mDescription = Text();
    mDescription.shared = sharedDescription;
    mDescription.sharedBlob = descriptionBlob;
    mDescription.inShared = true;
    mTemplate = Text::Of(std::move(text));
    mHasTemplate = hasTemplate;
}

const QString& CTemplate::Description() const { return mDescription.Plain(); }

void CTemplate::SetDescription(const QString& description) { mDescription.SetPlain(description); }

const QString& CTemplate::Template() const { return mTemplate.Plain(); }

void CTemplate::SetTemplate(const QString& text) { mTemplate.SetPlain(text); }

QByteArray CTemplate::PlainTemplateBytes() const { return DecodeQuotesInBytes(mTemplate.Bytes()); }
