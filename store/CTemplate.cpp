#include "CTemplate.h"

#include "Quotes.h"

const QString& CTemplate::Text::Plain() const
{
    if (!decoded) {
        plain = DecodeStoredText(stored.bytes);
        decoded = true;
    }
    return plain;
}

void CTemplate::Text::SetPlain(const QString& text)
{
    plain = text;
    decoded = true;
    stored = {EncodeQuotes(text).toUtf8(), false};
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
    mDescription = {std::move(description), {}, false};
    mTemplate = {std::move(text), {}, false};
    mHasTemplate = hasTemplate;
}

const QString& CTemplate::Description() const { return mDescription.Plain(); }

void CTemplate::SetDescription(const QString& description) { mDescription.SetPlain(description); }

const QString& CTemplate::Template() const { return mTemplate.Plain(); }

void CTemplate::SetTemplate(const QString& text) { mTemplate.SetPlain(text); }

QByteArray CTemplate::PlainTemplateBytes() const { return DecodeQuotesInBytes(mTemplate.stored.bytes); }
