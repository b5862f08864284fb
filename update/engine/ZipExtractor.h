#pragma once

#include "MorvaneExport.h"

#include <QString>
#include <QStringList>

/**
 * Unpacks a zip archive into a folder. Every entry must stay inside the folder: an archive with an
 * absolute name, a ".." step, a link entry or a name with a drive letter is refused as a whole before
 * anything is written. Files are written under a temporary name and renamed into place; an entry whose
 * name differs from an existing entry only in case lands on that entry, as on Windows.
 *
 * An archive that would unpack to more than allowedSize() is refused before anything is written, and an
 * entry that turns out larger than its archive said stops the unpacking. A refused or failed archive
 * leaves nothing of itself on disk.
 */
class MORVANE_EXPORT ZipExtractor
{
public:
    /** Below this an archive may hold anything a real update holds, whatever it compresses to. */
    static constexpr qint64 freeSize = 64ll * 1024 * 1024;
    /** How many times its own size an archive may unpack to above freeSize. */
    static constexpr qint64 maxRatio = 200;
    /** No update archive unpacks to more than this. */
    static constexpr qint64 maxSize = 4ll * 1024 * 1024 * 1024;
    /** What must stay free on a file system after the unpacked files (and their copies) are written. */
    static constexpr qint64 spaceMargin = 64ll * 1024 * 1024;

    /** The most an archive of archiveSize bytes may unpack to when freeBytes are free where it is
     *  unpacked and copied to (the smallest of those file systems); never below 0. */
    static qint64 allowedSize(qint64 archiveSize, qint64 freeBytes);
    /** The free bytes of the file system that holds path (or would hold it: its nearest existing
     *  folder). */
    static qint64 freeBytes(const QString &path);

    /** True when every entry was unpacked; else false with the reason in error. The free space is taken
     *  from the file systems of folder and of every folder of copyTargets (where the files go next). */
    static bool extractAll(
        const QString &archive, const QString &folder, QString *error, const QStringList &copyTargets = {});
};
