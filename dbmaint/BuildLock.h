#pragma once

#include <db/Connection.h>

#include <QString>

/**
 * Held by every build of a database while it runs, from the creation under the hidden name to the
 * rename; removing the hidden builds left behind needs it alone. So a build that another program runs
 * right now is never touched, and every other hidden build is a killed program's.
 * SQLite: a lock on a lock file beside the databases (locks of the open file, so that two objects of
 * one program exclude each other as two programs do); the last holder removes the file again. PostgreSQL: an advisory
 * lock of the server's catalog database, held by a session of its own, since a build moves its own between databases.
 */
class BuildLock
{
public:
    BuildLock() = default;
    ~BuildLock() { release(); }
    BuildLock(const BuildLock &) = delete;
    BuildLock &operator=(const BuildLock &) = delete;

    /**
     * Waits (bounded) for a removal of hidden builds to end, then holds the lock shared with other builds.
     * False when it cannot be held; *why then tells the user the reason in German and *number the
     * error's number. A build never goes on without it: a removal at the same moment would take its
     * database away half-made.
     */
    bool holdForBuild(const QString &server, const QString &database, const QString &user, const QString &password,
        QString *why, int *number);

    /** Takes the lock alone when no build holds it; false when one does, or when it cannot be told. */
    bool tryAlone(const QString &server, const QString &database, const Db::Connection &master);

    void release() noexcept;

    /** How long a build waits for a removal to end. */
    static constexpr int waitMilliseconds = 30000;

private:
    static qint64 key(const QString &database);
    static int openFile(
        const QString &folder, const QString &server, const QString &database, bool forWriting, QString *name);
    bool lockFile(short type);
    /** Whether the lock is on the file the lock file's name stands for now. */
    bool holdsTheNamedFile() const;

    int m_file = -1;
    QString m_path;
    Db::Connection m_session;
    Db::Connection m_master;
    qint64 m_key = 0;
};
