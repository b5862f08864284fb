#pragma once

#include <QtCore/qglobal.h>

// Symbols of the shared library fennot that the update engine and the wizard use.
#if defined(FENNOT_LIBRARY)
#define FENNOT_EXPORT Q_DECL_EXPORT
#else
#define FENNOT_EXPORT Q_DECL_IMPORT
#endif
