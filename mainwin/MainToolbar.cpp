/*
 * Builds the main toolbar from a fixed table of eight buttons. Each entry gives a tooltip, a theme
 * icon with a bundled image as fallback, an optional window-wide shortcut and a spoken text. The
 * loop turns each entry into an action named after its position and makes its click call run with
 * that same position.
 */
#include "mainwin/MainToolbar.h"

#include "ui/Twips.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QLayout>
#include <QToolBar>
#include <QToolButton>

namespace {

// One button's data. spokenShortcut is read only when shortcut is empty.
struct ToolbarButton {
    const char* tooltip;
    const char* themeIcon;
    const char* fallback;
    QKeySequence shortcut;
    const char* spokenShortcut; // for a button whose key works only in one place
};

// In toolbar order; a button's index is its position counted from 1.
const ToolbarButton ToolbarButtons[] = {
    {"Search", "edit-find", ":/toolbar/search.png", QKeySequence(Qt::CTRL | Qt::Key_F), nullptr},
    {"Add", "list-add", ":/toolbar/add.png", QKeySequence(Qt::CTRL | Qt::Key_N), nullptr},
    {"Delete", "list-remove", ":/toolbar/delete.png", QKeySequence(), "Shortcut: Delete, in the template list"},
    {"Change", "document-properties", ":/toolbar/change.png", QKeySequence(Qt::CTRL | Qt::Key_E), nullptr},
    {"Copy Template", "edit-copy", ":/toolbar/copy.png", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), nullptr},
    {"View Template in Web Browser", "internet-web-browser", ":/toolbar/browser.png",
     QKeySequence(Qt::CTRL | Qt::Key_B), nullptr},
    {"Calculator", "accessories-calculator", ":/toolbar/calculator.png", QKeySequence(), nullptr},
    {"Pigmora", "applications-graphics", ":/toolbar/pigmora.png", QKeySequence(), nullptr},
};

} // namespace

QToolBar* CreateMainToolbar(QWidget* window, const std::function<void(int index)>& run)
{
    auto* toolbar = new QToolBar(window);
    toolbar->setObjectName(QStringLiteral("Toolbar1"));
    toolbar->setAccessibleName(QStringLiteral("Commands"));
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The bar is 22 pixels high: without its own margins, a button holds its 16-pixel image whole.
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->layout()->setContentsMargins(0, 0, 0, 0);
    // Counted from 1: the first entry becomes Toolbar1(1) and its click calls run(1); Copy
    // Template, fifth in the table, calls run(5).
    int index = 1;
    for (const auto& b : ToolbarButtons) {
        const QString tip = QString::fromLatin1(b.tooltip);
        // QIcon::fromTheme gives the bundled image when the desktop theme has no icon of that
        // name.
        auto* action = toolbar->addAction(
            QIcon::fromTheme(QString::fromLatin1(b.themeIcon), QIcon(QString::fromLatin1(b.fallback))), tip);
        action->setToolTip(tip);
        action->setObjectName(QStringLiteral("Toolbar1(%1)").arg(index));
        if (!b.shortcut.isEmpty()) {
            action->setShortcut(b.shortcut);
            // The key then works wherever the focus is in the window, not only on the toolbar.
            action->setShortcutContext(Qt::WindowShortcut);
        }
        // run and index are captured by value, so each action keeps its own number after the loop
        // moves on; the window as context ends the connection with the window.
        QObject::connect(action, &QAction::triggered, window, [run, index] { run(index); });
        // widgetForAction returns null when the toolbar has no widget for the action, and then the
        // button settings are skipped.
        if (auto* button = toolbar->widgetForAction(action)) {
            button->setFocusPolicy(Qt::TabFocus); // reachable from the keyboard
            button->setAccessibleName(tip);
            // A screen reader names the key that does the same from anywhere in the window.
            button->setAccessibleDescription(
                !b.shortcut.isEmpty()
                    ? QStringLiteral("Shortcut: %1").arg(b.shortcut.toString(QKeySequence::NativeText))
                    : QString::fromLatin1(b.spokenShortcut ? b.spokenShortcut : "No shortcut"));
        }
        ++index;
    }
    return toolbar;
}
