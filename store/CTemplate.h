#pragma once

#include <QByteArray>
#include <QString>

// One template: its row's identity, its number, its description and its text,
// the texts in plain form (apostrophes as apostrophes).
class CTemplate
{
public:
    qint32 UID() const { return mUID; }
    void SetUID(qint32 uid) { mUID = uid; }
    qint32 Number() const { return mNumber; }
    void SetNumber(qint32 number) { mNumber = number; }
    const QString& Description() const { return mDescription; }
    void SetDescription(const QString& description) { mDescription = description; }
    const QString& Template() const;
    void SetTemplate(const QString& text);

private:
    friend class CTemplates;
    void SetValues(qint32 uid, qint32 number, QString description, QString text);
    // A whole library holds many bodies and shows one: the body is kept as the
    // file holds it and made plain text the first time it is asked for.
    void SetStoredTemplate(QByteArray stored);

    qint32 mUID = 0;
    qint32 mNumber = 0;
    QString mDescription;
    mutable QString mTemplate;
    mutable QByteArray mStoredTemplate; // UTF-8 with apostrophe markers, until first asked for
    mutable bool mStored = false;
};
