#pragma once

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <optional>
#include <utility>

// The texts the writer process stores, made again by the test from number and
// version alone, so a row that was written half or mixed up with another shows.
namespace writer {

inline QString Description(qint32 number, int version)
{
    return QStringLiteral("Template %1 version %2, it's \"kept\"").arg(number).arg(version);
}

// Number and version of a row as its description tells them.
inline std::optional<std::pair<qint32, int>> Parse(const QString& description)
{
    static const QRegularExpression re(QStringLiteral("^Template (-?\\d+) version (\\d+),"));
    const auto m = re.match(description);
    if (!m.hasMatch())
        return std::nullopt;
    return std::pair{m.captured(1).toInt(), m.captured(2).toInt()};
}

// A write the store refused because another program held the library past the lock wait:
// it changed nothing, and may be tried again.
inline bool IsLockRefusal(const QString& message)
{
    return message.contains(QStringLiteral("another program is using the library"));
}

// Mostly a few pages, now and then far beyond one, so a write spans many pages.
inline QString Body(qint32 number, int version)
{
    QRandomGenerator rng(quint32(number) * 2654435761u ^ quint32(version) * 40503u);
    const int length = rng.bounded(20) == 0 ? 60000 + rng.bounded(60000) : 100 + rng.bounded(6000);
    static const QString pieces[] = {QStringLiteral("<p>"),  QStringLiteral("it's"),     QStringLiteral("\r\n"),
                                     QStringLiteral("; --"), QStringLiteral("Grüße"),    QStringLiteral("\U0001F600"),
                                     QStringLiteral("שלום"), QStringLiteral("50% off_"), QStringLiteral("\\")};
    QString text = QStringLiteral("#%1.%2 ").arg(number).arg(version);
    text.reserve(length + 16);
    while (text.size() < length) {
        if (rng.bounded(3) == 0)
            text += pieces[rng.bounded(int(std::size(pieces)))];
        else
            text += QChar(u'a' + rng.bounded(26));
    }
    return text;
}

} // namespace writer
