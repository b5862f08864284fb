#pragma once

#include "Catalog.h"
#include "Connection.h"
#include "SqlDialect.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace Db {

/** The state that all copies of one Connection share. */
class ConnectionPrivate
{
public:
    ~ConnectionPrivate();

    void close();
    const Catalog &catalog();
    SqlDialect::Translation translation(const QString &sql);
    /** Runs an engine statement; throws DbError naming the caller's statement. */
    void run(QSqlQuery &query, const QString &text, const QVariantList &params, const QString &callerSql);
    void fillDatabaseCatalog();

    QString connectionName;
    QSqlDatabase db;
    Engine engine = Engine::None;
    QString server;
    QString database;
    QString user;
    QString folder; // SQLite only
    bool master = false;
    bool open = false;
    int transactionDepth = 0;
    bool catalogLoaded = false;
    Catalog cachedCatalog;
    SqlDialect::Cache translations;
};

} // namespace Db
