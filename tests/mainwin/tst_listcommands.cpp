/*
 * Qt Test cases for the main window's template list menu and its Copy Formatted command. Before
 * each test, init makes a fresh library with one template; the test then opens the main window and
 * checks what the clipboard holds, or how the menu's actions are named, keyed and ordered.
 * Auto-answer for message boxes is turned on once for the whole run, and cleanup drops the library
 * after each test.
 */
#include "mainwin/FTessary.h"
#include "tests/common/TestLibrary.h"
#include "tests/mainwin/WindowFixture.h"
#include "ui/MessageBox.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QTest>
#include <QToolBar>

// The commands of the template list's menu as a whole, and Copy Formatted.
class TestListCommands : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, so every test below runs with auto-answer already on.
    void initTestCase() { ui::MessageBox::SetAutoAnswer(true); }
    // Each test starts from a new library, so templates created by one test never reach the next.
    void init() { mLib = FreshLibrary(); }
    void cleanup() { mLib.reset(); }

    void copyFormattedGivesHtmlAndPlain_data();
    void copyFormattedGivesHtmlAndPlain();
    void copyStaysPlain();
    void commandsAreNamedAndReachable();
    void menuOpensFromTheKeyboard();
    void menuKeepsItsGroupsInOrder();

private:
    std::unique_ptr<TestLibrary> mLib;
};

// Rows cover markup with an apostrophe, mixed CRLF and LF line ends that must come back unchanged,
// characters beyond ASCII that must become multi-byte UTF-8, and text with no markup at all.
void TestListCommands::copyFormattedGivesHtmlAndPlain_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a fragment") << "<p>Bob's <b>page</b></p>";
    QTest::newRow("line ends as stored") << "<ul>\r\n<li>one</li>\n</ul>\r\n";
    QTest::newRow("beyond ASCII") << "<p>Über uns – straße ✓</p>";
    QTest::newRow("plain text") << "no markup at all";
}

// Plain Copy runs first and gives the reference text. Copy Formatted must then give both formats:
// the HTML part is the charset meta tag followed by the text's UTF-8 bytes. For "no markup at
// all", that is the tag and then those 16 bytes.
void TestListCommands::copyFormattedGivesHtmlAndPlain()
{
    QFETCH(QString, text);
    mLib->Create({{1, "one", text}});
    auto w = OpenMainWindow();
    Trigger(w.get(), FTessary::Command::Copy);
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied, text);

    // Copy Formatted is reached through its object name, which commandsAreNamedAndReachable
    // requires every menu entry to have.
    w->findChild<QAction*>(QStringLiteral("mnuCopyFormatted"))->trigger();
    const QMimeData* both = QGuiApplication::clipboard()->mimeData();
    QVERIFY(both->hasFormat(QStringLiteral("text/html")));
    QVERIFY(both->hasFormat(QStringLiteral("text/plain")));
    // The plain part is exactly what Copy gives; the formatted part is the same
    // text, as UTF-8 that says it is.
    QCOMPARE(both->text(), copied);
    const QByteArray html = both->data(QStringLiteral("text/html"));
    const QByteArray declared = R"(<meta http-equiv="content-type" content="text/html; charset=utf-8">)";
    // On failure the HTML bytes are printed, so a missing or wrong header can be read from the
    // test log.
    QVERIFY2(html.startsWith(declared), html.constData());
    QCOMPARE(html.mid(declared.size()), text.toUtf8());
}

// Copy Formatted runs first, so the test shows that a later plain Copy replaces the whole
// clipboard and leaves no HTML format behind.
void TestListCommands::copyStaysPlain()
{
    mLib->Create({{1, "one", "<p>x</p>"}});
    auto w = OpenMainWindow();
    w->findChild<QAction*>(QStringLiteral("mnuCopyFormatted"))->trigger();
    Trigger(w.get(), FTessary::Command::Copy);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(!copied->hasHtml());
    QCOMPARE(copied->text(), QStringLiteral("<p>x</p>"));
}

void TestListCommands::commandsAreNamedAndReachable()
{
    mLib->Create({{1, "one", "<p>x</p>"}});
    auto w = OpenMainWindow();
    auto* menu = w->findChild<QMenu*>(QStringLiteral("mnuList"));
    QVERIFY(menu);
    // Keys the window already answers: no command of the menu may take one of them.
    QSet<QKeySequence> keys;
    // The toolbar's shortcuts are collected first, and each menu shortcut is checked against them
    // and against the menu shortcuts before it.
    for (QAction* a : w->findChild<QToolBar*>(QStringLiteral("Toolbar1"))->actions())
        if (!a->shortcut().isEmpty())
            keys.insert(a->shortcut());
    QSet<QChar> accessKeys;
    for (QAction* a : menu->actions()) {
        // Separators carry no name or text, so they are skipped.
        if (a->isSeparator())
            continue;
        const QString name = a->objectName();
        QVERIFY2(!name.isEmpty(), qPrintable(a->text()));
        // An access key of its own, for the menu opened from the keyboard.
        const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
        QVERIFY2(amp >= 0 && amp + 1 < a->text().size(), qPrintable(name));
        // Lowercased, so "&F" and "&f" count as the same key.
        const QChar key = a->text().at(amp + 1).toLower();
        QVERIFY2(!accessKeys.contains(key), qPrintable(name));
        accessKeys.insert(key);
        // A shortcut, when it has one, is its own.
        if (a->shortcut().isEmpty())
            continue;
        QVERIFY2(!keys.contains(a->shortcut()), qPrintable(name + QStringLiteral(": ") + a->shortcut().toString()));
        keys.insert(a->shortcut());
        // An action that has a shortcut must also be added to the window itself, so the shortcut
        // works while the menu is closed.
        QVERIFY2(w->actions().contains(a), qPrintable(name)); // works anywhere in the window
    }
    QVERIFY(accessKeys.size() >= 7);
    QCOMPARE(w->findChild<QAction*>(QStringLiteral("mnuImport"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    QCOMPARE(w->findChild<QAction*>(QStringLiteral("mnuExport"))->shortcut(),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    QCOMPARE(w->findChild<QAction*>(QStringLiteral("mnuFindInTemplates"))->shortcut(),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    QCOMPARE(w->findChild<QAction*>(QStringLiteral("mnuCopyFormatted"))->shortcut(),
             QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));

    // A shortcut runs its command.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // Cleared first, so an HTML format found afterwards can only come from the key press.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(w.get(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasHtml());
}

void TestListCommands::menuOpensFromTheKeyboard()
{
    mLib->Create({{1, "one", "<p>x</p>"}});
    auto w = OpenMainWindow();
    MainControls c(w.get());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto* menu = w->findChild<QMenu*>(QStringLiteral("mnuList"));
    QCOMPARE(menu->accessibleName(), QStringLiteral("Template list commands"));
    // The grid takes focus before the event is sent, as it would when the user presses the menu
    // key.
    c.grid->setFocus();
    // What the window system makes of the menu key.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(10, 10), c.grid->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(c.grid, &request);
    QTRY_VERIFY(menu->isVisible());
    // Its access key runs a command: F, Find in Templates, whose dialog is then closed.
    WhenModal<QDialog> find([](QDialog* dlg) {
        QCOMPARE(dlg->objectName(), QStringLiteral("FFindText"));
        dlg->reject();
    });
    QTest::keyClick(menu, Qt::Key_F);
    QVERIFY(find.Ran());
    QVERIFY(!menu->isVisible());
}

void TestListCommands::menuKeepsItsGroupsInOrder()
{
    // The groups come from classes of their own: together they make the menu as
    // users know it, each entry with its name, text and shortcut, in this order.
    mLib->Create({{1, "one", "<p>x</p>"}});
    auto w = OpenMainWindow();
    QStringList entries;
    // Each entry becomes "name|text|shortcut" and each separator becomes "-". PortableText gives
    // the same "Ctrl+Shift+D" form on every platform, and an entry without a shortcut ends in "|".
    for (QAction* a : w->findChild<QMenu*>(QStringLiteral("mnuList"))->actions())
        entries << (a->isSeparator() ? QStringLiteral("-")
                                     : a->objectName() + QLatin1Char('|') + a->text() + QLatin1Char('|')
                            + a->shortcut().toString(QKeySequence::PortableText));
    const QStringList expected{
        QStringLiteral("actUndo|&Undo|Ctrl+Z"),
        QStringLiteral("actHistory|&History of This Template...|Ctrl+H"),
        QStringLiteral("actDeleted|&Deleted Templates...|Ctrl+Shift+D"),
        QStringLiteral("-"),
        QStringLiteral("actBackUp|&Back Up Now...|Ctrl+Shift+B"),
        QStringLiteral("-"),
        QStringLiteral("mnuOpenLibrary|&Open Library...|Ctrl+O"),
        QStringLiteral("mnuOpenServerLibrary|Open Library on a &Server...|Ctrl+Shift+O"),
        QStringLiteral("mnuRecentLibrariesEntry|&Recent Libraries|"),
        QStringLiteral("-"),
        QStringLiteral("mnuImport|&Import...|Ctrl+I"),
        QStringLiteral("mnuExport|&Export...|Ctrl+Shift+E"),
        QStringLiteral("mnuExportFolder|Export as Fo&lder...|"),
        QStringLiteral("-"),
        QStringLiteral("mnuFindInTemplates|&Find in Templates...|Ctrl+Shift+F"),
        QStringLiteral("mnuCopyFormatted|&Copy Formatted|Ctrl+Alt+C"),
    };
    // Any entry that is added, moved, renamed or given another shortcut fails this comparison.
    QCOMPARE(entries, expected);
}

QTEST_MAIN(TestListCommands)
#include "tst_listcommands.moc"
