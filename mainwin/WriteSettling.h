#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class QEventLoop;
class QKeyEvent;
class QTimer;
class QWidget;

// The wait after a write, before a window shows the list again: one tick of
// its 500 ms timer (timDelay), with the hourglass over the window, which keeps
// handling events meanwhile. What the user asks for in that time is held, not
// lost: commands run, and keys for the watched widgets reach them, once the
// list is shown again.
class WriteSettling : public QObject
{
    Q_OBJECT
public:
    explicit WriteSettling(QWidget* window);
    ~WriteSettling() override;

    // Keys and clicks for this widget wait while a write settles.
    void Watch(QWidget* widget);
    // Waits for the tick, or until Stop; then the hourglass goes.
    void Wait();
    // The window closes: the wait ends now.
    void Stop();
    bool Waiting() const { return mWaiting; }

    // Holds work until Release; runs it at once when no write settles.
    void Hold(std::function<void()> work);
    // Runs what was held, in the order it came, after the caller's own work.
    void Release();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* mWindow;
    QTimer* mDelay; // timDelay
    bool mDelayDone = false;
    bool mWaiting = false;
    bool mStopped = false;
    QEventLoop* mLoop = nullptr;
    std::vector<std::function<void()>> mHeld;
    std::vector<std::pair<QObject*, std::unique_ptr<QKeyEvent>>> mHeldKeys;
};
