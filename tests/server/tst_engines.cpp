// What every engine keeps of the library's promises, run on the file and on a
// real server alike: texts byte for byte, writes compared with what was shown,
// numbers taken once under concurrent writers, marks that move only for other
// programs, and batches that write all or nothing.
#include "store/Failure.h"
#include "store/Library.h"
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
    Incoming(int count, int failAt = -1)
        : mCount(count)
        , mFailAt(failAt)
    {
    }
    qint64 Count() const override { return mCount; }
    std::optional<qint32> Number(qint64) const override { return std::nullopt; }
    QString Origin(qint64 index) const override { return QStringLiteral("entry %1").arg(index + 1); }
    IncomingTemplate Next() override
    {
        const int index = mTaken++;
        if (index == mFailAt)
            throw Failure(QStringLiteral("entry %1 cannot be read now.").arg(index + 1));
        return {std::nullopt, {"In " + QByteArray::number(index), false}, {"<p>x</p>", false}, Origin(index)};
    }

private:
    int mCount;
    int mFailAt;
    int mTaken = 0;
};

StoredText Text(const QByteArray& bytes, bool blob = false) { return {bytes, blob}; }

} // namespace

Q_DECLARE_METATYPE(StoredText)

class TestEngines : public QObject
{
    Q_OBJECT
private slots:
    void textsComeBackByteForByte_data();
    void textsComeBackByteForByte();
    void writesCompareWithWhatWasShown_data();
    void writesCompareWithWhatWasShown();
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

private:
    static void Engines()
    {
        EnginePlace::ForEach([](const QString& engine) { QTest::newRow(qPrintable(engine)) << engine; });
    }
};

void TestEngines::textsComeBackByteForByte_data()
{
    EnginePlace::AddColumn();
    QTest::addColumn<StoredText>("text");
    QByteArray large(3 * 1024 * 1024, 'a');
    large[1000] = '\n';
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
    const auto changed = int(Failure::Kind::Changed), deleted = int(Failure::Kind::Deleted),
               taken = int(Failure::Kind::NumberTaken);
    EnginePlace::ForEach([&](const QString& engine) {
        const auto row = [&](const char* name, const char* meanwhile, const char* write, int refusal) {
            QTest::newRow(qPrintable(engine + QLatin1String(": ") + QLatin1String(name)))
                << engine << QString::fromLatin1(meanwhile) << QString::fromLatin1(write) << refusal;
        };
        row("change after a change", R"(UPDATE "Kovell" SET "Template" = 'theirs' WHERE "Template_Number" = 1)",
            "change", changed);
        row("change after a renumbering", R"(UPDATE "Kovell" SET "Template_Number" = 9 WHERE "Template_Number" = 1)",
            "change", changed);
        row("delete after a change", R"(UPDATE "Kovell" SET "Description" = 'theirs' WHERE "Template_Number" = 1)",
            "delete", changed);
        row("change after a delete", R"(DELETE FROM "Kovell" WHERE "Template_Number" = 1)", "change", deleted);
        row("delete after a delete", R"(DELETE FROM "Kovell" WHERE "Template_Number" = 1)", "delete", deleted);
        row("renumber onto a number taken meanwhile",
            R"(INSERT INTO "Kovell" ("Template_Number", "Description", "Template") VALUES (5, 'x', 'y'))", "renumber",
            taken);
        row("add a number taken meanwhile",
            R"(INSERT INTO "Kovell" ("Template_Number", "Description", "Template") VALUES (5, 'x', 'y'))", "add",
            taken);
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
    const auto shown = library.RowAt(*list, 0);
    QVERIFY(shown);
    place.Exec({meanwhile});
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
    std::atomic<int> added = 0, refused = 0, ready = 0;
    std::vector<std::unique_ptr<QThread>> threads;
    const QString location = place.Location();
    for (int w = 0; w < Writers; ++w) {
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
    QCOMPARE(added.load(), 1);
    QCOMPARE(refused.load(), Writers - 1);
}

void TestEngines::aBatchWritesAllOrNothing()
{
    QFETCH(QString, engine);
    EnginePlace place(engine);
    Library library(place.Location());
    library.Insert(1, Text("One"), Text("1"));
    Incoming failing(5, 3);
    QCOMPARE(KindOf([&] { ImportTemplates(library, failing, {}); }), Failure::Kind::Plain);
    QCOMPARE(library.Current()->Count(), 1);

    // Rows that bring their UIDs keep them, and the engine's next UID goes on past them.
    library.WriteBatch(QStringLiteral("Cannot copy: "), [&](Storage::Batch& batch) {
        QCOMPARE(batch.Insert(2, Text("Two"), Text("2"), 1000), 1000);
        QCOMPARE(batch.Insert(3, Text("Three"), Text("3"), 40), 40);
    });
    QVERIFY(library.Insert(4, Text("Four"), Text("4")) > 1000);
    Incoming whole(3);
    ImportTemplates(library, whole, {});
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
    library.Update(*first, true, 4, first->description, Text("changed"));
    QCOMPARE(library.Current()->Count(), 2);
}

QTEST_GUILESS_MAIN(TestEngines)
#include "tst_engines.moc"
