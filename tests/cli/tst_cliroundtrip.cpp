// Export and import give back every row byte for byte, through a file, a pipe and a folder.
#include "tests/cli/CliRunner.h"
#include "tests/cli/StoredFixture.h"
#include "tests/common/LibraryProbe.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class TestCliRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void roundTripIsByteIdentical_data();
    void roundTripIsByteIdentical();
    void jsonHoldsTextsAsText();
    void folderFilesHoldWhatShowWrites();
    void folderExportIsBroughtUpToDate();

private:
    // Made anew in init, which QTest runs before every test function and every data row, so each
    // case starts from its own empty folder and the previous case's files go away with the old
    // object.
    std::unique_ptr<QTemporaryDir> mDir;
    QString mSource;
    // Resolves a name inside the current temporary folder; usable only after init has created
    // mDir.
    QString Path(const QString& name) const { return mDir->filePath(name); }
};

void TestCliRoundTrip::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    mSource = Path(QStringLiteral("source.mdb"));
    // Every case starts from this library built from EveryKindOfText, and the cases below read its
    // templates back by number.
    MakeLibrary(mSource, EveryKindOfText());
}

void TestCliRoundTrip::roundTripIsByteIdentical_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("target"); // "-": standard output and input
    QTest::newRow("json file") << "json"
                               << "export.json";
    QTest::newRow("json through a pipe") << "json"
                                         << "-";
    QTest::newRow("folder") << "folder"
                            << "exported";
}

void TestCliRoundTrip::roundTripIsByteIdentical()
{
    QFETCH(QString, format);
    QFETCH(QString, target);
    // "-" is passed as it is, so the CLI uses standard output and input; any other target becomes
    // a path in the temporary folder.
    const QString where = target == "-" ? target : Path(target);
    const CliResult exported = RunCli({"--library", mSource, "export", "--format", format, where});
    QCOMPARE(exported.err, QByteArray());
    QCOMPARE(exported.exitCode, 0);
    // An export to a file or folder must keep standard output empty, because for "-" that output
    // is the very data fed to import.
    if (target != "-")
        QCOMPARE(exported.out, QByteArray());

    const QString copy = Path("copy.mdb");
    // The copy is created empty first, so the import adds every row instead of meeting rows
    // already there.
    QCOMPARE(RunCli({"--library", copy, "create"}).exitCode, 0);
    // The export's standard output is given as input; for file and folder targets it is empty and
    // the import reads from where instead.
    const CliResult imported = RunCli({"--library", copy, "import", "--format", format, where}, exported.out);
    QCOMPARE(imported.err, QByteArray());
    QCOMPARE(imported.exitCode, 0);
    // One "added " per imported row: with n rows in EveryKindOfText the output must hold exactly n
    // of them.
    QCOMPARE(imported.out.count("added "), qsizetype(EveryKindOfText().size()));

    // StoredRows gives each row as text in a fixed order, so index i names the same template in
    // both libraries.
    const QStringList source = StoredRows(mSource), copied = StoredRows(copy);
    QCOMPARE(copied.size(), source.size());
    // Checked one by one, each row cut to 200 characters in the message, so a failure names the
    // first differing row without flooding the log.
    for (qsizetype i = 0; i < source.size(); ++i)
        QVERIFY2(copied[i] == source[i],
                 qPrintable(QStringLiteral("row %1 differs: %2 instead of %3")
                                .arg(i)
                                .arg(copied[i].left(200), source[i].left(200))));

    // The copy exports to the same bytes: the export is a stable picture of the rows.
    if (format == "json") {
        // No --format is given here, so this holds only while json is what export writes by
        // default.
        const CliResult again = RunCli({"--library", copy, "export", "-"});
        // The first export's bytes come from its standard output for a pipe, or from the file it
        // wrote.
        const QByteArray first = target == "-" ? exported.out : probe::Bytes(where);
        QCOMPARE(again.out, first);
    }
}

void TestCliRoundTrip::jsonHoldsTextsAsText()
{
    const CliResult exported = RunCli({"--library", mSource, "export", "-"});
    QCOMPARE(exported.exitCode, 0);
    // Entries sit under "templates" in the top-level object; without that key the array is empty
    // and every lookup below fails.
    const QJsonArray entries = QJsonDocument::fromJson(exported.out).object().value("templates").toArray();
    // Keyed by template number; two entries with one number would leave only the later one here.
    QHash<int, QJsonObject> byNumber;
    for (const QJsonValue& e : entries)
        byNumber.insert(e.toObject().value("number").toInt(), e.toObject());

    // Texts that are text read as Tessary shows them: apostrophes in place, line ends kept.
    QCOMPARE(byNumber[4].value("description").toString(), QStringLiteral("Bob's page"));
    // The final line end is kept as part of the text.
    QCOMPARE(byNumber[4].value("template").toString(), QStringLiteral("<p>Bob's text, isn't it</p>\n"));
    QCOMPARE(byNumber[2].value("template").toString(), QStringLiteral("one\r\ntwo\r\n"));
    QCOMPARE(byNumber[8].value("description").toString(), QStringLiteral("Über Größe — 日本語 😀"));
    // A leading byte-order mark stays part of the text.
    QCOMPARE(byNumber[11].value("template").toString(), QStringLiteral("\uFEFF<p>bom</p>"));
    // What text cannot give back goes in base64, exactly the stored bytes.
    QCOMPARE(byNumber[7].value("template_stored_base64").toString().toLatin1(),
             QByteArray("<p>\xFF\xFE caf\xE9</p>").toBase64());
    // A template carried in base64 has no "template" key beside it, so import has one source for
    // its bytes.
    QVERIFY(!byNumber[7].contains("template"));
    // Row 9 is only flagged as a blob here; its bytes are checked by the round trip.
    QCOMPARE(byNumber[9].value("template_blob").toBool(), true);
    QCOMPARE(byNumber[10].value("template_stored_base64").toString().toLatin1(),
             QByteArray("<p>it's raw</p>").toBase64());
    QCOMPARE(byNumber[16].value("description_blob").toBool(), true);
    QCOMPARE(byNumber[14].contains("template_stored_base64"), true);
}

void TestCliRoundTrip::folderFilesHoldWhatShowWrites()
{
    const QString folder = Path("exported");
    QCOMPARE(RunCli({"--library", mSource, "export", "--format", "folder", folder}).exitCode, 0);
    // Expected names are index.json plus NUMBER.html for each row, such as 4.html for template 4;
    // compared as sets, so a missing or extra file fails whatever the order.
    QStringList expected{"index.json"};
    for (const StoredRow& row : EveryKindOfText())
        expected << QStringLiteral("%1.html").arg(row.number);
    const QStringList entries = probe::Entries(folder);
    QCOMPARE(QSet<QString>(entries.begin(), entries.end()), QSet<QString>(expected.begin(), expected.end()));
    // For each listed number, the file's bytes must equal what show prints for that template.
    for (int number : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15}) {
        const CliResult shown = RunCli({"--library", mSource, "show", QString::number(number)});
        QCOMPARE(shown.exitCode, 0);
        QCOMPARE(probe::Bytes(QDir(folder).filePath(QStringLiteral("%1.html").arg(number))), shown.out);
    }
    // The file holds the apostrophe as shown, not the stored marker.
    QCOMPARE(probe::Bytes(QDir(folder).filePath("4.html")), QByteArray("<p>Bob's text, isn't it</p>\n"));
    // One line per template in the index, for version control.
    const QByteArray index = probe::Bytes(QDir(folder).filePath("index.json"));
    // One line per template plus two more: with n templates the index holds n + 2 newline
    // characters, so two entries on one line, or one entry broken across lines, changes the count.
    QCOMPARE(index.count('\n'), qsizetype(EveryKindOfText().size() + 2));
    // Each entry is compact, with its keys in the order description, file, number.
    QVERIFY(index.contains("{\"description\":\"Bob's page\",\"file\":\"4.html\",\"number\":4}"));
}

void TestCliRoundTrip::folderExportIsBroughtUpToDate()
{
    const QString folder = Path("exported");
    // The folder exists before the first export and holds a file of its own, so export must work
    // into an existing folder.
    QVERIFY(QDir().mkdir(folder));
    probe::WriteBytes(QDir(folder).filePath("README.md"), "our notes\n");
    QCOMPARE(RunCli({"--library", mSource, "export", "--format", "folder", folder}).exitCode, 0);

    // Deleting 3 and changing 1 between the two exports checks that the second export removes and
    // rewrites files, not only adds them.
    QCOMPARE(RunCli({"--library", mSource, "delete", "3"}).exitCode, 0);
    // The new text comes on standard input through "--file -".
    QCOMPARE(RunCli({"--library", mSource, "change", "1", "--file", "-"}, "<p>New</p>").exitCode, 0);
    const CliResult again = RunCli({"--library", mSource, "export", "--format", "folder", folder});
    QCOMPARE(again.err, QByteArray());
    QCOMPARE(again.exitCode, 0);

    // The file of the deleted template is removed.
    QVERIFY(!QFile::exists(QDir(folder).filePath("3.html")));
    QCOMPARE(probe::Bytes(QDir(folder).filePath("1.html")), QByteArray("<p>New</p>"));
    // A file that export did not write survives both exports.
    QCOMPARE(probe::Bytes(QDir(folder).filePath("README.md")), QByteArray("our notes\n"));
    QVERIFY(!probe::Bytes(QDir(folder).filePath("index.json")).contains("\"3.html\""));

    // The folder still imports to exactly the library's rows.
    const QString copy = Path("copy.mdb");
    QCOMPARE(RunCli({"--library", copy, "create"}).exitCode, 0);
    QCOMPARE(RunCli({"--library", copy, "import", "--format", "folder", folder}).exitCode, 0);
    // The folder, README.md and all, imports to the same rows as the changed source.
    QCOMPARE(StoredRows(copy), StoredRows(mSource));
}

QTEST_GUILESS_MAIN(TestCliRoundTrip)
#include "tst_cliroundtrip.moc"
