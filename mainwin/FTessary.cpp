#include "FTessary.h"

#include "AccessibleRoles.h"
#include "Browser.h"
#include "CTemplates.h"
#include "DialogFont.h"
#include "FAdd.h"
#include "FSearch.h"
#include "Failure.h"
#include "Guarded.h"
#include "Library.h"
#include "LibraryConnection.h"
#include "LinkLabel.h"
#include "MainToolbar.h"
#include "MessageBox.h"
#include "PreviewPage.h"
#include "ProgramDirectory.h"
#include "SafeFile.h"
#include "TemplateDeletion.h"
#include "TemplateEdit.h"
#include "TemplateGrid.h"
#include "TemplateView.h"
#include "WebSite.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <limits>

namespace {

constexpr int DelayIntervalMs = 500;
// How often the window looks whether another window or program wrote to the
// library; network file systems tell no watcher, so the look is the rule.
constexpr int FollowIntervalMs = 1000;
constexpr double ToolbarHeight = 330;

} // namespace

QString FTessary::ActionName(Command command) { return QStringLiteral("Toolbar1(%1)").arg(int(command)); }

FTessary::FTessary(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FTessary"));
    ui::SetAccessibleRole(this, QAccessible::Window);
    setWindowTitle(QStringLiteral("Brevola"));
    setWindowIcon(QIcon::fromTheme(QGuiApplication::desktopFileName(), QIcon(QStringLiteral(":/icons/tessary.png"))));
    setFont(ui::DialogFont(font())); // the face the positions were laid out for
    CreateControls();

    mDelay = new QTimer(this);
    mDelay->setObjectName(QStringLiteral("timDelay"));
    mDelay->setInterval(DelayIntervalMs);
    connect(mDelay, &QTimer::timeout, this, [this] {
        mDelayDone = true;
        if (mWaitLoop)
            mWaitLoop->quit();
    });
    mFollow = new QTimer(this);
    mFollow->setInterval(FollowIntervalMs);
    connect(mFollow, &QTimer::timeout, this, [this] { FollowLibrary(); });
    mWatcher = new QFileSystemWatcher(this);
    connect(mWatcher, &QFileSystemWatcher::fileChanged, this, [this] { FollowLibrary(); });

    ui::ResizeClientTwips(this, DesignedClientWidth, DesignedClientHeight);
}

FTessary::~FTessary() = default;

void FTessary::CreateControls()
{
    auto label = [this](const char* name, const QString& text, const ui::TwipsRect& r) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        ui::SetGeometryTwips(l, r);
        return l;
    };
    auto field = [this](const char* name, const QString& text, const ui::TwipsRect& r) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QString::fromLatin1(name));
        e->setAccessibleName(text);
        // The fields only show the selected template: text can be selected and copied, not changed.
        e->setReadOnly(true);
        e->setMaxLength(std::numeric_limits<int>::max()); // every character of a long description is shown
        ui::SetGeometryTwips(e, r);
        return e;
    };

    mNumberLabel = label("lblLabels(0)", QStringLiteral("&Number:"), {120, 540, 615, 255});
    mNumber = field("txtFields(0)", QStringLiteral("Number"), {840, 540, 555, 285});
    mDescriptionLabel = label("lblLabels(1)", QStringLiteral("&Description:"), {1620, 555, 1815, 255});
    const MainLayout designed = DesignedMainLayout();
    mDescription = field("txtFields(1)", QStringLiteral("Description"), designed.description);
    mNumberLabel->setBuddy(mNumber);
    mDescriptionLabel->setBuddy(mDescription);

    mTemplate = new TemplateView(this);
    mTemplate->setObjectName(QStringLiteral("rtbTemplate"));
    mTemplate->setAccessibleName(QStringLiteral("Template"));
    ui::SetGeometryTwips(mTemplate, designed.templateText);

    mGrid = new ui::TemplateGrid(this);
    mGrid->setObjectName(QStringLiteral("grdDataGrid"));
    mGrid->setAccessibleName(QStringLiteral("Templates"));
    ui::SetGeometryTwips(mGrid, designed.grid);
    mGrid->installEventFilter(this);
    mGrid->viewport()->installEventFilter(this);
    connect(mGrid, &ui::TemplateGrid::CurrentRowChanged, this,
            [this] { ui::Guarded(this, [this] { ShowCurrentRow(); }); });
    connect(mGrid, &QAbstractItemView::clicked, this, [this] {
        if (mGrid->Rows() >= 2)
            ui::Guarded(this, [this] {
                ShowSelectedTemplate();
                SelectRow(mGrid->CurrentRow());
            });
    });
    connect(mGrid, &ui::TemplateGrid::HeaderPressed, this, [this](int column) {
        if (!mWaiting)
            SortByColumn(column);
    });
    connect(mGrid, &ui::TemplateGrid::DeletePressed, this, [this] { RunCommand(Command::Delete); });

    mUrl = new LinkLabel(QString::fromLatin1(WebSiteHost), this);
    mUrl->setObjectName(QStringLiteral("lblURL"));
    mUrl->setAccessibleName(QString::fromLatin1(WebSiteHost));
    mUrl->setAccessibleDescription(QStringLiteral("Opens the web site"));
    ui::SetGeometryTwips(mUrl, designed.url);
    connect(mUrl, &LinkLabel::Clicked, this, [this] { ui::Guarded(this, [this] { OpenWebSite(); }); });

    mHost = label("lblFreeImageHost", QStringLiteral("a free image host"), designed.host);
    QFont bold = mHost->font();
    bold.setBold(true);
    mHost->setFont(bold);

    mToolbar = CreateMainToolbar(this, [this](int index) { RunCommand(Command(index)); });
    mToolbar->setGeometry(0, 0, ui::ToPixels(DesignedClientWidth), ui::ToPixels(ToolbarHeight));

    // Tab order: the list first, so it has the focus when the window opens.
    QWidget* previous = mGrid;
    std::vector<QWidget*> order{mNumber, mDescription};
    for (QAction* a : mToolbar->actions())
        if (QWidget* w = mToolbar->widgetForAction(a))
            order.push_back(w);
    order.push_back(mTemplate);
    order.push_back(mUrl);
    for (QWidget* w : order) {
        setTabOrder(previous, w);
        previous = w;
    }
    mGrid->setFocus();
}

// ---- the list -------------------------------------------------------------

void FTessary::InitializeWindow()
{
    mLibrary = std::make_shared<Library>(LibraryPath());
    Reload();
    SelectRow(1);
    ShowSelectedTemplate();
    SelectRow(1);
}

void FTessary::FillGrid()
{
    // The list shares the library's numbers and descriptions; it holds no template text.
    if (mTemplates)
        mGrid->SetListing(mTemplates->List());
    else
        mGrid->SetRows(std::vector<ui::GridRow>());
}

void FTessary::SelectRow(int row) { mGrid->SelectRow(row); }

QString FTessary::GetSelectedUID() const
{
    const int row = mGrid->CurrentRow();
    return row > 0 ? mGrid->CellText(row, 0) : QString();
}

void FTessary::ShowSelectedTemplate()
{
    const QString uid = GetSelectedUID();
    if (uid.isEmpty() || !mTemplates)
        return;
    // A text shown belongs to the list's state of the library: when another
    // program wrote since, the list is read again first, and shows the template as it is now.
    if (!mFollowing && mTemplates->ChangedSinceLoad()) {
        FollowIfChanged();
        return;
    }
    const auto record = mTemplates->Item(uid);
    try {
        record->Template();
    } catch (const Failure& f) {
        if (f.WhatKind() != Failure::Kind::Outdated)
            throw;
        if (!mFollowing)
            FollowIfChanged();
        return;
    }
    mNumber->setText(QString::number(record->Number()));
    mDescription->setText(record->Description());
    mTemplate->ShowText(record->Template());
    mShown = record;
}

void FTessary::ClearFields()
{
    mNumber->clear();
    mDescription->clear();
    mTemplate->ShowText(QString());
    mShown.reset();
}

void FTessary::SelectByUID(const QString& uid)
{
    const int found = mGrid->FindRow(0, uid);
    SelectRow(found);
    ShowSelectedTemplate();
    SelectRow(found);
}

void FTessary::SelectByNumber(const QString& number)
{
    const int found = mGrid->FindRow(1, number);
    SelectRow(found);
    ShowSelectedTemplate();
    SelectRow(found);
}

void FTessary::ScrollToSelected()
{
    const int top = mGrid->TopRow();
    const int current = mGrid->CurrentRow();
    if (current <= 0 || mGrid->IsRowVisible(current))
        return;
    if (current < top)
        mGrid->SetTopRow(current);
    else // the selected row becomes the ninth shown, or the last one shown wholly
        mGrid->SetTopRow(std::max(1, current - std::clamp(mGrid->VisibleRowCount() - 1, 0, 8)));
}

void FTessary::ShowCurrentRow()
{
    ShowSelectedTemplate();
    SelectRow(mGrid->CurrentRow());
    ScrollToSelected();
}

void FTessary::SortByColumn(int column) { mGrid->SortByColumn(column == 1 ? 1 : 2); }

void FTessary::Reload()
{
    mTemplates.reset();
    auto templates = std::make_shared<CTemplates>(mLibrary);
    templates->Load();
    mTemplates = std::move(templates);
    FillGrid();
    // Filling the list leaves its last row current; the callers select what they show.
    SelectRow(mGrid->Rows() - 1);
    WatchLibraryFile();
}

// ---- following other writers ---------------------------------------------

void FTessary::WatchLibraryFile()
{
    // A file replaced by a rename is no longer watched: the new one is.
    if (mLibrary && !mWatcher->files().contains(mLibrary->Location()))
        mWatcher->addPath(mLibrary->Location());
}

FTessary::ShownNow FTessary::ShowListAgain()
{
    const int sorted = mGrid->SortedColumn();
    const int top = mGrid->TopRow();
    const bool wasEmpty = mGrid->Rows() < 2;
    const QString selected = GetSelectedUID();
    const std::shared_ptr<const CTemplate> shown = mShown;
    const bool selectedIsShown = shown && QString::number(shown->UID()) == selected;
    FillGrid();
    if (sorted != 0)
        mGrid->SortByColumn(sorted);
    mGrid->SetTopRow(top);
    const int row = selected.isEmpty() ? 0 : mGrid->FindRow(0, selected);
    if (row == 0) {
        // Nothing is selected, so no command acts on another template; the
        // fields keep the texts the user was reading.
        SelectRow(0);
        // A library that was empty shows its first template, as at the start.
        if (!shown && wasEmpty && mGrid->Rows() >= 2) {
            SelectRow(1);
            ShowSelectedTemplate();
            SelectRow(1);
        }
        return selectedIsShown ? ShownNow::Gone : ShownNow::Same;
    }
    SelectRow(row);
    ShowSelectedTemplate();
    SelectRow(row);
    ScrollToSelected();
    const bool same = !selectedIsShown
        || (mShown && mShown->Number() == shown->Number() && mShown->StoredDescription() == shown->StoredDescription()
            && mShown->StoredTemplate() == shown->StoredTemplate());
    return same ? ShownNow::Same : ShownNow::Changed;
}

FTessary::ShownNow FTessary::ReadLibraryAgain()
{
    if (mTemplates)
        mTemplates->Load();
    else
        Reload();
    WatchLibraryFile();
    return ShowListAgain();
}

FTessary::ShownNow FTessary::FollowIfChanged()
{
    if (mWaiting || mFollowing || (mTemplates && !mTemplates->ChangedSinceLoad()))
        return ShownNow::Same;
    mFollowing = true;
    const auto done = qScopeGuard([this] { mFollowing = false; });
    const std::shared_ptr<const CTemplate> shown = mShown;
    const ShownNow now = ReadLibraryAgain();
    if (now == ShownNow::Gone)
        TellAboutOtherProgram(QStringLiteral("Template number %1 (%2) was deleted by another program. Its texts stay "
                                             "in the fields until you choose another template.\n\n%3")
                                  .arg(shown->Number())
                                  .arg(library::Quoted(shown->Description()), TemplateEdit::ReadAgainNote));
    return now;
}

void FTessary::FollowLibrary()
{
    // Never under a dialog or a menu: the command that opened it reads the library as it needs.
    if (!isVisible() || mWaiting || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    if (!mTemplates) {
        // A library that could not be read is tried again quietly: it may be back.
        try {
            ReadLibraryAgain();
        } catch (const Failure&) {
        }
        return;
    }
    ui::Guarded(this, [this] { FollowIfChanged(); });
}

// ---- layout ---------------------------------------------------------------

MainLayout FTessary::CurrentLayout() const
{
    MainLayout l;
    l.description = ui::GeometryTwips(mDescription);
    l.templateText = ui::GeometryTwips(mTemplate);
    l.grid = ui::GeometryTwips(mGrid);
    l.column1 = mGrid->ColumnWidthTwips(1);
    l.column2 = mGrid->ColumnWidthTwips(2);
    l.url = ui::GeometryTwips(mUrl);
    l.host = ui::GeometryTwips(mHost);
    return l;
}

void FTessary::ArrangeControls()
{
    const MainLayout l = ArrangeMainLayout(ui::ClientWidthTwips(this), ui::ClientHeightTwips(this), CurrentLayout());
    ui::SetGeometryTwips(mDescription, l.description);
    ui::SetGeometryTwips(mTemplate, l.templateText);
    ui::SetGeometryTwips(mGrid, l.grid);
    mGrid->setColumnWidth(1, ui::ToPixels(l.column1));
    mGrid->setColumnWidth(2, ui::ToPixels(l.column2));
    ui::SetGeometryTwips(mUrl, l.url);
    ui::SetGeometryTwips(mHost, l.host);
}

void FTessary::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    mToolbar->setGeometry(0, 0, width(), ui::ToPixels(ToolbarHeight));
    ArrangeControls();
}

// ---- commands -------------------------------------------------------------

void FTessary::RunCommand(Command command)
{
    // While a write settles, a command waits for the list to be rebuilt; it is not lost.
    if (mWaiting) {
        mHeldCommands.push_back(command);
        return;
    }
    ui::Guarded(this, [this, command] {
        const bool actsOnList = command == Command::Search || command == Command::Add || command == Command::Delete
            || command == Command::Change;
        // A reload that failed after a write left no collection: read the library again first.
        if (!mTemplates && command != Command::Search && actsOnList) {
            Reload();
        } else if (actsOnList) {
            // Commands act on the library as it is, not on a list another program outdated.
            const ShownNow shown = FollowIfChanged();
            if (command == Command::Delete && shown == ShownNow::Changed) {
                TellAboutOtherProgram(QStringLiteral("Cannot delete template number %1: another program changed it "
                                                     "since it was shown. The fields now show it as the library "
                                                     "holds it; delete it again if you still want to.")
                                          .arg(mShown ? mShown->Number() : 0));
                return;
            }
            if (command == Command::Delete && shown == ShownNow::Gone)
                return;
        }
        switch (command) {
        case Command::Search: SearchTemplates(); break;
        case Command::Add: AddTemplate(); break;
        case Command::Delete: DeleteTemplate(); break;
        case Command::Change: ChangeTemplate(); break;
        case Command::Copy: CopyTemplate(); break;
        case Command::Preview: PreviewInBrowser(); break;
        case Command::Calculator: StartCompanion(QStringLiteral("Calc")); break;
        case Command::Pigmora: StartCompanion(QStringLiteral("Pigmora")); break;
        }
    });
}

void FTessary::PostWriteWait()
{
    mWaiting = true;
    mDelay->start();
    setCursor(Qt::WaitCursor);
    QEventLoop loop;
    mWaitLoop = &loop;
    // Events are processed until the timer ticks; the loop sleeps between them.
    while (!mDelayDone && !mClosing)
        loop.exec();
    mWaitLoop = nullptr;
    mDelay->stop();
    mDelayDone = false;
    unsetCursor();
    mWaiting = false;
}

void FTessary::TellAboutOtherProgram(const QString& what)
{
    ui::MessageBox::Exclaim(this, what, QStringLiteral("Changed by Another Program"));
}

FTessary::Written FTessary::EditAndWrite(std::shared_ptr<const CTemplate> shown)
{
    TemplateEdit edit(mTemplates, shown);
    TemplateEdit::Reopen next{shown, std::nullopt, std::nullopt, std::nullopt};
    for (;;) {
        FAdd editor(this);
        editor.Prepare(edit.Templates(), !next.shown, next.shown ? QString::number(next.shown->UID()) : QString());
        editor.Restore({next.number, next.description, next.text});
        editor.exec();
        if (!editor.Saved())
            return {};
        const auto outcome = edit.Save({editor.NumberText(), editor.DescriptionText(), editor.TemplateText()});
        if (outcome.readAgain)
            ShowListAgain(); // the list shows the library as it is now
        if (!outcome.message.isEmpty()) {
            if (outcome.error)
                ui::MessageBox::Error(this, outcome.message);
            else
                TellAboutOtherProgram(outcome.message);
        }
        if (outcome.saved)
            return {true, editor.NumberText(), outcome.addedInstead};
        next = outcome.next;
    }
}

bool FTessary::SettleAndReload()
{
    mTemplates.reset();
    PostWriteWait();
    if (mClosing)
        return false;
    // The list is rebuilt from what the window holds and what it wrote, in number order.
    Reload();
    ShowSelectedTemplate();
    // What came while the write settled runs now, in the order it came.
    for (auto& key : std::exchange(mHeldKeys, {}))
        QCoreApplication::postEvent(mGrid, key.release());
    for (const Command command : std::exchange(mHeldCommands, {}))
        QTimer::singleShot(0, this, [this, command] { RunCommand(command); });
    return true;
}

void FTessary::SearchTemplates()
{
    FSearch search(mLibrary, this);
    search.exec();
    if (search.SearchChoice()) {
        // The search read the library as it is; the list must too before it selects.
        const QString uid = search.UID();
        FollowIfChanged();
        if (mGrid->FindRow(0, uid) == 0 && mTemplates)
            ReadLibraryAgain();
        if (mGrid->FindRow(0, uid) == 0) {
            SelectRow(0);
            TellAboutOtherProgram(QStringLiteral("The template you chose is no longer in the library: another program "
                                                 "deleted it since the search found it.\n\n")
                                  + TemplateEdit::ReadAgainNote);
        } else {
            SelectByUID(uid);
        }
    }
    ScrollToSelected();
}

void FTessary::AddTemplate()
{
    const Written written = EditAndWrite(nullptr);
    if (written.saved) {
        if (!SettleAndReload())
            return;
        // The number as typed: 014 finds no row, since the list writes 14.
        SelectByNumber(written.number);
    }
    ScrollToSelected();
}

void FTessary::ChangeTemplate()
{
    const QString uid = GetSelectedUID();
    if (uid.isEmpty() || !mTemplates) // no template selected
        return;
    // The editor works on what the user is shown, text and all.
    const auto shown = mTemplates->Item(uid);
    shown->Template();
    const Written written = EditAndWrite(shown);
    if (written.saved && !SettleAndReload())
        return;
    if (written.addedInstead)
        SelectByNumber(written.number);
    else
        SelectByUID(uid);
}

void FTessary::DeleteTemplate()
{
    // The header row of a list with templates names none: nothing to delete.
    const QString uid = GetSelectedUID();
    if (uid.isEmpty() && mGrid->Rows() > 1)
        return;
    if (!ui::MessageBox::OkCancel(this, QStringLiteral("Are you sure you want to delete this template?"),
                                  QStringLiteral("OK to Delete?")))
        return;
    const int row = mGrid->CurrentRow();
    if (uid.isEmpty()) { // an empty list: nothing is found, and the list is read again
        mTemplates->Remove(uid);
        Reload();
        ClearFields();
        return;
    }
    const auto outcome = DeleteShownTemplate(*mTemplates, *mTemplates->Item(uid));
    if (!outcome.deleted) {
        ShowListAgain();
        SelectByUID(uid);
        ScrollToSelected();
        TellAboutOtherProgram(outcome.message);
        return;
    }
    Reload();
    SelectRow(row > 0 && row < mGrid->Rows() ? row : row - 1);
    if (mGrid->Rows() > 1)
        ShowCurrentRow();
    else
        ClearFields();
    if (!outcome.message.isEmpty())
        TellAboutOtherProgram(outcome.message);
}

void FTessary::CopyTemplate()
{
    // Exactly the shown template's text, line ends and all.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(mShown ? mShown->Template() : QString());
}

void FTessary::StartCompanion(const QString& name)
{
    const QString path = ProgramDirectory() + QLatin1Char('/') + name;
    if (!QFileInfo(path).isFile())
        throw Failure(QStringLiteral("Cannot start %1: the file does not exist.").arg(path));
    if (!QProcess::startDetached(path, {}, ProgramDirectory()))
        throw Failure(QStringLiteral("Cannot start %1.").arg(path));
}

// ---- browser --------------------------------------------------------------

void FTessary::PreviewInBrowser()
{
    const QString path = ProgramDirectory() + QStringLiteral("/Preview.html");
    // What a preview that was killed while it was written left.
    SafeFile::RemoveLeftovers(ProgramDirectory(), path);
    // All or nothing: a full disk leaves the previous preview, never an empty
    // file. The page may be read by whoever may read the library, no one else.
    SafeFile file(path, SafeFile::PermissionsOf(mLibrary ? mLibrary->Location() : LibraryPath()),
                  QStringLiteral("Cannot write the preview file %1: ").arg(path));
    file.Write(PreviewPage(mShown ? mShown->PlainTemplateBytes() : QByteArray()));
    file.Commit();
    OpenLink(path, true);
}

void FTessary::OpenLink(const QString& webSiteStr, bool openNew)
{
    Q_UNUSED(openNew) // either way the page opens in the desktop's web browser
    const Browser::Result result = Browser::Open(webSiteStr);
    switch (result.outcome) {
    case Browser::Outcome::Opened: break;
    case Browser::Outcome::NoBrowser:
        ui::MessageBox::Exclaim(this, QStringLiteral("Could not open your browser!"),
                                QStringLiteral("Browser Not Found..."));
        break;
    case Browser::Outcome::OpenFailed:
        qWarning("Cannot open %s with %s: %s", qUtf8Printable(webSiteStr), qUtf8Printable(result.program),
                 qUtf8Printable(result.error));
        ui::MessageBox::Exclaim(this, QStringLiteral("Web page fialed to be opened."),
                                QStringLiteral("Website URL Failed..."));
        break;
    }
}

void FTessary::OpenWebSite() { OpenLink(QString::fromUtf8(WebSiteAddress), true); }

// ---- events ---------------------------------------------------------------

bool FTessary::eventFilter(QObject* watched, QEvent* event)
{
    if (mWaiting) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // A key for the list waits for the list to be rebuilt, and then reaches it.
            const auto* key = static_cast<QKeyEvent*>(event);
            mHeldKeys.push_back(std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(), key->text(),
                                                            key->isAutoRepeat(), ushort(key->count())));
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyRelease:
        case QEvent::Wheel: return true; // a click meant a row of the list being rebuilt
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FTessary::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, [this] { FollowLibrary(); });
}

void FTessary::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    mFollow->start();
}

void FTessary::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    mFollow->stop();
}

void FTessary::closeEvent(QCloseEvent* event)
{
    if (mWaiting) {
        mClosing = true;
        if (mWaitLoop)
            mWaitLoop->quit();
    }
    event->accept();
}
