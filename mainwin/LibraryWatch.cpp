#include "mainwin/LibraryWatch.h"

#include "store/Engines.h"
#include "store/Library.h"

#include <QEvent>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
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
    connect(mTimer, &QTimer::timeout, this, [this] {
        mLook();
        FollowSocket();
    });
    connect(mFiles, &QFileSystemWatcher::fileChanged, this, [this] { mLook(); });
    window->installEventFilter(this);
}

void LibraryWatch::Watch(const std::shared_ptr<Library>& library)
{
    mLibrary = library;
    // A file replaced by a rename is no longer watched: the new one is.
    if (!IsServerLocation(library->Location()) && !mFiles->files().contains(library->Location()))
        mFiles->addPath(library->Location());
    FollowSocket();
}

void LibraryWatch::FollowSocket()
{
    // A server's connection made anew has a socket of its own.
    const auto library = mLibrary.lock();
    const int socket = library ? library->WakeSocket() : -1;
    if (mServer && mServer->socket() == socket)
        return;
    delete mServer;
    mServer = nullptr;
    if (socket < 0)
        return;
    mServer = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    connect(mServer, &QSocketNotifier::activated, this, [this] {
        // Taken at once, or the notifier fires again and again; looked at
        // only when something arrived.
        const auto library = mLibrary.lock();
        const bool wrote = library && library->TakeWakes();
        FollowSocket();
        if (wrote)
            mLook();
    });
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
