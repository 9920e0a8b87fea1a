#pragma once

#include <functional>

class QToolBar;
class QWidget;

// The main window's toolbar: eight image buttons in the commands' order, each
// with its tooltip, its keyboard shortcut where it has one, and a spoken name
// and description. A click runs run with the button's index, counted from 1.
QToolBar* CreateMainToolbar(QWidget* window, const std::function<void(int index)>& run);
