#pragma once

#include "Engine.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace Db {

/**
 * The tables and columns of one database as the engine stores them, looked up without regard to case
 * (Unicode case folding, so "dfü" finds "DFÜ").
 */
class Catalog
{
public:
    /** Reads the live catalog; throws DbError when the engine refuses. */
    void load(const QSqlDatabase &db, Engine engine);
    void clear();

    static QString fold(const QString &name) { return name.toCaseFolded(); }

    QString table(const QString &name) const;
    QString column(const QString &table, const QString &column) const;
    /** Spelling of a column of any table. */
    QString anyColumn(const QString &column) const;
    bool isInteger(const QString &table, const QString &column) const;
    /** True for a column of text (char, varchar, text), the columns sorted in German order. */
    bool isText(const QString &table, const QString &column) const;
    /** True when the engine knows the German collation (see GermanCollation). */
    bool sortsGerman() const { return m_germanOrder; }
    /** True for a column that can hold no Null (NOT NULL or a primary key). */
    bool isNotNull(const QString &table, const QString &column) const;
    /** The engine's type of a column in lower case ("numeric(18, 2)", "smallint"); empty when unknown. */
    QString type(const QString &table, const QString &column) const;
    QStringList tables() const { return m_order; }
    QStringList columns(const QString &table) const;

    /** An index as the engine stores it: its name, its table and the columns it covers. */
    struct Index
    {
        QString name;
        QString table;
        QStringList columns;
    };
    QList<Index> indexes() const { return m_indexes; }
    /** The index of that engine name (without regard to case); nullptr when there is none. */
    const Index *index(const QString &name) const;
    /** SQLite: the table's CREATE TABLE statement as the engine keeps it; empty elsewhere. */
    QString tableSql(const QString &table) const;
    /** PostgreSQL: the comment of a column (the name of its default's constraint); empty elsewhere. */
    QString columnComment(const QString &table, const QString &column) const;

private:
    struct Table
    {
        QString name;
        QStringList columns;
        QList<bool> integer;
        QList<bool> text;
        QList<bool> notNull;
        QStringList comments;
        QStringList types;
        QHash<QString, int> byFold;
        QString sql;
    };
    const Table *find(const QString &name) const;
    bool flag(const QString &table, const QString &column, QList<bool> Table::*flags) const;
    void addColumn(const QString &table, const QString &column, bool integer, bool text = false, bool notNull = false,
                   const QString &comment = QString(), const QString &type = QString());
    void loadIndexes(const QSqlDatabase &db, Engine engine);

    QHash<QString, Table> m_tables;
    QHash<QString, QString> m_columns;
    QStringList m_order;
    QList<Index> m_indexes;
    bool m_germanOrder = false;
};

} // namespace Db
