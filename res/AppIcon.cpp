/*
 * Builds the program's icon by painting one drawing, laid out on a 32-unit grid and scaled, into
 * transparent square pixmaps of 16, 32, 48 and 64 pixels, and adding each to one QIcon.
 */
#include "res/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace res {

namespace {

// A rounded blue card with a white arrow pointing down into a tray: "update the card".
QPixmap DrawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The coordinates below are on a 32 × 32 grid. At size 48 the scale is 1.5, so the card, 28
    // units wide from 2, spans 42 pixels starting at pixel 3.
    painter.scale(size / 32.0, size / 32.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x5f, 0xa8));
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 5, 5);

    QPainterPath arrow;
    arrow.moveTo(13, 6);
    arrow.lineTo(19, 6);
    arrow.lineTo(19, 15);
    arrow.lineTo(24, 15);
    arrow.lineTo(16, 23);
    arrow.lineTo(8, 15);
    arrow.lineTo(13, 15);
    arrow.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(arrow);
    // The tray bar sits under the arrow tip (y 23), from 25 to 27.5, and reaches one unit past the
    // arrow's 8–24 width on each side.
    painter.drawRect(QRectF(7, 25, 18, 2.5));
    return pixmap;
}

} // namespace

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(DrawIcon(size));
    return icon;
}

} // namespace res
