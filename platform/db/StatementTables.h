#pragma once

#include "SqlTokens.h"

#include <QList>
#include <QSet>
#include <QString>

namespace Db {
class Catalog;
}

namespace Db::Dialect {

/**
 * The tables a statement names, by the query or subquery that names them, with their aliases: a column
 * written without its table is spelled as the tables it can belong to spell it, not as any table of the
 * database does (a script may add a table that spells "ID" where the program's tables spell "id").
 */
class StatementTables
{
public:
    /** Reads tokens (a statement, or a piece of a table script that names no table). */
    StatementTables(const QList<Token> &tokens, const Catalog &catalog);

    /** True for the token of a table's name where the statement reads or writes that table. */
    bool isTableName(int i) const { return m_tablePositions.contains(i); }
    /** The table an alias or table name before a "." stands for at token i; empty when unknown. */
    QString tableOf(int i, const QString &qualifier) const;
    /** The alias as it was spelled where the statement gave it; empty when qualifier is no alias there. */
    QString aliasSpelling(int i, const QString &qualifier) const;
    /**
     * The spelling of a column written without its table at token i: as a table of its own query
     * spells it, else one of an enclosing query's. Where two tables there spell it differently, the
     * one spelled as written is meant. Empty when no table of the statement has it.
     */
    QString column(int i, const QString &name) const;
    /**
     * A column no table of the statement has (or a statement that names none, such as a piece of a table
     * script): spelled as written where a table of the database spells it so, else as most tables do.
     */
    QString columnOfAnyTable(const QString &name) const;

private:
    struct Source
    {
        QString table; // the catalog's spelling; empty for a table the catalog does not know
        QString alias;
    };
    struct Scope
    {
        int parent;
        QList<Source> sources;
    };

    static int tableToken(const QList<Token> &tokens, int i);
    const Source *aliased(int i, const QString &qualifier) const;

    const Catalog &m_catalog;
    QList<int> m_scopeOf;
    QList<Scope> m_scopes;
    QSet<int> m_tablePositions;
};

} // namespace Db::Dialect
