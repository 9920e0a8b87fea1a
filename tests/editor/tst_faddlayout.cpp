/*
 * Checks FAddLayout::For, which turns an outer window size in twips into the rectangles of the
 * template box, the Save and Cancel buttons, the picture and the brand label. Each row gives one
 * size and the exact rectangles expected.
 */
#include "editor/FAddLayout.h"

#include "tests/common/TwipsTesting.h"

#include <QTest>

using ui::TwipsRect;

// The editor's layout rules, as exact twips for a given outer window size.
class TestFAddLayout : public QObject
{
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
};

void TestFAddLayout::rules_data()
{
    // Outer window width and height in twips.
    QTest::addColumn<double>("W");
    QTest::addColumn<double>("H");
    QTest::addColumn<TwipsRect>("templateBox");
    QTest::addColumn<TwipsRect>("save");
    QTest::addColumn<TwipsRect>("cancel");
    QTest::addColumn<TwipsRect>("picture");
    QTest::addColumn<TwipsRect>("brand");

    // The outer size at which the template box has its designed 6855 x 3015.
    QTest::newRow("designed") << 7205.0 << 5615.0 << TwipsRect{120, 1560, 6855, 3015}
                              << TwipsRect{2102.5, 4715, 1215, 375} << TwipsRect{3602.5, 4715, 1215, 375}
                              << TwipsRect{6205, 180, 540, 450} << TwipsRect{3405, 180, 2895, 450};
    // 600 more twips each way: the box grows 600 both ways, the picture and brand move 600 right,
    // the buttons move 300 right and 600 down.
    QTest::newRow("designed + 600") << 7805.0 << 6215.0 << TwipsRect{120, 1560, 7455, 3615}
                                    << TwipsRect{2402.5, 5315, 1215, 375} << TwipsRect{3902.5, 5315, 1215, 375}
                                    << TwipsRect{6805, 180, 540, 450} << TwipsRect{4005, 180, 2895, 450};
    // Smaller than an offset: the distance is mirrored, never negative.
    QTest::newRow("2000 high, 1000 wide")
        << 1000.0 << 2000.0 << TwipsRect{120, 1560, 650, 600} << TwipsRect{1000, 1100, 1215, 375}
        << TwipsRect{500, 1100, 1215, 375} << TwipsRect{0, 180, 540, 450} << TwipsRect{2800, 180, 2895, 450};
    // The rows fit offsets from the outer size: box width W-350, height H-2600, Save y H-900. At W
    // 300 and H 500 these give -50, -2100 and -400, and they are mirrored to 50, 2100 and 400.
    QTest::newRow("tiny") << 300.0 << 500.0 << TwipsRect{120, 1560, 50, 2100} << TwipsRect{1350, 400, 1215, 375}
                          << TwipsRect{150, 400, 1215, 375} << TwipsRect{700, 180, 540, 450}
                          << TwipsRect{3500, 180, 2895, 450};
}

void TestFAddLayout::rules()
{
    QFETCH(double, W);
    QFETCH(double, H);
    const FAddLayout l = FAddLayout::For(W, H);
    QTEST(l.templateBox, "templateBox");
    QTEST(l.save, "save");
    QTEST(l.cancel, "cancel");
    QTEST(l.picture, "picture");
    QTEST(l.brand, "brand");
}

QTEST_APPLESS_MAIN(TestFAddLayout)
#include "tst_faddlayout.moc"
