#pragma once

#include "Engine.h"
#include "SqlTokens.h"
#include "Translation.h"

namespace Db {
class Catalog;
}

namespace Db::Dialect {

/** The statements of table and update scripts that change the schema, for the engine. */
void translateCreateTable(
    const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog, Translation *result);
void translateAlterTable(
    const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog, Translation *result);
QString translateCreateIndex(const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog);
QString translateDropIndex(const QString &sql, const QList<Token> &sig, const Catalog &catalog);

/** SQLite: DROP TABLE of one table, refused while a foreign key points to it; the triggers that keep its
 *  own keys go with it. False for any other statement, and on PostgreSQL (its keys do so themselves). */
bool translateDropTable(
    const QString &sql, const QList<Token> &sig, Engine engine, const Catalog &catalog, Translation *result);

/** TRUNCATE TABLE: the rows deleted and the identity begun again. */
void translateTruncate(
    const QString &sql, const QList<Token> &sig, Engine engine, const Catalog &catalog, Translation *result);
/**
 * PostgreSQL: the statements that move a table's identity past the ids an INSERT gives explicitly, so
 * that the next new record does not collide with them (SQLite does so by itself).
 */
QStringList identityAdvance(const QList<Token> &sig, const Catalog &catalog);

} // namespace Db::Dialect
