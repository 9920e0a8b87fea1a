// A backup made a few pages at a time through the library's own connection:
// the copy is whole whatever is written between its steps, appears under its
// name only when complete, and leaves nothing behind when given up.
#include "store/Backup.h"
#include "store/Library.h"
#include "store/SteppedBackup.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

namespace {

const QDateTime Now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// A library of some hundreds of pages, so that a copy takes many steps.
void Fill(TestLibrary& library)
{
    std::vector<TestLibrary::Seed> seeds;
    for (int i = 1; i <= 400; ++i)
        seeds.push_back({i, QStringLiteral("Template %1").arg(i), QString(3000, QChar('a' + i % 26))});
    library.Create();
    library.InsertBulk(seeds);
}

QStringList Copies(const QString& folder)
{
    return probe::Entries(folder).filter(QRegularExpression(QStringLiteral("^Tessary-.*Z(-\\d+)?\\.mdb$")));
}

} // namespace

class TestSteppedBackup : public QObject
{
    Q_OBJECT
private slots:
    void copyIsWholeWhateverIsWrittenBetweenSteps_data();
    void copyIsWholeWhateverIsWrittenBetweenSteps();
    void givenUpLeavesNothing();
    void rotatesAsBackupIntoDoes();
};

void TestSteppedBackup::copyIsWholeWhateverIsWrittenBetweenSteps_data()
{
    QTest::addColumn<QString>("writer"); // who writes between two steps
    QTest::newRow("nobody") << "";
    QTest::newRow("the library's own connection") << "own";
    QTest::newRow("another program") << "other";
}

void TestSteppedBackup::copyIsWholeWhateverIsWrittenBetweenSteps()
{
    QFETCH(QString, writer);
    TestLibrary lib;
    Fill(lib);
    Library library(lib.Path());
    library.Current();
    const QString folder = lib.Dir() + QStringLiteral("/Backups");
    SteppedBackup backup(library, folder, 14, Now);
    QVERIFY(backup.Step(4));
    QVERIFY(backup.Total() > 40);
    QVERIFY(backup.Done() < backup.Total());
    if (writer == "own")
        library.Insert(999, {"Written meanwhile", false}, {"<p>it's new</p>", false});
    else if (writer == "other")
        probe::Exec(lib.Path(),
                    {"INSERT INTO Kovell (Template_Number, Description, Template) VALUES (998, 'other', 'x')",
                     "UPDATE Kovell SET Template = 'changed' WHERE Template_Number = 1"});
    int steps = 1;
    while (backup.Step(4)) {
        // Nothing under a copy's name until the copy is complete.
        QCOMPARE(Copies(folder), QStringList());
        QVERIFY(++steps < 10000);
    }
    QCOMPARE(Copies(folder), QStringList{QFileInfo(backup.Result().path).fileName()});
    QCOMPARE(backup.Result().path, backup.Target());
    QCOMPARE(probe::Rows(backup.Result().path), probe::Rows(lib.Path()));
    for (const probe::Row& row : probe::Rows(lib.Path()))
        if (row.number == 1 || row.number >= 998)
            QCOMPARE(probe::Cells(backup.Result().path, row.uid), probe::Cells(lib.Path(), row.uid));
    QCOMPARE(probe::IntegrityCheck(backup.Result().path), QStringLiteral("ok"));
    // Only the copy and nothing half made beside it.
    QCOMPARE(probe::Entries(folder).size(), 1);
}

void TestSteppedBackup::givenUpLeavesNothing()
{
    TestLibrary lib;
    Fill(lib);
    Library library(lib.Path());
    const QString folder = lib.Dir() + QStringLiteral("/Backups");
    {
        SteppedBackup backup(library, folder, 14, Now);
        QVERIFY(backup.Step(4));
        QVERIFY(!probe::Entries(folder).isEmpty()); // the copy under way
    }
    QCOMPARE(probe::Entries(folder), QStringList());
    // The library goes on as before.
    library.Insert(999, {"After", false}, {"after", false});
    QCOMPARE(probe::IntegrityCheck(lib.Path()), QStringLiteral("ok"));
}

void TestSteppedBackup::rotatesAsBackupIntoDoes()
{
    TestLibrary lib;
    lib.Create({{1, "One", "one"}});
    const QString folder = lib.Dir() + QStringLiteral("/Backups");
    QVERIFY(QDir().mkdir(folder));
    QStringList older;
    for (int day : {3, 2, 1})
        older << BackupInto(lib.Path(), folder, 14, Now.addDays(-day)).path;
    probe::WriteBytes(folder + QStringLiteral("/Tessary-notes.txt"), "mine");
    Library library(lib.Path());
    SteppedBackup backup(library, folder, 2, Now);
    while (backup.Step(1000)) { }
    QCOMPARE(backup.Result().removed, (QStringList{older[0], older[1]}));
    QCOMPARE(probe::Entries(folder),
             (QStringList{QFileInfo(older[2]).fileName(), QFileInfo(backup.Result().path).fileName(),
                          QStringLiteral("Tessary-notes.txt")}));
    QCOMPARE(BackupTime(lib.Path(), QFileInfo(backup.Result().path).fileName()), std::optional<QDateTime>(Now));
}

QTEST_GUILESS_MAIN(TestSteppedBackup)
#include "tst_steppedbackup.moc"
