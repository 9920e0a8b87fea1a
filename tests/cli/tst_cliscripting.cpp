// tessary-cli in scripts: the search in the texts finds what the window's does; JSON lines carry the very
// objects of --json; several templates are deleted together or not at all; and every command's help names
// its own arguments.
#include "tests/cli/CliRunner.h"
#include "tests/cli/StoredFixture.h"
#include "tests/common/LibraryProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class TestCliScripting : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void searchInTexts_data();
    void searchInTexts();
    void jsonLinesHoldTheObjectsOfJson_data();
    void jsonLinesHoldTheObjectsOfJson();
    void deleteSeveralAllOrNothing_data();
    void deleteSeveralAllOrNothing();
    void helpNamesTheArguments_data();
    void helpNamesTheArguments();

private:
    std::unique_ptr<QTemporaryDir> mDir;
    QString mLibrary;
};

namespace {

// Six rows to search; row 5's QByteArray is given its length, 18, so the bytes after its embedded
// NUL are kept instead of ending there.
const std::vector<StoredRow> Rows = {
    {1, "Welcome", "<p>Hello and welcome</p>"},
    {2, "Bob%.#.%s offer", "<p>Bob%.#.%s SPRING offer</p>\r\n"},
    {3, "Menu", "<p>Caf\xC3\xA9 cr\xC3\xA8me</p>"},
    {4, "Old page", "<p>Caf\xE9 100%</p>"}, // bytes that are not UTF-8, as a foreign program left them
    {5, "Binary", QByteArray("<p>spring\0data</p>", 18), false, true},
    {6, "Footer", "<p>unsubscribe_here</p>"},
};

// Reads the leading number of each non-empty line of list-style output, up to the first tab:
// "3\tMenu\n2\tBob's offer\n" gives {3, 2}; a line that does not start with a number gives 0.
QList<qint64> NumbersIn(const QByteArray& listed)
{
    QList<qint64> numbers;
    for (const QByteArray& line : listed.split('\n'))
        if (!line.isEmpty())
            numbers << line.split('\t').front().toLongLong();
    return numbers;
}

} // namespace

void TestCliScripting::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    mLibrary = mDir->filePath("lib.mdb");
    MakeLibrary(mLibrary, Rows);
}

void TestCliScripting::searchInTexts_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QList<qint64>>("found");

    // Case is ignored: SPRING in row 2 and spring before the NUL in row 5 are both found.
    QTest::newRow("any case") << "spring" << QList<qint64>{2, 5};
    // Row 2 stores the apostrophe as a marker; the term uses the apostrophe the window shows.
    QTest::newRow("an apostrophe as the window shows it") << "bob's spring" << QList<qint64>{2};
    // Case folding has to reach É and È, not only ASCII letters.
    QTest::newRow("beyond ASCII, any case") << "CAFÉ CRÈME" << QList<qint64>{3};
    // The foreign byte is shown as a replacement character: café is not there, caf and the rest are.
    QTest::newRow("not UTF-8: as shown") << "caf%100" << QList<qint64>{4};
    QTest::newRow("not UTF-8: no café") << "café 100" << QList<qint64>{};
    // _ stands for exactly one character, here the H of Hello.
    QTest::newRow("wildcards") << "<p>_ello" << QList<qint64>{1};
    // The underscore also matches itself, so a term with a literal underscore still finds its row.
    QTest::newRow("an underscore is any one character") << "unsubscribe_here" << QList<qint64>{6};
    // The CRLF at the end of row 2's text is searched as part of that text.
    QTest::newRow("the line end") << "offer</p>\r\n" << QList<qint64>{2};
    QTest::newRow("none") << "autumn" << QList<qint64>{};
}

void TestCliScripting::searchInTexts()
{
    QFETCH(QString, term);
    QFETCH(QList<qint64>, found);
    // Hashing the file before and after shows that a search writes nothing to the library.
    const QByteArray before = FileHash(mLibrary);
    const CliResult plain = RunCli({"--library", mLibrary, "search", "--text", term});
    QCOMPARE(plain.err, QByteArray());
    QCOMPARE(plain.exitCode, 0);
    // Compared as lists, so the order of the lines counts as well as which numbers appear.
    QCOMPARE(NumbersIn(plain.out), found);
    // Each line as list writes it.
    const QByteArray listed = RunCli({"--library", mLibrary, "list"}).out;
    // Every search line must also appear, whole and ending in a newline, in list's output; the
    // empty piece after the last newline is skipped.
    for (const QByteArray& line : plain.out.split('\n'))
        QVERIFY2(listed.contains(line + '\n') || line.isEmpty(), line.constData());

    const CliResult json = RunCli({"--library", mLibrary, "search", "--text", term, "--json"});
    QCOMPARE(json.exitCode, 0);
    QList<qint64> numbers;
    for (const QJsonValue& entry : QJsonDocument::fromJson(json.out).array())
        numbers << entry.toObject().value("number").toInteger();
    // The --json form must give the same numbers in the same order as the plain form.
    QCOMPARE(numbers, found);
    QCOMPARE(FileHash(mLibrary), before);
}

void TestCliScripting::jsonLinesHoldTheObjectsOfJson_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("list") << QStringList{"list"};
    QTest::newRow("search by description") << QStringList{"search", "--description", "e"};
    QTest::newRow("search by number") << QStringList{"search", "--number", "4"};
    QTest::newRow("search in texts") << QStringList{"search", "--text", "<p>"};
    // A search finding nothing must give an empty --jsonl output and an empty --json array, which
    // compare as zero lines.
    QTest::newRow("search finding none") << QStringList{"search", "--text", "autumn"};
}

void TestCliScripting::jsonLinesHoldTheObjectsOfJson()
{
    QFETCH(QStringList, command);
    const CliResult json = RunCli(QStringList{"--library", mLibrary} + command + QStringList{"--json"});
    const CliResult lines = RunCli(QStringList{"--library", mLibrary} + command + QStringList{"--jsonl"});
    QCOMPARE(json.exitCode, 0);
    QCOMPARE(lines.exitCode, 0);
    QCOMPARE(lines.err, QByteArray());
    const QJsonArray objects = QJsonDocument::fromJson(json.out).array();
    // Each line one whole object, nothing else; and only lines.
    QVERIFY(lines.out.isEmpty() || lines.out.endsWith('\n'));
    QList<QByteArray> each = lines.out.split('\n');
    // split leaves an empty piece after the final newline; dropping it leaves one piece per
    // object, and empty output's single empty piece becomes zero pieces.
    each.removeLast();
    QCOMPARE(each.size(), objects.size());
    for (qsizetype i = 0; i < each.size(); ++i) {
        QJsonParseError error{};
        const QJsonDocument line = QJsonDocument::fromJson(each[i], &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Each line must parse to the same object, at the same position, as the --json array
        // holds.
        QCOMPARE(line.object(), objects[i].toObject());
        // The very bytes --json gives for that object.
        QVERIFY(json.out.contains(each[i]));
    }
}

void TestCliScripting::deleteSeveralAllOrNothing_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<bool>("expect"); // each with its revision, read before
    QTest::addColumn<QString>("meanwhile"); // another program's statement after the revisions were read
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<qint64>>("left");

    // Without --expect the given numbers are deleted outright.
    QTest::newRow("three at once") << QStringList{"1", "4", "5"} << false << QString() << 0 << QString()
                                   << QList<qint64>{2, 3, 6};
    // The numbers in another order, each paired with its own revision.
    QTest::newRow("three, each as read") << QStringList{"5", "1", "4"} << true << QString() << 0 << QString()
                                         << QList<qint64>{2, 3, 6};
    // Changing 4 after its revision was read must fail the whole command, so 1 and 5 stay too.
    QTest::newRow("one changed meanwhile keeps all")
        << QStringList{"1", "4", "5"} << true << "UPDATE Kovell SET Template = 'new' WHERE Template_Number = 4" << 1
        << "another program changed template number 4 since revision" << QList<qint64>{1, 2, 3, 4, 5, 6};
    // Here 5 is missing from what is left because the other program's statement deleted it, not
    // the CLI.
    QTest::newRow("one deleted meanwhile keeps all")
        << QStringList{"1", "4", "5"} << true << "DELETE FROM Kovell WHERE Template_Number = 5" << 1
        << "there is no template number 5 any more" << QList<qint64>{1, 2, 3, 4, 6};
    // A number that never existed stops the delete of 1 as well.
    QTest::newRow("one missing keeps all") << QStringList{"1", "7"} << false << QString() << 1
                                           << "there is no template number 7" << QList<qint64>{1, 2, 3, 4, 5, 6};
}

void TestCliScripting::deleteSeveralAllOrNothing()
{
    QFETCH(QStringList, numbers);
    QFETCH(bool, expect);
    QFETCH(QString, meanwhile);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QList<qint64>, left);

    QStringList command{"--library", mLibrary, "delete"};
    command += numbers;
    if (expect) {
        QHash<qint64, QString> revisions;
        // The piece after the final newline is empty and parses to an empty object, which adds an
        // entry for 0 with an empty revision that no number here asks for.
        const QList<QByteArray> lines = RunCli({"--library", mLibrary, "list", "--jsonl"}).out.split('\n');
        for (const QByteArray& line : lines) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            revisions.insert(object.value("number").toInteger(), object.value("revision").toString());
        }
        for (const QString& number : numbers)
            command << "--expect" << revisions.value(number.toLongLong());
    }
    if (!meanwhile.isEmpty())
        probe::ExecInSqlite3(mLibrary, meanwhile);
    // Hashed after the other program's statement, so a failing delete is shown to leave the file
    // exactly as that statement left it.
    const QByteArray before = FileHash(mLibrary);
    const CliResult deleted = RunCli(command);
    QCOMPARE(deleted.exitCode, exitCode);
    // An empty message is contained in any text, so rows that succeed check nothing here.
    QVERIFY2(QString::fromUtf8(deleted.err).contains(message), deleted.err.constData());
    QCOMPARE(NumbersIn(RunCli({"--library", mLibrary, "list"}).out), left);
    // Only failing runs compare the hash, since a successful delete changes the file.
    if (exitCode != 0)
        QCOMPARE(FileHash(mLibrary), before);
}

void TestCliScripting::helpNamesTheArguments_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("usage"); // the usage line after "Usage: tessary-cli [options] "
    QTest::addColumn<QString>("argument"); // the start of the Arguments section's line; empty: no section

    QTest::newRow("list") << "list"
                          << "list" << QString();
    QTest::newRow("show") << "show"
                          << "show NUMBER..."
                          << "NUMBER ";
    QTest::newRow("change") << "change"
                            << "change NUMBER"
                            << "NUMBER ";
    QTest::newRow("edit") << "edit"
                          << "edit NUMBER"
                          << "NUMBER ";
    QTest::newRow("delete") << "delete"
                            << "delete NUMBER..."
                            << "NUMBER ";
    QTest::newRow("export") << "export"
                            << "export TARGET"
                            << "TARGET ";
    QTest::newRow("import") << "import"
                            << "import SOURCE"
                            << "SOURCE ";
    QTest::newRow("backup") << "backup"
                            << "backup [DEST]"
                            << "DEST ";
}

void TestCliScripting::helpNamesTheArguments()
{
    QFETCH(QString, command);
    QFETCH(QString, usage);
    QFETCH(QString, argument);
    // Help is asked three ways: after the command, through help, and with a library given; each
    // must print the same checks' worth of text.
    for (const QStringList& asked : {QStringList{command, "--help"}, QStringList{"help", command},
                                     QStringList{"--library", mLibrary, command, "--help"}}) {
        const CliResult help = RunCli(asked);
        QCOMPARE(help.exitCode, 0);
        const QString text = QString::fromUtf8(help.out);
        // The first line is exactly the usage, such as "Usage: tessary-cli [options] show
        // NUMBER...".
        QCOMPARE(text.section('\n', 0, 0), "Usage: tessary-cli [options] " + usage);
        // Everything after the Arguments heading; empty when there is no such heading.
        const QString arguments = text.section("\nArguments:\n", 1);
        if (argument.isEmpty()) {
            // A command without arguments, such as list, must print no Arguments heading at all.
            QVERIFY2(!text.contains("Arguments:"), qPrintable(text));
            continue;
        }
        QVERIFY2(arguments.trimmed().startsWith(argument), qPrintable(arguments));
        // Named once, by what it is, never as the command's own word.
        QCOMPARE(arguments.split('\n', Qt::SkipEmptyParts).front().trimmed().section(' ', 0, 0), argument.trimmed());
        // The command followed by a space, as in "show ", must not appear anywhere in the section.
        QVERIFY2(!arguments.contains(command + " "), qPrintable(arguments));
    }
}

QTEST_GUILESS_MAIN(TestCliScripting)
#include "tst_cliscripting.moc"
