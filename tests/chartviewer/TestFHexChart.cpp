#include "FHexChart.h"

#include "Twips.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QScrollBar>
#include <QWindow>
#include <QtTest>
#include <memory>

using ui::TwipsRect;

namespace {

// Chart box top left inside the viewport, in twips as the window placed it.
QPointF ChartPosition(const FHexChart& w)
{
    const TwipsRect r = ui::GeometryTwips(w.findChild<QLabel*>("Picture2"));
    return {r.left, r.top};
}

QPointF Expected(double left, double top) { return {ui::Reported(left), ui::Reported(top)}; }

} // namespace

class TestFHexChart : public QObject
{
    Q_OBJECT

    std::unique_ptr<FHexChart> mWindow;
    QScrollBar* mV = nullptr;
    QScrollBar* mH = nullptr;
    QCheckBox* mCheck = nullptr;

private slots:
    void init()
    {
        mWindow = std::make_unique<FHexChart>();
        mWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
        mV = mWindow->findChild<QScrollBar*>("VScroll1");
        mH = mWindow->findChild<QScrollBar*>("HScroll1");
        mCheck = mWindow->findChild<QCheckBox*>("chkStayOnTop");
        QVERIFY(mV && mH && mCheck);
    }

    void cleanup() { mWindow.reset(); }

    void opening()
    {
        QCOMPARE(mWindow->windowTitle(), QStringLiteral("Hex Pigmora"));
        QCOMPARE(ui::ClientWidthTwips(mWindow.get()), 7620.0);
        QCOMPARE(ui::ClientHeightTwips(mWindow.get()), 6915.0);

        QCOMPARE(ui::GeometryTwips(mWindow->findChild<QFrame*>("Picture1")), (TwipsRect{0, 0, 7365, 6660}));
        QCOMPARE(ui::GeometryTwips(mWindow->findChild<QLabel*>("Picture2")), (TwipsRect{0, 0, 7215, 10890}));

        QVERIFY(mV->isVisible());
        QCOMPARE(ui::GeometryTwips(mV), (TwipsRect{7365, 0, 255, 6660}));
        QCOMPARE(mV->minimum(), 0);
        QCOMPARE(mV->maximum(), 4230);
        QCOMPARE(mV->pageStep(), 423);
        QCOMPARE(mV->singleStep(), 169);
        QCOMPARE(mV->value(), 0);

        // The whole width fits: the bar stays hidden at 0 with the standard steps.
        QVERIFY(!mH->isVisible());
        QCOMPARE(mH->maximum(), 0);
        QCOMPARE(mH->value(), 0);
        QCOMPARE(mH->pageStep(), 1);
        QCOMPARE(mH->singleStep(), 1);

        QVERIFY(mCheck->isVisible());
        QVERIFY(!mCheck->isChecked());
        QCOMPARE(mCheck->text(), QStringLiteral("Keep on Top of other windows"));
        QCOMPARE(ui::GeometryTwips(mCheck), (TwipsRect{2520, 6660, 2775, 255}));
        QVERIFY(!(mWindow->windowFlags() & Qt::WindowStaysOnTopHint));
    }

    void tabOrder()
    {
        QStringList order;
        QWidget* w = mWindow->findChild<QWidget*>("Picture1");
        for (int i = 0; i < 5; ++i) {
            order << w->objectName();
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus));
        }
        QCOMPARE(order, (QStringList{"Picture1", "Picture2", "VScroll1", "HScroll1", "chkStayOnTop"}));
    }

    void scrolling_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("position");

        QTest::newRow("position set") << "value 1000" << 1000;
        QTest::newRow("to the end") << "value 4230" << 4230;
        QTest::newRow("arrow click") << "arrow" << 169;
        QTest::newRow("click beside the thumb") << "page" << 423;
        QTest::newRow("Page Down on the viewport") << "key" << 423;
        QTest::newRow("dragged thumb released") << "drag" << 2000;
        // A notch scrolls three arrow steps, but never more than a page.
        QTest::newRow("wheel over the chart") << "wheel" << 423;
    }

    // The chart box's top is minus the bar's position.
    void scrolling()
    {
        QFETCH(QString, how);
        QFETCH(int, position);
        if (how.startsWith("value"))
            mV->setValue(position);
        else if (how == "arrow")
            mV->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        else if (how == "page")
            mV->triggerAction(QAbstractSlider::SliderPageStepAdd);
        else if (how == "key")
            QTest::keyClick(mWindow->findChild<QFrame*>("Picture1"), Qt::Key_PageDown);
        else if (how == "wheel") {
            QWidget* chart = mWindow->findChild<QLabel*>("Picture2");
            const QPointF at(20, 20);
            QWheelEvent wheel(at, chart->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QCOMPARE(QApplication::wheelScrollLines(), 3);
            QApplication::sendEvent(chart, &wheel);
        } else if (how == "drag") {
            mV->setSliderDown(true);
            mV->setSliderPosition(position);
            QCOMPARE(ChartPosition(*mWindow), Expected(0, 0)); // not while the thumb is held
            mV->setSliderDown(false);
        }
        QCOMPARE(mV->value(), position);
        QCOMPARE(ChartPosition(*mWindow), Expected(0, -position));
    }

    void sizeChange_data()
    {
        QTest::addColumn<int>("scrolledTo");
        QTest::addColumn<double>("clientHeight");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("barVisible");
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("chartTop");

        QTest::newRow("shorter keeps the position, chart back at top")
            << 1000 << 6000.0 << 5145 << true << 1000 << 0.0;
        QTest::newRow("taller keeps a position under the new maximum")
            << 1000 << 9000.0 << 2145 << true << 1000 << 0.0;
        QTest::newRow("taller pulls the position down and moves the chart")
            << 4230 << 9000.0 << 2145 << true << 2145 << -2145.0;
        QTest::newRow("taller than the chart hides the bar at 0")
            << 4230 << 11250.0 << 0 << false << 0 << 0.0;
    }

    void sizeChange()
    {
        QFETCH(int, scrolledTo);
        QFETCH(double, clientHeight);
        QFETCH(int, maximum);
        QFETCH(bool, barVisible);
        QFETCH(int, position);
        QFETCH(double, chartTop);

        mV->setValue(scrolledTo);
        ui::ResizeClientTwips(mWindow.get(), 7620, clientHeight);
        QTRY_COMPARE(ui::ClientHeightTwips(mWindow.get()), clientHeight);

        QCOMPARE(ui::GeometryTwips(mWindow->findChild<QFrame*>("Picture1")),
                 (TwipsRect{0, 0, 7365, clientHeight - 255}));
        QCOMPARE(mV->maximum(), maximum);
        QCOMPARE(mV->isVisible(), barVisible);
        QCOMPARE(mV->value(), position);
        QCOMPARE(ChartPosition(*mWindow), Expected(0, chartTop));
        // Steps belong to the opening size, and the check box never moves.
        QCOMPARE(mV->pageStep(), 423);
        QCOMPARE(mV->singleStep(), 169);
        QCOMPARE(ui::GeometryTwips(mCheck), (TwipsRect{2520, 6660, 2775, 255}));
        QVERIFY(mCheck->isVisible());
    }

    void widthHeld_data()
    {
        QTest::addColumn<double>("attemptedWidth");
        QTest::newRow("wider") << 9000.0;
        QTest::newRow("narrower") << 6000.0;
    }

    void widthHeld()
    {
        QFETCH(double, attemptedWidth);
        ui::ResizeClientTwips(mWindow.get(), attemptedWidth, 8010);
        QTRY_COMPARE(ui::ClientHeightTwips(mWindow.get()), 8010.0);
        QCOMPARE(ui::ClientWidthTwips(mWindow.get()), 7620.0);
        QVERIFY(!mH->isVisible());
        QCOMPARE(ui::GeometryTwips(mWindow->findChild<QFrame*>("Picture1")).width, 7365.0);
    }

    // Into the always-on-top band and out again, with the window left where it was.
    void stayOnTop()
    {
        mV->setValue(1000);
        const QRect before = mWindow->geometry();
        const QPointF chart = ChartPosition(*mWindow);

        for (bool ticked : {true, false}) {
            QTest::mouseClick(mCheck, Qt::LeftButton, {}, QPoint(8, mCheck->height() / 2));
            QCOMPARE(mCheck->isChecked(), ticked);
            QCOMPARE(bool(mWindow->windowFlags() & Qt::WindowStaysOnTopHint), ticked);
            QCOMPARE(bool(mWindow->windowHandle()->flags() & Qt::WindowStaysOnTopHint), ticked);
            QVERIFY(mWindow->isVisible());
            QCOMPARE(mWindow->geometry(), before);
            QCOMPARE(ChartPosition(*mWindow), chart);
            QCOMPARE(mV->value(), 1000);
        }
    }
};

QTEST_MAIN(TestFHexChart)
#include "TestFHexChart.moc"
