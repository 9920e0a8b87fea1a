#include "CTemplate.h"

void CTemplate::SetValues(qint32 uid, qint32 number, QString description, QString text)
{
    mUID = uid;
    mNumber = number;
    mDescription = std::move(description);
    mTemplate = std::move(text);
}
