#pragma once

#include "mainwin/FTessary.h"
#include "tests/common/TestLibrary.h"
#include "tests/mainwin/ModalWatch.h"
#include "ui/MessageBox.h"
#include "ui/TemplateGrid.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <source_location>

// Each test function's start: a fresh temporary program directory, and no
// message box seen yet.
inline std::unique_ptr<TestLibrary> FreshLibrary()
{
    ui::MessageBox::ClearShown();
    return std::make_unique<TestLibrary>();
}

// The real main window over the test's library, shown offscreen.
inline std::unique_ptr<FTessary> OpenMainWindow()
{
    auto w = std::make_unique<FTessary>();
    w->InitializeWindow();
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    return w;
}

// The main window's wait after a write, cut to a millisecond: for tests of
// what a command does, not of the wait itself. The wait still runs its events.
inline void ShortPostWriteWait(QWidget* w)
{
    auto* delay = w->findChild<QTimer*>(QStringLiteral("timDelay"));
    QVERIFY2(delay, "the main window has no post-write wait timer");
    delay->setInterval(1);
}

struct MainControls {
    ui::TemplateGrid* grid;
    QLineEdit* number;
    QLineEdit* description;
    QPlainTextEdit* text;

    explicit MainControls(QWidget* w)
        : grid(w->findChild<ui::TemplateGrid*>(QStringLiteral("grdDataGrid")))
        , number(w->findChild<QLineEdit*>(QStringLiteral("txtFields(0)")))
        , description(w->findChild<QLineEdit*>(QStringLiteral("txtFields(1)")))
        , text(w->findChild<QPlainTextEdit*>(QStringLiteral("rtbTemplate")))
    {
    }
    QString Shown() const { return number->text() + QLatin1Char('|') + description->text(); }
};

// The last message a window showed the user.
inline QString LastSaid()
{
    const auto& shown = ui::MessageBox::ShownBoxes();
    return shown.isEmpty() ? QString() : shown.last().text;
}

// Runs act once the window waits for a write to settle: watched for, not
// guessed by a time the write is expected to take. Start it from the editor's action.
class WhenWaiting
{
public:
    WhenWaiting(FTessary* window, std::function<void()> act)
    {
        mTimer.setInterval(0);
        QObject::connect(&mTimer, &QTimer::timeout, window, [this, window, act = std::move(act)] {
            if (!window->IsWaiting())
                return;
            mTimer.stop();
            mRan = true;
            act();
        });
    }
    void Start() { mTimer.start(); }
    bool Ran() const { return mRan; }

private:
    QTimer mTimer;
    bool mRan = false;
};

// Runs a command as its toolbar button does: through the action, found by name.
inline void Trigger(QWidget* window, FTessary::Command command)
{
    auto* action = window->findChild<QAction*>(FTessary::ActionName(command));
    QVERIFY2(action, qPrintable(FTessary::ActionName(command)));
    action->trigger();
}

// Acts once on the next modal dialog of type T, and sees that the dialog closes.
// The dialog opens inside the command the test runs next, and the action runs in
// its event loop. An action that fails a check, or leaves the dialog open, gets
// the dialog rejected: the command returns and the test function ends with its
// failure, instead of the open dialog hanging the whole test program. A modal
// dialog of another type that comes up while it waits is closed and fails the
// test, and so does a WhenModal that goes out of scope with its action never run.
// Ran() tells whether the action ran to its end:
//
//     WhenModal<FAdd> editor([&](FAdd* dlg) { ... });
//     Trigger(w.get(), FTessary::Command::Add);
//     QVERIFY(editor.Ran());
//
// For a dialog that opens only after another one, arm it from the first action:
// declare std::optional<WhenModal<T>> up front and assign it there. Dialogs that
// are up when a WhenModal is armed are never its own.
template <typename T>
class WhenModal
{
public:
    explicit WhenModal(std::function<void(T*)> act, std::source_location where = std::source_location::current())
        : mWatch(std::make_unique<ModalWatch>(
            T::staticMetaObject, [act = std::move(act)](QWidget* dlg) { act(static_cast<T*>(dlg)); }, where))
    {
    }

    // True once the action has run to its end without a failed check.
    bool Ran() const { return mWatch->Ran(); }

private:
    std::unique_ptr<ModalWatch> mWatch;
};
