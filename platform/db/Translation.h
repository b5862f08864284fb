#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace Db {

/** A statement as one engine runs it: what the writing of the dialect for that engine gives. */
struct Translation
{
    /** Kind::Nothing: a setting of SQL Server that both engines hold anyway; nothing is run. */
    enum class Kind { Statement, CreateDatabase, DropDatabase, RebuildTable, Nothing };
    Kind kind = Kind::Statement;
    /** The engine's statement (Kind::Statement); for Kind::RebuildTable the new column definition. */
    QString text;
    /** Further engine statements of the same one, run after text (SQLite adds one column per statement). */
    QStringList more;
    /** Kind::RebuildTable (SQLite cannot change a column in place): the table in its real spelling, and
     *  the column whose definition text replaces its own (empty: text is added as a new column). */
    QString table;
    QString column;
    /** The database named by Create/DROP Database. */
    QString databaseName;
    /** True for CREATE, DROP and ALTER: the catalog must be read again afterwards. */
    bool changesSchema = false;
    /** True when the statement reads the catalog of databases ("sysdatabases"). */
    bool usesDatabaseCatalog = false;
    /** A query run before the statement: a row it finds refuses the statement, before anything is
     *  changed, with refusal ("%1" stands for the first value of that row). */
    struct Guard
    {
        QString query;
        QString refusal;
    };
    QList<Guard> guards;
    /** Engine statements run after the statement succeeded, outside its count of changed rows. */
    QStringList after;
    /** Kind::RebuildTable: the rows are copied without checking the table's CHECK rules (a rule added
     *  WITH NOCHECK holds for new and changed rows only). */
    bool uncheckedRows = false;
    /** Values taken out of the statement, in the order of the "?" that stand for them in text
     *  (only when the caller asked for them to be bound). */
    QVariantList values;
};

} // namespace Db
