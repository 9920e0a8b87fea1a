#include "ui/BrandLabel.h"

#include "ui/AccessibleRoles.h"
#include "ui/OleColor.h"

#include <QFont>
#include <QPalette>

namespace ui {

BrandLabel::BrandLabel(QWidget* parent)
    : QLabel(QString::fromLatin1(Word), parent)
{
    QFont f(QStringLiteral("Arial"), 24);
    f.setBold(true);
    f.setItalic(true);
    setFont(f);
    SetColor(this, QPalette::Window, 0xFFFFFF); // white
    SetColor(this, QPalette::WindowText, ColorRed);
    setAutoFillBackground(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAccessibleName(QString::fromLatin1(Word));
    // The maker's mark, like a logo: the window's title says what the dialog is for.
    SetDecorative(this);
}

} // namespace ui
