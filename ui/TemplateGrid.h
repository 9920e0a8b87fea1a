#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <QString>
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

class TemplateGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(std::vector<GridRow> rows);
    const std::vector<GridRow>& Rows() const { return mRows; }
    void SortByColumn(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QString CellText(const GridRow& row, int column);

private:
    std::vector<GridRow> mRows;
};

// The list of templates as both Tessary windows show it: a header row, a hidden
// column holding each template's UID, the number and the description.
// Rows are counted as the windows count them: 0 is the header, 1..n the templates.
class TemplateGrid : public QTableView
{
    Q_OBJECT
public:
    static constexpr double NumberColumnTwips = 1000;
    static constexpr double DescriptionAllowanceTwips = 1100;

    explicit TemplateGrid(QWidget* parent = nullptr);

    void SetRows(std::vector<GridRow> rows);
    int Rows() const; // data rows + 1 for the header
    QString CellText(int row, int column) const;

    int CurrentRow() const; // 0 when no template row is current
    // Makes the row current and highlights it over its whole width; 0 clears it.
    // Does nothing on a list without data rows.
    void SelectRow(int row);
    // The last row whose cell in the column reads exactly as text; 0 if none.
    int FindRow(int column, const QString& text) const;

    int TopRow() const;
    void SetTopRow(int row);
    bool IsRowVisible(int row) const; // wholly shown
    int VisibleRowCount() const;      // template rows that fit wholly

    // Ascending sort of the data rows on column 1 (numbers) or 2 (descriptions).
    void SortByColumn(int column);

    // Column 1 keeps its width; column 2 takes the grid's width less the allowance.
    void SetColumnWidths();
    double ColumnWidthTwips(int column) const;

signals:
    void HeaderPressed(int column); // 1 over the number column, 2 elsewhere
    void CurrentRowChanged(int row); // only for changes the user makes
    void DeletePressed();
    void EnterPressed();
    void RowDoubleClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TemplateGridModel* mModel;
    int mQuiet = 0; // >0 while the grid is changed by code
};

} // namespace ui
