#include "ui/Artwork.h"

#include "ui/AccessibleRoles.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>

namespace ui {

namespace {

const QColor Outline(110, 30, 0);
const QColor Yellow(255, 214, 0);
const QColor Red(220, 0, 0);
const QColor Rim(250, 250, 250);

// A transparent picture of width x height device-independent pixels at this
// density, with a painter that draws in those pixels.
QImage Blank(int width, int height, qreal ratio)
{
    QImage image(qCeil(width * ratio), qCeil(height * ratio), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    return image;
}

// Puts a one-pixel light rim around the picture's shape, under it, so a dark
// outline still shows the shape on a dark ground.
QImage WithRim(const QImage& picture)
{
    const int reach = qMax(1, qRound(picture.devicePixelRatio()));
    QImage shape(picture.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (std::abs(dx) + std::abs(dy) <= reach + reach / 2)
                    p.drawImage(dx, dy, picture);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(shape.rect(), Rim);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(0, 0, picture);
    }
    shape.setDevicePixelRatio(picture.devicePixelRatio());
    return shape;
}

QIcon SizedIcon(const std::function<void(QPainter&)>& draw)
{
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        QImage image = Blank(16, 16, ratio);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            draw(p);
        }
        QPixmap pm = QPixmap::fromImage(WithRim(image));
        pm.setDevicePixelRatio(1.0); // an icon is picked by its pixel size
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

QPixmap FlyingFigure(qreal devicePixelRatio)
{
    QImage image = Blank(FlyingFigureWidth, FlyingFigureHeight, qMax<qreal>(1.0, devicePixelRatio));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Outline, 1));

    // The cape streams back from the shoulders, in two folds.
    QPainterPath cape;
    cape.moveTo(23, 12);
    cape.cubicTo(16, 5, 8, 4, 1, 5);
    cape.lineTo(6, 10);
    cape.lineTo(2, 14);
    cape.cubicTo(9, 16, 15, 17, 21, 16);
    cape.closeSubpath();
    p.setBrush(Red);
    p.drawPath(cape);

    // Legs together, stretched out behind.
    p.setBrush(Yellow);
    p.drawRoundedRect(QRectF(4, 17, 12, 4), 2, 2);
    // Body, level in flight.
    p.drawRoundedRect(QRectF(13, 14, 14, 7), 3, 3);
    // The leading arm points the way.
    QPainterPath arm;
    arm.moveTo(25, 15);
    arm.lineTo(34, 11);
    arm.lineTo(35, 13.5);
    arm.lineTo(26, 18);
    arm.closeSubpath();
    p.drawPath(arm);
    // Head with a red cap.
    p.drawEllipse(QRectF(26, 9, 7, 7));
    p.setBrush(Red);
    p.drawChord(QRectF(26, 9, 7, 7), 30 * 16, 150 * 16);
    // Belt.
    p.setPen(QPen(Red, 1.5));
    p.drawLine(QPointF(17, 14.5), QPointF(17, 20.5));

    // Speed lines behind the figure.
    p.setPen(QPen(QColor(230, 120, 0), 1));
    p.drawLine(QPointF(1, 22), QPointF(8, 22));
    p.drawLine(QPointF(3, 25), QPointF(12, 25));
    p.end();
    return QPixmap::fromImage(image);
}

QLabel* NewFlyingFigureLabel(QWidget* parent, const QString& objectName)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setPixmap(FlyingFigure(parent ? parent->devicePixelRatioF() : qApp->devicePixelRatio()));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAccessibleName(QStringLiteral("Flying figure"));
    SetDecorative(label);
    return label;
}

QIcon EditorIcon()
{
    // Drawn once for the program's life: a window system keeps what it was
    // given for an icon it has not seen before, so an icon drawn anew for
    // every dialog made a long session grow by kilobytes a dialog.
    static const QIcon* icon = new QIcon(SizedIcon([](QPainter& p) {
        // A page with a folded corner and lines of text.
        QPainterPath page;
        page.moveTo(2.5, 1.5);
        page.lineTo(9.5, 1.5);
        page.lineTo(12.5, 4.5);
        page.lineTo(12.5, 14.5);
        page.lineTo(2.5, 14.5);
        page.closeSubpath();
        p.setPen(QPen(QColor(70, 70, 70), 1));
        p.setBrush(Qt::white);
        p.drawPath(page);
        p.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 4.5));
        p.drawLine(QPointF(9.5, 4.5), QPointF(12.5, 4.5));
        p.setPen(QPen(QColor(120, 120, 160), 1));
        for (int y = 6; y <= 12; y += 2)
            p.drawLine(QPointF(4, y + 0.5), QPointF(10, y + 0.5));
        // A pencil across it.
        p.setPen(QPen(Outline, 1));
        p.setBrush(Yellow);
        QPainterPath pencil;
        pencil.moveTo(14.5, 5.5);
        pencil.lineTo(15.5, 6.5);
        pencil.lineTo(8.5, 13.5);
        pencil.lineTo(6.5, 14.5);
        pencil.lineTo(7.5, 12.5);
        pencil.closeSubpath();
        p.drawPath(pencil);
        p.setPen(Qt::NoPen);
        p.setBrush(Red);
        p.drawEllipse(QPointF(6.9, 14.1), 1.0, 1.0);
    }));
    return *icon;
}

QIcon SearchIcon()
{
    static const QIcon* icon = new QIcon(SizedIcon([](QPainter& p) {
        // Handle first, so the rim covers its end.
        p.setPen(QPen(QColor(120, 60, 10), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 10), QPointF(14, 14));
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.setBrush(QColor(190, 225, 255));
        p.drawEllipse(QPointF(6.5, 6.5), 4.8, 4.8);
        p.setPen(QPen(Qt::white, 1.2));
        p.drawArc(QRectF(3.5, 3.5, 6, 6), 100 * 16, 70 * 16);
    }));
    return *icon;
}

} // namespace ui
