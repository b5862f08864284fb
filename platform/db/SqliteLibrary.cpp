#include "SqliteLibrary.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <QtGlobal>

#include <sqlite3.h>

namespace Db::SqliteLibrary {

void configure()
{
    // Only possible before the library starts up; once a connection exists it answers SQLITE_MISUSE,
    // and the library runs as it is.
    static const bool configured = sqlite3_config(SQLITE_CONFIG_SMALL_MALLOC, 1) == SQLITE_OK;
    Q_UNUSED(configured);
}

sqlite3 *handle(const QSqlDatabase &db)
{
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

bool quotesNameOnly(const QSqlDatabase &db)
{
    sqlite3 *connection = handle(db);
    if (!connection)
        return false;
    int dml = 1;
    int ddl = 1;
    return sqlite3_db_config(connection, SQLITE_DBCONFIG_DQS_DML, 0, &dml) == SQLITE_OK
        && sqlite3_db_config(connection, SQLITE_DBCONFIG_DQS_DDL, 0, &ddl) == SQLITE_OK && dml == 0 && ddl == 0;
}

} // namespace Db::SqliteLibrary
