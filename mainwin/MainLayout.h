#pragma once

#include "ui/Twips.h"

// Where the main window's resizable controls stand, in twips.
struct MainLayout {
    ui::TwipsRect description; // txtFields(1)
    ui::TwipsRect templateText; // rtbTemplate
    ui::TwipsRect grid; // grdDataGrid
    double column1 = 0, column2 = 0;
    ui::TwipsRect url; // lblURL
    ui::TwipsRect host; // lblFreeImageHost

    friend bool operator==(const MainLayout&, const MainLayout&) = default;
};

// The controls as designed, before the first layout.
MainLayout DesignedMainLayout();

// Lays the controls out for a client area of w x h twips, starting from where they
// stand. A width or height can never go below zero: the first rule that would
// make one negative stops the layout, and the rules before it stay applied.
MainLayout ArrangeMainLayout(double w, double h, MainLayout current);
