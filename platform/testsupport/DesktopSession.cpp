/*
 * Gives tests a desktop of their own: an X server without a screen, a window manager on it, and
 * key presses and clicks sent from outside the program by xdotool. start() has to come before the
 * QApplication, which reads the display and the platform plugin from the environment when it is
 * created. Input is sent while the caller waits, but the widgets get it only once an event loop
 * runs. Watch covers what opens meanwhile: a timer finds new dialogs and popups and hands them to
 * the test's handlers, even inside a modal loop.
 */
#include "DesktopSession.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <sys/prctl.h>

namespace DesktopSession {

namespace {

QProcess *s_server = nullptr;
QProcess *s_manager = nullptr;
QTemporaryDir *s_folder = nullptr;
QString s_display;
// Also the ready state: empty means the desktop runs, anything else is the reason why it does not.
QString s_whyNot = QStringLiteral("the desktop was not started");

/** The X server and the window manager go with the test program, also when it crashes. */
void dieWithParent(QProcess &process)
{
    // Runs in the child between fork and exec, so it must be set before start() and do no more
    // than a plain system call. Linux sends the signal when the thread that started the child
    // ends, so that thread has to last as long as the desktop.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// Callers build the reason from the error output of a process before stop() deletes that process.
bool fail(const QString &reason)
{
    s_whyNot = reason;
    stop();
    return false;
}

// Checks the condition before the time, so it is tested at least once. No event loop runs during
// the wait.
bool waitFor(const std::function<bool()> &condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

void xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    // False also when xdotool could not be started. A failure only warns; the caller is not told.
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished(2000);
        qWarning("xdotool %s did not finish", qPrintable(arguments.join(u' ')));
    } else if (tool.exitCode() != 0) {
        qWarning("xdotool %s: %s", qPrintable(arguments.join(u' ')), tool.readAllStandardError().constData());
    }
}

} // namespace

bool start()
{
    for (const char *program : { "Xvfb", "openbox", "xdotool" }) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return fail(QStringLiteral("no desktop for the tests with real key presses: %1 is not installed "
                                       "(scripts/setup-debian.sh installs it)")
                            .arg(QString::fromLatin1(program)));
    }
    s_folder = new QTemporaryDir;
    s_server = new QProcess;
    dieWithParent(*s_server);
    const QStringList screen { QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
        QStringLiteral("-nolisten"), QStringLiteral("tcp") };
    // The server writes its display's number to the given descriptor once it takes connections: the one
    // asked for, else the first free one.
    const QString wanted = qEnvironmentVariable("TABULO_TEST_DISPLAY");
    const QStringList display = wanted.isEmpty() ? QStringList() : QStringList { QLatin1Char(':') + wanted };
    s_server->start(QStringLiteral("Xvfb"),
        display + QStringList { QStringLiteral("-displayfd"), QStringLiteral("1") } + screen);
    QByteArray number;
    const QDeadlineTimer deadline(10000);
    // The number may arrive in pieces, so only the line end shows that it is complete: "1" and
    // then "2\n" is display :12. The wait also ends when the server exits or after ten seconds.
    while (!number.contains('\n') && !deadline.hasExpired() && s_server->state() != QProcess::NotRunning) {
        s_server->waitForReadyRead(100);
        number += s_server->readAllStandardOutput();
    }
    if (!number.contains('\n'))
        return fail(QStringLiteral("Xvfb did not start%1: %2")
                        .arg(display.isEmpty() ? QString() : QStringLiteral(" on ") + display.constFirst(),
                            QString::fromLocal8Bit(s_server->readAllStandardError())));
    s_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    // Set before openbox starts, because it and each later xdotool inherit this environment.
    qputenv("DISPLAY", s_display.toLocal8Bit());

    // openbox runs its start-up command once it manages the screen.
    const QString ready = QDir(s_folder->path()).filePath(QStringLiteral("openbox-ready"));
    s_manager = new QProcess;
    dieWithParent(*s_manager);
    s_manager->start(QStringLiteral("openbox"),
        { QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("touch ") + ready });
    // The wait also ends when openbox is no longer running, so only the file itself counts as
    // success.
    if (!waitFor([&ready] { return QFile::exists(ready) || s_manager->state() == QProcess::NotRunning; }, 15000)
        || !QFile::exists(ready))
        return fail(QStringLiteral("openbox did not start on %1: %2")
                        .arg(s_display, QString::fromLocal8Bit(s_manager->readAllStandardError())));
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Cleared last, so isReady() is not true before both programs are up.
    s_whyNot.clear();
    return true;
}

bool isReady()
{
    return s_whyNot.isEmpty();
}

QString whyNot()
{
    return s_whyNot;
}

void stop()
{
    // The window manager goes first, as it is a client of the server. Pointers to the variables
    // let the loop reset them, so a second call, or one after a failed start, finds nothing to do.
    for (QProcess **process : { &s_manager, &s_server }) {
        if (!*process)
            continue;
        (*process)->terminate();
        if (!(*process)->waitForFinished(5000)) {
            (*process)->kill();
            (*process)->waitForFinished(2000);
        }
        delete *process;
        *process = nullptr;
    }
    delete s_folder;
    s_folder = nullptr;
}

void keys(const QStringList &names)
{
    xdotool(QStringList { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60") } + names);
}

void type(const QString &text)
{
    xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text });
}

// The point (-1, -1) stands for the centre. A widget of 100 x 40 at global (200, 300) has its
// centre at (49, 19), so the click goes to (249, 319). One xdotool call does both, so the pointer
// is there before the button is pressed.
void click(const QWidget *widget, QPoint at, int button)
{
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    const QPoint global = widget->mapToGlobal(at);
    xdotool({ QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
        QStringLiteral("click"), QString::number(button) });
}

struct Watch::Private
{
    QTimer timer;
    // A QPointer turns null when its window is deleted, so a new window at the same address is not
    // taken for the old one.
    QList<QPointer<QWidget>> known;
    QStringList seen;
    Handler handler;
    Handler popupHandler;

    // Not a mere question: it also records the window, so a dialog hidden and shown again is not
    // reported twice.
    bool isNew(QWidget *window)
    {
        for (const QPointer<QWidget> &k : std::as_const(known)) {
            if (k == window)
                return false;
        }
        known.append(window);
        return true;
    }
};

Watch::Watch()
    : d(new Private)
{
    // Windows already visible are not reported; one that exists but is hidden counts as new when
    // it appears.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            d->known.append(window);
    }
    // The timer fires in whatever loop runs: the test's own wait, or a dialog's modal loop.
    d->timer.setInterval(20);
    // The lambda holds this, so the Watch has to stay where it was created.
    QObject::connect(&d->timer, &QTimer::timeout, [this] {
        // While a popup is open, dialogs are left for a later tick.
        if (QWidget *popup = QApplication::activePopupWidget()) {
            if (d->popupHandler && popup->isVisible() && d->isNew(popup))
                d->popupHandler(popup);
            return;
        }
        QWidget *active = QApplication::activeWindow();
        // isNew() comes last because it records: a dialog that opens before a handler is set is
        // still reported once there is one.
        if (!d->handler || !active || !qobject_cast<QDialog *>(active) || !active->isVisible() || !d->isNew(active))
            return;
        // The title is taken before the handler runs, as the handler may close the dialog.
        d->seen.append(active->windowTitle());
        d->handler(active);
    });
    d->timer.start();
}

Watch::~Watch()
{
    // The timer goes with it, which ends the connection and so the calls to the handlers.
    delete d;
}

void Watch::onDialog(Handler handler)
{
    d->handler = std::move(handler);
}

void Watch::onPopup(Handler handler)
{
    d->popupHandler = std::move(handler);
}

// Titles of the dialogs given to the handler, in that order; popups are not among them.
QStringList Watch::seen() const
{
    return d->seen;
}

} // namespace DesktopSession
