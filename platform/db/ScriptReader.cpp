#include "ScriptReader.h"

#include "DbError.h"
#include "ScriptExpressions.h"
#include "SqlDialect.h"
#include "SqlTokens.h"

namespace Db::ScriptReader {

using namespace Dialect;

Translation read(const QString &sql, Engine engine, const Catalog &catalog)
{
    const QString read = readAsServer(sql, tokenize(sql), engine, catalog);
    if (read == sql)
        return SqlDialect::translate(sql, engine, catalog);
    try {
        return SqlDialect::translate(read, engine, catalog);
    } catch (const DbError &error) {
        throw DbError(error.number(), error.description(), sql); // told with the statement as written
    }
}

} // namespace Db::ScriptReader
