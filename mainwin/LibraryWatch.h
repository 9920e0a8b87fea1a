#pragma once

#include <QObject>
#include <functional>

class QFileSystemWatcher;
class QTimer;
class QWidget;

// Tells a window when to look whether another window or program wrote to its
// library: about once a second while the window is shown, when it becomes the
// active window, and when the file system reports a change to the file.
// Network file systems report none, so the look every second is the rule.
class LibraryWatch : public QObject
{
    Q_OBJECT
public:
    LibraryWatch(QWidget* window, std::function<void()> look);

    // The library file to watch; again after it was replaced by another one.
    void WatchFile(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* mWindow;
    std::function<void()> mLook;
    QTimer* mTimer;
    QFileSystemWatcher* mFiles;
};
