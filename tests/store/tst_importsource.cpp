// An import pulls its templates from a source: clashes are judged from the numbers before any template is
// taken, each template is taken once in order, and a source that fails half way leaves the library as it was.
#include "store/Failure.h"
#include "store/Library.h"
#include "store/Transfer.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"

#include <QTest>

namespace {

// Templates by number (none: the smallest free one), failing at a chosen one when it is taken.
class FakeSource final : public TemplateSource
{
public:
    // Each entry of numbers is the number one incoming template asks for. failAt is the zero-based
    // index of the Next call that throws; the default -1 never matches, because indexes start at
    // 0.
    FakeSource(QList<std::optional<qint32>> numbers, int failAt = -1)
        : mNumbers(std::move(numbers))
        , mFailAt(failAt)
    {
    }
    // Count, Number and Origin answer without moving taken, so an import can judge every number
    // before it takes any template.
    qint64 Count() const override { return mNumbers.size(); }
    std::optional<qint32> Number(qint64 index) const override { return mNumbers[index]; }
    // The origin label is one-based: index 2 gives "entry 3", the form the expected messages and
    // the told list use.
    QString Origin(qint64 index) const override { return QStringLiteral("entry %1").arg(index + 1); }
    IncomingTemplate Next() override
    {
        // The counter is raised before the failure check, so a failure at index 3 still leaves
        // taken at 4, as the half-way test expects.
        const qint64 index = taken++;
        if (index == mFailAt)
            throw Failure(QStringLiteral("entry %1 cannot be read now.").arg(index + 1));
        IncomingTemplate t;
        t.number = mNumbers[index];
        // Description and text carry the entry's one-based position, so every imported row differs
        // from the others.
        t.description = {"In " + QByteArray::number(index + 1), false};
        t.text = {"<p>" + QByteArray::number(index + 1) + "</p>", false};
        t.origin = Origin(index);
        return t;
    }
    // Public so the tests can see how many templates an import actually took.
    qint64 taken = 0;

private:
    QList<std::optional<qint32>> mNumbers;
    int mFailAt;
};

// Sorts the stored numbers ascending, so a comparison does not depend on the order of the rows in
// the file.
QList<qint64> Numbers(const QString& path)
{
    QList<qint64> numbers;
    for (const probe::Row& row : probe::Rows(path))
        numbers << row.number;
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace

class TestImportSource : public QObject
{
    Q_OBJECT
private slots:
    void numbersAreJudgedBeforeAnyTemplateIsTaken_data();
    void numbersAreJudgedBeforeAnyTemplateIsTaken();
    void aSourceFailingHalfWayWritesNothing();
    void theListFollowsAnImport();
    void aBatchDeletesOnlyRowsAsShown();
};

void TestImportSource::numbersAreJudgedBeforeAnyTemplateIsTaken_data()
{
    using Numbers = QList<std::optional<qint32>>;
    QTest::addColumn<Numbers>("incoming");
    QTest::addColumn<int>("clash"); // NumberClash
    QTest::addColumn<QList<qint64>>("after"); // the library's numbers; empty: refused
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("dryRun"); // nothing written, the same plan and the same refusals
    // The clash column holds plain ints, which the test turns back into NumberClash(clash).
    const int refuse = int(NumberClash::Refuse), renumber = int(NumberClash::Renumber),
              replace = int(NumberClash::Replace);
    // The library holds 1, 2 and 4.
    for (const bool dryRun : {false, true}) {
        // Adds ", dry run" to the name, so each case appears twice under distinct row names.
        const auto row = [dryRun](const char* name) {
            return &QTest::newRow(qPrintable(QString::fromLatin1(name) + (dryRun ? ", dry run" : "")));
        };
        *row("free numbers") << Numbers{5, 3} << refuse << QList<qint64>{1, 2, 3, 4, 5} << "" << dryRun;
        *row("none given: the smallest free ones")
            << Numbers{std::nullopt, std::nullopt, 9} << refuse << QList<qint64>{1, 2, 3, 4, 5, 9} << "" << dryRun;
        *row("a number held") << Numbers{7, 2, 8, 4} << refuse << QList<qint64>{}
                              << "number 2 (entry 2) is already in the library, and 1 more number clash." << dryRun;
        *row("a number twice") << Numbers{7, 8, 7, 7} << refuse << QList<qint64>{}
                               << "number 7 comes twice in the input (entry 1 and entry 3), and 1 more number "
                                  "clash."
                               << dryRun;
        // A renumbered template never takes a number another one keeps, even one that comes after it.
        *row("renumbered around kept numbers")
            << Numbers{2, 2, 3, 5} << renumber << QList<qint64>{1, 2, 3, 4, 5, 6, 7} << "" << dryRun;
        *row("replaced") << Numbers{2, 6} << replace << QList<qint64>{1, 2, 4, 6} << "" << dryRun;
    }
}

void TestImportSource::numbersAreJudgedBeforeAnyTemplateIsTaken()
{
    QFETCH(QList<std::optional<qint32>>, incoming);
    QFETCH(int, clash);
    QFETCH(QList<qint64>, after);
    QFETCH(QString, said);
    QFETCH(bool, dryRun);
    TestLibrary library;
    library.Create({{1, "One", "1"}, {2, "Two", "2"}, {4, "Four", "4"}});
    // The file's bytes before the import, compared later to prove that a refusal or a dry run
    // wrote nothing.
    const QByteArray before = TestLibrary::FileBytes(library.Path());
    FakeSource source(incoming);
    ImportOptions options;
    options.clash = NumberClash(clash);
    options.dryRun = dryRun;
    QString message;
    std::vector<ImportedTemplate> imported;
    QStringList told; // what each was told, in order
    Library libraryOf(library.Path());
    try {
        imported =
            ImportTemplates(libraryOf, source, options, [&](const ImportedTemplate& t, const IncomingTemplate& in) {
                // Records, in callback order, the number each template was given and where it came
                // from.
                told << QStringLiteral("%1 %2").arg(t.number).arg(in.origin);
            });
    } catch (const Failure& f) {
        message = f.Message();
    }
    // An empty expected list marks a case the import must refuse.
    if (after.isEmpty()) {
        QVERIFY2(message.endsWith(said + " Nothing was written."), qPrintable(message));
        // No template was taken, so the refusal came only from the numbers that Count and Number
        // reported.
        QCOMPARE(source.taken, 0); // refused on the numbers alone
        QCOMPARE(TestLibrary::FileBytes(library.Path()), before);
        return;
    }
    QVERIFY2(message.isEmpty(), qPrintable(message));
    // On success every template is taken exactly once, not more.
    QCOMPARE(source.taken, qint64(incoming.size())); // each once
    // A dry run leaves the file as it was, yet it still returns the full plan checked below.
    if (dryRun)
        QCOMPARE(TestLibrary::FileBytes(library.Path()), before);
    else
        QCOMPARE(Numbers(library.Path()), after);
    QCOMPARE(qsizetype(imported.size()), incoming.size());
    // The plan is rebuilt from the library's numbers plus each new number. A replaced 2 is already
    // present, so the replace case ends as 1, 2, 4, 6.
    QList<qint64> planned{1, 2, 4};
    for (qsizetype i = 0; i < incoming.size(); ++i) {
        QCOMPARE(imported[size_t(i)].requested, incoming[i]);
        // The i-th callback must report the i-th imported number and entry i+1, so callbacks
        // follow the source's order.
        QCOMPARE(told[i], QStringLiteral("%1 entry %2").arg(imported[size_t(i)].number).arg(i + 1));
        if (!planned.contains(imported[size_t(i)].number))
            planned << imported[size_t(i)].number;
    }
    std::sort(planned.begin(), planned.end());
    QCOMPARE(planned, after);
}

void TestImportSource::aSourceFailingHalfWayWritesNothing()
{
    TestLibrary library;
    library.Create({{1, "One", "1"}});
    const QByteArray before = TestLibrary::FileBytes(library.Path());
    // Index 3 throws, so entries 1 to 3 are read and the fourth Next call fails.
    FakeSource source({10, 11, 12, 13, 14}, 3);
    Library libraryOf(library.Path());
    // A snapshot of the list taken before the failed import, checked afterwards.
    const auto list = libraryOf.Current();
    try {
        // Default options: no dry run, with the default clash rule.
        ImportTemplates(libraryOf, source, {});
        QFAIL("the import went through");
    } catch (const Failure& f) {
        QCOMPARE(f.Message(), QStringLiteral("entry 4 cannot be read now."));
    }
    // Three templates were read, the fourth threw, and nothing was asked of the source after that.
    QCOMPARE(source.taken, qint64(4));
    QCOMPARE(TestLibrary::FileBytes(library.Path()), before);
    QCOMPARE(probe::Entries(library.Dir()), QStringList{"Tessary.mdb"}); // no journal left
    // A failed import must not mark the earlier snapshot as stale.
    QVERIFY(!libraryOf.Outdated(*list)); // nothing to read again
}

// The program's own import moves no mark of other programs' writes, yet the
// list in memory must show its rows.
void TestImportSource::theListFollowsAnImport()
{
    TestLibrary library;
    library.Create({{1, "One", "1"}});
    Library libraryOf(library.Path());
    const auto before = libraryOf.Current();
    // The template without a number takes 2, the smallest free number beside 1, and 7 is kept.
    // Positions 1 and 2 of the new list are therefore 2 and 7.
    FakeSource source({std::nullopt, 7});
    ImportTemplates(libraryOf, source, {});
    // The snapshot from before the import is stale now, even though this process made the change
    // itself.
    QVERIFY(libraryOf.Outdated(*before));
    const auto after = libraryOf.Current();
    QCOMPARE(after->Count(), 3);
    QCOMPARE(after->Number(1), 2);
    QCOMPARE(after->Number(2), 7);
    QVERIFY(!libraryOf.Outdated(*after));
}

void TestImportSource::aBatchDeletesOnlyRowsAsShown()
{
    TestLibrary library;
    library.Create({{1, "One", "1"}, {2, "Two", "2"}, {3, "Three", "3"}});
    Library libraryOf(library.Path());
    const auto list = libraryOf.Current();
    std::vector<StoredRow> shown;
    // Copies each row as it looked when the list was read. These copies are what the deletes are
    // checked against.
    for (int position = 0; position < list->Count(); ++position)
        shown.push_back(*libraryOf.RowAt(*list, position));
    // Changes the text of template 2 directly in the file, so the shown copy of row 2 no longer
    // matches.
    probe::Exec(library.Path(), {"UPDATE Kovell SET Template = 'two' WHERE Template_Number = 2"});
    const QByteArray before = TestLibrary::FileBytes(library.Path());
    const QString cannot = QStringLiteral("Cannot delete the templates from the library %1: ").arg(library.Path());
    try {
        // With true, the text is part of the check. Row 2 fails it, so the whole batch is refused
        // and row 1 stays as well.
        libraryOf.WriteBatch(cannot, [&](Storage::Batch& batch) {
            batch.Delete(shown[0], true);
            batch.Delete(shown[1], true);
        });
        QFAIL("a changed template was deleted");
    } catch (const Failure& f) {
        QCOMPARE(f.WhatKind(), Failure::Kind::Changed);
        QCOMPARE(f.Message(),
                 QStringLiteral("Cannot delete the templates from the library %1 (template number 2): "
                                "another program changed it since it was shown. Nothing was written.")
                     .arg(library.Path()));
    }
    // The failed batch did not remove row 1 either: the file is unchanged byte for byte.
    QCOMPARE(TestLibrary::FileBytes(library.Path()), before);
    // Its description alone is as shown: without its text, the row counts as unchanged.
    libraryOf.WriteBatch(cannot, [&](Storage::Batch& batch) {
        batch.Delete(shown[1], false);
        batch.Delete(shown[2], true);
    });
    // Rows 2 and 3 are gone, and only 1 is left.
    QCOMPARE(Numbers(library.Path()), QList<qint64>{1});
}

QTEST_GUILESS_MAIN(TestImportSource)
#include "tst_importsource.moc"
