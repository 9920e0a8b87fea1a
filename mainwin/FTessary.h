#pragma once

#include "MainLayout.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class CTemplate;
class CTemplates;
class Library;
class LinkLabel;
class QEventLoop;
class QFileSystemWatcher;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QTimer;
class QToolBar;
class TemplateView;
namespace ui {
class TemplateGrid;
}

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

    // Loads the library and shows its first template; throws Failure.
    void InitializeWindow();

    void PreviewInBrowser();
    void OpenLink(const QString& webSiteStr, bool openNew);

    // True while a write settles, before the list is rebuilt.
    bool IsWaiting() const { return mWaiting; }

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
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();

    void FillGrid();
    QString GetSelectedUID() const;
    void ShowSelectedTemplate();
    void ClearFields();
    void ShowCurrentRow();
    void SortByColumn(int column);
    void ArrangeControls();
    MainLayout CurrentLayout() const;

    void RunCommand(Command command);
    void SearchTemplates();
    void AddTemplate();
    void ChangeTemplate();
    void DeleteTemplate();
    void CopyTemplate();
    void StartCompanion(const QString& name);
    void OpenWebSite();

    // A new collection on the window's library, and the list filled from it.
    void Reload();
    void PostWriteWait();
    // After an add or change: the wait, then the list rebuilt. False when the
    // window was closed meanwhile.
    bool SettleAndReload();

    // What became of the shown template when the library was read again.
    enum class ShownNow { Same, Changed, Gone };
    // Shows the collection as the user left the list: the same sort, the shown
    // template selected and shown as the library now holds it. When it is gone,
    // nothing is selected and the fields keep its texts.
    ShownNow ShowListAgain();
    // Reads the library again and shows it so.
    ShownNow ReadLibraryAgain();
    // After another program's writes: read again if needed; says so when the
    // shown template is gone.
    ShownNow FollowIfChanged();
    void WatchLibraryFile();

    // What an add or change ended with.
    struct Written {
        bool saved = false;
        QString number; // the number text as typed
        bool addedInstead = false; // the changed template was gone, and the text was added as a new one
    };
    // Runs the editor until its texts are written or the user gives up.
    Written EditAndWrite(std::shared_ptr<const CTemplate> shown);
    void TellAboutOtherProgram(const QString& what);

    std::shared_ptr<Library> mLibrary;
    std::shared_ptr<CTemplates> mTemplates;
    std::shared_ptr<const CTemplate> mShown; // the template in the detail fields
    bool mDelayDone = false;
    bool mWaiting = false;
    bool mClosing = false;
    bool mFollowing = false;
    QEventLoop* mWaitLoop = nullptr;
    // Commands and keys that came while a write settled, run once it has.
    std::vector<Command> mHeldCommands;
    std::vector<std::unique_ptr<QKeyEvent>> mHeldKeys;

    QToolBar* mToolbar = nullptr;
    QLabel* mNumberLabel = nullptr;
    QLabel* mDescriptionLabel = nullptr;
    QLineEdit* mNumber = nullptr;
    QLineEdit* mDescription = nullptr;
    TemplateView* mTemplate = nullptr;
    ui::TemplateGrid* mGrid = nullptr;
    LinkLabel* mUrl = nullptr;
    QLabel* mHost = nullptr;
    QTimer* mDelay = nullptr;
    QTimer* mFollow = nullptr; // the once-a-second look at the library
    QFileSystemWatcher* mWatcher = nullptr;
};
