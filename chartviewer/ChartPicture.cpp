#include "ChartPicture.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <array>

namespace chartviewer {

namespace {

constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Black = 0xFF000000;
constexpr QRgb Blue = 0xFF0000FF;

constexpr std::array<int, 6> Levels{0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};

constexpr int FrameLeft = 64;
constexpr int FrameRight = 414;
constexpr int BlockLeft = 66;
constexpr int ColumnPitch = 58;
constexpr int RowTop = 2;
constexpr int RowPitch = 20;
constexpr int SwatchSize = 18;
constexpr int LeftColumnX = 5;
constexpr int RightColumnX = 416;
constexpr int FirstSideRow = 3;
constexpr int SideRampLength = 15;
constexpr int LabelDx = 21;
constexpr int LabelDy = 5;

// Our own 5 x 7 hexadecimal digits, one bit per pixel, top row first; drawn
// from bits so the labels look the same on every machine, whatever its fonts.
constexpr int GlyphWidth = 5;
constexpr int GlyphHeight = 7;
constexpr int GlyphPitch = 6;
constexpr std::array<std::array<quint8, GlyphHeight>, 16> HexGlyphs{{
    {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}, // 0
    {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}, // 1
    {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}, // 2
    {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}, // 3
    {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}, // 4
    {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}, // 5
    {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}, // 6
    {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}, // 7
    {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}, // 8
    {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}, // 9
    {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}, // A
    {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110}, // B
    {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}, // C
    {0b11110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b11110}, // D
    {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111}, // E
    {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}, // F
}};

void FillRect(QImage& image, int x, int y, int width, int height, QRgb colour)
{
    for (int row = y; row < y + height; ++row) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int col = x; col < x + width; ++col)
            line[col] = colour;
    }
}

void DrawHexLabel(QImage& image, int x, int y, int rgb)
{
    for (int digit = 0; digit < 6; ++digit) {
        const int nibble = (rgb >> (20 - 4 * digit)) & 0xF;
        const auto& glyph = HexGlyphs[nibble];
        const int left = x + digit * GlyphPitch;
        for (int row = 0; row < GlyphHeight; ++row)
            for (int col = 0; col < GlyphWidth; ++col)
                if (glyph[row] & (1 << (GlyphWidth - 1 - col)))
                    image.setPixel(left + col, y + row, Black);
    }
}

// A swatch is a black 18 x 18 square around the colour; its code stands to its right.
void DrawSwatch(QImage& image, int x, int y, int rgb)
{
    FillRect(image, x, y, SwatchSize, SwatchSize, Black);
    FillRect(image, x + 1, y + 1, SwatchSize - 2, SwatchSize - 2, QRgb(0xFF000000u | unsigned(rgb)));
    DrawHexLabel(image, x + LabelDx, y + LabelDy, rgb);
}

int Grey(int v) { return (v << 16) | (v << 8) | v; }

void DrawFrame(QImage& image)
{
    FillRect(image, FrameLeft, 0, 1, ChartHeight, Blue);
    FillRect(image, FrameRight, 0, 1, ChartHeight, Blue);
    FillRect(image, FrameLeft, 0, FrameRight - FrameLeft + 1, 1, Blue);
    FillRect(image, FrameLeft, ChartHeight - 1, FrameRight - FrameLeft + 1, 1, Blue);
}

void DrawCentralBlock(QImage& image)
{
    for (int r = 0; r < 36; ++r)
        for (int c = 0; c < 6; ++c) {
            const int rgb = (Levels[r / 6] << 16) | (Levels[c] << 8) | Levels[r % 6];
            DrawSwatch(image, BlockLeft + ColumnPitch * c, RowTop + RowPitch * r, rgb);
        }
}

void DrawSideColumns(QImage& image)
{
    for (int i = 0; i < SideRampLength; ++i) {
        const int y = RowTop + RowPitch * (FirstSideRow + i);
        const int yLower = y + RowPitch * SideRampLength;
        const int step = 0x11 * i;
        DrawSwatch(image, LeftColumnX, y, Grey(0xEE - step));
        DrawSwatch(image, LeftColumnX, yLower, (0xFF - step) << 16);
        DrawSwatch(image, RightColumnX, y, (0xFF - step) << 8);
        DrawSwatch(image, RightColumnX, yLower, 0xFF - step);
    }
}

// The arrow points from the caption at the first rows of the block.
void DrawArrow(QImage& image)
{
    constexpr int tipX = 418, midY = 6, headEnd = 425, shaftEnd = 447;
    for (int x = tipX; x <= headEnd; ++x) {
        const int half = ((x - tipX) * 5 + 3) / 7;
        FillRect(image, x, midY - half, 1, 2 * half + 1, Blue);
    }
    FillRect(image, headEnd + 1, midY - 1, shaftEnd - headEnd, 3, Blue);
}

void DrawCaption(QImage& image)
{
    const QRect box(419, 12, 56, 42);
    const QStringList lines{QStringLiteral("NON-"), QStringLiteral("DITHERING"),
                            QStringLiteral("COLORS")};
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setItalic(true);
    // The widest line must fit the space beside the block, whatever font the machine has.
    int pixelSize = 13;
    for (; pixelSize > 6; --pixelSize) {
        font.setPixelSize(pixelSize);
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(lines[1]) + 2 <= box.width() && metrics.height() * 3 <= box.height())
            break;
    }
    font.setPixelSize(pixelSize);
    QPainter painter(&image);
    painter.setClipRect(box);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 255));
    const int lineHeight = box.height() / 3;
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(box.left(), box.top() + i * lineHeight, box.width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
}

// Our emblem: a wheel of the six pure hues around a white hub.
void DrawEmblem(QImage& image, int x, int y)
{
    static const std::array<QColor, 6> hues{QColor(255, 0, 0),   QColor(255, 255, 0), QColor(0, 255, 0),
                                            QColor(0, 255, 255), QColor(0, 0, 255),   QColor(255, 0, 255)};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(QRect(x, y, 40, 40));
    const QRectF wheel(x + 1, y + 1, 38, 38);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        painter.setBrush(hues[i]);
        painter.drawPie(wheel, (90 - 60 * i) * 16, -60 * 16);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.drawEllipse(wheel);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(x + 20, y + 20), 8, 8);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(x + 20, y + 20), 2.5, 2.5);
}

} // namespace

QImage DrawChartPicture()
{
    QImage image(ChartWidth, ChartHeight, QImage::Format_RGB32);
    image.fill(White);
    DrawFrame(image);
    DrawCentralBlock(image);
    DrawSideColumns(image);
    DrawArrow(image);
    DrawCaption(image);
    DrawEmblem(image, 12, 11);
    DrawEmblem(image, 12, 672);
    DrawEmblem(image, 421, 672);
    return image;
}

} // namespace chartviewer
