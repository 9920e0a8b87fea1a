// Files tessary-cli writes: never through a link or into a FIFO, whole or not
// at all, as private as the library, and a run killed half way blocks no later run.
#include "tests/cli/CliRunner.h"
#include "tests/cli/StoredFixture.h"
#include "tests/common/LibraryProbe.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Snapshot = QMap<QString, QByteArray>; // relative path -> bytes, "(folder)" or "(link) TARGET"

// Everything in a folder, hidden files, links and subfolders too.
Snapshot Take(const QString& folder)
{
    // Each entry becomes one map value: file bytes, or a marker for a folder, a link (with its
    // target) or anything else. Comparing two snapshots with == therefore catches any file added,
    // removed or changed, and any link that now points elsewhere.
    Snapshot all;
    // Hidden and System make dot files such as .tessary-export-pending and .git show up, and FIFOs
    // too. Without FollowSymlinks, a link to a folder is listed but not walked into.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString name = QDir(folder).relativeFilePath(entry.filePath());
        // The link test must come first: QFileInfo's isDir and isFile follow a link. A link to
        // outside.json would otherwise be read as that file's bytes, and a change of its target
        // would go unseen.
        if (entry.isSymLink())
            all.insert(name, "(link) " + entry.symLinkTarget().toUtf8());
        else if (entry.isDir())
            all.insert(name, "(folder)");
        else if (!entry.isFile())
            all.insert(name, "(no file)"); // a FIFO: reading it would wait for good
        else
            all.insert(name, probe::Bytes(entry.filePath()));
    }
    return all;
}

// The defaults (not killed, exit code -1, no error text) are what RunFaulty returns when the run
// timed out, so a caller's check on exitCode or killed fails instead of passing.
struct FaultyRun {
    bool killed = false;
    int exitCode = -1;
    QByteArray err;
};

// tessary-cli with a fault at a counted step (see FaultyCli.cpp).
FaultyRun RunFaulty(const QString& kind, int at, const QStringList& arguments)
{
    // The fault kind and its count come first, then the usual tessary-cli arguments.
    QProcess process;
    process.start(QStringLiteral(FAULTY_PROGRAM), QStringList{kind, QString::number(at)} + arguments);
    // Closing standard input lets a program that reads it see the end at once rather than wait.
    process.closeWriteChannel();
    FaultyRun run;
    // After two minutes the process is killed and the default FaultyRun comes back, so a hung run
    // fails the test rather than blocking the suite.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // CrashExit is how QProcess reports a process ended by a signal rather than by exiting, which
    // is what the kill fault is expected to cause.
    run.killed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.err = process.readAllStandardError();
    return run;
}

// lstat gives the mode of a link itself, not of what it points to. The 0777 mask keeps only the
// permission bits. A path that cannot be stat'ed gives 0, which none of the expected modes in this
// file equals.
mode_t ModeOf(const QString& path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

} // namespace

class TestCliFiles : public QObject
{
    Q_OBJECT
private slots:
    // A fixed umask makes created files' modes independent of the user running the tests; with
    // 022, a file created as 0666 ends up 0644.
    void initTestCase() { ::umask(022); }
    void init();

    void refusedTargetsStayAsTheyAre_data();
    void refusedTargetsStayAsTheyAre();
    void failedExportKeepsTheEarlierOne_data();
    void failedExportKeepsTheEarlierOne();
    void killedFolderExportIsTakenUp();
    void killedBackupLeavesNothingToCount();
    void folderExportFlushesOnceForAllItsFiles();
    void writtenFilesAreAsPrivateAsTheLibrary_data();
    void writtenFilesAreAsPrivateAsTheLibrary();

private:
    // The folder export of library into folder, by the real program; fails the test otherwise.
    void Export(const QString& library, const QString& folder);

    // Replaced in init before each test function and data row; resetting the pointer removes the
    // previous folder with everything in it.
    std::unique_ptr<QTemporaryDir> mDir;
    QString mBefore, mAfter; // two states of a library
};

void TestCliFiles::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    mBefore = mDir->filePath("before.mdb");
    mAfter = mDir->filePath("after.mdb");
    // Rows are number, description and text.
    MakeLibrary(mBefore, {{1, "One", "<p>1</p>"}, {2, "Two", "<p>2</p>"}, {3, "Three", "<p>3</p>"}});
    // 1 changed, 2 as it was, 3 gone, 4 twice and 5 new.
    MakeLibrary(mAfter,
                {{1, "One", "<p>1 changed</p>"},
                 {2, "Two", "<p>2</p>"},
                 {4, "Four", "<p>4</p>"},
                 {4, "Four again", "<p>4 again</p>"},
                 {5, "Five", "<p>5</p>"}});
}

void TestCliFiles::Export(const QString& library, const QString& folder)
{
    // A failing QCOMPARE here only returns from this helper. The failure is recorded, but the
    // calling test goes on to its next line.
    const CliResult result = RunCli({"--library", library, "export", "--format", "folder", folder});
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
}

void TestCliFiles::refusedTargetsStayAsTheyAre_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("target"); // in the test's folder
    // Steps are separated by ';' and words by spaces; names are relative to the test's folder, and
    // a link's target is relative to the folder the link is in.
    QTest::addColumn<QString>("made"); // what is there: "link NAME TARGET", "fifo NAME", "export", "pending"
    QTest::addColumn<QString>("said");
    const QString link = "is a symbolic link; Tessary does not write through links";
    const QString fifo = "is a named pipe (FIFO), not a file";
    QTest::newRow("json: a link to an export elsewhere") << "json"
                                                         << "all.json"
                                                         << "link all.json outside.json" << link;
    QTest::newRow("json: a FIFO") << "json"
                                  << "all.json"
                                  << "fifo all.json" << fifo;
    // From site/1.html, "../outside.json" leads to the JSON export made at the start of the test.
    QTest::newRow("folder: a listed file is a link") << "folder"
                                                     << "site"
                                                     << "export;link site/1.html ../outside.json" << link;
    QTest::newRow("folder: a listed file is a FIFO") << "folder"
                                                     << "site"
                                                     << "export;fifo site/2.html" << fifo;
    // Without an earlier export, no record lists 1.html, so the refusal says the file is not the
    // export's own rather than naming the FIFO.
    QTest::newRow("folder: a new file's name is a FIFO") << "folder"
                                                         << "site"
                                                         << "fifo site/1.html"
                                                         << "already there and does not come from an earlier export";
    QTest::newRow("folder: the index is a link") << "folder"
                                                 << "site"
                                                 << "link site/index.json ../outside.json" << link;
    QTest::newRow("folder: the index is a FIFO") << "folder"
                                                 << "site"
                                                 << "export;fifo site/index.json" << fifo;
    // A hand-written record whose second line names a path outside the folder.
    QTest::newRow("folder: a record no export wrote") << "folder"
                                                      << "site"
                                                      << "pending"
                                                      << "no export wrote it";
}

void TestCliFiles::refusedTargetsStayAsTheyAre()
{
    QFETCH(QString, format);
    QFETCH(QString, target);
    QFETCH(QString, made);
    QFETCH(QString, said);
    const QDir dir(mDir->path());
    // An earlier export outside: a link must not lead a new export into it.
    QCOMPARE(RunCli({"--library", mBefore, "export", dir.filePath("outside.json")}).exitCode, 0);
    QVERIFY(QDir().mkdir(dir.filePath("site")));
    for (const QString& step : made.split(QLatin1Char(';'))) {
        const QStringList words = step.split(QLatin1Char(' '));
        // value() is used because "export" and "pending" steps have no second word; it gives an
        // empty string instead of asserting.
        const QByteArray path = QFile::encodeName(dir.filePath(words.value(1)));
        if (words[0] == "export") {
            Export(mBefore, dir.filePath("site"));
        } else if (words[0] == "link") {
            // The earlier export may have written this name, and symlink and mkfifo both fail on a
            // path that already exists.
            QFile::remove(dir.filePath(words[1]));
            QCOMPARE(::symlink(QFile::encodeName(words[2]).constData(), path.constData()), 0);
        } else if (words[0] == "fifo") {
            QFile::remove(dir.filePath(words[1]));
            QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        } else if (words[0] == "pending") {
            probe::WriteBytes(dir.filePath("site/.tessary-export-pending"), "1.html\n../lib.mdb\n");
        }
    }
    // Taken after all setup, so the refused run must leave every byte, link and FIFO exactly as
    // they are.
    const Snapshot before = Take(dir.path());

    // A FIFO nobody writes to would block a reader for good: the run ends at once all the same.
    const CliResult result = RunCli({"--library", mAfter, "export", "--format", format, dir.filePath(target)});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(QString::fromUtf8(result.err).contains(said), result.err.constData());
    QCOMPARE(result.out, QByteArray());
    // Take never opens a FIFO, so this comparison cannot block either.
    QCOMPARE(Take(dir.path()), before);
}

void TestCliFiles::failedExportKeepsTheEarlierOne_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("fault");
    // The fault fires on the at-th step of its kind: a write for "full", a flush for "eio".
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("said");
    const QString full = "the disk is full.", eio = "the file could not be written (input/output error).";
    QTest::newRow("json, disk full") << "json"
                                     << "full" << 1 << full;
    QTest::newRow("json, flush fails") << "json"
                                       << "eio" << 1 << eio;
    // The folder export writes 1.html, 4.html, 4-2.html, 5.html and index.json, then its record of them.
    for (int at = 1; at <= 6; ++at)
        QTest::addRow("folder, disk full at write %d", at) << "folder"
                                                           << "full" << at << full;
    // For the folder export, eio at 1 is the flush of the files and at 2 the flush of the record,
    // each with its own message.
    QTest::newRow("folder, the flush of the files fails")
        << "folder"
        << "eio" << 1 << "the files could not be written (input/output error).";
    QTest::newRow("folder, the flush of the record fails") << "folder"
                                                           << "eio" << 2 << eio;
}

void TestCliFiles::failedExportKeepsTheEarlierOne()
{
    QFETCH(QString, format);
    QFETCH(QString, fault);
    QFETCH(int, at);
    QFETCH(QString, said);
    // The target lies in its own subfolder "out", so a snapshot of "out" also catches temporary
    // files left beside the target.
    const QString target = mDir->filePath(format == "json" ? "out/all.json" : "out/site");
    QVERIFY(QDir().mkdir(mDir->filePath("out")));
    // The earlier export, from mBefore, which the faulted run must leave intact.
    QCOMPARE(RunCli({"--library", mBefore, "export", "--format", format, target}).exitCode, 0);
    const Snapshot before = Take(mDir->filePath("out"));

    const FaultyRun run = RunFaulty(fault, at, {"--library", mAfter, "export", "--format", format, target});
    QVERIFY(!run.killed);
    QCOMPARE(run.exitCode, 1);
    const QString err = QString::fromUtf8(run.err);
    // trimmed() drops the final newline, so the message must end with the given text and name the
    // target somewhere.
    QVERIFY2(err.contains(target) && err.trimmed().endsWith(said), run.err.constData());
    // Equality means no partial file and no temporary file was left behind.
    QCOMPARE(Take(mDir->filePath("out")), before);

    // And the same export without the fault brings it up to date.
    QCOMPARE(RunCli({"--library", mAfter, "export", "--format", format, target}).exitCode, 0);
    // This shows the faulted run really had something to change, so the equality above is not true
    // merely because the export was a no-op.
    QVERIFY(Take(mDir->filePath("out")) != before);
}

void TestCliFiles::killedFolderExportIsTakenUp()
{
    const QString expected = mDir->filePath("expected");
    Export(mAfter, expected);
    const Snapshot wanted = Take(expected);

    const QString site = mDir->filePath("site");
    bool sawLeftover = false, sawRecord = false, sawHalfPlaced = false;
    // The kill falls on step 1, then 2, and so on. The loop ends on the first count the export
    // never reaches, when it finishes unkilled.
    int at = 1;
    for (;; ++at) {
        QVERIFY2(at < 200, "the export never finished");
        // Each round starts from a fresh earlier export, so no round inherits what the previous
        // kill left.
        QDir(site).removeRecursively();
        Export(mBefore, site);
        // What a team keeps beside the export.
        probe::WriteBytes(site + "/README", "Our pages.\n");
        QVERIFY(QDir(site).mkpath(".git"));
        probe::WriteBytes(site + "/.git/config", "[core]\n");
        const Snapshot earlier = Take(site);

        const FaultyRun run = RunFaulty("kill", at, {"--library", mAfter, "export", "--format", "folder", site});
        // An unkilled run got past its last step and must have succeeded like a plain export.
        if (!run.killed) {
            QCOMPARE(run.err, QByteArray());
            QCOMPARE(run.exitCode, 0);
        }
        const Snapshot left = Take(site);
        // A leftover is any .tessary- name other than the record, such as a temporary file the
        // kill left in place.
        for (const QString& name : left.keys())
            sawLeftover = sawLeftover || (name.contains(".tessary-") && name != ".tessary-export-pending");
        sawRecord = sawRecord || left.contains(".tessary-export-pending");
        // index.json still the earlier one while 5.html, which only the new library has, is
        // already in place: a kill between placing the pages and placing the index.
        sawHalfPlaced = sawHalfPlaced
            || (left.value("index.json") == earlier.value("index.json")
                && left.value("5.html") == wanted.value("5.html"));

        // Whatever state the kill left, the next export takes it up.
        Export(mAfter, site);
        // take() removes the user's own files after checking they survived, so what remains must
        // equal a fresh export exactly. This shows the next export also cleared its own leftovers.
        Snapshot now = Take(site);
        QCOMPARE(now.take("README"), QByteArray("Our pages.\n"));
        QCOMPARE(now.take(".git"), QByteArray("(folder)"));
        QCOMPARE(now.take(".git/config"), QByteArray("[core]\n"));
        QCOMPARE(now, wanted);
        if (!run.killed)
            break;
    }
    // The kills fell on every kind of step: temporary files, the record, files placed before the index.
    QVERIFY(at > 10);
    QVERIFY(sawLeftover);
    QVERIFY(sawRecord);
    QVERIFY(sawHalfPlaced);
}

void TestCliFiles::killedBackupLeavesNothingToCount()
{
    const QString folder = mDir->filePath("backups");
    QVERIFY(QDir().mkdir(folder));
    // The copy is complete and about to be flushed and named when the run is killed.
    const FaultyRun run = RunFaulty("kill", 1, {"--library", mBefore, "backup", "--into", folder, "--keep", "1"});
    QVERIFY(run.killed);
    const QStringList left = probe::Entries(folder);
    QCOMPARE(left.size(), 1);
    // The only entry is the temporary copy, a hidden name made from the library's name before.mdb.
    QVERIFY2(left.front().startsWith(".before-") && left.front().contains(".mdb.tessary-"), qPrintable(left.front()));

    const CliResult result = RunCli({"--library", mBefore, "backup", "--into", folder, "--keep", "1"});
    QCOMPARE(result.exitCode, 0);
    // The backup prints the new copy's path. Its file name being the folder's only entry shows the
    // leftover was removed, not counted among the kept backups.
    QCOMPARE(probe::Entries(folder), QStringList{QFileInfo(QString::fromUtf8(result.out.trimmed())).fileName()});
}

void TestCliFiles::folderExportFlushesOnceForAllItsFiles()
{
    // The flushes of a folder export, made anew and over an earlier one with every file changed.
    const auto flushes = [&](int templates) {
        QList<int> counted;
        // The "first" library is exported into a new folder, then the "second", whose every text
        // differs, is exported over it.
        for (const QByteArray& version : {QByteArray("first"), QByteArray("second")}) {
            std::vector<StoredRow> rows;
            for (int i = 1; i <= templates; ++i)
                rows.push_back({i, "Page", "<p>" + version + " " + QByteArray::number(i) + "</p>"});
            const QString library = mDir->filePath(QStringLiteral("%1-%2.mdb").arg(templates).arg(version));
            MakeLibrary(library, rows);
            // The count fault with 0 injects nothing; it only reports "flushes N" on standard
            // error.
            const FaultyRun run = RunFaulty(
                "count", 0,
                {"--library", library, "export", "--format", "folder", mDir->filePath(QString::number(templates))});
            // QCOMPARE returns from the function it is in. The outer lambda returns a list, so the
            // check sits in a void lambda of its own.
            [&] { QCOMPARE(run.exitCode, 0); }();
            const QList<QByteArray> said = run.err.trimmed().split(' ');
            // Error output in any other form counts as -1, which the checks below reject.
            counted << (said.size() == 2 && said[0] == "flushes" ? said[1].toInt() : -1);
        }
        return counted;
    };
    // As many for 100 files as for 2: one flush of the file system for all files, not one per file.
    const QList<int> few = flushes(2), many = flushes(100);
    // Each list holds the count for the new folder and for the one written over, so both cases
    // must match between 2 and 100 files.
    QCOMPARE(many, few);
    for (const int counted : many)
        QVERIFY2(counted > 0 && counted <= 4, qPrintable(QString::number(counted)));
    // One entry per template plus one more: the small count did not come from skipping files.
    QCOMPARE(probe::Entries(mDir->filePath("100")).size(), 101);
}

void TestCliFiles::writtenFilesAreAsPrivateAsTheLibrary_data()
{
    QTest::addColumn<int>("library");
    QTest::addColumn<int>("file");
    QTest::addColumn<int>("folder");
    QTest::addColumn<int>("copy");
    // Columns: the library's mode, then the expected modes of exported files, of the export folder
    // and of a backup copy. The folder gets an execute bit wherever it has a read bit, e.g. 0640
    // gives 0750.
    QTest::newRow("only its owner") << 0600 << 0600 << 0700 << 0600;
    QTest::newRow("its group too") << 0640 << 0640 << 0750 << 0640;
    QTest::newRow("everyone") << 0644 << 0644 << 0755 << 0644;
    // A read-only library still gives owner-writable copies, while exported files stay 0444.
    QTest::newRow("read only") << 0444 << 0444 << 0755 << 0644;
}

void TestCliFiles::writtenFilesAreAsPrivateAsTheLibrary()
{
    QFETCH(int, library);
    QFETCH(int, file);
    QFETCH(int, folder);
    QFETCH(int, copy);
    // Only mAfter, the library every export and backup below reads, gets the mode under test.
    QCOMPARE(::chmod(QFile::encodeName(mAfter).constData(), mode_t(library)), 0);
    const QDir dir(mDir->path());
    // Made new, and replacing an earlier one made as everyone may read it.
    probe::WriteBytes(dir.filePath("all.json"), "{\"format\":\"tessary-templates\",\"version\":1,\"templates\":[");
    QCOMPARE(::chmod(QFile::encodeName(dir.filePath("all.json")).constData(), 0644), 0);
    for (const QString& json : {dir.filePath("new.json"), dir.filePath("all.json")}) {
        QCOMPARE(RunCli({"--library", mAfter, "export", json}).exitCode, 0);
        QCOMPARE(int(ModeOf(json)), file);
    }
    Export(mAfter, dir.filePath("site"));
    QCOMPARE(int(ModeOf(dir.filePath("site"))), folder);
    for (const char* name : {"index.json", "1.html", "4-2.html"})
        QCOMPARE(int(ModeOf(dir.filePath("site/") + QLatin1String(name))), file);
    QCOMPARE(RunCli({"--library", mAfter, "backup", dir.filePath("copy.mdb")}).exitCode, 0);
    QCOMPARE(int(ModeOf(dir.filePath("copy.mdb"))), copy);
    // With --into, the program picks the name and prints the copy's path on standard output.
    const CliResult into = RunCli({"--library", mAfter, "backup", "--into", mDir->path()});
    QCOMPARE(into.exitCode, 0);
    QCOMPARE(int(ModeOf(QString::fromUtf8(into.out.trimmed()))), copy);
}

QTEST_GUILESS_MAIN(TestCliFiles)
#include "tst_clifiles.moc"
