/*
 * Checks NumberValue and WholeNumber against one table of texts, first in the locale the process
 * starts in and then again with both the C library and Qt switched to a locale with a decimal
 * comma, so a parse that follows the user's locale would fail the second run. initTestCase finds
 * such a locale once, or builds one with localedef into a temporary folder. If it can find or
 * build none, it stores the reason, and the second test is skipped with that reason. Both test
 * functions share one table and one checking routine.
 */
#include "store/NumberText.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

namespace {

// The checks of one row of the conversion table.
void CheckConversion()
{
    // Reads the current data row, so both conversion test functions can share it with the table
    // from conversion_data.
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    QFETCH(bool, isWhole);

    const auto v = NumberValue(text);
    QCOMPARE(v.has_value(), isNumber);
    // The value is compared only when the text is expected to parse as a number.
    if (isNumber)
        QCOMPARE(*v, value);
    const auto w = WholeNumber(text);
    QCOMPARE(w.has_value(), isWhole);
    if (isWhole)
        QCOMPARE(double(*w), value);
}

// Switches only LC_NUMERIC to the named locale, reads its decimal point and then restores the
// previous setting. A locale that cannot be set counts as having no comma.
bool HasCommaDecimal(const char* name)
{
    // Copied because the string setlocale returns may be overwritten by the next setlocale call.
    const QByteArray saved = std::setlocale(LC_NUMERIC, nullptr);
    const bool comma = std::setlocale(LC_NUMERIC, name) && QByteArray(std::localeconv()->decimal_point) == ",";
    std::setlocale(LC_NUMERIC, saved.constData());
    return comma;
}

// The process in a locale that writes "12,5", both for the C library and for Qt, until the end of the scope.
class CommaLocale
{
public:
    // Members are set up in the order they are declared. mSavedQt is default-constructed, so it
    // holds Qt's default locale from before setDefault runs in the body.
    explicit CommaLocale(const QByteArray& name)
        : mSaved(std::setlocale(LC_ALL, nullptr))
        , mOk(std::setlocale(LC_ALL, name.constData()) != nullptr)
    {
        // Qt's default is changed even when setlocale failed. Ok reports only on the C library
        // side.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~CommaLocale()
    {
        // Restores the whole C locale from the saved name, then Qt's earlier default, so later
        // tests run as before.
        std::setlocale(LC_ALL, mSaved.constData());
        QLocale::setDefault(mSavedQt);
    }
    bool Ok() const { return mOk; }

private:
    const QByteArray mSaved;
    const QLocale mSavedQt;
    const bool mOk;
};

} // namespace

class TestNumberText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void conversion_data();
    void conversion();
    void pointIsDecimalInEveryLocale_data();
    void pointIsDecimalInEveryLocale();

private:
    QTemporaryDir mLocales;
    QByteArray mCommaLocale; // a locale whose decimal separator is the comma
    QString mNoCommaLocale; // why there is none
};

void TestNumberText::initTestCase()
{
    // Tried first as already installed on the system.
    constexpr const char* Name = "de_DE.UTF-8";
    if (HasCommaDecimal(Name)) {
        mCommaLocale = Name;
        return;
    }
    // Not installed: made from the system's locale sources into a folder of our own.
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty()) {
        mNoCommaLocale = QStringLiteral("de_DE.UTF-8 is not installed, and there is no localedef to make it");
        return;
    }
    QProcess make;
    // Compiles the locale into the temporary folder under the same name, and waits for localedef
    // without a time limit.
    make.start(localedef, {"-i", "de_DE", "-f", "UTF-8", mLocales.filePath(Name)});
    make.waitForFinished(-1);
    // glibc's setlocale looks up locales under LOCPATH, so the second check can find the locale
    // that was just made.
    qputenv("LOCPATH", QFile::encodeName(mLocales.path()));
    if (HasCommaDecimal(Name)) {
        mCommaLocale = Name;
        return;
    }
    // localedef's error output becomes part of the skip reason.
    mNoCommaLocale = QStringLiteral("de_DE.UTF-8 is not installed and localedef could not make it (%1); "
                                    "the package 'locales' holds its sources")
                         .arg(QString::fromLocal8Bit(make.readAllStandardError()).trimmed());
}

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
    // A comma is never a decimal separator, so "1,5" is not a number at all.
    QTest::newRow("comma") << "1,5" << false << 0.0 << false;
    QTest::newRow("plain") << "12" << true << 12.0 << true;
    QTest::newRow("leading zero") << "012" << true << 12.0 << true;
    QTest::newRow("trailing point") << "12." << true << 12.0 << true;
    QTest::newRow("zero fraction") << "12.0" << true << 12.0 << true;
    QTest::newRow("fraction") << "12.5" << true << 12.5 << false;
    // The point is always the decimal separator, so "1.000" is one, never a thousand.
    QTest::newRow("point before three digits") << "1.000" << true << 1.0 << true;
    QTest::newRow("leading point") << ".5" << true << 0.5 << false;
    QTest::newRow("negative") << "-7" << true << -7.0 << true;
    QTest::newRow("blanks around") << " 7 " << true << 7.0 << true;
    QTest::newRow("exponent") << "1e3" << true << 1000.0 << true;
    // WholeNumber accepts exactly the int32 range, from -2147483648 to 2147483647; one past the
    // top is still a number but not a whole one.
    QTest::newRow("int32 max") << "2147483647" << true << 2147483647.0 << true;
    QTest::newRow("int32 min") << "-2147483648" << true << -2147483648.0 << true;
    QTest::newRow("beyond int32") << "2147483648" << true << 2147483648.0 << false;
    QTest::newRow("eleven digits") << "99999999999" << true << 99999999999.0 << false;
    // A value too large for a double is rejected outright rather than taken as infinity.
    QTest::newRow("overflowing double") << "1e400" << false << 0.0 << false;
}

void TestNumberText::conversion() { CheckConversion(); }

// The same table where the user's locale writes "12,5" and "1.000" is a thousand.
void TestNumberText::pointIsDecimalInEveryLocale_data()
{
    // Skipping in the data function skips every row of the test that uses it.
    if (mCommaLocale.isEmpty())
        QSKIP(qPrintable(mNoCommaLocale));
    conversion_data();
}

void TestNumberText::pointIsDecimalInEveryLocale()
{
    const CommaLocale locale(mCommaLocale);
    // Fails if the C library refused the locale that initTestCase found.
    QVERIFY(locale.Ok());
    // The locale really holds: the C library and Qt both write a decimal comma now.
    QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray(","));
    QCOMPARE(QLocale().toString(12.5), QStringLiteral("12,5"));
    CheckConversion();
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
