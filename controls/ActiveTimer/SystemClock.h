#pragma once

#include "Clock.h"

/** The real clock of the machine. */
class PELLICON_EXPORT SystemClock : public Clock
{
public:
    QDateTime now() const override;
};
