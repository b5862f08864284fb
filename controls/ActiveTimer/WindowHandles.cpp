/*
 * Hands out numbers for windows from a counter and keeps two maps in step, one from window to
 * number and one back. Both entries go when the window's destroyed signal fires, together with its
 * platform timers. Numbers start at 1, which leaves 0 for a null window.
 */
#include "WindowHandles.h"

#include "PlatformTimers.h"

#include <QHash>
#include <QObject>

namespace {

struct HandleTable
{
    QHash<const QObject *, qint32> byWindow;
    QHash<qint32, QObject *> byHandle;
    qint32 next = 1;
};

HandleTable &table()
{
    static HandleTable handles;
    return handles;
}

} // namespace

qint32 WindowHandles::handleOf(QObject *window)
{
    if (!window)
        return 0;
    HandleTable &handles = table();
    const auto found = handles.byWindow.constFind(window);
    if (found != handles.byWindow.constEnd())
        return found.value();

    const qint32 handle = handles.next++;
    handles.byWindow.insert(window, handle);
    handles.byHandle.insert(handle, window);
    // Dropping the pointer here keeps a later object at the same address from inheriting the old
    // number.
    QObject::connect(window, &QObject::destroyed, [window, handle]() {
        HandleTable &t = table();
        t.byWindow.remove(window);
        t.byHandle.remove(handle);
        // Timers set on a window end with it.
        PlatformTimers::instance().killWindow(handle);
    });
    return handle;
}

QObject *WindowHandles::window(qint32 handle)
{
    return table().byHandle.value(handle, nullptr);
}
