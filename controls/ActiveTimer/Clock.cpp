/*
 * Hands out one shared system clock, created on first use.
 */
#include "Clock.h"

#include "SystemClock.h"

Clock::~Clock() = default;

Clock *Clock::system()
{
    static SystemClock clock;
    return &clock;
}
