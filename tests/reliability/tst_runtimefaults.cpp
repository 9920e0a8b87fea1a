#include "store/CTemplates.h"
#include "store/Failure.h"
#include "store/LibraryConnection.h"
#include "store/LibraryFile.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/Database.h>

#include <csignal>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

const std::vector<TestLibrary::Seed> Seeds = {
    {1, "Bob's page", QString(5000, u'a')}, {2, "second", QString(20000, u'b')}, {3, "third", "c"}};

// The library each fault meets; made in one write, as only the faults are tested.
void MakeLibrary(const QString& path)
{
    CreateLibrary(path);
    TestLibrary::InsertBulk(path, Seeds);
}

// A small file system of its own, in this process's private mount namespace.
class SmallDisk
{
public:
    explicit SmallDisk(int kib)
        : mOptions(QStringLiteral("size=%1k").arg(kib).toUtf8())
    {
        mMounted = ::mount("tmpfs", Dir().toLocal8Bit().constData(), "tmpfs", 0, mOptions.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mMounted)
            ::umount2(Dir().toLocal8Bit().constData(), MNT_DETACH);
    }
    bool Mounted() const { return mMounted; }
    QString Dir() const { return mDir.path(); }
    QString Library() const { return mDir.filePath("Tessary.mdb"); }

private:
    QTemporaryDir mDir;
    QByteArray mOptions;
    bool mMounted = false;
};

// The folder seen read-only from now on. A file system with a file open for
// writing cannot be remounted read-only, so a read-only view is laid over it.
class ReadOnlyView
{
public:
    explicit ReadOnlyView(const QString& dir)
        : mDir(dir.toLocal8Bit())
    {
        mMounted = ::mount(mDir.constData(), mDir.constData(), nullptr, MS_BIND, nullptr) == 0;
        mReadOnly =
            mMounted && ::mount(nullptr, mDir.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyView()
    {
        if (mMounted)
            ::umount2(mDir.constData(), MNT_DETACH);
    }
    bool ReadOnly() const { return mReadOnly; }

private:
    QByteArray mDir;
    bool mMounted = false;
    bool mReadOnly = false;
};

// The biggest file this process may write, until the guard ends.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &mOld);
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of killing us
        rlimit limit = mOld;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
};

QByteArray Check(const std::function<void()>& write, const QString& path, const QString& reason)
{
    try {
        write();
    } catch (const Failure& e) {
        qInfo("%s", qPrintable(e.Message()));
        if (!e.Message().contains(path))
            return "message does not name the library: " + e.Message().toUtf8();
        if (!e.Message().contains(reason, Qt::CaseInsensitive))
            return "message does not say \"" + reason.toUtf8() + "\": " + e.Message().toUtf8();
        return {};
    }
    return "the write reported success";
}

// The three writes a user can make, each on the given store.
struct Write {
    const char* name;
    std::function<void(CTemplates&)> run;
};
const Write Writes[] = {
    {"insert", [](CTemplates& s) { s.InsertTemplate("4", "new", QString(3000, u'n')); }},
    {"update", [](CTemplates& s) { s.UpdateTemplate(QString::number(s.Item(2)->UID()), "2", "changed", "short"); }},
    {"remove", [](CTemplates& s) { s.Remove(QString::number(s.Item(1)->UID())); }},
};

} // namespace

class TestRuntimeFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readOnlyBetweenLoadAndWrite();
    void lockedByAnotherConnection();
    void lockedByAnotherProcess();
    void lockReleasedWithinTheWaitIsNoFault();
    void deletedWhileOpen();
    void replacedWhileOpen();
    void diskFullWhileGrowing();
    void diskFullForTheJournal();
    void fileSizeLimit();
    void strandedJournalInReadOnlyFolder();

private:
    // Same rows as before, sound, and no journal or stray file left behind.
    void VerifyIntact(const QString& dir, const QString& path, const QList<probe::Row>& before);
    bool mPrivateMounts = false;
};

void TestRuntimeFaults::initTestCase()
{
    // Mounts made here stay in this process; the machine's view is untouched.
    mPrivateMounts = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!mPrivateMounts)
        qInfo("no private mount namespace (%s): the read-only and disk-full cases are skipped", strerror(errno));
}

void TestRuntimeFaults::VerifyIntact(const QString& dir, const QString& path, const QList<probe::Row>& before)
{
    QCOMPARE(probe::Entries(dir), QStringList{"Tessary.mdb"});
    QCOMPARE(probe::IntegrityCheck(path), QStringLiteral("ok"));
    QVERIFY(probe::Rows(path) == before);
    CTemplates fresh(path);
    fresh.Load();
    QCOMPARE(fresh.Count(), before.size());
}

void TestRuntimeFaults::readOnlyBetweenLoadAndWrite()
{
    if (!mPrivateMounts)
        QSKIP("mounting is not allowed here");
    TestLibrary lib;
    MakeLibrary(lib.Path());
    const auto before = probe::Rows(lib.Path());
    for (const Write& write : Writes) {
        CTemplates store;
        store.Load();
        QByteArray failure;
        {
            ReadOnlyView view(lib.Dir());
            QVERIFY(view.ReadOnly());
            failure = Check([&] { write.run(store); }, lib.Path(), "cannot be");
            // Browsing a read-only library still works.
            CTemplates reader;
            reader.Load();
            QCOMPARE(reader.Count(), before.size());
        }
        QVERIFY2(failure.isEmpty(), write.name + QByteArray(": ") + failure);
        VerifyIntact(lib.Dir(), lib.Path(), before);
    }
}

void TestRuntimeFaults::lockedByAnotherConnection()
{
    // The refusal is what is tested, not the length of the wait before it.
    library::SetLockWaitMs(300);
    const auto wait = qScopeGuard([] { library::SetLockWaitMs(5000); });
    TestLibrary lib;
    MakeLibrary(lib.Path());
    const auto before = probe::Rows(lib.Path());
    CTemplates store;
    store.Load();
    {
        SQLite::Database other(lib.Path().toStdString(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN IMMEDIATE"); // another writer in the middle of its change
        const QByteArray failure = Check([&] { Writes[0].run(store); }, lib.Path(), "another program is using");
        QVERIFY2(failure.isEmpty(), failure);
        // Reading is not blocked by a writer that has not committed yet.
        CTemplates reader;
        reader.Load();
        QCOMPARE(reader.Count(), before.size());
    }
    VerifyIntact(lib.Dir(), lib.Path(), before);
    // The store is not stuck: once the lock is gone its next write goes through.
    Writes[0].run(store);
    QCOMPARE(probe::Rows(lib.Path()).size(), before.size() + 1);
}

void TestRuntimeFaults::lockedByAnotherProcess()
{
    library::SetLockWaitMs(300);
    const auto wait = qScopeGuard([] { library::SetLockWaitMs(5000); });
    TestLibrary lib;
    MakeLibrary(lib.Path());
    const auto before = probe::Rows(lib.Path());
    CTemplates store;
    store.Load();

    QProcess locker;
    locker.start(WRITER_PROGRAM, {"lock", lib.Path(), "60000"});
    QVERIFY(locker.waitForReadyRead(10000));
    QCOMPARE(locker.readLine().trimmed(), QByteArray("locked"));
    const QByteArray writeFailure = Check([&] { Writes[1].run(store); }, lib.Path(), "another program is using");
    const QByteArray loadFailure =
        Check([&] { CTemplates(lib.Path()).Load(); }, lib.Path(), "another program is using");
    locker.closeWriteChannel(); // ends the hold
    QVERIFY(locker.waitForFinished(10000));
    QCOMPARE(locker.exitCode(), 0);
    QVERIFY2(writeFailure.isEmpty(), writeFailure);
    QVERIFY2(loadFailure.isEmpty(), loadFailure);
    VerifyIntact(lib.Dir(), lib.Path(), before);
}

void TestRuntimeFaults::lockReleasedWithinTheWaitIsNoFault()
{
    TestLibrary lib;
    MakeLibrary(lib.Path());
    CTemplates store;
    store.Load();
    QProcess locker;
    locker.start(WRITER_PROGRAM, {"lock", lib.Path(), "700"});
    QVERIFY(locker.waitForReadyRead(10000));
    QCOMPARE(locker.readLine().trimmed(), QByteArray("locked"));
    Writes[0].run(store); // waits for the lock instead of failing
    QVERIFY(locker.waitForFinished(10000));
    QCOMPARE(locker.readAll().trimmed(), QByteArray("released"));
    CTemplates fresh;
    fresh.Load();
    QCOMPARE(fresh.Count(), int(Seeds.size()) + 1);
}

void TestRuntimeFaults::deletedWhileOpen()
{
    for (const Write& write : Writes) {
        TestLibrary lib;
        MakeLibrary(lib.Path());
        CTemplates store;
        store.Load();
        QVERIFY(QFile::remove(lib.Path()));
        // A write into the removed file would be lost the moment the store lets go of it.
        const QByteArray failure = Check([&] { write.run(store); }, lib.Path(), "deleted or replaced");
        QVERIFY2(failure.isEmpty(), write.name + QByteArray(": ") + failure);
        QCOMPARE(probe::Entries(lib.Dir()), QStringList{}); // nothing made in its place
        QVERIFY_THROWS_EXCEPTION(Failure, store.Load());
    }
}

void TestRuntimeFaults::replacedWhileOpen()
{
    // Another program puts a different library in place, as a restore from a backup does.
    for (const Write& write : Writes) {
        TestLibrary lib;
        MakeLibrary(lib.Path());
        CTemplates store;
        store.Load();
        const QString replacement = lib.Dir() + "/restored";
        QVERIFY(QFile::copy(lib.Path(), replacement));
        {
            SQLite::Database db(replacement.toStdString(), SQLite::OPEN_READWRITE);
            db.exec("UPDATE Kovell SET Description = 'restored'");
        }
        QVERIFY(::rename(replacement.toLocal8Bit().constData(), lib.Path().toLocal8Bit().constData()) == 0);
        const auto before = probe::Rows(lib.Path());
        const QByteArray failure = Check([&] { write.run(store); }, lib.Path(), "deleted or replaced");
        QVERIFY2(failure.isEmpty(), write.name + QByteArray(": ") + failure);
        VerifyIntact(lib.Dir(), lib.Path(), before);
    }
}

void TestRuntimeFaults::diskFullWhileGrowing()
{
    if (!mPrivateMounts)
        QSKIP("mounting is not allowed here");
    SmallDisk disk(512);
    QVERIFY(disk.Mounted());
    MakeLibrary(disk.Library());
    const auto before = probe::Rows(disk.Library());
    CTemplates store(disk.Library());
    store.Load();
    const QByteArray failure = Check([&] { store.InsertTemplate("9", "too big", QString(1 << 20, u'x')); },
                                     disk.Library(), "the disk is full");
    QVERIFY2(failure.isEmpty(), failure);
    VerifyIntact(disk.Dir(), disk.Library(), before);
    // The space that is left still takes a small template.
    store.InsertTemplate("9", "small", "fits");
    QCOMPARE(probe::Rows(disk.Library()).size(), before.size() + 1);
}

void TestRuntimeFaults::diskFullForTheJournal()
{
    if (!mPrivateMounts)
        QSKIP("mounting is not allowed here");
    SmallDisk disk(512);
    QVERIFY(disk.Mounted());
    MakeLibrary(disk.Library());
    const auto before = probe::Rows(disk.Library());
    CTemplates store(disk.Library());
    store.Load();
    // Fill the disk so the old pages of a change have no room to be saved.
    {
        QFile filler(disk.Dir() + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) { }
    }
    for (const Write& write : Writes) {
        const QByteArray failure = Check([&] { write.run(store); }, disk.Library(), "the disk is full");
        QVERIFY2(failure.isEmpty(), write.name + QByteArray(": ") + failure);
    }
    QVERIFY(QFile::remove(disk.Dir() + "/filler"));
    VerifyIntact(disk.Dir(), disk.Library(), before);
}

void TestRuntimeFaults::fileSizeLimit()
{
    // A limit on file size fails a write the way a quota does, and needs no mount.
    TestLibrary lib;
    MakeLibrary(lib.Path());
    const auto before = probe::Rows(lib.Path());
    CTemplates store;
    store.Load();
    QByteArray failure;
    {
        FileSizeLimit limit(rlim_t(QFileInfo(lib.Path()).size() + 8192));
        failure = Check([&] { store.InsertTemplate("9", "too big", QString(1 << 20, u'x')); }, lib.Path(),
                        "could not be read or written");
    }
    QVERIFY2(failure.isEmpty(), failure);
    VerifyIntact(lib.Dir(), lib.Path(), before);
}

void TestRuntimeFaults::strandedJournalInReadOnlyFolder()
{
    if (!mPrivateMounts)
        QSKIP("mounting is not allowed here");
    TestLibrary lib;
    const QString source = lib.Dir() + QStringLiteral("/source");
    QVERIFY(QDir().mkpath(source));
    MakeLibrary(source + QStringLiteral("/Tessary.mdb"));
    {
        // A program in the middle of a write: its journal and the half-written file are
        // copied as a program stopped right there would leave them.
        SQLite::Database writer((source + QStringLiteral("/Tessary.mdb")).toStdString(), SQLite::OPEN_READWRITE);
        writer.exec("PRAGMA cache_size = 1");
        writer.exec("BEGIN");
        writer.exec("UPDATE Kovell SET Template = Template || 'more'");
        QVERIFY(QFile::copy(source + QStringLiteral("/Tessary.mdb"), lib.Path()));
        QVERIFY(QFile::copy(source + QStringLiteral("/Tessary.mdb-journal"), lib.Path() + QStringLiteral("-journal")));
        writer.exec("ROLLBACK");
    }
    QVERIFY(QDir(source).removeRecursively());
    const QByteArray file = probe::Bytes(lib.Path());
    const QByteArray journal = probe::Bytes(lib.Path() + QStringLiteral("-journal"));
    {
        ReadOnlyView view(lib.Dir());
        QVERIFY(view.ReadOnly());
        CTemplates store;
        try {
            store.Load();
            QFAIL("a library with a journal to roll back loaded from a read-only folder");
        } catch (const Failure& e) {
            QVERIFY2(e.Message().contains(lib.Path() + QStringLiteral("-journal")), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(QStringLiteral("cannot be written")), qPrintable(e.Message()));
        }
    }
    QCOMPARE(probe::Bytes(lib.Path()), file);
    QCOMPARE(probe::Bytes(lib.Path() + QStringLiteral("-journal")), journal);
    // Where the folder can be written, the journal is rolled back and the library reads as before the write.
    CTemplates store;
    store.Load();
    QCOMPARE(store.Count(), int(Seeds.size()));
    QCOMPARE(store.Item(1)->Template(), Seeds[0].text);
}

QTEST_GUILESS_MAIN(TestRuntimeFaults)
#include "tst_runtimefaults.moc"
