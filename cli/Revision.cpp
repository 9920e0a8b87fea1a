/*
 * Hashes a template's uid, number and both stored texts with SHA-256 and keeps the first 16 hex
 * digits as its revision token; a CTemplate is hashed as the equivalent StoredRow.
 */
#include "cli/Revision.h"

#include "store/CTemplate.h"
#include "store/Storage.h"

#include <QCryptographicHash>

namespace {

void AddText(QCryptographicHash& hash, const StoredText& text)
{
    // The kind and byte length come before each text, so bytes cannot move from one text to the
    // other and still give the same hash.
    hash.addData(QByteArray(text.blob ? "b" : "t") + QByteArray::number(text.bytes.size()) + ':');
    hash.addData(text.bytes);
}

} // namespace

QString Revision(const StoredRow& row)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray("tessary-revision 1\n") + QByteArray::number(row.uid) + ' ' + QByteArray::number(row.number)
                 + '\n');
    AddText(hash, row.description);
    AddText(hash, row.text);
    return QString::fromLatin1(hash.result().toHex().left(16));
}

QString Revision(const CTemplate& record)
{
    return Revision(StoredRow{record.UID(), record.Number(), record.StoredDescription(), record.StoredTemplate()});
}
