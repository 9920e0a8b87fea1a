#include "chartviewer/FHexChart.h"

#include "chartviewer/ChartPicture.h"
#include "chartviewer/WindowSystem.h"
#include "ui/Twips.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QScreen>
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

QAccessibleInterface* Iface(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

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

    // From the keyboard the viewport scrolls as its vertical bar would: arrow step
    // 169, page step 423, range 0 to 4230. The horizontal bar is hidden at the
    // opening width, so Left and Right do nothing.
    void keysScroll_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("position");
        QTest::newRow("down") << 0 << int(Qt::Key_Down) << 169;
        QTest::newRow("up") << 1000 << int(Qt::Key_Up) << 831;
        QTest::newRow("page down") << 0 << int(Qt::Key_PageDown) << 423;
        QTest::newRow("page up") << 1000 << int(Qt::Key_PageUp) << 577;
        QTest::newRow("home") << 1000 << int(Qt::Key_Home) << 0;
        QTest::newRow("end") << 0 << int(Qt::Key_End) << 4230;
        QTest::newRow("right, no horizontal bar") << 1000 << int(Qt::Key_Right) << 1000;
        QTest::newRow("a letter") << 1000 << int(Qt::Key_A) << 1000;
    }
    void keysScroll()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, position);
        mV->setValue(start);
        QTest::keyClick(mWindow->findChild<QFrame*>("Picture1"), Qt::Key(key));
        QCOMPARE(mV->value(), position);
        QCOMPARE(ChartPosition(*mWindow), Expected(0, -position));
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
            QWheelEvent wheel(at, chart->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase,
                              false);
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

        QTest::newRow("shorter keeps the position, chart back at top") << 1000 << 6000.0 << 5145 << true << 1000 << 0.0;
        QTest::newRow("taller keeps a position under the new maximum") << 1000 << 9000.0 << 2145 << true << 1000 << 0.0;
        QTest::newRow("taller pulls the position down and moves the chart")
            << 4230 << 9000.0 << 2145 << true << 2145 << -2145.0;
        QTest::newRow("taller than the chart hides the bar at 0") << 4230 << 11250.0 << 0 << false << 0 << 0.0;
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

    // What a screen reader is told: a window holding a grouping (the viewport)
    // around the chart picture, then the bars and the box.
    void accessibleRoles()
    {
        QAccessibleInterface* window = Iface(mWindow.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Hex Pigmora"));
        QAccessibleInterface* viewport = Iface(mWindow->findChild<QFrame*>("Picture1"));
        QCOMPARE(viewport->role(), QAccessible::Grouping);
        QCOMPARE(viewport->text(QAccessible::Name), QStringLiteral("Colour chart viewport"));
        QCOMPARE(viewport->parent()->object(), mWindow.get());
        QVERIFY(window->indexOfChild(viewport) >= 0);
        QCOMPARE(Iface(mV)->role(), QAccessible::ScrollBar);
        QCOMPARE(Iface(mCheck)->role(), QAccessible::CheckBox);
        QCOMPARE(Iface(mCheck)->text(QAccessible::Name), QStringLiteral("Keep on Top of other windows"));
    }

    // The chart is drawn for the screen's density (the tests run once more at
    // twice it) and keeps its size in the window's pixels.
    void chartMatchesTheScreen()
    {
        auto* chart = mWindow->findChild<QLabel*>("Picture2");
        const int scale = chartviewer::ChartScale(mWindow->devicePixelRatioF());
        QCOMPARE(chart->pixmap().devicePixelRatio(), qreal(scale));
        QCOMPARE(chart->pixmap().size(), QSize(477, 722) * scale);
        QCOMPARE(chart->size(), QSize(481, 726));
        QCOMPARE(chart->contentsRect().size(), QSize(477, 722));
    }

    // The width is held while the window is normal; maximised it is the window
    // system's, and the viewport fills it; restored, the width is held again.
    void maximisedWindowIsLeftAlone()
    {
        mV->setValue(1000);
        // Wider or narrower than the held width, as the screen is (the test
        // screen is 800 pixels wide, and half that at twice the density).
        const QSize screen = mWindow->screen()->availableGeometry().size();
        QVERIFY(screen.width() != mWindow->frameGeometry().width());
        const int held = mWindow->width();
        QCOMPARE(mWindow->minimumWidth(), held);
        QCOMPARE(mWindow->maximumWidth(), held);
        mWindow->setWindowState(Qt::WindowMaximized);
        QTRY_COMPARE(mWindow->frameGeometry().size(), screen);
        // The window system is told any width will do; held at 508 pixels it
        // would keep that width over a maximised height.
        QCOMPARE(mWindow->minimumWidth(), 0);
        QCOMPARE(mWindow->maximumWidth(), QWIDGETSIZE_MAX);
        const double width = ui::ClientWidthTwips(mWindow.get());
        const double height = ui::ClientHeightTwips(mWindow.get());
        QCOMPARE(ui::GeometryTwips(mWindow->findChild<QFrame*>("Picture1")),
                 (TwipsRect{0, 0, width - 255, height - 255}));
        QCOMPARE(mH->isVisible(), width - 255 < 7215);
        QCOMPARE(ChartPosition(*mWindow), Expected(0, 0)); // a size change shows the top left again
        QCOMPARE(ui::GeometryTwips(mCheck), (TwipsRect{2520, 6660, 2775, 255}));

        mWindow->setWindowState(Qt::WindowNoState);
        QTRY_COMPARE(ui::ClientWidthTwips(mWindow.get()), 7620.0);
        QCOMPARE(mWindow->minimumWidth(), held);
        QCOMPARE(mWindow->maximumWidth(), held);
        ui::ResizeClientTwips(mWindow.get(), 9000, 8010);
        QTRY_COMPARE(ui::ClientHeightTwips(mWindow.get()), 8010.0);
        QCOMPARE(ui::ClientWidthTwips(mWindow.get()), 7620.0);
        QCOMPARE(ui::GeometryTwips(mWindow->findChild<QFrame*>("Picture1")).width, 7365.0);
    }

    // Some window systems report the restored state before the restored size:
    // the width is held once the old size is back, and never forced on the
    // maximised size meanwhile (which would keep the maximised height).
    void restoredStateBeforeRestoredSize()
    {
        const int held = mWindow->width();
        const int heldHeight = mWindow->height();
        mWindow->overrideWindowState(Qt::WindowMaximized);
        QWindowStateChangeEvent toMaximised(Qt::WindowNoState);
        QApplication::sendEvent(mWindow.get(), &toMaximised);
        QCOMPARE(mWindow->maximumWidth(), QWIDGETSIZE_MAX);
        mWindow->resize(held + 200, heldHeight + 100); // the window system's maximised size

        mWindow->overrideWindowState(Qt::WindowNoState);
        QWindowStateChangeEvent toNormal(Qt::WindowMaximized);
        QApplication::sendEvent(mWindow.get(), &toNormal);
        QCOMPARE(mWindow->size(), QSize(held + 200, heldHeight + 100));
        QCOMPARE(mWindow->maximumWidth(), QWIDGETSIZE_MAX);

        mWindow->resize(held, heldHeight); // the window system puts the old size back
        QTRY_COMPARE(mWindow->size(), QSize(held, heldHeight));
        QCOMPARE(mWindow->minimumWidth(), held);
        QCOMPARE(mWindow->maximumWidth(), held);
    }

    // A native Wayland window cannot keep itself on top: the box says where the
    // desktop does it instead, and cannot be ticked.
    void stayOnTopWhereTheDesktopForbidsIt()
    {
        QVERIFY(mCheck->isEnabled()); // here it can
        QVERIFY(mCheck->toolTip().isEmpty());
        mWindow->OfferStayOnTop(false);
        QVERIFY(!mCheck->isEnabled());
        QCOMPARE(mCheck->toolTip(), chartviewer::KeepOnTopElsewhereTip());
        QVERIFY(mCheck->toolTip().contains(QStringLiteral("window menu")));
        QCOMPARE(Iface(mCheck)->text(QAccessible::Description), mCheck->toolTip());
        QTest::mouseClick(mCheck, Qt::LeftButton, {}, QPoint(8, mCheck->height() / 2));
        QVERIFY(!mCheck->isChecked());
        QVERIFY(!(mWindow->windowFlags() & Qt::WindowStaysOnTopHint));
        mWindow->OfferStayOnTop(true);
        QVERIFY(mCheck->isEnabled());
        QVERIFY(mCheck->toolTip().isEmpty());
    }
};

QTEST_MAIN(TestFHexChart)
#include "TestFHexChart.moc"
