/*
 * Draws both icons in code on a 64 by 64 pixmap; the update icon is the program picture with an
 * arrow painted over it.
 */
#include "ProgramPicture.h"

#include <QPainter>
#include <QPolygon>

QPixmap programPicture()
{
    QPixmap picture(64, 64);
    // A new pixmap's content is undefined until it is filled.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 2));
    painter.drawLine(8, 52, 56, 52);
    // Each left edge places one machine: 24 gives a box from x 24 to 40 with its cable at x 32.
    for (const int left : {4, 24, 44}) {
        painter.drawLine(left + 8, 40, left + 8, 52);
        painter.setBrush(QColor(0, 90, 170));
        painter.drawRect(left, 22, 16, 18);
        painter.setBrush(QColor(200, 225, 250));
        painter.drawRect(left + 3, 25, 10, 8);
    }
    return picture;
}

QPixmap updatePicture()
{
    QPixmap picture = programPicture();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 90, 20), 1));
    painter.setBrush(QColor(40, 160, 40));
    // The tip at (32, 21) ends just above the middle box, whose top is at y 22.
    const QPolygon arrow({ QPoint(27, 1), QPoint(37, 1), QPoint(37, 10), QPoint(44, 10), QPoint(32, 21),
                           QPoint(20, 10), QPoint(27, 10) });
    painter.drawPolygon(arrow);
    return picture;
}
