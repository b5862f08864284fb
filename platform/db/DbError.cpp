/*
 * Keeps the description a second time as UTF-8 bytes, so that what() can return a pointer that
 * stays valid as long as the error.
 */
#include "DbError.h"

namespace Db {

DbError::DbError(int number, const QString &description, const QString &statement)
    : m_number(number)
    , m_description(description)
    , m_statement(statement)
    , m_what(description.toUtf8())
{
}

bool DbError::isConnectionLost(const std::exception &error)
{
    // The cast gives null for any other kind of exception, which counts as not lost.
    const auto *db = dynamic_cast<const DbError *>(&error);
    return db && db->isConnectionLost();
}

const char *DbError::what() const noexcept
{
    return m_what.constData();
}

} // namespace Db
