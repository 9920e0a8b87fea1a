/*
 * Makes the window wait half a second after a write while it holds back the user's input. Wait
 * runs a nested event loop until the timer fires or Stop is called. While that loop runs,
 * eventFilter on each watched widget swallows clicks, wheel turns and key releases and keeps
 * copies of key presses, and Hold queues work instead of running it. Release, called after the
 * wait, reposts the kept keys and schedules the queued work.
 */
#include "mainwin/WriteSettling.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int DelayIntervalMs = 500;

} // namespace

WriteSettling::WriteSettling(QWidget* window)
    : QObject(window)
    , mWindow(window)
    , mDelay(new QTimer(window))
{
    mDelay->setObjectName(QStringLiteral("timDelay"));
    mDelay->setInterval(DelayIntervalMs);
    // The flag ends Wait's loop; quit is called only while a loop runs.
    connect(mDelay, &QTimer::timeout, this, [this] {
        mDelayDone = true;
        if (mLoop)
            mLoop->quit();
    });
}

WriteSettling::~WriteSettling() = default;

void WriteSettling::Watch(QWidget* widget) { widget->installEventFilter(this); }

void WriteSettling::Wait()
{
    // Set first, so that the filter and Hold act from the first event of the wait.
    mWaiting = true;
    mStopped = false;
    mDelay->start();
    mWindow->setCursor(Qt::WaitCursor);
    QEventLoop loop;
    mLoop = &loop;
    // Events are processed until the timer ticks; the loop sleeps between them.
    while (!mDelayDone && !mStopped)
        loop.exec();
    mLoop = nullptr;
    mDelay->stop();
    mDelayDone = false;
    mWindow->unsetCursor();
    mWaiting = false;
}

void WriteSettling::Stop()
{
    // Wait sets this back to false when it starts, so a Stop made before a Wait has no effect on
    // it.
    mStopped = true;
    if (mLoop)
        mLoop->quit();
}

void WriteSettling::Hold(std::function<void()> work)
{
    if (mWaiting)
        mHeld.push_back(std::move(work));
    else
        work();
}

void WriteSettling::Release()
{
    // postEvent takes ownership of the copy, hence release(); the keys reach their widgets in the
    // order they were typed.
    for (auto& [target, key] : std::exchange(mHeldKeys, {}))
        QCoreApplication::postEvent(target, key.release());
    for (auto& work : std::exchange(mHeld, {}))
        QTimer::singleShot(0, this, std::move(work));
}

bool WriteSettling::eventFilter(QObject* watched, QEvent* event)
{
    if (!mWaiting)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        // A key for the list waits for the list to be shown again, and then reaches it.
        const auto* key = static_cast<QKeyEvent*>(event);
        // A copy is kept because the original event is gone once the filter returns.
        mHeldKeys.emplace_back(watched,
                               std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(), key->text(),
                                                           key->isAutoRepeat(), ushort(key->count())));
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyRelease:
    case QEvent::Wheel: return true; // a click meant a row of the list being rebuilt
    default: return false;
    }
}
