#pragma once

#include "Connection.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace Db {

class Catalog;

/**
 * Turns a statement in Tabulo's dialect into the statement one engine runs (see Connection).
 */
class SqlDialect
{
public:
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

    static Translation translate(const QString &sql, Engine engine, const Catalog &catalog);
    /** A statement of a script, read as SQL Server reads it (Reading::Script). */
    static Translation translateScript(const QString &sql, Engine engine, const Catalog &catalog);
    /** The table after the first FROM of a SELECT (as written), when it is the only one; else empty. */
    static QString singleSourceTable(const QString &sql);
    /**
     * The CREATE TABLE statement createSql (as SQLite keeps it) for the table newName, with the definition of
     * column replaced by definition, or with definition added when column is empty or not found.
     */
    static QString withColumnDefinition(
        const QString &createSql, const QString &newName, const QString &column, const QString &definition);
    /** An identifier quoted for either engine. */
    static QString quote(const QString &name);

    /**
     * The statement with its literals (numbers and quoted texts) taken out: each is replaced by one
     * placeholder character and appended to literals. Statements that differ only in their literals
     * share one shape. A number after TOP stays in the shape. Empty when the statement cannot be
     * split this way (it holds the placeholder character itself).
     */
    static QString shape(const QString &sql, QStringList *literals);

    /**
     * Translations remembered by the statement's shape, so a statement that differs from an earlier one
     * only in its values costs a look-up and the values put back. Statements that change the schema or
     * work on databases are remembered by their whole text.
     *
     * With bindValues, whole numbers compared with "=", "<" or ">" are not put back but left as "?" and
     * handed over in Translation::values: every statement of the shape then has the same text, and the
     * engine can keep it prepared. Statements with "?" of their own keep their values in the text.
     */
    class Cache
    {
    public:
        Translation translation(const QString &sql, Engine engine, const Catalog &catalog, bool bindValues = false);
        void clear()
        {
            m_shapes.clear();
            m_whole.clear();
        }

    private:
        struct Entry
        {
            Translation translation; // text empty: the pieces below hold it
            QStringList pieces; // the engine's text around each literal, one more than literals
            QList<bool> comparedValue; // per literal: the right side of a comparison, may be bound
        };
        QHash<QString, Entry> m_shapes;
        QHash<QString, Translation> m_whole;
    };

private:
    static QString readSingleSourceTable(const QString &sql);
};

} // namespace Db
