#pragma once

#include <EditorHost.h>

class frmMain;

/** The main window as the record editors see it: its tree, its grid and its help, by node key. */
class frmMainEditorHost : public EditorHost
{
public:
    explicit frmMainEditorHost(frmMain &window);

    bool FindNode(const QString &Key) override;
    QString SelectedKey() override;
    QString ParentKey(const QString &Key) override;
    void NodeClick(const QString &Key) override;
    void NodeClickChoosing(const QString &Key, const QString &Table, const QString &Id) override;
    void SetNodeText(const QString &Key, const QString &Text) override;
    void SetNodeImage(const QString &Key, const QString &Image) override;
    void TreeViewAddItem(const QString &Relative, const QString &Key, const QString &Text, const QString &Image,
                         const QString &PropertyField) override;
    void EnsureVisible(const QString &Key) override;
    /** The folders as the tree loader of the current "QuickLoad" setting builds them. */
    void AddMachineFolders(const QString &MachineKey) override;
    void ShowHelpTopic(int Topic) override;

private:
    frmMain &m_window;
};
