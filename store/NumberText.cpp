#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

std::optional<double> NumberValue(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 400)
        return std::nullopt;

    std::string ascii;
    ascii.reserve(size_t(text.size()));
    qsizetype i = 0;
    if (text[0] == u'+' || text[0] == u'-') {
        if (text[0] == u'-')
            ascii += '-';
        ++i;
    }
    int digits = 0, points = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            ++digits;
        } else if (c == u'.') {
            if (++points > 1)
                return std::nullopt;
        } else {
            break;
        }
        ascii += char(c.unicode());
    }
    if (digits == 0)
        return std::nullopt;
    if (i < text.size()) { // exponent
        if (text[i] != u'e' && text[i] != u'E')
            return std::nullopt;
        ascii += 'e';
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ascii += char(text[i++].unicode());
        int expDigits = 0;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++expDigits)
            ascii += char(text[i].unicode());
        if (expDigits == 0 || i != text.size())
            return std::nullopt;
    }

    double value = 0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint32> WholeNumber(QStringView text)
{
    const auto value = NumberValue(text);
    if (!value || *value != std::trunc(*value) || *value < std::numeric_limits<qint32>::min()
        || *value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(*value);
}
