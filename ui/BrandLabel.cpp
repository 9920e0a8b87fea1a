#include "BrandLabel.h"

#include "AccessibleRoles.h"
#include "OleColor.h"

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
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, FromOleColor(ColorRed));
    setPalette(pal);
    setAutoFillBackground(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAccessibleName(QString::fromLatin1(Word));
    // The maker's mark, like a logo: the window's title says what the dialog is for.
    SetDecorative(this);
}

} // namespace ui
