/*
 * Paints a small picture on a transparent ground: a base line carrying three boxes on stems,
 * placed by absolute pixel offsets.
 */
#include "ProgramPicture.h"

#include <QPainter>

QPixmap programPicture()
{
    QPixmap picture(64, 64);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 2));
    painter.drawLine(8, 52, 56, 52);
    // The last box spans 44 to 60, so it stays inside the 64 pixels.
    for (const int left : {4, 24, 44}) {
        painter.drawLine(left + 8, 40, left + 8, 52);
        painter.setBrush(QColor(0, 90, 170));
        painter.drawRect(left, 22, 16, 18);
        painter.setBrush(QColor(200, 225, 250));
        painter.drawRect(left + 3, 25, 10, 8);
    }
    return picture;
}
