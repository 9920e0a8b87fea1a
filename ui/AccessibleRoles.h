#pragma once

#include <QAccessible>
#include <functional>

class QWidget;

// What assistive technology (screen readers) is told about a widget where the
// widget's Qt class would tell it something else: a plain top-level widget is
// a window, not a filler; a frame that clips a picture is a grouping, not a
// window frame; a label that opens something is a link.
namespace ui {

// Exposes the widget with this role from now on.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);

// Exposes the press action, which runs press; for a widget that acts when
// clicked but is no button.
void SetAccessiblePress(QWidget* widget, std::function<void()> press);

// A picture or word that only decorates: its window leaves it out of the
// children it exposes, and it has no name of its own to announce.
void SetDecorative(QWidget* widget);
bool IsDecorative(const QWidget* widget);

} // namespace ui
