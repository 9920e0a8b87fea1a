#pragma once

#include "ui/Twips.h"

// Where the editor's stretching controls go for a window of outer size W x H
// twips (frame and title bar included). Everything else keeps its place.
struct FAddLayout {
    // The client area the dialog opens with.
    static constexpr double ClientWidth = 7125;
    static constexpr double ClientHeight = 5265;

    ui::TwipsRect templateBox; // rtbTemplate
    ui::TwipsRect save; // cmdSave
    ui::TwipsRect cancel; // cmdCancel
    ui::TwipsRect picture; // Image1
    ui::TwipsRect brand; // Label1

    // Each measure is the distance from an edge, so a window smaller than an
    // offset mirrors it instead of going negative.
    static FAddLayout For(double W, double H);
};
