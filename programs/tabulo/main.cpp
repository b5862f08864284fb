#include <GuardedApplication.h>
#include <Startup.h>
#include <TreeImages.h>
#include <frmMain.h>

#include <memory>

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    // The splash, the first options dialog and their message boxes show the icons the main window shows.
    TreeImages::useIconTheme();
    modGeneral::setMainWindowFactory([] {
        auto window = std::make_unique<frmMain>();
        window->Form_Load();
        return window.release();
    });
    if (!modGeneral::Main(QCoreApplication::arguments()))
        return 1;
    return app.exec();
}
