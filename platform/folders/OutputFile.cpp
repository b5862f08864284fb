#include "OutputFile.h"

#include "WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

namespace OutputFile {

namespace {

/** A hidden name beside base in folder that nothing holds yet. */
QString freeSibling(const QDir &folder, const QString &base)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name
            = QStringLiteral(".%1.%2").arg(base).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(folder.filePath(name)))
            return folder.filePath(name);
    }
    return QString();
}

/** The folder the file goes into must be there, and the name must not be a folder's. */
bool placeUsable(const QString &fileName)
{
    const QFileInfo info(fileName);
    return !fileName.isEmpty() && !info.isDir() && info.absoluteDir().exists();
}

/** Opens a file beside fileName that becomes fileName on commit; nothing is left of it unless committed. */
bool open(QSaveFile &file, QString &message)
{
    if (placeUsable(file.fileName()) && file.open(QIODevice::WriteOnly))
        return true;
    message = WriteFailure::message(file.fileName(), file.errorString());
    return false;
}

/** Writes data into the open file and pushes it to the disk, so a full disk shows before commit. */
bool fill(QSaveFile &file, const QByteArray &data, QString &message)
{
    if (file.write(data) == data.size() && file.flush())
        return true;
    message = WriteFailure::message(file.fileName(), file.errorString(), data.size());
    file.cancelWriting();
    return false;
}

bool commit(QSaveFile &file, QString &message)
{
    const qint64 size = file.pos();
    if (file.commit())
        return true;
    message = WriteFailure::message(file.fileName(), file.errorString(), size);
    return false;
}

/** Writes the companions into the new folder staged. A failure is told of the main file: the user chose
 *  that name, and its companions are part of it. */
bool writeCompanions(
    const QString &staged, const QString &mainFile, const QList<Companion> &companions, QString &message)
{
    for (const Companion &companion : companions) {
        QFile file(staged + QLatin1Char('/') + companion.fileName);
        const bool written
            = file.open(QIODevice::WriteOnly) && file.write(companion.data) == companion.data.size() && file.flush();
        file.close();
        if (!written || file.error() != QFileDevice::NoError) {
            message = WriteFailure::message(mainFile, file.errorString(), companion.data.size());
            return false;
        }
    }
    return true;
}

/** Moves what the old folder held and the new one lacks into the new one, then drops the old one. */
void keepOtherFiles(const QString &old, const QString &folder)
{
    const QDir from(old);
    const QDir to(folder);
    for (const QString &name : from.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!QFileInfo::exists(to.filePath(name)))
            QDir().rename(from.filePath(name), to.filePath(name));
    }
    QDir(old).removeRecursively();
}

} // namespace

bool write(const QString &fileName, const QByteArray &data, QString *error)
{
    QString ignored;
    QString &message = error ? *error : ignored;
    message.clear();
    QSaveFile file(fileName);
    return open(file, message) && fill(file, data, message) && commit(file, message);
}

bool writeWithFolder(const QString &fileName, const QByteArray &data, const QString &folderName,
    const QList<Companion> &companions, QString *error)
{
    if (companions.isEmpty())
        return write(fileName, data, error);
    QString ignored;
    QString &message = error ? *error : ignored;
    message.clear();
    if (!placeUsable(fileName)) {
        message = WriteFailure::message(fileName, QString());
        return false;
    }
    const QDir parent = QFileInfo(fileName).absoluteDir();
    const QString folder = parent.filePath(folderName);
    const QFileInfo folderInfo(folder);
    if (folderInfo.exists() && !folderInfo.isDir()) {
        message = WriteFailure::folderMessage(folder);
        return false;
    }

    // The pictures go into a hidden new folder first; it takes the old folder's place only with the page.
    const QString staged = freeSibling(parent, folderName);
    if (staged.isEmpty() || !parent.mkdir(QFileInfo(staged).fileName())) {
        message = WriteFailure::folderMessage(folder);
        return false;
    }
    const auto dropStaged = [&] { QDir(staged).removeRecursively(); };
    if (!writeCompanions(staged, fileName, companions, message)) {
        dropStaged();
        return false;
    }
    QSaveFile page(fileName);
    if (!open(page, message) || !fill(page, data, message)) {
        dropStaged();
        return false;
    }

    QString old;
    if (folderInfo.isDir()) {
        old = freeSibling(parent, folderName);
        if (old.isEmpty() || !QDir().rename(folder, old)) {
            message = WriteFailure::folderMessage(folder);
            dropStaged();
            return false;
        }
    }
    const auto restoreOld = [&] {
        if (!old.isEmpty())
            QDir().rename(old, folder);
    };
    if (!QDir().rename(staged, folder)) {
        message = WriteFailure::folderMessage(folder);
        dropStaged();
        restoreOld();
        return false;
    }
    if (!commit(page, message)) {
        QDir(folder).removeRecursively();
        restoreOld();
        return false;
    }
    if (!old.isEmpty())
        keepOtherFiles(old, folder);
    return true;
}

} // namespace OutputFile
