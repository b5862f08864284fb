#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QIODevice;

/**
 * Files the programs write for the user (exports, printouts to a file, list files, ini files): written
 * completely beside their final name and put in place only when whole. On any failure the file that was
 * there before stays byte for byte, nothing half-made is left beside it, and the reason is the German
 * message of WriteFailure.
 */
namespace OutputFile {

/** Writes into the device; false when it could not produce the whole content. */
using Producer = std::function<bool(QIODevice &)>;

/** One file of the folder that goes with a main file (the pictures of a web page). */
struct Companion
{
    QString fileName;
    QByteArray data;
};

/** Writes what produce writes as fileName. A producer that fails may leave its own message in
 *  *error; otherwise the message names fileName and the cause. */
bool write(const QString &fileName, const Producer &produce, QString *error);

/** Writes data as fileName. */
bool write(const QString &fileName, const QByteArray &data, QString *error);

/**
 * Writes data as fileName together with the companions in the folder folderName beside it: both are
 * in place, or neither is changed. The companions go into a new folder that then takes the place of
 * the old one; files of the old folder that the new one does not have are kept, as when they had been
 * written into it. Without companions the folder is left as it is.
 */
bool writeWithFolder(const QString &fileName, const QByteArray &data, const QString &folderName,
    const QList<Companion> &companions, QString *error);

} // namespace OutputFile
