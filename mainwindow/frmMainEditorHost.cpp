/*
 * Turns requests made by node key into calls on the main window, looking the node up in its tree
 * each time, so no node pointer is kept between calls. It holds only a reference to the window,
 * which must outlive it. Calls that refill the grid go through the window's own click handler, so
 * rows, tool states and layout are renewed together.
 */
#include "frmMainEditorHost.h"

#include "MachineFolders.h"
#include "NodeKey.h"
#include "frmMain.h"

#include <LegacyRuntime.h>
#include <SettingsAccess.h>
#include <TreeView.h>

using namespace modGeneral;

frmMainEditorHost::frmMainEditorHost(frmMain &window)
    : m_window(window)
{
}

bool frmMainEditorHost::FindNode(const QString &Key)
{
    return m_window.FindNode(Key);
}

QString frmMainEditorHost::SelectedKey()
{
    const TreeNode *node = m_window.tvMain->selectedNode();
    return node ? node->key() : QString();
}

// A node without a parent yields an empty string; Key itself must name a node in the tree.
QString frmMainEditorHost::ParentKey(const QString &Key)
{
    const TreeNode *parent = m_window.tvMain->node(Key)->parentNode();
    return parent ? parent->key() : QString();
}

void frmMainEditorHost::NodeClick(const QString &Key)
{
    // For a machine with no child nodes, the handler loads its parts first and then lists its rows
    // only if it is still the selected node.
    m_window.tvMain_NodeClick(m_window.tvMain->node(Key));
}

void frmMainEditorHost::NodeClickChoosing(const QString &Key, const QString &Table, const QString &Id)
{
    TreeNode *node = m_window.tvMain->node(Key);
    // Must precede the click: the handler looks up this table and id among the new rows, then
    // overwrites the remembered choice.
    m_window.ChooseGridRecord(Table, Id);
    m_window.tvMain_NodeClick(node);
}

void frmMainEditorHost::SetNodeText(const QString &Key, const QString &Text)
{
    m_window.tvMain->node(Key)->setText(Text);
}

void frmMainEditorHost::SetNodeImage(const QString &Key, const QString &Image)
{
    m_window.tvMain->setNodeImages(m_window.tvMain->node(Key), Image, Image);
}

void frmMainEditorHost::TreeViewAddItem(const QString &Relative, const QString &Key, const QString &Text,
                                        const QString &Image, const QString &PropertyField)
{
    m_window.TreeViewAddItem(Relative, Key, Text, Image, PropertyField);
    // A record added below the node whose rows the grid lists (a zone of the open DNS folder, a scope of
    // the open DHCP folder) is listed at once.
    if (TreeNode *selected = m_window.tvMain->selectedNode(); selected && selected->key() == Relative)
        m_window.tvMain_NodeClick(selected);
}

void frmMainEditorHost::EnsureVisible(const QString &Key)
{
    m_window.tvMain->scrollToItem(m_window.tvMain->node(Key));
}

void frmMainEditorHost::AddMachineFolders(const QString &MachineKey)
{
    // "Server:ID=5" gives table "Server" and id "5".
    const QString table = MachineKey.left(MachineKey.indexOf(QLatin1Char(':')));
    const bool quick = Legacy::val(GetSettingValue(QStringLiteral("QuickLoad"), QStringLiteral("1"))) != 0;
    const QString id = NodeKey::idAfterFirstEquals(MachineKey);
    // Calls the window directly, because this class's own TreeViewAddItem would refill the grid
    // for each folder while the machine is selected.
    for (const MachineFolders::Folder &folder : MachineFolders::all(table, id, !quick))
        m_window.TreeViewAddItem(MachineKey, folder.key, folder.text, folder.image, QString());
}

void frmMainEditorHost::ShowHelpTopic(int Topic)
{
    // Topic 12 opens "editoren.html#t12".
    frmMain::ShowHelpPage(QStringLiteral("editoren.html#t") + QString::number(Topic));
}
