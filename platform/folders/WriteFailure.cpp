/*
 * Explains a failed write in a German sentence by looking at the disk after the failure instead of
 * relying on the error text alone. Both forms of message() look up the free space and pass it to
 * cause(), which checks folders, write protection and room in a fixed order and falls back on the
 * system's words when none of these fits. folderMessage() does the same for a folder that could
 * not be made. Nothing here changes the disk or keeps state, so an answer describes the moment of
 * the call, not that of the failure.
 */
#include "WriteFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

namespace WriteFailure {

namespace {

/** The nearest folder of the path that exists (the path itself when it is one). */
QString existingFolder(const QString &path)
{
    QFileInfo folder(path);
    if (!folder.isDir())
        folder = QFileInfo(folder.absolutePath());
    // Climbs one level at a time: with only "/a" present, "/a/b/c/x.ini" goes to "/a/b/c", "/a/b"
    // and stops at "/a". Comparing a path with its own parent ends the loop where climbing changes
    // nothing.
    while (!folder.exists() && !folder.isRoot() && folder.absoluteFilePath() != folder.absolutePath())
        folder = QFileInfo(folder.absolutePath());
    return folder.absoluteFilePath();
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QString fullDisk()
{
    return QStringLiteral("Der Datenträger ist voll");
}

qint64 bytesFree(const QString &path)
{
    const QStorageInfo storage(existingFolder(path));
    // -1 means unknown; callers test for it first, or it would count as less than nearlyFull and
    // blame a full disk.
    return storage.isValid() && storage.isReady() ? storage.bytesAvailable() : -1;
}

bool isFull(const QString &path, qint64 needed)
{
    const qint64 free = bytesFree(path);
    // With 3 MiB free, a write of 5 MiB counts as full although nearlyFull is passed, and one of 2
    // MiB does not.
    return free >= 0 && (free < nearlyFull || free < needed);
}

QString cause(const QString &fileName, const QString &systemText, qint64 bytesFree, qint64 needed)
{
    const QFileInfo file(fileName);
    const QFileInfo folder(file.absolutePath());
    if (file.isDir())
        return QStringLiteral("Unter diesem Namen gibt es einen Ordner");
    if (!folder.exists() || !folder.isDir())
        return QStringLiteral("Der Ordner \"%1\" existiert nicht").arg(native(folder.absoluteFilePath()));
    // A write-protected file or folder is the cause whatever the room on the disk: making room would not help.
    const QString protectedFolder
        = QStringLiteral("Der Ordner \"%1\" ist schreibgeschützt").arg(native(folder.absoluteFilePath()));
    if (file.exists() && !file.isWritable())
        return QStringLiteral("Die Datei ist schreibgeschützt");
    if (!file.exists() && !folder.isWritable())
        return protectedFolder;
    if (bytesFree >= 0 && (bytesFree < nearlyFull || bytesFree < needed))
        return fullDisk();
    // Only a writable file in a protected folder gets here, so the folder is blamed after the lack
    // of room has been ruled out.
    if (!folder.isWritable())
        return protectedFolder;
    const QString text = systemText.trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("Unknown error"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Unbekannter Fehler beim Schreiben");
    return text;
}

QString message(const QString &fileName, const QString &systemText, qint64 needed)
{
    return QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: %2.")
        .arg(native(fileName), cause(fileName, systemText, bytesFree(fileName), needed));
}

QString message(const QString &fileName, const QString &reached, const QString &systemText, qint64 needed)
{
    return QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: %2.")
        .arg(native(fileName), cause(reached, systemText, bytesFree(reached), needed));
}

QString systemReason(int error)
{
    switch (error) {
    case 0:
        // Empty text, passed to cause() as systemText, makes it choose its own wording for an
        // unknown error.
        return QString();
    case ENOENT:
        return QStringLiteral("Die Datei oder ihr Ordner existiert nicht");
    case EACCES:
    case EPERM:
        return QStringLiteral("Zugriff verweigert");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt");
    case ENOSPC:
    case EDQUOT:
        return fullDisk();
    case EISDIR:
        return QStringLiteral("Unter diesem Namen gibt es einen Ordner");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfades ist kein Ordner");
    case ELOOP:
        return QStringLiteral("Die Verknüpfung führt im Kreis");
    case ENAMETOOLONG:
        return QStringLiteral("Der Name ist zu lang");
    case EIO:
        return QStringLiteral("Der Datenträger meldet einen Lese- oder Schreibfehler");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Die Datei wird gerade benutzt");
    case EEXIST:
        return QStringLiteral("Es gibt keinen freien Namen für die Zwischendatei");
    default:
        return QStringLiteral("Unbekannter Fehler beim Schreiben (Systemfehler %1)").arg(error);
    }
}

QString folderMessage(const QString &folder, int error)
{
    const QFileInfo info(folder);
    // A folder is made in the nearest folder that exists: that one refused it, or a file holds the name.
    QString reason;
    if (info.exists() && !info.isDir()) {
        reason = QStringLiteral("Unter diesem Namen gibt es eine Datei");
    } else {
        // For "/a/b/c" with only "/a" present this is "/a", the folder whose rights and room
        // decided the outcome.
        const QFileInfo parent(existingFolder(info.absolutePath()));
        if (!parent.isWritable())
            reason = QStringLiteral("Der Ordner \"%1\" ist schreibgeschützt").arg(native(parent.absoluteFilePath()));
        else if (isFull(parent.absoluteFilePath()))
            reason = fullDisk();
        else if (error != 0)
            reason = systemReason(error);
        else
            reason = QStringLiteral("Unbekannter Fehler beim Schreiben");
    }
    return QStringLiteral("Der Ordner \"%1\" konnte nicht angelegt werden: %2.").arg(native(folder), reason);
}

} // namespace WriteFailure
