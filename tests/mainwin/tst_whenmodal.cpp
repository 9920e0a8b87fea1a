#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// WhenModal must turn a failing check in a dialog, a dialog of another type and
// a dialog that never came up into a failure of that one test function, said
// once and where the WhenModal was armed: the dialog closes, and the next
// function still runs. The probe fails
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
    // FAIL lines: the function's own check of Ran() adds one after a failure in the action.
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("atArming"); // the first failure names the line the WhenModal was armed on
    QTest::newRow("failed check in the action") << "checkFailsInsideEditor"
                                                << "FAIL!"
                                                << "Compared values are not the same" << 2 << false;
    QTest::newRow("action leaves the dialog open") << "actionLeavesEditorOpen"
                                                   << "FAIL!"
                                                   << "WhenModal: the action left the FAdd dialog open" << 2 << false;
    QTest::newRow("dialog never opens, Ran() checked") << "searchNeverOpens"
                                                       << "FAIL!"
                                                       << "'search.Ran()' returned FALSE" << 1 << false;
    QTest::newRow("another dialog comes up")
        << "otherDialogComesUp"
        << "FAIL!"
        << "WhenModal: a FAdd dialog came up while waiting for a FSearch dialog; it was closed" << 1 << true;
    QTest::newRow("dialog never opens, Ran() not checked")
        << "neverOpensUnchecked"
        << "FAIL!"
        << "WhenModal: no FSearch dialog came up while it was armed" << 1 << true;
    QTest::newRow("early failure, once") << "earlyFailureSaysItOnce"
                                         << "FAIL!"
                                         << "the early failure" << 1 << false;
    QTest::newRow("armed from another action") << "armedFromAnotherAction"
                                               << "PASS"
                                               << "" << 0 << false;
    QTest::newRow("next function") << "nextFunctionRuns"
                                   << "PASS"
                                   << "" << 0 << false;
    QTest::newRow("end of the program") << "cleanupTestCase"
                                        << "PASS"
                                        << "" << 0 << false;
}

void TestWhenModal::eachFunctionEndsOnItsOwn()
{
    QFETCH(QString, function);
    QFETCH(QString, result);
    QFETCH(QString, says);
    QFETCH(int, failures);
    QFETCH(bool, atArming);
    // "FAIL!  : WhenModalProbe::name() message", one line for each failed check,
    // followed by its lines of detail and "   Loc: [file(line)]".
    const QString head = QStringLiteral("WhenModalProbe::%1()").arg(function);
    const QStringList lines = mOutput.split(QLatin1Char('\n'));
    QStringList found, messages, places;
    QString armedAt;
    const QRegularExpression line(
        QStringLiteral("^(PASS|FAIL!|SKIP|QINFO) +: %1 ?(.*)$").arg(QRegularExpression::escape(head)));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto m = line.match(lines[i]);
        if (!m.hasMatch())
            continue;
        if (m.captured(1) == QLatin1String("QINFO")) {
            if (m.captured(2).startsWith(QLatin1String("armed at line ")))
                armedAt = m.captured(2).mid(14);
            continue;
        }
        found << m.captured(1);
        messages << m.captured(2);
        QString place;
        for (qsizetype j = i + 1; j < lines.size() && lines[j].startsWith(QLatin1Char(' ')); ++j)
            if (lines[j].trimmed().startsWith(QLatin1String("Loc: [")))
                place = lines[j].trimmed();
        places << place;
    }
    QVERIFY2(!found.isEmpty(), qPrintable(function + " never ran:\n" + mOutput));
    QCOMPARE(found.count(QStringLiteral("FAIL!")), failures);
    found.removeDuplicates();
    QCOMPARE(found, QStringList{result});
    QVERIFY2(messages.first().contains(says), qPrintable(mOutput));
    if (atArming) {
        QVERIFY2(!armedAt.isEmpty(), qPrintable(mOutput));
        QVERIFY2(places.first().endsWith(QStringLiteral("whenmodal_probe.cpp(%1)]").arg(armedAt)),
                 qPrintable(places.first() + QStringLiteral(", armed at line ") + armedAt));
    }
}

void TestWhenModal::probeRanToItsEnd()
{
    QCOMPARE(mExitStatus, QProcess::NormalExit);
    QCOMPARE(mExitCode, 6); // the failed functions
    QVERIFY2(mOutput.contains(QStringLiteral("Totals: 4 passed, 6 failed")), qPrintable(mOutput));
    QVERIFY2(!mOutput.contains(QStringLiteral("stale action ran")), qPrintable(mOutput));
    // The editor that came up instead of the search was rejected: nothing was added.
    QVERIFY2(mOutput.contains(QStringLiteral("rows after the closed editor: 1")), qPrintable(mOutput));
}

QTEST_GUILESS_MAIN(TestWhenModal)
#include "tst_whenmodal.moc"
