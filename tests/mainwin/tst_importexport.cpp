/*
 * Drives the main window's import and export the way a user does: through menu actions, the
 * FImport confirmation dialog, file dialogs and drops. Modal dialogs are answered by WhenModal
 * handlers that are set up before the command that opens them. Each test starts from a fresh
 * library holding templates 1 and 2, plus a separate temporary folder where exports are made with
 * MakeExport or files are written byte for byte. Results are read from three places: the library
 * file through probe, the grid and the shown template through MainControls, and the window's last
 * message through LastSaid. Declined, cancelled and refused work is checked by comparing the
 * library's bytes and the folder entries with those taken before.
 */
#include "mainwin/FImport.h"
#include "mainwin/FTessary.h"
#include "store/Library.h"
#include "store/LibraryFile.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"
#include "tests/mainwin/WindowFixture.h"
#include "transfer/FolderTransfer.h"
#include "transfer/JsonTransfer.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>

namespace {

// Looks the action up by object name among all of w's children rather than walking its menus.
QAction* Action(QWidget* w, const char* name) { return w->findChild<QAction*>(QString::fromLatin1(name)); }

// Answers the file dialog a command opens, typing path as a user may; replace:
// the file is there, and the dialog's question whether to replace it is answered Yes.
void Choose(const std::function<void()>& opens, const QString& path, bool replace = false)
{
    // Set up before opens() runs, since the dialog is modal and the command waits on it.
    WhenModal<QFileDialog> dialog([&](QFileDialog* d) {
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        // The replace question comes only once the dialog is accepted, so its handler has to exist
        // before accept is invoked; when no question is expected, the optional stays empty.
        std::optional<WhenModal<QMessageBox>> question;
        if (replace)
            question.emplace([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        QMetaObject::invokeMethod(d, "accept"); // as its Open or Save button does
        // Checked while still inside the file dialog's handler: when the target exists, the
        // question must have been asked and answered.
        if (question)
            QVERIFY(question->Ran());
    });
    opens();
    // A button's access key clicks it a moment later, as a user sees it pressed.
    QTRY_VERIFY(dialog.Ran());
}

// The tests match parts of this label's text, so its wording is part of what they check.
QString Summary(FImport* dlg) { return dlg->findChild<QLabel*>(QStringLiteral("lblSummary"))->text(); }
QPushButton* Button(QWidget* dlg, const char* name) { return dlg->findChild<QPushButton*>(QString::fromLatin1(name)); }

// Presses the progress dialog's Cancel as soon as it is up (or Escape, as a
// keyboard user does): in the work's first report, before anything is done for good.
class CancelWhenShown : public QObject
{
public:
    // byKey picks Escape over a click on Cancel. The filter is installed on the whole application,
    // so it sees Show events of a progress dialog that is made later, inside the command.
    explicit CancelWhenShown(bool byKey = false)
        : mByKey(byKey)
    {
        QApplication::instance()->installEventFilter(this);
    }
    bool Cancelled() const { return mCancelled; }
    // What the progress dialog's Cancel was called, for a screen reader.
    QString CancelName() const { return mCancelName; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the first show of a widget named dlgProgress counts; mCancelled keeps any later
        // show from being cancelled again.
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("dlgProgress") && !mCancelled) {
            auto* dialog = qobject_cast<QProgressDialog*>(watched);
            if (dialog) {
                mCancelled = true;
                // Read at show time, before the click, since the dialog may be gone afterwards.
                mCancelName = Button(dialog, "cmdCancel")->accessibleName();
                // Deferred to the next event-loop turn, so the dialog has finished showing and the
                // work is running when Cancel or Escape arrives; the lambda captures a copy of
                // mByKey rather than this.
                QTimer::singleShot(0, dialog, [dialog, byKey = mByKey] {
                    if (byKey)
                        QTest::keyClick(dialog, Qt::Key_Escape);
                    else
                        QTest::mouseClick(Button(dialog, "cmdCancel"), Qt::LeftButton);
                });
            }
        }
        // Never consumes the event, so the dialog still shows.
        return false;
    }

private:
    bool mByKey;
    bool mCancelled = false;
    QString mCancelName;
};

// Sends the enter event and then the drop event straight to target, both at (5, 5); each must be
// accepted, or the test fails there.
void Drop(QWidget* target, const QStringList& paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
}

} // namespace

// Import and export from the window: what comes in is confirmed first, long
// work can be cancelled, and either way nothing is half done.
class TestImportExport : public QObject
{
    Q_OBJECT
private slots:
    // Message boxes answer themselves, so no test blocks on one.
    void initTestCase() { ui::MessageBox::SetAutoAnswer(true); }
    void init();
    void cleanup();

    void importAfterConfirming_data();
    void importAfterConfirming();
    void declinedImportWritesNothing();
    void cancelledImportTakesAllBack_data();
    void cancelledImportTakesAllBack();
    void droppedExportsComeInTogether();
    void numberThatComesTwice();
    void folderOfPagesComesIn();
    void whatCannotBeImportedIsSaid_data();
    void whatCannotBeImportedIsSaid();
    void importFromTheKeyboard();
    void exportWritesEveryTemplate_data();
    void exportWritesEveryTemplate();
    void refusedExportIsSaid_data();
    void refusedExportIsSaid();
    void cancelledExportLeavesNothing_data();
    void cancelledExportLeavesNothing();

private:
    // An export of a library with these templates: a JSON file, or a folder.
    QString MakeExport(const QString& name, bool folder, const std::vector<TestLibrary::Seed>& seeds);

    // The library the window opens; it is made anew for each test in init.
    std::unique_ptr<TestLibrary> mLib;
    // A temporary folder apart from the library's, for exports and other sources; cleanup removes
    // it with everything in it.
    std::unique_ptr<QTemporaryDir> mElsewhere;
};

void TestImportExport::init()
{
    mLib = FreshLibrary();
    // Every test starts with templates 1 and 2, so number 2 is taken and 3 is the smallest free
    // number.
    mLib->Create({{1, "one", "<p>1</p>"}, {2, "two", "<p>2</p>"}});
    mElsewhere = std::make_unique<QTemporaryDir>();
    QVERIFY(mElsewhere->isValid());
}

void TestImportExport::cleanup()
{
    mElsewhere.reset();
    mLib.reset();
}

QString TestImportExport::MakeExport(const QString& name, bool folder, const std::vector<TestLibrary::Seed>& seeds)
{
    // The export comes from a separate library seeded with seeds and is written by foldertransfer
    // or jsontransfer, so its format is what those writers produce.
    const QString source = mElsewhere->filePath(name + QStringLiteral(".mdb"));
    CreateLibrary(source);
    TestLibrary::InsertBulk(source, seeds);
    Library library(source);
    // A folder export gets the bare name and a JSON export gets name.json; for example, "theirs"
    // gives theirs or theirs.json inside mElsewhere.
    const QString target = mElsewhere->filePath(folder ? name : name + QStringLiteral(".json"));
    if (folder)
        foldertransfer::Write(library, target, {});
    else
        jsontransfer::WriteFile(library, target, {});
    return target;
}

void TestImportExport::importAfterConfirming_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("choice"); // what becomes of a taken number
    QTest::addColumn<QStringList>("after"); // the library's numbers and descriptions then
    // Worked through: the library holds 1 and 2, and the export holds 2, 5 and 6. Renumbering
    // keeps the library's 2 and gives theirs 3, the smallest free number. Replacing overwrites the
    // library's 2, so there is one row fewer. Sorted as strings, these rows happen to match
    // numeric order.
    const QStringList renumbered{"1 one", "2 two", "3 two (theirs)", "5 five", "6 six"};
    const QStringList replaced{"1 one", "2 two (theirs)", "5 five", "6 six"};
    QTest::newRow("a JSON export, renumbered") << false << "optRenumber" << renumbered;
    QTest::newRow("a JSON export, replacing") << false << "optReplace" << replaced;
    QTest::newRow("a folder export, renumbered") << true << "optRenumber" << renumbered;
    QTest::newRow("a folder export, replacing") << true << "optReplace" << replaced;
}

void TestImportExport::importAfterConfirming()
{
    QFETCH(bool, folder);
    QFETCH(QString, choice);
    QFETCH(QStringList, after);
    const QString source =
        MakeExport(QStringLiteral("theirs"), folder, {{2, "two (theirs)", "x"}, {5, "five", "y"}, {6, "six", "z"}});
    auto w = OpenMainWindow();
    MainControls c(w.get());

    // Set up before mnuImport is triggered; the handler drives the whole dialog.
    WhenModal<FImport> confirm([&](FImport* dlg) {
        QVERIFY(!Button(dlg, "cmdImport")->isEnabled()); // nothing chosen yet
        Choose([&] { QTest::mouseClick(Button(dlg, folder ? "cmdChooseFolder" : "cmdChooseFile"), Qt::LeftButton); },
               source);
        // Three templates come in, and only number 2 clashes with the library.
        QVERIFY2(Summary(dlg).startsWith(QStringLiteral("3 templates will come in from:")), qPrintable(Summary(dlg)));
        QVERIFY2(Summary(dlg).contains(source), qPrintable(Summary(dlg)));
        QVERIFY2(Summary(dlg).contains(QStringLiteral("1 of them has a number that the library holds")),
                 qPrintable(Summary(dlg)));
        // The clash choices appear only because a number is taken, and renumbering is the default.
        QVERIFY(dlg->findChild<QGroupBox*>(QStringLiteral("fraClashes"))->isVisible());
        QVERIFY(dlg->findChild<QRadioButton*>(QStringLiteral("optRenumber"))->isChecked());
        // The radio button is named by the data row's choice column.
        dlg->findChild<QRadioButton*>(choice)->setChecked(true);
        QTest::mouseClick(Button(dlg, "cmdImport"), Qt::LeftButton);
    });
    Action(w.get(), "mnuImport")->trigger();
    QVERIFY(confirm.Ran());

    QStringList stored;
    // Sorted before comparing, so the set of rows is checked, not the order in which probe::Rows
    // gives them.
    for (const probe::Row& row : probe::Rows(mLib->Path()))
        stored << QStringLiteral("%1 %2").arg(row.number).arg(row.description);
    stored.sort();
    QCOMPARE(stored, after);
    // The list follows, with the first template that came in shown; the user is told.
    QCOMPARE(c.grid->Rows(), after.size() + 1);
    // The first template that came in, 2, is shown: under its own number when it replaced, under 3
    // when it was renumbered.
    QCOMPARE(c.Shown(),
             choice == QLatin1String("optReplace") ? QStringLiteral("2|two (theirs)")
                                                   : QStringLiteral("3|two (theirs)"));
    QVERIFY2(LastSaid().startsWith(QStringLiteral("3 templates imported")), qPrintable(LastSaid()));
}

void TestImportExport::declinedImportWritesNothing()
{
    const QString source = MakeExport(QStringLiteral("theirs"), false, {{2, "two (theirs)", "x"}, {5, "five", "y"}});
    // The library file's bytes before, to show that neither way out below writes anything.
    const QByteArray before = probe::Bytes(mLib->Path());
    auto w = OpenMainWindow();
    MainControls c(w.get());

    // Cancelled at the confirmation.
    WhenModal<FImport> cancelled([&](FImport* dlg) {
        Choose([&] { QTest::mouseClick(Button(dlg, "cmdChooseFile"), Qt::LeftButton); }, source);
        // The import is possible here, so Cancel is a real choice and not the only way out.
        QVERIFY(Button(dlg, "cmdImport")->isEnabled());
        QTest::mouseClick(Button(dlg, "cmdCancel"), Qt::LeftButton);
    });
    Action(w.get(), "mnuImport")->trigger();
    QVERIFY(cancelled.Ran());
    QCOMPARE(probe::Bytes(mLib->Path()), before);

    // Refused for its taken number: said, and nothing written.
    WhenModal<FImport> refused([&](FImport* dlg) {
        Choose([&] { QTest::mouseClick(Button(dlg, "cmdChooseFile"), Qt::LeftButton); }, source);
        // Refusing makes the taken number 2 stop the whole import, 5 included.
        dlg->findChild<QRadioButton*>(QStringLiteral("optRefuse"))->setChecked(true);
        QTest::mouseClick(Button(dlg, "cmdImport"), Qt::LeftButton);
    });
    Action(w.get(), "mnuImport")->trigger();
    QVERIFY(refused.Ran());
    QVERIFY2(LastSaid().contains(QStringLiteral("number 2")) && LastSaid().contains(QStringLiteral("Nothing was")),
             qPrintable(LastSaid()));
    QCOMPARE(probe::Bytes(mLib->Path()), before);
    // Only the library file is left in its folder, with no journal or other file beside it.
    QCOMPARE(probe::Entries(mLib->Dir()), QStringList{"Tessary.mdb"});
    // Still 2 templates plus the extra row.
    QCOMPARE(c.grid->Rows(), 3);
}

void TestImportExport::cancelledImportTakesAllBack_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Cancel pressed") << false;
    QTest::newRow("Escape") << true;
}

void TestImportExport::cancelledImportTakesAllBack()
{
    QFETCH(bool, byKey);
    std::vector<TestLibrary::Seed> many;
    // With 3000 templates the import runs long enough to show a progress dialog, which
    // CancelWhenShown cancels at its first show.
    for (int i = 0; i < 3000; ++i)
        many.push_back({100 + i, QStringLiteral("theirs %1").arg(i), QStringLiteral("<p>%1</p>").arg(i)});
    const QString source = MakeExport(QStringLiteral("many"), false, many);
    const QByteArray before = probe::Bytes(mLib->Path());
    auto w = OpenMainWindow();
    MainControls c(w.get());
    // A selection to keep: after the cancel it must still be template 2.
    w->SelectByNumber(QStringLiteral("2"));
    // Cleared so that any box the cancelled import shows is caught below.
    ui::MessageBox::ClearShown();

    // Made before the command, so the filter is in place when the progress dialog shows.
    CancelWhenShown cancel(byKey);
    WhenModal<FImport> confirm([&](FImport* dlg) {
        Choose([&] { QTest::mouseClick(Button(dlg, "cmdChooseFile"), Qt::LeftButton); }, source);
        // Formatted with the default locale, because the summary writes 3000 with the locale's
        // digit grouping.
        QVERIFY2(Summary(dlg).startsWith(QStringLiteral("%1 templates").arg(QLocale().toString(3000))),
                 qPrintable(Summary(dlg)));
        QTest::mouseClick(Button(dlg, "cmdImport"), Qt::LeftButton);
    });
    Action(w.get(), "mnuImport")->trigger();
    QVERIFY(confirm.Ran());
    QVERIFY(cancel.Cancelled());
    QCOMPARE(cancel.CancelName(), QStringLiteral("Cancel"));
    QCOMPARE(probe::Bytes(mLib->Path()), before);
    QCOMPARE(probe::Entries(mLib->Dir()), QStringList{"Tessary.mdb"}); // no journal left behind
    // A cancel is not reported with a message box.
    QVERIFY(ui::MessageBox::ShownBoxes().isEmpty());
    QCOMPARE(c.grid->Rows(), 3);
    QCOMPARE(c.Shown(), QStringLiteral("2|two"));
    // The progress dialog is gone from the window's children.
    QVERIFY(!w->findChild<QProgressDialog*>());
}

void TestImportExport::droppedExportsComeInTogether()
{
    // One JSON export with 10 and one folder export with 20 and 21: three templates, none clashing
    // with 1 and 2, so the clash choices stay hidden.
    const QString json = MakeExport(QStringLiteral("a"), false, {{10, "ten", "x"}});
    const QString folder = MakeExport(QStringLiteral("b"), true, {{20, "twenty", "y"}, {21, "twenty-one", "z"}});
    auto w = OpenMainWindow();
    MainControls c(w.get());

    WhenModal<FImport> confirm([&](FImport* dlg) {
        QVERIFY2(Summary(dlg).startsWith(QStringLiteral("3 templates will come in from:")), qPrintable(Summary(dlg)));
        // Each source is listed with its own count, singular for one.
        QVERIFY2(Summary(dlg).contains(json + QStringLiteral(": 1 template")), qPrintable(Summary(dlg)));
        QVERIFY2(Summary(dlg).contains(folder + QStringLiteral(": 2 templates")), qPrintable(Summary(dlg)));
        QVERIFY(!dlg->findChild<QGroupBox*>(QStringLiteral("fraClashes"))->isVisible());
        QTest::mouseClick(Button(dlg, "cmdImport"), Qt::LeftButton);
    });
    // Both sources dropped at once give a single confirmation; QTRY_VERIFY waits for the dialog
    // the drop opens.
    Drop(c.grid->viewport(), {json, folder});
    QTRY_VERIFY(confirm.Ran());
    // 2 + 3 templates, one more grid row than that, and the first template that came in, 10, is
    // shown.
    QCOMPARE(mLib->RowCount(), 5);
    QCOMPARE(c.grid->Rows(), 6);
    QCOMPARE(c.Shown(), QStringLiteral("10|ten"));
}

void TestImportExport::numberThatComesTwice()
{
    // Two exports with the same number, free in the library.
    const QString first = MakeExport(QStringLiteral("a"), false, {{10, "ten (a)", "x"}});
    const QString second = MakeExport(QStringLiteral("b"), false, {{10, "ten (b)", "y"}, {11, "eleven", "z"}});
    auto w = OpenMainWindow();
    MainControls c(w.get());

    WhenModal<FImport> confirm([&](FImport* dlg) {
        QVERIFY2(Summary(dlg).contains(QStringLiteral("1 of them has a number that another one coming in has too.")),
                 qPrintable(Summary(dlg)));
        QVERIFY2(!Summary(dlg).contains(QStringLiteral("the library holds")), qPrintable(Summary(dlg)));
        QVERIFY(dlg->findChild<QGroupBox*>(QStringLiteral("fraClashes"))->isVisible());
        QTest::mouseClick(Button(dlg, "cmdImport"), Qt::LeftButton); // the smallest free number
    });
    Drop(c.grid->viewport(), {first, second});
    QTRY_VERIFY(confirm.Ran());
    QStringList stored;
    for (const probe::Row& row : probe::Rows(mLib->Path()))
        stored << QStringLiteral("%1 %2").arg(row.number).arg(row.description);
    // Compared unsorted, so the order probe::Rows gives is checked too. The first 10 keeps its
    // number, and the second 10 takes 3, the smallest number neither the library nor the incoming
    // templates use.
    QCOMPARE(stored, (QStringList{"1 one", "2 two", "10 ten (a)", "3 ten (b)", "11 eleven"}));
    // The report counts the one that was renumbered.
    QVERIFY2(LastSaid().contains(QStringLiteral("1 got a new number, as its own was taken.")), qPrintable(LastSaid()));
}

void TestImportExport::folderOfPagesComesIn()
{
    // Pages in a folder and a sub-folder, with a file that is passed over and named.
    const QString folder = mElsewhere->filePath(QStringLiteral("pages"));
    // mkpath makes pages and pages/sub in one call.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
    // The page's title becomes the description, with &amp; turned into &.
    probe::WriteBytes(folder + QStringLiteral("/b.html"), "<title>Bee &amp; Co</title><p>b</p>");
    probe::WriteBytes(folder + QStringLiteral("/sub/a.HTM"), "<p>caf\xe9</p>"); // not UTF-8: kept byte for byte
    // Neither .html nor .htm, so it is passed over and named in lblSkipped; the upper-case .HTM
    // still counts as a page.
    probe::WriteBytes(folder + QStringLiteral("/notes.txt"), "notes");
    auto w = OpenMainWindow();
    MainControls c(w.get());

    WhenModal<FImport> confirm([&](FImport* dlg) {
        // Two pages, each given the smallest free number, so there is no clash to choose about.
        QVERIFY2(Summary(dlg).startsWith(QStringLiteral("2 templates will come in from:")), qPrintable(Summary(dlg)));
        QVERIFY2(Summary(dlg).contains(QStringLiteral("the web pages in ") + folder), qPrintable(Summary(dlg)));
        QVERIFY2(Summary(dlg).contains(QStringLiteral("Each gets the smallest free number.")),
                 qPrintable(Summary(dlg)));
        QVERIFY(!dlg->findChild<QGroupBox*>(QStringLiteral("fraClashes"))->isVisible());
        auto* skipped = dlg->findChild<QLabel*>(QStringLiteral("lblSkipped"));
        QVERIFY(skipped->isVisible());
        QVERIFY2(skipped->text().contains(folder + QStringLiteral("/notes.txt: it is not an .html or .htm file")),
                 qPrintable(skipped->text()));
        QTest::mouseClick(Button(dlg, "cmdImport"), Qt::LeftButton);
    });
    Drop(c.grid->viewport(), {folder});
    QTRY_VERIFY(confirm.Ran());

    const QList<probe::Row> rows = probe::Rows(mLib->Path());
    // Rows 1 and 2, then b.html as 3 and sub/a.HTM as 4; a.HTM has no title, so its file name
    // without the extension becomes the description.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[2].number, 3);
    QCOMPARE(rows[2].description, QStringLiteral("Bee & Co"));
    QCOMPARE(rows[3].number, 4);
    QCOMPARE(rows[3].description, QStringLiteral("a"));
    // The template cell ends with the hex of the bytes written for a.HTM, the 0xE9 byte included,
    // so the text was not converted.
    QVERIFY2(probe::Cells(mLib->Path(), rows[3].uid).endsWith(QStringLiteral("blob 3C703E636166E93C2F703E")),
             qPrintable(probe::Cells(mLib->Path(), rows[3].uid)));
    // The first page that came in is the one shown.
    QCOMPARE(c.Shown(), QStringLiteral("3|Bee & Co"));
    QVERIFY2(LastSaid().startsWith(QStringLiteral("2 templates imported")), qPrintable(LastSaid()));
}

void TestImportExport::whatCannotBeImportedIsSaid_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // empty: a folder of that name
    QTest::addColumn<QString>("said");
    // said is the part of the summary each row expects; for the damaged JSON only its file name is
    // checked.
    QTest::newRow("a web page alone") << "page.html" << QByteArray("<p>x</p>") << "a single web page";
    QTest::newRow("a library") << "other.mdb" << QByteArray() << "a template library, not an export";
    QTest::newRow("damaged JSON") << "all.json" << QByteArray("{\"format\":\"tessary-templates\",") << "all.json";
    QTest::newRow("a folder without pages or index") << "plain" << QByteArray() << "no web pages";
}

void TestImportExport::whatCannotBeImportedIsSaid()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, said);
    const QString path = mElsewhere->filePath(name);
    // The .mdb row also has empty bytes, so it is tested first, before an empty value comes to
    // mean a folder.
    if (name.endsWith(QLatin1String(".mdb"))) {
        CreateLibrary(path);
    } else if (bytes.isEmpty()) {
        // A folder holding only notes.txt: no web pages and no export in it.
        QVERIFY(QDir().mkpath(path));
        probe::WriteBytes(path + QStringLiteral("/notes.txt"), "notes");
    } else {
        probe::WriteBytes(path, bytes);
    }
    const QByteArray before = probe::Bytes(mLib->Path());
    auto w = OpenMainWindow();
    MainControls c(w.get());
    // Dropped with something that could come in: nothing does.
    const QString good = MakeExport(QStringLiteral("good"), false, {{10, "ten", "x"}});
    WhenModal<FImport> confirm([&](FImport* dlg) {
        QVERIFY2(Summary(dlg).contains(said) && Summary(dlg).contains(path), qPrintable(Summary(dlg)));
        // One source that cannot come in disables the import for all of them, good one included.
        QVERIFY(!Button(dlg, "cmdImport")->isEnabled());
        QTest::mouseClick(Button(dlg, "cmdCancel"), Qt::LeftButton);
    });
    // This time the drop lands on the template text's viewport rather than the grid's.
    Drop(c.text->viewport(), {good, path});
    QTRY_VERIFY(confirm.Ran());
    // Cancelled after the refusal, so the library file is unchanged.
    QCOMPARE(probe::Bytes(mLib->Path()), before);
}

void TestImportExport::importFromTheKeyboard()
{
    const QString source = MakeExport(QStringLiteral("theirs"), false, {{2, "two (theirs)", "x"}});
    auto w = OpenMainWindow();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    WhenModal<FImport> confirm([&](FImport* dlg) {
        // Each control a keyboard or screen-reader user reaches has a non-empty accessible name.
        for (const char* name : {"cmdChooseFile", "cmdChooseFolder", "lblSummary", "optRenumber", "optReplace",
                                 "optRefuse", "cmdImport", "cmdCancel"}) {
            auto* control = dlg->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(control && !control->accessibleName().isEmpty(), name);
        }
        // Alt+F chooses a file, Alt+R replaces the template a number names, Enter imports.
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        Choose([&] { QTest::keyClick(dlg, Qt::Key_F, Qt::AltModifier); }, source);
        auto* replace = dlg->findChild<QRadioButton*>(QStringLiteral("optReplace"));
        dlg->activateWindow(); // as the window manager does when the file dialog closes
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        QTest::keyClick(dlg, Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(replace->isChecked());
        // Return is sent to whichever widget has focus, and it must import from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The dialog has closed as soon as Return was handled.
        QVERIFY(!dlg->isVisible());
    });
    QTest::keyClick(w.get(), Qt::Key_I, Qt::ControlModifier);
    QVERIFY(confirm.Ran());
    // Replaced, so template 2 now shows their description.
    QCOMPARE(MainControls(w.get()).Shown(), QStringLiteral("2|two (theirs)"));
}

void TestImportExport::exportWritesEveryTemplate_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("a JSON file") << false;
    QTest::newRow("a folder") << true;
}

void TestImportExport::exportWritesEveryTemplate()
{
    QFETCH(bool, folder);
    // Template 3 carries an apostrophe, a non-ASCII mark and a CRLF line end, all of which must
    // come back unchanged.
    mLib->Insert({{3, "Bob's", "<p>Bob's ✓</p>\r\n"}});
    auto w = OpenMainWindow();
    const QString target = mElsewhere->filePath(folder ? QStringLiteral("out") : QStringLiteral("all.json"));
    if (folder) // made in the dialog, as a user does
        QVERIFY(QDir().mkpath(target));
    // No replace question is expected: all.json does not exist yet, and a folder is chosen, not
    // overwritten.
    Choose([&] { Action(w.get(), folder ? "mnuExportFolder" : "mnuExport")->trigger(); }, target);
    QVERIFY2(LastSaid().startsWith(QStringLiteral("3 templates exported")), qPrintable(LastSaid()));
    QVERIFY(LastSaid().contains(target));
    // It reads back as the library holds it, text for text.
    auto back = folder ? foldertransfer::Read(target) : jsontransfer::ReadFile(target);
    QCOMPARE(back->Count(), 3);
    for (qint64 i = 0; i < 3; ++i)
        back->Next();
    QCOMPARE(back->Number(2), std::optional<qint32>(3));
    if (folder)
        QCOMPARE(probe::Bytes(target + QStringLiteral("/3.html")), QByteArray("<p>Bob's ✓</p>\r\n"));
}

void TestImportExport::refusedExportIsSaid_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("said");
    // A folder with a file of a template's name that no export wrote; a link
    // where the JSON export goes.
    QTest::newRow("a folder with another file")
        << true << "1.html is already there and does not come from an earlier export";
    QTest::newRow("a link where the file goes") << false << "Tessary does not write through links";
}

void TestImportExport::refusedExportIsSaid()
{
    QFETCH(bool, folder);
    QFETCH(QString, said);
    const QString target = mElsewhere->filePath(folder ? QStringLiteral("out") : QStringLiteral("all.json"));
    const QString other = mElsewhere->filePath(QStringLiteral("other.json"));
    if (folder) {
        QVERIFY(QDir().mkpath(target));
        // A 1.html written by hand, not by an export, which the folder export must leave alone.
        probe::WriteBytes(target + QStringLiteral("/1.html"), "mine");
    } else {
        probe::WriteBytes(other, "theirs");
        // all.json is a symbolic link to other.json, so writing the export there would write into
        // other.json.
        QVERIFY(QFile::link(other, target));
    }
    // All entries of mElsewhere before, to show that no file is added, removed or replaced.
    const QStringList entries = probe::Entries(mElsewhere->path());
    auto w = OpenMainWindow();
    MainControls c(w.get());
    ui::MessageBox::ClearShown();

    // Only the JSON target exists as a file (the link), so only there does the save dialog ask
    // whether to replace it.
    Choose([&] { Action(w.get(), folder ? "mnuExportFolder" : "mnuExport")->trigger(); }, target, !folder);
    QVERIFY2(LastSaid().contains(said), qPrintable(LastSaid()));
    QCOMPARE(probe::Entries(mElsewhere->path()), entries);
    if (folder) {
        QCOMPARE(probe::Entries(target), QStringList{"1.html"});
        QCOMPARE(probe::Bytes(target + QStringLiteral("/1.html")), QByteArray("mine"));
    } else {
        // The link is still a link, and the file it points to still holds its own bytes.
        QVERIFY(QFileInfo(target).isSymLink());
        QCOMPARE(probe::Bytes(other), QByteArray("theirs"));
    }
    // The window goes on as it was.
    QVERIFY(!w->findChild<QProgressDialog*>());
    QCOMPARE(c.grid->Rows(), 3);
}

void TestImportExport::cancelledExportLeavesNothing_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("earlier"); // an earlier export is there
    QTest::newRow("a new JSON file") << false << false;
    QTest::newRow("over an earlier JSON export") << false << true;
    QTest::newRow("a new, empty folder") << true << false;
    QTest::newRow("over an earlier folder export") << true << true;
}

void TestImportExport::cancelledExportLeavesNothing()
{
    QFETCH(bool, folder);
    QFETCH(bool, earlier);
    std::vector<TestLibrary::Seed> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back({100 + i, QStringLiteral("many %1").arg(i), QStringLiteral("<p>%1</p>").arg(i)});
    // 3000 more templates, so the export runs long enough for its progress dialog to show.
    mLib->InsertBulk(many);
    const QString target = mElsewhere->filePath(folder ? QStringLiteral("out") : QStringLiteral("all.json"));
    // A new folder export goes into an empty folder, as a user makes one in the dialog.
    if (folder && !earlier)
        QVERIFY(QDir().mkpath(target));
    if (earlier) {
        // The earlier export is written straight from the library file, before the window opens
        // it.
        Library library(mLib->Path());
        if (folder)
            foldertransfer::Write(library, target, {});
        else
            jsontransfer::WriteFile(library, target, {});
    }
    const QStringList entries = probe::Entries(mElsewhere->path());
    // For a folder only its entries are compared, and for a JSON file its bytes.
    const QByteArray before = folder ? QByteArray() : probe::Bytes(target);
    const QStringList files = folder ? probe::Entries(target) : QStringList();
    auto w = OpenMainWindow();
    // Read whole first: another program's write waits for a read that goes on.
    QTRY_COMPARE(MainControls(w.get()).grid->Rows(), 3003);
    // A new export would differ from the earlier one.
    if (earlier)
        probe::Exec(mLib->Path(), {QStringLiteral("DELETE FROM Kovell WHERE Template_Number = 1")});
    ui::MessageBox::ClearShown();

    CancelWhenShown cancel;
    // The replace question comes only for an earlier JSON file.
    Choose([&] { Action(w.get(), folder ? "mnuExportFolder" : "mnuExport")->trigger(); }, target, earlier && !folder);
    QVERIFY(cancel.Cancelled());
    QVERIFY(ui::MessageBox::ShownBoxes().isEmpty());
    // No file is left in mElsewhere: a new all.json is never made, and an earlier one is not
    // replaced.
    QCOMPARE(probe::Entries(mElsewhere->path()), entries);
    if (folder)
        QCOMPARE(probe::Entries(target), files);
    if (!folder && earlier)
        QCOMPARE(probe::Bytes(target), before);
}

QTEST_MAIN(TestImportExport)
#include "tst_importexport.moc"
