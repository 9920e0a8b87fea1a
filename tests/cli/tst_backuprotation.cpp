// Copies named by the library and the time: the newest kept, names that sort as
// the copies were made whatever the clock does, and only this library's own
// copies ever removed.
#include "store/Backup.h"
#include "store/Failure.h"
#include "tests/cli/StoredFixture.h"
#include "tests/common/LibraryProbe.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Two fixed times, Old before Now, passed to BackupInto in place of the clock so that the names
// the copies get are known in advance.
const QDateTime Old = QDateTime::fromString("2000-01-01T00:00:00Z", Qt::ISODate);
const QDateTime Now = QDateTime::fromString("2024-01-31T23:59:59Z", Qt::ISODate);

// A copy's name with the library's tag shown as TAG.
QString Untagged(const QString& path)
{
    // Only a tag of eight lowercase hex digits right after "lib-" is masked, so
    // "lib-1a2b3c4d-20240131-235959Z.mdb" becomes "lib-TAG-20240131-235959Z.mdb" and names made
    // under any temporary path compare with fixed lists; a name without a tag, such as "lib.mdb",
    // passes unchanged.
    return QFileInfo(path).fileName().replace(QRegularExpression("^lib-[0-9a-f]{8}-"), "lib-TAG-");
}

} // namespace

// Each slot runs after init, which gives it a fresh temporary folder holding a library of one
// template and an empty copies folder; each _data slot feeds rows to the slot of the same name.
class TestBackupRotation : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void rotation_data();
    void rotation();
    void librariesOfOneNameAreToldApart();
    void onlyThisLibrarysCopiesAreRemoved_data();
    void onlyThisLibrarysCopiesAreRemoved();
    void theLibrarysOwnFilesAreRefused_data();
    void theLibrarysOwnFilesAreRefused();

private:
    // Held by pointer so that init can replace it before every test; destroying the previous
    // QTemporaryDir removes its folder and everything in it.
    std::unique_ptr<QTemporaryDir> mDir;
    // mLibrary is the library file and mFolder the copies folder, both inside the temporary folder
    // and both reset by init.
    QString mLibrary, mFolder;
};

void TestBackupRotation::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    mLibrary = mDir->filePath("lib.mdb");
    MakeLibrary(mLibrary, {{1, "One", "<p>1</p>"}});
    mFolder = mDir->filePath("copies");
    // BackupInto is given a folder that already exists; QVERIFY stops the test here if it cannot
    // be made.
    QVERIFY(QDir().mkdir(mFolder));
}

void TestBackupRotation::rotation_data()
{
    // Each time is an ISO string for one BackupInto call; made lists the untagged names those
    // calls return, and kept lists the untagged copies left in the folder at the end.
    QTest::addColumn<QStringList>("times"); // one copy at each, keeping 2
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QStringList>("kept");
    // a and b are one second apart across a day and month boundary; earlier lies months before
    // both.
    const QString a = "2024-01-31T23:59:59Z", b = "2024-02-01T00:00:00Z", earlier = "2023-06-01T12:00:00Z";
    // Two copies with a keep of 2, so nothing is removed and each name carries its own second.
    QTest::newRow("one a second") << QStringList{a, b}
                                  << QStringList{"lib-TAG-20240131-235959Z.mdb", "lib-TAG-20240201-000000Z.mdb"}
                                  << QStringList{"lib-TAG-20240131-235959Z.mdb", "lib-TAG-20240201-000000Z.mdb"};
    // Four copies in one second get -2, -3 and -4 after the time to stay distinct; keeping 2
    // leaves -3 and -4, the last two made.
    QTest::newRow("many in one second") << QStringList{a, a, a, a}
                                        << QStringList{"lib-TAG-20240131-235959Z.mdb", "lib-TAG-20240131-235959Z-2.mdb",
                                                       "lib-TAG-20240131-235959Z-3.mdb",
                                                       "lib-TAG-20240131-235959Z-4.mdb"}
                                        << QStringList{"lib-TAG-20240131-235959Z-3.mdb",
                                                       "lib-TAG-20240131-235959Z-4.mdb"};
    // The third copy's time is earlier than the other two, yet it is kept with b's copy and a's
    // copy goes, so the time in a name does not decide which copy is removed.
    QTest::newRow("clock set back") << QStringList{a, b, earlier}
                                    << QStringList{"lib-TAG-20240131-235959Z.mdb", "lib-TAG-20240201-000000Z.mdb",
                                                   "lib-TAG-20230601-120000Z.mdb"}
                                    << QStringList{"lib-TAG-20230601-120000Z.mdb", "lib-TAG-20240201-000000Z.mdb"};
}

void TestBackupRotation::rotation()
{
    QFETCH(QStringList, times);
    QFETCH(QStringList, made);
    QFETCH(QStringList, kept);
    // Added to kept below, because this file must survive every rotation.
    probe::WriteBytes(QDir(mFolder).filePath("lib.mdb"), "not a copy"); // same library name, no time: not a copy

    QStringList names;
    for (const QString& time : times)
        names << Untagged(BackupInto(mLibrary, mFolder, 2, QDateTime::fromString(time, Qt::ISODate)).path);
    QCOMPARE(names, made);
    QStringList entries;
    for (const QString& name : probe::Entries(mFolder))
        entries << Untagged(name);
    // Sorted after the untouched file joins it, to match the order of probe::Entries.
    kept << "lib.mdb";
    kept.sort();
    QCOMPARE(entries, kept);
    // Every remaining copy must pass the integrity check, including those made within the same
    // second.
    for (const QString& name : probe::Entries(mFolder))
        if (name != "lib.mdb")
            QCOMPARE(probe::IntegrityCheck(QDir(mFolder).filePath(name)), QStringLiteral("ok"));
}

// A link to the temporary folder gives a second path to the same library; the tag must be the same
// through that path and must differ for another library also named lib.mdb.
void TestBackupRotation::librariesOfOneNameAreToldApart()
{
    // Every library is called Tessary.mdb: the tag comes of its path, the same through any path to it.
    const QString other = mDir->filePath("other/lib.mdb");
    QVERIFY(QDir().mkdir(mDir->filePath("other")));
    MakeLibrary(other, {{2, "Two", "<p>2</p>"}});
    QVERIFY(QFile::link(mDir->path(), mDir->filePath("alias")));
    // Made at Old with a keep of 1 into an empty folder, so nothing is removed.
    const QString mine = QFileInfo(BackupInto(mLibrary, mFolder, 1, Old).path).fileName();
    // Keep 5 leaves the copy made at Old in place; the path goes through the link and a "." step,
    // yet it must give mine's tag.
    const QString again = QFileInfo(BackupInto(mDir->filePath("alias/./lib.mdb"), mFolder, 5, Now).path).fileName();
    const QString theirs = QFileInfo(BackupInto(other, mFolder, 1, Now).path).fileName();
    QVERIFY2(mine.contains(QRegularExpression("^lib-[0-9a-f]{8}-20000101-000000Z\\.mdb$")), qPrintable(mine));
    // left(13) is "lib-", the eight hex digits and the dash that follows them: the whole tag.
    QCOMPARE(again.left(13), mine.left(13));
    QVERIFY2(theirs.left(13) != mine.left(13), qPrintable(theirs));
    // Keeping one of the other library's left this library's two copies alone.
    QCOMPARE(probe::Entries(mFolder).size(), 3);
}

void TestBackupRotation::onlyThisLibrarysCopiesAreRemoved_data()
{
    // kind picks the one extra entry the folder gets beside the first copy; removed says whether
    // rotating down to one copy must delete that entry.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    QTest::newRow("a copy of this library") << "copy" << true;
    // A hidden name, a dot and then the tag and time, with more after ".mdb"; it is still counted
    // as this library's and removed.
    QTest::newRow("a copy a killed backup left half made") << "leftover" << true;
    QTest::newRow("another library's copy of the same name") << "other library" << false;
    QTest::newRow("a look-alike that is no database") << "look-alike" << false;
    QTest::newRow("a database that is no template library") << "other database" << false;
    QTest::newRow("a link named like a copy") << "link" << false;
    // The content is a real copy of this library, but a name with no tag after "lib-" is left
    // alone.
    QTest::newRow("a copy named the old way") << "old name" << false;
    // Runs only when the test can hand a file to another user; otherwise the row is skipped.
    QTest::newRow("a copy of another user's") << "foreign" << false;
}

void TestBackupRotation::onlyThisLibrarysCopiesAreRemoved()
{
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    const QDir dir(mFolder);
    // A keep of 10, so this copy stays until the rotation below.
    const QString first = BackupInto(mLibrary, mFolder, 10, Old).path;
    const QString tag = QFileInfo(first).fileName().left(13); // "lib-1a2b3c4d-"
    // Older than the first copy, so that it is the first to go when it counts as a copy.
    const QString named = dir.filePath(tag + "19990101-000000Z.mdb");
    // Each branch adds exactly one entry to the folder, which the size check below relies on;
    // "leftover" and "old name" use names of their own instead of named.
    if (kind == "copy") {
        BackupLibrary(mLibrary, named);
    } else if (kind == "leftover") {
        probe::WriteBytes(dir.filePath("." + tag + "20240131-235959Z.mdb.tessary-a1B2c3"), "half a copy");
    } else if (kind == "other library") {
        QVERIFY(QDir().mkdir(mDir->filePath("other")));
        MakeLibrary(mDir->filePath("other/lib.mdb"), {{2, "Two", "<p>2</p>"}});
        // Dated a year before Old, so by its time it would be the oldest copy in the folder; it is
        // kept because its tag differs.
        BackupInto(mDir->filePath("other/lib.mdb"), mFolder, 10, Old.addYears(-1));
    } else if (kind == "look-alike") {
        // Text that only opens like a database header; it is no database, so it must not count as
        // a copy.
        probe::WriteBytes(named, "SQLite format 3, or so it says");
    } else if (kind == "other database") {
        // Exec on a path that does not exist makes a real database, but one without the library's
        // table.
        probe::Exec(named, {"CREATE TABLE Notes (Id INTEGER PRIMARY KEY, Body TEXT)"});
    } else if (kind == "link") {
        BackupLibrary(mLibrary, mDir->filePath("elsewhere.mdb"));
        // The link's target lies outside the copies folder; the check at the end shows rotation
        // did not reach through the link.
        QVERIFY(QFile::link(mDir->filePath("elsewhere.mdb"), named));
    } else if (kind == "old name") {
        BackupLibrary(mLibrary, dir.filePath("lib-19990101-000000Z.mdb"));
    } else if (kind == "foreign") {
        BackupLibrary(mLibrary, named);
        // If chown fails, the file still belongs to the test's user and the row cannot show
        // anything, so it is skipped.
        if (::chown(QFile::encodeName(named).constData(), 65534, 65534) != 0)
            QSKIP("Giving a file to another user needs root.");
    }
    const QStringList before = probe::Entries(mFolder);
    QCOMPARE(before.size(), 2);
    // Picks whichever of the two entries is not the first copy, without relying on their order.
    const QString thing = before.front() == QFileInfo(first).fileName() ? before.back() : before.front();

    // A keep of 1: of this library's copies only the new one may remain.
    const RotatedBackup made = BackupInto(mLibrary, mFolder, 1, Now);
    // The newest copy is kept, the first one is gone, and the thing only when it was this library's copy.
    QStringList expected{QFileInfo(made.path).fileName()};
    if (!removed)
        expected << thing;
    expected.sort();
    QCOMPARE(probe::Entries(mFolder), expected);
    // The returned removed list names the deleted files, and the first copy must be among them.
    QVERIFY(made.removed.contains(first));
    // The link stays, and its target must still be an intact database.
    if (kind == "link")
        QCOMPARE(probe::IntegrityCheck(mDir->filePath("elsewhere.mdb")), QStringLiteral("ok"));
}

void TestBackupRotation::theLibrarysOwnFilesAreRefused_data()
{
    // said need only be a part of the message, so the rows that reach a file by another path give
    // just the kind of file.
    QTest::addColumn<QString>("destination"); // in the test's folder
    QTest::addColumn<QString>("said");
    // Shared by the three rows for the engine's side files.
    const QString engine = "which the engine removes or rolls back the next time the library is read";
    QTest::newRow("the library") << "lib.mdb"
                                 << "a file is already there: it is the library itself.";
    QTest::newRow("its journal") << "lib.mdb-journal"
                                 << "that is the library's own -journal file, " + engine;
    QTest::newRow("its write-ahead file") << "lib.mdb-wal"
                                          << "that is the library's own -wal file, " + engine;
    QTest::newRow("its shared memory file") << "lib.mdb-shm"
                                            << "that is the library's own -shm file, " + engine;
    // The ".." after copies leads back to the test's folder, so this is the library's journal
    // under another spelling.
    QTest::newRow("its journal, another path") << "copies/../lib.mdb-journal"
                                               << "own -journal file";
    // alias is a link to the test's folder that the test itself makes.
    QTest::newRow("its journal, through a link") << "alias/lib.mdb-journal"
                                                 << "own -journal file";
    // copies/deep is a link to copies, so followed through the link deep/.. is the test's folder,
    // while cutting the ".." off as text would give copies instead.
    QTest::newRow("its journal, up from where a link leads") << "copies/deep/../lib.mdb-journal"
                                                             << "own -journal file";
    // The test moves the library into real/ and leaves a link in its place, so this journal sits
    // beside the file the link leads to.
    QTest::newRow("the journal of the file the library links to") << "real/lib.mdb-journal"
                                                                  << "own -journal file";
}

void TestBackupRotation::theLibrarysOwnFilesAreRefused()
{
    QFETCH(QString, destination);
    QFETCH(QString, said);
    // Made before the move below, so alias still leads to the test's folder, where the link to the
    // library then stands.
    QVERIFY(QFile::link(mDir->path(), mDir->filePath("alias")));
    QVERIFY(QFile::link(mFolder, mDir->filePath("copies/deep"))); // "deep/.." is the test's folder
    // A second way to the library, a link to it in another folder: the engine keeps its files beside the real one.
    QVERIFY(QDir().mkdir(mDir->filePath("real")));
    // After these two steps mLibrary names a link to real/lib.mdb, so BackupLibrary has to follow
    // the link to find the side files.
    QVERIFY(QFile::rename(mLibrary, mDir->filePath("real/lib.mdb")));
    QVERIFY(QFile::link(mDir->filePath("real/lib.mdb"), mLibrary));
    // The whole folder is listed before the attempt; a refusal must leave it as it was, with no
    // partial copy behind.
    const QStringList before = probe::Entries(mDir->path());
    QString message;
    // If BackupLibrary returns without throwing, message stays empty and the check below fails.
    try {
        BackupLibrary(mLibrary, mDir->filePath(destination));
    } catch (const Failure& e) {
        message = e.Message();
    }
    QVERIFY2(message.startsWith("Cannot back up the library ") && message.contains(said), qPrintable(message));
    QCOMPARE(probe::Entries(mDir->path()), before);
    // real/ must still hold only the library: nothing was created beside it.
    QCOMPARE(probe::Entries(mDir->filePath("real")), QStringList{"lib.mdb"});
    QCOMPARE(probe::IntegrityCheck(mLibrary), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TestBackupRotation)
#include "tst_backuprotation.moc"
