/*
 * Places the stretching controls by their distance from the right and bottom edges through
 * ui::Distance, with Save and Cancel set by half the width.
 */
#include "editor/FAddLayout.h"

#include <cmath>

FAddLayout FAddLayout::For(double W, double H)
{
    FAddLayout l;
    l.templateBox = {120, 1560, ui::Distance(W, 350), ui::Distance(H, 2600)};
    const double buttonTop = ui::Distance(H, 900);
    const double half = float(W) / 2.0f;
    l.save = {ui::Distance(half, 1500), buttonTop, 1215, 375};
    l.cancel = {half, buttonTop, 1215, 375};
    l.picture = {ui::Distance(W, 1000), 180, 540, 450};
    l.brand = {ui::Distance(W, 3800), 180, 2895, 450};
    return l;
}
