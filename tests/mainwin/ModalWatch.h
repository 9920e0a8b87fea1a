#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <functional>
#include <source_location>
#include <vector>

// What an armed WhenModal (WindowFixture.h) does, whatever the type of its
// dialog: it waits for the next modal dialog of that type and acts on it once.
// While it waits, any other modal dialog is a fault of the test: that dialog
// would wait for a person and hang the program, so it is closed and the test
// fails. The watches that wait at the same time know each other: a dialog one
// of them waits for is not foreign to the others.
class ModalWatch
{
public:
    ModalWatch(const QMetaObject& type, std::function<void(QWidget*)> act, std::source_location where)
        : mType(type)
        , mAct(std::move(act))
        , mWhere(where)
    {
        // A dialog that is up already is not the one this watch waits for: a watch
        // armed from another's action, for the next dialog of the same type, is
        // armed while the first dialog is still open.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal())
                mOpenBefore.append(w);
        Waiting().push_back(this);
        // Looks again until the dialog is up; the command may open it only after other events.
        mTimer.setInterval(10);
        QObject::connect(&mTimer, &QTimer::timeout, &mTimer, [this] { Look(); });
        mTimer.start();
    }

    // A watch whose dialog never came up fails the test here, where it goes out
    // of scope. A test that has failed already, or is being left by an
    // exception, has its one clear failure: nothing is added to it.
    ~ModalWatch()
    {
        StopWaiting();
        if (mActed || QTest::currentTestFailed() || std::uncaught_exceptions() > 0 || !QTest::currentTestFunction())
            return;
        const QByteArray message =
            QByteArray("WhenModal: no ") + mType.className() + " dialog came up while it was armed";
        QTest::qFail(message.constData(), mWhere.file_name(), int(mWhere.line()));
    }

    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

    // True once the action has run to its end without a failed check.
    bool Ran() const { return mRan; }

private:
    void Look()
    {
        QWidget* top = QApplication::activeModalWidget();
        if (!top || !IsNew(top))
            return;
        if (top->metaObject()->inherits(&mType)) {
            Act(top);
            return;
        }
        for (const ModalWatch* other : Waiting())
            if (other != this && other->WaitsFor(top))
                return; // that watch acts on it
        const QByteArray message = QByteArray("WhenModal: a ") + top->metaObject()->className()
            + " dialog came up while waiting for a " + mType.className() + " dialog; it was closed";
        Close(top);
        QTest::qFail(message.constData(), mWhere.file_name(), int(mWhere.line()));
    }

    void Act(QWidget* top)
    {
        StopWaiting(); // the action runs once, whatever it does
        QPointer<QWidget> dlg = top;
        Taken().removeIf([](const QPointer<QWidget>& p) { return p.isNull(); });
        Taken().append(dlg);
        mActed = true;
        mAct(top);
        mRan = !QTest::currentTestFailed();
        if (!dlg || !dlg->isVisible())
            return;
        // An action that fails a check, or leaves the dialog open, gets the dialog
        // closed: the command returns and the test function ends with its failure.
        if (mRan) {
            mRan = false;
            const QByteArray message =
                QByteArray("WhenModal: the action left the ") + mType.className() + " dialog open";
            QTest::qFail(message.constData(), mWhere.file_name(), int(mWhere.line()));
        }
        Close(dlg);
    }

    static void Close(QPointer<QWidget> dlg)
    {
        if (auto* d = qobject_cast<QDialog*>(dlg.data()))
            d->reject();
        if (dlg && dlg->isVisible()) // a dialog that refuses to be rejected still ends when hidden
            dlg->hide();
    }

    // Not up when the watch was armed, and not in another watch's hands.
    bool IsNew(const QWidget* dlg) const { return !Holds(mOpenBefore, dlg) && !Holds(Taken(), dlg); }
    bool WaitsFor(const QWidget* dlg) const { return dlg->metaObject()->inherits(&mType) && IsNew(dlg); }

    static bool Holds(const QList<QPointer<QWidget>>& list, const QWidget* dlg)
    {
        return std::any_of(list.begin(), list.end(), [dlg](const QPointer<QWidget>& p) { return p.data() == dlg; });
    }

    void StopWaiting()
    {
        mTimer.stop();
        std::erase(Waiting(), this);
    }

    static std::vector<ModalWatch*>& Waiting()
    {
        static std::vector<ModalWatch*> watches;
        return watches;
    }
    // Dialogs a watch has acted on. A dialog that is gone reads as null here, so
    // a new one made at the same address is not mistaken for it.
    static QList<QPointer<QWidget>>& Taken()
    {
        static QList<QPointer<QWidget>> dialogs;
        return dialogs;
    }

    const QMetaObject& mType;
    std::function<void(QWidget*)> mAct;
    std::source_location mWhere;
    QList<QPointer<QWidget>> mOpenBefore;
    QTimer mTimer;
    bool mActed = false;
    bool mRan = false;
};
