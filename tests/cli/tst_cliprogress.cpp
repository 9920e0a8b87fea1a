// The progress bar: only where someone watches, only for work that takes a while, and gone at the end.
#include "cli/Progress.h"

#include <QTest>

// Progress is driven with a fake clock, and a byte buffer stands in for the terminal, so timing
// and output are checked without waiting.
class TestCliProgress : public QObject
{
    Q_OBJECT
private slots:
    void drawnOnlyAfterTheDelay();
    void notDrawnWithoutATerminal();
    void bar_data();
    void bar();
};

void TestCliProgress::drawnOnlyAfterTheDelay()
{
    QByteArray screen;
    qint64 now = 0;
    {
        // The true argument says a terminal is watching. The writer lambda collects every byte
        // drawn, and the clock lambda reads now by reference, so assigning now moves time.
        Progress progress(
            "import", true, [&](QByteArrayView b) { screen += b.toByteArray(); }, [&] { return now; });
        progress.Report(10, 100);
        now = Progress::DelayMs - 1;
        progress.Report(20, 100);
        QCOMPARE(screen, QByteArray()); // quick work shows nothing
        // Exactly DelayMs after the start is enough: the first bar appears with the count reported
        // at that moment.
        now = Progress::DelayMs;
        progress.Report(30, 100);
        QCOMPARE(screen, Progress::Bar("import", 30, 100));
        // At the same instant a new count is not redrawn; 500 ms later the final count is.
        progress.Report(31, 100); // too soon to draw again
        QCOMPARE(screen, Progress::Bar("import", 30, 100));
        now += 500;
        progress.Report(100, 100);
        // endsWith is used because the buffer now holds the earlier bar too.
        QVERIFY(screen.endsWith(Progress::Bar("import", 100, 100)));
    }
    // Taken off the line when the work ends, so messages start on a clean line.
    QVERIFY(screen.endsWith("\r\x1b[K"));
}

void TestCliProgress::notDrawnWithoutATerminal()
{
    QByteArray screen;
    {
        // The clock stands far past the delay, so only the false terminal flag keeps the bar away.
        // Reporter() hands out a callable taking done and total.
        Progress progress(
            "export", false, [&](QByteArrayView b) { screen += b.toByteArray(); }, [] { return qint64(60000); });
        progress.Reporter()(1, 2);
        progress.Reporter()(2, 2);
    }
    QCOMPARE(screen, QByteArray());
}

void TestCliProgress::bar_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QByteArray>("bar");
    // The bar has thirty cells: 5 of 10 gives 15 '#' and 15 '-'. The percentage is right-aligned
    // in three places, and the leading \r lets each bar overwrite the previous one.
    QTest::newRow("start") << qint64(0) << qint64(10) << QByteArray("\rbackup [------------------------------]   0%");
    QTest::newRow("half") << qint64(5) << qint64(10) << QByteArray("\rbackup [###############---------------]  50%");
    QTest::newRow("done") << qint64(10) << qint64(10) << QByteArray("\rbackup [##############################] 100%");
    // Nothing to do is drawn as complete, with a full bar at 100%.
    QTest::newRow("nothing to do") << qint64(0) << qint64(0)
                                   << QByteArray("\rbackup [##############################] 100%");
}

void TestCliProgress::bar()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(QByteArray, bar);
    QCOMPARE(Progress::Bar("backup", done, total), bar);
}

QTEST_GUILESS_MAIN(TestCliProgress)
#include "tst_cliprogress.moc"
