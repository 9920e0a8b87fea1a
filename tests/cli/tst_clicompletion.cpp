// The bash completion for tessary-cli, run by bash itself as it completes a
// line: commands, each command's options exactly as its help lists them, the
// values of --format, and file names (spaces and all) where a file is meant.
#include "tests/cli/CliRunner.h"
#include "tests/common/LibraryProbe.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Checks the bash completion by running bash once per case. Complete quotes the words into a
// COMP_WORDS array, sets COMP_CWORD to the last index, sources the completion script, calls
// _tessary_cli and prints COMPREPLY one entry per line, which it reads back and sorts.
// initTestCase must run first: it fills the temporary folder bash runs in with two files and one
// folder, so the file-name cases have known names to match. completes checks fixed cases against
// expected lists, and optionsAreThoseOfEachHelp checks each command's option completions against
// the long options parsed from that command's --help output.
class TestCliCompletion : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void completes_data();
    void completes();
    void optionsAreThoseOfEachHelp();

private:
    // What the completion offers for the line's words, the last one being completed, sorted.
    QStringList Complete(const QStringList& words);

    // The working folder of every bash run; it lives as long as the test object, so the names made
    // in initTestCase stay for all cases.
    QTemporaryDir mDir;
};

namespace {

// The commands whose options are checked against their help; the completion is expected to offer
// these plus help.
const QStringList CommandNames{"list",   "show",   "search", "add",    "change", "edit",
                               "delete", "export", "import", "backup", "check",  "create"};

// Wraps a word in single quotes for the shell, ending the quote around each apostrophe to escape
// it: a'b becomes 'a'\''b'. An empty word becomes '', so it still counts as an element of
// COMP_WORDS.
QString Quoted(const QString& word)
{
    QString quoted = word;
    return "'" + quoted.replace("'", "'\\''") + "'";
}

} // namespace

void TestCliCompletion::initTestCase()
{
    QVERIFY(mDir.isValid());
    probe::WriteBytes(mDir.filePath("lib.mdb"), "x");
    probe::WriteBytes(mDir.filePath("my export.json"), "x");
    // pages is the only folder, so the folder-only cases expect it alone, while lib.mdb and the
    // name with a space test exact file-name completion.
    QVERIFY(QDir(mDir.path()).mkpath("pages"));
}

QStringList TestCliCompletion::Complete(const QStringList& words)
{
    QStringList quoted;
    for (const QString& word : words)
        quoted << Quoted(word);
    // COMP_CWORD is the index of the last word, so the word being completed is always the last one
    // given; a failing source makes bash exit with 9.
    const QString script = QStringLiteral("source %1 || exit 9\n"
                                          "COMP_WORDS=(%2)\n"
                                          "COMP_CWORD=%3\n"
                                          "_tessary_cli\n"
                                          "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
                               .arg(Quoted(QStringLiteral(COMPLETION_SCRIPT)), quoted.join(' '))
                               .arg(words.size() - 1);
    QProcess bash;
    // Runs in the temporary folder so file-name completion sees only the names made in
    // initTestCase.
    bash.setWorkingDirectory(mDir.path());
    // --norc and --noprofile keep the user's startup files from adding completions or settings of
    // their own.
    bash.start("bash", {"--norc", "--noprofile", "-c", script});
    // A timeout or a nonzero exit only logs bash's error output; the caller's comparison then
    // fails on whatever was printed.
    if (!bash.waitForFinished(60000) || bash.exitCode() != 0)
        qWarning("bash: %s", bash.readAllStandardError().constData());
    // An empty COMPREPLY still makes printf print one empty line, which SkipEmptyParts drops, so
    // offering nothing gives an empty list.
    QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Sorting makes the order of COMPREPLY irrelevant to every comparison.
    offered.sort();
    return offered;
}

void TestCliCompletion::completes_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("offered");

    // The expected list for an empty word: every command plus help, sorted the same way Complete
    // sorts its result.
    QStringList all = CommandNames;
    all << "help";
    all.sort();
    QTest::newRow("the commands") << QStringList{"tessary-cli", ""} << all;
    QTest::newRow("the commands after the library")
        << QStringList{"tessary-cli", "--library", "lib.mdb", "s"} << QStringList{"search", "show"};
    QTest::newRow("the commands after -l")
        << QStringList{"tessary-cli", "-l", "lib.mdb", "c"} << QStringList{"change", "check", "create"};
    QTest::newRow("the options before a command")
        << QStringList{"tessary-cli", "--"} << QStringList{"--help", "--library", "--version"};
    QTest::newRow("a command's options") << QStringList{"tessary-cli", "search", "--j"}
                                         << QStringList{"--json", "--jsonl"};
    QTest::newRow("a command's options after the library")
        << QStringList{"tessary-cli", "--library", "lib.mdb", "import", "--r"}
        << QStringList{"--renumber", "--replace"};
    QTest::newRow("the library's file") << QStringList{"tessary-cli", "--library", "l"} << QStringList{"lib.mdb"};
    // Bash splits words at =, so --library=l reaches the completion as the three words --library,
    // = and l.
    QTest::newRow("the library's file after =")
        << QStringList{"tessary-cli", "--library", "=", "l"} << QStringList{"lib.mdb"};
    QTest::newRow("a text's file, a name with a space")
        << QStringList{"tessary-cli", "add", "--file", "my"} << QStringList{"my export.json"};
    QTest::newRow("what to import: files and folders")
        << QStringList{"tessary-cli", "import", ""} << QStringList{"lib.mdb", "my export.json", "pages"};
    QTest::newRow("where to export") << QStringList{"tessary-cli", "export", "--format", "folder", "p"}
                                     << QStringList{"pages"};
    QTest::newRow("the backups' folder: folders only")
        << QStringList{"tessary-cli", "backup", "--into", ""} << QStringList{"pages"};
    QTest::newRow("export's formats") << QStringList{"tessary-cli", "export", "--format", ""}
                                      << QStringList{"folder", "json"};
    QTest::newRow("import's formats") << QStringList{"tessary-cli", "import", "--format", "f"}
                                      << QStringList{"files", "folder"};
    // An empty expected list means the completion must offer nothing here, not fall back to file
    // names.
    QTest::newRow("no file for a number") << QStringList{"tessary-cli", "show", ""} << QStringList{};
    QTest::newRow("no file for a search term") << QStringList{"tessary-cli", "search", "--text", ""} << QStringList{};
    QTest::newRow("no file for a revision")
        << QStringList{"tessary-cli", "delete", "3", "--expect", ""} << QStringList{};
    QTest::newRow("help's command") << QStringList{"tessary-cli", "help", "e"} << QStringList{"edit", "export"};
    QTest::newRow("help takes one command") << QStringList{"tessary-cli", "help", "edit", ""} << QStringList{};
    QTest::newRow("no such command") << QStringList{"tessary-cli", "frobnicate", "--"} << QStringList{};
}

void TestCliCompletion::completes()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    QCOMPARE(Complete(words), offered);
}

void TestCliCompletion::optionsAreThoseOfEachHelp()
{
    // Every long option each command's own help lists, and nothing else.
    static const QRegularExpression option(QStringLiteral("^  (?:-\\w, )?(--[\\w-]+)"));
    // The pattern takes a help line indented by two spaces, skips an optional short option with
    // its comma, and captures the long option: a line "  -l, --library FILE" gives --library.
    for (const QString& command : CommandNames) {
        const CliResult help = RunCli({command, "--help"});
        QCOMPARE(help.exitCode, 0);
        QStringList listed;
        for (const QString& line : QString::fromUtf8(help.out).split('\n')) {
            const auto match = option.match(line);
            if (match.hasMatch())
                listed << match.captured(1);
        }
        listed.sort();
        // Every command's help must list --library; this also catches a help format the pattern no
        // longer matches, which would give an empty list.
        QVERIFY2(listed.contains("--library"), qPrintable(command));
        // Completing -- after the command must give exactly the listed options, so an option in a
        // help but not in the completion, or the reverse, fails here.
        QCOMPARE(Complete({"tessary-cli", command, "--"}), listed);
    }
}

QTEST_GUILESS_MAIN(TestCliCompletion)
#include "tst_clicompletion.moc"
