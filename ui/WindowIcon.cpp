/*
 * Paints one picture at several pixel sizes and gathers them in an icon, so small sizes are drawn
 * afresh rather than shrunk.
 */
#include "WindowIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kx72 {

namespace {

QPixmap DrawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a 32 by 32 grid; at size 48 each unit is 1.5 pixels.
    p.scale(size / 32.0, size / 32.0);

    // The tile.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 255));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);

    // The thermometer: a white tube and bulb, filled red to a reading.
    QPainterPath tube;
    tube.addRoundedRect(QRectF(13, 4, 6, 19), 3, 3);
    tube.addEllipse(QPointF(16, 24), 5, 5);
    p.setBrush(Qt::white);
    // Tube and bulb overlap from y 19 to 23. Merging them keeps the path's odd-even fill from
    // leaving a hole there.
    p.drawPath(tube.simplified());
    p.setBrush(QColor(220, 30, 30));
    p.drawRect(QRectF(15, 11, 2, 12));
    p.drawEllipse(QPointF(16, 24), 3.2, 3.2);

    // Scale marks.
    p.setPen(QPen(Qt::white, 1.2));
    for (int y = 7; y <= 19; y += 4) p.drawLine(QPointF(21, y), QPointF(24, y));
    return pixmap;
}

}  // namespace

QIcon MainWindowIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(DrawIcon(size));
    return icon;
}

}  // namespace kx72
