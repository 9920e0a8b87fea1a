/*
 * Tests how the main window switches between template libraries: through the Open command's file
 * dialog, the Recent Libraries submenu of the list menu, and library files dropped on the window.
 * Each test starts from a library of templates 1 to 3 with an empty Tessary.conf beside it, plus a
 * temporary folder where MakeLibrary puts other libraries. The checks look at the window's
 * location, grid and shown template through MainControls, and at the library files through probe.
 * They also check RecentLibraries::List, which gains each library that opens and never one that
 * fails to open.
 */
#include "editor/FAdd.h"
#include "mainwin/FTessary.h"
#include "mainwin/RecentLibraries.h"
#include "store/LibraryFile.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"
#include "tests/mainwin/WindowFixture.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// A library of its own in folder.
QString MakeLibrary(const QString& folder, const QString& name, const std::vector<TestLibrary::Seed>& seeds)
{
    // Creates the file and inserts seeds before any window opens it, then returns the full path to
    // open.
    const QString path = QDir(folder).filePath(name);
    CreateLibrary(path);
    TestLibrary::InsertBulk(path, seeds);
    return path;
}

// Looks the action up by object name among all of w's children.
QAction* Action(QWidget* w, const QString& name) { return w->findChild<QAction*>(name); }

// Opens path through the Open command's file dialog, as a user would.
void OpenThroughDialog(QWidget* w, const QString& path)
{
    WhenModal<QFileDialog> dialog([&](QFileDialog* d) {
        // In ExistingFile mode the dialog accepts only a file that is already there.
        QCOMPARE(d->fileMode(), QFileDialog::ExistingFile);
        // Typed into its file name field, as a user may.
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        // The typed path must come back whole as the selection, spaces and & included.
        QCOMPARE(d->selectedFiles(), QStringList{path});
        QMetaObject::invokeMethod(d, "accept"); // as its Open button does
    });
    QAction* open = Action(w, QStringLiteral("mnuOpenLibrary"));
    QVERIFY(open);
    open->trigger();
    QVERIFY(dialog.Ran());
}

// The recent libraries the list's menu offers, as it offers them when it opens.
QStringList RecentOffered(QWidget* w)
{
    auto* menu = w->findChild<QMenu*>(QStringLiteral("mnuList"));
    // Emitted by hand because the menu fills its recent entries when it is about to show; without
    // it the list read below could be stale.
    emit menu->aboutToShow();
    QStringList offered;
    // Only enabled entries count as offered.
    for (QAction* a : w->findChild<QMenu*>(QStringLiteral("mnuRecentLibraries"))->actions())
        if (a->isEnabled())
            offered << a->text();
    return offered;
}

// Drags local files over target and drops them there.
void Drop(QWidget* target, const QStringList& paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    // The drop takes a QPointF where the enter took a QPoint, both at (5, 5).
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
}

} // namespace

// Opening another library: the command, the recent ones, a dropped library file.
class TestLibraries : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::MessageBox::SetAutoAnswer(true); }
    void init()
    {
        mLib = FreshLibrary();
        // The settings stay in the test's program folder.
        QFile conf(mLib->Dir() + QStringLiteral("/Tessary.conf"));
        // Opening for writing creates the file empty, so the settings the window writes land
        // beside the test's library.
        QVERIFY(conf.open(QIODevice::WriteOnly));
        mLib->Create({{1, "one", "a"}, {2, "two", "b"}, {3, "three", "c"}});
        mElsewhere = std::make_unique<QTemporaryDir>();
        QVERIFY(mElsewhere->isValid());
    }
    void cleanup()
    {
        mElsewhere.reset();
        mLib.reset();
    }

    void openSwitchesTheWholeWindow();
    void unreadableLibraryLeavesWindowAsItWas_data();
    void unreadableLibraryLeavesWindowAsItWas();
    void recentLibrariesOfferWhatWasOpened();
    void missingRecentLibrarySaysSoAndIsDropped();
    void recentListKeepsTheLastFew();
    void droppedLibraryIsOfferedForOpening_data();
    void droppedLibraryIsOfferedForOpening();
    void openFromTheKeyboard();

private:
    std::unique_ptr<TestLibrary> mLib;
    std::unique_ptr<QTemporaryDir> mElsewhere; // libraries beside the one beside the program
};

void TestLibraries::openSwitchesTheWholeWindow()
{
    const QString team = MakeLibrary(mElsewhere->path(), QStringLiteral("team.mdb"),
                                     {{7, "seven", "<p>7</p>"}, {8, "eight", "<p>8</p>"}});
    auto w = OpenMainWindow();
    ShortPostWriteWait(w.get());
    MainControls c(w.get());
    // A sort and a selection, so the checks after the open show that both were reset.
    c.grid->SortByColumn(2);
    w->SelectRow(2);
    const QByteArray besideBytes = probe::Bytes(mLib->Path());

    OpenThroughDialog(w.get(), team);
    QCOMPARE(w->LibraryLocation(), team);
    QCOMPARE(c.grid->Rows(), 3);
    QCOMPARE(c.grid->SortedColumn(), 0); // nothing of the other library's list stays
    QCOMPARE(c.grid->CurrentRow(), 1);
    QCOMPARE(c.Shown(), QStringLiteral("7|seven"));
    QCOMPARE(c.text->toPlainText(), QStringLiteral("<p>7</p>"));
    // The header's tooltip and the window's accessible description both name the library that is
    // open.
    QVERIFY(c.grid->horizontalHeader()->toolTip().contains(team));
    QVERIFY(w->accessibleDescription().contains(team));

    // The window follows the library it shows now, and no longer the one it left.
    probe::Exec(team,
                {QStringLiteral("INSERT INTO Kovell (Template_Number, Description, Template) "
                                "VALUES (9, 'nine', 'x')")});
    // Emptied, so a window still following this library would lose its rows.
    probe::Exec(mLib->Path(), {QStringLiteral("DELETE FROM Kovell")});
    // Reloads from team: 7, 8 and the new 9 plus the extra grid row make 4.
    w->FollowLibrary();
    QCOMPARE(c.grid->Rows(), 4);
    QCOMPARE(c.grid->CellText(3, 1), QStringLiteral("9"));

    // And its commands write there.
    WhenModal<FAdd> editor([](FAdd* dlg) {
        // No number is typed, so the template gets the proposed one, and 1 is free in team's 7, 8
        // and 9.
        dlg->findChild<QLineEdit*>(QStringLiteral("txtFields(1)"))->setText(QStringLiteral("added"));
        dlg->findChild<QPlainTextEdit*>(QStringLiteral("rtbTemplate"))->setPlainText(QStringLiteral("new"));
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
    });
    Trigger(w.get(), FTessary::Command::Add);
    QVERIFY(editor.Ran());
    // The add went to team, and the emptied library beside the program stays empty.
    QCOMPARE(probe::Rows(team).size(), 4);
    QCOMPARE(probe::Rows(mLib->Path()).size(), 0);
    QCOMPARE(c.Shown(), QStringLiteral("1|added"));
}

void TestLibraries::unreadableLibraryLeavesWindowAsItWas_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("a text file") << QByteArray("<p>not a library</p>\n");
    // The SQLite header followed by 2000 0x7f bytes, so the file starts like a library but cannot
    // be read as one.
    QTest::newRow("a damaged library") << QByteArray("SQLite format 3\0", 16) + QByteArray(2000, '\x7f');
    QTest::newRow("an empty file") << QByteArray();
}

void TestLibraries::unreadableLibraryLeavesWindowAsItWas()
{
    QFETCH(QByteArray, bytes);
    const QString path = mElsewhere->filePath(QStringLiteral("other.mdb"));
    probe::WriteBytes(path, bytes);
    auto w = OpenMainWindow();
    MainControls c(w.get());
    w->SelectRow(2);
    // Row 2 holds template 2, which must stay selected after the failed open.
    w->SelectByNumber(QStringLiteral("2"));

    OpenThroughDialog(w.get(), path);
    QVERIFY2(LastSaid().contains(path), qPrintable(LastSaid()));
    QCOMPARE(w->LibraryLocation(), mLib->Path());
    // Three templates and the extra row, as before.
    QCOMPARE(c.grid->Rows(), 4);
    QCOMPARE(c.grid->CurrentRow(), 2);
    QCOMPARE(c.Shown(), QStringLiteral("2|two"));
    QCOMPARE(probe::Bytes(path), bytes); // nothing written by only opening it
    // A library that could not be opened is not remembered.
    QVERIFY(RecentLibraries::List().isEmpty());
}

void TestLibraries::recentLibrariesOfferWhatWasOpened()
{
    // The & in the name tests how the menu shows paths.
    const QString team = MakeLibrary(mElsewhere->path(), QStringLiteral("team & co.mdb"), {{7, "seven", "x"}});
    const QString old = MakeLibrary(mElsewhere->path(), QStringLiteral("old.mdb"), {{5, "five", "y"}});
    {
        auto w = OpenMainWindow();
        QCOMPARE(RecentOffered(w.get()), QStringList{});
        OpenThroughDialog(w.get(), team);
        // Opened without the dialog; old is now shown, so it is left out of the offer.
        w->OpenLibrary(old);
        // Newest first, the shown one left out; an & in a path is shown as it is.
        QCOMPARE(RecentOffered(w.get()),
                 (QStringList{QStringLiteral("&1 ") + QString(team).replace(QStringLiteral("&"), QStringLiteral("&&")),
                              QStringLiteral("&2 ") + mLib->Path()}));
        // The first entry is team; opening it moves it to the front of the list.
        Action(w.get(), QStringLiteral("mnuRecentLibrary(1)"))->trigger();
        QCOMPARE(w->LibraryLocation(), team);
        QCOMPARE(MainControls(w.get()).Shown(), QStringLiteral("7|seven"));
    }
    // Kept for the next start, in the settings beside the program.
    QCOMPARE(RecentLibraries::List(), (QStringList{team, old, mLib->Path()}));
    QVERIFY(probe::Bytes(mLib->Dir() + QStringLiteral("/Tessary.conf")).contains("old.mdb"));
    auto again = OpenMainWindow();
    // A new window shows the library beside the program, so team and old are offered.
    QCOMPARE(RecentOffered(again.get()).size(), 2); // the library beside the program is shown
}

void TestLibraries::missingRecentLibrarySaysSoAndIsDropped()
{
    const QString gone = MakeLibrary(mElsewhere->path(), QStringLiteral("gone.mdb"), {{7, "seven", "x"}});
    auto w = OpenMainWindow();
    w->OpenLibrary(gone);
    // gone is opened and then left, so it is remembered; after that it is removed from disk.
    w->OpenLibrary(mLib->Path());
    QVERIFY(QFile::remove(gone));
    MainControls c(w.get());
    w->SelectByNumber(QStringLiteral("3"));

    QCOMPARE(RecentOffered(w.get()).size(), 1);
    ui::MessageBox::ClearShown();
    // Opening gone fails with exactly one box naming it, and the window stays on the library
    // beside the program with template 3 shown.
    Action(w.get(), QStringLiteral("mnuRecentLibrary(1)"))->trigger();
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    QVERIFY2(LastSaid().contains(gone) && LastSaid().contains(QStringLiteral("no longer there")),
             qPrintable(LastSaid()));
    QVERIFY(!QFile::exists(gone)); // nothing made in its place
    QCOMPARE(w->LibraryLocation(), mLib->Path());
    QCOMPARE(c.Shown(), QStringLiteral("3|three"));
    // gone is dropped from the list, so nothing is offered any more.
    QCOMPARE(RecentLibraries::List(), QStringList{mLib->Path()});
    QCOMPARE(RecentOffered(w.get()), QStringList{});
}

void TestLibraries::recentListKeepsTheLastFew()
{
    QStringList paths;
    // Kept + 2 paths are remembered in turn; prepending keeps paths newest first like the list, so
    // the list is the first Kept of them.
    for (int i = 1; i <= RecentLibraries::Kept + 2; ++i) {
        paths.prepend(QStringLiteral("/libraries/%1.mdb").arg(i));
        RecentLibraries::Remember(paths.front());
    }
    QCOMPARE(RecentLibraries::List(), paths.mid(0, RecentLibraries::Kept));
    // Again: to the front, not twice.
    RecentLibraries::Remember(paths[3]);
    QCOMPARE(RecentLibraries::List().front(), paths[3]);
    QCOMPARE(RecentLibraries::List().size(), RecentLibraries::Kept);
    QCOMPARE(RecentLibraries::List().count(paths[3]), 1);
    // Forgetting it leaves paths[0], the newest before, at the front.
    RecentLibraries::Forget(paths[3]);
    QVERIFY(!RecentLibraries::List().contains(paths[3]));
    QCOMPARE(RecentLibraries::List().front(), paths[0]);
}

void TestLibraries::droppedLibraryIsOfferedForOpening_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("yes");
    QTest::newRow("on the list, opened") << "grdDataGrid" << true;
    QTest::newRow("on the list, declined") << "grdDataGrid" << false;
    // The fields would take the file's name as text; the window takes the file.
    QTest::newRow("on the template field") << "rtbTemplate" << true;
    QTest::newRow("on the description field") << "txtFields(1)" << true;
}

void TestLibraries::droppedLibraryIsOfferedForOpening()
{
    QFETCH(QString, target);
    QFETCH(bool, yes);
    const QString team = MakeLibrary(mElsewhere->path(), QStringLiteral("team.mdb"), {{7, "seven", "x"}});
    auto w = OpenMainWindow();
    MainControls c(w.get());
    QWidget* on = w->findChild<QWidget*>(target);
    QVERIFY(on);
    // A scroll area takes drags on its viewport, so the drop goes there.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(on))
        on = area->viewport();
    // The shown template and its text before the drop, to compare with when the open is declined.
    const QString before = c.Shown() + c.text->toPlainText();

    ui::MessageBox::ClearShown();
    // The one question the drop asks is answered as the data row says.
    ui::MessageBox::SetNextAnswer(yes ? ui::MessageBox::Yes : ui::MessageBox::No);
    Drop(on, {team});
    QTRY_COMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    // The question names both the dropped library and the one that is open.
    QVERIFY2(LastSaid().contains(team) && LastSaid().contains(mLib->Path()), qPrintable(LastSaid()));
    QCOMPARE(w->LibraryLocation(), yes ? team : mLib->Path());
    // Opened: template 7 is shown with its text, x.
    QCOMPARE(c.Shown() + c.text->toPlainText(), yes ? QStringLiteral("7|sevenx") : before);
}

void TestLibraries::openFromTheKeyboard()
{
    auto w = OpenMainWindow();
    QAction* open = Action(w.get(), QStringLiteral("mnuOpenLibrary"));
    // Ctrl+O opens a library, and the action sits in the list menu.
    QCOMPARE(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QVERIFY(w->findChild<QMenu*>(QStringLiteral("mnuList"))->actions().contains(open));
    QCOMPARE(w->findChild<QMenu*>(QStringLiteral("mnuRecentLibraries"))->accessibleName(),
             QStringLiteral("Recent Libraries"));
    // The window must be active for the Ctrl+O key click to reach the shortcut.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    WhenModal<QFileDialog> dialog([](QFileDialog* d) {
        QCOMPARE(d->objectName(), QStringLiteral("dlgOpenLibrary"));
        // Rejected, so the window keeps its library.
        d->reject();
    });
    QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(dialog.Ran());
    QCOMPARE(w->LibraryLocation(), mLib->Path());
}

QTEST_MAIN(TestLibraries)
#include "tst_libraries.moc"
