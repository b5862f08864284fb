#include "UnattendedRun.h"
#include "EditorWiring.h"
#include "ReportCommands.h"

#include <GuardedApplication.h>
#include <ListCommands.h>
#include <Startup.h>
#include <TreeImages.h>
#include <frmMain.h>

#include <cstdlib>
#include <memory>

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    // The splash, the first options dialog and their message boxes show the icons the main window shows.
    TreeImages::useIconTheme();
    const UnattendedRun unattended;
    wireRecordEditors();
    installReportCommands();
    installListCommands();
    modGeneral::setMainWindowFactory([] {
        auto window = std::make_unique<frmMain>();
        window->Form_Load();
        return window.release();
    });
    // A start that ends early (no login, a wrong database version, no table script) has told the user
    // why; scripts and the desktop's launcher learn of it by the exit code.
    if (!modGeneral::Main(QCoreApplication::arguments()))
        return EXIT_FAILURE;
    return app.exec();
}
