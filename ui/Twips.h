#pragma once

#include <QRect>

class QWidget;

// Window measures are designed in twips; Qt works in device-independent pixels.
// Keeping the arithmetic in twips lets layout rules be checked as exact numbers.
namespace ui {

inline constexpr int TwipsPerPixel = 15;

// Nearest whole pixel; halves go away from zero.
int ToPixels(double twips);
constexpr int ToTwips(int pixels) { return pixels * TwipsPerPixel; }
// A twips value as a widget reports it back after it was applied in pixels.
double Reported(double twips);

// How far apart two measures are, in the single-precision twips the windows were
// designed in: a window smaller than an offset gets the mirrored distance.
double Distance(double a, double b);

struct TwipsRect {
    double left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

QRect ToPixelRect(const TwipsRect& r);
TwipsRect ToTwipsRect(const QRect& r);

void SetGeometryTwips(QWidget* w, const TwipsRect& r);
TwipsRect GeometryTwips(const QWidget* w);
// Client size, and the outer size with frame and title bar, in twips.
double ClientWidthTwips(const QWidget* w);
double ClientHeightTwips(const QWidget* w);
double OuterWidthTwips(const QWidget* w);
double OuterHeightTwips(const QWidget* w);
void ResizeClientTwips(QWidget* w, double width, double height);

} // namespace ui
