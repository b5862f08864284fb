#pragma once

#include "PelliconExport.h"

#include <QDateTime>

/** Source of the current time for the timer control; tests put a hand-set clock in its place. */
class PELLICON_EXPORT Clock
{
public:
    virtual ~Clock();

    /** The current date and time, to the millisecond, in any time zone (the system's clock gives UTC). */
    virtual QDateTime now() const = 0;

    /** The clock of the system, shared by everyone who has no other. */
    static Clock *system();
};
