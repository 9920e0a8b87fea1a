// Bad input is refused with a message naming what and why, and the library stays byte-identical.
#include "tests/cli/CliRunner.h"
#include "tests/cli/StoredFixture.h"
#include "tests/common/LibraryProbe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Files = QMap<QString, QByteArray>; // name in the test's folder -> bytes; "@link:TARGET" makes a link

// Wraps entries in a version 1 templates-export header. The entries are pasted raw between the
// brackets, so a trailing comma in them makes the document invalid.
QByteArray Json(const QByteArray& entries)
{
    return R"({"format":"tessary-templates","version":1,"templates":[)" + entries + "]}";
}

// This is the same wrapper with the folder-export format name, used as index.json of a folder
// import.
QByteArray Index(const QByteArray& entries)
{
    return R"({"format":"tessary-folder","version":1,"templates":[)" + entries + "]}";
}

// Many good entries before a bad one: nothing of them may be written either.
QByteArray GoodEntries(int count, int first)
{
    // Every entry ends with a comma, so callers must follow with another entry or chop the last
    // byte. Numbers run from first to first + count - 1; with first at 10 they stay clear of the
    // library's 1 and 2.
    QByteArray entries;
    for (int i = 0; i < count; ++i)
        entries +=
            R"({"number":)" + QByteArray::number(first + i) + R"(,"description":"Good","template":"<p>good</p>"},)";
    return entries;
}

} // namespace

class TestCliRefusals : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void importRefusesBadInput_data();
    void importRefusesBadInput();
    void nothingIsWrittenToAFileThatIsNoLibrary_data();
    void nothingIsWrittenToAFileThatIsNoLibrary();
    void folderExportLeavesForeignFilesAlone();
    void noRowGetsAUidTheProgramsCannotRead_data();
    void noRowGetsAUidTheProgramsCannotRead();
    void aProgramFolderWhoseNameIsNoTextIsRefused_data();
    void aProgramFolderWhoseNameIsNoTextIsRefused();

private:
    // The folder is held by pointer so that each init replaces it. Destroying the old
    // QTemporaryDir removes the previous folder with its files.
    std::unique_ptr<QTemporaryDir> mDir;
    QString mLibrary;
};

void TestCliRefusals::init()
{
    // QtTest calls init before each test function and each of its data rows. Every case therefore
    // starts from a fresh folder and a library holding templates 1 "One" and 2 "Two".
    mDir = std::make_unique<QTemporaryDir>();
    mLibrary = mDir->filePath("lib.mdb");
    MakeLibrary(mLibrary, {{1, "One", "<p>1</p>"}, {2, "Two", "<p>2</p>"}});
}

void TestCliRefusals::importRefusesBadInput_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<Files>("files"); // the source is "in.json" or the folder "in"
    QTest::addColumn<QString>("message");

    // The test function later picks the source path by looking for "folder" among these options.
    const QStringList json{"--format", "json"}, folder{"--format", "folder"};
    const QByteArray ok = R"("description":"d","template":"t")";
    QTest::newRow("no file") << json << Files{} << "in.json cannot be read";
    // GoodEntries leaves a comma before the closing bracket, so the parser finds no object after
    // it. The message must give the line and column.
    QTest::newRow("malformed JSON")
        << json << Files{{"in.json", Json(GoodEntries(3, 10))}}
        << "in.json is not valid JSON: object is missing after a comma at line 1, column 237";
    QTest::newRow("garbage after")
        << json << Files{{"in.json", Json("") + "\n\nx"}}
        << "in.json is not valid JSON: garbage at the end of the document at line 3, column 1";
    QTest::newRow("cut short") << json
                               << Files{{"in.json",
                                         R"({"format":"tessary-templates","version":1,"templates":[{"number":3,)"}}
                               << "is not valid JSON";
    // The raw 0xE9 in the description is not UTF-8, and the whole file must be refused as invalid
    // JSON.
    QTest::newRow("not UTF-8") << json
                               << Files{{"in.json",
                                         Json(R"({"number":3,"description":"caf)"
                                              "\xE9"
                                              R"(","template":"t"})")}}
                               << "is not valid JSON";
    QTest::newRow("another format") << json << Files{{"in.json", R"({"templates":[]})"}}
                                    << "is no tessary-templates file";
    QTest::newRow("a list, not an export") << json << Files{{"in.json", "[]"}} << "is no tessary-templates file";
    QTest::newRow("newer version") << json
                                   << Files{{"in.json", R"({"format":"tessary-templates","version":2,"templates":[]})"}}
                                   << "has the version 2; this program reads version 1";
    QTest::newRow("no templates") << json << Files{{"in.json", R"({"format":"tessary-templates","version":1})"}}
                                  << "has no list of templates";
    QTest::newRow("entry not an object") << json << Files{{"in.json", Json("5")}} << "entry 1 of";
    // Forty good entries come first, so the bad one is entry 41; entries are counted from 1, and
    // none of the forty may reach the library.
    QTest::newRow("missing number") << json << Files{{"in.json", Json(GoodEntries(40, 10) + "{" + ok + "}")}}
                                    << "entry 41 of DIR/in.json: it has no number";
    QTest::newRow("missing description") << json << Files{{"in.json", Json(R"({"number":3,"template":"t"})")}}
                                         << "entry 1 of DIR/in.json: it has no description";
    QTest::newRow("missing template") << json << Files{{"in.json", Json(R"({"number":3,"description":"d"})")}}
                                      << "it has no template";
    QTest::newRow("number as text") << json << Files{{"in.json", Json(R"({"number":"3",)" + ok + "}")}}
                                    << "the number must be a JSON number, not a text";
    // 2147483648 is one past the largest 32-bit number, and the message spells out the allowed
    // range.
    QTest::newRow("number too large")
        << json << Files{{"in.json", Json(R"({"number":2147483648,)" + ok + "}")}}
        << "the number 2147483648 is not a whole number between -2147483648 and 2147483647";
    QTest::newRow("number too small") << json << Files{{"in.json", Json(R"({"number":-2147483649,)" + ok + "}")}}
                                      << "the number -2147483649 is not a whole number";
    QTest::newRow("number a fraction") << json << Files{{"in.json", Json(R"({"number":1.5,)" + ok + "}")}}
                                       << "the number 1.5 is not a whole number";
    // The library already holds number 2 from init, so entry 6 collides, and the message points to
    // --renumber.
    QTest::newRow("number taken") << json << Files{{"in.json", Json(GoodEntries(5, 10) + R"({"number":2,)" + ok + "}")}}
                                  << "number 2 (entry 6 of DIR/in.json) is already in the library. Give --renumber";
    QTest::newRow("number twice in the input")
        << json << Files{{"in.json", Json(R"({"number":7,)" + ok + R"(},{"number":7,)" + ok + "}")}}
        << "number 7 comes twice in the input";
    // Even with --replace, a number given twice in the input is refused.
    QTest::newRow("replace twice") << (json + QStringList{"--replace"})
                                   << Files{{"in.json", Json(R"({"number":2,)" + ok + R"(},{"number":2,)" + ok + "}")}}
                                   << "number 2 comes twice in the input";
    QTest::newRow("text given twice")
        << json
        << Files{{"in.json", Json(R"({"number":3,"description":"d","template":"t","template_stored_base64":"dA=="})")}}
        << "it has both template and template_stored_base64";
    QTest::newRow("bad base64") << json
                                << Files{{"in.json",
                                          Json(R"({"number":3,"description":"d","template_stored_base64":"@@@"})")}}
                                << "template_stored_base64 is not valid base64";
    QTest::newRow("blob flag on text")
        << json << Files{{"in.json", Json(R"({"number":3,"description":"d","template":"t","template_blob":true})")}}
        << "template_blob goes only with template_stored_base64";
    QTest::newRow("lone surrogate") << json
                                    << Files{{"in.json",
                                              Json(R"({"number":3,"description":"d","template":"a\ud800b"})")}}
                                    << "lone surrogate";
    QTest::newRow("description not text")
        << json << Files{{"in.json", Json(R"({"number":3,"description":5,"template":"t"})")}}
        << "description must be a text";

    const QByteArray good = R"({"number":3,"description":"d","file":"3.html"})";
    QTest::newRow("folder missing") << folder << Files{} << "in does not exist";
    QTest::newRow("folder without index")
        << folder << Files{{"in/3.html", "t"}} << "has no index.json, so it is no folder export";
    // The message names both the index entry and the missing file by full path; DIR stands for the
    // test folder.
    QTest::newRow("folder missing a file")
        << folder
        << Files{{"in/index.json", Index(good + R"(,{"number":4,"description":"d","file":"4.html"})")},
                 {"in/3.html", "t"}}
        << "entry 2 of DIR/in/index.json: the file DIR/in/4.html does not exist";
    // A file name leading out of the folder is refused, here one that would read the library
    // itself.
    QTest::newRow("folder file outside") << folder
                                         << Files{{"in/index.json",
                                                   Index(R"({"number":3,"description":"d","file":"../lib.mdb"})")}}
                                         << "the file name ../lib.mdb does not name a template file in the folder";
    // 3.html is a symbolic link whose relative target resolves from in/ to the library file.
    QTest::newRow("folder file a link") << folder
                                        << Files{{"in/index.json", Index(good)}, {"in/3.html", "@link:../lib.mdb"}}
                                        << "is a link; only files in the folder are read";
    QTest::newRow("folder file named twice")
        << folder << Files{{"in/index.json", Index(good + "," + good)}, {"in/3.html", "t"}}
        << "the file 3.html is named by another entry too";
    QTest::newRow("folder number taken") << folder
                                         << Files{{"in/index.json",
                                                   Index(R"({"number":1,"description":"d","file":"1.html"})")},
                                                  {"in/1.html", "t"}}
                                         << "number 1 (entry 1 of";
    QTest::newRow("folder index not ours")
        << folder << Files{{"in/index.json", R"({"pages":[]})"}} << "is no tessary-folder file";
}

void TestCliRefusals::importRefusesBadInput()
{
    QFETCH(QStringList, options);
    QFETCH(Files, files);
    QFETCH(QString, message);
    // DIR in the expected message becomes the temporary folder's path before matching.
    message.replace("DIR", mDir->path());
    // Each key is a path inside the temporary folder, and parent folders are made first. A value
    // starting with @link: becomes a symbolic link to the text after those six characters.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = mDir->filePath(it.key());
        QDir().mkpath(QFileInfo(path).path());
        if (it.value().startsWith("@link:"))
            QVERIFY(QFile::link(QString::fromUtf8(it.value().mid(6)), path));
        else
            probe::WriteBytes(path, it.value());
    }
    // QStringList::contains matches whole elements, so only the option value "folder" selects the
    // folder in as source.
    const QString source = mDir->filePath(options.contains("folder") ? "in" : "in.json");
    // The hash and the listing are taken before the run, so any write to the library or any
    // leftover file shows up afterwards.
    const QByteArray before = FileHash(mLibrary);
    const QStringList entries = probe::Entries(mDir->path());

    const CliResult result = RunCli(QStringList{"--library", mLibrary, "import"} + options + QStringList{source});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(QString::fromUtf8(result.err).contains(message), result.err.constData());
    // The refusal is exactly one line on standard error, and it must say that nothing was written.
    QVERIFY2(result.err.count('\n') == 1, result.err.constData());
    QVERIFY2(result.err.contains("Nothing was"), result.err.constData());
    QCOMPARE(result.out, QByteArray());
    // The hash must be unchanged even when good entries came before the bad one.
    QCOMPARE(FileHash(mLibrary), before);
    QCOMPARE(probe::Entries(mDir->path()), entries); // no journal or other file left behind
}

void TestCliRefusals::nothingIsWrittenToAFileThatIsNoLibrary_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // An empty file, a long text file and another program's SQLite database must each be refused
    // without being touched.
    QTest::newRow("empty file") << QByteArray() << "it has no table Kovell, so it is no template library";
    QTest::newRow("text file") << QByteArray("Dear diary,\nnot a library.\n").repeated(200)
                               << "the file is damaged or is no template library";
    QByteArray other;
    {
        // The foreign database is made in a throwaway folder and only its bytes are kept, so each
        // row writes them afresh as notmine.db.
        QTemporaryDir dir;
        probe::Exec(
            dir.filePath("other.db"),
            {"CREATE TABLE Notes (Id INTEGER PRIMARY KEY, Body TEXT)", "INSERT INTO Notes (Body) VALUES ('mine')"});
        other = probe::Bytes(dir.filePath("other.db"));
    }
    QTest::newRow("another program's database") << other << "it has no table Kovell";
}

void TestCliRefusals::nothingIsWrittenToAFileThatIsNoLibrary()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString file = mDir->filePath("notmine.db");
    probe::WriteBytes(file, bytes);
    const QString json = mDir->filePath("in.json");
    probe::WriteBytes(json, Json(R"({"number":3,"description":"d","template":"t"})"));
    const QByteArray before = FileHash(file);
    const QStringList entries = probe::Entries(mDir->path());

    // Every command that opens the library is tried in turn on the same file. add takes the JSON
    // file as its template text.
    for (const QStringList& command :
         {QStringList{"import", json}, QStringList{"add", "--description", "d", "--file", json},
          QStringList{"backup", mDir->filePath("copy.mdb")}, QStringList{"change", "1", "--description", "x"},
          QStringList{"delete", "1"}, QStringList{"check"}, QStringList{"list"}}) {
        const CliResult result = RunCli(QStringList{"--library", file} + command);
        QCOMPARE(result.exitCode, 1);
        // For check, list, change and delete only the exit code and the untouched file are
        // checked, not the message.
        if (command.front() != "check" && command.front() != "list" && command.front() != "change"
            && command.front() != "delete")
            QVERIFY2(QString::fromUtf8(result.err).contains(message), result.err.constData());
        // After each command the hash and the folder listing must be as before, so no command may
        // leave a journal, a backup copy or another file behind.
        QCOMPARE(FileHash(file), before);
        QCOMPARE(probe::Entries(mDir->path()), entries);
    }
}

void TestCliRefusals::folderExportLeavesForeignFilesAlone()
{
    // A folder with a file of the name an export would use, not from an export: refused before anything is written.
    const QString folder = mDir->filePath("site");
    QVERIFY(QDir().mkdir(folder));
    probe::WriteBytes(QDir(folder).filePath("2.html"), "<p>my own page</p>");
    const CliResult refused = RunCli({"--library", mLibrary, "export", "--format", "folder", folder});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("2.html is already there and does not come from an earlier export"),
             refused.err.constData());
    // The folder still holds only the foreign page, with its bytes unchanged.
    QCOMPARE(probe::Entries(folder), QStringList{"2.html"});
    QCOMPARE(probe::Bytes(QDir(folder).filePath("2.html")), QByteArray("<p>my own page</p>"));

    // An index.json that no export wrote is not ours either.
    QFile::remove(QDir(folder).filePath("2.html"));
    // This index.json is valid JSON but not of the folder-export format, so the export must refuse
    // and leave the folder as it is.
    probe::WriteBytes(QDir(folder).filePath("index.json"), "{\"pages\": 3}");
    QCOMPARE(RunCli({"--library", mLibrary, "export", "--format", "folder", folder}).exitCode, 1);
    QCOMPARE(probe::Entries(folder), QStringList{"index.json"});
    QCOMPARE(probe::Bytes(QDir(folder).filePath("index.json")), QByteArray("{\"pages\": 3}"));

    // And a JSON export never replaces a file that is no export.
    const QString notes = mDir->filePath("notes.json");
    probe::WriteBytes(notes, "{\"mine\": true}");
    // notes.json is JSON but no export, so a plain JSON export into it fails and its bytes stay.
    QCOMPARE(RunCli({"--library", mLibrary, "export", notes}).exitCode, 1);
    QCOMPARE(probe::Bytes(notes), QByteArray("{\"mine\": true}"));
    // An earlier export is replaced.
    const QString earlier = mDir->filePath("earlier.json");
    // An export the program wrote itself may be overwritten. After template 1 is deleted, the
    // second export into the same file no longer holds number 1.
    QCOMPARE(RunCli({"--library", mLibrary, "export", earlier}).exitCode, 0);
    QCOMPARE(RunCli({"--library", mLibrary, "delete", "1"}).exitCode, 0);
    QCOMPARE(RunCli({"--library", mLibrary, "export", earlier}).exitCode, 0);
    QVERIFY(!probe::Bytes(earlier).contains("\"number\":1,"));
}

void TestCliRefusals::noRowGetsAUidTheProgramsCannotRead_data()
{
    QTest::addColumn<QStringList>("setup"); // statements on the library of templates 1 and 2
    QTest::addColumn<bool>("addTakesOne");
    QTest::addColumn<qint64>("addedUid"); // the UID the one added template gets, when it is taken

    // Inserts template 3 with a chosen UID, which each row supplies through %1.
    const QString last = QStringLiteral("INSERT INTO Kovell (UID, Template_Number, Description, Template) "
                                        "VALUES (%1, 3, 'Last', 'l')");
    // With UID 2147483647 in use, neither add nor import may take a UID, so both are refused.
    QTest::newRow("the last UID taken") << QStringList{last.arg(2147483647)} << false << qint64(0);
    // AUTOINCREMENT never hands a deleted row's UID out again.
    QTest::newRow("the last UID taken and deleted")
        << QStringList{last.arg(2147483647), "DELETE FROM Kovell WHERE UID = 2147483647"} << false << qint64(0);
    // No row holds the largest UID here, but the AUTOINCREMENT counter stands at it, so the next
    // UID would go past it.
    QTest::newRow("the counter at the last UID")
        << QStringList{"UPDATE sqlite_sequence SET seq = 2147483647 WHERE name = 'Kovell'"} << false << qint64(0);
    // The table is rebuilt without AUTOINCREMENT and then given a row at 2147483647.
    QTest::newRow("without AUTOINCREMENT")
        << QStringList{"DROP TABLE Kovell",
                       "CREATE TABLE Kovell (UID INTEGER PRIMARY KEY, Template_Number INTEGER, Description TEXT, "
                       "Template TEXT)",
                       last.arg(2147483647)}
        << false << qint64(0);
    // At the end of its own range the engine would say the disk is full.
    QTest::newRow("the engine's last UID")
        << QStringList{last.arg(Q_INT64_C(9223372036854775807))} << false << qint64(0);
    // One more fits: add takes it, and of two imported templates the second has none.
    QTest::newRow("one UID left") << QStringList{last.arg(2147483646)} << true << qint64(2147483647);
}

void TestCliRefusals::noRowGetsAUidTheProgramsCannotRead()
{
    QFETCH(QStringList, setup);
    QFETCH(bool, addTakesOne);
    QFETCH(qint64, addedUid);
    // The setup statements run on the library, and its bytes are kept both to compare with and to
    // restore.
    probe::Exec(mLibrary, setup);
    const QByteArray original = probe::Bytes(mLibrary);
    const QString json = mDir->filePath("in.json");
    // chopped(1) drops the trailing comma, giving a valid export of templates 10 and 11.
    probe::WriteBytes(json, Json(GoodEntries(2, 10).chopped(1)));
    const QString text = mDir->filePath("t.html");
    probe::WriteBytes(text, "<p>new</p>");
    const QStringList entries = probe::Entries(mDir->path());

    const QStringList add{"--library", mLibrary, "add", "--description", "New", "--file", text};
    const QStringList import{"--library", mLibrary, "import", json};
    for (const QStringList& command : {add, import}) {
        // Only add in the one-UID-left row succeeds; every other command and row combination must
        // be refused.
        const bool taken = addTakesOne && command == add;
        const CliResult result = RunCli(command);
        QCOMPARE(probe::Entries(mDir->path()), entries); // no journal left behind
        if (taken) {
            QCOMPARE(result.exitCode, 0);
            // The new row has the last UID, and check must accept the library holding it.
            QCOMPARE(probe::Rows(mLibrary).last().uid, addedUid);
            QCOMPARE(RunCli({"--library", mLibrary, "check"}).exitCode, 0);
            // The original bytes are written back so the import starts from the same library the
            // add did.
            probe::WriteBytes(mLibrary, original);
            continue;
        }
        QCOMPARE(result.exitCode, 1);
        const QString err = QString::fromUtf8(result.err);
        // On one line, the refusal names the library and says nothing was written. It also gives
        // the export command that yields a copy with fresh UIDs.
        QVERIFY2(
            err.contains("Cannot add to the library " + mLibrary + ": it has used up the UIDs a template can have"),
            result.err.constData());
        QVERIFY2(err.contains("Nothing was written. A copy of the library with fresh UIDs"), result.err.constData());
        QVERIFY2(err.contains("tessary-cli --library " + mLibrary + " export all.json"), result.err.constData());
        QVERIFY2(result.err.count('\n') == 1, result.err.constData());
        QCOMPARE(result.out, QByteArray());
        // Here the library must match byte for byte, not only by hash.
        QVERIFY(probe::Bytes(mLibrary) == original);
    }
}

void TestCliRefusals::aProgramFolderWhoseNameIsNoTextIsRefused_data()
{
    QTest::addColumn<QString>("folder"); // the name as a printf format, where \377 is the byte 0xFF
    QTest::addColumn<QStringList>("arguments"); // DIR: the test's folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said"); // a part of standard error, or of standard output on success
    QTest::addColumn<QByteArray>("held"); // what the program's folder holds afterwards (ls -A)

    // The program prints the 0xFF byte of the folder name as the four characters \xFF, and DIR
    // stands for the test folder.
    const QByteArray refusal = "tessary-cli: Cannot use the folder DIR/bad \\xFF name, which holds the program: its "
                               "name is not valid text (UTF-8)";
    // After a refusal the program's folder holds the copied program and nothing else.
    const QByteArray alone = "tessary-cli\n";
    QTest::newRow("0xFF: create") << "bad \\377 name" << QStringList{"create"} << 1 << refusal << alone;
    QTest::newRow("0xFF: list") << "bad \\377 name" << QStringList{"list"} << 1 << refusal << alone;
    QTest::newRow("0xFF: add") << "bad \\377 name" << QStringList{"add", "--description", "d", "--file", "DIR/t"} << 1
                               << refusal << alone;
    // Nothing needs the folder's name: a library named on the command line, the help.
    QTest::newRow("0xFF: another library") << "bad \\377 name" << QStringList{"--library", "DIR/lib.mdb", "list"} << 0
                                           << QByteArray("1\tOne\n2\tTwo\n") << alone;
    QTest::newRow("0xFF: help") << "bad \\377 name" << QStringList{"--help"} << 0
                                << QByteArray("(default: Tessary.mdb in the program's folder)") << alone;
    // A name with spaces, an ampersand and a two-byte UTF-8 letter is accepted, and create puts
    // Tessary.mdb next to the program.
    QTest::newRow("spaces and UTF-8: create") << "with spaces & \\303\\234" << QStringList{"create"} << 0
                                              << QByteArray() << QByteArray("Tessary.mdb\n") + alone;
}

void TestCliRefusals::aProgramFolderWhoseNameIsNoTextIsRefused()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    QFETCH(QByteArray, held);
    // said is bytes, so the path goes in through QFile::encodeName; the arguments are strings and
    // take the path as is.
    said.replace("DIR", QFile::encodeName(mDir->path()));
    for (QString& a : arguments)
        a.replace("DIR", mDir->path());
    // t is the file the add row names as its template text.
    probe::WriteBytes(mDir->filePath("t"), "<p>t</p>");
    const QString work = mDir->filePath("work");
    QVERIFY(QDir().mkdir(work));
    // Whether /Tessary.mdb existed before the run decides whether the guard may remove it and what
    // the last check expects.
    const bool atRoot = QFileInfo::exists("/Tessary.mdb");

    // The folder's name may not come through QString: the shell makes and removes it.
    const auto shell = [&](const QString& script) {
        QProcess process;
        // sh -c gives the test folder as $0 and the format as $1. printf turns the \377 escape
        // into the byte, and d becomes the folder's full path.
        process.start("/bin/sh", {"-c", "d=\"$0/$(printf \"$1\")\"; " + script, mDir->path(), folder});
        process.waitForFinished(60000);
        return process.readAllStandardOutput();
    };
    // Should the fault come back, what it made at the root goes too.
    const auto removed = qScopeGuard([&] {
        shell("rm -rf \"$d\"");
        if (!atRoot)
            QFile::remove("/Tessary.mdb");
    });

    // A copy of the real program in a folder of that name, run from another folder.
    QProcess run;
    // The program runs from the empty work folder, so nothing may appear relative to the current
    // directory.
    run.setWorkingDirectory(work);
    // set -e stops the script if mkdir or cp fails. shift 2 drops the format and the program path,
    // so "$@" passes only the test's arguments; exec replaces the shell with the copied program.
    run.start("/bin/sh",
              QStringList{"-c",
                          "set -e; d=\"$0/$(printf \"$1\")\"; mkdir \"$d\"; cp \"$2\" \"$d/tessary-cli\"; shift 2; "
                          "exec \"$d/tessary-cli\" \"$@\"",
                          mDir->path(), folder, CLI_PROGRAM_PATH}
                  + arguments);
    QVERIFY(run.waitForFinished(60000));
    const QByteArray out = run.readAllStandardOutput(), err = run.readAllStandardError();
    QCOMPARE(run.exitCode(), exitCode);
    if (exitCode == 0) {
        QVERIFY2(out.contains(said), out.constData());
    } else {
        // On a refusal, standard error starts with the message and also tells how to get past it;
        // standard output stays empty.
        QVERIFY2(err.startsWith(said), err.constData());
        QVERIFY2(err.contains("Rename the folder, or move the program into a folder whose name is valid text"),
                 err.constData());
        QCOMPARE(out, QByteArray());
    }

    // LC_ALL=C sorts by bytes, so Tessary.mdb (0x54) comes before tessary-cli (0x74), as the
    // expected listing of the create row requires.
    QCOMPARE(shell("LC_ALL=C ls -A \"$d\""), held);
    QCOMPARE(probe::Entries(work), QStringList());
    // No library may appear at the root of the file system, and one that was already there stays.
    QCOMPARE(QFileInfo::exists("/Tessary.mdb"), atRoot);
}

QTEST_GUILESS_MAIN(TestCliRefusals)
#include "tst_clirefusals.moc"
