#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class Library;
class ListCommands;
class QWidget;
class TemplateList;

// The list's commands on the templates' texts: Find in Templates, which
// searches every template's text and selects the one chosen, and Copy
// Formatted. Each runs once no write settles, with its failures shown in a box
// over the window.
class TextCommands : public QObject
{
    Q_OBJECT
public:
    // What the commands ask of the main window.
    struct Window {
        QWidget* widget; // the parent of the dialog
        const std::shared_ptr<Library>& library;
        TemplateList& list;
        // Runs work once no write settles, with its failures shown.
        std::function<void(const std::function<void()>& work)> whenSettled;
        // Selects a template a search chose, as the library holds it now.
        std::function<void(const QString& uid)> showChosen;
        // What Copy puts on the clipboard.
        std::function<QString()> copiedText;
    };

    // Adds the commands to the list's menu, in menu order.
    TextCommands(Window window, ListCommands* commands);

private:
    void FindInTemplates();
    void CopyFormatted();

    Window mWindow;
};
