#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

/**
 * A desktop of its own for one test program: an X server (Xvfb) with the window manager openbox, on
 * which xdotool presses keys and clicks the mouse through the X server's test extension, as a user's
 * keyboard and mouse do. Windows are placed, decorated, activated and given the focus by the window
 * manager, not by the test.
 *
 * start() runs in main() before the QApplication is made: it starts the desktop and points the program
 * at it. Where Xvfb, openbox or xdotool are missing, the program runs offscreen and the tests skip with
 * the reason (DESKTOP_SESSION_OR_SKIP). TABULO_TEST_DISPLAY may name the display number to use; by default
 * the X server takes a free one.
 */
namespace DesktopSession {

bool start();
bool isReady();
/** Why there is no desktop; empty when there is one. */
QString whyNot();
/** Ends the window manager and the X server. */
void stop();

/** Presses keys one after the other, in xdotool's names ("Return", "Escape", "alt+j", "Tab"). */
void keys(const QStringList &names);
/** Types a text key by key. */
void type(const QString &text);
/** Moves the mouse onto a point of a widget (its middle by default) and clicks there (1 left, 3 right). */
void click(const QWidget *widget, QPoint at = QPoint(-1, -1), int button = 1);

/** Runs actions as windows appear, also inside the modal loops of dialogs that the test itself opened. */
class Watch
{
public:
    /** A top-level window that is shown and active: the window manager gave it the focus. */
    using Handler = std::function<void(QWidget *window)>;

    Watch();
    ~Watch();
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    /** Handles every newly active dialog (a modal window other than those open now) once. */
    void onDialog(Handler handler);
    /** Handles every newly opened popup menu once. */
    void onPopup(Handler handler);
    /** The titles of the dialogs handled, in order. */
    QStringList seen() const;

private:
    struct Private;
    Private *d;
};

} // namespace DesktopSession

#define DESKTOP_SESSION_OR_SKIP()                                                                                      \
    do {                                                                                                               \
        if (!DesktopSession::isReady())                                                                                \
            QSKIP(qPrintable(DesktopSession::whyNot()));                                                               \
    } while (false)
