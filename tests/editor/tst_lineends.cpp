/*
 * Tests WithGivenLineEnds, which rebuilds edited box text, where lines are joined by the paragraph
 * separator, into a string using the line ends of the originally given text. Lines left as they
 * were keep their own breaks. Breaks around new or replaced lines take the kind found there, or
 * the given text's usual kind. With no break in the given text, LF is used.
 */
#include "editor/LineEnds.h"

#include <QTest>

// The text the editor hands back after an edit keeps the line ends of the text it
// was given; only breaks the user made take the given text's usual kind.
class TestLineEnds : public QObject
{
    Q_OBJECT
private slots:
    void handedBack_data();
    void handedBack();
};

void TestLineEnds::handedBack_data()
{
    // The box holds its lines joined by the paragraph separator (written | here).
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("expected");
    // Each row gives the given text, the box's edited content with | for the separator, and the
    // expected result.
    QTest::newRow("unedited CR LF") << "a\r\nb\r\nc"
                                    << "a|b|c"
                                    << "a\r\nb\r\nc";
    // A paragraph separator in the given text is itself a line end and is kept.
    QTest::newRow("unedited mixed") << "a\r\nb\rc\nd\u2029e"
                                    << "a|b|c|d|e"
                                    << "a\r\nb\rc\nd\u2029e";
    QTest::newRow("CR LF, line edited") << "a\r\nb\r\nc"
                                        << "a|B|c"
                                        << "a\r\nB\r\nc";
    QTest::newRow("CR LF, line added") << "a\r\nb"
                                       << "a|new|b"
                                       << "a\r\nnew\r\nb";
    QTest::newRow("CR LF, break at the end") << "a\r\nb"
                                             << "a|b|"
                                             << "a\r\nb\r\n";
    // Only the edited line changes, so the lone CR before it survives.
    QTest::newRow("lone CR kept around an edit") << "a\rb\nc\nd"
                                                 << "a|b|C|d"
                                                 << "a\rb\nC\nd";
    QTest::newRow("line removed") << "a\r\nb\nc\r\nd"
                                  << "a|d"
                                  << "a\r\nd";
    // CR LF appears twice and LF once, so new lines take CR LF.
    QTest::newRow("all lines replaced, usual end") << "a\nb\r\nc\r\nd"
                                                   << "w|x|y|z"
                                                   << "w\r\nx\r\ny\r\nz";
    QTest::newRow("no line end given: LF") << "abc"
                                           << "ab|c"
                                           << "ab\nc";
    QTest::newRow("add mode: nothing given") << ""
                                             << "one|two"
                                             << "one\ntwo";
    QTest::newRow("emptied") << "a\r\nb"
                             << ""
                             << "";
    // A trailing break in the edit keeps the given trailing CR LF.
    QTest::newRow("trailing CR LF kept") << "a\r\n"
                                         << "ab|"
                                         << "ab\r\n";
    // A line separator is ordinary text, not a break.
    QTest::newRow("line separator is text") << "a\u2028b\r\nc"
                                            << "a\u2028b|c!"
                                            << "a\u2028b\r\nc!";
    // The new "y" sits where CR LF was, so both breaks around it become CR LF.
    QTest::newRow("line put in: both its breaks take the kind there") << "x\r\nx\nx"
                                                                      << "x|y|x|x"
                                                                      << "x\r\ny\r\nx\nx";
}

void TestLineEnds::handedBack()
{
    QFETCH(QString, given);
    QFETCH(QString, edited);
    QFETCH(QString, expected);
    // Turns the readable | into the separator the box really holds.
    edited.replace(QLatin1Char('|'), QChar::ParagraphSeparator);
    QCOMPARE(WithGivenLineEnds(given, edited), expected);
}

QTEST_APPLESS_MAIN(TestLineEnds)
#include "tst_lineends.moc"
