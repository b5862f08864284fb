// A wizard that starts an update run at once, for the test of a run that is killed midway: the test's
// installer ends this program with SIGKILL, as a user or the system would, or the program ends itself so
// right after its n-th write of the update log when KILL_AT_LOG_WRITE=n is set.
#include <UpdateLog.h>
#include <frmLumvex.h>

#include <QApplication>
#include <QPushButton>

#include <csignal>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (const int killAt = qEnvironmentVariableIntValue("KILL_AT_LOG_WRITE"); killAt > 0) {
        UpdateLog::setWriteHook([killAt, writes = 0]() mutable {
            if (++writes == killAt)
                ::kill(::getpid(), SIGKILL);
        });
    }
    frmLumvex window;
    if (!window.Form_Load() || !window.cmdExecute->isEnabled())
        return 2;
    window.cmdExecute->click();
    return 3; // the run was not killed
}
