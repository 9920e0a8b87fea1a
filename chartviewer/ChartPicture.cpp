#include "chartviewer/ChartPicture.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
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

// The same digits as strokes through the centres of their pixels, for screens
// with pixels to spare: a stroke one chart pixel wide covers the same pixels
// where it runs straight, and its slants come out smooth instead of stepped.
// Each glyph is polylines of column-row points, separated by '|'.
constexpr std::array<const char*, 16> HexStrokes{{
    "10 30 41 45 36 16 05 01 10|14 32", // 0
    "11 20 26|16 36", // 1
    "01 10 30 41 42 06 46", // 2
    "00 40 22 44 45 36 16 05", // 3
    "36 30 03 04 44", // 4
    "40 00 02 32 43 45 36 16 05", // 5
    "30 20 02 05 16 36 45 44 33 03", // 6
    "00 40 41 14 16", // 7
    "13 02 01 10 30 41 42 33 13 04 05 16 36 45 44 33", // 8
    "43 13 02 01 10 30 41 44 26 16", // 9
    "06 01 10 30 41 46|03 43", // A
    "03 33 42 41 30 00 06 36 45 44 33", // B
    "41 30 10 01 05 16 36 45", // C
    "00 30 41 45 36 06 00", // D
    "40 00 06 46|03 33", // E
    "40 00 06|03 33", // F
}};

// A digit as a picture at the given scale: black on transparent.
QImage GlyphPicture(int digit, int scale)
{
    QImage picture(GlyphWidth * scale, GlyphHeight * scale, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    if (scale == 1) {
        const auto& rows = HexGlyphs[digit];
        for (int y = 0; y < GlyphHeight; ++y)
            for (int x = 0; x < GlyphWidth; ++x)
                if (rows[y] & (1 << (GlyphWidth - 1 - x)))
                    picture.setPixel(x, y, Black);
        return picture;
    }
    picture.setDevicePixelRatio(scale);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    QPainterPath path;
    for (const QString& line : QString::fromLatin1(HexStrokes[digit]).split(QLatin1Char('|'))) {
        const QStringList points = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 0; i < points.size(); ++i) {
            const QPointF at(points[i][0].digitValue() + 0.5, points[i][1].digitValue() + 0.5);
            if (i == 0)
                path.moveTo(at);
            else
                path.lineTo(at);
        }
    }
    p.drawPath(path);
    return picture;
}

// Draws in the chart's own pixels on a picture that may hold several device
// pixels for each of them.
class Canvas
{
public:
    explicit Canvas(QImage& image)
        : mPainter(&image)
        , mScale(qRound(image.devicePixelRatio()))
    {
        for (int i = 0; i < 16; ++i)
            mGlyphs[i] = GlyphPicture(i, mScale);
    }

    int Scale() const { return mScale; }
    QPainter& Painter() { return mPainter; }

    void Fill(int x, int y, int width, int height, QRgb colour)
    {
        mPainter.fillRect(QRect(x, y, width, height), QColor::fromRgb(colour));
    }

    void HexLabel(int x, int y, int rgb)
    {
        for (int digit = 0; digit < 6; ++digit) {
            const int nibble = (rgb >> (20 - 4 * digit)) & 0xF;
            mPainter.drawImage(QPoint(x + digit * GlyphPitch, y), mGlyphs[nibble]);
        }
    }

private:
    QPainter mPainter;
    int mScale;
    std::array<QImage, 16> mGlyphs;
};

// A swatch is a black 18 x 18 square around the colour; its code stands to its right.
void DrawSwatch(Canvas& canvas, int x, int y, int rgb)
{
    canvas.Fill(x, y, SwatchSize, SwatchSize, Black);
    canvas.Fill(x + 1, y + 1, SwatchSize - 2, SwatchSize - 2, QRgb(0xFF000000u | unsigned(rgb)));
    canvas.HexLabel(x + LabelDx, y + LabelDy, rgb);
}

int Grey(int v) { return (v << 16) | (v << 8) | v; }

void DrawFrame(Canvas& canvas)
{
    canvas.Fill(FrameLeft, 0, 1, ChartHeight, Blue);
    canvas.Fill(FrameRight, 0, 1, ChartHeight, Blue);
    canvas.Fill(FrameLeft, 0, FrameRight - FrameLeft + 1, 1, Blue);
    canvas.Fill(FrameLeft, ChartHeight - 1, FrameRight - FrameLeft + 1, 1, Blue);
}

void DrawCentralBlock(Canvas& canvas)
{
    for (int r = 0; r < 36; ++r)
        for (int c = 0; c < 6; ++c) {
            const int rgb = (Levels[r / 6] << 16) | (Levels[c] << 8) | Levels[r % 6];
            DrawSwatch(canvas, BlockLeft + ColumnPitch * c, RowTop + RowPitch * r, rgb);
        }
}

void DrawSideColumns(Canvas& canvas)
{
    for (int i = 0; i < SideRampLength; ++i) {
        const int y = RowTop + RowPitch * (FirstSideRow + i);
        const int yLower = y + RowPitch * SideRampLength;
        const int step = 0x11 * i;
        DrawSwatch(canvas, LeftColumnX, y, Grey(0xEE - step));
        DrawSwatch(canvas, LeftColumnX, yLower, (0xFF - step) << 16);
        DrawSwatch(canvas, RightColumnX, y, (0xFF - step) << 8);
        DrawSwatch(canvas, RightColumnX, yLower, 0xFF - step);
    }
}

// The arrow points from the caption at the first rows of the block.
void DrawArrow(Canvas& canvas)
{
    constexpr int tipX = 418, midY = 6, headEnd = 425, shaftEnd = 447;
    if (canvas.Scale() == 1) {
        for (int x = tipX; x <= headEnd; ++x) {
            const int half = ((x - tipX) * 5 + 3) / 7;
            canvas.Fill(x, midY - half, 1, 2 * half + 1, Blue);
        }
    } else {
        // With pixels to spare the head's sides are straight.
        QPainter& p = canvas.Painter();
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgb(Blue));
        const QPointF head[] = {{tipX, midY + 0.5}, {headEnd + 1.0, midY - 5.0}, {headEnd + 1.0, midY + 6.0}};
        p.drawPolygon(head, 3);
        p.restore();
    }
    canvas.Fill(headEnd + 1, midY - 1, shaftEnd - headEnd, 3, Blue);
}

void DrawCaption(Canvas& canvas)
{
    const QRect box(419, 12, 56, 42);
    const QStringList lines{QStringLiteral("NON-"), QStringLiteral("DITHERING"), QStringLiteral("COLORS")};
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
    QPainter& painter = canvas.Painter();
    painter.save();
    painter.setClipRect(box);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 255));
    const int lineHeight = box.height() / 3;
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(box.left(), box.top() + i * lineHeight, box.width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    painter.restore();
}

// Our emblem: a wheel of the six pure hues around a white hub.
void DrawEmblem(Canvas& canvas, int x, int y)
{
    static const std::array<QColor, 6> hues{QColor(255, 0, 0),   QColor(255, 255, 0), QColor(0, 255, 0),
                                            QColor(0, 255, 255), QColor(0, 0, 255),   QColor(255, 0, 255)};
    QPainter& painter = canvas.Painter();
    painter.save();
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
    painter.restore();
}

} // namespace

int ChartScale(qreal devicePixelRatio) { return qMax(1, qCeil(devicePixelRatio - 0.001)); }

QImage DrawChartPicture(qreal devicePixelRatio)
{
    const int scale = ChartScale(devicePixelRatio);
    QImage image(ChartWidth * scale, ChartHeight * scale, QImage::Format_RGB32);
    image.fill(White);
    image.setDevicePixelRatio(scale);
    Canvas canvas(image);
    DrawFrame(canvas);
    DrawCentralBlock(canvas);
    DrawSideColumns(canvas);
    DrawArrow(canvas);
    DrawCaption(canvas);
    DrawEmblem(canvas, EmblemTopLeft.x(), EmblemTopLeft.y());
    DrawEmblem(canvas, 12, 672);
    DrawEmblem(canvas, 421, 672);
    return image;
}

} // namespace chartviewer
