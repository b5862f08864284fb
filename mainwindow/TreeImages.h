#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPair>
#include <QString>

/** The tree's image list: its 48 keys in order, each with the icon theme name of its picture. */
class TreeImages
{
public:
    static const QList<QPair<QString, QString>> &keys();
    /** The pictures by key, loaded from the icon theme. */
    static QHash<QString, QIcon> imageList();
    /** Makes the freedesktop icons resolve also where no desktop supplies a theme (offscreen). */
    static void useIconTheme();
};
