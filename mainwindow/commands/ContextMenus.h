#pragma once

#include <QString>
#include <QStringList>

/**
 * The entries of the context menu of a tree node, before the disabled ones are left out.
 * "tbSeparator" stands between groups; the root has no built menu (the file menu opens instead).
 */
class ContextMenus
{
public:
    /** Which control holds the input focus when the menu opens. */
    enum class Focus { Tree, Grid, Other };

    /** The bar's separator tool. */
    static QString separator() { return QStringLiteral("tbSeparator"); }

    /**
     * The tools of the menu for a node of this kind, the common end included. selectedKind is the
     * kind of the tree's selected node, which decides for a DNS service's folder whether the object's
     * commands come first. Empty for "root".
     */
    static QStringList tools(const QString &kind, Focus focus, const QString &selectedKind);
};
