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

/** Whether name (a name in the folder of fileName) is the hidden copy write() makes beside fileName while it
 *  writes it (".kunden.ini.1a2b3c4d"); one that is still there was left by a write that was ended. */
bool isHiddenCopy(const QString &fileName, const QString &name);

/**
 * Writes data as fileName together with the companions in the folder folderName beside it. Each companion
 * is written whole under a hidden name of the export's own (".bild1.png.export-1a2b3c4d") and renamed into
 * place; a link standing under a companion's name is replaced, never written through. The page goes last,
 * so it never points to pictures that are not there. Nothing else in the folder is moved, linked or
 * changed, and a folder that is a link to another folder stays a link: the companions go into the folder
 * it points to. Hidden names of the export's own left by an interrupted export are cleared first. One
 * export of a page at a time: a second one while the first runs is refused, also one without companions.
 * Without companions the folder is left as it is.
 */
bool writeWithFolder(const QString &fileName, const QByteArray &data, const QString &folderName,
    const QList<Companion> &companions, QString *error);

/** For tests: called with the step's name before each step of writeWithFolder that changes the disk, so
 *  a test can stop the program there as a kill would. An empty function takes the hook away. */
void setStepHook(std::function<void(const char *)> hook);

} // namespace OutputFile
