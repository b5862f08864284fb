#include "TreeNode.h"

TreeNode::TreeNode(const QString &key, const QString &text, const QString &image, const QString &selectedImage)
    : QTreeWidgetItem(QStringList{text})
    , m_key(key)
    , m_image(image)
    , m_selectedImage(selectedImage)
{
}

QString TreeNode::fullPath() const
{
    QString path = text();
    for (const TreeNode *p = parentNode(); p; p = p->parentNode())
        path = p->text() + QLatin1Char('\\') + path;
    return path;
}
