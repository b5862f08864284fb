#pragma once

#include "Connection.h"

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
    QStringList tables() const { return m_order; }
    QStringList columns(const QString &table) const;

private:
    struct Table
    {
        QString name;
        QStringList columns;
        QList<bool> integer;
        QList<bool> text;
        QHash<QString, int> byFold;
    };
    const Table *find(const QString &name) const;
    bool flag(const QString &table, const QString &column, QList<bool> Table::*flags) const;
    void addColumn(const QString &table, const QString &column, bool integer, bool text = false);

    QHash<QString, Table> m_tables;
    QHash<QString, QString> m_columns;
    QStringList m_order;
    bool m_germanOrder = false;
};

} // namespace Db
