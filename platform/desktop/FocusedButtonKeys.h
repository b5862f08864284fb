#pragma once

#include <QObject>

/**
 * Enter and the number pad's Enter press the push button that has the focus, in every window of the
 * program, as on Windows: whether the button is a dialog's default or not, and whatever the dialog
 * does with Enter elsewhere. Space presses it as before. A held key presses the button once.
 *
 * Installed once on the application; every program of the suite gets it from DesktopApplication.
 */
class FocusedButtonKeys : public QObject
{
public:
    /** Installs the handling on the running application; a second call changes nothing. */
    static void install();
    /** Whether the handling is installed on the running application. */
    static bool isInstalled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
