#include "store/CTemplates.h"
#include "store/Failure.h"

#include <QTest>

class TestCollection : public QObject
{
    Q_OBJECT
private slots:
    void neverLoadedIsEmpty();
    void positionsAndKeys();
    void keysMustBeExactDecimal_data();
    void keysMustBeExactDecimal();
    void duplicateKeyLeavesCollectionUnchanged();
    void recordsAreShared();
};

void TestCollection::neverLoadedIsEmpty()
{
    CTemplates store;
    QCOMPARE(store.Count(), 0);
    QVERIFY(store.begin() == store.end());
    QVERIFY_THROWS_EXCEPTION(Failure, store.Item(1));
    QCOMPARE(store.Remove(QStringLiteral("1")), false);
    QVERIFY_THROWS_EXCEPTION(Failure, store.InsertTemplate("1", "a", "b"));
}

void TestCollection::positionsAndKeys()
{
    CTemplates store;
    store.Add(7, 70, "seven", "");
    store.Add(3, 30, "three", "");
    store.Add(9, 90, "nine", "");
    store.Add(-4, 40, "minus four", "");

    QCOMPARE(store.Item(1)->UID(), 7);
    QCOMPARE(store.Item(2)->UID(), 3);
    QCOMPARE(store.Item(3)->UID(), 9);
    // A text made of digits is a key, not a position.
    QCOMPARE(store.Item(QStringLiteral("3"))->Description(), QStringLiteral("three"));
    QCOMPARE(store.Item(QStringLiteral("-4"))->Number(), 40);
    QVERIFY_THROWS_EXCEPTION(Failure, store.Item(5));
    QVERIFY_THROWS_EXCEPTION(Failure, store.Item(0));

    QList<qint32> walked;
    for (const auto& record : store)
        walked << record->UID();
    QCOMPARE(walked, (QList<qint32>{7, 3, 9, -4}));
}

void TestCollection::keysMustBeExactDecimal_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("leading zero") << "03";
    QTest::newRow("leading blank") << " 3";
    QTest::newRow("plus sign") << "+3";
    QTest::newRow("fraction") << "3.0";
    QTest::newRow("empty") << "";
    QTest::newRow("unknown") << "4";
}

void TestCollection::keysMustBeExactDecimal()
{
    QFETCH(QString, key);
    CTemplates store;
    store.Add(3, 30, "three", "");
    QVERIFY_THROWS_EXCEPTION(Failure, store.Item(key));
}

void TestCollection::duplicateKeyLeavesCollectionUnchanged()
{
    CTemplates store;
    store.Add(7, 1, "a", "");
    store.Add(3, 2, "b", "");
    store.Add(9, 3, "c", "");
    QVERIFY_THROWS_EXCEPTION(Failure, store.Add(7, 4, "d", ""));
    QCOMPARE(store.Count(), 3);
    QCOMPARE(store.Item(QStringLiteral("7"))->Description(), QStringLiteral("a"));
}

void TestCollection::recordsAreShared()
{
    std::shared_ptr<CTemplate> kept;
    {
        CTemplates store;
        kept = store.Add(5, 12, "Bob's page", "<p>x</p>");
        QCOMPARE(store.Item(QStringLiteral("5")).get(), kept.get());
    }
    // The record outlives its collection.
    QCOMPARE(kept->Description(), QStringLiteral("Bob's page"));
}

QTEST_GUILESS_MAIN(TestCollection)
#include "tst_collection.moc"
