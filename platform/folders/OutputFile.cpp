#include "OutputFile.h"

#include "WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace OutputFile {

namespace {

using Stat = struct stat;

std::function<void(const char *)> &stepHook()
{
    static std::function<void(const char *)> hook;
    return hook;
}

/** Where a test may stop the program as a kill would: before each step that changes the disk. */
void step(const char *name)
{
    if (const auto &hook = stepHook())
        hook(name);
}

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool lstatOf(const QString &path, Stat &info)
{
    return ::lstat(local(path).constData(), &info) == 0;
}

bool isRealDir(const QString &path)
{
    Stat info {};
    return lstatOf(path, info) && S_ISDIR(info.st_mode);
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

/** A hidden name beside base in folder that nothing holds yet: ".base.1a2b3c4d". */
QString freeSibling(const QString &folder, const QString &base)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1/.%2.%3")
                                 .arg(folder, base)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        Stat info {};
        if (!lstatOf(name, info) && errno == ENOENT)
            return name;
    }
    return QString();
}

/** Matches the hidden names freeSibling gives for base. */
QRegularExpression siblingPattern(const QString &base)
{
    return QRegularExpression(QStringLiteral("^\\.%1\\.[0-9a-f]{8}$").arg(QRegularExpression::escape(base)));
}

/** The new file or folder takes the owner, group and access rights of the one it replaces, as far as the
 *  user may give them: a file of the group "users" stays readable for that group. */
void keepOwnership(int fd, const Stat &old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);
}

void keepOwnership(const QString &path, const Stat &old)
{
    const QByteArray name = local(path);
    if (::lchown(name.constData(), old.st_uid, old.st_gid) != 0)
        (void)::lchown(name.constData(), uid_t(-1), old.st_gid);
    if (!S_ISLNK(old.st_mode))
        (void)::chmod(name.constData(), old.st_mode & 07777);
}

bool syncPath(const QString &path)
{
    const int fd = ::open(local(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

/** Removes path and, for a real folder, what it holds. A symbolic link is removed itself: nothing is ever
 *  deleted through one. */
bool removeTree(const QString &path)
{
    Stat info {};
    if (!lstatOf(path, info))
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlink(local(path).constData()) == 0;
    bool removed = true;
    for (const QString &name : entriesOf(path))
        removed = removeTree(path + QLatin1Char('/') + name) && removed;
    return ::rmdir(local(path).constData()) == 0 && removed;
}

/**
 * What a folder left by an earlier, interrupted export holds goes back into the picture folder where that
 * lacks it; only what the picture folder has under the same name is removed. So a file of the user's that
 * an interrupted export had only there is never lost.
 */
void mergeBack(const QString &from, const QString &to)
{
    Stat target {};
    if (!lstatOf(to, target) && errno == ENOENT) {
        ::rename(local(from).constData(), local(to).constData());
        return;
    }
    if (!QFileInfo(to).isDir())
        return;
    for (const QString &name : entriesOf(from)) {
        const QString source = from + QLatin1Char('/') + name;
        const QString dest = to + QLatin1Char('/') + name;
        Stat there {};
        if (!lstatOf(dest, there) && errno == ENOENT) {
            ::rename(local(source).constData(), local(dest).constData());
        } else if (isRealDir(source)) {
            if (QFileInfo(dest).isDir())
                mergeBack(source, dest);
        } else {
            ::unlink(local(source).constData());
        }
    }
    ::rmdir(local(from).constData());
}

/** The folder the file goes into must be there, and the name must not be a folder's. */
bool placeUsable(const QString &fileName)
{
    const QFileInfo info(fileName);
    return !fileName.isEmpty() && !info.isDir() && info.absoluteDir().exists();
}

/** The file a name stands for: a symbolic link stays and the file it points to is written. */
QString linkTarget(const QString &fileName)
{
    QFileInfo info(fileName);
    for (int hops = 0; hops < 40 && info.isSymLink(); ++hops)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

/**
 * A file written whole beside its final name (a hidden ".name.1a2b3c4d") and put in place by commit(); on
 * any failure nothing of it is left and the file that was there stays as it was. Where the folder takes
 * no new file but the file itself may be written, it is written over in place at commit, as the
 * programs always did there.
 */
class StagedFile
{
public:
    /** shown is the name failures are told of. */
    StagedFile(const QString &fileName, const QString &shown)
        : m_shown(shown)
        , m_target(linkTarget(fileName))
    {
    }
    ~StagedFile() { discard(); }
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    bool write(const QByteArray &data, QString &message)
    {
        m_data = data;
        Stat old {};
        const bool exists = ::stat(local(m_target).constData(), &old) == 0;
        if (exists && S_ISDIR(old.st_mode))
            return fail(message, EISDIR);
        if (exists && ::access(local(m_target).constData(), W_OK) != 0)
            return fail(message, errno);
        const QString folder = QFileInfo(m_target).absolutePath();
        m_temp = freeSibling(folder, QFileInfo(m_target).fileName());
        const int fd = m_temp.isEmpty()
            ? -1
            : ::open(local(m_temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0) {
            const int error = m_temp.isEmpty() ? EEXIST : errno;
            m_temp.clear();
            if (error == EACCES && exists) {
                // The folder takes no new file, the file may be written: it is written over at commit, when
                // the disk has the room for it.
                if (WriteFailure::isFull(m_target, data.size()))
                    return fail(message, ENOSPC);
                m_inPlace = true;
                return true;
            }
            return fail(message, error);
        }
        if (exists)
            keepOwnership(fd, old);
        const bool written = writeAll(fd, data) && ::fsync(fd) == 0;
        const int error = errno;
        if (::close(fd) != 0 || !written) {
            ::unlink(local(m_temp).constData());
            m_temp.clear();
            return fail(message, written ? EIO : error);
        }
        return true;
    }

    /** The hidden file has been written whole, or the file is written over in place. */
    bool commit(QString &message)
    {
        if (m_inPlace) {
            const int fd = ::open(local(m_target).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0)
                return fail(message, errno);
            bool written = writeAll(fd, m_data) && ::fsync(fd) == 0;
            int error = errno;
            if (::close(fd) != 0 && written) {
                written = false;
                error = errno;
            }
            return written || fail(message, error);
        }
        if (::rename(local(m_temp).constData(), local(m_target).constData()) != 0) {
            const int error = errno;
            discard();
            return fail(message, error);
        }
        m_temp.clear();
        syncPath(QFileInfo(m_target).absolutePath());
        return true;
    }

    void discard()
    {
        if (!m_temp.isEmpty())
            ::unlink(local(m_temp).constData());
        m_temp.clear();
    }

    QString target() const { return m_target; }

private:
    static bool writeAll(int fd, const QByteArray &data)
    {
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    bool fail(QString &message, int error)
    {
        message = WriteFailure::message(m_shown, systemText(error), m_data.size());
        return false;
    }

    QString m_shown;
    QString m_target;
    QString m_temp;
    QByteArray m_data;
    bool m_inPlace = false;
};

/** Links everything of the folder old that staged lacks into staged: files as second names of the same
 *  file, folders made anew with their contents linked, symbolic links as links. Nothing is moved or
 *  copied, so the user's files stay in the folder whatever happens next. Returns 0 or the error. */
int linkOthers(const QString &old, const QString &staged)
{
    for (const QString &name : entriesOf(old)) {
        const QString from = old + QLatin1Char('/') + name;
        const QString to = staged + QLatin1Char('/') + name;
        Stat info {};
        if (!lstatOf(from, info))
            return errno;
        Stat there {};
        if (lstatOf(to, there)) {
            // A picture of the export takes the name; a folder of the user's under it is never replaced.
            if (S_ISDIR(info.st_mode))
                return EISDIR;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            if (::mkdir(local(to).constData(), 0700) != 0)
                return errno;
            if (const int error = linkOthers(from, to))
                return error;
            keepOwnership(to, info);
        } else if (S_ISLNK(info.st_mode)) {
            char buffer[4096];
            const ssize_t size = ::readlink(local(from).constData(), buffer, sizeof buffer);
            if (size < 0 || size == ssize_t(sizeof buffer))
                return size < 0 ? errno : ENAMETOOLONG;
            if (::symlink(QByteArray(buffer, int(size)).constData(), local(to).constData()) != 0)
                return errno;
            keepOwnership(to, info);
        } else if (::link(local(from).constData(), local(to).constData()) != 0) {
            return errno;
        }
    }
    return 0;
}

/** Errors that say the place cannot do what the folder exchange needs, not that the write failed. */
bool placeLacks(int error)
{
    return error == EXDEV || error == EPERM || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP
        || error == EINVAL || error == ENOSYS || error == EACCES || error == EBUSY;
}

/** The pictures written into the folder one by one, each whole beside its name, and the page last: for a
 *  picture folder that is a link to a folder of the user's, and where the folder exchange is not to be had. */
bool writeInPlace(StagedFile &page, const QString &folder, const QList<Companion> &companions, QString &message)
{
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        message = WriteFailure::folderMessage(folder);
        return false;
    }
    std::vector<std::unique_ptr<StagedFile>> pictures;
    for (const Companion &companion : companions) {
        step("staged picture");
        const QString picture = folder + QLatin1Char('/') + companion.fileName;
        pictures.push_back(std::make_unique<StagedFile>(picture, picture));
        if (!pictures.back()->write(companion.data, message))
            return false;
    }
    for (const auto &picture : pictures) {
        step("picture");
        if (!picture->commit(message))
            return false;
    }
    step("page");
    return page.commit(message);
}

/** What an interrupted export left: hidden folders beside the picture folder, hidden page copies beside the
 *  page, hidden pictures in the folder. */
void clearLeftovers(const QString &page, const QString &folder, const QList<Companion> &companions)
{
    const QFileInfo pageInfo(page);
    const QRegularExpression pageCopy = siblingPattern(pageInfo.fileName());
    for (const QString &name : entriesOf(pageInfo.absolutePath())) {
        Stat info {};
        const QString path = pageInfo.absolutePath() + QLatin1Char('/') + name;
        if (pageCopy.match(name).hasMatch() && lstatOf(path, info) && S_ISREG(info.st_mode))
            ::unlink(local(path).constData());
    }
    const QFileInfo folderInfo(folder);
    const QRegularExpression folderCopy = siblingPattern(folderInfo.fileName());
    for (const QString &name : entriesOf(folderInfo.absolutePath())) {
        Stat info {};
        const QString path = folderInfo.absolutePath() + QLatin1Char('/') + name;
        if (!folderCopy.match(name).hasMatch() || !lstatOf(path, info))
            continue;
        if (S_ISLNK(info.st_mode))
            ::unlink(local(path).constData());
        else if (S_ISDIR(info.st_mode))
            mergeBack(path, folder);
    }
    if (!folderInfo.isDir())
        return;
    for (const Companion &companion : companions) {
        const QRegularExpression pictureCopy = siblingPattern(companion.fileName);
        for (const QString &name : entriesOf(folder)) {
            Stat info {};
            const QString path = folder + QLatin1Char('/') + name;
            if (pictureCopy.match(name).hasMatch() && lstatOf(path, info) && S_ISREG(info.st_mode))
                ::unlink(local(path).constData());
        }
    }
}

/** Writes the companions into the new folder staged, each with the owner and rights of the picture it
 *  replaces. A failure is told of the main file: the user chose that name, and its companions are part of it. */
bool writeCompanions(const QString &staged, const QString &folder, const QString &mainFile,
    const QList<Companion> &companions, QString &message)
{
    for (const Companion &companion : companions) {
        step("staged picture");
        const QString path = staged + QLatin1Char('/') + companion.fileName;
        QFile file(path);
        const bool written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            && file.write(companion.data) == companion.data.size() && file.flush() && ::fsync(file.handle()) == 0;
        if (written) {
            Stat old {};
            if (::stat(local(folder + QLatin1Char('/') + companion.fileName).constData(), &old) == 0)
                keepOwnership(file.handle(), old);
        }
        file.close();
        if (!written || file.error() != QFileDevice::NoError) {
            message = WriteFailure::message(mainFile, file.errorString(), companion.data.size());
            return false;
        }
    }
    return true;
}

} // namespace

void setStepHook(std::function<void(const char *)> hook)
{
    stepHook() = std::move(hook);
}

bool write(const QString &fileName, const QByteArray &data, QString *error)
{
    QString ignored;
    QString &message = error ? *error : ignored;
    message.clear();
    if (!placeUsable(fileName)) {
        message = WriteFailure::message(fileName, QString());
        return false;
    }
    StagedFile file(fileName, fileName);
    return file.write(data, message) && file.commit(message);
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
    const QString parent = QFileInfo(fileName).absolutePath();
    const QString folder = parent + QLatin1Char('/') + folderName;
    step("leftovers");
    clearLeftovers(linkTarget(fileName), folder, companions);
    const QFileInfo folderInfo(folder);
    if (folderInfo.exists() && !folderInfo.isDir()) {
        message = WriteFailure::folderMessage(folder);
        return false;
    }

    StagedFile page(fileName, fileName);
    // A picture folder that is a link to a folder of the user's stays a link, and that folder stays as it
    // is: the pictures are written into it.
    if (folderInfo.isSymLink()) {
        step("staged page");
        return page.write(data, message) && writeInPlace(page, folder, companions, message);
    }

    // The pictures go into a hidden new folder that also holds every other file of the old folder under a
    // second name. One exchange then puts the new folder in place of the old, and the page follows; so
    // the page and its pictures go together, and the user's files are in the folder at every moment.
    step("staged folder");
    const QString staged = freeSibling(parent, folderName);
    if (staged.isEmpty() || ::mkdir(local(staged).constData(), 0777) != 0) {
        const int failure = staged.isEmpty() ? EEXIST : errno;
        if (failure == EACCES && folderInfo.isDir())
            return page.write(data, message) && writeInPlace(page, folder, companions, message);
        message = WriteFailure::folderMessage(folder);
        return false;
    }
    Stat old {};
    const bool hadFolder = lstatOf(folder, old);
    if (hadFolder)
        keepOwnership(staged, old);
    const auto dropStaged = [&] { removeTree(staged); };
    if (!writeCompanions(staged, folder, fileName, companions, message)) {
        dropStaged();
        return false;
    }
    step("staged page");
    if (!page.write(data, message)) {
        dropStaged();
        return false;
    }
    if (hadFolder) {
        step("links");
        if (const int failure = linkOthers(folder, staged)) {
            dropStaged();
            if (placeLacks(failure))
                return writeInPlace(page, folder, companions, message);
            message
                = failure == EISDIR ? WriteFailure::message(folder, QString()) : WriteFailure::folderMessage(folder);
            return false;
        }
    }
    syncPath(staged);

    step("exchange");
    if (hadFolder) {
        if (::renameat2(AT_FDCWD, local(staged).constData(), AT_FDCWD, local(folder).constData(), RENAME_EXCHANGE)
            != 0) {
            const int failure = errno;
            dropStaged();
            if (placeLacks(failure))
                return writeInPlace(page, folder, companions, message);
            message = WriteFailure::folderMessage(folder);
            return false;
        }
    } else if (::rename(local(staged).constData(), local(folder).constData()) != 0) {
        message = WriteFailure::folderMessage(folder);
        dropStaged();
        return false;
    }
    step("page");
    if (!page.commit(message)) {
        // The old pictures go back with the old page.
        if (hadFolder)
            ::renameat2(AT_FDCWD, local(staged).constData(), AT_FDCWD, local(folder).constData(), RENAME_EXCHANGE);
        else
            ::rename(local(folder).constData(), local(staged).constData());
        dropStaged();
        return false;
    }
    step("old folder");
    // The old folder now holds the old pictures and second names of the user's files.
    if (hadFolder)
        mergeBack(staged, folder);
    return true;
}

} // namespace OutputFile
