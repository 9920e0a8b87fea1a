// Copies named by the time: the newest kept, names that sort as the copies were made, whatever the clock does.
#include "Backup.h"
#include "Failure.h"
#include "LibraryProbe.h"
#include "StoredFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestBackupRotation : public QObject
{
    Q_OBJECT
private slots:
    void rotation_data();
    void rotation();
};

void TestBackupRotation::rotation_data()
{
    QTest::addColumn<QStringList>("times"); // one copy at each, keeping 2
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QStringList>("kept");
    const QString a = "2024-01-31T23:59:59Z", b = "2024-02-01T00:00:00Z", earlier = "2023-06-01T12:00:00Z";
    QTest::newRow("one a second") << QStringList{a, b}
                                  << QStringList{"lib-20240131-235959Z.mdb", "lib-20240201-000000Z.mdb"}
                                  << QStringList{"lib-20240131-235959Z.mdb", "lib-20240201-000000Z.mdb"};
    QTest::newRow("many in one second") << QStringList{a, a, a, a}
                                        << QStringList{"lib-20240131-235959Z.mdb", "lib-20240131-235959Z-2.mdb",
                                                       "lib-20240131-235959Z-3.mdb", "lib-20240131-235959Z-4.mdb"}
                                        << QStringList{"lib-20240131-235959Z-3.mdb", "lib-20240131-235959Z-4.mdb"};
    QTest::newRow("clock set back") << QStringList{a, b, earlier}
                                    << QStringList{"lib-20240131-235959Z.mdb", "lib-20240201-000000Z.mdb",
                                                   "lib-20230601-120000Z.mdb"}
                                    << QStringList{"lib-20230601-120000Z.mdb", "lib-20240201-000000Z.mdb"};
}

void TestBackupRotation::rotation()
{
    QFETCH(QStringList, times);
    QFETCH(QStringList, made);
    QFETCH(QStringList, kept);
    QTemporaryDir dir;
    const QString library = dir.filePath("lib.mdb");
    MakeLibrary(library, {{1, "One", "<p>1</p>"}});
    const QString folder = dir.filePath("copies");
    QVERIFY(QDir().mkdir(folder));
    probe::WriteBytes(QDir(folder).filePath("lib.mdb"), "not a copy"); // same library name, no time: not a copy

    QStringList names;
    for (const QString& time : times)
        names << QFileInfo(BackupInto(library, folder, 2, QDateTime::fromString(time, Qt::ISODate)).path).fileName();
    QCOMPARE(names, made);
    kept << "lib.mdb";
    kept.sort();
    QCOMPARE(probe::Entries(folder), kept);
    QCOMPARE(probe::IntegrityCheck(QDir(folder).filePath(kept.front())), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TestBackupRotation)
#include "tst_backuprotation.moc"
