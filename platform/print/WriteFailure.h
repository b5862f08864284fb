#pragma once

#include <QString>

/**
 * The German text of a file that could not be written, with its cause: a full disk, a missing folder,
 * a folder under the name, a write-protected file or folder. The system's own text is the last resort.
 */
namespace WriteFailure {

/** The cause of a failed write of fileName; bytesFree is the free space of its drive (negative when
 *  unknown), systemText what the file layer said. */
QString cause(const QString &fileName, const QString &systemText, qint64 bytesFree);

/** "Die Datei "…" konnte nicht geschrieben werden: <cause>." with the drive's free space looked up. */
QString message(const QString &fileName, const QString &systemText);

} // namespace WriteFailure
