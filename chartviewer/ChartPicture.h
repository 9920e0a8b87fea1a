#pragma once

#include <QImage>
#include <QPoint>

// The colour chart that Pigmora shows, generated from its layout rules rather
// than shipped as a bitmap. Needs a running QGuiApplication for the caption font.
namespace chartviewer {

// The chart's size in its own pixels, the device-independent pixels of the window.
inline constexpr int ChartWidth = 477;
inline constexpr int ChartHeight = 722;
inline constexpr QPoint EmblemTopLeft{12, 11};
inline constexpr int EmblemSize = 40;

// Device pixels per chart pixel for a screen of this density: a whole number,
// so every line and swatch edge falls on a device pixel.
int ChartScale(qreal devicePixelRatio);

// The chart drawn for a screen of this density: ChartScale times the chart's
// size in pixels, with that device pixel ratio, so it shows ChartWidth x
// ChartHeight device-independent pixels.
QImage DrawChartPicture(qreal devicePixelRatio = 1.0);

} // namespace chartviewer
