#pragma once

#include "PelliconExport.h"

#include <QtGlobal>

class QObject;

/**
 * Small stable numbers that stand for windows wherever a window handle is asked for.
 *
 * A window gets its number on first request and keeps it while it lives; numbers are never
 * given out twice. When a window is destroyed, every platform timer set on its number stops.
 */
class PELLICON_EXPORT WindowHandles
{
public:
    static qint32 handleOf(QObject *window);
    /** The window behind a number, or nullptr once it is gone (or was never given out). */
    static QObject *window(qint32 handle);
};
