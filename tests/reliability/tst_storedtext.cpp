#include "store/CTemplates.h"
#include "store/Quotes.h"
#include "tests/common/ForeignTexts.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"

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

void TestStoredText::untouchedTextKeepsItsBytes_data() { AddForeignTextRows(); }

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
