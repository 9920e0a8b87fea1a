// history, deleted, restore and purge as a user or a script runs them.
#include "tests/cli/CliRunner.h"
#include "tests/cli/StoredFixture.h"
#include "tests/common/LibraryProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/Database.h>

namespace {

// The second seed's description and text hold % and # sequences, and its text ends in CR LF, so
// the output must pass them through unchanged.
const std::vector<StoredRow> Seeds = {
    {1, "Alpha page", "<p>a</p>"},
    {2, "Bob%.#.%s page", "<p>Bob%.#.%s text</p>\r\n"},
};

// Malformed output gives only a warning and an empty array, so the caller's size check is what
// fails.
QJsonArray JsonList(const QByteArray& out)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        qWarning("no JSON list: %s", out.constData());
    return doc.array();
}

// Number, description and text of the template with the number, as stored, without the UID.
QString Cells(const QString& library, int number)
{
    // StoredRows lines begin with the number cell as "integer N ". Anything but exactly one match
    // comes back as "(k rows)", e.g. "(0 rows)" after a delete.
    const QStringList rows = StoredRows(library).filter(QRegularExpression(QStringLiteral("^integer %1 ").arg(number)));
    return rows.size() == 1 ? rows.front() : QStringLiteral("(%1 rows)").arg(rows.size());
}

// Everything after the number cell, so versions can be compared across a renumbering.
QString Texts(const QString& cells) { return cells.section(QLatin1String(" | "), 1); }

} // namespace

class TestCliHistory : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void everyVersionComesBackByteForByte_data();
    void everyVersionComesBackByteForByte();
    void historyListsNewestFirst();
    void refusals_data();
    void refusals();
    void deletedTemplateByNumberOrVersion();
    void purgeRemovesWhatIsOld();

private:
    // Every call names the test's library and runs in the test's folder.
    CliResult Cli(QStringList arguments, const QByteArray& input = {})
    {
        return RunCli(QStringList{"--library", mLibrary} + arguments, input, mDir->path());
    }
    std::unique_ptr<QTemporaryDir> mDir;
    QString mLibrary;
};

void TestCliHistory::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    mLibrary = mDir->filePath("lib.mdb");
    MakeLibrary(mLibrary, Seeds);
}

void TestCliHistory::everyVersionComesBackByteForByte_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("blob");
    // Whether the row is a blob or not, and what its bytes are, decide which of the two keys
    // carries the text.
    QTest::addColumn<QString>("jsonKey"); // how the first version's text comes in JSON
    QTest::newRow("blob") << QByteArray("Blob") << QByteArray("\x00\x01\xFF text", 8) << true
                          << "template_stored_base64";
    QTest::newRow("CR LF and NUL") << QByteArray("Line ends") << QByteArray("one\r\ntwo\0three\r", 15) << false
                                   << "template";
    QTest::newRow("apostrophes") << QByteArray("Bob%.#.%s page") << QByteArray("<p>Bob%.#.%s, and it's raw</p>")
                                 << false << "template_stored_base64";
    QTest::newRow("marker only") << QByteArray("Bob%.#.%s") << QByteArray("<p>Bob%.#.%s</p>") << false << "template";
    QTest::newRow("not UTF-8") << QByteArray("Caf\xE9") << QByteArray("<p>\xFF caf\xE9</p>") << false
                               << "template_stored_base64";
}

void TestCliHistory::everyVersionComesBackByteForByte()
{
    QFETCH(QByteArray, description);
    QFETCH(QByteArray, text);
    QFETCH(bool, blob);
    QFETCH(QString, jsonKey);
    // Written straight into the library, as another program would, rather than through
    // tessary-cli.
    InsertRows(mLibrary, {{5, description, text, false, blob}});
    // states holds the row after each step; states[2] is the row just before the delete.
    QStringList states{Cells(mLibrary, 5)};
    // Changed twice, the second time renumbered, then deleted.
    QCOMPARE(Cli({"change", "5", "--file", "-"}, "It's\r\nsecond\n").exitCode, 0);
    states << Cells(mLibrary, 5);
    QCOMPARE(Cli({"change", "5", "--number", "6", "--description", "Third's"}).exitCode, 0);
    states << Cells(mLibrary, 6);
    QCOMPARE(Cli({"delete", "6"}).exitCode, 0);
    QCOMPARE(Cells(mLibrary, 6), QStringLiteral("(0 rows)"));

    const QJsonArray deleted = JsonList(Cli({"deleted", "--json"}).out);
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted[0].toObject().value("number").toInt(), 6);
    QCOMPARE(deleted[0].toObject().value("was").toString(), QStringLiteral("deleted"));
    QCOMPARE(deleted[0].toObject().value("program").toString(), QStringLiteral("tessary-cli"));
    const CliResult back = Cli({"restore", "6"});
    QCOMPARE(back.exitCode, 0);
    QCOMPARE(back.out, QByteArray("6\n"));
    // Restoring without --version brings back the deleted row exactly as it was.
    QCOMPARE(Cells(mLibrary, 6), states[2]);

    const QJsonArray versions = JsonList(Cli({"history", "6", "--json"}).out);
    // Newest first: versions[i] holds states[2 - i], the state each change or the delete replaced.
    QCOMPARE(versions.size(), 3);
    // The oldest is the row as another program left it, in the export's form.
    const QJsonObject first = versions[2].toObject();
    QVERIFY2(first.contains(jsonKey), QJsonDocument(first).toJson().constData());
    QCOMPARE(first.value("template_blob").toBool(), blob);
    // Decoding checks the oldest text byte for byte where it is in base64.
    if (jsonKey == "template_stored_base64")
        QCOMPARE(QByteArray::fromBase64(first.value(jsonKey).toString().toLatin1()), text);
    // Restoring oldest to newest. Texts leaves out the number cell, because states 0 and 1 had
    // number 5 while a restored version keeps 6.
    for (int i : {2, 1, 0}) {
        const QString id = QString::number(versions[i].toObject().value("version").toInteger());
        const CliResult restored = Cli({"restore", "6", "--version", id});
        QVERIFY2(restored.exitCode == 0, restored.err.constData());
        QCOMPARE(Texts(Cells(mLibrary, 6)), Texts(states[2 - i]));
    }
}

void TestCliHistory::historyListsNewestFirst()
{
    // Two changes make two versions. Both held number 1, since the renumbering to 7 replaced a row
    // still numbered 1.
    QCOMPARE(Cli({"change", "1", "--description", "Alpha's"}).exitCode, 0);
    QCOMPARE(Cli({"change", "1", "--number", "7"}).exitCode, 0);
    const CliResult lines = Cli({"history", "7"});
    QCOMPARE(lines.exitCode, 0);
    const QStringList got = QString::fromUtf8(lines.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(got.size(), 2);
    const QRegularExpression line(
        QStringLiteral("^(\\d+)\\t\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\ttessary-cli\\tchanged\\t1\\t(.*)$"));
    const auto newest = line.match(got[0]), oldest = line.match(got[1]);
    QVERIFY2(newest.hasMatch() && oldest.hasMatch(), qPrintable(got.join('|')));
    QCOMPARE(newest.captured(2), QStringLiteral("Alpha's"));
    QCOMPARE(oldest.captured(2), QStringLiteral("Alpha page"));
    // A newer version has a larger id.
    QVERIFY(newest.captured(1).toLongLong() > oldest.captured(1).toLongLong());
    // JSON lines: the same versions, one object a line.
    const QList<QByteArray> objects = Cli({"history", "7", "--jsonl"}).out.split('\n');
    // Two objects and the empty element after the final newline.
    QCOMPARE(objects.size(), 3);
    QVERIFY(objects[2].isEmpty());
    QCOMPARE(QJsonDocument::fromJson(objects[0]).object().value("version").toInteger(),
             newest.captured(1).toLongLong());
    // The oldest version keeps the seed text.
    QCOMPARE(QJsonDocument::fromJson(objects[1]).object().value("template").toString(), QStringLiteral("<p>a</p>"));
    // A template without versions: nothing on standard output, and it says so.
    const CliResult none = Cli({"history", "2"});
    QCOMPARE(none.exitCode, 0);
    QVERIFY(none.out.isEmpty());
    QVERIFY2(none.err.contains("no earlier versions"), none.err.constData());
    // In JSON, no versions is an empty list, not nothing.
    QCOMPARE(Cli({"history", "2", "--json"}).out, QByteArray("[]\n"));
}

void TestCliHistory::refusals_data()
{
    // ID and REV are replaced in refusals before the run, only where an argument is exactly that
    // word.
    QTest::addColumn<QStringList>("arguments"); // ID: a version of template 1; REV: template 1's revision read first
    QTest::addColumn<QString>("before"); // what another program does first
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    QTest::newRow("no version for a template in the library")
        << QStringList{"restore", "1"} << "" << 1 << "it is in the library. Give the version";
    QTest::newRow("a version of another template")
        << QStringList{"restore", "2", "--version", "ID"} << "" << 1 << "it is a version of another template";
    QTest::newRow("a version not kept") << QStringList{"restore", "1", "--version", "999"} << "" << 1
                                        << "the history no longer keeps it";
    QTest::newRow("a version that is no id")
        << QStringList{"restore", "1", "--version", "x"} << "" << 1 << "is not a version's id";
    QTest::newRow("a new number for a template in the library")
        << QStringList{"restore", "1", "--version", "ID", "--number", "9"} << "" << 1
        << "a restored version keeps its number";
    QTest::newRow("no deleted template had the number")
        << QStringList{"restore", "8"} << "" << 1 << "no deleted template had that number";
    QTest::newRow("changed since its revision was read")
        << QStringList{"restore", "1", "--version", "ID", "--expect", "REV"}
        << "UPDATE Kovell SET Template = Template || ' ' WHERE Template_Number = 1" << 1
        << "another program changed template number 1 since revision";
    QTest::newRow("history: both forms") << QStringList{"history", "1", "--json", "--jsonl"} << "" << 2
                                         << "give --json or --jsonl, not both";
    QTest::newRow("history: no such template")
        << QStringList{"history", "8"} << "" << 1 << "there is no template number 8";
    QTest::newRow("purge: no number of days")
        << QStringList{"purge", "--older-than", "-1"} << "" << 2 << "--older-than needs a whole number of days";
}

void TestCliHistory::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, before);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    // The change gives template 1 one version, whose id fills ID; the revision read afterwards
    // fills REV.
    QCOMPARE(Cli({"change", "1", "--description", "Alpha's"}).exitCode, 0);
    const QString id =
        QString::number(JsonList(Cli({"history", "1", "--json"}).out)[0].toObject().value("version").toInteger());
    const QString revision =
        QJsonDocument::fromJson(Cli({"show", "1", "--json"}).out).object().value("revision").toString();
    arguments.replaceInStrings(QRegularExpression("^ID$"), id);
    arguments.replaceInStrings(QRegularExpression("^REV$"), revision);
    // The statement runs after the revision was read, so the --expect row sees a change made since
    // then.
    if (!before.isEmpty())
        probe::Exec(mLibrary, {before});
    // The hash is taken after any statement, so only the refused command itself is checked for
    // leaving the file alone.
    const QByteArray hash = FileHash(mLibrary);
    const CliResult result = Cli(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.contains(err.toUtf8()), result.err.constData());
    // Each refusal is a single line of error text.
    QCOMPARE(result.err.count('\n'), 1);
    QCOMPARE(FileHash(mLibrary), hash);
}

void TestCliHistory::deletedTemplateByNumberOrVersion()
{
    // Two templates had the number 2 and were deleted; a third has the number 3.
    QCOMPARE(Cli({"delete", "2"}).exitCode, 0);
    QCOMPARE(Cli({"add", "--number", "2", "--description", "Second two", "--file", "-"}, "<p>2b</p>").exitCode, 0);
    QCOMPARE(Cli({"delete", "2"}).exitCode, 0);
    QCOMPARE(Cli({"add", "--number", "3", "--description", "Three", "--file", "-"}, "<p>3</p>").exitCode, 0);
    const QJsonArray deleted = JsonList(Cli({"deleted", "--json"}).out);
    QCOMPARE(deleted.size(), 2);
    // Newest first: the template deleted second comes first, and the older one, from Seeds[1], is
    // at index 1.
    QCOMPARE(deleted[0].toObject().value("description").toString(), QStringLiteral("Second two"));
    const QString older = QString::number(deleted[1].toObject().value("version").toInteger());

    // A number taken is refused; the one asked for, or the version named, comes back.
    const CliResult taken = Cli({"restore", "2", "--version", older, "--number", "3"});
    QCOMPARE(taken.exitCode, 1);
    QVERIFY2(taken.err.contains("another template has the number 3 now"), taken.err.constData());
    const CliResult moved = Cli({"restore", "2", "--version", older, "--number", "9"});
    QCOMPARE(moved.exitCode, 0);
    QCOMPARE(moved.out, QByteArray("9\n"));
    // Cells shows text cells as upper-case hex, so the restored row must hold Seeds[1]'s bytes
    // exactly.
    QCOMPARE(Cells(mLibrary, 9),
             QStringLiteral("integer 9 | text %1 | text %2")
                 .arg(QString::fromLatin1(QByteArray(Seeds[1].description).toHex().toUpper()),
                      QString::fromLatin1(QByteArray(Seeds[1].text).toHex().toUpper())));
    // The most recently deleted is the one without --version.
    QCOMPARE(Cli({"restore", "2"}).out, QByteArray("2\n"));
    QVERIFY(Cells(mLibrary, 2).contains(QByteArray("Second two").toHex().toUpper()));
    // Both deleted templates are back, so none remain.
    QCOMPARE(JsonList(Cli({"deleted", "--json"}).out).size(), 0);
}

void TestCliHistory::purgeRemovesWhatIsOld()
{
    // Nothing to purge in a library without history: the file stays as it is.
    const QByteArray untouched = FileHash(mLibrary);
    const CliResult nothing = Cli({"purge"});
    QCOMPARE(nothing.exitCode, 0);
    QCOMPARE(FileHash(mLibrary), untouched);
    // With nothing to remove, the file's hash stays the same and the counts are both 0.
    QCOMPARE(QString::fromUtf8(nothing.out),
             QStringLiteral("Removed 0 earlier versions and 0 deleted templates from the history of the library "
                            "%1.\n")
                 .arg(mLibrary));

    // These changes give template 1 versions 1, 2 and 3; the delete of template 2 makes version 4.
    for (const char* text : {"one", "two", "three"})
        QCOMPARE(Cli({"change", "1", "--file", "-"}, text).exitCode, 0);
    QCOMPARE(Cli({"delete", "2"}).exitCode, 0);
    // Two versions of template 1 and the deleted template are 40 days old.
    probe::Exec(mLibrary,
                {"UPDATE Tessary_History SET Replaced_At = strftime('%Y-%m-%dT%H:%M:%fZ', 'now', "
                 "'-40 days') WHERE Version IN (1, 2, 4)"});
    // 40 days is not older than 50, so nothing goes.
    const CliResult young = Cli({"purge", "--older-than", "50"});
    QVERIFY2(young.out.startsWith("Removed 0 earlier versions and 0 deleted templates"), young.out.constData());
    const CliResult old = Cli({"purge", "--older-than", "30"});
    QCOMPARE(old.exitCode, 0);
    // Versions 1 and 2 and the deleted template go. "template" is singular for a count of one.
    QVERIFY2(old.out.startsWith("Removed 2 earlier versions and 1 deleted template from"), old.out.constData());
    // Only version 3 of template 1 remains.
    QCOMPARE(JsonList(Cli({"history", "1", "--json"}).out).size(), 1);
    QCOMPARE(JsonList(Cli({"deleted", "--json"}).out).size(), 0);
    // After the removals the library file must still pass SQLite's integrity check.
    QCOMPARE(probe::IntegrityCheck(mLibrary), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TestCliHistory)
#include "tst_clihistory.moc"
