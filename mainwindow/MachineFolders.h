#pragma once

#include <QList>
#include <QString>

/**
 * The fixed folder nodes below a server, workstation or router, as the tree shows them: key, text
 * and picture, in order. The tree loader places them around the machine's listed parts (drives,
 * printers, network cards, services); a new machine, which has no parts yet, gets them all at once.
 */
class MachineFolders
{
public:
    struct Folder
    {
        QString key;
        QString text;
        QString image;
        bool operator==(const Folder &) const = default;
    };

    /** Where a group of folders stands among the listed parts of a machine. */
    enum class Place {
        First, ///< before any part (a router's BIOS and routing folders)
        AfterDrives, ///< after the drives
        AfterPrinters, ///< after the printers
        Last, ///< after the network cards and services
    };

    /**
     * The folders of one place. Table is "Server", "Arbeitstation" or "Router" (any case), Id the
     * machine's id. fullMode: the subtree built with the whole tree (setting "QuickLoad" off) instead
     * of the one built on the machine's first click; routers have one form only.
     */
    static QList<Folder> folders(const QString &Table, const QString &Id, bool fullMode, Place place);
    /** Every folder of a machine without parts, in the tree's order. */
    static QList<Folder> all(const QString &Table, const QString &Id, bool fullMode);
};
