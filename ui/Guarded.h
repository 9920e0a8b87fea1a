#pragma once

#include <functional>

class QWidget;

namespace ui {

// Runs the work of one event handler. An exception never crosses the event loop:
// a Failure's message is shown in a message box over parent; anything else is a
// fault in the program and is reported as an internal error. Either way false is
// returned and the program goes on.
bool Guarded(QWidget* parent, const std::function<void()>& work);

} // namespace ui
