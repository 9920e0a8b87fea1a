#include "CTemplates.h"
#include "LibraryProbe.h"
#include "Quotes.h"
#include "TestLibrary.h"

#include <QTest>

// Texts made by other tools: line ends of every kind, bytes that are no UTF-8,
// blobs, apostrophes without the marker. A change that leaves a text as it was
// shown writes it back byte for byte, of the same type; a text the user changed
// is stored as valid text.
class TestStoredText : public QObject
{
    Q_OBJECT
private slots:
    void untouchedTextKeepsItsBytes_data();
    void untouchedTextKeepsItsBytes();
    void editedTextIsStoredAsValidText_data() { untouchedTextKeepsItsBytes_data(); }
    void editedTextIsStoredAsValidText();
    void plainBytesAreTheStoredBytes_data() { untouchedTextKeepsItsBytes_data(); }
    void plainBytesAreTheStoredBytes();
};

void TestStoredText::untouchedTextKeepsItsBytes_data()
{
    // The value as an SQL literal, and its plain bytes (apostrophe markers read as apostrophes).
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("CR LF") << "'a' || char(13, 10) || 'b'" << QByteArray("a\r\nb");
    QTest::newRow("lone CR") << "'a' || char(13) || 'b'" << QByteArray("a\rb");
    QTest::newRow("mixed line ends") << "'a' || char(13, 10) || 'b' || char(10) || 'c' || char(13)"
                                     << QByteArray("a\r\nb\nc\r");
    QTest::newRow("U+2028") << "'a' || char(8232) || 'b'"
                            << QByteArray("a\xE2\x80\xA8"
                                          "b");
    QTest::newRow("U+2029") << "'a' || char(8233) || 'b'"
                            << QByteArray("a\xE2\x80\xA9"
                                          "b");
    QTest::newRow("invalid UTF-8 as text") << "CAST(X'61FF80E2' AS TEXT)" << QByteArray("a\xFF\x80\xE2");
    QTest::newRow("blob") << "X'3C623E00FF3C2F623E'" << QByteArray("<b>\0\xFF</b>", 9);
    QTest::newRow("NUL inside text") << "CAST(X'610062' AS TEXT)" << QByteArray("a\0b", 3);
    QTest::newRow("apostrophe without marker") << "'Bob''s page'" << QByteArray("Bob's page");
    QTest::newRow("marker") << "'Bob%.#.%s page'" << QByteArray("Bob's page");
    QTest::newRow("byte order mark") << "CAST(X'EFBBBF6869' AS TEXT)" << QByteArray("\xEF\xBB\xBFhi");
    QTest::newRow("trailing blanks and tab") << "'  a' || char(9) || '  '" << QByteArray("  a\t  ");
}

namespace {

// A library made by another tool, with the value in both text columns of template 5.
CTemplates& LoadWith(TestLibrary& lib, CTemplates& store, const QString& literal)
{
    probe::Exec(lib.Path(),
                {"CREATE TABLE Kovell (UID INTEGER PRIMARY KEY, Template_Number INTEGER, Description TEXT, "
                 "Template TEXT)",
                 QStringLiteral("INSERT INTO Kovell VALUES (1, 5, %1, %1)").arg(literal),
                 "INSERT INTO Kovell VALUES (2, 6, 'other', 'other')"});
    store.Load();
    return store;
}

} // namespace

void TestStoredText::untouchedTextKeepsItsBytes()
{
    QFETCH(QString, literal);
    TestLibrary lib;
    CTemplates store;
    LoadWith(lib, store, literal);
    const QString before = probe::Cells(lib.Path(), 1);
    const auto shown = store.Item(QStringLiteral("1"));

    // Only the number changes; both texts go back as they were shown.
    store.UpdateTemplate(QStringLiteral("1"), "50", shown->Description(), shown->Template());
    QCOMPARE(probe::Cells(lib.Path(), 1),
             QString(before).replace(QStringLiteral("integer 5 |"), QStringLiteral("integer 50 |")));

    // The description changes; the text keeps its bytes.
    store.Load();
    const auto again = store.Item(QStringLiteral("1"));
    store.UpdateTemplate(QStringLiteral("1"), "50", QStringLiteral("new description"), again->Template());
    const QString textCell = before.section(QStringLiteral(" | "), 2);
    QCOMPARE(probe::Cells(lib.Path(), 1).section(QStringLiteral(" | "), 2), textCell);
}

void TestStoredText::editedTextIsStoredAsValidText()
{
    QFETCH(QString, literal);
    TestLibrary lib;
    CTemplates store;
    LoadWith(lib, store, literal);
    const auto shown = store.Item(QStringLiteral("1"));
    const QString edited = shown->Template() + QStringLiteral(" and more");

    store.UpdateTemplate(QStringLiteral("1"), "5", shown->Description(), edited);
    const QByteArray expected = EncodeQuotes(edited).toUtf8();
    QCOMPARE(probe::Cells(lib.Path(), 1).section(QStringLiteral(" | "), 2),
             QStringLiteral("text ") + QString::fromLatin1(expected.toHex().toUpper()));
    CTemplates fresh;
    fresh.Load();
    QCOMPARE(fresh.Item(QStringLiteral("1"))->Template(), edited);
}

void TestStoredText::plainBytesAreTheStoredBytes()
{
    QFETCH(QString, literal);
    QFETCH(QByteArray, plain);
    TestLibrary lib;
    CTemplates store;
    LoadWith(lib, store, literal);
    QCOMPARE(store.Item(QStringLiteral("1"))->PlainTemplateBytes(), plain);
}

QTEST_GUILESS_MAIN(TestStoredText)
#include "tst_storedtext.moc"
