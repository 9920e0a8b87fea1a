/*
 * Copies the given font, keeping its other attributes, and replaces only its size and its family
 * list, which is tried in order.
 */
#include "ui/DialogFont.h"

#include <QStringList>

namespace ui {

QFont DialogFont(const QFont& base)
{
    QFont f = base;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("Nimbus Sans")});
    f.setPointSizeF(8.25);
    return f;
}

} // namespace ui
