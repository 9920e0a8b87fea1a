/*
 * Fills a fresh library with 25 templates, opens the main window and feeds it 600 random key
 * presses, toolbar commands and mouse clicks, then checks that no dialog is left open, that
 * SQLite's integrity check reports "ok" and that the store loads as many templates as the file
 * holds. The Fuzzer runs its own event loop, where a zero-interval timer queues one Act at a time.
 * Each Act aims at the active modal dialog if there is one, otherwise at the main window.
 * initTestCase must run first so message boxes answer themselves and the desktop lookups stay
 * inside the temporary directory.
 */
#include "store/CTemplates.h"
#include "tests/common/TestLibrary.h"
#include "tests/mainwin/WindowFixture.h"
#include "ui/MessageBox.h"

#include <QEventLoop>
#include <QRandomGenerator>
#include <QTemporaryDir>

// Random keys and clicks on the main window and on whatever dialog it opens.
// Nothing may crash, no exception may escape, and the library stays sound.
class TestUiFuzz : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void randomInputLosesNothing_data();
    void randomInputLosesNothing();

private:
    // Holds the XDG directories; it lives as long as the test object, so the paths put in the
    // environment stay valid.
    QTemporaryDir mXdg;
};

namespace {

const Qt::Key Keys[] = {Qt::Key_Up,         Qt::Key_Down,    Qt::Key_PageDown, Qt::Key_Home,   Qt::Key_End,
                        Qt::Key_Tab,        Qt::Key_Return,  Qt::Key_Escape,   Qt::Key_Delete, Qt::Key_Backspace,
                        Qt::Key_Space,      Qt::Key_1,       Qt::Key_2,        Qt::Key_Period, Qt::Key_A,
                        Qt::Key_Apostrophe, Qt::Key_Percent, Qt::Key_Minus,    Qt::Key_N,      Qt::Key_D};

class Fuzzer : public QObject
{
public:
    Fuzzer(QWidget* main, quint32 seed, int events)
        : mMain(main)
        , mRandom(seed)
        , mLeft(events)
    {
        mTimer.setInterval(0);
        connect(&mTimer, &QTimer::timeout, this, &Fuzzer::Step);
    }

    void Run()
    {
        mTimer.start();
        mLoop.exec();
    }

private:
    // Timers do not fire again while their own slot runs, and an event may open a
    // modal dialog: so each event is sent from a queued call, never from the tick.
    void Step()
    {
        // A queued Act that has not run yet makes later ticks do nothing, so events never pile up
        // behind an open dialog.
        if (mPending)
            return;
        mPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                mPending = false;
                Act();
            },
            Qt::QueuedConnection);
    }

public:
    int Dialogs() const { return mDialogs.size(); }

private:
    void Act()
    {
        // Each distinct modal widget is recorded once; Dialogs() counts them.
        QWidget* target = QApplication::activeModalWidget();
        if (target && !mDialogs.contains(target))
            mDialogs << target;
        // Once the budget is spent, each step closes one remaining dialog, and the loop quits only
        // when none is up.
        if (mLeft <= 0) {
            if (target) { // the title bar's close button
                target->close();
                return;
            }
            mTimer.stop();
            mLoop.quit();
            return;
        }
        --mLeft;
        if (!target)
            target = mMain;
        // Dice 0–1 close a dialog, 2–44 press a key, 45–59 run a toolbar command and 60–99 click.
        // With the main window as target, 0–1 fall through to a key press.
        const int dice = int(mRandom.bounded(100));
        if (dice < 2 && target != mMain) {
            target->close();
        } else if (dice < 45) {
            QWidget* focus = QApplication::focusWidget();
            if (!focus || focus->window() != target)
                focus = target;
            const Qt::Key key = Keys[mRandom.bounded(int(std::size(Keys)))];
            Qt::KeyboardModifiers mods;
            // Values 0, 1 and 2 each add one modifier, so 17 in 20 key presses have none.
            const int m = int(mRandom.bounded(20));
            if (m == 0)
                mods = Qt::ControlModifier;
            else if (m == 1)
                mods = Qt::AltModifier;
            else if (m == 2)
                mods = Qt::ShiftModifier;
            QTest::keyClick(focus, key, mods);
        } else if (dice < 60) {
            // A toolbar command: every command but those that start other programs.
            if (target == mMain)
                Trigger(mMain, FTessary::Command(1 + int(mRandom.bounded(6))));
        } else {
            // qMax keeps the bound at least 1, so a widget of zero width or height still gets
            // point 0.
            const QPoint at(int(mRandom.bounded(qMax(1, target->width()))),
                            int(mRandom.bounded(qMax(1, target->height()))));
            QWidget* child = target->childAt(at);
            QWidget* receiver = child ? child : target;
            // The click point is in the target's coordinates; the receiver needs its own.
            const QPoint local = receiver->mapFrom(target, at);
            if (mRandom.bounded(8) == 0)
                QTest::mouseDClick(receiver, Qt::LeftButton, {}, local);
            else
                QTest::mouseClick(receiver, Qt::LeftButton, {}, local);
        }
    }

    QWidget* mMain;
    QRandomGenerator mRandom;
    int mLeft;
    bool mPending = false;
    QList<QWidget*> mDialogs;
    QTimer mTimer;
    QEventLoop mLoop;
};

} // namespace

void TestUiFuzz::initTestCase()
{
    // Message boxes answer at once, so they never block the random input.
    ui::MessageBox::SetAutoAnswer(true);
    // No browser on this desktop: a preview only shows its message.
    qputenv("XDG_DATA_HOME", (mXdg.path() + "/data").toUtf8());
    qputenv("XDG_DATA_DIRS", (mXdg.path() + "/none").toUtf8());
    qputenv("XDG_CONFIG_HOME", (mXdg.path() + "/config").toUtf8());
    qputenv("XDG_CONFIG_DIRS", (mXdg.path() + "/none").toUtf8());
}

void TestUiFuzz::randomInputLosesNothing_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 2024") << 2024u;
    QTest::newRow("seed 77") << 77u;
}

void TestUiFuzz::randomInputLosesNothing()
{
    QFETCH(quint32, seed);
    TestLibrary lib;
    std::vector<TestLibrary::Seed> seeds;
    // Template numbers are 3, 6, …, 75, leaving gaps between them.
    for (int i = 1; i <= 25; ++i)
        seeds.push_back({i * 3, QStringLiteral("Template %1's page").arg(i), QStringLiteral("<p>body %1</p>").arg(i)});
    lib.Create();
    lib.InsertBulk(seeds);

    auto w = OpenMainWindow();
    QVERIFY(w);
    Fuzzer fuzzer(w.get(), seed, 600);
    fuzzer.Run();
    QVERIFY(fuzzer.Dialogs() > 0); // the dialogs got their share
    QVERIFY(!QApplication::activeModalWidget());
    w.reset();

    QCOMPARE(lib.IntegrityCheck(), QStringLiteral("ok"));
    // The library still loads completely.
    CTemplates store(lib.Path());
    store.Load();
    // Compares the store's count with the row count read from the file directly.
    QCOMPARE(qint64(store.Count()), lib.RowCount());
}

QTEST_MAIN(TestUiFuzz)
#include "tst_uifuzz.moc"
