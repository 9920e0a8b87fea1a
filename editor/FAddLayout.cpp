#include "FAddLayout.h"

#include <cmath>

namespace {
// Measures are single-precision twips, as the window was designed.
double Distance(double a, double b) { return std::fabs(float(a) - float(b)); }
} // namespace

FAddLayout FAddLayout::For(double W, double H)
{
    FAddLayout l;
    l.templateBox = {120, 1560, Distance(W, 350), Distance(H, 2600)};
    const double buttonTop = Distance(H, 900);
    const double half = float(W) / 2.0f;
    l.save = {Distance(half, 1500), buttonTop, 1215, 375};
    l.cancel = {half, buttonTop, 1215, 375};
    l.picture = {Distance(W, 1000), 180, 540, 450};
    l.brand = {Distance(W, 3800), 180, 2895, 450};
    return l;
}
