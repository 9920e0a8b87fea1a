#pragma once

#include "chartviewer/ViewerLayout.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QScrollBar;

// Pigmora's one window: the colour chart in a scrollable viewport, and a check
// box that keeps the window above the others.
class FHexChart : public QWidget
{
    Q_OBJECT

public:
    explicit FHexChart(QWidget* parent = nullptr);

    // Where the window system cannot keep a window above the others the box is
    // disabled, and its tooltip tells how the desktop itself does it.
    void OfferStayOnTop(bool available);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowChart();
    void HoldWidth();
    void ArrangeViewer();
    void ApplySizeRule();
    chartviewer::ViewerLayout PlaceViewerParts(double clientWidth, double clientHeight);
    void MoveChart(double left, double top);
    void ApplyStayOnTop();
    void MakeTopmost();
    void MakeNotTopmost();
    void SetTopmostBand(bool on);

    QFrame* Picture1 = nullptr;
    QWidget* mViewportInside = nullptr; // clips the chart box within Picture1's border
    QLabel* Picture2 = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QCheckBox* chkStayOnTop = nullptr;
    double mChartLeft = 0; // twips, inside the viewport
    double mChartTop = 0;
    int mHeldWidth = 0; // pixels, the client width outside maximised and full-screen states
    bool mHoldPending = false; // restored from maximised, the old width not back yet
    int mChartScale = 0; // device pixels per chart pixel, as drawn
};
