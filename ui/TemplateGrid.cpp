#include "TemplateGrid.h"

#include "DialogFont.h"
#include "Twips.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <optional>

namespace ui {

namespace {

constexpr int RowHeightPixels = 16;

struct QuietScope {
    int& depth;
    explicit QuietScope(int& d) : depth(d) { ++depth; }
    ~QuietScope() { --depth; }
};

std::optional<double> AsNumber(const QString& s)
{
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Numbers compare by value and come before texts; texts compare without regard to case.
bool GenericLess(const QString& a, const QString& b)
{
    const auto na = AsNumber(a), nb = AsNumber(b);
    if (na && nb)
        return *na < *nb;
    if (na != nb)
        return na.has_value();
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

void TemplateGridModel::SetRows(std::vector<GridRow> rows)
{
    beginResetModel();
    mRows = std::move(rows);
    endResetModel();
}

void TemplateGridModel::SortByColumn(int column)
{
    emit layoutAboutToBeChanged();
    if (column == 1) {
        std::stable_sort(mRows.begin(), mRows.end(),
                         [](const GridRow& a, const GridRow& b) { return a.number < b.number; });
    } else {
        std::stable_sort(mRows.begin(), mRows.end(), [](const GridRow& a, const GridRow& b) {
            return GenericLess(a.description, b.description);
        });
    }
    emit layoutChanged();
}

int TemplateGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(mRows.size());
}

int TemplateGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QString TemplateGridModel::CellText(const GridRow& row, int column)
{
    switch (column) {
    case 0: return QString::number(row.uid);
    case 1: return QString::number(row.number);
    default: return row.description;
    }
}

QVariant TemplateGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(mRows.size()))
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return CellText(mRows[size_t(index.row())], index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant TemplateGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        static const char* const headers[] = {"", "Number ", "Description"};
        return section >= 0 && section < 3 ? QString::fromLatin1(headers[section]) : QString();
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
    verticalHeader()->setMinimumSectionSize(1);
    setFont(DialogFont(font()));
    verticalHeader()->setDefaultSectionSize(RowHeightPixels);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setFixedHeight(RowHeightPixels + 2);
    setColumnHidden(0, true);
    setColumnWidth(1, ToPixels(NumberColumnTwips));
    connect(horizontalHeader(), &QHeaderView::sectionPressed, this,
            [this](int logical) { emit HeaderPressed(logical == 1 ? 1 : 2); });
}

void TemplateGrid::SetRows(std::vector<GridRow> rows)
{
    QuietScope quiet(mQuiet);
    mModel->SetRows(std::move(rows));
}

int TemplateGrid::Rows() const { return mModel->rowCount() + 1; }

QString TemplateGrid::CellText(int row, int column) const
{
    if (row == 0)
        return mModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    if (row < 0 || row >= Rows())
        return {};
    return TemplateGridModel::CellText(mModel->Rows()[size_t(row - 1)], column);
}

int TemplateGrid::CurrentRow() const
{
    const QModelIndex c = currentIndex();
    return c.isValid() ? c.row() + 1 : 0;
}

void TemplateGrid::SelectRow(int row)
{
    if (Rows() < 2)
        return;
    QuietScope quiet(mQuiet);
    if (row <= 0 || row >= Rows()) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = mModel->index(row - 1, 1);
    // Selecting by code does not scroll: the window decides where the row is shown.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    setAutoScroll(scrolls);
}

int TemplateGrid::FindRow(int column, const QString& text) const
{
    const auto& rows = mModel->Rows();
    if (column == 0 || column == 1) {
        // Those cells read as decimal numbers: compare values, not a text made per row.
        bool ok = false;
        const qint32 value = text.toInt(&ok);
        if (!ok || QString::number(value) != text)
            return 0; // no cell reads "07", " 7" or "x"
        for (size_t i = rows.size(); i-- > 0;)
            if ((column == 0 ? rows[i].uid : rows[i].number) == value)
                return int(i) + 1;
        return 0;
    }
    for (size_t i = rows.size(); i-- > 0;)
        if (TemplateGridModel::CellText(rows[i], column) == text)
            return int(i) + 1;
    return 0;
}

int TemplateGrid::TopRow() const
{
    if (Rows() < 2)
        return 0;
    const int r = rowAt(0);
    return r < 0 ? 1 : r + 1;
}

void TemplateGrid::SetTopRow(int row)
{
    if (Rows() < 2)
        return;
    row = std::clamp(row, 1, Rows() - 1);
    verticalScrollBar()->setValue(row - 1);
}

bool TemplateGrid::IsRowVisible(int row) const
{
    if (row <= 0 || row >= Rows())
        return false;
    const int y = rowViewportPosition(row - 1);
    return y >= 0 && y + rowHeight(row - 1) <= viewport()->height();
}

int TemplateGrid::VisibleRowCount() const
{
    return viewport()->height() / verticalHeader()->defaultSectionSize();
}

void TemplateGrid::SortByColumn(int column)
{
    QuietScope quiet(mQuiet);
    // The current row stays where it is while its template moves: sorting selects nothing.
    const int current = CurrentRow();
    mModel->SortByColumn(column == 1 ? 1 : 2);
    if (current > 0)
        selectionModel()->setCurrentIndex(mModel->index(current - 1, 1),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TemplateGrid::SetColumnWidths()
{
    setColumnWidth(1, ToPixels(NumberColumnTwips));
    const double width = std::round(ToTwips(this->width()) - DescriptionAllowanceTwips);
    setColumnWidth(2, ToPixels(std::max(0.0, width)));
}

double TemplateGrid::ColumnWidthTwips(int column) const
{
    return column == 0 ? 0 : ToTwips(columnWidth(column));
}

void TemplateGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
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
    if (mQuiet == 0 && current.row() != previous.row())
        emit CurrentRowChanged(CurrentRow());
}

void TemplateGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    emit RowDoubleClicked();
}

} // namespace ui
