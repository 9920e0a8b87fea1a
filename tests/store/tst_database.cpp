#include "store/CTemplates.h"
#include "store/Failure.h"
#include "store/LibraryFile.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"

#include <QFile>
#include <QTest>
#include <memory>

namespace {

std::unique_ptr<CTemplates> Loaded(bool search = false, bool byNumber = false, const QString& term = {})
{
    auto store = std::make_unique<CTemplates>();
    store->Load(search, byNumber, term);
    return store;
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void init() { mLib = std::make_unique<TestLibrary>(); }
    void cleanup() { mLib.reset(); }

    void apostrophesRoundTrip();
    void listIsInNumberOrder();
    void listingAndRecordsOutliveTheirCollection();
    void numberSearch_data();
    void numberSearch();
    void numberSearchRefusesBadTerm_data();
    void numberSearchRefusesBadTerm();
    void descriptionSearch_data();
    void descriptionSearch();
    void statementBreakingInputIsStoredVerbatim();
    void removeDeletesRowButKeepsCollection();
    void removeUnknownOrBadUid();
    void insertAndUpdate();
    void writesRefuseNumbersTheStoreCannotHold_data();
    void writesRefuseNumbersTheStoreCannotHold();
    void updateOfAVanishedRowIsAnError();
    void addBeyondTheLastReadableUidIsRefused();
    void listingGivesAsciiDescriptionsAsTheyAreShown();
    void badFilesAreLeftUntouched_data();
    void badFilesAreLeftUntouched();
    void createRefusesExistingFile();
    void largeLibraryLoadsCompletely();

private:
    std::unique_ptr<TestLibrary> mLib;
};

void TestDatabase::apostrophesRoundTrip()
{
    mLib->Create({{1, "Bob's page", "<p>it's Bob's</p>"}, {2, "typed %.#.% marker", "x"}});
    QCOMPARE(mLib->StoredDescription(1), QStringLiteral("Bob%.#.%s page"));
    auto store = Loaded();
    QCOMPARE(store->Item(1)->Description(), QStringLiteral("Bob's page"));
    QCOMPARE(store->Item(1)->Template(), QStringLiteral("<p>it's Bob's</p>"));
    // The marker is the stored form of an apostrophe, so a typed marker reads back as one.
    QCOMPARE(store->Item(2)->Description(), QStringLiteral("typed ' marker"));
}

void TestDatabase::listIsInNumberOrder()
{
    mLib->Create({{30, "thirty", "c"}, {10, "ten", "a"}, {20, "twenty", "b"}});
    QCOMPARE(Numbers(*Loaded()), (QList<qint32>{10, 20, 30}));
}

void TestDatabase::numberSearch_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QList<qint32>>("found");
    QTest::newRow("7") << "7" << QList<qint32>{7};
    QTest::newRow("007") << "007" << QList<qint32>{7};
    QTest::newRow("7.0") << "7.0" << QList<qint32>{7};
    QTest::newRow("70") << "70" << QList<qint32>{70};
    QTest::newRow("none") << "8" << QList<qint32>{};
}

void TestDatabase::numberSearch()
{
    QFETCH(QString, term);
    QFETCH(QList<qint32>, found);
    mLib->Create({{17, "a", "x"}, {7, "b", "x"}, {70, "c", "x"}, {107, "d", "x"}});
    QCOMPARE(Numbers(*Loaded(true, true, term)), found);
}

void TestDatabase::numberSearchRefusesBadTerm_data()
{
    QTest::addColumn<QString>("term");
    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "abc";
    QTest::newRow("eleven digits") << "12345678901";
    QTest::newRow("fraction") << "7.5";
    QTest::newRow("injection") << "1 OR 1=1";
}

void TestDatabase::numberSearchRefusesBadTerm()
{
    QFETCH(QString, term);
    mLib->Create({{7, "a", "x"}});
    CTemplates store;
    try {
        store.Load(true, true, term);
        QFAIL("a bad number term was searched");
    } catch (const Failure& e) {
        QVERIFY2(e.Message().contains("not a whole number"), qPrintable(e.Message()));
    }
    QCOMPARE(store.Count(), 0);
}

void TestDatabase::descriptionSearch_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QList<qint32>>("found");
    QTest::newRow("empty term finds all") << "" << QList<qint32>{1, 2, 3, 4, 5, 6};
    QTest::newRow("contains") << "page" << QList<qint32>{1, 2};
    QTest::newRow("ascii case") << "PAGE" << QList<qint32>{1, 2};
    QTest::newRow("non-ascii case") << "über" << QList<qint32>{3};
    QTest::newRow("apostrophe") << "Bob's" << QList<qint32>{1};
    // The stored apostrophe marker holds full stops.
    QTest::newRow("full stop") << "." << QList<qint32>{1, 5};
    QTest::newRow("percent is a wildcard") << "p%e" << QList<qint32>{1, 2};
    QTest::newRow("underscore is a wildcard") << "p_ge" << QList<qint32>{1, 2};
    QTest::newRow("quote breaker") << "x' OR '1'='1" << QList<qint32>{};
    QTest::newRow("no match") << "zzz" << QList<qint32>{};
    QTest::newRow("ascii term, non-ascii text") << "UNS" << QList<qint32>{3};
    QTest::newRow("at the end") << "NOTES" << QList<qint32>{5};
    QTest::newRow("the whole text") << "footer" << QList<qint32>{4};
    QTest::newRow("longer than any text") << "Home page plus" << QList<qint32>{};
    QTest::newRow("ascii term, sign folding to it") << "kw" << QList<qint32>{6};
}

void TestDatabase::descriptionSearch()
{
    QFETCH(QString, term);
    QFETCH(QList<qint32>, found);
    mLib->Create({{2, "Home page", "x"},
                  {1, "Bob's page", "x"},
                  {3, "ÜBER uns", "x"},
                  {4, "Footer", "x"},
                  {5, "v1.2 notes", "x"},
                  {6, "5 \u212AW heater", "x"}});
    QCOMPARE(Numbers(*Loaded(true, false, term)), found);
}

void TestDatabase::statementBreakingInputIsStoredVerbatim()
{
    const QString evil = QStringLiteral("'); DROP TABLE Kovell; -- \" \\ %_");
    mLib->Create({{1, evil, evil}});
    auto store = Loaded();
    QCOMPARE(store->Count(), 1);
    QCOMPARE(store->Item(1)->Description(), evil);
    QCOMPARE(store->Item(1)->Template(), evil);
    QCOMPARE(mLib->IntegrityCheck(), QStringLiteral("ok"));
}

void TestDatabase::removeDeletesRowButKeepsCollection()
{
    mLib->Create({{1, "a", "x"}, {2, "b", "x"}});
    auto store = Loaded();
    const QString uid = QString::number(store->Item(2)->UID());
    QVERIFY(store->Remove(uid));
    QCOMPARE(store->Count(), 2); // the collection shows the library as loaded
    QCOMPARE(Numbers(*Loaded()), (QList<qint32>{1}));
}

void TestDatabase::removeUnknownOrBadUid()
{
    mLib->Create({{1, "a", "x"}});
    auto store = Loaded();
    QVERIFY(!store->Remove(QStringLiteral("999")));
    QVERIFY_THROWS_EXCEPTION(Failure, store->Remove(QStringLiteral("1; DELETE FROM Kovell")));
    QVERIFY_THROWS_EXCEPTION(Failure, store->Remove(QString()));
    QCOMPARE(mLib->RowCount(), 1);

    CTemplates empty;
    QVERIFY(!empty.Remove(QStringLiteral("abc")));
}

void TestDatabase::insertAndUpdate()
{
    mLib->Create({{3, "three", "old"}});
    auto store = Loaded();
    const qint32 uid = store->Item(1)->UID();
    store->InsertTemplate("012", "twelve", "new");
    QCOMPARE(store->Count(), 1);
    store->UpdateTemplate(QString::number(uid), "30", "thirty", "changed");

    auto fresh = Loaded();
    QCOMPARE(Numbers(*fresh), (QList<qint32>{12, 30}));
    QCOMPARE(fresh->Item(2)->UID(), uid);
    QCOMPARE(fresh->Item(2)->Template(), QStringLiteral("changed"));
    QVERIFY(fresh->Item(1)->UID() != uid);
}

void TestDatabase::writesRefuseNumbersTheStoreCannotHold_data()
{
    QTest::addColumn<QString>("number");
    QTest::newRow("empty") << "";
    QTest::newRow("fraction") << "12.5";
    QTest::newRow("eleven digits") << "12345678901";
    QTest::newRow("injection") << "1, 'a', 'b'); DELETE FROM Kovell; --";
}

void TestDatabase::writesRefuseNumbersTheStoreCannotHold()
{
    QFETCH(QString, number);
    mLib->Create({{3, "three", "x"}});
    auto store = Loaded();
    QVERIFY_THROWS_EXCEPTION(Failure, store->InsertTemplate(number, "d", "t"));
    QVERIFY_THROWS_EXCEPTION(Failure, store->UpdateTemplate(QString::number(store->Item(1)->UID()), number, "d", "t"));
    QVERIFY_THROWS_EXCEPTION(Failure, store->UpdateTemplate(number.isEmpty() ? "x" : number, "4", "d", "t"));
    auto fresh = Loaded();
    QCOMPARE(Numbers(*fresh), (QList<qint32>{3}));
    QCOMPARE(fresh->Item(1)->Description(), QStringLiteral("three"));
}

void TestDatabase::updateOfAVanishedRowIsAnError()
{
    mLib->Create({{1, "a", "x"}});
    auto mine = Loaded();
    auto other = Loaded();
    const QString uid = QString::number(mine->Item(1)->UID());
    QVERIFY(other->Remove(uid));
    QVERIFY_THROWS_EXCEPTION(Failure, mine->UpdateTemplate(uid, "1", "b", "y"));
}

void TestDatabase::badFilesAreLeftUntouched_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero bytes") << QByteArray() << "no such table";
    QTest::newRow("random bytes") << QByteArray("\x13\x77\x02garbage that is not a database", 33).repeated(200)
                                  << "not a database";
    QTest::newRow("old format")
        << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20).append(QByteArray(4076, '\x5a')) << "not a database";
}

void TestDatabase::badFilesAreLeftUntouched()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    {
        QFile f(mLib->Path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    CTemplates store;
    try {
        store.Load();
        QFAIL("a bad file loaded");
    } catch (const Failure& e) {
        QVERIFY2(e.Message().contains(mLib->Path()), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(expected), qPrintable(e.Message()));
    }
    QCOMPARE(TestLibrary::FileBytes(mLib->Path()), content);
}

void TestDatabase::createRefusesExistingFile()
{
    QVERIFY_THROWS_EXCEPTION(Failure, [this] {
        CTemplates missing;
        missing.Load();
    }());
    QVERIFY(!QFile::exists(mLib->Path())); // loading never creates a file
    mLib->Create({{1, "a", "x"}});
    const QByteArray before = TestLibrary::FileBytes(mLib->Path());
    QVERIFY_THROWS_EXCEPTION(Failure, CreateLibrary(mLib->Path()));
    QCOMPARE(TestLibrary::FileBytes(mLib->Path()), before);
}

void TestDatabase::largeLibraryLoadsCompletely()
{
    constexpr int N = 40000; // beyond what a 16-bit row counter could hold
    mLib->Create();
    std::vector<TestLibrary::Seed> seeds;
    for (int i = N; i >= 1; --i)
        seeds.push_back({i, QStringLiteral("d%1").arg(i), QString()});
    mLib->InsertBulk(seeds);
    auto store = Loaded();
    QCOMPARE(store->Count(), N);
    QCOMPARE(store->Item(1)->Number(), 1);
    QCOMPARE(store->Item(N)->Number(), N);
}

void TestDatabase::listingAndRecordsOutliveTheirCollection()
{
    mLib->Create({{2, "Bob's page", "<p>two</p>"}, {1, "one", "<p>one</p>"}});
    std::shared_ptr<const CTemplates::Listing> listing;
    std::shared_ptr<CTemplate> record;
    {
        CTemplates store;
        store.Load();
        listing = store.List();
        record = store.Item(2);
        store.Load(); // a second Load replaces what the first one read
    }
    QCOMPARE(listing->Count(), 2);
    QCOMPARE(listing->Number(0), 1);
    QCOMPARE(listing->Description(0), QStringLiteral("one"));
    QCOMPARE(listing->Description(1), QStringLiteral("Bob's page"));
    QCOMPARE(record->Description(), QStringLiteral("Bob's page"));
    QCOMPARE(record->StoredDescription().bytes, QByteArray("Bob%.#.%s page"));
    QCOMPARE(record->Template(), QStringLiteral("<p>two</p>"));
}

void TestDatabase::addBeyondTheLastReadableUidIsRefused()
{
    // The engine would number the next row 2147483648, which no window could read.
    mLib->Create({{1, "one", "a"}});
    probe::Exec(mLib->Path(), {"UPDATE Kovell SET UID = 2147483647"});
    const QByteArray before = TestLibrary::FileBytes(mLib->Path());
    auto store = Loaded();
    QString message;
    try {
        store->InsertTemplate(QStringLiteral("2"), QStringLiteral("two"), QStringLiteral("b"));
    } catch (const Failure& f) {
        message = f.Message();
    }
    QVERIFY2(message.contains(QStringLiteral("used up the UIDs")) && message.contains(QStringLiteral("import")),
             qPrintable(message));
    QCOMPARE(TestLibrary::FileBytes(mLib->Path()), before);
    QCOMPARE(Loaded()->Count(), 1);
}

void TestDatabase::listingGivesAsciiDescriptionsAsTheyAreShown()
{
    // A list sorts quickly on the bytes only where they are the text as shown.
    mLib->Create({{1, "plain text", "a"},
                  {2, "Bob's page", "b"},
                  {3, "\u00DCber uns", "c"},
                  {4, "blob 100%", "d"},
                  {5, "50% off, %.#. kept", "e"}});
    probe::Exec(mLib->Path(), {"UPDATE Kovell SET Description = CAST(Description AS BLOB) WHERE Template_Number = 4"});
    const auto list = Loaded()->List();
    std::string bytes;
    QVERIFY(list->AppendAsciiDescription(0, bytes));
    QCOMPARE(bytes, std::string("plain text"));
    QVERIFY(list->AppendAsciiDescription(1, bytes)); // the apostrophe in place of its marker
    QCOMPARE(bytes, std::string("plain textBob's page"));
    QVERIFY(!list->AppendAsciiDescription(2, bytes));
    QCOMPARE(bytes.size(), size_t(20)); // nothing appended
    for (int i = 0; i < list->Count(); ++i) {
        std::string one;
        if (list->AppendAsciiDescription(i, one))
            QCOMPARE(QString::fromStdString(one), list->Description(i));
    }
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
