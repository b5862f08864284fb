#pragma once

#include "Catalog.h"
#include "Connection.h"
#include "SqlDialect.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace Db {

/** The state that all copies of one Connection share. */
class ConnectionPrivate
{
public:
    /** What a record set learns from a read's columns; the same for every run of one kept read. */
    struct ReadColumns
    {
        QStringList fields;
        QList<bool> integer;
        QString baseTable; // empty: the rows cannot be written back
        int idColumn = -1;
    };
    struct KeptRead
    {
        std::shared_ptr<QSqlQuery> query;
        int columns = -1; // as many as its last run gave
        std::shared_ptr<const ReadColumns> described;
    };

    ~ConnectionPrivate();

    void close();
    const Catalog &catalog();
    SqlDialect::Translation translation(const QString &sql, bool bindValues = false);
    /** Runs an engine statement; throws DbError naming the caller's statement. A query prepared with
     *  text already (preparedRead) is only given the values and run. */
    void run(QSqlQuery &query, const QString &text, const QVariantList &params, const QString &callerSql);
    /**
     * A read of the engine's text, prepared once and kept for the next read of the same text (the ids
     * of the tree's and the grid's reads are bound values, so a few texts serve every row). Run it with
     * run() and call finish() once its rows are read; the query stays valid after the store is cleared.
     */
    std::shared_ptr<QSqlQuery> preparedRead(const QString &text);
    /** The columns of a kept read as a record set described them, or nullptr. */
    std::shared_ptr<const ReadColumns> keptColumns(const QString &text) const;
    void keepColumns(const QString &text, std::shared_ptr<const ReadColumns> columns);
    /** Forgets translations and prepared reads: the schema or the engine's session changed. */
    void forgetStatements();
    /** Ends the read transaction of Connection::beginReadSnapshot(), if one is open. */
    void endReadSnapshot();
    void fillDatabaseCatalog();
    /**
     * After the rows of a query are read: throws the DbError of a failure that came while they were read
     * (PostgreSQL sends a read's rows as they come, and an error after the first of them, a deadlock or a
     * lost server, shows only in the reading).
     */
    void checkRead(const QSqlQuery &query, const QString &callerSql);
    /** run() on a query of its own. */
    void runStatement(const QString &text, const QVariantList &params, const QString &callerSql);
    /** SQLite: builds the table anew with one column's definition replaced (or one column added, when
     *  column is empty), keeping its rows and indexes. Runs inside the caller's transaction. */
    void rebuildTable(const QString &table, const QString &column, const QString &definition, const QString &callerSql);
    void checkConvertedColumn(
        const QString &table, const QString &column, const QString &oldType, const QString &callerSql);
    /** Opens the engine connection with the stored login; false (and the engine's text) when it fails. */
    bool connectEngine(QString *errorText);
    /** True when a failed statement's error tells that the server's session is gone. */
    bool sessionLost(const QSqlError &error);
    /** True when the server still answers on this connection (PostgreSQL; SQLite always answers). */
    bool answers();
    /** Connects again after the server went away; throws DbError (ConnectionLost) when it cannot. */
    void reconnect(const QString &callerSql);
    /** PostgreSQL: finds the schema that holds the program's tables (schema) and puts it first in the
     *  session's search path. */
    void findSchema();
    /** PostgreSQL, a connection that keeps no change: puts the session's guard back before a statement
     *  when an earlier statement switched it off, and ends a transaction such a statement opened. Throws
     *  DbError (writesRefused) when the guard was lifted inside the program's own transaction. */
    void keepSessionReadOnly(const QString &callerSql);
    /** From now on the connection keeps no change: every write is refused with reason (German), by this
     *  layer and by the engine's session itself. */
    void refuseWrites(const QString &reason);

    QString connectionName;
    QSqlDatabase db;
    Engine engine = Engine::None;
    QString server;
    QString database;
    QString user;
    QString password;
    int timeoutSeconds = 5;
    QString folder; // SQLite only
    /** PostgreSQL: the schema that holds the program's tables; every look at the engine's catalog names it. */
    QString schema;
    bool master = false;
    /** SQLite: the file or its folder is write-protected; the database is open for reading only. */
    bool readOnly = false;
    bool open = false;
    /** The server went away: the next action connects again before it runs. */
    bool lost = false;
    int transactionDepth = 0;
    /** A read transaction of beginReadSnapshot() is open. */
    bool readSnapshot = false;
    /** The schema changed inside the open transaction: the parent rule's triggers follow at its commit. */
    bool parentRulesStale = false;
    /** Why no change is kept: the parent rule is missing and could not be put in. Empty: writes run. */
    QString writesRefused;
    /** The rows below missing parents found when this open put the parent rule in (German); empty if none. */
    QString parentRuleReport;
    bool catalogLoaded = false;
    Catalog cachedCatalog;
    SqlDialect::Cache translations;
    QHash<QString, KeptRead> preparedReads;
};

} // namespace Db
