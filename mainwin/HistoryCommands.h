#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class CTemplates;
class Library;
class LibraryBackups;
class ListCommands;
class QWidget;
class TemplateList;
namespace ui {
class TemplateGrid;
}

// The list's commands on what the library kept: Undo, History of This
// Template, Deleted Templates and Back Up Now. Each but Back Up Now runs once
// a write has settled, on the library as it is now, and reports a Failure in a
// box over the window.
class HistoryCommands : public QObject
{
    Q_OBJECT
public:
    // What the commands ask of the main window: its library and list as they
    // are now, and its own ways of reading and showing them.
    struct Window {
        QWidget* widget; // the parent of the dialogs and boxes
        const std::shared_ptr<Library>& library;
        const std::shared_ptr<CTemplates>& templates; // none after a read that failed
        TemplateList& list;
        ui::TemplateGrid* grid;
        LibraryBackups* backups;
        // Runs work once no write settles, with its failures shown.
        std::function<void(const std::function<void()>& work)> whenSettled;
        // Reads the library again when another program wrote to it since the list was read.
        std::function<void()> followIfChanged;
        // A new collection on the library, and the list filled from it.
        std::function<void()> reload;
        // Tells of what another program did meanwhile.
        std::function<void(const QString& what)> tell;
    };

    // Adds the commands to the list's menu, in menu order.
    HistoryCommands(Window window, ListCommands* commands);

private:
    // As a toolbar command: after a write has settled, on the library as it is.
    void RunListCommand(const std::function<void()>& work);
    void UndoLastWrite();
    void ShowHistory();
    void ShowDeleted();
    void ShowBackups();
    // What the dialogs say of the automatic backups: the last copy's failure, when it failed.
    QString BackupNote() const;
    // After a write of its own that is no add or change: the list read anew, the
    // template with the UID selected, or the row that was current.
    void ShowAfterWrite(std::optional<qint32> uid, int row);

    Window mWindow;
};
