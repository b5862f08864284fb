#pragma once

#include "Engine.h"
#include "Translation.h"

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
    using Translation = Db::Translation;

    static Translation translate(const QString &sql, Engine engine, const Catalog &catalog);
    /** The table after the first FROM of a SELECT (as written), when it is the only one; else empty. */
    static QString singleSourceTable(const QString &sql);
    /**
     * The CREATE TABLE statement createSql (as SQLite keeps it) for the table newName, with the definition of
     * column replaced by definition, or with definition added when column is empty or not found.
     */
    static QString withColumnDefinition(
        const QString &createSql, const QString &newName, const QString &column, const QString &definition);
    /** An identifier quoted for either engine (see Dialect::quote()). */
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
};

} // namespace Db
