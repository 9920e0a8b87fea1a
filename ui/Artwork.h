#pragma once

#include <QIcon>
#include <QPixmap>

class QLabel;
class QWidget;

// The dialogs' own pictures, drawn in code so no image file has to ship.
namespace ui {

inline constexpr int FlyingFigureWidth = 36;
inline constexpr int FlyingFigureHeight = 30;

// A small figure in flight, yellow with a red cape, on a transparent ground.
QPixmap FlyingFigure();
// A picture control showing the figure, named and spoken as the dialogs need it.
QLabel* NewFlyingFigureLabel(QWidget* parent, const QString& objectName);

// 16 x 16 window icons: a page with a pencil, and a magnifying glass.
QIcon EditorIcon();
QIcon SearchIcon();

} // namespace ui
