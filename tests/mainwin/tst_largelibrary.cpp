// A large library shows its first rows at once and the rest as soon as it is
// read, between events; whatever acts on the list acts on all of it.
#include "editor/FAdd.h"
#include "search/FSearch.h"
#include "store/CTemplates.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"
#include "tests/mainwin/WindowFixture.h"
#include "ui/MessageBox.h"

#include <QHeaderView>
#include <QPushButton>

namespace {

constexpr int Templates = 1000;

// Templates numbered 1 to Templates, their descriptions falling as the numbers rise.
void MakeLibrary(TestLibrary& lib)
{
    std::vector<TestLibrary::Seed> seeds;
    for (int n = 1; n <= Templates; ++n)
        seeds.push_back({n, QStringLiteral("template %1").arg(Templates - n, 4, 10, QLatin1Char('0')),
                         QStringLiteral("<p>%1</p>").arg(n)});
    lib.Create();
    lib.InsertBulk(seeds);
}

// The window before any event: what its first frame shows.
std::unique_ptr<FTessary> StartWindow()
{
    auto w = std::make_unique<FTessary>();
    w->InitializeWindow();
    return w;
}

} // namespace

class TestLargeLibrary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::MessageBox::SetAutoAnswer(true); }
    void init()
    {
        mLib = FreshLibrary();
        MakeLibrary(*mLib);
    }
    void cleanup() { mLib.reset(); }

    void firstRowsFirstThenAll();
    void commandsActOnAllOfIt_data();
    void commandsActOnAllOfIt();
    void rowBeyondTheFirstThatCannotBeReadIsSaid();

private:
    std::unique_ptr<TestLibrary> mLib;
};

void TestLargeLibrary::firstRowsFirstThenAll()
{
    auto w = StartWindow();
    MainControls c(w.get());
    QVERIFY2(c.grid->Rows() > 1 && c.grid->Rows() < Templates + 1, qPrintable(QString::number(c.grid->Rows())));
    QCOMPARE(c.Shown(), QStringLiteral("1|template 0999"));
    w->show();
    QTRY_COMPARE(c.grid->Rows(), Templates + 1);
    // The template shown stays shown and selected.
    QCOMPARE(c.Shown(), QStringLiteral("1|template 0999"));
    QCOMPARE(c.grid->CurrentRow(), 1);
    QCOMPARE(c.text->toPlainText(), QStringLiteral("<p>1</p>"));
}

void TestLargeLibrary::commandsActOnAllOfIt_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("add proposes a number free in all of it") << "add";
    QTest::newRow("a sort sorts all of it") << "sort";
    QTest::newRow("search finds in all of it") << "search";
}

void TestLargeLibrary::commandsActOnAllOfIt()
{
    QFETCH(QString, what);
    auto w = StartWindow();
    MainControls c(w.get());
    QVERIFY(c.grid->Rows() < Templates + 1);
    if (what == QLatin1String("add")) {
        QString proposed;
        WhenModal<FAdd> editor([&](FAdd* dlg) {
            proposed = dlg->NumberText();
            QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
        });
        Trigger(w.get(), FTessary::Command::Add);
        QVERIFY(editor.Ran());
        QCOMPARE(proposed, QString::number(Templates + 1));
    } else if (what == QLatin1String("sort")) {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTest::mousePress(c.grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(c.grid->columnViewportPosition(1) + 5, 5));
        QCOMPARE(c.grid->Rows(), Templates + 1);
        QCOMPARE(c.grid->CellText(1, 2), QStringLiteral("template 0000"));
    } else {
        WhenModal<FSearch> search([](FSearch* dlg) {
            auto* term = dlg->findChild<QLineEdit*>(QStringLiteral("txtNumber"));
            QTest::keyClicks(term, QString::number(Templates));
            QTest::keyClick(term, Qt::Key_Return);
        });
        Trigger(w.get(), FTessary::Command::Search);
        QVERIFY(search.Ran());
        QCOMPARE(c.Shown(), QStringLiteral("%1|template 0000").arg(Templates));
        QCOMPARE(c.grid->Rows(), Templates + 1);
    }
}

void TestLargeLibrary::rowBeyondTheFirstThatCannotBeReadIsSaid()
{
    // Another program left a row no window can read far down the list.
    probe::Exec(mLib->Path(),
                {QStringLiteral("UPDATE Kovell SET Template_Number = 'ninety' WHERE Template_Number = %1")
                     .arg(Templates - 10)});
    const QByteArray before = TestLibrary::FileBytes(mLib->Path());
    auto w = StartWindow();
    w->show();
    MainControls c(w.get());
    QTRY_VERIFY(!ui::MessageBox::ShownBoxes().isEmpty());
    QVERIFY2(ui::MessageBox::ShownBoxes().last().text.contains(QStringLiteral("not a whole number")),
             qPrintable(ui::MessageBox::ShownBoxes().last().text));
    QCOMPARE(c.grid->Rows(), 1); // none of it is shown rather than a part as if it were all
    QCOMPARE(TestLibrary::FileBytes(mLib->Path()), before);
}

QTEST_MAIN(TestLargeLibrary)
#include "tst_largelibrary.moc"
