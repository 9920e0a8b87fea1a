/*
 * Places the grid, its two column widths, the picture and the brand label for an outer window size
 * of W x H twips.
 */
#include "search/FSearchLayout.h"

#include "ui/TemplateGrid.h"

#include <algorithm>
#include <cmath>

FSearchLayout FSearchLayout::For(double W, double H)
{
    FSearchLayout l;
    l.grid = {120, 1260, ui::Distance(W, 350), ui::Distance(H, 1800)};
    l.numberColumn = ui::TemplateGrid::NumberColumnTwips;
    // The description column is the grid's width less the allowance, rounded, and never below
    // zero.
    l.descriptionColumn = std::max(0.0, std::round(l.grid.width - ui::TemplateGrid::DescriptionAllowanceTwips));
    l.picture = {ui::Distance(W, 1000), 60, 540, 450};
    l.brand = {ui::Distance(W, 3800), 60, 2895, 450};
    return l;
}
