/*
 * Tests the search dialog FSearch against a temporary library that init rebuilds from Seeds before
 * every test function and data row. init also maps each template number to its UID text in mUid,
 * so a chosen row can be checked by its UID. The Search helper builds the dialog, looks up its
 * controls by object name and shows it. Tests drive the controls with synthetic keys and mouse
 * clicks and read results from the grid rows, SearchChoice and UID. Message boxes are answered
 * automatically and recorded, so tests can require that none, or exactly one, was shown.
 */
#include "search/FSearch.h"
#include "search/FSearchLayout.h"
#include "store/CTemplates.h"
#include "tests/common/TestLibrary.h"
#include "ui/MessageBox.h"
#include "ui/OleColor.h"
#include "ui/TemplateGrid.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <map>

namespace {

// The library every search runs against: numbers chosen so that 7 must not
// find 17 or 70, and descriptions so that "page" finds two, "Sevent" two.
std::vector<TestLibrary::Seed> Seeds()
{
    // 12 and 120 also share a prefix, so typing "12" must list 12 alone.
    return {{7, QStringLiteral("Seven's page"), QStringLiteral("<p>7</p>")},
            {17, QStringLiteral("Seventeen"), QStringLiteral("<p>17</p>")},
            {70, QStringLiteral("Seventy"), QStringLiteral("<p>70</p>")},
            {12, QStringLiteral("Twelve"), QStringLiteral("<p>12</p>")},
            {120, QStringLiteral("Page one twenty"), QStringLiteral("<p>120</p>")}};
}

// The search dialog as the main window opens it, shown, with its controls at hand.
struct Search {
    // Declared first, so the dialog exists before the constructor body looks up its children.
    FSearch dialog;
    QRadioButton* optNumber;
    QRadioButton* optDescription;
    QLineEdit* txtNumber;
    QLineEdit* txtDescription;
    ui::TemplateGrid* grid;

    Search()
    {
        // findChild returns null when no child has that object name. The pointers are used
        // unchecked afterwards.
        optNumber = dialog.findChild<QRadioButton*>(QStringLiteral("optNumber"));
        optDescription = dialog.findChild<QRadioButton*>(QStringLiteral("optDescription"));
        txtNumber = dialog.findChild<QLineEdit*>(QStringLiteral("txtNumber"));
        txtDescription = dialog.findChild<QLineEdit*>(QStringLiteral("txtDescription"));
        grid = dialog.findChild<ui::TemplateGrid*>(QStringLiteral("grdSearchGrid"));
        dialog.show();
    }
    // Focus checks need an active window. Returns false if activation did not arrive in time.
    bool Activate()
    {
        QApplication::setActiveWindow(&dialog);
        return QTest::qWaitForWindowActive(&dialog);
    }
    // The numbers the grid lists, in row order, as "7,120".
    QString Listed() const
    {
        QStringList numbers;
        // Row 0 is the header row, so counting starts at 1. Column 1 holds the number. An empty
        // grid gives "".
        for (int row = 1; row < grid->Rows(); ++row)
            numbers << grid->CellText(row, 1);
        return numbers.join(QLatin1Char(','));
    }
    // Used as the click point for cells, in the grid's viewport.
    QPoint CellCentre(int row, int column) const { return grid->CellRect(row, column).center(); }
};

void Type(QLineEdit* box, const QString& keys)
{
    // One key click per character. '\b' becomes Backspace and the rest are sent as Latin-1
    // characters, so only Latin-1 text can be typed this way.
    for (const QChar c : keys) {
        if (c == u'\b')
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClick(box, c.toLatin1());
    }
}

// The background colour, which shows whether a box has the enabled or the disabled look.
QColor Base(const QWidget* w) { return w->palette().color(QPalette::Base); }

} // namespace

class TestFSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void controlsAreNamedAndSpoken_data();
    void controlsAreNamedAndSpoken();
    void opensInNumberModeWithEmptyGrid();

    void numberSearchOnEveryKeystroke_data();
    void numberSearchOnEveryKeystroke();
    void digitFilter_data();
    void digitFilter();
    void descriptionSearch_data();
    void descriptionSearch();
    void switchingModeNeitherClearsNorSearches();

    void enterChoosesOnlyASingleResult_data();
    void enterChoosesOnlyASingleResult();
    void clickHighlightsRowAndDoubleClickChoosesIt();
    void doubleClickOnEmptyGridCloses();
    void enterInListChoosesHighlightedRow();
    void modalResult_data();
    void modalResult();

    void refusedNumberTermFindsNothingQuietly_data();
    void refusedNumberTermFindsNothingQuietly();
    void unreadableLibraryIsReportedOnce();

    void layoutFollowsTheWindow();

private:
    // Held through a pointer so init can destroy the old library before creating the next.
    std::unique_ptr<TestLibrary> mLibrary;
    std::map<qint32, QString> mUid; // template number -> UID text
};

// Set once for the whole run, so no message box waits for a user.
void TestFSearch::initTestCase() { ui::MessageBox::SetAutoAnswer(true); }

// Runs before each test function and each data row, so every case starts from the same library.
void TestFSearch::init()
{
    // Clears the record so each test counts only its own message boxes.
    ui::MessageBox::ClearShown();
    mLibrary.reset(); // the old fixture lets go of the program directory first
    mLibrary = std::make_unique<TestLibrary>();
    mLibrary->Create(Seeds());
    // The UIDs are assigned when the library is created, so they are read back through the store.
    CTemplates all;
    all.Load();
    mUid.clear();
    for (const auto& record : all)
        mUid[record->Number()] = QString::number(record->UID());
}

void TestFSearch::controlsAreNamedAndSpoken_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("number option") << "optNumber"
                                   << "Number:";
    QTest::newRow("description option") << "optDescription"
                                        << "Description:";
    QTest::newRow("number box") << "txtNumber"
                                << "Number";
    QTest::newRow("description box") << "txtDescription"
                                     << "Description";
    QTest::newRow("grid") << "grdSearchGrid"
                          << "Search results";
    QTest::newRow("brand") << "Label1"
                           << "Brevola";
    QTest::newRow("picture") << "Image1"
                             << "Flying figure";
}

void TestFSearch::controlsAreNamedAndSpoken()
{
    QFETCH(QString, name);
    Search s;
    // Any widget type is found by its object name. The message names the missing control.
    auto* w = s.dialog.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    // Compares with the row's "spoken" column, as read by assistive tools.
    QTEST(w->accessibleName(), "spoken");
}

void TestFSearch::opensInNumberModeWithEmptyGrid()
{
    Search s;
    QVERIFY(s.Activate());
    QCOMPARE(s.dialog.windowTitle(), QStringLiteral("Search"));
    QVERIFY(s.optNumber->isChecked());
    QVERIFY(!s.optDescription->isChecked());
    // Focus arrives after activation, so the check is retried.
    QTRY_VERIFY(s.optNumber->hasFocus());
    QVERIFY(s.txtNumber->isEnabled());
    QVERIFY(!s.txtDescription->isEnabled());
    QCOMPARE(Base(s.txtNumber), ui::FromOleColor(ui::SysWindowBackground));
    QCOMPARE(Base(s.txtDescription), ui::FromOleColor(ui::SysButtonFace));
    // One row means only the header row.
    QCOMPARE(s.grid->Rows(), 1);
    // The header text includes its trailing blank.
    QCOMPARE(s.grid->CellText(0, 1), QStringLiteral("Number "));
    QCOMPARE(s.grid->CellText(0, 2), QStringLiteral("Description"));
    QCOMPARE(s.grid->model()->columnCount(), 2); // the UID is data behind each row, never shown
    // Before any choice there is no result, and the UID is empty.
    QVERIFY(!s.dialog.SearchChoice());
    QCOMPARE(s.dialog.UID(), QString());
}

void TestFSearch::numberSearchOnEveryKeystroke_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("after"); // what the grid lists after each key
    QTest::newRow("1 then 2") << "12" << QStringList{"", "12"};
    // "7" lists 7 alone, "70" lists 70, and Backspace brings back "7". The match is exact, so 17
    // and 70 never appear for "7".
    QTest::newRow("7 is not 17 or 70") << "70\b" << QStringList{"7", "70", "7"};
    // "0" and "00" find nothing, and "007" finds 7: the term is taken as a number.
    QTest::newRow("leading zeros vanish") << "007" << QStringList{"", "", "7"};
    QTest::newRow("no such number") << "99" << QStringList{"", ""};
    // Deleting the last character leaves an empty term, which lists nothing.
    QTest::newRow("deleting the last character empties the grid") << "12\b\b" << QStringList{"", "12", "", ""};
}

void TestFSearch::numberSearchOnEveryKeystroke()
{
    QFETCH(QString, keys);
    QFETCH(QStringList, after);
    Search s;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // The check runs after every key, so the test proves the dialog searches on each keystroke
        // and not only on the final text. after must hold one entry per key.
        Type(s.txtNumber, keys.mid(i, 1));
        QCOMPARE(s.Listed(), after[i]);
    }
    // Only when exactly one result is listed.
    if (s.grid->Rows() == 2) { // the hidden column holds the template's UID
        // Column 0 holds the UID text, which must be the UID of the number shown in column 1.
        QCOMPARE(s.grid->CellText(1, 0), mUid[s.grid->CellText(1, 1).toInt()]);
        QVERIFY(!s.grid->CellText(1, 2).isEmpty());
    }
    QVERIFY(ui::MessageBox::ShownBoxes().isEmpty());
}

void TestFSearch::digitFilter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    const int none = Qt::NoModifier;
    QTest::newRow("digit") << int(Qt::Key_5) << none << "5"
                           << "15";
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << "\b"
                               << "";
    QTest::newRow("letter") << int(Qt::Key_A) << none << "a"
                            << "1";
    QTest::newRow("blank") << int(Qt::Key_Space) << none << " "
                           << "1";
    QTest::newRow("minus") << int(Qt::Key_Minus) << none << "-"
                           << "1";
    QTest::newRow("decimal point") << int(Qt::Key_Period) << none << "."
                                   << "1";
    // The clipboard holds "99", so a paste that got through would change the text.
    QTest::newRow("ctrl+v pastes nothing") << int(Qt::Key_V) << int(Qt::ControlModifier) << "\x16"
                                           << "1";
}

void TestFSearch::digitFilter()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, typed);
    Search s;
    QApplication::clipboard()->setText(QStringLiteral("99"));
    // Starts from "1": a digit appends, giving "15", Backspace empties the box, and every refused
    // key leaves "1".
    s.txtNumber->setText(QStringLiteral("1"));
    // A raw key event carries both the key code and the text, so the filter sees what a real key
    // press gives it.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), typed);
    QApplication::sendEvent(s.txtNumber, &press);
    QTEST(s.txtNumber->text(), "result");
}

void TestFSearch::descriptionSearch_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("listed");
    QTest::newRow("any case") << "page"
                              << "7,120";
    // Only "Seven's page" holds "n's", so the apostrophe is matched as typed.
    QTest::newRow("apostrophe") << "n's"
                                << "7";
    QTest::newRow("two matches") << "Sevent"
                                 << "17,70";
    // '%' matches any run of characters: only "Seventy" has an S followed later by a y.
    QTest::newRow("wildcard") << "S%y"
                              << "70";
    // A term matching nothing lists nothing and shows no message box.
    QTest::newRow("nothing") << "zebra"
                             << "";
}

void TestFSearch::descriptionSearch()
{
    QFETCH(QString, term);
    Search s;
    // Clicks near the left edge, halfway down, inside the option button.
    QTest::mouseClick(s.optDescription, Qt::LeftButton, {}, QPoint(5, s.optDescription->height() / 2));
    QVERIFY(s.optDescription->isChecked());
    QVERIFY(s.txtDescription->isEnabled());
    // Types the whole term. Only the final listing is checked.
    QTest::keyClicks(s.txtDescription, term);
    QTEST(s.Listed(), "listed");
    QVERIFY(ui::MessageBox::ShownBoxes().isEmpty());
}

void TestFSearch::switchingModeNeitherClearsNorSearches()
{
    Search s;
    QVERIFY(s.Activate());
    Type(s.txtNumber, QStringLiteral("12"));
    QCOMPARE(s.Listed(), QStringLiteral("12"));

    // By keyboard, as the option group moves with the arrow keys.
    s.optNumber->setFocus();
    QTRY_VERIFY(s.optNumber->hasFocus());
    // Arrow keys move the check within the exclusive option group.
    QTest::keyClick(s.optNumber, Qt::Key_Down);
    QVERIFY(s.optDescription->isChecked());
    QVERIFY(!s.txtNumber->isEnabled());
    QVERIFY(s.txtDescription->isEnabled());
    // The colours swap with the mode: the disabled box gets the button-face colour.
    QCOMPARE(Base(s.txtNumber), ui::FromOleColor(ui::SysButtonFace));
    QCOMPARE(Base(s.txtDescription), ui::FromOleColor(ui::SysWindowBackground));
    QCOMPARE(s.txtNumber->text(), QStringLiteral("12"));
    // Switching mode leaves the earlier result listed and runs no search.
    QCOMPARE(s.Listed(), QStringLiteral("12"));
    QVERIFY(s.optDescription->hasFocus()); // the focus stays with the options

    QTest::keyClicks(s.txtDescription, QStringLiteral("page"));
    QCOMPARE(s.Listed(), QStringLiteral("7,120"));

    // Back by mouse: the number box's old term is not searched again.
    QTest::mouseClick(s.optNumber, Qt::LeftButton, {}, QPoint(5, s.optNumber->height() / 2));
    QVERIFY(s.optNumber->isChecked());
    QVERIFY(s.txtNumber->isEnabled());
    QCOMPARE(Base(s.txtNumber), ui::FromOleColor(ui::SysWindowBackground));
    QCOMPARE(Base(s.txtDescription), ui::FromOleColor(ui::SysButtonFace));
    QCOMPARE(s.txtDescription->text(), QStringLiteral("page"));
    // The listing stays that of the description search.
    QCOMPARE(s.Listed(), QStringLiteral("7,120"));
    // The next edit searches the selected mode's box only.
    Type(s.txtNumber, QStringLiteral("\b"));
    // "12" becomes "1", and no template has number 1, so the grid empties.
    QCOMPARE(s.Listed(), QString());
}

void TestFSearch::enterChoosesOnlyASingleResult_data()
{
    QTest::addColumn<bool>("byNumber");
    QTest::addColumn<QString>("term");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("chosenNumber"); // 0: nothing chosen
    QTest::newRow("one result by number") << true << "12" << int(Qt::Key_Return) << 12;
    QTest::newRow("one result, keypad Enter") << true << "7" << int(Qt::Key_Enter) << 7;
    QTest::newRow("one result by description") << false << "Twel" << int(Qt::Key_Return) << 12;
    QTest::newRow("no result") << true << "99" << int(Qt::Key_Return) << 0;
    // An empty term lists nothing, so Enter chooses nothing.
    QTest::newRow("empty term") << true << "" << int(Qt::Key_Return) << 0;
    // Two results make Enter do nothing, and the dialog stays open.
    QTest::newRow("two results") << false << "Sevent" << int(Qt::Key_Return) << 0;
}

void TestFSearch::enterChoosesOnlyASingleResult()
{
    QFETCH(bool, byNumber);
    QFETCH(QString, term);
    QFETCH(int, key);
    QFETCH(int, chosenNumber);
    Search s;
    // click() switches the mode without a mouse position.
    if (!byNumber)
        s.optDescription->click();
    QLineEdit* box = byNumber ? s.txtNumber : s.txtDescription;
    QTest::keyClicks(box, term);
    QTest::keyClick(box, Qt::Key(key));

    // The dialog is hidden exactly when a template was chosen.
    QCOMPARE(s.dialog.isVisible(), chosenNumber == 0);
    QCOMPARE(s.dialog.SearchChoice(), chosenNumber != 0);
    QCOMPARE(s.dialog.UID(), chosenNumber ? mUid[chosenNumber] : QString());
}

void TestFSearch::clickHighlightsRowAndDoubleClickChoosesIt()
{
    Search s;
    s.optDescription->click();
    QTest::keyClicks(s.txtDescription, QStringLiteral("page"));
    QCOMPARE(s.Listed(), QStringLiteral("7,120"));

    // Grid row 2 is the second result, template 120. In the selection model, which has no header
    // row, that is row 1.
    QTest::mouseClick(s.grid->viewport(), Qt::LeftButton, {}, s.CellCentre(2, 2));
    QCOMPARE(s.grid->CurrentRow(), 2);
    QVERIFY(s.grid->selectionModel()->isRowSelected(1, {}));
    QVERIFY(!s.grid->selectionModel()->isRowSelected(0, {}));
    QVERIFY(s.dialog.isVisible());

    // Double-clicking row 1, template 7, chooses it even though row 2 was highlighted.
    QTest::mouseDClick(s.grid->viewport(), Qt::LeftButton, {}, s.CellCentre(1, 1));
    QVERIFY(!s.dialog.isVisible());
    QVERIFY(s.dialog.SearchChoice());
    QCOMPARE(s.dialog.UID(), mUid[7]);
}

void TestFSearch::doubleClickOnEmptyGridCloses()
{
    Search s;
    Type(s.txtNumber, QStringLiteral("99"));
    QCOMPARE(s.grid->Rows(), 1);
    // Only the header row is present, so the double-click lands on no result. The dialog closes
    // without a choice.
    QTest::mouseDClick(s.grid->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(!s.dialog.isVisible());
    QVERIFY(!s.dialog.SearchChoice());
    QCOMPARE(s.dialog.UID(), QString());
}

void TestFSearch::enterInListChoosesHighlightedRow()
{
    Search s;
    s.optDescription->click();
    QTest::keyClicks(s.txtDescription, QStringLiteral("page"));
    s.grid->setFocus();
    QTest::keyClick(s.grid, Qt::Key_Return); // nothing highlighted yet
    QVERIFY(s.dialog.isVisible());
    // The first Down highlights the first result, 7, and the second highlights 120, as the chosen
    // UID shows.
    QTest::keyClick(s.grid, Qt::Key_Down);
    QTest::keyClick(s.grid, Qt::Key_Down);
    QTest::keyClick(s.grid, Qt::Key_Return);
    QVERIFY(!s.dialog.isVisible());
    QVERIFY(s.dialog.SearchChoice());
    QCOMPARE(s.dialog.UID(), mUid[120]);
}

void TestFSearch::modalResult_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("choice");
    QTest::newRow("Enter on one result") << "enter" << true;
    QTest::newRow("title-bar close") << "close" << false;
}

void TestFSearch::modalResult()
{
    QFETCH(QString, ending);
    QFETCH(bool, choice);
    FSearch dialog;
    bool driven = false;
    // A zero-delay timer fires once exec's event loop is running, so the keys reach the modal
    // dialog.
    QTimer::singleShot(0, &dialog, [&] {
        auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("txtNumber"));
        QTest::keyClicks(box, QStringLiteral("120"));
        // Closing from the title bar ends the dialog without a choice, even with one result
        // listed.
        if (ending == QStringLiteral("close"))
            dialog.close();
        else
            QTest::keyClick(box, Qt::Key_Return);
        driven = true;
    });
    dialog.exec();
    // Proves the driving code ran before exec returned.
    QVERIFY(driven);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.SearchChoice(), choice);
    QCOMPARE(dialog.UID(), choice ? mUid[120] : QString());
}

void TestFSearch::refusedNumberTermFindsNothingQuietly_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::newRow("letters") << "abc";
    QTest::newRow("more than ten digits") << "12345678901";
    // A ten-digit term can still fall outside the 32-bit range of template numbers.
    QTest::newRow("ten digits beyond 32 bits") << "9999999999";
    QTest::newRow("a fraction") << "12.5";
}

void TestFSearch::refusedNumberTermFindsNothingQuietly()
{
    QFETCH(QString, pasted);
    Search s;
    Type(s.txtNumber, QStringLiteral("12"));
    s.txtNumber->selectAll();
    // insert bypasses the key filter, so the box now holds text the filter would have refused.
    s.txtNumber->insert(pasted); // as the context menu's paste puts it
    QCOMPARE(s.txtNumber->text(), pasted);
    // The refused term lists nothing and shows no message box.
    QCOMPARE(s.grid->Rows(), 1);
    QVERIFY(ui::MessageBox::ShownBoxes().isEmpty());

    // setText is enough to search again, which shows the refusal left the dialog working.
    s.txtNumber->setText(QStringLiteral("7"));
    QCOMPARE(s.Listed(), QStringLiteral("7"));
}

void TestFSearch::unreadableLibraryIsReportedOnce()
{
    Search s;
    // A first search while the library is still there.
    Type(s.txtNumber, QStringLiteral("1"));
    // The library file is deleted while the dialog stays open.
    QVERIFY(QFile::remove(mLibrary->Path()));

    // The search for "12" fails and shows one box naming the library file.
    Type(s.txtNumber, QStringLiteral("2"));
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    QVERIFY(ui::MessageBox::ShownBoxes().first().text.contains(QStringLiteral("Tessary.mdb")));
    QCOMPARE(s.grid->Rows(), 1);
    // "1", "17" and "1" each fail again without another box, and the dialog stays open.
    Type(s.txtNumber, QStringLiteral("\b7\b"));
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    QVERIFY(s.dialog.isVisible());

    // Once the library is back, the same dialog searches again.
    mLibrary->Create(Seeds());
    // "1" becomes "12" again and finds template 12. The box count stays at one.
    Type(s.txtNumber, QStringLiteral("2"));
    QCOMPARE(s.Listed(), QStringLiteral("12"));
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
}

void TestFSearch::layoutFollowsTheWindow()
{
    Search s;
    // The dialog opens at the designed client size, converted from twips to pixels.
    QCOMPARE(s.dialog.size(),
             QSize(ui::ToPixels(FSearchLayout::ClientWidth), ui::ToPixels(FSearchLayout::ClientHeight)));
    // The designed size, one 40 pixels larger each way, and a 60×90 size far smaller than the
    // design.
    for (const QSize size : {s.dialog.size(), QSize(s.dialog.width() + 40, s.dialog.height() + 40), QSize(60, 90)}) {
        s.dialog.resize(size);
        // The window system may apply the resize later, so the check is retried.
        QTRY_COMPARE(s.dialog.size(), size);
        // The expected layout is computed from the dialog's outer size in twips, and each
        // control's geometry is compared with it.
        const FSearchLayout l = FSearchLayout::For(ui::OuterWidthTwips(&s.dialog), ui::OuterHeightTwips(&s.dialog));
        QCOMPARE(s.grid->geometry(), ui::ToPixelRect(l.grid));
        // The number column keeps a fixed width of 1000 twips at every size.
        QCOMPARE(s.grid->columnWidth(1), ui::ToPixels(1000));
        QCOMPARE(s.grid->columnWidth(2), ui::ToPixels(l.descriptionColumn));
        // Even at 60×90 the description column's width does not go below zero.
        QVERIFY(s.grid->columnWidth(2) >= 0);
        QCOMPARE(s.dialog.findChild<QWidget*>(QStringLiteral("Image1"))->geometry(), ui::ToPixelRect(l.picture));
        QCOMPARE(s.dialog.findChild<QWidget*>(QStringLiteral("Label1"))->geometry(), ui::ToPixelRect(l.brand));
        // Options and boxes keep their designed places.
        QCOMPARE(s.optNumber->geometry(), ui::ToPixelRect({360, 540, 1095, 255}));
        // These four controls keep the same place whatever the window size.
        QCOMPARE(s.optDescription->geometry(), ui::ToPixelRect({360, 900, 1215, 255}));
        QCOMPARE(s.txtNumber->geometry(), ui::ToPixelRect({1620, 540, 1215, 285}));
        QCOMPARE(s.txtDescription->geometry(), ui::ToPixelRect({1620, 900, 5655, 285}));
    }
}

// A full application object is created, because the tests create widgets.
QTEST_MAIN(TestFSearch)
#include "tst_fsearch.moc"
