/*
 * Gives a screenshot harness the Fusion style and a dark palette when HARNESS_PALETTE is exactly
 * "dark"; with the variable unset or holding anything else, the application keeps its style and
 * palette untouched.
 */
#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyleFactory>

// Screenshot harnesses only: HARNESS_PALETTE=dark gives the whole application
// a dark palette, the way a desktop in dark mode would. The programs themselves
// read no such setting.
inline void ApplyHarnessPalette()
{
    if (qgetenv("HARNESS_PALETTE") != "dark")
        return;
    // Fusion draws its controls from the palette's colours, so the dark roles set below actually
    // show.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Starts from the default palette: any role not set here keeps its default colour.
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), base(0x2a, 0x2a, 0x2a), text(0xee, 0xee, 0xee);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::ToolTipBase, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
    p.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Shadow, Qt::black);
    // Disabled text in all three text roles turns mid grey, so disabled controls still look dimmed
    // against the dark window.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    QApplication::setPalette(p);
}
