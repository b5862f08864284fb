#pragma once

#include "SqlTokens.h"

namespace Db {
class Catalog;
enum class Engine;
} // namespace Db

namespace Db::Dialect {

/**
 * A data statement of a script (SELECT, INSERT, UPDATE, DELETE) read as SQL Server reads it, and written
 * again in the dialect so that the engine gives it the same meaning: "+" joins texts, texts are compared
 * without regard to case and trailing blanks, ISNULL, LEFT, RIGHT, LEN, CHAR and CONVERT become the
 * engine's functions, and a value is stored as its column's type stores it (bit, decimal, whole
 * numbers). What has no such counterpart is refused (DbError) before anything is changed. Any other
 * statement, and one that needs none of this, comes back as it is.
 */
QString readAsServer(const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog);

} // namespace Db::Dialect
