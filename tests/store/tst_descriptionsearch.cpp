// The search in memory finds exactly the descriptions the matcher accepts one
// by one, whichever of its quick ways it takes.
#include "store/DescriptionMatch.h"
#include "store/Snapshot.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Descriptions as a library may store them: cases, the apostrophe's marker,
// letters beyond ASCII, signs that fold to ASCII letters (Kelvin, long s),
// NUL, bytes that are not UTF-8, a byte order mark, blobs.
const QList<QByteArray> Stored = {
    "Spring offer",
    "SPRING OFFER, big",
    "Bob%.#.%s page",
    "\xC3\x9C"
    "ber uns",
    "\xC3\xBC"
    "ber uns",
    "Mark \xE2\x84\xAA"
    "elvin",
    "\xC5\xBF"
    "ale",
    "nul\0inside",
    "caf\xE9 latin-1",
    "\xEF\xBB\xBF"
    "bom first",
    "",
    "e",
    "%_% literal wildcards",
    "Stra\xC3\x9F"
    "e",
    "\xF0\x9F\x98\x80 smile",
};

std::shared_ptr<const Snapshot> Make(const QList<QByteArray>& descriptions)
{
    Snapshot::Builder list;
    for (int i = 0; i < descriptions.size(); ++i)
        list.Add(i + 1, i + 1, descriptions[i], i % 5 == 4);
    return list.Finish(1, 1);
}

std::vector<int> OneByOne(const Snapshot& list, const DescriptionPattern& pattern)
{
    std::vector<int> found;
    for (int i = 0; i < list.Count(); ++i)
        if (pattern.Matches(list.Description(i)))
            found.push_back(i);
    return found;
}

} // namespace

class TestDescriptionSearch : public QObject
{
    Q_OBJECT
private slots:
    void sameAsOneByOne_data();
    void sameAsOneByOne();
    void manyRandomDescriptions();
};

void TestDescriptionSearch::sameAsOneByOne_data()
{
    QTest::addColumn<QString>("term");
    for (const char* term : {"",    "e",      "E",   "spring", "offer",      "'",       "bob's",     "über", "ÜBER",
                             "k",   "kelvin", "s",   "sale",   "ß",          "strasse", "%",         "_",    "s%r",
                             "b_r", "é",      "bom", "inside", "\U0001F600", "latin",   "wildcards", "xyz"})
        QTest::newRow(term[0] ? term : "(empty)") << QString::fromUtf8(term);
}

void TestDescriptionSearch::sameAsOneByOne()
{
    QFETCH(QString, term);
    QList<QByteArray> descriptions;
    for (const QByteArray& d : Stored)
        descriptions << QByteArray(d.constData(), d.size());
    descriptions[7] = QByteArray("nul\0inside", 10);
    const auto list = Make(descriptions);
    const auto pattern = DescriptionPattern::ForTerm(term);
    QCOMPARE(list->Matching(pattern), OneByOne(*list, pattern));
    // Again: the second search reads the index the first one made.
    QCOMPARE(list->Matching(pattern), OneByOne(*list, pattern));
}

void TestDescriptionSearch::manyRandomDescriptions()
{
    // Many rows of pieces that matter, so a term is found across every kind of
    // row boundary and a folding row sits between found ones.
    const QList<QByteArray> pieces = {"a", "B",  "e",    "%.#.%",   " ",   "\xC3\x9C", "\xE2\x84\xAA",
                                      "k", "\0", "\xE9", "invoice", "ber", "%",        "_"};
    QRandomGenerator random(20261213);
    QList<QByteArray> descriptions;
    for (int i = 0; i < 4000; ++i) {
        QByteArray d;
        const int length = int(random.bounded(8));
        for (int k = 0; k < length; ++k) {
            const QByteArray& piece = pieces[int(random.bounded(pieces.size()))];
            d += piece.isEmpty() ? QByteArray(1, '\0') : piece;
        }
        descriptions << d;
    }
    const auto list = Make(descriptions);
    for (const char* term : {"e", "ab", "invoice", "k", "über", "be", "a%b", "'", "é", ""}) {
        const auto pattern = DescriptionPattern::ForTerm(QString::fromUtf8(term));
        QCOMPARE(list->Matching(pattern), OneByOne(*list, pattern));
    }
}

QTEST_GUILESS_MAIN(TestDescriptionSearch)
#include "tst_descriptionsearch.moc"
