/*
 * Searches the texts of the library's templates for a term and lists the matches while the search
 * runs. Typing starts a zero-delay timer that calls RunSearches. FindInTexts hands each match to a
 * FoundRows and reports progress to Report, which updates the bar, publishes the new rows and runs
 * the dialog's events. It throws a Failure to end the search when the term changed, Stop was
 * pressed or the dialog closed. mSearching, mRestart and mStopped are the state shared between the
 * event handlers and that nested search, and Choose keeps the chosen row's first column as the
 * UID.
 */
#include "mainwin/FFindText.h"

#include "store/Failure.h"
#include "store/Library.h"
#include "store/Quotes.h"
#include "store/TextSearch.h"
#include "ui/DialogFont.h"
#include "ui/Guarded.h"
#include "ui/TemplateGrid.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

// The templates found so far. The list shows those up to the last ShowFound
// (Count), so it never sees a row it was not told of; the search appends beyond.
class FFindText::FoundRows final : public ui::GridRows
{
public:
    // One found template, with its values copied out of the StoredRow the search hands over.
    struct Row {
        qint32 uid;
        qint32 number;
        QByteArray description; // as stored
    };

    int Count() const override { return mShown; }
    qint32 Uid(int index) const override { return mRows[size_t(index)].uid; }
    qint32 Number(int index) const override { return mRows[size_t(index)].number; }
    // Decoded each time the grid asks, so each row holds only the stored bytes.
    QString Description(int index) const override { return DecodeStoredText(mRows[size_t(index)].description); }

    void Add(const StoredRow& row) { mRows.push_back({row.uid, row.number, row.description.bytes}); }
    int Found() const { return int(mRows.size()); }
    // True when Add ran since the last ShowAll; ShowFound uses it to tell whether the grid needs
    // setting anew.
    bool HasNew() const { return Found() != mShown; }
    void ShowAll() { mShown = Found(); }

private:
    std::vector<Row> mRows;
    int mShown = 0;
};

FFindText::FFindText(std::shared_ptr<Library> library, QWidget* parent)
    : QDialog(parent)
    , mLibrary(std::move(library))
    , mFound(std::make_shared<FoundRows>())
{
    setObjectName(QStringLiteral("FFindText"));
    setWindowTitle(QStringLiteral("Find in Templates"));
    setAccessibleName(QStringLiteral("Find in Templates"));
    setFont(ui::DialogFont(font()));
    setSizeGripEnabled(true);

    auto* termLabel = new QLabel(QStringLiteral("&Text to find:"), this);
    termLabel->setObjectName(QStringLiteral("lblTerm"));
    mTerm = new QLineEdit(this);
    mTerm->setObjectName(QStringLiteral("txtTerm"));
    mTerm->setAccessibleName(QStringLiteral("Text to find"));
    mTerm->setAccessibleDescription(
        QStringLiteral("Finds the templates whose text holds it; case is ignored, % stands for any text and _ for "
                       "any one character."));
    termLabel->setBuddy(mTerm);
    auto* hint = new QLabel(
        QStringLiteral(
            "Looks in the templates' texts. Case is ignored; % stands for any text, _ for any one character."),
        this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);

    mResults = new ui::TemplateGrid(this);
    mResults->setObjectName(QStringLiteral("grdFound"));
    mResults->setAccessibleName(QStringLiteral("Templates found"));
    mResults->horizontalHeader()->setStretchLastSection(true);
    // Empty at first; RunSearches points the grid at a FoundRows.
    mResults->SetRows(std::vector<ui::GridRow>());

    mProgress = new QProgressBar(this);
    mProgress->setObjectName(QStringLiteral("prgFind"));
    mProgress->setAccessibleName(QStringLiteral("Templates read"));
    // A range of 0 to 1 at value 0 draws an empty bar, where a 0 to 0 range would make Qt show a
    // busy indicator.
    mProgress->setRange(0, 1);
    mProgress->setValue(0);
    mProgress->setTextVisible(false);
    mStatus = new QLabel(this);
    mStatus->setObjectName(QStringLiteral("lblStatus"));
    mStatus->setAccessibleName(QStringLiteral("Search status"));
    mStatus->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    mStatus->setFocusPolicy(Qt::TabFocus); // a screen reader user reaches what the search says

    mSelect = new QPushButton(QStringLiteral("&Select"), this);
    mSelect->setObjectName(QStringLiteral("cmdSelect"));
    mSelect->setAccessibleName(QStringLiteral("Select"));
    mSelect->setAccessibleDescription(QStringLiteral("Selects the highlighted template in the main window"));
    // Enter in the term field presses Select, which takes the highlighted template or the first
    // one found.
    mSelect->setDefault(true);
    mStop = new QPushButton(QStringLiteral("S&top"), this);
    mStop->setObjectName(QStringLiteral("cmdStop"));
    mStop->setAccessibleName(QStringLiteral("Stop"));
    mStop->setAccessibleDescription(QStringLiteral("Stops the search; what was found stays listed"));
    mClose = new QPushButton(QStringLiteral("&Close"), this);
    mClose->setObjectName(QStringLiteral("cmdClose"));
    mClose->setAccessibleName(QStringLiteral("Close"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(mSelect, QDialogButtonBox::AcceptRole);
    buttons->addButton(mStop, QDialogButtonBox::ActionRole);
    buttons->addButton(mClose, QDialogButtonBox::RejectRole);

    auto* termRow = new QHBoxLayout;
    termRow->addWidget(termLabel);
    termRow->addWidget(mTerm, 1);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(mStatus, 1);
    statusRow->addWidget(mProgress);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(termRow);
    layout->addWidget(hint);
    layout->addWidget(mResults, 1);
    layout->addLayout(statusRow);
    layout->addWidget(buttons);

    setTabOrder(mTerm, mResults);
    setTabOrder(mResults, mStatus);
    setTabOrder(mStatus, mSelect);
    setTabOrder(mSelect, mStop);
    setTabOrder(mStop, mClose);
    mTerm->setFocus();

    // Single-shot at 0 ms: each textChanged restarts it, so edits handled in one pass of the event
    // loop start a single search, and RunSearches runs from the event loop rather than inside the
    // textChanged signal.
    mStart = new QTimer(this);
    mStart->setSingleShot(true);
    mStart->setInterval(0);
    connect(mStart, &QTimer::timeout, this, [this] { RunSearches(); });
    connect(mTerm, &QLineEdit::textChanged, this, [this] {
        // A search that runs gives way at its next report; otherwise one starts.
        if (mSearching)
            mRestart = true;
        else
            mStart->start();
    });
    connect(mSelect, &QPushButton::clicked, this, [this] { Choose(); });
    connect(mStop, &QPushButton::clicked, this, [this] { Stop(); });
    connect(mClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(mResults, &ui::TemplateGrid::RowDoubleClicked, this, [this] { Choose(); });
    connect(mResults, &ui::TemplateGrid::EnterPressed, this, [this] { Choose(); });
    connect(mResults, &ui::TemplateGrid::CurrentRowChanged, this, [this] { UpdateButtons(); });
    connect(mResults, &QAbstractItemView::clicked, this, [this] { UpdateButtons(); });

    ShowStatus(Phase::Idle);
    UpdateButtons();
    resize(560, 420);
}

FFindText::~FFindText() = default;

void FFindText::RunSearches()
{
    // Report runs the event loop, so a second search must not start inside a running one.
    if (mSearching)
        return;
    mSearching = true;
    // Each pass is one search; the loop repeats when the term changed during a pass, so while the
    // dialog is visible the last term typed gets a search of its own.
    do {
        mRestart = false;
        mStopped = false;
        mSearched = mTerm->text();
        // A fresh FoundRows for each pass, set in the grid at once, so the rows of the previous
        // term vanish before the new search adds any.
        mFound = std::make_shared<FoundRows>();
        mResults->SetRows(mFound);
        mProgress->setRange(0, 1);
        mProgress->setValue(0);
        // An empty term searches nothing; break leaves the loop with mRestart already cleared.
        if (mSearched.isEmpty()) {
            ShowStatus(Phase::Idle);
            break;
        }
        ShowStatus(Phase::Searching);
        UpdateButtons();
        // The done count of the last report, which a stopped search shows as the templates it
        // read.
        qint64 read = 0;
        const bool done = ui::Guarded(this, [&] {
            try {
                FindInTexts(
                    *mLibrary, mSearched, [this](const StoredRow& row) { mFound->Add(row); },
                    [&](qint64 done, qint64 total) {
                        read = done;
                        Report(done, total);
                    });
            } catch (const Failure&) {
                if (mRestart || mStopped)
                    return; // given up on purpose: nothing to tell
                throw;
            }
        });
        // Publishes the rows added after the last report.
        ShowFound();
        // A search that was stopped says how far it got.
        ShowStatus(!done ? Phase::Failed : mStopped ? Phase::Stopped : Phase::Done, read);
    } while (mRestart && isVisible());
    mSearching = false;
    UpdateButtons();
}

void FFindText::Report(qint64 done, qint64 total)
{
    // At least 1, so a library with no templates still draws an empty bar rather than a busy
    // indicator: a total of 0 gives the range 0 to 1 at value 0.
    mProgress->setRange(0, int(std::max<qint64>(total, 1)));
    mProgress->setValue(int(done));
    ShowFound();
    ShowStatus(Phase::Searching);
    // The dialog's own events: typing, Stop, Close, a choice, and the repaint of what was found.
    QCoreApplication::processEvents();
    // The flags may have been set by the events just handled; the throw unwinds FindInTexts back
    // to the catch in RunSearches.
    if (mRestart || mStopped || !isVisible())
        throw Failure(QStringLiteral("The search was stopped."));
}

void FFindText::ShowFound()
{
    // Nothing new: the grid is not set again, so its selection and scroll position stay untouched.
    if (!mFound->HasNew())
        return;
    // The list is shown anew with the rows found since; the user's place in it stays.
    const int current = mResults->CurrentRow();
    const int top = mResults->TopRow();
    mFound->ShowAll();
    mResults->SetRows(mFound);
    // Rows count from 1 (Choose takes row 1 as the first found), so 0 means there is no place to
    // put back.
    if (top > 0)
        mResults->SetTopRow(top);
    if (current > 0)
        mResults->SelectRow(current);
    UpdateButtons();
}

void FFindText::ShowStatus(Phase phase, qint64 read)
{
    const QLocale locale;
    // Counts every row found, including any not yet published to the grid.
    const int found = mFound->Found();
    // One gives "1 template"; other counts use the locale's digits, such as "1,234 templates" in
    // an English locale.
    const QString templates =
        found == 1 ? QStringLiteral("1 template") : QStringLiteral("%1 templates").arg(locale.toString(found));
    switch (phase) {
    case Phase::Idle: mStatus->setText(QStringLiteral("Type the text to find.")); break;
    case Phase::Searching: mStatus->setText(QStringLiteral("Searching: %1 found so far.").arg(templates)); break;
    case Phase::Stopped:
        mStatus->setText(
            QStringLiteral("Stopped after reading %1 templates: %2 found.").arg(locale.toString(read), templates));
        break;
    case Phase::Failed: mStatus->setText(QStringLiteral("The search could not read the library.")); break;
    case Phase::Done:
        // Only a finished search with no match names the term, quoted by Quoted.
        mStatus->setText(found == 0 ? QStringLiteral("No template holds %1.").arg(Quoted(mSearched))
                                    : QStringLiteral("%1 found.").arg(templates));
        break;
    }
}

void FFindText::Choose()
{
    // Count is the rows the grid shows, so Select does nothing before the first rows are
    // published.
    if (mFound->Count() == 0)
        return;
    // The highlighted template, or the first one found.
    const int row = mResults->CurrentRow() > 0 ? mResults->CurrentRow() : 1;
    // Column 0 holds the UID as text; it is what UID hands back, and a nonempty value makes Chosen
    // true.
    mUID = mResults->CellText(row, 0);
    // A running search sees the flag at its next report and ends, after accept has hidden the
    // dialog.
    mStopped = true;
    accept();
}

void FFindText::Stop() { mStopped = true; }

// Close, Escape and closing the window all reach QDialog through here, so a running search is told
// to stop before the dialog hides.
void FFindText::reject()
{
    mStopped = true;
    QDialog::reject();
}

void FFindText::UpdateButtons()
{
    // Select follows the rows the grid shows; Stop only whether a search runs now.
    mSelect->setEnabled(mFound->Count() > 0);
    mStop->setEnabled(mSearching);
}
