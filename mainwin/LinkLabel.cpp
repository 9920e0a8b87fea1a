#include "mainwin/LinkLabel.h"

#include "ui/AccessibleRoles.h"
#include "ui/Contrast.h"
#include "ui/OleColor.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>

namespace {

// The fingertip, in the 32 x 32 picture's pixels.
constexpr int HotX = 12;
constexpr int HotY = 1;
constexpr int CursorSize = 32;

} // namespace

QCursor LinkCursor(qreal devicePixelRatio, const QString& platformName)
{
    const bool dense = devicePixelRatio > 1.0;
    QPixmap hand(dense ? QStringLiteral(":/cursors/hand@2x.png") : QStringLiteral(":/cursors/hand.png"));
    if (hand.isNull())
        return QCursor(Qt::PointingHandCursor);
    if (!dense)
        return QCursor(hand, HotX, HotY);
    if (platformName == QLatin1String("xcb")) {
        // X shows the picture pixel for pixel and takes the hot spot in those
        // pixels, so the picture is made the screen's size and the spot follows.
        const int size = qRound(CursorSize * devicePixelRatio);
        if (hand.width() != size)
            hand = hand.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        hand.setDevicePixelRatio(devicePixelRatio);
        return QCursor(hand, qRound(HotX * devicePixelRatio), qRound(HotY * devicePixelRatio));
    }
    hand.setDevicePixelRatio(2.0);
    return QCursor(hand, HotX, HotY);
}

LinkLabel::LinkLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    QFont f = font();
    f.setBold(true);
    f.setUnderline(true);
    setFont(f);
    FitCursor();
    setFocusPolicy(Qt::TabFocus);
    ui::SetAccessibleRole(this, QAccessible::Link);
    ui::SetAccessiblePress(this, [this] { emit Clicked(); });
    SetTextColor(ui::ColorBlue);
}

QColor LinkLabel::TextColor() const { return palette().color(QPalette::WindowText); }

void LinkLabel::SetTextColor(std::uint32_t oleColor)
{
    mColor = oleColor;
    ShowTextColor();
}

void LinkLabel::ShowTextColor()
{
    const QColor shown = ui::ReadableOn(ui::FromOleColor(mColor), palette().color(QPalette::Window));
    // Setting the palette announces a palette change, which comes back here.
    if (palette().color(QPalette::WindowText) == shown && palette().isBrushSet(QPalette::Active, QPalette::WindowText))
        return;
    // Only the text colour is ours; the background stays the window's, and follows it.
    QPalette p;
    p.setColor(QPalette::WindowText, shown);
    setPalette(p);
}

void LinkLabel::FitCursor()
{
    const qreal ratio = devicePixelRatioF();
    if (ratio == mCursorRatio)
        return;
    mCursorRatio = ratio;
    setCursor(LinkCursor(ratio, QGuiApplication::platformName()));
}

void LinkLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // The window behind the link may have turned dark or light.
    if (event->type() == QEvent::PaletteChange)
        ShowTextColor();
}

void LinkLabel::enterEvent(QEnterEvent* event)
{
    // The window may have moved to a screen of another density.
    FitCursor();
    QLabel::enterEvent(event);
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
