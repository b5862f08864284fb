#pragma once

#include "Engine.h"
#include "SqlTokens.h"
#include "Translation.h"

namespace Db {
class Catalog;
}

namespace Db::Dialect {

/**
 * SELECT … INTO [owner.]table FROM …: the new table made from the rows (CREATE TABLE … AS SELECT on both
 * engines). False when the statement is no SELECT … INTO.
 */
bool translateSelectInto(
    const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog, Translation *result);

/**
 * UPDATE target SET … FROM tables joined with INNER JOIN … ON … [WHERE …]: the rows of the target that the
 * joins find are changed, with the values the joins give (both engines' UPDATE … FROM). False when the
 * statement has no FROM.
 */
bool translateUpdateFrom(
    const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog, Translation *result);

} // namespace Db::Dialect
