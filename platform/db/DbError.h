#pragma once

#include <QString>

#include <exception>

namespace Db {

/**
 * A failure of the database layer: the error's number, its description and the statement that failed
 * (as the caller wrote it; empty when no statement was involved). Every operation of Connection,
 * Command and Recordset reports its failures by throwing this type.
 */
class DbError : public std::exception
{
public:
    /** Numbers of the failures the layer recognises itself; engine failures carry the engine's code. */
    enum Number : int {
        ConnectionFailed = -2147467259, // the server or the database cannot be reached
        StatementFailed = -2147217900, // the engine refused a statement
        RowChanged = -2147217864, // an optimistic update found its row changed or gone
        TypeMismatch = -2147217887, // a value does not fit its column
        NotUpdatable = -2147217911, // the record set has no single base table with an id
        BofOrEof = 3021, // no current row
        ItemNotFound = 3265, // no field of that name or position
        ObjectClosed = 3704, // the connection or record set is closed
        ConnectionLost = 3709, // the server went away; the next action connects again
        MultipleStatements = -2147217837, // a text holds more than one statement
        UnknownIdentifier = -2147217865, // a table or column the database does not have
        Conflict = 1205, // chosen to give way in a deadlock or a serialization conflict with
                         // another user's transaction; nothing of it was kept
    };

    DbError(int number, const QString &description, const QString &statement = QString());

    int number() const { return m_number; }
    QString description() const { return m_description; }
    QString statement() const { return m_statement; }
    /** True when this error (or any exception that is a DbError) tells of a lost server connection. */
    bool isConnectionLost() const { return m_number == ConnectionLost; }
    static bool isConnectionLost(const std::exception &error);

    /** The description in UTF-8, for std::exception users. */
    const char *what() const noexcept override;

private:
    int m_number;
    QString m_description;
    QString m_statement;
    QByteArray m_what;
};

} // namespace Db
