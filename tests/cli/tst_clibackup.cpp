// backup: a consistent copy while another program writes, and copies named by the time.
#include "tests/cli/CliRunner.h"
#include "tests/cli/StoredFixture.h"
#include "tests/common/LibraryProbe.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <set>

namespace {

constexpr int FirstWritten = 100000;

// The numbers the writer has reported so far: writes that have returned.
std::set<int> Reported(QProcess& writer, QByteArray& pending, std::set<int>& all)
{
    pending += writer.readAllStandardOutput();
    const qsizetype end = pending.lastIndexOf('\n');
    if (end >= 0) {
        for (const QByteArray& line : pending.left(end).split('\n'))
            all.insert(line.toInt());
        pending.remove(0, end + 1);
    }
    return all;
}

// The numbers of the writer's templates in a library, ascending.
std::vector<int> Written(const QString& path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT Template_Number FROM Kovell WHERE Template_Number >= ? ORDER BY Template_Number");
    q.bind(1, FirstWritten);
    std::vector<int> numbers;
    while (q.executeStep())
        numbers.push_back(q.getColumn(0).getInt());
    return numbers;
}

} // namespace

class TestCliBackup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void copyWhileAnotherProgramWrites();
    void copiesIntoAFolderKeepTheNewest();
    void refusedCopiesLeaveNothingBehind();

private:
    std::unique_ptr<QTemporaryDir> mDir;
    QString mLibrary;
};

void TestCliBackup::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    mLibrary = mDir->filePath("lib.mdb");
    std::vector<StoredRow> rows;
    // Some megabytes, so that a copy takes many steps.
    for (int i = 1; i <= 3000; ++i)
        rows.push_back({i, "Template " + QByteArray::number(i),
                        QByteArray("<p>body</p>\r\n").repeated(150) + QByteArray::number(i)});
    MakeLibrary(mLibrary, rows);
}

void TestCliBackup::copyWhileAnotherProgramWrites()
{
    QProcess writer;
    writer.start(QStringLiteral(WRITER_PROGRAM), {mLibrary, QString::number(FirstWritten)});
    QVERIFY(writer.waitForStarted(10000));
    QByteArray pending;
    std::set<int> reported;
    while (Reported(writer, pending, reported).size() < 5)
        QVERIFY2(writer.waitForReadyRead(30000), writer.readAllStandardError().constData());

    std::vector<std::pair<QString, std::set<int>>> copies;
    for (int i = 1; i <= 3; ++i) {
        const std::set<int> before = Reported(writer, pending, reported);
        const QString copy = mDir->filePath(QStringLiteral("copy%1.mdb").arg(i));
        const CliResult result = RunCli({"--library", mLibrary, "backup", copy});
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, copy.toUtf8() + '\n');
        copies.push_back({copy, before});
        // The writer goes on between the copies.
        const size_t seen = reported.size();
        while (Reported(writer, pending, reported).size() < seen + 3)
            QVERIFY2(writer.waitForReadyRead(30000), writer.readAllStandardError().constData());
    }
    writer.closeWriteChannel();
    QVERIFY(writer.waitForFinished(60000));
    QCOMPARE(writer.readAllStandardError(), QByteArray());
    QCOMPARE(writer.exitCode(), 0); // none of its writes failed while the copies were made

    for (const auto& [copy, before] : copies) {
        QCOMPARE(probe::IntegrityCheck(copy), QStringLiteral("ok"));
        QCOMPARE(RunCli({"--library", copy, "check"}).exitCode, 0);
        const std::vector<int> written = Written(copy);
        // Every write that returned before the copy began is in it...
        for (int n : before)
            QVERIFY2(std::binary_search(written.begin(), written.end(), n),
                     qPrintable(QStringLiteral("%1 is missing from %2").arg(n).arg(copy)));
        // ...and the copy is one moment of the library: the writes up to some point, none missing between.
        for (size_t k = 0; k < written.size(); ++k)
            QCOMPARE(written[k], FirstWritten + int(k));
        // The rows that were there all along are there, byte for byte.
        QCOMPARE(StoredRows(copy).mid(0, 3000), StoredRows(mLibrary).mid(0, 3000));
    }
}

void TestCliBackup::copiesIntoAFolderKeepTheNewest()
{
    const QString folder = mDir->filePath("backups");
    QVERIFY(QDir().mkdir(folder));
    const QDir dir(folder);
    // Files that are not copies of this library are never touched, nor are
    // copies named as they were before copies told libraries apart.
    const QStringList foreign{"notes.txt", "lib-old.mdb", "other-20200101-000000Z.mdb", "lib-2020.mdb",
                              "lib-20000101-000000Z.mdb"};
    for (const QString& name : foreign)
        probe::WriteBytes(dir.filePath(name), name.toUtf8());

    QStringList made;
    for (int i = 0; i < 4; ++i) {
        const CliResult result = RunCli({"--library", mLibrary, "backup", "--into", folder, "--keep", "2"});
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        const QString path = QString::fromUtf8(result.out).trimmed();
        QVERIFY2(
            QFileInfo(path).fileName().contains(QRegularExpression("^lib-[0-9a-f]{8}-\\d{8}-\\d{6}Z(-\\d+)?\\.mdb$")),
            qPrintable(path));
        QVERIFY(!made.contains(path));
        made << path;
        QCOMPARE(StoredRows(path), StoredRows(mLibrary));
    }
    QStringList expected = foreign;
    expected << QFileInfo(made[2]).fileName() << QFileInfo(made[3]).fileName();
    expected.sort();
    QCOMPARE(probe::Entries(folder), expected);
    for (const QString& name : foreign)
        QCOMPARE(probe::Bytes(dir.filePath(name)), name.toUtf8());

    // Without --keep nothing is removed.
    QCOMPARE(RunCli({"--library", mLibrary, "backup", "--into", folder}).exitCode, 0);
    QCOMPARE(probe::Entries(folder).size(), expected.size() + 1);
}

void TestCliBackup::refusedCopiesLeaveNothingBehind()
{
    const QStringList before = probe::Entries(mDir->path());
    const QByteArray library = FileHash(mLibrary);
    struct Case {
        QStringList arguments;
        QString message;
    };
    const Case cases[] = {
        {{"backup", mDir->filePath("lib.mdb")}, "a file is already there: it is the library itself"},
        {{"backup", mDir->filePath("lib.mdb-journal")}, "that is the library's own -journal file"},
        {{"backup", mDir->filePath("./lib.mdb-wal")}, "that is the library's own -wal file"},
        {{"backup", mDir->filePath("missing/copy.mdb")}, "does not exist"},
        {{"backup", mDir->path()}, "it is a folder"},
        {{"backup", "--into", mDir->filePath("unmounted")}, "the folder does not exist"},
        {{"--library", mDir->filePath("none.mdb"), "backup", mDir->filePath("copy.mdb")}, "the file does not exist"},
    };
    for (const Case& c : cases) {
        const CliResult result = RunCli(QStringList{"--library", mLibrary} + c.arguments);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(QString::fromUtf8(result.err).contains(c.message), result.err.constData());
        QCOMPARE(probe::Entries(mDir->path()), before);
        QCOMPARE(FileHash(mLibrary), library);
    }
}

QTEST_GUILESS_MAIN(TestCliBackup)
#include "tst_clibackup.moc"
