/*
 * Runs named repeating timers, dated one-shot events and stopwatch counters on top of
 * PlatformTimers. Starting a timer or event builds an unused ID from the date, a running number
 * and the window handle, sets a platform timer through CreateTimer and only then enters the name
 * in a table. A tick comes back through TimerProc, which tells timers from events by the ID's
 * range, finds the name and emits the signal. The table and the platform timer are separate
 * records: a tick whose ID has left the table emits nothing and removes its platform timer.
 * Counters use no platform timer, just two readings of the clock.
 */
#include "ActiveTimer.h"

#include "Clock.h"
#include "PlatformTimers.h"
#include "WindowHandles.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimeZone>

#include <limits>

namespace {

// A refused setTimer is tried this many times, with waiting events handled after each refusal,
// before CreateTimer gives up.
constexpr int CreateAttempts = 100;
constexpr qint64 Int32Max = std::numeric_limits<qint32>::max();

// Event times are kept to the whole second, as the hosts' dates have them.
QDateTime wholeSeconds(const QDateTime &dateTime)
{
    QDateTime result = dateTime;
    result.setTime(QTime(dateTime.time().hour(), dateTime.time().minute(), dateTime.time().second()));
    return result;
}

// The start of a counter as text: 5.6.2001 9:7:3 for 09:07:03 on 5 June 2001 (UTC).
QString counterText(const QDateTime &utc)
{
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(utc.date().day())
        .arg(utc.date().month())
        .arg(utc.date().year())
        .arg(utc.time().hour())
        .arg(utc.time().minute())
        .arg(utc.time().second());
}

/** The first entry of a table that matches, or -1. */
template <typename Entry, typename Match>
qsizetype slotOf(const QList<Entry> &table, Match match)
{
    // Entries are appended as they are set, so when several share a name the oldest one is found
    // first.
    for (qsizetype slot = 0; slot < table.size(); ++slot) {
        if (match(table.at(slot)))
            return slot;
    }
    return -1;
}

// Reads back what counterText wrote, so the two formats must change together. The parsed value
// starts out as local time; setTimeZone keeps the digits and only relabels them as UTC, where a
// conversion would shift them.
QDateTime fromCounterText(const QString &text)
{
    QDateTime result = QDateTime::fromString(text, QStringLiteral("d.M.yyyy H:m:s"));
    result.setTimeZone(QTimeZone::utc());
    return result;
}

} // namespace

ActiveTimer::ActiveTimer(QObject *parent)
    : QObject(parent)
{
}

ActiveTimer::~ActiveTimer()
{
    // The two calls below empty the tables but stop only what was set on the control's own window.
    const qint32 own = hWnd();
    DeleteAllEvents(own);
    EndAllTimers(own);
    // Whatever the host set on other windows ends with the control as well.
    PlatformTimers::instance().killOwner(this);
}

qint32 ActiveTimer::hWnd() const
{
    return WindowHandles::handleOf(const_cast<ActiveTimer *>(this));
}

void ActiveTimer::setClock(Clock *clock)
{
    // Only the pointer is kept, so the clock must live for as long as it is set here.
    m_clock = clock;
}

Clock *ActiveTimer::clock() const
{
    return m_clock ? m_clock : Clock::system();
}

qint32 ActiveTimer::AddEvent(qint32 hWnd, const QString &EventName, QDateTime &StartTime)
{
    if (!StartTime.isValid())
        return -1;
    if (EventName.isEmpty())
        return -1;

    qint64 id = 0;
    do {
        // The first event on 5 June 2001 for window handle 100 gets 2001 + 6 + 5 + 0 + 100 = 2112.
        // The sum is kept in 64 bits and its range is checked before the cast for the lookup.
        id = NewTimerID() + hWnd;
    } while (id < TimerIdOffset && !LookupEventByID(static_cast<qint32>(id), false).isEmpty());
    if (id >= TimerIdOffset)
        return -2;

    // Waiting events run before the clock is read, so the time they take does not falsify the
    // delay worked out below.
    QCoreApplication::processEvents();

    const QDateTime now = wholeSeconds(clock()->now());
    QDateTime start = wholeSeconds(StartTime);
    if (start < now) {
        start = now.addSecs(1);
        StartTime = start;
    }

    // Both times are cut to the second, so the delay is a multiple of 1000: 09:07:03.800 to
    // 09:07:10 gives 7000. A start in the current second gives 0, and one more than about 24.8
    // days ahead is refused by CreateTimer.
    const qint64 delay = now.secsTo(start) * 1000;
    const qint32 created = CreateTimer(hWnd, static_cast<qint32>(id), delay);

    if (created == -1)
        return -1;
    // No events are handled between setting the timer and this line, so the first tick already
    // finds its name.
    m_events.append(EventEntry { EventName, start, static_cast<qint32>(id) });
    return 0;
}

bool ActiveTimer::DeleteEventByName(qint32 hWnd, const QString &EventName)
{
    // The entry goes whichever window is named, and an unknown name yields ID 0. The result tells
    // only whether a timer was killed on hWnd; one set on another window runs on until its tick
    // finds no entry.
    const qint32 id = LookupEventByName(EventName, true);
    return PlatformTimers::instance().killTimer(this, hWnd, id);
}

bool ActiveTimer::DeleteEventByID(qint32 hWnd, qint32 EventID)
{
    const bool killed = PlatformTimers::instance().killTimer(this, hWnd, EventID);
    LookupEventByID(EventID, true);
    return killed;
}

bool ActiveTimer::EndTimerByName(qint32 hWnd, const QString &TimerName)
{
    const qint32 id = LookupTimerByName(TimerName, true);
    return PlatformTimers::instance().killTimer(this, hWnd, id);
}

bool ActiveTimer::EndTimerByID(qint32 hWnd, qint32 TimerID)
{
    const bool killed = PlatformTimers::instance().killTimer(this, hWnd, TimerID);
    LookupTimerByID(TimerID, true);
    return killed;
}

qint32 ActiveTimer::StartTimer(qint32 hWnd, const QString &TimerName, qint32 Interval)
{
    if (TimerName.isEmpty())
        return -1;

    qint64 id = 0;
    do {
        id = NewTimerID() + hWnd + TimerIdOffset;
    } while (id <= Int32Max && !LookupTimerByID(static_cast<qint32>(id), false).isEmpty());
    // A window handle so large that the ID leaves the 32-bit range cannot carry a timer.
    if (id > Int32Max || id <= TimerIdOffset)
        return -1;
    // The loop ends either with an ID free in m_timers or with one out of range, which the check
    // above has turned away.
    m_lastTimerId = static_cast<qint32>(id);

    // A negative interval reads as a huge unsigned one, which window timers cap at the largest they take.
    const qint64 interval = Interval < 0 ? Int32Max : Interval;
    const qint32 created = CreateTimer(hWnd, m_lastTimerId, interval);

    if (created == -1)
        return -1;
    // The table keeps the interval as the caller gave it, even a negative one that was replaced
    // for the platform timer.
    m_timers.append(TimerEntry { TimerName, Interval, m_lastTimerId });
    return m_lastTimerId;
}

void ActiveTimer::DeleteAllEvents(qint32 hWnd)
{
    // DeleteEventByID removes entries from m_events, so the IDs are copied first. Entries hold no
    // window, so the whole table is emptied, whatever window each event was set on.
    QList<qint32> ids;
    for (const EventEntry &entry : std::as_const(m_events))
        ids.append(entry.ID);
    for (qint32 id : std::as_const(ids))
        DeleteEventByID(hWnd, id);
}

void ActiveTimer::EndAllTimers(qint32 hWnd)
{
    QList<qint32> ids;
    for (const TimerEntry &entry : std::as_const(m_timers))
        ids.append(entry.ID);
    for (qint32 id : std::as_const(ids))
        EndTimerByID(hWnd, id);
}

bool ActiveTimer::StartCounter(const QString &CounterName)
{
    if (CounterName.isEmpty())
        return false;
    const QDateTime utc = clock()->now().toUTC();
    if (m_counters.size() <= m_counterCount)
        m_counters.resize(m_counterCount + 1);
    // The start is stored as UTC text to the second with the milliseconds beside it, so a change
    // to or from summer time does not distort the count. A name may be in use more than once;
    // EndCounter then ends the earliest one still open.
    m_counters[m_counterCount] = CounterEntry { CounterName, counterText(utc), utc.time().msec() };
    ++m_counterCount;
    return true;
}

bool ActiveTimer::EndCounter(const QString &CounterName)
{
    if (CounterName.isEmpty())
        return false;
    const QDateTime utc = clock()->now().toUTC();
    const QString endText = counterText(utc);
    const int endMs = utc.time().msec();

    for (CounterEntry &entry : m_counters) {
        if (entry.Name != CounterName)
            continue;
        // The slot stays in the list with an empty name, which cannot match again because empty
        // names are refused above. Clearing it before the signal lets a handler start or end a
        // counter of the same name.
        entry.Name.clear();
        int milliseconds = 0;
        qint64 borrowed = 0;
        if (entry.Milliseconds <= endMs) {
            milliseconds = endMs - entry.Milliseconds;
        } else {
            // From 3.800 s to 5.200 s the milliseconds are 1000 - 800 + 200 = 400 with one second
            // borrowed, so 2 - 1 = 1 second and a total of 1400.
            milliseconds = 1000 - entry.Milliseconds + endMs;
            borrowed = 1;
        }
        const qint64 seconds = fromCounterText(entry.Start).secsTo(fromCounterText(endText)) - borrowed;
        const qint64 total = seconds * 1000 + milliseconds;
        // Beyond the 32-bit range (about 24.8 days) the count stops at its largest value.
        emit CounterEnd(CounterName, static_cast<qint32>(qBound<qint64>(-Int32Max - 1, total, Int32Max)));
        return true;
    }
    return false;
}

qint32 ActiveTimer::CreateTimer(qint32 hWnd, qint32 id, qint64 interval)
{
    // A delay beyond the 32-bit range of milliseconds cannot be set at all.
    if (interval < 0 || interval > Int32Max)
        return -1;

    // The callback and the retry loop can both outlive the control, so they reach it through a
    // guarded pointer.
    const QPointer<ActiveTimer> self(this);
    const PlatformTimers::Callback callback = [self](qint32 window, qint32 timerId) {
        if (self)
            self->TimerProc(window, timerId);
    };
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        if (PlatformTimers::instance().setTimer(this, hWnd, id, interval, callback))
            return id;
        QCoreApplication::processEvents();
        // An event handled just above may have deleted the control. Both callers return at once on
        // -1 without touching a member.
        if (!self)
            return -1;
    }
    return -1;
}

qint64 ActiveTimer::NewTimerID()
{
    const QDate today = clock()->now().toUTC().date();
    // The sum can fall back when the month changes: 31 January 2001 gives 2033, 1 February 2004.
    // An earlier ID can therefore come up again, which is why callers check their table and ask
    // for another.
    const qint64 id = qint64(today.year()) + today.month() + today.day() + m_idCounter;
    // The number stops at its maximum instead of overflowing. With a handle of zero or more the ID
    // is then outside both ranges, which ends the callers' loops.
    if (m_idCounter < Int32Max)
        ++m_idCounter;
    return id;
}

qint32 ActiveTimer::LookupTimerByName(const QString &name, bool remove)
{
    const qsizetype slot = slotOf(m_timers, [&name](const TimerEntry &entry) { return entry.Name == name; });
    if (slot < 0)
        return 0;
    const qint32 id = m_timers.at(slot).ID;
    if (remove)
        m_timers.removeAt(slot);
    return id;
}

QString ActiveTimer::LookupTimerByID(qint32 id, bool remove)
{
    const qsizetype slot = slotOf(m_timers, [id](const TimerEntry &entry) { return entry.ID == id; });
    if (slot < 0)
        return QString();
    const QString name = m_timers.at(slot).Name;
    if (remove)
        m_timers.removeAt(slot);
    return name;
}

qint32 ActiveTimer::LookupEventByName(const QString &name, bool remove)
{
    const qsizetype slot = slotOf(m_events, [&name](const EventEntry &entry) { return entry.Name == name; });
    if (slot < 0)
        return 0;
    const qint32 id = m_events.at(slot).ID;
    if (remove)
        m_events.removeAt(slot);
    return id;
}

// Names in the table are never empty, as AddEvent refuses them, so an empty result means that the
// ID is not there.
QString ActiveTimer::LookupEventByID(qint32 id, bool remove)
{
    const qsizetype slot = slotOf(m_events, [id](const EventEntry &entry) { return entry.ID == id; });
    if (slot < 0)
        return QString();
    const QString name = m_events.at(slot).Name;
    if (remove)
        m_events.removeAt(slot);
    return name;
}

void ActiveTimer::TimerProc(qint32 hWnd, qint32 id)
{
    // StartTimer and AddEvent both refuse the offset itself, so the two ranges cannot meet.
    if (id > TimerIdOffset)
        TimerEvent_OnRaiseTimer(hWnd, id);
    else
        TimerEvent_OnRaiseEvent(hWnd, id);
}

void ActiveTimer::TimerEvent_OnRaiseTimer(qint32 hWnd, qint32 idTimer)
{
    const QString name = LookupTimerByID(idTimer, false);
    if (name.isEmpty()) {
        // Its entry was cleared (ended on another window): the timer can raise nothing any more.
        PlatformTimers::instance().killTimer(this, hWnd, idTimer);
        return;
    }
    // The name is a copy, so a handler may end this timer while the signal is being delivered.
    emit OnTimer(name, idTimer);
}

void ActiveTimer::TimerEvent_OnRaiseEvent(qint32 hWnd, qint32 idEvent)
{
    const QString name = LookupEventByID(idEvent, false);
    if (name.isEmpty()) {
        PlatformTimers::instance().killTimer(this, hWnd, idEvent);
        return;
    }
    // The platform timer would repeat, so it is killed before the signal makes the event one-shot.
    // The handler can then schedule the same name again without its new entry being removed here.
    DeleteEventByID(hWnd, idEvent);
    emit OnEvent(name, idEvent);
}
