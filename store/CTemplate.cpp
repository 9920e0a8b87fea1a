#include "CTemplate.h"

#include "Quotes.h"

void CTemplate::SetValues(qint32 uid, qint32 number, QString description, QString text)
{
    mUID = uid;
    mNumber = number;
    mDescription = std::move(description);
    mTemplate = std::move(text);
    mStoredTemplate.clear();
    mStored = false;
}

void CTemplate::SetStoredTemplate(QByteArray stored)
{
    mTemplate.clear();
    mStoredTemplate = std::move(stored);
    mStored = true;
}

const QString& CTemplate::Template() const
{
    if (mStored) {
        mTemplate = DecodeStoredText(mStoredTemplate);
        mStoredTemplate = QByteArray();
        mStored = false;
    }
    return mTemplate;
}

void CTemplate::SetTemplate(const QString& text)
{
    mTemplate = text;
    mStoredTemplate = QByteArray();
    mStored = false;
}
