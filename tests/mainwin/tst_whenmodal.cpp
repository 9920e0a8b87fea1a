#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// WhenModal must turn a failing check in a dialog into a failure of that one test
// function: the dialog closes, and the next function still runs. The probe fails
// on purpose, so it runs as a program of its own and its results are read here.
class TestWhenModal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void eachFunctionEndsOnItsOwn_data();
    void eachFunctionEndsOnItsOwn();
    void probeRanToItsEnd();

private:
    QString mOutput;
    QProcess::ExitStatus mExitStatus = QProcess::CrashExit;
    int mExitCode = -1;
};

void TestWhenModal::initTestCase()
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // A dialog left open would hang the probe: its watchdog then aborts it, long before ours.
    env.insert("QTEST_FUNCTION_TIMEOUT", "120000");
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(PROBE_PROGRAM, {"-o", "-,txt"});
    QVERIFY2(probe.waitForStarted(-1), qPrintable(probe.errorString()));
    QVERIFY(probe.waitForFinished(-1));
    mOutput = QString::fromLocal8Bit(probe.readAll());
    mExitStatus = probe.exitStatus();
    mExitCode = probe.exitCode();
}

void TestWhenModal::eachFunctionEndsOnItsOwn_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("says");
    QTest::newRow("failed check in the action") << "checkFailsInsideEditor"
                                                << "FAIL!"
                                                << "Compared values are not the same";
    QTest::newRow("action leaves the dialog open") << "actionLeavesEditorOpen"
                                                   << "FAIL!"
                                                   << "WhenModal: the action left the FAdd dialog open";
    QTest::newRow("dialog never opens") << "searchNeverOpens"
                                        << "FAIL!"
                                        << "'search.Ran()' returned FALSE";
    QTest::newRow("next function") << "nextFunctionRuns"
                                   << "PASS"
                                   << "";
    QTest::newRow("end of the program") << "cleanupTestCase"
                                        << "PASS"
                                        << "";
}

void TestWhenModal::eachFunctionEndsOnItsOwn()
{
    QFETCH(QString, function);
    QFETCH(QString, result);
    QFETCH(QString, says);
    // "FAIL!  : WhenModalProbe::name() message", one line for each failed check.
    const QRegularExpression line(
        QStringLiteral("^(PASS|FAIL!|SKIP) +: WhenModalProbe::%1\\(\\)(.*)$").arg(QRegularExpression::escape(function)),
        QRegularExpression::MultilineOption);
    const auto results = line.globalMatch(mOutput);
    QStringList found, messages;
    for (auto it = results; it.hasNext();) {
        const auto m = it.next();
        found << m.captured(1);
        messages << m.captured(2);
    }
    QVERIFY2(!found.isEmpty(), qPrintable(function + " never ran:\n" + mOutput));
    found.removeDuplicates();
    QCOMPARE(found, QStringList{result});
    QVERIFY2(messages.first().contains(says), qPrintable(mOutput));
}

void TestWhenModal::probeRanToItsEnd()
{
    QCOMPARE(mExitStatus, QProcess::NormalExit);
    QCOMPARE(mExitCode, 3); // the failed functions
    QVERIFY2(mOutput.contains(QStringLiteral("Totals: 3 passed, 3 failed")), qPrintable(mOutput));
    QVERIFY2(!mOutput.contains(QStringLiteral("stale action ran")), qPrintable(mOutput));
}

QTEST_GUILESS_MAIN(TestWhenModal)
#include "tst_whenmodal.moc"
