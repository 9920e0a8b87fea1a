#include "ui/TwipsDialog.h"

#include "ui/Twips.h"

#include <QKeyEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace ui {

namespace {
QMargins FrameOf(const QWidget* w)
{
    const QWindow* window = w ? w->windowHandle() : nullptr;
    return window ? window->frameMargins() : QMargins();
}
} // namespace

TwipsDialog::TwipsDialog(QWidget* parent)
    : QDialog(parent)
{
}

QSize TwipsDialog::OuterSize(QSize client, QMargins frame, QMargins ownerFrame)
{
    const QMargins m = frame.isNull() ? ownerFrame : frame;
    return client.grownBy(m);
}

QPoint TwipsDialog::CentredPosition(QRect ownerFrame, QSize client, QMargins frame, QRect available)
{
    const QSize outer = client.grownBy(frame);
    // Half the room to spare, rounded down, also when the dialog is the larger one.
    const auto half = [](int spare) { return spare >= 0 ? spare / 2 : -((1 - spare) / 2); };
    int x = ownerFrame.x() + half(ownerFrame.width() - outer.width());
    int y = ownerFrame.y() + half(ownerFrame.height() - outer.height());
    if (available.isValid()) {
        x = std::max(std::min(x, available.x() + available.width() - outer.width()), available.x());
        y = std::max(std::min(y, available.y() + available.height() - outer.height()), available.y());
    }
    return {x + frame.left(), y + frame.top()};
}

void TwipsDialog::PlaceOverOwner()
{
    // The client area is placed, not the frame: a dialog the window system has
    // not framed yet takes a frame position for its client area, and opened a
    // title bar's height too high where QDialog placed it. Until the frame is
    // known, the owner's, framed by the same window system, stands in for it.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QMargins own = FrameOf(this);
    const QMargins frame = own.isNull() ? FrameOf(owner) : own;
    const QScreen* screen = owner ? owner->screen() : this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect ownerFrame = owner ? owner->frameGeometry() : available;
    mPlacedFrame = frame;
    mPlacedAt = CentredPosition(ownerFrame, size(), frame, available);
    mFramePending = own.isNull();
    setGeometry(QRect(mPlacedAt, size()));
    setAttribute(Qt::WA_Moved, false); // not a position of the user's: the next showing centres again
}

void TwipsDialog::Relayout()
{
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QSize outer = OuterSize(size(), FrameOf(this), FrameOf(owner));
    ApplyLayout(ToTwips(outer.width()), ToTwips(outer.height()));
}

void TwipsDialog::showEvent(QShowEvent* event)
{
    if (!mOpened) {
        mOpened = true;
        OpenDialog();
        Relayout();
    }
    const bool place = !event->spontaneous() && !testAttribute(Qt::WA_Moved);
    QDialog::showEvent(event);
    if (place)
        PlaceOverOwner();
}

void TwipsDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Relayout();
}

void TwipsDialog::moveEvent(QMoveEvent* event)
{
    // The window system places a new window once it has framed it: the real frame is known now.
    QDialog::moveEvent(event);
    if (mOpened)
        Relayout();
}

bool TwipsDialog::event(QEvent* event)
{
    // A dialog the window manager frames where it was put gets no move event
    // then; its frame is known by its first painting, and it is looked at once,
    // after that painting rather than in the middle of it.
    if (mFramePending && event->type() == QEvent::Paint) {
        mFramePending = false;
        QMetaObject::invokeMethod(this, &TwipsDialog::FrameKnown, Qt::QueuedConnection);
    }
    return QDialog::event(event);
}

void TwipsDialog::FrameKnown()
{
    // Still no frame known, or the one that stood in: nothing to correct.
    const QMargins frame = FrameOf(this);
    if (frame.isNull() || frame == mPlacedFrame)
        return;
    Relayout();
    // A frame unlike the owner's that stood in for it: placed again, unless moved meanwhile.
    if (geometry().topLeft() == mPlacedAt)
        PlaceOverOwner();
}

void TwipsDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace ui
