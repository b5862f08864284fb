#include "frmMain.h"

// Grid binding, node selection, stored layouts and key columns.

void frmMain::tvMain_NodeClick(TreeNode *Node)
{
    Q_UNUSED(Node);
}

void frmMain::HiddeSystemFields()
{
}

void frmMain::LoadGridLayout()
{
}

void frmMain::SaveGridLayout()
{
}

void frmMain::ConnectGridEvents()
{
}

void frmMain::BindGridToRecordset(int ViewMode)
{
    Q_UNUSED(ViewMode);
}

void frmMain::SetGridCardWidth(int Twips)
{
    Q_UNUSED(Twips);
}
