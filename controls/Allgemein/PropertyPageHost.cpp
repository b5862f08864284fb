/*
 * Anchors the interface's virtual destructor in one source file.
 */
#include "PropertyPageHost.h"

PropertyPageHost::~PropertyPageHost() = default;
