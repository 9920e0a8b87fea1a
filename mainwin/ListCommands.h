#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

// The main window's commands beyond its toolbar's: each is an action with a
// name, a text and a shortcut of its own that works anywhere in the window,
// and all of them are in the context menu of the template list (right click,
// the menu key or Shift+F10), in the order they were added. The toolbar, the
// fields and their texts stay as they are.
class ListCommands : public QObject
{
    Q_OBJECT
public:
    // window: where the shortcuts work; list: whose context menu shows the commands.
    ListCommands(QWidget* window, QWidget* list);

    // name is the action's object name, text its menu entry (with an & access key).
    QAction* Add(const QString& name, const QString& text, const QKeySequence& shortcut, std::function<void()> run);
    // A submenu, for entries its owner puts in (and changes) itself.
    QMenu* AddMenu(const QString& name, const QString& text);
    // A line between groups of entries.
    void AddSeparator();

    // The menu as the list shows it, for tests and screen readers.
    QMenu* Menu() const { return mMenu; }

private:
    QWidget* mWindow;
    QMenu* mMenu;
};
