/*
 * Holds the one shared set of hooks, created on first use.
 */
#include "CommandSeams.h"

CommandSeams &CommandSeams::instance()
{
    static CommandSeams s_seams;
    return s_seams;
}
