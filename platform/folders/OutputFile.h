#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

/**
 * Files the programs write for the user (exports, printouts to a file, list files, ini files): written
 * completely beside their final name and put in place only when whole. On any failure the file that was
 * there before stays byte for byte, nothing half-made is left beside it, and the reason is the German
 * message of WriteFailure.
 */
namespace OutputFile {

/** One file of the folder that goes with a main file (the pictures of a web page). */
struct Companion
{
    QString fileName;
    QByteArray data;
};

/** Writes data as fileName. */
bool write(const QString &fileName, const QByteArray &data, QString *error);

/**
 * Writes data as fileName together with the companions in the folder folderName beside it: both are
 * in place, or neither is changed. The companions go into a new folder that then takes the place of
 * the old one; files of the old folder that the new one does not have are kept, as when they had been
 * written into it. A folder that is a link to another folder stays a link: the companions are written
 * into the folder it points to, and nothing else there changes. What an interrupted earlier write left
 * beside the file and in the folder is cleared first. Without companions the folder is left as it is.
 */
bool writeWithFolder(const QString &fileName, const QByteArray &data, const QString &folderName,
    const QList<Companion> &companions, QString *error);

/** For tests: called with the step's name before each step of writeWithFolder that changes the disk, so
 *  a test can stop the program there as a kill would. An empty function takes the hook away. */
void setStepHook(std::function<void(const char *)> hook);

} // namespace OutputFile
