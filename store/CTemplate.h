#pragma once

#include <QByteArray>
#include <QString>

// A text column's value as the library file holds it: the bytes in stored form
// (apostrophes as markers) and whether the engine keeps them as text or as a blob.
struct StoredText {
    QByteArray bytes;
    bool blob = false;

    friend bool operator==(const StoredText&, const StoredText&) = default;
};

// One template: its row's identity, its number, its description and its text,
// the texts in plain form (apostrophes as apostrophes).
class CTemplate
{
public:
    qint32 UID() const { return mUID; }
    void SetUID(qint32 uid) { mUID = uid; }
    qint32 Number() const { return mNumber; }
    void SetNumber(qint32 number) { mNumber = number; }
    const QString& Description() const;
    void SetDescription(const QString& description);
    const QString& Template() const;
    void SetTemplate(const QString& text);

    // The texts exactly as the file held them when the record was read. A write
    // keeps a text the user did not change byte for byte, and compares them with
    // the row to find a change another program made meanwhile.
    const StoredText& StoredDescription() const { return mDescription.Stored(); }
    const StoredText& StoredTemplate() const { return mTemplate.Stored(); }
    // Whether the record was read with its template text (a search list is not).
    bool HasTemplate() const { return mHasTemplate; }
    // The template with apostrophes in place, as bytes: exactly the stored text
    // even where the file's bytes are not valid UTF-8.
    QByteArray PlainTemplateBytes() const;

private:
    friend class CTemplates;
    void SetValues(qint32 uid, qint32 number, QString description, QString text);
    void SetStoredValues(qint32 uid, qint32 number, StoredText description, StoredText text, bool hasTemplate);
    // The same with the description's bytes kept by the collection (see Text::shared),
    // which keeps them as long as the record lives.
    void SetStoredValues(qint32 uid, qint32 number, QByteArrayView sharedDescription, bool descriptionBlob,
                         StoredText text, bool hasTemplate);

    // A library holds many texts and shows few: each is kept as the file holds it
    // and made plain text the first time it is asked for.
    struct Text {
        mutable StoredText stored;
        // Bytes a collection keeps for many records in one allocation; stored is
        // made of them only when asked for, so reading a list allocates nothing per record.
        QByteArrayView shared;
        bool sharedBlob = false;
        mutable bool inShared = false;
        mutable QString plain;
        mutable bool decoded = false;

        static Text Of(StoredText stored);
        const QString& Plain() const;
        const StoredText& Stored() const;
        QByteArrayView Bytes() const { return inShared ? shared : QByteArrayView(stored.bytes); }
        void SetPlain(const QString& text);
    };

    qint32 mUID = 0;
    qint32 mNumber = 0;
    Text mDescription;
    Text mTemplate;
    bool mHasTemplate = true;
};
