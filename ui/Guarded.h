#pragma once

#include <functional>

class QWidget;

namespace ui {

// Runs the work of one event handler. An exception never crosses the event loop:
// its message is shown in a message box over parent and false is returned.
bool Guarded(QWidget* parent, const std::function<void()>& work);

} // namespace ui
