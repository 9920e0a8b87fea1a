// The program's folder as the file system names it: used exactly, or refused with its name shown.
#include "store/Failure.h"
#include "store/ProgramDirectory.h"

#include <QFileInfo>
#include <QTest>

class TestProgramDirectory : public QObject
{
    Q_OBJECT
private slots:
    void folderOfTheProgramFile_data();
    void folderOfTheProgramFile();
    void theRunningProgramsFolder();
};

void TestProgramDirectory::folderOfTheProgramFile_data()
{
    QTest::addColumn<QByteArray>("programFile"); // as /proc/self/exe gives it
    QTest::addColumn<QString>("folder"); // empty: refused
    QTest::addColumn<QString>("shown"); // the folder as the refusal names it

    // In the valid cases the folder is the path with its last component removed.
    QTest::newRow("plain") << QByteArray("/opt/tessary/Tessary") << "/opt/tessary" << QString();
    QTest::newRow("spaces, & and $") << QByteArray("/home/a/My Files & $igns/Tessary") << "/home/a/My Files & $igns"
                                     << QString();
    QTest::newRow("UTF-8") << QByteArray("/home/j\xC3\xBCrgen/\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80/Tessary")
                           << QString::fromUtf8("/home/j\xC3\xBCrgen/\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80")
                           << QString();
    // A program directly at the root has "/" as its folder, not an empty string.
    QTest::newRow("at the root") << QByteArray("/Tessary") << "/" << QString();
    // The " (deleted)" suffix is dropped before the folder is taken.
    QTest::newRow("deleted since it started") << QByteArray("/opt/t/Tessary (deleted)") << "/opt/t" << QString();

    // Each byte that is not valid UTF-8 is shown as \x followed by two uppercase hex digits, while
    // valid UTF-8 stays as text, as the Latin-1 row shows.
    QTest::newRow("a byte that is no UTF-8")
        << QByteArray("/tmp/Vorlagen \xFF/Tessary") << QString() << "/tmp/Vorlagen \\xFF";
    QTest::newRow("Latin-1 beside UTF-8") << QByteArray("/home/j\xFCrgen/\xC3\xBC/Tessary") << QString()
                                          << QString::fromUtf8("/home/j\\xFCrgen/\xC3\xBC");
    QTest::newRow("cut sequence") << QByteArray("/a\xE2\x82/Tessary") << QString() << "/a\\xE2\\x82";
    QTest::newRow("encoded surrogate") << QByteArray("/a\xED\xA0\x80/Tessary") << QString() << "/a\\xED\\xA0\\x80";
    QTest::newRow("overlong slash") << QByteArray("/a\xC0\xAF/Tessary") << QString() << "/a\\xC0\\xAF";
    // The refusal names the whole folder, even when only a folder further up holds the bad byte.
    // The program file's own name is never shown.
    QTest::newRow("only in a folder above") << QByteArray("/\xFF/ok/Tessary") << QString() << "/\\xFF/ok";
}

void TestProgramDirectory::folderOfTheProgramFile()
{
    QFETCH(QByteArray, programFile);
    QFETCH(QString, folder);
    QFETCH(QString, shown);
    if (!folder.isEmpty()) {
        QCOMPARE(ProgramDirectoryFor(programFile), folder);
        return;
    }
    try {
        const QString taken = ProgramDirectoryFor(programFile);
        QFAIL(qPrintable("taken as " + taken));
    } catch (const Failure& e) {
        // The message must start with the escaped folder name, followed by the fixed wording.
        QVERIFY2(e.Message().startsWith("Cannot use the folder " + shown
                                        + ", which holds the program: its name is "
                                          "not valid text"),
                 qPrintable(e.Message()));
        QVERIFY2(e.Message().contains("Rename the folder, or move the program"), qPrintable(e.Message()));
    }
}

void TestProgramDirectory::theRunningProgramsFolder()
{
    // This test's own folder: the kernel's record of the file, as the program reads it.
    SetProgramDirectory(QString());
    // Compared with the canonical path of the build folder, so a symbolic link in the build path
    // does not make the paths differ.
    QCOMPARE(ProgramDirectory(), QFileInfo(QStringLiteral(TEST_BINARY_DIR)).canonicalFilePath());
    QCOMPARE(LibraryPath(), ProgramDirectory() + "/Tessary.mdb");
    // The trailing slash does not show up doubled in the library path.
    SetProgramDirectory("/somewhere/else/");
    QCOMPARE(LibraryPath(), QString("/somewhere/else/Tessary.mdb"));
    // Reset, so later tests see the real folder again.
    SetProgramDirectory(QString());
}

QTEST_GUILESS_MAIN(TestProgramDirectory)
#include "tst_programdirectory.moc"
