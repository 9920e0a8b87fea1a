#include "NumberText.h"

#include <QLocale>
#include <QTest>

class TestNumberText : public QObject
{
    Q_OBJECT
private slots:
    void conversion_data();
    void conversion();
    void pointIsDecimalInEveryLocale();
};

void TestNumberText::conversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("isWhole");

    QTest::newRow("empty") << "" << false << 0.0 << false;
    QTest::newRow("lone point") << "." << false << 0.0 << false;
    QTest::newRow("two points") << "1.." << false << 0.0 << false;
    QTest::newRow("letters") << "abc" << false << 0.0 << false;
    QTest::newRow("digits then letter") << "12a" << false << 0.0 << false;
    QTest::newRow("comma") << "1,5" << false << 0.0 << false;
    QTest::newRow("plain") << "12" << true << 12.0 << true;
    QTest::newRow("leading zero") << "012" << true << 12.0 << true;
    QTest::newRow("trailing point") << "12." << true << 12.0 << true;
    QTest::newRow("zero fraction") << "12.0" << true << 12.0 << true;
    QTest::newRow("fraction") << "12.5" << true << 12.5 << false;
    QTest::newRow("leading point") << ".5" << true << 0.5 << false;
    QTest::newRow("negative") << "-7" << true << -7.0 << true;
    QTest::newRow("blanks around") << " 7 " << true << 7.0 << true;
    QTest::newRow("exponent") << "1e3" << true << 1000.0 << true;
    QTest::newRow("int32 max") << "2147483647" << true << 2147483647.0 << true;
    QTest::newRow("int32 min") << "-2147483648" << true << -2147483648.0 << true;
    QTest::newRow("beyond int32") << "2147483648" << true << 2147483648.0 << false;
    QTest::newRow("eleven digits") << "99999999999" << true << 99999999999.0 << false;
    QTest::newRow("overflowing double") << "1e400" << false << 0.0 << false;
}

void TestNumberText::conversion()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    QFETCH(bool, isWhole);

    const auto v = NumberValue(text);
    QCOMPARE(v.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*v, value);
    const auto w = WholeNumber(text);
    QCOMPARE(w.has_value(), isWhole);
    if (isWhole)
        QCOMPARE(double(*w), value);
}

void TestNumberText::pointIsDecimalInEveryLocale()
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const auto v = NumberValue(u"12.5");
    const auto comma = NumberValue(u"12,5");
    QLocale::setDefault(saved);
    std::setlocale(LC_ALL, "C");
    QVERIFY(v.has_value());
    QCOMPARE(*v, 12.5);
    QVERIFY(!comma.has_value());
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
