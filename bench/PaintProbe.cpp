#include "bench/PaintProbe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

PaintProbe::PaintProbe(QWidget* watched, bool descendants)
{
    watched->installEventFilter(this);
    if (descendants)
        for (QWidget* inner : watched->findChildren<QWidget*>())
            inner->installEventFilter(this);
}

bool PaintProbe::WaitForPaint(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Wakes the blocking wait below should no paint ever come.
    QTimer guard;
    guard.setInterval(50);
    guard.start();
    while (!mPainted && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // The filter sees the paint event before the widget handles it; the call
    // that delivered it has returned, so the frame is drawn and flushed.
    return mPainted;
}

bool PaintProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        mPainted = true;
    return QObject::eventFilter(watched, event);
}
