/*
 * Walks a statement's tokens once, sorting the tables it names into a tree of query scopes and
 * noting the scope each token stands in. The lookups by position start at a token's scope and
 * climb to the enclosing queries, while columnOfAnyTable() ignores scopes and asks the whole
 * catalog. The tree is built in the constructor alone, so a position passed later must be an index
 * into that same token list. The catalog is held by reference and must outlive the object.
 */
#include "StatementTables.h"

#include "Catalog.h"

#include <QHash>

namespace Db::Dialect {

StatementTables::StatementTables(const QList<Token> &tokens, const Catalog &catalog)
    : m_catalog(catalog)
    , m_scopeOf(tokens.size(), 0)
{
    // Scope 0 is the outermost query. It exists even for an empty token list, so a lookup has a
    // scope to start from.
    m_scopes.append(Scope { -1, {} });
    int current = 0;
    QList<int> enclosing; // the scope each open parenthesis returns to
    int listScope = -1; // the scope of the column list that follows the token listOwner
    int listOwner = -1;
    for (int i = 0; i < tokens.size(); ++i) {
        // Noted before the token can change the scope: a "(" still counts to the query outside it,
        // a ")" to the one it closes.
        m_scopeOf[i] = current;
        const Token &t = tokens.at(i);
        if (isSymbol(t, '(')) {
            enclosing.append(current);
            const int next = nextSignificant(tokens, i);
            if (next >= 0 && (isWord(tokens.at(next), "SELECT") || isWord(tokens.at(next), "WITH"))) {
                m_scopes.append(Scope { current, {} });
                current = int(m_scopes.size()) - 1;
            } else if (listScope >= 0 && previousSignificant(tokens, i) == listOwner) {
                // Only the parenthesis directly behind the table's name is its column list.
                current = listScope;
            }
            listScope = -1;
            continue;
        }
        if (isSymbol(t, ')')) {
            // A piece of a script may close more than it opened; the scope then stays as it is.
            if (!enclosing.isEmpty())
                current = enclosing.takeLast();
            continue;
        }
        if (t.type != Token::Type::Word)
            continue;
        // Each query of a UNION reads its own tables.
        if ((isWord(t, "UNION") || isWord(t, "EXCEPT") || isWord(t, "INTERSECT"))) {
            // A sibling with the same parent, not a child: the second query must not see the first
            // one's tables. Nothing is added to enclosing, so the next ")" still leads out of the
            // whole UNION.
            m_scopes.append(Scope { m_scopes.at(current).parent, {} });
            current = int(m_scopes.size()) - 1;
            continue;
        }
        const int prev = previousSignificant(tokens, i);
        // In ON DELETE, ON UPDATE or FOR UPDATE the word names an action or a lock, and no table
        // follows it.
        const bool afterOn = prev >= 0 && (isWord(tokens.at(prev), "ON") || isWord(tokens.at(prev), "FOR"));
        const int next = nextSignificant(tokens, i);
        if (next < 0)
            continue;
        // A list of columns that belongs to one table alone: INSERT INTO t (…), REFERENCES t (…),
        // CREATE INDEX … ON t (…).
        const bool index = isWord(t, "ON") && prev >= 0 && previousSignificant(tokens, prev) >= 0
            && isWord(tokens.at(previousSignificant(tokens, prev)), "INDEX");
        const bool into = isWord(t, "INTO") && prev >= 0 && isWord(tokens.at(prev), "INSERT");
        const bool insertShort = isWord(t, "INSERT") && !isWord(tokens.at(next), "INTO");
        if (into || insertShort || isWord(t, "REFERENCES") || index) {
            const int table = tableToken(tokens, next);
            if (table < 0)
                continue;
            m_tablePositions.insert(table);
            const int open = nextSignificant(tokens, table);
            if (open >= 0 && isSymbol(tokens.at(open), '(')) {
                // Without a parent, a name in the list is looked up in this table alone. The table
                // is not added to the current scope either, so the SELECT of an INSERT … SELECT
                // does not take its columns from the target.
                m_scopes.append(Scope { -1, { Source { catalog.table(tokens.at(table).value), QString() } } });
                listScope = int(m_scopes.size()) - 1;
                listOwner = table;
            }
            continue;
        }
        // For DELETE FROM t the word FROM reads the table in its own turn.
        const bool deleteShort = isWord(t, "DELETE") && !afterOn && !isWord(tokens.at(next), "FROM");
        const bool single = (isWord(t, "UPDATE") && !afterOn) || deleteShort || isWord(t, "TABLE") || isWord(t, "INTO");
        const bool list = isWord(t, "FROM") || isWord(t, "JOIN") || isWord(t, "USING");
        if (!single && !list)
            continue;
        // Goes round more than once only for the comma list of a FROM. A "(" in place of a name
        // ends it; a subquery there is read when the walk reaches its tokens.
        for (int at = next; at >= 0;) {
            const int table = tableToken(tokens, at);
            if (table < 0)
                break;
            m_tablePositions.insert(table);
            Source source { catalog.table(tokens.at(table).value), QString() };
            int after = nextSignificant(tokens, table);
            const bool as = after >= 0 && isWord(tokens.at(after), "AS");
            if (as)
                after = nextSignificant(tokens, after);
            // UPDATE t AS a: the form an UPDATE … FROM is written in for the engines
            if ((!single || as) && after >= 0 && isName(tokens.at(after))
                && !(tokens.at(after).type == Token::Type::Word && isKeyword(tokens.at(after).value))) {
                // Kept as written, because aliasSpelling() gives it back; aliased() folds the case
                // when it compares.
                source.alias = tokens.at(after).value;
                after = nextSignificant(tokens, after);
            }
            m_scopes[current].sources.append(source);
            // FROM a, b: the next table of the list
            at = isWord(t, "FROM") && after >= 0 && isSymbol(tokens.at(after), ',') ? nextSignificant(tokens, after)
                                                                                    : -1;
        }
    }
}

QString StatementTables::tableOf(int i, const QString &qualifier) const
{
    // An alias hides a table of the same name. If it stands for a table the catalog does not know,
    // the answer is empty and the catalog is not asked.
    if (const Source *source = aliased(i, qualifier))
        return source->table;
    return m_catalog.table(qualifier);
}

QString StatementTables::aliasSpelling(int i, const QString &qualifier) const
{
    const Source *source = aliased(i, qualifier);
    return source ? source->alias : QString();
}

QString StatementTables::column(int i, const QString &name) const
{
    // The innermost scope that has the column decides, even if an enclosing query's table spells
    // it exactly as written.
    for (int s = i < m_scopeOf.size() ? m_scopeOf.at(i) : 0; s >= 0; s = m_scopes.at(s).parent) {
        QString first;
        for (const Source &source : m_scopes.at(s).sources) {
            if (source.table.isEmpty())
                continue;
            const QString column = m_catalog.column(source.table, name);
            if (column == name)
                return column;
            // Remembered only until the scope's other tables are checked: for "ID" in FROM Kunden,
            // Lieferant the first gives "id", but the second gives "ID" and wins.
            if (first.isEmpty())
                first = column;
        }
        if (!first.isEmpty())
            return first;
    }
    return QString();
}

QString StatementTables::columnOfAnyTable(const QString &name) const
{
    QHash<QString, int> tables;
    QString best;
    for (const QString &table : m_catalog.tables()) {
        const QString column = m_catalog.column(table, name);
        if (column.isEmpty())
            continue;
        if (column == name)
            return column;
        const int count = ++tables[column];
        // A tie keeps the spelling that led first: after "id", "ID" the best is "id", and a second
        // "ID" makes it 2 to 1 for "ID".
        if (best.isEmpty() || count > tables.value(best))
            best = column;
    }
    return best;
}

// The name of a table written at token i, [dbo].[X] and schema.X alike; -1 when none is there.
int StatementTables::tableToken(const QList<Token> &tokens, int i)
{
    // Only an unquoted keyword is turned away; a quoted name may read like one.
    if (i < 0 || !isName(tokens.at(i)) || (tokens.at(i).type == Token::Type::Word && isKeyword(tokens.at(i).value)))
        return -1;
    for (;;) {
        const int dot = nextSignificant(tokens, i);
        const int part = dot >= 0 ? nextSignificant(tokens, dot) : -1;
        if (part < 0 || !isSymbol(tokens.at(dot), '.') || !isName(tokens.at(part)))
            return i;
        // Moves to the part behind the dot, so the result is the table's own token: for [dbo].[X]
        // that of [X].
        i = part;
    }
}

const StatementTables::Source *StatementTables::aliased(int i, const QString &qualifier) const
{
    const QString folded = Catalog::fold(qualifier);
    for (int s = i < m_scopeOf.size() ? m_scopeOf.at(i) : 0; s >= 0; s = m_scopes.at(s).parent) {
        for (const Source &source : m_scopes.at(s).sources) {
            if (!source.alias.isEmpty() && Catalog::fold(source.alias) == folded)
                return &source;
        }
    }
    return nullptr;
}

} // namespace Db::Dialect
