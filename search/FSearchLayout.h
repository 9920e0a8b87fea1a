#pragma once

#include "ui/Twips.h"

// Where the search dialog's stretching controls go for a window of outer size
// W x H twips (frame and title bar included). Everything else keeps its place.
struct FSearchLayout {
    // The client area the dialog opens with.
    static constexpr double ClientWidth = 7470;
    static constexpr double ClientHeight = 3705;

    ui::TwipsRect grid; // grdSearchGrid
    double numberColumn; // column 1 width
    double descriptionColumn; // column 2 width, never below zero
    ui::TwipsRect picture; // Image1
    ui::TwipsRect brand; // Label1

    static FSearchLayout For(double W, double H);
};
