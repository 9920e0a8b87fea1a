/*
 * Checks that the template store, given a library file that is empty, random, cut short, damaged,
 * of the wrong shape, missing, or not a file at all, throws a Failure whose message names the path
 * and what is wrong, and leaves the file's bytes and the folder's entries as they were. The
 * helpers in the anonymous namespace build raw file contents (from SQL statements, from a real
 * library, from random bytes), and each data function feeds such contents as rows to its test.
 * Each test writes the bytes to a TestLibrary path, runs reads or writes through CTemplates, and
 * then compares the message and the files.
 */
#include "store/CTemplates.h"
#include "store/Failure.h"
#include "store/LibraryFile.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/Database.h>

namespace {

// The bytes of a database made by these statements, built beside the test's library.
QByteArray Database(const QStringList& statements)
{
    // The temporary folder and everything in it is deleted when the function returns, so only the
    // returned bytes outlive the call.
    QTemporaryDir dir;
    const QString path = dir.filePath("built.db");
    {
        // The connection lives only in this inner scope, so it is closed before the file's bytes
        // are read.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Statements run in order, and a statement SQLite rejects throws out of the helper, so a
        // bad row in a data table fails at setup rather than in the test.
        for (const QString& s : statements)
            db.exec(s.toStdString());
    }
    return probe::Bytes(path);
}

// A real library, large enough that its rows span many pages.
QByteArray LibraryBytes()
{
    // The file is named as the test's library is, but it lives in its own temporary folder.
    QTemporaryDir dir;
    const QString path = dir.filePath("Tessary.mdb");
    CreateLibrary(path);
    CTemplates store(path);
    store.Load();
    // Sixty rows of 3000 characters each come to some 180000 characters, well over forty pages of
    // 4096 bytes, so cuts at half the file or at page three land in row data. Row 1's text is all
    // 'b', since 'a' + 1 % 26 is 'b'.
    for (int i = 1; i <= 60; ++i)
        store.InsertTemplate(QString::number(i), QStringLiteral("template %1").arg(i),
                             QString(3000, QChar(u'a' + i % 26)));
    return probe::Bytes(path);
}

// The same size and seed give the same bytes on every run, so a failing data row can be repeated.
QByteArray Random(int size, quint32 seed)
{
    QRandomGenerator rng(seed);
    // The buffer starts uninitialised and every byte is then set, each to a value from 0 to 255.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(rng.bounded(256));
    return bytes;
}

// A table of the library's shape that lets a NULL in, with one in column.
QByteArray NullIn(const QString& column)
{
    // The values line up with the columns by position, so the NULL replaces the one under the
    // named column; NullIn("Description") makes the middle row (2, 20, NULL, 'text').
    QStringList values = {"2", "20", "'two'", "'text'"};
    const QStringList columns = {"UID", "Template_Number", "Description", "Template"};
    values[columns.indexOf(column)] = "NULL";
    // The table has no key and no NOT NULL, so SQLite takes the NULL, and the bad row sits between
    // two good ones.
    return Database({"CREATE TABLE Kovell (UID INTEGER, Template_Number INTEGER, Description TEXT, Template TEXT)",
                     "INSERT INTO Kovell VALUES (1, 10, 'one', 'text')",
                     QStringLiteral("INSERT INTO Kovell VALUES (%1)").arg(values.join(", ")),
                     "INSERT INTO Kovell VALUES (3, 30, 'three', 'text')"});
}

} // namespace

// Each slot with a _data twin runs once per row that the twin adds, with the columns fetched by
// QFETCH.
class TestBadFiles : public QObject
{
    Q_OBJECT
private slots:
    void badFileGivesClearErrorAndStaysUntouched_data();
    void badFileGivesClearErrorAndStaysUntouched();
    void missingFileIsNotCreated();
    void extraColumnsAreLeftAlone();
    void tableWithoutEngineUidsRefusesAdds_data();
    void tableWithoutEngineUidsRefusesAdds();
    void pathThatIsNoLibraryFile_data();
    void pathThatIsNoLibraryFile();
};

void TestBadFiles::badFileGivesClearErrorAndStaysUntouched_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason"); // a part of the message that says what is wrong
    const QByteArray library = LibraryBytes();
    // The library is a whole number of 4096-byte pages, which the cuts and the page swap below
    // count on, so that "one page" and "mid-page" mean what their names say.
    QCOMPARE(library.size() % 4096, 0);

    // SQLite opens a zero-length file as an empty database, so the store finds no table rather
    // than a broken file.
    QTest::newRow("zero bytes") << QByteArray() << "no such table: Kovell";
    QTest::newRow("random bytes") << Random(16384, 1) << "not a database";
    // The literal's 16 bytes include its closing NUL, giving SQLite's own header string, and 16 +
    // 8176 bytes make two pages of noise behind it.
    QTest::newRow("database-like header") << QByteArray("SQLite format 3", 16) + Random(8176, 2) << "not a database";
    // The first 100 bytes are SQLite's file header; 60 bytes stop inside it.
    QTest::newRow("header only") << library.left(100) << "malformed";
    QTest::newRow("truncated in the header") << library.left(60) << "malformed";
    QTest::newRow("truncated to one page") << library.left(4096) << "malformed";
    QTest::newRow("truncated to half") << library.left(library.size() / 2) << "malformed";
    QTest::newRow("truncated mid-page") << library.left(library.size() / 2 + 1000) << "malformed";
    QByteArray damaged = library;
    // Page three, bytes 12288 to 16383, is replaced by noise of the same size, so the file keeps
    // its length and only its content breaks.
    damaged.replace(4096 * 3, 4096, Random(4096, 3));
    QTest::newRow("damaged page") << damaged << "malformed";
    QTest::newRow("no table") << Database({"CREATE TABLE Other (x)", "INSERT INTO Other VALUES (1)"})
                              << "no such table: Kovell";
    QTest::newRow("table without a column")
        << Database({"CREATE TABLE Kovell (UID INTEGER PRIMARY KEY, Template_Number INTEGER, Description TEXT)"})
        << "no such column: Template";
    QTest::newRow("NULL UID") << NullIn("UID") << "has no UID";
    QTest::newRow("NULL number") << NullIn("Template_Number") << "has no Template_Number";
    QTest::newRow("NULL description") << NullIn("Description") << "has no Description";
    QTest::newRow("NULL template") << NullIn("Template") << "has no Template";
    // 4294967296 is 2^32, one past the largest unsigned 32-bit value, so it cannot fit a 32-bit
    // template number.
    QTest::newRow("number beyond 32 bits") << Database(
        {"CREATE TABLE Kovell (UID INTEGER PRIMARY KEY, Template_Number INTEGER, Description TEXT, Template TEXT)",
         "INSERT INTO Kovell VALUES (1, 4294967296, 'd', 't')"})
                                           << "beyond the 32-bit range";
    QTest::newRow("number that is no number") << Database(
        {"CREATE TABLE Kovell (UID INTEGER PRIMARY KEY, Template_Number INTEGER, Description TEXT, Template TEXT)",
         "INSERT INTO Kovell VALUES (1, 'twelve', 'd', 't')"})
                                              << "not a whole number";
    // A TEXT key stores '5' as text, and the expected message names the row by its number and
    // description so a user can find it.
    QTest::newRow("UID stored as text")
        << Database(
               {"CREATE TABLE Kovell (UID TEXT PRIMARY KEY, Template_Number INTEGER, Description TEXT, Template TEXT)",
                "INSERT INTO Kovell VALUES ('5', 12, 'Footer', 't')"})
        << "the row numbered 12 (\"Footer\") holds text \"5\" in the column UID, which is not a whole number";
    // SQLite keeps 12.5 as a real number in an INTEGER column, because converting it would lose
    // the fraction.
    QTest::newRow("number with a fraction") << Database(
        {"CREATE TABLE Kovell (UID INTEGER PRIMARY KEY, Template_Number INTEGER, Description TEXT, Template TEXT)",
         "INSERT INTO Kovell VALUES (1, 12.5, 'd', 't')"})
                                            << "not a whole number";
}

void TestBadFiles::badFileGivesClearErrorAndStaysUntouched()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    TestLibrary lib;
    // The row's bytes replace the library file directly, bypassing the store.
    probe::WriteBytes(lib.Path(), content);

    // The whole list, both searches and every template's text read the file; none may change it.
    const auto everyText = [](CTemplates& s) {
        s.Load();
        for (const auto& record : s)
            record->Template();
    };
    // The four reads are a plain load, a description search for "t", a number search for "10", and
    // a load that also reads every row's text.
    const std::function<void(CTemplates&)> reads[] = {
        [](CTemplates& s) { s.Load(); },
        [](CTemplates& s) { s.Load(true, false, QStringLiteral("t")); },
        [](CTemplates& s) { s.Load(true, true, QStringLiteral("10")); },
        everyText,
    };
    // A read may also succeed on some files, since it may not touch the broken part; only reads
    // that throw are counted and checked.
    int failed = 0;
    for (const auto& read : reads) {
        // A new store for each read, so one read's failure cannot leave state that the next read
        // sees.
        CTemplates store;
        try {
            read(store);
        } catch (const Failure& e) {
            ++failed;
            // The message has to name the library's path as well as the row's reason, so both are
            // checked against the full text.
            QVERIFY2(e.Message().contains(lib.Path()), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(reason), qPrintable(e.Message()));
        }
    }
    // A search, or the list of numbers and descriptions, may miss a broken text;
    // the list with every text never does.
    QVERIFY(failed >= 1);
    // The read of every text has to throw on every data row, because it touches each page that
    // holds a row.
    QVERIFY_THROWS_EXCEPTION(Failure, [&] {
        CTemplates store;
        everyText(store);
    }());
    // After all five attempts the file is unchanged byte for byte, and no journal or other file
    // was left beside it.
    QVERIFY(TestLibrary::FileBytes(lib.Path()) == content);
    QCOMPARE(probe::Entries(lib.Dir()), QStringList{"Tessary.mdb"});
}

void TestBadFiles::missingFileIsNotCreated()
{
    // The library was never created here, so its path names nothing, and the check at the end
    // proves no read or insert made a file there.
    TestLibrary lib;
    CTemplates store;
    try {
        store.Load();
        QFAIL("a missing library loaded");
    } catch (const Failure& e) {
        QVERIFY2(e.Message().contains(lib.Path()) && e.Message().contains("does not exist"), qPrintable(e.Message()));
    }
    // An insert into the missing library also fails rather than making a new file.
    QVERIFY_THROWS_EXCEPTION(Failure, store.InsertTemplate("1", "d", "t"));
    QCOMPARE(probe::Entries(lib.Dir()), QStringList{});
}

void TestBadFiles::extraColumnsAreLeftAlone()
{
    // A library that another tool has widened still works, and its extra values survive our writes.
    TestLibrary lib;
    // Notes comes before Template_Number and Created comes last, so the store has to address
    // columns by name, not by position; the row's UID comes from AUTOINCREMENT.
    probe::WriteBytes(lib.Path(),
                      Database({"CREATE TABLE Kovell (UID INTEGER PRIMARY KEY AUTOINCREMENT, Notes TEXT DEFAULT 'n',"
                                " Template_Number INTEGER, Description TEXT, Template TEXT, Created INTEGER)",
                                "INSERT INTO Kovell (Template_Number, Description, Template, Notes, Created)"
                                " VALUES (5, 'five', 'x', 'kept', 123)"}));
    const QByteArray before = TestLibrary::FileBytes(lib.Path());
    {
        CTemplates store;
        store.Load();
        QCOMPARE(store.Count(), 1);
        QCOMPARE(store.Item(1)->Description(), QStringLiteral("five"));
        // Loading alone writes nothing to the file.
        QVERIFY(TestLibrary::FileBytes(lib.Path()) == before);
        // The update goes through the one row's UID, and the insert names none of the extra
        // columns, so the new row gets Notes' default 'n' and a NULL Created, shown as '-'.
        store.UpdateTemplate(QString::number(store.Item(1)->UID()), "6", "six", "y");
        store.InsertTemplate("7", "seven", "z");
    }
    SQLite::Database db(lib.Path().toStdString(), SQLite::OPEN_READONLY);
    QCOMPARE(QString::fromStdString(db.execAndGet("SELECT group_concat(Template_Number || ':' || Notes || ':' ||"
                                                  " ifnull(Created, '-'), ' ') FROM Kovell ORDER BY UID")
                                        .getString()),
             QStringLiteral("6:kept:123 7:n:-"));

    // A column that demands a value the store does not know: the insert fails and says why.
    TestLibrary strict;
    // Owner is NOT NULL with no default, so any insert that leaves it out is rejected by SQLite.
    probe::WriteBytes(strict.Path(),
                      Database({"CREATE TABLE Kovell (UID INTEGER PRIMARY KEY, Template_Number INTEGER,"
                                " Description TEXT, Template TEXT, Owner TEXT NOT NULL)"}));
    // The bytes of the table still empty, to show that the failed insert left no trace.
    const QByteArray empty = TestLibrary::FileBytes(strict.Path());
    CTemplates store;
    store.Load();
    try {
        store.InsertTemplate("1", "d", "t");
        QFAIL("a row without its required value was added");
    } catch (const Failure& e) {
        QVERIFY2(e.Message().contains(strict.Path()) && e.Message().contains("Owner"), qPrintable(e.Message()));
    }
    QVERIFY(TestLibrary::FileBytes(strict.Path()) == empty);
}

void TestBadFiles::tableWithoutEngineUidsRefusesAdds_data()
{
    QTest::addColumn<QString>("table");
    // Each row is a column list for a Kovell table that the engine does not number by UID, either
    // because UID is not a rowid key or because the table has no rowid.
    QTest::addColumn<bool>("withRow"); // a text key turns any UID into text, which no start reads: empty then
    QTest::newRow("UID INTEGER, no key") << "UID INTEGER, Template_Number INTEGER, Description TEXT, Template TEXT"
                                         << true;
    QTest::newRow("UID TEXT PRIMARY KEY")
        << "UID TEXT PRIMARY KEY, Template_Number INTEGER, Description TEXT, Template TEXT" << false;
    QTest::newRow("UID with a default")
        << "UID INTEGER DEFAULT 1, Template_Number INTEGER, Description TEXT, Template TEXT" << true;
    QTest::newRow("without row ids")
        << "UID INTEGER PRIMARY KEY, Template_Number INTEGER, Description TEXT, Template TEXT) WITHOUT ROWID; --"
        << true;
}

void TestBadFiles::tableWithoutEngineUidsRefusesAdds()
{
    // Such a library can be browsed and changed, but an add would leave a row without a
    // UID of its own, and from then on no start could read the library.
    QFETCH(QString, table);
    QFETCH(bool, withRow);
    TestLibrary lib;
    QStringList statements = {QStringLiteral("CREATE TABLE Kovell (%1)").arg(table)};
    if (withRow)
        statements << "INSERT INTO Kovell VALUES (1, 10, 'one', 'text')";
    probe::WriteBytes(lib.Path(), Database(statements));
    // Bytes taken before any store call, to prove the refused add wrote nothing.
    const QByteArray before = TestLibrary::FileBytes(lib.Path());
    CTemplates store;
    store.Load();
    try {
        // The add has to be refused before any write, with a message that names UID.
        store.InsertTemplate("2", "two", "text");
        QFAIL("a row without a UID of its own was added");
    } catch (const Failure& e) {
        QVERIFY2(e.Message().contains(lib.Path()) && e.Message().contains("UID"), qPrintable(e.Message()));
    }
    QVERIFY(TestLibrary::FileBytes(lib.Path()) == before);
    QCOMPARE(probe::Entries(lib.Dir()), QStringList{"Tessary.mdb"});
    // Without a row there is nothing to change, so the update half only runs for tables that hold
    // row 1.
    if (!withRow)
        return;

    // Changing the existing row by its UID still works, and a second store loading afresh sees the
    // new description in the file.
    store.UpdateTemplate(QStringLiteral("1"), "10", "one, changed", "text");
    CTemplates fresh;
    fresh.Load();
    QCOMPARE(fresh.Item(1)->Description(), QStringLiteral("one, changed"));
}

void TestBadFiles::pathThatIsNoLibraryFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // The reason column holds the text the message has to contain; "%1" in the link row stands for
    // the test's folder and is filled in at run time.
    QTest::newRow("folder") << "folder"
                            << "is a folder";
    QTest::newRow("link to nothing") << "dangling"
                                     << "is a link to %1/unmounted/Tessary.mdb, which does not exist";
    QTest::newRow("nothing") << "missing"
                             << "does not exist";
}

void TestBadFiles::pathThatIsNoLibraryFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestLibrary lib;
    // A folder takes the library's own path.
    if (kind == "folder")
        QVERIFY(QDir().mkdir(lib.Path()));
    else if (kind == "dangling")
        QVERIFY(QFile::link(lib.Dir() + "/unmounted/Tessary.mdb", lib.Path()));
    // The folder's entries before the calls; neither the failed load nor the failed create may
    // change them.
    const QStringList entries = probe::Entries(lib.Dir());
    CTemplates store;
    try {
        store.Load();
        QFAIL("it loaded");
    } catch (const Failure& e) {
        // The expected text is worked out from a copy, because replace() changes the string it is
        // called on.
        const QString expected = QString(reason).replace(QStringLiteral("%1"), lib.Dir());
        QVERIFY2(e.Message().contains(lib.Path()) && e.Message().contains(expected), qPrintable(e.Message()));
    }
    // Only the folder and the link go on to the create check.
    if (kind == "missing")
        return;
    // Making a new library there refuses too, and leaves what is there alone.
    try {
        CreateLibrary(lib.Path());
        QFAIL("a library was made over what is there");
    } catch (const Failure& e) {
        const QString expected = QString(reason).replace(QStringLiteral("%1"), lib.Dir());
        QVERIFY2(e.Message().contains(expected), qPrintable(e.Message()));
    }
    QCOMPARE(probe::Entries(lib.Dir()), entries);
    // The link is still a link afterwards, pointing where it did, and the folder is not made into
    // a link.
    QCOMPARE(QFileInfo(lib.Path()).isSymLink(), kind == "dangling");
}

// Runs the slots without a GUI application; the moc include supplies the Q_OBJECT code for a class
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestBadFiles)
#include "tst_badfiles.moc"
