#pragma once

#include "Connection.h"
#include "SqlTokens.h"

namespace Db {
class Catalog;
}

namespace Db::Dialect {

/**
 * A query or data statement (and the expressions inside a table script) for the engine: names resolved
 * against the catalog and quoted, TOP as LIMIT, text sorted in German order, Null sorted first, the
 * catalog of databases. usesDatabases is set when the statement reads "sysdatabases".
 */
QString translateGeneral(
    const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog, bool *usesDatabases);

} // namespace Db::Dialect
