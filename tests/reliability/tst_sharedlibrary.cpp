#include "store/CTemplates.h"
#include "store/Failure.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"
#include "tests/reliability/WriterTexts.h"

#include <QProcess>
#include <QTest>

#include <functional>
#include <memory>
#include <set>

namespace {

// Starts the writer program and returns once it has begun.
std::unique_ptr<QProcess> StartWriter(const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->start(WRITER_PROGRAM, arguments);
    if (!process->waitForStarted(-1))
        qFatal("cannot start %s", WRITER_PROGRAM);
    return process;
}

// Waits for the writer's "ready": it has loaded the library and waits for a line on stdin.
bool WaitUntilReady(QProcess& process)
{
    while (!process.canReadLine())
        if (!process.waitForReadyRead(-1))
            return false;
    return process.readLine() == "ready\n";
}

// The writer's output once it has ended; empty when it failed.
QList<QByteArray> Finish(QProcess& process)
{
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("writer failed: %s %s", process.readAllStandardOutput().constData(),
                 process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput().split('\n');
}

// Does what may meet the library held by another program until it is not refused;
// the number of refusals, or -1 when it failed for any other reason.
int UntilNotRefused(const std::function<void()>& access)
{
    for (int refused = 0;; ++refused) {
        try {
            access();
            return refused;
        } catch (const Failure& e) {
            if (!writer::IsLockRefusal(e.Message())) {
                qWarning("%s", qPrintable(e.Message()));
                return -1;
            }
        }
    }
}

} // namespace

class TestSharedLibrary : public QObject
{
    Q_OBJECT
private slots:
    void twoStoresSeeEachOthersWrites();
    void twoStoresTakingTurnsLoseNothing();
    void twoProcessesSeeEachOthersWrites();
    void concurrentWritersLoseNothing();
};

void TestSharedLibrary::twoStoresSeeEachOthersWrites()
{
    TestLibrary lib;
    lib.Create({{1, "one", "x"}, {2, "two", "y"}});
    CTemplates a, b;
    a.Load();
    b.Load();

    a.InsertTemplate("3", "three", "z");
    QCOMPARE(b.Count(), 2); // a collection shows the library as it was loaded
    b.Load();
    QCOMPARE(Numbers(b), (QList<qint32>{1, 2, 3}));

    b.UpdateTemplate(QString::number(b.Item(3)->UID()), "4", "four", "it's changed");
    a.Load();
    QCOMPARE(Numbers(a), (QList<qint32>{1, 2, 4}));
    QCOMPARE(a.Item(3)->Template(), QStringLiteral("it's changed"));

    QVERIFY(a.Remove(QString::number(a.Item(1)->UID())));
    b.Load();
    QCOMPARE(Numbers(b), (QList<qint32>{2, 4}));
    // A change to a row that the other store removed meanwhile is refused, and nothing comes back.
    QVERIFY_THROWS_EXCEPTION(Failure, b.UpdateTemplate(QString::number(a.Item(1)->UID()), "1", "revived", "x"));
    a.Load();
    QCOMPARE(Numbers(a), (QList<qint32>{2, 4}));
}

void TestSharedLibrary::twoStoresTakingTurnsLoseNothing()
{
    TestLibrary lib;
    lib.Create();
    CTemplates a, b;
    a.Load();
    b.Load();
    for (int i = 1; i <= 100; ++i) {
        (i % 2 ? a : b).InsertTemplate(QString::number(i), writer::Description(i, 0), writer::Body(i, 0));
        // Each store also changes a row the other one wrote.
        if (i % 10 == 0) {
            CTemplates& other = i % 20 ? a : b;
            other.Load();
            const auto row = other.Item(i - 1);
            other.UpdateTemplate(QString::number(row->UID()), QString::number(i - 1), writer::Description(i - 1, 1),
                                 writer::Body(i - 1, 1));
        }
    }
    a.Load();
    b.Load();
    QCOMPARE(a.Count(), 100);
    QCOMPARE(b.Count(), 100);
    for (int i = 1; i <= 100; ++i) {
        const int version = i % 10 == 9 ? 1 : 0;
        QCOMPARE(a.Item(i)->Description(), writer::Description(i, version));
        QVERIFY(a.Item(i)->Template() == writer::Body(i, version));
        QCOMPARE(b.Item(i)->UID(), a.Item(i)->UID());
    }
    QCOMPARE(lib.IntegrityCheck(), QStringLiteral("ok"));
}

void TestSharedLibrary::twoProcessesSeeEachOthersWrites()
{
    TestLibrary lib;
    lib.Create({{1, "one", "x"}});
    CTemplates mine;
    mine.Load();

    // Ours, seen by the other program.
    mine.InsertTemplate("2", "Bob's", "y");
    auto lister = StartWriter({"list", lib.Path()});
    const QList<QByteArray> listed = Finish(*lister);
    QCOMPARE(listed.value(0), "1 " + QByteArray("one").toHex());
    QCOMPARE(listed.value(1), "2 " + QByteArray("Bob's").toHex());

    // Theirs, seen by our next Load, with no reopening of anything.
    auto inserter = StartWriter({"insert", lib.Path(), "3", "2"});
    QCOMPARE(Finish(*inserter).mid(0, 2), (QList<QByteArray>{"I 3", "I 4"}));
    QCOMPARE(mine.Count(), 1); // still as loaded, before either write
    mine.Load();
    QCOMPARE(Numbers(mine), (QList<qint32>{1, 2, 3, 4}));
    QVERIFY(mine.Item(4)->Template() == writer::Body(4, 0));
}

void TestSharedLibrary::concurrentWritersLoseNothing()
{
    constexpr int Each = 150;
    TestLibrary lib;
    lib.Create();
    // Three writers back to back, started together. Writers can starve one another past
    // the lock wait: that write is refused with a clear message, changes nothing, and is
    // tried again, so in the end every template is there exactly once.
    auto first = StartWriter({"insert", lib.Path(), "1000", QString::number(Each), "go"});
    auto second = StartWriter({"insert", lib.Path(), "2000", QString::number(Each), "go"});
    QVERIFY(WaitUntilReady(*first));
    QVERIFY(WaitUntilReady(*second));
    for (auto* writer : {first.get(), second.get()}) {
        writer->write("go\n");
        QVERIFY(writer->waitForBytesWritten(-1)); // this process runs no event loop to send it later
    }

    // Meanwhile this process writes too, and reads what the others have written so far.
    int refused = 0;
    CTemplates mine;
    mine.Load();
    for (int n = 3000; n < 3000 + Each; ++n) {
        const int tries = UntilNotRefused(
            [&] { mine.InsertTemplate(QString::number(n), writer::Description(n, 0), writer::Body(n, 0)); });
        QVERIFY(tries >= 0);
        refused += tries;
        if (n % 10 == 0) {
            CTemplates reader;
            QVERIFY(UntilNotRefused([&] { reader.Load(); }) >= 0);
            for (const auto& r : reader) // every row it sees is whole
                QVERIFY(r->Template() == writer::Body(r->Number(), 0));
        }
    }
    std::set<qint32> reported;
    for (auto* writer : {first.get(), second.get()})
        for (const QByteArray& line : Finish(*writer)) {
            if (line.startsWith("I "))
                reported.insert(line.mid(2).toInt());
            refused += line.startsWith("R ");
        }
    QCOMPARE(int(reported.size()), 2 * Each);
    qInfo("%d writes were refused for the lock and tried again", refused);

    // A refused write that had landed after all would show here as a second row.
    CTemplates all;
    all.Load();
    QCOMPARE(all.Count(), 3 * Each);
    std::set<qint32> found;
    for (const auto& r : all) {
        QCOMPARE(r->Description(), writer::Description(r->Number(), 0));
        QVERIFY(r->Template() == writer::Body(r->Number(), 0));
        QVERIFY2(found.insert(r->Number()).second,
                 qPrintable(QStringLiteral("template %1 is there twice").arg(r->Number())));
    }
    for (int n = 3000; n < 3000 + Each; ++n)
        reported.insert(n);
    for (const qint32 n : reported)
        QVERIFY2(found.count(n), qPrintable(QStringLiteral("template %1 was reported written and is missing").arg(n)));
    QCOMPARE(lib.IntegrityCheck(), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TestSharedLibrary)
#include "tst_sharedlibrary.moc"
