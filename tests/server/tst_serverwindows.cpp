// Windows on one library on a server: each sees the others' work as it
// happens, keeps its own sort and selection while it follows, never disturbs
// an open editor, and keeps what the user typed when the server refuses a save.
#include "editor/FAdd.h"
#include "store/Library.h"
#include "tests/common/TestLibrary.h"
#include "tests/common/TestServer.h"
#include "tests/mainwin/WindowFixture.h"
#include "ui/MessageBox.h"

#include <QPushButton>
#include <QTest>
#include <optional>

namespace {

QLineEdit* Box(FAdd* dlg, int index) { return dlg->findChild<QLineEdit*>(QStringLiteral("txtFields(%1)").arg(index)); }
QPlainTextEdit* TextBox(FAdd* dlg) { return dlg->findChild<QPlainTextEdit*>(QStringLiteral("rtbTemplate")); }
void Press(QWidget* dlg, const char* button)
{
    QTest::mouseClick(dlg->findChild<QPushButton*>(button), Qt::LeftButton);
}

// The real main window on the library at address, shown offscreen.
std::unique_ptr<FTessary> OpenWindowOn(const QString& address)
{
    auto w = std::make_unique<FTessary>();
    w->InitializeWindow(address);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    ShortPostWriteWait(w.get());
    return w;
}

// The descriptions the list shows, top to bottom.
QStringList Listed(FTessary* w)
{
    MainControls c(w);
    QStringList rows;
    for (int row = 1; row < c.grid->Rows(); ++row)
        rows << c.grid->CellText(row, 2);
    return rows;
}

StoredText Text(const QByteArray& bytes) { return {bytes, false}; }

} // namespace

class TestServerWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::MessageBox::SetAutoAnswer(true); }
    void init() { mProgram = FreshLibrary(); }
    void cleanup() { mProgram.reset(); }

    void windowsSeeEachOthersWorkLive();
    void anOpenEditorIsNotDisturbed();
    void aRefusedSaveKeepsWhatWasTyped();
    void aDroppedConnectionIsMadeAgainOnSave();

private:
    std::unique_ptr<TestLibrary> mProgram; // the program folder and its settings
};

void TestServerWindows::windowsSeeEachOthersWorkLive()
{
    TestDatabase db;
    {
        Library seed(db.Address());
        seed.Insert(1, Text("Charlie"), Text("c"));
        seed.Insert(2, Text("Bravo"), Text("b"));
        seed.Insert(3, Text("Alpha"), Text("a"));
    }
    auto a = OpenWindowOn(db.Address());
    auto b = OpenWindowOn(db.Address());
    QVERIFY(a && b);
    // B sorts by description and shows Bravo.
    MainControls bc(b.get());
    emit bc.grid->HeaderPressed(2);
    QCOMPARE(Listed(b.get()), (QStringList{"Alpha", "Bravo", "Charlie"}));
    b->SelectByNumber(QStringLiteral("2"));
    QCOMPARE(bc.Shown(), QStringLiteral("2|Bravo"));

    // A adds through its editor; B shows it without being touched.
    WhenModal<FAdd> adds([&](FAdd* dlg) {
        Box(dlg, 0)->setText(QStringLiteral("4"));
        Box(dlg, 1)->setText(QStringLiteral("Delta"));
        TextBox(dlg)->setPlainText(QStringLiteral("d"));
        Press(dlg, "cmdSave");
    });
    Trigger(a.get(), FTessary::Command::Add);
    QVERIFY(adds.Ran());
    QTRY_COMPARE(Listed(b.get()), (QStringList{"Alpha", "Bravo", "Charlie", "Delta"}));
    QCOMPARE(bc.Shown(), QStringLiteral("2|Bravo")); // the sort and the selection stay

    // Another program (tessary-cli, a colleague) changes and deletes: both windows follow.
    {
        Library other(db.Address());
        const auto list = other.Current();
        other.Update(*other.RowAt(*list, list->WithNumber(1).front()), true, 1, Text("Charlie, changed"), Text("c2"));
        other.Delete(*other.RowAt(*other.Current(), other.Current()->WithNumber(3).front()), true);
    }
    QTRY_COMPARE(Listed(a.get()), (QStringList{"Charlie, changed", "Bravo", "Delta"}));
    QTRY_COMPARE(Listed(b.get()), (QStringList{"Bravo", "Charlie, changed", "Delta"}));
    QCOMPARE(bc.Shown(), QStringLiteral("2|Bravo"));
}

void TestServerWindows::anOpenEditorIsNotDisturbed()
{
    TestDatabase db;
    {
        Library seed(db.Address());
        seed.Insert(1, Text("Alpha"), Text("a"));
    }
    auto w = OpenWindowOn(db.Address());
    QVERIFY(w);
    QString typedAfter;
    WhenModal<FAdd> edits([&](FAdd* dlg) {
        QTest::keyClicks(Box(dlg, 1), QStringLiteral("Mine"));
        TextBox(dlg)->setPlainText(QStringLiteral("mine"));
        // Meanwhile another program adds; the server tells the window at once.
        Library other(db.Address());
        other.Insert(9, Text("Theirs"), Text("t"));
        // Events run meanwhile, as they do while a person types: the server's
        // notification arrives while the editor is open.
        QTest::qWait(300);
        typedAfter = Box(dlg, 1)->text();
        QVERIFY(dlg->isVisible());
        Press(dlg, "cmdSave");
    });
    Trigger(w.get(), FTessary::Command::Add);
    QVERIFY(edits.Ran());
    QCOMPARE(typedAfter, QStringLiteral("Mine"));
    // The window's own template and the other program's are both there afterwards.
    QTRY_VERIFY(Listed(w.get()).contains(QStringLiteral("Theirs")));
    QVERIFY(Listed(w.get()).contains(QStringLiteral("Mine")));
}

void TestServerWindows::aRefusedSaveKeepsWhatWasTyped()
{
    TestDatabase db;
    const QString writer = QStringLiteral("editor_%1").arg(QCoreApplication::applicationPid());
    db.Exec({QStringLiteral("CREATE ROLE %1 LOGIN").arg(writer),
             QStringLiteral(R"(GRANT SELECT ON "Kovell", "Tessary_State", "Tessary_History" TO %1)").arg(writer)});
    auto w = OpenWindowOn(db.AddressAs(writer));
    QVERIFY(w);
    // The first save is refused (the user may only read): the message says why,
    // and the editor comes back with everything typed. The administrator grants
    // the right; the second save of the same text goes in.
    QString said, keptNumber, keptDescription, keptText;
    std::optional<WhenModal<FAdd>> again;
    WhenModal<FAdd> adds([&](FAdd* dlg) {
        again.emplace([&](FAdd* reopened) {
            said = LastSaid();
            keptNumber = Box(reopened, 0)->text();
            keptDescription = Box(reopened, 1)->text();
            keptText = TextBox(reopened)->toPlainText();
            db.Exec({QStringLiteral(R"(GRANT INSERT, UPDATE ON "Kovell", "Tessary_History" TO %1)").arg(writer),
                     QStringLiteral(R"(GRANT USAGE ON SEQUENCE "Kovell_UID_seq" TO %1)").arg(writer)});
            Press(reopened, "cmdSave");
        });
        Box(dlg, 0)->setText(QStringLiteral("5"));
        Box(dlg, 1)->setText(QStringLiteral("Typed"));
        TextBox(dlg)->setPlainText(QStringLiteral("line one\nline two"));
        Press(dlg, "cmdSave");
    });
    Trigger(w.get(), FTessary::Command::Add);
    QVERIFY(adds.Ran());
    QVERIFY(again && again->Ran());
    QVERIFY2(said.contains(QLatin1String("no right")), qPrintable(said));
    QCOMPARE(keptNumber, QStringLiteral("5"));
    QCOMPARE(keptDescription, QStringLiteral("Typed"));
    QCOMPARE(keptText, QStringLiteral("line one\nline two"));
    QCOMPARE(db.Value(R"(SELECT convert_from("Template", 'UTF8') FROM "Kovell" WHERE "Template_Number" = 5)"),
             QStringLiteral("line one\nline two"));
}

void TestServerWindows::aDroppedConnectionIsMadeAgainOnSave()
{
    TestDatabase db;
    auto w = OpenWindowOn(db.Address());
    QVERIFY(w);
    WhenModal<FAdd> adds([&](FAdd* dlg) {
        Box(dlg, 1)->setText(QStringLiteral("After the drop"));
        TextBox(dlg)->setPlainText(QStringLiteral("kept"));
        // The server ends every connection to the database but this one (a restart, a timeout).
        db.Exec({QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                "WHERE datname = current_database() AND pid <> pg_backend_pid()")});
        Press(dlg, "cmdSave");
    });
    Trigger(w.get(), FTessary::Command::Add);
    QVERIFY(adds.Ran());
    QCOMPARE(db.Value(R"(SELECT convert_from("Template", 'UTF8') FROM "Kovell")"), QStringLiteral("kept"));
    QTRY_COMPARE(Listed(w.get()), QStringList{QStringLiteral("After the drop")});
}

QTEST_MAIN(TestServerWindows)
#include "tst_serverwindows.moc"
