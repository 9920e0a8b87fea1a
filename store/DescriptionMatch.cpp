#include "store/DescriptionMatch.h"

#include "store/Quotes.h"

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

// The text's characters, case-folded one by one, into out (whose memory is
// used again from call to call). False for bytes that are not UTF-8. A leading
// byte order mark is left out, as the program's own decoding leaves it out.
// The case folding of every character of the Basic Multilingual Plane, made
// once: a lookup instead of a call per character.
const std::array<char16_t, 0x10000>& BmpFolding()
{
    static const std::array<char16_t, 0x10000> table = [] {
        std::array<char16_t, 0x10000> t{};
        for (char32_t c = 0; c < 0x10000; ++c)
            t[c] = char16_t(QChar::toCaseFolded(c));
        return t;
    }();
    return table;
}

bool FoldUtf8(std::string_view text, std::u32string& out)
{
    const auto& bmp = BmpFolding();
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    const size_t n = text.size();
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        i = 3;
    // No more characters than bytes: written in place, cut to size at the end.
    out.resize(n);
    char32_t* to = out.data();
    while (i < n) {
        const unsigned char lead = b[i];
        if (lead < 0x80) {
            *to++ = char32_t(LowerTable[lead]);
            ++i;
            continue;
        }
        size_t length = 0;
        char32_t c = 0, least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (i + length > n)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = b[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        *to++ = c < 0x10000 ? char32_t(bmp[c]) : QChar::toCaseFolded(c);
        i += length;
    }
    out.resize(size_t(to - out.data()));
    return true;
}

std::u32string Folded(const QString& s)
{
    const QList<uint> ucs = s.toCaseFolded().toUcs4();
    return std::u32string(ucs.begin(), ucs.end());
}

} // namespace

DescriptionPattern::DescriptionPattern(QByteArrayView utf8)
    : mFolded(Folded(QString::fromUtf8(utf8)))
{
    mFoldedAscii = std::all_of(mFolded.begin(), mFolded.end(), [](char32_t c) { return c < 0x80; });
    if (mFoldedAscii)
        for (char32_t c : mFolded)
            mLowerPattern.push_back(char(c));
    if (mFolded.size() >= 2 && mFolded.front() == U'%' && mFolded.back() == U'%') {
        mFoldedTerm = mFolded.substr(1, mFolded.size() - 2);
        mSubstring = mFoldedTerm.find_first_of(U"%_") == std::u32string::npos;
        if (mSubstring && mFoldedAscii)
            mLowerTerm = mLowerPattern.substr(1, mLowerPattern.size() - 2);
    }
}

bool DescriptionPattern::MayFoldToAscii(QByteArrayView stored)
{
    return ::MayFoldToAscii(std::string_view(stored.data(), size_t(stored.size())));
}

DescriptionPattern DescriptionPattern::ForTerm(const QString& term)
{
    // Stored descriptions hold the apostrophe marker, so the term is matched in that form.
    return DescriptionPattern((QLatin1Char('%') + EncodeQuotes(term) + QLatin1Char('%')).toUtf8());
}

bool DescriptionPattern::Matches(QByteArrayView stored) const
{
    const std::string_view text(stored.data(), size_t(stored.size()));
    if (IsAscii(text)) {
        // Folded ASCII is ASCII: a pattern with another letter never matches it.
        if (!mFoldedAscii)
            return false;
        if (mSubstring)
            return ContainsAsciiNoCase(text, mLowerTerm);
        return WildMatch(mLowerPattern.data(), mLowerPattern.size(), text.data(), text.size(),
                         [](char p, char s) { return p == AsciiLower(s); });
    }
    // The term's letters as written in the text are found without folding it;
    // folding is still needed for signs that fold to ASCII letters (Kelvin, long s).
    if (mSubstring && mFoldedAscii) {
        if (ContainsAsciiNoCase(text, mLowerTerm))
            return true;
        if (!MayFoldToAscii(text))
            return false;
    }
    thread_local std::u32string folded;
    if (!FoldUtf8(text, folded)) // bytes that are no UTF-8: as the program shows them
        folded = Folded(QString::fromUtf8(stored));
    if (mSubstring)
        return std::u32string_view(folded).find(mFoldedTerm) != std::u32string_view::npos;
    return WildMatch(mFolded.data(), mFolded.size(), folded.data(), folded.size(),
                     [](char32_t a, char32_t b) { return a == b; });
}

namespace {

void LikeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    auto textOf = [](sqlite3_value* value) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return QByteArrayView(text, sqlite3_value_bytes(value));
    };
    // The pattern is made once per statement and kept with it.
    auto* pattern = static_cast<DescriptionPattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        sqlite3_set_auxdata(ctx, 0, new DescriptionPattern(textOf(argv[0])),
                            [](void* p) { delete static_cast<DescriptionPattern*>(p); });
        pattern = static_cast<DescriptionPattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) { // the engine could not keep it: match without it
            sqlite3_result_int(ctx, DescriptionPattern(textOf(argv[0])).Matches(textOf(argv[1])));
            return;
        }
    }
    sqlite3_result_int(ctx, pattern->Matches(textOf(argv[1])));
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
    return DescriptionPattern(pattern.toUtf8()).Matches(text.toUtf8());
}
