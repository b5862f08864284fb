#include "SystemClock.h"

QDateTime SystemClock::now() const
{
    // In UTC: local time would look the time zone up again on every reading.
    return QDateTime::currentDateTimeUtc();
}
