#pragma once

#include <QHash>
#include <QIcon>
#include <QTimer>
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
    /** The picture of this key in the image list; a null icon when the list lacks it. */
    QIcon image(const QString &key) const;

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
    /** Gives a node other pictures; throws TreeError for an image the list lacks. */
    void setNodeImages(TreeNode *node, const QString &image, const QString &selectedImage);
    /** Removes a node and its subtree; throws TreeError when there is none. */
    void removeNode(const QString &key);
    /** Removes every node. */
    void clearNodes();
    /** Makes room in the key index for this many nodes, so a large fill does not grow it step by step. */
    void reserveNodes(int count);

    /**
     * Batches: while one is open, a node added as a child is held back and only its key is known at
     * once (findNode and the check for unique keys see it); flushBatch() puts each parent's held-back
     * children into the tree in one insertion, in the order they were added. A node added below a
     * held-back node hangs below it at once. Batches nest; the outermost end flushes.
     */
    void beginBatch();
    void flushBatch();
    void endBatch();

    /**
     * While a long fill runs, the tree repaints at most once per interval instead of after every change
     * that asks for it (each costs a paint of the whole view), and only when what it shows changed or the
     * user did something in it; off, it paints as usual again at once.
     */
    void setPaintThrottled(bool on, int intervalMs = 25);
    bool paintThrottled() const { return m_paintTimer && m_paintTimer->isActive(); }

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
    bool viewportEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    /** Widens the column to the widest shown node, or narrows it to the tree's width. */
    void fitColumn();
    void forgetSubtree(TreeNode *node);
    /** True when every node above the row is open, so the row is in the shown list. */
    bool rowShown(const QModelIndex &index) const;
    /** True when rows added below or removed from parent change what the tree shows. */
    bool rowsShownBelow(const QModelIndex &parent, int added) const;
    /** While paints are throttled, marks the tree for the next paint when the user did something there. */
    void noteUserEvent(const QEvent *event);

    QHash<QString, TreeNode *> m_nodes;
    /** Children held back by the open batch, per parent in the order of their first child. */
    QList<QPair<TreeNode *, QList<QTreeWidgetItem *>>> m_held;
    QHash<TreeNode *, qsizetype> m_heldIndex;
    int m_batchDepth = 0;
    QTimer *m_paintTimer = nullptr;
    bool m_shownChanged = false;
    QHash<QString, QIcon> m_images;
    bool m_checkImages = false;
    bool m_programmatic = false;
    bool m_mousePressed = false;
    QTimer *m_fitTimer = nullptr;
};

Q_DECLARE_METATYPE(TreeNode *)
