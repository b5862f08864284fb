#pragma once

#include "DbError.h"
#include "Engine.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

namespace Db {

class ConnectionPrivate;

/**
 * How a statement is read: as the program writes it, or as SQL Server reads a statement of a script
 * (texts joined by "+" and compared without regard to case, values stored as their columns' types
 * store them), which runs only when every part of it is carried (see ScriptReader, ScriptContract).
 */
enum class Reading { Program, Script };

/**
 * One connection to Tabulo's database, with the program's own SQL dialect.
 *
 * A Connection is a handle: copies share one underlying connection (like an ADO connection object held
 * by several variables); closing it closes it for every copy, and the last copy closes it on destruction.
 * A default-constructed handle is closed ("no object yet"); assigning a new handle replaces the connection
 * a variable refers to without touching the old one's other holders.
 *
 * Servers: "(lokal)" (any case) is the per-user data folder and, like any name that holds "/" or "\",
 * an SQLite server: the database "X" is the file "X.sqlite" in that folder. Every other server name is
 * PostgreSQL as "host" or "host:port". The database "Master" (any case) is the engine's catalog of
 * databases: PostgreSQL's maintenance database "postgres", or for SQLite the folder itself.
 *
 * Statements are written in Tabulo's dialect (square brackets, names in any letter case, "TOP n",
 * "Create Database [x]", "DROP Database x", the catalog query on "sysdatabases", table scripts with
 * IDENTITY columns) and translated for the engine: identifiers are looked up without regard to case in
 * the live catalog and quoted in their real spelling; names the catalog does not know stay as written
 * (quoted when they were bracketed). Values reach the engine only as bound "?" parameters.
 */
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &other);
    Connection &operator=(const Connection &other);
    Connection(Connection &&other) noexcept;
    Connection &operator=(Connection &&other) noexcept;

    /** The server name that stands for the per-user data folder. */
    static QString localServer() { return QStringLiteral("(lokal)"); }
    /** The database name that stands for the engine's catalog of databases. */
    static QString masterDatabase() { return QStringLiteral("Master"); }
    /** The engine a server name selects. */
    static Engine engineForServer(const QString &server);
    /** The folder of an SQLite server name ("(lokal)" resolved); empty for PostgreSQL servers. */
    static QString sqliteFolder(const QString &server);

    /**
     * Opens the database on the server. Options are separate values, never spliced into one text.
     * Throws DbError (ConnectionFailed) when the server cannot be reached, the login is refused or the
     * database does not exist (SQLite: no file "<database>.sqlite" in the folder).
     * A handle that is open is closed first (for every copy).
     */
    void open(const QString &server, const QString &database, const QString &user, const QString &password,
        int timeoutSeconds = 5);
    /** open() on the engine's "Master" stand-in. */
    void openMaster(const QString &server, const QString &user, const QString &password, int timeoutSeconds = 5);
    /** Closes the connection for every copy of this handle; nothing happens when it is closed. */
    void close();
    bool isOpen() const;
    /** 1 when open, 0 when closed (the values Tabulo tests). */
    int state() const;
    /** True when two handles share one connection. */
    bool isSameAs(const Connection &other) const { return d == other.d; }

    Engine engine() const;
    QString server() const;
    QString database() const;
    QString user() const;
    bool isMaster() const;
    /** True when the database could be opened for reading only (SQLite: the file or its folder is
     *  write-protected; either engine: the parent rule is missing and could not be put in, see
     *  readOnlyReason()); every write then fails with that cause. */
    bool isReadOnly() const;
    /** The German reason why a database that could be written is open for reading only: the rule that
     *  keeps every row below an existing parent is missing, and this login or this moment could not put it
     *  in. Empty otherwise (a write-protected SQLite file says so by isReadOnly() alone). */
    QString readOnlyReason() const;
    /** The German report of rows below parents that do not exist, found when this open (or another
     *  connection of this program to the same database) put the parent rule in (rows a database kept before
     *  it, left as they are); given once, empty when there are none. */
    QString parentRuleReport() const;

    /**
     * Runs one statement that returns no rows (or whose rows are not wanted) and returns the number of
     * rows it changed (-1 when the engine does not say). "Create Database [x]" and "DROP Database x" are
     * carried out on the engine (SQLite: a new file, or the file removed). Throws DbError with the
     * statement as given.
     */
    int execute(const QString &sql, const QVariantList &params = QVariantList(), Reading reading = Reading::Program);

    /**
     * Renames a database of this connection's server; the connection must be on "Master". The new name
     * must be free: an existing database is never replaced. SQLite renames the file in one step, so a
     * database appears whole or not at all. Throws DbError.
     */
    void renameDatabase(const QString &from, const QString &to);

    /** The statement as it is sent to this connection's engine. */
    QString translate(const QString &sql) const;

    /**
     * Inside a transaction: holds the rows a query reads until the transaction ends, so that no other
     * program adds a row below them meanwhile; a save that adds one waits for the end, and finds them gone
     * after a delete (see Recordset). PostgreSQL locks them for update; SQLite's one writer holds the whole
     * database already, so nothing is done there. Throws DbError.
     */
    void lockRows(const QString &query);

    /**
     * Runs work in a transaction (joining the caller's when one is open). At the outermost level, a
     * conflict with another user's transaction (a deadlock, PostgreSQL) rolls back and runs work again, a
     * few times; then, or inside the caller's transaction, it throws DbError (Conflict) with the German
     * message. work must leave nothing but the database changed until it returns.
     */
    void transaction(const std::function<void()> &work);

    /** Transactions. Calls nest: only the outermost begin/commit reach the engine; a rollback at any
     *  depth rolls the whole transaction back and ends it. */
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    bool inTransaction() const;

    /**
     * Reads until endReadSnapshot() see the database as it was at the first of them, and on SQLite they
     * share one read lock instead of taking and dropping it per statement: for a burst of many small
     * reads with nothing written in between. Nothing happens inside a transaction, on PostgreSQL or when
     * one is open already; a transaction begun meanwhile ends it first.
     */
    void beginReadSnapshot();
    void endReadSnapshot();

    /** Real spelling of a table, matched without regard to case (Unicode); empty when unknown. */
    QString tableSpelling(const QString &name) const;
    /** Real spelling of a table; throws DbError (UnknownIdentifier) when the database has no such table.
     *  Names taken from node keys, files or the user pass this check before they reach a statement. */
    QString checkedTable(const QString &name) const;
    /** Real spelling of a column of a table; throws DbError (UnknownIdentifier) when either is unknown. */
    QString checkedColumn(const QString &table, const QString &column) const;
    /** Real spelling of a column of a table; empty when either is unknown. */
    QString columnSpelling(const QString &table, const QString &column) const;
    /** Columns of a table in their real spelling and order; empty when the table is unknown. */
    QStringList columnNames(const QString &table) const;
    /** True when the column holds integers. */
    bool isIntegerColumn(const QString &table, const QString &column) const;
    /** Tables in their real spelling. */
    QStringList tableNames() const;
    /** Reads the catalog again (done by the layer itself after every statement that changes the schema). */
    void refreshCatalog();

    /** Names of the databases on the server of this connection (PostgreSQL: pg_database; SQLite: the
     *  "*.sqlite" files of the folder, without the suffix). */
    QStringList databaseNames() const;

    /** The Qt SQL connection underneath, for code that must measure the raw engine. */
    QSqlDatabase sqlDatabase() const;

private:
    void ensureOpen(const QString &sql) const;

    std::shared_ptr<ConnectionPrivate> d;
    friend class Recordset;
};

} // namespace Db
