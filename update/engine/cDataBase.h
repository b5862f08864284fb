#pragma once

#include "MorvaneExport.h"

#include <QString>

#include <memory>
#include <optional>

/**
 * The engine's access to the main program's database, with the login the main program keeps scrambled
 * in its settings ("Server", "Catalog", "User", "Password" of its section "Main"). The connection is
 * opened on first use and kept for the object's life.
 */
class MORVANE_EXPORT cDataBase
{
public:
    enum class VersionCheck { AtVersion, NotAtVersion, Error };

    /** What went wrong in the last failed operation; the comment begins with the operation's name. */
    struct Error
    {
        int number = 0;
        QString description;
        QString comment;
        QString sql;
    };

    cDataBase();
    ~cDataBase();
    cDataBase(const cDataBase &) = delete;
    cDataBase &operator=(const cDataBase &) = delete;

    QString GetServer() const { return m_server; }
    QString GetCatalog() const { return m_catalog; }
    QString GetUser() const { return m_user; }
    QString GetPassword() const { return m_password; }
    /** False when a stored login value is not a scrambled text or no server is stored. */
    bool loginReadable() const { return m_loginReadable; }

    /** Whether the first row of VersionsInfo holds Version; Error when the login is unreadable, the
     *  database cannot be reached, or the table is empty or holds no readable version. */
    VersionCheck IsDatabaseAtVersion(const QString &Version);
    /** True when the first three "."-separated pieces have equal numeric values; nothing when either
     *  text has fewer than three pieces. */
    static std::optional<bool> CompareVersions(const QString &DbVersion, const QString &Version);
    /** Adds a row to sysupdate with the values bound as parameters. */
    bool InsertSysUpdate(const QString &Programm, const QString &Version, const QString &Command);

    const Error &lastError() const { return m_error; }

private:
    void LoadSettings();
    bool ensureOpen(const QString &operation);

    QString m_server;
    QString m_catalog;
    QString m_user;
    QString m_password;
    bool m_loginReadable = false;
    Error m_error;
    struct Private;
    std::unique_ptr<Private> d;
};
