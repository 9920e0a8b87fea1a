#include "store/CTemplates.h"
#include "store/Failure.h"
#include "store/LibraryFile.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"

#include <QProcess>
#include <QTest>

#include <optional>

namespace {

// What another program did to the library after this store read it.
enum class Other { ChangedText, ChangedDescription, ChangedNumber, TextToBlob, Deleted, DeletedAndReused };

// The statements the other program runs on the row with UID 1 (the template numbered 1).
QStringList Statements(Other other)
{
    switch (other) {
    case Other::ChangedText: return {"UPDATE Kovell SET Template = 'newer text' WHERE UID = 1"};
    case Other::ChangedDescription: return {"UPDATE Kovell SET Description = 'newer description' WHERE UID = 1"};
    case Other::ChangedNumber: return {"UPDATE Kovell SET Template_Number = 11 WHERE UID = 1"};
    case Other::TextToBlob: return {"UPDATE Kovell SET Template = CAST(Template AS BLOB) WHERE UID = 1"};
    case Other::Deleted: return {"DELETE FROM Kovell WHERE UID = 1"};
    case Other::DeletedAndReused:
        // Without AUTOINCREMENT the engine hands out the highest UID again.
        return {"DELETE FROM Kovell WHERE UID = 1",
                "INSERT INTO Kovell (UID, Template_Number, Description, Template) "
                "VALUES (1, 7, 'someone else''s', 'their text')"};
    }
    return {};
}

// The same change made by this program's store in a process of its own, where it has one.
QStringList WriterArguments(const QString& path, Other other)
{
    switch (other) {
    case Other::ChangedText: return {QStringLiteral("text"), path, QStringLiteral("1"), QStringLiteral("newer text")};
    case Other::Deleted: return {QStringLiteral("delete"), path, QStringLiteral("1")};
    default: return {};
    }
}

// Who else writes: a connection in this process, the sqlite3 program, or this
// program's store in another process.
enum class Who { Connection, Sqlite3, Store };

void RunOther(const QString& path, Other other, Who who)
{
    const QStringList statements = Statements(other);
    if (who == Who::Connection) {
        probe::Exec(path, statements);
        return;
    }
    if (who == Who::Store) {
        QProcess writer;
        writer.start(QStringLiteral(WRITER_PROGRAM), WriterArguments(path, other));
        QVERIFY(writer.waitForFinished(-1));
        QCOMPARE(writer.readAllStandardOutput(), QByteArray("done\n"));
        return;
    }
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {path, statements.join(QStringLiteral("; "))});
    QVERIFY2(sqlite.waitForFinished(30000), "sqlite3 did not finish");
    QCOMPARE(sqlite.exitCode(), 0);
}

// A library whose UIDs the engine may hand out again, as libraries made by other tools do.
void CreateReusingLibrary(const QString& path)
{
    probe::Exec(path,
                {"CREATE TABLE Kovell (UID INTEGER PRIMARY KEY, Template_Number INTEGER NOT NULL, "
                 "Description TEXT NOT NULL, Template TEXT NOT NULL)",
                 "INSERT INTO Kovell VALUES (1, 1, 'one', 'first text')",
                 "INSERT INTO Kovell VALUES (2, 2, 'two', 'second text')"});
}

} // namespace

// Two windows or two people on one library: a write goes through only while the
// row still holds what the writer was shown, so nobody's work is silently lost.
class TestOtherWriters : public QObject
{
    Q_OBJECT
private slots:
    void writeOverAnotherChangeIsRefused_data();
    void writeOverAnotherChangeIsRefused();
    void changeAfterReadingAgainKeepsTheNewerText();
    void secondStoreSeesNothingStale();
    void replacedFileIsNeverWrittenThroughTheOldConnection_data();
    void replacedFileIsNeverWrittenThroughTheOldConnection();

private:
    static void Rows();
};

void TestOtherWriters::Rows()
{
    QTest::addColumn<int>("other");
    QTest::addColumn<int>("who");
    QTest::addColumn<bool>("change"); // or delete
    static const std::pair<const char*, Other> others[] = {
        {"text", Other::ChangedText},     {"description", Other::ChangedDescription},
        {"number", Other::ChangedNumber}, {"text made a blob", Other::TextToBlob},
        {"deleted", Other::Deleted},      {"deleted, UID given again", Other::DeletedAndReused},
    };
    static const std::pair<const char*, Who> whos[] = {{", a second connection", Who::Connection},
                                                       {", the sqlite3 program", Who::Sqlite3},
                                                       {", a second Tessary process", Who::Store}};
    for (bool change : {true, false})
        for (const auto& [what, other] : others)
            for (const auto& [by, who] : whos)
                if (who != Who::Store || other == Other::ChangedText || other == Other::Deleted)
                    QTest::newRow(qPrintable(QString::fromLatin1(change ? "change over " : "delete over ")
                                             + QString::fromLatin1(what) + QString::fromLatin1(by)))
                        << int(other) << int(who) << change;
}

void TestOtherWriters::writeOverAnotherChangeIsRefused_data() { Rows(); }

void TestOtherWriters::writeOverAnotherChangeIsRefused()
{
    QFETCH(int, other);
    QFETCH(int, who);
    QFETCH(bool, change);
    TestLibrary lib;
    CreateReusingLibrary(lib.Path());
    CTemplates mine;
    mine.Load();
    const auto shown = mine.Item(QStringLiteral("1"));
    shown->Template(); // the user is shown the template, text and all

    RunOther(lib.Path(), Other(other), Who(who));
    const QByteArray theirs = probe::Bytes(lib.Path());

    const auto kind = KindOf([&] {
        if (change) // only the description was edited; the text goes back as it was shown
            mine.UpdateTemplate(QStringLiteral("1"), "1", "my description", shown->Template());
        else
            mine.Remove(QStringLiteral("1"));
    });
    const bool gone = Other(other) == Other::Deleted;
    QCOMPARE(kind, std::optional(gone ? Failure::Kind::Deleted : Failure::Kind::Changed));
    QCOMPARE(probe::Bytes(lib.Path()), theirs);
}

void TestOtherWriters::changeAfterReadingAgainKeepsTheNewerText()
{
    TestLibrary lib;
    CreateReusingLibrary(lib.Path());
    CTemplates a, b;
    a.Load();
    b.Load();
    const auto shownInA = a.Item(QStringLiteral("1"));
    shownInA->Template(); // A shows the template, text and all
    b.UpdateTemplate(QStringLiteral("1"), "1", "one", "B's newer text");

    QCOMPARE(KindOf([&] { a.UpdateTemplate(QStringLiteral("1"), "1", "A's description", shownInA->Template()); }),
             std::optional(Failure::Kind::Changed));
    // Read again, the same edit saves over the version now shown, and keeps B's text.
    a.Load();
    a.UpdateTemplate(QStringLiteral("1"), "1", "A's description", a.Item(QStringLiteral("1"))->Template());
    CTemplates fresh;
    fresh.Load();
    QCOMPARE(fresh.Item(QStringLiteral("1"))->Description(), QStringLiteral("A's description"));
    QCOMPARE(fresh.Item(QStringLiteral("1"))->Template(), QStringLiteral("B's newer text"));
}

void TestOtherWriters::secondStoreSeesNothingStale()
{
    // Writes that nobody crossed go through, one after the other, each on a fresh read.
    TestLibrary lib;
    lib.Create({{1, "one", "x"}, {2, "two", "y"}});
    CTemplates a;
    a.Load();
    a.UpdateTemplate(QString::number(a.Item(1)->UID()), "1", "one, changed", "x");
    a.Load();
    a.Remove(QString::number(a.Item(2)->UID()));
    a.Load();
    QCOMPARE(a.Count(), 1);
    QCOMPARE(a.Item(1)->Description(), QStringLiteral("one, changed"));
}

void TestOtherWriters::replacedFileIsNeverWrittenThroughTheOldConnection_data()
{
    QTest::addColumn<int>("write"); // 0 add, 1 change, 2 delete
    QTest::newRow("add") << 0;
    QTest::newRow("change") << 1;
    QTest::newRow("delete") << 2;
}

void TestOtherWriters::replacedFileIsNeverWrittenThroughTheOldConnection()
{
    QFETCH(int, write);
    TestLibrary lib;
    lib.Create({{1, "one", "x"}, {2, "two", "y"}});
    CTemplates mine;
    mine.Load();

    // A backup restored over the library: another file now has its name.
    const QString backup = lib.Dir() + QStringLiteral("/backup.mdb");
    CreateLibrary(backup);
    {
        CTemplates other(backup);
        other.Load();
        other.InsertTemplate("1", "one from the backup", "backup text");
    }
    QVERIFY(::rename(QFile::encodeName(backup).constData(), QFile::encodeName(lib.Path()).constData()) == 0);
    const QByteArray restored = probe::Bytes(lib.Path());

    const auto kind = KindOf([&] {
        switch (write) {
        case 0: mine.InsertTemplate("3", "three", "z"); break;
        case 1: mine.UpdateTemplate(QString::number(mine.Item(1)->UID()), "1", "one!", "x"); break;
        default: mine.Remove(QString::number(mine.Item(1)->UID())); break;
        }
    });
    QCOMPARE(kind, std::optional(Failure::Kind::Replaced));
    QCOMPARE(probe::Bytes(lib.Path()), restored);

    // Read again, the store works on the restored file.
    mine.Load();
    QCOMPARE(mine.Item(1)->Description(), QStringLiteral("one from the backup"));
    mine.InsertTemplate("3", "three", "z");
    QCOMPARE(lib.RowCount(), 2);
}

QTEST_GUILESS_MAIN(TestOtherWriters)
#include "tst_otherwriters.moc"
