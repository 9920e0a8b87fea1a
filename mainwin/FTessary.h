#pragma once

#include "MainLayout.h"

#include <QWidget>
#include <memory>

class CTemplates;
class LinkLabel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QToolBar;
class QEventLoop;
namespace ui {
class TemplateGrid;
}

// The main window: the template list, the selected template's number,
// description and text, and the toolbar commands.
class FTessary : public QWidget
{
    Q_OBJECT
public:
    static constexpr double DesignedClientWidth = 8925;
    static constexpr double DesignedClientHeight = 6045;

    explicit FTessary(QWidget* parent = nullptr);
    ~FTessary() override;

    // Loads the library and shows its first template; throws Failure.
    void InitializeWindow();

    void PreviewInBrowser();
    void OpenLink(const QString& webSiteStr, bool openNew);

    // The toolbar's commands by button, counted from 1.
    void RunToolbarCommand(int index);
    bool IsWaiting() const { return mWaiting; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TestFTessary;
    friend class TestCommands;
    friend class TessaryBench;

    void CreateControls();
    void CreateToolbar();

    void FillGrid();
    void SelectRow(int row);
    QString GetSelectedUID() const;
    void ShowSelectedTemplate();
    void ClearFields();
    void SelectByUID(const QString& uid);
    void SelectByNumber(const QString& number);
    void ScrollToSelected();
    void ShowCurrentRow();
    void SortByColumn(int column);
    void ArrangeControls();
    MainLayout CurrentLayout() const;

    void SearchTemplates();
    void AddTemplate();
    void ChangeTemplate();
    void DeleteTemplate();
    void CopyTemplate();
    void StartCalculator();
    void StartPigmora();
    void StartCompanion(const QString& name);
    void OpenWebSite();

    void Reload();
    void PostWriteWait();
    // After an add or change: the wait, then the library read anew. False when
    // the window was closed meanwhile.
    bool SettleAndReload();
    // Runs the editor until its texts are written or the user gives up; a failed
    // write shows the store's message and opens the editor again with the texts.
    bool EditAndWrite(bool addMode, const QString& uid, QString* writtenNumber);

    std::shared_ptr<CTemplates> mTemplates;
    bool mDelayDone = false;
    bool mWaiting = false;
    bool mClosing = false;
    QEventLoop* mWaitLoop = nullptr;

    QToolBar* mToolbar = nullptr;
    QLabel* mNumberLabel = nullptr;
    QLabel* mDescriptionLabel = nullptr;
    QLineEdit* mNumber = nullptr;
    QLineEdit* mDescription = nullptr;
    QPlainTextEdit* mTemplate = nullptr;
    ui::TemplateGrid* mGrid = nullptr;
    LinkLabel* mUrl = nullptr;
    QLabel* mHost = nullptr;
    QTimer* mDelay = nullptr;
};
