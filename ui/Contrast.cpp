/*
 * Follows the standard relative-luminance formula: Linear turns a 0–255 channel into linear light,
 * RelativeLuminance weights the three, ContrastRatio compares two luminances, and ReadableOn walks
 * a colour towards white until it reaches ReadableContrast.
 */
#include "ui/Contrast.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

double Linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// A channel moved step 255ths of the way to full.
int TowardsWhite(int channel, int step) { return channel + ((255 - channel) * step + 127) / 255; }

} // namespace

double RelativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.red()) + 0.7152 * Linear(rgb.green()) + 0.0722 * Linear(rgb.blue());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // The 0.05 keeps the ratio finite: white on black gives 1.05 / 0.05 = 21, and equal colours
    // give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsDarkBackground(const QColor& background)
{
    return ContrastRatio(Qt::white, background) > ContrastRatio(Qt::black, background);
}

QColor ReadableOn(const QColor& wanted, const QColor& background)
{
    if (!IsDarkBackground(background))
        return wanted;
    const QColor rgb = wanted.toRgb();
    // White itself reaches the contrast on every dark background, so the walk ends.
    for (int step = 0; step < 255; ++step) {
        // Step 51 moves a channel of 100 to 100 + (155 × 51 + 127) / 255 = 131; the 127 rounds to
        // the nearest value.
        const QColor c(TowardsWhite(rgb.red(), step), TowardsWhite(rgb.green(), step), TowardsWhite(rgb.blue(), step));
        if (ContrastRatio(c, background) >= ReadableContrast)
            return c;
    }
    // Step 254 stops just short of white, so a colour that is still short there ends as white
    // itself.
    return Qt::white;
}

} // namespace ui
