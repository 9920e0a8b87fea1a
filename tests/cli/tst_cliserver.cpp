// tessary-cli on a library on a server: the commands as on a file, a library
// moved to the server and back byte for byte, and what a server refuses.
#include "tests/cli/CliRunner.h"
#include "tests/cli/StoredFixture.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestServer.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The UIDs of a library file in number order, for "UIDs kept".
QList<qint64> Uids(const QString& path)
{
    // Reads the rows straight from the library file.
    QList<probe::Row> rows = probe::Rows(path);
    // Sorted by number; stable, so two rows sharing a number keep their file order and the two
    // lists compare position by position.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    QList<qint64> uids;
    for (const auto& row : rows)
        uids << row.uid;
    return uids;
}

} // namespace

class TestCliServer : public QObject
{
    Q_OBJECT
private slots:
    void commandsWorkOnAServerLibrary();
    void aLibraryMovesToTheServerAndBackByteForByte();
    void copyRefusesADestinationWithTemplates_data();
    void copyRefusesADestinationWithTemplates();
    void backupAndCheckOnAServer();
};

void TestCliServer::commandsWorkOnAServerLibrary()
{
    TestDatabase db(false);
    // The database's address is passed to --library just as a file path would be.
    const QString lib = db.Address();
    QCOMPARE(RunCli({"--library", lib, "create"}).exitCode, 0);
    // The text comes on standard input with a CRLF and an apostrophe, both expected back unchanged
    // from show.
    QCOMPARE(RunCli({"--library", lib, "add", "--number", "3", "--description", "Bob's page", "--file", "-"},
                    "<p>it's\r\n</p>")
                 .exitCode,
             0);
    const CliResult listed = RunCli({"--library", lib, "list"});
    QCOMPARE(listed.exitCode, 0);
    // list writes the number, a tab and the description as shown, one line per template.
    QCOMPARE(listed.out, QByteArray("3\tBob's page\n"));
    QCOMPARE(RunCli({"--library", lib, "show", "3"}).out, QByteArray("<p>it's\r\n</p>"));
    // Stored as the file stores it: the apostrophe as its marker.
    QCOMPARE(db.Value(R"(SELECT convert_from("Description", 'UTF8') FROM "Kovell")"), QStringLiteral("Bob%.#.%s page"));
    // The description search ignores case on the server as well.
    QCOMPARE(RunCli({"--library", lib, "search", "--description", "BOB"}).out, QByteArray("3\tBob's page\n"));
    QCOMPARE(RunCli({"--library", lib, "delete", "3"}).exitCode, 0);
    QCOMPARE(RunCli({"--library", lib, "list"}).out, QByteArray());
}

void TestCliServer::aLibraryMovesToTheServerAndBackByteForByte()
{
    QTemporaryDir dir;
    const QString original = dir.filePath("original.mdb"), back = dir.filePath("back.mdb");
    std::vector<StoredRow> rows = EveryKindOfText();
    // A number two templates share moves as it is.
    rows.push_back({rows.front().number, "twin", "<p>twin</p>"});
    MakeLibrary(original, rows);
    // Removes UID 2 straight through SQL, leaving a gap that the copies must keep.
    probe::Exec(original, {"DELETE FROM Kovell WHERE UID = 2"}); // UIDs with a gap
    // A history: a template changed twice, another deleted.
    const QString changed = QStringLiteral("7"), gone = QStringLiteral("12");
    // The second text is given a length of 6, so its trailing NUL byte is part of it.
    for (const QByteArray& text : {QByteArray("<p>second\r\n</p>"), QByteArray("third\0", 6)})
        QCOMPARE(RunCli({"--library", original, "change", changed, "--file", "-"}, text).exitCode, 0);
    QCOMPARE(RunCli({"--library", original, "delete", gone}).exitCode, 0);
    // Joins the changed template's history and the deleted list, both as JSON, into one byte
    // string to compare between libraries.
    const auto history = [](const QString& library, const QString& number) {
        return RunCli({"--library", library, "history", number, "--json"}).out
            + RunCli({"--library", library, "deleted", "--json"}).out;
    };
    const QByteArray kept = history(original, changed);
    // Three "version" entries make sure the history is not empty, so the later equalities cannot
    // pass on two empty outputs.
    QVERIFY2(kept.count("\"version\"") == 3, kept.constData());
    TestDatabase db(false);
    const CliResult there = RunCli({"copy", original, db.Address()});
    QVERIFY2(there.exitCode == 0, there.err.constData());
    // rows holds EveryKindOfText plus the twin, and the SQL delete and the CLI delete of 12 remove
    // two, so with n rows in EveryKindOfText the copy reports n - 1.
    QCOMPARE(there.out, QByteArray::number(qint64(rows.size() - 2)) + " templates copied.\n");
    // The server now holds templates, so a second copy into it is refused.
    QCOMPARE(RunCli({"copy", original, db.Address()}).exitCode, 1); // never twice into one
    const CliResult home = RunCli({"copy", db.Address(), back});
    QVERIFY2(home.exitCode == 0, home.err.constData());
    QCOMPARE(StoredRows(back), StoredRows(original));
    // The UIDs come back as they were, gap included.
    QCOMPARE(Uids(back), Uids(original));
    // The history came along, on the server and back: versions, times, programs, texts.
    QCOMPARE(history(db.Address(), changed), kept);
    QCOMPARE(history(back, changed), kept);
    // Restoring 12 on the file that came back shows the deleted template travelled too.
    QCOMPARE(RunCli({"--library", back, "restore", gone}).exitCode, 0);
    // A new template on the server gets a UID none of the copied ones has.
    QCOMPARE(RunCli({"--library", db.Address(), "add", "--description", "new", "--file", "-"}, "x").exitCode, 0);
    // The server gives the boolean as "t" when no two rows share a UID.
    QVERIFY(db.Value(R"(SELECT count(DISTINCT "UID") = count(*) FROM "Kovell")") == QLatin1String("t"));
}

void TestCliServer::copyRefusesADestinationWithTemplates_data()
{
    QTest::addColumn<bool>("toServer");
    QTest::newRow("into a file") << false;
    QTest::newRow("into a server") << true;
}

void TestCliServer::copyRefusesADestinationWithTemplates()
{
    QFETCH(bool, toServer);
    QTemporaryDir dir;
    const QString source = dir.filePath("source.mdb");
    MakeLibrary(source, {{1, "One", "1"}});
    TestDatabase db;
    // Either way the destination holds one template, number 7.
    const QString destination = toServer ? db.Address() : dir.filePath("full.mdb");
    if (!toServer)
        MakeLibrary(destination, {{7, "Seven", "7"}});
    else
        QCOMPARE(
            RunCli({"--library", destination, "add", "--number", "7", "--description", "Seven", "--file", "-"}, "7")
                .exitCode,
            0);
    // A server has no file to hash, so its row count is checked instead.
    const QByteArray before = toServer ? QByteArray() : FileHash(destination);
    const CliResult copied = RunCli({"copy", source, destination});
    QCOMPARE(copied.exitCode, 1);
    // The message counts the templates already there, here 1.
    QVERIFY2(copied.err.contains("it holds 1 template already"), copied.err.constData());
    if (toServer)
        QCOMPARE(db.Value(R"(SELECT count(*) FROM "Kovell")"), QStringLiteral("1"));
    else
        QCOMPARE(FileHash(destination), before);
    // A source that cannot be read makes nothing at the destination.
    const QString fresh = dir.filePath("fresh.mdb");
    // A source that does not exist fails before anything is written.
    QCOMPARE(RunCli({"copy", dir.filePath("missing.mdb"), fresh}).exitCode, 1);
    QVERIFY(!QFile::exists(fresh));
}

void TestCliServer::backupAndCheckOnAServer()
{
    TestDatabase db;
    // A server library cannot be backed up by the CLI: exit code 1 and a message naming the
    // server's tools.
    const CliResult backup = RunCli({"--library", db.Address(), "backup", "--into", QDir::tempPath()});
    QCOMPARE(backup.exitCode, 1);
    QVERIFY2(backup.err.contains("backed up with the server's own tools"), backup.err.constData());
    QCOMPARE(RunCli({"--library", db.Address(), "check"}).exitCode, 0);
    // Two rows with number 4 inserted directly, which check must report.
    db.Exec(
        {R"(INSERT INTO "Kovell" ("Template_Number", "Description", "Template") VALUES (4, 'a', 'x'), (4, 'b', 'y'))"});
    const CliResult check = RunCli({"--library", db.Address(), "check"});
    QCOMPARE(check.exitCode, 1);
    // check writes its findings to standard output, not to the error stream.
    QVERIFY2(check.out.contains("2 templates have the number 4"), check.out.constData());
}

QTEST_GUILESS_MAIN(TestCliServer)
#include "tst_cliserver.moc"
