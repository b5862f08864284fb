/*
 * Checks ActiveTimer, which raises OnEvent once at a start time, OnTimer repeatedly and CounterEnd
 * with an elapsed time, against a clock set by hand and the process-wide PlatformTimers. In manual
 * mode the tests set a timer, work out the ID it must have got and fire that ID themselves, so
 * results depend on neither real time nor an event loop. Signal spies show what reached the host.
 * Two tests at the end switch manual mode off and wait for real timers. Because PlatformTimers is
 * shared, cleanup() must destroy the control and restore the switches before the next test counts
 * timers.
 */
#include "ActiveTimer.h"
#include "ManualClock.h"
#include "PlatformTimers.h"
#include "WindowHandles.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {

// 5 June 2001: the day's sum of year, month and day is 2012.
const QDateTime Noon(QDate(2001, 6, 5), QTime(12, 0, 0, 400), QTimeZone::utc());
constexpr qint32 DateSum = 2012;
// A plain number used as a handle, not one from WindowHandles. It is part of the expected IDs: the
// first event of a fresh control gets 2012 + 0 + 7 = 2019, where 0 is the running counter.
constexpr qint32 Window = 7;

} // namespace

// Qt Test runs init() and cleanup() around each test function, and around each row where a _data
// function supplies rows. Each run therefore begins with a new control whose counter stands at 0,
// which the expected IDs rely on.
class ActiveTimerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addEvent_startTime_data();
    void addEvent_startTime();
    void addEvent_firesOnceWithItsId();
    void addEvent_refused_data();
    void addEvent_refused();
    void addEvent_idBoundary_counterAdvancesOnRefusal();
    void deleteEvent_byNameAndId();

    void startTimer_idsAndRefusals();
    void endTimerByName_endsLowerSlotOfEqualNames();
    void endTimerById_wrongHandle_removesEntry();
    void endAllTimers_endsEveryTimerOfTheWindow();

    void ids_neverRepeatWhenDateSumFalls();
    void instances_neverRaiseEachOthersTimers();
    void lifetime_timersEndWithControlAndWindow();

    void counter_elapsed_data();
    void counter_elapsed();
    void counter_unknownAndRepeatedEnd();

    void realTimers_eventAndTimerArrive();
    void realTimers_eventsScheduledFromTheirHandlersFireOnceInOrder();

private:
    // Plays the part of the platform when a timer comes due. The result only tells whether such a
    // timer was set for this control, window and ID. It can be true although the control raises
    // nothing, so the spies have to be checked as well.
    bool fire(ActiveTimer &timer, qint32 id, qint32 hWnd = Window)
    {
        return PlatformTimers::instance().fire(&timer, hWnd, id);
    }

    // The control is handed a bare pointer to this clock. Members are destroyed in reverse order,
    // so declaring the clock first lets it outlive the control.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ActiveTimer> m_timer;
};

void ActiveTimerTest::init()
{
    // Manual mode comes before the control is created, so no timer it sets can run by itself.
    PlatformTimers::instance().setManual(true);
    PlatformTimers::instance().setRefuseNewTimers(false);
    m_clock = std::make_unique<ManualClock>(Noon);
    m_timer = std::make_unique<ActiveTimer>();
    m_timer->setClock(m_clock.get());
}

void ActiveTimerTest::cleanup()
{
    // The control goes first, while manual mode still holds. The clock stays until init() replaces
    // it, when no control refers to it any more.
    m_timer.reset();
    PlatformTimers::instance().setManual(false);
    PlatformTimers::instance().setRefuseNewTimers(false);
}

void ActiveTimerTest::addEvent_startTime_data()
{
    QTest::addColumn<qint64>("offsetMs");
    QTest::addColumn<qint64>("wantedDelay");
    // Tells whether AddEvent must rewrite the start it was given.
    QTest::addColumn<bool>("moved");

    // The clock stands at 12:00:00.400.
    QTest::newRow("an hour ago") << qint64(-3600 * 1000) << qint64(1000) << true;
    // 400 ms before now is still 12:00:00.000; one more gives 11:59:59.999 and so the previous
    // second. From there on a start counts as past and moves to the next full second.
    QTest::newRow("previous second") << qint64(-401) << qint64(1000) << true;
    QTest::newRow("earlier in the same second") << qint64(-300) << qint64(0) << false;
    // 12:00:00.900 is 500 ms ahead but within the current second, so the delay is 0 and not 500.
    QTest::newRow("later in the same second") << qint64(500) << qint64(0) << false;
    QTest::newRow("five seconds ahead") << qint64(5000) << qint64(5000) << false;
    QTest::newRow("next day") << qint64(86400 * 1000) << qint64(86400 * 1000) << false;
}

void ActiveTimerTest::addEvent_startTime()
{
    QFETCH(qint64, offsetMs);
    QFETCH(qint64, wantedDelay);
    QFETCH(bool, moved);

    // AddEvent takes the start by reference and may change it, so the original value is kept for
    // the comparison below.
    const QDateTime given = m_clock->now().addMSecs(offsetMs);
    QDateTime start = given;
    QCOMPARE(m_timer->AddEvent(Window, QStringLiteral("Kunden:ID=1"), start), 0);

    const qint32 id = DateSum + Window;
    // For a past start the delay is 1000 ms, although the new start 12:00:01 is only 600 ms away
    // from 12:00:00.400: the fraction of the current time does not count.
    QCOMPARE(PlatformTimers::instance().interval(m_timer.get(), Window, id), wantedDelay);
    if (moved)
        QCOMPARE(start, QDateTime(QDate(2001, 6, 5), QTime(12, 0, 1), QTimeZone::utc()));
    else
        QCOMPARE(start, given);
}

void ActiveTimerTest::addEvent_firesOnceWithItsId()
{
    QSignalSpy events(m_timer.get(), &ActiveTimer::OnEvent);
    QDateTime past = m_clock->now().addDays(-1);
    QCOMPARE(m_timer->AddEvent(Window, QStringLiteral("Kunden:ID=4"), past), 0);
    // Even an event that is a day late is not raised from inside AddEvent; it has to wait for its
    // timer.
    QVERIFY(events.isEmpty());

    const qint32 id = DateSum + Window;
    QVERIFY(fire(*m_timer, id));
    QCOMPARE(events.count(), 1);
    QCOMPARE(events.at(0).at(0).toString(), QStringLiteral("Kunden:ID=4"));
    QCOMPARE(events.at(0).at(1).toInt(), id);

    // The event killed its own timer before it was raised.
    QVERIFY(!PlatformTimers::instance().isSet(m_timer.get(), Window, id));
    QVERIFY(!fire(*m_timer, id));
    QCOMPARE(events.count(), 1);
}

// In the last row 25 days are 2,160,000,000 ms, while a signed 32-bit number ends at
// 2,147,483,647.
void ActiveTimerTest::addEvent_refused_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refuseTimers");

    const QDateTime soon = Noon.addSecs(10);
    QTest::newRow("no date") << QDateTime() << QStringLiteral("x") << false;
    QTest::newRow("empty name") << soon << QString() << false;
    QTest::newRow("timer cannot be set") << soon << QStringLiteral("x") << true;
    // The delay would not fit a 32-bit count of milliseconds; it must not wrap into an early event.
    QTest::newRow("more than 24.8 days ahead") << Noon.addDays(25) << QStringLiteral("x") << false;
}

void ActiveTimerTest::addEvent_refused()
{
    QFETCH(QDateTime, start);
    QFETCH(QString, name);
    QFETCH(bool, refuseTimers);

    PlatformTimers::instance().setRefuseNewTimers(refuseTimers);
    QSignalSpy events(m_timer.get(), &ActiveTimer::OnEvent);
    // These refusals share the result -1. An ID that leaves the range of events gives -2 instead,
    // as addEvent_idBoundary_counterAdvancesOnRefusal() shows.
    QCOMPARE(m_timer->AddEvent(Window, name, start), -1);
    // This counts the timers of all controls, so it also relies on earlier tests having left none
    // behind.
    QCOMPARE(PlatformTimers::instance().count(), 0);

    // Nothing of the refused event is left behind: a new one is addressed by name as usual.
    PlatformTimers::instance().setRefuseNewTimers(false);
    QDateTime next = Noon;
    QCOMPARE(m_timer->AddEvent(Window, QStringLiteral("next"), next), 0);
    // An entry left over from the refused call would be found here and make the result true.
    QVERIFY(!m_timer->DeleteEventByName(Window, QStringLiteral("x")));
    QVERIFY(m_timer->DeleteEventByName(Window, QStringLiteral("next")));
    QVERIFY(events.isEmpty());
}

// Event IDs lie below TimerIdOffset and timer IDs above it. As the window handle is part of the
// sum, a large handle can push an event out of its range, and this must be refused.
void ActiveTimerTest::addEvent_idBoundary_counterAdvancesOnRefusal()
{
    QSignalSpy events(m_timer.get(), &ActiveTimer::OnEvent);
    QDateTime start = Noon;

    // Counter 0: the ID would be exactly 1000000000.
    const qint32 high = ActiveTimer::TimerIdOffset - DateSum;
    // The sum is 2012 + 0 + (1000000000 - 2012) = 1000000000, the first value that is no longer an
    // event.
    QCOMPARE(m_timer->AddEvent(high, QStringLiteral("a"), start), -2);

    // Counter 1 (it advanced although the event was refused): 999999999 is still an event.
    const qint32 justBelow = high - 2;
    // The handle is 2 lower and the counter 1 higher: 2012 + 1 + (1000000000 - 2014) = 999999999.
    // Had the refusal not advanced the counter, the ID would be 999999998 and the fire below would
    // find no timer.
    QCOMPARE(m_timer->AddEvent(justBelow, QStringLiteral("b"), start), 0);
    QVERIFY(PlatformTimers::instance().fire(m_timer.get(), justBelow, 999999999));
    QCOMPARE(events.count(), 1);
    QCOMPARE(events.at(0).at(1).toInt(), 999999999);
}

void ActiveTimerTest::deleteEvent_byNameAndId()
{
    QSignalSpy events(m_timer.get(), &ActiveTimer::OnEvent);
    QDateTime start = Noon.addSecs(30);
    QCOMPARE(m_timer->AddEvent(Window, QStringLiteral("a"), start), 0);
    QCOMPARE(m_timer->AddEvent(Window, QStringLiteral("b"), start), 0);
    // Date sum and window are equal for both events, so only the counter separates their IDs: 2019
    // and 2020.
    const qint32 idA = DateSum + Window;
    const qint32 idB = DateSum + 1 + Window;

    QVERIFY(!m_timer->DeleteEventByName(Window, QStringLiteral("unknown")));
    QVERIFY(m_timer->DeleteEventByName(Window, QStringLiteral("a")));
    QVERIFY(!m_timer->DeleteEventByID(Window + 1, idB)); // wrong window: not killed, but forgotten
    // The two fires tell two outcomes apart: the timer of "a" was killed, while that of "b" is
    // still set but has no entry, so no event comes of it.
    QVERIFY(!fire(*m_timer, idA));
    QVERIFY(fire(*m_timer, idB));
    QVERIFY(events.isEmpty());

    m_timer->DeleteAllEvents(Window);
    // "b" had lost its entry before DeleteAllEvents ran, yet no timer of it may remain once it has
    // fired.
    QCOMPARE(PlatformTimers::instance().count(), 0);
}

void ActiveTimerTest::startTimer_idsAndRefusals()
{
    QCOMPARE(m_timer->StartTimer(Window, QString(), 200), -1);
    // The refusal of an empty name came before an ID was drawn.
    QCOMPARE(m_timer->StartTimer(Window, QStringLiteral("Layout"), 200), ActiveTimer::TimerIdOffset + DateSum + Window);
    // The counter rises by one with each ID drawn, so Layout gets 1000002019 and Layout2 gets
    // 1000002020.
    QCOMPARE(
        m_timer->StartTimer(Window, QStringLiteral("Layout2"), 50), ActiveTimer::TimerIdOffset + DateSum + 1 + Window);
    QCOMPARE(
        PlatformTimers::instance().interval(m_timer.get(), Window, ActiveTimer::TimerIdOffset + DateSum + Window), 200);

    // A refusal by the platform is reported with the same -1 as an empty name.
    PlatformTimers::instance().setRefuseNewTimers(true);
    QCOMPARE(m_timer->StartTimer(Window, QStringLiteral("x"), 10), -1);
    PlatformTimers::instance().setRefuseNewTimers(false);

    // A handle that pushes the ID out of the 32-bit range gets no timer.
    QCOMPARE(m_timer->StartTimer(std::numeric_limits<qint32>::max() - 1000, QStringLiteral("x"), 10), -1);
    // The handle 2147482647 plus 1000000000 already exceeds 2147483647, even before date sum and
    // counter are added. After the three refusals only Layout and Layout2 may hold a timer.
    QCOMPARE(PlatformTimers::instance().count(), 2);
}

// Names need not be unique. Ending by a shared name takes just one timer, here the one started
// first, and the other goes on under its own ID.
void ActiveTimerTest::endTimerByName_endsLowerSlotOfEqualNames()
{
    QSignalSpy ticks(m_timer.get(), &ActiveTimer::OnTimer);
    const qint32 first = m_timer->StartTimer(Window, QStringLiteral("Layout"), 200);
    const qint32 second = m_timer->StartTimer(Window, QStringLiteral("Layout"), 200);
    QVERIFY(first > ActiveTimer::TimerIdOffset && second > first);

    QVERIFY(!m_timer->EndTimerByName(Window, QStringLiteral("layout"))); // names compare with case
    QVERIFY(m_timer->EndTimerByName(Window, QStringLiteral("Layout")));
    QVERIFY(!fire(*m_timer, first));
    QVERIFY(fire(*m_timer, second));
    // The same ID can be fired again because a timer, unlike an event, stays set after it has come
    // due.
    QVERIFY(fire(*m_timer, second));
    QCOMPARE(ticks.count(), 2);
    QCOMPARE(ticks.at(1).at(0).toString(), QStringLiteral("Layout"));
    QCOMPARE(ticks.at(1).at(1).toInt(), second);
}

// The entry is found by its ID even when the handle is wrong, but the platform timer can only be
// killed with the right one. The call therefore returns false, drops the entry and leaves the
// timer set.
void ActiveTimerTest::endTimerById_wrongHandle_removesEntry()
{
    QSignalSpy ticks(m_timer.get(), &ActiveTimer::OnTimer);
    const qint32 id = m_timer->StartTimer(Window, QStringLiteral("Layout"), 200);

    QVERIFY(!m_timer->EndTimerByID(Window + 1, id));
    QVERIFY(PlatformTimers::instance().isSet(m_timer.get(), Window, id));
    // True only says that the platform timer was still there. The empty spy shows that the control
    // found no entry for it and raised nothing.
    QVERIFY(fire(*m_timer, id));
    QVERIFY(ticks.isEmpty());
    // The orphaned timer ended itself on that tick instead of ticking on for nothing.
    QVERIFY(!PlatformTimers::instance().isSet(m_timer.get(), Window, id));
    // The handle is right this time, but the entry went with the first call.
    QVERIFY(!m_timer->EndTimerByID(Window, id));
}

void ActiveTimerTest::endAllTimers_endsEveryTimerOfTheWindow()
{
    // A control that has never set a timer must accept both calls.
    ActiveTimer fresh;
    fresh.EndAllTimers(Window);
    fresh.DeleteAllEvents(Window);

    QSignalSpy ticks(m_timer.get(), &ActiveTimer::OnTimer);
    const qint32 a = m_timer->StartTimer(Window, QStringLiteral("a"), 10);
    const qint32 b = m_timer->StartTimer(Window, QStringLiteral("b"), 10);
    const qint32 other = m_timer->StartTimer(Window + 1, QStringLiteral("c"), 10);
    // This takes away the earliest entry, and EndAllTimers must still reach "b" behind it.
    QVERIFY(m_timer->EndTimerByID(Window, a));
    m_timer->EndAllTimers(Window);
    QVERIFY(!PlatformTimers::instance().isSet(m_timer.get(), Window, b));
    // The timer on the other window was forgotten although it could not be killed from here.
    QVERIFY(fire(*m_timer, other, Window + 1));
    QVERIFY(ticks.isEmpty());
}

// IDs are built from date sum, counter and window, so a falling date sum can undo the rise of the
// counter. The first January ID uses 2033 + 0 + 7 = 2040, and in February 2004 + 29 + 7 gives 2040
// again. Forty rounds go past that point, so an ID handed out twice would show.
void ActiveTimerTest::ids_neverRepeatWhenDateSumFalls()
{
    // 31 January gives the sum 2033, 1 February only 2004: the running counter meets the old IDs again.
    const QDateTime january(QDate(2001, 1, 31), QTime(12, 0), QTimeZone::utc());
    const QDateTime february(QDate(2001, 2, 1), QTime(12, 0), QTimeZone::utc());

    m_clock->setNow(january);
    QSet<qint32> timerIds { m_timer->StartTimer(Window, QStringLiteral("t"), 100) };
    m_clock->setNow(february);
    for (int i = 0; i < 40; ++i) {
        const qint32 id = m_timer->StartTimer(Window, QStringLiteral("t%1").arg(i), 100);
        QVERIFY2(!timerIds.contains(id), qPrintable(QString::number(id)));
        timerIds.insert(id);
    }

    // A second control, with its counter at 0, repeats the case for events.
    ActiveTimer events;
    events.setClock(m_clock.get());
    QSignalSpy raised(&events, &ActiveTimer::OnEvent);
    m_clock->setNow(january);
    QDateTime start = january.addSecs(60);
    // This event gets the ID 2033 + 0 + 7 = 2040 and stays pending while the February events are
    // added.
    QCOMPARE(events.AddEvent(Window, QStringLiteral("e"), start), 0);
    m_clock->setNow(february);
    for (int i = 0; i < 40; ++i) {
        QDateTime later = february.addSecs(60);
        QCOMPARE(events.AddEvent(Window, QStringLiteral("f%1").arg(i), later), 0);
    }
    // The first event still has its ID alone: it fires once, under its own name, and every other event fires too.
    QVERIFY(PlatformTimers::instance().fire(&events, Window, 2033 + Window));
    QCOMPARE(raised.count(), 1);
    QCOMPARE(raised.at(0).at(0).toString(), QStringLiteral("e"));
    // The range 2011 to 2060 leaves room for forty IDs from 2012 on, even if some are passed over.
    // It also asks for 2040 once more, which must raise nothing because that event is spent.
    for (qint32 id = 2004 + Window; id < 2004 + Window + 50; ++id)
        PlatformTimers::instance().fire(&events, Window, id);
    QSet<QString> names;
    for (const QList<QVariant> &event : raised)
        names.insert(event.at(0).toString());
    // 41 different names in 41 signals mean that each event was raised exactly once.
    QCOMPARE(names.size(), 41);
    QCOMPARE(raised.count(), 41);
}

// Platform timers are told apart by control, window and ID together, so equal IDs in two controls
// must not mix up their signals.
void ActiveTimerTest::instances_neverRaiseEachOthersTimers()
{
    ActiveTimer other;
    other.setClock(m_clock.get());
    QSignalSpy mine(m_timer.get(), &ActiveTimer::OnTimer);
    QSignalSpy theirs(&other, &ActiveTimer::OnTimer);
    QSignalSpy myEvents(m_timer.get(), &ActiveTimer::OnEvent);
    QSignalSpy theirEvents(&other, &ActiveTimer::OnEvent);

    // Two controls on one window hand out the same IDs.
    const qint32 id = m_timer->StartTimer(Window, QStringLiteral("mine"), 100);
    QCOMPARE(other.StartTimer(Window, QStringLiteral("theirs"), 100), id);
    QVERIFY(fire(*m_timer, id));
    QCOMPARE(mine.count(), 1);
    QCOMPARE(theirs.count(), 0);

    // Both controls hold a timer with this ID and window; ending it in one must leave the other's
    // set.
    QVERIFY(other.EndTimerByID(Window, id));
    QVERIFY(PlatformTimers::instance().isSet(m_timer.get(), Window, id));
    QVERIFY(fire(*m_timer, id));
    QCOMPARE(mine.count(), 2);

    QDateTime start = Noon;
    QCOMPARE(m_timer->AddEvent(Window, QStringLiteral("e"), start), 0);
    QCOMPARE(other.AddEvent(Window, QStringLiteral("e"), start), 0);
    // Events and timers draw from one counter. StartTimer took 0 in both controls, so each event
    // gets 2012 + 1 + 7 = 2020.
    const qint32 eventId = DateSum + 1 + Window;
    QVERIFY(PlatformTimers::instance().fire(&other, Window, eventId));
    QCOMPARE(theirEvents.count(), 1);
    QCOMPARE(myEvents.count(), 0);
    QVERIFY(fire(*m_timer, eventId));
    QCOMPARE(myEvents.count(), 1);
    QCOMPARE(theirEvents.count(), 1);
}

void ActiveTimerTest::lifetime_timersEndWithControlAndWindow()
{
    auto window = std::make_unique<QObject>();
    const qint32 handle = WindowHandles::handleOf(window.get());
    QVERIFY(handle > 0);
    // Asking again must give the same handle, and the handle must lead back to its window for as
    // long as that exists.
    QCOMPARE(WindowHandles::handleOf(window.get()), handle);
    QCOMPARE(WindowHandles::window(handle), window.get());

    const qint32 onWindow = m_timer->StartTimer(handle, QStringLiteral("a"), 100);
    m_timer->StartTimer(Window, QStringLiteral("b"), 100);
    // Destroying the window alone must end the timer set on it. The timer on the plain number
    // Window has no such object behind it, stays set and makes up the count of 1 below.
    window.reset();
    QVERIFY(!PlatformTimers::instance().isSet(m_timer.get(), handle, onWindow));
    QCOMPARE(WindowHandles::window(handle), nullptr);
    // The new object could land at the address of the deleted one. It must still get a different
    // handle, or an old handle would suddenly mean another window. The control owns the object and
    // deletes it later.
    QVERIFY(WindowHandles::handleOf(new QObject(m_timer.get())) != handle);

    QCOMPARE(PlatformTimers::instance().count(), 1);
    m_timer.reset();
    QCOMPARE(PlatformTimers::instance().count(), 0);
}

void ActiveTimerTest::counter_elapsed_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<int>("milliseconds");

    const QDate day(2001, 6, 5);
    auto at = [](QDate d, int h, int m, int s, int ms) { return QDateTime(d, QTime(h, m, s, ms), QTimeZone::utc()); };
    // The seconds differ by 1 and the milliseconds by -800, which makes 1000 - 800 = 200.
    QTest::newRow("borrowing a second") << at(day, 10, 0, 0, 900) << at(day, 10, 0, 1, 100) << 200;
    QTest::newRow("no borrow") << at(day, 10, 0, 0, 100) << at(day, 10, 0, 1, 900) << 1800;
    QTest::newRow("same instant") << at(day, 10, 0, 0, 500) << at(day, 10, 0, 0, 500) << 0;
    // 1 ms is left until midnight and a full second follows, so the result is 1001 although day
    // and month both change.
    QTest::newRow("over midnight and a month end")
        << at(QDate(2001, 6, 30), 23, 59, 59, 999) << at(QDate(2001, 7, 1), 0, 0, 1, 0) << 1001;
    QTest::newRow("single digits of the start text") << at(day, 9, 7, 3, 0) << at(day, 10, 7, 3, 5) << 3600005;
}

void ActiveTimerTest::counter_elapsed()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(int, milliseconds);

    QSignalSpy ends(m_timer.get(), &ActiveTimer::CounterEnd);
    // Start and end are both read from the control's clock, so moving it between the two calls
    // sets the elapsed time.
    m_clock->setNow(start);
    QVERIFY(m_timer->StartCounter(QStringLiteral("Laden")));
    m_clock->setNow(end);
    QVERIFY(m_timer->EndCounter(QStringLiteral("Laden")));
    QCOMPARE(ends.count(), 1);
    QCOMPARE(ends.at(0).at(0).toString(), QStringLiteral("Laden"));
    QCOMPARE(ends.at(0).at(1).toInt(), milliseconds);
}

void ActiveTimerTest::counter_unknownAndRepeatedEnd()
{
    QSignalSpy ends(m_timer.get(), &ActiveTimer::CounterEnd);
    QVERIFY(!m_timer->StartCounter(QString()));
    QVERIFY(!m_timer->EndCounter(QStringLiteral("nie")));
    QVERIFY(!m_timer->EndCounter(QString()));

    // Two counters of one name: the older one ends first.
    QVERIFY(m_timer->StartCounter(QStringLiteral("c")));
    m_clock->advance(300);
    QVERIFY(m_timer->StartCounter(QStringLiteral("c")));
    m_clock->advance(200);
    // The first end belongs to the older start and gives 300 + 200 = 500 ms, the second gives 200
    // ms. Each end uses up one counter, so a third finds none.
    QVERIFY(m_timer->EndCounter(QStringLiteral("c")));
    QVERIFY(m_timer->EndCounter(QStringLiteral("c")));
    QVERIFY(!m_timer->EndCounter(QStringLiteral("c")));
    QCOMPARE(ends.count(), 2);
    QCOMPARE(ends.at(0).at(1).toInt(), 500);
    QCOMPARE(ends.at(1).at(1).toInt(), 200);
}

void ActiveTimerTest::realTimers_eventAndTimerArrive()
{
    PlatformTimers::instance().setManual(false);
    // This control gets no clock from the test, because the one in the fixture stands still in
    // 2001 while the start below is the real time.
    ActiveTimer timer;
    QObject window;
    const qint32 handle = WindowHandles::handleOf(&window);

    QSignalSpy events(&timer, &ActiveTimer::OnEvent);
    // If the second changes between this line and AddEvent, the start counts as past and the event
    // comes about a second later, still well inside the wait.
    QDateTime now = QDateTime::currentDateTime();
    QCOMPARE(timer.AddEvent(handle, QStringLiteral("jetzt"), now), 0);
    QVERIFY(events.wait(5000));
    QCOMPARE(events.count(), 1);

    QSignalSpy ticks(&timer, &ActiveTimer::OnTimer);
    const qint32 id = timer.StartTimer(handle, QStringLiteral("Layout"), 5);
    // Two ticks are the least that shows repetition. The event loop runs while waiting, so more
    // may have arrived by then.
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 5000);
    QVERIFY(timer.EndTimerByID(handle, id));
    QCOMPARE(events.count(), 1);
}

void ActiveTimerTest::realTimers_eventsScheduledFromTheirHandlersFireOnceInOrder()
{
    // As the tree schedules its customers: each event's handler sets the next, while its own timer is
    // being ended; the timers of ended events are used again for the next ones.
    PlatformTimers::instance().setManual(false);
    ActiveTimer timer;
    QObject window;
    const qint32 handle = WindowHandles::handleOf(&window);
    const int chain = 20;
    QStringList fired;
    // fired already holds the current name, so after e1 its size is 1 and e2 is set next; after
    // e20 nothing more is set. A failing QCOMPARE leaves only this lambda, and the chain then
    // stops short, which the wait below reports.
    connect(&timer, &ActiveTimer::OnEvent, this, [&](const QString &name) {
        fired << name;
        if (fired.size() < chain) {
            QDateTime now = QDateTime::currentDateTimeUtc();
            QCOMPARE(timer.AddEvent(handle, QStringLiteral("e%1").arg(fired.size() + 1), now), 0);
        }
    });
    QDateTime now = QDateTime::currentDateTimeUtc();
    QCOMPARE(timer.AddEvent(handle, QStringLiteral("e1"), now), 0);
    QTRY_COMPARE_WITH_TIMEOUT(fired.size(), chain, 10000);
    // A repeating timer set afterwards on a used timer ticks, and no ended event comes back.
    QSignalSpy ticks(&timer, &ActiveTimer::OnTimer);
    const qint32 id = timer.StartTimer(handle, QStringLiteral("Layout"), 5);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 5000);
    QVERIFY(timer.EndTimerByID(handle, id));
    QStringList expected;
    for (int i = 1; i <= chain; ++i)
        expected << QStringLiteral("e%1").arg(i);
    QCOMPARE(fired, expected);
    // After twenty spent events and one ended timer, the control may not hold on to any platform
    // timer.
    QCOMPARE(PlatformTimers::instance().timersOf(&timer).size(), 0);
}

QTEST_MAIN(ActiveTimerTest)
#include "ActiveTimerTest.moc"
