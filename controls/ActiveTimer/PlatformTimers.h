#pragma once

#include "PelliconExport.h"

#include <QList>
#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <tuple>

class QTimer;

/**
 * The window timers of the program: repeating timers keyed by owner, window handle and ID.
 *
 * Setting a timer under a key that is already running replaces its interval and callback, as
 * window timers do. Each owner has its own keys, so two timer controls on one window never
 * touch each other's timers even when they hand out equal IDs. A timer keeps calling back
 * until it is killed.
 *
 * In manual mode no real timer runs: the registry only records what is set, and tests fire
 * the callbacks themselves.
 */
class PELLICON_EXPORT PlatformTimers
{
public:
    using Callback = std::function<void(qint32 hWnd, qint32 id)>;

    static PlatformTimers &instance();

    /** Starts (or restarts) a timer; false when it cannot be set. */
    bool setTimer(const void *owner, qint32 hWnd, qint32 id, qint64 intervalMs, Callback callback);
    /** Stops a timer; false when no timer of that key runs. */
    bool killTimer(const void *owner, qint32 hWnd, qint32 id);
    /** Stops every timer of an owner. */
    void killOwner(const void *owner);
    /** Stops every timer set on a window handle. */
    void killWindow(qint32 hWnd);

    bool isSet(const void *owner, qint32 hWnd, qint32 id) const;
    /** The interval of a running timer in ms, -1 when none runs under that key. */
    qint64 interval(const void *owner, qint32 hWnd, qint32 id) const;
    int count() const;
    /** The window handles and IDs of an owner's running timers. */
    QList<std::pair<qint32, qint32>> timersOf(const void *owner) const;

    // For tests: drive timers by hand and refuse new timers.
    void setManual(bool manual);
    bool isManual() const;
    /** Calls the timer's callback as if it had elapsed; false when no timer runs under that key. */
    bool fire(const void *owner, qint32 hWnd, qint32 id);
    void setRefuseNewTimers(bool refuse);

private:
    PlatformTimers();
    ~PlatformTimers();

    using Key = std::tuple<const void *, qint32, qint32>;
    struct Entry
    {
        qint64 intervalMs = 0;
        Callback callback;
        QTimer *timer = nullptr;
    };

    void stop(Entry &entry);

    std::map<Key, Entry> m_timers;
    /**
     * Stopped timers kept for the next ones. An event's timer is mostly stopped from inside its own
     * timeout, where it cannot be deleted at once, and a deletion put off until the event loop is back
     * stays queued through every event run of a long handler, each of which has to step over it.
     */
    QList<QTimer *> m_spare;
    bool m_manual = false;
    bool m_refuse = false;
};
