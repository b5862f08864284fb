#pragma once

#include <QString>

/**
 * Why a file or folder could not be written, in German, the same words wherever the programs write:
 * a full disk, a missing folder, a folder or file under the name, a write-protected file or folder.
 * The system's own text is the last resort.
 */
namespace WriteFailure {

/** Below this much free space a failed write is put down to the full disk. */
constexpr qint64 nearlyFull = 1024 * 1024;

/** The cause of a failed write of fileName; bytesFree is the free space of its drive (negative when
 *  unknown), systemText what the file layer said, needed the bytes the write wanted (0 when unknown). */
QString cause(const QString &fileName, const QString &systemText, qint64 bytesFree, qint64 needed = 0);

/** "Die Datei "…" konnte nicht geschrieben werden: <cause>." with the drive's free space looked up. */
QString message(const QString &fileName, const QString &systemText, qint64 needed = 0);

/** The same for a file reached through links: fileName is named, the cause is looked for at reached (the
 *  file the links lead to, or where they break off). */
QString message(const QString &fileName, const QString &reached, const QString &systemText, qint64 needed);

/** The system's error number in German words, for the cause of a failed write. */
QString systemReason(int error);

/** "Der Ordner "…" konnte nicht angelegt werden: <cause>." for a folder mkpath refused; error is the system's
 *  error number when known, told where the folders themselves show no cause. */
QString folderMessage(const QString &folder, int error = 0);

/** Free bytes of the drive of path (its nearest existing folder); negative when unknown. */
qint64 bytesFree(const QString &path);

/** True when the drive of path has less than nearlyFull (or than needed) bytes free. */
bool isFull(const QString &path, qint64 needed = 0);

/** The words for a full disk: "Der Datenträger ist voll". */
QString fullDisk();

} // namespace WriteFailure
