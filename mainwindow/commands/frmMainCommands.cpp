#include "frmMain.h"

#include <BarTool.h>

#include <QString>

// The dispatcher of the bar's tools, context menus, the reports menu and the report sections.

void frmMain::abMain_ToolClick(BarTool *Tool)
{
    if (!Tool)
        return;
    const QString name = Tool->name();
    if (name == QLatin1String("btHelpContens")) {
        QString file;
        ShowHelpContents(file);
    } else if (name == QLatin1String("btHelpSearch")) {
        ShowHelpSearch();
    } else if (name == QLatin1String("btRefreshDB")) {
        LoadTreeView();
    } else if (name == QLatin1String("btEnd")) {
        close();
    }
    HiddeSystemFields();
}

void frmMain::ShowPopup(QString &Key)
{
    Q_UNUSED(Key);
}

void frmMain::LoadUserReports()
{
}

bool frmMain::ShowReportOptions(const QString &kind)
{
    Q_UNUSED(kind);
    return true;
}

void frmMain::tvMain_MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, double X, double Y)
{
    Q_UNUSED(Button);
    Q_UNUSED(Shift);
    Q_UNUSED(X);
    Q_UNUSED(Y);
}
