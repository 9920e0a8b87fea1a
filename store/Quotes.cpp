#include "Quotes.h"

QString EncodeQuotes(const QString& text)
{
    if (!text.contains(u'\''))
        return text;
    QString result = text;
    return result.replace(QLatin1Char('\''), QString::fromUtf16(ApostropheMarker));
}

QString DecodeQuotes(const QString& text)
{
    if (!text.contains(QStringView(ApostropheMarker)))
        return text;
    QString result = text;
    return result.replace(QString::fromUtf16(ApostropheMarker), QStringLiteral("'"));
}
