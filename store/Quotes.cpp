#include "store/Quotes.h"

#include <QStringDecoder>

QString EncodeQuotes(const QString& text)
{
    if (!text.contains(u'\''))
        return text;
    QString result = text;
    return result.replace(QLatin1Char('\''), QString::fromUtf16(ApostropheMarker));
}

namespace {

// Whether the marker is in text. Looks for its first character with the fast
// single-character search; most texts of a whole library have no marker at all.
bool HasMarker(QStringView text)
{
    const QStringView marker(ApostropheMarker);
    for (qsizetype at = text.indexOf(marker.front()); at >= 0; at = text.indexOf(marker.front(), at + 1))
        if (text.sliced(at).startsWith(marker))
            return true;
    return false;
}

} // namespace

QString DecodeQuotes(const QString& text)
{
    if (!HasMarker(text))
        return text;
    QString result = text;
    return result.replace(QString::fromUtf16(ApostropheMarker), QStringLiteral("'"));
}

QByteArray DecodeQuotesInBytes(QByteArrayView stored)
{
    QByteArray result = stored.toByteArray();
    if (result.contains("%.#.%"))
        result.replace("%.#.%", "'");
    return result;
}

QByteArray EncodeQuotesInBytes(QByteArrayView plain)
{
    QByteArray result = plain.toByteArray();
    if (result.contains('\''))
        result.replace('\'', "%.#.%");
    return result;
}

QString DecodeStoredText(QByteArrayView utf8)
{
    // QString::fromUtf8 drops a byte order mark at the start; here it is part of the user's text.
    if (utf8.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return DecodeQuotes(decoder.decode(utf8));
    }
    return DecodeQuotes(QString::fromUtf8(utf8));
}

QString Quoted(const QString& value)
{
    constexpr int Shown = 60;
    QString shown = value.size() > Shown ? value.left(Shown) + QStringLiteral("...") : value;
    for (QChar& c : shown)
        if (c.unicode() < 0x20)
            c = QChar(char16_t(0x2400 + c.unicode()));
    return QLatin1Char('"') + shown + QLatin1Char('"');
}
