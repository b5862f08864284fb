/*
 * Pairs the tree's picture keys with icon theme names and turns them into icons. The pairs live in
 * one constant table; loading first prepares the icon theme, then looks up each name in it. That
 * preparation changes QIcon's search paths and theme name, which hold for the whole application
 * and not just for the tree.
 */
#include "TreeImages.h"

#include <QDir>
#include <QIcon>

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QList<QPair<QString, QString>> &TreeImages::keys()
{
    // Keys are compared with their case, so "Festplatte" and "CD-Rom" must be asked for exactly as
    // spelt here. Several keys may share one picture ("apm" and "ntapm" both use "battery"), so an
    // icon name does not lead back to a single key.
    static const QList<QPair<QString, QString>> s_keys = {
        {QStringLiteral("server"), QStringLiteral("network-server")},
        {QStringLiteral("router"), QStringLiteral("network-wired")},
        {QStringLiteral("printer"), QStringLiteral("printer")},
        {QStringLiteral("db"), QStringLiteral("server-database")},
        {QStringLiteral("delete"), QStringLiteral("edit-delete")},
        {QStringLiteral("property"), QStringLiteral("document-properties")},
        {QStringLiteral("usergroup"), QStringLiteral("system-users")},
        {QStringLiteral("userfolder"), QStringLiteral("user-home")},
        {QStringLiteral("pcuser"), QStringLiteral("im-user")},
        {QStringLiteral("user"), QStringLiteral("user-identity")},
        {QStringLiteral("services"), QStringLiteral("system-run")},
        {QStringLiteral("nic"), QStringLiteral("network-card")},
        {QStringLiteral("dns"), QStringLiteral("network-server-database")},
        {QStringLiteral("Festplatte"), QStringLiteral("drive-harddisk")},
        {QStringLiteral("dhcp"), QStringLiteral("network-workgroup")},
        {QStringLiteral("openfolder"), QStringLiteral("folder-open")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("Floppy"), QStringLiteral("media-floppy")},
        {QStringLiteral("Netzlaufwerk"), QStringLiteral("folder-network")},
        {QStringLiteral("software"), QStringLiteral("package-x-generic")},
        {QStringLiteral("dfü"), QStringLiteral("network-modem")},
        {QStringLiteral("iprange"), QStringLiteral("view-list-details")},
        {QStringLiteral("apm"), QStringLiteral("battery")},
        {QStringLiteral("ntapm"), QStringLiteral("battery")},
        {QStringLiteral("CD-Rom"), QStringLiteral("media-optical")},
        {QStringLiteral("system"), QStringLiteral("preferences-system")},
        {QStringLiteral("keyboard"), QStringLiteral("input-keyboard")},
        {QStringLiteral("ports"), QStringLiteral("network-connect")},
        {QStringLiteral("serial"), QStringLiteral("network-connect")},
        {QStringLiteral("fdc"), QStringLiteral("media-floppy")},
        {QStringLiteral("mouse"), QStringLiteral("input-mouse")},
        {QStringLiteral("display"), QStringLiteral("video-display")},
        {QStringLiteral("monitor"), QStringLiteral("video-display")},
        {QStringLiteral("media"), QStringLiteral("audio-card")},
        {QStringLiteral("usb"), QStringLiteral("drive-removable-media-usb")},
        {QStringLiteral("hdc"), QStringLiteral("drive-harddisk")},
        {QStringLiteral("computer"), QStringLiteral("computer")},
        {QStringLiteral("infrared"), QStringLiteral("network-wireless")},
        {QStringLiteral("tapedrive"), QStringLiteral("drive-removable-media")},
        {QStringLiteral("modem"), QStringLiteral("network-modem")},
        {QStringLiteral("sermouse"), QStringLiteral("input-mouse")},
        {QStringLiteral("pci"), QStringLiteral("cpu")},
        {QStringLiteral("scsiadapter"), QStringLiteral("drive-harddisk")},
        {QStringLiteral("unknown"), QStringLiteral("dialog-question")},
        {QStringLiteral("bios"), QStringLiteral("cpu")},
        {QStringLiteral("environ"), QStringLiteral("utilities-terminal")},
        {QStringLiteral("routing"), QStringLiteral("go-jump")},
        {QStringLiteral("freigabe"), QStringLiteral("folder-remote")},
    };
    return s_keys;
}

// Each call builds a new hash, which drops the table's order; code that needs the order must read
// keys(). A name the theme lacks still gets its entry, with an icon that shows nothing, so finding
// a key does not prove there is a picture.
QHash<QString, QIcon> TreeImages::imageList()
{
    // Comes before the lookups so that they find the added path and the chosen theme.
    useIconTheme();
    QHash<QString, QIcon> images;
    for (const auto &[key, iconName] : keys())
        images.insert(key, QIcon::fromTheme(iconName));
    return images;
}

// Repeated calls change nothing further: the path is added once, and a theme already set is kept.
void TreeImages::useIconTheme()
{
    QStringList paths = QIcon::themeSearchPaths();
    const QString system = QStringLiteral("/usr/share/icons");
    // Appending leaves the existing paths first in the search, and a system without this directory
    // keeps its list as it was.
    if (!paths.contains(system) && QDir(system).exists()) {
        paths.append(system);
        QIcon::setThemeSearchPaths(paths);
    }
    // "hicolor" is the freedesktop fallback theme and counts here as no choice; a theme the
    // desktop has set, such as "Adwaita", stays.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("breeze"));
}
