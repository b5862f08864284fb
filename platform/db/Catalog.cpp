#include "Catalog.h"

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
        if (!collation.exec(QStringLiteral("PRAGMA collation_list")))
            return false;
        while (collation.next()) {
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
}

void Catalog::addColumn(const QString &table, const QString &column, bool integer, bool text)
{
    const QString key = fold(table);
    auto it = m_tables.find(key);
    if (it == m_tables.end()) {
        it = m_tables.insert(key, Table{table, {}, {}, {}, {}});
        m_order.append(table);
    }
    if (column.isEmpty())
        return;
    it->byFold.insert(fold(column), int(it->columns.size()));
    it->columns.append(column);
    it->integer.append(integer);
    it->text.append(text);
    m_columns.insert(fold(column), column);
}

void Catalog::load(const QSqlDatabase &db, Engine engine)
{
    clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (engine == Engine::Sqlite) {
        if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")))
            throw DbError(DbError::StatementFailed, q.lastError().text());
        QStringList names;
        while (q.next())
            names.append(q.value(0).toString());
        for (const QString &name : std::as_const(names)) {
            addColumn(name, QString(), false);
            QSqlQuery info(db);
            QString quoted = name;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            if (!info.exec(QStringLiteral("PRAGMA table_info(\"") + quoted + QStringLiteral("\")")))
                throw DbError(DbError::StatementFailed, info.lastError().text());
            while (info.next()) {
                const QString type = info.value(2).toString().toUpper();
                addColumn(name, info.value(1).toString(), type.contains(QLatin1String("INT")),
                          type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT"))
                              || type.contains(QLatin1String("CLOB")));
            }
        }
        m_germanOrder = hasGermanCollation(db, engine);
        return;
    }
    if (!q.exec(QStringLiteral("SELECT c.relname, a.attname, t.typname FROM pg_class c "
                               "JOIN pg_namespace n ON n.oid = c.relnamespace "
                               "LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                               "LEFT JOIN pg_type t ON t.oid = a.atttypid "
                               "WHERE c.relkind IN ('r','v','p') AND n.nspname = current_schema() "
                               "ORDER BY c.oid, a.attnum")))
        throw DbError(DbError::StatementFailed, q.lastError().text());
    while (q.next()) {
        const QString type = q.value(2).toString();
        addColumn(q.value(0).toString(), q.value(1).toString(),
                  type == QLatin1String("int4") || type == QLatin1String("int8") || type == QLatin1String("int2"),
                  type == QLatin1String("text") || type == QLatin1String("varchar") || type == QLatin1String("bpchar"));
    }
    m_germanOrder = hasGermanCollation(db, engine);
}

const Catalog::Table *Catalog::find(const QString &name) const
{
    auto it = m_tables.constFind(fold(name));
    return it == m_tables.constEnd() ? nullptr : &*it;
}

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
