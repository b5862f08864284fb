#pragma once

#include "PelliconExport.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

class Clock;

/**
 * Timer control: named repeating timers, dated one-shot events and stopwatch counters.
 *
 * A form creates one with itself as parent and drives it through the methods below, always
 * naming the window (see WindowHandles) its timers and events are set on. Timer IDs are above
 * 1000000000 and event IDs below it. The control never lets an error reach its host: outcomes
 * are reported by results and by the signals.
 *
 * Within one instance an ID still held in a table is never handed out again, and a timer or
 * event calls back only the instance that set it.
 */
class PELLICON_EXPORT ActiveTimer : public QObject
{
    Q_OBJECT

public:
    /** Timer IDs lie above this value, event IDs below it. */
    static constexpr qint32 TimerIdOffset = 1000000000;

    explicit ActiveTimer(QObject *parent = nullptr);
    ~ActiveTimer() override;

    /**
     * Schedules a one-shot event. Returns 0 when scheduled, -1 when StartTime is invalid,
     * EventName is empty or the timer cannot be set, -2 when the event ID would not stay below
     * 1000000000. A StartTime in the past is moved to one second from now and written back.
     */
    qint32 AddEvent(qint32 hWnd, const QString &EventName, QDateTime &StartTime);
    bool DeleteEventByName(qint32 hWnd, const QString &EventName);
    bool DeleteEventByID(qint32 hWnd, qint32 EventID);
    bool EndTimerByName(qint32 hWnd, const QString &TimerName);
    bool EndTimerByID(qint32 hWnd, qint32 TimerID);
    /** Starts a repeating timer; returns its ID, or -1 when TimerName is empty or the timer cannot be set. */
    qint32 StartTimer(qint32 hWnd, const QString &TimerName, qint32 Interval);
    void DeleteAllEvents(qint32 hWnd);
    void EndAllTimers(qint32 hWnd);
    bool EndCounter(const QString &CounterName);
    bool StartCounter(const QString &CounterName);

    /** The control's own window handle. */
    qint32 hWnd() const;

    /** The clock used for IDs, event times and counters; nullptr means the system clock. Not owned. */
    void setClock(Clock *clock);
    Clock *clock() const;

signals:
    void OnTimer(const QString &TimerName, qint32 TimerID);
    void OnEvent(const QString &EventName, qint32 EventID);
    void CounterEnd(const QString &CounterName, qint32 Milliseconds);

private:
    struct TimerEntry
    {
        QString Name;
        qint32 Interval = 0;
        qint32 ID = 0;
    };
    struct EventEntry
    {
        QString Name;
        QDateTime StartTime;
        qint32 ID = 0;
    };
    struct CounterEntry
    {
        QString Name;
        QString Start;
        qint32 Milliseconds = 0;
    };

    qint32 CreateTimer(qint32 hWnd, qint32 id, qint64 interval);
    qint64 NewTimerID();
    qint32 LookupTimerByName(const QString &name, bool remove);
    QString LookupTimerByID(qint32 id, bool remove);
    qint32 LookupEventByName(const QString &name, bool remove);
    QString LookupEventByID(qint32 id, bool remove);
    void TimerProc(qint32 hWnd, qint32 id);
    void TimerEvent_OnRaiseTimer(qint32 hWnd, qint32 idTimer);
    void TimerEvent_OnRaiseEvent(qint32 hWnd, qint32 idEvent);

    // The live timers and events; an ended one leaves its table, so that looking up the live ones does not
    // grow with every one ever set.
    // The live timers and events: an ended one leaves its table, so looking up the live ones does not grow
    // with every one ever set.
    QList<TimerEntry> m_timers;
    QList<EventEntry> m_events;
    QList<CounterEntry> m_counters;
    qint32 m_idCounter = 0;
    qint32 m_counterCount = 0;
    qint32 m_lastTimerId = 0;
    Clock *m_clock = nullptr;
};
