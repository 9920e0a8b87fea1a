#include "DescriptionMatch.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <QList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include <string_view>
#include <vector>

namespace {

// Greedy wildcard match: % any run of characters, _ exactly one.
template <typename C, typename Eq>
bool WildMatch(const C* p, size_t pn, const C* s, size_t sn, Eq eq)
{
    constexpr size_t None = size_t(-1);
    size_t pi = 0, si = 0, star = None, starS = 0;
    while (si < sn) {
        if (pi < pn && p[pi] == C('%')) {
            star = pi++;
            starS = si;
        } else if (pi < pn && (p[pi] == C('_') || eq(p[pi], s[si]))) {
            ++pi;
            ++si;
        } else if (star != None) {
            pi = star + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < pn && p[pi] == C('%'))
        ++pi;
    return pi == pn;
}

// Eight bytes at a time: descriptions are short, and nearly all are plain ASCII.
bool IsAscii(std::string_view s)
{
    std::uint64_t seen = 0;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        seen |= word;
    }
    for (; i < s.size(); ++i)
        seen |= static_cast<unsigned char>(s[i]);
    return (seen & 0x8080808080808080ull) == 0;
}

constexpr std::array<unsigned char, 256> LowerTable = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return table;
}();

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

std::u32string Folded(const QString& s)
{
    const QList<uint> ucs = s.toCaseFolded().toUcs4();
    return std::u32string(ucs.begin(), ucs.end());
}

// The pattern, prepared once per statement.
struct Pattern {
    std::string utf8;
    bool ascii = false;
    std::u32string folded;
    // A search term without wildcards arrives as %term%: a plain substring
    // search then, without the wildcard matcher's steps per character.
    bool substring = false;
    std::string lowerTerm; // ASCII lower case, when ascii
    std::u32string foldedTerm;
};

// Whether text holds the term (ASCII lower case) in any case.
bool ContainsAsciiNoCase(std::string_view text, std::string_view term)
{
    if (term.size() > text.size())
        return false;
    if (term.empty())
        return true;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* w = reinterpret_cast<const unsigned char*>(term.data());
    const unsigned char first = w[0];
    for (size_t i = 0, last = text.size() - term.size(); i <= last; ++i) {
        if (LowerTable[t[i]] != first)
            continue;
        size_t k = 1;
        while (k < term.size() && LowerTable[t[i + k]] == w[k])
            ++k;
        if (k == term.size())
            return true;
    }
    return false;
}

// Whether folding text could yield ASCII letters from its non-ASCII characters
// (the Kelvin sign folds to k). Case folding is per character, so a table per
// character answers it; anything unusual counts as "could".
bool MayFoldToAscii(std::string_view text)
{
    static std::array<std::uint8_t, 0x10000> known{}; // 0 not yet asked, 1 no, 2 yes
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        char32_t c = 0;
        size_t length = 0;
        if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            length = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            length = 3;
        } else {
            return true; // beyond the BMP or not UTF-8
        }
        if (i + length > text.size())
            return true;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return true;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < 0x80 || (c >= 0xD800 && c <= 0xDFFF))
            return true;
        auto& answer = known[c];
        if (answer == 0) {
            const QString folded = QString(QChar(char16_t(c))).toCaseFolded();
            answer = std::any_of(folded.begin(), folded.end(), [](QChar f) { return f.unicode() < 0x80; }) ? 2 : 1;
        }
        if (answer == 2)
            return true;
        i += length;
    }
    return false;
}

bool Match(const Pattern& p, std::string_view text)
{
    if (p.ascii && IsAscii(text)) {
        if (p.substring)
            return ContainsAsciiNoCase(text, p.lowerTerm);
        return WildMatch(p.utf8.data(), p.utf8.size(), text.data(), text.size(),
                         [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
    }
    // The term's letters as written in the text are found without folding it;
    // folding is still needed for signs that fold to ASCII letters (Kelvin, long s).
    if (p.substring && p.ascii) {
        if (ContainsAsciiNoCase(text, p.lowerTerm))
            return true;
        if (!MayFoldToAscii(text))
            return false;
    }
    const std::u32string t = Folded(QString::fromUtf8(text.data(), qsizetype(text.size())));
    if (p.substring)
        return t.find(p.foldedTerm) != std::u32string::npos;
    return WildMatch(p.folded.data(), p.folded.size(), t.data(), t.size(),
                     [](char32_t a, char32_t b) { return a == b; });
}

Pattern MakePattern(std::string utf8)
{
    Pattern p;
    p.ascii = IsAscii(utf8);
    p.folded = Folded(QString::fromStdString(utf8));
    if (p.folded.size() >= 2 && p.folded.front() == U'%' && p.folded.back() == U'%') {
        p.foldedTerm = p.folded.substr(1, p.folded.size() - 2);
        p.substring = p.foldedTerm.find_first_of(U"%_") == std::u32string::npos;
        if (p.substring && p.ascii)
            for (size_t i = 1; i + 1 < utf8.size(); ++i)
                p.lowerTerm += AsciiLower(utf8[i]);
    }
    p.utf8 = std::move(utf8);
    return p;
}

void LikeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    auto* pattern = static_cast<Pattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        pattern = new Pattern(MakePattern(std::string(text, size_t(sqlite3_value_bytes(argv[0])))));
        sqlite3_set_auxdata(ctx, 0, pattern, [](void* p) { delete static_cast<Pattern*>(p); });
        pattern = static_cast<Pattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) { // SQLite could not keep it; match without the cache
            const auto once = MakePattern(std::string(text, size_t(sqlite3_value_bytes(argv[0]))));
            const auto* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
            sqlite3_result_int(ctx, Match(once, std::string_view(s, size_t(sqlite3_value_bytes(argv[1])))));
            return;
        }
    }
    const auto* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    sqlite3_result_int(ctx, Match(*pattern, std::string_view(s, size_t(sqlite3_value_bytes(argv[1])))));
}

} // namespace

void RegisterDescriptionMatch(sqlite3* db)
{
    const int result = sqlite3_create_function_v2(db, "tessary_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                  LikeFunction, nullptr, nullptr, nullptr);
    // Without it no description search could run: the connection is no good.
    if (result != SQLITE_OK)
        throw SQLite::Exception(db, result);
}

QString DescriptionMatchSql(const QString& column) { return QStringLiteral("tessary_like(?1, %1)").arg(column); }

bool LikeNoCase(const QString& pattern, const QString& text)
{
    return Match(MakePattern(pattern.toStdString()), text.toStdString());
}
