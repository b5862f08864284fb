#pragma once

#include "Engine.h"
#include "SqlTokens.h"

namespace Db {
class Catalog;
}

namespace Db::Dialect {

/**
 * A query or data statement (and the expressions inside a table script) for the engine: names resolved
 * against the catalog and quoted (a column without its table as the tables the statement reads spell it),
 * TOP as LIMIT, text sorted in German order, Null sorted first, the catalog of databases, the table hint
 * WITH (FORCESEEK) as SQLite's INDEXED BY the key column's index. usesDatabases is set when the statement
 * reads "sysdatabases".
 */
QString translateGeneral(
    const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog, bool *usesDatabases);

/** The table after the first FROM of a SELECT (as written), when it is the only one; else empty. */
QString singleSourceTable(const QString &sql);

/** True for a type name of the dialect (SQL Server's), as scripts write them: nvarchar, [int], datetime. */
bool isTypeName(const QString &word);
/** The engine's type for a type of the dialect; size is its "(18, 2)" where the engine keeps it. */
QString engineType(const QString &dialectType, Engine engine, const QString &size = QString());

} // namespace Db::Dialect
