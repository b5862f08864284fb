#include "GuardedApplication.h"

#include "Globals.h"
#include "Startup.h"

#include <ProgramInfo.h>
#include <ProgramPicture.h>
#include <UiPrompts.h>
#include <db/DbError.h>

#include <QWidget>

#include <QScopedValueRollback>

#include <exception>

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : DesktopApplication(argc, argv, programPicture)
{
    setApplicationDisplayName(QString::fromUtf8(ProgramInfo::title));
}

GuardedApplication::~GuardedApplication()
{
    // The main window and the shared connection go first: closing a connection after the engine
    // drivers are gone crashes the program on its way out.
    delete modGeneral::mainWindow();
    modGeneral::ReleaseDatabase();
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
