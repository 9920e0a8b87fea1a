#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

class Library;
class Snapshot;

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
    // A record from a library's list reads its text the first time it is asked
    // for; when the template's number or description is no longer what the list
    // shows, that fails (Failure::Kind::Outdated): read the list again.
    const QString& Template() const;
    void SetTemplate(const QString& text);

    // The texts exactly as the file held them when the record was read. A write
    // keeps a text the user did not change byte for byte, and compares them with
    // the row to find a change another program made meanwhile.
    const StoredText& StoredDescription() const { return mDescription.Stored(); }
    const StoredText& StoredTemplate() const;
    // Whether the text has been read (a record of a list reads it when asked).
    bool HasTemplate() const { return !mSource; }
    // The template with apostrophes in place, as bytes: exactly the stored text
    // even where the file's bytes are not valid UTF-8.
    QByteArrayView TemplateBytes() const;
    QByteArray PlainTemplateBytes() const;

private:
    friend class CTemplates;
    void SetValues(qint32 uid, qint32 number, QString description, QString text);
    // A record of a list: the description's bytes are the list's, kept as long as the
    // record lives, and the text is read from the library when first asked for.
    void SetListed(std::shared_ptr<Library> library, std::shared_ptr<const Snapshot> list, int position);
    void ReadTemplate() const;

    // A library holds many texts and shows few: each is kept as the file holds it
    // and made plain text the first time it is asked for.
    struct Text {
        mutable StoredText stored;
        QByteArrayView shared; // bytes someone else keeps (a list's), until stored is asked for
        bool sharedBlob = false;
        mutable bool inShared = false;
        mutable QString plain;
        mutable bool decoded = false;

        const QString& Plain() const;
        const StoredText& Stored() const;
        QByteArrayView Bytes() const { return inShared ? shared : QByteArrayView(stored.bytes); }
        void SetPlain(const QString& text);
    };
    // Where a listed record's text comes from until it is read.
    struct Source {
        std::shared_ptr<Library> library;
        int position; // in the list
    };

    qint32 mUID = 0;
    qint32 mNumber = 0;
    Text mDescription;
    mutable Text mTemplate;
    std::shared_ptr<const Snapshot> mList; // keeps the listed description's bytes
    mutable std::unique_ptr<Source> mSource; // set until the text is read
};
