// A collection knows when it no longer shows the library as it is, and a write
// never takes a number another program gave away meanwhile.
#include "store/CTemplates.h"
#include "store/Failure.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <SQLiteCpp/Database.h>

#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the folder read-only and writable again: a read-only mount where the
// test may mount (as root, in a mount namespace of its own, since root writes
// whatever a file's mode says), a file mode otherwise.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(QString folder)
        : mFolder(std::move(folder))
    {
        if (::geteuid() != 0)
            return;
        // Only this thread sees the mounts, and they go with it.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        const QByteArray path = QFile::encodeName(mFolder);
        mMounted = ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (mMounted)
            ::umount2(QFile::encodeName(mFolder).constData(), MNT_DETACH);
    }
    bool Works() const { return mMounted || ::geteuid() != 0; }
    void SetReadOnly(bool readOnly)
    {
        const QByteArray path = QFile::encodeName(mFolder);
        if (mMounted) {
            const unsigned long flags = MS_REMOUNT | MS_BIND | (readOnly ? MS_RDONLY : 0);
            QVERIFY(::mount(nullptr, path.constData(), nullptr, flags, nullptr) == 0);
            return;
        }
        for (const QString& name : QDir(mFolder).entryList(QDir::Files))
            QVERIFY(::chmod(QFile::encodeName(mFolder + QLatin1Char('/') + name).constData(), readOnly ? 0444 : 0644)
                    == 0);
        QVERIFY(::chmod(path.constData(), readOnly ? 0555 : 0755) == 0);
    }

private:
    QString mFolder;
    bool mMounted = false;
};

} // namespace

class TestLibraryChanges : public QObject
{
    Q_OBJECT
private slots:
    void init() { mLib = std::make_unique<TestLibrary>(); }
    void cleanup() { mLib.reset(); }

    void changedSinceLoad_data();
    void changedSinceLoad();
    void writerHoldingTheLibraryIsNotWaitedFor();
    void numberTakenMeanwhileIsRefused_data();
    void numberTakenMeanwhileIsRefused();
    void ownNumberSharedWithAnotherRowIsKept();
    void writableAgainAfterReadOnlyStart();

private:
    std::unique_ptr<TestLibrary> mLib;
};

void TestLibraryChanges::changedSinceLoad_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<bool>("changed");
    QTest::newRow("nobody") << "nobody" << false;
    QTest::newRow("this collection's own write") << "self" << true;
    QTest::newRow("a second collection") << "collection" << true;
    QTest::newRow("the sqlite3 program") << "sqlite3" << true;
    QTest::newRow("a read by another program") << "reader" << false;
    QTest::newRow("file replaced by a copy") << "replaced" << true;
}

void TestLibraryChanges::changedSinceLoad()
{
    QFETCH(QString, who);
    QFETCH(bool, changed);
    mLib->Create({{1, "one", "first"}, {2, "two", "second"}});
    CTemplates shown(mLib->Path());
    QVERIFY(!shown.ChangedSinceLoad()); // never loaded: nothing to be out of date
    shown.Load();
    QVERIFY(!shown.ChangedSinceLoad());

    if (who == QLatin1String("self")) {
        shown.InsertTemplate(QStringLiteral("3"), QStringLiteral("three"), QStringLiteral("third"));
    } else if (who == QLatin1String("collection")) {
        CTemplates other(mLib->Path());
        other.Load();
        other.UpdateTemplate(*other.Item(1), QStringLiteral("1"), QStringLiteral("one, changed"), QStringLiteral("x"));
    } else if (who == QLatin1String("sqlite3")) {
        probe::ExecInSqlite3(mLib->Path(),
                             QStringLiteral("INSERT INTO Kovell (Template_Number, Description, Template) "
                                            "VALUES (777, 'theirs', 'their text')"));
    } else if (who == QLatin1String("reader")) {
        probe::ExecInSqlite3(mLib->Path(), QStringLiteral("SELECT count(*) FROM Kovell"));
    } else if (who == QLatin1String("replaced")) {
        const QString copy = mLib->Dir() + QStringLiteral("/copy.mdb");
        QVERIFY(QFile::copy(mLib->Path(), copy));
        QVERIFY(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(mLib->Path()).constData()) == 0);
    }
    QCOMPARE(shown.ChangedSinceLoad(), changed);
    // Asking changes nothing, and a new Load is up to date again.
    QCOMPARE(shown.ChangedSinceLoad(), changed);
    shown.Load();
    QVERIFY(!shown.ChangedSinceLoad());
}

void TestLibraryChanges::writerHoldingTheLibraryIsNotWaitedFor()
{
    mLib->Create({{1, "one", "first"}});
    CTemplates shown(mLib->Path());
    shown.Load();
    // Another program in the middle of a long write: the look answers at once
    // (the window asks every second), and sees the write once it is committed.
    SQLite::Database writer(mLib->Path().toStdString(), SQLite::OPEN_READWRITE);
    writer.exec("BEGIN EXCLUSIVE");
    writer.exec("UPDATE Kovell SET Description = 'theirs' WHERE UID = 1");
    QVERIFY(!shown.ChangedSinceLoad());
    writer.exec("COMMIT");
    QVERIFY(shown.ChangedSinceLoad());
}

void TestLibraryChanges::numberTakenMeanwhileIsRefused_data()
{
    QTest::addColumn<bool>("add"); // or renumber template 1
    QTest::newRow("add") << true;
    QTest::newRow("change to the number") << false;
}

void TestLibraryChanges::numberTakenMeanwhileIsRefused()
{
    QFETCH(bool, add);
    mLib->Create({{1, "one", "first"}, {2, "two", "second"}});
    CTemplates store(mLib->Path());
    store.Load();
    // The collection says 4 is free; another program takes it before the write.
    probe::ExecInSqlite3(mLib->Path(),
                         QStringLiteral("INSERT INTO Kovell (Template_Number, Description, Template) "
                                        "VALUES (4, 'theirs', 'their text')"));
    const auto rows = probe::Rows(mLib->Path());
    QString message;
    const auto kind = KindOf([&] {
        try {
            if (add)
                store.InsertTemplate(QStringLiteral("4"), QStringLiteral("mine"), QStringLiteral("my text"));
            else
                store.UpdateTemplate(*store.Item(1), QStringLiteral("4"), QStringLiteral("one"),
                                     QStringLiteral("first"));
        } catch (const Failure& f) {
            message = f.Message();
            throw;
        }
    });
    QCOMPARE(kind, std::optional(Failure::Kind::NumberTaken));
    QVERIFY2(message.contains(QStringLiteral("another template has the number 4")), qPrintable(message));
    QVERIFY(probe::Rows(mLib->Path()) == rows);
}

void TestLibraryChanges::ownNumberSharedWithAnotherRowIsKept()
{
    // Libraries made by other programs may hold one number twice; changing such a
    // template's texts is no new clash.
    mLib->Create({{5, "five", "first"}});
    probe::ExecInSqlite3(mLib->Path(),
                         QStringLiteral("INSERT INTO Kovell (Template_Number, Description, Template) "
                                        "VALUES (5, 'five again', 'second')"));
    CTemplates store(mLib->Path());
    store.Load();
    store.UpdateTemplate(*store.Item(1), QStringLiteral("5"), QStringLiteral("five, changed"), QStringLiteral("x"));
    QVERIFY(KindOf([&] {
                store.UpdateTemplate(*store.Item(2), QStringLiteral("5.0"), QStringLiteral("five again"),
                                     QStringLiteral("second"));
            })
            == std::nullopt);
    QCOMPARE(probe::Rows(mLib->Path()).at(0).description, QStringLiteral("five, changed"));
}

void TestLibraryChanges::writableAgainAfterReadOnlyStart()
{
    mLib->Create({{1, "one", "first"}});
    ReadOnlyFolder folder(mLib->Dir());
    if (!folder.Works())
        QSKIP("no way to make the folder read-only here");
    folder.SetReadOnly(true);
    CTemplates store(mLib->Path());
    store.Load();
    QString refused;
    try {
        store.InsertTemplate(QStringLiteral("2"), QStringLiteral("two"), QStringLiteral("second"));
    } catch (const Failure& f) {
        refused = f.Message();
    }
    QVERIFY2(refused.contains(QStringLiteral("cannot be written")), qPrintable(refused));

    // Writable again: the next save goes through without a restart.
    folder.SetReadOnly(false);
    store.InsertTemplate(QStringLiteral("2"), QStringLiteral("two"), QStringLiteral("second"));
    store.UpdateTemplate(*store.Item(1), QStringLiteral("1"), QStringLiteral("one, changed"), QStringLiteral("first"));
    QCOMPARE(probe::Rows(mLib->Path()).size(), 2);
    QCOMPARE(probe::Rows(mLib->Path()).at(0).description, QStringLiteral("one, changed"));
    QCOMPARE(probe::IntegrityCheck(mLib->Path()), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TestLibraryChanges)
#include "tst_librarychanges.moc"
