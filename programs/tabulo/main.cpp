#include <GuardedApplication.h>
#include <Startup.h>
#include <frmMain.h>

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    modGeneral::setMainWindowFactory([] { return new frmMain; });
    if (!modGeneral::Main(QCoreApplication::arguments()))
        return 1;
    return app.exec();
}
