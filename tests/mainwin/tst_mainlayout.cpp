/*
 * Qt Test cases, run without an application object, for ArrangeMainLayout. It computes the main
 * window's control rectangles in twips from a window width and height, starting from an earlier
 * layout. In the data rows, template text width is w minus 50, grid width is w minus 100 and
 * column2 is w minus 1205. The url and host boxes stay centred, and heights and tops follow h. The
 * last test checks that sizes failing the rules keep all or part of the earlier layout.
 */
#include "mainwin/MainLayout.h"
#include "tests/common/TwipsTesting.h"

#include <QTest>

// Layout of the main window in twips, case by case.
class TestMainLayout : public QObject
{
    Q_OBJECT
private slots:
    void arrange_data();
    void arrange();
    void failingRulesKeepEarlierLayout();
};

void TestMainLayout::arrange_data()
{
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("descriptionWidth");
    QTest::addColumn<ui::TwipsRect>("templateText");
    QTest::addColumn<ui::TwipsRect>("grid");
    QTest::addColumn<double>("column2");
    QTest::addColumn<ui::TwipsRect>("url");
    QTest::addColumn<ui::TwipsRect>("host");

    // The grid reports 8825 twips as 588 whole pixels, 8820 twips.
    QTest::newRow("designed") << 8925.0 << 6045.0 << 6315.0 << ui::TwipsRect{60, 960, 8875, 2245}
                              << ui::TwipsRect{60, 3295, 8825, 2270} << 7720.0 << ui::TwipsRect{3555, 5595, 1815, 195}
                              << ui::TwipsRect{3675, 5815, 1575, 195};
    QTest::newRow("600 wider") << 9525.0 << 6045.0 << 6915.0 << ui::TwipsRect{60, 960, 9475, 2245}
                               << ui::TwipsRect{60, 3295, 9425, 2270} << 8320.0 << ui::TwipsRect{3855, 5595, 1815, 195}
                               << ui::TwipsRect{3975, 5815, 1575, 195};
    QTest::newRow("600 taller") << 8925.0 << 6645.0 << 6315.0 << ui::TwipsRect{60, 960, 8875, 2845}
                                << ui::TwipsRect{60, 3895, 8825, 2270} << 7720.0 << ui::TwipsRect{3555, 6195, 1815, 195}
                                << ui::TwipsRect{3675, 6415, 1575, 195};
    // Rule 1 gives the description 0, the last rule 90.
    QTest::newRow("width 2700") << 2700.0 << 3800.0 << 90.0 << ui::TwipsRect{60, 960, 2650, 0}
                                << ui::TwipsRect{60, 1050, 2600, 2270} << 1495.0
                                << ui::TwipsRect{442.5, 3350, 1815, 195} << ui::TwipsRect{562.5, 3570, 1575, 195};
}

void TestMainLayout::arrange()
{
    QFETCH(double, w);
    QFETCH(double, h);
    // Every row starts from the designed layout, so no row depends on the one before it.
    const MainLayout l = ArrangeMainLayout(w, h, DesignedMainLayout());
    QTEST(l.description.width, "descriptionWidth");
    // The description's left edge and column1 do not move in any of the rows.
    QCOMPARE(l.description.left, 2580.0);
    QTEST(l.templateText, "templateText");
    QTEST(l.grid, "grid");
    QCOMPARE(l.column1, 1000.0);
    QTEST(l.column2, "column2");
    QTEST(l.url, "url");
    QTEST(l.host, "host");
}

void TestMainLayout::failingRulesKeepEarlierLayout()
{
    // The reference layout, at the designed size.
    const MainLayout before = ArrangeMainLayout(8925, 6045, DesignedMainLayout());

    // Too narrow (a minimised window too): nothing changes.
    QCOMPARE(ArrangeMainLayout(2699, 6045, before), before);
    QCOMPARE(ArrangeMainLayout(0, 0, before), before);

    // Too low: only the description and the template text take the new width.
    const MainLayout low = ArrangeMainLayout(5000, 3000, before);
    QCOMPARE(low.description.width, 2300.0);
    // 5000 minus 50, the same margin as 8925 giving 8875.
    QCOMPARE(low.templateText.width, 4950.0);
    QCOMPARE(low.templateText.height, before.templateText.height);
    QCOMPARE(low.grid, before.grid);
    QCOMPARE(low.column2, before.column2);
    QCOMPARE(low.url, before.url);
    QCOMPARE(low.host, before.host);
}

QTEST_APPLESS_MAIN(TestMainLayout)
#include "tst_mainlayout.moc"
