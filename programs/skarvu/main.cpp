/*
 * Builds application and window, and enters the event loop only when Form_Load() succeeds;
 * otherwise exits with 0.
 */
#include <frmLumvex.h>

#include <DesktopApplication.h>
#include <ProgramPicture.h>

int main(int argc, char *argv[])
{
    DesktopApplication app(argc, argv, updatePicture);
    QApplication::setApplicationName(QStringLiteral("Lumvex"));
    frmLumvex window;
    if (!window.Form_Load())
        return 0;
    return app.exec();
}
