/*
 * Drives each toolbar command through a real window over a fresh library. A command is triggered
 * by its enum value, a shortcut or a key, and the dialog it opens is answered by a WhenModal
 * callback that fills FAdd or FSearch and presses a button. Message boxes answer by themselves:
 * SetNextAnswer picks OK or Cancel, and ShownBoxes records what was asked. Results are checked
 * both in the stored rows (RowCount, CTemplates) and in what the window shows (MainControls, the
 * grid's current row, the text box). WhenWaiting runs its callback while the window waits after a
 * write; tests arm it from inside the editor callback so it fires only after Save.
 */
#include "editor/FAdd.h"
#include "search/FSearch.h"
#include "store/CTemplates.h"
#include "tests/common/TestLibrary.h"
#include "tests/mainwin/WindowFixture.h"
#include "ui/MessageBox.h"

#include <QClipboard>
#include <QPushButton>
#include <QSignalSpy>
#include <SQLiteCpp/Database.h>
#include <optional>

namespace {

// Fills the open editor and presses Save (or Cancel).
void FillEditor(FAdd* dlg, const QString& number, const QString& description, const QString& text, bool save = true)
{
    // The editor's boxes are found by object name, so renaming them in FAdd breaks every test
    // here.
    dlg->findChild<QLineEdit*>(QStringLiteral("txtFields(0)"))->setText(number);
    dlg->findChild<QLineEdit*>(QStringLiteral("txtFields(1)"))->setText(description);
    dlg->findChild<QPlainTextEdit*>(QStringLiteral("rtbTemplate"))->setPlainText(text);
    // save chooses which button is clicked; false clicks Cancel, so nothing is written.
    QTest::mouseClick(dlg->findChild<QPushButton*>(save ? QStringLiteral("cmdSave") : QStringLiteral("cmdCancel")),
                      Qt::LeftButton);
}

} // namespace

// Each toolbar command through the real window and its real dialogs.
class TestCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::MessageBox::SetAutoAnswer(true); }
    // Each test starts from a fresh library, which cleanup destroys.
    void init() { mLib = FreshLibrary(); }
    void cleanup() { mLib.reset(); }

    void addSelectsNewTemplate_data();
    void addSelectsNewTemplate();
    void cancelledAddWritesAndReloadsNothing();
    void changeKeepsTemplateSelected();
    void changeOrDeleteWithoutSelectionDoNothing();
    void deleteOnEmptyListAsksAndClears_data();
    void deleteOnEmptyListAsksAndClears();
    void deleteSelectsNeighbour_data();
    void deleteSelectsNeighbour();
    void deleteKeyAsksTheSameQuestion();
    void copyPutsExactlyTheText();
    void searchSelectsChoice();
    void missingCompanionIsReported();
    void closingDuringWaitEndsCleanly();
    void keysDuringWaitRunAfterIt();
    void failedWriteKeepsTypedTexts();
    void toolbarButtonsInOrder();
    void shortcutsRunCommands();

private:
    std::unique_ptr<TestLibrary> mLib;
};

void TestCommands::addSelectsNewTemplate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found"); // whether a row reads as typed
    QTest::newRow("14") << "14" << true;
    // Stored as 14, but the list writes 14: no template row is selected, and the
    // fields show the list's last template.
    QTest::newRow("leading zero") << "014" << false;
    // 14.0, like 014, is stored as 14 but does not read as typed, so no row is found.
    QTest::newRow("zero fraction") << "14.0" << false;
}

void TestCommands::addSelectsNewTemplate()
{
    QFETCH(QString, typed);
    QFETCH(bool, found);
    std::vector<TestLibrary::Seed> seeds;
    // There are 29 seeds, 1 to 30 without 14, so the added template lands between 13 and 15 and
    // the total comes to 30.
    for (int i = 1; i <= 30; ++i)
        if (i != 14)
            seeds.push_back({i, QStringLiteral("template %1").arg(i), QStringLiteral("t%1").arg(i)});
    mLib->Create();
    mLib->InsertBulk(seeds);
    auto w = OpenMainWindow();
    MainControls c(w.get());

    // WhenModal runs the callback when the FAdd dialog opens modally, and Ran reports whether it
    // did.
    WhenModal<FAdd> editor([&](FAdd* dlg) { FillEditor(dlg, typed, "new one", "<b>new</b>"); });
    Trigger(w.get(), FTessary::Command::Add);
    QVERIFY(editor.Ran());
    QCOMPARE(mLib->RowCount(), 30);
    // The window must have finished waiting once the command returns.
    QVERIFY(!w->IsWaiting());
    CTemplates stored;
    // Loading by number 14 finds exactly one row whatever form was typed, so the store kept the
    // number as 14.
    stored.Load(true, true, QStringLiteral("14"));
    QCOMPARE(stored.Count(), 1);
    QCOMPARE(stored.Item(1)->Description(), QStringLiteral("new one"));
    if (!found) {
        // When the row is not found, the current row is 0, the header row, and the fields show
        // template 30, the last one in the list.
        QCOMPARE(c.grid->CurrentRow(), 0);
        QCOMPARE(c.Shown(), QStringLiteral("30|template 30"));
        return;
    }
    QCOMPARE(c.grid->CellText(c.grid->CurrentRow(), 1), QStringLiteral("14"));
    QCOMPARE(c.Shown(), QStringLiteral("14|new one"));
    QCOMPARE(c.text->toPlainText(), QStringLiteral("<b>new</b>"));
    // The selected row must also be scrolled into view.
    QVERIFY(c.grid->IsRowVisible(c.grid->CurrentRow()));
}

void TestCommands::cancelledAddWritesAndReloadsNothing()
{
    mLib->Create({{1, "one", "x"}});
    auto w = OpenMainWindow();
    MainControls c(w.get());
    // Counting model resets counts reloads of the list; a cancelled editor must cause none.
    QSignalSpy reloads(c.grid->model(), &QAbstractItemModel::modelReset);
    WhenModal<FAdd> editor([](FAdd* dlg) { FillEditor(dlg, "2", "two", "y", false); });
    Trigger(w.get(), FTessary::Command::Add);
    QVERIFY(editor.Ran());
    QCOMPARE(mLib->RowCount(), 1);
    QCOMPARE(reloads.count(), 0);
    QCOMPARE(c.Shown(), QStringLiteral("1|one"));
}

void TestCommands::changeKeepsTemplateSelected()
{
    mLib->Create({{1, "one", "a"}, {3, "three", "b"}, {5, "five", "c"}});
    auto w = OpenMainWindow();
    MainControls c(w.get());
    w->SelectByNumber(QStringLiteral("3"));
    // Column 0 holds the UID, used to check that the same record stays selected after its number
    // changes.
    const QString uid = c.grid->CellText(c.grid->CurrentRow(), 0);

    WhenModal<FAdd> editor([](FAdd* dlg) {
        QCOMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("txtFields(0)"))->text(), QStringLiteral("3"));
        FillEditor(dlg, "30", "thirty", "changed");
    });
    Trigger(w.get(), FTessary::Command::Change);
    QVERIFY(editor.Ran());
    // The rows after the header are now 1, 5 and 30, so the changed template sits in row 3.
    QCOMPARE(c.grid->CurrentRow(), 3);
    QCOMPARE(c.grid->CellText(3, 0), uid);
    QCOMPARE(c.Shown(), QStringLiteral("30|thirty"));
    QCOMPARE(mLib->RowCount(), 3);
}

void TestCommands::changeOrDeleteWithoutSelectionDoNothing()
{
    mLib->Create({{1, "one", "a"}});
    auto w = OpenMainWindow();
    MainControls c(w.get());
    // Selecting row 0 leaves no template selected, so both commands must return without asking
    // anything.
    w->SelectRow(0); // the header row
    Trigger(w.get(), FTessary::Command::Change);
    Trigger(w.get(), FTessary::Command::Delete);
    QCOMPARE(mLib->RowCount(), 1);
    QVERIFY(ui::MessageBox::ShownBoxes().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestCommands::deleteOnEmptyListAsksAndClears_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestCommands::deleteOnEmptyListAsksAndClears()
{
    // The same question as ever; after OK nothing is found, the list is read again
    // (still empty) and the three fields are cleared.
    QFETCH(bool, ok);
    mLib->Create();
    auto w = OpenMainWindow();
    MainControls c(w.get());
    // With no templates, the fields show the header's texts.
    QCOMPARE(c.Shown(), QStringLiteral("Number|Description"));
    QSignalSpy reloads(c.grid->model(), &QAbstractItemModel::modelReset);
    ui::MessageBox::SetNextAnswer(ok ? ui::MessageBox::Ok : ui::MessageBox::Cancel);
    Trigger(w.get(), FTessary::Command::Delete);
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    QCOMPARE(ui::MessageBox::ShownBoxes().first().title, QStringLiteral("OK to Delete?"));
    QCOMPARE(reloads.count(), ok ? 1 : 0);
    // After OK the fields are cleared to "|"; after Cancel they keep the header's texts. In both
    // cases only the header row is left.
    QCOMPARE(c.Shown(), ok ? QStringLiteral("|") : QStringLiteral("Number|Description"));
    QCOMPARE(c.grid->Rows(), 1);
}

void TestCommands::deleteSelectsNeighbour_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<int>("deleteRow");
    QTest::addColumn<int>("selectedRow");
    QTest::addColumn<QString>("shown");
    // deleteRow is a grid row, with the header at 0. In middle, 2 is deleted and row 2 now holds
    // 3. In last, 3 is deleted and the selection steps back to row 2. In only, row 0 is left and
    // the fields are empty.
    QTest::newRow("middle") << QList<int>{1, 2, 3} << 2 << 2 << "3|t3";
    QTest::newRow("last") << QList<int>{1, 2, 3} << 3 << 2 << "2|t2";
    QTest::newRow("only") << QList<int>{1} << 1 << 0 << "|";
}

void TestCommands::deleteSelectsNeighbour()
{
    QFETCH(QList<int>, numbers);
    QFETCH(int, deleteRow);
    QFETCH(int, selectedRow);
    QFETCH(QString, shown);
    std::vector<TestLibrary::Seed> seeds;
    for (int n : numbers)
        seeds.push_back({n, QStringLiteral("t%1").arg(n), QStringLiteral("body %1").arg(n)});
    mLib->Create(seeds);
    auto w = OpenMainWindow();
    MainControls c(w.get());
    // Grid row n holds numbers[n - 1], because row 0 is the header.
    w->SelectByNumber(QString::number(numbers[deleteRow - 1]));

    ui::MessageBox::SetNextAnswer(ui::MessageBox::Ok);
    Trigger(w.get(), FTessary::Command::Delete);
    QCOMPARE(ui::MessageBox::ShownBoxes().last().title, QStringLiteral("OK to Delete?"));
    QCOMPARE(mLib->RowCount(), numbers.size() - 1);
    QCOMPARE(c.grid->CurrentRow(), selectedRow);
    QCOMPARE(c.Shown(), shown);
    if (selectedRow == 0)
        QCOMPARE(c.text->toPlainText(), QString());
}

void TestCommands::deleteKeyAsksTheSameQuestion()
{
    mLib->Create({{1, "one", "a"}, {2, "two", "b"}});
    auto w = OpenMainWindow();
    MainControls c(w.get());
    // The grid must have focus for the Delete key to reach it.
    c.grid->setFocus();
    ui::MessageBox::SetNextAnswer(ui::MessageBox::Cancel);
    QTest::keyClick(c.grid, Qt::Key_Delete);
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    QCOMPARE(ui::MessageBox::ShownBoxes().first().text,
             QStringLiteral("Are you sure you want to delete this template?"));
    QCOMPARE(mLib->RowCount(), 2); // cancelled

    ui::MessageBox::SetNextAnswer(ui::MessageBox::Ok);
    QTest::keyClick(c.grid, Qt::Key_Delete);
    QCOMPARE(mLib->RowCount(), 1);
}

void TestCommands::copyPutsExactlyTheText()
{
    // The body holds a newline, a tab, an en dash, an umlaut and a trailing newline; Copy must
    // keep every one.
    const QString body = QStringLiteral("<p>line one\n\tline two – ü</p>\n");
    mLib->Create({{1, "one", body}});
    auto w = OpenMainWindow();
    // Filling the clipboard first means an earlier copy of the same text cannot pass the check.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    Trigger(w.get(), FTessary::Command::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), body);
}

void TestCommands::searchSelectsChoice()
{
    mLib->Create({{1, "one", "a"}, {2, "Bob's page", "b"}, {3, "three", "c"}});
    auto w = OpenMainWindow();
    MainControls c(w.get());
    WhenModal<FSearch> search([](FSearch* dlg) {
        auto* term = dlg->findChild<QLineEdit*>(QStringLiteral("txtNumber"));
        // Typing 2 and pressing Return accepts the dialog, and the window then selects template 2.
        QTest::keyClicks(term, QStringLiteral("2"));
        QTest::keyClick(term, Qt::Key_Return);
    });
    Trigger(w.get(), FTessary::Command::Search);
    QVERIFY(search.Ran());
    QCOMPARE(c.Shown(), QStringLiteral("2|Bob's page"));
}

void TestCommands::missingCompanionIsReported()
{
    mLib->Create({{1, "one", "a"}});
    auto w = OpenMainWindow();
    // No companion program sits in the library folder, so the one box names <dir>/Calc and the
    // window stays open.
    Trigger(w.get(), FTessary::Command::Calculator);
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    QVERIFY(ui::MessageBox::ShownBoxes().first().text.contains(mLib->Dir() + QStringLiteral("/Calc")));
    QVERIFY(w->isVisible());
}

void TestCommands::closingDuringWaitEndsCleanly()
{
    mLib->Create({{1, "one", "a"}});
    auto w = OpenMainWindow();
    // The user closes the window once the write has returned and the window waits for it to settle.
    WhenWaiting waiting(w.get(), [&] {
        // A key for the list waits for the list, which never comes back.
        QTest::keyClick(w->findChild<QWidget*>("grdDataGrid"), Qt::Key_Delete);
        w->close();
    });
    WhenModal<FAdd> editor([&](FAdd* dlg) {
        FillEditor(dlg, "2", "two", "b");
        // The waiting callback is armed only after the editor is filled, so it runs during the
        // wait after Save.
        waiting.Start();
    });
    Trigger(w.get(), FTessary::Command::Add);
    QVERIFY(editor.Ran());
    QVERIFY(waiting.Ran());
    // The window must end without waiting, be hidden and show no box, while the new row is still
    // written.
    QVERIFY(!w->IsWaiting());
    QVERIFY(!w->isVisible());
    QVERIFY(ui::MessageBox::ShownBoxes().isEmpty());
    QCOMPARE(mLib->RowCount(), 2);
}

void TestCommands::keysDuringWaitRunAfterIt()
{
    mLib->Create({{1, "one", "a"}, {2, "two", "b"}});
    auto w = OpenMainWindow();
    // The window must be active for the shortcut sent during the wait to reach it.
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto* grid = w->findChild<QWidget*>("grdDataGrid");
    // The user presses keys once the write has returned and the window waits for it to settle.
    WhenWaiting waiting(w.get(), [&] {
        QApplication::setActiveWindow(w.get()); // the editor has gone: the window has the keys again
        QTest::keyClick(grid, Qt::Key_Up); // for the list
        QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier); // the search command
    });
    WhenModal<FAdd> editor([&](FAdd* dlg) {
        FillEditor(dlg, "3", "three", "c");
        waiting.Start();
    });
    QString shownWhenSearched;
    WhenModal<FSearch> search([&](FSearch* dlg) {
        // Capturing the fields when the search opens shows that the Up key ran before the search.
        shownWhenSearched = MainControls(w.get()).Shown();
        dlg->reject();
    });
    Trigger(w.get(), FTessary::Command::Add);
    QVERIFY(editor.Ran());
    QVERIFY(waiting.Ran());
    // Neither was lost: the list moved up from the new template, then the search opened.
    QTRY_VERIFY(search.Ran());
    QCOMPARE(shownWhenSearched, QStringLiteral("2|two"));
    QCOMPARE(mLib->RowCount(), 3);
}

void TestCommands::failedWriteKeepsTypedTexts()
{
    mLib->Create({{1, "one", "a"}});
    auto w = OpenMainWindow();
    // Another program holds the library locked while the user saves.
    auto locker = std::make_unique<SQLite::Database>(mLib->Path().toStdString(), SQLite::OPEN_READWRITE);
    // An exclusive transaction keeps the library locked, so the first Save fails.
    locker->exec("BEGIN EXCLUSIVE");

    QString reopenedWith;
    std::optional<WhenModal<FAdd>> reopened;
    WhenModal<FAdd> editor([&](FAdd* dlg) {
        FillEditor(dlg, "2", "my description", "my long text");
        // After the failure the editor opens again. Its handler is armed from inside the first
        // one, so it catches only the reopened dialog.
        reopened = WhenModal<FAdd>([&](FAdd* again) {
            reopenedWith = again->NumberText() + '|' + again->DescriptionText() + '|' + again->TemplateText();
            // Releasing the lock before the second Save lets that write succeed.
            locker.reset();
            QTest::mouseClick(again->findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
        });
    });
    Trigger(w.get(), FTessary::Command::Add);
    QVERIFY(editor.Ran());
    QVERIFY(reopened && reopened->Ran());
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    // The single error box names the library's path.
    QVERIFY(ui::MessageBox::ShownBoxes().first().text.contains(mLib->Path()));
    QCOMPARE(reopenedWith, QStringLiteral("2|my description|my long text"));
    QCOMPARE(mLib->RowCount(), 2);
    MainControls c(w.get());
    QCOMPARE(c.Shown(), QStringLiteral("2|my description"));
}

void TestCommands::toolbarButtonsInOrder()
{
    mLib->Create();
    auto w = OpenMainWindow();
    QStringList tips;
    // The toolbar's actions are read in order; each one's text must equal its tooltip, and each
    // must have an icon.
    for (QAction* a : w->findChild<QWidget*>("Toolbar1")->actions()) {
        tips << a->toolTip();
        QCOMPARE(a->text(), a->toolTip());
        QVERIFY(!a->icon().isNull());
    }
    QCOMPARE(tips,
             (QStringList{"Search", "Add", "Delete", "Change", "Copy Template", "View Template in Web Browser",
                          "Calculator", "Pigmora"}));
}

void TestCommands::shortcutsRunCommands()
{
    mLib->Create({{1, "one", "the text"}});
    auto w = OpenMainWindow();
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QGuiApplication::clipboard()->clear();
    // Ctrl+Shift+C runs Copy.
    QTest::keyClick(w.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the text"));

    WhenModal<FAdd> editor([&](FAdd* dlg) {
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    // Ctrl+N opens the add editor, which is cancelled here.
    QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(editor.Ran());
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
