// What every engine keeps of the library's promises, run on the file and on a
// real server alike: texts byte for byte, writes compared with what was shown,
// numbers taken once under concurrent writers, marks that move only for other
// programs, batches that write all or nothing, and a history that keeps every
// version and prunes by the same rules.
#include "store/CTemplates.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/TemplateRestore.h"
#include "store/TemplateUndo.h"
#include "store/Transfer.h"
#include "tests/server/EnginePlace.h"

#include <QTest>
#include <QThread>
#include <atomic>

namespace {

// Templates for an import, failing at one when asked.
class Incoming final : public TemplateSource
{
public:
    // Hands out count templates in order. When failAt is a valid index, the Next call for that
    // index throws instead of returning, so an import stops part way. The default −1 never
    // matches, since indexes start at 0.
    Incoming(int count, int failAt = -1)
        : mCount(count)
        , mFailAt(failAt)
    {
    }
    qint64 Count() const override { return mCount; }
    // No entry proposes a number of its own, here or in Next.
    std::optional<qint32> Number(qint64) const override { return std::nullopt; }
    QString Origin(qint64 index) const override { return QStringLiteral("entry %1").arg(index + 1); }
    IncomingTemplate Next() override
    {
        // The index advances before the check, so with failAt 3 the fourth call throws, naming
        // entry 4.
        const int index = mTaken++;
        if (index == mFailAt)
            throw Failure(QStringLiteral("entry %1 cannot be read now.").arg(index + 1));
        // Each entry's description is "In " plus its index, and its template is a fixed paragraph;
        // neither is marked as a blob.
        return {std::nullopt, {"In " + QByteArray::number(index), false}, {"<p>x</p>", false}, Origin(index)};
    }

private:
    int mCount;
    int mFailAt;
    int mTaken = 0;
};

// The tests carry the blob flag alongside the bytes and expect both back.
StoredText Text(const QByteArray& bytes, bool blob = false) { return {bytes, blob}; }

// The row the library now has with the number, text and all.
StoredRow RowNumbered(Library& library, qint32 number)
{
    // Reads the current list afresh and throws unless exactly one row has the number, so two rows
    // sharing it fail here too.
    const auto list = library.Current();
    const auto at = list->WithNumber(number);
    if (at.size() != 1)
        throw Failure(QStringLiteral("no single template numbered %1").arg(number));
    return *library.RowAt(*list, at.front());
}

std::vector<StoredVersion> History(Library& library, qint32 uid)
{
    std::vector<StoredVersion> versions;
    // ReadHistory calls back once per version, and the vector keeps the order it gives, which the
    // checks below expect to be newest first.
    library.ReadHistory(uid, true, [&](const StoredVersion& v) { versions.push_back(v); });
    return versions;
}

std::vector<StoredVersion> Deleted(Library& library)
{
    std::vector<StoredVersion> versions;
    library.ReadDeleted(true, [&](const StoredVersion& v) { versions.push_back(v); });
    return versions;
}

// A fixed moment rather than the clock, so retention can stamp versions a whole number of days
// before it and read the ages back exactly.
const QDateTime Now(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

} // namespace

// Registered with Qt's meta-type system so StoredText can be a test data column and be fetched
// with QFETCH.
Q_DECLARE_METATYPE(StoredText)

class TestEngines : public QObject
{
    Q_OBJECT
private slots:
    void textsComeBackByteForByte_data();
    void textsComeBackByteForByte();
    void writesCompareWithWhatWasShown_data();
    void writesCompareWithWhatWasShown();
    // Tests whose only column is the engine run once on the file and once on a server, through
    // Engines.
    void onlyOtherProgramsMoveTheMark_data()
    {
        EnginePlace::AddColumn();
        Engines();
    }
    void onlyOtherProgramsMoveTheMark();
    void aNumberIsTakenOnceAmongWriters_data()
    {
        EnginePlace::AddColumn();
        Engines();
    }
    void aNumberIsTakenOnceAmongWriters();
    void aBatchWritesAllOrNothing_data()
    {
        EnginePlace::AddColumn();
        Engines();
    }
    void aBatchWritesAllOrNothing();
    void duplicateNumbersStayAsTheyAre_data()
    {
        EnginePlace::AddColumn();
        Engines();
    }
    void duplicateNumbersStayAsTheyAre();
    void historyKeepsEveryVersionByteForByte_data();
    void historyKeepsEveryVersionByteForByte();
    void undoTakesBackEveryKindOfWrite_data()
    {
        EnginePlace::AddColumn();
        Engines();
    }
    void undoTakesBackEveryKindOfWrite();
    void retention_data();
    void retention();
    void pruningGoesOnInBoundedParts_data()
    {
        EnginePlace::AddColumn();
        Engines();
    }
    void pruningGoesOnInBoundedParts();

private:
    // One row per engine, named by the engine.
    static void Engines()
    {
        EnginePlace::ForEach([](const QString& engine) { QTest::newRow(qPrintable(engine)) << engine; });
    }
};

void TestEngines::textsComeBackByteForByte_data()
{
    EnginePlace::AddColumn();
    QTest::addColumn<StoredText>("text");
    // 3 MiB of 'a' with a line break at offset 1000: a text well past a megabyte, with a line
    // break inside, must come back whole.
    QByteArray large(3 * 1024 * 1024, 'a');
    large[1000] = '\n';
    // Each case is inserted as both description and template, so both columns must keep NUL bytes,
    // CR LF, UTF-8, non-UTF-8 blobs and empty values.
    const std::pair<const char*, StoredText> cases[] = {
        {"plain", Text("<p>Hello</p>")},
        {"CR LF", Text("<p>one</p>\r\n<p>two</p>\r\n")},
        {"apostrophe marker", Text("Bob%.#.%s page")},
        {"UTF-8",
         Text("<p>\xC3\x9C"
              "ber \xE2\x82\xAC</p>")},
        {"NUL in text", Text(QByteArray("a\0b", 3))},
        {"blob, not UTF-8", Text("\xFF\xFE<p>\xE9t\xE9</p>", true)},
        {"blob with NUL", Text(QByteArray("\0\x01\x02", 3), true)},
        {"empty", Text("")},
        {"empty blob", Text("", true)},
        {"3 MB", Text(large)},
    };
    // Row names join engine and case, such as "server: CR LF", and every case is added for both
    // engines.
    EnginePlace::ForEach([&](const QString& engine) {
        for (const auto& [name, text] : cases)
            QTest::newRow(qPrintable(engine + QLatin1String(": ") + QLatin1String(name))) << engine << text;
    });
}

void TestEngines::textsComeBackByteForByte()
{
    QFETCH(QString, engine);
    QFETCH(StoredText, text);
    EnginePlace place(engine);
    // The writer lives in its own scope, so its session is gone before the reader opens the same
    // location and must read everything from the store.
    qint32 uid = 0;
    {
        Library writer(place.Location());
        uid = writer.Insert(7, text, text);
    }
    // Read by another session, as another window would.
    Library reader(place.Location());
    const auto list = reader.Current();
    QCOMPARE(list->Count(), 1);
    QCOMPARE(list->Uid(0), uid);
    QCOMPARE(list->Description(0).toByteArray(), text.bytes);
    QCOMPARE(list->DescriptionIsBlob(0), text.blob);
    const auto row = reader.RowAt(*list, 0);
    QVERIFY(row);
    QCOMPARE(row->description, text);
    QCOMPARE(row->text, text);
    // ReadAll walks every row; the count proves the one insert made one row, and the callback
    // checks that row's text as well.
    int rows = 0;
    reader.ReadAll([&](const StoredRow& all) {
        ++rows;
        QCOMPARE(all.text, text);
    });
    QCOMPARE(rows, 1);
}

void TestEngines::writesCompareWithWhatWasShown_data()
{
    EnginePlace::AddColumn();
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("write");
    QTest::addColumn<int>("refusal");
    // Refusals are held as int because the column is int; −1 in the last row means the write must
    // go through.
    const auto changed = int(Failure::Kind::Changed), deleted = int(Failure::Kind::Deleted),
               taken = int(Failure::Kind::NumberTaken);
    EnginePlace::ForEach([&](const QString& engine) {
        const auto row = [&](const char* name, const char* meanwhile, const char* write, int refusal) {
            QTest::newRow(qPrintable(engine + QLatin1String(": ") + QLatin1String(name)))
                << engine << QString::fromLatin1(meanwhile) << QString::fromLatin1(write) << refusal;
        };
        // In each row another program runs the first statement after this program has read the
        // row, and then this program attempts its write from what it read. The expectations take
        // that row to be template number 1.
        row("change after a change", R"(UPDATE "Kovell" SET "Template" = 'theirs' WHERE "Template_Number" = 1)",
            "change", changed);
        row("change after a renumbering", R"(UPDATE "Kovell" SET "Template_Number" = 9 WHERE "Template_Number" = 1)",
            "change", changed);
        row("delete after a change", R"(UPDATE "Kovell" SET "Description" = 'theirs' WHERE "Template_Number" = 1)",
            "delete", changed);
        row("change after a delete", R"(DELETE FROM "Kovell" WHERE "Template_Number" = 1)", "change", deleted);
        row("delete after a delete", R"(DELETE FROM "Kovell" WHERE "Template_Number" = 1)", "delete", deleted);
        // Number 5 was free when the list was read; the other program's insert takes it first.
        row("renumber onto a number taken meanwhile",
            R"(INSERT INTO "Kovell" ("Template_Number", "Description", "Template") VALUES (5, 'x', 'y'))", "renumber",
            taken);
        row("add a number taken meanwhile",
            R"(INSERT INTO "Kovell" ("Template_Number", "Description", "Template") VALUES (5, 'x', 'y'))", "add",
            taken);
        // A change to template 2 leaves the shown row as it was, so writing it is not refused.
        row("change after another template changed",
            R"(UPDATE "Kovell" SET "Template" = 'theirs' WHERE "Template_Number" = 2)", "change", -1);
    });
}

void TestEngines::writesCompareWithWhatWasShown()
{
    QFETCH(QString, engine);
    QFETCH(QString, meanwhile);
    QFETCH(QString, write);
    QFETCH(int, refusal);
    EnginePlace place(engine);
    Library library(place.Location());
    library.Insert(1, Text("One"), Text("<p>1</p>"));
    library.Insert(2, Text("Two"), Text("<p>2</p>"));
    const auto list = library.Current();
    // The row is captured before the other program's statement, so the write compares with what
    // was shown, not with what is stored now.
    const auto shown = library.RowAt(*list, 0);
    QVERIFY(shown);
    place.Exec({meanwhile});
    // KindOf runs the write and yields the refusal's kind, or nullopt when the write went through.
    const auto kind = KindOf([&] {
        if (write == QLatin1String("change"))
            library.Update(*shown, true, 1, Text("Mine"), Text("<p>mine</p>"));
        else if (write == QLatin1String("renumber"))
            library.Update(*shown, true, 5, shown->description, shown->text);
        else if (write == QLatin1String("delete"))
            library.Delete(*shown, true);
        else
            library.Insert(5, Text("Five"), Text("<p>5</p>"));
    });
    if (refusal < 0) {
        QCOMPARE(kind, std::nullopt);
        return;
    }
    QCOMPARE(kind, Failure::Kind(refusal));
    // Nothing of ours arrived: no template holds what the refused write carried.
    Library after(place.Location());
    // A fresh session looks for "Mine" and "Five", which only the refused change and add would
    // have written as descriptions.
    int mine = 0;
    after.ReadAll(
        [&](const StoredRow& row) { mine += row.description.bytes == "Mine" || row.description.bytes == "Five"; });
    QCOMPARE(mine, 0);
}

void TestEngines::onlyOtherProgramsMoveTheMark()
{
    QFETCH(QString, engine);
    EnginePlace place(engine);
    Library library(place.Location());
    library.Insert(1, Text("One"), Text("1"));
    const auto before = library.Current();
    QVERIFY(!library.Outdated(*before));
    // Its own write amends the list: nothing to read again.
    library.Insert(2, Text("Two"), Text("2"));
    const auto own = library.Current();
    QCOMPARE(own->Count(), 2);
    QVERIFY(!library.Outdated(*own));
    // An insert by another program, outside this Library, is what outdates the list; reading again
    // then shows all three rows.
    place.Exec({R"(INSERT INTO "Kovell" ("Template_Number", "Description", "Template") VALUES (3, 'x', 'y'))"});
    QVERIFY(library.Outdated(*own));
    QCOMPARE(library.Current()->Count(), 3);
}

void TestEngines::aNumberIsTakenOnceAmongWriters()
{
    QFETCH(QString, engine);
    EnginePlace place(engine);
    // Each writer a session of its own, as separate programs are; all at once.
    constexpr int Writers = 4;
    // ready serves as a spin barrier. Each thread opens its session and reads the list, then waits
    // until all four have done so, so the inserts of number 50 start together.
    std::atomic<int> added = 0, refused = 0, ready = 0;
    std::vector<std::unique_ptr<QThread>> threads;
    const QString location = place.Location();
    for (int w = 0; w < Writers; ++w) {
        // Each thread owns its Library. Only the location and the atomic counters are shared.
        threads.emplace_back(QThread::create([&, w] {
            Library library(location);
            library.Current();
            ++ready;
            while (ready < Writers)
                QThread::yieldCurrentThread();
            try {
                library.Insert(50, Text("Writer " + QByteArray::number(w)), Text("x"));
                ++added;
            } catch (const Failure& f) {
                if (f.WhatKind() == Failure::Kind::NumberTaken)
                    ++refused;
            }
        }));
        threads.back()->start();
    }
    for (auto& t : threads)
        QVERIFY(t->wait(60000));
    // Of four writers exactly one gets number 50, and the other three are refused.
    QCOMPARE(added.load(), 1);
    QCOMPARE(refused.load(), Writers - 1);
}

void TestEngines::aBatchWritesAllOrNothing()
{
    QFETCH(QString, engine);
    EnginePlace place(engine);
    Library library(place.Location());
    library.Insert(1, Text("One"), Text("1"));
    // Five entries, the fourth failing: the three read before it must not stay, so only template 1
    // remains.
    Incoming failing(5, 3);
    QCOMPARE(KindOf([&] { ImportTemplates(library, failing, {}); }), Failure::Kind::Plain);
    QCOMPARE(library.Current()->Count(), 1);

    // Rows that bring their UIDs keep them, and the engine's next UID goes on past them.
    library.WriteBatch(QStringLiteral("Cannot copy: "), [&](Storage::Batch& batch) {
        // Insert returns the UID it was given, whether that lies far above or below the engine's
        // own.
        QCOMPARE(batch.Insert(2, Text("Two"), Text("2"), 1000), 1000);
        QCOMPARE(batch.Insert(3, Text("Three"), Text("3"), 40), 40);
    });
    // After a row with UID 1000, the next UID the engine picks lies beyond it.
    QVERIFY(library.Insert(4, Text("Four"), Text("4")) > 1000);
    Incoming whole(3);
    ImportTemplates(library, whole, {});
    // 1 from before, 2 copied in the batch, 1 added and 3 imported make 7.
    QCOMPARE(library.Current()->Count(), 7);
}

void TestEngines::duplicateNumbersStayAsTheyAre()
{
    QFETCH(QString, engine);
    EnginePlace place(engine);
    // Another program gave two templates one number: both are listed and kept.
    place.Exec({R"(INSERT INTO "Kovell" ("Template_Number", "Description", "Template") VALUES (4, 'a', 'x'))",
                R"(INSERT INTO "Kovell" ("Template_Number", "Description", "Template") VALUES (4, 'b', 'y'))"});
    Library library(place.Location());
    const auto list = library.Current();
    QCOMPARE(list->Count(), 2);
    QCOMPARE(list->Number(0), 4);
    QCOMPARE(list->Number(1), 4);
    // Each keeps its number in a change of its own.
    const auto first = library.RowAt(*list, 0);
    // Changing one of the two while keeping number 4 is expected to go through, not be refused as
    // taken, and both rows stay.
    library.Update(*first, true, 4, first->description, Text("changed"));
    QCOMPARE(library.Current()->Count(), 2);
}

void TestEngines::historyKeepsEveryVersionByteForByte_data()
{
    EnginePlace::AddColumn();
    QTest::addColumn<StoredText>("description");
    QTest::addColumn<StoredText>("text");
    // Later versions swap description and text and append bytes, so NUL, CR LF and blob flags pass
    // through every version.
    const std::tuple<const char*, StoredText, StoredText> cases[] = {
        {"blob with NUL", Text("Blob"), Text(QByteArray("\x00\x01\xFF text", 8), true)},
        {"CR LF and NUL", Text("Line ends"), Text(QByteArray("one\r\ntwo\0three\r", 15))},
        {"apostrophe marker", Text("Bob%.#.%s page"), Text("<p>%.#.% and it's</p>")},
        {"blob description", Text("\xE9t\xE9", true), Text("")},
    };
    EnginePlace::ForEach([&](const QString& engine) {
        for (const auto& [name, description, text] : cases)
            QTest::newRow(qPrintable(engine + QLatin1String(": ") + QLatin1String(name)))
                << engine << description << text;
    });
}

void TestEngines::historyKeepsEveryVersionByteForByte()
{
    QFETCH(QString, engine);
    QFETCH(StoredText, description);
    QFETCH(StoredText, text);
    EnginePlace place(engine);
    Library library(place.Location());
    // The neighbour is the second of the two rows counted at the end.
    library.Insert(1, Text("Neighbour"), Text("n"));
    const qint32 uid = library.Insert(5, description, text);
    const StoredRow first = RowNumbered(library, 5);
    // Changed twice (the second time renumbered and the texts swapped), then deleted.
    library.Update(first, true, 5, text, description);
    const StoredRow second = RowNumbered(library, 5);
    // The appended CR LF and NUL must survive as stored bytes in this version and in its history.
    library.Update(second, true, 6, {description.bytes + "\r\n", description.blob},
                   {text.bytes + QByteArray("\0", 1), text.blob});
    const StoredRow third = RowNumbered(library, 6);
    library.Delete(third, true);

    // Another session sees the deleted template as it was, and brings it back.
    Library other(place.Location());
    // A second session sees the deleted template with its last number, 6, and the third version's
    // text.
    const auto deleted = Deleted(other);
    QCOMPARE(deleted.size(), size_t(1));
    QVERIFY(deleted.front().deleted);
    QCOMPARE(deleted.front().row.number, 6);
    QCOMPARE(deleted.front().row.text, third.text);
    // Restoring brings it back under its former UID and number 6.
    const RestoredTemplate back = RestoreDeleted(other, deleted.front().id);
    QCOMPARE(back.back.uid, uid);
    QCOMPARE(RowNumbered(other, 6).text, third.text);
    QCOMPARE(RowNumbered(other, 6).description, third.description);

    // Newest first: the deletion's version, then what each change replaced.
    const auto versions = History(other, uid);
    // Three versions are expected even after the restore: the one stored by the deletion and the
    // one replaced by each change.
    QCOMPARE(versions.size(), size_t(3));
    QVERIFY(versions[0].deleted && !versions[1].deleted && !versions[2].deleted);
    // was lines up with versions: index 0 is the third row, stored by the deletion, and index 2 is
    // the first row, replaced by the first change.
    const StoredRow* was[] = {&third, &second, &first};
    for (size_t i = 0; i < versions.size(); ++i) {
        QCOMPARE(versions[i].row.number, was[i]->number);
        QCOMPARE(versions[i].row.description, was[i]->description);
        QCOMPARE(versions[i].row.text, was[i]->text);
        // Stamps come from the real clock, so each must lie within an hour of now.
        QVERIFY(qAbs(versions[i].time.secsTo(QDateTime::currentDateTimeUtc())) < 3600);
    }
    // The first version brought back: the number stays, the texts are that version's.
    CTemplates store(place.Location());
    // The oldest version is restored through CTemplates, which looks the template up by its UID as
    // text. The template keeps its current number 6, not the 5 that version had.
    store.Load();
    RestoreVersion(store, *store.Item(QString::number(uid)), versions[2].id);
    Library after(place.Location());
    const StoredRow now = RowNumbered(after, 6);
    QCOMPARE(now.description, first.description);
    QCOMPARE(now.text, first.text);
    // Still two templates: the restore changed one in place.
    QCOMPARE(after.Current()->Count(), 2);
}

void TestEngines::undoTakesBackEveryKindOfWrite()
{
    QFETCH(QString, engine);
    EnginePlace place(engine);
    Library library(place.Location());
    // Switched on before the first write, since these writes are the steps undone below.
    library.KeepUndoSteps(true);
    library.Insert(1, Text("One"), Text("1\r\n"));
    library.Insert(2, Text("Two"), Text("2", true));
    library.Update(RowNumbered(library, 1), true, 3, Text("Three"), Text("3"));
    library.Delete(RowNumbered(library, 2), true);
    Incoming incoming(2);
    ImportTemplates(library, incoming, {});
    // 1 and 2 added, 1 renumbered to 3, 2 deleted, then 2 imported: 3 templates.
    QCOMPARE(library.Current()->Count(), 3);

    // Undo goes newest first. Undoing the import removes both imported entries in one step and
    // leaves template 3.
    QVERIFY(UndoLastStep(library).undone); // the import
    QCOMPARE(library.Current()->Count(), 1);
    QVERIFY(UndoLastStep(library).undone); // the delete
    QCOMPARE(RowNumbered(library, 2).text, Text("2", true));
    // Undoing the change brings back number 1 as well as its CR LF text.
    QVERIFY(UndoLastStep(library).undone); // the change, number and all
    QCOMPARE(RowNumbered(library, 1).text, Text("1\r\n"));
    QCOMPARE(library.Current()->Count(), 2);
    QVERIFY(UndoLastStep(library).undone); // the second add
    QVERIFY(UndoLastStep(library).undone); // the first add
    QCOMPARE(library.Current()->Count(), 0);
    // With every step undone, a further undo reports nothing to do.
    QVERIFY(UndoLastStep(library).nothing);

    // Another program's change since refuses the undo of one's own change, writing nothing.
    library.Insert(7, Text("Seven"), Text("7"));
    library.Update(RowNumbered(library, 7), true, 7, Text("Seven"), Text("mine"));
    // Another program renumbers 7 to 8 after this program's change. Undoing that change is then
    // refused, and template 8 keeps "mine".
    place.Exec({R"(UPDATE "Kovell" SET "Template_Number" = 8 WHERE "Template_Number" = 7)"});
    const UndoOutcome refused = UndoLastStep(library);
    QVERIFY(!refused.undone);
    QVERIFY2(refused.message.contains(QLatin1String("another program")), qPrintable(refused.message));
    QCOMPARE(RowNumbered(library, 8).text, Text("mine"));
}

void TestEngines::retention_data()
{
    EnginePlace::AddColumn();
    QTest::addColumn<QList<int>>("ages"); // a template's versions in days before now, oldest first
    QTest::addColumn<int>("deletedAge"); // days since another template was deleted
    QTest::addColumn<int>("versions");
    QTest::addColumn<QList<int>>("kept");
    QTest::addColumn<bool>("deletedKept");
    EnginePlace::ForEach([&](const QString& engine) {
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(engine + ": " + name)) << engine;
        };
        // Versions aged 90 days or less all stay, whatever the version limit.
        row("young versions stay") << QList<int>{5, 4, 3} << 10 << 10 << QList<int>{5, 4, 3} << true;
        // 200 and 150 are past 90 days and beyond the newest two, so they go; 100 is also past 90
        // but among the newest two, so it stays.
        row("old beyond the newest two go") << QList<int>{200, 150, 100, 30} << 10 << 2 << QList<int>{100, 30} << true;
        // With a limit of 0, every version older than 90 days goes and the young ones stay.
        row("old go, young stay") << QList<int>{200, 150, 30, 20} << 10 << 0 << QList<int>{30, 20} << true;
        // The deleted template was stamped 91 days ago, past 90, so it leaves the deleted list.
        row("a deleted template past its time goes") << QList<int>{1} << 91 << 10 << QList<int>{1} << false;
    });
}

void TestEngines::retention()
{
    QFETCH(QString, engine);
    QFETCH(QList<int>, ages);
    QFETCH(int, deletedAge);
    QFETCH(int, versions);
    QFETCH(QList<int>, kept);
    QFETCH(bool, deletedKept);
    EnginePlace place(engine);
    Library library(place.Location());
    library.Insert(1, Text("Kept"), Text("v"));
    library.Insert(2, Text("Deleted"), Text("d"));
    // One update per age, each leaving one version of template 1, so its history has ages.size()
    // versions.
    for (int i = 0; i < ages.size(); ++i)
        library.Update(RowNumbered(library, 1), true, 1, Text("Kept"), Text("v" + QByteArray::number(i)));
    // Template 2 is changed and then deleted, so its history holds more than the deletion; the UID
    // statement below stamps all of it.
    library.Update(RowNumbered(library, 2), true, 2, Text("Deleted"), Text("d2"));
    const qint32 deletedUid = RowNumbered(library, 2).uid;
    library.Delete(RowNumbered(library, 2), true);
    // The times as the case has them, against a fixed now; both engines read this form.
    const qint32 uid = RowNumbered(library, 1).uid;
    const auto made = History(library, uid);
    const auto stamp = [](int days) { return Now.addDays(-days).toString(Qt::ISODateWithMs); };
    QStringList times;
    // made is newest first, so ages[i], listed oldest first, goes to made[size − 1 − i]: with
    // three ages, ages[0] goes to made[2] and ages[2] to made[0].
    for (int i = 0; i < ages.size(); ++i)
        times << QStringLiteral(R"(UPDATE "Tessary_History" SET "Replaced_At" = '%1' WHERE "Version" = %2)")
                     .arg(stamp(ages[i]))
                     .arg(made[made.size() - 1 - size_t(i)].id);
    times << QStringLiteral(R"(UPDATE "Tessary_History" SET "Replaced_At" = '%1' WHERE "UID" = %2)")
                 .arg(stamp(deletedAge))
                 .arg(deletedUid);
    place.Exec(times);

    // The middle figure is the row's version limit. The rows treat ages past 90 days as old, both
    // for versions and for the deleted template.
    library.Prune({90, versions, 90}, Now);
    QList<int> left;
    // Prepending turns the newest-first history into oldest-first ages, the order of kept.
    for (const StoredVersion& v : History(library, uid)) // newest first
        left.prepend(int(v.time.daysTo(Now)));
    QCOMPARE(left, kept);
    QCOMPARE(Deleted(library).size(), size_t(deletedKept ? 1 : 0));
    // made.back() is the oldest version, so it can still be read exactly when nothing was pruned.
    QCOMPARE(library.ReadVersion(made.back().id).has_value(), kept.size() == ages.size());
}

void TestEngines::pruningGoesOnInBoundedParts()
{
    QFETCH(QString, engine);
    EnginePlace place(engine);
    Library library(place.Location());
    library.Insert(1, Text("Kept"), Text("v"));
    // Five changes leave five versions of template 1, and three templates added and then deleted
    // give three deleted ones.
    for (int i = 0; i < 5; ++i)
        library.Update(RowNumbered(library, 1), true, 1, Text("Kept"), Text("v" + QByteArray::number(i)));
    for (qint32 n : {2, 3, 4}) {
        library.Insert(n, Text("Deleted"), Text("d"));
        library.Delete(RowNumbered(library, n), true);
    }
    const qint32 uid = RowNumbered(library, 1).uid;
    QCOMPARE(History(library, uid).size(), size_t(5));
    const auto before = library.LastPruned();

    // Nothing is kept as of a year on: each call removes at most two of each
    // kind, says there is more, and leaves the time of the last pruning as it was.
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(365);
    qint64 versions = 0, deleted = 0;
    int calls = 0;
    // calls counts only the calls that said there was more. Five versions at two per call take at
    // least three calls, so calls ends at 2 or more, and the bound of 10 stops a pass that never
    // ends.
    for (Storage::Pruned part;; ++calls) {
        QVERIFY(calls < 10);
        part = library.Prune({0, 0, 0}, later, 2);
        QVERIFY(part.versions <= 2 && part.deleted <= 2);
        versions += part.versions;
        deleted += part.deleted;
        if (!part.more)
            break;
        QCOMPARE(library.LastPruned(), before);
    }
    QVERIFY(calls >= 2);
    QCOMPARE(versions, qint64(5));
    QCOMPARE(deleted, qint64(3));
    QVERIFY(History(library, uid).empty());
    QVERIFY(Deleted(library).empty());
    // Only the call that finishes records the last pruning, with the time it was given.
    QCOMPARE(library.LastPruned(), std::optional<QDateTime>(later));
}

QTEST_GUILESS_MAIN(TestEngines)
#include "tst_engines.moc"
