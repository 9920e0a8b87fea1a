#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CTemplates;
class Library;
class ListCommands;
class QMenu;
class QWidget;
class TemplateList;

// The list's commands on whole libraries: Open Library, Open Library on a
// Server, Recent Libraries, Import, Export and Export as Folder, and files
// dropped on the window. Each runs once no write settles, with its failures
// shown in a box over the window.
class LibraryCommands : public QObject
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
        // Runs work once no write settles, with its failures shown.
        std::function<void(const std::function<void()>& work)> whenSettled;
        // Shows the library at a path instead of the one shown; throws Failure.
        std::function<void(const QString& path)> openLibrary;
        // Reads the library again when another program wrote to it since the list was read.
        std::function<void()> followIfChanged;
        // A new collection on the library, and the list filled from it.
        std::function<void()> reload;
        // Reads the library again and shows it as the user left the list.
        std::function<void()> readAgain;
    };

    // Adds the commands to the list's menu, in menu order.
    LibraryCommands(Window window, ListCommands* commands);

    // Files dropped on the window: one library file is offered for opening, anything else for import.
    void FilesDropped(const QStringList& paths);

private:
    QString LibraryLocation() const;
    void ChooseLibrary();
    void ChooseServerLibrary();
    void FillRecentMenu();
    void OpenRecentLibrary(const QString& path);
    void Import();
    // Asks what is to come in (paths, when given, are what was dropped), then imports it.
    void ImportFrom(const QStringList& paths);
    void ExportJson();
    void ExportFolder();

    Window mWindow;
    QMenu* mRecentMenu = nullptr;
};
