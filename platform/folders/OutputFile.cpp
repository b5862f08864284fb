#include "OutputFile.h"

#include "WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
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

bool lstatOf(const QString &path, Stat &info)
{
    return ::lstat(local(path).constData(), &info) == 0;
}

/** The end of the hidden names the web export gives its pictures and its page while it writes them. */
const QLatin1String exportTag("export-");

/** A hidden name beside base in folder that nothing holds yet: ".base.1a2b3c4d", for the web export
 *  ".base.export-1a2b3c4d". */
QString freeSibling(const QString &folder, const QString &base, QLatin1String tag)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1/.%2.%3%4")
                                 .arg(folder, base, tag)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        Stat info {};
        if (!lstatOf(name, info) && errno == ENOENT)
            return name;
    }
    return QString();
}

/** Matches the hidden names freeSibling gives for base with the tag. */
QRegularExpression siblingPattern(const QString &base, QLatin1String tag)
{
    return QRegularExpression(
        QStringLiteral("^\\.%1\\.%2[0-9a-f]{8}$").arg(QRegularExpression::escape(base), QString(tag)));
}

/** The new file or folder takes the owner, group and access rights of the one it replaces, as far as the
 *  user may give them: a file of the group "users" stays readable for that group. */
void keepOwnership(int fd, const Stat &old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);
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

/** The folder the file goes into must be there, and the name must not be a folder's. */
bool placeUsable(const QString &fileName)
{
    const QFileInfo info(fileName);
    return !fileName.isEmpty() && !info.isDir() && info.absoluteDir().exists();
}

/** The file a name stands for: a symbolic link stays and the file it points to is written. Where links run
 *  in a circle, the last link reached. */
QString linkTarget(const QString &fileName)
{
    QFileInfo info(fileName);
    for (int hops = 0; hops < 40 && info.isSymLink(); ++hops)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

/**
 * A file written whole beside its final name (a hidden ".name.1a2b3c4d") and put in place by commit(); on
 * any failure nothing of it is left and the file that was there stays as it was.
 *
 * A document (a page, a list, an ini file) is written where its links lead. Where the folder takes no new
 * file but the file itself may be written, it is written over in place at commit, as the programs always
 * did there. A picture of the web export takes its own name: a link under that name is replaced, and a
 * picture is only ever renamed into place, never written into a file that may have other names.
 */
class StagedFile
{
public:
    enum class Kind { Document, Picture };

    StagedFile(const QString &fileName, Kind kind, QLatin1String tag = QLatin1String())
        : m_shown(fileName)
        , m_target(kind == Kind::Document ? linkTarget(fileName) : QFileInfo(fileName).absoluteFilePath())
        , m_tag(tag)
        , m_kind(kind)
    {
    }
    ~StagedFile() { discard(); }
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    /** A full disk is told of this file instead (the page, when a picture does not fit). */
    void tellFullDiskOf(const QString &fileName) { m_fullDiskShown = fileName; }

    bool write(const QByteArray &data, QString &message)
    {
        m_data = data;
        if (m_kind == Kind::Document && QFileInfo(m_target).isSymLink())
            return fail(message, ELOOP);
        Stat old {};
        const bool exists = ::lstat(local(m_target).constData(), &old) == 0;
        if (exists && S_ISDIR(old.st_mode))
            return fail(message, EISDIR);
        const bool regular = exists && S_ISREG(old.st_mode);
        if (regular && ::access(local(m_target).constData(), W_OK) != 0)
            return fail(message, errno);
        const QString folder = QFileInfo(m_target).absolutePath();
        m_temp = freeSibling(folder, QFileInfo(m_target).fileName(), m_tag);
        const int fd = m_temp.isEmpty()
            ? -1
            : ::open(local(m_temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, regular ? 0600 : 0666);
        if (fd < 0) {
            const int error = m_temp.isEmpty() ? EEXIST : errno;
            m_temp.clear();
            if (error == EACCES && regular && m_kind == Kind::Document) {
                // The folder takes no new file, the file may be written: it is written over at commit, when
                // the disk has the room for it.
                if (WriteFailure::isFull(m_target, data.size()))
                    return fail(message, ENOSPC);
                m_inPlace = true;
                return true;
            }
            return fail(message, error);
        }
        if (regular)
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

    /** The hidden file has been written whole, or the file is written over in place. syncFolder false
     *  leaves making the rename lasting to the caller, who syncs the folder once for many files. */
    bool commit(QString &message, bool syncFolder = true)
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
        if (syncFolder)
            syncPath(QFileInfo(m_target).absolutePath());
        return true;
    }

    void discard()
    {
        if (!m_temp.isEmpty())
            ::unlink(local(m_temp).constData());
        m_temp.clear();
    }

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
        const QString reason = WriteFailure::systemReason(error);
        const qint64 needed = m_data.size();
        if (!m_fullDiskShown.isEmpty()
            && WriteFailure::cause(m_target, reason, WriteFailure::bytesFree(m_target), needed)
                == WriteFailure::fullDisk())
            message = WriteFailure::message(m_fullDiskShown, reason, needed);
        else
            message = WriteFailure::message(m_shown, m_target, reason, needed);
        return false;
    }

    QString m_shown;
    QString m_fullDiskShown;
    QString m_target;
    QString m_temp;
    QByteArray m_data;
    QLatin1String m_tag;
    Kind m_kind;
    bool m_inPlace = false;
};

/** An open file or folder, closed when it goes; a lock taken on it goes with it. */
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

/** Takes the lock of fd without waiting; false only when another holds it. A file system without locks
 *  leaves the export unlocked, as it was before. */
bool tryLock(int fd)
{
    return fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

/**
 * One export of a page at a time: a hidden lock file beside the page (".kunde.htm.export-lock"), held while
 * the export runs and removed when it ends. It is readable for all, so that an export by another user takes
 * the same lock. A killed export's lock goes with its process; its file is taken over by the next export.
 * In a folder that takes no new file the page itself carries the lock.
 */
class PageLock
{
public:
    explicit PageLock(const QString &page)
    {
        const QFileInfo info(page);
        const QString path = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".")
            + QString(exportTag) + QStringLiteral("lock");
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int fd = ::open(local(path).constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0)
                break;
            m_lock.reset(fd);
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                m_busy = errno == EWOULDBLOCK;
                m_lock.reset();
                return;
            }
            // The export before may have removed the file between its opening here and the lock: then the
            // lock holds nothing and is taken anew.
            Stat held {};
            Stat there {};
            if (::fstat(fd, &held) == 0 && lstatOf(path, there) && held.st_dev == there.st_dev
                && held.st_ino == there.st_ino) {
                m_path = path;
                return;
            }
            m_lock.reset();
        }
        m_lock.reset(::open(local(page).constData(), O_RDONLY | O_CLOEXEC));
        m_busy = !tryLock(m_lock.get());
    }
    ~PageLock()
    {
        if (!m_path.isEmpty())
            ::unlink(local(m_path).constData());
    }
    PageLock(const PageLock &) = delete;
    PageLock &operator=(const PageLock &) = delete;

    bool busy() const { return m_busy; }

private:
    QString m_path;
    Descriptor m_lock;
    bool m_busy = false;
};

/** What an interrupted export left: its hidden copies of the page beside the page, and in the picture folder
 *  every hidden picture of the export's own names. Nothing else is touched. */
void clearLeftovers(const QString &page, const QString &folder)
{
    const QFileInfo pageInfo(page);
    const QRegularExpression pageCopy = siblingPattern(pageInfo.fileName(), exportTag);
    const QRegularExpression plainCopy = siblingPattern(pageInfo.fileName(), QLatin1String());
    const auto clear = [](const QString &in, const auto &matches) {
        for (const QString &name :
            QDir(in).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            Stat info {};
            const QString path = in + QLatin1Char('/') + name;
            if (matches(name) && lstatOf(path, info) && S_ISREG(info.st_mode))
                ::unlink(local(path).constData());
        }
    };
    clear(pageInfo.absolutePath(),
        [&](const QString &name) { return pageCopy.match(name).hasMatch() || plainCopy.match(name).hasMatch(); });
    static const QRegularExpression pictureCopy(
        QStringLiteral("^\\..+\\.%1[0-9a-f]{8}$").arg(QRegularExpression::escape(QString(exportTag))));
    clear(folder, [&](const QString &name) { return pictureCopy.match(name).hasMatch(); });
}

QString busyMessage(const QString &page)
{
    return QStringLiteral("Die Datei \"%1\" wird gerade von einem anderen Export geschrieben. Bitte versuchen Sie es "
                          "erneut, wenn dieser fertig ist.")
        .arg(QDir::toNativeSeparators(page));
}

/** Why a picture folder that is a link cannot take the pictures. */
QString brokenLinkMessage(const QString &folder, int error)
{
    const QString start
        = QStringLiteral("Der Ordner \"%1\" konnte nicht beschrieben werden: ").arg(QDir::toNativeSeparators(folder));
    if (error == ELOOP)
        return start + QStringLiteral("Er ist eine Verknüpfung, die im Kreis führt.");
    if (error == ENOENT)
        return start
            + QStringLiteral("Er ist eine Verknüpfung auf \"%1\", und diesen Ordner gibt es nicht.")
                  .arg(QDir::toNativeSeparators(linkTarget(folder)));
    return start + WriteFailure::systemReason(error) + QLatin1Char('.');
}

/** Writes data as fileName, whole beside it and then put in its place. */
bool writeDocument(const QString &fileName, const QByteArray &data, QString &message)
{
    StagedFile file(fileName, StagedFile::Kind::Document);
    return file.write(data, message) && file.commit(message);
}

} // namespace

void setStepHook(std::function<void(const char *)> hook)
{
    stepHook() = std::move(hook);
}

bool isHiddenCopy(const QString &fileName, const QString &name)
{
    return siblingPattern(QFileInfo(fileName).fileName(), QLatin1String()).match(name).hasMatch();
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
    return writeDocument(fileName, data, message);
}

bool writeWithFolder(const QString &fileName, const QByteArray &data, const QString &folderName,
    const QList<Companion> &companions, QString *error)
{
    QString ignored;
    QString &message = error ? *error : ignored;
    message.clear();
    if (!placeUsable(fileName)) {
        message = WriteFailure::message(fileName, QString());
        return false;
    }
    const QString pageTarget = linkTarget(fileName);
    const PageLock pageLock(pageTarget);
    if (pageLock.busy()) {
        message = busyMessage(fileName);
        return false;
    }
    if (companions.isEmpty())
        return writeDocument(fileName, data, message);

    // The picture folder: made when missing; a link to a folder stays a link and the pictures go into the
    // folder it points to.
    const QString folder = QFileInfo(fileName).absolutePath() + QLatin1Char('/') + folderName;
    Stat folderInfo {};
    bool made = false;
    if (!lstatOf(folder, folderInfo)) {
        step("folder");
        if (::mkdir(local(folder).constData(), 0777) != 0) {
            message = WriteFailure::folderMessage(folder, errno);
            return false;
        }
        made = true;
    } else if (S_ISLNK(folderInfo.st_mode)) {
        Stat reached {};
        if (::stat(local(folder).constData(), &reached) != 0) {
            message = brokenLinkMessage(folder, errno);
            return false;
        }
        if (!S_ISDIR(reached.st_mode)) {
            message = WriteFailure::folderMessage(folder);
            return false;
        }
    } else if (!S_ISDIR(folderInfo.st_mode)) {
        message = WriteFailure::folderMessage(folder);
        return false;
    }
    std::vector<std::unique_ptr<StagedFile>> pictures;
    const auto giveUp = [&] {
        pictures.clear();
        if (made)
            ::rmdir(local(folder).constData());
        return false;
    };
    // Pages whose pictures share one folder (a page "kunde.htm" beside "kunde.html", or links to one
    // folder) are not exported at once either: one export would clear what the other is writing.
    const Descriptor folderLock(::open(local(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!tryLock(folderLock.get())) {
        message = busyMessage(fileName);
        return giveUp();
    }

    step("leftovers");
    clearLeftovers(pageTarget, folder);

    // Every picture and the page are written whole under hidden names first; a failure there leaves the
    // old export as it was.
    pictures.reserve(size_t(companions.size()));
    for (const Companion &companion : companions) {
        step("staged picture");
        pictures.push_back(std::make_unique<StagedFile>(
            folder + QLatin1Char('/') + companion.fileName, StagedFile::Kind::Picture, exportTag));
        pictures.back()->tellFullDiskOf(fileName);
        if (!pictures.back()->write(companion.data, message))
            return giveUp();
    }
    StagedFile page(fileName, StagedFile::Kind::Document, exportTag);
    step("staged page");
    if (!page.write(data, message))
        return giveUp();
    for (const auto &picture : pictures) {
        step("picture");
        if (!picture->commit(message, false))
            return false;
    }
    syncPath(folder);
    // The page last: it never shows pictures that are not there yet.
    step("page");
    return page.commit(message);
}

} // namespace OutputFile
