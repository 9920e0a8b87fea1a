#pragma once

#include <QAbstractTableModel>
#include <QRect>
#include <QString>
#include <QTableView>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QKeyEvent;
class QMouseEvent;

namespace ui {

// One row of a template list: what the list shows of a template, and its key.
struct GridRow {
    qint32 uid = 0;
    qint32 number = 0;
    QString description;
};

// The rows a template list shows, in their first order. The list reads a row's
// description only when it draws, sorts or searches it, and never copies them.
class GridRows
{
public:
    virtual ~GridRows() = default;
    virtual int Count() const = 0;
    virtual qint32 Uid(int index) const = 0;
    virtual qint32 Number(int index) const = 0;
    virtual QString Description(int index) const = 0;
    // Appends the description to out as the ASCII bytes it is shown as, and
    // says so; false (and nothing appended) for a description that is more
    // than ASCII. Lets a sort of many rows go without a text per row.
    virtual bool AppendAsciiDescription(int index, std::string& out) const
    {
        Q_UNUSED(index)
        Q_UNUSED(out)
        return false;
    }
};

// A list of rows any collection's listing gives: Count, UID, Number and
// Description by index (the template store's listing has these).
template <typename Listing>
class ListingRows final : public GridRows
{
public:
    explicit ListingRows(std::shared_ptr<const Listing> listing)
        : mListing(std::move(listing))
    {
    }
    int Count() const override { return mListing->Count(); }
    qint32 Uid(int index) const override { return mListing->UID(index); }
    qint32 Number(int index) const override { return mListing->Number(index); }
    QString Description(int index) const override { return mListing->Description(index); }
    bool AppendAsciiDescription(int index, std::string& out) const override
    {
        return mListing->AppendAsciiDescription(index, out);
    }

private:
    std::shared_ptr<const Listing> mListing;
};

// The list's model: two columns, the number and the description. Each row's UID
// is data behind them (UidRole), so a screen reader reads a row as "number,
// description" and never the key.
class TemplateGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int UidRole = Qt::UserRole + 1;
    static constexpr int NumberColumn = 0;
    static constexpr int DescriptionColumn = 1;

    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(std::shared_ptr<const GridRows> rows);
    // Ascending on the numbers (NumberColumn) or the descriptions, in the
    // generic order: cells that read as numbers by value and before texts, texts
    // as text without regard to case. Rows that compare equal keep their order.
    void SortByColumn(int column);
    // The column of the last sort; -1 while the rows are in their first order.
    int SortedColumn() const { return mSortedColumn; }

    int RowCount() const { return mRows ? mRows->Count() : 0; }
    qint32 Uid(int row) const { return mRows->Uid(Source(row)); }
    qint32 Number(int row) const { return mRows->Number(Source(row)); }
    QString Description(int row) const { return mRows->Description(Source(row)); }
    bool AppendAsciiDescription(int row, std::string& out) const
    {
        return mRows->AppendAsciiDescription(Source(row), out);
    }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    int Source(int row) const { return mOrder.empty() ? row : mOrder[size_t(row)]; }

    std::shared_ptr<const GridRows> mRows;
    std::vector<int> mOrder; // shown row -> row of mRows; empty while in the first order
    int mSortedColumn = -1;
};

// Whether a comes before b in the generic order the list sorts by.
bool GenericLess(const QString& a, const QString& b);

// The list of templates as both Tessary windows show it: a header row, the
// number and the description, and behind each row its template's UID.
// Rows are counted as the windows count them: 0 is the header, 1..n the templates.
// Columns too: 0 is the UID (never shown), 1 the number, 2 the description.
class TemplateGrid : public QTableView
{
    Q_OBJECT
public:
    static constexpr double NumberColumnTwips = 1000;
    static constexpr double DescriptionAllowanceTwips = 1100;

    explicit TemplateGrid(QWidget* parent = nullptr);

    void SetRows(std::vector<GridRow> rows);
    void SetRows(std::shared_ptr<const GridRows> rows);
    // Shows a collection's listing without copying it (see ListingRows).
    template <typename Listing>
    void SetListing(std::shared_ptr<const Listing> listing)
    {
        SetRows(std::shared_ptr<const GridRows>(std::make_shared<ListingRows<Listing>>(std::move(listing))));
    }
    int Rows() const; // data rows + 1 for the header
    QString CellText(int row, int column) const;
    // Where the cell is drawn, in viewport coordinates; empty for column 0 or no such cell.
    QRect CellRect(int row, int column) const;

    int CurrentRow() const; // 0 when no template row is current
    // Makes the row current and highlights it over its whole width; 0 clears it.
    // Does nothing on a list without data rows.
    void SelectRow(int row);
    // The last row whose cell in the column reads exactly as text; 0 if none.
    int FindRow(int column, const QString& text) const;

    int TopRow() const;
    void SetTopRow(int row);
    bool IsRowVisible(int row) const; // wholly shown
    int VisibleRowCount() const; // template rows that fit wholly

    // Ascending sort of the data rows on column 1 (numbers) or 2 (descriptions).
    void SortByColumn(int column);
    // The column (1 or 2) the rows were last sorted on; 0 while they are in the
    // order they were given in.
    int SortedColumn() const;

    // Column 1 keeps its width; column 2 takes the grid's width less the allowance.
    void SetColumnWidths();
    double ColumnWidthTwips(int column) const;
    // Widths by the list's own column numbers (1 number, 2 description); column 0,
    // the UID, has no width. These hide the view's calls of the same name.
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;

signals:
    // A mouse button (any button) went down over the header: 1 over the number
    // column, 2 anywhere else.
    void HeaderPressed(int column);
    void CurrentRowChanged(int row); // only for changes the user makes
    void DeletePressed();
    void EnterPressed();
    void RowDoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The model's column for one of the list's columns; -1 for the UID.
    static int ViewColumn(int column)
    {
        return column == 1 ? TemplateGridModel::NumberColumn : column == 2 ? TemplateGridModel::DescriptionColumn : -1;
    }

    TemplateGridModel* mModel;
};

} // namespace ui
