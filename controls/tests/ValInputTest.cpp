/*
 * Checks ValInput, a number field with two step buttons, by sending real key and mouse events to
 * its child widgets. Text reaches the value by two ways: typed keys pass through Keypress, where
 * they can be refused or replaced, while text set directly is corrected only afterwards; both ways
 * hold the number to ValueMin and ValueMax. Holding a step button runs a repeat timer in a child
 * ActiveTimer, which the tests fire through PlatformTimers in manual mode. Appearance, layout and
 * storage in a PropertyBag follow at the end.
 */
#include "ValInput.h"
#include "ActiveButton.h"
#include "ActiveTimer.h"
#include "PlatformTimers.h"
#include "PropertyBag.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class ValInputTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typing_data();
    void typing();
    void keypress_hostMayChangeTheKey();
    void text_pastedOrFarOutOfRange_data();
    void text_pastedOrFarOutOfRange();
    void value_clampedOnWriteButNotWhenBoundsChange();

    void stepButtons_repeatEvery300ThenEvery50();
    void stepButtons_downStopsAtMinimum();

    void appearance_frameAndButtons();
    void layout_buttonsAtTheRightEdge();
    void persistence_defaultsAndRoundTrip();

private:
    QLineEdit *field() const { return m_input->findChild<QLineEdit *>(QStringLiteral("txtField")); }
    ActiveTimer *repeatTimer() const { return m_input->findChild<ActiveTimer *>(QStringLiteral("tmrCount")); }
    // Gives window handle and ID of the one timer the control has set, or a pair of zeros when
    // there is none or more than one. It has to be asked again after each tick, because a tick may
    // replace the timer by one with another ID.
    std::pair<qint32, qint32> onlyRepeatTimer() const
    {
        const auto timers = PlatformTimers::instance().timersOf(repeatTimer());
        return timers.size() == 1 ? timers.first() : std::pair<qint32, qint32> { 0, 0 };
    }

    std::unique_ptr<QWidget> m_form;
    // Owned by m_form as its child and deleted with it, so the pointer is only valid between
    // init() and cleanup().
    ValInput *m_input = nullptr;
};

void ValInputTest::init()
{
    // Set before the control is created, so a pressed button repeats only when a test fires its
    // timer.
    PlatformTimers::instance().setManual(true);
    m_form = std::make_unique<QWidget>();
    m_input = new ValInput(m_form.get());
    m_input->setObjectName(QStringLiteral("viTest"));
    m_input->InitProperties();
    m_input->setGeometry(0, 0, 80, 20);
}

void ValInputTest::cleanup()
{
    m_form.reset();
    PlatformTimers::instance().setManual(false);
}

void ValInputTest::typing_data()
{
    QTest::addColumn<int>("valueMin");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // Counts the keys that arrive in Keypress as 0, which is how the control marks a key it does
    // not accept.
    QTest::addColumn<int>("refused");

    // Each row types over the whole text (as after the field got the focus), starting from Value 1.
    QTest::newRow("clamped to the maximum") << 0 << "150"
                                            << "100" << 100 << 0;
    // A minus alone is not a number yet but may become one, so the text stays and the value keeps
    // its old 1.
    QTest::newRow("lone minus stays") << 0 << "-"
                                      << "-" << 1 << 0;
    // The minus is accepted even with a minimum of 0; only when the 5 follows is -5 held to the
    // minimum and the text replaced.
    QTest::newRow("negative below the minimum") << 0 << "-5"
                                                << "0" << 0 << 0;
    QTest::newRow("negative within the bounds") << -10 << "-5"
                                                << "-5" << -5 << 0;
    // A leading point gets a 0 put in front, so the text reads as the number 0.
    QTest::newRow("point first") << 0 << "."
                                 << "0." << 0 << 0;
    QTest::newRow("second point refused") << 0 << "1.."
                                          << "1." << 1 << 1;
    QTest::newRow("second minus refused") << -10 << "--"
                                          << "-" << 1 << 1;
    // The x is dropped and typing goes on, so 4 and 2 end up side by side as 42.
    QTest::newRow("letters refused") << 0 << "4x2"
                                     << "42" << 42 << 1;
    // Rounding takes a half to the even number: 2.5 becomes 2 here, and 3.5 becomes 4 in the next
    // row. The text keeps its fraction, only the value is whole.
    QTest::newRow("half goes to the even neighbour, down") << 0 << "2.5"
                                                           << "2.5" << 2 << 0;
    QTest::newRow("half goes to the even neighbour, up") << 0 << "3.5"
                                                         << "3.5" << 4 << 0;
    QTest::newRow("fraction rounds") << 0 << "12.7"
                                     << "12.7" << 13 << 0;
    QTest::newRow("trailing minus reads as a number") << -10 << "5-"
                                                      << "5-" << 5 << 0;
}

void ValInputTest::typing()
{
    QFETCH(int, valueMin);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(int, refused);

    m_input->setValueMin(valueMin);
    int zeroed = 0;
    // The key is passed by reference, and a refused one is already 0 when the host's handler sees
    // it.
    connect(m_input, &ValInput::Keypress, this, [&zeroed](qint16 &key) { zeroed += key == 0 ? 1 : 0; });
    QSignalSpy changes(m_input, &ValInput::Change);

    // With the whole text selected, the first key replaces the initial 1 instead of being added to
    // it.
    field()->selectAll();
    QTest::keyClicks(field(), keys);
    QCOMPARE(field()->text(), text);
    QCOMPARE(m_input->Value(), value);
    QCOMPARE(zeroed, refused);
    QVERIFY(!changes.isEmpty());
}

void ValInputTest::keypress_hostMayChangeTheKey()
{
    // The control uses the key as the handler leaves it, so typing 25 puts 27 into the field and
    // the value.
    connect(m_input, &ValInput::Keypress, this, [](qint16 &key) {
        if (key == '5')
            key = '7';
    });
    field()->selectAll();
    QTest::keyClicks(field(), QStringLiteral("25"));
    QCOMPARE(field()->text(), QStringLiteral("27"));
    QCOMPARE(m_input->Value(), 27);

    // Control keys pass without a Keypress.
    int raised = 0;
    connect(m_input, &ValInput::Keypress, this, [&raised](qint16 &) { ++raised; });
    QTest::keyClick(field(), Qt::Key_Backspace);
    QCOMPARE(raised, 0);
    QCOMPARE(field()->text(), QStringLiteral("2"));
}

void ValInputTest::text_pastedOrFarOutOfRange_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("letters restore the number") << "abc"
                                                << "42" << 42;
    QTest::newRow("empty restores the number") << ""
                                               << "42" << 42;
    QTest::newRow("minus and point") << "-."
                                     << "42" << 42;
    // Beyond the 32-bit range the number is still held to the bounds.
    QTest::newRow("far above") << "99999999999999"
                               << "100" << 100;
    QTest::newRow("far below") << "-99999999999999"
                               << "0" << 0;
}

// setText() goes around the key checks, so the control has to correct the finished text: without a
// number in it the last value returns, otherwise the number is held to 0 to 100.
void ValInputTest::text_pastedOrFarOutOfRange()
{
    QFETCH(QString, pasted);
    QFETCH(QString, text);
    QFETCH(int, value);

    m_input->setValue(42);
    field()->setText(pasted);
    QCOMPARE(field()->text(), text);
    QCOMPARE(m_input->Value(), value);
}

void ValInputTest::value_clampedOnWriteButNotWhenBoundsChange()
{
    QSignalSpy changes(m_input, &ValInput::Change);
    QSignalSpy properties(m_input, &ValInput::propertyChanged);
    m_input->setValue(250);
    QCOMPARE(field()->text(), QStringLiteral("100"));
    QCOMPARE(m_input->Value(), 100);
    QVERIFY(!changes.isEmpty());
    QCOMPARE(properties.first().first().toString(), QStringLiteral("Value"));

    // 80 is set while the maximum is still 100. Lowering the maximum to 50 must change neither
    // value nor text.
    m_input->setValue(80);
    m_input->setValueMax(50);
    QCOMPARE(m_input->Value(), 80);
    QCOMPARE(field()->text(), QStringLiteral("80"));
    // The next change of the text applies the new bound.
    field()->setText(QStringLiteral("81"));
    QCOMPARE(field()->text(), QStringLiteral("50"));
    QCOMPARE(m_input->Value(), 50);
}

// The press itself makes the first step, and the timer makes the rest. Pressing gives 1, the ticks
// then count up to 15 at tick 14, and ticks 15 and 16 change nothing although the repeat goes on
// until the button is released.
void ValInputTest::stepButtons_repeatEvery300ThenEvery50()
{
    m_input->setValue(0);
    m_input->setValueMax(15);
    auto *up = m_input->findChild<ActiveButton *>(QStringLiteral("cmdUp"));
    QTest::mousePress(up, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(m_input->Value(), 1);

    auto [window, id] = onlyRepeatTimer();
    QCOMPARE(window, m_input->hWnd());
    QCOMPARE(PlatformTimers::instance().interval(repeatTimer(), window, id), 300);

    QList<qint64> intervals;
    for (int tick = 1; tick <= 16; ++tick) {
        std::tie(window, id) = onlyRepeatTimer();
        QVERIFY(PlatformTimers::instance().fire(repeatTimer(), window, id));
        std::tie(window, id) = onlyRepeatTimer();
        // Read after the tick, so each entry is the interval that applies to the next one.
        intervals.append(PlatformTimers::instance().interval(repeatTimer(), window, id));
    }
    // Ticks 1 to 9 keep the 300 ms timer; from the tenth on each tick restarts it with 50 ms.
    for (int tick = 1; tick <= 16; ++tick)
        QCOMPARE(intervals.at(tick - 1), tick < 10 ? 300 : 50);
    QCOMPARE(m_input->Value(), 15);
    QCOMPARE(field()->text(), QStringLiteral("15"));

    QTest::mouseRelease(up, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QVERIFY(PlatformTimers::instance().timersOf(repeatTimer()).isEmpty());
}

// Steps of 2 from 3: the press gives 1, the first tick -1, the second would give -3 and is held to
// -2, and the third stays there.
void ValInputTest::stepButtons_downStopsAtMinimum()
{
    m_input->setValueMin(-2);
    m_input->setStep(2);
    m_input->setValue(3);
    auto *down = m_input->findChild<ActiveButton *>(QStringLiteral("cmdDown"));
    QTest::mousePress(down, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(m_input->Value(), 1);
    for (int tick = 0; tick < 3; ++tick) {
        const auto [window, id] = onlyRepeatTimer();
        QVERIFY(PlatformTimers::instance().fire(repeatTimer(), window, id));
    }
    QCOMPARE(m_input->Value(), -2);

    // Pressing the other button ends the running repeat.
    auto *up = m_input->findChild<ActiveButton *>(QStringLiteral("cmdUp"));
    // The down button was not released before. One step up gives -2 + 2 = 0, and exactly one timer
    // may be left.
    QTest::mousePress(up, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(m_input->Value(), 0);
    QCOMPARE(PlatformTimers::instance().timersOf(repeatTimer()).size(), 1);
}

void ValInputTest::appearance_frameAndButtons()
{
    auto *up = m_input->findChild<ActiveButton *>(QStringLiteral("cmdUp"));
    auto *down = m_input->findChild<ActiveButton *>(QStringLiteral("cmdDown"));
    QVERIFY(!field()->hasFrame());
    QCOMPARE(int(up->Appearance()), 0);

    // The outer appearance is passed on to the parts: the text field gets a frame and both buttons
    // take the same value.
    m_input->setAppearance(Pellicon::vrAppearance::vr3D);
    QVERIFY(field()->hasFrame());
    QCOMPARE(int(up->Appearance()), 1);
    QCOMPARE(int(down->Appearance()), 1);
}

void ValInputTest::layout_buttonsAtTheRightEdge()
{
    QSignalSpy resized(m_input, &ValInput::Resize);
    m_input->resize(100, 30);
    // A hidden widget gets its resize event late, at the latest when it is shown, so the signal is
    // checked after both steps.
    QCoreApplication::sendPostedEvents();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QVERIFY(!resized.isEmpty());

    // Twips per pixel, from 1440 twips to the inch; at 96 dpi this is 15.
    const double tx = 1440.0 / m_input->logicalDpiX();
    const double ty = 1440.0 / m_input->logicalDpiY();
    const int buttonWidth = qRound(ValInput::ButtonWidth / tx);
    auto *up = m_input->findChild<ActiveButton *>(QStringLiteral("cmdUp"));
    auto *down = m_input->findChild<ActiveButton *>(QStringLiteral("cmdDown"));
    QCOMPARE(field()->geometry(), QRect(0, 0, 100 - buttonWidth, 30));
    QCOMPARE(up->geometry(), QRect(100 - buttonWidth, 0, buttonWidth, 15));
    // The lower button is 10 twips shorter than half the height. At 96 dpi that is (30 * 15 / 2 -
    // 10) / 15 = 14.3, rounded to 14 pixels, against 15 for the upper one.
    QCOMPARE(down->geometry(), QRect(100 - buttonWidth, 15, buttonWidth, qRound((30 * ty / 2 - 10) / ty)));
}

void ValInputTest::persistence_defaultsAndRoundTrip()
{
    PropertyBag defaults;
    m_input->WriteProperties(defaults);
    // Properties at their defaults are not stored, so a bag from a fresh control stays empty.
    QVERIFY(defaults.values().isEmpty());

    m_input->setValueMin(-5);
    // The maximum must be raised before the value, or 250 would be held to 100.
    m_input->setValueMax(500);
    m_input->setStep(5);
    m_input->setValue(250);
    m_input->setAppearance(Pellicon::vrAppearance::vr3D);
    m_input->setTextAlignment(1);
    m_input->setBackColor(0x00FFFF);
    PropertyBag bag;
    m_input->WriteProperties(bag);

    // A local child of the form: it is destroyed at the end of this function and then leaves its
    // parent, so the form does not delete it again.
    ValInput loaded(m_form.get());
    loaded.ReadProperties(bag);
    QCOMPARE(loaded.ValueMin(), -5);
    QCOMPARE(loaded.ValueMax(), 500);
    QCOMPARE(loaded.Step(), 5);
    // 250 lies above the default maximum of 100, so it survives loading only if it is not held to
    // that old bound.
    QCOMPARE(loaded.Value(), 250);
    QCOMPARE(loaded.findChild<QLineEdit *>(QStringLiteral("txtField"))->text(), QStringLiteral("250"));
    QVERIFY(loaded.findChild<QLineEdit *>(QStringLiteral("txtField"))->hasFrame());
    QCOMPARE(loaded.TextAlignment(), 1);
    QCOMPARE(loaded.BackColor(), 0x00FFFFu);
    QCOMPARE(int(loaded.Appearance()), 1);
}

QTEST_MAIN(ValInputTest)
#include "ValInputTest.moc"
