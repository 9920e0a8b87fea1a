#include "PreviewPage.h"

#include <QStringDecoder>

namespace {

constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";

bool IsUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

} // namespace

QByteArray PreviewPage(const QByteArray& text)
{
    if (text.startsWith(ByteOrderMark) || !IsUtf8(text))
        return text;
    return ByteOrderMark + text;
}
