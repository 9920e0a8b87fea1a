// The window's history commands through the real window and its dialogs:
// History, Deleted Templates, Undo and Back Up Now, and the automatic backups.
#include "editor/FAdd.h"
#include "mainwin/FBackup.h"
#include "mainwin/FDeleted.h"
#include "mainwin/FHistory.h"
#include "mainwin/LibraryBackups.h"
#include "store/Backup.h"
#include "store/Library.h"
#include "store/Transfer.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"
#include "tests/mainwin/WindowFixture.h"

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

// Fills the editor's number, description and template fields by object name and clicks Save.
// Callers run it inside a WhenModal callback, so it acts on the dialog while that dialog is open.
void FillEditor(FAdd* dlg, const QString& number, const QString& description, const QString& text)
{
    dlg->findChild<QLineEdit*>(QStringLiteral("txtFields(0)"))->setText(number);
    dlg->findChild<QLineEdit*>(QStringLiteral("txtFields(1)"))->setText(description);
    dlg->findChild<QPlainTextEdit*>(QStringLiteral("rtbTemplate"))->setPlainText(text);
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
}

// Finds an action by object name and fires it the way the menu would. A failed QVERIFY2 returns
// only from this helper, but the running test is still marked failed, with the name as message.
void TriggerNamed(QWidget* window, const QString& name)
{
    auto* action = window->findChild<QAction*>(name);
    QVERIFY2(action, qPrintable(name));
    action->trigger();
}

// Requires the button to exist and be enabled before the click, so every Click also checks that
// the dialog enabled that command.
void Click(QWidget* dlg, const QString& button)
{
    auto* b = dlg->findChild<QPushButton*>(button);
    QVERIFY2(b && b->isEnabled(), qPrintable(button));
    QTest::mouseClick(b, Qt::LeftButton);
}

// Selects a row of a dialog's version list.
void SelectVersion(QWidget* dlg, int row)
{
    // The row must already be in the list. Selection is made by setting the current item rather
    // than by a mouse click.
    auto* list = dlg->findChild<QTreeWidget*>(QStringLiteral("lstVersions"));
    QVERIFY(list && row < list->topLevelItemCount());
    list->setCurrentItem(list->topLevelItem(row));
}

// Writes one row straight into Kovell with SQLiteCpp, bypassing Library, so the description and
// template bytes reach the file exactly as given.
void InsertRaw(const QString& path, qint32 number, const QByteArray& description, const QByteArray& text, bool blob)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Statement q(db, "INSERT INTO Kovell (Template_Number, Description, Template) VALUES (?, ?, ?)");
    q.bind(1, number);
    // The explicit length keeps any embedded NUL bytes that a C-string conversion would cut off.
    q.bind(2, std::string(description.constData(), size_t(description.size())));
    // With blob set, the template is bound as a BLOB; otherwise it is bound as text. The data rows
    // use this to cover both storage classes.
    if (blob)
        q.bind(3, text.constData(), int(text.size()));
    else
        q.bind(3, std::string(text.constData(), size_t(text.size())));
    // Runs the single insert. The Database closes when it leaves scope, before any window opens
    // the file.
    q.exec();
}

// Returns the UID of the first row holding the number, or 0 when no row has it.
qint64 UidOf(const QString& path, qint32 number)
{
    for (const probe::Row& row : probe::Rows(path))
        if (row.number == number)
            return row.uid;
    return 0;
}

// Every row of Kovell as the file holds it, in UID order.
QStringList Kovell(const QString& path)
{
    // Each entry is "uid: cells", so comparing two such lists checks which rows exist and also
    // every stored value.
    QStringList rows;
    for (const probe::Row& row : probe::Rows(path))
        rows << QStringLiteral("%1: %2").arg(row.uid).arg(probe::Cells(path, row.uid));
    return rows;
}

// Drops the first " | " field and keeps the rest, e.g. "integer 6 | a | b" gives "a | b". Texts
// can then be compared while the number, which restores keep, is ignored.
QString Texts(const QString& cells) { return cells.section(QLatin1String(" | "), 1); }

// An import source of exactly two templates. Number 1 clashes with the library's template 1, and
// number 8 is new.
class Incoming final : public TemplateSource
{
public:
    qint64 Count() const override { return 2; }
    // Index 0 reports 1 and any other index reports 8, matching the order in which Next hands them
    // out.
    std::optional<qint32> Number(qint64 index) const override { return index == 0 ? 1 : 8; }
    QString Origin(qint64) const override { return {}; }
    IncomingTemplate Next() override
    {
        // mTaken counts calls: the first Next yields 1 and every later call yields 8, described
        // "Imported 1" and "Imported 8".
        const qint32 n = mTaken++ == 0 ? 1 : 8;
        return {n, {"Imported " + QByteArray::number(n), false}, {"<p>in</p>", false}, {}};
    }

private:
    int mTaken = 0;
};

// Writes Tessary.conf in the library's folder. Tests call it before the window opens, so the
// settings are in place from the start.
void WriteSettings(const QString& dir, const QByteArray& settings)
{
    probe::WriteBytes(dir + QStringLiteral("/Tessary.conf"), settings);
}

} // namespace

class TestHistoryWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Tessary"));
        // Message boxes are answered automatically, so commands such as Delete run without a modal
        // stop. Tests read what was said through LastSaid and ShownBoxes.
        ui::MessageBox::SetAutoAnswer(true);
    }
    // Each test gets a fresh library, and cleanup releases it, so no test sees another's files.
    void init() { mLib = FreshLibrary(); }
    void cleanup() { mLib.reset(); }

    void everyVersionComesBackByteForByte_data();
    void everyVersionComesBackByteForByte();
    void copyGivesTheVersionsText();
    void browsingTheHistoryWritesNothing();
    void undoTakesBackEachWrite_data();
    void undoTakesBackEachWrite();
    void undoFromTheKeyboard_data();
    void undoFromTheKeyboard();
    void undoAndRestoreRefusedOverAnotherProgramsChange_data();
    void undoAndRestoreRefusedOverAnotherProgramsChange();
    void deletedTemplateTakesTheSmallestFreeNumber();
    void commandsAreInTheListsMenu();
    void automaticBackupRunsInStepsAndRotates();
    void automaticBackupIsDue_data();
    void automaticBackupIsDue();
    void failedBackupIsShownInTheDialogsNotInABox();
    void backUpNowMakesACopy();

private:
    // Owned per test: made in init and reset in cleanup.
    std::unique_ptr<TestLibrary> mLib;
};

void TestHistoryWindow::everyVersionComesBackByteForByte_data()
{
    // Three kinds of awkward template: binary bound as a blob, text with CR LF and an embedded NUL
    // (hence the explicit sizes), and text with an apostrophe and percent signs.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("blob");
    QTest::newRow("blob") << QByteArray("\x00\x01\xFF text", 8) << true;
    QTest::newRow("CR LF and NUL") << QByteArray("one\r\ntwo\0three\r", 15) << false;
    QTest::newRow("apostrophes") << QByteArray("<p>Bob%.#.%s, and it's raw</p>") << false;
}

// Template 5 goes in raw beside template 1. The editor then changes it twice and the window
// deletes it, leaving states[0..2] as the three versions the file held, in order. Deleted
// Templates brings back the newest; History then restores each earlier one.
void TestHistoryWindow::everyVersionComesBackByteForByte()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, blob);
    mLib->Create({{1, "One", "one"}});
    InsertRaw(mLib->Path(), 5, "Bob%.#.%s page", text, blob);
    const qint64 uid = UidOf(mLib->Path(), 5);
    auto w = OpenMainWindow();
    ShortPostWriteWait(w.get());
    MainControls c(w.get());
    QStringList states{probe::Cells(mLib->Path(), uid)};
    // Changed twice through the editor, the second time renumbered, then deleted.
    for (const auto& [number, edited] : {std::pair{QStringLiteral("5"), QStringLiteral("It's\nsecond")},
                                         std::pair{QStringLiteral("6"), QStringLiteral("third")}}) {
        w->SelectByUID(QString::number(uid));
        WhenModal<FAdd> editor([&](FAdd* dlg) { FillEditor(dlg, number, "Bob's page", edited); });
        Trigger(w.get(), FTessary::Command::Change);
        QVERIFY(editor.Ran());
        states << probe::Cells(mLib->Path(), uid);
    }
    // The second edit renumbered the template, so its newest version holds number 6.
    QVERIFY(states[2].startsWith("integer 6 "));
    w->SelectByUID(QString::number(uid));
    Trigger(w.get(), FTessary::Command::Delete);
    // After Delete, the UID has no row at all.
    QVERIFY(probe::Cells(mLib->Path(), uid).isEmpty());

    WhenModal<FDeleted> deleted([&](FDeleted* dlg) {
        // Row 0 of Deleted Templates is the newest deletion, here template 6 as it was just before
        // the delete.
        SelectVersion(dlg, 0);
        Click(dlg, "cmdRestore");
    });
    TriggerNamed(w.get(), "actDeleted");
    QVERIFY(deleted.Ran());
    // Restoring brings the row back under its old UID with exactly the cells it had before the
    // delete.
    QCOMPARE(probe::Cells(mLib->Path(), uid), states[2]);
    QCOMPARE(LastSaid(), QStringLiteral("Deleted template number 6 (\"Bob's page\") is back."));
    QCOMPARE(c.Shown(), QStringLiteral("6|Bob's page"));

    // Each earlier version, from the oldest: its texts again, byte for byte; the number stays.
    for (int i : {2, 1, 0}) {
        WhenModal<FHistory> history([&](FHistory* dlg) {
            auto* list = dlg->findChild<QTreeWidget*>(QStringLiteral("lstVersions"));
            QCOMPARE(list->topLevelItemCount(), 3 + (2 - i));
            // Column 1 of the newest entry names this program as the writer.
            QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Tessary"));
            // Newest first: each restore of this loop keeps a version above the three, so the one
            // wanted next is always the third.
            SelectVersion(dlg, 2);
            Click(dlg, "cmdRestore");
        });
        TriggerNamed(w.get(), "actHistory");
        QVERIFY(history.Ran());
        // Only the texts are compared: the number stays 6 even when the restored version had 5.
        QCOMPARE(Texts(probe::Cells(mLib->Path(), uid)), Texts(states[2 - i]));
        QVERIFY(probe::Cells(mLib->Path(), uid).startsWith("integer 6 "));
        // The grid keeps the restored template selected; column 0 holds its UID.
        QCOMPARE(c.grid->CellText(c.grid->CurrentRow(), 0), QString::number(uid));
    }
}

void TestHistoryWindow::copyGivesTheVersionsText()
{
    // The CR LF in the first text must survive the copy to the clipboard.
    mLib->Create({{1, "One", "it's\r\nfirst"}});
    {
        // A second version is written through Library before the window opens. The braces close
        // this writer first, so the file has a history to show.
        Library writer(mLib->Path());
        const auto list = writer.Current();
        writer.Update(*writer.RowAt(*list, 0), true, 1, {"One", false}, {"second", false});
    }
    auto w = OpenMainWindow();
    WhenModal<FHistory> history([&](FHistory* dlg) {
        QCOMPARE(dlg->findChild<QPlainTextEdit*>(QStringLiteral("rtbVersion"))->isReadOnly(), true);
        // Copy is clicked without choosing a row, and the clipboard receives the first text with
        // CR LF intact.
        Click(dlg, "cmdCopy");
        Click(dlg, "cmdClose");
    });
    TriggerNamed(w.get(), "actHistory");
    QVERIFY(history.Ran());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("it's\r\nfirst"));
}

void TestHistoryWindow::browsingTheHistoryWritesNothing()
{
    mLib->Create({{1, "One", "one"}, {2, "Two", "two"}});
    // Snapshot of the file's bytes, taken before the window opens it.
    const QByteArray before = TestLibrary::FileBytes(mLib->Path());
    auto w = OpenMainWindow();
    for (const char* action : {"actHistory", "actDeleted"}) {
        WhenModal<QDialog> dialog([](QDialog* dlg) { Click(dlg, "cmdClose"); });
        TriggerNamed(w.get(), action);
        QVERIFY(dialog.Ran());
    }
    w->SelectRow(2);
    // Closing the window must write nothing either. After that, the bytes match, no
    // Tessary_History table exists, and the folder holds only the library file.
    w.reset();
    QCOMPARE(TestLibrary::FileBytes(mLib->Path()), before);
    QVERIFY(!probe::Schema(mLib->Path()).contains("table Tessary_History"));
    QCOMPARE(probe::Entries(mLib->Dir()), QStringList{"Tessary.mdb"});
}

void TestHistoryWindow::undoTakesBackEachWrite_data()
{
    // One row per kind of write, with the message Undo gives and the fields it leaves showing.
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("shown"); // what the fields show afterwards
    QTest::newRow("add") << "add"
                         << "Undid the add of template number 9 (\"Nine\")."
                         << "";
    QTest::newRow("change") << "change"
                            << "Undid the change of template number 30 (\"Thirty\")."
                            << "3|Bob's page";
    QTest::newRow("delete") << "delete"
                            << "Undid the delete of template number 3 (\"Bob's page\")."
                            << "3|Bob's page";
    QTest::newRow("import") << "import"
                            << "Undid the import of 2 templates."
                            << "";
}

void TestHistoryWindow::undoTakesBackEachWrite()
{
    QFETCH(QString, write);
    QFETCH(QString, said);
    QFETCH(QString, shown);
    mLib->Create({{1, "One", "one"}});
    // Template 3 is stored raw, as a blob of control and high bytes, so undo must restore it byte
    // for byte.
    InsertRaw(mLib->Path(), 3, "Bob%.#.%s page", QByteArray("\r\n\0\xFF'", 5), true);
    // The state every undo must return to exactly.
    const QStringList before = Kovell(mLib->Path());
    auto w = OpenMainWindow();
    ShortPostWriteWait(w.get());
    MainControls c(w.get());
    if (write == "add" || write == "change") {
        if (write == "change")
            w->SelectByNumber("3");
        WhenModal<FAdd> editor([&](FAdd* dlg) {
            if (write == "add")
                FillEditor(dlg, "9", "Nine", "nine");
            else
                FillEditor(dlg, "30", "Thirty", "thirty");
        });
        // Add creates number 9, and Change renumbers 3 to 30 and renames it.
        Trigger(w.get(), write == "add" ? FTessary::Command::Add : FTessary::Command::Change);
        QVERIFY(editor.Ran());
    } else if (write == "delete") {
        w->SelectByNumber("3");
        Trigger(w.get(), FTessary::Command::Delete);
    } else {
        // With Replace, imported number 1 overwrites template 1 and number 8 is added. Undo has to
        // take back both rows as one step.
        Incoming source;
        ImportOptions options;
        options.clash = NumberClash::Replace;
        ImportTemplates(*w->Session(), source, options);
    }
    QVERIFY(Kovell(mLib->Path()) != before);
    // Earlier boxes are cleared so that last() below is the one the undo showed.
    ui::MessageBox::ClearShown();
    TriggerNamed(w.get(), "actUndo");
    QCOMPARE(Kovell(mLib->Path()), before);
    QCOMPARE(LastSaid(), said);
    QCOMPARE(ui::MessageBox::ShownBoxes().last().title, QStringLiteral("Undo"));
    if (!shown.isEmpty())
        QCOMPARE(c.Shown(), shown);
    QCOMPARE(c.grid->Rows(), 3); // the list shows the library as it is
    // Again: the window wrote nothing before, so there is nothing more to undo.
    TriggerNamed(w.get(), "actUndo");
    QVERIFY2(LastSaid().startsWith("There is nothing to undo"), qPrintable(LastSaid()));
    QCOMPARE(Kovell(mLib->Path()), before);
}

void TestHistoryWindow::undoFromTheKeyboard_data()
{
    // Ctrl+Z is pressed in the list and in two text fields. In each case it must undo the library
    // write.
    QTest::addColumn<QString>("focus"); // where Ctrl+Z is pressed
    QTest::newRow("the list") << "grdDataGrid";
    QTest::newRow("the description field") << "txtFields(1)";
    QTest::newRow("the template field") << "rtbTemplate";
}

void TestHistoryWindow::undoFromTheKeyboard()
{
    QFETCH(QString, focus);
    mLib->Create({{1, "One", "one"}, {2, "Two", "two"}});
    const QStringList before = Kovell(mLib->Path());
    auto w = OpenMainWindow();
    w->SelectByNumber("2");
    Trigger(w.get(), FTessary::Command::Delete);
    QCOMPARE(probe::Rows(mLib->Path()).size(), 1);
    auto* target = w->findChild<QWidget*>(focus);
    QVERIFY(target);
    // Keyboard focus only takes effect in an active window, so the window is activated and awaited
    // before focusing the target.
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Kovell(mLib->Path()), before);
    QCOMPARE(LastSaid(), QStringLiteral("Undid the delete of template number 2 (\"Two\")."));
}

void TestHistoryWindow::undoAndRestoreRefusedOverAnotherProgramsChange_data()
{
    // Both rows follow the window's own change of template 3 with another program's direct update.
    // The message the window then gives is checked.
    QTest::addColumn<QString>("command"); // the window's command after another program's change
    QTest::addColumn<QString>("said");
    QTest::newRow("undo") << "undo"
                          << "Cannot undo the change of template number 3 (\"Three's\") in the library %1: another "
                             "program changed template number 3 since. Nothing was written.";
    QTest::newRow("restore a version") << "restore"
                                       << "Cannot change template number 3 in the library %1: another program "
                                          "changed it since it was shown.";
}

void TestHistoryWindow::undoAndRestoreRefusedOverAnotherProgramsChange()
{
    QFETCH(QString, command);
    QFETCH(QString, said);
    mLib->Create({{1, "One", "one"}, {3, "Three", "three"}});
    auto w = OpenMainWindow();
    ShortPostWriteWait(w.get());
    MainControls c(w.get());
    w->SelectByNumber("3");
    // The window's change of template 3 becomes the latest write, the one Undo would take back.
    WhenModal<FAdd> editor([&](FAdd* dlg) { FillEditor(dlg, "3", "Three's", "three's"); });
    Trigger(w.get(), FTessary::Command::Change);
    QVERIFY(editor.Ran());
    // SQL doubles an apostrophe inside a string literal, so the stored text is "another
    // program's".
    const QString other = "UPDATE Kovell SET Template = 'another program''s' WHERE Template_Number = 3";
    ui::MessageBox::ClearShown();
    if (command == "undo") {
        probe::Exec(mLib->Path(), {other});
        // The snapshot is taken after the other program's write, so an equal file afterwards means
        // the window wrote nothing.
        const QByteArray before = TestLibrary::FileBytes(mLib->Path());
        TriggerNamed(w.get(), "actUndo");
        QCOMPARE(TestLibrary::FileBytes(mLib->Path()), before);
    } else {
        QByteArray before;
        // The user picks a version while another program changes the template.
        WhenModal<FHistory> history([&](FHistory* dlg) {
            // The other program writes while the dialog is already open, after History has shown
            // its versions.
            probe::Exec(mLib->Path(), {other});
            before = TestLibrary::FileBytes(mLib->Path());
            SelectVersion(dlg, 0);
            Click(dlg, "cmdRestore");
        });
        TriggerNamed(w.get(), "actHistory");
        QVERIFY(history.Ran());
        QCOMPARE(TestLibrary::FileBytes(mLib->Path()), before);
    }
    // %1 in the expected message is the library's path.
    QVERIFY2(LastSaid().startsWith(said.arg(mLib->Path())), qPrintable(LastSaid()));
    QCOMPARE(ui::MessageBox::ShownBoxes().last().title, QStringLiteral("Changed by Another Program"));
    // The window shows the other program's text.
    QCOMPARE(c.text->toPlainText(), QStringLiteral("another program's"));
}

void TestHistoryWindow::deletedTemplateTakesTheSmallestFreeNumber()
{
    mLib->Create({{1, "One", "one"}, {4, "Four", "four"}});
    auto w = OpenMainWindow();
    MainControls c(w.get());
    w->SelectByNumber("4");
    Trigger(w.get(), FTessary::Command::Delete);
    // Another row takes number 4 after the delete, so the deleted template cannot return under its
    // old number.
    probe::Exec(mLib->Path(), {"INSERT INTO Kovell (Template_Number, Description, Template) VALUES (4, 'x', 'x')"});
    WhenModal<FDeleted> deleted([&](FDeleted* dlg) {
        // Column 2 of a Deleted Templates row shows the number the template had.
        QCOMPARE(dlg->findChild<QTreeWidget*>(QStringLiteral("lstVersions"))->topLevelItem(0)->text(2),
                 QStringLiteral("4"));
        Click(dlg, "cmdRestore");
    });
    TriggerNamed(w.get(), "actDeleted");
    QVERIFY(deleted.Ran());
    // Numbers 1 and 4 are taken and 2 is the smallest free one, so the template comes back as 2.
    QCOMPARE(LastSaid(),
             QStringLiteral("Deleted template number 4 (\"Four\") is back as number 2: another template has the "
                            "number 4 now."));
    QCOMPARE(c.Shown(), QStringLiteral("2|Four"));
    QCOMPARE(c.grid->Rows(), 4);
}

void TestHistoryWindow::commandsAreInTheListsMenu()
{
    mLib->Create({{1, "One", "one"}});
    auto w = OpenMainWindow();
    auto* menu = w->findChild<QMenu*>(QStringLiteral("mnuList"));
    QVERIFY(menu);
    QStringList entries;
    // Each menu entry is recorded as "objectName shortcut" so that action and key are checked
    // together.
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->objectName().startsWith("act"))
            entries << a->objectName() + ' ' + a->shortcut().toString();
    for (const char* expected :
         {"actUndo Ctrl+Z", "actHistory Ctrl+H", "actDeleted Ctrl+Shift+D", "actBackUp Ctrl+Shift+B"})
        QVERIFY2(entries.contains(QString::fromLatin1(expected)), qPrintable(entries.join(", ")));
    // Every control of the new dialogs has a name and an accessible name.
    for (const char* action : {"actHistory", "actDeleted", "actBackUp"}) {
        WhenModal<QDialog> dialog([](QDialog* dlg) {
            // Only visible, focusable buttons, item views and plain text edits are checked. Each
            // must have an object name and an accessible name.
            for (QWidget* control : dlg->findChildren<QWidget*>())
                if ((qobject_cast<QAbstractButton*>(control) || qobject_cast<QAbstractItemView*>(control)
                     || qobject_cast<QPlainTextEdit*>(control))
                    && control->isVisible() && control->focusPolicy() != Qt::NoFocus)
                    QVERIFY2(!control->objectName().isEmpty() && !control->accessibleName().isEmpty(),
                             qPrintable(QString::fromLatin1(control->metaObject()->className()) + ' '
                                        + control->objectName() + " in " + dlg->objectName()));
            Click(dlg, "cmdClose");
        });
        TriggerNamed(w.get(), action);
        QVERIFY(dialog.Ran());
    }
}

void TestHistoryWindow::automaticBackupRunsInStepsAndRotates()
{
    // Only two copies are to be kept in the backups folder.
    WriteSettings(mLib->Dir(), "[AutomaticBackups]\nKeep=2\n");
    std::vector<TestLibrary::Seed> seeds;
    // 600 templates of 2000 characters each, about 1.2 million characters, make a copy too large
    // for a single step.
    for (int i = 1; i <= 600; ++i)
        seeds.push_back({i, QStringLiteral("Template %1").arg(i), QString(2000, QChar('a' + i % 26))});
    mLib->Create();
    mLib->InsertBulk(seeds);
    // Two older copies of this library, and a file of someone else's in the folder.
    const QString folder = mLib->Dir() + "/Backups";
    QVERIFY(QDir().mkdir(folder));
    // Two copies, three and two days old, are already in the folder.
    BackupInto(mLib->Path(), folder, 10, QDateTime::currentDateTimeUtc().addDays(-3));
    BackupInto(mLib->Path(), folder, 10, QDateTime::currentDateTimeUtc().addDays(-2));
    probe::WriteBytes(folder + "/notes.txt", "mine");
    // The test relies on older[0] being the copy that rotation removes and older[1] the one it
    // keeps.
    const QStringList older = probe::Entries(folder);

    auto w = OpenMainWindow();
    w->StartAutomaticBackups();
    auto* backups = w->findChild<LibraryBackups*>(QStringLiteral("LibraryBackups"));
    QVERIFY(backups);
    // The first look waits a while after the window opened; the test runs it now.
    QCOMPARE(w->findChild<QTimer*>(QStringLiteral("timAutoBackupWait"))->interval(), LibraryBackups::FirstWaitMs);
    // The newest copy is two days old and the library was written after it, so a copy is due.
    QVERIFY(backups->Due(QDateTime::currentDateTimeUtc()));
    backups->Look();
    QVERIFY(backups->Copying());
    // The step timer would drive the copy between events; the test calls Step directly instead.
    QVERIFY(w->findChild<QTimer*>(QStringLiteral("timAutoBackupStep"))->isActive());
    int steps = 0;
    while (backups->Copying()) {
        backups->Step();
        ++steps;
        // Nothing is in the folder under a copy's name until the copy is complete.
        if (backups->Copying())
            QCOMPARE(probe::Entries(folder).filter(QRegularExpression("^Tessary-.*\\.mdb$")).size(), 2);
        // The window's own insert of template 999, made between steps, must appear in the finished
        // copy. The row comparison below proves this.
        if (steps == 3) // a write of the window's own between steps goes into the copy too
            w->Session()->Insert(999, {"Written meanwhile", false}, {"<p>new</p>", false});
    }
    QVERIFY2(steps > 5, qPrintable(QString::number(steps)));
    const LibraryBackups::State state = backups->Now();
    QVERIFY(state.failure.isEmpty());
    QVERIFY(!state.made.isEmpty());
    // lastCopyPath points at the copy this run made.
    QCOMPARE(state.lastCopyPath, state.made);
    // Two copies kept: the newest old one and the new one; the other file stays.
    QStringList now = probe::Entries(folder);
    // What remains: notes.txt, the two-day-old copy, and the new one.
    QCOMPARE(now.size(), 3);
    QVERIFY(now.contains("notes.txt"));
    QVERIFY(!now.contains(older[0]));
    QVERIFY(now.contains(older[1]));
    QCOMPARE(probe::Rows(state.made), probe::Rows(mLib->Path()));
    QCOMPARE(probe::IntegrityCheck(state.made), QStringLiteral("ok"));
    // A fresh copy of the current library means nothing is due any more.
    QVERIFY(!backups->Due(QDateTime::currentDateTimeUtc()));
    QVERIFY(ui::MessageBox::ShownBoxes().isEmpty());
}

void TestHistoryWindow::automaticBackupIsDue_data()
{
    QTest::addColumn<QByteArray>("settings");
    // The copy is made copyAgeHours before now, and the file time is set one minute after it
    // (written since) or one minute before it.
    QTest::addColumn<int>("copyAgeHours"); // -1: no copy
    QTest::addColumn<bool>("writtenSince");
    QTest::addColumn<bool>("due");
    QTest::newRow("no copy yet") << QByteArray() << -1 << true << true;
    // A copy 25 hours old is due only if the library was written after it. A one-hour-old copy is
    // never due.
    QTest::newRow("a day old, written since") << QByteArray() << 25 << true << true;
    QTest::newRow("a day old, not written since") << QByteArray() << 25 << false << false;
    QTest::newRow("an hour old, written since") << QByteArray() << 1 << true << false;
    QTest::newRow("turned off") << QByteArray("[AutomaticBackups]\nEnabled=false\n") << -1 << true << false;
}

void TestHistoryWindow::automaticBackupIsDue()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, copyAgeHours);
    QFETCH(bool, writtenSince);
    QFETCH(bool, due);
    WriteSettings(mLib->Dir(), settings);
    mLib->Create({{1, "One", "one"}});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (copyAgeHours >= 0) {
        QDir().mkdir(mLib->Dir() + "/Backups");
        // The copy is dated copyAgeHours ago.
        BackupInto(mLib->Path(), mLib->Dir() + "/Backups", 14, now.addSecs(-3600 * copyAgeHours));
    }
    // The library last written just after that copy, or just before it.
    QFile file(mLib->Path());
    QVERIFY(file.open(QIODevice::ReadWrite));
    // E.g. 25 hours and written since gives now − 90000 s + 60 s, one minute after the copy. With
    // no copy, the time is now ± 60 s.
    QVERIFY(file.setFileTime(now.addSecs(-3600 * std::max(copyAgeHours, 0) + (writtenSince ? 60 : -60)),
                             QFileDevice::FileModificationTime));
    file.close();
    auto w = OpenMainWindow();
    auto* backups = w->findChild<LibraryBackups*>(QStringLiteral("LibraryBackups"));
    QCOMPARE(backups->Due(now), due);
    backups->Look();
    // Look starts copying exactly when Due says a copy is due.
    QCOMPARE(backups->Copying(), due);
}

void TestHistoryWindow::failedBackupIsShownInTheDialogsNotInABox()
{
    mLib->Create({{1, "One", "one"}});
    // A file where the folder of copies belongs: no copy can be made.
    probe::WriteBytes(mLib->Dir() + "/Backups", "not a folder");
    auto w = OpenMainWindow();
    w->StartAutomaticBackups();
    auto* backups = w->findChild<LibraryBackups*>(QStringLiteral("LibraryBackups"));
    // Right after start nothing is copying, since the first look waits.
    QVERIFY(!backups->Copying()); // nothing at the start
    backups->Look();
    // The failed look leaves no copy underway and shows no box. The reason goes into Now().failure
    // instead.
    QVERIFY(!backups->Copying());
    QVERIFY(ui::MessageBox::ShownBoxes().isEmpty());
    const QString why = backups->Now().failure;
    QVERIFY2(why.contains("it is not a folder"), qPrintable(why));

    WhenModal<FBackup> dialog([&](FBackup* dlg) {
        const QString shown = dlg->findChild<QLabel*>(QStringLiteral("lblFailure"))->text();
        // The Back Up dialog shows the same reason after "Last failure: ".
        QVERIFY2(shown.startsWith("Last failure: ") && shown.contains(why), qPrintable(shown));
        Click(dlg, "cmdClose");
    });
    TriggerNamed(w.get(), "actBackUp");
    QVERIFY(dialog.Ran());
    WhenModal<FHistory> history([&](FHistory* dlg) {
        auto* note = dlg->findChild<QLabel*>(QStringLiteral("lblBackupState"));
        QVERIFY(note);
        QVERIFY2(note->text().startsWith("The last backup of the library failed") && note->text().contains(why),
                 qPrintable(note->text()));
        Click(dlg, "cmdClose");
    });
    TriggerNamed(w.get(), "actHistory");
    QVERIFY(history.Ran());
    QVERIFY(ui::MessageBox::ShownBoxes().isEmpty());
    // The file in the folder's place is left exactly as it was.
    QCOMPARE(probe::Bytes(mLib->Dir() + "/Backups"), QByteArray("not a folder"));
}

void TestHistoryWindow::backUpNowMakesACopy()
{
    // Automatic backups are off, yet Back Up Now must still make a copy.
    WriteSettings(mLib->Dir(), "[AutomaticBackups]\nEnabled=false\n");
    mLib->Create({{1, "One", "one"}});
    auto w = OpenMainWindow();
    WhenModal<FBackup> dialog([&](FBackup* dlg) {
        QVERIFY(dlg->findChild<QLabel*>(QStringLiteral("lblAutomatic"))->text().startsWith("Automatic backups: off"));
        Click(dlg, "cmdBackUpNow");
        // The copy goes on between events while the dialog stays open.
        QTRY_VERIFY(dlg->findChild<QLabel*>(QStringLiteral("lblMessage"))->text().startsWith("Backed up to "));
        QVERIFY(dlg->findChild<QLabel*>(QStringLiteral("lblLastCopy"))->text().contains("Tessary-"));
        Click(dlg, "cmdClose");
    });
    TriggerNamed(w.get(), "actBackUp");
    QVERIFY(dialog.Ran());
    const QStringList copies = probe::Entries(mLib->Dir() + "/Backups");
    // Exactly one copy, holding the same rows as the library.
    QCOMPARE(copies.size(), 1);
    QCOMPARE(probe::Rows(mLib->Dir() + "/Backups/" + copies[0]), probe::Rows(mLib->Path()));
}

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
