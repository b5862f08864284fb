/*
 * Paints a progress bar whose only drawing state is the last percentage: setValue() stores it and
 * repaints at once, and paintEvent() reads it, with -2 standing for an empty bar.
 */
#include "StatusPicture.h"

#include <LegacyRuntime.h>

#include <QApplication>
#include <QPainter>

StatusPicture::StatusPicture(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("picStatus"));
    setMinimumHeight(22);
    m_lastPercent = -2;
}

qint64 StatusPicture::percentOf(qint64 current, qint64 maximum)
{
    // 50 of 200 gives 25; 300 of 200 is capped at 100.
    const qint64 percent = maximum == 0 ? current : Legacy::roundToInteger(double(current) * 100.0 / double(maximum));
    return qMin<qint64>(percent, 100);
}

bool StatusPicture::setValue(qint64 current)
{
    // Forgetting a drawn 0 makes a second 0 differ from the stored value, so it is painted again.
    if (m_lastPercent == 0)
        m_lastPercent = -2;
    const qint64 percent = percentOf(current, m_maxValue);
    if (percent == m_lastPercent)
        return false;
    m_lastPercent = percent < 0 ? -2 : percent;
    repaint();
    // The window stays live during a download.
    QApplication::processEvents();
    return true;
}

void StatusPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_lastPercent < 0) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    painter.fillRect(rect(), Qt::white);
    const QString text = QString::number(m_lastPercent) + QStringLiteral(" %");
    const QRect bar(0, 0, qRound(width() / 100.0 * double(m_lastPercent)), height());
    painter.setPen(Qt::black);
    painter.drawText(rect(), Qt::AlignCenter, text);
    painter.fillRect(bar, QColor(0, 0, 255));
    // The same text is drawn again in yellow, clipped to the bar, so digits crossing its edge show
    // both colours.
    painter.setClipRect(bar);
    painter.setPen(QColor(255, 255, 0));
    painter.drawText(rect(), Qt::AlignCenter, text);
}
