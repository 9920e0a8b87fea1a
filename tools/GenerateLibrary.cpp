// Makes a large template library for benchmarks: N templates with realistic
// descriptions and HTML bodies, the same bytes for the same N and seed on every
// machine. Every description holds the letter "e"; every hundredth holds the
// word "invoice" and no other does. With --one-line BYTES one more template
// follows the others: a minified page of that many bytes on a single line.
#include "store/Failure.h"
#include "store/LibraryFile.h"
#include "store/Quotes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// SplitMix64: fixed arithmetic, so the library does not depend on the standard
// library's distributions, which differ between implementations.
class Random
{
public:
    // The whole stream follows from the seed alone, so equal seeds give equal sequences on every
    // machine.
    explicit Random(std::uint64_t seed)
        : mState(seed)
    {
    }
    // Each call advances the state by a fixed step and mixes the result. Unsigned arithmetic wraps
    // modulo 2^64, so the value is the same on every platform.
    std::uint64_t Next()
    {
        std::uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Returns a value in [0, n) from the remainder, so n must be positive. Below(1) is always 0.
    int Below(int n) { return int(Next() % std::uint64_t(n)); }
    // Scales the top 53 bits of a draw into [0, 1). Because 1.0 is never returned, 1 - Unit() in
    // Body stays above 0 and its logarithm stays finite.
    double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // Returns one element of a fixed array, taking the size from the array's type. Each call uses
    // exactly one draw.
    template <typename T, size_t N>
    const T& Pick(const T (&items)[N])
    {
        return items[size_t(Below(int(N)))];
    }

private:
    std::uint64_t mState;
};

const char* const Owners[] = {"Bob's", "Anna's", "The client's", "Our shop's", "Customer's", "Mike's"};
const char* const Adjectives[] = {"Simple",  "Blue",    "Compact", "Wide",  "Dark",    "Classic", "Modern", "Plain",
                                  "Rounded", "Striped", "Small",   "Large", "Centred", "Bold",    "Soft",   "Fluid"};
// Each holds an "e": a one-letter search for "e" finds every template.
const char* const Things[] = {"header",        "footer",        "table",         "gallery",       "newsletter box",
                              "sidebar",       "banner",        "menu",          "price list",    "testimonial",
                              "contact page",  "image strip",   "profile card",  "video embed",   "event listing",
                              "press release", "checkout step", "order summary", "service box",   "feature grid",
                              "team page",     "welcome note",  "legal notice",  "cookie notice", "reference list"};
// Some qualifiers are not ASCII, so the description lengths below are counted in characters rather
// than bytes.
const char* const Qualifiers[] = {
    "with logo", "for mobile", "two columns", "three columns", "with icons",  "in German", "for print",
    "dark mode", "v2",         "old",         "draft",         "spring sale", "with map",  "Über uns",
    "for blog",  "left",       "right",       "no border",     "x2"};

// A body gets whole fragments appended until it reaches its target size, and is then cut to that
// size.
const char* const Fragments[] = {
    "<div class=\"header\">\n  <img src=\"logo.png\" alt=\"Logo\" width=\"120\" height=\"40\">\n  <h1>Welcome</h1>\n</div>\n",
    "<table width=\"100%\" cellpadding=\"4\">\n  <tr><th>Plan</th><th>Price</th></tr>\n  <tr><td>Basic</td><td>$5</td></tr>\n</table>\n",
    "<p>Don't miss our weekly offers: it's the easiest way to save on everything you need.</p>\n",
    "<form action=\"/contact\" method=\"post\">\n  <label>Name <input name=\"name\"></label>\n  <button>Send</button>\n</form>\n",
    "<nav>\n  <a href=\"/\">Home</a> |\n  <a href=\"/about\">About</a> |\n  <a href=\"/contact\">Contact</a>\n</nav>\n",
    "<figure>\n  <img src=\"photo.jpg\" alt=\"\">\n  <figcaption>A view of the old town in Köln</figcaption>\n</figure>\n",
    "<blockquote>\"We've used it for years and it's never let us down.\"<cite>A happy customer</cite></blockquote>\n",
    "<ul class=\"features\">\n  <li>Fast delivery</li>\n  <li>Free returns</li>\n  <li>Friendly support</li>\n</ul>\n",
    "<footer>&copy; 2026 Example Ltd. All rights reserved. <a href=\"/privacy\">Privacy</a></footer>\n",
    "<p style=\"font-family: Verdana, sans-serif; color: #333366\">Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore.</p>\n",
};

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). For example, "Über uns" is 9
// bytes but 8 characters.
size_t Characters(const std::string& s)
{
    return size_t(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The owner appears in 1 of 10 descriptions. The base text plus " invoice" never exceeds 60
// characters, so every description ends up with 20 to 60 characters.
std::string Description(Random& rnd, int index)
{
    std::string s;
    if (rnd.Below(10) == 0)
        s = std::string(rnd.Pick(Owners)) + ' ';
    s += std::string(rnd.Pick(Adjectives)) + ' ' + rnd.Pick(Things);
    // index is a position in the ascending numbers, so 0, 100, 200 and so on get the word. With
    // 250 templates, three of them do.
    if (index % 100 == 0)
        s += " invoice";
    // The target lies in [20, 60]. Qualifiers are added while the text is below the target, but
    // none that would pass 60. For example, at 52 characters " three columns" (14) is refused and
    // the loop stops.
    const size_t target = size_t(20 + rnd.Below(41));
    while (Characters(s) < target) {
        const std::string word = std::string(" ") + rnd.Pick(Qualifiers);
        if (Characters(s) + Characters(word) > 60)
            break;
        s += word;
    }
    while (Characters(s) < 20)
        s += " x";
    return s;
}

// 200 bytes to 20 KB, about 2 KB on average: a few long templates among many short ones.
std::string Body(Random& rnd, int number)
{
    // An exponential draw with mean 1800, added to 200. Unit() = 0.5 gives about 1248, so the
    // target is 1447 bytes. The cap holds the rare long tail at 20 KB.
    const double spread = -std::log(1.0 - rnd.Unit()) * 1800.0;
    const size_t target = size_t(std::min(200.0 + spread, 20480.0));
    std::string s = "<!-- template " + std::to_string(number) + " -->\n";
    while (s.size() < target)
        s += rnd.Pick(Fragments);
    // s has at least target bytes here, so s[cut] is in range. If that byte is the second byte of
    // "ö", cut steps back one and the whole character is dropped.
    size_t cut = target;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut; // never split a character
    s.resize(cut);
    return s;
}

// A page as a minifier leaves it: markup without a single line break.
std::string OneLinePage(Random& rnd, size_t bytes)
{
    std::string s = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Catalogue</title></head><body>";
    // Cards are added until the page reaches the requested size. The cut below can make it a byte
    // or so shorter when it would split a character.
    for (int item = 1; s.size() < bytes; ++item) {
        s += "<div class=\"card c" + std::to_string(rnd.Below(12)) + "\"><h2>Item " + std::to_string(item) + "</h2><p>"
            + rnd.Pick(Adjectives) + ' ' + rnd.Pick(Things) + ", " + rnd.Pick(Qualifiers)
            + ". It's in stock.</p><a href=\"/item/" + std::to_string(item) + "\">More</a></div>";
    }
    size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    s.resize(cut);
    return s;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // --one-line is only recognised as the last two arguments, after the path and count. Removing
    // them leaves the usual 3 or 4. If BYTES is not a number it reads as 0, and no extra template
    // is made.
    size_t oneLine = 0;
    if (argc >= 5 && std::string(argv[argc - 2]) == "--one-line") {
        oneLine = size_t(QString::fromLatin1(argv[argc - 1]).toULongLong());
        argc -= 2;
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: GenerateLibrary LIBRARY_FILE COUNT [SEED] [--one-line BYTES]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    bool ok = false;
    const int count = QString::fromLatin1(argv[2]).toInt(&ok);
    if (!ok || count < 0) {
        std::fprintf(stderr, "GenerateLibrary: the count must be a whole number of 0 or more\n");
        return 2;
    }
    const std::uint64_t seed = argc == 4 ? QString::fromLatin1(argv[3]).toULongLong() : 20260101u;
    // An existing library is an error here, exit code 1.
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "GenerateLibrary: %s is already there (left as it is)\n", qPrintable(path));
        return 1;
    }

    // Written beside the target and renamed at the end: an interrupted run never
    // leaves a half-filled library where a benchmark would take it for a whole one.
    const QString partial = path + QStringLiteral(".partial");
    // Clears a leftover from an interrupted run, so CreateLibrary starts on a fresh file.
    QFile::remove(partial);
    try {
        CreateLibrary(partial);
        // Mixing count into the seed gives each count its own stream, while the same seed and
        // count always give the same library.
        Random rnd(seed ^ std::uint64_t(count));

        // Ascending numbers with gaps, added in shuffled order so UIDs do not follow numbers.
        std::vector<int> numbers(static_cast<size_t>(count));
        int next = 0;
        for (int& n : numbers) {
            // Each step is 1, or with chance 1/4 from 1 to 5. For example, steps 1, 1, 4 give 1,
            // 2, 6. Numbers are therefore ascending and never repeat.
            next += 1 + (rnd.Below(4) == 0 ? rnd.Below(5) : 0);
            n = next;
        }
        std::vector<int> order(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            order[size_t(i)] = i;
        // Fisher-Yates shuffle: order still holds each index exactly once.
        for (int i = count - 1; i > 0; --i)
            std::swap(order[size_t(i)], order[size_t(rnd.Below(i + 1))]);

        SQLite::Database db(partial.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Transaction tx(db);
        SQLite::Statement insert(db, "INSERT INTO Kovell (Template_Number, Description, Template) VALUES (?, ?, ?)");
        // The draws follow the shuffled order, Description before Body in separate statements.
        // This fixes the sequence of draws, and so the bytes, for a given seed.
        for (int i : order) {
            const int number = numbers[size_t(i)];
            insert.bind(1, number);
            insert.bind(2, EncodeQuotes(QString::fromStdString(Description(rnd, i))).toStdString());
            insert.bind(3, EncodeQuotes(QString::fromStdString(Body(rnd, number))).toStdString());
            insert.exec();
            // Resetting lets the same statement be bound and run again for the next row.
            insert.reset();
        }
        if (oneLine > 0) {
            // One past the highest number, so it cannot clash with any other template.
            insert.bind(1, next + 1);
            insert.bind(2, std::string("Catalogue page, minified on one line"));
            insert.bind(3, EncodeQuotes(QString::fromStdString(OneLinePage(rnd, oneLine))).toStdString());
            insert.exec();
        }
        // Nothing is kept before the commit. If an exception is thrown, tx is destroyed without
        // committing, which rolls the inserts back.
        tx.commit();
    } catch (const std::exception& e) {
        QFile::remove(partial);
        std::fprintf(stderr, "GenerateLibrary: %s\n", e.what());
        return 1;
    }
    // db has been closed by now, since its scope ended, before the file is renamed.
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        std::fprintf(stderr, "GenerateLibrary: cannot rename %s to %s\n", qPrintable(partial), qPrintable(path));
        return 1;
    }
    std::printf("Made %d templates: %s\n", count, qPrintable(path));
    return 0;
}
