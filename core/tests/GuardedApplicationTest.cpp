/*
 * Throws errors out of event handlers and checks that GuardedApplication turns them into one
 * critical message and keeps delivering events. FailingReceiver covers an event sent directly,
 * with one row for each kind of thrown value; the second test covers a timer, a button click and a
 * queued call, where a handler fails once and must then run again. The messages are caught by
 * ScriptedPrompts, which has to exist before the error is thrown. The guard belongs to the
 * application object, so main creates that object itself.
 */
#include "GuardedApplication.h"

#include <ProgramInfo.h>
#include <ScriptedPrompts.h>
#include <db/DbError.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

/** Throws the error its test row names. */
[[noreturn]] void fail(const QString &kind)
{
    // The kind picks the thrown type: "database" gives the program's own error, "runtime" a
    // standard exception, and any other text, such as "other", the plain int at the end.
    if (kind == QLatin1String("database"))
        throw Db::DbError(Db::DbError::StatementFailed, QStringLiteral("Die Tabelle \"Kunden\" fehlt."),
            QStringLiteral("Select * from Kunden"));
    if (kind == QLatin1String("runtime"))
        throw std::runtime_error("Knoten nicht gefunden: Kunden:ID=7");
    // An int has no message and is no std::exception, so it can be caught here only by a handler
    // for everything; the expected text is then "Unbekannter Fehler".
    throw 42;
}

/** Receives one kind of event and fails on it. */
class FailingReceiver : public QObject
{
public:
    explicit FailingReceiver(QString kind)
        : m_kind(std::move(kind))
    {
    }

protected:
    bool event(QEvent *event) override
    {
        // Other event types go on to QObject, so the receiver fails just when the test sends its
        // User event.
        if (event->type() == QEvent::User)
            fail(m_kind);
        return QObject::event(event);
    }

private:
    QString m_kind;
};

} // namespace

/** Errors that escape an event handler reach the user as a message, and the program goes on. */
class GuardedApplicationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escapedError_showsCriticalMessage_data();
    void escapedError_showsCriticalMessage();
    void handlers_goOnAfterAnError_data();
    void handlers_goOnAfterAnError();
};

void GuardedApplicationTest::escapedError_showsCriticalMessage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("database error") << "database"
                                    << "Es ist ein unerwarteter Fehler aufgetreten.\n\nDie Tabelle \"Kunden\" fehlt.";
    QTest::newRow("runtime error")
        << "runtime"
        << "Es ist ein unerwarteter Fehler aufgetreten.\n\nKnoten nicht gefunden: Kunden:ID=7";
    QTest::newRow("anything thrown") << "other"
                                     << "Es ist ein unerwarteter Fehler aufgetreten.\n\nUnbekannter Fehler";
}

void GuardedApplicationTest::escapedError_showsCriticalMessage()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);

    ScriptedPrompts prompts;
    FailingReceiver receiver(kind);
    QEvent event(QEvent::User);
    // sendEvent delivers within the call, so the message is already recorded when it returns. The
    // handler left by an exception and gave no result; false is what the caller gets in its place.
    QCOMPARE(QCoreApplication::sendEvent(&receiver, &event), false);

    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(prompts.prompts().first().text, text);
    QCOMPARE(prompts.prompts().first().icon, UiPrompts::Icon::Critical);
    QCOMPARE(prompts.prompts().first().buttons, UiPrompts::Buttons::Ok);
    // Every box carries the program's title, never the name of its binary.
    QCOMPARE(prompts.prompts().first().title, QString::fromUtf8(ProgramInfo::title));
}

void GuardedApplicationTest::handlers_goOnAfterAnError_data()
{
    QTest::addColumn<QString>("edge");
    QTest::newRow("timer") << "timer";
    QTest::newRow("click") << "click";
    QTest::newRow("posted event") << "posted";
}

void GuardedApplicationTest::handlers_goOnAfterAnError()
{
    QFETCH(QString, edge);

    ScriptedPrompts prompts;
    int handled = 0;
    // The first run of the handler fails, the second one works.
    const auto handler = [&handled] {
        // Counted before the throw, so the failed run is included: 1 after the error, 2 once the
        // handler has run again.
        if (++handled == 1)
            fail(QStringLiteral("database"));
    };

    if (edge == QLatin1String("timer")) {
        // Owns both timers' calls: if the wait below gives up, a late timer can no longer reach
        // the handler and its local counter.
        QObject context;
        QTimer::singleShot(1, &context, handler);
        QTimer::singleShot(2, &context, handler);
        QTRY_COMPARE_WITH_TIMEOUT(handled, 2, 5000);
    } else if (edge == QLatin1String("click")) {
        QPushButton button(QStringLiteral("Übernehmen"));
        QObject::connect(&button, &QPushButton::clicked, handler);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
        // The second click shows that the button still works after an exception passed through its
        // mouse handling.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(handled, 2);
    } else {
        QObject receiver;
        // The signal is sent only when the name really changes, so the two calls use different
        // names; "a" twice would run the handler once.
        QObject::connect(&receiver, &QObject::objectNameChanged, handler);
        // Queued, so that the error is thrown while the event loop delivers the call and not
        // straight into this test function.
        QMetaObject::invokeMethod(
            &receiver, [&receiver] { receiver.setObjectName(QStringLiteral("a")); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            &receiver, [&receiver] { receiver.setObjectName(QStringLiteral("b")); }, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(handled, 2, 5000);
    }

    // Two runs but one message: the second run worked and must not add another.
    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(prompts.prompts().first().text,
        QStringLiteral("Es ist ein unerwarteter Fehler aufgetreten.\n\nDie Tabelle \"Kunden\" fehlt."));
}

int main(int argc, char *argv[])
{
    // Written out because QTEST_MAIN would create a plain QApplication, and the errors would then
    // leave the event handlers unguarded. It comes first, as widgets and timers need an
    // application.
    GuardedApplication app(argc, argv);
    GuardedApplicationTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "GuardedApplicationTest.moc"
