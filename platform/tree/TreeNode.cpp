/*
 * Answers the tree's questions about text and picture from the node's own fields and tells the
 * view when they change. Other roles and columns go to QTreeWidgetItem.
 */
#include "TreeNode.h"

#include "TreeView.h"

TreeNode::TreeNode(const QString &key, const QString &text, const QString &image, const QString &selectedImage)
    : m_key(key)
    , m_text(text)
    , m_image(image)
    , m_selectedImage(selectedImage)
{
}

void TreeNode::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emitDataChanged();
}

// Walks up and puts each parent in front: C under B under A gives "A\B\C".
QString TreeNode::fullPath() const
{
    QString path = text();
    for (const TreeNode *p = parentNode(); p; p = p->parentNode())
        path = p->text() + QLatin1Char('\\') + path;
    return path;
}

QVariant TreeNode::data(int column, int role) const
{
    if (column == 0) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return m_text;
        case Qt::DecorationRole:
            if (const auto *tree = qobject_cast<const TreeView *>(treeWidget()))
                return tree->image(m_showsSelected ? m_selectedImage : m_image);
            return QVariant();
        default:
            break;
        }
    }
    return QTreeWidgetItem::data(column, role);
}

// Sends edits through setText, so that m_text stays the only copy of the text.
void TreeNode::setData(int column, int role, const QVariant &value)
{
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        setText(value.toString());
        return;
    }
    QTreeWidgetItem::setData(column, role, value);
}

// The flag is always kept up to date, but the view is told only if the two pictures differ.
void TreeNode::showSelected(bool selected)
{
    if (selected == m_showsSelected)
        return;
    m_showsSelected = selected;
    if (m_selectedImage != m_image)
        emitDataChanged();
}
