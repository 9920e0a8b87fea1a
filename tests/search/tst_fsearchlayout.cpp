/*
 * Checks FSearchLayout::For against a table of outer window sizes in twips. Each row gives W and H
 * and the exact grid, description column, picture and brand that For must return, and the number
 * column must be 1000 at every size.
 */
#include "search/FSearchLayout.h"

#include "tests/common/TwipsTesting.h"

#include <QTest>

using ui::TwipsRect;

// The search dialog's layout rules, as exact twips for a given outer window size.
class TestFSearchLayout : public QObject
{
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
};

void TestFSearchLayout::rules_data()
{
    QTest::addColumn<double>("W");
    QTest::addColumn<double>("H");
    QTest::addColumn<TwipsRect>("grid");
    QTest::addColumn<double>("descriptionColumn");
    QTest::addColumn<TwipsRect>("picture");
    QTest::addColumn<TwipsRect>("brand");

    // The outer size at which the grid has its designed 7215 x 2295.
    QTest::newRow("designed") << 7565.0 << 4095.0 << TwipsRect{120, 1260, 7215, 2295} << 6115.0
                              << TwipsRect{6565, 60, 540, 450} << TwipsRect{3765, 60, 2895, 450};
    // Offsets hold one for one: the grid is W − 350 by H − 1800, the description column is the
    // grid width − 1100, the picture sits at x W − 1000 and the brand at x W − 3800, so 600 more
    // moves each by 600.
    QTest::newRow("designed + 600") << 8165.0 << 4695.0 << TwipsRect{120, 1260, 7815, 2895} << 6715.0
                                    << TwipsRect{7165, 60, 540, 450} << TwipsRect{4365, 60, 2895, 450};
    // Narrower than the offsets: sizes mirror, and the description column stops at zero.
    QTest::newRow("narrow") << 1000.0 << 1500.0 << TwipsRect{120, 1260, 650, 300} << 0.0 << TwipsRect{0, 60, 540, 450}
                            << TwipsRect{2800, 60, 2895, 450};
    // 1449 − 350 − 1100 is −1, so the description column stops at 0, and H of 1800 leaves a grid
    // height of exactly 0.
    QTest::newRow("grid just under the allowance") << 1449.0 << 1800.0 << TwipsRect{120, 1260, 1099, 0} << 0.0
                                                   << TwipsRect{449, 60, 540, 450} << TwipsRect{2351, 60, 2895, 450};
    // Only the description column rounds: 7215.5 − 1100 is 6115.5, expected as 6116, while the
    // rectangles keep the half twip.
    QTest::newRow("half twips round") << 7565.5 << 4095.0 << TwipsRect{120, 1260, 7215.5, 2295} << 6116.0
                                      << TwipsRect{6565.5, 60, 540, 450} << TwipsRect{3765.5, 60, 2895, 450};
}

void TestFSearchLayout::rules()
{
    QFETCH(double, W);
    QFETCH(double, H);
    const FSearchLayout l = FSearchLayout::For(W, H);
    QTEST(l.grid, "grid");
    QCOMPARE(l.numberColumn, 1000.0);
    QTEST(l.descriptionColumn, "descriptionColumn");
    QTEST(l.picture, "picture");
    QTEST(l.brand, "brand");
}

QTEST_APPLESS_MAIN(TestFSearchLayout)
#include "tst_fsearchlayout.moc"
