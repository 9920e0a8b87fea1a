/*
 * Decodes the design's packed colour values: a plain value unpacks to red, green and blue bytes,
 * and a value with the top bit set picks a colour from the application palette by its low byte.
 */
#include "ui/OleColor.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace ui {

QColor FromOleColor(std::uint32_t value)
{
    if (value & 0x80000000u) {
        const QPalette pal = QGuiApplication::palette();
        switch (value & 0xFFu) {
        case 5: return pal.color(QPalette::Active, QPalette::Base);
        case 15: return pal.color(QPalette::Active, QPalette::Button);
        case 18: return pal.color(QPalette::Active, QPalette::ButtonText);
        default: return pal.color(QPalette::Active, QPalette::WindowText);
        }
    }
    // For example, ColorBlue 16711680 is 0xFF0000, which gives red 0, green 0 and blue 255.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

void SetColor(QWidget* w, QPalette::ColorRole role, std::uint32_t value)
{
    QPalette p = w->palette();
    p.setColor(role, FromOleColor(value));
    w->setPalette(p);
}

} // namespace ui
