/*
 * Holds a moment that changes only through setNow and advance, and reports it in local time.
 */
#include "ManualClock.h"

ManualClock::ManualClock(const QDateTime &now)
    : m_now(now)
{
}

QDateTime ManualClock::now() const
{
    return m_now.toLocalTime();
}

void ManualClock::setNow(const QDateTime &now)
{
    m_now = now;
}

void ManualClock::advance(qint64 milliseconds)
{
    m_now = m_now.addMSecs(milliseconds);
}
