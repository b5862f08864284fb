#include "ReportCommands.h"

#include <GuardedApplication.h>
#include <ListCommands.h>
#include <Startup.h>
#include <frmMain.h>

#include <memory>

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    installReportCommands();
    installListCommands();
    modGeneral::setMainWindowFactory([] {
        auto window = std::make_unique<frmMain>();
        window->Form_Load();
        return window.release();
    });
    if (!modGeneral::Main(QCoreApplication::arguments()))
        return 1;
    return app.exec();
}
