/*
 * Passes hostile text through each caller-facing argument of the store and checks that it is
 * stored as plain data or refused, but never changes other rows, the schema, or the files. The
 * data function crosses each of the ten fields with seventeen inputs. For each row the test builds
 * a three-row library, calls the store method that the field names, and adjusts the expected rows
 * only where the input counts as text. It then compares the rows, the schema, an integrity check
 * and the folder's entries with that expectation.
 */
#include "store/CTemplates.h"
#include "store/Failure.h"
#include "store/LibraryFile.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Every way a caller's text reaches a statement.
enum class Field {
    InsertNumber,
    InsertDescription,
    InsertText,
    UpdateUid,
    UpdateNumber,
    UpdateDescription,
    UpdateText,
    RemoveUid,
    SearchNumber,
    SearchDescription
};

// The names become the first half of each data row's title, as in "update UID: attach".
const std::pair<Field, const char*> Fields[] = {
    {Field::InsertNumber, "insert number"}, {Field::InsertDescription, "insert description"},
    {Field::InsertText, "insert template"}, {Field::UpdateUid, "update UID"},
    {Field::UpdateNumber, "update number"}, {Field::UpdateDescription, "update description"},
    {Field::UpdateText, "update template"}, {Field::RemoveUid, "remove UID"},
    {Field::SearchNumber, "number search"}, {Field::SearchDescription, "description search"}};

// The file holds each apostrophe as the marker.
QString Stored(QString plain) { return plain.replace(QLatin1Char('\''), QStringLiteral("%.#.%")); }

// What a library's schema is after a plain change: Kovell's, and the tables the
// history is kept in, made by the first write that replaces a row.
QStringList SchemaAfterAChange()
{
    // A separate library made only to learn which tables the first row-replacing update adds; only
    // its schema is kept.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Reference.mdb"));
    CreateLibrary(path);
    CTemplates store(path);
    store.Load();
    store.InsertTemplate("1", "d", "t");
    // The reload makes the inserted row appear as Item(1), so its UID can be passed to the update.
    store.Load();
    store.UpdateTemplate(QString::number(store.Item(1)->UID()), "1", "d", "changed");
    return probe::Schema(path);
}

} // namespace

// Registers the enum with Qt's meta-type system, which QTest::addColumn<Field> and QFETCH need.
Q_DECLARE_METATYPE(Field)

class TestInjection : public QObject
{
    Q_OBJECT
private slots:
    void statementBreakersChangeNothingElse_data();
    void statementBreakersChangeNothingElse();
};

void TestInjection::statementBreakersChangeNothingElse_data()
{
    const std::pair<const char*, QString> inputs[] = {
        {"close and drop", "1); DROP TABLE Kovell; --"},
        {"second row",
         "1, 'x', 'y'); INSERT INTO Kovell (Template_Number, Description, Template) VALUES (666, 'e', 'e"},
        {"quote or true", "' OR '1'='1"},
        {"or true", "2 OR 1=1"},
        {"line comment", "2 --"},
        {"block comment", "2 /* x */"},
        {"double quote", "\"; DELETE FROM Kovell; --"},
        {"backslash quote", "\\'; DELETE FROM Kovell; --"},
        {"typographic quote", QStringLiteral("\u2019; DELETE FROM Kovell; --")},
        {"like breaker", "%' ; DELETE FROM Kovell WHERE '1'='1"},
        {"attach", "2; ATTACH DATABASE 'evil.db' AS evil; --"},
        {"pragma", "'; PRAGMA writable_schema = 1; --"},
        {"trigger", "'); CREATE TRIGGER t AFTER INSERT ON Kovell BEGIN DELETE FROM Kovell; END; --"},
        {"NUL", QStringLiteral("2") + QChar(0) + QStringLiteral("; DELETE FROM Kovell")},
        {"subselect", "(SELECT MAX(UID) FROM Kovell)"},
        {"hex", "0x2"},
        {"parameter", "?1"},
    };
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("input");
    // Ten fields times seventeen inputs give 170 rows.
    for (const auto& [field, fieldName] : Fields)
        for (const auto& [inputName, input] : inputs)
            QTest::addRow("%s: %s", fieldName, inputName) << field << input;
}

void TestInjection::statementBreakersChangeNothingElse()
{
    QFETCH(Field, field);
    QFETCH(QString, input);
    TestLibrary lib;
    // The second row (beta) is the one that updates target; uid2 is read from the file instead of
    // assumed.
    lib.Create({{1, "alpha", "one"}, {2, "beta", "two"}, {3, "gamma", "three"}});
    const auto before = probe::Rows(lib.Path());
    const auto schema = probe::Schema(lib.Path());
    const QString uid2 = QString::number(before[1].uid);

    // Starts as the rows before the call; only the text cases below change it, so every refused
    // case has to leave the file as it was.
    auto expected = before;
    bool refused = false;
    CTemplates store;
    store.Load();
    try {
        switch (field) {
        case Field::InsertNumber: store.InsertTemplate(input, "d", "t"); break;
        case Field::InsertDescription:
            store.InsertTemplate("9", input, "t");
            // The new row is expected to take the UID one past the last, and to hold the input
            // with its apostrophes stored as the marker.
            expected.append({before.last().uid + 1, 9, Stored(input), "t"});
            break;
        case Field::InsertText:
            store.InsertTemplate("9", "d", input);
            expected.append({before.last().uid + 1, 9, "d", Stored(input)});
            break;
        case Field::UpdateUid: store.UpdateTemplate(input, "9", "d", "t"); break;
        case Field::UpdateNumber: store.UpdateTemplate(uid2, input, "d", "t"); break;
        case Field::UpdateDescription:
            store.UpdateTemplate(uid2, "2", input, "t");
            expected[1].description = Stored(input);
            expected[1].text = "t";
            break;
        case Field::UpdateText:
            store.UpdateTemplate(uid2, "2", "d", input);
            expected[1].description = "d";
            expected[1].text = Stored(input);
            break;
        case Field::RemoveUid: store.Remove(input); break;
        case Field::SearchNumber: store.Load(true, true, input); break;
        case Field::SearchDescription:
            store.Load(true, false, input);
            // The input is matched as text, and none of alpha, beta or gamma contains it, so the
            // search finds nothing, and it does not fail.
            QCOMPARE(store.Count(), 0); // matched as text, and no description holds it
            break;
        }
    } catch (const Failure& e) {
        refused = true;
        // Each refusal message contains "not a", as in "not a whole number".
        QVERIFY2(e.Message().contains("not a"), qPrintable(e.Message()));
    }
    // Numbers and UIDs that are no numbers are refused before any statement; texts are plain data.
    const bool textField = field == Field::InsertDescription || field == Field::InsertText
        || field == Field::UpdateDescription || field == Field::UpdateText || field == Field::SearchDescription;
    // Every number and UID field has to be refused, and no text field may be.
    QCOMPARE(refused, !textField);

    const auto after = probe::Rows(lib.Path());
    QCOMPARE(after.size(), expected.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        QCOMPARE(after[i].uid, expected[i].uid);
        QCOMPARE(after[i].number, expected[i].number);
        QCOMPARE(after[i].description, expected[i].description);
        QCOMPARE(after[i].text, expected[i].text);
    }
    // Loading a fresh store gives back the input exactly, marker undone, including the NUL and the
    // typographic quote.
    if (textField && field != Field::SearchDescription) {
        CTemplates fresh;
        fresh.Load();
        // An insert makes the fourth row, and an update changes the second.
        const auto written = fresh.Item(field == Field::InsertDescription || field == Field::InsertText ? 4 : 2);
        QCOMPARE(field == Field::InsertDescription || field == Field::UpdateDescription ? written->Description()
                                                                                        : written->Template(),
                 input);
    }
    // Nothing but the history's own tables, when a change made them.
    const bool changed = field == Field::UpdateDescription || field == Field::UpdateText;
    // Only an update replaces a row, which is what adds the history tables; every other case
    // leaves the schema as it was.
    QCOMPARE(probe::Schema(lib.Path()), changed ? SchemaAfterAChange() : schema);
    QCOMPARE(probe::IntegrityCheck(lib.Path()), QStringLiteral("ok"));
    QCOMPARE(probe::Entries(lib.Dir()), QStringList{"Tessary.mdb"});
}

QTEST_GUILESS_MAIN(TestInjection)
#include "tst_injection.moc"
