// The preview's bytes: at most one byte order mark, and pages that are not
// UTF-8 handed to the browser as their own bytes.
#include "mainwin/PreviewPage.h"

#include <QTest>

class TestPreviewPage : public QObject
{
    Q_OBJECT
private slots:
    void page_data();
    void page();
};

void TestPreviewPage::page_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("marked"); // the page is a mark and then the text; otherwise the text alone
    QTest::newRow("ASCII") << QByteArray("<p>Bob's page</p>") << true;
    QTest::newRow("UTF-8") << QByteArray("<h1>Gr\xC3\xBC\xC3\x9F"
                                         "e</h1>")
                           << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("NUL inside UTF-8") << QByteArray("a\0b", 3) << true;
    QTest::newRow("mark later in the text") << QByteArray("a\xEF\xBB\xBF") << true;
    QTest::newRow("begins with a mark") << QByteArray("\xEF\xBB\xBF<p>hi</p>") << false;
    QTest::newRow("only a mark") << QByteArray("\xEF\xBB\xBF") << false;
    QTest::newRow("windows-1252") << QByteArray("<meta charset=\"windows-1252\"><p>Gr\xFC\xDF"
                                                "e \x80 5</p>")
                                  << false;
    QTest::newRow("Shift_JIS") << QByteArray("<meta charset=\"Shift_JIS\"><p>\x93\xFA\x96\x7B\x8C\xEA</p>") << false;
    QTest::newRow("cut off at the end") << QByteArray("price: 5 \xE2\x82") << false;
    QTest::newRow("encoded surrogate") << QByteArray("a\xED\xA0\x80z") << false;
    QTest::newRow("overlong slash") << QByteArray("a\xC0\xAFz") << false;
    QTest::newRow("past U+10FFFF") << QByteArray("a\xF4\x90\x80\x80z") << false;
    QTest::newRow("blob") << QByteArray("<b>\0\xFF</b>", 9) << false;
}

void TestPreviewPage::page()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, marked);
    QCOMPARE(PreviewPage(text), marked ? QByteArray("\xEF\xBB\xBF") + text : text);
}

QTEST_GUILESS_MAIN(TestPreviewPage)
#include "tst_previewpage.moc"
