/*
 * Marks symbols as exported while the library is built, imported elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(PELLICON_LIBRARY)
#define PELLICON_EXPORT Q_DECL_EXPORT
#else
#define PELLICON_EXPORT Q_DECL_IMPORT
#endif
