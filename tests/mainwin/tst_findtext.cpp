/*
 * Drives the find-in-templates dialog inside a main window opened over a fresh test library,
 * reaching its controls by object name. Each test opens the dialog with FindInTemplates, and its
 * callback must close the dialog, either by reject or by choosing a template. The large-library
 * tests seed 3000 templates with CreateLarge. They use WhileSearching to act at the first partial
 * results, which checks that results, progress, a new term, Stop and Close all work while the
 * search is still reading. init gives every test its own library and cleanup releases it.
 */
#include "mainwin/FFindText.h"
#include "mainwin/FTessary.h"
#include "store/CTemplates.h"
#include "tests/common/TestLibrary.h"
#include "tests/mainwin/WindowFixture.h"
#include "ui/MessageBox.h"

#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace {

// Each helper looks its control up by object name at every call, so it works on whichever dialog
// is passed in.
ui::TemplateGrid* Found(FFindText* dlg) { return dlg->findChild<ui::TemplateGrid*>(QStringLiteral("grdFound")); }
QLineEdit* Term(FFindText* dlg) { return dlg->findChild<QLineEdit*>(QStringLiteral("txtTerm")); }
QPushButton* Button(FFindText* dlg, const char* name)
{
    return dlg->findChild<QPushButton*>(QString::fromLatin1(name));
}
QString Status(FFindText* dlg) { return dlg->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(); }

// The numbers the dialog lists, in its order.
QStringList FoundNumbers(FFindText* dlg)
{
    QStringList numbers;
    // Row 0 of the grid is its header, so the loop starts at 1 and column 1 holds the numbers;
    // with nothing found Rows() is 1 and the list is empty.
    for (int row = 1; row < Found(dlg)->Rows(); ++row)
        numbers << Found(dlg)->CellText(row, 1);
    return numbers;
}

// Runs the Find in Templates command and act on its dialog.
void FindInTemplates(FTessary* w, const std::function<void(FFindText*)>& act)
{
    // The watcher is set up before the command fires, so it is in place when trigger() opens the
    // dialog.
    WhenModal<FFindText> find(act);
    QAction* command = w->findChild<QAction*>(QStringLiteral("mnuFindInTemplates"));
    QVERIFY(command);
    command->trigger();
    // On failure QVERIFY records it and returns from this helper, so a missing command skips
    // trigger and a dialog that never showed fails here.
    QVERIFY(find.Ran());
}

// Runs act once, the first time the dialog shows some templates found while
// its search still reads the library: from inside the search, as a user's
// click there would come. Watched for at every turn of the events, not timed.
class WhileSearching
{
public:
    WhileSearching(FFindText* dlg, std::function<void(int shown)> act)
    {
        // An interval of 0 makes the timer fire at every pass of the event loop, which turns only
        // while the test waits, as in QTRY_VERIFY.
        mTimer.setInterval(0);
        // dlg is the context object, so the connection ends when the dialog is destroyed; the
        // lambda also captures this, so the watcher must live until the waits that use it are
        // over.
        QObject::connect(&mTimer, &QTimer::timeout, dlg, [this, dlg, act = std::move(act)] {
            // Rows() below 2 means only the header row is shown, so act waits both for one listed
            // template and for the search to be still running.
            if (!dlg->Searching() || Found(dlg)->Rows() < 2)
                return;
            // Stopping first makes act run only once.
            mTimer.stop();
            mShown = Found(dlg)->Rows() - 1;
            act(mShown);
        });
        mTimer.start();
    }
    int Shown() const { return mShown; } // the templates listed then; 0 when it never ran

private:
    QTimer mTimer;
    int mShown = 0;
};

} // namespace

// Finding text in the templates' texts, in a dialog of its own.
class TestFindText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::MessageBox::SetAutoAnswer(true); }
    void init() { mLib = FreshLibrary(); }
    void cleanup() { mLib.reset(); }

    void findsInTexts_data();
    void findsInTexts();
    void choosingSelectsInTheWindow_data();
    void choosingSelectsInTheWindow();
    void resultsComeWhileItReads();
    void newTermStartsAgain();
    void stopKeepsWhatWasFound();
    void closingWhileItReads();
    void fromTheKeyboard();

private:
    // Many templates, each with "common" in its text; a few with "needle" too.
    void CreateLarge(int count);

    std::unique_ptr<TestLibrary> mLib;
};

// Every template holds common followed by its number; those whose number leaves 500 when divided
// by 1000 also hold needle, so 3000 templates give 500, 1500 and 2500.
void TestFindText::CreateLarge(int count)
{
    std::vector<TestLibrary::Seed> seeds;
    for (int i = 1; i <= count; ++i)
        seeds.push_back({i, QStringLiteral("template %1").arg(i),
                         QStringLiteral("<p>common %1%2</p>").arg(i).arg(i % 1000 == 500 ? " needle" : "")});
    // Create() with no seeds makes the library empty first; InsertBulk then adds the seeds.
    mLib->Create();
    mLib->InsertBulk(seeds);
}

void TestFindText::findsInTexts_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("in a text only") << "welcome" << QStringList{"1"};
    // Matching runs over the stored markup, so attribute text such as class="head finds template
    // 1.
    QTest::newRow("markup is text too") << "class=\"head" << QStringList{"1"};
    // A quote in the term is matched as a character and case does not matter: bob's finds Bob's
    // page.
    QTest::newRow("an apostrophe") << "bob's" << QStringList{"2"};
    // Case folding reaches non-ASCII letters: über uns finds ÜBER UNS.
    QTest::newRow("case beyond ASCII") << "über uns" << QStringList{"3"};
    // _ and % act as wildcards: b_b%page matches Bob's page in template 2, which a literal match
    // would not.
    QTest::newRow("wildcards") << "b_b%page" << QStringList{"2"};
    // Templates are created as 4, 1, 2, 3 but listed by number; <p> is in 2, 3 and 4.
    QTest::newRow("in several, number order") << "<p>" << QStringList{"2", "3", "4"};
    // Template 4 holds needle only in its description, so nothing is found.
    QTest::newRow("in a description only") << "needle" << QStringList{};
}

void TestFindText::findsInTexts()
{
    QFETCH(QString, term);
    QFETCH(QStringList, numbers);
    // Creation order differs from number order, so the listing order is tested too.
    mLib->Create({{4, "needle in the description", "<p>hay</p>"},
                  {1, "Header", "<div class=\"head\">Welcome</div>"},
                  {2, "Footer", "<p>Bob's page</p>"},
                  {3, "About", "<p>ÜBER UNS, straße</p>"}});
    auto w = OpenMainWindow();
    FindInTemplates(w.get(), [&](FFindText* dlg) {
        Term(dlg)->setText(term);
        // Waits until the search has finished and the status no longer starts with Type, so
        // results are not read before the typed term takes effect.
        QTRY_VERIFY(!dlg->Searching() && !Status(dlg).startsWith(QStringLiteral("Type")));
        QCOMPARE(FoundNumbers(dlg), numbers);
        // The three-way choice fits the data: every row with more than one number has exactly
        // three, hence the fixed 3 templates found.
        QVERIFY2(Status(dlg).contains(numbers.isEmpty()         ? QStringLiteral("No template holds")
                                          : numbers.size() == 1 ? QStringLiteral("1 template found")
                                                                : QStringLiteral("3 templates found")),
                 qPrintable(Status(dlg)));
        // Select is usable only when something was found.
        QCOMPARE(Button(dlg, "cmdSelect")->isEnabled(), !numbers.isEmpty());
        dlg->reject();
    });
    // The search dialog looks at descriptions only: the text it cannot find.
    CTemplates byDescription;
    byDescription.Load(true, false, QStringLiteral("welcome"));
    QCOMPARE(byDescription.Count(), 0);
}

void TestFindText::choosingSelectsInTheWindow_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the Select button") << "button";
    QTest::newRow("Enter in the list") << "enter";
    QTest::newRow("a double click") << "double click";
}

void TestFindText::choosingSelectsInTheWindow()
{
    QFETCH(QString, how);
    std::vector<TestLibrary::Seed> seeds;
    // Templates 20, 40 and 60 hold <b>x</b> and the rest hold <i>, so searching <b> lists three,
    // making Rows() 4 with the header.
    for (int i = 1; i <= 60; ++i)
        seeds.push_back(
            {i, QStringLiteral("template %1").arg(i), QString::fromLatin1(i % 20 == 0 ? "<b>x</b>" : "<i>")});
    mLib->Create();
    mLib->InsertBulk(seeds);
    auto w = OpenMainWindow();
    MainControls c(w.get());
    FindInTemplates(w.get(), [&](FFindText* dlg) {
        Term(dlg)->setText(QStringLiteral("<b>"));
        QTRY_VERIFY(!dlg->Searching() && Found(dlg)->Rows() == 4);
        ui::TemplateGrid* grid = Found(dlg);
        grid->setFocus();
        // Grid row 2 is the second template found, 40, which the main window must then select.
        grid->SelectRow(2);
        if (how == QLatin1String("button")) {
            QTest::mouseClick(Button(dlg, "cmdSelect"), Qt::LeftButton);
        } else if (how == QLatin1String("enter")) {
            QTest::keyClick(grid, Qt::Key_Return);
        } else {
            // The double click goes to the viewport at the centre of the row's description cell,
            // where cell coordinates apply.
            const QRect cell = grid->CellRect(2, 2);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        }
        // Each way of choosing must close the dialog.
        QVERIFY(!dlg->isVisible());
    });
    QCOMPARE(c.grid->CellText(c.grid->CurrentRow(), 1), QStringLiteral("40"));
    QCOMPARE(c.Shown(), QStringLiteral("40|template 40"));
    QCOMPARE(c.text->toPlainText(), QStringLiteral("<b>x</b>"));
    // Row 40 of 60 must be scrolled into view in the main list.
    QVERIFY(c.grid->IsRowVisible(c.grid->CurrentRow()));
}

void TestFindText::resultsComeWhileItReads()
{
    CreateLarge(3000);
    auto w = OpenMainWindow();
    FindInTemplates(w.get(), [&](FFindText* dlg) {
        // Filled by the watcher at the first partial results; it stays empty if the watcher never
        // ran, and the check of watch.Shown() catches that before statusThen is read.
        std::optional<QString> statusThen;
        int progressThen = -1;
        WhileSearching watch(dlg, [&](int) {
            statusThen = Status(dlg);
            progressThen = dlg->findChild<QProgressBar*>(QStringLiteral("prgFind"))->value();
        });
        Term(dlg)->setText(QStringLiteral("common"));
        // 3001 rows are the header plus all 3000 templates.
        QTRY_VERIFY(!dlg->Searching() && Found(dlg)->Rows() == 3001);
        // Listed before the whole library was read, with how far the search had got.
        QVERIFY2(watch.Shown() > 0 && watch.Shown() < 3000, qPrintable(QString::number(watch.Shown())));
        QVERIFY2(statusThen->startsWith(QStringLiteral("Searching")), qPrintable(*statusThen));
        // Progress at that moment was neither at the start nor at 3000.
        QVERIFY(progressThen > 0 && progressThen < 3000);
        auto* progress = dlg->findChild<QProgressBar*>(QStringLiteral("prgFind"));
        QCOMPARE(progress->value(), progress->maximum());
        // The count is formatted with the current locale, so it may carry a group separator.
        QCOMPARE(Status(dlg), QStringLiteral("%1 templates found.").arg(QLocale().toString(3000)));
        dlg->reject();
    });
}

void TestFindText::newTermStartsAgain()
{
    CreateLarge(3000);
    auto w = OpenMainWindow();
    FindInTemplates(w.get(), [&](FFindText* dlg) {
        // At the first partial results the term changes to needle, from inside the running search.
        WhileSearching watch(dlg, [&](int) { Term(dlg)->setText(QStringLiteral("needle")); });
        Term(dlg)->setText(QStringLiteral("common"));
        QTRY_VERIFY(!dlg->Searching() && watch.Shown() > 0);
        // Only what the last term finds, read from the whole library.
        QCOMPARE(FoundNumbers(dlg), (QStringList{"500", "1500", "2500"}));
        QCOMPARE(Status(dlg), QStringLiteral("3 templates found."));
        dlg->reject();
    });
}

void TestFindText::stopKeepsWhatWasFound()
{
    CreateLarge(3000);
    auto w = OpenMainWindow();
    FindInTemplates(w.get(), [&](FFindText* dlg) {
        // Stop is disabled before any search runs.
        QVERIFY(!Button(dlg, "cmdStop")->isEnabled());
        WhileSearching watch(dlg, [&](int) {
            // A failing check here returns from the lambda only, but the test still fails.
            QVERIFY(Button(dlg, "cmdStop")->isEnabled());
            QTest::mouseClick(Button(dlg, "cmdStop"), Qt::LeftButton);
        });
        Term(dlg)->setText(QStringLiteral("common"));
        QTRY_VERIFY(!dlg->Searching() && watch.Shown() > 0);
        const int listed = Found(dlg)->Rows() - 1;
        // The list keeps at least what was shown when Stop was pressed and never reaches all 3000.
        QVERIFY2(listed >= watch.Shown() && listed < 3000, qPrintable(QString::number(listed)));
        QVERIFY2(Status(dlg).startsWith(QStringLiteral("Stopped after reading")), qPrintable(Status(dlg)));
        QVERIFY(!Button(dlg, "cmdStop")->isEnabled());
        QVERIFY(Button(dlg, "cmdSelect")->isEnabled());
        dlg->reject();
    });
    // Stopping raises no message box.
    QVERIFY(ui::MessageBox::ShownBoxes().isEmpty());
}

void TestFindText::closingWhileItReads()
{
    CreateLarge(3000);
    auto w = OpenMainWindow();
    MainControls c(w.get());
    // Template 7 is selected so the test can check that the window keeps its choice after the
    // dialog closes mid-search.
    w->SelectByNumber(QStringLiteral("7"));
    FindInTemplates(w.get(), [&](FFindText* dlg) {
        WhileSearching watch(dlg, [&](int) { QTest::mouseClick(Button(dlg, "cmdClose"), Qt::LeftButton); });
        Term(dlg)->setText(QStringLiteral("common"));
        // The click on Close happens inside this wait, when the watcher fires.
        QTRY_VERIFY(watch.Shown() > 0);
        QVERIFY(!dlg->isVisible());
    });
    // Waits for the modal dialog to be fully gone before the main window is checked.
    QVERIFY(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }));
    QCOMPARE(c.Shown(), QStringLiteral("7|template 7"));
    QVERIFY(ui::MessageBox::ShownBoxes().isEmpty());
    // The library is free for the window's own work.
    ShortPostWriteWait(w.get());
    // Delete acts on the selected template 7, so one row fewer shows the library still takes
    // writes after the search was cut off.
    Trigger(w.get(), FTessary::Command::Delete);
    QCOMPARE(mLib->RowCount(), 2999);
}

void TestFindText::fromTheKeyboard()
{
    // Templates 1 and 2 hold welcome in different case and 3 does not, so two are found and Rows()
    // becomes 3.
    mLib->Create({{1, "Header", "<h1>Welcome</h1>"}, {2, "Footer", "<p>welcome back</p>"}, {3, "Other", "x"}});
    auto w = OpenMainWindow();
    MainControls c(w.get());
    w->activateWindow();
    // The window must be active for the key shortcut below to reach it.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    WhenModal<FFindText> find([&](FFindText* dlg) {
        // The dialog opens with the term field focused.
        QCOMPARE(QApplication::focusWidget(), Term(dlg));
        // Every control has a name a screen reader says.
        const QStringList order{"txtTerm", "grdFound", "lblStatus", "cmdSelect", "cmdStop", "cmdClose"};
        for (const QString& name : order) {
            auto* control = dlg->findChild<QWidget*>(name);
            QVERIFY2(control, qPrintable(name));
            // Each control must report a non-empty Name through Qt's accessibility layer.
            QVERIFY2(!QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name).isEmpty(),
                     qPrintable(name));
        }
        // keyClicks types each letter, so the search follows real typing rather than one setText.
        QTest::keyClicks(Term(dlg), QStringLiteral("welcome"));
        QTRY_VERIFY(!dlg->Searching() && Found(dlg)->Rows() == 3);
        // Tab walks the controls in order (Stop is out of reach while no search runs).
        for (const char* name : {"grdFound", "lblStatus", "cmdSelect", "cmdClose"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(name));
        }
        // Enter on the default button chooses the highlighted template, else the first one found.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Choosing closes the dialog.
        QVERIFY(!dlg->isVisible());
    });
    // Ctrl+Shift+F opens the dialog, and the watcher created above acts on it.
    QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(find.Ran());
    // The first template found, 1, is what the main window shows.
    QCOMPARE(c.Shown(), QStringLiteral("1|Header"));
}

QTEST_MAIN(TestFindText)
#include "tst_findtext.moc"
