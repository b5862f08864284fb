#pragma once

#include <QList>
#include <QString>
#include <QTreeWidgetItem>

/** A node of the navigation tree: its key, text, image keys, parent and children. */
class TreeNode : public QTreeWidgetItem
{
public:
    TreeNode(const QString &key, const QString &text, const QString &image, const QString &selectedImage);

    QString key() const { return m_key; }
    QString text() const { return QTreeWidgetItem::text(0); }
    void setText(const QString &text) { QTreeWidgetItem::setText(0, text); }
    QString image() const { return m_image; }
    QString selectedImage() const { return m_selectedImage; }

    TreeNode *parentNode() const { return static_cast<TreeNode *>(QTreeWidgetItem::parent()); }
    int children() const { return childCount(); }
    TreeNode *childNode(int index) const { return static_cast<TreeNode *>(child(index)); }
    TreeNode *lastChildNode() const { return childCount() ? childNode(childCount() - 1) : nullptr; }
    bool expanded() const { return isExpanded(); }
    /** The texts from the top node down to this one, joined by "\". */
    QString fullPath() const;

private:
    friend class TreeView;
    QString m_key;
    QString m_image;
    QString m_selectedImage;
};
