#pragma once

#include "Clock.h"

/** A clock that stands still until it is set or moved on by hand. */
class PELLICON_EXPORT ManualClock : public Clock
{
public:
    explicit ManualClock(const QDateTime &now = QDateTime::currentDateTime());

    QDateTime now() const override;
    void setNow(const QDateTime &now);
    void advance(qint64 milliseconds);

private:
    QDateTime m_now;
};
