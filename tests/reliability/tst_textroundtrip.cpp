/*
 * Checks that texts written through CTemplates come back as written, under the apostrophe-marker
 * encoding. ModelStored and ModelRead restate that encoding separately. The table tests compare
 * EncodeQuotes and DecodeQuotes with fixed pairs. The library tests write texts and compare the
 * raw cells from probe::Rows with ModelStored, and the loaded texts with
 * ModelRead(ModelStored(text)), so typed markers that turn into apostrophes are expected rather
 * than flagged. TextMaker supplies repeatable random texts from a fixed seed, and Difference keeps
 * failure messages short for long texts.
 */
#include "store/CTemplates.h"
#include "store/Quotes.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/SkippedSyncs.h"
#include "tests/common/TestLibrary.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

namespace {

// Both model functions depend only on this value, not on EncodeQuotes or DecodeQuotes, so the
// store is checked against a second implementation of the same rule.
const QString Marker = QStringLiteral("%.#.%");

// The stored form, written out once more by hand: each apostrophe becomes the marker.
QString ModelStored(const QString& plain)
{
    QString stored;
    // Each QChar is copied on its own, so a surrogate pair's two halves are appended in order and
    // a non-BMP character survives intact.
    for (const QChar c : plain)
        stored += c == u'\'' ? Marker : QString(c);
    return stored;
}

// Reading back: every marker, scanning from the start, becomes one apostrophe.
QString ModelRead(const QString& stored)
{
    QString plain;
    // Walks the text by index rather than replacing, so the scan order decides how overlapping
    // markers are read.
    for (qsizetype i = 0; i < stored.size();) {
        // mid clips at the end of the text, so a partial marker in the last few characters never
        // matches. After a match, i jumps past the whole marker, so "%.#.%.#.%" reads as an
        // apostrophe followed by ".#.%".
        if (QStringView(stored).mid(i, Marker.size()) == Marker) {
            plain += u'\'';
            i += Marker.size();
        } else {
            plain += stored[i++];
        }
    }
    return plain;
}

// Where two long texts part, so a failure does not print a megabyte.
QByteArray Difference(const QString& expected, const QString& actual)
{
    qsizetype i = 0;
    // Stops at the first unequal character or at the end of the shorter text. For "abc" against
    // "abx", i ends at 2.
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i])
        ++i;
    // mid clamps to the end of each text, so when one text ends at i its quoted excerpt is empty.
    // The "abc"/"abx" example reports lengths 3 and 3, first difference at 2, "c" against "x".
    return QStringLiteral("lengths %1 and %2, first difference at %3: expected \"%4\", got \"%5\"")
        .arg(expected.size())
        .arg(actual.size())
        .arg(i)
        .arg(expected.mid(i, 20), actual.mid(i, 20))
        .toUtf8();
}

// Texts a user might type or paste, with everything that ever broke a text store.
class TextMaker
{
public:
    // A fixed seed gives the same sequence of texts on every run, so a failing row can be
    // reproduced.
    explicit TextMaker(quint32 seed)
        : mRng(seed)
    {
    }

    QString Next()
    {
        // The tokens cover apostrophes, whole and partial markers, and markers next to
        // apostrophes. They also cover every line-end variant, NUL, SQL and format syntax,
        // placeholder forms, bidirectional controls, combining and joined sequences, a byte order
        // mark and the replacement character.
        static const QString tokens[] = {"'",
                                         "''",
                                         "%.#.%",
                                         "%.#.",
                                         ".#.%",
                                         "%.#.%'",
                                         "'%.#.%",
                                         "%",
                                         "_",
                                         "\\",
                                         "\\'",
                                         "\"",
                                         ";",
                                         "--",
                                         "/*",
                                         "*/",
                                         "\r\n",
                                         "\n",
                                         "\r",
                                         "\n\r",
                                         QStringLiteral("\u0085"),
                                         QStringLiteral("\u2028"),
                                         QStringLiteral("\u2029"),
                                         "\v",
                                         "\f",
                                         "\t",
                                         QString(QChar(0)),
                                         "'); DROP TABLE Kovell; --",
                                         "NULL",
                                         "?1",
                                         ":name",
                                         "$x",
                                         "@p",
                                         "%s%n",
                                         "\x1b[0m",
                                         QStringLiteral("\u202e"),
                                         QStringLiteral("\u200f"),
                                         QStringLiteral("مرحبا بالعالم"),
                                         QStringLiteral("עברית"),
                                         QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467"),
                                         QStringLiteral("\U0001F1E9\U0001F1EA"),
                                         QStringLiteral("e\u0301"),
                                         QStringLiteral("\ufeff"),
                                         QStringLiteral("\ufffd"),
                                         "  ",
                                         QStringLiteral("Grüße, Łódź, Ærø, ß")};
        QString text;
        // bounded(8) is 0 one time in eight, which gives an empty text. Otherwise bounded(1, 40)
        // excludes its upper bound, so a text has 1 to 39 pieces.
        const int pieces = mRng.bounded(8) == 0 ? 0 : mRng.bounded(1, 40);
        for (int p = 0; p < pieces; ++p) {
            // Each piece is a token or a run of 1 to 11 characters, with equal chance.
            if (mRng.bounded(2) == 0)
                text += tokens[mRng.bounded(int(std::size(tokens)))];
            else
                text += Run(mRng.bounded(1, 12));
        }
        return text;
    }

    // A run of characters from one script; never a lone surrogate, which no typed text holds.
    QString Run(int length)
    {
        // Inclusive code point ranges. None reaches into 0xD800–0xDFFF, so fromUcs4 never gets a
        // surrogate code point. The last range gives control characters other than NUL.
        static const std::pair<char32_t, char32_t> ranges[] = {
            {0x20, 0x7e},   {0xa0, 0x24f},    {0x370, 0x3ff},   {0x400, 0x4ff},   {0x590, 0x5ff},     {0x600, 0x6ff},
            {0x900, 0x97f}, {0x3040, 0x30ff}, {0x4e00, 0x9fff}, {0xac00, 0xd7a3}, {0x1f300, 0x1faff}, {0x1, 0x1f}};
        // One range is picked per run, so every character of a run comes from it.
        const auto [low, high] = ranges[mRng.bounded(int(std::size(ranges)))];
        QString run;
        for (int i = 0; i < length; ++i) {
            // bounded(high - low + 1) yields 0 to high - low, so c stays within [low, high]. For
            // {0x20, 0x7e} that is bounded(95), giving 0x20 to 0x7e.
            const char32_t c = low + char32_t(mRng.bounded(int(high - low + 1)));
            // Code points above 0xFFFF become two QChars, so a run's QString can be longer than
            // length.
            run += QString::fromUcs4(&c, 1);
        }
        return run;
    }

private:
    // Next and Run draw from this one generator, so every text depends on all draws made before
    // it.
    QRandomGenerator mRng;
};

} // namespace

// Texts written through the store come back as written. Whether a write
// survives a power cut is tested elsewhere: here the disk's syncs are skipped,
// which takes thousands of writes from many seconds to a fraction of one.
class TestTextRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void encodeQuotes_data();
    void encodeQuotes();
    void decodeQuotes_data();
    void decodeQuotes();
    void typedMarkersReadBackAsApostrophes_data();
    void typedMarkersReadBackAsApostrophes();
    void edgeTextsComeBack_data();
    void edgeTextsComeBack();
    void generatedTextsComeBack();
    void megabyteTextsComeBack();

private:
    // Constructed with the test object before any slot runs and destroyed after the last, so every
    // slot here runs under it.
    SkippedSyncs mSkippedSyncs;
};

void TestTextRoundTrip::encodeQuotes_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << ""
                           << "";
    // Text with no apostrophe passes through untouched, markup included.
    QTest::newRow("no apostrophe") << "plain <b>text</b>"
                                   << "plain <b>text</b>";
    QTest::newRow("one") << "Bob's page"
                         << "Bob%.#.%s page";
    QTest::newRow("only an apostrophe") << "'"
                                        << "%.#.%";
    QTest::newRow("at both ends") << "'x'"
                                  << "%.#.%x%.#.%";
    QTest::newRow("two adjacent") << "''"
                                  << "%.#.%%.#.%";
    // Encoding touches only apostrophes, so a typed marker is stored as it is. This is why reading
    // cannot tell it from an encoded apostrophe.
    QTest::newRow("typed marker unchanged") << "%.#.%"
                                            << "%.#.%";
    QTest::newRow("other quotes unchanged") << "\" ` \u2019 \u00b4"
                                            << "\" ` \u2019 \u00b4";
    // A backslash is not an escape, and the apostrophe after it is still encoded.
    QTest::newRow("backslash escape unchanged") << "\\'"
                                                << "\\%.#.%";
    QTest::newRow("beside non-BMP") << "\U0001F600'\U0001F600"
                                    << "\U0001F600%.#.%\U0001F600";
    // NUL does not end the text: the apostrophes on both sides of it are encoded.
    QTest::newRow("beside NUL") << QStringLiteral("a'") + QChar(0) + "'"
                                << QStringLiteral("a%.#.%") + QChar(0) + "%.#.%";
}

void TestTextRoundTrip::encodeQuotes()
{
    QFETCH(QString, plain);
    QFETCH(QString, stored);
    // The encoded form must match exactly, because libraries written by other tools hold this same
    // form.
    QCOMPARE(EncodeQuotes(plain), stored);
}

void TestTextRoundTrip::decodeQuotes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("plain");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("no marker") << "50% off_"
                               << "50% off_";
    QTest::newRow("one") << "Bob%.#.%s page"
                         << "Bob's page";
    QTest::newRow("two adjacent") << "%.#.%%.#.%"
                                  << "''";
    // Fragments that never form the full five-character sequence stay as they are.
    QTest::newRow("partial markers stay") << "%.#. .#.% %.# %%.#."
                                          << "%.#. .#.% %.# %%.#.";
    // Occurrences do not overlap: the first marker wins and its tail is plain text.
    QTest::newRow("overlapping") << "%.#.%.#.%"
                                 << "'.#.%";
    // The window at index 0 is "%%.#." and does not match, so the first '%' is copied. The marker
    // at index 1 then gives "%'".
    QTest::newRow("percent before a marker") << "%%.#.%"
                                             << "%'";
    // The marker at index 0 gives an apostrophe and i moves to 5. ".#." is copied, then the marker
    // at index 8 gives a second apostrophe, for "'.#.'".
    QTest::newRow("marker in a longer run") << "%.#.%.#.%.#.%"
                                            << "'.#.'";
    QTest::newRow("non-BMP around") << "\U0001F600%.#.%\U0001F600"
                                    << "\U0001F600'\U0001F600";
}

void TestTextRoundTrip::decodeQuotes()
{
    QFETCH(QString, stored);
    QFETCH(QString, plain);
    QCOMPARE(DecodeQuotes(stored), plain);
}

void TestTextRoundTrip::typedMarkersReadBackAsApostrophes_data()
{
    // The stored form cannot tell a typed marker from an encoded apostrophe:
    // existing libraries hold this form, so the marker stays and these texts change.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("readBack");
    // The typed marker is stored unchanged and read back as an apostrophe.
    QTest::newRow("marker") << "use %.#.% here"
                            << "use ' here";
    QTest::newRow("marker beside apostrophe") << "'%.#.%'"
                                              << "'''";
    // The encoded apostrophe completes a marker with the typed text before it.
    QTest::newRow("marker head before apostrophe") << "%.#.'"
                                                   << "'.#.%";
    // Stored as "%.#.%.#.%", the same stored form as the previous row, so two different typed
    // texts both read back as "'.#.%".
    QTest::newRow("marker tail after apostrophe") << "'.#.%"
                                                  << "'.#.%";
    // Stored as "%%.#.%". The leading '%' does not start a marker, so the text comes back as
    // typed.
    QTest::newRow("percent before apostrophe") << "%'"
                                               << "%'";
}

void TestTextRoundTrip::typedMarkersReadBackAsApostrophes()
{
    QFETCH(QString, typed);
    QFETCH(QString, readBack);
    TestLibrary lib;
    // The same text goes into both columns, so the description and the template must show the same
    // read-back.
    lib.Create({{1, typed, typed}});
    CTemplates store;
    store.Load();
    QCOMPARE(store.Item(1)->Description(), readBack);
    QCOMPARE(store.Item(1)->Template(), readBack);
}

// None of these texts holds an apostrophe or marker fragment, so each must come back exactly as
// given.
void TestTextRoundTrip::edgeTextsComeBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("leading byte order mark") << QStringLiteral("\ufeff<html>");
    QTest::newRow("only a byte order mark") << QStringLiteral("\ufeff");
    QTest::newRow("only NUL") << QString(QChar(0));
    QTest::newRow("NUL inside") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    QTest::newRow("lone CR") << "\r";
    QTest::newRow("trailing blanks") << "x  \t\n";
    QTest::newRow("right-to-left override") << QStringLiteral("\u202eabc");
}

void TestTextRoundTrip::edgeTextsComeBack()
{
    QFETCH(QString, text);
    TestLibrary lib;
    lib.Create({{1, text, text}});
    CTemplates store;
    store.Load();
    QCOMPARE(store.Item(1)->Description(), text);
    // Both text columns are checked, because each can hold the same edge cases.
    QCOMPARE(store.Item(1)->Template(), text);
}

void TestTextRoundTrip::generatedTextsComeBack()
{
    constexpr int Rows = 1000; // 2000 texts inserted, 1000 more written by updates
    TestLibrary lib;
    lib.Create();
    // A fixed seed makes a failing text reproducible.
    TextMaker maker(20240611);
    QList<QPair<QString, QString>> written;
    {
        // Each phase uses its own store inside a block, so the store is destroyed before the next
        // phase loads.
        CTemplates store;
        store.Load();
        for (int i = 1; i <= Rows; ++i) {
            // written[i - 1] holds what was typed for template i; the checks below compare against
            // it.
            written.append({maker.Next(), maker.Next()});
            store.InsertTemplate(QString::number(i), written.last().first, written.last().second);
        }
    }
    {
        CTemplates store;
        store.Load();
        QCOMPARE(store.Count(), Rows);
        // The odd numbers 1, 3, …, 999 give 500 updates of two texts each.
        for (int i = 1; i <= Rows; i += 2) {
            // The expected texts are replaced, so the final check looks for the updated texts and
            // not the inserted ones.
            written[i - 1] = {maker.Next(), maker.Next()};
            store.UpdateTemplate(QString::number(store.Item(i)->UID()), QString::number(i), written[i - 1].first,
                                 written[i - 1].second);
        }
    }

    // The raw cells are read straight from the library file, so the stored form is checked apart
    // from the store's decoding.
    const auto rows = probe::Rows(lib.Path());
    CTemplates store;
    store.Load();
    QCOMPARE(store.Count(), Rows);
    int unchanged = 0, changed = 0;
    for (int i = 1; i <= Rows; ++i) {
        const auto record = store.Item(i);
        QCOMPARE(record->Number(), i);
        // Rows are matched by UID, so no row order in the file is assumed.
        const auto raw =
            std::find_if(rows.begin(), rows.end(), [&](const probe::Row& r) { return r.uid == record->UID(); });
        QVERIFY(raw != rows.end());
        const QString texts[] = {written[i - 1].first, written[i - 1].second};
        const QString stored[] = {raw->description, raw->text};
        const QString loaded[] = {record->Description(), record->Template()};
        for (int t = 0; t < 2; ++t) {
            // The stored cell must equal the model's encoding character for character.
            QVERIFY2(stored[t] == ModelStored(texts[t]), Difference(ModelStored(texts[t]), stored[t]));
            // The expected load result is the model's decoding of that encoding. It differs from
            // the typed text exactly where the typed text formed a marker.
            const QString expected = ModelRead(ModelStored(texts[t]));
            QVERIFY2(loaded[t] == expected, Difference(expected, loaded[t]));
            // Counts each text as coming back as typed or as changed, for the check that both
            // kinds occurred.
            ++(expected == texts[t] ? unchanged : changed);
        }
    }
    // Both kinds occurred: texts that come back as typed, and typed markers turned into apostrophes.
    QVERIFY2(unchanged > 1000 && changed > 100, qPrintable(QStringLiteral("%1 %2").arg(unchanged).arg(changed)));
    // After thousands of inserts and updates, the library file must still pass its integrity
    // check.
    QCOMPARE(lib.IntegrityCheck(), QStringLiteral("ok"));
}

void TestTextRoundTrip::megabyteTextsComeBack()
{
    TestLibrary lib;
    lib.Create();
    TextMaker maker(7);
    auto megabyte = [&maker] {
        QString text;
        // Counts UTF-8 bytes and stops at the first total of at least 1 << 20 (1048576). The last
        // piece is added whole, so a text can run a little over. An empty piece adds nothing and
        // the loop simply goes on.
        for (qsizetype bytes = 0; bytes < (1 << 20);) {
            const QString piece = maker.Next();
            bytes += piece.toUtf8().size();
            text += piece;
        }
        return text;
    };
    // All three texts draw from the same maker, so each is different.
    const QString first = megabyte(), second = megabyte(), third = megabyte();
    {
        CTemplates store;
        store.Load();
        // Template 1 carries megabyte texts in both columns. Template 2 starts with a short
        // description.
        store.InsertTemplate("1", first, second);
        store.InsertTemplate("2", QStringLiteral("short"), third);
    }
    {
        CTemplates store;
        store.Load();
        // The update puts a megabyte text into template 2's description and reuses the first text
        // as its template, so large texts also pass through the update path.
        store.UpdateTemplate(QString::number(store.Item(2)->UID()), "2", third, first);
    }
    CTemplates store;
    store.Load();
    QCOMPARE(store.Count(), 2);
    const QString loaded[] = {store.Item(1)->Description(), store.Item(1)->Template(), store.Item(2)->Description(),
                              store.Item(2)->Template()};
    // Matches the order of loaded: template 1's two texts, then template 2's updated description
    // and template.
    const QString written[] = {first, second, third, first};
    for (int t = 0; t < 4; ++t) {
        const QString expected = ModelRead(ModelStored(written[t]));
        QVERIFY2(loaded[t] == expected, Difference(expected, loaded[t]));
    }
    QCOMPARE(lib.IntegrityCheck(), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TestTextRoundTrip)
#include "tst_textroundtrip.moc"
