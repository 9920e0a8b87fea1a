#include "store/NumberText.h"
#include "ui/TemplateGrid.h"

#include <QTest>

#include <cmath>
#include <limits>

// Which texts read as numbers, and as which value, for both uses of the one
// conversion: a number the user types (the editor, the search, the store) and
// a cell of the list's generic sort, where cells that read as numbers sort by
// value before every text. The two differ only where the table says so.
class TestNumberReading : public QObject
{
    Q_OBJECT
private slots:
    void bothUses_data();
    void bothUses();
};

void TestNumberReading::bothUses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("typed"); // reads as a typed number
    QTest::addColumn<bool>("listed"); // reads as a number in the list's sort
    QTest::addColumn<double>("value");

    auto both = [](const char* name, const QString& text, double value) {
        QTest::newRow(name) << text << true << true << value;
    };
    auto neither = [](const char* name, const QString& text) { QTest::newRow(name) << text << false << false << 0.0; };

    neither("empty", "");
    neither("blanks only", " \t ");
    both("plain", "12", 12);
    both("blanks around", " 12 ", 12);
    both("tab and line feed around", "\t12\n", 12);
    both("no-break and ideographic spaces around", QStringLiteral("\u00A012\u3000"), 12);
    neither("blank inside", "1 2");
    both("plus", "+12", 12);
    both("minus", "-12", -12);
    both("minus zero", "-0", 0);
    neither("two signs", "--12");
    neither("plus minus", "+-1");
    neither("sign alone", "-");
    both("leading zeros", "0012", 12);
    both("trailing point", "12.", 12);
    both("leading point", ".5", 0.5);
    both("signed leading point", "-.5", -0.5);
    neither("lone point", ".");
    neither("signed lone point", "-.");
    neither("two points", "1.2.3");
    both("exponent", "1e5", 1e5);
    both("capital exponent", "1E5", 1e5);
    both("signed exponent", "1e+05", 1e5);
    both("negative exponent", "1E-5", 1e-5);
    both("point before exponent", "1.e5", 1e5);
    both("leading point and exponent", ".5e1", 5);
    both("zero exponent", "1e-0", 1);
    neither("exponent without digits", "1e");
    neither("exponent sign without digits", "1e+");
    neither("exponent alone", "e5");
    neither("point and exponent alone", ".e5");
    neither("fraction in the exponent", "1e5.0");
    neither("inf", "inf");
    neither("signed inf", "-inf");
    neither("infinity", "infinity");
    neither("nan", "nan");
    neither("NaN", "NaN");
    neither("hex", "0x10");
    neither("hex float", "0x1p3");
    neither("thousands comma", "1,000");
    neither("decimal comma", "1,5");
    neither("underscore", "1_000");
    neither("letter after", "12abc");
    neither("suffix d", "1d");
    neither("letters", "abc");
    neither("overflow", "1e400");
    neither("negative overflow", "-1e400");
    neither("just past the largest double", "1.7976931348623159e308");
    both("largest double", "1.7976931348623157e308", std::numeric_limits<double>::max());
    neither("underflow to zero", "1e-400");
    neither("below half the smallest double", "2.4e-324");
    both("smallest double", "4.9e-324", std::numeric_limits<double>::denorm_min());
    both("subnormal", "1e-310", 1e-310);
    both("rounded to even", "9007199254740993", 9007199254740992.0);
    both("thirty digits", "123456789012345678901234567890", 1.2345678901234568e29);
    neither("Arabic-Indic digits", QStringLiteral("\u0661\u0662"));
    neither("fullwidth digits", QStringLiteral("\uFF11\uFF12"));
    neither("Devanagari digit", QStringLiteral("\u0967"));
    neither("fullwidth minus", QStringLiteral("\uFF0D5"));
    both("400 characters", QString(399, u'0') + u'1', 1);
    neither("long run of nines", QString(500, u'9'));
    neither("long fraction that underflows", QStringLiteral("0.") + QString(500, u'0') + u'1');
    // The list has always read these as Qt's number conversion does; a typed
    // number is refused past 400 characters and knows only the ASCII signs.
    QTest::newRow("401 characters") << QString(400, u'0') + u'1' << false << true << 1.0;
    QTest::newRow("long fraction") << QStringLiteral("0.1") + QString(500, u'0') << false << true << 0.1;
    QTest::newRow("minus sign") << QStringLiteral("\u22125") << false << true << -5.0;
    QTest::newRow("minus sign before a fraction") << QStringLiteral("\u2212.5") << false << true << -0.5;
    QTest::newRow("minus sign in the exponent") << QStringLiteral("5e\u22121") << false << true << 0.5;
    QTest::newRow("minus sign twice") << QStringLiteral("\u2212\u22125") << false << false << 0.0;
}

void TestNumberReading::bothUses()
{
    QFETCH(QString, text);
    QFETCH(bool, typed);
    QFETCH(bool, listed);
    QFETCH(double, value);

    const auto number = NumberValue(text);
    QCOMPARE(number.has_value(), typed);
    if (typed)
        QCOMPARE(*number, value);

    // The list's answer as the user sees it, in the order of its sort: a number
    // comes before every text (the empty one too), and a number of equal value
    // sorts neither before nor after it.
    QCOMPARE(ui::GenericLess(text, QString()), listed);
    if (listed) {
        const QString same = QString::number(value, 'g', 17);
        QVERIFY2(!ui::GenericLess(text, same) && !ui::GenericLess(same, text), qPrintable(same));
        const QString above = QString::number(std::nextafter(value, std::numeric_limits<double>::infinity()), 'g', 17);
        QVERIFY2(ui::GenericLess(text, above), qPrintable(above));
    }
}

QTEST_APPLESS_MAIN(TestNumberReading)
#include "tst_numberreading.moc"
