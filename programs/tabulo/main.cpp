#include "UnattendedRun.h"
#include "EditorWiring.h"
#include "ReportCommands.h"

#include <GuardedApplication.h>
#include <ListCommands.h>
#include <Startup.h>
#include <TreeImages.h>
#include <frmMain.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

/** True when Qt has somewhere to show the windows: a platform named, or an X11 or Wayland display. */
bool hasDisplay(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // Without a display Qt would end the program with an abort: say why, and end as a failed start does.
    if (!hasDisplay(argc, argv)) {
        std::fputs("Tabulo kann nicht starten: Es ist keine Anzeige vorhanden (weder DISPLAY noch WAYLAND_DISPLAY "
                   "ist gesetzt). Für einen Lauf ohne Anzeige, etwa mit TABULO_UNATTENDED=1, "
                   "QT_QPA_PLATFORM=offscreen setzen.\n",
            stderr);
        return EXIT_FAILURE;
    }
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
