#include "FTessary.h"

#include "Browser.h"
#include "DialogFont.h"
#include "CTemplates.h"
#include "FAdd.h"
#include "FSearch.h"
#include "Guarded.h"
#include "LinkLabel.h"
#include "MessageBox.h"
#include "NumberText.h"
#include "ProgramDirectory.h"
#include "TemplateGrid.h"
#include "WebSite.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <stdexcept>

namespace {

constexpr int DelayIntervalMs = 500;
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
    {"View Template in Web Browser", "internet-web-browser", ":/toolbar/browser.png", QKeySequence(Qt::CTRL | Qt::Key_B)},
    {"Calculator", "accessories-calculator", ":/toolbar/calculator.png", QKeySequence()},
    {"Pigmora", "applications-graphics", ":/toolbar/pigmora.png", QKeySequence()},
};

std::runtime_error Failure(const QString& message) { return std::runtime_error(message.toStdString()); }

QString ExecutableName(const QString& name)
{
#ifdef Q_OS_WIN
    return name + QStringLiteral(".exe");
#else
    return name;
#endif
}

} // namespace

FTessary::FTessary(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FTessary"));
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
        ui::SetGeometryTwips(e, r);
        return e;
    };

    mNumberLabel = label("lblLabels(0)", QStringLiteral("&Number:"), {120, 540, 615, 255});
    mNumber = field("txtFields(0)", QStringLiteral("Number"), QStringLiteral("Number"), {840, 540, 555, 285});
    mDescriptionLabel = label("lblLabels(1)", QStringLiteral("&Description:"), {1620, 555, 1815, 255});
    const MainLayout designed = DesignedMainLayout();
    mDescription = field("txtFields(1)", QStringLiteral("Description"), QStringLiteral("Description"), designed.description);
    mNumberLabel->setBuddy(mNumber);
    mDescriptionLabel->setBuddy(mDescription);

    mTemplate = new QPlainTextEdit(this);
    mTemplate->setObjectName(QStringLiteral("rtbTemplate"));
    mTemplate->setAccessibleName(QStringLiteral("Template"));
    mTemplate->setReadOnly(true);
    mTemplate->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    mTemplate->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mTemplate->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mTemplate->setTabChangesFocus(true);
    ui::SetGeometryTwips(mTemplate, designed.templateText);

    mGrid = new ui::TemplateGrid(this);
    mGrid->setObjectName(QStringLiteral("grdDataGrid"));
    mGrid->setAccessibleName(QStringLiteral("Templates"));
    ui::SetGeometryTwips(mGrid, designed.grid);
    mGrid->installEventFilter(this);
    mGrid->viewport()->installEventFilter(this);
    connect(mGrid, &ui::TemplateGrid::CurrentRowChanged, this, [this] { ui::Guarded(this, [this] { ShowCurrentRow(); }); });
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
    connect(mGrid, &ui::TemplateGrid::DeletePressed, this, [this] { RunToolbarCommand(3); });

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
    int index = 1;
    for (const auto& b : ToolbarButtons) {
        const QString tip = QString::fromLatin1(b.tooltip);
        auto* action = mToolbar->addAction(QIcon::fromTheme(QString::fromLatin1(b.themeIcon),
                                                            QIcon(QString::fromLatin1(b.fallback))),
                                           tip);
        action->setToolTip(tip);
        action->setObjectName(QStringLiteral("Toolbar1(%1)").arg(index));
        if (!b.shortcut.isEmpty()) {
            action->setShortcut(b.shortcut);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        connect(action, &QAction::triggered, this, [this, index] { RunToolbarCommand(index); });
        if (auto* button = mToolbar->widgetForAction(action)) {
            button->setFocusPolicy(Qt::TabFocus); // reachable from the keyboard
            button->setAccessibleName(tip);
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
    std::vector<ui::GridRow> rows;
    if (mTemplates) {
        rows.reserve(size_t(mTemplates->Count()));
        for (const auto& r : *mTemplates)
            rows.push_back({r->UID(), r->Number(), r->Description()});
    }
    mGrid->SetRows(std::move(rows));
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
    mTemplate->setPlainText(record->Template());
}

void FTessary::ClearFields()
{
    mNumber->clear();
    mDescription->clear();
    mTemplate->clear();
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

void FTessary::RunToolbarCommand(int index)
{
    // While a write settles, commands wait for the list to be rebuilt.
    if (mWaiting)
        return;
    ui::Guarded(this, [this, index] {
        // A reload that failed after a write left no collection: read the library again first.
        if (!mTemplates && index >= 2 && index <= 4)
            Reload();
        switch (index) {
        case 1: SearchTemplates(); break;
        case 2: AddTemplate(); break;
        case 3: DeleteTemplate(); break;
        case 4: ChangeTemplate(); break;
        case 5: CopyTemplate(); break;
        case 6: PreviewInBrowser(); break;
        case 7: StartCalculator(); break;
        case 8: StartPigmora(); break;
        default: break;
        }
    });
}

void FTessary::Reload()
{
    auto templates = std::make_shared<CTemplates>();
    templates->Load();
    mTemplates = std::move(templates);
    FillGrid();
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

bool FTessary::EditAndWrite(bool addMode, const QString& uid, QString* writtenNumber)
{
    QString number, description, text;
    bool again = false;
    for (;;) {
        FAdd editor(this);
        editor.Prepare(mTemplates, addMode, uid);
        if (again)
            editor.Restore(number, description, text);
        editor.exec();
        if (!editor.Saved())
            return false;
        number = editor.NumberText();
        description = editor.DescriptionText();
        text = editor.TemplateText();
        try {
            if (addMode)
                mTemplates->InsertTemplate(number, description, text);
            else
                mTemplates->UpdateTemplate(uid, number, description, text);
            *writtenNumber = number;
            return true;
        } catch (const std::exception& e) {
            // Nothing the user typed is thrown away: the editor opens again with it.
            // A failed write changes nothing in the library, so the list is still right.
            ui::MessageBox::Error(this, QString::fromUtf8(e.what()));
            again = true;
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
    if (search.SearchChoice())
        SelectByUID(search.UID());
    ScrollToSelected();
}

void FTessary::AddTemplate()
{
    QString number;
    if (EditAndWrite(true, QString(), &number)) {
        if (!SettleAndReload())
            return;
        // Select by the number as the list writes it: 014 and 14.0 are 14.
        const auto whole = WholeNumber(number);
        SelectByNumber(whole ? QString::number(*whole) : number);
    }
    ScrollToSelected();
}

void FTessary::ChangeTemplate()
{
    const QString uid = GetSelectedUID();
    if (uid.isEmpty()) // no template selected
        return;
    QString number;
    if (EditAndWrite(false, uid, &number) && !SettleAndReload())
        return;
    SelectByUID(uid);
}

void FTessary::DeleteTemplate()
{
    if (GetSelectedUID().isEmpty()) // no template selected
        return;
    if (!ui::MessageBox::OkCancel(this, QStringLiteral("Are you sure you want to delete this template?"),
                                  QStringLiteral("OK to Delete?")))
        return;
    const QString uid = GetSelectedUID();
    const int row = mGrid->CurrentRow();
    mTemplates->Remove(uid);
    mTemplates.reset(); // one library in memory at a time
    Reload();
    SelectRow(row > 0 && row < mGrid->Rows() ? row : row - 1);
    if (mGrid->Rows() > 1)
        ShowCurrentRow();
    else
        ClearFields();
}

void FTessary::CopyTemplate()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(mTemplate->toPlainText());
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
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Failure(QStringLiteral("Cannot write the preview file %1: %2").arg(path, file.errorString()));
    // The byte order mark tells the browser the page is UTF-8.
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + mTemplate->toPlainText().toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Failure(QStringLiteral("Cannot write the preview file %1: %2").arg(path, file.errorString()));
    file.close();
    OpenLink(path, true);
}

void FTessary::OpenLink(const QString& webSiteStr, bool openNew)
{
    Q_UNUSED(openNew) // either way the page opens in the desktop's web browser
    const Browser::Result result = Browser::Open(webSiteStr);
    switch (result.outcome) {
    case Browser::Outcome::Opened: break;
    case Browser::Outcome::NoBrowser:
        ui::MessageBox::Exclaim(this, QStringLiteral("Could not open your browser!"), QStringLiteral("Browser Not Found..."));
        break;
    case Browser::Outcome::OpenFailed:
        qWarning("Cannot open %s with %s: %s", qUtf8Printable(webSiteStr), qUtf8Printable(result.program),
                 qUtf8Printable(result.error));
        ui::MessageBox::Exclaim(this, QStringLiteral("Web page fialed to be opened."), QStringLiteral("Website URL Failed..."));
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
        case QEvent::Wheel:
            return true; // the list is being rebuilt
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FTessary::closeEvent(QCloseEvent* event)
{
    if (mWaiting) {
        mClosing = true;
        if (mWaitLoop)
            mWaitLoop->quit();
    }
    QApplication::restoreOverrideCursor();
    event->accept();
}
