#include "Connection.h"

#include "ConnectionPrivate.h"
#include "ConstraintViolation.h"
#include "GermanCollation.h"
#include "ParentRows.h"
#include "SchemaRelations.h"
#include "ScriptReader.h"
#include "ServerValues.h"
#include "SqliteLibrary.h"
#include "StatementText.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#ifdef TABULO_HAVE_FOLDERS
#include <PlatformFolders.h>
#endif
#include <WriteFailure.h>

namespace Db {

namespace {

// Reports of rows below missing parents, found by a connection that put the parent rule in, until the
// connection that tells the user asks for them (keyed by server and database).
QMutex s_pendingReportsMutex;
QHash<QString, QString> s_pendingReports;

QAtomicInt s_connectionCounter;

int errorNumber(const QSqlError &error, int fallback)
{
    bool ok = false;
    const int n = error.nativeErrorCode().toInt(&ok);
    return ok && n != 0 ? n : fallback;
}

// The engine's own words for its common failures, told in German above them.
QString germanCause(const QString &engineText)
{
    static const struct
    {
        const char *engine;
        const char *german;
    } causes[] = {
        { "database is locked", "Die Datenbank ist von einem anderen Programm gesperrt." },
        { "database table is locked", "Die Datenbank ist von einem anderen Programm gesperrt." },
        { "readonly database", "Die Datenbank ist schreibgeschützt: Änderungen können nicht gespeichert werden." },
        { "read-only transaction", "Die Datenbank ist schreibgeschützt: Änderungen können nicht gespeichert werden." },
        { "database or disk is full", "Der Datenträger oder die Datenbank ist voll." },
        { "No space left on device", "Der Datenträger oder die Datenbank ist voll." },
        { "could not extend file", "Der Datenträger oder die Datenbank ist voll." },
        { "no such table", "Die Tabelle gibt es in der Datenbank nicht." },
        { "no such column", "Die Spalte gibt es in der Tabelle nicht." },
        { "is not a database", "Die Datei ist keine Datenbank oder sie ist beschädigt." },
        { "database disk image is malformed", "Die Datenbankdatei ist beschädigt." },
        { "unable to open database file", "Die Datenbankdatei kann nicht geöffnet werden." },
        { "disk I/O error", "Beim Lesen oder Schreiben der Datenbankdatei ist ein Fehler aufgetreten." },
        { "permission denied", "Die Anmeldung hat nicht die nötigen Rechte in der Datenbank." },
        { "invalid byte sequence", "Ein Text enthält ein Zeichen, das die Datenbank nicht speichern kann." },
        { "no such function", "Die Anweisung verwendet eine Funktion, die die Datenbank nicht kennt." },
        { "invalid input syntax for type", "Ein Wert passt nicht zum Typ der Spalte." },
        { "because other objects depend on it",
            "Die Tabelle kann nicht gelöscht werden: Ein Fremdschlüssel einer anderen Tabelle verweist auf sie." },
        { "division by zero", "Die Anweisung teilt durch null." },
        { "out of range", "Ein Wert ist zu groß oder zu klein für seinen Typ." },
        { "numeric field overflow", "Ein Wert ist zu groß oder zu klein für seinen Typ." },
        { "integer overflow", "Ein Wert ist zu groß oder zu klein für seinen Typ." },
        { "syntax error", "Die Datenbank kann die Anweisung nicht lesen." },
        { "incomplete input", "Die Datenbank kann die Anweisung nicht lesen." },
    };
    for (const auto &cause : causes) {
        if (engineText.contains(QLatin1String(cause.engine), Qt::CaseInsensitive))
            return QString::fromUtf8(cause.german);
    }
    // PostgreSQL's words for a missing table or column (a HINT may follow them)
    if (engineText.startsWith(QLatin1String("relation ")) && engineText.contains(QLatin1String("does not exist")))
        return QStringLiteral("Die Tabelle gibt es in der Datenbank nicht.");
    if (engineText.startsWith(QLatin1String("column ")) && engineText.contains(QLatin1String("does not exist")))
        return QStringLiteral("Die Spalte gibt es in der Tabelle nicht.");
    if (engineText.startsWith(QLatin1String("function ")) && engineText.contains(QLatin1String("does not exist")))
        return QStringLiteral("Die Anweisung verwendet eine Funktion, die die Datenbank nicht kennt.");
    return QString();
}

/**
 * The engine's words for a failure, as one line: PostgreSQL's driver adds the position in the statement
 * ("LINE 1: ..." with a caret), the error code in parentheses (empty ones when it has none) and the
 * severity ("ERROR:  "), none of which tells the user anything.
 */
QString engineWords(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    static const QRegularExpression code(QStringLiteral("\\s*\\([0-9A-Z]{0,5}\\)$"));
    text.remove(code);
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("LINE ")) || trimmed == QLatin1String("^"))
            continue;
        if (!lines.isEmpty() && line.startsWith(QLatin1Char(' ')) && trimmed.endsWith(QLatin1Char('^')))
            continue; // the caret under the position
        lines.append(trimmed);
    }
    text = lines.join(QLatin1Char(' '));
    static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|PANIC|FEHLER):\\s*"));
    text.remove(severity);
    return text.trimmed();
}

// The statement that makes the engine's session refuse every change.
QString readOnlySession(Engine engine)
{
    return engine == Engine::Postgres ? QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")
                                      : QStringLiteral("PRAGMA query_only = ON");
}

// True when the file system of a folder has (next to) no room left.
bool isFull(const QString &folder)
{
    return !folder.isEmpty() && WriteFailure::isFull(folder);
}

// The German cause, and the engine's own words as a line below it. SQLite tells of a full disk at times
// only as a failed write: the folder of its file (when given) tells whether that was the cause.
QString errorText(const QSqlError &error, const QString &folder = QString())
{
    const QString text = engineWords(error);
    if (text.isEmpty())
        return QStringLiteral("Unbekannter Datenbankfehler");
    // The conversions the dialect gives SQLite say what failed in German themselves.
    for (const char *own : { "Ein Wert ist zu groß", "Die Anweisung teilt durch null", "Der Wert \"", "Die Zahl \"" }) {
        if (text.startsWith(QString::fromUtf8(own)))
            return text;
    }
    QString german = germanCause(text);
    if (text.contains(QLatin1String("I/O error"), Qt::CaseInsensitive) && isFull(folder))
        german = QStringLiteral("Der Datenträger ist voll.");
    // Every failure is told in German first, the engine's words only below.
    if (german.isEmpty())
        german = QStringLiteral("Die Datenbank hat die Anweisung abgelehnt.");
    return german + QStringLiteral("\nUrsache: ") + text;
}

const QString conflictText = QStringLiteral(
    "Die Änderung wurde nicht gespeichert, weil ein anderer Benutzer gleichzeitig dieselben Datensätze ändert. "
    "Bitte versuchen Sie es noch einmal.");

// A failure as the program tells it: the refusal of the database's parent rule as it stands, a conflict
// with another user's transaction in German, anything else with its German cause above the engine's words.
// A connection that keeps no change (writesRefused, its reason) tells that reason for any write.
DbError engineError(const QSqlError &error, const QString &callerSql, const QString &folder = QString(),
    const QString &writesRefused = QString())
{
    const QString words = engineWords(error);
    // The session of a connection that keeps no change refuses a write hidden in a read.
    if (!writesRefused.isEmpty()
        && (words.contains(QLatin1String("read-only transaction"))
            || words.contains(QLatin1String("attempt to write a readonly database"))))
        return DbError(DbError::StatementFailed, writesRefused, callerSql);
    const QString parentRefused = ParentRows::parentRefusalIn(words);
    if (!parentRefused.isEmpty())
        return DbError(DbError::StatementFailed, parentRefused, callerSql);
    const QString refused = ParentRows::refusalIn(words);
    if (!refused.isEmpty())
        return DbError(DbError::RowChanged, refused, callerSql);
    // The foreign key behind the triggers (PostgreSQL), which refuses at the commit what a transaction's
    // snapshot did not show its triggers.
    if (const QString key = ParentRows::foreignKeyRefusalIn(words); !key.isEmpty())
        return DbError(ParentRows::refusalIn(key).isEmpty() ? int(DbError::StatementFailed) : int(DbError::RowChanged),
            key, callerSql);
    // PostgreSQL's deadlock_detected and serialization_failure
    const QString code = error.nativeErrorCode();
    if (code == QLatin1String("40P01") || code == QLatin1String("40001"))
        return DbError(DbError::Conflict, conflictText + QStringLiteral("\nUrsache: ") + words, callerSql);
    // A key, a check or a Null rule of a table: told with the table's name.
    if (const QString violation = ConstraintViolation::message(words, callerSql); !violation.isEmpty())
        return DbError(
            errorNumber(error, DbError::StatementFailed), violation + QStringLiteral("\nUrsache: ") + words, callerSql);
    return DbError(errorNumber(error, DbError::StatementFailed), errorText(error, folder), callerSql);
}

constexpr int conflictAttempts = 5;

// A statement or transaction that gave way to another user's transaction left nothing behind and is run
// again after a short pause, a few times. Inside the caller's transaction it cannot be: what the caller
// did before it is undone as well, and the caller hears of it.
template <typename Work> auto retryingConflicts(bool mayRetry, Work work)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return work();
        } catch (const DbError &error) {
            if (!mayRetry || error.number() != DbError::Conflict || attempt >= conflictAttempts)
                throw;
        }
        QThread::msleep(QRandomGenerator::global()->bounded(10u, 40u) * unsigned(attempt));
    }
}

bool holdsLoneSurrogate(const QString &text, const QVariantList &params)
{
    if (!QStringView(text).isValidUtf16())
        return true;
    for (const QVariant &value : params) {
        if (value.typeId() == QMetaType::QString && !QStringView(value.toString()).isValidUtf16())
            return true;
    }
    return false;
}

bool holdsNul(const QVariantList &params)
{
    for (const QVariant &value : params) {
        if (value.typeId() == QMetaType::QString && value.toString().contains(QChar(0)))
            return true;
    }
    return false;
}

bool validDatabaseName(const QString &name)
{
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QChar(0));
}

QString sqliteFile(const QString &folder, const QString &database)
{
    return QDir(folder).filePath(database + QStringLiteral(".sqlite"));
}

// The customers' data, passwords included, is for the user's own account only: the per-user data folder
// is closed to others, and a database file with its journal and log files is readable by its owner only.
// A database made in a folder named as server follows that folder's rules (umask, group), so that the
// team the folder is shared with can open it.
constexpr QFileDevice::Permissions ownerOnly
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

bool isOwnFolder(const QString &server)
{
    return server.trimmed().compare(Connection::localServer(), Qt::CaseInsensitive) == 0;
}

// Files and folders made by an earlier version with looser modes are tightened: group and others lose
// their rights, the owner's stay as they are. A user who took away his own right to write has protected
// the database on purpose, and it then opens for reading only.
void keepPrivate(const QString &path)
{
    struct stat info
    {
    };
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)))
        ::chmod(native.constData(), info.st_mode & 07700);
}

void keepDatabasePrivate(const QString &file)
{
    for (const char *suffix : { "", "-journal", "-wal", "-shm" })
        keepPrivate(file + QLatin1String(suffix));
}

// A file system mounted read-only (root may write any file elsewhere, so its modes do not tell).
bool isReadOnlyFileSystem(const QString &file)
{
    struct statvfs info
    {
    };
    return ::statvfs(QFile::encodeName(file).constData(), &info) == 0 && (info.f_flag & ST_RDONLY);
}

// A file or folder nobody may write to is protected, also against root, who could write it anyway.
bool isWriteProtected(const QString &path)
{
    struct stat info
    {
    };
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &info) != 0)
        return false;
    return !(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || ::access(native.constData(), W_OK) != 0
        || isReadOnlyFileSystem(path);
}

enum class ReadOnlyOpen { Shared, Immutable };

// Shared: a reader beside the programs that write the file, with their log. Immutable: the file alone,
// with no lock or log file made beside it, which a write-protected folder would refuse.
void setReadOnlyFile(QSqlDatabase &db, const QString &file, ReadOnlyOpen how, int timeoutSeconds)
{
    db.setDatabaseName(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)
        + (how == ReadOnlyOpen::Shared ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=ro&immutable=1")));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY")
                             .arg(qMax(1, timeoutSeconds) * 1000));
}

// SQLite opens a file lazily: whether it can be read shows at the first read.
bool readsSchema(const QSqlDatabase &db)
{
    QSqlQuery probe(db);
    return probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && probe.next();
}

// The size of a file, 0 when it is missing.
qint64 fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

} // namespace

// Connections still open when the application object goes: closed then, while the engine drivers still
// exist. A handle kept in a global variable (the main program's shared connection) outlives the
// application, and closing it afterwards would reach drivers that are gone.
namespace {

struct OpenConnections
{
    QMutex mutex;
    QSet<ConnectionPrivate *> open;
    bool closingAtExit = false;
};

OpenConnections &openConnections()
{
    static auto *connections = new OpenConnections; // never destroyed: globals close after every static
    return *connections;
}

void closeAtApplicationExit()
{
    OpenConnections &connections = openConnections();
    QSet<ConnectionPrivate *> open;
    {
        QMutexLocker lock(&connections.mutex);
        open = std::exchange(connections.open, {});
        connections.closingAtExit = false;
    }
    for (ConnectionPrivate *connection : std::as_const(open))
        connection->close();
}

void remember(ConnectionPrivate *connection)
{
    OpenConnections &connections = openConnections();
    QMutexLocker lock(&connections.mutex);
    connections.open.insert(connection);
    if (!connections.closingAtExit && QCoreApplication::instance()) {
        qAddPostRoutine(closeAtApplicationExit);
        connections.closingAtExit = true;
    }
}

void forget(ConnectionPrivate *connection)
{
    OpenConnections &connections = openConnections();
    QMutexLocker lock(&connections.mutex);
    connections.open.remove(connection);
}

} // namespace

// ConnectionPrivate

ConnectionPrivate::~ConnectionPrivate()
{
    close();
}

void ConnectionPrivate::close()
{
    forget(this);
    if (connectionName.isEmpty())
        return;
    forgetStatements();
    cachedCatalog.clear();
    catalogLoaded = false;
    transactionDepth = 0;
    readSnapshot = false;
    open = false;
    if (db.isValid())
        db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
    connectionName.clear();
}

const Catalog &ConnectionPrivate::catalog()
{
    if (!catalogLoaded) {
        try {
            cachedCatalog.load(db, engine, schema);
        } catch (const DbError &error) {
            // Inside a transaction a failed statement makes every further one fail: no probe can tell.
            if (engine != Engine::Postgres || transactionDepth > 0 || answers())
                throw DbError(error.number(),
                    (isFull(folder) ? QStringLiteral("Der Datenträger ist voll.")
                                    : QStringLiteral("Die Tabellen der Datenbank können nicht gelesen werden."))
                        + QStringLiteral("\nUrsache: ") + error.description(),
                    error.statement());
            // Reading the catalog is the first statement of many actions: a stale connection is
            // replaced here as for any other read.
            lost = true;
            reconnect(QString());
            cachedCatalog.load(db, engine, schema);
        }
        catalogLoaded = true;
    }
    return cachedCatalog;
}

SqlDialect::Translation ConnectionPrivate::translation(const QString &sql, bool bindValues)
{
    return translations.translation(sql, engine, catalog(), bindValues);
}

std::shared_ptr<QSqlQuery> ConnectionPrivate::preparedRead(const QString &text)
{
    if (const auto found = preparedReads.constFind(text); found != preparedReads.constEnd())
        return found->query;
    // The tree and the grid need a few dozen texts; values spliced into a text make new ones, which
    // must not pile up.
    if (preparedReads.size() >= 200)
        preparedReads.clear();
    auto query = std::make_shared<QSqlQuery>(db);
    query->setForwardOnly(true);
    if (StatementText::hasSecondStatement(text) || !query->prepare(text)) {
        // run() refuses it or prepares it again and tells why it fails
        query = std::make_shared<QSqlQuery>(db);
        query->setForwardOnly(true);
        return query;
    }
    preparedReads.insert(text, { query, -1, nullptr });
    return query;
}

std::shared_ptr<const ConnectionPrivate::ReadColumns> ConnectionPrivate::keptColumns(const QString &text) const
{
    const auto found = preparedReads.constFind(text);
    return found == preparedReads.constEnd() ? nullptr : found->described;
}

void ConnectionPrivate::keepColumns(const QString &text, std::shared_ptr<const ReadColumns> columns)
{
    if (const auto found = preparedReads.find(text); found != preparedReads.end())
        found->described = std::move(columns);
}

void ConnectionPrivate::forgetStatements()
{
    translations.clear();
    preparedReads.clear();
}

void ConnectionPrivate::run(QSqlQuery &query, const QString &text, const QVariantList &params, const QString &callerSql)
{
    // A text with a second statement would run it unseen: one call runs one statement.
    if (StatementText::hasSecondStatement(text))
        throw DbError(DbError::MultipleStatements,
            QStringLiteral("Die Anweisung enthält mehr als einen Befehl und wird nicht ausgeführt."), callerSql);
    // Half of a UTF-16 pair alone is no character: SQLite would take the next character with it, and
    // PostgreSQL would store "?".
    if (holdsLoneSurrogate(text, params))
        throw DbError(DbError::TypeMismatch,
            QStringLiteral("Ein Text enthält ein Zeichen, das die Datenbank nicht speichern kann "
                           "(ein einzelnes UTF-16-Ersatzzeichen)."),
            callerSql);
    // PostgreSQL keeps no NUL character in a text, and its driver would cut the statement there.
    if (engine == Engine::Postgres && holdsNul(params))
        throw DbError(DbError::TypeMismatch,
            QStringLiteral("Ein Text enthält ein Zeichen, das die Datenbank nicht speichern kann "
                           "(ein Nullzeichen, wie es aus Binärdateien kommt)."),
            callerSql);
    // Without the parent rule nothing is written; the engine's session refuses what looks like a read.
    if (!writesRefused.isEmpty() && !StatementText::isQuery(text))
        throw DbError(DbError::StatementFailed, writesRefused, callerSql);
    if (!writesRefused.isEmpty() && engine == Engine::Postgres)
        keepSessionReadOnly(callerSql);
    // A write is committed on its own, not held in a burst of reads.
    if (readSnapshot && !StatementText::isQuery(text))
        endReadSnapshot();
    const auto kept = [&query, &text] { return !query.lastQuery().isEmpty() && query.lastQuery() == text; };
    const auto exec = [&query, &text, &params, &kept] {
        if (kept()) { // prepared by preparedRead()
            for (int i = 0; i < params.size(); ++i)
                query.bindValue(i, params.at(i));
            return query.exec();
        }
        if (params.isEmpty())
            return query.exec(text);
        if (!query.prepare(text))
            return false;
        for (int i = 0; i < params.size(); ++i)
            query.bindValue(i, params.at(i));
        return query.exec();
    };
    // A kept statement can be out of date: another program changed the tables since it was prepared.
    // PostgreSQL then refuses it, and SQLite's driver reads new columns as empty. Prepared anew, it
    // gives the answer for the tables of now.
    const auto prepareAnew = [this, &query, &text] {
        preparedReads.remove(text);
        query = QSqlQuery(db);
        query.setForwardOnly(true);
    };
    const bool wasKept = kept();
    bool ran = exec();
    if (ran && wasKept) {
        const auto found = preparedReads.find(text);
        const int columns = query.record().count();
        if (found != preparedReads.end() && found->columns >= 0 && found->columns != columns) {
            prepareAnew();
            ran = exec();
        } else if (found != preparedReads.end()) {
            found->columns = columns;
        }
    }
    if (ran)
        return;
    QSqlError error = query.lastError();
    if (wasKept && transactionDepth == 0 && !sessionLost(error)) {
        prepareAnew();
        if (exec())
            return;
        error = query.lastError();
    }
    if (!sessionLost(error))
        throw engineError(error, callerSql, folder, writesRefused);
    // The server went away. A read outside a transaction is asked again on a new connection, so a
    // connection that went stale while the program stood idle is replaced unnoticed; everything else
    // ends here, with what ran inside the transaction rolled back by the server.
    lost = true;
    const bool inTransaction = transactionDepth > 0;
    transactionDepth = 0;
    if (!inTransaction && StatementText::isQuery(text)) {
        reconnect(callerSql);
        // The new connection's tables are read first: reading them while this read's rows still stream
        // in would discard those rows.
        catalog();
        query = QSqlQuery(db);
        query.setForwardOnly(true);
        if (exec())
            return;
        const QSqlError again = query.lastError();
        if (!sessionLost(again))
            throw engineError(again, callerSql);
        lost = true;
    }
    throw DbError(DbError::ConnectionLost,
        QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.\n\n") + errorText(error), callerSql);
}

void ConnectionPrivate::checkRead(const QSqlQuery &query, const QString &callerSql)
{
    const QSqlError error = query.lastError();
    if (error.type() == QSqlError::NoError)
        return;
    if (!sessionLost(error))
        throw engineError(error, callerSql, folder, writesRefused);
    lost = true;
    transactionDepth = 0;
    throw DbError(DbError::ConnectionLost,
        QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.\n\n") + errorText(error), callerSql);
}

bool ConnectionPrivate::sessionLost(const QSqlError &error)
{
    if (engine != Engine::Postgres)
        return false;
    // The server's own words for a session it ended (a restart, an administrator) or never kept; an
    // error without a code comes from the client library, which asks only when the line is in doubt.
    const QString code = error.nativeErrorCode();
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02")
        || code == QLatin1String("57P03"))
        return true;
    return code.isEmpty() && !answers();
}

bool ConnectionPrivate::answers()
{
    if (engine != Engine::Postgres)
        return true;
    QSqlQuery probe(db);
    return probe.exec(QStringLiteral("SELECT 1"));
}

bool ConnectionPrivate::connectEngine(QString *failure)
{
    if (db.isOpen())
        db.close();
    if (!db.open()) {
        if (failure)
            *failure = errorText(db.lastError());
        return false;
    }
    QSqlQuery setup(db);
    if (engine == Engine::Postgres) {
        setup.exec(QStringLiteral("SET client_min_messages TO warning"));
        // A login may start its transactions at a stricter level (ALTER ROLE ... SET
        // default_transaction_isolation): the program's deletions and their checks see what colleagues
        // committed meanwhile only at its own level.
        setup.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ COMMITTED"));
        if (!master)
            findSchema();
    } else if (!master && !readOnly) {
        // A write-ahead log keeps every statement safe from crashes without waiting for the disk each
        // time, and lets readers go on while another program writes.
        setup.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        setup.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    if (engine == Engine::Sqlite) {
        SqliteLibrary::quotesNameOnly(db); // "Nmae" is a column that must exist, never the text 'Nmae'
        GermanCollation::registerOn(db); // the dialect sorts text columns with it
        ServerValues::registerOn(db); // and converts values with these
    }
    if (!writesRefused.isEmpty())
        setup.exec(readOnlySession(engine));
    return true;
}

void ConnectionPrivate::findSchema()
{
    // The schema that holds most of the program's tables; in a database without them, the one new tables
    // go to. A login's own schema (CREATE SCHEMA ... AUTHORIZATION) or another schema with a table named
    // like one of them may come first in its search path: the program's statements still name its own.
    QStringList names;
    for (const SchemaRelations::Relation &r : SchemaRelations::all())
        names << r.parent.toLower() << r.child.toLower();
    names.removeDuplicates();
    for (QString &name : names)
        name = QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\\\"")) + QLatin1Char('"');
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT n.nspname FROM pg_namespace n "
        "LEFT JOIN pg_class c ON c.relnamespace = n.oid AND c.relkind IN ('r', 'p') "
        "AND lower(c.relname) = ANY (?::text[]) "
        "WHERE n.nspname NOT LIKE 'pg\\_%' AND n.nspname <> 'information_schema' "
        "AND has_schema_privilege(n.oid, 'USAGE') "
        "GROUP BY n.nspname "
        "ORDER BY count(c.oid) DESC, array_position(current_schemas(false), n.nspname), n.nspname LIMIT 1"));
    q.addBindValue(QString(QLatin1Char('{') + names.join(QLatin1Char(',')) + QLatin1Char('}')));
    schema = q.exec() && q.next() ? q.value(0).toString() : QString();
    if (schema.isEmpty()) {
        QSqlQuery current(db);
        schema = current.exec(QStringLiteral("SELECT coalesce(current_schema(), 'public')")) && current.next()
            ? current.value(0).toString()
            : QStringLiteral("public");
        return;
    }
    QSqlQuery path(db);
    path.prepare(QStringLiteral("SELECT set_config('search_path', quote_ident(?) || ', ' || "
                                "current_setting('search_path'), false)"));
    path.addBindValue(schema);
    path.exec();
}

void ConnectionPrivate::keepSessionReadOnly(const QString &callerSql)
{
    // A read can switch the session's guard off for the statements after it (set_config() of
    // default_transaction_read_only, a transaction begun READ WRITE). The look is the transaction's first
    // read: from then on the engine lets no statement make the transaction read-write.
    const auto guarded = [this] {
        QSqlQuery probe(db);
        return !probe.exec(QStringLiteral("SELECT current_setting('transaction_read_only')")) || !probe.next()
            || probe.value(0).toString() == QLatin1String("on");
    };
    if (guarded())
        return;
    QSqlQuery fix(db);
    fix.exec(QStringLiteral("ROLLBACK"));
    fix.exec(readOnlySession(engine));
    if (transactionDepth > 0 || !guarded()) {
        transactionDepth = 0;
        throw DbError(DbError::StatementFailed, writesRefused, callerSql);
    }
}

void ConnectionPrivate::refuseWrites(const QString &reason)
{
    writesRefused = reason;
    if (!db.isOpen())
        return;
    QSqlQuery setup(db);
    setup.exec(readOnlySession(engine));
}

void ConnectionPrivate::reconnect(const QString &callerSql)
{
    QString failure;
    transactionDepth = 0;
    readSnapshot = false;
    // The statements prepared in the lost session go with its driver: released on the new session, their
    // names would be unknown there ("Unable to free statement").
    const QHash<QString, KeptRead> lostReads = std::exchange(preparedReads, {});
    translations.clear();
    const QString lostName = connectionName;
    connectionName = QStringLiteral("tabulo_db_%1").arg(s_connectionCounter.fetchAndAddRelaxed(1) + 1);
    QSqlDatabase fresh = QSqlDatabase::cloneDatabase(db, connectionName);
    db.close();
    db = fresh;
    QSqlDatabase::removeDatabase(lostName);
    if (!connectEngine(&failure)) {
        lost = true;
        throw DbError(DbError::ConnectionLost,
            QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen und konnte nicht wieder "
                           "hergestellt werden.\n\n")
                + failure,
            callerSql);
    }
    lost = false;
    catalogLoaded = false;
    forgetStatements();
}

void ConnectionPrivate::runStatement(const QString &text, const QVariantList &params, const QString &callerSql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    run(q, text, params, callerSql);
}

void ConnectionPrivate::rebuildTable(
    const QString &table, const QString &column, const QString &definition, const QString &callerSql)
{
    // The parent rule's triggers name the table: SQLite would not rename the new one while they do.
    ParentRows::remove(*this, table);
    // The table as SQLite keeps it, and its indexes, which go with it when it is dropped.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?")))
        throw DbError(DbError::StatementFailed, errorText(q.lastError()), callerSql);
    q.addBindValue(table);
    if (!q.exec() || !q.next())
        throw DbError(DbError::UnknownIdentifier,
            QStringLiteral("Die Tabelle \"%1\" gibt es in der Datenbank nicht.").arg(table), callerSql);
    const QString createSql = q.value(0).toString();
    QStringList indexes;
    // Its triggers go with it too.
    q.prepare(QStringLiteral(
        "SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger') AND tbl_name = ? AND sql IS NOT NULL"));
    q.addBindValue(table);
    if (q.exec()) {
        while (q.next())
            indexes.append(q.value(0).toString());
    }
    QStringList columns;
    q.exec(QStringLiteral("PRAGMA table_info(") + SqlDialect::quote(table) + QLatin1Char(')'));
    QString oldType;
    while (q.next()) {
        columns.append(SqlDialect::quote(q.value(1).toString()));
        if (q.value(1).toString().compare(column, Qt::CaseInsensitive) == 0)
            oldType = q.value(2).toString().toUpper();
    }
    // The AUTOINCREMENT counter goes with the table: a deleted record's id must never come again.
    QVariant sequence;
    if (q.prepare(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"))) {
        q.addBindValue(table);
        if (q.exec() && q.next())
            sequence = q.value(0);
    }
    q.finish();
    const QString rebuilt = table + QStringLiteral("~neu");
    const QString list = columns.join(QStringLiteral(", "));
    runStatement(SqlDialect::withColumnDefinition(createSql, rebuilt, column, definition), {}, callerSql);
    runStatement(QStringLiteral("INSERT INTO ") + SqlDialect::quote(rebuilt) + QStringLiteral(" (") + list
            + QStringLiteral(") SELECT ") + list + QStringLiteral(" FROM ") + SqlDialect::quote(table),
        {}, callerSql);
    if (!column.isEmpty())
        checkConvertedColumn(rebuilt, column, oldType, callerSql);
    runStatement(QStringLiteral("DROP TABLE ") + SqlDialect::quote(table), {}, callerSql);
    // A view or trigger that reads the table names it as before: the renamed table takes its place
    // unchanged, instead of SQLite checking them while the name is missing.
    runStatement(QStringLiteral("PRAGMA legacy_alter_table = ON"), {}, callerSql);
    try {
        runStatement(QStringLiteral("ALTER TABLE ") + SqlDialect::quote(rebuilt) + QStringLiteral(" RENAME TO ")
                + SqlDialect::quote(table),
            {}, callerSql);
    } catch (...) {
        runStatement(QStringLiteral("PRAGMA legacy_alter_table = OFF"), {}, callerSql);
        throw;
    }
    runStatement(QStringLiteral("PRAGMA legacy_alter_table = OFF"), {}, callerSql);
    for (const QString &index : std::as_const(indexes))
        runStatement(index, {}, callerSql);
    if (sequence.isValid()) {
        runStatement(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), { table }, callerSql);
        runStatement(
            QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), { table, sequence }, callerSql);
    }
}

void ConnectionPrivate::checkConvertedColumn(
    const QString &table, const QString &column, const QString &oldType, const QString &callerSql)
{
    // SQLite keeps a value its column's type cannot take as it is; PostgreSQL (and SQL Server) refuse
    // the change: so does this one.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString type;
    q.exec(QStringLiteral("PRAGMA table_info(") + SqlDialect::quote(table) + QLatin1Char(')'));
    while (q.next()) {
        if (q.value(1).toString().compare(column, Qt::CaseInsensitive) == 0)
            type = q.value(2).toString().toUpper();
    }
    QString allowed;
    if (type == oldType)
        return;
    if (type.contains(QLatin1String("INT")))
        allowed = QStringLiteral("'integer'");
    else if (type.contains(QLatin1String("NUM")) || type.contains(QLatin1String("REAL"))
        || type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("DOUB")))
        allowed = QStringLiteral("'integer', 'real'");
    if (allowed.isEmpty())
        return;
    const QString name = SqlDialect::quote(column);
    if (q.exec(QStringLiteral("SELECT ") + name + QStringLiteral(" FROM ") + SqlDialect::quote(table)
            + QStringLiteral(" WHERE typeof(") + name + QStringLiteral(") NOT IN ('null', ") + allowed
            + QStringLiteral(") LIMIT 1"))
        && q.next())
        throw DbError(DbError::TypeMismatch,
            QStringLiteral("Die Spalte \"%1\" kann nicht in den Typ \"%2\" umgewandelt werden: Der Wert \"%3\" ist "
                           "keine Zahl dieses Typs.")
                .arg(column, type.toLower(), q.value(0).toString().left(100)),
            callerSql);
}

void ConnectionPrivate::fillDatabaseCatalog()
{
    // SQLite's catalog of databases is the folder: a temporary table of this connection mirrors it.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sysdatabases (Name TEXT)"))
        || !q.exec(QStringLiteral("DELETE FROM temp.sysdatabases")))
        throw DbError(DbError::StatementFailed, errorText(q.lastError()));
    const QStringList files = QDir(folder).entryList({ QStringLiteral("*.sqlite") }, QDir::Files, QDir::Name);
    q.prepare(QStringLiteral("INSERT INTO temp.sysdatabases (Name) VALUES (?)"));
    for (const QString &file : files) {
        q.bindValue(0, file.chopped(7));
        if (!q.exec())
            throw DbError(DbError::StatementFailed, errorText(q.lastError()));
    }
}

namespace {

// Runs a statement of a script that is several of the engine's.
int executeTogether(Connection &c, ConnectionPrivate &d, const SqlDialect::Translation &t, const QString &sql,
    const QVariantList &params, bool withoutParentRule = false)
{
    // One statement of the script is several of the engine's: they succeed or fail together. Kept reads
    // of the table would hold it open while it is replaced.
    d.forgetStatements();
    c.beginTransaction();
    try {
        if (withoutParentRule)
            ParentRows::remove(d);
        if (t.kind == SqlDialect::Translation::Kind::RebuildTable && !t.uncheckedRows) {
            d.rebuildTable(t.table, t.column, t.text, sql);
        } else if (t.kind == SqlDialect::Translation::Kind::RebuildTable) {
            d.runStatement(QStringLiteral("PRAGMA ignore_check_constraints = ON"), {}, sql);
            try {
                d.rebuildTable(t.table, t.column, t.text, sql);
            } catch (...) {
                d.runStatement(QStringLiteral("PRAGMA ignore_check_constraints = OFF"), {}, sql);
                throw;
            }
            d.runStatement(QStringLiteral("PRAGMA ignore_check_constraints = OFF"), {}, sql);
        } else
            d.runStatement(t.text, params, sql);
        for (const QString &more : t.more)
            d.runStatement(more, {}, sql);
        // The parent rule comes back with the table, inside this transaction.
        c.refreshCatalog();
        ParentRows::install(d);
        c.commitTransaction();
    } catch (...) {
        c.rollbackTransaction();
        c.refreshCatalog();
        throw;
    }
    c.refreshCatalog();
    return 0;
}

// After a statement that changed the schema: the catalog is read again, the parent rule follows.
void schemaChanged(Connection &c, ConnectionPrivate &d)
{
    c.refreshCatalog();
    // Inside a transaction the parent rule follows the schema at the commit. A statement of its own has
    // committed already: should the triggers fail to follow, nothing more is written until the next start
    // puts them in.
    if (d.transactionDepth > 0) {
        d.parentRulesStale = true;
        return;
    }
    try {
        ParentRows::install(d);
    } catch (const DbError &error) {
        d.refuseWrites(ParentRows::missingRuleReason(error, d.database, d.user));
    }
}

} // namespace

// Connection

Connection::Connection() = default;
Connection::~Connection() = default;
Connection::Connection(const Connection &other) = default;
Connection &Connection::operator=(const Connection &other) = default;
Connection::Connection(Connection &&other) noexcept = default;
Connection &Connection::operator=(Connection &&other) noexcept = default;

Engine Connection::engineForServer(const QString &server)
{
    const QString s = server.trimmed();
    if (s.isEmpty())
        return Engine::None;
    if (s.compare(localServer(), Qt::CaseInsensitive) == 0 || s.contains(QLatin1Char('/'))
        || s.contains(QLatin1Char('\\')))
        return Engine::Sqlite;
    return Engine::Postgres;
}

QString Connection::sqliteFolder(const QString &server)
{
    const QString s = server.trimmed();
    if (engineForServer(s) != Engine::Sqlite)
        return QString();
    if (s.compare(localServer(), Qt::CaseInsensitive) == 0) {
#ifdef TABULO_HAVE_FOLDERS
        return PlatformFolders::userDataFolder();
#else
        return QString();
#endif
    }
    QString path = s;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(path);
}

void Connection::open(
    const QString &server, const QString &database, const QString &user, const QString &password, int timeoutSeconds)
{
    // Copies of this handle see the new connection: the shared state is reused.
    if (d)
        d->close();
    else
        d = std::make_shared<ConnectionPrivate>();
    ConnectionPrivate *p = d.get();
    p->folder.clear();
    p->engine = engineForServer(server);
    p->server = server;
    p->database = database;
    p->user = user;
    p->master = database.compare(masterDatabase(), Qt::CaseInsensitive) == 0;
    p->readOnly = false;
    p->writesRefused.clear();
    p->parentRuleReport.clear();
    if (p->engine == Engine::None)
        throw DbError(DbError::ConnectionFailed, QStringLiteral("Kein Server angegeben."));
    if (!p->master && !validDatabaseName(database))
        throw DbError(DbError::ConnectionFailed, QStringLiteral("Ungültiger Datenbankname: ") + database);

    p->connectionName = QStringLiteral("tabulo_db_%1").arg(s_connectionCounter.fetchAndAddRelaxed(1) + 1);
    bool readLog = false;
    bool sharedRead = false;
    if (p->engine == Engine::Sqlite) {
        p->folder = sqliteFolder(server);
        if (p->folder.isEmpty() || !QFileInfo(p->folder).isDir()) {
            p->connectionName.clear();
            QString message = QStringLiteral("Der Datenbankordner \"%1\" existiert nicht.").arg(server);
#ifdef TABULO_HAVE_FOLDERS
            // The per-user folder cannot be had (no HOME, say): the user is told why.
            const QString why = p->folder.isEmpty() ? PlatformFolders::lastError() : QString();
            if (!why.isEmpty())
                message
                    = QStringLiteral("Der Datenbankordner \"%1\" kann nicht verwendet werden: %2.").arg(server, why);
#endif
            throw DbError(DbError::ConnectionFailed, message);
        }
        // Only the per-user folder is the user's alone; a folder named as server may be shared on purpose.
        const bool ownFolder = isOwnFolder(server);
        if (ownFolder)
            keepPrivate(p->folder);
        QString file = QStringLiteral(":memory:");
        if (!p->master) {
            file = sqliteFile(p->folder, database);
            if (!QFileInfo(file).isFile()) {
                p->connectionName.clear();
                throw DbError(
                    DbError::ConnectionFailed, QStringLiteral("Die Datenbank \"%1\" existiert nicht.").arg(database));
            }
            if (ownFolder)
                keepDatabasePrivate(file);
        }
        // A write-protected file, or a folder where its journal cannot be made, is opened for reading:
        // the user sees the data and is told why nothing can be changed.
        p->readOnly = !p->master && (isWriteProtected(file) || isWriteProtected(p->folder));
        SqliteLibrary::configure();
        p->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), p->connectionName);
        if (p->readOnly) {
            readLog = fileSize(file + QStringLiteral("-wal")) > 0;
            // Rows committed by another program, or by one killed before they reached the file itself,
            // stand in the log beside it: read together with the programs that write it, through its log
            // and index files. Without a log to read, no file of ours is made beside a protected database:
            // an index file of this account could keep its owner from writing it later.
            sharedRead = readLog || QFileInfo::exists(file + QStringLiteral("-shm"));
            setReadOnlyFile(p->db, file, sharedRead ? ReadOnlyOpen::Shared : ReadOnlyOpen::Immutable, timeoutSeconds);
        } else {
            p->db.setDatabaseName(file);
            p->db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(1, timeoutSeconds) * 1000));
        }
    } else {
        p->db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), p->connectionName);
        QString host = server.trimmed();
        int port = -1;
        const int colon = host.lastIndexOf(QLatin1Char(':'));
        if (colon > 0 && !host.contains(QLatin1Char(']'), Qt::CaseSensitive)) {
            bool ok = false;
            port = host.mid(colon + 1).toInt(&ok);
            if (!ok)
                port = -1;
            host = host.left(colon);
        }
        p->db.setHostName(host);
        if (port > 0)
            p->db.setPort(port);
        p->db.setDatabaseName(p->master ? QStringLiteral("postgres") : database);
        p->db.setUserName(user);
        p->db.setPassword(password);
        p->db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(qMax(1, timeoutSeconds)));
    }
    p->password = password;
    p->timeoutSeconds = timeoutSeconds;
    p->lost = false;
    QString failure;
    bool connected = p->connectEngine(&failure);
    if (p->readOnly && sharedRead && !(connected && readsSchema(p->db))) {
        const QString file = sqliteFile(p->folder, database);
        if (readLog) {
            // Without the log the program would show fewer rows than there are, without a word.
            p->close();
            throw DbError(DbError::ConnectionFailed,
                QStringLiteral("Die Datenbank ist schreibgeschützt, und ihre Protokolldatei \"%1\" enthält "
                               "gespeicherte Änderungen, die noch nicht in die Datenbankdatei übernommen "
                               "sind. Ohne Schreibrecht im Ordner \"%2\" können sie nicht gelesen werden: "
                               "Die Datenbank wird nicht geöffnet, weil sonst Datensätze fehlen würden.\n"
                               "Öffnen Sie die Datenbank einmal mit Schreibrecht, damit die Änderungen "
                               "übernommen werden.")
                    .arg(QDir::toNativeSeparators(file + QStringLiteral("-wal")), QDir::toNativeSeparators(p->folder)));
        }
        // No log: the file alone holds every committed row.
        p->db.close();
        setReadOnlyFile(p->db, file, ReadOnlyOpen::Immutable, timeoutSeconds);
        connected = p->connectEngine(&failure);
    }
    if (!connected) {
        p->close();
        throw DbError(DbError::ConnectionFailed, failure);
    }
    p->open = true;
    remember(p);
    // A database made before the database kept the parent rule itself gets its triggers at its next start.
    // Without the rule nothing is written: a login without the right to change the tables, or a start that
    // could not put them in, opens it for reading only until a start puts them in.
    bool putIn = false;
    try {
        putIn = ParentRows::install(*p);
    } catch (const DbError &error) {
        p->refuseWrites(ParentRows::missingRuleReason(error, database, user));
    }
    if (putIn) {
        try {
            p->parentRuleReport = ParentRows::orphanReport(*p);
            // Another connection of this program may have been first to open the database (the database
            // component adding a table of its own); the report waits for the connection that tells the user.
            if (!p->parentRuleReport.isEmpty()) {
                const QMutexLocker lock(&s_pendingReportsMutex);
                s_pendingReports.insert(p->server + u'\n' + p->database, p->parentRuleReport);
            }
        } catch (const DbError &error) {
            qWarning("The rows below missing parents could not be counted: %s", qPrintable(error.description()));
        }
    }
}

void Connection::openMaster(const QString &server, const QString &user, const QString &password, int timeoutSeconds)
{
    open(server, masterDatabase(), user, password, timeoutSeconds);
}

void Connection::close()
{
    if (d)
        d->close();
}

bool Connection::isOpen() const
{
    return d && d->open;
}

int Connection::state() const
{
    return isOpen() ? 1 : 0;
}

Engine Connection::engine() const
{
    return d ? d->engine : Engine::None;
}

QString Connection::server() const
{
    return d ? d->server : QString();
}

QString Connection::database() const
{
    return d ? d->database : QString();
}

QString Connection::user() const
{
    return d ? d->user : QString();
}

bool Connection::isReadOnly() const
{
    return d && (d->readOnly || !d->writesRefused.isEmpty());
}

QString Connection::readOnlyReason() const
{
    return d ? d->writesRefused : QString();
}

QString Connection::parentRuleReport() const
{
    if (!d)
        return QString();
    const QMutexLocker lock(&s_pendingReportsMutex);
    const QString pending = s_pendingReports.take(d->server + u'\n' + d->database);
    return d->parentRuleReport.isEmpty() ? pending : d->parentRuleReport;
}

bool Connection::isMaster() const
{
    return d && d->master;
}

void Connection::ensureOpen(const QString &sql) const
{
    if (!isOpen())
        throw DbError(DbError::ObjectClosed, QStringLiteral("Die Verbindung ist geschlossen."), sql);
    // The first action after the server went away connects again with the stored login.
    if (d->lost)
        d->reconnect(sql);
}

int Connection::execute(const QString &sql, const QVariantList &params, Reading reading)
{
    ensureOpen(sql);
    const SqlDialect::Translation t
        = reading == Reading::Script ? ScriptReader::read(sql, d->engine, d->catalog()) : d->translation(sql);
    if (t.kind == SqlDialect::Translation::Kind::CreateDatabase
        || t.kind == SqlDialect::Translation::Kind::DropDatabase) {
        const bool create = t.kind == SqlDialect::Translation::Kind::CreateDatabase;
        if (!validDatabaseName(t.databaseName))
            throw DbError(DbError::StatementFailed, QStringLiteral("Ungültiger Datenbankname: ") + t.databaseName, sql);
        if (d->engine == Engine::Sqlite) {
            const QString file = sqliteFile(d->folder, t.databaseName);
            if (create) {
                QFile f(file);
                if (f.exists())
                    throw DbError(DbError::StatementFailed,
                        QStringLiteral("Die Datenbank \"%1\" existiert bereits.").arg(t.databaseName), sql);
                // The per-user folder's databases are the user's alone; elsewhere the folder's rules hold.
                const bool opened = isOwnFolder(d->server)
                    ? f.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly)
                    : f.open(QIODevice::WriteOnly | QIODevice::NewOnly);
                if (!opened)
                    throw DbError(DbError::StatementFailed,
                        QStringLiteral("Die Datenbankdatei \"%1\" kann nicht angelegt werden: %2")
                            .arg(file,
                                isFull(d->folder) ? QStringLiteral("Der Datenträger ist voll.") : f.errorString()),
                        sql);
            } else {
                if (!QFile::exists(file))
                    throw DbError(DbError::StatementFailed,
                        QStringLiteral("Die Datenbank \"%1\" existiert nicht.").arg(t.databaseName), sql);
                QFile::remove(file + QStringLiteral("-journal"));
                QFile::remove(file + QStringLiteral("-wal"));
                QFile::remove(file + QStringLiteral("-shm"));
                if (!QFile::remove(file))
                    throw DbError(DbError::StatementFailed,
                        QStringLiteral("Die Datenbank \"%1\" konnte nicht gelöscht werden.").arg(t.databaseName), sql);
            }
            return 0;
        }
        QSqlQuery q(d->db);
        QString text;
        if (create)
            text = QStringLiteral("CREATE DATABASE ") + SqlDialect::quote(t.databaseName);
        else
            text = QStringLiteral("DROP DATABASE ") + SqlDialect::quote(t.databaseName)
                + QStringLiteral(" WITH (FORCE)");
        d->run(q, text, {}, sql);
        return 0;
    }
    if (t.kind == SqlDialect::Translation::Kind::Nothing)
        return 0;
    // A statement that cannot be carried out as written is refused before anything is changed.
    for (const SqlDialect::Translation::Guard &guard : t.guards) {
        QSqlQuery q(d->db);
        q.setForwardOnly(true);
        d->run(q, guard.query, {}, sql);
        if (q.next())
            throw DbError(DbError::StatementFailed,
                guard.refusal.contains(QLatin1String("%1")) ? guard.refusal.arg(q.value(0).toString().left(100))
                                                            : guard.refusal,
                sql);
    }
    if (t.usesDatabaseCatalog && d->engine == Engine::Sqlite)
        d->fillDatabaseCatalog();
    const bool schema = t.changesSchema || t.kind == SqlDialect::Translation::Kind::RebuildTable;
    return retryingConflicts(d->transactionDepth == 0, [&] {
        if (t.kind == SqlDialect::Translation::Kind::RebuildTable || !t.more.isEmpty())
            return executeTogether(*this, *d, t, sql, params);
        QSqlQuery q(d->db);
        q.setForwardOnly(true);
        try {
            if (schema)
                d->run(q, t.text, params, sql);
            else
                ParentRows::runWrite(*d, q, t.text, params, sql);
        } catch (const DbError &error) {
            if (!schema)
                throw;
            refreshCatalog();
            // SQLite checks every trigger that names a table when a column goes or a table is renamed,
            // and PostgreSQL keeps a table or column its foreign keys name: the parent rule makes way
            // and comes back (a statement of its own; a failed one ends the caller's transaction).
            if ((d->engine == Engine::Sqlite && ParentRows::isRuleFailure(error.description()))
                || (d->engine == Engine::Postgres && d->transactionDepth == 0
                    && error.description().contains(QLatin1String("because other objects depend on it"))))
                return executeTogether(*this, *d, t, sql, params, true);
            throw;
        }
        const int affected = q.numRowsAffected();
        if (schema)
            schemaChanged(*this, *d);
        for (const QString &after : t.after)
            d->runStatement(after, {}, sql);
        return affected;
    });
}

void Connection::transaction(const std::function<void()> &work)
{
    ensureOpen(QStringLiteral("BEGIN TRANSACTION"));
    retryingConflicts(d->transactionDepth == 0, [&] {
        beginTransaction();
        try {
            work();
            commitTransaction();
        } catch (...) {
            rollbackTransaction();
            throw;
        }
    });
}

void Connection::lockRows(const QString &query)
{
    ensureOpen(query);
    if (d->engine != Engine::Postgres || d->transactionDepth == 0)
        return;
    QSqlQuery q(d->db);
    q.setForwardOnly(true);
    d->run(q, d->translation(query).text + QStringLiteral(" FOR UPDATE"), {}, query);
    // The rows are locked as they are read: a conflict with another user shows only then.
    while (q.next()) { }
    d->checkRead(q, query);
}

void Connection::renameDatabase(const QString &from, const QString &to)
{
    const QString statement = QStringLiteral("ALTER DATABASE ") + from + QStringLiteral(" RENAME TO ") + to;
    ensureOpen(statement);
    if (!validDatabaseName(from) || !validDatabaseName(to))
        throw DbError(DbError::StatementFailed, QStringLiteral("Ungültiger Datenbankname."), statement);
    if (d->engine == Engine::Sqlite) {
        const QString source = sqliteFile(d->folder, from);
        const QString target = sqliteFile(d->folder, to);
        // QFile::rename never replaces an existing file; on one file system it is a single step.
        QFile file(source);
        if (QFile::exists(target) || QFile::exists(source + QStringLiteral("-wal")) || !file.rename(target))
            throw DbError(DbError::StatementFailed,
                QStringLiteral("Die Datenbank \"%1\" konnte nicht als \"%2\" abgelegt werden. %3")
                    .arg(from, to, file.errorString()),
                statement);
        return;
    }
    QSqlQuery q(d->db);
    d->run(q,
        QStringLiteral("ALTER DATABASE ") + SqlDialect::quote(from) + QStringLiteral(" RENAME TO ")
            + SqlDialect::quote(to),
        {}, statement);
}

QString Connection::translate(const QString &sql) const
{
    ensureOpen(sql);
    const SqlDialect::Translation t = d->translation(sql);
    if (t.kind == SqlDialect::Translation::Kind::CreateDatabase)
        return QStringLiteral("CREATE DATABASE ") + SqlDialect::quote(t.databaseName);
    if (t.kind == SqlDialect::Translation::Kind::DropDatabase)
        return QStringLiteral("DROP DATABASE ") + SqlDialect::quote(t.databaseName);
    return t.text;
}

void Connection::beginTransaction()
{
    ensureOpen(QStringLiteral("BEGIN TRANSACTION"));
    endReadSnapshot();
    if (d->transactionDepth == 0) {
        bool ok;
        QSqlError error;
        if (d->engine == Engine::Sqlite) {
            // The transaction takes the write lock at once: a second program that writes waits for it
            // (up to the busy time-out) instead of failing when its read would have to become a write.
            // A connection that keeps no change only reads, and its writes are told why they fail.
            QSqlQuery begin(d->db);
            ok = begin.exec(d->writesRefused.isEmpty() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
            error = begin.lastError();
        } else {
            ok = d->db.transaction();
            error = d->db.lastError();
            if (!ok && !d->answers()) {
                d->reconnect(QStringLiteral("BEGIN TRANSACTION"));
                ok = d->db.transaction();
                error = d->db.lastError();
            }
        }
        if (!ok)
            throw DbError(
                errorNumber(error, DbError::StatementFailed), errorText(error), QStringLiteral("BEGIN TRANSACTION"));
    }
    ++d->transactionDepth;
}

void Connection::commitTransaction()
{
    ensureOpen(QStringLiteral("COMMIT TRANSACTION"));
    if (d->transactionDepth == 0)
        return;
    if (d->transactionDepth == 1 && d->parentRulesStale) {
        // The schema changed in this transaction: the parent rule's triggers follow it before the commit.
        try {
            refreshCatalog();
            ParentRows::install(*d);
        } catch (...) {
            rollbackTransaction();
            throw;
        }
    }
    if (--d->transactionDepth > 0)
        return;
    QSqlQuery commit(d->db);
    if (!commit.exec(QStringLiteral("COMMIT"))) {
        const QSqlError error = commit.lastError();
        QSqlQuery rollback(d->db);
        rollback.exec(QStringLiteral("ROLLBACK"));
        if (d->engine == Engine::Postgres && !d->answers()) {
            d->lost = true;
            throw DbError(DbError::ConnectionLost,
                QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.\n\n") + errorText(error),
                QStringLiteral("COMMIT TRANSACTION"));
        }
        throw engineError(error, QStringLiteral("COMMIT TRANSACTION"));
    }
}

void Connection::rollbackTransaction()
{
    if (!isOpen() || d->transactionDepth == 0)
        return;
    d->transactionDepth = 0;
    d->parentRulesStale = false;
    if (!d->lost) {
        QSqlQuery rollback(d->db);
        rollback.exec(QStringLiteral("ROLLBACK"));
    }
    // Statements of the dropped transaction may have changed the schema.
    d->catalogLoaded = false;
    d->forgetStatements();
}

bool Connection::inTransaction() const
{
    return isOpen() && d->transactionDepth > 0;
}

void Connection::beginReadSnapshot()
{
    if (!isOpen() || d->engine != Engine::Sqlite || d->transactionDepth > 0 || d->readSnapshot || d->lost)
        return;
    // Deferred: the read lock is taken by the first read and held until the end.
    QSqlQuery begin(d->db);
    d->readSnapshot = begin.exec(QStringLiteral("BEGIN DEFERRED"));
}

void Connection::endReadSnapshot()
{
    if (d)
        d->endReadSnapshot();
}

void ConnectionPrivate::endReadSnapshot()
{
    if (!readSnapshot)
        return;
    readSnapshot = false;
    if (open && db.isOpen()) {
        QSqlQuery end(db);
        end.exec(QStringLiteral("COMMIT"));
    }
}

QString Connection::tableSpelling(const QString &name) const
{
    ensureOpen(QString());
    return d->catalog().table(name);
}

QString Connection::checkedTable(const QString &name) const
{
    const QString spelling = tableSpelling(name);
    if (spelling.isEmpty())
        throw DbError(
            DbError::UnknownIdentifier, QStringLiteral("Die Tabelle \"%1\" gibt es in der Datenbank nicht.").arg(name));
    return spelling;
}

QString Connection::checkedColumn(const QString &table, const QString &column) const
{
    const QString spelling = columnSpelling(checkedTable(table), column);
    if (spelling.isEmpty())
        throw DbError(DbError::UnknownIdentifier,
            QStringLiteral("Die Spalte \"%1\" gibt es in der Tabelle \"%2\" nicht.").arg(column, table));
    return spelling;
}

QString Connection::columnSpelling(const QString &table, const QString &column) const
{
    ensureOpen(QString());
    return d->catalog().column(table, column);
}

QStringList Connection::columnNames(const QString &table) const
{
    ensureOpen(QString());
    return d->catalog().columns(table);
}

bool Connection::isIntegerColumn(const QString &table, const QString &column) const
{
    ensureOpen(QString());
    return d->catalog().isInteger(table, column);
}

QStringList Connection::tableNames() const
{
    ensureOpen(QString());
    return d->catalog().tables();
}

void Connection::refreshCatalog()
{
    if (!isOpen())
        return;
    d->catalogLoaded = false;
    d->forgetStatements();
}

QStringList Connection::databaseNames() const
{
    ensureOpen(QString());
    QStringList names;
    if (d->engine == Engine::Sqlite) {
        const QStringList files = QDir(d->folder).entryList({ QStringLiteral("*.sqlite") }, QDir::Files, QDir::Name);
        for (const QString &file : files)
            names.append(file.chopped(7));
        return names;
    }
    QSqlQuery q(d->db);
    d->run(q, QStringLiteral("SELECT datname FROM pg_database WHERE NOT datistemplate ORDER BY datname"), {},
        QStringLiteral("Select Name From sysdatabases"));
    while (q.next())
        names.append(q.value(0).toString());
    return names;
}

QSqlDatabase Connection::sqlDatabase() const
{
    return d ? d->db : QSqlDatabase();
}

} // namespace Db
