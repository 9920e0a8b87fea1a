// check: every problem named, exit code 0 only for a sound library, and the file never changed.
#include "tests/cli/CliRunner.h"
#include "tests/cli/StoredFixture.h"
#include "tests/common/LibraryProbe.h"

#include <QTemporaryDir>
#include <QTest>

// Each row gets its own library of two templates, altered by SQL statements, and runs the check
// command on it.
class TestCliCheck : public QObject
{
    Q_OBJECT
private slots:
    void findings_data();
    void findings();
    void damagedFile();
};

void TestCliCheck::findings_data()
{
    QTest::addColumn<QStringList>("statements"); // run on a library holding templates 1 and 2
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines"); // parts of the findings on standard output, in order

    // A sound library exits with 0 and writes nothing to standard error.
    QTest::newRow("sound") << QStringList{} << 0 << QStringList{"is sound."};
    // A description cast from a byte that is not UTF-8 and a blob template still count as sound.
    QTest::newRow("sound with a foreign text")
        << QStringList{"INSERT INTO Kovell (Template_Number, Description, Template) VALUES (3, CAST(X'FF' AS TEXT), X'00')"}
        << 0 << QStringList{"is sound."};
    // Kovell is rebuilt with untyped columns and every row copied with its UID before one
    // description is set to NULL.
    QTest::newRow("no description")
        << QStringList{"CREATE TABLE K2 (UID INTEGER PRIMARY KEY, Template_Number, Description, Template)",
                       "INSERT INTO K2 SELECT * FROM Kovell", "DROP TABLE Kovell", "ALTER TABLE K2 RENAME TO Kovell",
                       "UPDATE Kovell SET Description = NULL WHERE UID = 2"}
        << 1 << QStringList{"The row with UID 2 has no Description, so Tessary cannot read it."};
    QTest::newRow("number as text")
        << QStringList{"UPDATE Kovell SET Template_Number = 'seven' WHERE UID = 1"} << 1
        << QStringList{
               "The row with UID 1 holds text \"seven\" in the column Template_Number, which is not a whole number"};
    // 4294967296 is 2^32, beyond any 32-bit value, signed or not.
    QTest::newRow("number beyond 32 bits")
        << QStringList{"UPDATE Kovell SET Template_Number = 4294967296 WHERE UID = 2"} << 1
        << QStringList{"The row with UID 2 holds 4294967296 in the column Template_Number, beyond the 32-bit range"};
    // Two more rows take number 2, so the count is 3 and the UIDs listed are the seed's 2 and the
    // new 3 and 4.
    QTest::newRow("shared number")
        << QStringList{"INSERT INTO Kovell (Template_Number, Description, Template) VALUES (2, 'again', 'x')",
                       "INSERT INTO Kovell (Template_Number, Description, Template) VALUES (2, 'and again', 'x')"}
        << 1 << QStringList{"3 templates have the number 2 (UIDs 2, 3, 4); a number must be unique."};
    QTest::newRow("no table") << QStringList{"DROP TABLE Kovell"} << 1
                              << QStringList{"The file is no template library: it has no table Kovell"};
    QTest::newRow("a missing column")
        << QStringList{"ALTER TABLE Kovell DROP COLUMN Template"} << 1
        << QStringList{"The file is no template library: its table Kovell has no column Template."};
    // Without INTEGER PRIMARY KEY, UID is a plain column; copying row 1 a second time gives two
    // rows with UID 1 and number 1, so one change yields three findings.
    QTest::newRow("UID without numbering")
        << QStringList{"CREATE TABLE K2 (UID INTEGER, Template_Number INTEGER, Description TEXT, Template TEXT)",
                       "INSERT INTO K2 SELECT * FROM Kovell", "INSERT INTO K2 SELECT * FROM Kovell WHERE UID = 1",
                       "DROP TABLE Kovell", "ALTER TABLE K2 RENAME TO Kovell"}
        << 1
        << QStringList{
               "Tessary can read the library but not add to it: its table Kovell does not give a new template a UID of its own",
               "2 rows have the UID 1, so Tessary cannot tell them apart.",
               "2 templates have the number 1 (UIDs 1, 1)"};
}

void TestCliCheck::findings()
{
    QFETCH(QStringList, statements);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString library = dir.filePath("lib.mdb");
    MakeLibrary(library, {{1, "One", "<p>1</p>"}, {2, "Two", "<p>2</p>"}});
    probe::Exec(library, statements);
    const QByteArray before = FileHash(library);

    const CliResult result = RunCli({"--library", library, "check"});
    QCOMPARE(result.exitCode, exitCode);
    const QString out = QString::fromUtf8(result.out);
    // Each part is searched for at or after the place where the one before it was found, so their
    // order on standard output is checked as well.
    qsizetype at = 0;
    for (const QString& line : lines) {
        at = out.indexOf(line, at);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("%1 not in:\n%2").arg(line, out)));
    }
    // A failure adds exactly one line on standard error beside the findings on standard output.
    if (exitCode == 0)
        QCOMPARE(result.err, QByteArray());
    else
        QVERIFY2(result.err.contains("is not sound: ") && result.err.count('\n') == 1, result.err.constData());
    // The hash taken before the run shows the check wrote nothing to the file.
    QCOMPARE(FileHash(library), before);
}

void TestCliCheck::damagedFile()
{
    QTemporaryDir dir;
    const QString library = dir.filePath("lib.mdb");
    std::vector<StoredRow> rows;
    // 200 templates of 2000 bytes each make a file of about 400 KB, so the 4096 bytes overwritten
    // from its middle lie well inside it.
    for (int i = 1; i <= 200; ++i)
        rows.push_back({i, "Template " + QByteArray::number(i), QByteArray(2000, char('a' + i % 26))});
    MakeLibrary(library, rows);
    // Overwrite the middle of the file, as a failing disk might.
    QByteArray bytes = probe::Bytes(library);
    // 4096 bytes from the middle of the file are set to one constant byte.
    for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 4096; ++i)
        bytes[i] = char(0x5A);
    probe::WriteBytes(library, bytes);
    const QByteArray before = FileHash(library);

    const CliResult result = RunCli({"--library", library, "check"});
    QCOMPARE(result.exitCode, 1);
    // Either wording is accepted on standard output.
    QVERIFY2(result.out.contains("The engine's integrity check: ") || result.out.contains("damaged"),
             result.out.constData());
    QCOMPARE(FileHash(library), before);
}

QTEST_GUILESS_MAIN(TestCliCheck)
#include "tst_clicheck.moc"
