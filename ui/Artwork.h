#pragma once

#include <QIcon>
#include <QPixmap>

class QLabel;
class QWidget;

// The dialogs' own pictures, drawn in code so no image file has to ship, at
// whatever density the screen has.
namespace ui {

inline constexpr int FlyingFigureWidth = 36;
inline constexpr int FlyingFigureHeight = 30;

// A small figure in flight, yellow with a red cape, on a transparent ground;
// FlyingFigureWidth x FlyingFigureHeight in device-independent pixels.
QPixmap FlyingFigure(qreal devicePixelRatio = 1.0);
// A picture control showing the figure, named as the dialogs need it. It only
// decorates, so screen readers pass over it.
QLabel* NewFlyingFigureLabel(QWidget* parent, const QString& objectName);

// Window icons, 16 x 16 and 32 x 32, with a light rim that shows them on a
// dark title bar: a page with a pencil, and a magnifying glass.
QIcon EditorIcon();
QIcon SearchIcon();

} // namespace ui
