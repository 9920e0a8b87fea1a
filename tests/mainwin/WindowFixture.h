#pragma once

#include "FTessary.h"
#include "MessageBox.h"
#include "TemplateGrid.h"
#include "TestLibrary.h"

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
// failure, instead of the open dialog hanging the whole test program. After the
// command the test verifies that the action ran to its end:
//
//     WhenModal<FAdd> editor([&](FAdd* dlg) { ... });
//     Trigger(w.get(), FTessary::Command::Add);
//     QVERIFY(editor.Ran());
//
// For a dialog that opens only after another one, arm it from the first action:
// declare std::optional<WhenModal<T>> up front and assign it there.
template <typename T>
class WhenModal
{
public:
    explicit WhenModal(std::function<void(T*)> act, std::source_location where = std::source_location::current())
        : mState(std::make_unique<State>())
    {
        State* s = mState.get();
        s->act = std::move(act);
        s->where = where;
        // Looks again until the dialog is up; the command may open it only after other events.
        s->timer.setInterval(10);
        QObject::connect(&s->timer, &QTimer::timeout, &s->timer, [s] { s->Look(); });
        s->timer.start();
    }

    // True once the action has run to its end without a failed check.
    bool Ran() const { return mState->ran; }

private:
    struct State {
        std::function<void(T*)> act;
        std::source_location where;
        QTimer timer;
        bool ran = false;

        void Look()
        {
            QPointer<T> dlg = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            timer.stop(); // the action runs once, whatever it does
            act(dlg);
            ran = !QTest::currentTestFailed();
            if (!dlg || !dlg->isVisible())
                return;
            if (ran) {
                ran = false;
                const QByteArray message =
                    QByteArray("WhenModal: the action left the ") + T::staticMetaObject.className() + " dialog open";
                QTest::qFail(message.constData(), where.file_name(), int(where.line()));
            }
            if (auto* d = qobject_cast<QDialog*>(dlg.data()))
                d->reject();
            if (dlg && dlg->isVisible()) // a dialog that refuses to be rejected still ends when hidden
                dlg->hide();
        }
    };
    std::unique_ptr<State> mState;
};
