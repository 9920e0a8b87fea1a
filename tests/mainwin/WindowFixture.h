#pragma once

#include "FTessary.h"
#include "TemplateGrid.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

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

// Acts on the next modal dialog of type T as soon as it is open.
template <typename T>
void WhenModal(std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dlg);
        }
    });
    timer->start();
}
