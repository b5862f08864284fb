#pragma once

#include "Connection.h"

#include <QString>

namespace Db {

class Catalog;

/**
 * Turns a statement in Tabulo's dialect into the statement one engine runs (see Connection).
 */
class SqlDialect
{
public:
    struct Translation
    {
        enum class Kind { Statement, CreateDatabase, DropDatabase };
        Kind kind = Kind::Statement;
        /** The engine's statement (Kind::Statement). */
        QString text;
        /** The database named by Create/DROP Database. */
        QString databaseName;
        /** True for CREATE, DROP and ALTER: the catalog must be read again afterwards. */
        bool changesSchema = false;
        /** True when the statement reads the catalog of databases ("sysdatabases"). */
        bool usesDatabaseCatalog = false;
    };

    static Translation translate(const QString &sql, Engine engine, const Catalog &catalog);
    /** The table after the first FROM of a SELECT (as written), when it is the only one; else empty. */
    static QString singleSourceTable(const QString &sql);
    /** An identifier quoted for either engine. */
    static QString quote(const QString &name);
};

} // namespace Db
