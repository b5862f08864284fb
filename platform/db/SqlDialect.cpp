#include "SqlDialect.h"

#include "Catalog.h"
#include "DbError.h"
#include "GermanCollation.h"

#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

namespace Db {

namespace {

struct Token
{
    enum class Type { Space, Word, Quoted, Number, String, Comment, Symbol };
    Type type;
    int begin;
    int length;
    QString value; // identifier text without quotes for Word/Quoted
};

QList<Token> tokenize(const QString &sql)
{
    QList<Token> tokens;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        const int start = i;
        if (c.isSpace()) {
            while (i < n && sql.at(i).isSpace())
                ++i;
            tokens.append({Token::Type::Space, start, i - start, {}});
        } else if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n) {
                if (sql.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && sql.at(i + 1) == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            tokens.append({Token::Type::String, start, i - start, {}});
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            tokens.append({Token::Type::Comment, start, i - start, {}});
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            QString name;
            ++i;
            while (i < n) {
                if (sql.at(i) == close) {
                    if (i + 1 < n && sql.at(i + 1) == close) {
                        name.append(close);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name.append(sql.at(i));
                ++i;
            }
            tokens.append({Token::Type::Quoted, start, i - start, name});
        } else if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')) {
            while (i < n && (sql.at(i).isLetterOrNumber() || sql.at(i) == QLatin1Char('_')
                             || sql.at(i) == QLatin1Char('$') || sql.at(i) == QLatin1Char('@')
                             || sql.at(i) == QLatin1Char('#') || sql.at(i).category() == QChar::Mark_NonSpacing))
                ++i;
            tokens.append({Token::Type::Word, start, i - start, sql.mid(start, i - start)});
        } else if (c.isDigit()) {
            while (i < n && (sql.at(i).isDigit() || sql.at(i) == QLatin1Char('.')))
                ++i;
            tokens.append({Token::Type::Number, start, i - start, sql.mid(start, i - start)});
        } else {
            ++i;
            tokens.append({Token::Type::Symbol, start, 1, QString(c)});
        }
    }
    return tokens;
}

// Words of the dialect that are never identifiers. A word outside this list and outside the catalog is
// treated as an identifier and quoted, unless a "(" follows it (a function).
const QSet<QString> &keywords()
{
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char *w :
             {"ADD",        "ALL",       "ALTER",    "AND",       "ANY",      "AS",       "ASC",      "AUTOINCREMENT",
              "BETWEEN",    "BY",        "CASE",     "CAST",      "CHECK",    "COLLATE",  "COLUMN",   "CONSTRAINT",
              "CREATE",     "CROSS",     "DATABASE", "DEFAULT",   "DELETE",   "DESC",     "DISTINCT", "DROP",
              "ELSE",       "END",       "ESCAPE",   "EXCEPT",    "EXISTS",   "FALSE",    "FOREIGN",  "FROM",
              "FULL",       "GENERATED", "GROUP",    "HAVING",    "IDENTITY", "IF",       "IN",       "INDEX",
              "INNER",      "INSERT",    "INTERSECT", "INTO",     "IS",       "JOIN",     "KEY",      "LEFT",
              "LIKE",       "LIMIT",     "NOT",      "NULL",      "OFFSET",   "ON",       "OR",       "ORDER",
              "OUTER",      "PRIMARY",   "REFERENCES", "RETURNING", "RIGHT",  "SELECT",   "SET",      "TABLE",
              "THEN",       "TOP",       "TRUE",     "UNION",     "UNIQUE",   "UPDATE",   "USING",    "VALUES",
              "VIEW",       "WHEN",      "WHERE",    "WITH",      "INTEGER",  "INT",      "TEXT",     "VARCHAR",
              "NVARCHAR",   "CHAR",      "NCHAR",    "NTEXT",     "SMALLINT", "BIGINT",   "BIT",      "REAL",
              "FLOAT",      "DATETIME",  "TIMESTAMP", "MAX",      "BEGIN",    "COMMIT",   "ROLLBACK", "TRANSACTION",
              "ALWAYS",     "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

bool isKeyword(const QString &word)
{
    return keywords().contains(word.toUpper());
}

int nextSignificant(const QList<Token> &tokens, int i)
{
    for (++i; i < tokens.size(); ++i) {
        if (tokens.at(i).type != Token::Type::Space && tokens.at(i).type != Token::Type::Comment)
            return i;
    }
    return -1;
}

int previousSignificant(const QList<Token> &tokens, int i)
{
    for (--i; i >= 0; --i) {
        if (tokens.at(i).type != Token::Type::Space && tokens.at(i).type != Token::Type::Comment)
            return i;
    }
    return -1;
}

bool isWord(const Token &t, const char *word)
{
    return t.type == Token::Type::Word && t.value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isSymbol(const Token &t, char symbol)
{
    return t.type == Token::Type::Symbol && t.value.size() == 1 && t.value.at(0) == QLatin1Char(symbol);
}

bool isName(const Token &t)
{
    return t.type == Token::Type::Word || t.type == Token::Type::Quoted;
}

QList<Token> significant(const QList<Token> &tokens)
{
    QList<Token> out;
    for (const Token &t : tokens) {
        if (t.type != Token::Type::Space && t.type != Token::Type::Comment)
            out.append(t);
    }
    return out;
}

QString databaseCatalog(Engine engine)
{
    if (engine == Engine::Postgres)
        return QStringLiteral("(SELECT datname AS \"Name\" FROM pg_database WHERE NOT datistemplate) AS sysdatabases");
    return QStringLiteral("sysdatabases");
}

// True for the owner of a name written [dbo].[name], which SQL Server scripts always give.
bool isOwner(const QList<Token> &tokens, int i, const Catalog &catalog)
{
    const Token &t = tokens.at(i);
    if ((t.type != Token::Type::Word && t.type != Token::Type::Quoted)
        || t.value.compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0 || !catalog.table(t.value).isEmpty())
        return false;
    const int next = nextSignificant(tokens, i);
    return next >= 0 && tokens.at(next).type == Token::Type::Symbol && tokens.at(next).value == QLatin1String(".");
}

// One identifier as the engine must see it.
QString identifier(const QList<Token> &tokens, int i, Engine engine, const Catalog &catalog, bool *usesDatabases)
{
    const Token &t = tokens.at(i);
    const QString &name = t.value;
    const int prev = previousSignificant(tokens, i);
    const int owner = prev >= 0 ? previousSignificant(tokens, prev) : -1;
    const bool qualified = prev >= 0 && tokens.at(prev).type == Token::Type::Symbol && tokens.at(prev).value == QLatin1String(".")
        && !(owner >= 0 && isOwner(tokens, owner, catalog));
    if (!qualified && name.compare(QLatin1String("sysdatabases"), Qt::CaseInsensitive) == 0
        && catalog.table(name).isEmpty()) {
        *usesDatabases = true;
        return databaseCatalog(engine);
    }
    if (qualified) {
        // table.column: prefer the column of that table
        const int tableToken = previousSignificant(tokens, prev);
        if (tableToken >= 0) {
            const QString column = catalog.column(tokens.at(tableToken).value, name);
            if (!column.isEmpty())
                return SqlDialect::quote(column);
        }
    } else {
        const QString table = catalog.table(name);
        if (!table.isEmpty())
            return SqlDialect::quote(table);
    }
    const QString column = catalog.anyColumn(name);
    if (!column.isEmpty())
        return SqlDialect::quote(column);
    if (t.type == Token::Type::Quoted)
        return SqlDialect::quote(name);
    const int next = nextSignificant(tokens, i);
    if (next >= 0 && tokens.at(next).type == Token::Type::Symbol && tokens.at(next).value == QLatin1String("("))
        return name; // a function
    return SqlDialect::quote(name);
}

// The one table the top-level FROM reads (grouped or not); empty for joins and lists of tables.
QString orderSourceTable(const QString &sql, const QList<Token> &tokens)
{
    const QString single = SqlDialect::singleSourceTable(sql);
    if (!single.isEmpty())
        return single;
    int depth = 0;
    for (int i = nextSignificant(tokens, -1); i >= 0; i = nextSignificant(tokens, i)) {
        const Token &t = tokens.at(i);
        if (t.type == Token::Type::Symbol && t.value == QLatin1String("(")) {
            ++depth;
        } else if (t.type == Token::Type::Symbol && t.value == QLatin1String(")")) {
            --depth;
        } else if (depth == 0 && isWord(t, "FROM")) {
            const int table = nextSignificant(tokens, i);
            if (table < 0 || (tokens.at(table).type != Token::Type::Word && tokens.at(table).type != Token::Type::Quoted))
                return QString();
            for (int j = nextSignificant(tokens, table); j >= 0; j = nextSignificant(tokens, j)) {
                const Token &u = tokens.at(j);
                if (u.type == Token::Type::Symbol && u.value == QLatin1String("("))
                    ++depth;
                else if (u.type == Token::Type::Symbol && u.value == QLatin1String(")"))
                    --depth;
                else if (depth == 0
                         && (isWord(u, "JOIN") || isWord(u, "UNION")
                             || (u.type == Token::Type::Symbol && u.value == QLatin1String(","))))
                    return QString();
                else if (depth == 0 && (isWord(u, "GROUP") || isWord(u, "ORDER")))
                    break;
            }
            return tokens.at(table).value;
        }
    }
    return QString();
}

// True when the identifier at i is a whole term of an ORDER BY clause naming a text column: such a
// term is sorted in German order.
bool isTextOrderTerm(const QString &sql, const QList<Token> &tokens, int i, const Catalog &catalog)
{
    const int next = nextSignificant(tokens, i);
    if (next >= 0) {
        const Token &n = tokens.at(next);
        const bool ends = (n.type == Token::Type::Symbol && (n.value == QLatin1String(",") || n.value == QLatin1String(")")
                                                           || n.value == QLatin1String(";")))
            || isWord(n, "ASC") || isWord(n, "DESC") || isWord(n, "LIMIT") || isWord(n, "OFFSET");
        if (!ends)
            return false;
    }
    int prev = previousSignificant(tokens, i);
    QString table;
    if (prev >= 0 && tokens.at(prev).type == Token::Type::Symbol && tokens.at(prev).value == QLatin1String(".")) {
        const int tableToken = previousSignificant(tokens, prev);
        if (tableToken < 0)
            return false;
        table = tokens.at(tableToken).value;
        prev = previousSignificant(tokens, tableToken);
    }
    if (prev < 0 || !(isWord(tokens.at(prev), "BY")
                      || (tokens.at(prev).type == Token::Type::Symbol && tokens.at(prev).value == QLatin1String(","))))
        return false;
    // Back to the clause's start at the same depth: it must be ORDER BY.
    int depth = 0;
    for (int j = prev; j >= 0; j = previousSignificant(tokens, j)) {
        const Token &t = tokens.at(j);
        if (t.type == Token::Type::Symbol && t.value == QLatin1String(")")) {
            ++depth;
        } else if (t.type == Token::Type::Symbol && t.value == QLatin1String("(")) {
            if (depth == 0)
                return false;
            --depth;
        } else if (depth == 0 && isWord(t, "BY")) {
            const int order = previousSignificant(tokens, j);
            if (order < 0 || !isWord(tokens.at(order), "ORDER"))
                return false;
            break;
        } else if (depth == 0 && t.type == Token::Type::Word && isKeyword(t.value) && !isWord(t, "ASC")
                   && !isWord(t, "DESC")) {
            return false;
        }
    }
    if (table.isEmpty())
        table = orderSourceTable(sql, tokens);
    return !table.isEmpty() && catalog.sortsGerman() && catalog.isText(table, tokens.at(i).value);
}

// True when the statement begins with SELECT DISTINCT.
bool selectsDistinct(const QList<Token> &tokens)
{
    const int first = nextSignificant(tokens, -1);
    if (first < 0 || !isWord(tokens.at(first), "SELECT"))
        return false;
    const int second = nextSignificant(tokens, first);
    return second >= 0 && isWord(tokens.at(second), "DISTINCT");
}

// The plain column terms of a SELECT DISTINCT's own select list, by column name (folded): PostgreSQL
// sorts such a statement only by what it selects, so a column sorted in German order is selected in
// German order too (the collation keeps every distinct text apart, so the rows stay the same).
QHash<QString, int> distinctSelectTerms(const QList<Token> &tokens)
{
    QHash<QString, int> terms;
    int i = nextSignificant(tokens, nextSignificant(tokens, -1)); // DISTINCT
    int depth = 0;
    for (i = nextSignificant(tokens, i); i >= 0; i = nextSignificant(tokens, i)) {
        const Token &t = tokens.at(i);
        if (t.type == Token::Type::Symbol && t.value == QLatin1String("("))
            ++depth;
        else if (t.type == Token::Type::Symbol && t.value == QLatin1String(")"))
            --depth;
        if (depth > 0 || (t.type != Token::Type::Word && t.type != Token::Type::Quoted))
            continue;
        if (t.type == Token::Type::Word && isWord(t, "FROM"))
            break;
        if (t.type == Token::Type::Word && isKeyword(t.value))
            continue;
        const int next = nextSignificant(tokens, i);
        const bool endsTerm = next >= 0
            && ((tokens.at(next).type == Token::Type::Symbol && tokens.at(next).value == QLatin1String(","))
                || isWord(tokens.at(next), "FROM"));
        int prev = previousSignificant(tokens, i);
        if (prev >= 0 && tokens.at(prev).type == Token::Type::Symbol && tokens.at(prev).value == QLatin1String("."))
            prev = previousSignificant(tokens, previousSignificant(tokens, prev));
        const bool startsTerm = prev >= 0
            && ((tokens.at(prev).type == Token::Type::Symbol && tokens.at(prev).value == QLatin1String(","))
                || isWord(tokens.at(prev), "DISTINCT"));
        if (endsTerm && startsTerm)
            terms.insert(Catalog::fold(t.value), i);
    }
    return terms;
}

/**
 * PostgreSQL sorts Null after every value, SQL Server (and SQLite) before: each ORDER BY term that can
 * be Null gets NULLS FIRST (NULLS LAST when descending). Gives, per token, the words to add after it.
 */
QHash<int, QString> nullOrder(const QString &sql, const QList<Token> &tokens, const Catalog &catalog)
{
    QHash<int, QString> after;
    for (int i = 0; i < tokens.size(); ++i) {
        if (!isWord(tokens.at(i), "ORDER"))
            continue;
        const int by = nextSignificant(tokens, i);
        if (by < 0 || !isWord(tokens.at(by), "BY"))
            continue;
        QList<int> term; // significant tokens of the current term
        const auto finish = [&] {
            if (term.isEmpty())
                return;
            QList<int> body = term;
            const bool descending = isWord(tokens.at(body.last()), "DESC");
            if (descending || isWord(tokens.at(body.last()), "ASC"))
                body.removeLast();
            bool named = false;
            for (int j : std::as_const(term))
                named = named || isWord(tokens.at(j), "NULLS");
            // a column that holds no Null keeps its plain order (and its index)
            bool notNull = false;
            if (body.size() == 1 && (tokens.at(body.first()).type == Token::Type::Word
                                     || tokens.at(body.first()).type == Token::Type::Quoted)) {
                const QString table = orderSourceTable(sql, tokens);
                notNull = !table.isEmpty() && catalog.isNotNull(table, tokens.at(body.first()).value);
            } else if (body.size() == 3 && isName(tokens.at(body.first())) && isSymbol(tokens.at(body.at(1)), '.')) {
                notNull = catalog.isNotNull(tokens.at(body.first()).value, tokens.at(body.last()).value);
            }
            if (!named && !notNull)
                after.insert(term.last(), descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST"));
            term.clear();
        };
        int depth = 0;
        int j = nextSignificant(tokens, by);
        for (; j >= 0; j = nextSignificant(tokens, j)) {
            const Token &t = tokens.at(j);
            if (isSymbol(t, '(')) {
                ++depth;
            } else if (isSymbol(t, ')')) {
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0
                       && (isSymbol(t, ';') || isWord(t, "LIMIT") || isWord(t, "OFFSET") || isWord(t, "FETCH")
                           || isWord(t, "FOR") || isWord(t, "UNION") || isWord(t, "EXCEPT") || isWord(t, "INTERSECT"))) {
                break;
            } else if (depth == 0 && isSymbol(t, ',')) {
                finish();
                continue;
            }
            term.append(j);
        }
        finish();
        i = by;
    }
    return after;
}

QString translateGeneral(const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog,
                         bool *usesDatabases)
{
    QString out;
    out.reserve(sql.size() + 32);
    QString limit;
    // Text sorted in German order. SELECT DISTINCT on PostgreSQL sorts only by selected expressions:
    // an ORDER BY term is collated there when the select list names the same column as a term of its
    // own, which is then collated alike; any other term keeps the server's order.
    QSet<int> collated;
    const bool distinctOnServer = engine == Engine::Postgres && selectsDistinct(tokens);
    const QHash<QString, int> selectTerms = distinctOnServer ? distinctSelectTerms(tokens) : QHash<QString, int>();
    const QHash<int, QString> nulls = engine == Engine::Postgres ? nullOrder(sql, tokens, catalog) : QHash<int, QString>();
    for (int i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens.at(i);
        if ((t.type != Token::Type::Word && t.type != Token::Type::Quoted) || (t.type == Token::Type::Word && isKeyword(t.value)))
            continue;
        if (!isTextOrderTerm(sql, tokens, i, catalog))
            continue;
        if (!distinctOnServer) {
            collated.insert(i);
        } else if (const auto term = selectTerms.constFind(Catalog::fold(t.value)); term != selectTerms.constEnd()) {
            collated.insert(i);
            collated.insert(*term);
        }
    }
    for (int i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens.at(i);
        if (t.type == Token::Type::Word && isKeyword(t.value)) {
            if (isWord(t, "TOP")) {
                const int prev = previousSignificant(tokens, i);
                const int next = nextSignificant(tokens, i);
                if (prev >= 0 && (isWord(tokens.at(prev), "SELECT") || isWord(tokens.at(prev), "DISTINCT"))
                    && next >= 0 && tokens.at(next).type == Token::Type::Number) {
                    limit = tokens.at(next).value;
                    i = next;
                    continue;
                }
            }
            out += sql.mid(t.begin, t.length);
        } else if (t.type == Token::Type::Word && t.value.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0
                   && i + 1 < tokens.size() && tokens.at(i + 1).type == Token::Type::String) {
            continue; // N'text': every text is Unicode already
        } else if (t.type == Token::Type::Space && t.length == 0) {
            out += QLatin1Char(' ');
        } else if (isOwner(tokens, i, catalog)) {
            i = nextSignificant(tokens, i); // [dbo].[Table]: both engines name the table alone
        } else if (t.type == Token::Type::Word || t.type == Token::Type::Quoted) {
            out += identifier(tokens, i, engine, catalog, usesDatabases);
            if (collated.contains(i))
                out += GermanCollation::collateClause(engine);
        } else {
            out += sql.mid(t.begin, t.length);
        }
        if (const auto n = nulls.constFind(i); n != nulls.constEnd())
            out += *n;
    }
    if (!limit.isEmpty()) {
        while (!out.isEmpty() && (out.back().isSpace() || out.back() == QLatin1Char(';')))
            out.chop(1);
        out += QStringLiteral(" LIMIT ") + limit;
    }
    return out;
}

// The type names of the dialect (SQL Server's); Management Studio writes them bracketed: [nvarchar](50).
bool isTypeName(const QString &word)
{
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char *w : {"INT", "INTEGER", "SMALLINT", "TINYINT", "BIGINT", "BIT", "DECIMAL", "NUMERIC", "MONEY",
                              "SMALLMONEY", "FLOAT", "REAL", "DATETIME", "DATETIME2", "SMALLDATETIME", "DATE", "TIME",
                              "CHAR", "VARCHAR", "NCHAR", "NVARCHAR", "TEXT", "NTEXT", "UNIQUEIDENTIFIER", "VARBINARY",
                              "BINARY", "IMAGE", "XML", "SYSNAME"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return names.contains(word.toUpper());
}

// The engine's type for a type of the dialect; size is its "(18, 2)" where the engine keeps it.
QString engineType(const QString &dialectType, Engine engine, const QString &size = QString())
{
    const QString type = dialectType.toUpper();
    const bool server = engine == Engine::Postgres;
    if (type == QLatin1String("INT") || type == QLatin1String("INTEGER") || type == QLatin1String("SMALLINT")
        || type == QLatin1String("TINYINT") || type == QLatin1String("BIT"))
        return QStringLiteral("integer");
    if (type == QLatin1String("BIGINT"))
        return QStringLiteral("bigint");
    if (type == QLatin1String("DATETIME") || type == QLatin1String("DATETIME2") || type == QLatin1String("SMALLDATETIME")
        || type == QLatin1String("DATE"))
        return server ? QStringLiteral("timestamp") : QStringLiteral("text");
    if (type == QLatin1String("FLOAT") || type == QLatin1String("REAL"))
        return server ? QStringLiteral("double precision") : QStringLiteral("real");
    if (type == QLatin1String("DECIMAL") || type == QLatin1String("NUMERIC"))
        return server ? QStringLiteral("numeric") + size : QStringLiteral("numeric");
    if (type == QLatin1String("MONEY") || type == QLatin1String("SMALLMONEY"))
        return server ? QStringLiteral("numeric(19, 4)") : QStringLiteral("numeric");
    if (type == QLatin1String("VARBINARY") || type == QLatin1String("BINARY") || type == QLatin1String("IMAGE"))
        return server ? QStringLiteral("bytea") : QStringLiteral("blob");
    return QStringLiteral("text"); // every character type and uniqueidentifier: unlimited text on both engines
}

// The tokens of list from the significant token `from` on (spaces kept), for translateGeneral().
QList<Token> tokensFrom(const QList<Token> &list, const Token &from)
{
    QList<Token> out;
    for (const Token &t : list) {
        if (t.begin >= from.begin)
            out.append(t);
    }
    return out;
}

// Splits tokens (from `from` on) at the commas outside parentheses, up to a closing ")" of the outer level.
QList<QList<Token>> splitAtCommas(const QList<Token> &tokens, int from, int *end = nullptr)
{
    QList<QList<Token>> parts;
    QList<Token> current;
    int depth = 0;
    int i = from;
    for (; i < tokens.size(); ++i) {
        const Token &t = tokens.at(i);
        if (t.type == Token::Type::Symbol && t.value == QLatin1String("(")) {
            ++depth;
        } else if (t.type == Token::Type::Symbol && t.value == QLatin1String(")")) {
            if (depth == 0)
                break;
            --depth;
        } else if (depth == 0 && t.type == Token::Type::Symbol && t.value == QLatin1String(",")) {
            parts.append(current);
            current.clear();
            continue;
        }
        current.append(t);
    }
    parts.append(current);
    if (end)
        *end = i;
    return parts;
}

// The position in tokens of a significant token.
int positionOf(const QList<Token> &tokens, const Token &t)
{
    for (int i = 0; i < tokens.size(); ++i) {
        if (tokens.at(i).begin == t.begin)
            return i;
    }
    return int(tokens.size());
}

// Stands between two tokens that were apart: a blank (see translateGeneral()).
const Token blank{Token::Type::Space, 0, 0, {}};

// The position of the ")" that closes the "(" at open (tokens with spaces); tokens.size() when none.
int closingParenthesis(const QList<Token> &tokens, int open)
{
    int depth = 0;
    for (int i = open; i < tokens.size(); ++i) {
        if (isSymbol(tokens.at(i), '('))
            ++depth;
        else if (isSymbol(tokens.at(i), ')') && --depth == 0)
            return i;
    }
    return int(tokens.size());
}

// A value a default can name as it is: a text, a number or Null. SQLite adds a column only with such
// a default, and never with one in parentheses.
bool isConstant(const QList<Token> &sig)
{
    if (sig.size() == 1)
        return sig.at(0).type == Token::Type::String || sig.at(0).type == Token::Type::Number || isWord(sig.at(0), "NULL");
    if (sig.size() == 2)
        return (isWord(sig.at(0), "N") && sig.at(1).type == Token::Type::String)
            || ((isSymbol(sig.at(0), '-') || isSymbol(sig.at(0), '+')) && sig.at(1).type == Token::Type::Number);
    return false;
}

/**
 * A column's or table's definition without what only SQL Server knows: how it is stored (CLUSTERED,
 * WITH (PAD_INDEX = OFF ...), ON [PRIMARY], TEXTIMAGE_ON), its collation (the database sorts text
 * its own way), and the parentheses Management Studio writes around a default's value: DEFAULT
 * ((0)), DEFAULT (N'leer'). With withoutOrder, ASC and DESC go too (a key's columns). The name of a
 * default's constraint goes to defaultName.
 */
QList<Token> withoutServerClauses(const QList<Token> &tokens, bool withoutOrder, QString *defaultName = nullptr)
{
    QList<Token> out;
    for (int i = 0; i < int(tokens.size()); ++i) {
        const Token &t = tokens.at(i);
        if (isWord(t, "CLUSTERED") || isWord(t, "NONCLUSTERED") || (withoutOrder && (isWord(t, "ASC") || isWord(t, "DESC"))))
            continue;
        const int next = nextSignificant(tokens, i);
        if (isWord(t, "COLLATE") || isWord(t, "TEXTIMAGE_ON") || isWord(t, "FILESTREAM_ON")
            || (isWord(t, "ON") && next >= 0 && isName(tokens.at(next)) && !isWord(tokens.at(next), "DELETE")
                && !isWord(tokens.at(next), "UPDATE"))) {
            if (next >= 0)
                i = next;
            continue;
        }
        if (isWord(t, "WITH") && next >= 0 && isSymbol(tokens.at(next), '(')) {
            i = closingParenthesis(tokens, next);
            continue;
        }
        if (isWord(t, "CONSTRAINT") && defaultName && next >= 0) {
            const int after = nextSignificant(tokens, next);
            if (after >= 0 && isWord(tokens.at(after), "DEFAULT"))
                *defaultName = tokens.at(next).value;
        }
        out.append(t);
        if (isWord(t, "DEFAULT") && next >= 0 && isSymbol(tokens.at(next), '(')) {
            // DEFAULT ((0)): the value without its parentheses, where it is one
            int open = next;
            int close = closingParenthesis(tokens, open);
            const int outerClose = close;
            while (close < tokens.size()) {
                const QList<Token> inner = significant(tokens.mid(open + 1, close - open - 1));
                if (isConstant(inner)) {
                    out.append(blank);
                    out += inner;
                    i = outerClose;
                    break;
                }
                if (inner.size() < 2 || !isSymbol(inner.first(), '('))
                    break;
                const int innerOpen = positionOf(tokens, inner.first());
                const int innerClose = closingParenthesis(tokens, innerOpen);
                if (innerClose != positionOf(tokens, inner.last()))
                    break;
                open = innerOpen;
                close = innerClose;
            }
        }
    }
    return out;
}

// The constraints after a column's type (NULL, NOT NULL, DEFAULT ..., CONSTRAINT name ...) for the engine.
QString columnConstraints(const QString &sql, const QList<Token> &tail, Engine engine, const Catalog &catalog,
                          QString *defaultName)
{
    bool unused = false;
    QString out = translateGeneral(sql, withoutServerClauses(tail, false, defaultName), engine, catalog, &unused).trimmed();
    // The server's clock as a default value.
    static const QRegularExpression now(QStringLiteral("\\bgetdate\\s*\\(\\s*\\)"),
                                        QRegularExpression::CaseInsensitiveOption);
    out.replace(now, QStringLiteral("CURRENT_TIMESTAMP"));
    return out;
}

// A column's type as written (sig from `at`): its engine type, and `at` moved past it and its length.
QString columnType(const QList<Token> &sig, int *at, Engine engine)
{
    int i = *at;
    if (i >= sig.size())
        return QString();
    const Token &t = sig.at(i);
    if (t.type == Token::Type::Quoted ? !isTypeName(t.value)
                                      : (t.type != Token::Type::Word || isWord(t, "NULL") || isWord(t, "NOT")
                                         || isWord(t, "DEFAULT") || isWord(t, "CONSTRAINT") || isWord(t, "COLLATE")
                                         || isWord(t, "IDENTITY")))
        return QString();
    ++i;
    // a length such as (50) or (max), or a precision such as (18, 2)
    QStringList size;
    if (i < sig.size() && isSymbol(sig.at(i), '(')) {
        for (++i; i < sig.size() && !isSymbol(sig.at(i), ')'); ++i) {
            if (sig.at(i).type == Token::Type::Number)
                size.append(sig.at(i).value);
        }
        ++i;
    }
    *at = i;
    return engineType(t.value, engine, size.isEmpty() ? QString() : QLatin1Char('(') + size.join(QStringLiteral(", ")) + QLatin1Char(')'));
}

bool isIdentity(const QList<Token> &sig)
{
    for (const Token &t : sig) {
        if (isWord(t, "IDENTITY"))
            return true;
    }
    return false;
}

QString identityColumn(const QString &name, Engine engine)
{
    if (engine == Engine::Sqlite)
        return SqlDialect::quote(name) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    return SqlDialect::quote(name) + QStringLiteral(" integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
}

bool isTableConstraint(const Token &first)
{
    return isWord(first, "CONSTRAINT") || isWord(first, "PRIMARY") || isWord(first, "FOREIGN") || isWord(first, "UNIQUE")
        || isWord(first, "CHECK");
}

// One column definition of a table or update script: name, type, then constraints. The name of the
// column's default constraint goes to defaultName.
QString columnDefinition(const QString &sql, const QList<Token> &def, Engine engine, const Catalog &catalog,
                         QString *defaultName = nullptr)
{
    const QList<Token> sig = significant(def);
    if (sig.isEmpty())
        return QString();
    const Token &first = sig.first();
    if (isTableConstraint(first)) {
        bool unused = false;
        return translateGeneral(sql, withoutServerClauses(def, true), engine, catalog, &unused).trimmed();
    }
    if (isIdentity(sig))
        return identityColumn(first.value, engine);
    QString out = SqlDialect::quote(first.value);
    int i = 1;
    const QString type = columnType(sig, &i, engine);
    if (!type.isEmpty())
        out += QLatin1Char(' ') + type;
    if (i < sig.size()) {
        const QString constraints = columnConstraints(sql, tokensFrom(def, sig.at(i)), engine, catalog, defaultName);
        if (!constraints.isEmpty())
            out += QLatin1Char(' ') + constraints;
    }
    return out;
}

// The definitions of a CREATE TABLE statement, tokens of createSql.
QList<QList<Token>> tableDefinitions(const QList<Token> &tokens)
{
    int open = 0;
    while (open < tokens.size() && !isSymbol(tokens.at(open), '('))
        ++open;
    return splitAtCommas(tokens, open + 1);
}

// The text of tokens as createSql holds them, blanks between them kept.
QString textOf(const QString &createSql, const QList<Token> &tokens)
{
    QString out;
    for (const Token &t : tokens)
        out += t.length == 0 && t.type == Token::Type::Space ? QStringLiteral(" ") : createSql.mid(t.begin, t.length);
    return out.trimmed();
}

// A column's definition (SQLite keeps its tables as CREATE TABLE text) without its default, named
// or not; the default's constraint name, when it has one, goes to name, and the default's own text
// (with its constraint name) to clause.
QString withoutDefault(const QString &createSql, const QList<Token> &def, QString *name = nullptr,
                       QString *clause = nullptr)
{
    QList<Token> kept;
    for (int i = 0; i < int(def.size()); ++i) {
        const Token &t = def.at(i);
        int at = i;
        if (isWord(t, "CONSTRAINT")) {
            const int constraintName = nextSignificant(def, i);
            const int next = constraintName < 0 ? -1 : nextSignificant(def, constraintName);
            if (next < 0 || !isWord(def.at(next), "DEFAULT")) {
                kept.append(t);
                continue;
            }
            if (name)
                *name = def.at(constraintName).value;
            at = next;
        } else if (!isWord(t, "DEFAULT")) {
            kept.append(t);
            continue;
        }
        // DEFAULT and its value: a parenthesised expression, a signed number or one token
        int value = nextSignificant(def, at);
        if (value >= 0 && isSymbol(def.at(value), '(')) {
            value = closingParenthesis(def, value);
        } else if (value >= 0 && (isSymbol(def.at(value), '-') || isSymbol(def.at(value), '+'))) {
            value = nextSignificant(def, value);
        }
        const int end = value < 0 || value >= def.size() ? int(def.size()) - 1 : value;
        if (clause)
            *clause = createSql.mid(t.begin, def.at(end).begin + def.at(end).length - t.begin);
        i = value < 0 ? int(def.size()) : value;
    }
    return textOf(createSql, kept);
}

// SQLite: the definition of column in the table's CREATE TABLE text, as tokens of that text.
QList<Token> storedDefinition(const QString &createSql, const QString &column)
{
    for (const QList<Token> &def : tableDefinitions(tokenize(createSql))) {
        const QList<Token> sig = significant(def);
        if (!sig.isEmpty() && isName(sig.first()) && !isTableConstraint(sig.first())
            && Catalog::fold(sig.first().value) == Catalog::fold(column))
            return def;
    }
    return {};
}

// The column of table whose default the constraint name gives (its name kept by the engine: SQLite in
// the table's text, PostgreSQL as the column's comment); empty when none.
QString defaultConstraintColumn(const Catalog &catalog, Engine engine, const QString &table, const QString &name)
{
    for (const QString &column : catalog.columns(table)) {
        if (engine == Engine::Postgres) {
            if (Catalog::fold(catalog.columnComment(table, column)) == Catalog::fold(name))
                return column;
            continue;
        }
        const QString createSql = catalog.tableSql(table);
        QString found;
        withoutDefault(createSql, storedDefinition(createSql, column), &found);
        if (!found.isEmpty() && Catalog::fold(found) == Catalog::fold(name))
            return column;
    }
    return QString();
}

// PostgreSQL keeps no name for a default: the column's comment holds it, so DROP CONSTRAINT finds it.
QString rememberDefaultName(const QString &table, const QString &column, const QString &name)
{
    QString text = name;
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("COMMENT ON COLUMN ") + SqlDialect::quote(table) + QLatin1Char('.') + SqlDialect::quote(column)
        + QStringLiteral(" IS ") + (name.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + text + QLatin1Char('\''));
}

// A form of SQL Server that neither engine can carry out: refused with the form's name.
[[noreturn]] void refuse(const QString &form, const QString &sql)
{
    throw DbError(DbError::StatementFailed,
                  QStringLiteral("Die Anweisung verwendet \"%1\" von SQL Server; das kann diese Datenbank nicht "
                                 "ausführen.")
                      .arg(form),
                  sql);
}

// The name an index is written with, from the engine's name: an index whose name another table's
// index had already is kept as "table.name".
QString writtenIndexName(const Catalog::Index &index)
{
    const QString prefix = index.table + QLatin1Char('.');
    return index.name.startsWith(prefix) ? index.name.mid(prefix.size()) : index.name;
}

// The engine's name of the index written name on table (either engine names an index once per database,
// SQL Server once per table); empty when the table has no such index.
QString engineIndexName(const Catalog &catalog, const QString &table, const QString &name)
{
    if (const Catalog::Index *own = catalog.index(table + QLatin1Char('.') + name);
        own && Catalog::fold(own->table) == Catalog::fold(table))
        return own->name;
    if (const Catalog::Index *plain = catalog.index(name); plain && Catalog::fold(plain->table) == Catalog::fold(table))
        return plain->name;
    return QString();
}

/**
 * ALTER TABLE of an update script: ADD (with or without COLUMN, several columns at once), ALTER COLUMN
 * and DROP COLUMN with the column types of the table script, a default added and dropped as a named
 * constraint, other constraints on PostgreSQL. SQLite adds and drops one column per statement and
 * cannot change a column or add an identity column or one with a computed default in place: the
 * table is rebuilt.
 */
void translateAlterTable(const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog,
                         SqlDialect::Translation *result)
{
    const QList<Token> sig = significant(tokens);
    bool unused = false;
    int k = 2;
    if (k >= sig.size() || !isName(sig.at(k))) {
        result->text = translateGeneral(sql, tokens, engine, catalog, &unused);
        return;
    }
    // [dbo].[Table]: the owner is left out
    if (k + 2 < sig.size() && isSymbol(sig.at(k + 1), '.'))
        k += 2;
    const QString written = sig.at(k).value;
    const QString known = catalog.table(written);
    const QString table = known.isEmpty() ? written : known;
    const QString head = QStringLiteral("ALTER TABLE ") + SqlDialect::quote(table);
    ++k;
    // WITH CHECK / WITH NOCHECK before ADD CONSTRAINT: existing rows are checked on both engines
    if (k + 1 < sig.size() && isWord(sig.at(k), "WITH") && (isWord(sig.at(k + 1), "CHECK") || isWord(sig.at(k + 1), "NOCHECK")))
        k += 2;
    const auto general = [&] { result->text = translateGeneral(sql, tokens, engine, catalog, &unused); };
    if (k >= sig.size()) {
        general();
        return;
    }
    const auto columnName = [&](const QString &name) {
        const QString spelling = catalog.column(table, name);
        return spelling.isEmpty() ? name : spelling;
    };
    const auto rebuild = [&](const QString &column, const QString &definition) {
        result->kind = SqlDialect::Translation::Kind::RebuildTable;
        result->table = table;
        result->column = column;
        result->text = definition;
    };

    if (isWord(sig.at(k), "ADD") && k + 1 < sig.size() && isWord(sig.at(k + 1), "CONSTRAINT")) {
        const QString name = k + 2 < sig.size() ? sig.at(k + 2).value : QString();
        if (k + 3 < sig.size() && isWord(sig.at(k + 3), "DEFAULT")) {
            // ADD CONSTRAINT [DF_x] DEFAULT (value) FOR [column]
            int forAt = k + 4;
            int depth = 0;
            for (; forAt < sig.size(); ++forAt) {
                if (isSymbol(sig.at(forAt), '('))
                    ++depth;
                else if (isSymbol(sig.at(forAt), ')'))
                    --depth;
                else if (depth == 0 && isWord(sig.at(forAt), "FOR"))
                    break;
            }
            if (forAt + 1 >= sig.size())
                refuse(QStringLiteral("ADD CONSTRAINT … DEFAULT ohne FOR"), sql);
            const QString column = columnName(sig.at(forAt + 1).value);
            QList<Token> value;
            for (int p = positionOf(tokens, sig.at(k + 3)); p < positionOf(tokens, sig.at(forAt)); ++p)
                value.append(tokens.at(p));
            const QString clause = columnConstraints(sql, value, engine, catalog, nullptr); // "DEFAULT value"
            if (engine == Engine::Postgres) {
                result->text = head + QStringLiteral(" ALTER COLUMN ") + SqlDialect::quote(column) + QStringLiteral(" SET ")
                    + clause;
                result->more.append(rememberDefaultName(table, column, name));
                return;
            }
            const QString createSql = catalog.tableSql(table);
            const QList<Token> def = storedDefinition(createSql, column);
            if (def.isEmpty())
                throw DbError(DbError::UnknownIdentifier,
                              QStringLiteral("Die Spalte \"%1\" gibt es in der Tabelle \"%2\" nicht.").arg(column, table), sql);
            rebuild(column, withoutDefault(createSql, def) + QStringLiteral(" CONSTRAINT ") + SqlDialect::quote(name)
                                + QLatin1Char(' ') + clause);
            return;
        }
        // keys and checks
        if (engine == Engine::Sqlite) {
            const QString kind = k + 4 < sig.size() ? sig.at(k + 3).value.toUpper() + QLatin1Char(' ') + sig.at(k + 4).value.toUpper()
                                                    : QString();
            refuse(QStringLiteral("ADD CONSTRAINT … ") + kind.trimmed(), sql);
        }
        result->text = head + QStringLiteral(" ADD ")
            + translateGeneral(sql, withoutServerClauses(tokens.mid(positionOf(tokens, sig.at(k + 1))), true), engine,
                               catalog, &unused)
                  .trimmed();
        return;
    }

    // CHECK CONSTRAINT [FK_x], which Management Studio writes after a key added WITH CHECK: the server
    // checks the rows again; NOCHECK (a key no longer checked) has no counterpart.
    if ((isWord(sig.at(k), "CHECK") || isWord(sig.at(k), "NOCHECK")) && k + 2 < sig.size()
        && isWord(sig.at(k + 1), "CONSTRAINT")) {
        if (engine == Engine::Sqlite || isWord(sig.at(k), "NOCHECK") || isWord(sig.at(k + 2), "ALL"))
            refuse(sig.at(k).value.toUpper() + QStringLiteral(" CONSTRAINT"), sql);
        result->text = head + QStringLiteral(" VALIDATE CONSTRAINT ") + SqlDialect::quote(sig.at(k + 2).value);
        return;
    }

    if (isWord(sig.at(k), "DROP") && k + 2 < sig.size() && isWord(sig.at(k + 1), "CONSTRAINT")) {
        const QString name = sig.at(k + 2).value;
        const QString column = defaultConstraintColumn(catalog, engine, table, name);
        if (!column.isEmpty()) {
            if (engine == Engine::Postgres) {
                result->text = head + QStringLiteral(" ALTER COLUMN ") + SqlDialect::quote(column)
                    + QStringLiteral(" DROP DEFAULT");
                result->more.append(rememberDefaultName(table, column, QString()));
            } else {
                const QString createSql = catalog.tableSql(table);
                rebuild(column, withoutDefault(createSql, storedDefinition(createSql, column)));
            }
            return;
        }
        if (engine == Engine::Sqlite)
            refuse(QStringLiteral("DROP CONSTRAINT"), sql);
        result->text = head + QStringLiteral(" DROP CONSTRAINT ") + SqlDialect::quote(name);
        return;
    }

    if (isWord(sig.at(k), "ADD")) {
        ++k;
        if (k < sig.size() && isWord(sig.at(k), "COLUMN"))
            ++k;
        if (k >= sig.size() || isTableConstraint(sig.at(k))) {
            if (engine == Engine::Sqlite)
                refuse(QStringLiteral("ADD ") + (k < sig.size() ? sig.at(k).value.toUpper() : QString()), sql);
            result->text = head + QStringLiteral(" ADD ")
                + translateGeneral(sql, withoutServerClauses(tokens.mid(positionOf(tokens, sig.at(k))), true), engine,
                                   catalog, &unused)
                      .trimmed();
            return;
        }
        QStringList added;
        bool inPlace = true; // SQLite: no identity and no computed default
        for (const QList<Token> &def : splitAtCommas(tokens, positionOf(tokens, sig.at(k)))) {
            QString defaultName;
            const QString definition = columnDefinition(sql, def, engine, catalog, &defaultName);
            if (definition.isEmpty())
                continue;
            added.append(definition);
            if (isIdentity(significant(def)))
                inPlace = false;
            static const QRegularExpression computed(QStringLiteral("\\bDEFAULT\\s*(\\(|CURRENT_)"),
                                                     QRegularExpression::CaseInsensitiveOption);
            if (computed.match(definition).hasMatch())
                inPlace = false;
            if (engine == Engine::Postgres && !defaultName.isEmpty())
                result->more.append(rememberDefaultName(table, significant(def).first().value, defaultName));
        }
        if (engine == Engine::Postgres) {
            result->text = head + QStringLiteral(" ADD COLUMN ") + added.join(QStringLiteral(", ADD COLUMN "));
        } else if (!inPlace) {
            rebuild(QString(), added.join(QStringLiteral(", ")));
        } else {
            for (const QString &definition : std::as_const(added)) {
                const QString statement = head + QStringLiteral(" ADD COLUMN ") + definition;
                if (result->text.isEmpty())
                    result->text = statement;
                else
                    result->more.append(statement);
            }
        }
        return;
    }

    if (isWord(sig.at(k), "ALTER") && k + 2 < sig.size() && isWord(sig.at(k + 1), "COLUMN")) {
        k += 2;
        const QString column = columnName(sig.at(k).value);
        int i = k + 1;
        const QString type = columnType(sig, &i, engine);
        if (type.isEmpty()) {
            general();
            return;
        }
        bool notNull = false;
        bool nullable = false;
        for (; i < sig.size(); ++i) {
            if (isWord(sig.at(i), "NOT") && i + 1 < sig.size() && isWord(sig.at(i + 1), "NULL")) {
                notNull = true;
                ++i;
            } else if (isWord(sig.at(i), "NULL")) {
                nullable = true;
            }
        }
        if (engine == Engine::Sqlite) {
            // As on SQL Server, the column keeps its default, and an identity column stays one.
            const QString createSql = catalog.tableSql(table);
            const QList<Token> stored = storedDefinition(createSql, column);
            if (isWord(significant(stored).value(1), "INTEGER") && textOf(createSql, stored).contains(
                    QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive)) {
                if (type != QLatin1String("integer") && type != QLatin1String("bigint"))
                    throw DbError(DbError::StatementFailed,
                                  QStringLiteral("Die Spalte \"%1\" ist eine IDENTITY-Spalte und bleibt eine ganze Zahl.")
                                      .arg(column),
                                  sql);
                rebuild(column, textOf(createSql, stored));
                return;
            }
            QString clause;
            withoutDefault(createSql, stored, nullptr, &clause);
            rebuild(column, SqlDialect::quote(column) + QLatin1Char(' ') + type
                                + (notNull ? QStringLiteral(" NOT NULL") : nullable ? QStringLiteral(" NULL") : QString())
                                + (clause.isEmpty() ? QString() : QLatin1Char(' ') + clause));
            return;
        }
        const QString target = QStringLiteral(" ALTER COLUMN ") + SqlDialect::quote(column);
        result->text = head + target + QStringLiteral(" TYPE ") + type + QStringLiteral(" USING ")
            + SqlDialect::quote(column) + QStringLiteral("::") + type;
        if (notNull)
            result->text += QLatin1Char(',') + target + QStringLiteral(" SET NOT NULL");
        else if (nullable)
            result->text += QLatin1Char(',') + target + QStringLiteral(" DROP NOT NULL");
        return;
    }

    if (isWord(sig.at(k), "DROP") && k + 1 < sig.size() && isWord(sig.at(k + 1), "COLUMN")) {
        QStringList dropped;
        for (const QList<Token> &part : splitAtCommas(tokens, positionOf(tokens, sig.at(k + 1)) + 1)) {
            const QList<Token> name = significant(part);
            if (name.isEmpty())
                continue;
            const QString column = columnName(name.first().value);
            // As SQL Server: a column an index depends on is not dropped (PostgreSQL would drop the index).
            for (const Catalog::Index &index : catalog.indexes()) {
                if (Catalog::fold(index.table) != Catalog::fold(table))
                    continue;
                for (const QString &indexed : index.columns) {
                    if (Catalog::fold(indexed) == Catalog::fold(column))
                        throw DbError(DbError::StatementFailed,
                                      QStringLiteral("Die Spalte \"%1\" kann nicht gelöscht werden: Der Index \"%2\" ist "
                                                     "von der Spalte \"%1\" abhängig.")
                                          .arg(column, writtenIndexName(index)),
                                      sql);
                }
            }
            dropped.append(QStringLiteral(" DROP COLUMN ") + SqlDialect::quote(column));
        }
        if (engine == Engine::Postgres) {
            result->text = head + dropped.join(QLatin1Char(','));
        } else {
            for (const QString &drop : std::as_const(dropped)) {
                if (result->text.isEmpty())
                    result->text = head + drop;
                else
                    result->more.append(head + drop);
            }
        }
        return;
    }
    general();
}

// CREATE [UNIQUE] [CLUSTERED | NONCLUSTERED] INDEX name ON [owner.]table (columns) [INCLUDE (...)]
// [WHERE ...] [WITH (...)] [ON filegroup]: neither engine knows how an index is stored, and both name
// an index once per database where SQL Server names it once per table.
QString translateCreateIndex(const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog)
{
    const QList<Token> sig = significant(tokens);
    bool unused = false;
    bool unique = false;
    int k = 1;
    for (; k < sig.size() && !isWord(sig.at(k), "INDEX"); ++k)
        unique = unique || isWord(sig.at(k), "UNIQUE");
    if (k + 3 >= sig.size() || !isName(sig.at(k + 1)) || !isWord(sig.at(k + 2), "ON"))
        return translateGeneral(sql, withoutServerClauses(tokens, false), engine, catalog, &unused);
    const QString name = sig.at(k + 1).value;
    k += 3;
    if (k + 2 < sig.size() && isSymbol(sig.at(k + 1), '.'))
        k += 2; // the owner
    const QString known = catalog.table(sig.at(k).value);
    const QString table = known.isEmpty() ? sig.at(k).value : known;
    ++k;
    if (k >= sig.size() || !isSymbol(sig.at(k), '('))
        return translateGeneral(sql, withoutServerClauses(tokens, false), engine, catalog, &unused);
    const Catalog::Index *taken = catalog.index(name);
    const QString engineName = taken && Catalog::fold(taken->table) != Catalog::fold(table)
        ? table + QLatin1Char('.') + name
        : name;
    const int open = positionOf(tokens, sig.at(k));
    const int close = closingParenthesis(tokens, open);
    QString out = QStringLiteral("CREATE ") + (unique ? QStringLiteral("UNIQUE ") : QString()) + QStringLiteral("INDEX ")
        + SqlDialect::quote(engineName) + QStringLiteral(" ON ") + SqlDialect::quote(table) + QLatin1Char(' ')
        + translateGeneral(sql, tokens.mid(open, close - open + 1), engine, catalog, &unused);
    QList<Token> rest;
    for (int i = close + 1; i < tokens.size(); ++i) {
        const Token &t = tokens.at(i);
        const int next = nextSignificant(tokens, i);
        if (isWord(t, "INCLUDE") && next >= 0 && isSymbol(tokens.at(next), '(')) {
            i = closingParenthesis(tokens, next); // extra columns kept in the index: the engines read the table
            continue;
        }
        if (isWord(t, "WITH") && next >= 0 && isSymbol(tokens.at(next), '(')) {
            const int end = closingParenthesis(tokens, next);
            const QList<Token> options = significant(tokens.mid(next, end - next));
            for (int o = 0; o + 2 < options.size(); ++o) {
                if ((isWord(options.at(o), "IGNORE_DUP_KEY") || isWord(options.at(o), "DROP_EXISTING"))
                    && isSymbol(options.at(o + 1), '=') && isWord(options.at(o + 2), "ON"))
                    refuse(options.at(o).value.toUpper() + QStringLiteral(" = ON"), sql);
            }
            i = end;
            continue;
        }
        if (isWord(t, "ON") && next >= 0) {
            i = next; // the filegroup
            continue;
        }
        rest.append(t);
    }
    const QString filter = translateGeneral(sql, rest, engine, catalog, &unused).trimmed();
    if (!filter.isEmpty() && !filter.startsWith(QLatin1Char(';')))
        out += QLatin1Char(' ') + filter;
    return out;
}

// DROP INDEX [owner.]table.name or DROP INDEX name ON [owner.]table: the engine's name of that table's index.
QString translateDropIndex(const QString &sql, const QList<Token> &sig, const Catalog &catalog)
{
    // the names up to ON or the end: owner, table, index
    QStringList path;
    int i = 2;
    for (; i < sig.size(); ++i) {
        if (isName(sig.at(i)) && !isWord(sig.at(i), "ON") && !isWord(sig.at(i), "WITH"))
            path.append(sig.at(i).value);
        else if (!isSymbol(sig.at(i), '.'))
            break;
    }
    if (path.isEmpty())
        return QStringLiteral("DROP INDEX");
    const QString name = path.last();
    QString table = path.size() > 1 ? path.at(path.size() - 2) : QString();
    if (i + 1 < sig.size() && isWord(sig.at(i), "ON")) {
        int t = i + 1;
        if (t + 2 < sig.size() && isSymbol(sig.at(t + 1), '.'))
            t += 2;
        table = sig.at(t).value;
    }
    if (table.isEmpty())
        return QStringLiteral("DROP INDEX ") + SqlDialect::quote(name);
    const QString known = catalog.table(table);
    const QString engineName = engineIndexName(catalog, known.isEmpty() ? table : known, name);
    if (engineName.isEmpty())
        throw DbError(DbError::StatementFailed,
                      QStringLiteral("Den Index \"%1\" der Tabelle \"%2\" gibt es nicht.").arg(name, table), sql);
    return QStringLiteral("DROP INDEX ") + SqlDialect::quote(engineName);
}

void translateCreateTable(const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog,
                          SqlDialect::Translation *result)
{
    // CREATE TABLE [owner.]name ( definitions ) [ON filegroup] [TEXTIMAGE_ON filegroup]
    int open = -1;
    int nameToken = -1;
    for (int i = 0; i < tokens.size(); ++i) {
        if (tokens.at(i).type == Token::Type::Symbol && tokens.at(i).value == QLatin1String("(")) {
            open = i;
            break;
        }
        if (tokens.at(i).type == Token::Type::Word || tokens.at(i).type == Token::Type::Quoted)
            nameToken = i;
    }
    if (open < 0 || nameToken < 0) {
        bool unused = false;
        result->text = translateGeneral(sql, tokens, engine, catalog, &unused);
        return;
    }
    const QString known = catalog.table(tokens.at(nameToken).value);
    const QString table = known.isEmpty() ? tokens.at(nameToken).value : known;
    const QList<QList<Token>> parts = splitAtCommas(tokens, open + 1);
    // The identity column is the engines' primary key: a key constraint of its own on it goes.
    QString identity;
    for (const QList<Token> &definition : parts) {
        const QList<Token> sig = significant(definition);
        if (!sig.isEmpty() && !isTableConstraint(sig.first()) && isIdentity(sig))
            identity = sig.first().value;
    }
    QStringList definitions;
    for (const QList<Token> &definition : parts) {
        const QList<Token> sig = significant(definition);
        if (sig.isEmpty())
            continue;
        if (!identity.isEmpty() && isTableConstraint(sig.first())) {
            int key = 0;
            while (key + 1 < sig.size() && !(isWord(sig.at(key), "PRIMARY") && isWord(sig.at(key + 1), "KEY")))
                ++key;
            if (key + 1 < sig.size()) {
                QStringList keyColumns;
                for (int c = key + 2; c < sig.size() && !isSymbol(sig.at(c), ')'); ++c) {
                    if (isName(sig.at(c)) && !isWord(sig.at(c), "ASC") && !isWord(sig.at(c), "DESC")
                        && !isWord(sig.at(c), "CLUSTERED") && !isWord(sig.at(c), "NONCLUSTERED"))
                        keyColumns.append(Catalog::fold(sig.at(c).value));
                }
                if (keyColumns == QStringList{Catalog::fold(identity)})
                    continue;
            }
        }
        QString defaultName;
        definitions.append(columnDefinition(sql, definition, engine, catalog, &defaultName));
        if (engine == Engine::Postgres && !defaultName.isEmpty())
            result->more.append(rememberDefaultName(table, sig.first().value, defaultName));
    }
    definitions.removeAll(QString());
    result->text = QStringLiteral("CREATE TABLE ") + SqlDialect::quote(table) + QStringLiteral(" (")
        + definitions.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Stands for one literal in a statement's shape; a private-use character that no statement holds.
constexpr QChar literalMark(0xE000);

bool startsWord(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#');
}

bool continuesWord(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('@')
        || c == QLatin1Char('#') || c.category() == QChar::Mark_NonSpacing;
}

} // namespace

QString SqlDialect::shape(const QString &sql, QStringList *literals)
{
    // The same reading as tokenize(): only Number and String tokens become literals.
    const qsizetype n = sql.size();
    const QChar *text = sql.constData();
    QString out;
    out.reserve(n);
    QStringView lastWord; // the last word before the current token, spaces and comments skipped
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        const qsizetype start = i;
        if (c == literalMark)
            return QString();
        if (c.isSpace()) {
            while (i < n && text[i].isSpace())
                ++i;
            out.append(text + start, i - start);
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
            out.append(text + start, i - start);
            continue;
        }
        QStringView word;
        if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            // N'text' loses its N in translation only when the text follows it directly: kept whole.
            const bool prefixed = start > 0 && (text[start - 1] == QLatin1Char('N') || text[start - 1] == QLatin1Char('n'))
                && lastWord.size() == 1 && lastWord.data() + 1 == text + start;
            if (prefixed) {
                out.append(text + start, i - start);
            } else {
                out.append(literalMark);
                literals->append(sql.mid(start, i - start));
            }
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            ++i;
            while (i < n) {
                if (text[i] == close) {
                    if (i + 1 < n && text[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.append(text + start, i - start);
        } else if (startsWord(c)) {
            while (i < n && continuesWord(text[i]))
                ++i;
            word = QStringView(text + start, i - start);
            out.append(word);
        } else if (c.isDigit()) {
            while (i < n && (text[i].isDigit() || text[i] == QLatin1Char('.')))
                ++i;
            if (lastWord.compare(QLatin1String("TOP"), Qt::CaseInsensitive) == 0) {
                out.append(text + start, i - start);
            } else {
                out.append(literalMark);
                literals->append(sql.mid(start, i - start));
            }
        } else {
            ++i;
            out.append(c);
        }
        lastWord = word;
    }
    return out;
}

namespace {

/** Marks the literals of a shape that stand right of "=", "<" or ">" and so can be bound as values. */
QList<bool> comparedValues(const QString &shape)
{
    QList<bool> compared;
    // A "?" of the caller's own would be numbered among the bound values: such shapes bind nothing.
    const bool callerMarks = shape.contains(QLatin1Char('?'));
    for (qsizetype i = 0; i < shape.size(); ++i) {
        if (shape.at(i) != literalMark)
            continue;
        qsizetype before = i - 1;
        while (before >= 0 && shape.at(before).isSpace())
            --before;
        const QChar op = before >= 0 ? shape.at(before) : QChar();
        compared.append(!callerMarks
                        && (op == QLatin1Char('=') || op == QLatin1Char('<') || op == QLatin1Char('>')));
    }
    return compared;
}

/** A literal that is a whole number of at most nine digits, as a value to bind; else invalid. */
QVariant wholeNumber(const QString &literal)
{
    if (literal.isEmpty() || literal.size() > 9)
        return QVariant();
    for (const QChar c : literal) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QVariant();
    }
    return QVariant(literal.toInt());
}

} // namespace

SqlDialect::Translation SqlDialect::Cache::translation(const QString &sql, Engine engine, const Catalog &catalog,
                                                       bool bindValues)
{
    if (const auto whole = m_whole.constFind(sql); whole != m_whole.constEnd())
        return *whole;
    QStringList literals;
    const QString key = shape(sql, &literals);
    if (!key.isEmpty()) {
        if (const auto found = m_shapes.constFind(key); found != m_shapes.constEnd()) {
            const Entry &entry = *found;
            if (entry.pieces.isEmpty())
                return entry.translation;
            Translation result = entry.translation;
            qsizetype size = 0;
            for (const QString &piece : entry.pieces)
                size += piece.size();
            for (const QString &literal : std::as_const(literals))
                size += literal.size();
            result.text.reserve(size);
            for (qsizetype i = 0; i < literals.size(); ++i) {
                result.text += entry.pieces.at(i);
                const QVariant value = bindValues && entry.comparedValue.at(i) ? wholeNumber(literals.at(i)) : QVariant();
                if (value.isValid()) {
                    result.text += QLatin1Char('?');
                    result.values.append(value);
                } else {
                    result.text += literals.at(i);
                }
            }
            result.text += entry.pieces.last();
            return result;
        }
    }
    if (m_shapes.size() + m_whole.size() > 2000)
        clear();
    const Translation direct = translate(sql, engine, catalog);
    if (key.isEmpty() || direct.kind != Translation::Kind::Statement || direct.changesSchema) {
        m_whole.insert(sql, direct);
        return direct;
    }
    // The shape translated once: its placeholders come through in order, and the pieces between
    // them serve every statement of the shape.
    Entry entry;
    entry.translation = translate(key, engine, catalog);
    const QStringList pieces = entry.translation.text.split(literalMark);
    if (entry.translation.kind != Translation::Kind::Statement || pieces.size() != literals.size() + 1) {
        m_whole.insert(sql, direct);
        return direct;
    }
    if (!literals.isEmpty()) {
        entry.pieces = pieces;
        entry.comparedValue = comparedValues(key);
        entry.translation.text.clear();
    }
    m_shapes.insert(key, entry);
    // The first statement of a shape is read from the remembered entry like every later one.
    return translation(sql, engine, catalog, bindValues);
}

QString SqlDialect::withColumnDefinition(const QString &createSql, const QString &newName, const QString &column,
                                         const QString &definition)
{
    const QList<Token> tokens = tokenize(createSql);
    int open = 0;
    while (open < tokens.size() && !(tokens.at(open).type == Token::Type::Symbol && tokens.at(open).value == QLatin1String("(")))
        ++open;
    QStringList definitions;
    bool replaced = false;
    for (const QList<Token> &def : splitAtCommas(tokens, open + 1)) {
        const QList<Token> sig = significant(def);
        if (sig.isEmpty())
            continue;
        if (!column.isEmpty() && (sig.first().type == Token::Type::Word || sig.first().type == Token::Type::Quoted)
            && Catalog::fold(sig.first().value) == Catalog::fold(column)) {
            definitions.append(definition);
            replaced = true;
            continue;
        }
        const int from = sig.first().begin;
        const int to = sig.last().begin + sig.last().length;
        definitions.append(createSql.mid(from, to - from));
    }
    if (!replaced)
        definitions.append(definition);
    return QStringLiteral("CREATE TABLE ") + quote(newName) + QStringLiteral(" (") + definitions.join(QStringLiteral(", "))
        + QLatin1Char(')');
}

QString SqlDialect::quote(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

SqlDialect::Translation SqlDialect::translate(const QString &sql, Engine engine, const Catalog &catalog)
{
    Translation result;
    const QList<Token> tokens = tokenize(sql);
    const QList<Token> sig = significant(tokens);
    if (sig.size() >= 3 && (isWord(sig.at(0), "CREATE") || isWord(sig.at(0), "DROP")) && isWord(sig.at(1), "DATABASE")) {
        result.kind = isWord(sig.at(0), "CREATE") ? Translation::Kind::CreateDatabase : Translation::Kind::DropDatabase;
        // The name may be bracketed or bare; a bare name runs to the end of the statement.
        if (sig.at(2).type == Token::Type::Quoted) {
            result.databaseName = sig.at(2).value;
        } else {
            QString name = sql.mid(sig.at(2).begin).trimmed();
            while (name.endsWith(QLatin1Char(';')))
                name.chop(1);
            result.databaseName = name.trimmed();
        }
        return result;
    }
    if (!sig.isEmpty() && (isWord(sig.at(0), "CREATE") || isWord(sig.at(0), "DROP") || isWord(sig.at(0), "ALTER")))
        result.changesSchema = true;
    // Statements of SQL Server's own language (batch settings, procedures, control flow) have no
    // counterpart on either engine.
    if (!sig.isEmpty()) {
        for (const char *word : {"SET", "GO", "EXEC", "EXECUTE", "USE", "PRINT", "DECLARE", "IF", "WHILE", "RAISERROR"}) {
            if (isWord(sig.at(0), word))
                refuse(sig.size() > 1 && sig.at(1).type != Token::Type::String
                           ? sig.at(0).value.toUpper() + QLatin1Char(' ') + sig.at(1).value
                           : sig.at(0).value.toUpper(),
                       sql);
        }
    }
    if (sig.size() >= 2 && isWord(sig.at(0), "CREATE") && isWord(sig.at(1), "TABLE")) {
        translateCreateTable(sql, tokens, engine, catalog, &result);
        return result;
    }
    if (sig.size() >= 3 && isWord(sig.at(0), "ALTER") && isWord(sig.at(1), "TABLE")) {
        translateAlterTable(sql, tokens, engine, catalog, &result);
        return result;
    }
    if (sig.size() >= 3 && isWord(sig.at(0), "CREATE")) {
        for (int i = 1; i < sig.size() && i < 4; ++i) {
            if (isWord(sig.at(i), "INDEX")) {
                result.text = translateCreateIndex(sql, tokens, engine, catalog);
                return result;
            }
        }
    }
    if (sig.size() >= 3 && isWord(sig.at(0), "DROP") && isWord(sig.at(1), "INDEX")) {
        result.text = translateDropIndex(sql, sig, catalog);
        return result;
    }
    result.text = translateGeneral(sql, tokens, engine, catalog, &result.usesDatabaseCatalog);
    return result;
}

QString SqlDialect::singleSourceTable(const QString &sql)
{
    // Read once per shape: the table never depends on the statement's values.
    static QHash<QString, QString> s_tables;
    static QMutex s_mutex;
    QStringList literals;
    const QString key = shape(sql, &literals);
    if (!key.isEmpty()) {
        QMutexLocker lock(&s_mutex);
        if (const auto found = s_tables.constFind(key); found != s_tables.constEnd())
            return *found;
    }
    const QString table = readSingleSourceTable(sql);
    if (!key.isEmpty()) {
        QMutexLocker lock(&s_mutex);
        if (s_tables.size() > 2000)
            s_tables.clear();
        s_tables.insert(key, table);
    }
    return table;
}

QString SqlDialect::readSingleSourceTable(const QString &sql)
{
    const QList<Token> sig = significant(tokenize(sql));
    if (sig.isEmpty() || !isWord(sig.first(), "SELECT"))
        return QString();
    int depth = 0;
    for (int i = 0; i < sig.size(); ++i) {
        const Token &t = sig.at(i);
        if (t.value == QLatin1String("(") && t.type == Token::Type::Symbol)
            ++depth;
        else if (t.value == QLatin1String(")") && t.type == Token::Type::Symbol)
            --depth;
        else if (depth == 0 && isWord(t, "FROM") && i + 1 < sig.size()) {
            const Token &table = sig.at(i + 1);
            if (table.type != Token::Type::Word && table.type != Token::Type::Quoted)
                return QString();
            // a second source (join or comma) makes the rows read-only
            for (int j = i + 2; j < sig.size(); ++j) {
                const Token &u = sig.at(j);
                if (u.type == Token::Type::Symbol && u.value == QLatin1String("("))
                    ++depth;
                else if (u.type == Token::Type::Symbol && u.value == QLatin1String(")"))
                    --depth;
                else if (depth == 0 && (isWord(u, "JOIN") || (u.type == Token::Type::Symbol && u.value == QLatin1String(","))))
                    return QString();
                else if (depth == 0 && (isWord(u, "GROUP") || isWord(u, "UNION")))
                    return QString();
            }
            return table.value;
        }
    }
    return QString();
}

} // namespace Db
