#include "DbError.h"

namespace Db {

DbError::DbError(int number, const QString &description, const QString &statement)
    : m_number(number)
    , m_description(description)
    , m_statement(statement)
    , m_what(description.toUtf8())
{
}

const char *DbError::what() const noexcept
{
    return m_what.constData();
}

} // namespace Db
