#pragma once

#include <QWidget>

/**
 * The wizard's progress bar: a white field with the percentage centred and a blue bar from the left;
 * the digits under the bar turn yellow. A negative percentage clears it to the window's colour.
 */
class StatusPicture : public QWidget
{
    Q_OBJECT

public:
    explicit StatusPicture(QWidget *parent = nullptr);

    /** The percentage of current out of maximum as the bar shows it: rounded half to even, at most 100;
     *  current itself when maximum is 0. */
    static qint64 percentOf(qint64 current, qint64 maximum);

    void setMaxValue(qint64 value) { m_maxValue = value; }
    /** Draws the bar for current out of the maximum; a percentage drawn already draws nothing
     *  (0 % is always drawn again). Returns true when it drew. */
    bool setValue(qint64 current);
    qint64 lastPercent() const { return m_lastPercent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_maxValue = 0;
    qint64 m_lastPercent = 0;
};
