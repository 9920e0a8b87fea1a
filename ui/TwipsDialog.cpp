#include "TwipsDialog.h"

#include "Twips.h"

#include <QKeyEvent>
#include <QWindow>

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
    QDialog::showEvent(event);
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

void TwipsDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace ui
