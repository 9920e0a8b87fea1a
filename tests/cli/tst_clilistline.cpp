// list and search print a description as stored where that is what the text path gives: byte for byte the same.
#include "cli/CliSupport.h"

#include <QTest>

#include <initializer_list>
#include <utility>

// Each data row gives a template number and the stored description bytes. The single test checks
// that the byte path, AppendListLine, produces exactly what the QString path, ListLine, gives
// after UTF-8 encoding.
class TestCliListLine : public QObject
{
    Q_OBJECT
private slots:
    void sameAsTheTextPath_data();
    void sameAsTheTextPath();
};

void TestCliListLine::sameAsTheTextPath_data()
{
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("line"); // what list prints; empty: not written out here

    QTest::newRow("plain") << 12 << QByteArray("Plain page") << QByteArray("12\tPlain page\n");
    QTest::newRow("empty") << 0 << QByteArray() << QByteArray("0\t\n");
    // This is written as -2147483647 - 1 so the expression keeps type int and matches the qint32
    // column. The literal 2147483648 does not fit in int, so -2147483648 would have a wider type.
    QTest::newRow("negative number") << -2147483647 - 1 << QByteArray("Smallest")
                                     << QByteArray("-2147483648\tSmallest\n");
    QTest::newRow("UTF-8") << 8 << QByteArray("Über Größe — 日本語 😀") << QByteArray("8\tÜber Größe — 日本語 😀\n");
    // The stored marker %.#.% stands for an apostrophe in the printed line, so "Bob%.#.%s page"
    // comes out as "Bob's page".
    QTest::newRow("marker") << 4 << QByteArray("Bob%.#.%s page") << QByteArray("4\tBob's page\n");
    // Only the complete five-byte marker is replaced. Fragments of it and lone percent signs pass
    // through unchanged.
    QTest::newRow("marker halves") << 5 << QByteArray("%.#. .#.% %.#% 100%") << QByteArray("5\t%.#. .#.% %.#% 100%\n");
    QTest::newRow("marker at the end") << 5 << QByteArray("end %.#.%") << QByteArray("5\tend '\n");
    QTest::newRow("percent at the end") << 5 << QByteArray("100%") << QByteArray("5\t100%\n");
    // The expected line is split into two literals because a \x escape takes every following hex
    // digit. "\x89b" would be read as one escape and the b would be lost.
    QTest::newRow("tab") << 1 << QByteArray("a\tb")
                         << QByteArray("1\ta\xE2\x90\x89"
                                       "b\n");
    // Each of \r and \n becomes its own three-byte sequence, the stored trailing \n included, so
    // the only real newline left is the one that ends the line.
    QTest::newRow("line breaks") << 1 << QByteArray("a\r\nb\n")
                                 << QByteArray("1\ta\xE2\x90\x8D\xE2\x90\x8A"
                                               "b\xE2\x90\x8A\n");
    QTest::newRow("escape and DEL") << 1 << QByteArray("\x01\x1b\x7f")
                                    << QByteArray("1\t\xE2\x90\x81\xE2\x90\x9B\xE2\x90\xA1\n");
    // The explicit length 3 keeps the NUL and the b. The char pointer constructor alone would stop
    // at the NUL.
    QTest::newRow("NUL") << 1 << QByteArray("a\0b", 3)
                         << QByteArray("1\ta\xE2\x90\x80"
                                       "b\n");
    // The lone byte 0xE9 is not UTF-8, and the expected line puts three other bytes in its place.
    QTest::newRow("Latin-1") << 7 << QByteArray("Caf\xE9") << QByteArray("7\tCaf\xEF\xBF\xBD\n");
    // Rows with an empty expected line are checked only against the text path, not against a
    // literal.
    QTest::newRow("cut sequence at the end") << 15 << QByteArray("abc\xE2\x82") << QByteArray();
    QTest::newRow("encoded surrogate") << 14 << QByteArray("\xED\xA0\x80") << QByteArray();
    QTest::newRow("overlong") << 14 << QByteArray("\xC0\xAF") << QByteArray();
    QTest::newRow("beyond U+10FFFF") << 14 << QByteArray("\xF4\x90\x80\x80") << QByteArray();
    // At the very start the three bytes are printed unchanged. The same bytes inside the text are
    // left to the text-path comparison alone.
    QTest::newRow("byte order mark at the start") << 11
                                                  << QByteArray("\xEF\xBB\xBF"
                                                                "bom")
                                                  << QByteArray("11\t\xEF\xBB\xBF"
                                                                "bom\n");
    QTest::newRow("byte order mark inside") << 11
                                            << QByteArray("a\xEF\xBB\xBF"
                                                          "b")
                                            << QByteArray();
    QTest::newRow("noncharacter") << 1 << QByteArray("\xEF\xBF\xBE") << QByteArray();
    QTest::newRow("U+2028 and U+0085") << 1
                                       << QByteArray("a\xE2\x80\xA8"
                                                     "b\xC2\x85")
                                       << QByteArray();
    QTest::newRow("marker and Latin-1") << 1 << QByteArray("it%.#.%s caf\xE9")
                                        << QByteArray("1\tit's caf\xEF\xBF\xBD\n");
    // Each edge of UTF-8, after enough ASCII that it is met past the first eight bytes.
    const QByteArray lead = "A description of some length ";
    // The lead is 29 bytes, so every tested sequence starts at offset 29. Each entry yields two
    // rows: one with " and more" after the sequence, and one where the sequence ends the
    // description.
    for (const auto& [name, bytes] : std::initializer_list<std::pair<const char*, QByteArray>>{
             {"U+0080", "\xC2\x80"},
             {"overlong of two", "\xC1\xBF"},
             {"U+0800", "\xE0\xA0\x80"},
             {"overlong of three", "\xE0\x9F\xBF"},
             {"U+D7FF", "\xED\x9F\xBF"},
             {"U+DFFF", "\xED\xBF\xBF"},
             {"U+FFFF", "\xEF\xBF\xBF"},
             {"U+10000", "\xF0\x90\x80\x80"},
             {"overlong of four", "\xF0\x8F\xBF\xBF"},
             {"U+10FFFF", "\xF4\x8F\xBF\xBF"},
             {"a lead byte past F4", "\xF5\x80\x80\x80"},
             {"a lone continuation byte", "\x80"},
             {"a lead byte without its continuation", "\xE2\x82 x"},
             {"a continuation byte too many", "\xC3\xA9\xA9"},
             {"a marker past the eighth byte", "%.#.%"},
             {"a control character past the eighth byte", "\x1F"},
             {"DEL past the eighth byte", "\x7F"},
             {"a percent sign past the eighth byte", "100% %.#"},
         }) {
        // The "%s" format keeps a percent sign in an entry name from being read by addRow as a
        // format directive.
        QTest::addRow("%s", name) << 3 << lead + bytes + " and more" << QByteArray();
        QTest::addRow("%s, at the end", name) << 3 << lead + bytes << QByteArray();
    }
    // Both replacements meet in one line: the marker becomes an apostrophe and \x02 becomes a
    // three-byte sequence.
    QTest::newRow("marker and a control character") << 1 << QByteArray("%.#.%\x02") << QByteArray("1\t'\xE2\x90\x82\n");
}

void TestCliListLine::sameAsTheTextPath()
{
    QFETCH(qint32, number);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, line);
    // Starting from "before\n" checks that AppendListLine appends to what the buffer already holds
    // instead of replacing it.
    QByteArray printed = "before\n";
    AppendListLine(printed, number, stored);
    // The reference comes from the text path: ListLine's result plus a newline, encoded with
    // toUtf8. The byte path must match it byte for byte.
    QCOMPARE(printed, "before\n" + (ListLine(number, stored) + QLatin1Char('\n')).toUtf8());
    // Only rows that spell out the line are also compared with a literal.
    if (!line.isEmpty())
        QCOMPARE(printed, "before\n" + line);
}

QTEST_GUILESS_MAIN(TestCliListLine)
#include "tst_clilistline.moc"
