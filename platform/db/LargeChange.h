#pragma once

#include "Connection.h"

namespace Db {

/**
 * One change that touches very many rows (a customer deleted with everything it owns), for its lifetime.
 *
 * On SQLite the connection's page cache is widened meanwhile: with the small default cache the changed
 * pages of a large change no longer fit, are written to the log and read back within the same
 * transaction, and the change grows faster than the rows it touches. The cache takes memory only for
 * pages the change touches. Afterwards the connection gets its own size back, also when the change
 * failed; when the change left the program noticeably larger, the freed memory goes back to the system,
 * so one large change does not leave the program larger for the rest of its run. Nothing on PostgreSQL.
 */
class LargeChange
{
public:
    explicit LargeChange(const Connection &connection);
    ~LargeChange();
    LargeChange(const LargeChange &) = delete;
    LargeChange &operator=(const LargeChange &) = delete;

    /** The page cache of SQLite while a large change runs, in KiB. */
    static constexpr int cacheKibibytes = 256 * 1024;

private:
    QSqlDatabase m_db;
    qint64 m_previous = 0;
    qint64 m_resident = 0;
    bool m_changed = false;
};

} // namespace Db
