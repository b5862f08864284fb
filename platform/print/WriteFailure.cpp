/*
 * Turns a failed write into German text. message looks up the free space of the target's drive and
 * hands it to cause, which inspects the file system and returns at the first reason that fits, so
 * the order of its checks decides what the user reads. The system's own text counts only after
 * them.
 */
#include "WriteFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace WriteFailure {

namespace {

/** Below this much free space a failed write is put down to the full disk. */
constexpr qint64 nearlyFull = 1024 * 1024;

/** The nearest folder of the path that exists. */
QString existingFolder(const QString &fileName)
{
    QFileInfo folder(QFileInfo(fileName).absolutePath());
    // Climbs until a folder exists: with only /a present, /a/b/c.pdf goes from /a/b to /a. A path
    // equal to its own parent ends the climb.
    while (!folder.exists() && !folder.isRoot() && folder.absoluteFilePath() != folder.absolutePath())
        folder = QFileInfo(folder.absolutePath());
    return folder.absoluteFilePath();
}

} // namespace

QString cause(const QString &fileName, const QString &systemText, qint64 bytesFree)
{
    const QFileInfo file(fileName);
    const QFileInfo folder(file.absolutePath());
    if (file.isDir())
        return QStringLiteral("Unter diesem Namen gibt es einen Ordner");
    // Also catches a path that leads through a plain file, and wins over low disk space.
    if (!folder.exists() || !folder.isDir())
        return QStringLiteral("Der Ordner \"%1\" existiert nicht").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (bytesFree >= 0 && bytesFree < nearlyFull)
        return QStringLiteral("Nicht genügend Speicherplatz auf dem Datenträger");
    if (file.exists() && !file.isWritable())
        return QStringLiteral("Die Datei ist schreibgeschützt");
    if (!folder.isWritable())
        return QStringLiteral("Der Ordner \"%1\" ist schreibgeschützt").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    const QString text = systemText.trimmed();
    if (text.isEmpty() || text.compare(QLatin1String("Unknown error"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Unbekannter Fehler beim Schreiben");
    return text;
}

QString message(const QString &fileName, const QString &systemText)
{
    const QStorageInfo storage(existingFolder(fileName));
    // -1 stands for unknown and skips the space check in cause.
    const qint64 bytesFree = storage.isValid() ? storage.bytesAvailable() : -1;
    return QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: %2.")
        .arg(QDir::toNativeSeparators(fileName), cause(fileName, systemText, bytesFree));
}

} // namespace WriteFailure
