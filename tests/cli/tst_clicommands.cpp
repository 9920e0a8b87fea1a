// Every command's exit code and main message, and the editor's rules from the command line.
#include "tests/cli/CliRunner.h"
#include "tests/cli/StoredFixture.h"
#include "tests/common/LibraryProbe.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The seeds take numbers 1, 2 and 10; number 2 holds the marker that list and show print as an
// apostrophe, and number 10's description starts with a two-byte UTF-8 letter.
const std::vector<StoredRow> Seeds = {
    {1, "Alpha page", "<p>a</p>"},
    {2, "Bob%.#.%s page", "<p>Bob%.#.%s text</p>\r\n"},
    {10,
     "\xC3\x9C"
     "ber",
     "x"},
};

// Reads "revision" from show --json; if the output is not a JSON object with that key, the result
// is an empty string.
QString Revision(const QString& library, int number)
{
    const CliResult shown = RunCli({"--library", library, "show", QString::number(number), "--json"});
    return QJsonDocument::fromJson(shown.out).object().value("revision").toString();
}

} // namespace

// init gives each test a fresh folder holding only lib.mdb with the seeds; the tests run the
// program as a separate process through RunCli.
class TestCliCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void exitCodesAndMessages_data();
    void exitCodesAndMessages();
    void argumentsMustBeUtf8();
    void helpAndManPageNameEveryCommand();
    void outputThatCannotBeWrittenIsAFailure();
    void addStoresAsTheWindowsDo();
    void addProposesTheSmallestFreeNumber();
    void changeKeepsWhatIsNotGivenByteForByte();
    void expectRefusesAChangeMadeSinceItWasRead_data();
    void expectRefusesAChangeMadeSinceItWasRead();
    void expectNamesOneOfSeveralTemplatesWithANumber();
    void importReportsWhatItDid_data();
    void importReportsWhatItDid();
    void importTakesWhatAddRefuses_data();
    void importTakesWhatAddRefuses();

private:
    std::unique_ptr<QTemporaryDir> mDir;
    QString mLibrary;
};

void TestCliCommands::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    mLibrary = mDir->filePath("lib.mdb");
    MakeLibrary(mLibrary, Seeds);
}

void TestCliCommands::exitCodesAndMessages_data()
{
    QTest::addColumn<QStringList>("arguments"); // LIB: the library, DIR: the test's folder
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out"); // exactly; "?" for anything
    QTest::addColumn<QString>("err"); // a part of the one line on standard error; empty: nothing there

    // Put in the out column where standard output is not checked.
    const QByteArray any = "?";
    const QStringList L{"--library", "LIB"};
    // Usage errors: 2, and the library untouched.
    QTest::newRow("no command") << QStringList{} << QByteArray() << 2 << QByteArray() << "no command given";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << QByteArray() << 2 << QByteArray()
                                     << "there is no command \"frobnicate\"";
    QTest::newRow("unknown option") << (L + QStringList{"list", "--bogus"}) << QByteArray() << 2 << QByteArray()
                                    << "Unknown option 'bogus'";
    // --library is the last argument, so it has no value.
    QTest::newRow("option without value")
        << QStringList{"list", "--library"} << QByteArray() << 2 << QByteArray() << "Missing value after '--library'";
    // An empty value is refused instead of being taken as a path.
    QTest::newRow("empty library name") << QStringList{"list", "--library", ""} << QByteArray() << 2 << QByteArray()
                                        << "--library needs a file name";
    QTest::newRow("show without number") << (L + QStringList{"show"}) << QByteArray() << 2 << QByteArray()
                                         << "show: NUMBER is missing";
    // change takes one number; the extra ones are quoted in the message.
    QTest::newRow("change two numbers") << (L + QStringList{"change", "1", "2", "--description", "x"}) << QByteArray()
                                        << 2 << QByteArray() << "too many arguments: 1 2";
    QTest::newRow("search for nothing") << (L + QStringList{"search"}) << QByteArray() << 2 << QByteArray()
                                        << "give one of --number N, --description TERM and --text TERM";
    QTest::newRow("search both ways") << (L + QStringList{"search", "--number", "1", "--description", "a"})
                                      << QByteArray() << 2 << QByteArray() << "give one of --number";
    QTest::newRow("json and jsonl") << (L + QStringList{"list", "--json", "--jsonl"}) << QByteArray() << 2
                                    << QByteArray() << "give --json or --jsonl, not both";
    QTest::newRow("expect not for each number")
        << (L + QStringList{"show", "1", "2", "--expect", "abc"}) << QByteArray() << 2 << QByteArray()
        << "give --expect once for each number";
    // "01" is read as the number 1, so it repeats the first argument.
    QTest::newRow("delete a number twice") << (L + QStringList{"delete", "1", "2", "01"}) << QByteArray() << 2
                                           << QByteArray() << "the number 1 is given twice";
    // Text is given on standard input, so only the missing description makes this a usage error.
    QTest::newRow("add without description")
        << (L + QStringList{"add"}) << QByteArray("x") << 2 << QByteArray() << "--description TEXT";
    QTest::newRow("change nothing") << (L + QStringList{"change", "1"}) << QByteArray() << 2 << QByteArray()
                                    << "give what to change";
    QTest::newRow("unknown format") << (L + QStringList{"export", "--format", "xml", "DIR/x"}) << QByteArray() << 2
                                    << QByteArray() << "json or folder, not \"xml\"";
    QTest::newRow("renumber and replace") << (L + QStringList{"import", "--renumber", "--replace", "DIR/x"})
                                          << QByteArray() << 2 << QByteArray() << "not both";
    QTest::newRow("backup without destination")
        << (L + QStringList{"backup"}) << QByteArray() << 2 << QByteArray() << "give the file to copy";
    QTest::newRow("backup to both") << (L + QStringList{"backup", "DIR/a", "--into", "DIR"}) << QByteArray() << 2
                                    << QByteArray() << "not both";
    QTest::newRow("keep without into") << (L + QStringList{"backup", "DIR/a", "--keep", "2"}) << QByteArray() << 2
                                       << QByteArray() << "--keep goes with --into";

    // Help and version: 0, on standard output.
    QTest::newRow("help") << QStringList{"--help"} << QByteArray() << 0 << any << "";
    // Help for one command is asked for in two ways: the --help option after the command, and the
    // help command.
    QTest::newRow("command help") << QStringList{"import", "--help"} << QByteArray() << 0 << any << "";
    QTest::newRow("help command") << QStringList{"help", "backup"} << QByteArray() << 0 << any << "";
    // The version line must match exactly.
    QTest::newRow("version") << QStringList{"--version"} << QByteArray() << 0 << QByteArray("tessary-cli 1.0\n") << "";

    // Reading.
    QTest::newRow("list") << (L + QStringList{"list"}) << QByteArray() << 0
                          << QByteArray("1\tAlpha page\n2\tBob's page\n10\tÜber\n") << "";
    // --library is accepted after the command as well as before it.
    QTest::newRow("library after the command")
        << QStringList{"list", "--library", "LIB"} << QByteArray() << 0 << any << "";
    QTest::newRow("show") << (L + QStringList{"show", "2"}) << QByteArray() << 0 << QByteArray("<p>Bob's text</p>\r\n")
                          << "";
    // The texts of several templates are written in the order given with nothing between them:
    // number 2's text ends in CRLF and number 1's does not.
    QTest::newRow("show several") << (L + QStringList{"show", "2", "1"}) << QByteArray() << 0
                                  << QByteArray("<p>Bob's text</p>\r\n<p>a</p>") << "";
    // One missing number fails the whole command, and none of the other texts is printed.
    QTest::newRow("show several, one missing") << (L + QStringList{"show", "1", "99"}) << QByteArray() << 1
                                               << QByteArray() << "there is no template number 99";
    // "02.0" is read as the whole number 2, while "1.5" below is refused.
    QTest::newRow("show 02.0") << (L + QStringList{"show", "02.0"}) << QByteArray() << 0
                               << QByteArray("<p>Bob's text</p>\r\n") << "";
    QTest::newRow("show no number") << (L + QStringList{"show", "abc"}) << QByteArray() << 1 << QByteArray()
                                    << "The template number \"abc\" is not a whole number";
    QTest::newRow("show a fraction") << (L + QStringList{"show", "1.5"}) << QByteArray() << 1 << QByteArray()
                                     << "is not a whole number";
    QTest::newRow("show a missing one") << (L + QStringList{"show", "99"}) << QByteArray() << 1 << QByteArray()
                                        << "there is no template number 99";
    QTest::newRow("search number") << (L + QStringList{"search", "--number", "1"}) << QByteArray() << 0
                                   << QByteArray("1\tAlpha page\n") << "";
    // Leading zeros are ignored in --number, so "010" finds 10.
    QTest::newRow("search number 010") << (L + QStringList{"search", "--number", "010"}) << QByteArray() << 0
                                       << QByteArray("10\tÜber\n") << "";
    QTest::newRow("search bad number") << (L + QStringList{"search", "--number", "x"}) << QByteArray() << 1
                                       << QByteArray() << "\"x\" is not a whole number";
    // The description search ignores case: "PAGE" matches both descriptions ending in "page".
    QTest::newRow("search description") << (L + QStringList{"search", "--description", "PAGE"}) << QByteArray() << 0
                                        << QByteArray("1\tAlpha page\n2\tBob's page\n") << "";
    // Case is ignored for a letter outside ASCII too: "über" finds "Über".
    QTest::newRow("search any case") << (L + QStringList{"search", "--description", "über"}) << QByteArray() << 0
                                     << QByteArray("10\tÜber\n") << "";
    // "_" stands for any one character, so "b_b" finds "Bob"; "%" in the next row stands for any
    // run, so "a%e" finds both page descriptions.
    QTest::newRow("search wildcard _") << (L + QStringList{"search", "--description", "b_b"}) << QByteArray() << 0
                                       << QByteArray("2\tBob's page\n") << "";
    QTest::newRow("search wildcard %") << (L + QStringList{"search", "--description", "a%e"}) << QByteArray() << 0
                                       << QByteArray("1\tAlpha page\n2\tBob's page\n") << "";
    // An apostrophe in the search term matches the marker stored in place of one.
    QTest::newRow("search apostrophe") << (L + QStringList{"search", "--description", "'s"}) << QByteArray() << 0
                                       << QByteArray("2\tBob's page\n") << "";
    // No match is no error: exit 0 and empty output.
    QTest::newRow("search finds none") << (L + QStringList{"search", "--description", "zzz"}) << QByteArray() << 0
                                       << QByteArray() << "";
    // LIB in the expected output is replaced by the library's path in the test body.
    QTest::newRow("check sound") << (L + QStringList{"check"}) << QByteArray() << 0
                                 << QByteArray("The library LIB is sound.\n") << "";

    // Writing refused: 1, and the library untouched.
    QTest::newRow("add a taken number") << (L + QStringList{"add", "--number", "2", "--description", "d"})
                                        << QByteArray("t") << 1 << QByteArray()
                                        << "number 2 is already in the library. Choose another number";
    // 2147483648 is one more than the largest signed 32-bit value, so it is refused as out of
    // range.
    QTest::newRow("add out of range") << (L + QStringList{"add", "--number", "2147483648", "--description", "d"})
                                      << QByteArray("t") << 1 << QByteArray()
                                      << "\"2147483648\" is not a whole number between -2147483648 and 2147483647";
    QTest::newRow("add empty description") << (L + QStringList{"add", "--description", ""}) << QByteArray("t") << 1
                                           << QByteArray() << "the description is empty";
    QTest::newRow("add two-line description") << (L + QStringList{"add", "--description", "a\nb"}) << QByteArray("t")
                                              << 1 << QByteArray() << "holds a line break";
    QTest::newRow("add empty text") << (L + QStringList{"add", "--description", "d"}) << QByteArray() << 1
                                    << QByteArray() << "the text in standard input is empty";
    // The byte E9 alone is not a valid UTF-8 sequence.
    QTest::newRow("add text not UTF-8") << (L + QStringList{"add", "--description", "d"}) << QByteArray("caf\xE9") << 1
                                        << QByteArray() << "is not UTF-8";
    QTest::newRow("add missing file") << (L + QStringList{"add", "--description", "d", "--file", "DIR/none.html"})
                                      << QByteArray() << 1 << QByteArray() << "cannot be read";
    QTest::newRow("change to a taken number") << (L + QStringList{"change", "1", "--number", "10"}) << QByteArray() << 1
                                              << QByteArray() << "the number 10 is assigned to another template";
    QTest::newRow("change a missing one") << (L + QStringList{"change", "99", "--description", "d"}) << QByteArray()
                                          << 1 << QByteArray() << "there is no template number 99";
    // A revision other than the template's current one is refused with this message.
    QTest::newRow("change stale revision")
        << (L + QStringList{"change", "1", "--description", "d", "--expect", "0123456789abcdef"}) << QByteArray() << 1
        << QByteArray() << "another program changed template number 1 since revision 0123456789abcdef was read";
    QTest::newRow("delete a missing one")
        << (L + QStringList{"delete", "99"}) << QByteArray() << 1 << QByteArray() << "there is no template number 99";
    QTest::newRow("delete stale revision")
        << (L + QStringList{"delete", "1", "--expect", "0123456789abcdef"}) << QByteArray() << 1 << QByteArray()
        << "since revision 0123456789abcdef was read";
    QTest::newRow("create over a library")
        << (L + QStringList{"create"}) << QByteArray() << 1 << QByteArray() << "a file is already there";
    // A keep of 0 is a refusal with exit code 1, not a usage error.
    QTest::newRow("keep none") << (L + QStringList{"backup", "--into", "DIR", "--keep", "0"}) << QByteArray() << 1
                               << QByteArray() << "at least 1";
    QTest::newRow("backup over a file") << (L + QStringList{"backup", "LIB"}) << QByteArray() << 1 << QByteArray()
                                        << "a file is already there";
    // export refuses a path where a file already lies unless that file is an earlier export.
    QTest::newRow("export over the library") << (L + QStringList{"export", "LIB"}) << QByteArray() << 1 << QByteArray()
                                             << "a file is already there that is no earlier export";
    QTest::newRow("no such library") << QStringList{"--library", "DIR/none.mdb", "list"} << QByteArray() << 1
                                     << QByteArray() << "the file does not exist";
    // DIR is the folder that holds lib.mdb, not a library.
    QTest::newRow("library is a folder") << QStringList{"--library", "DIR", "list"} << QByteArray() << 1 << QByteArray()
                                         << "it is a folder";
}

void TestCliCommands::exitCodesAndMessages()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);
    // The placeholders are replaced in the fetched copy of the arguments, so the rows stay as they
    // were written.
    for (QString& a : arguments)
        a.replace("LIB", mLibrary).replace("DIR", mDir->path());
    // The hash before the run, to show that a failing command writes nothing.
    const QByteArray before = FileHash(mLibrary);

    const CliResult result = RunCli(arguments, input, mDir->path());
    QCOMPARE(result.exitCode, exitCode);
    if (out != "?")
        QCOMPARE(QString::fromUtf8(result.out), QString::fromUtf8(out).replace("LIB", mLibrary));
    if (err.isEmpty()) {
        QCOMPARE(QString::fromUtf8(result.err), QString());
    } else {
        QVERIFY2(QString::fromUtf8(result.err).contains(err), result.err.constData());
        // One line, naming the program.
        QVERIFY2(result.err.startsWith("tessary-cli: ") && result.err.count('\n') == 1 && result.err.endsWith('\n'),
                 result.err.constData());
    }
    // Only failures are held to the hash; a successful command is not checked here.
    if (exitCode != 0)
        QCOMPARE(FileHash(mLibrary), before);
    // Whatever the outcome, no command may leave any other file in the folder.
    QCOMPARE(probe::Entries(mDir->path()), QStringList{"lib.mdb"});
}

void TestCliCommands::argumentsMustBeUtf8()
{
    // A description in Latin-1 would be stored with a character replaced: refused instead.
    QProcess shell;
    // The shell builds the argument: printf writes the single byte \351 into it, and exec replaces
    // the shell with the program, with $0 and $1 taken from the next two list items.
    shell.start("/bin/sh",
                {"-c", "exec \"$0\" --library \"$1\" add --description \"$(printf 'caf\\351')\" --file /dev/null",
                 CLI_PROGRAM_PATH, mLibrary});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.exitCode(), 1);
    QVERIFY2(shell.readAllStandardError().contains("is not UTF-8 text"), "message");
    // The row count is unchanged, so nothing was added.
    QCOMPARE(StoredRows(mLibrary).size(), qsizetype(Seeds.size()));
}

void TestCliCommands::helpAndManPageNameEveryCommand()
{
    const QString help = QString::fromUtf8(RunCli({"--help"}).out);
    // The command names are the first words of the lines after "Commands:", up to the first blank
    // line.
    const QString commands = help.section("Commands:\n", 1).section("\n\n", 0, 0);
    const QString man = QString::fromUtf8(probe::Bytes(MAN_PAGE));
    QStringList names;
    for (const QString& line : commands.split('\n'))
        names << line.trimmed().section(' ', 0, 0);
    QCOMPARE(names,
             (QStringList{"list", "show", "search", "add", "change", "edit", "delete", "history", "deleted", "restore",
                          "export", "import", "backup", "purge", "check", "create", "copy"}));
    // Each command needs a .B entry in the man page and its own help, which starts with its usage
    // line.
    for (const QString& name : names) {
        QVERIFY2(man.contains(".B tessary-cli " + name), qPrintable(name));
        const CliResult own = RunCli({name, "--help"});
        QCOMPARE(own.exitCode, 0);
        QVERIFY2(own.out.startsWith("Usage: tessary-cli [options] " + name.toUtf8()), own.out.constData());
    }
}

void TestCliCommands::outputThatCannotBeWrittenIsAFailure()
{
    // A full disk under standard output: the data did not arrive, so it is no success.
    for (const QStringList& command : {QStringList{"list"}, QStringList{"show", "2"}, QStringList{"export", "-"}}) {
        QProcess process;
        process.setStandardOutputFile("/dev/full");
        process.start(CLI_PROGRAM_PATH, QStringList{"--library", mLibrary} + command);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        const QByteArray err = process.readAllStandardError();
        QVERIFY2(err.startsWith("tessary-cli: Cannot write") && err.count('\n') == 1, err.constData());
    }
}

void TestCliCommands::addStoresAsTheWindowsDo()
{
    // CRLF, a bare CR, an apostrophe and a three-byte UTF-8 character, all of which must come back
    // from show unchanged.
    const QByteArray text = "<p>It's here</p>\r\nline two\rthree \xE2\x82\xAC";
    // The number is given, so standard output is just that number.
    const CliResult added =
        RunCli({"--library", mLibrary, "add", "--number", "7", "--description", "Carol's page"}, text);
    QCOMPARE(added.err, QByteArray());
    QCOMPARE(added.exitCode, 0);
    QCOMPARE(added.out, QByteArray("7\n"));
    // Apostrophes as markers, everything else as given.
    QCOMPARE(StoredRows(mLibrary).at(2),
             QStringLiteral("integer 7 | text %1 | text %2")
                 .arg(QString::fromLatin1(QByteArray("Carol%.#.%s page").toHex().toUpper()),
                      QString::fromLatin1(
                          QByteArray("<p>It%.#.%s here</p>\r\nline two\rthree \xE2\x82\xAC").toHex().toUpper())));
    // show turns the marker back into the apostrophe, so the text comes back as it was given.
    QCOMPARE(RunCli({"--library", mLibrary, "show", "7"}).out, text);

    // From a file, with a byte order mark kept.
    const QString file = mDir->filePath("t.html");
    // The file starts with the UTF-8 byte order mark, which show must return as part of the text.
    probe::WriteBytes(file, "\xEF\xBB\xBF<p>bom</p>");
    QCOMPARE(RunCli({"--library", mLibrary, "add", "--number", "8", "--description", "B", "--file", file}).exitCode, 0);
    QCOMPARE(RunCli({"--library", mLibrary, "show", "8"}).out, QByteArray("\xEF\xBB\xBF<p>bom</p>"));
}

void TestCliCommands::addProposesTheSmallestFreeNumber()
{
    // Numbers 1, 2 and 10 are taken, so the smallest free one is 3, and 4 once 3 is used.
    QCOMPARE(RunCli({"--library", mLibrary, "add", "--description", "d"}, "t").out, QByteArray("3\n"));
    QCOMPARE(RunCli({"--library", mLibrary, "add", "--description", "d"}, "t").out, QByteArray("4\n"));
    QCOMPARE(RunCli({"--library", mLibrary, "search", "--number", "3"}).out, QByteArray("3\td\n"));
}

void TestCliCommands::changeKeepsWhatIsNotGivenByteForByte()
{
    // A foreign text that is not UTF-8: changing the description must not touch it.
    InsertRows(mLibrary, {{20, "Foreign", "caf\xE9 it's"}});
    // StoredRows lists by number, so template 20 is the last row.
    const QString before = StoredRows(mLibrary).last();
    const CliResult changed = RunCli({"--library", mLibrary, "change", "20", "--description", "Foreign's"});
    QCOMPARE(changed.err, QByteArray());
    QCOMPARE(changed.exitCode, 0);
    const QString after = StoredRows(mLibrary).last();
    // The fields from the text on, compared through their hex, so the stored bytes must be
    // unchanged.
    QCOMPARE(after.section(" | ", 2), before.section(" | ", 2));
    // The new description is stored with the marker in place of its apostrophe.
    QCOMPARE(after.section(" | ", 1, 1),
             QStringLiteral("text %1").arg(QString::fromLatin1(QByteArray("Foreign%.#.%s").toHex().toUpper())));

    // Renumbering keeps both texts.
    QCOMPARE(RunCli({"--library", mLibrary, "change", "20", "--number", "21"}).exitCode, 0);
    // Every field from the description on is unchanged; only the number field moved to 21.
    QCOMPARE(StoredRows(mLibrary).last().section(" | ", 1), after.section(" | ", 1));
    QVERIFY(StoredRows(mLibrary).last().startsWith("integer 21 |"));

    // A new text from standard input.
    QCOMPARE(RunCli({"--library", mLibrary, "change", "21", "--file", "-"}, "new's").exitCode, 0);
    QCOMPARE(RunCli({"--library", mLibrary, "show", "21"}).out, QByteArray("new's"));
}

void TestCliCommands::expectRefusesAChangeMadeSinceItWasRead_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("change") << QStringList{"change", "1", "--description", "Mine"};
    QTest::newRow("delete") << QStringList{"delete", "1"};
}

void TestCliCommands::expectRefusesAChangeMadeSinceItWasRead()
{
    QFETCH(QStringList, command);
    const QString read = Revision(mLibrary, 1);
    // A revision is 16 characters long.
    QCOMPARE(read.size(), 16);
    // The same template listed gives the same revision.
    QVERIFY(RunCli({"--library", mLibrary, "list", "--json"}).out.contains(read.toLatin1()));

    // Another program changes the text meanwhile.
    probe::Exec(mLibrary, {"UPDATE Kovell SET Template = '<p>theirs</p>' WHERE Template_Number = 1"});
    const QByteArray before = FileHash(mLibrary);
    // The revision read before the outside change is now stale, so the command is refused and the
    // file keeps its hash.
    const CliResult refused = RunCli(QStringList{"--library", mLibrary} + command + QStringList{"--expect", read});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("another program changed template number 1 since revision " + read.toLatin1()),
             refused.err.constData());
    QCOMPARE(FileHash(mLibrary), before);

    // Read again, the change goes through.
    const CliResult done =
        RunCli(QStringList{"--library", mLibrary} + command + QStringList{"--expect", Revision(mLibrary, 1)});
    QCOMPARE(done.err, QByteArray());
    QCOMPARE(done.exitCode, 0);
    QVERIFY(FileHash(mLibrary) != before);
}

void TestCliCommands::expectNamesOneOfSeveralTemplatesWithANumber()
{
    // A second row with number 1 makes that number ambiguous.
    InsertRows(mLibrary, {{1, "Second one", "<p>b</p>"}});
    const CliResult ambiguous = RunCli({"--library", mLibrary, "show", "1"});
    QCOMPARE(ambiguous.exitCode, 1);
    QVERIFY2(ambiguous.err.contains("2 templates have the number 1 (revisions "), ambiguous.err.constData());
    // The message lists revisions after "(revisions " separated by ", "; the first 16 characters
    // of the second field belong to the inserted row, which the next show confirms.
    const QString second = QString::fromUtf8(ambiguous.err).section(", ", 1, 1).left(16);
    QCOMPARE(RunCli({"--library", mLibrary, "show", "1", "--expect", second}).out, QByteArray("<p>b</p>"));
    // Deleting by that revision removes only the second row, and show finds the seed's text again.
    QCOMPARE(RunCli({"--library", mLibrary, "delete", "1", "--expect", second}).exitCode, 0);
    QCOMPARE(RunCli({"--library", mLibrary, "show", "1"}).out, QByteArray("<p>a</p>"));
}

void TestCliCommands::importReportsWhatItDid_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QStringList>("numbers"); // the library's list afterwards
    // With --renumber, 1 is taken, so the first entry gets the smallest free number, 3; 5 is free
    // and kept; the second 5 then takes the next free number, 4.
    QTest::newRow("renumber") << "--renumber"
                              << QByteArray(
                                     "added 3 (numbered 1 in the input)\nadded 5\nadded 4 (numbered 5 in the input)\n")
                              << QStringList{"1", "2", "3", "4", "5", "10"};
    // --replace is refused for this input, and the body handles that row by itself, so its report
    // and list columns are not used.
    QTest::newRow("replace") << "--replace" << QByteArray() << QStringList{};
}

void TestCliCommands::importReportsWhatItDid()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, report);
    QFETCH(QStringList, numbers);
    const QString file = mDir->filePath("in.json");
    probe::WriteBytes(file, R"({"format":"tessary-templates","version":1,"templates":[
{"number":1,"description":"New one","template":"n1"},
{"number":5,"description":"Five","template":"n5"},
{"number":5,"description":"Five again","template":"n5b"}]})");
    const CliResult result = RunCli({"--library", mLibrary, "import", option, file});
    if (option == "--replace") {
        // Two templates for one number cannot both replace it.
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(
            result.err.contains("number 5 comes twice in the input (entry 2 of " + file.toUtf8() + " and entry 3 of"),
            result.err.constData());
        // Without the duplicate entry, 1 replaces the seed and 5 is added.
        probe::WriteBytes(file, R"({"format":"tessary-templates","version":1,"templates":[
{"number":1,"description":"New one","template":"n1"},{"number":5,"description":"Five","template":"n5"}]})");
        const CliResult replaced = RunCli({"--library", mLibrary, "import", option, file});
        QCOMPARE(replaced.out, QByteArray("replaced 1\nadded 5\n"));
        QCOMPARE(RunCli({"--library", mLibrary, "show", "1"}).out, QByteArray("n1"));
        QCOMPARE(RunCli({"--library", mLibrary, "list"}).out,
                 QByteArray("1\tNew one\n2\tBob's page\n5\tFive\n10\tÜber\n"));
        return;
    }
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, report);
    QStringList listed;
    // Only the number before the tab is kept from each line; the empty piece after the last
    // newline is skipped.
    for (const QByteArray& line : RunCli({"--library", mLibrary, "list"}).out.split('\n'))
        if (!line.isEmpty())
            listed << QString::fromUtf8(line.split('\t').front());
    QCOMPARE(listed, numbers);
}

void TestCliCommands::importTakesWhatAddRefuses_data()
{
    // add checks what a person types; import restores what a library holds.
    QTest::addColumn<QStringList>("add"); // the add command's options
    QTest::addColumn<QByteArray>("addText"); // on standard input
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QByteArray>("description"); // JSON
    QTest::addColumn<QByteArray>("jsonText"); // the template in the JSON entry
    QTest::addColumn<QByteArray>("fileText"); // the template's file in a folder export
    QTest::addColumn<QByteArray>("storedDescription");
    QTest::addColumn<QByteArray>("storedText");

    // Each row: the add that is refused, the same values as a JSON entry and as a file in a folder
    // export, and the exact bytes the import must store.
    QTest::newRow("empty description") << QStringList{"--description", ""} << QByteArray("t")
                                       << "the description is empty" << QByteArray(R"("")")
                                       << QByteArray(R"("template":"t")") << QByteArray("t") << QByteArray()
                                       << QByteArray("t");
    QTest::newRow("line break in the description")
        << QStringList{"--description", "one\r\ntwo"} << QByteArray("t") << "holds a line break"
        << QByteArray(R"("one\r\ntwo")") << QByteArray(R"("template":"t")") << QByteArray("t")
        << QByteArray("one\r\ntwo") << QByteArray("t");
    QTest::newRow("empty text") << QStringList{"--description", "d"} << QByteArray()
                                << "the text in standard input is empty" << QByteArray(R"("d")")
                                << QByteArray(R"("template":"")") << QByteArray() << QByteArray("d") << QByteArray();
    // A text that is not UTF-8 goes into the JSON entry as base64 of the stored bytes, marker
    // included, while the folder file holds the raw bytes with a plain apostrophe; both imports
    // must store the marker form.
    QTest::newRow("text not UTF-8") << QStringList{"--description", "d"} << QByteArray("caf\xE9 it's") << "is not UTF-8"
                                    << QByteArray(R"("d")")
                                    << QByteArray(R"("template_stored_base64":")")
            + QByteArray("caf\xE9 it%.#.%s").toBase64() + '"'
                                    << QByteArray("caf\xE9 it's") << QByteArray("d") << QByteArray("caf\xE9 it%.#.%s");
}

void TestCliCommands::importTakesWhatAddRefuses()
{
    QFETCH(QStringList, add);
    QFETCH(QByteArray, addText);
    QFETCH(QString, refusal);
    QFETCH(QByteArray, description);
    QFETCH(QByteArray, jsonText);
    QFETCH(QByteArray, fileText);
    QFETCH(QByteArray, storedDescription);
    QFETCH(QByteArray, storedText);
    // The library's bytes, kept to check the refusal and to restore the library before each
    // import.
    const QByteArray original = probe::Bytes(mLibrary);

    const CliResult refused = RunCli(QStringList{"--library", mLibrary, "add", "--number", "30"} + add, addText);
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(refusal.toUtf8()), refused.err.constData());
    QVERIFY(probe::Bytes(mLibrary) == original);

    const QString json = mDir->filePath("in.json");
    probe::WriteBytes(json,
                      R"({"format":"tessary-templates","version":1,"templates":[{"number":30,"description":)"
                          + description + "," + jsonText + "}]}");
    const QString folder = mDir->filePath("in");
    QVERIFY(QDir().mkdir(folder));
    // The folder format names the text's file in its index instead of holding the text.
    probe::WriteBytes(folder + "/index.json",
                      R"({"format":"tessary-folder","version":1,"templates":[{"number":30,"description":)" + description
                          + R"(,"file":"30.html"}]})");
    probe::WriteBytes(folder + "/30.html", fileText);
    const QString row = QStringLiteral("integer 30 | text %1 | text %2")
                            .arg(QString::fromLatin1(storedDescription.toHex().toUpper()),
                                 QString::fromLatin1(storedText.toHex().toUpper()));
    // The same entry imported from JSON and from a folder must give the same stored row.
    for (const QStringList& import : {QStringList{json}, QStringList{"--format", "folder", folder}}) {
        // Restored first, so that the second import does not find number 30 already taken.
        probe::WriteBytes(mLibrary, original);
        const CliResult imported = RunCli(QStringList{"--library", mLibrary, "import"} + import);
        QCOMPARE(imported.err, QByteArray());
        QCOMPARE(imported.exitCode, 0);
        QCOMPARE(imported.out, QByteArray("added 30\n"));
        // Number 30 is the largest in the library, so its row is the last one.
        QCOMPARE(StoredRows(mLibrary).last(), row);
    }
}

QTEST_GUILESS_MAIN(TestCliCommands)
#include "tst_clicommands.moc"
