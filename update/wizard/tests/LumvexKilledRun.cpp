// A wizard that starts an update run at once, for the test of a run that is killed midway: the test's
// installer ends this program with SIGKILL, as a user or the system would.
#include <frmLumvex.h>

#include <QApplication>
#include <QPushButton>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    frmLumvex window;
    if (!window.Form_Load() || !window.cmdExecute->isEnabled())
        return 2;
    window.cmdExecute->click();
    return 3; // the run was not killed
}
