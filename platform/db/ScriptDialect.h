#pragma once

#include "SqlDialect.h"
#include "SqlTokens.h"

namespace Db::Dialect {

/** The statements of table and update scripts that change the schema, for the engine. */
void translateCreateTable(const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog,
    SqlDialect::Translation *result);
void translateAlterTable(const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog,
    SqlDialect::Translation *result);
QString translateCreateIndex(const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog);
QString translateDropIndex(const QString &sql, const QList<Token> &sig, const Catalog &catalog);

} // namespace Db::Dialect
