/*
 * Builds the search dialog's controls at fixed twip positions and reruns the search on every edit
 * of either box. RunSearch fills the grid from a CTemplates collection over a library that is
 * opened at the first search when none was lent. The radio buttons switch which box is enabled and
 * coloured as editable. A double-click, Enter in the grid with a row highlighted, or Enter in a
 * box when exactly one result shows calls ChooseResult, which takes the UID from column 0 and
 * closes the dialog. ApplyLayout moves the grid, picture and brand label from FSearchLayout.
 */
#include "search/FSearch.h"

#include "search/FSearchLayout.h"
#include "store/CTemplates.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/NumberText.h"
#include "store/ProgramDirectory.h"
#include "ui/Artwork.h"
#include "ui/BrandLabel.h"
#include "ui/CharacterFilter.h"
#include "ui/DialogFont.h"
#include "ui/Guarded.h"
#include "ui/MessageBox.h"
#include "ui/OleColor.h"
#include "ui/TemplateGrid.h"
#include "ui/Twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <memory>

namespace {

// Codes 8 and 127 are backspace and delete, so editing keys pass alongside the digits.
bool IsDigitKey(char16_t c) { return (c >= u'0' && c <= u'9') || c == 8 || c == 127; }

} // namespace

// A null library makes the first search open the library beside the program.
FSearch::FSearch(QWidget* parent)
    : FSearch(nullptr, parent)
{
}

FSearch::FSearch(std::shared_ptr<Library> library, QWidget* parent)
    : ui::TwipsDialog(parent)
    , mLibrary(std::move(library))
{
    setObjectName(QStringLiteral("FSearch"));
    setWindowTitle(QStringLiteral("Search"));
    setWindowIcon(ui::SearchIcon());
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setFont(ui::DialogFont(font()));

    mOptNumber = new QRadioButton(QStringLiteral("Number:"), this);
    mOptDescription = new QRadioButton(QStringLiteral("Description:"), this);
    mOptNumber->setObjectName(QStringLiteral("optNumber"));
    mOptDescription->setObjectName(QStringLiteral("optDescription"));
    mTxtNumber = new QLineEdit(this);
    mTxtDescription = new QLineEdit(this);
    mTxtNumber->setObjectName(QStringLiteral("txtNumber"));
    mTxtDescription->setObjectName(QStringLiteral("txtDescription"));
    mGrid = new ui::TemplateGrid(this);
    mGrid->setObjectName(QStringLiteral("grdSearchGrid"));
    mGrid->setFont(ui::DialogFont(font()));
    mBrand = new ui::BrandLabel(this);
    mBrand->setObjectName(QStringLiteral("Label1"));
    mPicture = ui::NewFlyingFigureLabel(this, QStringLiteral("Image1"));

    mOptNumber->setAccessibleName(QStringLiteral("Number:"));
    mOptDescription->setAccessibleName(QStringLiteral("Description:"));
    mTxtNumber->setAccessibleName(QStringLiteral("Number"));
    mTxtDescription->setAccessibleName(QStringLiteral("Description"));
    mGrid->setAccessibleName(QStringLiteral("Search results"));

    ui::SetGeometryTwips(mOptNumber, {360, 540, 1095, 255});
    ui::SetGeometryTwips(mOptDescription, {360, 900, 1215, 255});
    ui::SetGeometryTwips(mTxtNumber, {1620, 540, 1215, 285});
    ui::SetGeometryTwips(mTxtDescription, {1620, 900, 5655, 285});
    ui::SetGeometryTwips(mGrid, {120, 1260, 7215, 2295});
    ui::SetGeometryTwips(mBrand, {3840, 60, 2895, 450});
    ui::SetGeometryTwips(mPicture, {6720, 60, 540, 450});

    setTabOrder(mOptNumber, mOptDescription);
    setTabOrder(mOptDescription, mTxtNumber);
    setTabOrder(mTxtNumber, mTxtDescription);
    setTabOrder(mTxtDescription, mGrid);

    // The opening state is set here, not by ApplySearchMode.
    mOptNumber->setChecked(true);
    mOptNumber->setFocus();
    ui::SetColor(mTxtNumber, QPalette::Base, ui::SysWindowBackground);
    mTxtDescription->setEnabled(false);
    ui::SetColor(mTxtDescription, QPalette::Base, ui::SysButtonFace);

    new ui::CharacterFilter(mTxtNumber, IsDigitKey);
    // Installed after the digit filter so it runs first: Enter is no digit.
    mTxtNumber->installEventFilter(this);
    mTxtDescription->installEventFilter(this);

    for (QLineEdit* box : {mTxtNumber, mTxtDescription})
        connect(box, &QLineEdit::textChanged, this, [this] { RunSearch(); });
    for (QRadioButton* option : {mOptNumber, mOptDescription})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            // toggled fires for the button losing its check as well as the one gaining it; acting
            // only on true applies the mode once per switch.
            if (on)
                ApplySearchMode();
        });
    connect(mGrid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { SelectResultRow(index.row() + 1); });
    connect(mGrid, &ui::TemplateGrid::RowDoubleClicked, this, [this] { ChooseResult(); });
    // From the keyboard alone: Enter in the list chooses its highlighted row.
    connect(mGrid, &ui::TemplateGrid::EnterPressed, this, [this] {
        // A current row of 0 means no result row is highlighted, and Enter then does nothing.
        if (mGrid->CurrentRow() > 0)
            ChooseResult();
    });

    ui::ResizeClientTwips(this, FSearchLayout::ClientWidth, FSearchLayout::ClientHeight);
}

FSearch::~FSearch() = default;

void FSearch::RunSearch()
{
    ui::Guarded(this, [this] {
        const bool byNumber = mOptNumber->isChecked();
        const QString term = byNumber ? mTxtNumber->text() : mTxtDescription->text();
        // The library beside the program, unless the window lent its own; kept for the next keystroke.
        if (!mLibrary)
            mLibrary = std::make_shared<Library>(LibraryPath());
        auto results = std::make_unique<CTemplates>(mLibrary);
        // A number term the store cannot take (pasted letters, more than ten
        // digits) finds nothing; it is no error worth a message per keystroke.
        const auto number = byNumber ? WholeNumber(term) : std::nullopt;
        if (!term.isEmpty() && (!byNumber || number)) {
            try {
                if (number)
                    results->LoadNumber(*number);
                else
                    results->Load(true, false, term);
                mLastError.clear();
            } catch (const Failure& e) {
                mGrid->SetRows(std::vector<ui::GridRow>()); // nothing found while it fails
                // A failure repeating the last message is swallowed. For example, an unreadable
                // library reports once, then stays quiet on later keystrokes until a search
                // succeeds and clears mLastError.
                if (e.Message() == mLastError)
                    return;
                mLastError = e.Message();
                // The new message is remembered before it is rethrown, so only its first
                // occurrence leaves the lambda.
                throw;
            }
        }
        FillResults(*results);
    });
}

void FSearch::FillResults(const CTemplates& results)
{
    // The grid keeps the result's listing; the collection itself goes with the search.
    mGrid->SetListing(results.List());
}

void FSearch::SelectResultRow(int row)
{
    // Fewer than 2 rows means no result row to select.
    if (mGrid->Rows() < 2)
        return;
    mGrid->SelectRow(row);
}

void FSearch::ChooseResult()
{
    if (mGrid->Rows() >= 2) {
        // A fresh result has no current row yet; it counts as the last one filled.
        int row = mGrid->CurrentRow();
        if (row == 0)
            row = mGrid->Rows() - 1;
        // Column 0 holds the UID as decimal text.
        mUID = mGrid->CellText(row, 0);
        mSearchChoice = true;
    }
    // With no result rows the dialog closes Rejected and UID stays empty.
    done(mSearchChoice ? Accepted : Rejected);
}

void FSearch::ApplySearchMode()
{
    const bool byNumber = mOptNumber->isChecked();
    mTxtNumber->setEnabled(byNumber);
    ui::SetColor(mTxtNumber, QPalette::Base, byNumber ? ui::SysWindowBackground : ui::SysButtonFace);
    mTxtDescription->setEnabled(!byNumber);
    ui::SetColor(mTxtDescription, QPalette::Base, byNumber ? ui::SysButtonFace : ui::SysWindowBackground);
}

void FSearch::ApplyLayout(double w, double h)
{
    const FSearchLayout l = FSearchLayout::For(w, h);
    ui::SetGeometryTwips(mGrid, l.grid);
    mGrid->setColumnWidth(1, ui::ToPixels(l.numberColumn));
    mGrid->setColumnWidth(2, ui::ToPixels(l.descriptionColumn));
    ui::SetGeometryTwips(mPicture, l.picture);
    ui::SetGeometryTwips(mBrand, l.brand);
}

bool FSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == mTxtNumber || watched == mTxtDescription)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter chooses only when there is exactly one result to choose.
            if (mGrid->Rows() == 2)
                ChooseResult();
            // Enter is consumed in both boxes even when nothing is chosen, so it never reaches the
            // box or the dialog.
            return true;
        }
    }
    // Every other event, and keys for other widgets, take the base dialog's path.
    return ui::TwipsDialog::eventFilter(watched, event);
}
