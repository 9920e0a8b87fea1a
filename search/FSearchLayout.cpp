#include "FSearchLayout.h"

#include "TemplateGrid.h"

#include <algorithm>
#include <cmath>

namespace {
// Measures are single-precision twips, as the window was designed.
double Distance(double a, double b) { return std::fabs(float(a) - float(b)); }
} // namespace

FSearchLayout FSearchLayout::For(double W, double H)
{
    FSearchLayout l;
    l.grid = {120, 1260, Distance(W, 350), Distance(H, 1800)};
    l.numberColumn = ui::TemplateGrid::NumberColumnTwips;
    l.descriptionColumn = std::max(0.0, std::round(l.grid.width - ui::TemplateGrid::DescriptionAllowanceTwips));
    l.picture = {Distance(W, 1000), 60, 540, 450};
    l.brand = {Distance(W, 3800), 60, 2895, 450};
    return l;
}
