#include "cDaskrel.h"

#include "BuildLock.h"
#include "ScriptJournal.h"
#include "qvMain.h"

#include <LegacyRuntime.h>
#include <PlatformFolders.h>
#include <ProgramInfo.h>
#include <SettingsStore.h>
#include <db/Command.h>
#include <db/Connection.h>
#include <db/DbError.h>
#include <db/Recordset.h>
#include <db/SqlDialect.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <dlfcn.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cmath>
#include <exception>
#include <limits>
#include <optional>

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

// More statements than any script of the program holds by far; a larger "Count" is a damaged file.
constexpr qint64 maxStatements = 10000;

// The number of statements of a script: "Count" read as a number and rounded to a whole one; a
// missing or empty "Count" is 0. Anything but a whole number up to maxStatements is refused before a
// statement runs: a damaged count would otherwise loop for hours and grow the file key by key.
// An update script reads its "Count" as a number as ever (a word counts as 0), and only a count
// beyond any script is refused.
enum class CountReading { Strict, AsNumber };

std::optional<qint64> statementCount(const QString &fileName, QString *text, CountReading reading)
{
    *text = qvMain::ReadIniValue(fileName, scriptSection, QStringLiteral("Count"), QString()).trimmed();
    if (text->isEmpty())
        return 0;
    bool ok = false;
    qint64 count = text->toLongLong(&ok);
    if (!ok && reading == CountReading::AsNumber) {
        const double number = Legacy::val(*text);
        ok = std::abs(number) < 1e15;
        count = ok ? Legacy::roundToInteger(number) : 0;
    }
    if (!ok || count > maxStatements || (count < 0 && reading == CountReading::Strict))
        return std::nullopt;
    return count;
}

QString refusedCount(const QString &text)
{
    return QStringLiteral("Der Wert \"Count\" (%1) ist keine Anzahl von Anweisungen zwischen 0 und %2.")
        .arg(text.left(40))
        .arg(maxStatements);
}

// The name a new database is built under before it takes its real name: hidden from the SQLite
// folder's list of databases, unique for each build, and telling when the build began (a server keeps
// no age of its databases).
const QString stagingMark = QStringLiteral("~neu-");

QString stagingName(const QString &database)
{
    return QStringLiteral(".") + database + stagingMark + QString::number(QDateTime::currentSecsSinceEpoch())
        + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// The hidden name of a build of the database, of this version or an earlier one.
bool isBuildName(const QString &name, const QString &database)
{
    return name.startsWith(QStringLiteral(".") + database + stagingMark);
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

// Writes an SQLite database's log into the file and leaves it in its one file; throws DbError when it
// cannot (a full disk).
void fileOnly(const Db::Connection &connection)
{
    QSqlQuery journal(connection.sqlDatabase());
    if (journal.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && journal.next()
        && journal.value(0).toString().compare(QStringLiteral("delete"), Qt::CaseInsensitive) == 0)
        return;
    const QString cause = journal.lastError().databaseText().trimmed();
    const QString folder = Db::Connection::sqliteFolder(connection.server());
    struct statvfs disk = {};
    const bool full = ::statvfs(QFile::encodeName(folder).constData(), &disk) == 0
        && quint64(disk.f_bavail) * disk.f_frsize < 1024 * 1024;
    throw Db::DbError(Db::DbError::StatementFailed,
        (full ? QStringLiteral("Der Datenträger ist voll: ") : QString())
            + QStringLiteral("Die neuen Tabellen konnten nicht in die Datenbankdatei geschrieben werden.")
            + (cause.isEmpty() ? QString() : QStringLiteral("\nUrsache: ") + cause),
        QStringLiteral("PRAGMA journal_mode=DELETE"));
}

// The script ran to the end: its file goes, and the journal forgets it. When every statement is blanked
// in the file, the journal forgets first: a program ended in between leaves a file with nothing to run.
// A file that could not be blanked keeps the journal's rows until it is gone, so that running it again
// repeats nothing. Failures are ignored here, as the file's deletion always was.
void finishScript(ScriptJournal &journal, const QString &fileName, qint64 count)
{
    bool blanked = true;
    for (qint64 n = 1; n <= count && blanked; ++n)
        blanked = qvMain::ReadIniValue(fileName, scriptSection, statementKey(n), QString()).isEmpty();
    const auto forget = [&journal] {
        try {
            journal.clear();
        } catch (const std::exception &) {
        }
    };
    if (blanked)
        forget();
    QFile::remove(fileName);
    if (!blanked && !QFile::exists(fileName))
        forget();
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
    qint32 createDatabase(const QString &name, const QString &shownName);
    qint32 createTables(QString &fileName, QStringList *createdTables = nullptr);
    qint32 buildDatabase(const QString &database);
    qint32 takeOver(const QString &database, const QStringList &tables);
    void removeStaleBuilds(const QString &database) noexcept;
    bool isComplete(const QStringList &tables, QString *missing);
    void dropDatabase(const QString &name) noexcept;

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

qint32 cDaskrel::Private::createDatabase(const QString &name, const QString &shownName)
{
    try {
        command.setCommandText(QStringLiteral("Create Database [") + name + QStringLiteral("]"));
        command.execute();
        return Success;
    } catch (const Db::DbError &error) {
        raise(error.number(), error.description(),
            QStringLiteral("CreateDatabase: Datenbank ") + shownName + QStringLiteral(" konnte nicht erstellt werden"));
        return CreateDatabaseFailed;
    }
}

void cDaskrel::Private::dropDatabase(const QString &name) noexcept
{
    try {
        closeConnection();
        catalog = Db::Connection::masterDatabase();
        if (openConnection() != Success)
            return;
        // Quoted exactly like the creation, so the drop removes what was created.
        command.setCommandText(QStringLiteral("DROP Database [") + name + QStringLiteral("]"));
        command.execute();
    } catch (const std::exception &) {
    }
    closeConnection();
}

// Builds interrupted by a killed program leave their hidden databases behind; they are removed at every
// start, unless a build runs right now. The connection is on the server's catalog of databases.
void cDaskrel::Private::removeStaleBuilds(const QString &database) noexcept
{
    try {
        const QString folder = Db::Connection::sqliteFolder(server);
        QStringList builds;
        if (!folder.isEmpty()) {
            const QStringList files
                = QDir(folder).entryList({ QStringLiteral(".") + database + stagingMark + QLatin1Char('*') },
                    QDir::Files | QDir::Hidden | QDir::System);
            for (const QString &file : files)
                builds.append(QDir(folder).filePath(file));
        } else {
            for (const QString &name : connection.databaseNames()) {
                if (isBuildName(name, database))
                    builds.append(name);
            }
        }
        if (builds.isEmpty())
            return;
        BuildLock alone;
        if (!alone.tryAlone(server, database, connection))
            return;
        if (!folder.isEmpty()) {
            // The database files and their journal and log files.
            for (const QString &file : std::as_const(builds))
                QFile::remove(file);
            return;
        }
        QSqlQuery drop(connection.sqlDatabase());
        // Without force: a build someone is still connected to stays.
        for (const QString &name : std::as_const(builds))
            drop.exec(QStringLiteral("DROP DATABASE ") + Db::SqlDialect::quote(name));
    } catch (const std::exception &) {
    }
}

// The database holds every table the script created and the version row the program checks at start.
bool cDaskrel::Private::isComplete(const QStringList &tables, QString *missing)
{
    for (const QString &table : tables + QStringList { QStringLiteral("VersionsInfo") }) {
        if (connection.tableSpelling(table).isEmpty()) {
            *missing = QStringLiteral("Die Tabelle \"%1\" fehlt.").arg(table);
            return false;
        }
    }
    Db::Recordset version;
    version.open(QStringLiteral("Select Version from VersionsInfo"), connection);
    if (version.eof() || version.value(QStringLiteral("Version")).isNull()) {
        *missing = QStringLiteral("Die Tabelle \"VersionsInfo\" enthält keine Version.");
        return false;
    }
    return true;
}

// A new database exists whole or not at all: it is created under a hidden name, gets its tables in
// one transaction and takes its real name in one step at the end. A failing statement, a full disk
// or a killed program leaves no database of the real name behind.
qint32 cDaskrel::Private::buildDatabase(const QString &database)
{
    BuildLock building;
    QString why;
    int number = 0;
    if (!building.holdForBuild(server, database, user, password, &why, &number)) {
        raise(number, why,
            QStringLiteral("CreateDatabase: Datenbank ") + database + QStringLiteral(" konnte nicht erstellt werden"));
        return CreateDatabaseFailed;
    }
    const QString staging = stagingName(database);
    qint32 result = createDatabase(staging, database);
    if (result != Success)
        return result;
    closeConnection();
    catalog = staging;
    result = openConnection();
    QStringList tables;
    if (result == Success) {
        QString fileName = tableScriptName;
        try {
            connection.beginTransaction();
            result = createTables(fileName, &tables);
            QString missing;
            // A script that ran but stopped short (a lowered "Count") would leave a database that no start
            // can use: it never takes the real name.
            if (result == Success && !isComplete(tables, &missing)) {
                raise(Db::DbError::StatementFailed, missing,
                    QStringLiteral("CreateTables: Datei ") + fileName + QStringLiteral(" unvollständig"));
                result = ScriptIncomplete;
            }
            if (result == Success) {
                connection.commitTransaction();
                // The file must hold everything before it is renamed: no write-ahead log beside it.
                if (connection.engine() == Db::Engine::Sqlite)
                    fileOnly(connection);
            } else
                connection.rollbackTransaction();
        } catch (const Db::DbError &error) {
            // Beginning or committing the transaction, or writing the log into the file (a full disk): no
            // statement of the script failed, the database as a whole could not be made.
            raise(error.number(), error.description(),
                QStringLiteral("CreateDatabase: Datenbank ") + database
                    + QStringLiteral(" konnte nicht erstellt werden"),
                error.statement());
            result = CreateDatabaseFailed;
        }
    }
    if (result != Success) {
        dropDatabase(staging);
        return result;
    }
    closeConnection();
    catalog = Db::Connection::masterDatabase();
    result = openConnection();
    if (result != Success) {
        dropDatabase(staging);
        return result;
    }
    try {
        connection.renameDatabase(staging, database);
    } catch (const Db::DbError &error) {
        // A colleague who started at the same moment may have made the database first: then this copy is
        // not needed, and the start goes on with theirs.
        bool taken = false;
        try {
            taken = checkDatabase(database) == Success;
        } catch (const Db::DbError &) {
        }
        dropDatabase(staging);
        if (taken)
            return takeOver(database, tables);
        raise(error.number(), error.description(),
            QStringLiteral("CreateDatabase: Datenbank ") + database + QStringLiteral(" konnte nicht erstellt werden"),
            error.statement());
        return CreateDatabaseFailed;
    }
    closeConnection();
    return Success;
}

// The database another start made while this one built its own copy: good when it holds what the
// table script makes.
qint32 cDaskrel::Private::takeOver(const QString &database, const QStringList &tables)
{
    closeConnection();
    catalog = database;
    const qint32 opened = openConnection();
    if (opened != Success)
        return opened;
    qint32 result = Success;
    try {
        QString missing;
        if (!isComplete(tables, &missing)) {
            raise(Db::DbError::StatementFailed, missing,
                QStringLiteral("CreateDatabase: Datenbank ") + database + QStringLiteral(" unvollständig"));
            result = CreateDatabaseFailed;
        }
    } catch (const Db::DbError &error) {
        raise(error.number(), error.description(),
            QStringLiteral("CreateDatabase: Datenbank ") + database + QStringLiteral(" konnte nicht überprüft werden"),
            error.statement());
        result = CreateDatabaseFailed;
    }
    closeConnection();
    return result;
}

qint32 cDaskrel::Private::createTables(QString &fileName, QStringList *createdTables)
{
    fileName = QDir(PlatformFolders::systemFolder()).filePath(fileName);

    qvMain::FileError fileError;
    if (!qvMain::FileExists(fileName, &fileError)) {
        raise(fileError.number, fileError.description,
            QStringLiteral("CreateTables: Datei ") + fileName + QStringLiteral(" konnte nicht gefunden werden."));
        return ScriptMissing;
    }

    QString countText;
    const std::optional<qint64> count = statementCount(fileName, &countText, CountReading::Strict);
    if (!count) {
        raise(Db::DbError::StatementFailed, refusedCount(countText),
            QStringLiteral("CreateTables: Datei ") + fileName + QStringLiteral(" Count ungültig"));
        return ScriptInvalid;
    }
    for (qint64 n = 1; n <= *count; ++n) {
        const QString statement = qvMain::ReadIniValue(fileName, scriptSection, statementKey(n), QString());
        if (statement.isEmpty())
            continue;
        try {
            command.setCommandText(statement);
            command.execute();
            // The table's name, after its owner where the script names one: [dbo].[Kunden]
            static const QRegularExpression createTable(
                QStringLiteral("^\\s*create\\s+table\\s+(?:(?:\\[[^\\]]+\\]|\"[^\"]+\"|[^\\s(.\\[\"]+)\\s*\\.\\s*)?"
                               "(?:\\[([^\\]]+)\\]|\"([^\"]+)\"|([^\\s(]+))"),
                QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch match = createTable.match(statement);
            if (createdTables && match.hasMatch())
                createdTables->append(match.captured(1) + match.captured(2) + match.captured(3));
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
        // Whether the database is there or not: a build that a killed program left behind goes now.
        d->removeStaleBuilds(Database);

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
        if (result == DatabaseMissing)
            result = d->buildDatabase(Database);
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
        // The update's statements were written for SQL Server, and are carried out with its meaning.
        d->command.setReading(Db::Reading::Script);

        QString countText;
        const std::optional<qint64> count = statementCount(fileName, &countText, CountReading::AsNumber);
        if (!count)
            throw Db::DbError(Db::DbError::StatementFailed, refusedCount(countText));
        QStringList statements;
        for (qint64 key = 1; key <= *count; ++key)
            statements.append(qvMain::ReadIniValue(fileName, scriptSection, statementKey(key), QString()));

        // What ran is told by the database, not by the file: a program ended between a statement and its
        // blanking in the file must not run it twice.
        ScriptJournal journal(d->connection, QFileInfo(fileName).fileName());
        journal.load(statements);
        for (n = 1; n <= *count; ++n) {
            const QString &statement = statements.at(n - 1);
            if (statement.isEmpty())
                continue;
            if (!journal.hasRun(n, statement)) {
                d->command.setCommandText(statement);
                journal.run(n, statement, [this] { d->command.execute(); });
            }
            // Blanked for the reader of the file, so that it shows where a run after a failure continues.
            qvMain::WriteIniValue(fileName, scriptSection, statementKey(n), QString());
        }
        finishScript(journal, fileName, *count);
        d->closeConnection();
    } catch (const std::exception &exception) {
        const auto *error = dynamic_cast<const Db::DbError *>(&exception);
        d->raise(error ? error->number() : 0, error ? error->description() : QString::fromLocal8Bit(exception.what()),
            QStringLiteral("UpdateDatabase: Datei ") + QFileInfo(fileName).fileName() + QStringLiteral(" SqLZeile ")
                + QString::number(n),
            n > 0 ? qvMain::ReadIniValue(fileName, scriptSection, statementKey(n), QString()) : QString());
        d->closeConnection();
        return UpdateFailed;
    }
    return Success;
}
