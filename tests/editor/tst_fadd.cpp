/*
 * Tests the template editor dialog FAdd against in-memory or library-loaded template collections.
 * They cover the number proposed in add mode, the verdict on a typed number, key filtering, when
 * Save is enabled, revise and restore, how the dialog ends, access keys and layout. The Editor
 * fixture prepares a dialog, looks up its controls by object name and shows it. Each test then
 * edits the boxes and reads back the verdict label's text and colour and the Save button's state.
 * Tests that must act inside exec() queue their steps with a zero-delay timer, because exec()
 * blocks until the dialog ends.
 */
#include "editor/FAdd.h"
#include "editor/FAddLayout.h"
#include "store/CTemplates.h"
#include "tests/common/TestLibrary.h"
#include "ui/OleColor.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Expected verdict when the number belongs to another template; the tests compare it character for
// character, so it must match the dialog's text exactly.
const QString TakenText = QStringLiteral("This number is assigned to another template.  Please choose another.");
// The neutral verdict, shown in button-text colour; it is also the verdict label's expected
// accessible name.
const QString Unique = QStringLiteral("(must be unique)");

// A collection in memory: (UID, number) pairs, no library file needed.
std::shared_ptr<CTemplates> Collection(const QList<QPair<qint32, qint32>>& uidNumber)
{
    // Each template's description and text are built from its number, so number 12 becomes
    // "Template 12" and "<p>12</p>". UIDs are the caller's, so a test can make a UID differ from
    // its number.
    auto c = std::make_shared<CTemplates>();
    for (const auto& [uid, number] : uidNumber)
        c->Add(uid, number, QStringLiteral("Template %1").arg(number), QStringLiteral("<p>%1</p>").arg(number));
    return c;
}

// The dialog as the main window opens it, shown, with its controls at hand.
struct Editor {
    // Constructed before the constructor body runs; the control pointers below point at its
    // children and are valid only while it lives.
    FAdd dialog;
    QLineEdit* number;
    QLineEdit* description;
    QPlainTextEdit* text;
    QLabel* verdict;
    QPushButton* save;

    // Prepare runs before the lookup and show(), so the controls are found in their prepared state
    // and focus and visibility checks act on a visible window.
    Editor(std::shared_ptr<CTemplates> templates, bool addMode, const QString& uid)
    {
        dialog.Prepare(std::move(templates), addMode, uid);
        Find();
        dialog.show();
    }
    // Lets a test call a different Prepare overload, or follow Prepare with Restore, before the
    // controls are looked up and shown.
    explicit Editor(const std::function<void(FAdd&)>& prepare)
    {
        prepare(dialog);
        Find();
        dialog.show();
    }
    void Find()
    {
        // Lookups go by these exact object names; renaming a control in the dialog breaks every
        // test that uses the fixture.
        number = dialog.findChild<QLineEdit*>(QStringLiteral("txtFields(0)"));
        description = dialog.findChild<QLineEdit*>(QStringLiteral("txtFields(1)"));
        text = dialog.findChild<QPlainTextEdit*>(QStringLiteral("rtbTemplate"));
        verdict = dialog.findChild<QLabel*>(QStringLiteral("lblLabels(2)"));
        save = dialog.findChild<QPushButton*>(QStringLiteral("cmdSave"));
        // A control not found fails the current test here.
        QVERIFY(number && description && text && verdict && save);
    }
    // The verdict colour is the label palette's WindowText role, compared with Red() or
    // ButtonText().
    QColor VerdictColor() const { return verdict->palette().color(QPalette::WindowText); }
};

// Expected colours go through the same OLE colour conversion as the ui constants, so the
// comparisons are exact.
QColor Red() { return ui::FromOleColor(ui::ColorRed); }
QColor ButtonText() { return ui::FromOleColor(ui::SysButtonText); }

} // namespace

class TestFAdd : public QObject
{
    Q_OBJECT
private slots:
    void controlsAreNamedAndSpoken_data();
    void controlsAreNamedAndSpoken();

    void addModeProposesSmallestFreeNumber_data();
    void addModeProposesSmallestFreeNumber();

    void numberVerdict_data();
    void numberVerdict();
    void badNumberIsSelectedAndReplacedByNextKey();
    void leavingEmptyNumberBoxReportsIt();

    void keyFilter_data();
    void keyFilter();

    void saveNeedsAllThreeTexts_data();
    void saveNeedsAllThreeTexts();

    void reviseLoadsTemplateFromLibrary();
    void reviseWithUnknownUidFillsNothing_data();
    void reviseWithUnknownUidFillsNothing();

    void restoreRefillsTheBoxes_data();
    void restoreRefillsTheBoxes();

    void modalResult_data();
    void modalResult();
    void enterAndEscapeDoNotEndTheDialog();
    void accessKeys();
    void savedNumberReachesLibrary();

    void layoutFollowsTheWindow();
};

// One row per control: its object name and the accessible name a screen reader would speak.
void TestFAdd::controlsAreNamedAndSpoken_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("number label") << "lblLabels(0)"
                                  << "Number:";
    QTest::newRow("description label") << "lblLabels(1)"
                                       << "Description:";
    QTest::newRow("number box") << "txtFields(0)"
                                << "Number";
    QTest::newRow("description box") << "txtFields(1)"
                                     << "Description";
    QTest::newRow("template box") << "rtbTemplate"
                                  << "Template text";
    QTest::newRow("save") << "cmdSave"
                          << "Save";
    QTest::newRow("cancel") << "cmdCancel"
                            << "Cancel";
    // The verdict label's accessible name is the neutral verdict text.
    QTest::newRow("verdict") << "lblLabels(2)"
                             << "(must be unique)";
    QTest::newRow("brand") << "Label1"
                           << "Brevola";
    QTest::newRow("picture") << "Image1"
                             << "Flying figure";
}

void TestFAdd::controlsAreNamedAndSpoken()
{
    QFETCH(QString, name);
    QFETCH(QString, spoken);
    // An empty collection in add mode is enough, since only names are read.
    Editor e(Collection({}), true, QString());
    auto* w = e.dialog.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->accessibleName(), spoken);
}

// Add mode proposes the smallest positive number not yet taken.
void TestFAdd::addModeProposesSmallestFreeNumber_data()
{
    QTest::addColumn<QList<qint32>>("numbers");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("empty library") << QList<qint32>{} << "1";
    QTest::newRow("1, 2, 4") << QList<qint32>{1, 2, 4} << "3";
    QTest::newRow("2, 3") << QList<qint32>{2, 3} << "1";
    // Order does not matter: 3, 1, 2 fill 1 to 3, so 4 is proposed.
    QTest::newRow("unordered 3, 1, 2") << QList<qint32>{3, 1, 2} << "4";
    // Numbers of zero and below are ignored, so -1, 0, 2 leave 1 free.
    QTest::newRow("0 and below do not count") << QList<qint32>{-1, 0, 2} << "1";
}

void TestFAdd::addModeProposesSmallestFreeNumber()
{
    QFETCH(QList<qint32>, numbers);
    QList<QPair<qint32, qint32>> rows;
    // UIDs start at 10, so in these rows no UID equals a number.
    for (qint32 i = 0; i < numbers.size(); ++i)
        rows.append({i + 10, numbers[i]});
    Editor e(Collection(rows), true, QString());

    QCOMPARE(e.dialog.windowTitle(), QStringLiteral("Add a New Template"));
    QTEST(e.number->text(), "proposed");
    QCOMPARE(e.description->text(), QString());
    QCOMPARE(e.text->toPlainText(), QString());
    QCOMPARE(e.verdict->text(), Unique);
    // The proposal counts as free, yet Save stays off because description and text are still
    // empty.
    QCOMPARE(e.VerdictColor(), ButtonText());
    QVERIFY(!e.save->isEnabled());
    QVERIFY(!e.dialog.Saved());
}

// Each row gives the mode, the typed text, the expected verdict and whether Save may be pressed
// with description and text already filled.
void TestFAdd::numberVerdict_data()
{
    QTest::addColumn<bool>("addMode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<bool>("saveEnabled");

    const QString missing = QStringLiteral("You must enter a number.");
    const QString notNumber = QStringLiteral("You must use a number in this box.");
    // The collection holds 7 (UID 1, the one revised), 12 and 3.
    QTest::newRow("empty") << true << "" << missing << false;
    QTest::newRow("lone point") << true << "." << notNumber << false;
    QTest::newRow("two points") << true << "1.." << notNumber << false;
    // A trailing point is read as the whole number: "5." is 5, free, and can be saved.
    QTest::newRow("trailing point") << true << "5." << Unique << true;
    // ".5" is a fraction: no template can hold it, so the verdict stays neutral, but Save stays
    // off.
    QTest::newRow("leading point: a fraction") << true << ".5" << Unique << false;
    QTest::newRow("taken") << true << "12" << TakenText << false;
    QTest::newRow("taken, leading zero") << true << "012" << TakenText << false;
    QTest::newRow("taken, trailing point") << true << "12." << TakenText << false;
    // "12.0" equals 12 and counts as taken, while "12.5" in the next row matches nothing and only
    // disables Save.
    QTest::newRow("taken, zero fraction") << true << "12.0" << TakenText << false;
    QTest::newRow("fraction of a taken number") << true << "12.5" << Unique << false;
    QTest::newRow("free") << true << "13" << Unique << true;
    QTest::newRow("free, leading zeros") << true << "0013" << Unique << true;
    // A value past the 32-bit range keeps the neutral verdict but cannot be saved.
    QTest::newRow("beyond 32 bits") << true << "99999999999" << Unique << false;
    QTest::newRow("every template counts in add mode") << true << "7" << TakenText << false;
    // In revise mode the revised template's own number is not a clash, however it is written.
    QTest::newRow("revise: own number") << false << "7" << Unique << true;
    QTest::newRow("revise: own number as 07") << false << "07" << Unique << true;
    QTest::newRow("revise: own number as 7.0") << false << "7.0" << Unique << true;
    QTest::newRow("revise: another template's number") << false << "12" << TakenText << false;
}

void TestFAdd::numberVerdict()
{
    QFETCH(bool, addMode);
    QFETCH(QString, typed);
    QFETCH(QString, verdict);
    // In revise mode UID "1" selects the template numbered 7.
    Editor e(Collection({{1, 7}, {2, 12}, {5, 3}}), addMode, addMode ? QString() : QStringLiteral("1"));
    e.description->setText(QStringLiteral("d"));
    e.text->setPlainText(QStringLiteral("t"));
    // In revise mode the box already holds "7", so typing "7" alone would raise no change signal.
    e.number->setText(QStringLiteral("404")); // a change even when typed is what the box held
    e.number->setText(typed);

    QCOMPARE(e.verdict->text(), verdict);
    QCOMPARE(e.VerdictColor(), verdict == Unique ? ButtonText() : Red());
    const bool notNumber = verdict == QStringLiteral("You must use a number in this box.");
    // A text that is no number is selected whole, so the next key replaces it; other verdicts
    // leave nothing selected.
    QCOMPARE(e.number->selectedText(), notNumber ? typed : QString());
    QTEST(e.save->isEnabled(), "saveEnabled");
    // The Save tooltip is empty exactly when Save is enabled, so a disabled Save always shows a
    // reason.
    QCOMPARE(e.save->toolTip().isEmpty(), e.save->isEnabled());
}

void TestFAdd::badNumberIsSelectedAndReplacedByNextKey()
{
    Editor e(Collection({{1, 12}}), true, QString());
    e.number->clear();
    // "1." is still a number (1), so the verdict stays neutral.
    QTest::keyClicks(e.number, QStringLiteral("1."));
    QCOMPARE(e.verdict->text(), Unique);
    QTest::keyClick(e.number, '.');
    QCOMPARE(e.number->text(), QStringLiteral("1.."));
    QCOMPARE(e.verdict->text(), QStringLiteral("You must use a number in this box."));
    QCOMPARE(e.number->selectedText(), QStringLiteral("1.."));

    // The bad text is selected, so typing "12" replaces it instead of extending it, and 12 is
    // taken.
    QTest::keyClicks(e.number, QStringLiteral("12"));
    QCOMPARE(e.number->text(), QStringLiteral("12"));
    QCOMPARE(e.verdict->text(), TakenText);
    QCOMPARE(e.VerdictColor(), Red());

    // Pasted text without a digit, as the context menu would put it.
    e.number->selectAll();
    // insert() goes around the key filter, as a paste from the context menu would.
    e.number->insert(QStringLiteral("abc"));
    QCOMPARE(e.verdict->text(), QStringLiteral("You must use a number in this box."));
    QCOMPARE(e.number->selectedText(), QStringLiteral("abc"));
}

// Emptying the box alone does not report the empty number; leaving the box does.
void TestFAdd::leavingEmptyNumberBoxReportsIt()
{
    Editor e(Collection({}), true, QString());
    // Focus only moves inside the active window, so the dialog is activated first.
    QApplication::setActiveWindow(&e.dialog);
    QVERIFY(QTest::qWaitForWindowActive(&e.dialog));
    e.number->setFocus();
    QTRY_VERIFY(e.number->hasFocus());
    e.number->clear();
    e.verdict->setText(QStringLiteral("stale")); // only the focus change may put the verdict back
    e.description->setFocus();
    QTRY_VERIFY(e.description->hasFocus());
    QCOMPARE(e.verdict->text(), QStringLiteral("You must enter a number."));
    QCOMPARE(e.VerdictColor(), Red());
}

// The number box takes only digits, the point and Backspace; the description box takes every key.
void TestFAdd::keyFilter_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");

    const QString number = QStringLiteral("txtFields(0)");
    const QString description = QStringLiteral("txtFields(1)");
    const int none = Qt::NoModifier;
    QTest::newRow("number: digit 0") << number << int(Qt::Key_0) << none << "0"
                                     << "120";
    QTest::newRow("number: digit 9") << number << int(Qt::Key_9) << none << "9"
                                     << "129";
    QTest::newRow("number: decimal point") << number << int(Qt::Key_Period) << none << "."
                                           << "12.";
    // Backspace with the cursor at the end of "12" leaves "1".
    QTest::newRow("number: backspace") << number << int(Qt::Key_Backspace) << none << "\b"
                                       << "1";
    QTest::newRow("number: letter") << number << int(Qt::Key_A) << none << "a"
                                    << "12";
    QTest::newRow("number: blank") << number << int(Qt::Key_Space) << none << " "
                                   << "12";
    QTest::newRow("number: minus") << number << int(Qt::Key_Minus) << none << "-"
                                   << "12";
    QTest::newRow("number: comma") << number << int(Qt::Key_Comma) << none << ","
                                   << "12";
    // With "99" on the clipboard, a paste would give "1299"; the number box must stay "12".
    QTest::newRow("number: ctrl+v pastes nothing") << number << int(Qt::Key_V) << int(Qt::ControlModifier) << "\x16"
                                                   << "12";
    QTest::newRow("description: letter") << description << int(Qt::Key_A) << none << "a"
                                         << "12a";
    QTest::newRow("description: blank") << description << int(Qt::Key_Space) << none << " "
                                        << "12 ";
    QTest::newRow("description: minus") << description << int(Qt::Key_Minus) << none << "-"
                                        << "12-";
    QTest::newRow("description: comma") << description << int(Qt::Key_Comma) << none << ","
                                        << "12,";
}

void TestFAdd::keyFilter()
{
    QFETCH(QString, box);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, typed);
    Editor e(Collection({}), true, QString());
    // The clipboard holds text so that a paste through the key filter would show in the result.
    QApplication::clipboard()->setText(QStringLiteral("99"));
    auto* edit = e.dialog.findChild<QLineEdit*>(box);
    edit->setText(QStringLiteral("12"));
    // The cursor goes after "12", so an accepted key appends.
    edit->setCursorPosition(2);
    // Sending the event directly makes the filter see both the key code and its text.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), typed);
    QApplication::sendEvent(edit, &press);
    QTEST(edit->text(), "result");
}

// Save needs all three boxes non-empty; text that is only blanks still counts as filled.
void TestFAdd::saveNeedsAllThreeTexts_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("all filled") << "1"
                                << "d"
                                << "t" << true;
    QTest::newRow("a blank description counts") << "1"
                                                << " "
                                                << "t" << true;
    QTest::newRow("a blank text counts") << "1"
                                         << "d"
                                         << " " << true;
    QTest::newRow("no number") << ""
                               << "d"
                               << "t" << false;
    QTest::newRow("no description") << "1"
                                    << ""
                                    << "t" << false;
    QTest::newRow("no text") << "1"
                             << "d"
                             << "" << false;
}

void TestFAdd::saveNeedsAllThreeTexts()
{
    QFETCH(QString, number);
    QFETCH(QString, description);
    QFETCH(QString, text);
    Editor e(Collection({}), true, QString());
    // Filled one box at a time, the last edit decides.
    e.description->setText(description);
    // One box filled is not enough.
    QVERIFY(!e.save->isEnabled());
    e.text->setPlainText(text);
    e.number->setText(number);
    QTEST(e.save->isEnabled(), "enabled");

    // The text is a single character, so one Backspace at the end empties it.
    if (e.save->isEnabled()) { // taking one character away again disables it
        e.text->setFocus();
        e.text->moveCursor(QTextCursor::End);
        QTest::keyClick(e.text, Qt::Key_Backspace);
        QVERIFY(!e.save->isEnabled());
    }
}

void TestFAdd::reviseLoadsTemplateFromLibrary()
{
    // Writes a real library file that CTemplates::Load then reads.
    TestLibrary library;
    library.Create({{7, QStringLiteral("Bob's page"), QStringLiteral("<p>Bob's</p>\n<p>page</p>")},
                    {12, QStringLiteral("Other"), QStringLiteral("x")}});
    CTemplates templates;
    templates.Load();
    // Item(1) is the template numbered 7, as the expected number below shows; its UID is handed
    // over as text.
    const QString uid = QString::number(templates.Item(1)->UID());

    // This overload of Prepare takes the loaded CTemplates object rather than a shared pointer.
    Editor e([&](FAdd& d) { d.Prepare(templates, false, uid); });
    QCOMPARE(e.dialog.windowTitle(), QStringLiteral("Revise This Template"));
    QCOMPARE(e.number->text(), QStringLiteral("7"));
    QCOMPARE(e.description->text(), QStringLiteral("Bob's page"));
    // Line breaks in the stored text come back unchanged.
    QCOMPARE(e.text->toPlainText(), QStringLiteral("<p>Bob's</p>\n<p>page</p>"));
    QCOMPARE(e.verdict->text(), Unique);
    QCOMPARE(e.VerdictColor(), ButtonText());
    QVERIFY(e.save->isEnabled());

    // Moving to another template's number and back restores the neutral verdict.
    e.number->setText(QStringLiteral("12"));
    QCOMPARE(e.verdict->text(), TakenText);
    e.number->setText(QStringLiteral("7"));
    QCOMPARE(e.verdict->text(), Unique);
    // An emptied description disables Save again.
    e.description->clear();
    QVERIFY(!e.save->isEnabled());
}

void TestFAdd::reviseWithUnknownUidFillsNothing_data()
{
    QTest::addColumn<QString>("uid");
    // Each UID here matches no template as text; "01" is not taken for UID 1.
    QTest::newRow("no such UID") << "99";
    QTest::newRow("empty UID") << "";
    QTest::newRow("not a UID") << "abc";
    QTest::newRow("UID written with a leading zero") << "01";
}

void TestFAdd::reviseWithUnknownUidFillsNothing()
{
    QFETCH(QString, uid);
    Editor e(Collection({{1, 7}, {2, 12}}), false, uid);
    QCOMPARE(e.dialog.windowTitle(), QStringLiteral("Revise This Template"));
    QCOMPARE(e.number->text(), QString());
    QCOMPARE(e.description->text(), QString());
    QCOMPARE(e.text->toPlainText(), QString());
    e.number->setText(QStringLiteral("20"));
    e.description->setText(QStringLiteral("d"));
    e.text->setPlainText(QStringLiteral("t"));
    // With no template found, Save stays off even with all three boxes filled, and the tooltip
    // gives a reason.
    QVERIFY(!e.save->isEnabled());
    QVERIFY(!e.save->toolTip().isEmpty());
}

// Restore refills the boxes with earlier typed texts, and the verdict is computed against the
// collection as it is now.
void TestFAdd::restoreRefillsTheBoxes_data()
{
    QTest::addColumn<bool>("addMode");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<bool>("saveEnabled");
    QTest::newRow("add") << true << ""
                         << "20" << Unique << true;
    // 12 is now in the collection, so the restored number is taken.
    QTest::newRow("add, number taken meanwhile") << true << ""
                                                 << "12" << TakenText << false;
    // Revising UID 1 (number 7), "07" is its own number.
    QTest::newRow("revise") << false << "1"
                            << "07" << Unique << true;
    // UID 3 is not in the collection: the verdict stays neutral, but Save is off.
    QTest::newRow("revise a template deleted meanwhile") << false << "3"
                                                         << "20" << Unique << false;
}

void TestFAdd::restoreRefillsTheBoxes()
{
    QFETCH(bool, addMode);
    QFETCH(QString, uid);
    QFETCH(QString, number);
    Editor e([&](FAdd& d) {
        d.Prepare(Collection({{1, 7}, {2, 12}}), addMode, uid);
        // Restore takes number, description and text in that order; blanks and line breaks are
        // kept.
        d.Restore({number, QStringLiteral(" typed "), QStringLiteral("typed\ntext")});
    });
    QCOMPARE(e.number->text(), number);
    QCOMPARE(e.description->text(), QStringLiteral(" typed "));
    QCOMPARE(e.text->toPlainText(), QStringLiteral("typed\ntext"));
    QTEST(e.verdict->text(), "verdict");
    QTEST(e.save->isEnabled(), "saveEnabled");
}

// Only Save leaves Saved() true; Cancel and the title-bar close do not.
void TestFAdd::modalResult_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("saved");
    QTest::newRow("save") << "cmdSave" << true;
    QTest::newRow("cancel") << "cmdCancel" << false;
    QTest::newRow("title-bar close") << "close" << false;
}

void TestFAdd::modalResult()
{
    QFETCH(QString, ending);
    QFETCH(bool, saved);
    FAdd dialog;
    // The one template holds 1, so 2 is proposed; selectAll below lets "007" replace it.
    dialog.Prepare(Collection({{1, 1}}), true, QString());
    bool driven = false;
    // exec() blocks, so the steps are queued to run once its event loop starts.
    QTimer::singleShot(0, &dialog, [&] {
        auto* number = dialog.findChild<QLineEdit*>(QStringLiteral("txtFields(0)"));
        number->selectAll();
        QTest::keyClicks(number, QStringLiteral("007"));
        dialog.findChild<QLineEdit*>(QStringLiteral("txtFields(1)"))->setText(QStringLiteral("  Bob's page  "));
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("rtbTemplate"))->setPlainText(QStringLiteral("a\n 'b' "));
        if (ending == QStringLiteral("close"))
            dialog.close();
        else
            QTest::mouseClick(dialog.findChild<QPushButton*>(ending), Qt::LeftButton);
        // Shows the steps ran before exec() returned.
        driven = true;
    });
    dialog.exec();
    QVERIFY(driven);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.Saved(), saved);
    // The boxes are still readable once hidden, and hand back exactly what was typed.
    QCOMPARE(dialog.NumberText(), QStringLiteral("007"));
    QCOMPARE(dialog.DescriptionText(), QStringLiteral("  Bob's page  "));
    QCOMPARE(dialog.TemplateText(), QStringLiteral("a\n 'b' "));
}

// Return, Enter and Escape, which would accept or reject a plain QDialog, leave this dialog open
// and unsaved.
void TestFAdd::enterAndEscapeDoNotEndTheDialog()
{
    Editor e(Collection({}), true, QString());
    e.description->setText(QStringLiteral("d"));
    e.text->setPlainText(QStringLiteral("t"));
    QVERIFY(e.save->isEnabled());
    QTest::keyClick(e.description, Qt::Key_Return);
    QTest::keyClick(e.number, Qt::Key_Enter);
    QTest::keyClick(e.description, Qt::Key_Escape);
    QVERIFY(e.dialog.isVisible());
    QVERIFY(!e.dialog.Saved());
}

void TestFAdd::accessKeys()
{
    Editor e(Collection({}), true, QString());
    // Access keys and focus need the dialog to be the active window.
    QApplication::setActiveWindow(&e.dialog);
    QVERIFY(QTest::qWaitForWindowActive(&e.dialog));
    QTest::keyClick(&e.dialog, Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(e.description->hasFocus());
    QTest::keyClick(&e.dialog, Qt::Key_N, Qt::AltModifier);
    QTRY_VERIFY(e.number->hasFocus());
    e.description->setText(QStringLiteral("d"));
    e.text->setPlainText(QStringLiteral("t"));
    // Alt+S saves and hides the dialog once all three boxes are filled.
    QTest::keyClick(&e.dialog, Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(!e.dialog.isVisible());
    QVERIFY(e.dialog.Saved());
}

// Library numbers 1, 2 and 4 leave 3 as the proposal, which is saved untouched.
void TestFAdd::savedNumberReachesLibrary()
{
    TestLibrary library;
    library.Create({{1, QStringLiteral("one"), QStringLiteral("1")},
                    {2, QStringLiteral("two"), QStringLiteral("2")},
                    {4, QStringLiteral("four"), QStringLiteral("4")}});
    auto templates = std::make_shared<CTemplates>();
    templates->Load();

    FAdd dialog;
    dialog.Prepare(templates, true, QString());
    QTimer::singleShot(0, &dialog, [&] {
        dialog.findChild<QLineEdit*>(QStringLiteral("txtFields(1)"))->setText(QStringLiteral("Ann's list"));
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("rtbTemplate"))->setPlainText(QStringLiteral("<ul>\n</ul>"));
        dialog.findChild<QPushButton*>(QStringLiteral("cmdSave"))->click();
    });
    dialog.exec();
    QVERIFY(dialog.Saved());
    QCOMPARE(dialog.NumberText(), QStringLiteral("3"));

    // What the main window then does with the texts it reads back.
    templates->InsertTemplate(dialog.NumberText(), dialog.DescriptionText(), dialog.TemplateText());
    CTemplates reloaded;
    reloaded.Load();
    // Reloading from the library file shows the insert was written, not only kept in memory.
    QCOMPARE(reloaded.Count(), 4);
    QCOMPARE(reloaded.Item(3)->Number(), 3);
    QCOMPARE(reloaded.Item(3)->Description(), QStringLiteral("Ann's list"));
    QCOMPARE(reloaded.Item(3)->Template(), QStringLiteral("<ul>\n</ul>"));
}

void TestFAdd::layoutFollowsTheWindow()
{
    Editor e(Collection({}), true, QString());
    // The first size is the layout's client size in twips, converted to pixels.
    QCOMPARE(e.dialog.size(), QSize(ui::ToPixels(FAddLayout::ClientWidth), ui::ToPixels(FAddLayout::ClientHeight)));

    // The sizes are the starting one, a larger one and one smaller than the controls need.
    for (const QSize size : {e.dialog.size(), QSize(640, 480), QSize(120, 100)}) {
        e.dialog.resize(size);
        // The window system may apply a resize later, so the size is waited for.
        QTRY_COMPARE(e.dialog.size(), size);
        // The layout is computed from the outer window size in twips, not the client size.
        const FAddLayout l = FAddLayout::For(ui::OuterWidthTwips(&e.dialog), ui::OuterHeightTwips(&e.dialog));
        QCOMPARE(e.text->geometry(), ui::ToPixelRect(l.templateBox));
        QCOMPARE(e.save->geometry(), ui::ToPixelRect(l.save));
        QCOMPARE(e.dialog.findChild<QWidget*>(QStringLiteral("cmdCancel"))->geometry(), ui::ToPixelRect(l.cancel));
        QCOMPARE(e.dialog.findChild<QWidget*>(QStringLiteral("Image1"))->geometry(), ui::ToPixelRect(l.picture));
        QCOMPARE(e.dialog.findChild<QWidget*>(QStringLiteral("Label1"))->geometry(), ui::ToPixelRect(l.brand));
        // The boxes and labels keep their designed places.
        QCOMPARE(e.number->geometry(), ui::ToPixelRect({1080, 840, 735, 285}));
        QCOMPARE(e.description->geometry(), ui::ToPixelRect({1080, 1170, 5895, 285}));
        QCOMPARE(e.verdict->geometry(), ui::ToPixelRect({1920, 900, 5115, 255}));
    }
}

QTEST_MAIN(TestFAdd)
#include "tst_fadd.moc"
