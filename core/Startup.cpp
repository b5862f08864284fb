#include "Startup.h"

#include <ProgramInfo.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace modGeneral {

namespace {

MainWindowFactory s_mainWindowFactory;
QPointer<QWidget> s_mainWindow;
QStringList s_hostedServerNames;

} // namespace

void setMainWindowFactory(MainWindowFactory factory)
{
    s_mainWindowFactory = std::move(factory);
}

QWidget *mainWindow()
{
    return s_mainWindow.data();
}

bool LoadMainWindowTree()
{
    if (!s_mainWindow)
        return false;
    return QMetaObject::invokeMethod(s_mainWindow.data(), "LoadTreeView");
}

QStringList hostedServerNames()
{
    return s_hostedServerNames;
}

void setHostedServerNames(const QStringList &names)
{
    s_hostedServerNames = names;
}

bool IsHostedServer(const QString &Server)
{
    return s_hostedServerNames.contains(Server, Qt::CaseSensitive);
}

bool Main(const QStringList &arguments)
{
    Q_UNUSED(arguments);
    if (!s_mainWindowFactory)
        return false;
    s_mainWindow = s_mainWindowFactory();
    if (!s_mainWindow)
        return false;
    s_mainWindow->show();
    return true;
}

} // namespace modGeneral
