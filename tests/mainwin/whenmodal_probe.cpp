// Test functions that fail on purpose inside or around a modal dialog, run by
// tst_whenmodal, which reads their results. Not a test of its own.
#include "FAdd.h"
#include "FSearch.h"
#include "MessageBox.h"
#include "TestLibrary.h"
#include "WindowFixture.h"

#include <QPushButton>

class WhenModalProbe : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::MessageBox::SetAutoAnswer(true); }
    void init() { mLib = std::make_unique<TestLibrary>(); }
    void cleanup() { mLib.reset(); }

    void checkFailsInsideEditor();
    void actionLeavesEditorOpen();
    void searchNeverOpens();
    void nextFunctionRuns();

private:
    std::unique_ptr<TestLibrary> mLib;
};

void WhenModalProbe::checkFailsInsideEditor()
{
    mLib->Create({{1, "one", "a"}});
    auto w = OpenMainWindow();
    WhenModal<FAdd> editor([](FAdd* dlg) {
        QCOMPARE(dlg->NumberText(), QStringLiteral("no such number"));
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
    });
    Trigger(w.get(), FTessary::Command::Add);
    QVERIFY(editor.Ran());
}

void WhenModalProbe::actionLeavesEditorOpen()
{
    mLib->Create({{1, "one", "a"}});
    auto w = OpenMainWindow();
    WhenModal<FAdd> editor([](FAdd* dlg) { dlg->findChild<QLineEdit*>(QStringLiteral("txtFields(1)"))->setText("x"); });
    Trigger(w.get(), FTessary::Command::Add);
    QVERIFY(editor.Ran());
}

void WhenModalProbe::searchNeverOpens()
{
    mLib->Create({{1, "one", "a"}});
    auto w = OpenMainWindow();
    // Armed for a dialog the command never opens: it must not act on a later one.
    WhenModal<FSearch> search([](FSearch*) { qInfo("stale action ran"); });
    Trigger(w.get(), FTessary::Command::Copy); // copy: no dialog
    QVERIFY(search.Ran());
}

void WhenModalProbe::nextFunctionRuns()
{
    mLib->Create({{1, "one", "a"}});
    auto w = OpenMainWindow();
    WhenModal<FSearch> search([](FSearch* dlg) {
        auto* term = dlg->findChild<QLineEdit*>(QStringLiteral("txtNumber"));
        QTest::keyClicks(term, QStringLiteral("1"));
        QTest::keyClick(term, Qt::Key_Return);
    });
    Trigger(w.get(), FTessary::Command::Search);
    QVERIFY(search.Ran());
    QCOMPARE(MainControls(w.get()).Shown(), QStringLiteral("1|one"));
}

QTEST_MAIN(WhenModalProbe)
#include "whenmodal_probe.moc"
