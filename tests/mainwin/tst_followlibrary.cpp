// The window follows the library that other windows and programs write to: it
// never acts on a list that is out of date, never selects a row the user did
// not choose, and never takes a number another program gave away meanwhile.
#include "editor/FAdd.h"
#include "search/FSearch.h"
#include "store/CTemplates.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"
#include "tests/mainwin/WindowFixture.h"
#include "ui/MessageBox.h"

#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <optional>

namespace {

// Index 0 is the number field and 1 the description, as the tests below fill them.
QLineEdit* Box(FAdd* dlg, int index) { return dlg->findChild<QLineEdit*>(QStringLiteral("txtFields(%1)").arg(index)); }
QPlainTextEdit* TextBox(FAdd* dlg) { return dlg->findChild<QPlainTextEdit*>(QStringLiteral("rtbTemplate")); }
// Finds the button by object name and clicks it with the left button.
void Press(QWidget* dlg, const char* button)
{
    QTest::mouseClick(dlg->findChild<QPushButton*>(button), Qt::LeftButton);
}

// Types a number into the search dialog and chooses the only result with Enter.
void SearchNumber(FSearch* dlg, const QString& number, const std::function<void()>& beforeChoosing = {})
{
    auto* term = dlg->findChild<QLineEdit*>(QStringLiteral("txtNumber"));
    QTest::keyClicks(term, number);
    // beforeChoosing runs after the number is typed and before Enter, so a test can change the
    // library between the search and the choice.
    if (beforeChoosing)
        beforeChoosing();
    QTest::keyClick(term, Qt::Key_Return);
}

} // namespace

// Each test writes to the library file from outside the window, then checks what the window shows
// and what its commands change.
class TestFollowLibrary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::MessageBox::SetAutoAnswer(true); }
    void init() { mLib = FreshLibrary(); }
    void cleanup() { mLib.reset(); }

    void searchChoiceShowsTheLibraryAsItIs_data();
    void searchChoiceShowsTheLibraryAsItIs();
    void searchChoiceDeletedMeanwhileSelectsNothing();
    void numberTakenWhileEditing_data();
    void numberTakenWhileEditing();
    void addProposesANumberThatIsFreeNow();
    void deleteOfATemplateChangedBeforeTheCommandAsksFirst();
    void otherWritersAreFollowed_data();
    void otherWritersAreFollowed();
    void followsByItselfWhileShown();

private:
    std::unique_ptr<TestLibrary> mLib;
};

void TestFollowLibrary::searchChoiceShowsTheLibraryAsItIs_data()
{
    QTest::addColumn<QString>("other"); // what another program does after the window read the list
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("text");
    // 777 is not in the list the window read when it opened.
    QTest::newRow("added there") << "INSERT INTO Kovell (Template_Number, Description, Template) "
                                    "VALUES (777, 'theirs', 'their text')"
                                 << "777"
                                 << "777|theirs"
                                 << "their text";
    // Template 7 gets the number 770 and new fields, so the window's row 7 no longer matches the
    // file.
    QTest::newRow("renumbered there") << "UPDATE Kovell SET Template_Number = 770, Description = 'seven, moved', "
                                         "Template = 'moved text' WHERE Template_Number = 7"
                                      << "770"
                                      << "770|seven, moved"
                                      << "moved text";
}

void TestFollowLibrary::searchChoiceShowsTheLibraryAsItIs()
{
    QFETCH(QString, other);
    QFETCH(QString, term);
    QFETCH(QString, shown);
    QFETCH(QString, text);
    mLib->Create({{1, "one", "first"}, {7, "seven", "seventh"}, {9, "nine", "ninth"}});
    auto w = OpenMainWindow();
    // The change lands after the window has read its list.
    probe::ExecInSqlite3(mLib->Path(), other);

    // The search finds the term, which the window's own list lacks or holds under another number.
    WhenModal<FSearch> search([&](FSearch* dlg) { SearchNumber(dlg, term); });
    Trigger(w.get(), FTessary::Command::Search);
    QVERIFY(search.Ran());
    MainControls c(w.get());
    QCOMPARE(c.Shown(), shown);
    QCOMPARE(c.text->toPlainText(), text);
    // The selected row's number cell shows the term, so the list was reread to include the changed
    // row.
    QCOMPARE(c.grid->CellText(c.grid->CurrentRow(), 1), term);

    // Delete now deletes the template the user chose, and no other.
    const qint64 rows = mLib->RowCount();
    Trigger(w.get(), FTessary::Command::Delete);
    CTemplates stored;
    // Nothing with the chosen number is left, and exactly one row is gone.
    stored.Load(true, true, term);
    QCOMPARE(stored.Count(), 0);
    QCOMPARE(mLib->RowCount(), rows - 1);
}

void TestFollowLibrary::searchChoiceDeletedMeanwhileSelectsNothing()
{
    mLib->Create({{1, "one", "first"}, {2, "two", "second"}, {3, "three", "third"}});
    auto w = OpenMainWindow();
    // Template 2 is shown before the search, so the test can see that the fields keep it.
    w->SelectByNumber(QStringLiteral("2"));
    MainControls c(w.get());

    // The search finds template 3; another program deletes it before the user chooses it.
    WhenModal<FSearch> search([&](FSearch* dlg) {
        SearchNumber(dlg, QStringLiteral("3"), [&] {
            probe::ExecInSqlite3(mLib->Path(), QStringLiteral("DELETE FROM Kovell WHERE Template_Number = 3"));
        });
    });
    Trigger(w.get(), FTessary::Command::Search);
    QVERIFY(search.Ran());
    QVERIFY2(LastSaid().contains(QStringLiteral("no longer in the library")), qPrintable(LastSaid()));
    // Row 0 is the header, so a current row of 0 means nothing is selected.
    QCOMPARE(c.grid->CurrentRow(), 0);
    // The header plus the two templates left, which shows the list was reread without 3.
    QCOMPARE(c.grid->Rows(), 3);
    QCOMPARE(c.Shown(), QStringLiteral("2|two")); // the fields keep what they showed

    // With nothing chosen, neither the focus coming back to the list nor Delete picks a template.
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // Moving focus away and back makes the grid gain focus again, which must not select a row.
    c.number->setFocus();
    c.grid->setFocus();
    QTRY_VERIFY(c.grid->hasFocus());
    QCOMPARE(c.grid->CurrentRow(), 0);
    Trigger(w.get(), FTessary::Command::Delete);
    // Both templates remain: with no row chosen, Delete did nothing.
    QCOMPARE(mLib->RowCount(), 2);
}

void TestFollowLibrary::numberTakenWhileEditing_data()
{
    QTest::addColumn<bool>("add"); // or renumber template 1 to 4
    QTest::newRow("add") << true;
    QTest::newRow("change") << false;
}

void TestFollowLibrary::numberTakenWhileEditing()
{
    QFETCH(bool, add);
    mLib->Create({{1, "one", "first"}, {2, "two", "second"}, {3, "three", "third"}});
    auto w = OpenMainWindow();
    w->SelectByNumber(QStringLiteral("1"));

    QString reopenedWith, verdict;
    std::optional<WhenModal<FAdd>> reopened;
    // Inside the editor the other program inserts 4. In the add case the editor's proposal was
    // made before that insert, so it is already 4, the next free number after 1, 2 and 3.
    WhenModal<FAdd> editor([&](FAdd* dlg) {
        // Another program takes number 4 while the editor is open.
        probe::ExecInSqlite3(mLib->Path(),
                             QStringLiteral("INSERT INTO Kovell (Template_Number, Description, Template) "
                                            "VALUES (4, 'theirs', 'their text')"));
        if (add)
            QCOMPARE(Box(dlg, 0)->text(), QStringLiteral("4"));
        Box(dlg, 0)->setText(QStringLiteral("4"));
        Box(dlg, 1)->setText(QStringLiteral("mine"));
        TextBox(dlg)->setPlainText(QStringLiteral("my text"));
        // The watcher for the reopened editor is emplaced before Save is pressed, so it is ready
        // when the failed save opens the editor again.
        reopened.emplace([&](FAdd* again) {
            // Joins what the reopened editor holds, to check that the typed values were kept.
            reopenedWith = again->NumberText() + '|' + again->DescriptionText() + '|' + again->TemplateText();
            verdict = again->findChild<QLabel*>(QStringLiteral("lblLabels(2)"))->text();
            // 5 is free, so this save succeeds and ends the chain.
            Box(again, 0)->setText(QStringLiteral("5"));
            Press(again, "cmdSave");
        });
        Press(dlg, "cmdSave");
    });
    Trigger(w.get(), add ? FTessary::Command::Add : FTessary::Command::Change);
    QVERIFY(editor.Ran());
    QVERIFY(reopened && reopened->Ran());

    QVERIFY2(LastSaid().contains(QStringLiteral("another template has the number 4")), qPrintable(LastSaid()));
    QCOMPARE(reopenedWith, QStringLiteral("4|mine|my text"));
    QVERIFY2(verdict.startsWith(QStringLiteral("This number is assigned to another template.")), qPrintable(verdict));
    CTemplates stored;
    stored.Load();
    // Adding leaves 1 to 5; changing moved template 1 to 5, so 1 is gone.
    QCOMPARE(Numbers(stored), add ? (QList<qint32>{1, 2, 3, 4, 5}) : (QList<qint32>{2, 3, 4, 5}));
    stored.Load(true, true, QStringLiteral("4"));
    // Number 4 still belongs to the other program's template.
    QCOMPARE(stored.Item(1)->Description(), QStringLiteral("theirs"));
    QCOMPARE(MainControls(w.get()).Shown(), QStringLiteral("5|mine"));
}

void TestFollowLibrary::addProposesANumberThatIsFreeNow()
{
    mLib->Create({{1, "one", "first"}, {2, "two", "second"}, {3, "three", "third"}});
    auto w = OpenMainWindow();
    // Number 4 is taken after the window read its list of 1, 2 and 3.
    probe::ExecInSqlite3(mLib->Path(),
                         QStringLiteral("INSERT INTO Kovell (Template_Number, Description, Template) "
                                        "VALUES (4, 'theirs', 'their text')"));
    QString proposed;
    WhenModal<FAdd> editor([&](FAdd* dlg) {
        proposed = Box(dlg, 0)->text();
        Press(dlg, "cmdCancel");
    });
    Trigger(w.get(), FTessary::Command::Add);
    QVERIFY(editor.Ran());
    // The proposal skips 4, which the window's list did not hold.
    QCOMPARE(proposed, QStringLiteral("5"));
    // Header plus four templates: opening Add also reread the list.
    QCOMPARE(MainControls(w.get()).grid->Rows(), 5);
}

void TestFollowLibrary::deleteOfATemplateChangedBeforeTheCommandAsksFirst()
{
    mLib->Create({{1, "one", "first"}, {2, "two", "second"}});
    auto w = OpenMainWindow();
    w->SelectByNumber(QStringLiteral("2"));
    // Only the text of the selected template 2 changes behind the window.
    probe::ExecInSqlite3(mLib->Path(),
                         QStringLiteral("UPDATE Kovell SET Template = 'their text' WHERE Template_Number = 2"));
    Trigger(w.get(), FTessary::Command::Delete);
    // The user is shown the newer version instead of the question.
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    QVERIFY2(LastSaid().contains(QStringLiteral("another program changed it since it was shown")),
             qPrintable(LastSaid()));
    // Nothing was deleted.
    QCOMPARE(mLib->RowCount(), 2);
    MainControls c(w.get());
    QCOMPARE(c.Shown(), QStringLiteral("2|two"));
    // The fields now show the newer text.
    QCOMPARE(c.text->toPlainText(), QStringLiteral("their text"));
}

void TestFollowLibrary::otherWritersAreFollowed_data()
{
    QTest::addColumn<QString>("other");
    QTest::addColumn<QStringList>("descriptions"); // the list, sorted by description as the user left it
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("selected");
    // Every row starts from three templates sorted by description, with 2 shown; here a new
    // template takes its place in the order and 2 stays selected.
    QTest::newRow("added") << "INSERT INTO Kovell (Template_Number, Description, Template) VALUES (4, 'b four', 'x')"
                           << QStringList{"a three", "b four", "c two", "d one"} << "2|c two"
                           << "second" << true;
    // The shown template's new description moves it in the sorted order, and its fields follow.
    QTest::newRow("shown changed") << "UPDATE Kovell SET Description = 'b two', Template = 'newer' "
                                      "WHERE Template_Number = 2"
                                   << QStringList{"a three", "b two", "d one"} << "2|b two"
                                   << "newer" << true;
    // Deleting another row leaves 2 selected.
    QTest::newRow("another deleted") << "DELETE FROM Kovell WHERE Template_Number = 1"
                                     << QStringList{"a three", "c two"} << "2|c two"
                                     << "second" << true;
    // With the shown template gone, the fields keep their old values and no row is selected.
    QTest::newRow("shown deleted") << "DELETE FROM Kovell WHERE Template_Number = 2" << QStringList{"a three", "d one"}
                                   << "2|c two"
                                   << "second" << false;
}

void TestFollowLibrary::otherWritersAreFollowed()
{
    QFETCH(QString, other);
    QFETCH(QStringList, descriptions);
    QFETCH(QString, shown);
    QFETCH(QString, text);
    QFETCH(bool, selected);
    mLib->Create({{1, "d one", "first"}, {2, "c two", "second"}, {3, "a three", "third"}});
    auto w = OpenMainWindow();
    MainControls c(w.get());
    // A press on the header over the description column sorts by description, as the data rows
    // expect.
    QTest::mousePress(c.grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(c.grid->columnViewportPosition(1) + 5, 5));
    w->SelectByNumber(QStringLiteral("2"));

    probe::ExecInSqlite3(mLib->Path(), other);
    // Called directly, so the test need not wait for the window to look by itself.
    w->FollowLibrary();
    QStringList listed;
    // Column 2 of the cell grid holds the descriptions; row 0 is the header and is skipped.
    for (int row = 1; row < c.grid->Rows(); ++row)
        listed << c.grid->CellText(row, 2);
    QCOMPARE(listed, descriptions);
    QCOMPARE(c.Shown(), shown);
    QCOMPARE(c.text->toPlainText(), text);
    QCOMPARE(c.grid->CurrentRow() > 0, selected);
    if (selected) {
        QCOMPARE(c.grid->CellText(c.grid->CurrentRow(), 1), QStringLiteral("2"));
        // Following a change to a template that is still listed raises no message.
        QVERIFY(ui::MessageBox::ShownBoxes().isEmpty());
    } else {
        QVERIFY2(LastSaid().contains(QStringLiteral("was deleted by another program")), qPrintable(LastSaid()));
        Trigger(w.get(), FTessary::Command::Delete); // nothing selected: nothing deleted
        QCOMPARE(mLib->RowCount(), 2);
    }
}

void TestFollowLibrary::followsByItselfWhileShown()
{
    mLib->Create({{1, "one", "first"}});
    auto w = OpenMainWindow();
    // Two windows over the same library: b writes and w must notice.
    auto b = OpenMainWindow();
    b->SelectByNumber(QStringLiteral("1"));
    WhenModal<FAdd> bEdits([](FAdd* dlg) {
        Box(dlg, 1)->setText(QStringLiteral("one, changed in B"));
        Press(dlg, "cmdSave");
    });
    Trigger(b.get(), FTessary::Command::Change);
    QVERIFY(bEdits.Ran());
    // No command, no click: the window looks by itself.
    MainControls c(w.get());
    // QTRY_COMPARE_WITH_TIMEOUT keeps the event loop running for up to 20000 ms, giving the window
    // time to check the file by itself.
    QTRY_COMPARE_WITH_TIMEOUT(c.Shown(), QStringLiteral("1|one, changed in B"), 20000);
}

QTEST_MAIN(TestFollowLibrary)
#include "tst_followlibrary.moc"
