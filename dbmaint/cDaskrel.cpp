#include "cDaskrel.h"

#include "qvMain.h"

#include <LegacyRuntime.h>
#include <PlatformFolders.h>
#include <ProgramInfo.h>
#include <SettingsStore.h>
#include <db/Command.h>
#include <db/Connection.h>
#include <db/DbError.h>
#include <db/Recordset.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <exception>
#include <limits>

namespace {

const QString scriptSection = QStringLiteral("SQL");
const QString tableScriptName = QStringLiteral("tables.sql");

// The provider waited this long for a server before giving up.
constexpr int connectionTimeoutSeconds = 15;

// The folder the component's library was loaded from.
QString componentFolder()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void *>(&componentFolder), &info) != 0 && info.dli_fname)
        return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    return QFileInfo(QDir::currentPath()).absoluteFilePath();
}

// The number of statements of a script: "Count" read as a number and rounded to a whole one.
qint64 statementCount(const QString &fileName)
{
    const QString text = qvMain::ReadIniValue(fileName, scriptSection, QStringLiteral("Count"), QString());
    return Legacy::roundToInteger(Legacy::val(text));
}

QString statementKey(qint64 n)
{
    return QStringLiteral("SQL") + QString::number(n);
}

// -4 followed by the number of the failing statement, read as a number: -41, -47, -412.
qint32 tableStatementResult(qint64 n)
{
    const qint64 code = qint64(Legacy::val(QString(QStringLiteral("-4") + QString::number(n))));
    return qint32(qMax<qint64>(code, std::numeric_limits<qint32>::min()));
}

} // namespace

class cDaskrel::Private
{
public:
    explicit Private(cDaskrel *owner)
        : q(owner)
    {
    }

    qint32 openConnection();
    void closeConnection() noexcept;
    qint32 checkDatabase(const QString &name);
    qint32 createDatabase(const QString &name);
    qint32 createTables(QString &fileName);

    void raise(int number, const QString &description, const QString &comment, const QString &sql = QString())
    {
        Q_EMIT q->daskrelError(number, description, comment, sql);
    }

    cDaskrel *q;

    // The login of the running operation; the catalog is switched by changing only `catalog`.
    QString server;
    QString catalog;
    QString user;
    QString password;

    Db::Connection connection;
    Db::Command command;
};

qint32 cDaskrel::Private::openConnection()
{
    try {
        connection = Db::Connection();
        connection.open(server, catalog, user, password, connectionTimeoutSeconds);
        command = Db::Command(connection);
        command.setCommandType(Db::CommandType::Text);
        command.setCommandTimeout(30);
        return Success;
    } catch (const Db::DbError &error) {
        raise(error.number(), error.description(),
            QStringLiteral("OpenConnection: Verbindeung zu Server ") + server
                + QStringLiteral(" konnte nciht hergestellt werden"));
        return ConnectionFailed;
    }
}

void cDaskrel::Private::closeConnection() noexcept
{
    try {
        connection.close();
    } catch (const std::exception &) {
    }
    command = Db::Command();
    connection = Db::Connection();
}

// Throws DbError when the catalog cannot be read; the caller reports it.
qint32 cDaskrel::Private::checkDatabase(const QString &name)
{
    Db::Recordset records;
    records.setCursorLocation(Db::CursorLocation::Client);
    records.setCursorType(Db::CursorType::Keyset);
    records.setLockType(Db::LockType::Optimistic);
    records.open(QStringLiteral("Select Name From sysdatabases Where Name = ?"), connection, { name });
    const bool missing = records.bof() && records.eof();
    records.close();
    return missing ? DatabaseMissing : Success;
}

qint32 cDaskrel::Private::createDatabase(const QString &name)
{
    try {
        command.setCommandText(QStringLiteral("Create Database [") + name + QStringLiteral("]"));
        command.execute();
        return Success;
    } catch (const Db::DbError &error) {
        raise(error.number(), error.description(),
            QStringLiteral("CreateDatabase: Datenbank ") + name + QStringLiteral(" konnte nicht erstellt werden"));
        return CreateDatabaseFailed;
    }
}

qint32 cDaskrel::Private::createTables(QString &fileName)
{
    fileName = QDir(PlatformFolders::systemFolder()).filePath(fileName);

    qvMain::FileError fileError;
    if (!qvMain::FileExists(fileName, &fileError)) {
        raise(fileError.number, fileError.description,
            QStringLiteral("CreateTables: Datei ") + fileName + QStringLiteral(" konnte nicht gefunden werden."));
        return ScriptMissing;
    }

    const qint64 count = statementCount(fileName);
    for (qint64 n = 1; n <= count; ++n) {
        const QString statement = qvMain::ReadIniValue(fileName, scriptSection, statementKey(n), QString());
        if (statement.isEmpty())
            continue;
        try {
            command.setCommandText(statement);
            command.execute();
        } catch (const Db::DbError &error) {
            raise(error.number(), error.description(),
                QStringLiteral("CreateTables: Datei ") + fileName + QStringLiteral(" SqLZeile ") + QString::number(n),
                qvMain::ReadIniValue(fileName, scriptSection, statementKey(n), QString()));
            return tableStatementResult(n);
        }
    }
    return Success;
}

cDaskrel::cDaskrel(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
    const QString app = QStringLiteral("Quorvel");
    const QString key = QString::fromLatin1(title);
    SettingsStore::save(app, QStringLiteral("Path"), key, componentFolder());
    SettingsStore::save(app, QStringLiteral("Version"), key,
        Legacy::versionText(ProgramInfo::major, ProgramInfo::minor, ProgramInfo::revision));
}

cDaskrel::~cDaskrel() = default;

qint32 cDaskrel::DatabaseExist(
    const QString &Server, const QString &Database, const QString &User, const QString &Password)
{
    qint32 result = 0;
    try {
        d->server = Server;
        d->catalog = Db::Connection::masterDatabase();
        d->user = User;
        d->password = Password;

        result = d->openConnection();
        if (result != Success)
            return result;

        try {
            result = d->checkDatabase(Database);
        } catch (const Db::DbError &error) {
            // A catalog that cannot be read says nothing about the database: never take it for "exists".
            d->raise(error.number(), error.description(),
                QStringLiteral("CheckDatabase: Datenbank ") + Database
                    + QStringLiteral(" konnte nicht überprüft werden"),
                error.statement());
            d->closeConnection();
            return CheckFailed;
        }
        if (result == DatabaseMissing) {
            result = d->createDatabase(Database);
            if (result == Success) {
                d->closeConnection();
                d->catalog = Database;
                d->openConnection();
                QString fileName = tableScriptName;
                result = d->createTables(fileName);

                if (result != Success) {
                    d->closeConnection();
                    d->catalog = Db::Connection::masterDatabase();
                    d->openConnection();
                    // Quoted exactly like the creation, so the drop removes what was created.
                    d->command.setCommandText(QStringLiteral("DROP Database [") + Database + QStringLiteral("]"));
                    d->command.execute();
                }
            }
        }
        d->closeConnection();
        return result;
    } catch (const std::exception &) {
        // A failing drop or close: the last recorded result stands, without an event.
        d->closeConnection();
        return result;
    }
}

qint32 cDaskrel::UpdateDatabase(const QString &Server, const QString &Database, const QString &User,
    const QString &Password, const QString &FileName)
{
    const QString fileName = PlatformFolders::fromWindowsPath(FileName);
    qvMain::FileError fileError;
    if (!qvMain::FileExists(fileName, &fileError)) {
        d->raise(fileError.number, fileError.description,
            QStringLiteral("UpdateDatabase: Datei ") + FileName + QStringLiteral(" konnte nicht gefunden werden."));
        return ScriptMissing;
    }

    qint64 n = 0;
    try {
        d->server = Server;
        d->catalog = Database;
        d->user = User;
        d->password = Password;
        const qint32 opened = d->openConnection();
        if (opened != Success)
            return opened;

        const qint64 count = statementCount(fileName);
        for (n = 1; n <= count; ++n) {
            const QString statement = qvMain::ReadIniValue(fileName, scriptSection, statementKey(n), QString());
            if (statement.isEmpty())
                continue;
            d->command.setCommandText(statement);
            d->command.execute();
            // A statement that ran is blanked, so that a run after a failure continues with the failed one.
            qvMain::WriteIniValue(fileName, scriptSection, statementKey(n), QString());
        }
        d->closeConnection();
    } catch (const std::exception &exception) {
        const auto *error = dynamic_cast<const Db::DbError *>(&exception);
        d->raise(error ? error->number() : 0, error ? error->description() : QString::fromLocal8Bit(exception.what()),
            QStringLiteral("UpdateDatabase: Datei ") + QFileInfo(fileName).fileName() + QStringLiteral(" SqLZeile ")
                + QString::number(n),
            qvMain::ReadIniValue(fileName, scriptSection, statementKey(n), QString()));
        d->closeConnection();
        return UpdateFailed;
    }

    QFile::remove(fileName);
    return Success;
}
