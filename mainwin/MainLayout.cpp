/*
 * Holds the controls' designed twip positions and recomputes them for a new client size, applying
 * the rules in order so that an early return keeps the changes made before it.
 */
#include "mainwin/MainLayout.h"

#include <cmath>

MainLayout DesignedMainLayout()
{
    MainLayout l;
    l.description = {2580, 555, 3255, 285};
    l.templateText = {60, 960, 5895, 2175};
    l.grid = {60, 3180, 5955, 1575};
    l.column1 = 1000;
    l.column2 = 5955 - 1100;
    l.url = {3060, 5580, 1815, 195};
    l.host = {3120, 5820, 1575, 195};
    return l;
}

MainLayout ArrangeMainLayout(double w, double h, MainLayout l)
{
    // For example, w = 2000 gives -700 here, and the layout comes back unchanged.
    if (w - 2700 < 0) // the minimised window lands here too
        return l;
    l.description.width = w - 2700;
    l.templateText.width = w - 50;
    if (h - 3800 < 0)
        return l;
    l.templateText.height = h - 3800;
    l.grid.width = w - 100;
    l.column1 = 1000;
    // The grid reports its width in whole pixels.
    l.column2 = std::round(ui::Reported(l.grid.width) - 1100);
    l.grid.top = h - 2750;
    l.grid.height = 2270;
    l.url.left = (w - l.url.width) / 2;
    l.url.top = h - 450;
    l.host.left = (w - l.host.width) / 2;
    l.host.top = h - 230;
    // This overrides the width set above: with the designed left of 2580 and w = 9000 it becomes
    // 6390.
    l.description.width = w - l.description.left - 30;
    return l;
}
