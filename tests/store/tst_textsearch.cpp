// The search in the templates' texts: the description search's meaning on the
// texts as stored, every kind of stored text, and progress that can end it.
#include "store/Failure.h"
#include "store/Library.h"
#include "store/TextSearch.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"

#include <QTest>

class TestTextSearch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void findsInTexts_data();
    void findsInTexts();
    void reportsProgressAndStops();

private:
    std::unique_ptr<TestLibrary> mLibrary;
};

void TestTextSearch::init()
{
    mLibrary = std::make_unique<TestLibrary>();
    mLibrary->Create({
        {1, "Spring sale", "<p>Now 20 % off everything</p>"},
        {2, "Autumn", "<p>Über alles: 20 percent</p>"},
        {3, "Note", "<p>Don't forget: 20% off</p>"},
        {4, "Kelvin", QStringLiteral("<p>\u212A is a sign</p>")},
    });
    // Bytes that are no UTF-8, as another program left them: a blob of windows-1252.
    probe::Exec(mLibrary->Path(),
                {"INSERT INTO Kovell (Template_Number, Description, Template) "
                 "VALUES (5, 'Old page', X'3C703EFC6265723C2F703E')"});
}

void TestTextSearch::findsInTexts_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QList<qint32>>("numbers");
    QTest::newRow("words") << "20 % off" << QList<qint32>{1};
    QTest::newRow("wildcard %") << "20%off" << QList<qint32>{1, 3};
    QTest::newRow("wildcard _") << "20_p" << QList<qint32>{2};
    QTest::newRow("any case, beyond ASCII") << QStringLiteral("ÜBER") << QList<qint32>{2};
    QTest::newRow("apostrophe") << "Don't" << QList<qint32>{3};
    QTest::newRow("folds to ASCII") << "k is" << QList<qint32>{4};
    QTest::newRow("description is not searched") << "spring" << QList<qint32>{};
    // Shown as the window shows it: the byte that is no UTF-8 is a replacement character.
    QTest::newRow("no UTF-8") << QStringLiteral("\uFFFDber") << QList<qint32>{5};
    QTest::newRow("everything") << "" << QList<qint32>{1, 2, 3, 4, 5};
}

void TestTextSearch::findsInTexts()
{
    QFETCH(QString, term);
    QFETCH(QList<qint32>, numbers);
    Library library(mLibrary->Path());
    QList<qint32> found;
    FindInTexts(library, term, [&](const StoredRow& row) { found << row.number; });
    QCOMPARE(found, numbers);
}

void TestTextSearch::reportsProgressAndStops()
{
    std::vector<TestLibrary::Seed> many;
    for (int n = 10; n < 3010; ++n)
        many.push_back({n, QStringLiteral("T%1").arg(n), QStringLiteral("<p>%1</p>").arg(n)});
    mLibrary->InsertBulk(many);
    Library library(mLibrary->Path());
    QList<qint64> reports;
    int found = 0;
    const auto stop = KindOf([&] {
        FindInTexts(
            library, "<p>", [&](const StoredRow&) { ++found; },
            [&](qint64 done, qint64 total) {
                QCOMPARE(total, 3005);
                reports << done;
                if (done >= 2048)
                    throw Failure(QStringLiteral("Stopped."));
            });
    });
    QCOMPARE(stop, Failure::Kind::Plain);
    QCOMPARE(reports, (QList<qint64>{0, 1024, 2048}));
    QCOMPARE(found, 2048);
    // Nothing is held after it: the library is written at once.
    QVERIFY(library.Insert(9, {"Nine", false}, {"<p>9</p>", false}) > 0);
}

QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
