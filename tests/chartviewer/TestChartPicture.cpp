/*
 * Checks the colour chart picture by sampling pixels. One chart at density 1 and one at twice it
 * are drawn once in initTestCase and shared by every test. Swatches are laid out in a block of 36
 * rows by 6 columns, with corners at x 66 + 58c and y 2 + 20r, and in side columns at x 5 and 416
 * for rows 3 to 32. Point samples, swatch borders, label boxes and decorations are each checked
 * against fixed coordinates.
 */
#include "chartviewer/ChartPicture.h"

#include <QtTest>

using namespace chartviewer;

namespace {

// The alpha byte is masked off, so comparisons see only the colour.
QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// Pixels with a grey level under 96 count as ink in the label checks.
bool IsDark(QRgb rgb) { return qGray(rgb) < 96; }

// The text box of the label beside the swatch whose top left is (x, y).
QImage LabelBox(const QImage& image, int x, int y) { return image.copy(x + 21, y + 5, 36, 9); }

int DarkPixels(const QImage& box)
{
    int count = 0;
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            count += IsDark(box.pixel(x, y)) ? 1 : 0;
    return count;
}

// Top left corners of every swatch: the block, then the side columns.
QList<QPoint> Swatches()
{
    // 36 rows by 6 columns give 216 block swatches.
    QList<QPoint> all;
    for (int r = 0; r < 36; ++r)
        for (int c = 0; c < 6; ++c)
            all << QPoint(66 + 58 * c, 2 + 20 * r);
    // Rows 3 to 32 inclusive give 30 rows, two swatches each: 60 more, 276 in all.
    for (int row = 3; row <= 32; ++row)
        all << QPoint(5, 2 + 20 * row) << QPoint(416, 2 + 20 * row);
    return all;
}

// Darkness of the square of device pixels that one chart pixel became.
bool DarkAtScale(const QImage& image, int x, int y, int scale)
{
    // The grey levels of the scale-by-scale square are summed. It is dark when their average is
    // under 128; at scale 2 that means a sum below 512.
    int grey = 0;
    for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
            grey += qGray(image.pixel(x * scale + dx, y * scale + dy));
    return grey < 128 * scale * scale;
}

} // namespace

class TestChartPicture : public QObject
{
    Q_OBJECT

    QImage mChart;
    QImage mChart2; // for a screen of twice the density

private slots:
    // Both charts are drawn once here, so a size or ratio mismatch stops the run before any pixel
    // check reads them.
    void initTestCase()
    {
        mChart = DrawChartPicture();
        QCOMPARE(mChart.size(), QSize(477, 722));
        QCOMPARE(mChart.devicePixelRatio(), 1.0);
        mChart2 = DrawChartPicture(2.0);
        QCOMPARE(mChart2.size(), QSize(954, 1444));
        QCOMPARE(mChart2.devicePixelRatio(), 2.0);
        QCOMPARE(mChart2.deviceIndependentSize(), QSizeF(477, 722));
    }

    void scaleForDensity_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("scale");
        // The rows show the ratio rounded up to a whole scale, never below 1: 0.75 gives 1, 1.25
        // gives 2, 2.5 gives 3.
        QTest::newRow("1x") << qreal(1.0) << 1;
        QTest::newRow("below 1x") << qreal(0.75) << 1;
        QTest::newRow("1.25x draws 2x") << qreal(1.25) << 2;
        QTest::newRow("1.5x draws 2x") << qreal(1.5) << 2;
        QTest::newRow("2x") << qreal(2.0) << 2;
        QTest::newRow("2.5x draws 3x") << qreal(2.5) << 3;
        QTest::newRow("3x") << qreal(3.0) << 3;
    }

    void scaleForDensity()
    {
        QFETCH(qreal, ratio);
        QFETCH(int, scale);
        QCOMPARE(ChartScale(ratio), scale);
        // Only the scale-3 rows draw a chart of their own. Their frame pixel (64, 360) is sampled
        // at (194, 1082), inside its 3 by 3 block.
        if (scale == 3) {
            const QImage chart = DrawChartPicture(ratio);
            QCOMPARE(chart.size(), QSize(477, 722) * 3);
            QCOMPARE(chart.pixel(64 * 3 + 2, 360 * 3 + 2) & 0xFFFFFF, QRgb(0x0000FF)); // the frame
        }
    }

    void samples_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QRgb>("rgb");

        // The blue frame around the central block, and the white just outside it.
        QTest::newRow("frame left top") << 64 << 0 << QRgb(0x0000FF);
        QTest::newRow("frame left middle") << 64 << 360 << QRgb(0x0000FF);
        QTest::newRow("frame left bottom") << 64 << 721 << QRgb(0x0000FF);
        QTest::newRow("frame right top") << 414 << 0 << QRgb(0x0000FF);
        QTest::newRow("frame right bottom") << 414 << 721 << QRgb(0x0000FF);
        QTest::newRow("frame top between") << 200 << 0 << QRgb(0x0000FF);
        QTest::newRow("frame bottom between") << 300 << 721 << QRgb(0x0000FF);
        QTest::newRow("outside frame left") << 63 << 360 << QRgb(0xFFFFFF);
        QTest::newRow("outside frame right") << 415 << 360 << QRgb(0xFFFFFF);
        QTest::newRow("inside frame below top") << 200 << 1 << QRgb(0xFFFFFF);
        QTest::newRow("inside frame above bottom") << 200 << 720 << QRgb(0xFFFFFF);
        // White background between the pieces.
        QTest::newRow("corner top left") << 0 << 0 << QRgb(0xFFFFFF);
        QTest::newRow("corner bottom right") << 476 << 721 << QRgb(0xFFFFFF);
        QTest::newRow("between block rows") << 100 << 20 << QRgb(0xFFFFFF);
        QTest::newRow("above the left column") << 20 << 58 << QRgb(0xFFFFFF);
        QTest::newRow("under the caption") << 440 << 58 << QRgb(0xFFFFFF);

        // Swatch centres across the block: red by row group, green by column, blue by row.
        const int firstRow[] = {0xFFFFFF, 0xFFCCFF, 0xFF99FF, 0xFF66FF, 0xFF33FF, 0xFF00FF};
        const int lastRow[] = {0x00FF00, 0x00CC00, 0x009900, 0x006600, 0x003300, 0x000000};
        for (int c = 0; c < 6; ++c) {
            // Centres lie 9 pixels into a swatch. The last row is row 35, whose corner is at y 2 +
            // 20 × 35 = 702.
            QTest::addRow("first row col %d", c) << 66 + 58 * c + 9 << 11 << QRgb(firstRow[c]);
            QTest::addRow("last row col %d", c) << 66 + 58 * c + 9 << 702 + 9 << QRgb(lastRow[c]);
        }
        // Red falls by 0x33 per group of six rows, green by 0x33 per column, blue by 0x33 per row
        // within a group. Row 13 is in group 2 (red 0x99), column 3 gives green 0x66, and 13 mod 6
        // = 1 gives blue 0xCC.
        QTest::newRow("row 13 col 3") << 66 + 174 + 9 << 2 + 260 + 9 << QRgb(0x9966CC);
        QTest::newRow("row 6 col 0") << 66 + 9 << 122 + 9 << QRgb(0xCCFFFF);

        // Side columns, rows 3 to 32: greys then reds on the left, greens then blues on the right.
        QTest::newRow("left first grey") << 14 << 71 << QRgb(0xEEEEEE);
        QTest::newRow("left last grey") << 14 << 2 + 20 * 17 + 9 << QRgb(0x000000);
        QTest::newRow("left first red") << 14 << 2 + 20 * 18 + 9 << QRgb(0xFF0000);
        QTest::newRow("left last red") << 14 << 651 << QRgb(0x110000);
        QTest::newRow("right first green") << 425 << 71 << QRgb(0x00FF00);
        QTest::newRow("right last green") << 425 << 2 + 20 * 17 + 9 << QRgb(0x001100);
        QTest::newRow("right first blue") << 425 << 2 + 20 * 18 + 9 << QRgb(0x0000FF);
        QTest::newRow("right last blue") << 425 << 651 << QRgb(0x000011);
        // Row 2 and row 33 sit just outside the side columns, so they are white.
        QTest::newRow("no left swatch on row 2") << 14 << 51 << QRgb(0xFFFFFF);
        QTest::newRow("no right swatch on row 33") << 425 << 2 + 20 * 33 + 9 << QRgb(0xFFFFFF);

        QTest::newRow("arrow shaft") << 440 << 6 << QRgb(0x0000FF);
        QTest::newRow("arrow tip") << 418 << 6 << QRgb(0x0000FF);
    }

    void samples()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QRgb, rgb);
        QCOMPARE(Pixel(mChart, x, y), rgb);
    }

    void samplesAtTwice_data() { samples_data(); }

    // The same colours where the twice as dense chart has them: every device
    // pixel of the chart pixel.
    void samplesAtTwice()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QRgb, rgb);
        if (QByteArray(QTest::currentDataTag()) == "arrow tip")
            QSKIP("the arrow head's sides are smooth at this density");
        // All four device pixels of the chart pixel must carry the colour.
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                QCOMPARE(Pixel(mChart2, 2 * x + dx, 2 * y + dy), rgb);
    }

    // The twice as dense labels are drawn anew (strokes, not doubled pixels),
    // yet ink the same pixels as the designed digits, for every label.
    void labelsAtTwiceMatchTheDigits()
    {
        int differing = 0;
        QString first;
        // Compared per pixel is the area 21 to 55 right of the swatch corner and 5 to 11 below it.
        for (const QPoint& swatch : Swatches())
            for (int y = swatch.y() + 5; y < swatch.y() + 12; ++y)
                for (int x = swatch.x() + 21; x < swatch.x() + 56; ++x)
                    if (IsDark(Pixel(mChart, x, y)) != DarkAtScale(mChart2, x, y, 2)) {
                        // Every difference is counted, but only the first position is reported.
                        if (differing++ == 0)
                            first = QStringLiteral("%1,%2").arg(x).arg(y);
                    }
        QVERIFY2(differing == 0, qPrintable(QString::number(differing) + " pixels differ, first at " + first));
    }

    void swatchBorders_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QRgb>("rgb");

        QTest::newRow("white block corner") << 66 << 2 << QRgb(0xFFFFFF);
        QTest::newRow("block middle") << 66 + 58 * 3 << 2 + 20 * 13 << QRgb(0x9966CC);
        QTest::newRow("left grey") << 5 << 62 << QRgb(0xEEEEEE);
        QTest::newRow("right last blue") << 416 << 642 << QRgb(0x000011);
    }

    // An 18 x 18 black square whose inner 16 x 16 is the colour, white around it.
    void swatchBorders()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QRgb, rgb);
        // Each side of the 18-pixel square is checked: the top at y, the bottom at y + 17, the
        // left at x, the right at x + 17.
        for (int i = 0; i < 18; ++i) {
            QCOMPARE(Pixel(mChart, x + i, y), QRgb(0));
            QCOMPARE(Pixel(mChart, x + i, y + 17), QRgb(0));
            QCOMPARE(Pixel(mChart, x, y + i), QRgb(0));
            QCOMPARE(Pixel(mChart, x + 17, y + i), QRgb(0));
        }
        QCOMPARE(Pixel(mChart, x + 1, y + 1), rgb);
        QCOMPARE(Pixel(mChart, x + 16, y + 16), rgb);
        // One past the border on the right and below must be white.
        QCOMPARE(Pixel(mChart, x + 18, y + 9), QRgb(0xFFFFFF));
        QCOMPARE(Pixel(mChart, x + 9, y + 18), QRgb(0xFFFFFF));
    }

    void labels_data()
    {
        QTest::addColumn<QPoint>("swatch");
        QTest::addColumn<QPoint>("sameCode");
        QTest::addColumn<QPoint>("otherCode");

        // 00FF00 is column 0 of block row 35 and row 3 of the green column (y 62 = 2 + 20 × 3).
        // Column 1 of that row holds 00CC00.
        QTest::newRow("00FF00 in the block and the green column")
            << QPoint(66, 702) << QPoint(416, 62) << QPoint(66 + 58, 702);
        // Block column 5 of row 35 and grey row 17 are both black. Grey row 16 is 0x111111.
        QTest::newRow("000000 in the block and the grey column")
            << QPoint(66 + 58 * 5, 702) << QPoint(5, 2 + 20 * 17) << QPoint(5, 2 + 20 * 16);
    }

    // The label is the code itself: one code drawn twice looks the same, another code does not.
    void labels()
    {
        QFETCH(QPoint, swatch);
        QFETCH(QPoint, sameCode);
        QFETCH(QPoint, otherCode);
        const QImage label = LabelBox(mChart, swatch.x(), swatch.y());
        // At least 40 ink pixels are required, so two empty boxes cannot pass as equal labels.
        QVERIFY2(DarkPixels(label) >= 40, "no label text beside the swatch");
        // QImage equality compares pixels, so the same code must be drawn pixel for pixel alike.
        QCOMPARE(LabelBox(mChart, sameCode.x(), sameCode.y()), label);
        QVERIFY(LabelBox(mChart, otherCode.x(), otherCode.y()) != label);
        // The text stays in its box: the gap after the swatch is clear.
        for (int y = swatch.y(); y < swatch.y() + 18; ++y)
            QCOMPARE(Pixel(mChart, swatch.x() + 19, y), QRgb(0xFFFFFF));
    }

    void decorations_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<int>("minimumNonWhite");

        QTest::newRow("emblem top left") << QRect(12, 11, 40, 40) << 600;
        QTest::newRow("emblem bottom left") << QRect(12, 672, 40, 40) << 600;
        QTest::newRow("emblem bottom right") << QRect(421, 672, 40, 40) << 600;
        QTest::newRow("caption") << QRect(419, 12, 56, 42) << 100;
    }

    void decorations()
    {
        QFETCH(QRect, area);
        QFETCH(int, minimumNonWhite);
        int nonWhite = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                nonWhite += Pixel(mChart, x, y) != 0xFFFFFF ? 1 : 0;
        // The count of non-white pixels is printed when it falls short.
        QVERIFY2(nonWhite >= minimumNonWhite, qPrintable(QString::number(nonWhite)));
        // Nothing spills past the area's edge onto the surrounding white.
        QCOMPARE(Pixel(mChart, area.right() + 1 < 477 ? area.right() + 1 : area.left() - 1, area.center().y()),
                 QRgb(0xFFFFFF));
    }
};

QTEST_MAIN(TestChartPicture)
#include "TestChartPicture.moc"
