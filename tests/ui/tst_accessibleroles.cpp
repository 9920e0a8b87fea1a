/*
 * Checks what the ui helpers change about widgets by reading them through QAccessible, as
 * assistive technology does. SetAccessibleRole replaces the role a widget's class reports, even
 * when Qt already made an interface for it. Widgets made by BrandLabel and NewFlyingFigureLabel
 * are left out of their window's children, its hit test and the spoken name. SetAccessiblePress
 * offers a press action ahead of setting focus and runs its callback only while the widget is
 * enabled. A link with no accessible name of its own takes its caption as its name.
 */
#include "ui/AccessibleRoles.h"
#include "ui/Artwork.h"
#include "ui/BrandLabel.h"

#include <QAccessible>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Each check queries afresh, so every assertion sees the interface Qt hands out after the helpers
// have run.
QAccessibleInterface* Iface(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

// Children are listed by object name in index order, so a widget left out shows up as a missing
// name.
QStringList ChildNames(QAccessibleInterface* parent)
{
    QStringList names;
    for (int i = 0; i < parent->childCount(); ++i)
        names << parent->child(i)->object()->objectName();
    return names;
}

} // namespace

// What assistive technology is told about our widgets, read in-process through
// the same interfaces the desktop's accessibility bridge reads.
class TestAccessibleRoles : public QObject
{
    Q_OBJECT
private slots:
    void roleReplacesTheClassRole_data();
    void roleReplacesTheClassRole();
    void roleGivenAfterAnEarlierQuery();
    void decorationLeftOutOfItsWindow();
    void decorationHasNoName();
    void pressActionRunsAndComesFirst();
    void disabledWidgetOffersNoPress();
    void nameFallsBackToCaption();
};

void TestAccessibleRoles::roleReplacesTheClassRole_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("classRole");
    QTest::addColumn<int>("role");
    // A plain top-level widget is a filler and a frame a window frame, to the desktop.
    QTest::newRow("top-level widget as a window") << "window" << int(QAccessible::Client) << int(QAccessible::Window);
    QTest::newRow("frame as a grouping") << "frame" << int(QAccessible::Border) << int(QAccessible::Grouping);
    QTest::newRow("label as a link") << "label" << int(QAccessible::StaticText) << int(QAccessible::Link);
}

void TestAccessibleRoles::roleReplacesTheClassRole()
{
    QFETCH(QString, kind);
    QFETCH(int, classRole);
    QFETCH(int, role);
    QWidget window;
    QWidget* w = &window;
    // "window" checks the top-level widget itself; the other kinds check a child made inside it.
    if (kind == "frame")
        w = new QFrame(&window);
    else if (kind == "label")
        w = new QLabel(QStringLiteral("words"), &window);
    // Before the helper runs, the class's own role must show, so the later change is known to come
    // from SetAccessibleRole.
    QCOMPARE(int(Iface(w)->role()), classRole);
    ui::SetAccessibleRole(w, QAccessible::Role(role));
    QCOMPARE(int(Iface(w)->role()), role);
    // The interface stays valid and still points at the same widget, so the role is given without
    // cutting the widget loose from its interface.
    QVERIFY(Iface(w)->isValid());
    QCOMPARE(Iface(w)->object(), w);
}

// Widgets announce themselves while they are built, so Qt may already hold an
// interface for the widget: the role must still reach the desktop.
void TestAccessibleRoles::roleGivenAfterAnEarlierQuery()
{
    QWidget window;
    auto* frame = new QFrame(&window);
    frame->setObjectName(QStringLiteral("viewport"));
    // Asking the parent for child 0 makes Qt build the frame's interface before the role is set.
    QAccessibleInterface* parent = Iface(&window);
    QCOMPARE(int(parent->child(0)->role()), int(QAccessible::Border));
    ui::SetAccessibleRole(frame, QAccessible::Grouping);
    QCOMPARE(int(Iface(&window)->child(0)->role()), int(QAccessible::Grouping));
    // After the change the links between parent and child still hold in both directions.
    QCOMPARE(Iface(frame)->parent()->object(), &window);
    QCOMPARE(Iface(&window)->indexOfChild(Iface(frame)), 0);
}

void TestAccessibleRoles::decorationLeftOutOfItsWindow()
{
    QDialog dialog;
    auto* before = new QPushButton(QStringLiteral("Save"), &dialog);
    before->setObjectName(QStringLiteral("cmdSave"));
    auto* brand = new ui::BrandLabel(&dialog);
    brand->setObjectName(QStringLiteral("Label1"));
    ui::NewFlyingFigureLabel(&dialog, QStringLiteral("Image1"));
    auto* after = new QLabel(QStringLiteral("Number:"), &dialog);
    after->setObjectName(QStringLiteral("lblNumber"));

    QAccessibleInterface* window = Iface(&dialog);
    QCOMPARE(int(window->role()), int(QAccessible::Dialog)); // keeps its own role
    // Of the four widgets only two count, so the label after the decoration gets index 1 instead
    // of 3.
    QCOMPARE(ChildNames(window), (QStringList{"cmdSave", "lblNumber"}));
    QCOMPARE(window->indexOfChild(Iface(after)), 1);
    QCOMPARE(window->indexOfChild(Iface(brand)), -1);
    // No third child exists, so no empty slot is left where the decoration was.
    QVERIFY(!window->child(2));
    QVERIFY(ui::IsDecorative(brand));
    QVERIFY(!ui::IsDecorative(after));
    // Nothing is found under the mouse where only decoration is.
    dialog.resize(300, 200);
    brand->setGeometry(0, 0, 100, 40);
    before->setGeometry(0, 100, 100, 30);
    after->setGeometry(150, 100, 100, 30);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint onBrand = brand->mapToGlobal(brand->rect().center());
    // Over the brand, only decoration lies under the point, so the hit test returns nothing rather
    // than the brand.
    QCOMPARE(window->childAt(onBrand.x(), onBrand.y()), nullptr);
    const QPoint onButton = before->mapToGlobal(before->rect().center());
    QCOMPARE(window->childAt(onButton.x(), onButton.y()), Iface(before));
}

void TestAccessibleRoles::decorationHasNoName()
{
    QDialog dialog;
    QLabel* picture = ui::NewFlyingFigureLabel(&dialog, QStringLiteral("Image1"));
    // The widget keeps its accessible name in code, while the interface gives both name and
    // description as empty.
    QCOMPARE(picture->accessibleName(), QStringLiteral("Flying figure")); // named for the program
    QVERIFY(Iface(picture)->text(QAccessible::Name).isEmpty()); // not for the listener
    QVERIFY(Iface(picture)->text(QAccessible::Description).isEmpty());
}

void TestAccessibleRoles::pressActionRunsAndComesFirst()
{
    QWidget window;
    auto* link = new QLabel(QStringLiteral("example.org"), &window);
    // Tab focus lets the label take focus, which is why setFocusAction is offered after press.
    link->setFocusPolicy(Qt::TabFocus);
    int presses = 0;
    ui::SetAccessibleRole(link, QAccessible::Link);
    ui::SetAccessiblePress(link, [&presses] { ++presses; });
    QAccessibleActionInterface* actions = Iface(link)->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(),
             (QStringList{QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::setFocusAction()}));
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(presses, 1);
    // The Link role makes the widget report itself as linked.
    QVERIFY(Iface(link)->state().linked);
    QVERIFY(Iface(link)->state().focusable);
}

void TestAccessibleRoles::disabledWidgetOffersNoPress()
{
    QWidget window;
    auto* link = new QLabel(QStringLiteral("example.org"), &window);
    int presses = 0;
    ui::SetAccessiblePress(link, [&presses] { ++presses; });
    // The press is set up first and the widget disabled afterwards, so the action must be withheld
    // at query time.
    link->setEnabled(false);
    QAccessibleActionInterface* actions = Iface(link)->actionInterface();
    QVERIFY(!actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Even asked directly, a disabled widget does not run the callback.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(presses, 0);
}

void TestAccessibleRoles::nameFallsBackToCaption()
{
    QWidget window;
    auto* link = new QLabel(QStringLiteral("example.org"), &window);
    ui::SetAccessibleRole(link, QAccessible::Link);
    // With no accessible name set, the label's caption becomes its name; once a name is set at
    // 654, it wins.
    QCOMPARE(Iface(link)->text(QAccessible::Name), QStringLiteral("example.org"));
    link->setAccessibleName(QStringLiteral("Example web site"));
    QCOMPARE(Iface(link)->text(QAccessible::Name), QStringLiteral("Example web site"));
}

// QTEST_MAIN rather than the GUI-less variant, since one test shows a dialog and waits for it to
// appear.
QTEST_MAIN(TestAccessibleRoles)
#include "tst_accessibleroles.moc"
