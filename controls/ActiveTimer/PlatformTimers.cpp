/*
 * Keeps a registry of timers under the key of owner, window and ID, so that equal IDs of different
 * owners do not clash. Normally a QTimer drives each entry and its timeout goes through fire,
 * which looks the entry up and runs its callback; in manual mode entries are set without a QTimer
 * and wait for fire to be called. Removed entries pass through stop, which returns their QTimer to
 * a spare list for setTimer to reuse. Nothing is locked and a QTimer must be started and stopped
 * on its own thread, so calls belong on one thread.
 */
#include "PlatformTimers.h"

#include <QTimer>

#include <limits>

PlatformTimers &PlatformTimers::instance()
{
    // Never destroyed: timers may still be registered when the program ends.
    static PlatformTimers *timers = new PlatformTimers;
    return *timers;
}

PlatformTimers::PlatformTimers() = default;

PlatformTimers::~PlatformTimers() = default;

bool PlatformTimers::setTimer(const void *owner, qint32 hWnd, qint32 id, qint64 intervalMs, Callback callback)
{
    // Checked before the map is touched, so a refused call adds no entry and leaves a timer
    // already set under this key running.
    if (m_refuse || !callback || intervalMs < 0 || intervalMs > std::numeric_limits<qint32>::max())
        return false;

    const Key key { owner, hWnd, id };
    // A key already present is reused: its interval and callback are replaced and its QTimer,
    // still connected, is started afresh below.
    Entry &entry = m_timers[key];
    entry.intervalMs = intervalMs;
    entry.callback = std::move(callback);
    if (m_manual) {
        stop(entry);
        return true;
    }
    if (!entry.timer) {
        entry.timer = m_spare.isEmpty() ? new QTimer : m_spare.takeLast();
        // The key is captured rather than the entry, so a timeout runs the callback registered at
        // that moment.
        QObject::connect(entry.timer, &QTimer::timeout,
            [this, key]() { fire(std::get<0>(key), std::get<1>(key), std::get<2>(key)); });
    }
    entry.timer->start(static_cast<int>(intervalMs));
    return true;
}

bool PlatformTimers::killTimer(const void *owner, qint32 hWnd, qint32 id)
{
    const auto found = m_timers.find(Key { owner, hWnd, id });
    if (found == m_timers.end())
        return false;
    // stop must come before the erase, as the entry holds the pointer through which the QTimer
    // reaches the spare list.
    stop(found->second);
    m_timers.erase(found);
    return true;
}

void PlatformTimers::killOwner(const void *owner)
{
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (std::get<0>(it->first) == owner) {
            stop(it->second);
            // erase returns the following element, so the iterator is stepped on only when nothing
            // was removed.
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
}

// Removes the window's timers for all owners without telling them; an ActiveTimer keeps its own
// table entries.
void PlatformTimers::killWindow(qint32 hWnd)
{
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (std::get<1>(it->first) == hWnd) {
            stop(it->second);
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
}

bool PlatformTimers::isSet(const void *owner, qint32 hWnd, qint32 id) const
{
    return m_timers.find(Key { owner, hWnd, id }) != m_timers.end();
}

qint64 PlatformTimers::interval(const void *owner, qint32 hWnd, qint32 id) const
{
    const auto found = m_timers.find(Key { owner, hWnd, id });
    // -1 stands for a timer that is not set, since 0 is a valid interval.
    return found == m_timers.end() ? -1 : found->second.intervalMs;
}

int PlatformTimers::count() const
{
    return static_cast<int>(m_timers.size());
}

QList<std::pair<qint32, qint32>> PlatformTimers::timersOf(const void *owner) const
{
    QList<std::pair<qint32, qint32>> keys;
    for (const auto &[key, entry] : m_timers) {
        if (std::get<0>(key) == owner)
            keys.append({ std::get<1>(key), std::get<2>(key) });
    }
    return keys;
}

void PlatformTimers::setManual(bool manual)
{
    // Affects later setTimer calls only: a QTimer already running goes on, and an entry set in
    // manual mode is not started by switching back.
    m_manual = manual;
}

bool PlatformTimers::isManual() const
{
    return m_manual;
}

bool PlatformTimers::fire(const void *owner, qint32 hWnd, qint32 id)
{
    const auto found = m_timers.find(Key { owner, hWnd, id });
    if (found == m_timers.end())
        return false;
    // The callback may kill or replace this very timer.
    const Callback callback = found->second.callback;
    callback(hWnd, id);
    return true;
}

void PlatformTimers::setRefuseNewTimers(bool refuse)
{
    m_refuse = refuse;
}

void PlatformTimers::stop(Entry &entry)
{
    if (!entry.timer)
        return;
    entry.timer->stop();
    // A spare QTimer must lose its old connection, or it would also fire the former key once
    // reused.
    QObject::disconnect(entry.timer, &QTimer::timeout, nullptr, nullptr);
    constexpr qsizetype spareLimit = 16;
    if (m_spare.size() < spareLimit)
        m_spare.append(entry.timer);
    else
        entry.timer->deleteLater();
    // Without this the entry would still point to a QTimer that may next serve another key.
    entry.timer = nullptr;
}
