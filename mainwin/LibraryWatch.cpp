#include "mainwin/LibraryWatch.h"

#include <QEvent>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int LookIntervalMs = 1000;

} // namespace

LibraryWatch::LibraryWatch(QWidget* window, std::function<void()> look)
    : QObject(window)
    , mWindow(window)
    , mLook(std::move(look))
    , mTimer(new QTimer(this))
    , mFiles(new QFileSystemWatcher(this))
{
    mTimer->setInterval(LookIntervalMs);
    connect(mTimer, &QTimer::timeout, this, [this] { mLook(); });
    connect(mFiles, &QFileSystemWatcher::fileChanged, this, [this] { mLook(); });
    window->installEventFilter(this);
}

void LibraryWatch::WatchFile(const QString& path)
{
    // A file replaced by a rename is no longer watched: the new one is.
    if (!mFiles->files().contains(path))
        mFiles->addPath(path);
}

bool LibraryWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mWindow) {
        switch (event->type()) {
        case QEvent::Show: mTimer->start(); break;
        case QEvent::Hide: mTimer->stop(); break;
        case QEvent::ActivationChange:
            if (mWindow->isActiveWindow())
                QTimer::singleShot(0, this, [this] { mLook(); });
            break;
        default: break;
        }
    }
    return false;
}
