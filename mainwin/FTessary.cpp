#include "mainwin/FTessary.h"

#include "mainwin/Browser.h"
#include "mainwin/FileDrops.h"
#include "mainwin/HistoryCommands.h"
#include "mainwin/LibraryBackups.h"
#include "mainwin/LibraryCommands.h"
#include "mainwin/LibraryWatch.h"
#include "mainwin/LinkLabel.h"
#include "mainwin/ListCommands.h"
#include "mainwin/PreviewPage.h"
#include "mainwin/RecentLibraries.h"
#include "mainwin/TemplateView.h"
#include "mainwin/TemplateWrites.h"
#include "mainwin/TextCommands.h"
#include "mainwin/WebSite.h"
#include "mainwin/WriteSettling.h"
#include "search/FSearch.h"
#include "store/CTemplates.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/ProgramDirectory.h"
#include "store/Quotes.h"
#include "store/TemplateEdit.h"
#include "ui/AccessibleRoles.h"
#include "ui/DialogFont.h"
#include "ui/Guarded.h"
#include "ui/MessageBox.h"
#include "ui/TemplateGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>

namespace {

// The rows a window shows before its first frame, and those it reads at a
// time afterwards, between events, of a library that is larger.
constexpr int FirstRows = 256;
constexpr int RowsPerPart = 50000;

} // namespace

bool FTessary::IsWaiting() const { return mSettling->Waiting(); }

QString FTessary::ActionName(Command command) { return QStringLiteral("Toolbar1(%1)").arg(int(command)); }

FTessary::FTessary(QWidget* parent)
    : QWidget(parent)
    , mUi(CreateMainWidgets(this, [this](int index) { RunCommand(Command(index)); }))
    , mList(mUi, mTemplates, [this] { return FollowIfChanged().has_value(); })
{
    setObjectName(QStringLiteral("FTessary"));
    ui::SetAccessibleRole(this, QAccessible::Window);
    setWindowTitle(QStringLiteral("Brevola"));
    setWindowIcon(QIcon::fromTheme(QGuiApplication::desktopFileName(), QIcon(QStringLiteral(":/icons/tessary.png"))));
    setFont(ui::DialogFont(font())); // the face the positions were laid out for
    mSettling = new WriteSettling(this);
    mWrites = new TemplateWrites({this, mTemplates, mList, mUi.grid, mSettling, mClosing, [this] { Reload(); },
                                  [this](const QString& what) { TellAboutOtherProgram(what); }});
    ConnectControls();

    mWatch = new LibraryWatch(this, [this] { FollowLibrary(); });
    mBackups = new LibraryBackups(this, [this] { return mLibrary; });
    mBackups->setObjectName(QStringLiteral("LibraryBackups"));
    mCommands = new ListCommands(this, mUi.grid);
    AddListCommands();
    mDrops = new FileDrops(this, [this](const QStringList& paths) { mLibraries->FilesDropped(paths); });
    mDrops->Watch(mUi.number);
    mDrops->Watch(mUi.description);
    mDrops->Watch(mUi.text->viewport());

    ui::ResizeClientTwips(this, DesignedClientWidth, DesignedClientHeight);
}

FTessary::~FTessary() = default;

void FTessary::ConnectControls()
{
    auto* grid = mUi.grid;
    mSettling->Watch(grid);
    mSettling->Watch(grid->viewport());
    connect(grid, &ui::TemplateGrid::CurrentRowChanged, this,
            [this] { ui::Guarded(this, [this] { mList.ShowCurrentRow(); }); });
    connect(grid, &QAbstractItemView::clicked, this, [this] {
        if (mUi.grid->Rows() >= 2)
            ui::Guarded(this, [this] {
                mList.ShowSelectedTemplate();
                SelectRow(mUi.grid->CurrentRow());
            });
    });
    connect(grid, &ui::TemplateGrid::HeaderPressed, this, [this](int column) {
        if (!mSettling->Waiting())
            ui::Guarded(this, [this, column] {
                FollowIfChanged(); // all of the library is sorted
                mList.SortByColumn(column);
            });
    });
    connect(grid, &ui::TemplateGrid::DeletePressed, this, [this] { RunCommand(Command::Delete); });
    connect(mUi.url, &LinkLabel::Clicked, this, [this] { ui::Guarded(this, [this] { OpenWebSite(); }); });
}

void FTessary::AddListCommands()
{
    // Each group adds its entries, run through ui::Guarded, acting on the library
    // as the toolbar's commands do.
    mHistory = new HistoryCommands({this, mLibrary, mTemplates, mList, mUi.grid, mBackups,
                                    [this](const std::function<void()>& work) { RunWhenSettled(work); },
                                    [this] { FollowIfChanged(); }, [this] { Reload(); },
                                    [this](const QString& what) { TellAboutOtherProgram(what); }},
                                   mCommands);
    mCommands->AddSeparator();
    mLibraries = new LibraryCommands({this, mLibrary, mTemplates, mList,
                                      [this](const std::function<void()>& work) { RunWhenSettled(work); },
                                      [this](const QString& path) { OpenLibrary(path); }, [this] { FollowIfChanged(); },
                                      [this] { Reload(); }, [this] { ReadLibraryAgain(); }},
                                     mCommands);
    mCommands->AddSeparator();
    mText =
        new TextCommands({this, mLibrary, mList, [this](const std::function<void()>& work) { RunWhenSettled(work); },
                          [this](const QString& uid) { ShowChosen(uid); }, [this] { return CopiedText(); }},
                         mCommands);
}

void FTessary::RunWhenSettled(const std::function<void()>& run)
{
    // While a write settles, the command waits for the list to be rebuilt; it is not lost.
    // It does not read the library first: opening another one must work when this one cannot be read.
    if (mSettling->Waiting()) {
        mSettling->Hold([this, run] { RunWhenSettled(run); });
        return;
    }
    ui::Guarded(this, run);
}

// ---- the list -------------------------------------------------------------

void FTessary::InitializeWindow() { InitializeWindow(LibraryPath()); }

void FTessary::InitializeWindow(const QString& library)
{
    mLibrary = std::make_shared<Library>(library);
    // Its own writes can be taken back, one step at a time (Ctrl+Z).
    mLibrary->KeepUndoSteps(true);
    // A large library shows its first rows at once; the rest is read in parts
    // between events, and the list shows it whole as soon as it is read.
    auto templates = std::make_shared<CTemplates>(mLibrary);
    templates->LoadFirst(FirstRows);
    mTemplates = std::move(templates);
    mList.FillGrid();
    mWatch->Watch(mLibrary);
    SelectRow(1);
    mList.ShowSelectedTemplate();
    SelectRow(1);
    // The rest once the first frame is drawn.
    mReadAfterFirstFrame = !mTemplates->IsComplete();
    ShowLibraryPath();
}

QString FTessary::LibraryLocation() const { return mLibrary ? mLibrary->Location() : QString(); }

void FTessary::OpenLibrary(const QString& path)
{
    // Read first: a library that cannot be read leaves the window as it is.
    auto library = std::make_shared<Library>(path);
    auto templates = std::make_shared<CTemplates>(library);
    templates->LoadFirst(FirstRows);

    const QString left = LibraryLocation();
    mList.ClearFields();
    mTemplates = std::move(templates);
    mLibrary = std::move(library);
    mLibrary->KeepUndoSteps(true); // the steps of the one left are no steps here
    mList.FillGrid(); // in the library's own order: the sort of the other one is gone
    mWatch->Watch(mLibrary);
    SelectRow(1);
    mList.ShowSelectedTemplate();
    SelectRow(1);
    mUi.grid->SetTopRow(1);
    ShowLibraryPath();
    if (!mTemplates->IsComplete()) {
        mReadAfterFirstFrame = true;
        update();
    }
    // Both are ones the user may want again: the one left, and this one first.
    if (!left.isEmpty())
        RecentLibraries::Remember(left);
    RecentLibraries::Remember(path);
}

void FTessary::ShowLibraryPath()
{
    const QString where = QStringLiteral("Library: %1").arg(QDir::toNativeSeparators(mLibrary->Location()));
    mUi.grid->horizontalHeader()->setToolTip(where);
    setAccessibleDescription(where);
}

void FTessary::StartAutomaticBackups() { mBackups->Start(); }

void FTessary::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (std::exchange(mReadAfterFirstFrame, false))
        QTimer::singleShot(0, this, [this] { ReadOnInParts(); });
}

void FTessary::ReadOnInParts()
{
    if (!mLibrary->Reading())
        return; // read whole meanwhile, for a command that needed all of it
    const bool read = ui::Guarded(this, [this] {
        mLibrary->ReadMore(RowsPerPart);
        if (mLibrary->Reading())
            QTimer::singleShot(0, this, [this] { ReadOnInParts(); });
        else
            ReadLibraryAgain(); // all of it now, as the user left the list
    });
    if (!read) { // the library could not be read to its end: none of it is shown
        mTemplates.reset();
        mList.FillGrid();
        mList.ClearFields();
    }
}

void FTessary::SelectRow(int row) { mList.SelectRow(row); }
void FTessary::SelectByUID(const QString& uid) { mList.SelectByUID(uid); }
void FTessary::SelectByNumber(const QString& number) { mList.SelectByNumber(number); }
void FTessary::ScrollToSelected() { mList.ScrollToSelected(); }

void FTessary::Reload()
{
    mTemplates.reset();
    auto templates = std::make_shared<CTemplates>(mLibrary);
    templates->Load();
    mTemplates = std::move(templates);
    mList.FillGrid();
    // Filling the list leaves its last row current; the callers select what they show.
    SelectRow(mUi.grid->Rows() - 1);
    mWatch->Watch(mLibrary);
}

// ---- following other writers ---------------------------------------------

FTessary::ShownNow FTessary::ReadLibraryAgain()
{
    try {
        if (mTemplates)
            mTemplates->Load();
        else
            Reload();
    } catch (const Failure&) {
        // A library that cannot be read shows none of its templates, rather
        // than a list that no longer stands for anything.
        mTemplates.reset();
        mList.FillGrid();
        mList.ClearFields();
        throw;
    }
    mWatch->Watch(mLibrary);
    return mList.ShowAgain();
}

std::optional<FTessary::ShownNow> FTessary::FollowIfChanged()
{
    // A list read only in part is read whole first: commands act on all of it.
    if (mSettling->Waiting() || mFollowing
        || (mTemplates && mTemplates->IsComplete() && !mTemplates->ChangedSinceLoad()))
        return std::nullopt;
    mFollowing = true;
    const auto done = qScopeGuard([this] { mFollowing = false; });
    const std::shared_ptr<const CTemplate> shown = mList.Shown();
    const ShownNow now = ReadLibraryAgain();
    if (now == ShownNow::Gone)
        TellAboutOtherProgram(QStringLiteral("Template number %1 (%2) was deleted by another program. Its texts stay "
                                             "in the fields until you choose another template.\n\n%3")
                                  .arg(shown->Number())
                                  .arg(Quoted(shown->Description()), TemplateEdit::ReadAgainNote));
    return now;
}

void FTessary::FollowLibrary()
{
    // Never under a dialog or a menu: the command that opened it reads the library as it needs.
    if (!isVisible() || mSettling->Waiting() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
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

void FTessary::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ArrangeMainWidgets(mUi, ui::ClientWidthTwips(this), ui::ClientHeightTwips(this), width());
}

// ---- commands -------------------------------------------------------------

void FTessary::RunCommand(Command command)
{
    // While a write settles, a command waits for the list to be rebuilt; it is not lost.
    if (mSettling->Waiting()) {
        mSettling->Hold([this, command] { RunCommand(command); });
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
            const ShownNow shown = FollowIfChanged().value_or(ShownNow::Same);
            if (command == Command::Delete && shown == ShownNow::Changed) {
                TellAboutOtherProgram(QStringLiteral("Cannot delete template number %1: another program changed it "
                                                     "since it was shown. The fields now show it as the library "
                                                     "holds it; delete it again if you still want to.")
                                          .arg(mList.Shown() ? mList.Shown()->Number() : 0));
                return;
            }
            if (command == Command::Delete && shown == ShownNow::Gone)
                return;
        }
        switch (command) {
        case Command::Search: SearchTemplates(); break;
        case Command::Add: mWrites->Add(); break;
        case Command::Delete: mWrites->Delete(); break;
        case Command::Change: mWrites->Change(); break;
        case Command::Copy: CopyTemplate(); break;
        case Command::Preview: PreviewInBrowser(); break;
        case Command::Calculator: StartCompanion(QStringLiteral("Calc")); break;
        case Command::Pigmora: StartCompanion(QStringLiteral("Pigmora")); break;
        }
    });
}

void FTessary::TellAboutOtherProgram(const QString& what)
{
    ui::MessageBox::Exclaim(this, what, QStringLiteral("Changed by Another Program"));
}

void FTessary::SearchTemplates()
{
    FSearch search(mLibrary, this);
    search.exec();
    if (search.SearchChoice())
        ShowChosen(search.UID());
    ScrollToSelected();
}

void FTessary::ShowChosen(const QString& uid)
{
    // The search read the library as it is; the list must too before it selects.
    FollowIfChanged();
    if (mUi.grid->FindRow(0, uid) == 0 && mTemplates)
        ReadLibraryAgain();
    if (mUi.grid->FindRow(0, uid) == 0) {
        SelectRow(0);
        TellAboutOtherProgram(QStringLiteral("The template you chose is no longer in the library: another program "
                                             "deleted it since the search found it.\n\n")
                              + TemplateEdit::ReadAgainNote);
    } else {
        SelectByUID(uid);
    }
}

QString FTessary::CopiedText() const
{
    // What the template field shows: the template's text exactly, line ends and
    // all, unless a paste or cut from the field's menu changed what it shows.
    return mUi.text->Edited() || !mList.Shown() ? mUi.text->ShownText() : mList.Shown()->Template();
}

void FTessary::CopyTemplate()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(CopiedText());
}

void FTessary::StartCompanion(const QString& name)
{
    // The program beside this one, never one of the system's.
    const QString path = ProgramDirectory() + QLatin1Char('/') + name;
    if (!QFileInfo(path).isFile())
        throw Failure(QStringLiteral("Cannot start %1: the file does not exist.").arg(path));
    if (!QProcess::startDetached(path, {}, ProgramDirectory()))
        throw Failure(QStringLiteral("Cannot start %1.").arg(path));
}

// ---- libraries ------------------------------------------------------------

// ---- browser --------------------------------------------------------------

void FTessary::PreviewInBrowser()
{
    const QString path = ProgramDirectory() + QStringLiteral("/Preview.html");
    // What the template field shows: the template's bytes exactly, unless the field's menu changed it.
    const QByteArray text =
        mUi.text->Edited() || !mList.Shown() ? mUi.text->ShownText().toUtf8() : mList.Shown()->PlainTemplateBytes();
    WritePreviewFile(path, text, mLibrary ? mLibrary->Location() : LibraryPath());
    OpenLink(path, true);
}

void FTessary::OpenLink(const QString& webSiteStr, bool openNew)
{
    Q_UNUSED(openNew) // either way the page opens in the desktop's web browser
    Browser::OpenTelling(this, webSiteStr);
}

void FTessary::OpenWebSite() { OpenLink(QString::fromUtf8(WebSiteAddress), true); }

// ---- events ---------------------------------------------------------------

void FTessary::closeEvent(QCloseEvent* event)
{
    if (mSettling->Waiting()) {
        mClosing = true;
        mSettling->Stop();
    }
    event->accept();
}
