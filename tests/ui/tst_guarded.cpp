/*
 * Runs ui::Guarded with a null parent and a callable that throws one of four things, then reads
 * the boxes MessageBox has recorded. Each throw must make Guarded return false and record exactly
 * one critical box with the exact text. Boxes are set once to answer themselves, and the record is
 * cleared before each test function so every count starts from zero.
 */
#include "store/Failure.h"
#include "ui/Guarded.h"
#include "ui/MessageBox.h"

#include <QTest>
#include <stdexcept>

// What an event handler's failure shows: the user's message for an expected
// failure, an internal error for anything else; never an exception that escapes.
class TestGuarded : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::MessageBox::SetAutoAnswer(true); }
    void init() { ui::MessageBox::ClearShown(); }
    void whatIsShown_data();
    void whatIsShown();
    void successShowsNothing();
};

void TestGuarded::whatIsShown_data()
{
    QTest::addColumn<int>("thrown");
    QTest::addColumn<QString>("shown");
    QTest::newRow("failure") << 0 << "Cannot open the template library /x: the disk is full.";
    QTest::newRow("changed") << 1 << "The template was changed by another program.";
    QTest::newRow("fault") << 2 << "Internal error: vector::at\n\nThis is a fault in the program; please report it.";
    QTest::newRow("not an exception")
        << 3 << "Internal error: an unknown exception.\n\nThis is a fault in the program; please report it.";
}

void TestGuarded::whatIsShown()
{
    QFETCH(int, thrown);
    QFETCH(QString, shown);
    const bool ok = ui::Guarded(nullptr, [thrown] {
        switch (thrown) {
        // Failure's own text is shown as it is, for the plain kind and for Changed alike.
        case 0: throw Failure(QStringLiteral("Cannot open the template library /x: the disk is full."));
        case 1: throw Failure(QStringLiteral("The template was changed by another program."), Failure::Kind::Changed);
        // A standard exception's what() text follows "Internal error: ", and a request to report
        // the fault comes after it.
        case 2: throw std::out_of_range("vector::at");
        // An int carries no message, so the text falls back to "an unknown exception."
        default: throw 42;
        }
    });
    QVERIFY(!ok);
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    QCOMPARE(ui::MessageBox::ShownBoxes().front().text, shown);
    QCOMPARE(ui::MessageBox::ShownBoxes().front().icon, ui::MessageBox::Critical);
}

void TestGuarded::successShowsNothing()
{
    int runs = 0;
    // On a normal return Guarded gives true and has run the callable exactly once.
    QVERIFY(ui::Guarded(nullptr, [&] { ++runs; }));
    QCOMPARE(runs, 1);
    QVERIFY(ui::MessageBox::ShownBoxes().isEmpty());
}

QTEST_MAIN(TestGuarded)
#include "tst_guarded.moc"
