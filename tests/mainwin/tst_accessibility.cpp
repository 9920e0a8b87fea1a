/*
 * Checks the main window, its web link and two dialogs through the QAccessible interfaces that the
 * accessibility bridge reads: roles, names, descriptions, states, the parent and child tree and
 * the press action. It also checks the colours LinkLabel takes against light and dark window
 * palettes, including a change of palette after the link exists, and the hand cursor bitmap
 * LinkCursor builds for each scale ratio and platform. init gives each test a fresh TestLibrary
 * and cleanup drops it, so a test that opens the main window first fills the library with Create
 * and then calls OpenMainWindow.
 */
#include "editor/FAdd.h"
#include "mainwin/LinkLabel.h"
#include "search/FSearch.h"
#include "tests/common/TestLibrary.h"
#include "tests/mainwin/WindowFixture.h"
#include "ui/Contrast.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

namespace {

QAccessibleInterface* Iface(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

// The names of the widgets a window exposes as its children.
QStringList ExposedChildren(QWidget* window)
{
    // Collects each child's object name in the order the interface exposes the children, so a
    // child without an object name adds an empty string.
    QStringList names;
    QAccessibleInterface* w = Iface(window);
    for (int i = 0; i < w->childCount(); ++i)
        names << w->child(i)->object()->objectName();
    return names;
}

// Copies the application palette and changes only the Window role, so the link's colour in the
// tests below differs from one row to the next by the window colour alone.
QPalette WithWindow(const QColor& background)
{
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Window, background);
    return p;
}

} // namespace

// Tessary as assistive technology sees it, and the web link on every desktop:
// read in-process through the interfaces the accessibility bridge reads.
class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(artwork); }
    void init() { mLib = std::make_unique<TestLibrary>(); }
    void cleanup() { mLib.reset(); }

    void mainWindowIsAWindow();
    void webLinkIsALink();
    void toolbarButtonsNameTheirShortcuts();
    void linkPressActionOpensIt();
    void dialogsLeaveDecorationOut_data();
    void dialogsLeaveDecorationOut();

    void linkColours_data();
    void linkColours();
    void linkFollowsAPaletteChange();
    void linkOnADarkDesktop();

    void handCursor_data();
    void handCursor();

private:
    std::unique_ptr<TestLibrary> mLib;
};

void TestAccessibility::mainWindowIsAWindow()
{
    mLib->Create({{1, "one", "text"}});
    auto w = OpenMainWindow();
    QAccessibleInterface* window = Iface(w.get());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Brevola"));
    // Its controls are its children, each of which knows it as its parent.
    const QStringList children = ExposedChildren(w.get());
    // Only presence is required: the window may expose more children than these, in any order.
    for (const char* name : {"grdDataGrid", "txtFields(0)", "txtFields(1)", "rtbTemplate", "lblURL", "Toolbar1"})
        QVERIFY2(children.contains(QLatin1String(name)), name);
    // Walks each child down and back up: every child must name the window as its parent and be
    // found again at its own index.
    for (int i = 0; i < window->childCount(); ++i) {
        QCOMPARE(window->child(i)->parent()->object(), w.get());
        QCOMPARE(window->indexOfChild(window->child(i)), i);
    }
}

void TestAccessibility::toolbarButtonsNameTheirShortcuts()
{
    mLib->Create();
    auto w = OpenMainWindow();
    QStringList heard;
    QAccessibleInterface* bar = Iface(w->findChild<QWidget*>(QStringLiteral("Toolbar1")));
    QVERIFY(bar);
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface* button = bar->child(i);
        // Only items with the Button role count, so the toolbar's other children are skipped, and
        // the list keeps the toolbar's order, which the compare below checks too.
        if (button->role() == QAccessible::Button)
            heard << button->text(QAccessible::Name) + QLatin1Char('|') + button->text(QAccessible::Description);
    }
    QCOMPARE(heard,
             (QStringList{"Search|Shortcut: Ctrl+F", "Add|Shortcut: Ctrl+N",
                          "Delete|Shortcut: Delete, in the template list", "Change|Shortcut: Ctrl+E",
                          "Copy Template|Shortcut: Ctrl+Shift+C", "View Template in Web Browser|Shortcut: Ctrl+B",
                          "Calculator|No shortcut", "Pigmora|No shortcut"}));
}

void TestAccessibility::webLinkIsALink()
{
    mLib->Create();
    auto w = OpenMainWindow();
    QAccessibleInterface* link = Iface(w->findChild<QWidget*>(QStringLiteral("lblURL")));
    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(link->text(QAccessible::Name), QStringLiteral("brevola.example"));
    QCOMPARE(link->text(QAccessible::Description), QStringLiteral("Opens the web site"));
    QVERIFY(link->state().linked);
    QVERIFY(link->state().focusable);
    // value(0) yields an empty string when there are no actions, so this fails unless press is the
    // first action listed.
    QCOMPARE(link->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
}

void TestAccessibility::linkPressActionOpensIt()
{
    LinkLabel link(QStringLiteral("example.org"));
    QSignalSpy clicked(&link, &LinkLabel::Clicked);
    // The press goes through the action interface alone, with no mouse event, as a screen reader
    // sends it.
    Iface(&link)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicked.count(), 1);
    // A press from the screen reader leaves the link its resting colour.
    QCOMPARE(link.TextColor(), QColor(0, 0, 255));
}

void TestAccessibility::dialogsLeaveDecorationOut_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("control");
    // Each row names a dialog class and one control the dialog must still expose.
    QTest::newRow("editor") << "FAdd"
                            << "cmdSave";
    QTest::newRow("search") << "FSearch"
                            << "grdSearchGrid";
}

void TestAccessibility::dialogsLeaveDecorationOut()
{
    QFETCH(QString, dialog);
    QFETCH(QString, control);
    std::unique_ptr<QDialog> d;
    // Any name other than "FAdd" builds an FSearch.
    if (dialog == "FAdd")
        d = std::make_unique<FAdd>();
    else
        d = std::make_unique<FSearch>();
    QCOMPARE(Iface(d.get())->role(), QAccessible::Dialog);
    const QStringList children = ExposedChildren(d.get());
    QVERIFY(children.contains(control));
    // The flying figure and the brand word decorate; the title says what the dialog is.
    QVERIFY(!children.contains(QStringLiteral("Image1")));
    QVERIFY(!children.contains(QStringLiteral("Label1")));
    // The figure is still visible inside the dialog, so its absence from the children comes from
    // accessibility alone and not from the widget being hidden.
    QVERIFY(d->findChild<QWidget*>(QStringLiteral("Image1"))->isVisibleTo(d.get()));
}

void TestAccessibility::linkColours_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("atRest");
    QTest::addColumn<QColor>("pressed");
    // Light windows keep the designed blue and red.
    QTest::newRow("white") << QColor(Qt::white) << QColor(0, 0, 255) << QColor(255, 0, 0);
    QTest::newRow("light grey") << QColor(0xef, 0xef, 0xef) << QColor(0, 0, 255) << QColor(255, 0, 0);
    // Dark ones get lighter ones that read at 4.5:1 at least.
    QTest::newRow("dark grey") << QColor(0x35, 0x35, 0x35) << QColor(146, 146, 255) << QColor(255, 110, 110);
    QTest::newRow("near black") << QColor(0x20, 0x20, 0x20) << QColor(118, 118, 255) << QColor(255, 53, 53);
}

void TestAccessibility::linkColours()
{
    QFETCH(QColor, window);
    QFETCH(QColor, atRest);
    QFETCH(QColor, pressed);
    QWidget parent;
    parent.setPalette(WithWindow(window));
    auto* link = new LinkLabel(QStringLiteral("example.org"), &parent);
    link->resize(100, 20);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QCOMPARE(link->TextColor(), atRest);
    // The press turns the link to the pressed colour, and the release at the same point brings
    // back the resting colour.
    QTest::mousePress(link, Qt::LeftButton, {}, link->rect().center());
    QCOMPARE(link->TextColor(), pressed);
    QTest::mouseRelease(link, Qt::LeftButton, {}, link->rect().center());
    QCOMPARE(link->TextColor(), atRest);
}

void TestAccessibility::linkFollowsAPaletteChange()
{
    // The parent is never shown: the palette set on it reaches the link at once, so each compare
    // directly follows its setPalette.
    QWidget parent;
    auto* link = new LinkLabel(QStringLiteral("example.org"), &parent);
    QCOMPARE(link->TextColor(), QColor(0, 0, 255));
    parent.setPalette(WithWindow(QColor(0x35, 0x35, 0x35)));
    QCOMPARE(link->TextColor(), QColor(146, 146, 255));
    parent.setPalette(WithWindow(Qt::white));
    QCOMPARE(link->TextColor(), QColor(0, 0, 255));
}

// The whole application turned dark, as a desktop in dark mode does.
void TestAccessibility::linkOnADarkDesktop()
{
    mLib->Create();
    // The application palette is restored before anything is compared, so a failed compare cannot
    // leave later tests on the dark palette.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(WithWindow(QColor(0x20, 0x20, 0x20)));
    auto w = OpenMainWindow();
    auto* link = w->findChild<LinkLabel*>(QStringLiteral("lblURL"));
    // The colour is read while the dark palette is still in force.
    const QColor shown = link->TextColor();
    QApplication::setPalette(before);
    QCOMPARE(shown, QColor(118, 118, 255));
    QVERIFY(ui::ContrastRatio(shown, QColor(0x20, 0x20, 0x20)) >= 4.5);
    // Back on the light palette (Qt passes the change on by posted events) the link is blue again.
    QTRY_COMPARE(link->TextColor(), QColor(0, 0, 255));
}

void TestAccessibility::handCursor_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<qreal>("pictureRatio");
    QTest::addColumn<QPoint>("hotSpot");
    // Columns: the screen's device pixel ratio, the platform name, the expected pixmap size and
    // ratio, and the expected hot spot. On X the hot spot scales with the ratio: (12, 1) times 2
    // gives (24, 2), and times 1.5 gives 18 and 1.5, which the row expects as 2.
    QTest::newRow("1x") << qreal(1) << "xcb" << QSize(32, 32) << qreal(1) << QPoint(12, 1);
    // X takes the picture and its hot spot in screen pixels.
    QTest::newRow("2x on X11") << qreal(2) << "xcb" << QSize(64, 64) << qreal(2) << QPoint(24, 2);
    QTest::newRow("1.5x on X11") << qreal(1.5) << "xcb" << QSize(48, 48) << qreal(1.5) << QPoint(18, 2);
    // Elsewhere the hot spot stays in the picture's own 32 x 32 measure.
    QTest::newRow("2x on Wayland") << qreal(2) << "wayland" << QSize(64, 64) << qreal(2) << QPoint(12, 1);
}

void TestAccessibility::handCursor()
{
    QFETCH(qreal, ratio);
    QFETCH(QString, platform);
    QFETCH(QSize, pixels);
    QFETCH(qreal, pictureRatio);
    QFETCH(QPoint, hotSpot);
    const QCursor cursor = LinkCursor(ratio, platform);
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    QCOMPARE(cursor.pixmap().size(), pixels);
    QCOMPARE(cursor.pixmap().devicePixelRatio(), pictureRatio);
    QCOMPARE(cursor.hotSpot(), hotSpot);
    // The hot spot is the fingertip: the outline there, nothing above it.
    const QImage hand = cursor.pixmap().toImage();
    // On X the hot spot is already in the pixmap's pixels; elsewhere it is in the 32 x 32 measure,
    // so it is scaled by the picture ratio, and on Wayland at 2x (12, 1) becomes (24, 2).
    const QPoint tip = platform == "xcb" ? hotSpot : hotSpot * pictureRatio;
    // The tip must be mostly opaque and dark, and the pixel in the image's top row above it must
    // be fully transparent.
    QVERIFY(qAlpha(hand.pixel(tip)) > 128);
    QVERIFY(qGray(hand.pixel(tip)) < 96);
    QCOMPARE(qAlpha(hand.pixel(tip.x(), 0)), 0);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
