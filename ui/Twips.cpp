/*
 * Converts twips to whole pixels at 15 twips per pixel and back, and applies twips geometry to
 * widgets, so any measure set and then read back is rounded to a pixel.
 */
#include "ui/Twips.h"

#include <QWidget>
#include <cmath>

namespace ui {

// lround sends halves away from zero: 7.5 twips is 0.5 pixel and gives 1; -7.5 gives -1.
int ToPixels(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixel)); }

// Both sides are rounded to float before subtracting.
double Distance(double a, double b) { return std::fabs(float(a) - float(b)); }

// For example, 1000 twips is 66.67 pixels, set as 67 and reported as 1005.
double Reported(double twips) { return ToTwips(ToPixels(twips)); }

QRect ToPixelRect(const TwipsRect& r)
{
    return QRect(ToPixels(r.left), ToPixels(r.top), ToPixels(r.width), ToPixels(r.height));
}

TwipsRect ToTwipsRect(const QRect& r)
{
    return {double(ToTwips(r.x())), double(ToTwips(r.y())), double(ToTwips(r.width())), double(ToTwips(r.height()))};
}

void SetGeometryTwips(QWidget* w, const TwipsRect& r) { w->setGeometry(ToPixelRect(r)); }

TwipsRect GeometryTwips(const QWidget* w) { return ToTwipsRect(w->geometry()); }

double ClientWidthTwips(const QWidget* w) { return ToTwips(w->width()); }
double ClientHeightTwips(const QWidget* w) { return ToTwips(w->height()); }
double OuterWidthTwips(const QWidget* w) { return ToTwips(w->frameGeometry().width()); }
double OuterHeightTwips(const QWidget* w) { return ToTwips(w->frameGeometry().height()); }

void ResizeClientTwips(QWidget* w, double width, double height) { w->resize(ToPixels(width), ToPixels(height)); }

} // namespace ui
