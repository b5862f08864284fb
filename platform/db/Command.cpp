/*
 * Holds a statement and runs it through a connection copy, because Connection::execute() is not
 * const.
 */
#include "Command.h"

namespace Db {

Command::Command(const Connection &connection, const QString &text)
    : m_connection(connection)
    , m_text(text)
{
}

int Command::execute() const
{
    Connection connection = m_connection;
    return connection.execute(m_text, m_parameters, m_reading);
}

} // namespace Db
