/*
 * Tests the main window over a real library file that each test creates afresh. It covers the grid
 * with its header row and hidden UID, the read-only detail fields, sorting, selection and
 * scrolling. It also covers the start routine Main for missing, unreadable or dangling library
 * paths. MainControls reaches the window's controls, and its Shown() joins number and description
 * with a bar, as in 2|two. Grid row 0 is the header, so a current row of 0 means nothing is
 * selected and grid row r matches model row r - 1.
 */
#include "mainwin/FTessary.h"
#include "mainwin/Start.h"
#include "tests/common/TestLibrary.h"
#include "tests/mainwin/WindowFixture.h"
#include "ui/MessageBox.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

// The main window's list and detail fields over a real library file.
class TestFTessary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::MessageBox::SetAutoAnswer(true); }
    void init() { mLib = FreshLibrary(); }
    void cleanup() { mLib.reset(); }

    void emptyLibrary();
    void firstRowShownAtOpen();
    void selectionShowsTemplate();
    void scrollsSelectedRowIntoView();
    void headerSortsByValue_data();
    void headerSortsByValue();
    void typingChangesNothing_data();
    void typingChangesNothing();
    void menuPasteChangesOnlyWhatIsShown_data();
    void menuPasteChangesOnlyWhatIsShown();
    void selectByNumberMatchesListText();
    void negativeNumberShown();
    void controlsHaveNamesAndSpokenNames();
    void startCreatesMissingLibraryOnlyWhenAsked();
    void startLeavesBadLibraryUntouched();
    void startOffersNothingOverALinkToNothing();

private:
    std::unique_ptr<TestLibrary> mLib;
};

void TestFTessary::emptyLibrary()
{
    mLib->Create();
    auto w = OpenMainWindow();
    MainControls c(w.get());
    // An empty library shows only the header row.
    QCOMPARE(c.grid->Rows(), 1);
    // With no template to show, the fields show their captions.
    QCOMPARE(c.number->text(), QStringLiteral("Number"));
    QCOMPARE(c.description->text(), QStringLiteral("Description"));
    QCOMPARE(c.text->toPlainText(), QString());
    // A click in the list with nothing listed changes nothing and raises no box.
    QTest::mouseClick(c.grid->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    QCOMPARE(c.number->text(), QStringLiteral("Number"));
    QVERIFY(ui::MessageBox::ShownBoxes().isEmpty());
}

void TestFTessary::firstRowShownAtOpen()
{
    // Created as 9, 2, 5 but listed by number as 2, 5, 9.
    mLib->Create({{9, "nine", "<p>9</p>"}, {2, "two", "<p>2</p>"}, {5, "five", "<p>5</p>"}});
    auto w = OpenMainWindow();
    MainControls c(w.get());
    QCOMPARE(c.grid->Rows(), 4);
    QCOMPARE(c.grid->CellText(1, 1), QStringLiteral("2"));
    QCOMPARE(c.grid->CellText(2, 1), QStringLiteral("5"));
    QCOMPARE(c.grid->CellText(3, 1), QStringLiteral("9"));
    // The header cell text carries a trailing space.
    QCOMPARE(c.grid->CellText(0, 1), QStringLiteral("Number "));
    QCOMPARE(c.grid->CurrentRow(), 1);
    // Grid row 1 is model row 0, because the grid counts its header as row 0.
    QVERIFY(c.grid->selectionModel()->isRowSelected(0, {}));
    QCOMPARE(c.Shown(), QStringLiteral("2|two"));
    QCOMPARE(c.text->toPlainText(), QStringLiteral("<p>2</p>"));
    QCOMPARE(c.grid->model()->columnCount(), 2); // the UID is data behind each row, never shown
    QVERIFY(c.grid->hasFocus() || QApplication::focusWidget() == c.grid);
}

void TestFTessary::selectionShowsTemplate()
{
    mLib->Create({{2, "two", "t2"}, {5, "five", "t5"}, {9, "nine", "t9"}});
    auto w = OpenMainWindow();
    MainControls c(w.get());
    c.grid->setFocus();
    // Down from 2 moves to 5, model row 1.
    QTest::keyClick(c.grid, Qt::Key_Down);
    QCOMPARE(c.Shown(), QStringLiteral("5|five"));
    QVERIFY(c.grid->selectionModel()->isRowSelected(1, {}));
    QTest::keyClick(c.grid, Qt::Key_Down);
    QCOMPARE(c.text->toPlainText(), QStringLiteral("t9"));
    // Clicking the description cell of grid row 1 goes back to 2.
    const QRect first = c.grid->CellRect(1, 2);
    QTest::mouseClick(c.grid->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(c.Shown(), QStringLiteral("2|two"));
}

void TestFTessary::scrollsSelectedRowIntoView()
{
    mLib->Create();
    std::vector<TestLibrary::Seed> seeds;
    for (int i = 1; i <= 40; ++i)
        seeds.push_back({i, QStringLiteral("template %1").arg(i), QString()});
    mLib->InsertBulk(seeds);
    auto w = OpenMainWindow();
    MainControls c(w.get());
    // 40 rows do not all fit, so row 30 starts out of view.
    QVERIFY(!c.grid->IsRowVisible(30));

    // Column 0 of the cell grid yields the row's UID text, which SelectByUID takes.
    w->SelectByUID(c.grid->CellText(30, 0));
    w->ScrollToSelected();
    // The row comes into view at the bottom: the ninth row, or the last one that fits wholly.
    QCOMPARE(c.grid->TopRow(), 30 - std::min(8, c.grid->VisibleRowCount() - 1));
    QVERIFY(c.grid->IsRowVisible(30));

    w->SelectByNumber(QStringLiteral("3"));
    w->ScrollToSelected();
    // Scrolling up to row 3 brings it in at the top.
    QCOMPARE(c.grid->TopRow(), 3);
    QCOMPARE(c.Shown(), QStringLiteral("3|template 3"));
}

void TestFTessary::headerSortsByValue_data()
{
    // Any mouse button that goes down over the header sorts.
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestFTessary::headerSortsByValue()
{
    QFETCH(Qt::MouseButton, button);
    // Numbers and descriptions are in different orders, so each column's sort can be seen.
    mLib->Create({{100, "alpha", ""}, {9, "charlie", ""}, {10, "bravo", ""}});
    auto w = OpenMainWindow();
    MainControls c(w.get());
    const QString shown = c.Shown();
    auto column = [&](int col) {
        QStringList cells;
        for (int r = 1; r < c.grid->Rows(); ++r)
            cells << c.grid->CellText(r, col);
        return cells;
    };
    auto pressHeader = [&](int col) {
        QHeaderView* header = c.grid->horizontalHeader();
        // Five pixels right of the column's left edge, at half the header height.
        const QPoint at(c.grid->CellRect(1, col).left() + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), button, {}, at);
    };
    pressHeader(2);
    QCOMPARE(column(2), (QStringList{"alpha", "bravo", "charlie"}));
    pressHeader(1);
    // Numbers sort by value; as text they would come out 10, 100, 9.
    QCOMPARE(column(1), (QStringList{"9", "10", "100"}));
    QCOMPARE(c.Shown(), shown); // sorting shows nothing new
}

void TestFTessary::typingChangesNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("number") << "txtFields(0)";
    QTest::newRow("description") << "txtFields(1)";
    QTest::newRow("template") << "rtbTemplate";
}

void TestFTessary::typingChangesNothing()
{
    QFETCH(QString, field);
    mLib->Create({{1, "one", "text one"}});
    auto w = OpenMainWindow();
    QWidget* box = w->findChild<QWidget*>(field);
    MainControls c(w.get());
    const QString before = c.Shown() + c.text->toPlainText();
    box->setFocus();
    // Typing, deleting, Return and Ctrl+X must leave the shown fields and the library as they
    // were.
    QTest::keyClicks(box, QStringLiteral("abc 12"));
    for (auto key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return})
        QTest::keyClick(box, key);
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(c.Shown() + c.text->toPlainText(), before);
    QCOMPARE(mLib->RowCount(), 1);
}

void TestFTessary::menuPasteChangesOnlyWhatIsShown_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("number") << "txtFields(0)";
    QTest::newRow("description") << "txtFields(1)";
    QTest::newRow("template") << "rtbTemplate";
}

void TestFTessary::menuPasteChangesOnlyWhatIsShown()
{
    QFETCH(QString, field);
    mLib->Create({{1, "one", "text one"}});
    // The file's bytes are kept to show the paste never reaches the library.
    const QByteArray library = TestLibrary::FileBytes(mLib->Path());
    auto w = OpenMainWindow();
    MainControls c(w.get());
    QWidget* box = w->findChild<QWidget*>(field);
    // The field's own menu, as a right click opens it: Paste there works.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    auto* line = qobject_cast<QLineEdit*>(box);
    // Line edits and the template box build their own menus; the unique_ptr owns the menu and
    // deletes it at the end.
    std::unique_ptr<QMenu> menu(line ? line->createStandardContextMenu() : c.text->createStandardContextMenu());
    QAction* paste = nullptr;
    // The loop keeps the last action whose text starts with &Paste.
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QStringLiteral("&Paste")))
            paste = action;
    QVERIFY(paste && paste->isEnabled());
    // Selecting all first makes the paste replace the field's whole text.
    if (line)
        line->selectAll();
    else
        c.text->selectAll();
    paste->trigger();
    QCOMPARE(line ? line->text() : c.text->toPlainText(), QStringLiteral("pasted"));
    QCOMPARE(TestLibrary::FileBytes(mLib->Path()), library); // never the library

    // Copy and the preview give what the template field shows.
    QGuiApplication::clipboard()->clear();
    Trigger(w.get(), FTessary::Command::Copy);
    // Copy takes what the template field shows, so only a paste into that field changes what is
    // copied.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             field == QLatin1String("rtbTemplate") ? QStringLiteral("pasted") : QStringLiteral("text one"));

    // Showing the template again shows it as it is.
    w->SelectByNumber(QStringLiteral("1"));
    QCOMPARE(c.Shown() + QLatin1Char('|') + c.text->toPlainText(), QStringLiteral("1|one|text one"));
    QGuiApplication::clipboard()->clear();
    Trigger(w.get(), FTessary::Command::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("text one"));
}

void TestFTessary::selectByNumberMatchesListText()
{
    mLib->Create({{5, "five", ""}, {12, "twelve", ""}});
    auto w = OpenMainWindow();
    MainControls c(w.get());
    w->SelectByNumber(QStringLiteral("12"));
    QCOMPARE(c.grid->CurrentRow(), 2);
    QCOMPARE(c.Shown(), QStringLiteral("12|twelve"));
    w->SelectByNumber(QStringLiteral("5"));
    // 012 is matched as text against the list, so it finds nothing even though its value is 12.
    w->SelectByNumber(QStringLiteral("012"));
    // A number with no match leaves no row selected.
    QCOMPARE(c.grid->CurrentRow(), 0);
    QCOMPARE(c.Shown(), QStringLiteral("5|five")); // the fields keep what they showed
}

void TestFTessary::negativeNumberShown()
{
    // -5 is the lowest number, so it is the first row shown at open.
    mLib->Create({{-5, "minus five", ""}, {3, "three", ""}});
    auto w = OpenMainWindow();
    MainControls c(w.get());
    QCOMPARE(c.Shown(), QStringLiteral("-5|minus five"));
}

void TestFTessary::controlsHaveNamesAndSpokenNames()
{
    mLib->Create();
    auto w = OpenMainWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("Brevola"));
    // Each control is found by object name and must carry the given accessible name.
    const QList<QPair<QString, QString>> expected = {{"grdDataGrid", "Templates"},
                                                     {"txtFields(0)", "Number"},
                                                     {"txtFields(1)", "Description"},
                                                     {"rtbTemplate", "Template"},
                                                     {"lblURL", "brevola.example"}};
    for (const auto& [name, spoken] : expected) {
        auto* control = w->findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(control->accessibleName(), spoken);
    }
    QVERIFY(w->findChild<QWidget*>("Toolbar1"));
    QVERIFY(w->findChild<QWidget*>("lblFreeImageHost"));
}

void TestFTessary::startCreatesMissingLibraryOnlyWhenAsked()
{
    // With no library file, Main asks whether to create one; the answer No makes it return null
    // and create nothing.
    ui::MessageBox::SetNextAnswer(ui::MessageBox::No);
    QVERIFY(!Main());
    QVERIFY(!QFile::exists(mLib->Path()));
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);

    ui::MessageBox::SetNextAnswer(ui::MessageBox::Yes);
    // The answer Yes creates an empty library and opens the window.
    auto w = Main();
    QVERIFY(w);
    QVERIFY(QFile::exists(mLib->Path()));
    QCOMPARE(mLib->RowCount(), 0);
}

void TestFTessary::startLeavesBadLibraryUntouched()
{
    const QByteArray junk("this is not a template library, only some text\n");
    {
        QFile f(mLib->Path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    // Main refuses the file, names it in a single box and leaves its bytes untouched.
    QVERIFY(!Main());
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    QVERIFY(ui::MessageBox::ShownBoxes().first().text.contains(mLib->Path()));
    QCOMPARE(TestLibrary::FileBytes(mLib->Path()), junk);
}

void TestFTessary::startOffersNothingOverALinkToNothing()
{
    // The library on a drive that is not mounted: say so, and make nothing in its place.
    const QString target = mLib->Dir() + QStringLiteral("/unmounted/Tessary.mdb");
    // The library path becomes a link to a file in a folder that does not exist.
    QVERIFY(QFile::link(target, mLib->Path()));
    QVERIFY(!Main());
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    const QString said = ui::MessageBox::ShownBoxes().first().text;
    QVERIFY2(said.contains(mLib->Path()) && said.contains(target) && said.contains(QStringLiteral("mounted")),
             qPrintable(said));
    // The link still points where it did.
    QCOMPARE(QFileInfo(mLib->Path()).symLinkTarget(), target);
    // The folder holds only the link, so nothing was created beside it.
    QCOMPARE(QDir(mLib->Dir()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"Tessary.mdb"});
}

QTEST_MAIN(TestFTessary)
#include "tst_ftessary.moc"
