#pragma once

#include <QByteArrayView>
#include <QString>

#include <string>

struct sqlite3;

// Description search: LIKE with % and _ as wildcards, ignoring case for every
// letter by Unicode simple case folding (the engine's own LIKE folds ASCII only,
// so über would miss Über). The same matcher serves the engine's statements and
// the search in memory, so both give exactly the same rows.
class DescriptionPattern
{
public:
    // A pattern in stored form (apostrophes as markers), wildcards and all.
    explicit DescriptionPattern(QByteArrayView utf8);
    // The search for a term a user typed: the descriptions that hold it anywhere.
    static DescriptionPattern ForTerm(const QString& term);

    // Whether a description, as the library stores it, matches. Allocates
    // nothing for text that is valid UTF-8.
    bool Matches(QByteArrayView stored) const;

    // For a search over many descriptions at once. The term in ASCII lower
    // case, when the pattern is a plain term that folds to ASCII: a description
    // holding it in any case matches, and of those that do not, only ones that
    // are not ASCII and may fold to ASCII letters (MayFoldToAscii) can match.
    const std::string* AsciiTerm() const { return mSubstring && mFoldedAscii ? &mLowerTerm : nullptr; }
    // Whether only descriptions with a character beyond ASCII can match.
    bool OnlyBeyondAscii() const { return !mFoldedAscii; }
    // Whether folding a description could give ASCII letters from characters
    // beyond ASCII (the Kelvin sign folds to k).
    static bool MayFoldToAscii(QByteArrayView stored);

private:
    std::u32string mFolded; // the pattern, case-folded
    bool mFoldedAscii = false; // every folded character is ASCII
    // A term without wildcards arrives as %term%: a plain substring search then.
    bool mSubstring = false;
    std::string mLowerTerm; // the folded term as bytes, when mFoldedAscii and mSubstring
    std::string mLowerPattern; // the folded pattern as bytes, when mFoldedAscii
    std::u32string mFoldedTerm;
};

// Registers the matcher with a connection as tessary_like(pattern, text).
// Throws SQLite::Exception when the engine refuses it.
void RegisterDescriptionMatch(sqlite3* db);
// The condition that matches the column against the statement's first parameter.
QString DescriptionMatchSql(const QString& column);

// The matching itself, for tests: pattern with % and _ against a text.
bool LikeNoCase(const QString& pattern, const QString& text);
