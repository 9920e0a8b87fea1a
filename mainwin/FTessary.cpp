#include "FTessary.h"

#include "AccessibleRoles.h"
#include "Browser.h"
#include "CTemplates.h"
#include "DialogFont.h"
#include "FAdd.h"
#include "FSearch.h"
#include "Failure.h"
#include "Guarded.h"
#include "LibraryConnection.h"
#include "LinkLabel.h"
#include "MessageBox.h"
#include "NumberVerdict.h"
#include "PreviewPage.h"
#include "ProgramDirectory.h"
#include "SafeFile.h"
#include "TemplateGrid.h"
#include "TemplateView.h"
#include "WebSite.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <limits>

namespace {

constexpr int DelayIntervalMs = 500;
// How often the window looks whether another window or program wrote to the
// library; network file systems tell no watcher, so the look is the rule.
constexpr int FollowIntervalMs = 1000;
constexpr double ToolbarHeight = 330;

struct ToolbarButton {
    const char* tooltip;
    const char* themeIcon;
    const char* fallback;
    QKeySequence shortcut;
};

// In toolbar order; a button's index is its position counted from 1.
const ToolbarButton ToolbarButtons[] = {
    {"Search", "edit-find", ":/toolbar/search.png", QKeySequence(Qt::CTRL | Qt::Key_F)},
    {"Add", "list-add", ":/toolbar/add.png", QKeySequence(Qt::CTRL | Qt::Key_N)},
    {"Delete", "list-remove", ":/toolbar/delete.png", QKeySequence()},
    {"Change", "document-properties", ":/toolbar/change.png", QKeySequence(Qt::CTRL | Qt::Key_E)},
    {"Copy Template", "edit-copy", ":/toolbar/copy.png", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
    {"View Template in Web Browser", "internet-web-browser", ":/toolbar/browser.png",
     QKeySequence(Qt::CTRL | Qt::Key_B)},
    {"Calculator", "accessories-calculator", ":/toolbar/calculator.png", QKeySequence()},
    {"Pigmora", "applications-graphics", ":/toolbar/pigmora.png", QKeySequence()},
};

// A note for the user after another program changed the library under the window.
const QString ReadAgain = QStringLiteral("The list now shows the library as it is.");

QString ExecutableName(const QString& name)
{
#ifdef Q_OS_WIN
    return name + QStringLiteral(".exe");
#else
    return name;
#endif
}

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
    CreateToolbar();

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
    auto field = [this](const char* name, const QString& text, const QString& spoken, const ui::TwipsRect& r) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QString::fromLatin1(name));
        e->setAccessibleName(spoken);
        // The fields only show the selected template: text can be selected and copied, not changed.
        e->setReadOnly(true);
        e->setMaxLength(std::numeric_limits<int>::max()); // every character of a long description is shown
        ui::SetGeometryTwips(e, r);
        return e;
    };

    mNumberLabel = label("lblLabels(0)", QStringLiteral("&Number:"), {120, 540, 615, 255});
    mNumber = field("txtFields(0)", QStringLiteral("Number"), QStringLiteral("Number"), {840, 540, 555, 285});
    mDescriptionLabel = label("lblLabels(1)", QStringLiteral("&Description:"), {1620, 555, 1815, 255});
    const MainLayout designed = DesignedMainLayout();
    mDescription =
        field("txtFields(1)", QStringLiteral("Description"), QStringLiteral("Description"), designed.description);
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
}

void FTessary::CreateToolbar()
{
    mToolbar = new QToolBar(this);
    mToolbar->setObjectName(QStringLiteral("Toolbar1"));
    mToolbar->setAccessibleName(QStringLiteral("Commands"));
    mToolbar->setIconSize(QSize(16, 16));
    mToolbar->setMovable(false);
    mToolbar->setFloatable(false);
    mToolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The bar is 22 pixels high: without its own margins, a button holds its 16-pixel image whole.
    mToolbar->setContentsMargins(0, 0, 0, 0);
    mToolbar->layout()->setContentsMargins(0, 0, 0, 0);
    int index = 1;
    for (const auto& b : ToolbarButtons) {
        const QString tip = QString::fromLatin1(b.tooltip);
        auto* action = mToolbar->addAction(
            QIcon::fromTheme(QString::fromLatin1(b.themeIcon), QIcon(QString::fromLatin1(b.fallback))), tip);
        action->setToolTip(tip);
        action->setObjectName(ActionName(Command(index)));
        if (!b.shortcut.isEmpty()) {
            action->setShortcut(b.shortcut);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        connect(action, &QAction::triggered, this, [this, index] { RunCommand(Command(index)); });
        if (auto* button = mToolbar->widgetForAction(action)) {
            button->setFocusPolicy(Qt::TabFocus); // reachable from the keyboard
            button->setAccessibleName(tip);
            // A screen reader names the key that does the same from anywhere in the window.
            if (!b.shortcut.isEmpty())
                button->setAccessibleDescription(
                    QStringLiteral("Shortcut: %1").arg(b.shortcut.toString(QKeySequence::NativeText)));
            else if (Command(index) == Command::Delete)
                button->setAccessibleDescription(QStringLiteral("Shortcut: Delete, in the template list"));
            else
                button->setAccessibleDescription(QStringLiteral("No shortcut"));
        }
        ++index;
    }
    mToolbar->setGeometry(0, 0, ui::ToPixels(DesignedClientWidth), ui::ToPixels(ToolbarHeight));

    // Tab order: the list first, so it has the focus when the window opens.
    QWidget* previous = mGrid;
    for (QWidget* w : {static_cast<QWidget*>(mNumber), static_cast<QWidget*>(mDescription)}) {
        setTabOrder(previous, w);
        previous = w;
    }
    for (QAction* a : mToolbar->actions()) {
        if (QWidget* w = mToolbar->widgetForAction(a)) {
            setTabOrder(previous, w);
            previous = w;
        }
    }
    setTabOrder(previous, mTemplate);
    setTabOrder(mTemplate, mUrl);
    mGrid->setFocus();
}

// ---- the list -------------------------------------------------------------

void FTessary::InitializeWindow()
{
    mTemplates = std::make_shared<CTemplates>();
    mTemplates->Load();
    FillGrid();
    SelectRow(1);
    ShowSelectedTemplate();
    SelectRow(1);
}

void FTessary::FillGrid()
{
    // The list shares the records' UIDs, numbers and descriptions, not their template texts.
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
    const auto record = mTemplates->Item(uid);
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
    // While a write settles, commands wait for the list to be rebuilt.
    if (mWaiting)
        return;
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
        case Command::Calculator: StartCalculator(); break;
        case Command::Pigmora: StartPigmora(); break;
        }
    });
}

void FTessary::Reload()
{
    mTemplates.reset(); // one library in memory at a time
    auto templates = std::make_shared<CTemplates>();
    templates->Load();
    mTemplates = std::move(templates);
    FillGrid();
    // Filling the list leaves its last row current; the callers select what they show.
    SelectRow(mGrid->Rows() - 1);
    WatchLibraryFile();
}

void FTessary::WatchLibraryFile()
{
    // A file replaced by a rename is no longer watched: the new one is.
    if (mTemplates && !mWatcher->files().contains(mTemplates->LibraryFile()))
        mWatcher->addPath(mTemplates->LibraryFile());
}

FTessary::ShownNow FTessary::ReadLibraryAgain()
{
    const int sorted = mGrid->SortedColumn();
    const int top = mGrid->TopRow();
    const bool wasEmpty = mGrid->Rows() < 2;
    const bool selected = mGrid->CurrentRow() > 0;
    const std::shared_ptr<const CTemplate> shown = mShown;
    Reload();
    if (sorted != 0)
        mGrid->SortByColumn(sorted);
    mGrid->SetTopRow(top);
    if (!shown || !selected) {
        SelectRow(0);
        // A library that was empty shows its first template, as at the start.
        if (!shown && wasEmpty && mGrid->Rows() >= 2) {
            SelectRow(1);
            ShowSelectedTemplate();
            SelectRow(1);
        }
        return ShownNow::Same;
    }
    const int row = mGrid->FindRow(0, QString::number(shown->UID()));
    if (row == 0) {
        // Nothing is selected, so no command acts on another template; the
        // fields keep the texts the user was reading.
        SelectRow(0);
        return ShownNow::Gone;
    }
    SelectRow(row);
    ShowSelectedTemplate();
    SelectRow(row);
    ScrollToSelected();
    const bool same = mShown && mShown->Number() == shown->Number()
        && mShown->StoredDescription() == shown->StoredDescription()
        && mShown->StoredTemplate() == shown->StoredTemplate();
    return same ? ShownNow::Same : ShownNow::Changed;
}

FTessary::ShownNow FTessary::FollowIfChanged()
{
    if (mWaiting || mFollowing)
        return ShownNow::Same;
    if (mTemplates && !mTemplates->ChangedSinceLoad())
        return ShownNow::Same;
    mFollowing = true;
    const auto done = qScopeGuard([this] { mFollowing = false; });
    const std::shared_ptr<const CTemplate> shown = mShown;
    const ShownNow now = ReadLibraryAgain();
    if (now == ShownNow::Gone)
        TellAboutOtherProgram(QStringLiteral("Template number %1 (%2) was deleted by another program. Its texts stay "
                                             "in the fields until you choose another template.\n\n%3")
                                  .arg(shown->Number())
                                  .arg(library::Quoted(shown->Description()), ReadAgain));
    return now;
}

void FTessary::FollowLibrary()
{
    // Never under a dialog or a menu: the command that opened it reads the library as it needs.
    if (!isVisible() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    if (!mTemplates) {
        // A library that could not be read is tried again quietly: it may be back.
        if (!mWaiting) {
            try {
                ReadLibraryAgain();
            } catch (const Failure&) {
            }
        }
        return;
    }
    ui::Guarded(this, [this] { FollowIfChanged(); });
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
    const bool changing = shown != nullptr;
    FAdd::Typed typed; // what goes back into the editor when it opens again
    QString replacedNote; // said once, with whatever comes next
    bool openEditor = true;
    QString number, description, text;
    // Reads the library again; a library that cannot be read leaves no collection,
    // and nothing is written until it can be.
    auto readAgain = [this] {
        try {
            // The list shows the library as it is now, and the fields the shown template as it is now.
            ReadLibraryAgain();
        } catch (const Failure& f) {
            ui::MessageBox::Error(this, f.Message());
        }
        return mTemplates != nullptr;
    };
    for (;;) {
        if (!mTemplates)
            readAgain();
        if (openEditor) {
            FAdd editor(this);
            editor.Prepare(mTemplates, !shown, shown ? QString::number(shown->UID()) : QString());
            editor.Restore(typed);
            editor.exec();
            if (!editor.Saved())
                return {};
            number = editor.NumberText();
            description = editor.DescriptionText();
            text = editor.TemplateText();
        }
        typed = {number, description, text};
        openEditor = true;
        if (!mTemplates)
            continue;
        try {
            if (shown)
                mTemplates->UpdateTemplate(*shown, number, description, text);
            else
                mTemplates->InsertTemplate(number, description, text);
            if (!replacedNote.isEmpty())
                TellAboutOtherProgram(replacedNote
                                      + QStringLiteral("\n\nTessary read it again and saved the template there."));
            return {true, number, changing && !shown};
        } catch (const Failure& f) {
            const bool firstReplace = replacedNote.isEmpty();
            const QString said = firstReplace ? f.Message() : replacedNote + QStringLiteral("\n\n") + f.Message();
            replacedNote.clear();
            switch (f.WhatKind()) {
            case Failure::Kind::Replaced:
                if (firstReplace && readAgain()) {
                    // Another file has the library's name now: go on with it, checked against
                    // what the user was shown. A new template's number must still be free there.
                    replacedNote = f.Message();
                    openEditor =
                        !shown && JudgeNumber(number, mTemplates.get(), QString()) != NumberVerdict::Acceptable;
                    if (openEditor) {
                        TellAboutOtherProgram(replacedNote + QStringLiteral("\n\nTessary read it again. ")
                                              + VerdictText(NumberVerdict::Taken));
                        replacedNote.clear();
                    }
                    continue;
                }
                ui::MessageBox::Error(this, said);
                continue;
            case Failure::Kind::Changed: {
                // The user's own edits go over the version now in the library; what they left
                // alone shows that version.
                std::shared_ptr<const CTemplate> now;
                if (readAgain()) {
                    try {
                        now = mTemplates->Item(QString::number(shown->UID()));
                    } catch (const Failure&) { // gone meanwhile too
                    }
                }
                if (now) {
                    typed = {};
                    if (number != QString::number(shown->Number()))
                        typed.number = number;
                    if (description != shown->Description())
                        typed.description = description;
                    if (text != shown->Template())
                        typed.text = text;
                    shown = now;
                } else {
                    shown.reset(); // the editor offers to save the texts as a new template
                }
                TellAboutOtherProgram(
                    said + QStringLiteral("\n\n") + ReadAgain
                    + QStringLiteral(" The editor opens again with your changes over the newer "
                                     "version: save to keep them, or cancel to keep the newer version."));
                continue;
            }
            case Failure::Kind::Deleted:
                readAgain();
                shown.reset();
                TellAboutOtherProgram(said + QStringLiteral("\n\n") + ReadAgain
                                      + QStringLiteral(" The editor opens again with your text: save it as a new "
                                                       "template, or cancel."));
                continue;
            case Failure::Kind::NumberTaken:
                // Another program gave the number to a template while the editor was open.
                readAgain();
                TellAboutOtherProgram(said + QStringLiteral("\n\n") + ReadAgain
                                      + QStringLiteral(" The editor opens again with your texts: choose another "
                                                       "number."));
                continue;
            case Failure::Kind::Plain:
                // A failed write changes nothing in the library, so the list is still right.
                ui::MessageBox::Error(this, said);
                continue;
            }
        }
    }
}

bool FTessary::SettleAndReload()
{
    mTemplates.reset();
    PostWriteWait();
    if (mClosing)
        return false;
    Reload();
    ShowSelectedTemplate();
    return true;
}

void FTessary::SearchTemplates()
{
    FSearch search(this);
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
                                  + ReadAgain);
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
    const Written written = EditAndWrite(mTemplates->Item(uid));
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
    const auto shown = mTemplates->Item(uid);
    QString replacedNote;
    for (;;) {
        try {
            mTemplates->Remove(*shown);
            break;
        } catch (const Failure& f) {
            if (f.WhatKind() == Failure::Kind::Replaced && replacedNote.isEmpty()) {
                // Another file has the library's name now: delete the template there if it
                // still is what the user was shown.
                replacedNote = f.Message();
                Reload();
                continue;
            }
            if (f.WhatKind() == Failure::Kind::Plain && replacedNote.isEmpty())
                throw;
            Reload();
            SelectByUID(uid);
            ScrollToSelected();
            const QString said =
                replacedNote.isEmpty() ? f.Message() : replacedNote + QStringLiteral("\n\n") + f.Message();
            TellAboutOtherProgram(said + QStringLiteral("\n\n") + ReadAgain);
            return;
        }
    }
    Reload();
    SelectRow(row > 0 && row < mGrid->Rows() ? row : row - 1);
    if (mGrid->Rows() > 1)
        ShowCurrentRow();
    else
        ClearFields();
    if (!replacedNote.isEmpty())
        TellAboutOtherProgram(replacedNote
                              + QStringLiteral("\n\nTessary read it again and deleted the template there."));
}

void FTessary::CopyTemplate()
{
    // Exactly the shown template's text, line ends and all.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(mShown ? mShown->Template() : QString());
}

void FTessary::StartCalculator() { StartCompanion(QStringLiteral("Calc")); }

void FTessary::StartPigmora() { StartCompanion(QStringLiteral("Pigmora")); }

void FTessary::StartCompanion(const QString& name)
{
    const QString path = ProgramDirectory() + QLatin1Char('/') + ExecutableName(name);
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
    SafeFile file(path, SafeFile::PermissionsOf(LibraryPath()),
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
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel: return true; // the list is being rebuilt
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
