#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

// The window a screenshot harness opens its dialog over: darker than a dialog,
// so the dialog's edges show.
inline void ShowHarnessOwner(QWidget& owner)
{
    owner.setWindowTitle(QStringLiteral("Owner"));
    owner.resize(760, 560);
    QPalette dark = owner.palette();
    dark.setColor(QPalette::Window, QColor(0x5a, 0x6e, 0x82));
    owner.setPalette(dark);
    owner.setAutoFillBackground(true);
    owner.show();
}
