#pragma once

#include <QHash>
#include <QIcon>
#include <QTreeWidget>

#include "TreeError.h"
#include "TreeNode.h"

/** Where a new node goes relative to an existing one. */
enum class TreeRelation { First, Last, Next, Previous, Child };

/**
 * The navigation tree: nodes found by a unique key, each with a text and the keys of its
 * pictures in the tree's image list. Adding a node under a missing key, with a key already
 * present or with an image the list lacks throws TreeError.
 */
class QTimer;

class TreeView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TreeView(QWidget *parent = nullptr);

    /** The pictures by key; once set, a node's image key must be one of them. */
    void setImageList(const QHash<QString, QIcon> &images);
    bool hasImage(const QString &key) const;

    /**
     * Adds a node. An empty relative adds a top-level node (first or last); with a relative key
     * Child makes it the relative's last child. An empty selected image means the image.
     */
    TreeNode *addNode(const QString &relative, TreeRelation relation, const QString &key, const QString &text,
                      const QString &image, const QString &selectedImage = QString());
    /** The node with this key; throws TreeError when there is none. */
    TreeNode *node(const QString &key) const;
    /** The node with this key, or nullptr. */
    TreeNode *findNode(const QString &key) const { return m_nodes.value(key); }
    int nodeCount() const { return int(m_nodes.size()); }
    /** Removes a node and its subtree; throws TreeError when there is none. */
    void removeNode(const QString &key);
    /** Removes every node. */
    void clearNodes();

    TreeNode *selectedNode() const;
    /** Selects a node without raising nodeClick. */
    void setSelectedNode(TreeNode *node);
    /** The node at a point of the tree's viewport, or nullptr. */
    TreeNode *hitTest(const QPoint &pos) const;

signals:
    /** The user chose a node (mouse or keyboard). */
    void nodeClick(TreeNode *node);
    /** A mouse button was released over the tree's viewport. */
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showImages(TreeNode *node, bool selected);
    /** Widens the column to the widest shown node, or narrows it to the tree's width. */
    void fitColumn();
    void forgetSubtree(TreeNode *node);

    QHash<QString, TreeNode *> m_nodes;
    QHash<QString, QIcon> m_images;
    bool m_checkImages = false;
    bool m_programmatic = false;
    bool m_mousePressed = false;
    QTimer *m_fitTimer = nullptr;
};

Q_DECLARE_METATYPE(TreeNode *)
