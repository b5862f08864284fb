#pragma once

#include "MorvaneExport.h"

#include <QString>
#include <QStringList>

#include <functional>

/**
 * Unpacks a zip archive into a folder. Every entry must stay inside the folder: an archive with an
 * absolute name, a ".." step, a link entry or a name with a drive letter is refused as a whole before
 * anything is written. Files are written under a temporary name and renamed into place; an entry whose
 * name differs from an existing entry only in case lands on that entry, as on Windows. Each folder is
 * listed once per archive (later entries see what the archive itself wrote), so the time grows with the
 * number of entries, not with its square.
 *
 * An archive may unpack to what the disks can take: the free space less spaceMargin, and never more
 * than maxSize. One that says it needs more is refused before anything is written, and an entry that
 * turns out larger than its archive said stops the unpacking. A disk that fills all the same (another
 * program writes to it meanwhile) is named in the error. A refused, failed or stopped archive leaves
 * nothing of itself on disk.
 */
class MORVANE_EXPORT ZipExtractor
{
public:
    /** No update archive unpacks to more than this. */
    static constexpr qint64 maxSize = 4ll * 1024 * 1024 * 1024;
    /** What must stay free on a file system after the unpacked files (and their copies) are written. */
    static constexpr qint64 spaceMargin = 64ll * 1024 * 1024;

    /** The free bytes of the file system that holds path (or would hold it: its nearest existing
     *  folder). */
    static qint64 freeBytes(const QString &path);
    /** Makes every file system look as if it had bytes free (a negative value: the real free space);
     *  for tests of the bound on a disk of any size. */
    static void setFreeBytesForTests(qint64 bytes);

    /** True when every entry was unpacked; else false with the reason in error. The free space is taken
     *  from the file systems of folder and of every folder of copyTargets (where the files go next).
     *  keepGoing, when given, is called between entries and while a large entry is written; when it
     *  returns false the unpacking stops and what it wrote goes again. */
    static bool extractAll(const QString &archive, const QString &folder, QString *error,
        const QStringList &copyTargets = {}, const std::function<bool()> &keepGoing = {});
    /** The text of error when the unpacking stopped because keepGoing said so. */
    static QString stoppedText();
};
