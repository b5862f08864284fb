/*
 * Reads the stored database login once, at construction, then opens a single connection on the
 * first query and reuses it for later ones. Both database operations follow the same path: clear
 * the last error, make sure the connection is open, run one statement, and turn a thrown
 * Db::DbError into m_error plus a failure result. Callers therefore learn of a Db::DbError through
 * the return value and lastError(), not through an exception. Settings changed later are not
 * picked up by an existing object.
 */
#include "cDataBase.h"

#include "DecodeString.h"

#include <LegacyRuntime.h>
#include <ProgramInfo.h>
#include <SettingsStore.h>
#include <db/Connection.h>
#include <db/DbError.h>
#include <db/Recordset.h>
#include <qvWinSock.h>

#include <QStringList>

struct cDataBase::Private
{
    Db::Connection connection;
};

namespace {
constexpr int loginUnreadable = -2147217843; // the number a refused login carries
constexpr int versionUnreadable = 3021;
} // namespace

cDataBase::cDataBase()
    : d(std::make_unique<Private>())
{
    LoadSettings();
}

// Defined here because destroying the unique_ptr needs the complete Private, which the header only
// declares.
cDataBase::~cDataBase() = default;

void cDataBase::LoadSettings()
{
    const QString app = QString::fromUtf8(ProgramInfo::title);
    const QString key = QString::fromLatin1(qvWinSock::SettingsKey);
    bool allOk = true;
    // One undecodable value keeps allOk false for good, yet the remaining values are still read,
    // so the getters return whatever was decoded.
    auto read = [&](const QString &name) {
        bool ok = true;
        const QString value = DecodeString(SettingsStore::get(app, QStringLiteral("Main"), name), key, &ok);
        allOk = allOk && ok;
        return value;
    };
    m_server = read(QStringLiteral("Server"));
    m_catalog = read(QStringLiteral("Catalog"));
    m_user = read(QStringLiteral("User"));
    m_password = read(QStringLiteral("Password"));
    // Without a server the database layer would pick some default one: that is no login at all.
    m_loginReadable = allOk && !m_server.trimmed().isEmpty();
}

// Leaves m_error untouched on success, so callers must clear it beforehand; operation only becomes
// the prefix of the error comment.
bool cDataBase::ensureOpen(const QString &operation)
{
    if (d->connection.isOpen())
        return true;
    // Checked before connecting, so an unreadable login is reported as such and not as a failed
    // connection.
    if (!m_loginReadable) {
        m_error = { loginUnreadable, QStringLiteral("Die Anmeldung an die Datenbank ist nicht lesbar."),
            operation + QStringLiteral(": Die gespeicherte Anmeldung an die Datenbank fehlt oder ist beschädigt"),
            QString() };
        return false;
    }
    try {
        d->connection.open(m_server, m_catalog, m_user, m_password, 30);
        return true;
    } catch (const Db::DbError &error) {
        m_error = { error.number(), error.description(),
            operation + QStringLiteral(": Verbindung zur Datenbank ") + m_catalog + QStringLiteral(" fehlgeschlagen"),
            QString() };
        return false;
    }
}

cDataBase::VersionCheck cDataBase::IsDatabaseAtVersion(const QString &Version)
{
    const QString operation = QStringLiteral("IsDatabaseAtVersion");
    const QString sql = QStringLiteral("Select [Version] From VersionsInfo");
    m_error = {};
    if (!ensureOpen(operation))
        return VersionCheck::Error;
    QString dbVersion;
    try {
        Db::Recordset rs;
        rs.open(sql, d->connection);
        // The end-of-rows test must come first: on an empty table there is no row whose value
        // could be asked for.
        if (rs.eof() || rs.value(QStringLiteral("Version")).isNull()) {
            m_error = { versionUnreadable, QStringLiteral("Die Tabelle VersionsInfo enthält keine Version."),
                operation + QStringLiteral(": Die Version der Datenbank konnte nicht gelesen werden"), sql };
            return VersionCheck::Error;
        }
        dbVersion = rs.value(QStringLiteral("Version")).toString();
    } catch (const Db::DbError &error) {
        m_error = { error.number(), error.description(),
            operation + QStringLiteral(": Die Version der Datenbank konnte nicht gelesen werden"), sql };
        return VersionCheck::Error;
    }
    const std::optional<bool> same = CompareVersions(dbVersion, Version);
    // Incomplete version text is an error, not NotAtVersion, so a caller cannot mistake it for a
    // real difference.
    if (!same) {
        m_error = { 13,
            QStringLiteral("Die Version '") + dbVersion + QStringLiteral("' oder '") + Version
                + QStringLiteral("' ist keine vollständige Versionsangabe."),
            operation + QStringLiteral(": Die Versionen konnten nicht verglichen werden"), sql };
        return VersionCheck::Error;
    }
    return *same ? VersionCheck::AtVersion : VersionCheck::NotAtVersion;
}

std::optional<bool> cDataBase::CompareVersions(const QString &DbVersion, const QString &Version)
{
    const QStringList left = DbVersion.split(u'.');
    const QStringList right = Version.split(u'.');
    if (left.size() < 3 || right.size() < 3)
        return std::nullopt;
    // Pieces compare as numbers, so leading zeros do not count: "1.00.0005" equals "1.0.5", but
    // differs from "1.00.0006" at the third piece. A fourth piece is ignored.
    for (int i = 0; i < 3; ++i) {
        if (Legacy::val(left.at(i)) != Legacy::val(right.at(i)))
            return false;
    }
    return true;
}

bool cDataBase::InsertSysUpdate(const QString &Programm, const QString &Version, const QString &Command)
{
    const QString operation = QStringLiteral("InsertSysUpdate");
    const QString sql = QStringLiteral("Insert InTo sysupdate (Programm, Version, Command) Values (?, ?, ?)");
    m_error = {};
    if (!ensureOpen(operation))
        return false;
    try {
        // The ? marks carry no names, so the values must stay in the column order of the
        // statement.
        d->connection.execute(sql, { Programm, Version, Command });
        return true;
    } catch (const Db::DbError &error) {
        m_error = { error.number(), error.description(), operation + QStringLiteral(": Eintrag fehlgeschlagen"), sql };
        return false;
    }
}
