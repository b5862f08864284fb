#pragma once

#include "Connection.h"

#include <QHash>
#include <QString>
#include <QStringList>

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
        enum class Kind { Statement, CreateDatabase, DropDatabase };
        Kind kind = Kind::Statement;
        /** The engine's statement (Kind::Statement). */
        QString text;
        /** The database named by Create/DROP Database. */
        QString databaseName;
        /** True for CREATE, DROP and ALTER: the catalog must be read again afterwards. */
        bool changesSchema = false;
        /** True when the statement reads the catalog of databases ("sysdatabases"). */
        bool usesDatabaseCatalog = false;
    };

    static Translation translate(const QString &sql, Engine engine, const Catalog &catalog);
    /** The table after the first FROM of a SELECT (as written), when it is the only one; else empty. */
    static QString singleSourceTable(const QString &sql);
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
     */
    class Cache
    {
    public:
        Translation translation(const QString &sql, Engine engine, const Catalog &catalog);
        void clear() { m_shapes.clear(); m_whole.clear(); }

    private:
        struct Entry
        {
            Translation translation; // text empty: the pieces below hold it
            QStringList pieces; // the engine's text around each literal, one more than literals
        };
        QHash<QString, Entry> m_shapes;
        QHash<QString, Translation> m_whole;
    };

private:
    static QString readSingleSourceTable(const QString &sql);
};

} // namespace Db
