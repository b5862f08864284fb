#include "BuildLock.h"

#include <db/DbError.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <exception>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The provider waited this long for a server before giving up.
constexpr int connectionTimeoutSeconds = 15;

QString lockFileName(const QString &database)
{
    return QStringLiteral(".") + database + QStringLiteral("~neu.lock");
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool BuildLock::holdForBuild(const QString &server, const QString &database, const QString &user,
    const QString &password, QString *why, int *number)
{
    const QString notHeld
        = QStringLiteral("Die Sperre für den Aufbau der Datenbank \"%1\" kann nicht gesetzt werden: ").arg(database);
    const QString folder = Db::Connection::sqliteFolder(server);
    if (!folder.isEmpty()) {
        m_file = openFile(folder, server, database, false, &m_path);
        if (m_file < 0) {
            const int error = errno;
            *number = error;
            *why = notHeld
                + QStringLiteral("Die Sperrdatei \"%1\" kann nicht geöffnet werden (%2).")
                      .arg(QDir::toNativeSeparators(QDir(folder).filePath(lockFileName(database))), systemError(error));
            return false;
        }
        QDeadlineTimer deadline(waitMilliseconds);
        for (;;) {
            if (lockFile(F_RDLCK)) {
                if (holdsTheNamedFile())
                    return true;
                // The last holder removed the file before this lock took hold: the lock goes on the new one.
                ::close(m_file);
                m_file = openFile(folder, server, database, false, &m_path);
                if (m_file >= 0 && !deadline.hasExpired())
                    continue;
                errno = m_file >= 0 ? EAGAIN : errno;
            }
            const int error = errno;
            // Held alone, by a program that removes hidden builds: that takes a moment only.
            const bool held = error == EAGAIN || error == EACCES;
            if (!held || deadline.hasExpired()) {
                *number = error;
                *why = notHeld
                    + (held ? QStringLiteral("Ein anderes Programm räumt seit %1 Sekunden liegengebliebene Aufbauten "
                                             "weg und gibt die Sperrdatei \"%2\" nicht frei.")
                                  .arg(waitMilliseconds / 1000)
                                  .arg(QDir::toNativeSeparators(QDir(folder).filePath(lockFileName(database))))
                            : QStringLiteral("Die Sperrdatei \"%1\" lässt sich nicht sperren (%2).")
                                  .arg(QDir::toNativeSeparators(QDir(folder).filePath(lockFileName(database))),
                                      systemError(error)));
                release();
                return false;
            }
            QThread::msleep(20);
        }
    }
    try {
        m_session.openMaster(server, user, password, connectionTimeoutSeconds);
    } catch (const Db::DbError &error) {
        *number = error.number();
        *why = notHeld + error.description();
        return false;
    }
    QSqlQuery lock(m_session.sqlDatabase());
    // A removal holds the lock only for a moment: a wait beyond that is refused by the server.
    bool held = lock.exec(QStringLiteral("SET lock_timeout = %1").arg(waitMilliseconds));
    if (held) {
        lock.prepare(QStringLiteral("SELECT pg_advisory_lock_shared(?)"));
        lock.addBindValue(key(database));
        held = lock.exec();
    }
    if (!held) {
        const QSqlError error = lock.lastError();
        const bool timedOut = error.nativeErrorCode() == QLatin1String("55P03");
        bool numeric = false;
        const int code = error.nativeErrorCode().toInt(&numeric);
        *number = numeric && code != 0 ? code : int(Db::DbError::StatementFailed);
        *why = notHeld
            + (timedOut ? QStringLiteral("Ein anderes Programm räumt seit %1 Sekunden liegengebliebene Aufbauten weg "
                                         "und gibt die Sperre nicht frei.")
                              .arg(waitMilliseconds / 1000)
                        : QStringLiteral("Der Server verweigert sie.\nUrsache: ") + error.databaseText().trimmed());
        release();
        return false;
    }
    return true;
}

bool BuildLock::tryAlone(const QString &server, const QString &database, const Db::Connection &master)
{
    const QString folder = Db::Connection::sqliteFolder(server);
    if (!folder.isEmpty()) {
        m_file = openFile(folder, server, database, true, &m_path);
        return m_file >= 0 && lockFile(F_WRLCK) && holdsTheNamedFile();
    }
    QSqlQuery lock(master.sqlDatabase());
    lock.prepare(QStringLiteral("SELECT pg_try_advisory_lock(?)"));
    lock.addBindValue(key(database));
    if (!lock.exec() || !lock.next() || !lock.value(0).toBool())
        return false;
    m_master = master;
    m_key = key(database);
    return true;
}

void BuildLock::release() noexcept
{
    if (m_file >= 0) {
        // The last one out removes the file (a plain file, never a link someone put there): held alone,
        // nobody holds it beside this one, and whoever opened it meanwhile finds it gone once the lock
        // takes hold, and opens a new one.
        struct stat named = {};
        const QByteArray path = QFile::encodeName(m_path);
        if (lockFile(F_WRLCK) && holdsTheNamedFile() && ::lstat(path.constData(), &named) == 0
            && S_ISREG(named.st_mode))
            ::unlink(path.constData());
        ::close(m_file); // ends the lock of this open file
        m_file = -1;
        m_path.clear();
    }
    try {
        if (m_master.isOpen()) {
            QSqlQuery unlock(m_master.sqlDatabase());
            unlock.prepare(QStringLiteral("SELECT pg_advisory_unlock(?)"));
            unlock.addBindValue(m_key);
            unlock.exec();
        }
        m_master = Db::Connection();
        m_session.close();
    } catch (const std::exception &) {
    }
}

qint64 BuildLock::key(const QString &database)
{
    const QByteArray hash = QCryptographicHash::hash(
        QByteArray(QStringLiteral("Tabulo-Aufbau:").toUtf8() + database.toUtf8()), QCryptographicHash::Sha1);
    return qFromBigEndian<qint64>(hash.constData());
}

int BuildLock::openFile(
    const QString &folder, const QString &server, const QString &database, bool forWriting, QString *name)
{
    *name = QDir(folder).filePath(lockFileName(database));
    const QByteArray path = QFile::encodeName(*name);
    // Beside the databases, with their rules: the user's own in the per-user folder, the folder's elsewhere.
    const bool own = server.trimmed().compare(Db::Connection::localServer(), Qt::CaseInsensitive) == 0;
    int file = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, own ? 0600 : 0666);
    // A colleague's lock file may be read-only for this account: good enough to build beside others.
    if (file < 0 && !forWriting)
        file = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    return file;
}

bool BuildLock::holdsTheNamedFile() const
{
    struct stat held = {};
    struct stat named = {};
    return ::fstat(m_file, &held) == 0 && ::stat(QFile::encodeName(m_path).constData(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool BuildLock::lockFile(short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET; // the whole file
    return ::fcntl(m_file, F_OFD_SETLK, &lock) == 0;
}
