// Test functions that fail on purpose inside or around a modal dialog, run by
// tst_whenmodal, which reads their results. Not a test of its own.
#include "editor/FAdd.h"
#include "search/FSearch.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"
#include "tests/mainwin/WindowFixture.h"
#include "ui/MessageBox.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>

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
    void otherDialogComesUp();
    void neverOpensUnchecked();
    void earlyFailureSaysItOnce();
    void armedFromAnotherAction();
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

void WhenModalProbe::otherDialogComesUp()
{
    mLib->Create({{1, "one", "a"}});
    auto w = OpenMainWindow();
    qInfo("armed at line %d", __LINE__ + 1);
    WhenModal<FSearch> search([](FSearch*) { qInfo("stale action ran"); });
    Trigger(w.get(), FTessary::Command::Add); // the editor comes up instead: closed, and the test fails
    qInfo("rows after the closed editor: %lld", mLib->RowCount());
}

void WhenModalProbe::neverOpensUnchecked()
{
    mLib->Create({{1, "one", "a"}});
    auto w = OpenMainWindow();
    // No check of Ran(): going out of scope unrun fails the test all the same.
    qInfo("armed at line %d", __LINE__ + 1);
    WhenModal<FSearch> search([](FSearch*) { qInfo("stale action ran"); });
    Trigger(w.get(), FTessary::Command::Copy);
}

void WhenModalProbe::earlyFailureSaysItOnce()
{
    mLib->Create({{1, "one", "a"}});
    auto w = OpenMainWindow();
    WhenModal<FSearch> search([](FSearch*) { qInfo("stale action ran"); });
    QVERIFY2(false, "the early failure");
    Trigger(w.get(), FTessary::Command::Search);
}

void WhenModalProbe::armedFromAnotherAction()
{
    // The second editor opens after the first is closed: the write is refused
    // because another program took the number meanwhile.
    mLib->Create({{1, "one", "a"}});
    auto w = OpenMainWindow();
    QPointer<FAdd> first;
    QString secondSaw;
    std::optional<WhenModal<FAdd>> reopened;
    WhenModal<FAdd> editor([&](FAdd* dlg) {
        first = dlg;
        dlg->findChild<QLineEdit*>(QStringLiteral("txtFields(0)"))->setText(QStringLiteral("2"));
        dlg->findChild<QLineEdit*>(QStringLiteral("txtFields(1)"))->setText(QStringLiteral("mine"));
        dlg->findChild<QPlainTextEdit*>(QStringLiteral("rtbTemplate"))->setPlainText(QStringLiteral("my text"));
        reopened.emplace([&](FAdd* again) {
            secondSaw = first && again == first ? QStringLiteral("the first editor") : again->NumberText();
            again->findChild<QLineEdit*>(QStringLiteral("txtFields(0)"))->setText(QStringLiteral("3"));
            QTest::mouseClick(again->findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
        });
        // Events run while this editor is still up: the new WhenModal must leave it alone.
        QTest::qWait(50);
        probe::Exec(mLib->Path(), {"INSERT INTO Kovell (Template_Number, Description, Template) VALUES (2, 'x', 'x')"});
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
    });
    Trigger(w.get(), FTessary::Command::Add);
    QVERIFY(editor.Ran());
    QVERIFY(reopened && reopened->Ran());
    QCOMPARE(secondSaw, QStringLiteral("2"));
    QCOMPARE(MainControls(w.get()).Shown(), QStringLiteral("3|mine"));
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
