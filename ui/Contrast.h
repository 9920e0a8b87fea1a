#pragma once

#include <QColor>

// Legibility of one colour on another, by the relative luminance and contrast
// ratio that accessibility guidelines use (1:1 for equal colours, 21:1 for
// black on white).
namespace ui {

inline constexpr double ReadableContrast = 4.5;

double RelativeLuminance(const QColor& colour);
double ContrastRatio(const QColor& a, const QColor& b);

// A background on which white text reads better than black.
bool IsDarkBackground(const QColor& background);

// The colour to draw `wanted` text in over `background`: `wanted` itself on a
// light background; on a dark one, `wanted` lightened towards white just far
// enough to reach the readable contrast.
QColor ReadableOn(const QColor& wanted, const QColor& background);

} // namespace ui
