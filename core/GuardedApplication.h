#pragma once

#include <DesktopApplication.h>

/**
 * The main program's application object, a German desktop program with Tabulo's icon. An error that escapes an event handler (a menu command, a
 * timer, a click) is caught where the event was delivered and shown as a critical message with its
 * description; the program goes on with the next event.
 */
class GuardedApplication : public DesktopApplication
{
public:
    /** Also names the program: every message box carries the program's title. */
    GuardedApplication(int &argc, char **argv);
    /** Closes the main window and the database while the application still exists. */
    ~GuardedApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    /** The message the user reads about an error with this description. */
    static QString errorMessage(const QString &description);

private:
    void reportError(const QString &description);

    bool m_reporting = false;
};
