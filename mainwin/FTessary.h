#pragma once

#include "mainwin/MainLayout.h"
#include "mainwin/MainWidgets.h"
#include "mainwin/TemplateList.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CTemplate;
class CTemplates;
class FileDrops;
class HistoryCommands;
class Library;
class LibraryBackups;
class LibraryCommands;
class LibraryWatch;
class ListCommands;
class TemplateWrites;
class TextCommands;
class WriteSettling;

// The main window: the template list, the selected template's number,
// description and text, and the toolbar commands. It asks the library core to
// read and write and shows what comes of it.
class FTessary : public QWidget
{
    Q_OBJECT
public:
    static constexpr double DesignedClientWidth = 8925;
    static constexpr double DesignedClientHeight = 6045;

    // The toolbar's commands in toolbar order; a button's index counts from 1.
    enum class Command { Search = 1, Add, Delete, Change, Copy, Preview, Calculator, Pigmora };
    // The object name of a command's toolbar action, "Toolbar1(index)".
    static QString ActionName(Command command);

    explicit FTessary(QWidget* parent = nullptr);
    ~FTessary() override;

    // Loads the library beside the program, or the one at library (a file's
    // path), and shows its first template; throws Failure.
    void InitializeWindow();
    void InitializeWindow(const QString& library);

    // Shows the library at path instead of the one shown: its list, its first
    // template selected, and another program's writes to it followed. Nothing
    // of the library left behind stays: no selection, sort or shown text. A
    // library that cannot be read fails (Failure) and the window keeps the one
    // it shows.
    void OpenLibrary(const QString& path);
    // The library the window shows: its file's path.
    QString LibraryLocation() const;
    // The program's window, not a test's: automatic backups of its library begin
    // once it has been open a while (LibraryBackups).
    void StartAutomaticBackups();
    // The library the window and its dialogs work on; its writes are the
    // window's undo steps (an import through it is one step).
    const std::shared_ptr<Library>& Session() const { return mLibrary; }

    void PreviewInBrowser();
    void OpenLink(const QString& webSiteStr, bool openNew);

    // True while a write settles, before the list is rebuilt.
    bool IsWaiting() const;

    // Selecting and showing a template as the commands do; rows count from 1,
    // 0 is the header. A number or UID text must read as the list writes it.
    void SelectRow(int row);
    void SelectByUID(const QString& uid);
    void SelectByNumber(const QString& number);
    void ScrollToSelected();

    // Reads the library again when another window or program wrote to it since
    // the list was read, keeping the sort and the shown template; the window
    // does this by itself on activation, before commands and every second.
    void FollowLibrary();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ConnectControls();
    // The commands of the list's context menu, each with its shortcut.
    void AddListCommands();

    void RunCommand(Command command);
    void SearchTemplates();
    void CopyTemplate();
    void StartCompanion(const QString& name);
    void OpenWebSite();
    // What Copy puts on the clipboard: the template field's text.
    QString CopiedText() const;

    // The list's further commands; each runs once no write settles, with its failures shown.
    void RunWhenSettled(const std::function<void()>& run);
    // Selects a template that a search chose, as the library holds it now.
    void ShowChosen(const QString& uid);
    // Where the user sees which library this is: the list's header and the window's description.
    void ShowLibraryPath();

    // A new collection on the window's library, and the list filled from it.
    void Reload();
    // Reads the next part of a library still being read, and shows it whole once it is.
    void ReadOnInParts();

    using ShownNow = TemplateList::ShownNow;
    // Reads the library again and shows it as the user left the list.
    ShownNow ReadLibraryAgain();
    // After another program's writes: read again if needed; says so when the
    // shown template is gone.
    std::optional<ShownNow> FollowIfChanged(); // none when the list was current

    void TellAboutOtherProgram(const QString& what);

    std::shared_ptr<Library> mLibrary;
    std::shared_ptr<CTemplates> mTemplates;
    bool mClosing = false;
    bool mFollowing = false;
    bool mReadAfterFirstFrame = false; // a large library's list is read on after the first frame

    MainWidgets mUi;
    TemplateList mList; // the list and the fields that show its selected template
    WriteSettling* mSettling = nullptr; // the post-write wait
    LibraryWatch* mWatch = nullptr; // when to look for other writers
    ListCommands* mCommands = nullptr; // commands beyond the toolbar's, in the list's context menu
    LibraryBackups* mBackups = nullptr; // the library's backups into the folder beside it
    HistoryCommands* mHistory = nullptr; // Undo, the history, deleted templates and backups
    LibraryCommands* mLibraries = nullptr; // opening libraries, import and export
    TextCommands* mText = nullptr; // finding in the texts and copying one formatted
    FileDrops* mDrops = nullptr;
    TemplateWrites* mWrites = nullptr; // the toolbar's Add, Change and Delete
};
