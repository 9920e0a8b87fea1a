#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

class QWidget;

namespace ui {

// Colour values as the windows are designed: red in the low byte, blue in the
// third; with the top bit set the low bits name a system colour instead.
inline constexpr std::uint32_t ColorRed = 255;
inline constexpr std::uint32_t ColorBlue = 16711680;
inline constexpr std::uint32_t SysWindowBackground = 0x80000005;
inline constexpr std::uint32_t SysButtonFace = 0x8000000F;
inline constexpr std::uint32_t SysButtonText = 0x80000012;

QColor FromOleColor(std::uint32_t value);
// Gives a widget one colour of its palette, as a colour value of the design.
void SetColor(QWidget* w, QPalette::ColorRole role, std::uint32_t value);

} // namespace ui
