#pragma once

#include "Connection.h"

#include <QStringList>

namespace Db {

/**
 * Statements that reach their rows through the indexes of their key columns, whatever the engine's
 * statistics say, for its lifetime (a cascade delete: one statement per table below a few parents).
 *
 * Statistics gathered by an administrator's ANALYZE see a key column that is set in a handful of rows
 * (properties of a service or of a user) as one value shared by the whole table, and the planner would
 * read the whole table for a few parents. On PostgreSQL the planner is told, for the running
 * transaction, to take an index wherever one leads to the rows instead of reading or hashing whole
 * tables; afterwards the settings are as they were. Statements of SQLite name their index themselves
 * with the table hint WITH (FORCESEEK). Create it inside a transaction; elsewhere nothing happens.
 */
class IndexSeeks
{
public:
    explicit IndexSeeks(const Connection &connection);
    ~IndexSeeks();
    IndexSeeks(const IndexSeeks &) = delete;
    IndexSeeks &operator=(const IndexSeeks &) = delete;

private:
    Connection m_connection;
    QStringList m_previous;
};

} // namespace Db
