/*
 * Exercises a shown ui::TemplateGrid through its public calls, its header viewport, its
 * accessibility interface and key events. The Grid helper fills it with rows the test chooses. The
 * grid counts rows from 1, because row 0 is the header, and columns from 0: column 0 is a
 * zero-width UID column, 1 the number and 2 the description. The accessible table instead shows
 * two columns and counts rows from 0. Sorts are compared with ui::GenericLess, also over rows that
 * offer ASCII bytes, and must be stable. They must also leave the current row position unchanged,
 * and CurrentRowChanged must fire only for user moves.
 */
#include "ui/TemplateGrid.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

// The template list on its own: what screen readers are shown, how the header
// reacts to the mouse, the order it sorts in and how it counts its columns.
class TestTemplateGrid : public QObject
{
    Q_OBJECT
private slots:
    void accessibleTableShowsNumberAndDescriptionOnly_data();
    void accessibleTableShowsNumberAndDescriptionOnly();
    void anyButtonOnHeaderAsksForSort_data();
    void anyButtonOnHeaderAsksForSort();
    void sortsDescriptionsInGenericOrder_data();
    void sortsDescriptionsInGenericOrder();
    void sortMatchesGenericComparison_data();
    void sortMatchesGenericComparison();
    void sortsNumbersByValueKeepingEqualsInOrder();
    void sortKeepsCurrentRowInPlace();
    void columnsCountedWithUidFirst();
    void onlyUserChangesReportRowChange();
};

namespace {

// A shown grid with one row per description; UIDs 9001, 9002, ... in that order.
struct Grid {
    ui::TemplateGrid grid;
    // When numbers is empty, rows are numbered 1, 2, ...; otherwise it must have an entry for
    // every description. The grid is shown and exposed before the constructor returns, so CellRect
    // and mouse presses see a laid-out view.
    explicit Grid(const QStringList& descriptions, const QList<int>& numbers = {})
    {
        std::vector<ui::GridRow> rows;
        for (int i = 0; i < descriptions.size(); ++i)
            rows.push_back({9001 + i, numbers.isEmpty() ? i + 1 : numbers[i], descriptions[i]});
        grid.SetRows(std::move(rows));
        grid.resize(400, 200);
        grid.SetColumnWidths();
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }
    QStringList Column(int column) const
    {
        QStringList cells;
        // Starts at 1 to skip header row 0.
        for (int r = 1; r < grid.Rows(); ++r)
            cells << grid.CellText(r, column);
        return cells;
    }
};

} // namespace

void TestTemplateGrid::accessibleTableShowsNumberAndDescriptionOnly_data()
{
    QTest::addColumn<QStringList>("descriptions");
    QTest::newRow("no templates") << QStringList{};
    QTest::newRow("one template") << QStringList{"Header with logo"};
    QTest::newRow("three templates") << QStringList{"Bob's page", "footer", "Über uns"};
}

void TestTemplateGrid::accessibleTableShowsNumberAndDescriptionOnly()
{
    QFETCH(QStringList, descriptions);
    Grid g(descriptions);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&g.grid);
    QVERIFY(table);
    QAccessibleTableInterface* cells = table->tableInterface();
    QVERIFY(cells);
    // The UID column is left out: accessible column 0 is the number, column 1 the description, and
    // rows count from 0 without the header.
    QCOMPARE(cells->columnCount(), 2);
    QCOMPARE(cells->rowCount(), descriptions.size());
    // The trailing space is part of the header text; columnsCountedWithUidFirst expects the same
    // "Number " from CellText(0, 1).
    QCOMPARE(cells->columnDescription(0), QStringLiteral("Number "));
    QCOMPARE(cells->columnDescription(1), QStringLiteral("Description"));
    for (int r = 0; r < descriptions.size(); ++r) {
        QAccessibleInterface* number = cells->cellAt(r, 0);
        QAccessibleInterface* description = cells->cellAt(r, 1);
        QVERIFY(number && description);
        // Grid numbers rows from 1, so number cell r reads r + 1.
        QCOMPARE(number->text(QAccessible::Name), QString::number(r + 1));
        QCOMPARE(description->text(QAccessible::Name), descriptions[r]);
    }
    // The keys are behind the rows: nothing a screen reader walks to reads one out.
    for (int i = 0; i < table->childCount(); ++i)
        QVERIFY2(!table->child(i)->text(QAccessible::Name).startsWith(QStringLiteral("900")),
                 qPrintable(table->child(i)->text(QAccessible::Name)));
}

void TestTemplateGrid::anyButtonOnHeaderAsksForSort_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("where"); // 1 the number header, 2 the description header, 3 right of both
    QTest::addColumn<int>("asked");
    for (const auto& [name, button] : {std::pair{"left", Qt::LeftButton}, std::pair{"right", Qt::RightButton},
                                       std::pair{"middle", Qt::MiddleButton}}) {
        QTest::addRow("%s on Number", name) << button << 1 << 1;
        QTest::addRow("%s on Description", name) << button << 2 << 2;
        // A press right of both headers is expected to ask for column 2, so the empty stretch
        // counts as the description header.
        QTest::addRow("%s past the last header", name) << button << 3 << 2;
    }
}

void TestTemplateGrid::anyButtonOnHeaderAsksForSort()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, where);
    QFETCH(int, asked);
    Grid g({"b", "a"});
    // Narrow columns leave an empty stretch of header on the right.
    g.grid.setColumnWidth(1, 60);
    g.grid.setColumnWidth(2, 100);
    QSignalSpy spy(&g.grid, &ui::TemplateGrid::HeaderPressed);
    QWidget* header = g.grid.horizontalHeader()->viewport();
    // Headers share their horizontal positions with the cells, so a cell's left edge plus 5 lands
    // inside that column's header. Column 0 is zero-width and the others are 60 and 100, so 300
    // lies past every header.
    const int x = where == 3 ? 300 : g.grid.CellRect(1, where).left() + 5;
    QTest::mousePress(header, button, {}, QPoint(x, header->height() / 2));
    QTest::mouseRelease(header, button, {}, QPoint(x, header->height() / 2));
    // Across the press and the release, exactly one sort request is expected.
    QCOMPARE(spy.size(), 1);
    // The signal carries the grid's column number, 1 or 2.
    QCOMPARE(spy.first().first().toInt(), asked);
}

void TestTemplateGrid::sortsDescriptionsInGenericOrder_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("numbers by value") << QStringList{"100", "9", "10", "-5", "2.5"}
                                      << QStringList{"-5", "2.5", "9", "10", "100"};
    // Each form reads by value: .5, +7, " 12 " as 12, 999, then 1e3 as 1000.
    QTest::newRow("number forms") << QStringList{"1e3", " 12 ", "999", "+7", ".5"}
                                  << QStringList{".5", "+7", " 12 ", "999", "1e3"};
    QTest::newRow("texts without regard to case") << QStringList{"cherry", "Banana", "apple", "BANANA split"}
                                                  << QStringList{"apple", "Banana", "BANANA split", "cherry"};
    // Texts compare without case first, and only cells that tie that way are put in order with
    // capitals first.
    QTest::newRow("same letters: capitals first")
        << QStringList{"abc", "ABC", "Abc"} << QStringList{"ABC", "Abc", "abc"};
    QTest::newRow("numbers before texts")
        << QStringList{"zebra", "42", "Apple", "-1"} << QStringList{"-1", "42", "Apple", "zebra"};
    // Cells that do not read entirely as numbers are texts and go after every number.
    QTest::newRow("mixed cells are texts") << QStringList{"12abc", "12", "inf", "nan", "0x10", "1,5"}
                                           << QStringList{"12", "0x10", "1,5", "12abc", "inf", "nan"};
    // Ü and ü sort after Z, and capital Ü comes before small ü.
    QTest::newRow("beyond ASCII") << QStringList{"Zebra", "über", "Über", "apfel"}
                                  << QStringList{"apfel", "Zebra", "Über", "über"};
    // None of these reads as a number, so all sort as texts: the empty cell, then the blank, then
    // the minus sign, then letters.
    QTest::newRow("signs and empty") << QStringList{"b", "", " ", "-", "a"} << QStringList{"", " ", "-", "a", "b"};
    // A character outside the Basic Multilingual Plane, stored as a surrogate pair, sorts after
    // the ASCII letters; the two cells that begin with it are ordered by their second character.
    QTest::newRow("surrogate pairs") << QStringList{"\U0001D49Cx", "b", "\U0001D49Cy", "A"}
                                     << QStringList{"A", "b", "\U0001D49Cx", "\U0001D49Cy"};
}

void TestTemplateGrid::sortsDescriptionsInGenericOrder()
{
    QFETCH(QStringList, cells);
    QFETCH(QStringList, sorted);
    Grid g(cells);
    // SortByColumn takes the grid's column number, and 2 is the description.
    g.grid.SortByColumn(2);
    QCOMPARE(g.Column(2), sorted);
    // Whole rows move: each UID stays with its description.
    for (int r = 1; r < g.grid.Rows(); ++r)
        QCOMPARE(cells.at(g.grid.CellText(r, 0).toInt() - 9001), g.grid.CellText(r, 2));
}

// Rows that give their ASCII descriptions as bytes too, as the library's list
// does: the sort takes its quick way for them.
class BytesOfferingRows final : public ui::GridRows
{
public:
    // Keeps each cell's UTF-8 bytes. UIDs and numbers follow Grid's scheme (9001 + index, index +
    // 1), so both row sources describe the same rows.
    explicit BytesOfferingRows(const QStringList& cells)
        : mCells(cells)
    {
        for (const QString& cell : cells)
            mBytes << cell.toUtf8();
    }
    int Count() const override { return int(mCells.size()); }
    qint32 Uid(int index) const override { return 9001 + index; }
    qint32 Number(int index) const override { return index + 1; }
    QString Description(int index) const override { return mCells[index]; }
    // Returns false for any cell with a byte of 0x80 or above, that is, any non-ASCII character,
    // so only pure-ASCII cells take the byte path. On true it appends to out without clearing it.
    bool AppendAsciiDescription(int index, std::string& out) const override
    {
        const QByteArray& bytes = mBytes[index];
        if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            return false;
        out.append(bytes.constData(), size_t(bytes.size()));
        return true;
    }

private:
    QStringList mCells;
    QList<QByteArray> mBytes;
};

void TestTemplateGrid::sortMatchesGenericComparison_data()
{
    QTest::addColumn<bool>("bytes");
    QTest::newRow("rows as texts") << false;
    QTest::newRow("rows that give their ASCII bytes") << true;
}

void TestTemplateGrid::sortMatchesGenericComparison()
{
    QFETCH(bool, bytes);
    // Many cells made of the characters that matter: digits, signs, points,
    // exponents, blanks, letters in both cases, and letters whose case folding
    // is special (sharp s, dotted I, the Kelvin sign, a surrogate pair), and the
    // minus sign the list reads as a sign.
    const QStringList pieces{"1", "2",      "9", "0", "-",          "+",     ".", "e",      "E",
                             " ", "\u00A0", "a", "A", "b",          "B",     "z", "\u00DF", "\u0130",
                             "i", "\u212A", "k", "K", "\U0001D49C", "%.#.%", "'", "\u2212"};
    // A fixed seed gives the same 3000 cells on every run, so a wrong order can be reproduced.
    QRandomGenerator random(20260101);
    QStringList cells;
    for (int i = 0; i < 3000; ++i) {
        QString cell;
        // Cells have 0 to 5 pieces, so empty cells and cells with several signs, points or
        // exponents all occur.
        const int length = int(random.bounded(6));
        for (int k = 0; k < length; ++k)
            cell += pieces[int(random.bounded(pieces.size()))];
        cells << cell;
    }
    Grid g(cells);
    // Replacing the rows with the same cells sends the sort through AppendAsciiDescription while
    // the expected order stays the same.
    if (bytes)
        g.grid.SetRows(std::shared_ptr<const ui::GridRows>(std::make_shared<BytesOfferingRows>(cells)));
    g.grid.SortByColumn(2);
    QStringList expected = cells;
    // stable_sort keeps equal cells in their original order, so comparing whole columns also
    // checks how the grid's sort orders ties.
    std::stable_sort(expected.begin(), expected.end(), ui::GenericLess);
    QCOMPARE(g.Column(2), expected);
}

void TestTemplateGrid::sortsNumbersByValueKeepingEqualsInOrder()
{
    // Sorting by description first gives "first 7", "second 7", "x", "y". The number sort that
    // follows must keep that order between the two 7s.
    Grid g({"first 7", "x", "second 7", "y"}, {7, -3, 7, 100});
    g.grid.SortByColumn(2);
    g.grid.SortByColumn(1);
    QCOMPARE(g.Column(1), (QStringList{"-3", "7", "7", "100"}));
    // Equal numbers keep the order the last sort left them in.
    QCOMPARE(g.Column(2), (QStringList{"x", "first 7", "second 7", "y"}));
}

void TestTemplateGrid::sortKeepsCurrentRowInPlace()
{
    Grid g({"c", "a", "b"});
    // Grid row 1 is the first data row, "c", which the selection model counts as row 0.
    g.grid.SelectRow(1);
    QSignalSpy changes(&g.grid, &ui::TemplateGrid::CurrentRowChanged);
    g.grid.SortByColumn(2);
    // After the sort, the current row is still position 1, which now shows "a". The selection
    // stays at its place rather than following "c", and no change is reported.
    QCOMPARE(g.grid.CurrentRow(), 1);
    QCOMPARE(g.grid.CellText(1, 2), QStringLiteral("a"));
    QVERIFY(g.grid.selectionModel()->isRowSelected(0, {}));
    QCOMPARE(changes.size(), 0);
}

void TestTemplateGrid::columnsCountedWithUidFirst()
{
    Grid g({"one", "two"}, {5, 12});
    // The UID column's header is empty, unlike the other two.
    QCOMPARE(g.grid.CellText(0, 0), QString());
    QCOMPARE(g.grid.CellText(0, 1), QStringLiteral("Number "));
    QCOMPARE(g.grid.CellText(0, 2), QStringLiteral("Description"));
    QCOMPARE(g.grid.CellText(2, 0), QStringLiteral("9002"));
    QCOMPARE(g.grid.CellText(2, 1), QStringLiteral("12"));
    QCOMPARE(g.grid.CellText(2, 2), QStringLiteral("two"));
    QCOMPARE(g.grid.FindRow(0, QStringLiteral("9001")), 1);
    QCOMPARE(g.grid.FindRow(1, QStringLiteral("12")), 2);
    // "012" is not found although the number is 12, so FindRow compares cell text rather than
    // value, and gives 0 when nothing matches.
    QCOMPARE(g.grid.FindRow(1, QStringLiteral("012")), 0);
    QCOMPARE(g.grid.FindRow(2, QStringLiteral("one")), 1);
    // The UID column takes no space, and the number column ends before the description column
    // begins.
    QVERIFY(g.grid.CellRect(1, 0).isEmpty());
    QVERIFY(g.grid.CellRect(1, 1).right() < g.grid.CellRect(1, 2).left());
    g.grid.setColumnWidth(1, 70);
    g.grid.setColumnWidth(2, 130);
    QCOMPARE(g.grid.columnWidth(0), 0);
    QCOMPARE(g.grid.columnWidth(1), 70);
    QCOMPARE(g.grid.columnWidth(2), 130);
    // The description starts exactly one number-column width, 70 pixels, to the right of the
    // number.
    QCOMPARE(g.grid.CellRect(1, 2).left(), g.grid.CellRect(1, 1).left() + 70);
}

void TestTemplateGrid::onlyUserChangesReportRowChange()
{
    Grid g({"a", "b", "c"});
    QSignalSpy changes(&g.grid, &ui::TemplateGrid::CurrentRowChanged);
    // Neither selecting from code nor replacing the rows while row 2 was selected reports a
    // change.
    g.grid.SelectRow(2);
    g.grid.SetRows(std::vector<ui::GridRow>{{1, 1, "x"}, {2, 2, "y"}});
    g.grid.SelectRow(1);
    QCOMPARE(changes.size(), 0);
    g.grid.setFocus();
    // A key press from the user is the only move reported: Down from grid row 1 reports row 2.
    QTest::keyClick(&g.grid, Qt::Key_Down);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().toInt(), 2);
}

QTEST_MAIN(TestTemplateGrid)
#include "tst_templategrid.moc"
