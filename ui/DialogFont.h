#pragma once

#include <QFont>

namespace ui {

// The small sans-serif face the dialogs were laid out for, in twips that
// assume it; the nearest metric-compatible face stands in where it is missing.
QFont DialogFont(const QFont& base);

} // namespace ui
