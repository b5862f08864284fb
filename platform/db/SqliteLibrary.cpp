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

} // namespace Db::SqliteLibrary
