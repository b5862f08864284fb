#pragma once

#include "MorvaneExport.h"

#include <QString>

/**
 * The engine's unscrambling of the main program's settings, through the program's one scrambler:
 * Text is read in pieces as long as the key number has digits (a shorter last piece is dropped) and
 * gives the same clear text as the main program's unscrambling. An empty Key returns Text unchanged.
 * A text the scrambler did not make gives "" and *ok = false.
 */
MORVANE_EXPORT QString DecodeString(const QString &Text, const QString &Key, bool *ok = nullptr);
