#pragma once

#include <QtCore/qglobal.h>

// Symbols of the shared library daskrel that its callers (the main program, the update engine) use.
#if defined(DASKREL_LIBRARY)
#define DASKREL_EXPORT Q_DECL_EXPORT
#else
#define DASKREL_EXPORT Q_DECL_IMPORT
#endif
