#include "store/CTemplates.h"
#include "store/LibraryFile.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"
#include "tests/reliability/WriterTexts.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <map>
#include <optional>

namespace {

// What a template may look like after a kill: absent, or at a version.
using State = std::optional<int>;

QString Show(State s) { return s ? QStringLiteral("version %1").arg(*s) : QStringLiteral("absent"); }

// The writer's reports: a lower-case line announces a write, an upper-case line says it returned.
struct Model {
    std::map<qint32, State> settled; // as the last check found it, plus returned writes
    std::optional<std::pair<qint32, State>> pending; // announced, not known to have returned

    void Apply(const QByteArray& line)
    {
        const QList<QByteArray> parts = line.split(' ');
        const char op = line.isEmpty() ? 0 : line[0];
        const qint32 number = parts.value(1).toInt();
        const State after = (op == 'd' || op == 'D') ? State() : State(parts.value(2, "0").toInt());
        if (op == 'i' || op == 'u' || op == 'd') {
            pending = {number, after};
        } else {
            settled[number] = after;
            pending.reset();
        }
    }
};

// A rollback journal counts only once its header carries the magic number, which is
// written after the saved pages are on disk; until then the library is untouched.
bool IsHotJournal(const QString& path)
{
    return probe::Bytes(path).startsWith(QByteArray::fromHex("d9d505f920a163d7"));
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT
private slots:
    void killedWriterLosesNothingReturned();
};

void TestCrashSafety::killedWriterLosesNothingReturned()
{
    constexpr int Kills = 100;
    constexpr int StepsPerRound = 120; // a write takes some twenty
    TestLibrary lib;
    lib.Create();
    Model model;
    QRandomGenerator rng(424242);
    int writesSeen = 0, hotJournals = 0, pendingDone = 0, unreported = 0;

    for (int kill = 0; kill < Kills; ++kill) {
        // The writer kills itself at a point chosen here, counted and not timed, so every point
        // of a write comes up on any machine: mostly right after a file step of its writes
        // (journal pages, their sync, the journal header, the library's pages and sync, the
        // journal's deletion), every fifth time right after a write returned, before its report.
        const bool beforeReport = kill % 5 == 4;
        const int at = beforeReport ? -(1 + rng.bounded(3)) : 1 + rng.bounded(StepsPerRound);
        unreported += beforeReport;
        QProcess writer;
        writer.start(WRITER_PROGRAM, {"churn", lib.Path(), QString::number(kill + 1), QString::number(at)});
        QVERIFY(writer.waitForStarted(-1));
        QVERIFY(writer.waitForFinished(-1));
        const QByteArray out = writer.readAllStandardOutput();
        QVERIFY2(writer.exitStatus() == QProcess::CrashExit && out.startsWith("ready\n"),
                 "the writer did not get to its crash: " + out.right(500) + writer.readAllStandardError());

        for (const QByteArray& line : out.split('\n')) {
            QVERIFY2(!line.startsWith("E "), line); // the writer itself failed
            if (!line.isEmpty() && line != "ready") {
                model.Apply(line);
                writesSeen += line[0] >= 'A' && line[0] <= 'Z';
            }
        }
        hotJournals += IsHotJournal(lib.Path() + "-journal");

        // The library opens, as the program would open it after the crash.
        CTemplates store;
        store.Load();
        QCOMPARE(probe::IntegrityCheck(lib.Path()), QStringLiteral("ok"));
        // A journal killed before it was complete never counted and may stay; a hot one must be gone.
        const QStringList entries = probe::Entries(lib.Dir());
        QVERIFY2(entries == QStringList{"Tessary.mdb"}
                     || (entries == QStringList{"Tessary.mdb", "Tessary.mdb-journal"}
                         && !IsHotJournal(lib.Path() + "-journal")),
                 qPrintable(entries.join(' ')));

        std::map<qint32, State> found;
        for (const auto& record : store) {
            const auto parsed = writer::Parse(record->Description());
            QVERIFY2(parsed && parsed->first == record->Number(), qPrintable(record->Description()));
            QVERIFY2(!found.count(record->Number()), "two rows for one template");
            // Every row whole: its text is exactly the one written with its version.
            QVERIFY2(record->Description() == writer::Description(parsed->first, parsed->second)
                         && record->Template() == writer::Body(parsed->first, parsed->second),
                     qPrintable(QStringLiteral("template %1 is damaged").arg(record->Number())));
            found[record->Number()] = parsed->second;
        }
        std::map<qint32, State> expected = model.settled;
        for (const auto& [number, state] : found)
            expected.try_emplace(number, State());
        for (const auto& [number, state] : expected) {
            const State actual = found.count(number) ? found[number] : State();
            if (actual == state)
                continue;
            // Only the write under way when the kill came may have gone either way.
            const bool pendingWrite =
                model.pending && model.pending->first == number && model.pending->second == actual;
            QVERIFY2(pendingWrite,
                     qPrintable(QStringLiteral("kill %1: template %2 is %3, expected %4")
                                    .arg(kill)
                                    .arg(number)
                                    .arg(Show(actual), Show(state))));
            ++pendingDone;
        }
        // From here the library as found is the truth the next writer builds on.
        model.settled.clear();
        for (const auto& [number, state] : found)
            model.settled[number] = state;
        model.pending.reset();
    }
    qInfo("%d writes returned, %d kills left a journal to roll back, %d announced writes had landed", writesSeen,
          hotJournals, pendingDone);
    // The kills came between real writes, in the middle of them, and after unreported ones.
    QVERIFY(writesSeen > Kills);
    QVERIFY(hotJournals > 0);
    QVERIFY(pendingDone >= unreported);
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
