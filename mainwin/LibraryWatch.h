#pragma once

#include <QObject>
#include <functional>
#include <memory>

class Library;
class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;
class QWidget;

// Tells a window when to look whether another window or program wrote to its
// library: about once a second while the window is shown, when it becomes the
// active window, when the file system reports a change to the file, and when
// a server notifies a write. Network file systems report none, so the look
// every second is the rule for a file on a share.
class LibraryWatch : public QObject
{
    Q_OBJECT
public:
    LibraryWatch(QWidget* window, std::function<void()> look);

    // The library to watch: its file (again after it was replaced by another
    // one), or its server's notifications (again after a new connection).
    void Watch(const std::shared_ptr<Library>& library);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FollowSocket();

    QWidget* mWindow;
    std::function<void()> mLook;
    QTimer* mTimer;
    QFileSystemWatcher* mFiles;
    QSocketNotifier* mServer = nullptr; // a server's notifications
    std::weak_ptr<Library> mLibrary;
};
