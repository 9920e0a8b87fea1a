#include "mainwin/TemplateView.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>

using Piece = TemplateView::Piece;
Q_DECLARE_METATYPE(std::vector<Piece>)

namespace {

// A one-line page as minifiers write it: tags every 40 characters.
QString MinifiedLine(qsizetype length)
{
    QString line;
    line.reserve(length);
    while (line.size() < length)
        line += QStringLiteral("<div class=\"cell\"><b>text</b></div><br>");
    line.truncate(length);
    return line;
}

} // namespace

// The main window's template field: long lines are shown in pieces, and what is
// copied from the field is the template's text itself.
class TestTemplateView : public QObject
{
    Q_OBJECT
private slots:
    void pieces_data();
    void pieces();
    void copiedSelectionIsTheText_data();
    void copiedSelectionIsTheText();
    void longLineIsShownInPieces();
};

void TestTemplateView::pieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::vector<Piece>>("expected");
    QTest::newRow("empty") << QString() << std::vector<Piece>{{0, 0, 0}};
    QTest::newRow("one line") << "abc" << std::vector<Piece>{{0, 3, 0}};
    QTest::newRow("every line end") << "a\r\nb\rc\nd\u2029e"
                                    << std::vector<Piece>{{0, 1, 2}, {3, 1, 1}, {5, 1, 1}, {7, 1, 1}, {9, 1, 0}};
    QTest::newRow("line end last") << "a\r\n" << std::vector<Piece>{{0, 1, 2}, {3, 0, 0}};
    QTest::newRow("line separator stays in its line") << "a\u2028b" << std::vector<Piece>{{0, 3, 0}};
    QTest::newRow("longest line shown whole") << QString(4000, u'x') << std::vector<Piece>{{0, 4000, 0}};
    // Without a tag or blank to cut after: pieces of 1000.
    QTest::newRow("long line, hard cuts")
        << QString(4001, u'x')
        << std::vector<Piece>{{0, 1000, 0}, {1000, 1000, 0}, {2000, 1000, 0}, {3000, 1000, 0}, {4000, 1, 0}};
    // A blank at 900 (the last in the piece's final fifth) ends the first piece.
    QString blank(4100, u'x');
    blank[899] = u' ';
    blank[700] = u' ';
    QTest::newRow("cut after a blank")
        << blank << std::vector<Piece>{{0, 900, 0}, {900, 1000, 0}, {1900, 1000, 0}, {2900, 1000, 0}, {3900, 200, 0}};
    // A blank earlier than the final fifth does not count.
    QString early(4001, u'x');
    early[799] = u' ';
    QTest::newRow("blank too early")
        << early << std::vector<Piece>{{0, 1000, 0}, {1000, 1000, 0}, {2000, 1000, 0}, {3000, 1000, 0}, {4000, 1, 0}};
    // A character beyond the first plane is never cut in two.
    QString pairs;
    for (int i = 0; i < 2001; ++i)
        pairs += QString::fromUcs4(U"\U0001F600", 1);
    QTest::newRow("surrogate pairs")
        << pairs << std::vector<Piece>{{0, 1000, 0}, {1000, 1000, 0}, {2000, 1000, 0}, {3000, 1000, 0}, {4000, 2, 0}};
    QString odd = QStringLiteral("y") + pairs;
    QTest::newRow("surrogate pair across a cut")
        << odd << std::vector<Piece>{{0, 999, 0}, {999, 1000, 0}, {1999, 1000, 0}, {2999, 1000, 0}, {3999, 4, 0}};
    QTest::newRow("long line between short ones")
        << QStringLiteral("a\r\n") + QString(4500, u'x') + QStringLiteral("\nb")
        << std::vector<Piece>{{0, 1, 2},       {3, 1000, 0},   {1003, 1000, 0}, {2003, 1000, 0},
                              {3003, 1000, 0}, {4003, 500, 1}, {4504, 1, 0}};
}

void TestTemplateView::pieces()
{
    QFETCH(QString, text);
    QFETCH(std::vector<Piece>, expected);
    const auto pieces = TemplateView::Pieces(text);
    QCOMPARE(pieces.size(), expected.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        QCOMPARE(pieces[i].start, expected[i].start);
        QCOMPARE(pieces[i].length, expected[i].length);
        QCOMPARE(pieces[i].endLength, expected[i].endLength);
    }
}

void TestTemplateView::copiedSelectionIsTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from"); // a text position
    QTest::addColumn<int>("to");
    const QString lines = QStringLiteral("first\r\nsecond\rthird\u00a0no-break\u2028fourth");
    QTest::newRow("all, every line end") << lines << 0 << int(lines.size());
    QTest::newRow("across CR LF") << lines << 3 << 9;
    QTest::newRow("one line") << lines << 7 << 13;
    const QString minified = QStringLiteral("a\r\n") + MinifiedLine(10000) + QStringLiteral("\r\nz");
    QTest::newRow("all of a long line") << minified << 0 << int(minified.size());
    QTest::newRow("across a cut") << minified << 950 << 1150;
}

void TestTemplateView::copiedSelectionIsTheText()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    TemplateView view;
    view.ShowText(text);
    // Text positions to the box's positions: each shown line ends in one break.
    auto boxPosition = [&](int position) {
        const auto pieces = TemplateView::Pieces(text);
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (position <= pieces[i].start + pieces[i].length)
                return view.document()->findBlockByNumber(int(i)).position() + int(position - pieces[i].start);
        }
        return -1;
    };
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(boxPosition(from));
    cursor.setPosition(boxPosition(to), QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    QGuiApplication::clipboard()->clear();
    view.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), text.mid(from, to - from));
}

void TestTemplateView::longLineIsShownInPieces()
{
    // Five megabytes on one line: the box lays out pieces of at most a thousand
    // characters, and the text stays whole.
    const QString line = MinifiedLine(5'000'000);
    TemplateView view;
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.ShowText(line);
    QCOMPARE(view.Text(), line);
    int longest = 0;
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next())
        longest = std::max(longest, b.length() - 1);
    QVERIFY(longest <= TemplateView::PieceLength);
    QVERIFY(view.document()->blockCount() >= 5000);
    view.selectAll();
    view.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), line);
}

QTEST_MAIN(TestTemplateView)
#include "tst_templateview.moc"
