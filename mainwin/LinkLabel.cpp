#include "LinkLabel.h"

#include "OleColor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

namespace {
QCursor HandCursor()
{
    const QPixmap hand(QStringLiteral(":/cursors/hand.png"));
    // The hot spot is the fingertip.
    return hand.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(hand, 12, 1);
}
} // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    QFont f = font();
    f.setBold(true);
    f.setUnderline(true);
    setFont(f);
    setCursor(HandCursor());
    setFocusPolicy(Qt::TabFocus);
    SetTextColor(ui::ColorBlue);
}

QColor LinkLabel::TextColor() const { return palette().color(QPalette::WindowText); }

void LinkLabel::SetTextColor(std::uint32_t oleColor)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ui::FromOleColor(oleColor));
    setPalette(p);
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    SetTextColor(ui::ColorRed);
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    SetTextColor(ui::ColorBlue);
    event->accept();
    if (rect().contains(event->position().toPoint()))
        emit Clicked();
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit Clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}
