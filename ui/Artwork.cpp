#include "Artwork.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace ui {

namespace {

const QColor Outline(110, 30, 0);
const QColor Yellow(255, 214, 0);
const QColor Red(220, 0, 0);

QPixmap Blank(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    return pm;
}

} // namespace

QPixmap FlyingFigure()
{
    QPixmap pm = Blank(FlyingFigureWidth, FlyingFigureHeight);
    QPainter p(&pm);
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
    return pm;
}

QLabel* NewFlyingFigureLabel(QWidget* parent, const QString& objectName)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setPixmap(FlyingFigure());
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAccessibleName(QStringLiteral("Flying figure"));
    return label;
}

QIcon EditorIcon()
{
    QPixmap pm = Blank(16, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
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
    return QIcon(pm);
}

QIcon SearchIcon()
{
    QPixmap pm = Blank(16, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Handle first, so the rim covers its end.
    p.setPen(QPen(QColor(120, 60, 10), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(190, 225, 255));
    p.drawEllipse(QPointF(6.5, 6.5), 4.8, 4.8);
    p.setPen(QPen(Qt::white, 1.2));
    p.drawArc(QRectF(3.5, 3.5, 6, 6), 100 * 16, 70 * 16);
    return QIcon(pm);
}

} // namespace ui
