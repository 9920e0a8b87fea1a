/*
 * Checks ArrangeLayout and VerticalSteps against data-driven rows. Each arrange row gives a client
 * size and the viewport, scroll maxima and bar visibility expected for the fixed chart box. The
 * two bar rectangles are not listed but derived from the viewport: one 255 thick below it and one
 * 255 thick to its right. The verticalSteps rows pin the page and arrow steps expected for a
 * vertical maximum.
 */
#include "chartviewer/ViewerLayout.h"

#include <QtTest>

using namespace chartviewer;

namespace {
// The chart box: a 477 x 722 pixel picture plus a 2-pixel border on each side.
constexpr double BoxWidth = 7215;
constexpr double BoxHeight = 10890;
} // namespace

class TestViewerLayout : public QObject
{
    Q_OBJECT

private slots:
    void arrange_data()
    {
        QTest::addColumn<double>("clientWidth");
        QTest::addColumn<double>("clientHeight");
        QTest::addColumn<double>("viewportWidth");
        QTest::addColumn<double>("viewportHeight");
        QTest::addColumn<int>("hMaximum");
        QTest::addColumn<int>("vMaximum");
        QTest::addColumn<bool>("hVisible");
        QTest::addColumn<bool>("vVisible");

        // In every row but the smallest, the client exceeds the viewport by 255 on both axes even
        // when no bar shows, and each maximum is box minus viewport: 10890 - 6660 = 4230 down and
        // 7215 - 7365 = -150 across, so only the vertical bar is visible.
        QTest::newRow("opening size") << 7620.0 << 6915.0 << 7365.0 << 6660.0 << -150 << 4230 << false << true;
        QTest::newRow("one pixel short of the chart")
            << 7620.0 << 11130.0 << 7365.0 << 10875.0 << -150 << 15 << false << true;
        QTest::newRow("exactly the chart's height")
            << 7620.0 << 11145.0 << 7365.0 << 10890.0 << -150 << 0 << false << false;
        QTest::newRow("taller than the chart")
            << 7620.0 << 12000.0 << 7365.0 << 11745.0 << -150 << -855 << false << false;
        QTest::newRow("narrower than the chart") << 7200.0 << 6915.0 << 6945.0 << 6660.0 << 270 << 4230 << true << true;
        // A client under 255 gives a viewport of zero rather than a negative one, so the maxima
        // become the whole box.
        QTest::newRow("smaller than the bars leaves an empty viewport")
            << 100.0 << 150.0 << 0.0 << 0.0 << 7215 << 10890 << true << true;
        // 10890 - 59745 = -48855 is expected to stop at -32768, the lowest 16-bit value.
        QTest::newRow("taller than a 16-bit bar can count")
            << 7620.0 << 60000.0 << 7365.0 << 59745.0 << -150 << -32768 << false << false;
    }

    void arrange()
    {
        QFETCH(double, clientWidth);
        QFETCH(double, clientHeight);
        QFETCH(double, viewportWidth);
        QFETCH(double, viewportHeight);
        QFETCH(int, hMaximum);
        QFETCH(int, vMaximum);
        QFETCH(bool, hVisible);
        QFETCH(bool, vVisible);

        const ViewerLayout l = ArrangeLayout(clientWidth, clientHeight, BoxWidth, BoxHeight);
        QCOMPARE(l.viewport, (ui::TwipsRect{0, 0, viewportWidth, viewportHeight}));
        QCOMPARE(l.hScroll, (ui::TwipsRect{0, viewportHeight, viewportWidth, 255}));
        QCOMPARE(l.vScroll, (ui::TwipsRect{viewportWidth, 0, 255, viewportHeight}));
        QCOMPARE(l.hMaximum, hMaximum);
        QCOMPARE(l.vMaximum, vMaximum);
        QCOMPARE(l.hVisible, hVisible);
        QCOMPARE(l.vVisible, vVisible);
    }

    void verticalSteps_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("arrow");

        // Page is expected as a tenth of the maximum with halves going to the even neighbour (4235
        // gives 423.5, so 424; 4225 gives 422.5, so 422), and arrow as a 25th rounded to nearest
        // (10890 gives 435.6, so 436); neither step goes below 1, even for zero or negative
        // maxima.
        QTest::newRow("opening range") << 4230 << 423 << 169;
        QTest::newRow("page half rounds up to even") << 4235 << 424 << 169;
        QTest::newRow("page half rounds down to even") << 4225 << 422 << 169;
        QTest::newRow("arrow rounds up past the half") << 10890 << 1089 << 436;
        QTest::newRow("tiny range keeps steps of one") << 4 << 1 << 1;
        QTest::newRow("zero range keeps steps of one") << 0 << 1 << 1;
        QTest::newRow("chart that fits keeps steps of one") << -150 << 1 << 1;
    }

    void verticalSteps()
    {
        QFETCH(int, maximum);
        QFETCH(int, page);
        QFETCH(int, arrow);
        QCOMPARE(VerticalSteps(maximum), (ScrollSteps{page, arrow}));
    }
};

QTEST_APPLESS_MAIN(TestViewerLayout)
#include "TestViewerLayout.moc"
