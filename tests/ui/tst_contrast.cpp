/*
 * Tests ContrastRatio, IsDarkBackground and ReadableOn against fixed colours. ContrastRatio must
 * match exact ratios to three decimals, whichever argument comes first. IsDarkBackground must find
 * the mid-grey boundary. ReadableOn must return an exact colour, and on dark backgrounds that
 * colour must also reach a ratio of 4.5 against the background.
 */
#include "ui/Contrast.h"

#include <QTest>

// Legibility of text colours, to the exact colour a background gets.
class TestContrast : public QObject
{
    Q_OBJECT
private slots:
    void ratio_data();
    void ratio();
    void darkBackground_data();
    void darkBackground();
    void readable_data();
    void readable();
};

void TestContrast::ratio_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("expected");
    // Expected ratios run from 1 for identical colours to 21 for black on white, and are given to
    // three decimals to match the 0.001 tolerance.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor(0x35, 0x35, 0x35) << QColor(0x35, 0x35, 0x35) << 1.0;
    QTest::newRow("order does not matter") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("blue on white") << QColor(0, 0, 255) << QColor(Qt::white) << 8.592;
    QTest::newRow("red on white") << QColor(255, 0, 0) << QColor(Qt::white) << 3.998;
    QTest::newRow("blue on a dark window") << QColor(0, 0, 255) << QColor(0x20, 0x20, 0x20) << 1.896;
    // Two greys one step apart still give a ratio above 1, so such small differences must not be
    // rounded away.
    QTest::newRow("dark outline on a dark window") << QColor(0x20, 0x20, 0x20) << QColor(0x1f, 0x1f, 0x1f) << 1.012;
}

void TestContrast::ratio()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, expected);
    QVERIFY2(qAbs(ui::ContrastRatio(a, b) - expected) < 0.001, qPrintable(QString::number(ui::ContrastRatio(a, b))));
}

void TestContrast::darkBackground_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("dark");
    QTest::newRow("white") << QColor(Qt::white) << false;
    QTest::newRow("light grey window") << QColor(0xef, 0xef, 0xef) << false;
    // The boundary lies between these two greys, one step apart on each channel: 0x76 still counts
    // as light and 0x75 already as dark.
    QTest::newRow("mid grey, black reads better") << QColor(0x76, 0x76, 0x76) << false;
    QTest::newRow("mid grey, white reads better") << QColor(0x75, 0x75, 0x75) << true;
    QTest::newRow("dark window") << QColor(0x35, 0x35, 0x35) << true;
    QTest::newRow("black") << QColor(Qt::black) << true;
    QTest::newRow("dark blue") << QColor(0x1e, 0x1e, 0x2e) << true;
}

void TestContrast::darkBackground()
{
    QFETCH(QColor, background);
    QTEST(ui::IsDarkBackground(background), "dark");
}

void TestContrast::readable_data()
{
    QTest::addColumn<QColor>("wanted");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("expected");
    const QColor blue(0, 0, 255), red(255, 0, 0);
    // On light windows the colours stay exactly as designed, even where red reads
    // below the guideline.
    QTest::newRow("blue on white") << blue << QColor(Qt::white) << blue;
    QTest::newRow("red on white") << red << QColor(Qt::white) << red;
    QTest::newRow("blue on light grey") << blue << QColor(0xef, 0xef, 0xef) << blue;
    QTest::newRow("blue on mid grey") << blue << QColor(0x76, 0x76, 0x76) << blue;
    // On dark ones they are lightened just far enough.
    QTest::newRow("blue on #353535") << blue << QColor(0x35, 0x35, 0x35) << QColor(146, 146, 255);
    QTest::newRow("red on #353535") << red << QColor(0x35, 0x35, 0x35) << QColor(255, 110, 110);
    QTest::newRow("blue on #202020") << blue << QColor(0x20, 0x20, 0x20) << QColor(118, 118, 255);
    QTest::newRow("red on #202020") << red << QColor(0x20, 0x20, 0x20) << QColor(255, 53, 53);
    QTest::newRow("blue on black") << blue << QColor(Qt::black) << QColor(94, 94, 255);
    // Red against black already reaches about 5.25, above 4.5, so it is returned unchanged even
    // though the background is dark.
    QTest::newRow("red on black reads as it is") << red << QColor(Qt::black) << red;
    // The lighter a dark background is, the further the colour must be lightened: on slate and on
    // 0x75 grey, blue comes out almost white.
    QTest::newRow("blue on slate") << blue << QColor(0x5a, 0x6e, 0x82) << QColor(236, 236, 255);
    QTest::newRow("blue on the darkest mid grey") << blue << QColor(0x75, 0x75, 0x75) << QColor(253, 253, 255);
}

void TestContrast::readable()
{
    QFETCH(QColor, wanted);
    QFETCH(QColor, background);
    QFETCH(QColor, expected);
    const QColor shown = ui::ReadableOn(wanted, background);
    QCOMPARE(shown, expected);
    // Only dark backgrounds are held to 4.5, because on light ones the colour comes back as
    // designed, even red on white at 3.998.
    if (ui::IsDarkBackground(background))
        QVERIFY(ui::ContrastRatio(shown, background) >= 4.5);
}

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
