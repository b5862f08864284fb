#include "SqliteLibrary.h"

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

} // namespace Db::SqliteLibrary
