#include "cDaskrel.h"

#include "BuildLock.h"
#include "ScriptBatch.h"
#include "ScriptJournal.h"
#include "qvMain.h"

#include <IniFile.h>
#include <LegacyRuntime.h>
#include <OutputFile.h>
#include <PlatformFolders.h>
#include <ProgramInfo.h>
#include <SettingsStore.h>
#include <db/Command.h>
#include <db/Connection.h>
#include <db/DbError.h>
#include <db/Recordset.h>
#include <db/ScriptReader.h>
#include <db/SqlDialect.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUuid>

#include <dlfcn.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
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

std::optional<qint64> countOf(const QString &text, CountReading reading)
{
    if (text.isEmpty())
        return 0;
    bool ok = false;
    qint64 count = text.toLongLong(&ok);
    if (!ok && reading == CountReading::AsNumber) {
        const double number = Legacy::val(text);
        ok = std::abs(number) < 1e15;
        count = ok ? Legacy::roundToInteger(number) : 0;
    }
    if (!ok || count > maxStatements || (count < 0 && reading == CountReading::Strict))
        return std::nullopt;
    return count;
}

// As countOf(), reading "Count" as the profile functions do: a missing "Count" is written to the file.
std::optional<qint64> statementCount(const QString &fileName, QString *text, CountReading reading)
{
    *text = qvMain::ReadIniValue(fileName, scriptSection, QStringLiteral("Count"), QString()).trimmed();
    return countOf(*text, reading);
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

// A program killed while it wrote the script file leaves its unfinished copy ("1.01.0091.sql.Ab3xY9")
// and the lock it took to remove a stale lock ("1.01.0091.sql.lock.rmlock") beside it. They are of no
// use to anybody and go at the next run, while the file's own lock keeps every writer away. A copy a
// user made under such a name (".backup", ".202401") looks unlike the random names and stays.
void removeLeftovers(const QString &fileName)
{
    const QFileInfo script(fileName);
    QLockFile lock(script.absoluteFilePath() + QStringLiteral(".lock"));
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(100))
        return;
    static const QRegularExpression copy(QStringLiteral("^[A-Za-z0-9]{6}$"));
    static const QRegularExpression plain(QStringLiteral("^([a-z]{6}|[A-Z]{6}|[0-9]{6})$"));
    const QString name = script.fileName();
    const QFileInfoList entries = script.absoluteDir().entryInfoList(
        { name + QStringLiteral(".*"), QStringLiteral(".") + name + QStringLiteral(".*") },
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // The hidden copy a write of the file leaves when it is ended before the copy took the file's place
        // (".1.01.0091.sql.1a2b3c4d"): nothing but a write of this file makes one under this name.
        if (OutputFile::isHiddenCopy(fileName, entry.fileName())) {
            QFile::remove(entry.absoluteFilePath());
            continue;
        }
        if (!entry.fileName().startsWith(name))
            continue;
        const QString suffix = entry.fileName().mid(name.size() + 1);
        if (suffix.startsWith(QStringLiteral("lock.rmlock"))) {
            // Held for a moment only: it goes when the program that took it is gone, or after half a minute.
            QFile held(entry.absoluteFilePath());
            const QList<QByteArray> lines
                = held.open(QIODevice::ReadOnly) ? held.read(4096).split('\n') : QList<QByteArray>();
            held.close();
            bool numeric = false;
            const qint64 pid = lines.value(0).toLongLong(&numeric);
            const bool gone = numeric && pid > 0 && QString::fromUtf8(lines.value(2)) == QSysInfo::machineHostName()
                && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
            if (gone || entry.lastModified().secsTo(QDateTime::currentDateTime()) > 30)
                QFile::remove(entry.absoluteFilePath());
        } else if (copy.match(suffix).hasMatch() && !plain.match(suffix).hasMatch()
            && !(entry.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))) {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

// What the section "SQL" of a script holds that does not agree with its "Count": the profile functions
// read one value for each of "SQL1" … "SQLn" and pass over everything else without a word, so a statement
// under a key beyond the count, under a key given twice or on a line of its own would be lost, and a key
// that is missing would be taken for a statement already run. The text of the refusal and the number of
// the statement it concerns (0: none); an empty text when the keys agree.
struct KeyProblem
{
    QString text;
    qint64 statement = 0;
};

KeyProblem scriptKeyProblem(const QString &fileName, qint64 count)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Keys are ASCII; values are compared as they stand in the file, byte for byte.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    QString text;
    if (utf16) {
        QStringDecoder decode(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = decode(bytes.mid(2));
    } else {
        text = QString::fromLatin1(bytes);
    }
    static const QRegularExpression statementKey(
        QStringLiteral("^SQL([1-9][0-9]{0,8})$"), QRegularExpression::CaseInsensitiveOption);
    struct Seen
    {
        int line;
        QString value;
    };
    QHash<qint64, Seen> statements;
    bool inScript = false;
    qint64 follows = 0;
    // Lines end as the profile functions end them: CR LF, LF or a CR alone.
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\n|\\r"));
    const QStringList lines = text.split(lineEnd);
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.contains(QLatin1Char(']'))) {
            inScript
                = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed().compare(scriptSection, Qt::CaseInsensitive)
                == 0;
            continue;
        }
        if (!inScript || line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // No key, or a "key" such as "INSERT [dbo].[X] ([Name]) VALUES (N'a" of a line with "=" in it: a statement
        // pasted over several lines, as Management Studio writes it.
        if (equals < 0 || key.contains(QLatin1Char('[')) || key.contains(QLatin1Char('('))
            || key.contains(QLatin1Char('\'')) || key.contains(QLatin1Char('"')))
            return { QStringLiteral("Die Zeile %1 der Datei ist keine Anweisung des Skripts: Jede Anweisung steht in "
                                    "einer einzigen Zeile \"SQLn=…\". Eine Anweisung, die über mehrere Zeilen "
                                    "eingefügt wurde, würde ohne ihre weiteren Zeilen ausgeführt. Das Skript wird "
                                    "nicht ausgeführt.")
                         .arg(i + 1),
                follows };
        if (key.compare(QStringLiteral("Count"), Qt::CaseInsensitive) == 0)
            continue; // a second "Count" that differs from the first is told with the keys it leaves out or adds
        const QRegularExpressionMatch match = statementKey.match(key);
        if (!match.hasMatch()) {
            if (value.isEmpty())
                continue;
            return { QStringLiteral("Die Zeile %1 der Datei hat den Schlüssel \"%2\"; ein Skript hat nur \"Count\" "
                                    "und \"SQL1\" bis \"SQL%3\". Was unter diesem Schlüssel steht, würde nie "
                                    "ausgeführt. Das Skript wird nicht ausgeführt.")
                         .arg(i + 1)
                         .arg(key.left(40))
                         .arg(count),
                follows };
        }
        const qint64 n = match.captured(1).toLongLong();
        follows = n;
        if (n > count) {
            if (value.isEmpty())
                continue;
            return { QStringLiteral("Die Zeile %1 der Datei enthält die Anweisung \"SQL%2\", die Datei nennt aber nur "
                                    "%3 Anweisungen (\"Count=%3\"): Sie würde nie ausgeführt. Das Skript wird nicht "
                                    "ausgeführt.")
                         .arg(i + 1)
                         .arg(n)
                         .arg(count),
                n };
        }
        const auto earlier = statements.constFind(n);
        if (earlier == statements.constEnd()) {
            statements.insert(n, { i + 1, value });
        } else if (earlier->value != value) {
            return { QStringLiteral("Der Schlüssel \"SQL%1\" steht zweimal in der Datei (Zeilen %2 und %3), mit "
                                    "verschiedenen Anweisungen: Nur eine davon würde ausgeführt. Das Skript wird nicht "
                                    "ausgeführt.")
                         .arg(n)
                         .arg(earlier->line)
                         .arg(i + 1),
                n };
        }
    }
    for (qint64 n = 1; n <= count; ++n) {
        if (!statements.contains(n))
            return { QStringLiteral("Die Datei nennt %1 Anweisungen (\"Count=%1\"), aber der Schlüssel \"SQL%2\" "
                                    "fehlt: Eine Anweisung des Skripts ist verloren gegangen (eine ausgeführte "
                                    "Anweisung bleibt als leere Zeile \"SQL%2=\" stehen). Das Skript wird nicht "
                                    "ausgeführt.")
                         .arg(count)
                         .arg(n),
                n };
    }
    return {};
}

// The refusals of a script run, before anything of it runs.
Db::DbError refusal(const QString &text)
{
    return Db::DbError(Db::DbError::StatementFailed, text);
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
    void addJournal(const QString &database) noexcept;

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
    bool stopRequested = false; // set by stopUpdate() while a script runs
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

// A database made before update scripts kept their journal in it gets the journal's table when a login
// that may change its structure opens it, so that a colleague with rights on rows only can run a script.
// Without that right nothing changes.
void cDaskrel::Private::addJournal(const QString &database) noexcept
{
    try {
        Db::Connection opened;
        opened.open(server, database, user, password, connectionTimeoutSeconds);
        ScriptJournal::createTable(opened);
        opened.close();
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
            // Scripts run later by a login with rights on rows only find their journal.
            if (result == Success)
                ScriptJournal::createTable(connection);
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
        else if (result == Success)
            d->addJournal(Database);
        d->closeConnection();
        return result;
    } catch (const std::exception &) {
        // A failing drop or close: the last recorded result stands, without an event.
        d->closeConnection();
        return result;
    }
}

void cDaskrel::stopUpdate()
{
    d->stopRequested = true;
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

    removeLeftovers(fileName);

    qint64 n = 0;
    d->stopRequested = false;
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

        // The keys are checked against the count before the file is touched: a refused script stays as it is.
        QString countText = IniFile::readValue(fileName, scriptSection, QStringLiteral("Count"), QString()).trimmed();
        if (const std::optional<qint64> counted = countOf(countText, CountReading::AsNumber)) {
            if (const KeyProblem problem = scriptKeyProblem(fileName, *counted); !problem.text.isEmpty()) {
                n = problem.statement;
                throw refusal(problem.text);
            }
        }
        const std::optional<qint64> count = statementCount(fileName, &countText, CountReading::AsNumber);
        if (!count)
            throw Db::DbError(Db::DbError::StatementFailed, refusedCount(countText));
        QStringList statements;
        for (qint64 key = 1; key <= *count; ++key)
            statements.append(qvMain::ReadIniValue(fileName, scriptSection, statementKey(key), QString()));

        // What ran is told by the database, not by the file: a program ended between a statement and its
        // blanking in the file must not run it twice. The script is the file at its place: another of the
        // same name in another folder is another script.
        const QFileInfo file(fileName);
        ScriptJournal journal(
            d->connection, file.canonicalFilePath().isEmpty() ? file.absoluteFilePath() : file.canonicalFilePath());
        n = journal.load(statements);
        if (n > 0)
            throw refusal((journal.earlierPlace().isEmpty()
                                  ? QString()
                                  : QStringLiteral("Das Skript lief zuerst als \"%1\". ").arg(journal.earlierPlace()))
                + QStringLiteral(
                    "Die Anweisung SQL%1 dieses Skripts ist schon ausgeführt, aber mit einem anderen Text, als die "
                    "Datei "
                    "jetzt enthält: Das Skript wurde geändert, nachdem es zum Teil gelaufen war. Damit nichts doppelt "
                    "geschieht, wird die geänderte Anweisung nicht ausgeführt. Stellen Sie ihren früheren Text wieder "
                    "her oder leeren Sie sie in der Datei (SQL%1=), wenn die frühere Fassung getan hat, was sie soll; "
                    "dann setzt das Skript mit der Anweisung danach fort. Ist es ein anderes Skript, geben Sie ihm "
                    "einen "
                    "anderen Dateinamen.")
                      .arg(n));

        // Every statement that is to run is read first: a form the run cannot carry, a database other than
        // this one, or a transaction the script does not close is refused before anything changes.
        using Kind = ScriptBatch::Statement::Kind;
        QList<QList<ScriptBatch::Statement>> batches(*count);
        bool any = false;
        int open = 0;
        qint64 openedAt = 0;
        Db::ScriptReader::Ahead ahead(d->connection.tableNames());
        for (n = 1; n <= *count; ++n) {
            const QString &statement = statements.at(n - 1);
            if (statement.isEmpty() || journal.hasRun(n, statement))
                continue;
            any = true;
            Db::ScriptReader::checkComments(statement);
            batches[n - 1] = ScriptBatch::split(statement);
            for (const ScriptBatch::Statement &part : std::as_const(batches.at(n - 1))) {
                if (part.kind == Kind::Sql)
                    ahead.check(part.text);
                if (part.kind == Kind::UseDatabase && part.database.compare(Database, Qt::CaseInsensitive) != 0)
                    throw refusal(QStringLiteral("Die Anweisung wechselt zur Datenbank \"%1\"; das Skript "
                                                 "aktualisiert die Datenbank \"%2\" und wird in keiner anderen "
                                                 "ausgeführt.")
                                      .arg(part.database, Database));
                if (part.kind == Kind::BeginTransaction && open++ == 0)
                    openedAt = n;
                if ((part.kind == Kind::CommitTransaction || part.kind == Kind::RollbackTransaction) && open == 0)
                    throw refusal(QStringLiteral("Die Anweisung beendet eine Transaktion, die das Skript nicht "
                                                 "begonnen hat: Vor %1 steht kein BEGIN TRANSACTION.")
                                      .arg(part.kind == Kind::CommitTransaction ? QStringLiteral("COMMIT")
                                                                                : QStringLiteral("ROLLBACK")));
                if (part.kind == Kind::CommitTransaction)
                    --open;
                else if (part.kind == Kind::RollbackTransaction)
                    open = 0;
            }
        }
        if (open > 0) {
            n = openedAt;
            throw refusal(QStringLiteral("Die Transaktion, die diese Anweisung beginnt, wird im Skript weder mit "
                                         "COMMIT abgeschlossen noch mit ROLLBACK verworfen."));
        }
        if (any)
            journal.prepare();

        // A transaction of the script spans its lines: their statements and journal rows commit or roll back
        // together, and the lines are blanked in the file only when it has ended.
        const QString savepoint = QStringLiteral("tabulo_skript");
        const auto engineStatement = [this](const QString &text) {
            QSqlQuery query(d->connection.sqlDatabase());
            if (!query.exec(text))
                throw Db::DbError(Db::DbError::StatementFailed, query.lastError().text(), text);
        };
        QList<qint64> unblanked;
        for (n = 1; n <= *count; ++n) {
            const QString &statement = statements.at(n - 1);
            if (statement.isEmpty())
                continue;
            if (!journal.hasRun(n, statement)) {
                journal.run(n, statement, [&] {
                    for (const ScriptBatch::Statement &part : std::as_const(batches.at(n - 1))) {
                        switch (part.kind) {
                        case Kind::Sql:
                            d->command.setCommandText(part.text);
                            d->command.execute();
                            break;
                        case Kind::UseDatabase:
                            break; // this database: checked above
                        case Kind::BeginTransaction:
                            d->connection.beginTransaction();
                            if (open++ == 0) {
                                openedAt = n;
                                engineStatement(QStringLiteral("SAVEPOINT ") + savepoint);
                            }
                            break;
                        case Kind::CommitTransaction:
                            d->connection.commitTransaction();
                            --open;
                            break;
                        case Kind::RollbackTransaction:
                            // Back to where the script began it; its lines up to here are done.
                            engineStatement(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
                            engineStatement(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
                            d->connection.refreshCatalog();
                            for (; open > 0; --open)
                                d->connection.commitTransaction();
                            for (qint64 line = openedAt; line < n; ++line) {
                                if (!statements.at(line - 1).isEmpty())
                                    journal.record(line, statements.at(line - 1));
                            }
                            break;
                        }
                    }
                });
            }
            // Blanked for the reader of the file, so that it shows where a run after a failure continues.
            unblanked.append(n);
            if (open == 0) {
                for (const qint64 line : std::as_const(unblanked))
                    qvMain::WriteIniValue(fileName, scriptSection, statementKey(line), QString());
                unblanked.clear();
            }
            Q_EMIT statementDone(n, *count);
            // A transaction of the script is one step: a stop waits for its end.
            if (d->stopRequested && open == 0 && n < *count) {
                d->closeConnection();
                return Stopped;
            }
        }
        finishScript(journal, fileName, *count);
        d->closeConnection();
    } catch (const std::exception &exception) {
        const auto *error = dynamic_cast<const Db::DbError *>(&exception);
        d->raise(error ? error->number() : 0, error ? error->description() : QString::fromLocal8Bit(exception.what()),
            QStringLiteral("UpdateDatabase: Datei ") + QFileInfo(fileName).fileName() + QStringLiteral(" SqLZeile ")
                + QString::number(n),
            // Read only: a key that is missing stays missing.
            n > 0 ? IniFile::readValue(fileName, scriptSection, statementKey(n), QString()) : QString());
        d->closeConnection();
        return UpdateFailed;
    }
    return Success;
}
