/*
 * Checks a CharacterFilter on a line edit that holds "12", with a predicate that accepts ASCII
 * digits and code 8. Each data row sends one key press straight to the box, then compares the
 * box's text and whether focus moved to the second box.
 */
#include "ui/CharacterFilter.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

// A digits-only box: typed characters are dropped, keys that type nothing still work.
class TestCharacterFilter : public QObject
{
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
};

void TestCharacterFilter::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("focusMoves");

    const int none = Qt::NoModifier;
    QTest::newRow("digit") << int(Qt::Key_7) << none << "7"
                           << "127" << false;
    QTest::newRow("letter") << int(Qt::Key_A) << none << "a"
                            << "12" << false;
    QTest::newRow("ctrl+v") << int(Qt::Key_V) << int(Qt::ControlModifier) << "\x16"
                            << "12" << false;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << "\b"
                               << "1" << false;
    // Delete's text, 0x7f, is neither a digit nor 8, yet the row expects the character to be
    // deleted, like backspace, which does pass the predicate.
    QTest::newRow("delete key") << int(Qt::Key_Delete) << none << "\x7f"
                                << "1" << false;
    QTest::newRow("tab leaves the box") << int(Qt::Key_Tab) << none << "\t"
                                        << "12" << true;
    QTest::newRow("shift+tab leaves the box") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "\t"
                                              << "12" << true;
}

void TestCharacterFilter::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, focusMoves);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QLineEdit(QStringLiteral("12"), &window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(box);
    layout->addWidget(other);
    // Code 8 is the backspace character, which the backspace row sends as its event text.
    new ui::CharacterFilter(box, [](char16_t c) { return (c >= u'0' && c <= u'9') || c == 8; });
    window.show();
    QApplication::setActiveWindow(&window);
    // The window must be active before the focus checks on box and other can mean anything, so the
    // test waits for activation before giving the box focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    // Both erasing keys remove the same "2": backspace at position 2 deletes the character before
    // the cursor, and delete at position 1 deletes the one after it, so both rows expect "1".
    box->setCursorPosition(key == Qt::Key_Delete ? 1 : 2);

    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    QApplication::sendEvent(box, &press);
    QTEST(box->text(), "result");
    QCOMPARE(other->hasFocus(), focusMoves);
}

QTEST_MAIN(TestCharacterFilter)
#include "tst_characterfilter.moc"
