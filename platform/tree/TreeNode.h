#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QTreeWidgetItem>

/**
 * A node of the navigation tree: its key, text, image keys, parent and children.
 *
 * The text and the picture are answered from the node's own fields rather than stored in the item's
 * role tables: a tree of a large inventory holds hundreds of thousands of nodes, and each table is a
 * further allocation per node.
 */
class TreeNode : public QTreeWidgetItem
{
public:
    TreeNode(const QString &key, const QString &text, const QString &image, const QString &selectedImage);

    QString key() const { return m_key; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    QString image() const { return m_image; }
    QString selectedImage() const { return m_selectedImage; }

    TreeNode *parentNode() const { return static_cast<TreeNode *>(QTreeWidgetItem::parent()); }
    int children() const { return childCount(); }
    TreeNode *childNode(int index) const { return static_cast<TreeNode *>(child(index)); }
    TreeNode *lastChildNode() const { return childCount() ? childNode(childCount() - 1) : nullptr; }
    bool expanded() const { return isExpanded(); }
    /** The texts from the top node down to this one, joined by "\". */
    QString fullPath() const;

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant &value) override;

private:
    friend class TreeView;
    /** Shows the selected picture or the usual one. */
    void showSelected(bool selected);

    QString m_key;
    QString m_text;
    QString m_image;
    QString m_selectedImage;
    bool m_showsSelected = false;
};
