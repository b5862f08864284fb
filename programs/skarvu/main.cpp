#include <frmLumvex.h>

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumvex"));
    frmLumvex window;
    if (!window.Form_Load())
        return 0;
    return app.exec();
}
