#pragma once

#include <QString>
#include <QStringList>

namespace Db {
class Connection;
}

/**
 * The query of a user-defined list: the distinct combinations of the list's fields among one
 * customer's rows of its table, each with its count in the column "Total", grouped by the fields and
 * ordered by the sort fields. Which rows belong to the customer depends on the table.
 *
 * A list file is plain text that anyone can edit, so its names are checked against the database
 * before any statement is built from them.
 */
class ListStatement
{
public:
    /** "[a], [b]" of "a, b": the names of a ", "-separated text in brackets. */
    static QString bracketed(const QString &names);
    /** The names of a ", "-separated text. */
    static QStringList names(const QString &text);

    /** The statement for a list of table whose rows belong to the customer customerId. */
    static QString build(const QString &fields, const QString &table, const QString &sort, qint32 customerId);

    /**
     * Checks a list's names against the database's catalog, compared as the database resolves names:
     * the table must be one of the list tables, every field and sort name a column of it, and every
     * sort name one of the printed fields (the list groups by them). Returns the German message that
     * names the first bad name, or an empty text when all are good.
     */
    static QString check(
        const Db::Connection &connection, const QString &fields, const QString &table, const QString &sort);
};
