#pragma once

#include <QtCore/qglobal.h>

// Symbols of the shared library morvane that the wizard uses.
#if defined(MORVANE_LIBRARY)
#define MORVANE_EXPORT Q_DECL_EXPORT
#else
#define MORVANE_EXPORT Q_DECL_IMPORT
#endif
