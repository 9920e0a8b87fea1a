#include "Revision.h"

#include "CTemplate.h"

#include <QCryptographicHash>

namespace {

void AddText(QCryptographicHash& hash, const StoredText& text)
{
    hash.addData(QByteArray(text.blob ? "b" : "t") + QByteArray::number(text.bytes.size()) + ':');
    hash.addData(text.bytes);
}

} // namespace

QString Revision(const CTemplate& record)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray("tessary-revision 1\n") + QByteArray::number(record.UID()) + ' '
                 + QByteArray::number(record.Number()) + '\n');
    AddText(hash, record.StoredDescription());
    AddText(hash, record.StoredTemplate());
    return QString::fromLatin1(hash.result().toHex().left(16));
}
