#pragma once

#include "ui/Twips.h"

// The viewer's arithmetic in twips, apart from any widget, so the numbers a
// window size leads to can be checked exactly.
namespace chartviewer {

inline constexpr double OpeningClientWidth = 7620;
inline constexpr double OpeningClientHeight = 6915;
inline constexpr double VScrollWidth = 255;
inline constexpr double HScrollHeight = 255;
inline constexpr ui::TwipsRect StayOnTopRect{2520, 6660, 2775, 255};

// Scroll bar values are 16-bit.
inline constexpr int ScrollValueMin = -32768;
inline constexpr int ScrollValueMax = 32767;

struct ViewerLayout {
    ui::TwipsRect viewport;
    ui::TwipsRect hScroll;
    ui::TwipsRect vScroll;
    int hMaximum = 0;
    int vMaximum = 0;
    bool hVisible = false;
    bool vVisible = false;
    friend bool operator==(const ViewerLayout&, const ViewerLayout&) = default;
};

struct ScrollSteps {
    int page = 1;
    int arrow = 1;
    friend bool operator==(const ScrollSteps&, const ScrollSteps&) = default;
};

// Nearest whole number, halves to the even neighbour.
int RoundHalfEven(double value);

// Where the viewport and the bars go for a client area, and how far the chart
// box (outer size, borders included) can scroll inside the viewport.
ViewerLayout ArrangeLayout(double clientWidth, double clientHeight, double chartBoxWidth, double chartBoxHeight);

// The vertical bar's steps for its maximum: a tenth and a twenty-fifth of it.
ScrollSteps VerticalSteps(int vMaximum);

} // namespace chartviewer
