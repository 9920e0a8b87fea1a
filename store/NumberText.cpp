/*
 * Reads a decimal number from text in a fixed grammar. That grammar is an optional sign, digits
 * with at most one point, and an optional exponent. The text is copied into an ASCII buffer and
 * handed to std::from_chars. Typed and Listed readings differ only in the length limit and in
 * whether the Unicode minus counts as a sign. WholeNumber builds on NumberValue and keeps only
 * integral values within 32 bits.
 */
#include "store/NumberText.h"

#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Only the Typed reading is limited; Listed texts may be of any length.
constexpr qsizetype MaxTypedLength = 400;

} // namespace

std::optional<double> NumberValue(QStringView text, NumberReading reading)
{
    text = text.trimmed();
    if (text.isEmpty() || (reading == NumberReading::Typed && text.size() > MaxTypedLength))
        return std::nullopt;
    const auto sign = [reading](QChar c) -> char {
        if (c == u'+' || c == u'-')
            return char(c.unicode());
        // Listed text may carry U+2212, the typographic minus, which is read as '-'.
        return reading == NumberReading::Listed && c == u'\u2212' ? '-' : 0;
    };

    // The text in the C library's form; most texts are turned away at their first character.
    QVarLengthArray<char, 64> ascii;
    qsizetype i = 0;
    if (const char s = sign(text[0])) {
        // A '+' is dropped because std::from_chars does not accept a leading plus.
        if (s == '-')
            ascii.append('-');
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
        ascii.append(char(c.unicode()));
    }
    // Digits are counted on both sides of the point, so "5." and ".5" pass, while "." and "-." do
    // not.
    if (digits == 0)
        return std::nullopt;
    // Anything after the digits must start an exponent: "12px" is refused and "1e3" gives 1000.
    if (i < text.size()) { // exponent
        if (text[i] != u'e' && text[i] != u'E')
            return std::nullopt;
        ascii.append('e');
        ++i;
        if (i < text.size())
            if (const char s = sign(text[i])) {
                ascii.append(s);
                ++i;
            }
        int expDigits = 0;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++expDigits)
            ascii.append(char(text[i].unicode()));
        // The exponent needs a digit and must end the text, so "1e" and "1e3x" are refused.
        if (expDigits == 0 || i != text.size())
            return std::nullopt;
    }

    double value = 0;
    const char* const first = ascii.constData();
    const char* const last = first + ascii.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    // Out-of-range input such as "1e400" makes from_chars report an error, and it is refused.
    if (ec != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint32> WholeNumber(QStringView text)
{
    const auto value = NumberValue(text);
    // For example, "3.0" gives 3, while "3.5" and "2147483648" give nothing.
    if (!value || *value != std::trunc(*value) || *value < std::numeric_limits<qint32>::min()
        || *value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(*value);
}
