// The history of a library: what a write replaced is kept exactly, comes back
// exactly, follows its template, is pruned by the retention, and undo takes a
// window's writes back by the rules of any write.
#include "store/CTemplates.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/LibraryCheck.h"
#include "store/TemplateRestore.h"
#include "store/TemplateUndo.h"
#include "store/Transfer.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"

#include <QTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

// The templates an import brings: number and text, all new unless the import replaces.
class Incoming final : public TemplateSource
{
public:
    // Takes the pairs by value and moves them in; their order in the list is the order in which
    // Next hands them out.
    explicit Incoming(QList<std::pair<qint32, QByteArray>> templates)
        : mTemplates(std::move(templates))
    {
    }
    // Counts every pair, taken or not, so the count stays the same while Next works through the
    // list.
    qint64 Count() const override { return mTemplates.size(); }
    // Every entry has a number, so the optional is never empty here, and any entry can be asked
    // for by index before or after it is taken.
    std::optional<qint32> Number(qint64 index) const override { return mTemplates[index].first; }
    // Entries are named from one, so index 0 is "entry 1".
    QString Origin(qint64 index) const override { return QStringLiteral("entry %1").arg(index + 1); }
    // Hands out the pairs in list order and advances mTaken each call; callers must not call it
    // more often than Count says.
    IncomingTemplate Next() override
    {
        // The structured binding refers to the stored pair, and the post-increment moves mTaken on
        // only after that pair is chosen.
        const auto& [number, text] = mTemplates[mTaken++];
        // The description is made from the number, so the template numbered 5 is described as "In
        // 5"; both texts are marked as not blobs.
        return {number, {"In " + QByteArray::number(number), false}, {text, false}, QString()};
    }

private:
    QList<std::pair<qint32, QByteArray>> mTemplates;
    // Index of the next pair Next gives; it starts at the first entry.
    qint64 mTaken = 0;
};

// Writes a row straight into Kovell without going through Library, so a test can plant cells of
// either storage class with exactly the given bytes; each call opens and closes its own
// connection.
void InsertRaw(const QString& path, qint32 number, const StoredText& description, const StoredText& text)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    // UID is left out so that SQLite chooses it.
    SQLite::Statement q(db, "INSERT INTO Kovell (Template_Number, Description, Template) VALUES (?, ?, ?)");
    q.bind(1, number);
    // Parameter 2 gets the description and parameter 3 gets the text.
    for (int i : {2, 3}) {
        // A blob is bound with its size as a blob; anything else is bound as a std::string with an
        // explicit length, so bytes after an embedded NUL are kept and the cell is stored as text.
        const StoredText& t = i == 2 ? description : text;
        if (t.blob)
            q.bind(i, t.bytes.constData(), int(t.bytes.size()));
        else
            q.bind(i, std::string(t.bytes.constData(), size_t(t.bytes.size())));
    }
    // The Database goes out of scope after this and closes, so a Library opened later sees the
    // committed row.
    q.exec();
}

// The row the library now has with the number, text and all.
StoredRow RowNumbered(Library& library, qint32 number)
{
    const auto list = library.Current();
    // WithNumber gives positions in this snapshot, and the same snapshot is passed back to RowAt.
    const auto at = list->WithNumber(number);
    // Exactly one match is required: if there is none, or two rows share the number, it throws a
    // Failure instead of picking one.
    if (at.size() != 1)
        throw Failure(QStringLiteral("no single template numbered %1").arg(number));
    return *library.RowAt(*list, at.front());
}

// Collects every version of the given UID through the callback, with texts; the tests read the
// list newest first.
QList<StoredVersion> History(Library& library, qint32 uid)
{
    QList<StoredVersion> versions;
    library.ReadHistory(uid, true, [&](const StoredVersion& v) { versions << v; });
    return versions;
}

// Collects the versions of deleted templates across the whole library, texts included.
QList<StoredVersion> Deleted(Library& library)
{
    QList<StoredVersion> versions;
    library.ReadDeleted(true, [&](const StoredVersion& v) { versions << v; });
    return versions;
}

// Every row of Kovell, UID and stored cells, in UID order: the whole library as the file holds it.
QStringList Kovell(const QString& path)
{
    // Lines of the form "uid: cells", so comparing two lists shows a change in any row, including
    // a row that appears or disappears.
    QStringList rows;
    for (const probe::Row& row : probe::Rows(path))
        rows << QStringLiteral("%1: %2").arg(row.uid).arg(probe::Cells(path, row.uid));
    return rows;
}

// Opens the file read-only, so counting can never change the bytes other tests compare.
qint64 Count(const QString& path, const QString& sql)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    // Takes the first column of the first row, which is all a count query returns.
    return db.execAndGet(sql.toStdString()).getInt64();
}

// The history table shows up only after a write that replaces something, so finding it in the
// schema tells whether history was made.
bool HasHistory(const QString& path) { return probe::Schema(path).contains(QStringLiteral("table Tessary_History")); }

// A fixed UTC moment used as "now" for pruning, so that ages in days are exact and do not depend
// on the clock.
const QDateTime Now(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

// Converting to UTC first and keeping milliseconds gives the form these tests write straight into
// Replaced_At, whatever zone the input had.
QString Stamp(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

} // namespace

// Needed so StoredText can serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(StoredText)

class TestHistory : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init before each test function and each of its data rows, so every case starts
    // from a fresh TestLibrary that cleanup then destroys.
    void init() { mLib = std::make_unique<TestLibrary>(); }
    void cleanup() { mLib.reset(); }

    void readingWritesNothing_data();
    void readingWritesNothing();
    void onlyAWriteThatReplacesMakesTheHistory_data();
    void onlyAWriteThatReplacesMakesTheHistory();
    void everyVersionComesBackByteForByte_data();
    void everyVersionComesBackByteForByte();
    void historyFollowsItsTemplate();
    void aReusedUidTakesNoOtherTemplatesHistory();
    void deletedTemplateComesBack_data();
    void deletedTemplateComesBack();
    void versionOfAnotherTemplateIsRefused();
    void retention_data();
    void retention();
    void pruningAfterAWriteAtMostOnceADay_data();
    void pruningAfterAWriteAtMostOnceADay();
    void undoTakesBackEachKindOfWrite_data();
    void undoTakesBackEachKindOfWrite();
    void undoRefusedOverAnotherProgramsWrite_data();
    void undoRefusedOverAnotherProgramsWrite();
    void libraryWithHistoryStaysAPlainLibrary();

private:
    std::unique_ptr<TestLibrary> mLib;
};

void TestHistory::readingWritesNothing_data()
{
    QTest::addColumn<bool>("withHistory");
    QTest::newRow("library without history") << false;
    QTest::newRow("library with history") << true;
}

// Reads must leave both the file's bytes and the list of files beside it unchanged, with or
// without a history table.
void TestHistory::readingWritesNothing()
{
    QFETCH(bool, withHistory);
    mLib->Create({{1, "One", "one"}, {2, "Two", "two"}});
    // The change and the delete create the history table and two versions, one of them a deletion.
    if (withHistory) {
        // The writer lives inside the if block, so its connection is closed before the bytes are
        // taken.
        Library writer(mLib->Path());
        writer.Update(RowNumbered(writer, 1), true, 1, {"One'", false}, {"one'", false});
        writer.Delete(RowNumbered(writer, 2), true);
    }
    QCOMPARE(HasHistory(mLib->Path()), withHistory);
    const QByteArray before = TestLibrary::FileBytes(mLib->Path());
    // Directory entries catch any file that a read creates or leaves behind beside the library.
    const QStringList entries = probe::Entries(mLib->Dir());
    {
        // The block destroys library and store before the comparison, so anything they would write
        // on closing is caught as well.
        Library library(mLib->Path());
        const StoredRow row = RowNumbered(library, 1);
        // The result is discarded; only the effect of reading on the file matters.
        History(library, row.uid);
        const auto deleted = Deleted(library);
        QCOMPARE(deleted.size(), withHistory ? 1 : 0);
        if (withHistory)
            QVERIFY(library.ReadVersion(deleted.front().id));
        // No version has id 999, so the optional comes back empty rather than throwing.
        QVERIFY(!library.ReadVersion(999));
        // Even a retention that keeps nothing must leave the file as it is when no write follows.
        library.SetRetention({0, 0, 0});
        // Opening and reading never prunes: only a write does.
        CTemplates store(mLib->Path());
        store.Load();
        // Reading a template's text through CTemplates is a read too.
        store.Item(1)->Template();
    }
    QCOMPARE(TestLibrary::FileBytes(mLib->Path()), before);
    QCOMPARE(probe::Entries(mLib->Dir()), entries);
}

// makes is true just for writes that overwrite or remove an existing row.
void TestHistory::onlyAWriteThatReplacesMakesTheHistory_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("makes");
    QTest::newRow("add") << "add" << false;
    QTest::newRow("import of new templates") << "import" << false;
    QTest::newRow("prune") << "prune" << false;
    QTest::newRow("change") << "change" << true;
    QTest::newRow("delete") << "delete" << true;
    QTest::newRow("import that replaces") << "replace" << true;
}

void TestHistory::onlyAWriteThatReplacesMakesTheHistory()
{
    QFETCH(QString, write);
    QFETCH(bool, makes);
    mLib->Create({{1, "One", "one"}});
    // Taken before the write, so a write that keeps nothing can be shown not to add the history
    // table.
    const QStringList schema = probe::Schema(mLib->Path());
    Library library(mLib->Path());
    // This name is what the version records as its program, checked below.
    library.SetProgram(QStringLiteral("Tessary"));
    // Starting one millisecond early lets a version stamped in the same millisecond still pass the
    // lower bound.
    const QDateTime start = QDateTime::currentDateTimeUtc().addMSecs(-1);
    if (write == "add") {
        library.Insert(2, {"Two", false}, {"two", false});
    } else if (write == "import" || write == "replace") {
        // "import" brings number 2, which is free; "replace" brings number 1, which clashes with
        // the existing template and, with Replace, overwrites it.
        Incoming source({{write == "import" ? 2 : 1, "<p>in</p>"}});
        ImportOptions options;
        options.clash = NumberClash::Replace;
        ImportTemplates(library, source, options);
    } else if (write == "prune") {
        // Pruning a library with no history removes no version and must not create the table.
        QCOMPARE(library.Prune({0, 0, 0}, Now).versions, 0);
    } else if (write == "change") {
        // Renumbers 1 to 7 and changes both texts, so the version must hold the old number as well
        // as the old texts.
        library.Update(RowNumbered(library, 1), true, 7, {"Seven", false}, {"seven", false});
    } else {
        library.Delete(RowNumbered(library, 1), true);
    }
    if (!makes) {
        QCOMPARE(probe::Schema(mLib->Path()), schema);
        return;
    }
    QVERIFY(HasHistory(mLib->Path()));
    // The original row, its time, its program and what replaced it.
    const auto versions = write == "delete" ? Deleted(library) : History(library, 1);
    QCOMPARE(versions.size(), 1);
    const StoredVersion& v = versions.front();
    QCOMPARE(v.row.uid, 1);
    QCOMPARE(v.row.number, 1);
    QCOMPARE(v.row.description, (StoredText{"One", false}));
    QCOMPARE(v.row.text, (StoredText{"one", false}));
    QCOMPARE(v.program, QStringLiteral("Tessary"));
    QCOMPARE(v.deleted, write == "delete");
    // The stored time must fall between just before the write and now.
    QVERIFY2(v.time >= start && v.time <= QDateTime::currentDateTimeUtc(), qPrintable(v.time.toString()));
    // Times read back carry the UTC spec, not only UTC values.
    QCOMPARE(v.time.timeSpec(), Qt::UTC);
}

void TestHistory::everyVersionComesBackByteForByte_data()
{
    QTest::addColumn<StoredText>("description");
    QTest::addColumn<StoredText>("text");
    // The explicit size 8 keeps the leading NUL; without it the QByteArray constructor would stop
    // at the first byte and give an empty text.
    QTest::newRow("blob") << StoredText{"Blob", false} << StoredText{QByteArray("\x00\x01\xFF text", 8), true};
    // 15 is the length counted to include the NUL inside and the final CR.
    QTest::newRow("CR LF and NUL") << StoredText{"Line ends", false}
                                   << StoredText{QByteArray("one\r\ntwo\0three\r", 15), false};
    QTest::newRow("apostrophes") << StoredText{"Bob%.#.%s page", false}
                                 << StoredText{"<p>it's stored as itself, and %.#.% as the marker</p>", false};
    QTest::newRow("bytes that are not UTF-8")
        << StoredText{"Caf\xE9", false} << StoredText{"<p>\xFF\xFE caf\xE9</p>", false};
    // Only the description is a blob here, to show the kind is kept per cell.
    QTest::newRow("blob description") << StoredText{"desc", true} << StoredText{"text", false};
    QTest::newRow("empty") << StoredText{"", false} << StoredText{"", false};
}

void TestHistory::everyVersionComesBackByteForByte()
{
    QFETCH(StoredText, description);
    QFETCH(StoredText, text);
    // A neighbour row gives the library a second row, so the row count at the end can show that
    // restoring adds none.
    mLib->Create({{1, "Neighbour", "n"}});
    InsertRaw(mLib->Path(), 5, description, text);
    Library library(mLib->Path());
    const qint32 uid = RowNumbered(library, 5).uid;
    // cells[0] is the row as first planted.
    QStringList cells{probe::Cells(mLib->Path(), uid)};
    // Changed twice, each time to texts as awkward, the second time renumbered, then deleted.
    library.Update(RowNumbered(library, 5), true, 5, text, description);
    cells << probe::Cells(mLib->Path(), uid);
    // QByteArray("\0", 1) appends a real NUL; a plain "\0" literal would add nothing.
    library.Update(RowNumbered(library, 5), true, 6, {description.bytes + "\r\n", description.blob},
                   {text.bytes + QByteArray("\0", 1), text.blob});
    // cells[2] is the row as it was just before the delete.
    cells << probe::Cells(mLib->Path(), uid);
    library.Delete(RowNumbered(library, 6), true);
    QVERIFY(probe::Cells(mLib->Path(), uid).isEmpty());

    const auto deleted = Deleted(library);
    QCOMPARE(deleted.size(), 1);
    // The deletion records the number the row had when deleted, 6, not the planted 5.
    QCOMPARE(deleted.front().row.number, 6);
    QVERIFY(deleted.front().deleted);
    // No number is asked for and 6 is free, so the row comes back under its own UID and number 6.
    const auto back = RestoreDeleted(library, deleted.front().id);
    QCOMPARE(back.back.uid, uid);
    QCOMPARE(back.back.number, 6);
    QCOMPARE(probe::Cells(mLib->Path(), uid), cells[2]);

    // Newest first: the deleted version, then what each change replaced.
    const auto versions = History(library, uid);
    // One version per write: the first change, the second change and the delete.
    QCOMPARE(versions.size(), 3);
    QVERIFY(versions[0].deleted && !versions[1].deleted && !versions[2].deleted);
    // The oldest version holds exactly what InsertRaw planted.
    QCOMPARE(versions[2].row.description, description);
    QCOMPARE(versions[2].row.text, text);
    // Restoring oldest first: versions[2] held cells[0], versions[1] held cells[1] and versions[0]
    // held cells[2], hence cells[2 - i].
    for (int i : {2, 1, 0}) {
        // A fresh store each round loads the file as the previous restore left it.
        CTemplates store(mLib->Path());
        store.Load();
        // The item is looked up by its UID as text.
        RestoreVersion(store, *store.Item(QString::number(uid)), versions[i].id);
        // The number stays; the texts are the version's, byte for byte and kind for kind.
        QCOMPARE(probe::Cells(mLib->Path(), uid).section(QLatin1String(" | "), 1),
                 cells[2 - i].section(QLatin1String(" | "), 1));
        // Restoring overwrites the row in place, so the library still has two rows.
        QCOMPARE(probe::Rows(mLib->Path()).size(), 2);
    }
}

void TestHistory::historyFollowsItsTemplate()
{
    mLib->Create({{3, "Three", "three"}});
    Library library(mLib->Path());
    // Renumbering twice, 3 to 30 to 300, while the UID stays the same.
    library.Update(RowNumbered(library, 3), true, 30, {"Thirty", false}, {"thirty", false});
    library.Update(RowNumbered(library, 30), true, 300, {"Three hundred", false}, {"300", false});
    // History is asked for by the UID of the current row and still finds both versions under their
    // old numbers.
    const auto versions = History(library, RowNumbered(library, 300).uid);
    QCOMPARE(versions.size(), 2);
    QCOMPARE(versions[0].row.number, 30);
    QCOMPARE(versions[1].row.number, 3);
    // Version ids grow with each write, so the newer version has the higher id.
    QVERIFY(versions[0].id > versions[1].id);
    // Without texts the list holds everything else.
    QList<StoredVersion> listed;
    // false leaves the texts out but still fills the description and the other fields.
    library.ReadHistory(versions[0].row.uid, false, [&](const StoredVersion& v) { listed << v; });
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed[0].row.description, versions[0].row.description);
    QVERIFY(listed[0].row.text.bytes.isEmpty());
}

void TestHistory::aReusedUidTakesNoOtherTemplatesHistory()
{
    // A table of an older library, whose engine gives the highest UID again once its row is gone.
    probe::Exec(mLib->Path(),
                {"CREATE TABLE Kovell (UID INTEGER PRIMARY KEY, Template_Number INTEGER, "
                 "Description TEXT, Template TEXT)",
                 "INSERT INTO Kovell VALUES (1, 1, 'One', 'one'), (2, 2, 'Two', 'two')"});
    Library library(mLib->Path());
    // Puts one version of the template numbered 2 under UID 2.
    library.Update(RowNumbered(library, 2), true, 2, {"Two'", false}, {"two'", false});
    // Another program, which keeps no history, deletes it; an add here gets its UID.
    probe::Exec(mLib->Path(), {"DELETE FROM Kovell WHERE UID = 2"});
    // Without AUTOINCREMENT SQLite gives the new row the highest UID plus one, which after
    // removing UID 2 is 2 again.
    QCOMPARE(library.Insert(5, {"Five", false}, {"five", false}), 2);
    // The old history under UID 2 belongs to a row that is gone and must not show up for the new
    // template.
    QVERIFY(History(library, 2).isEmpty());

    // A template deleted here keeps its own history when its UID is given to a new one.
    library.Delete(RowNumbered(library, 5), true);
    library.Update(RowNumbered(library, 1), true, 1, {"One'", false}, {"one'", false});
    // UID 2 is free again after template 5's delete, so template 6 gets it.
    QCOMPARE(library.Insert(6, {"Six", false}, {"six", false}), 2);
    QVERIFY(History(library, 2).isEmpty());
    const auto deleted = Deleted(library);
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted.front().row.number, 5);
    // It comes back under a UID of its own, its history with it.
    const auto back = RestoreDeleted(library, deleted.front().id);
    QCOMPARE(back.back.number, 5);
    // UID 2 now belongs to template 6, so the restored template gets another one.
    QVERIFY(back.back.uid != 2);
    // Its single version, the deletion, moves with it to the new UID.
    QCOMPARE(History(library, back.back.uid).size(), 1);
    QVERIFY(History(library, 2).isEmpty());
}

void TestHistory::deletedTemplateComesBack_data()
{
    QTest::addColumn<bool>("numberTaken"); // another template has its number meanwhile
    QTest::addColumn<int>("asked"); // 0: none asked for
    QTest::addColumn<int>("number"); // where it comes back; 0: refused
    QTest::addColumn<QString>("said");
    // After the delete, numbers 1 and 3 are used and 4 is free.
    QTest::newRow("its own number") << false << 0 << 4 << "Deleted template number 4 (\"Four\") is back.";
    // With 4 taken, 1 and 3 in use, the smallest free number is 2.
    QTest::newRow("its number taken: the smallest free")
        << true << 0 << 2
        << "Deleted template number 4 (\"Four\") is back as number 2: another template has the "
           "number 4 now.";
    QTest::newRow("another number asked for")
        << false << 9 << 9 << "Deleted template number 4 (\"Four\") is back as number 9.";
    // 3 belongs to "Three", so the restore is refused; said is only part of the failure's message.
    QTest::newRow("a taken number asked for") << false << 3 << 0 << "another template has the number 3 now.";
}

void TestHistory::deletedTemplateComesBack()
{
    QFETCH(bool, numberTaken);
    QFETCH(int, asked);
    QFETCH(int, number);
    QFETCH(QString, said);
    mLib->Create({{1, "One", "one"}, {3, "Three", "three"}, {4, "Four", "four"}});
    Library library(mLib->Path());
    const StoredRow four = RowNumbered(library, 4);
    library.Delete(four, true);
    // Another row is written straight into the file with number 4, after the delete.
    if (numberTaken)
        probe::Exec(mLib->Path(), {"INSERT INTO Kovell (Template_Number, Description, Template) VALUES (4, 'x', 'x')"});
    const qint64 deletion = Deleted(library).front().id;
    // The bytes before the attempt show that a refusal writes nothing.
    const QByteArray before = TestLibrary::FileBytes(mLib->Path());
    try {
        // 0 in the data means no number is asked for, which is passed as std::nullopt.
        const auto back = RestoreDeleted(library, deletion, asked ? std::optional(asked) : std::nullopt);
        // Reaching here in a row whose number is 0 means a taken number was accepted.
        QVERIFY2(number != 0, "a taken number was given");
        QCOMPARE(back.back.number, number);
        // The template keeps its old UID even when its number changes.
        QCOMPARE(back.back.uid, four.uid);
        QCOMPARE(back.message, said);
    } catch (const Failure& f) {
        QVERIFY2(number == 0, qPrintable(f.Message()));
        QCOMPARE(f.WhatKind(), Failure::Kind::NumberTaken);
        QVERIFY2(f.Message().contains(said), qPrintable(f.Message()));
        QCOMPARE(TestLibrary::FileBytes(mLib->Path()), before);
        return;
    }
    // After the restore the deletion is no longer listed.
    QVERIFY(Deleted(library).isEmpty());
    // Brought back once: a second time finds it no longer deleted.
    QCOMPARE(KindOf([&] { RestoreDeleted(library, deletion); }), Failure::Kind::Deleted);
}

void TestHistory::versionOfAnotherTemplateIsRefused()
{
    mLib->Create({{1, "One", "one"}, {2, "Two", "two"}});
    Library library(mLib->Path());
    // One change gives template 1 exactly one version.
    library.Update(RowNumbered(library, 1), true, 1, {"One'", false}, {"one'", false});
    const qint64 ofOne = History(library, RowNumbered(library, 1).uid).front().id;
    const QByteArray before = TestLibrary::FileBytes(mLib->Path());
    CTemplates store(mLib->Path());
    store.Load();
    // One id belongs to another template's version and 999 to none; both must be refused for
    // template 2, and the file must stay as it was.
    for (qint64 version : {ofOne, qint64(999)}) {
        try {
            RestoreVersion(store, *store.Item(2), version);
            QFAIL("a version that is not the template's was restored");
        } catch (const Failure& f) {
            QVERIFY2(f.Message().startsWith("Cannot bring back version"), qPrintable(f.Message()));
        }
    }
    QCOMPARE(TestLibrary::FileBytes(mLib->Path()), before);
}

void TestHistory::retention_data()
{
    // Retention is given as days, versions and deletedDays, in the order Prune takes.
    QTest::addColumn<QList<int>>("ages"); // a template's versions in days before now, oldest first
    QTest::addColumn<int>("deletedAge"); // days since another template was deleted
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("versions");
    QTest::addColumn<int>("deletedDays");
    QTest::addColumn<QList<int>>("kept");
    QTest::addColumn<bool>("deletedKept");
    // Twelve versions, each 100 days old.
    const QList<int> twelveOld(12, 100);
    QTest::newRow("young versions stay") << QList<int>{5, 4, 3, 2, 1} << 10 << 90 << 10 << 90
                                         << QList<int>{5, 4, 3, 2, 1} << true;
    // All twelve are older than 90 days, but only the two beyond the newest ten go.
    QTest::newRow("old beyond the newest ten go") << twelveOld << 10 << 90 << 10 << 90 << QList<int>(10, 100) << true;
    // Older than 90 days, yet within the newest ten, so age alone does not remove them.
    QTest::newRow("old within the newest ten stay")
        << QList<int>{300, 200, 100} << 10 << 90 << 10 << 90 << QList<int>{300, 200, 100} << true;
    // With two newest kept, 200, 150 and 100 are both old and beyond them, so they go; 30, 20 and
    // 10 are beyond them but young, so they stay.
    QTest::newRow("old go, young stay") << QList<int>{200, 150, 100, 30, 20, 10} << 10 << 90 << 2 << 90
                                        << QList<int>{30, 20, 10} << true;
    // With no count kept, 91 days goes and exactly 90 stays: the limit is inclusive.
    QTest::newRow("the age at the limit stays")
        << QList<int>{91, 90, 1} << 90 << 90 << 0 << 90 << QList<int>{90, 1} << true;
    // The deletion is 91 days old against 90, so the deleted template goes.
    QTest::newRow("a deleted template past its time goes")
        << QList<int>{1} << 91 << 90 << 10 << 90 << QList<int>{1} << false;
    QTest::newRow("a deleted template kept longer") << QList<int>{1} << 91 << 90 << 10 << 365 << QList<int>{1} << true;
    // Everything is older than one day: 5, 3 and 2 go, and the deleted template, two days old,
    // goes too.
    QTest::newRow("everything older than a day") << QList<int>{5, 3, 2} << 2 << 1 << 0 << 1 << QList<int>{} << false;
}

void TestHistory::retention()
{
    QFETCH(QList<int>, ages);
    QFETCH(int, deletedAge);
    QFETCH(int, days);
    QFETCH(int, versions);
    QFETCH(int, deletedDays);
    QFETCH(QList<int>, kept);
    QFETCH(bool, deletedKept);
    // Template 2 is changed once and then deleted, giving two versions under UID 2.
    mLib->Create({{1, "Kept", "v"}, {2, "Deleted", "d"}});
    Library library(mLib->Path());
    // One change per age, each with a different text, so each leaves a version.
    for (int i = 0; i < ages.size(); ++i)
        library.Update(RowNumbered(library, 1), true, 1, {"Kept", false}, {"v" + QByteArray::number(i), false});
    library.Update(RowNumbered(library, 2), true, 2, {"Deleted", false}, {"d2", false});
    library.Delete(RowNumbered(library, 2), true);
    // The times as the case has them, against a fixed now.
    const qint32 uid = RowNumbered(library, 1).uid;
    // made is newest first, so made[size - 1 - i] is the i-th oldest, matching ages; with ages
    // {91, 90, 1}, the oldest version gets 91 days.
    const auto made = History(library, uid);
    QStringList times;
    for (int i = 0; i < ages.size(); ++i)
        times << QStringLiteral("UPDATE Tessary_History SET Replaced_At = '%1' WHERE Version = %2")
                     .arg(Stamp(Now.addDays(-ages[i])))
                     .arg(made[made.size() - 1 - i].id);
    // Both versions of the deleted template get the same age.
    times << QStringLiteral("UPDATE Tessary_History SET Replaced_At = '%1' WHERE UID = 2")
                 .arg(Stamp(Now.addDays(-deletedAge)));
    probe::Exec(mLib->Path(), times);

    // Pruning against the fixed now, so the day counts match the stamps exactly.
    library.Prune({days, versions, deletedDays}, Now);
    QList<int> left;
    for (const StoredVersion& v : History(library, uid)) // newest first
        left.prepend(int(v.time.daysTo(Now)));
    QCOMPARE(left, kept);
    QCOMPARE(Deleted(library).size(), deletedKept ? 1 : 0);
    // A deleted template goes with all its versions, or stays with all of them.
    QCOMPARE(Count(mLib->Path(), "SELECT count(*) FROM Tessary_History WHERE UID = 2"), deletedKept ? 2 : 0);
    // made.front() is the newest version; it survives only when anything is kept, e.g. none in the
    // one-day row.
    QCOMPARE(library.ReadVersion(made.front().id).has_value(), !kept.isEmpty());
}

void TestHistory::pruningAfterAWriteAtMostOnceADay_data()
{
    QTest::addColumn<int>("lastPrunedHours");
    QTest::addColumn<int>("left");
    // 12 versions at 100 days with retention {90, 10, 90}: a prune leaves 10, no prune leaves 12.
    QTest::newRow("a day ago: pruned") << 25 << 10;
    QTest::newRow("an hour ago: not yet") << 1 << 12;
}

void TestHistory::pruningAfterAWriteAtMostOnceADay()
{
    QFETCH(int, lastPrunedHours);
    QFETCH(int, left);
    mLib->Create({{1, "One", "v"}});
    {
        // The block closes the first library before the stamps are edited directly.
        Library library(mLib->Path());
        for (int i = 0; i < 12; ++i)
            library.Update(RowNumbered(library, 1), true, 1, {"One", false}, {"v" + QByteArray::number(i), false});
    }
    // Insert takes no time argument, so the stamps are set against the real clock.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Every version is made 100 days old, and every Value row of the state table is set
    // lastPrunedHours back.
    probe::Exec(mLib->Path(),
                {QStringLiteral("UPDATE Tessary_History SET Replaced_At = '%1'").arg(Stamp(now.addDays(-100))),
                 QStringLiteral("UPDATE Tessary_History_State SET Value = '%1'")
                     .arg(Stamp(now.addSecs(-3600 * lastPrunedHours)))});
    Library library(mLib->Path());
    // Keeps 90 days and the newest ten, so only age and count decide what goes.
    library.SetRetention({90, 10, 90});
    library.Insert(2, {"Two", false}, {"two", false}); // a write that keeps nothing itself
    QCOMPARE(Count(mLib->Path(), "SELECT count(*) FROM Tessary_History"), left);
}

void TestHistory::undoTakesBackEachKindOfWrite_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("said");
    QTest::newRow("add") << "add"
                         << "Undid the add of template number 9 (\"Nine\").";
    QTest::newRow("change") << "change"
                            << "Undid the change of template number 20 (\"Twenty\").";
    QTest::newRow("delete") << "delete"
                            << "Undid the delete of template number 2 (\"Blob\").";
    QTest::newRow("import") << "import"
                            << "Undid the import of 3 templates.";
    QTest::newRow("restore") << "restore"
                             << "Undid the restore of template number 3 (\"Three\").";
}

void TestHistory::undoTakesBackEachKindOfWrite()
{
    QFETCH(QString, write);
    QFETCH(QString, said);
    mLib->Create({{1, "One", "one"}, {3, "Three", "three"}});
    // A planted blob with CR LF, NUL, a non-UTF-8 byte and an apostrophe; the explicit length
    // keeps the bytes after the NUL.
    InsertRaw(mLib->Path(), 2, {"Blob", false}, {QByteArray("\r\n\0\xFF'", 5), true});
    Library library(mLib->Path());
    // The delete happens before undo steps are kept, so it is not a step.
    if (write == "restore")
        library.Delete(RowNumbered(library, 3), true);
    // Taken after that delete, so undoing must return exactly to this state.
    const QStringList before = Kovell(mLib->Path());
    // Turned on only now, so the single write below is the only step.
    library.KeepUndoSteps(true);
    if (write == "add") {
        library.Insert(9, {"Nine", false}, {"nine", false});
    } else if (write == "change") {
        // Renumbers 2 to 20, so undo must bring back both the number and the blob.
        library.Update(RowNumbered(library, 2), true, 20, {"Twenty", false}, {"twenty", false});
    } else if (write == "delete") {
        library.Delete(RowNumbered(library, 2), true);
    } else if (write == "import") {
        // Replaces 1 and 2 and adds 5: three templates, as the message says.
        Incoming source({{1, "<p>replaced</p>"}, {2, "<p>replaced blob</p>"}, {5, "<p>new</p>"}});
        ImportOptions options;
        options.clash = NumberClash::Replace;
        ImportTemplates(library, source, options);
    } else {
        RestoreDeleted(library, Deleted(library).front().id);
    }
    // The write must change something, or returning to before would prove nothing.
    QVERIFY(Kovell(mLib->Path()) != before);
    QCOMPARE(library.UndoSteps().Count(), size_t(1));
    const UndoOutcome undone = UndoLastStep(library);
    QVERIFY2(undone.undone, qPrintable(undone.message));
    QCOMPARE(undone.message, said);
    // Every UID and cell is back, the blob's kind included.
    QCOMPARE(Kovell(mLib->Path()), before);
    QVERIFY(library.UndoSteps().IsEmpty());
    // The undo is no step of its own: nothing is left to undo.
    const UndoOutcome again = UndoLastStep(library);
    // nothing tells an empty stack apart from a refused step.
    QVERIFY(again.nothing && !again.undone);
    QCOMPARE(Kovell(mLib->Path()), before);
}

void TestHistory::undoRefusedOverAnotherProgramsWrite_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("other"); // what another program does to template 5 meanwhile
    QTest::addColumn<QString>("said");
    const QString changed = "another program changed template number 5 since.";
    const QString deleted = "another program deleted template number 5 since.";
    QTest::newRow("add, then changed") << "add"
                                       << "UPDATE Kovell SET Template = 'x' WHERE Template_Number = 5" << changed;
    QTest::newRow("add, then deleted") << "add"
                                       << "DELETE FROM Kovell WHERE Template_Number = 5" << deleted;
    // CAST keeps the bytes but makes the cell a blob, which still counts as a change.
    QTest::newRow("change, then its text changed")
        << "change"
        << "UPDATE Kovell SET Template = CAST(Template AS BLOB) WHERE Template_Number = 5" << changed;
    QTest::newRow("change, then deleted") << "change"
                                          << "DELETE FROM Kovell WHERE Template_Number = 5" << deleted;
    // The change moved 4 to 5; a new row numbered 4 means undo could not give the old number back.
    QTest::newRow("change, then its old number taken")
        << "change"
        << "INSERT INTO Kovell (Template_Number, Description, Template) VALUES (4, 'x', 'x')"
        << "template number 5 had the number 4 before, which another template has now.";
    // The import adds 5 and 6; changing 5 alone blocks undoing the whole import.
    QTest::newRow("import, then one of its templates changed")
        << "import"
        << "UPDATE Kovell SET Description = 'x' WHERE Template_Number = 5" << changed;
}

void TestHistory::undoRefusedOverAnotherProgramsWrite()
{
    QFETCH(QString, write);
    QFETCH(QString, other);
    QFETCH(QString, said);
    mLib->Create({{1, "One", "one"}, {4, "Four", "four"}});
    Library library(mLib->Path());
    library.KeepUndoSteps(true);
    // An earlier step, which the final undo must reach.
    library.Insert(2, {"Two", false}, {"two", false}); // the step before
    if (write == "add") {
        library.Insert(5, {"Five", false}, {"five", false});
    } else if (write == "change") {
        // Renumbers 4 to 5, so in every case the last step's template has number 5.
        library.Update(RowNumbered(library, 4), true, 5, {"Five", false}, {"five", false});
    } else {
        Incoming source({{5, "<p>five</p>"}, {6, "<p>six</p>"}});
        // Default options: 5 and 6 are new numbers, so nothing clashes.
        ImportTemplates(library, source, {});
    }
    probe::Exec(mLib->Path(), {other});
    const QByteArray before = TestLibrary::FileBytes(mLib->Path());
    const UndoOutcome refused = UndoLastStep(library);
    // A refusal is neither an undo nor an error.
    QVERIFY(!refused.undone && !refused.error);
    QVERIFY2(refused.message.startsWith("Cannot undo the "), qPrintable(refused.message));
    QVERIFY2(refused.message.contains(said), qPrintable(refused.message));
    QCOMPARE(TestLibrary::FileBytes(mLib->Path()), before);
    // That step can never be taken back: the next undo takes back the one before.
    QCOMPARE(library.UndoSteps().Count(), size_t(1));
    // The refused step is dropped, so this undo reaches the add of template 2.
    const UndoOutcome next = UndoLastStep(library);
    QVERIFY2(next.undone, qPrintable(next.message));
    QCOMPARE(next.message, QStringLiteral("Undid the add of template number 2 (\"Two\")."));
}

void TestHistory::libraryWithHistoryStaysAPlainLibrary()
{
    mLib->Create({{1, "One", "one"}, {2, "Two", "two"}});
    // The Kovell lines of the schema joined into one string, compared after the writes.
    const QString kovell = probe::Schema(mLib->Path()).filter(QStringLiteral("Kovell")).join(QLatin1Char(','));
    {
        Library library(mLib->Path());
        library.Update(RowNumbered(library, 1), true, 1, {"One'", false}, {"one'", false});
        library.Delete(RowNumbered(library, 2), true);
        // With now one day ahead, 0 days and 0 versions remove template 1's version, while the
        // deleted template, one day old against 90, stays, so the history table keeps rows.
        library.Prune({0, 0, 90}, QDateTime::currentDateTimeUtc().addDays(1));
    }
    QVERIFY(HasHistory(mLib->Path()));
    // Kovell as it was, a sound file, nothing a check finds, and the sqlite3 program reads both.
    QCOMPARE(probe::Schema(mLib->Path()).filter(QStringLiteral("Kovell")).join(QLatin1Char(',')), kovell);
    // SQLite's own integrity check must report ok.
    QCOMPARE(probe::IntegrityCheck(mLib->Path()), QStringLiteral("ok"));
    // An empty list means the library check found nothing.
    QCOMPARE(CheckLibrary(mLib->Path()), QStringList());
    // The separate sqlite3 program must read both Kovell and the history table.
    probe::ExecInSqlite3(mLib->Path(), "SELECT count(*) FROM Kovell; SELECT count(*) FROM Tessary_History;");
    CTemplates store(mLib->Path());
    store.Load();
    // Only template 1 remains, since template 2 was deleted and history rows are not loaded as
    // templates.
    QCOMPARE(store.Count(), 1);
}

// Builds a main that runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
