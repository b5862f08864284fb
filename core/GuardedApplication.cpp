#include "GuardedApplication.h"

#include <UiPrompts.h>

#include <QScopedValueRollback>

#include <exception>

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        // Database errors carry their description here too.
        reportError(QString::fromUtf8(error.what()));
    } catch (...) {
        reportError(QStringLiteral("Unbekannter Fehler"));
    }
    return false;
}

QString GuardedApplication::errorMessage(const QString &description)
{
    return QStringLiteral("Es ist ein unerwarteter Fehler aufgetreten.\n\n") + description;
}

void GuardedApplication::reportError(const QString &description)
{
    // A handler that fails again while its message is open (a paint event, a timer) would stack
    // message upon message; the first one stands for them.
    if (m_reporting) {
        qWarning("Fehler während einer Fehlermeldung: %s", qUtf8Printable(description));
        return;
    }
    const QScopedValueRollback<bool> reporting(m_reporting, true);
    UiPrompts::message(errorMessage(description), UiPrompts::Buttons::Ok, UiPrompts::Icon::Critical);
}
