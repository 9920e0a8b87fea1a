#pragma once

#include <QImage>

// The colour chart that Pigmora shows, generated from its layout rules rather
// than shipped as a bitmap. Needs a running QGuiApplication for the caption font.
namespace chartviewer {

inline constexpr int ChartWidth = 477;
inline constexpr int ChartHeight = 722;

QImage DrawChartPicture();

} // namespace chartviewer
