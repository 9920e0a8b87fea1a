/*
 * Qt Test cases in which two main windows, or a window and direct SQLite writes, share one library
 * file. Each test registers WhenModal handlers before triggering a command, because the command
 * opens the editor or a question box modally. Inside those handlers, the other window or the
 * SQLite writes act while the dialog is open. Afterwards each test checks the last message said,
 * the rows read back from the file, and what the window shows.
 */
#include "editor/FAdd.h"
#include "store/CTemplates.h"
#include "store/LibraryFile.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"
#include "tests/mainwin/WindowFixture.h"
#include "ui/MessageBox.h"

#include <QProcess>
#include <QPushButton>
#include <optional>

namespace {

// Index 0 is the template number box and index 1 is the description box, as the tests below read
// them.
QLineEdit* Box(FAdd* dlg, int index) { return dlg->findChild<QLineEdit*>(QStringLiteral("txtFields(%1)").arg(index)); }
QPlainTextEdit* TextBox(FAdd* dlg) { return dlg->findChild<QPlainTextEdit*>(QStringLiteral("rtbTemplate")); }
// Finds the push button by object name and left-clicks it.
void Press(FAdd* dlg, const char* button) { QTest::mouseClick(dlg->findChild<QPushButton*>(button), Qt::LeftButton); }

} // namespace

// Two windows on one library, or a window and another program: a window never
// writes over work saved after it read the library, never deletes a row other
// than the one the user saw, and never loses what the user typed.
class TestSharedWindows : public QObject
{
    Q_OBJECT
private slots:
    // Turned on once, so the delete question shown during these tests gets an OK answer with no
    // user.
    void initTestCase() { ui::MessageBox::SetAutoAnswer(true); }
    void init() { mLib = FreshLibrary(); }
    void cleanup() { mLib.reset(); }

    void changeOverANewerVersion_data();
    void changeOverANewerVersion();
    void changeOfADeletedTemplateCanBeAdded();
    void deleteOfAChangedTemplateIsRefused_data();
    void deleteOfAChangedTemplateIsRefused();
    void replacedLibraryIsReadAgainOnce_data();
    void replacedLibraryIsReadAgainOnce();

private:
    std::unique_ptr<TestLibrary> mLib;
};

// After the conflict message, the reopened editor is either saved or cancelled.
void TestSharedWindows::changeOverANewerVersion_data()
{
    QTest::addColumn<bool>("saveAgain");
    QTest::newRow("saved over it knowingly") << true;
    QTest::newRow("cancelled") << false;
}

// Nested run: A's editor opens, and inside it B changes template 1's text and saves. A then adds
// ", by A" to the description and saves. That save meets B's newer version, and the editor reopens
// with A's description over B's text.
void TestSharedWindows::changeOverANewerVersion()
{
    QFETCH(bool, saveAgain);
    mLib->Create({{1, "one", "first text"}, {2, "two", "second text"}});
    auto a = OpenMainWindow();
    auto b = OpenMainWindow();
    a->SelectByNumber(QStringLiteral("1"));
    b->SelectByNumber(QStringLiteral("1"));

    // While window A's editor is open, window B changes template 1's text and saves.
    QString caption, reopenedDescription, reopenedText;
    // Both are optional, so each handler is built inside the outer one, just before the command
    // that opens its dialog.
    std::optional<WhenModal<FAdd>> bEdits, reopened;
    WhenModal<FAdd> aEdits([&](FAdd* dlg) {
        bEdits.emplace([](FAdd* theirs) {
            TextBox(theirs)->setPlainText(QStringLiteral("B's newer text"));
            Press(theirs, "cmdSave");
        });
        Trigger(b.get(), FTessary::Command::Change);
        QVERIFY(bEdits->Ran());
        // A edits only the description.
        reopened.emplace([&](FAdd* again) {
            caption = again->windowTitle();
            reopenedDescription = Box(again, 1)->text();
            reopenedText = TextBox(again)->toPlainText();
            Press(again, saveAgain ? "cmdSave" : "cmdCancel");
        });
        // keyClicks types after the stored "one", giving "one, by A".
        QTest::keyClicks(Box(dlg, 1), QStringLiteral(", by A"));
        Press(dlg, "cmdSave");
    });
    Trigger(a.get(), FTessary::Command::Change);
    QVERIFY(aEdits.Ran());
    QVERIFY(reopened && reopened->Ran());

    QVERIFY2(LastSaid().contains(QStringLiteral("another program changed it since it was shown")),
             qPrintable(LastSaid()));
    // The editor came back with A's own edit over B's version.
    QCOMPARE(caption, QStringLiteral("Revise This Template"));
    QCOMPARE(reopenedDescription, QStringLiteral("one, by A"));
    QCOMPARE(reopenedText, QStringLiteral("B's newer text"));

    // A separate CTemplates reads the file itself, independent of both windows.
    CTemplates stored;
    stored.Load(true, true, QStringLiteral("1"));
    // A cancel keeps the stored description "one", but B's text stays in both cases because B
    // already saved it.
    QCOMPARE(stored.Item(1)->Description(), saveAgain ? QStringLiteral("one, by A") : QStringLiteral("one"));
    QCOMPARE(stored.Item(1)->Template(), QStringLiteral("B's newer text"));
    MainControls c(a.get());
    QCOMPARE(c.Shown(), saveAgain ? QStringLiteral("1|one, by A") : QStringLiteral("1|one"));
    QCOMPARE(c.text->toPlainText(), QStringLiteral("B's newer text"));
}

// B deletes template 1 while A edits it. A's save then reopens the editor as Add with A's values,
// and saving it stores number 1 again.
void TestSharedWindows::changeOfADeletedTemplateCanBeAdded()
{
    mLib->Create({{1, "one", "first text"}, {2, "two", "second text"}});
    auto a = OpenMainWindow();
    auto b = OpenMainWindow();
    a->SelectByNumber(QStringLiteral("1"));
    b->SelectByNumber(QStringLiteral("1"));

    // Window B deletes template 1 while window A's editor is open on it.
    QString caption, number, description, text;
    std::optional<WhenModal<FAdd>> reopened;
    WhenModal<FAdd> aEdits([&](FAdd* dlg) {
        Trigger(b.get(), FTessary::Command::Delete); // the question is answered OK
        // Confirms the delete reached the file before A presses Save.
        QCOMPARE(mLib->RowCount(), 1);
        reopened.emplace([&](FAdd* again) {
            caption = again->windowTitle();
            number = Box(again, 0)->text();
            description = Box(again, 1)->text();
            text = TextBox(again)->toPlainText();
            Press(again, "cmdSave");
        });
        TextBox(dlg)->setPlainText(QStringLiteral("A's text, kept"));
        Press(dlg, "cmdSave");
    });
    Trigger(a.get(), FTessary::Command::Change);
    QVERIFY(aEdits.Ran());
    QVERIFY(reopened && reopened->Ran());

    QVERIFY2(LastSaid().contains(QStringLiteral("deleted it since it was shown")), qPrintable(LastSaid()));
    QCOMPARE(caption, QStringLiteral("Add a New Template"));
    QCOMPARE(number + QLatin1Char('|') + description + QLatin1Char('|') + text, QStringLiteral("1|one|A's text, kept"));
    CTemplates stored;
    stored.Load();
    QCOMPARE(Numbers(stored), (QList<qint32>{1, 2}));
    QCOMPARE(stored.Item(1)->Template(), QStringLiteral("A's text, kept"));
    MainControls c(a.get());
    QCOMPARE(c.Shown(), QStringLiteral("1|one"));
}

void TestSharedWindows::deleteOfAChangedTemplateIsRefused_data()
{
    // A plain UID INTEGER PRIMARY KEY table, so the second row shows an engine reusing UID 2 for a
    // new template numbered 7.
    QTest::addColumn<QString>("other"); // what another program does to template 2 (UID 2)
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("text changed") << "UPDATE Kovell SET Template = 'their text' WHERE UID = 2"
                                  << "2|two";
    // Without AUTOINCREMENT the engine hands the highest UID out again.
    QTest::newRow("deleted, UID given to a new template")
        << "DELETE FROM Kovell WHERE UID = 2; INSERT INTO Kovell (Template_Number, Description, Template) "
           "VALUES (7, 'their new one', 'their text')"
        << "7|their new one";
}

void TestSharedWindows::deleteOfAChangedTemplateIsRefused()
{
    QFETCH(QString, other);
    QFETCH(QString, shownAfter);
    // The table is built by hand with fixed UIDs, so the other program's SQL can address template
    // 2 by UID.
    probe::Exec(mLib->Path(),
                {"CREATE TABLE Kovell (UID INTEGER PRIMARY KEY, Template_Number INTEGER NOT NULL, "
                 "Description TEXT NOT NULL, Template TEXT NOT NULL)",
                 "INSERT INTO Kovell VALUES (1, 1, 'one', 'first text')",
                 "INSERT INTO Kovell VALUES (2, 2, 'two', 'second text')"});
    auto a = OpenMainWindow();
    a->SelectByNumber(QStringLiteral("2"));
    // The other program writes while the user reads the question.
    QList<probe::Row> rows;
    // Runs the other program's SQL while the delete question is up, after the window has read the
    // row. It then takes a snapshot of the rows.
    ui::MessageBox::WhileNextIsShown([&] {
        probe::ExecInSqlite3(mLib->Path(), other);
        rows = probe::Rows(mLib->Path());
    });

    Trigger(a.get(), FTessary::Command::Delete);
    // A non-empty snapshot shows the handler ran. Equal rows afterwards show the refused delete
    // wrote nothing.
    QVERIFY(!rows.isEmpty());
    QVERIFY(probe::Rows(mLib->Path()) == rows);
    QVERIFY2(LastSaid().contains(QStringLiteral("another program changed it since it was shown")),
             qPrintable(LastSaid()));
    // The list was read again and shows their version.
    MainControls c(a.get());
    // The same count as in replacedLibraryIsReadAgainOnce: one grid row more than the two stored
    // templates.
    QCOMPARE(c.grid->Rows(), 3);
    QCOMPARE(c.Shown(), shownAfter);
    QCOMPARE(c.text->toPlainText(), QStringLiteral("their text"));
}

void TestSharedWindows::replacedLibraryIsReadAgainOnce_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("add") << int(FTessary::Command::Add);
    QTest::newRow("change") << int(FTessary::Command::Change);
    QTest::newRow("delete") << int(FTessary::Command::Delete);
}

void TestSharedWindows::replacedLibraryIsReadAgainOnce()
{
    // A backup restored over the library while the window is open: the next write
    // reads the library again, says so once, and goes on there.
    QFETCH(int, command);
    mLib->Create({{1, "one", "first text"}, {2, "two", "second text"}});
    auto a = OpenMainWindow();
    a->SelectByNumber(QStringLiteral("1"));
    // Copies the library, adds template 5 to the copy and renames it over the original path. The
    // window's library is then a different file at the same path.
    auto restoreBackup = [&] {
        const QString backup = mLib->Dir() + QStringLiteral("/backup.mdb");
        QVERIFY(QFile::copy(mLib->Path(), backup));
        probe::ExecInSqlite3(
            backup,
            QStringLiteral("INSERT INTO Kovell (Template_Number, Description, Template) VALUES (5, 'five', 'x')"));
        QVERIFY(::rename(QFile::encodeName(backup).constData(), QFile::encodeName(mLib->Path()).constData()) == 0);
    };

    // The backup is restored while the editor is open, or while the delete question is up.
    std::optional<WhenModal<FAdd>> editor;
    if (FTessary::Command(command) != FTessary::Command::Delete)
        editor.emplace([&](FAdd* dlg) {
            restoreBackup();
            // On Add the number box does not hold "1", so 9 is typed; on Change, number 1 is kept.
            if (Box(dlg, 0)->text() != QStringLiteral("1"))
                Box(dlg, 0)->setText(QStringLiteral("9"));
            Box(dlg, 1)->setText(QStringLiteral("typed"));
            TextBox(dlg)->setPlainText(QStringLiteral("typed text"));
            Press(dlg, "cmdSave");
        });
    else
        ui::MessageBox::WhileNextIsShown(restoreBackup);
    Trigger(a.get(), FTessary::Command(command));
    QVERIFY(!editor || editor->Ran());

    // Delete shows its question and then the notice; Add and Change show only the notice.
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), FTessary::Command(command) == FTessary::Command::Delete ? 2 : 1);
    QVERIFY2(LastSaid().contains(QStringLiteral("replaced")) && LastSaid().contains(QStringLiteral("read it again")),
             qPrintable(LastSaid()));
    CTemplates stored;
    stored.Load();
    switch (FTessary::Command(command)) {
    // 1 and 2 come from the original file, 5 from the backup and 9 from the editor, so the write
    // went to the replaced file.
    case FTessary::Command::Add: QCOMPARE(Numbers(stored), (QList<qint32>{1, 2, 5, 9})); break;
    case FTessary::Command::Change:
        QCOMPARE(Numbers(stored), (QList<qint32>{1, 2, 5}));
        QCOMPARE(stored.Item(1)->Template(), QStringLiteral("typed text"));
        break;
    // Delete removes template 1 and keeps the backup's 5.
    default: QCOMPARE(Numbers(stored), (QList<qint32>{2, 5})); break;
    }
    MainControls c(a.get());
    // The grid shows one row more than the stored count, so it was read again from the replaced
    // file.
    QCOMPARE(c.grid->Rows(), stored.Count() + 1);
}

QTEST_MAIN(TestSharedWindows)
#include "tst_sharedwindows.moc"
