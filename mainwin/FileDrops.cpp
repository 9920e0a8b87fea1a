/*
 * Takes a drag of local files anywhere over the window or a widget it watches, accepts it as a
 * copy, and hands the paths to the callback after the drop event has returned. A drag holding
 * anything but local files is left to the widget under it.
 */
#include "mainwin/FileDrops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

FileDrops::FileDrops(QWidget* window, std::function<void(const QStringList&)> dropped)
    : QObject(window)
    , mDropped(std::move(dropped))
{
    window->setAcceptDrops(true);
    Watch(window);
}

void FileDrops::Watch(QWidget* widget) { widget->installEventFilter(this); }

QStringList FileDrops::LocalPaths(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        // A single URL that is not a local file rejects the whole drag, so a mixed drag yields an
        // empty list.
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (LocalPaths(drag->mimeData()).isEmpty())
            return false; // not ours: a field takes dragged text as before
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = LocalPaths(drop->mimeData());
        if (paths.isEmpty())
            return false;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // A zero timer lets the drop event return before the callback runs; the paths are captured
        // by value because the event is gone by then.
        QTimer::singleShot(0, this, [this, paths] { mDropped(paths); });
        return true;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}
