/*
 * Reads the tables, columns and indexes of a SQLite or PostgreSQL database into memory and answers
 * lookups from there without regard to case. Loading drops the old content, fills the tables
 * through addColumn(), then reads the indexes and looks for the German collation. Folded names
 * serve as keys, while answers give the engine's own spelling. A table's columns lie in parallel
 * lists, so one position from byFold fits them all. Unknown names give an empty value, false or
 * nullptr; a refused read of tables, columns or indexes throws.
 */
#include "Catalog.h"

#include "DbError.h"
#include "GermanCollation.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Db {

namespace {

// German order only where the engine has the collation (an engine built without ICU has not).
bool hasGermanCollation(const QSqlDatabase &db, Engine engine)
{
    QSqlQuery collation(db);
    if (engine == Engine::Sqlite) {
        // A failed query counts as "no collation" and does not stop the loading.
        if (!collation.exec(QStringLiteral("PRAGMA collation_list")))
            return false;
        while (collation.next()) {
            // Field 0 is a running number; the name stands in field 1.
            if (collation.value(1).toString() == QLatin1String(GermanCollation::sqliteName))
                return true;
        }
        return false;
    }
    return collation.exec(QStringLiteral("SELECT 1 FROM pg_collation WHERE collname = '")
                          + QLatin1String(GermanCollation::postgresName) + QLatin1Char('\''))
        && collation.next();
}

} // namespace

void Catalog::clear()
{
    m_germanOrder = false;
    m_tables.clear();
    m_columns.clear();
    m_order.clear();
    m_indexes.clear();
}

// Creates the table's entry at its first mention; an empty column name registers the table alone.
// Otherwise each list grows by exactly one element, which keeps the positions in step.
void Catalog::addColumn(const QString &table, const QString &column, bool integer, bool text, bool notNull,
                        const QString &comment, const QString &type)
{
    const QString key = fold(table);
    auto it = m_tables.find(key);
    if (it == m_tables.end()) {
        // The values are given by position: the name and eight empty members. A member added to
        // Table has to be matched here.
        it = m_tables.insert(key, Table{table, {}, {}, {}, {}, {}, {}, {}, {}});
        m_order.append(table);
    }
    if (column.isEmpty())
        return;
    // The size before the append is the new column's position: the third column gets 2.
    it->byFold.insert(fold(column), int(it->columns.size()));
    it->columns.append(column);
    it->integer.append(integer);
    it->text.append(text);
    it->notNull.append(notNull);
    it->comments.append(comment);
    it->types.append(type.toLower());
    // One spelling is kept per folded name over all tables. If a later table writes "NAME" where
    // an earlier one had "Name", anyColumn() gives "NAME".
    m_columns.insert(fold(column), column);
}

void Catalog::load(const QSqlDatabase &db, Engine engine)
{
    // When a query below throws, what was read so far stays in place, so the catalog must be
    // loaded again before it is used.
    clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (engine == Engine::Sqlite) {
        // The underscore is escaped because LIKE takes it for any character: only names that begin
        // with "sqlite_" itself are left out.
        if (!q.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type IN ('table','view') "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")))
            throw DbError(DbError::StatementFailed, q.lastError().text());
        QStringList names;
        QStringList statements;
        while (q.next()) {
            names.append(q.value(0).toString());
            statements.append(q.value(1).toString());
        }
        for (qsizetype n = 0; n < names.size(); ++n) {
            const QString &name = names.at(n);
            // Registers the table before its columns are read, so that the statement can be stored
            // with it on the next line.
            addColumn(name, QString(), false);
            m_tables[fold(name)].sql = statements.at(n);
            QSqlQuery info(db);
            QString quoted = name;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            // table_xinfo lists computed columns too (hidden 2 and 3); 1 is a virtual table's hidden column.
            if (!info.exec(QStringLiteral("PRAGMA table_xinfo(\"") + quoted + QStringLiteral("\")")))
                throw DbError(DbError::StatementFailed, info.lastError().text());
            while (info.next()) {
                if (info.value(6).toInt() == 1)
                    continue;
                const QString type = info.value(2).toString().toUpper();
                // SQLite takes nearly any text as a type, so parts of it are matched: BIGINT is an
                // integer through INT, VARCHAR(50) a text through CHAR. Fields 3 and 5 are the NOT
                // NULL flag and the place in the primary key; either one marks the column as not
                // null.
                addColumn(name, info.value(1).toString(), type.contains(QLatin1String("INT")),
                          type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT"))
                              || type.contains(QLatin1String("CLOB")),
                          info.value(3).toInt() != 0 || info.value(5).toInt() != 0, QString(), type);
            }
        }
        loadIndexes(db, engine);
        m_germanOrder = hasGermanCollation(db, engine);
        return;
    }
    // The conditions on the columns stand in the outer join, not in WHERE, so a table without
    // columns still gives a row. Its column name is Null, arrives as an empty string and makes
    // addColumn() register just the table.
    if (!q.exec(QStringLiteral("SELECT c.relname, a.attname, t.typname, a.attnotnull, col_description(c.oid, a.attnum), "
                               "format_type(a.atttypid, a.atttypmod) "
                               "FROM pg_class c "
                               "JOIN pg_namespace n ON n.oid = c.relnamespace "
                               "LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                               "LEFT JOIN pg_type t ON t.oid = a.atttypid "
                               "WHERE c.relkind IN ('r','v','p') AND n.nspname = current_schema() "
                               "ORDER BY c.oid, a.attnum")))
        throw DbError(DbError::StatementFailed, q.lastError().text());
    while (q.next()) {
        const QString type = q.value(2).toString();
        // These are PostgreSQL's internal type names: smallint, integer and bigint are int2, int4
        // and int8, and char(n) is bpchar.
        addColumn(q.value(0).toString(), q.value(1).toString(),
                  type == QLatin1String("int4") || type == QLatin1String("int8") || type == QLatin1String("int2"),
                  type == QLatin1String("text") || type == QLatin1String("varchar") || type == QLatin1String("bpchar"),
                  q.value(3).toBool(), q.value(4).toString(), q.value(5).toString());
    }
    loadIndexes(db, engine);
    m_germanOrder = hasGermanCollation(db, engine);
}

void Catalog::loadIndexes(const QSqlDatabase &db, Engine engine)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Both queries give one row per index and column, sorted by index name. Within an index
    // SQLite's rows follow the key, PostgreSQL's the order of the columns in the table.
    const bool read = engine == Engine::Sqlite
        ? q.exec(QStringLiteral("SELECT m.name, m.tbl_name, i.name FROM sqlite_master m, pragma_index_info(m.name) i "
                                "WHERE m.type = 'index' ORDER BY m.name, i.seqno"))
        : q.exec(QStringLiteral("SELECT i.relname, t.relname, a.attname FROM pg_index x "
                                "JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid "
                                "JOIN pg_namespace n ON n.oid = t.relnamespace "
                                "LEFT JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = ANY(x.indkey) "
                                "WHERE n.nspname = current_schema() ORDER BY i.relname, a.attnum"));
    if (!read)
        throw DbError(DbError::StatementFailed, q.lastError().text());
    while (q.next()) {
        const QString name = q.value(0).toString();
        // A new name starts a new index. This works only because the sorting keeps the rows of one
        // index together.
        if (m_indexes.isEmpty() || m_indexes.last().name != name)
            m_indexes.append({name, q.value(1).toString(), {}});
        // An expression in an index has no column name; an index made only of expressions is
        // listed with no columns.
        if (!q.value(2).isNull())
            m_indexes.last().columns.append(q.value(2).toString());
    }
}

// The pointer leads into the catalog's own list and is good only until the next clear() or load().
const Catalog::Index *Catalog::index(const QString &name) const
{
    const QString folded = fold(name);
    for (const Index &i : m_indexes) {
        if (fold(i.name) == folded)
            return &i;
    }
    return nullptr;
}

QString Catalog::tableSql(const QString &table) const
{
    const Table *t = find(table);
    return t ? t->sql : QString();
}

QString Catalog::columnComment(const QString &table, const QString &column) const
{
    const Table *t = find(table);
    if (!t)
        return QString();
    // Position -1 stands for an unknown column and must be caught before the list is read.
    const int i = t->byFold.value(fold(column), -1);
    return i < 0 ? QString() : t->comments.at(i);
}

bool Catalog::isNotNull(const QString &table, const QString &column) const
{
    return flag(table, column, &Table::notNull);
}

QString Catalog::type(const QString &table, const QString &column) const
{
    const Table *t = find(table);
    if (!t)
        return QString();
    const int i = t->byFold.value(fold(column), -1);
    return i < 0 ? QString() : t->types.at(i);
}

// The pointer leads into the hash, so it must not be kept across a change of the catalog.
const Catalog::Table *Catalog::find(const QString &name) const
{
    auto it = m_tables.constFind(fold(name));
    return it == m_tables.constEnd() ? nullptr : &*it;
}

// Also serves as a test for existence: an empty result means that there is no such table.
QString Catalog::table(const QString &name) const
{
    const Table *t = find(name);
    return t ? t->name : QString();
}

QString Catalog::column(const QString &table, const QString &column) const
{
    const Table *t = find(table);
    if (!t)
        return QString();
    const int i = t->byFold.value(fold(column), -1);
    return i < 0 ? QString() : t->columns.at(i);
}

QString Catalog::anyColumn(const QString &column) const
{
    return m_columns.value(fold(column));
}

// The member pointer selects the list to read, so the three yes-or-no questions share one lookup.
// False can also mean that the table or column is unknown.
bool Catalog::flag(const QString &table, const QString &column, QList<bool> Table::*flags) const
{
    const Table *t = find(table);
    if (!t)
        return false;
    const int i = t->byFold.value(fold(column), -1);
    return i >= 0 && (t->*flags).at(i);
}

bool Catalog::isInteger(const QString &table, const QString &column) const
{
    return flag(table, column, &Table::integer);
}

bool Catalog::isText(const QString &table, const QString &column) const
{
    return flag(table, column, &Table::text);
}

QStringList Catalog::columns(const QString &table) const
{
    const Table *t = find(table);
    return t ? t->columns : QStringList();
}

} // namespace Db
