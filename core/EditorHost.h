#pragma once

#include <QString>

/**
 * What the record editors and their openers need of the main window's tree and grid, by node key.
 * The main window implements it; tests put a fake in its place. Every operation may throw the
 * error of the tree or the database it runs into.
 */
class EditorHost
{
public:
    virtual ~EditorHost() = default;

    /** True when the tree holds a node with this key. */
    virtual bool FindNode(const QString &Key) = 0;
    /** The key of the tree's selected node; empty when none is selected. */
    virtual QString SelectedKey() = 0;
    /** The key of the parent of the node with this key; empty for a top-level node. */
    virtual QString ParentKey(const QString &Key) = 0;
    /** Reloads the grid with the rows behind the node, as a user's click on it does. */
    virtual void NodeClick(const QString &Key) = 0;
    /** As NodeClick, with the record of that table and id chosen in the grid (a record just added). */
    virtual void NodeClickChoosing(const QString &Key, const QString &Table, const QString &Id) = 0;
    virtual void SetNodeText(const QString &Key, const QString &Text) = 0;
    /** Sets the node's picture and its selected picture. */
    virtual void SetNodeImage(const QString &Key, const QString &Image) = 0;
    /** Adds a node as the last child of Relative, with its properties folder when PropertyField is set. */
    virtual void TreeViewAddItem(const QString &Relative, const QString &Key, const QString &Text,
                                 const QString &Image, const QString &PropertyField) = 0;
    /** Scrolls the tree so that the node is visible. */
    virtual void EnsureVisible(const QString &Key) = 0;
    /** Adds below a new server, workstation or router node the folder nodes the tree loader gives it. */
    virtual void AddMachineFolders(const QString &MachineKey) = 0;
    /** Opens the program's help at a topic number of the help file. */
    virtual void ShowHelpTopic(int Topic) = 0;
};
