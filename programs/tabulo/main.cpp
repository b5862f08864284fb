#include <GuardedApplication.h>
#include <ProgramInfo.h>
#include <Startup.h>

#include <QLabel>
#include <QMainWindow>

namespace {

QWidget *placeholderMainWindow()
{
    auto *window = new QMainWindow;
    window->setObjectName(QStringLiteral("frmMain"));
    window->setWindowTitle(QString::fromUtf8(ProgramInfo::title));
    window->setCentralWidget(new QLabel(QString::fromUtf8(ProgramInfo::title), window));
    window->resize(800, 600);
    return window;
}

} // namespace

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    modGeneral::setMainWindowFactory([] { return placeholderMainWindow(); });
    if (!modGeneral::Main(QCoreApplication::arguments()))
        return 1;
    return app.exec();
}
