#include "chartviewer/FHexChart.h"

#include "chartviewer/ChartPicture.h"
#include "chartviewer/ViewerLayout.h"
#include "chartviewer/WindowSystem.h"
#include "ui/AccessibleRoles.h"
#include "ui/Guarded.h"
#include "ui/OleColor.h"
#include "ui/Twips.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>

using namespace chartviewer;

namespace {

constexpr int ChartBorder = 2; // pixels, each side of the chart box and the viewport

} // namespace

FHexChart::FHexChart(QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FHexChart"));
    setWindowTitle(QStringLiteral("Hex Pigmora"));
    setAccessibleName(windowTitle());
    ui::SetAccessibleRole(this, QAccessible::Window);

    const QImage chart = DrawChartPicture();
    setWindowIcon(
        QIcon::fromTheme(QGuiApplication::desktopFileName(), QIcon(QPixmap::fromImage(chart.copy(12, 11, 40, 40)))));

    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAccessibleName(QStringLiteral("Colour chart viewport"));
    // A frame would be announced as a window frame; it groups the chart it scrolls.
    ui::SetAccessibleRole(Picture1, QAccessible::Grouping);
    Picture1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Picture1->setLineWidth(ChartBorder);
    Picture1->setAutoFillBackground(true);
    ui::SetColor(Picture1, QPalette::Window, ui::SysButtonFace);
    Picture1->setFocusPolicy(Qt::StrongFocus);

    mViewportInside = new QWidget(Picture1);
    mViewportInside->setObjectName(QStringLiteral("Picture1Inside"));

    Picture2 = new QLabel(mViewportInside);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setAccessibleName(QStringLiteral("Colour chart"));
    Picture2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Picture2->setLineWidth(ChartBorder);
    // Shown at its size in the window's pixels; on a screen whose density is no
    // whole number the sharper picture is scaled down smoothly.
    Picture2->setScaledContents(true);
    Picture2->setFixedSize(ChartWidth + 2 * ChartBorder, ChartHeight + 2 * ChartBorder);
    Picture2->setFocusPolicy(Qt::StrongFocus);
    ShowChart();

    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setAccessibleName(QStringLiteral("Scroll the chart up and down"));
    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setAccessibleName(QStringLiteral("Scroll the chart left and right"));
    for (QScrollBar* bar : {VScroll1, HScroll1}) {
        bar->setRange(0, 0);
        bar->setSingleStep(1);
        bar->setPageStep(1);
        // The chart follows a released thumb, not a dragged one.
        bar->setTracking(false);
        bar->setFocusPolicy(Qt::StrongFocus);
    }

    chkStayOnTop = new QCheckBox(QStringLiteral("Keep on Top of other windows"), this);
    chkStayOnTop->setObjectName(QStringLiteral("chkStayOnTop"));
    chkStayOnTop->setAccessibleName(chkStayOnTop->text());
    ui::SetGeometryTwips(chkStayOnTop, StayOnTopRect);
    // Its place is fixed, so the caption must fit it in whatever font the desktop uses.
    QFont captionFont = chkStayOnTop->font();
    const int besideText =
        chkStayOnTop->sizeHint().width() - chkStayOnTop->fontMetrics().horizontalAdvance(chkStayOnTop->text());
    while (besideText + QFontMetrics(captionFont).horizontalAdvance(chkStayOnTop->text()) > chkStayOnTop->width()
           && captionFont.pointSizeF() > 6)
        captionFont.setPointSizeF(captionFont.pointSizeF() - 0.5);
    chkStayOnTop->setFont(captionFont);
    // Over the viewport where a taller window makes them overlap, so it can always be cleared.
    chkStayOnTop->raise();
    OfferStayOnTop(CanKeepOnTop(QGuiApplication::platformName()));

    setTabOrder(Picture1, Picture2);
    setTabOrder(Picture2, VScroll1);
    setTabOrder(VScroll1, HScroll1);
    setTabOrder(HScroll1, chkStayOnTop);

    connect(VScroll1, &QScrollBar::valueChanged, this,
            [this](int position) { ui::Guarded(this, [&] { MoveChart(mChartLeft, -position); }); });
    connect(HScroll1, &QScrollBar::valueChanged, this,
            [this](int position) { ui::Guarded(this, [&] { MoveChart(-position, mChartTop); }); });
    connect(chkStayOnTop, &QCheckBox::clicked, this, [this] { ui::Guarded(this, [&] { ApplyStayOnTop(); }); });

    Picture1->installEventFilter(this);
    Picture2->installEventFilter(this);

    ui::ResizeClientTwips(this, OpeningClientWidth, OpeningClientHeight);
    // The window is as wide as the chart needs; only its height is the user's.
    mHeldWidth = width();
    HoldWidth();
    ArrangeViewer();
}

void FHexChart::OfferStayOnTop(bool available)
{
    chkStayOnTop->setEnabled(available);
    const QString tip = available ? QString() : KeepOnTopElsewhereTip();
    chkStayOnTop->setToolTip(tip);
    chkStayOnTop->setAccessibleDescription(tip);
}

void FHexChart::ShowChart()
{
    // Drawn for the screen's density, so the codes stay sharp on a high-density screen.
    const qreal ratio = devicePixelRatioF();
    if (ChartScale(ratio) == mChartScale)
        return;
    const QImage chart = DrawChartPicture(ratio);
    mChartScale = ChartScale(ratio);
    Picture2->setPixmap(QPixmap::fromImage(chart));
    const QRect emblem(EmblemTopLeft * mChartScale, QSize(EmblemSize, EmblemSize) * mChartScale);
    setWindowIcon(QIcon(QPixmap::fromImage(chart.copy(emblem))));
}

void FHexChart::HoldWidth()
{
    // A maximised or full-screen window is as wide as the window system makes
    // it; the width is held again when the window is restored.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        mHoldPending = false;
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        return;
    }
    // Coming back from maximised, the window system puts back the old size on
    // its own, and may tell the new state before the new size; holding the
    // width before then would ask for a size of ours, the maximised height kept.
    if (isVisible() && width() != mHeldWidth) {
        mHoldPending = true;
        return;
    }
    mHoldPending = false;
    setFixedWidth(mHeldWidth);
}

void FHexChart::ArrangeViewer()
{
    const ViewerLayout layout = PlaceViewerParts(ui::ClientWidthTwips(this), ui::ClientHeightTwips(this));
    // Set once: later size changes keep the steps of the opening size.
    const ScrollSteps steps = VerticalSteps(layout.vMaximum);
    VScroll1->setPageStep(steps.page);
    VScroll1->setSingleStep(steps.arrow);
}

void FHexChart::ApplySizeRule()
{
    // Nothing to arrange in a window that is only an icon; restoring sizes it again.
    if (isMinimized())
        return;
    PlaceViewerParts(ui::ClientWidthTwips(this), ui::ClientHeightTwips(this));
}

ViewerLayout FHexChart::PlaceViewerParts(double clientWidth, double clientHeight)
{
    const ViewerLayout layout =
        ArrangeLayout(clientWidth, clientHeight, ui::ToTwips(Picture2->width()), ui::ToTwips(Picture2->height()));
    ui::SetGeometryTwips(Picture1, layout.viewport);
    mViewportInside->setGeometry(Picture1->contentsRect());
    MoveChart(0, 0);
    ui::SetGeometryTwips(HScroll1, layout.hScroll);
    ui::SetGeometryTwips(VScroll1, layout.vScroll);
    // A bar's range cannot end below its start; a chart that fits keeps the bar at 0,
    // and a smaller maximum pulls the position down, which moves the chart to match.
    HScroll1->setMaximum(std::max(0, layout.hMaximum));
    VScroll1->setMaximum(std::max(0, layout.vMaximum));
    HScroll1->setVisible(layout.hVisible);
    VScroll1->setVisible(layout.vVisible);
    return layout;
}

void FHexChart::MoveChart(double left, double top)
{
    mChartLeft = left;
    mChartTop = top;
    Picture2->move(ui::ToPixels(left), ui::ToPixels(top));
}

bool FHexChart::event(QEvent* event)
{
    // On another screen the density may differ.
    bool densityMayDiffer = event->type() == QEvent::ScreenChangeInternal;
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    densityMayDiffer = densityMayDiffer || event->type() == QEvent::DevicePixelRatioChange;
#endif
    if (densityMayDiffer)
        ui::Guarded(this, [&] { ShowChart(); });
    return QWidget::event(event);
}

void FHexChart::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        ui::Guarded(this, [&] { HoldWidth(); });
}

void FHexChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size() == event->oldSize())
        return;
    ui::Guarded(this, [&] {
        if (mHoldPending && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
            mHoldPending = false;
            setFixedWidth(mHeldWidth);
        }
        ApplySizeRule();
    });
}

bool FHexChart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Picture1 && watched != Picture2)
        return QWidget::eventFilter(watched, event);
    // The viewport scrolls from the keyboard and the wheel as its bars would.
    if (event->type() == QEvent::Wheel) {
        if (VScroll1->isVisible())
            QCoreApplication::sendEvent(VScroll1, event);
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // The keys a scrolled view answers, and the bar and step each takes.
        struct KeyStep {
            int key;
            bool vertical;
            QAbstractSlider::SliderAction action;
        };
        static const KeyStep steps[] = {
            {Qt::Key_Up, true, QAbstractSlider::SliderSingleStepSub},
            {Qt::Key_Down, true, QAbstractSlider::SliderSingleStepAdd},
            {Qt::Key_PageUp, true, QAbstractSlider::SliderPageStepSub},
            {Qt::Key_PageDown, true, QAbstractSlider::SliderPageStepAdd},
            {Qt::Key_Home, true, QAbstractSlider::SliderToMinimum},
            {Qt::Key_End, true, QAbstractSlider::SliderToMaximum},
            {Qt::Key_Left, false, QAbstractSlider::SliderSingleStepSub},
            {Qt::Key_Right, false, QAbstractSlider::SliderSingleStepAdd},
        };
        const int key = static_cast<QKeyEvent*>(event)->key();
        QScrollBar* bar = nullptr;
        QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
        for (const KeyStep& step : steps)
            if (step.key == key) {
                bar = step.vertical ? VScroll1 : HScroll1;
                action = step.action;
            }
        if (bar && bar->isVisible()) {
            bar->triggerAction(action);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FHexChart::ApplyStayOnTop()
{
    if (chkStayOnTop->isChecked())
        MakeTopmost();
    else
        MakeNotTopmost();
}

void FHexChart::MakeTopmost() { SetTopmostBand(true); }

void FHexChart::MakeNotTopmost() { SetTopmostBand(false); }

void FHexChart::SetTopmostBand(bool on)
{
    // Changing the widget's flags would recreate the native window, hiding it and
    // letting the window system place it anew; telling the existing window keeps
    // its place and size.
    overrideWindowFlags(on ? windowFlags() | Qt::WindowStaysOnTopHint : windowFlags() & ~Qt::WindowStaysOnTopHint);
    if (QWindow* native = windowHandle())
        native->setFlags(windowFlags());
}
