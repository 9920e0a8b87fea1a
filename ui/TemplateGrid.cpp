/*
 * Shows a list of templates as a table view of number and description. Its model reads rows from a
 * shared GridRows source and, after a sort, keeps the resulting order in mOrder. TemplateGrid uses
 * its own coordinates: row 0 is the header and rows from 1 are templates; column 0 is the uid, 1
 * the number and 2 the description, mapped to view columns by ViewColumn. SetRows, SelectRow and
 * SortByColumn run with the grid's signals blocked, so they emit none of its signals.
 */
#include "ui/TemplateGrid.h"

#include "store/NumberText.h"
#include "ui/DescriptionOrder.h"
#include "ui/DialogFont.h"
#include "ui/Twips.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace ui {

namespace {

// The row height in pixels, fixed whatever the font; the header is two pixels taller.
constexpr int RowHeightPixels = 16;

// Adapts a plain vector of GridRow to GridRows; indexes are not checked, so callers must stay
// within Count.
class VectorRows final : public GridRows
{
public:
    explicit VectorRows(std::vector<GridRow> rows)
        : mRows(std::move(rows))
    {
    }
    int Count() const override { return int(mRows.size()); }
    qint32 Uid(int index) const override { return mRows[size_t(index)].uid; }
    qint32 Number(int index) const override { return mRows[size_t(index)].number; }
    QString Description(int index) const override { return mRows[size_t(index)].description; }

private:
    std::vector<GridRow> mRows;
};

} // namespace

// Numbers come before texts and sort by value, then texts sort without case, then by exact order:
// "9" < "10", "2" < "abc", and "A" comes before "a" because the case-blind tie falls to code
// units.
bool GenericLess(const QString& a, const QString& b)
{
    const auto na = NumberValue(a, NumberReading::Listed), nb = NumberValue(b, NumberReading::Listed);
    if (na && nb)
        return *na < *nb;
    // Here only one of the two reads as a number, and that one comes first.
    if (na != nb)
        return na.has_value();
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

void TemplateGridModel::SetRows(std::shared_ptr<const GridRows> rows)
{
    beginResetModel();
    mRows = std::move(rows);
    mOrder.clear();
    // -1 marks the new rows as unsorted, so SortedColumn reports 0.
    mSortedColumn = -1;
    endResetModel();
}

void TemplateGridModel::SortByColumn(int column)
{
    const int n = RowCount();
    // The current row keeps its place while the templates move under it, so
    // persistent indexes are left where they are.
    emit layoutAboutToBeChanged();
    // Keys are read through the model's current row accessors. Each sorted position is turned back
    // into a source row with Source before mOrder is replaced.
    std::vector<int> order(static_cast<size_t>(n));
    if (column == NumberColumn) {
        // Numbers in decimal read as their values: sorting the values is the generic order.
        std::vector<std::pair<qint32, int>> keys(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r)
            keys[size_t(r)] = {Number(r), r};
        // Pairs sort by number, then by row, so equal numbers keep their order: (5,0), (3,1),
        // (5,2) gives rows 1, 0, 2.
        std::sort(keys.begin(), keys.end());
        for (int r = 0; r < n; ++r)
            order[size_t(r)] = Source(keys[size_t(r)].second);
    } else {
        const std::vector<int> rows = DescriptionOrder(
            n, [this](int r, std::string& out) { return AppendAsciiDescription(r, out); },
            [this](int r) { return Description(r); });
        for (int r = 0; r < n; ++r)
            order[size_t(r)] = Source(rows[size_t(r)]);
    }
    mOrder = std::move(order);
    mSortedColumn = column;
    emit layoutChanged();
}

int TemplateGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int TemplateGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TemplateGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= RowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Screen readers get the same text that the cell shows, with numbers as plain decimal.
        return index.column() == NumberColumn ? QString::number(Number(index.row())) : Description(index.row());
    case UidRole: return Uid(index.row());
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant TemplateGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        static const char* const headers[] = {"Number ", "Description"};
        return section >= 0 && section < 2 ? QString::fromLatin1(headers[section]) : QString();
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

TemplateGrid::TemplateGrid(QWidget* parent)
    : QTableView(parent)
    , mModel(new TemplateGridModel(this))
{
    setModel(mModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // The columns are sized to the grid; a sideways scroll bar would only eat a row.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // This is lowered before the default size is set, because a header raises a default below its
    // minimum up to that minimum, and 16 pixels could fall under it.
    verticalHeader()->setMinimumSectionSize(1);
    setFont(DialogFont(font()));
    verticalHeader()->setDefaultSectionSize(RowHeightPixels);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setFixedHeight(RowHeightPixels + 2);
    // Calls the grid's own setColumnWidth, which takes grid column numbers through ViewColumn.
    setColumnWidth(1, ToPixels(NumberColumnTwips));
    // The header view reacts to the left button only; the list sorts on any.
    horizontalHeader()->viewport()->installEventFilter(this);
}

void TemplateGrid::SetRows(std::vector<GridRow> rows)
{
    SetRows(std::shared_ptr<const GridRows>(std::make_shared<VectorRows>(std::move(rows))));
}

void TemplateGrid::SetRows(std::shared_ptr<const GridRows> rows)
{
    const QSignalBlocker quiet(this);
    mModel->SetRows(std::move(rows));
}

// One more than the number of templates, counting the header row; an empty list gives 1.
int TemplateGrid::Rows() const { return mModel->RowCount() + 1; }

QString TemplateGrid::CellText(int row, int column) const
{
    if (row == 0)
        return column == 0 ? QString()
                           : mModel->headerData(ViewColumn(column), Qt::Horizontal, Qt::DisplayRole).toString();
    if (row < 0 || row >= Rows())
        return {};
    switch (column) {
    // Template rows are one-based here, so row 1 is model row 0.
    case 0: return QString::number(mModel->Uid(row - 1));
    case 1: return QString::number(mModel->Number(row - 1));
    case 2: return mModel->Description(row - 1);
    default: return {};
    }
}

QRect TemplateGrid::CellRect(int row, int column) const
{
    // The header row, out-of-range rows and columns with no view column all give an empty
    // rectangle.
    if (row < 1 || row >= Rows() || ViewColumn(column) < 0)
        return {};
    return visualRect(mModel->index(row - 1, ViewColumn(column)));
}

int TemplateGrid::CurrentRow() const
{
    const QModelIndex c = currentIndex();
    return c.isValid() ? c.row() + 1 : 0;
}

void TemplateGrid::SelectRow(int row)
{
    // With no templates there is nothing to select or clear.
    if (Rows() < 2)
        return;
    const QSignalBlocker quiet(this);
    if (row <= 0 || row >= Rows()) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = mModel->index(row - 1, TemplateGridModel::NumberColumn);
    // Selecting by code does not scroll: the window decides where the row is shown.
    const bool scrolls = hasAutoScroll();
    // With auto-scroll on, the view would scroll to the new current index; it is switched off just
    // for this call and then restored.
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    setAutoScroll(scrolls);
}

int TemplateGrid::FindRow(int column, const QString& text) const
{
    const int n = mModel->RowCount();
    if (column == 0 || column == 1) {
        // Those cells read as decimal numbers: compare values, not a text made per row.
        bool ok = false;
        const qint32 value = text.toInt(&ok);
        if (!ok || QString::number(value) != text)
            return 0; // no cell reads "07", " 7" or "x"
        // Searching from the end returns the last matching row when several match; the result is
        // one-based, and 0 means none.
        for (int r = n; r-- > 0;)
            if ((column == 0 ? mModel->Uid(r) : mModel->Number(r)) == value)
                return r + 1;
        return 0;
    }
    if (column != 2)
        return 0;
    // Descriptions must match exactly, case included.
    for (int r = n; r-- > 0;)
        if (mModel->Description(r) == text)
            return r + 1;
    return 0;
}

int TemplateGrid::TopRow() const
{
    if (Rows() < 2)
        return 0;
    const int r = rowAt(0);
    // rowAt gives -1 when no row is at the top edge, and that reads as row 1.
    return r < 0 ? 1 : r + 1;
}

void TemplateGrid::SetTopRow(int row)
{
    if (Rows() < 2)
        return;
    row = std::clamp(row, 1, Rows() - 1);
    // The scroll bar counts rows under the view's default per-item scrolling. For example, with 10
    // templates, SetTopRow(50) clamps to 10 and sets the value to 9.
    verticalScrollBar()->setValue(row - 1);
}

bool TemplateGrid::IsRowVisible(int row) const
{
    if (row <= 0 || row >= Rows())
        return false;
    const int y = rowViewportPosition(row - 1);
    // Only rows wholly inside the viewport count; a row cut by the bottom edge does not.
    return y >= 0 && y + rowHeight(row - 1) <= viewport()->height();
}

// Counts whole rows only: a 100-pixel viewport holds 100 / 16 = 6.
int TemplateGrid::VisibleRowCount() const { return viewport()->height() / verticalHeader()->defaultSectionSize(); }

void TemplateGrid::SortByColumn(int column)
{
    const QSignalBlocker quiet(this);
    // The current row stays where it is while its template moves: sorting selects nothing.
    const int current = CurrentRow();
    // Grid column 1 sorts by number; any other column, 0 included, sorts by description.
    mModel->SortByColumn(column == 1 ? TemplateGridModel::NumberColumn : TemplateGridModel::DescriptionColumn);
    // Re-selects the same row number, which now holds whichever template the sort put there.
    if (current > 0)
        selectionModel()->setCurrentIndex(mModel->index(current - 1, TemplateGridModel::NumberColumn),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TemplateGrid::SortedColumn() const
{
    switch (mModel->SortedColumn()) {
    case TemplateGridModel::NumberColumn: return 1;
    case TemplateGridModel::DescriptionColumn: return 2;
    // 0 when the list is unsorted.
    default: return 0;
    }
}

void TemplateGrid::SetColumnWidths()
{
    setColumnWidth(1, ToPixels(NumberColumnTwips));
    // The description column takes the grid width less an allowance, rounded to whole twips and
    // held at zero for a grid narrower than the allowance.
    const double width = std::round(ToTwips(this->width()) - DescriptionAllowanceTwips);
    setColumnWidth(2, ToPixels(std::max(0.0, width)));
}

double TemplateGrid::ColumnWidthTwips(int column) const { return column == 0 ? 0 : ToTwips(columnWidth(column)); }

void TemplateGrid::setColumnWidth(int column, int width)
{
    if (ViewColumn(column) >= 0)
        QTableView::setColumnWidth(ViewColumn(column), width);
}

int TemplateGrid::columnWidth(int column) const
{
    return ViewColumn(column) < 0 ? 0 : QTableView::columnWidth(ViewColumn(column));
}

bool TemplateGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // Any mouse button counts; a press outside every section gives -1 and is reported as the
        // description column.
        const int at = horizontalHeader()->logicalIndexAt(press->position().toPoint());
        emit HeaderPressed(at == TemplateGridModel::NumberColumn ? 1 : 2);
    }
    // The press then goes on to the header, so the left button still does what the header does
    // with it.
    return QTableView::eventFilter(watched, event);
}

void TemplateGrid::focusInEvent(QFocusEvent* event)
{
    // The view makes its first row current when it gets the focus without a current
    // row; in a template list that would show, and offer to delete, a template
    // nobody chose. Without a current row the list keeps none until a key or
    // click chooses one.
    const bool none = !currentIndex().isValid();
    const QSignalBlocker quiet(this);
    QTableView::focusInEvent(event);
    // Clearing runs under the blocker, so the row the base class chose is never reported.
    if (none && currentIndex().isValid())
        selectionModel()->clearCurrentIndex();
}

void TemplateGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        // Delete and Enter are handled here and not passed on to the view.
        emit DeletePressed();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit EnterPressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TemplateGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Moving between columns of the same row emits nothing.
    if (current.row() != previous.row())
        emit CurrentRowChanged(CurrentRow());
}

void TemplateGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    // Emitted after every double-click, whether or not it lands on a row.
    emit RowDoubleClicked();
}

} // namespace ui
