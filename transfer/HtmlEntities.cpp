/*
 * Decodes HTML character references in text. DecodeEntities copies the text up to each '&' and
 * then tries a numeric reference (decimal, or hexadecimal after "x") or a name made of ASCII
 * letters and digits. ByName looks a name up in three tables: Latin1, where the position gives the
 * character; Bare; and Others, which is searched only when a semicolon follows the name. Numbered
 * turns a number into a character, and Append writes that character as UTF-16. When a reference is
 * not recognised, only the '&' is written, and scanning goes on with the text right after it.
 */
#include "transfer/HtmlEntities.h"

#include "transfer/Windows1252.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Pairs a name with its code point. Used by the Bare and Others tables, which are searched
// linearly in the order written.
struct Named {
    std::string_view name;
    char32_t character;
};

// Latin-1 from U+00A0 on, in order: a browser takes these without their semicolon too.
constexpr std::array<std::string_view, 96> Latin1 = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// Taken without a semicolon as well, beside Latin1.
constexpr Named Bare[] = {
    {"amp", '&'}, {"lt", '<'}, {"gt", '>'},   {"quot", '"'},  {"AMP", '&'},
    {"LT", '<'},  {"GT", '>'}, {"QUOT", '"'}, {"COPY", 0xA9}, {"REG", 0xAE},
};

// Only with a semicolon.
constexpr Named Others[] = {
    {"apos", '\''},     {"OElig", 0x152},   {"oelig", 0x153},    {"Scaron", 0x160},   {"scaron", 0x161},
    {"Yuml", 0x178},    {"fnof", 0x192},    {"circ", 0x2C6},     {"tilde", 0x2DC},    {"Alpha", 0x391},
    {"Beta", 0x392},    {"Gamma", 0x393},   {"Delta", 0x394},    {"Epsilon", 0x395},  {"Zeta", 0x396},
    {"Eta", 0x397},     {"Theta", 0x398},   {"Iota", 0x399},     {"Kappa", 0x39A},    {"Lambda", 0x39B},
    {"Mu", 0x39C},      {"Nu", 0x39D},      {"Xi", 0x39E},       {"Omicron", 0x39F},  {"Pi", 0x3A0},
    {"Rho", 0x3A1},     {"Sigma", 0x3A3},   {"Tau", 0x3A4},      {"Upsilon", 0x3A5},  {"Phi", 0x3A6},
    {"Chi", 0x3A7},     {"Psi", 0x3A8},     {"Omega", 0x3A9},    {"alpha", 0x3B1},    {"beta", 0x3B2},
    {"gamma", 0x3B3},   {"delta", 0x3B4},   {"epsilon", 0x3B5},  {"zeta", 0x3B6},     {"eta", 0x3B7},
    {"theta", 0x3B8},   {"iota", 0x3B9},    {"kappa", 0x3BA},    {"lambda", 0x3BB},   {"mu", 0x3BC},
    {"nu", 0x3BD},      {"xi", 0x3BE},      {"omicron", 0x3BF},  {"pi", 0x3C0},       {"rho", 0x3C1},
    {"sigmaf", 0x3C2},  {"sigma", 0x3C3},   {"tau", 0x3C4},      {"upsilon", 0x3C5},  {"phi", 0x3C6},
    {"chi", 0x3C7},     {"psi", 0x3C8},     {"omega", 0x3C9},    {"thetasym", 0x3D1}, {"upsih", 0x3D2},
    {"piv", 0x3D6},     {"ensp", 0x2002},   {"emsp", 0x2003},    {"thinsp", 0x2009},  {"zwnj", 0x200C},
    {"zwj", 0x200D},    {"lrm", 0x200E},    {"rlm", 0x200F},     {"ndash", 0x2013},   {"mdash", 0x2014},
    {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"sbquo", 0x201A},   {"ldquo", 0x201C},   {"rdquo", 0x201D},
    {"bdquo", 0x201E},  {"dagger", 0x2020}, {"Dagger", 0x2021},  {"bull", 0x2022},    {"hellip", 0x2026},
    {"permil", 0x2030}, {"prime", 0x2032},  {"Prime", 0x2033},   {"lsaquo", 0x2039},  {"rsaquo", 0x203A},
    {"oline", 0x203E},  {"frasl", 0x2044},  {"euro", 0x20AC},    {"image", 0x2111},   {"weierp", 0x2118},
    {"real", 0x211C},   {"trade", 0x2122},  {"alefsym", 0x2135}, {"larr", 0x2190},    {"uarr", 0x2191},
    {"rarr", 0x2192},   {"darr", 0x2193},   {"harr", 0x2194},    {"crarr", 0x21B5},   {"lArr", 0x21D0},
    {"uArr", 0x21D1},   {"rArr", 0x21D2},   {"dArr", 0x21D3},    {"hArr", 0x21D4},    {"forall", 0x2200},
    {"part", 0x2202},   {"exist", 0x2203},  {"empty", 0x2205},   {"nabla", 0x2207},   {"isin", 0x2208},
    {"notin", 0x2209},  {"ni", 0x220B},     {"prod", 0x220F},    {"sum", 0x2211},     {"minus", 0x2212},
    {"lowast", 0x2217}, {"radic", 0x221A},  {"prop", 0x221D},    {"infin", 0x221E},   {"ang", 0x2220},
    {"and", 0x2227},    {"or", 0x2228},     {"cap", 0x2229},     {"cup", 0x222A},     {"int", 0x222B},
    {"there4", 0x2234}, {"sim", 0x223C},    {"cong", 0x2245},    {"asymp", 0x2248},   {"ne", 0x2260},
    {"equiv", 0x2261},  {"le", 0x2264},     {"ge", 0x2265},      {"sub", 0x2282},     {"sup", 0x2283},
    {"nsub", 0x2284},   {"sube", 0x2286},   {"supe", 0x2287},    {"oplus", 0x2295},   {"otimes", 0x2297},
    {"perp", 0x22A5},   {"sdot", 0x22C5},   {"lceil", 0x2308},   {"rceil", 0x2309},   {"lfloor", 0x230A},
    {"rfloor", 0x230B}, {"lang", 0x27E8},   {"rang", 0x27E9},    {"loz", 0x25CA},     {"spades", 0x2660},
    {"clubs", 0x2663},  {"hearts", 0x2665}, {"diams", 0x2666},
};

// Only the ASCII ranges count, so a letter such as 'é' ends the run of a name instead of being
// part of it.
bool IsAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// The character a name stands for; bare: only those a browser takes without a semicolon.
std::optional<char32_t> ByName(std::string_view name, bool bare)
{
    // A name's position i in Latin1 gives code point 0xA0 + i. For example, "copy" is at index 9
    // and gives U+00A9.
    for (size_t i = 0; i < Latin1.size(); ++i)
        if (Latin1[i] == name)
            return char32_t(0xA0 + i);
    for (const Named& n : Bare)
        if (n.name == name)
            return n.character;
    // With bare set, the search stops before Others, so "&apos" without a semicolon finds nothing.
    if (bare)
        return std::nullopt;
    for (const Named& n : Others)
        if (n.name == name)
            return n.character;
    return std::nullopt;
}

// A code point above U+FFFF needs two UTF-16 units. For example, U+1F600 is written as D83D
// followed by DE00.
void Append(QString& out, char32_t c)
{
    if (c > 0xFFFF) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

// A number's character as a browser takes it.
char32_t Numbered(qint64 value)
{
    // Zero, surrogate halves and anything past U+10FFFF give the replacement character. The
    // decoder caps its value at 0x110000, so an endless run of digits also ends up here.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0xFFFD;
    // Values 0x80 to 0x9F take the character that Windows1252 gives for that byte.
    if (value >= 0x80 && value < 0xA0)
        return Windows1252(static_cast<unsigned char>(value));
    return char32_t(value);
}

} // namespace

QString DecodeEntities(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // Each stretch without '&' is copied in one piece. When no '&' remains, the rest is copied
        // and the loop ends.
        const qsizetype amp = text.indexOf(QLatin1Char('&'), i);
        if (amp < 0) {
            out += text.sliced(i);
            break;
        }
        out += text.sliced(i, amp - i);
        // i now points just past the '&'. Every branch below either consumes a whole reference or
        // leaves i here, so that only the '&' is emitted and the next round copies what follows as
        // plain text.
        i = amp + 1;
        if (i < text.size() && text[i] == QLatin1Char('#')) {
            // &#233; or &#xE9;
            qsizetype at = i + 1;
            const bool hex = at < text.size() && (text[at] == QLatin1Char('x') || text[at] == QLatin1Char('X'));
            if (hex)
                ++at;
            const auto digitOf = [hex](QChar c) {
                const char16_t u = c.unicode();
                if (u >= '0' && u <= '9')
                    return int(u - '0');
                if (hex && u >= 'a' && u <= 'f')
                    return int(u - 'a' + 10);
                if (hex && u >= 'A' && u <= 'F')
                    return int(u - 'A' + 10);
                return -1;
            };
            qint64 value = 0;
            const qsizetype digitsFrom = at;
            for (; at < text.size() && digitOf(text[at]) >= 0; ++at)
                value = std::min<qint64>(value * (hex ? 16 : 10) + digitOf(text[at]), 0x110000);
            // For "&#" or "&#x" with no digit, only the '&' is written; "#" or "#x" is then copied
            // as text on the next round.
            if (at == digitsFrom) {
                out += QLatin1Char('&'); // no number: the text as it is
                continue;
            }
            Append(out, Numbered(value));
            // The semicolon is optional here. "&#233x" gives "éx": only the digits are consumed,
            // and the 'x' stays as text.
            i = at < text.size() && text[at] == QLatin1Char(';') ? at + 1 : at;
            continue;
        }
        // A name: letters and digits, then a semicolon.
        qsizetype end = i;
        // The run is capped at 32 characters. The longest table name has 8, so the cap only bounds
        // the copy and the prefix search below.
        while (end < text.size() && IsAsciiLetterOrDigit(text[end]) && end - i < 32)
            ++end;
        // Nothing is lost in the conversion, because the run holds only ASCII letters and digits.
        const std::string name = text.sliced(i, end - i).toLatin1().toStdString();
        // A run followed by a semicolon is looked up in all three tables, and the semicolon is
        // consumed along with the name.
        if (end < text.size() && text[end] == QLatin1Char(';')) {
            if (const auto c = ByName(name, false)) {
                Append(out, *c);
                i = end + 1;
                continue;
            }
        }
        // Without a semicolon only the bare names, the longest that begins the run.
        bool found = false;
        // Prefixes are tried from longest to shortest. For "&notit;", the full lookup of "notit"
        // fails; then "notit" and "noti" fail and "not" matches. The output is "¬", i advances 3,
        // and "it;" follows as text.
        for (size_t length = name.size(); length > 0 && !found; --length) {
            if (const auto c = ByName(std::string_view(name).substr(0, length), true)) {
                Append(out, *c);
                i += qsizetype(length);
                found = true;
            }
        }
        // When no prefix matches, i stays just after the '&', so the whole run is copied unchanged
        // as text.
        if (!found)
            out += QLatin1Char('&');
    }
    return out;
}
