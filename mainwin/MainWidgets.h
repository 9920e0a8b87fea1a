#pragma once

#include <functional>

class LinkLabel;
class QLabel;
class QLineEdit;
class QToolBar;
class QWidget;
class TemplateView;
namespace ui {
class TemplateGrid;
}

// The main window's controls, each under its own name for tests and screen
// readers, at their designed places, in their tab order (the list first).
struct MainWidgets {
    QToolBar* toolbar = nullptr;
    QLabel* numberLabel = nullptr;
    QLineEdit* number = nullptr;
    QLabel* descriptionLabel = nullptr;
    QLineEdit* description = nullptr;
    TemplateView* text = nullptr;
    ui::TemplateGrid* grid = nullptr;
    LinkLabel* url = nullptr;
    QLabel* host = nullptr;
};

// Makes the controls in window; a toolbar button runs runCommand with its index from 1.
MainWidgets CreateMainWidgets(QWidget* window, const std::function<void(int index)>& runCommand);

// Lays the controls out for the window's client area of w x h twips (the
// toolbar follows the window's width in pixels).
void ArrangeMainWidgets(const MainWidgets& widgets, double w, double h, int windowWidthPixels);
