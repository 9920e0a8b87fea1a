#include "chartviewer/ViewerLayout.h"

#include <algorithm>
#include <cmath>

namespace chartviewer {

int RoundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double result = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0))
        result += 1;
    return static_cast<int>(result);
}

namespace {

int ScrollMaximum(double chartSize, double viewportSize)
{
    // A window taller than the bar can count would overflow it.
    const double clamped = std::clamp(chartSize - viewportSize, double(ScrollValueMin), double(ScrollValueMax));
    return RoundHalfEven(clamped);
}

} // namespace

ViewerLayout ArrangeLayout(double clientWidth, double clientHeight, double chartBoxWidth, double chartBoxHeight)
{
    ViewerLayout l;
    // A window squeezed smaller than a scroll bar leaves an empty viewport, never a negative one.
    const double viewportWidth = std::max(0.0, clientWidth - VScrollWidth);
    const double viewportHeight = std::max(0.0, clientHeight - HScrollHeight);
    l.viewport = {0, 0, viewportWidth, viewportHeight};
    l.hScroll = {0, viewportHeight, viewportWidth, HScrollHeight};
    l.vScroll = {viewportWidth, 0, VScrollWidth, viewportHeight};
    l.hMaximum = ScrollMaximum(chartBoxWidth, viewportWidth);
    l.vMaximum = ScrollMaximum(chartBoxHeight, viewportHeight);
    l.hVisible = viewportWidth < chartBoxWidth;
    l.vVisible = viewportHeight < chartBoxHeight;
    return l;
}

ScrollSteps VerticalSteps(int vMaximum)
{
    // A window opened taller than the chart would give steps of zero or less,
    // and a bar that cannot be moved by clicks.
    return {std::max(1, RoundHalfEven(vMaximum / 10.0)), std::max(1, RoundHalfEven(vMaximum / 25.0))};
}

} // namespace chartviewer
