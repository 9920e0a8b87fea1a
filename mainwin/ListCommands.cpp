/*
 * Gathers the main window's extra commands into one context menu on the template list. Add makes
 * each action, gives it a window-wide shortcut and puts it both on the window and in the menu.
 * AddMenu and AddSeparator append to the same menu, so entries show in the order of the calls.
 */
#include "mainwin/ListCommands.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

ListCommands::ListCommands(QWidget* window, QWidget* list)
    : QObject(window)
    , mWindow(window)
    , mMenu(new QMenu(window))
{
    mMenu->setObjectName(QStringLiteral("mnuList"));
    mMenu->setAccessibleName(QStringLiteral("Template list commands"));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
        // An empty menu is never popped up, so a right click before any command is added does
        // nothing.
        if (!mMenu->actions().isEmpty())
            mMenu->popup(list->mapToGlobal(at));
    });
}

QAction* ListCommands::Add(const QString& name, const QString& text, const QKeySequence& shortcut,
                           std::function<void()> run)
{
    auto* action = new QAction(text, mWindow);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
    }
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    // Qt fires a shortcut only for an action added to a shown widget, so the action goes on the
    // window as well as in the menu; with WindowShortcut it then works from any control in the
    // window.
    mWindow->addAction(action);
    mMenu->addAction(action);
    return action;
}

QMenu* ListCommands::AddMenu(const QString& name, const QString& text)
{
    auto* menu = new QMenu(text, mMenu);
    menu->setObjectName(name);
    menu->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    menu->menuAction()->setObjectName(name + QStringLiteral("Entry"));
    mMenu->addMenu(menu);
    return menu;
}

void ListCommands::AddSeparator() { mMenu->addSeparator(); }
