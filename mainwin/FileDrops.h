#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QMimeData;
class QWidget;

// Files and folders dropped on a window. The window takes a drag of local
// files anywhere, over its fields too (which would otherwise take the names
// as text), and hands the paths over once the drop is done, so that whatever
// the window asks then does not keep the program the files come from waiting.
class FileDrops : public QObject
{
    Q_OBJECT
public:
    FileDrops(QWidget* window, std::function<void(const QStringList& paths)> dropped);

    // Drags over this widget (a child of the window that takes drops of its own) come to the window.
    void Watch(QWidget* widget);

    // The paths of a drag; empty unless it holds local files and nothing else.
    static QStringList LocalPaths(const QMimeData* mime);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QStringList&)> mDropped;
};
