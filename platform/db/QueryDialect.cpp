#include "QueryDialect.h"

#include "Catalog.h"
#include "GermanCollation.h"
#include "ServerValues.h"
#include "StatementTables.h"

#include "DbError.h"
#include "EngineWriting.h"

#include <QDate>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

namespace Db::Dialect {

namespace {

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
QString identifier(const QList<Token> &tokens, int i, Engine engine, const Catalog &catalog,
    const StatementTables &tables, bool *usesDatabases)
{
    const Token &t = tokens.at(i);
    const QString &name = t.value;
    const int prev = previousSignificant(tokens, i);
    const int owner = prev >= 0 ? previousSignificant(tokens, prev) : -1;
    const bool qualified = prev >= 0 && tokens.at(prev).type == Token::Type::Symbol
        && tokens.at(prev).value == QLatin1String(".") && !(owner >= 0 && isOwner(tokens, owner, catalog));
    if (!qualified && name.compare(QLatin1String("sysdatabases"), Qt::CaseInsensitive) == 0
        && catalog.table(name).isEmpty()) {
        *usesDatabases = true;
        return databaseCatalog(engine);
    }
    const int next = nextSignificant(tokens, i);
    const bool qualifier = next >= 0 && isSymbol(tokens.at(next), '.');
    if (tables.isTableName(i) || (qualifier && !qualified)) {
        // an alias keeps the spelling it was given, whatever case its uses are written in
        const QString alias = tables.isTableName(i) ? QString() : tables.aliasSpelling(i, name);
        if (!alias.isEmpty())
            return quote(alias);
        const QString table = catalog.table(name);
        return quote(table.isEmpty() ? name : table); // never a column's spelling
    } else if (qualified) {
        // table.column: the column of that table (or of the table the alias stands for)
        const int tableToken = previousSignificant(tokens, prev);
        if (tableToken >= 0) {
            const QString column = catalog.column(tables.tableOf(tableToken, tokens.at(tableToken).value), name);
            if (!column.isEmpty())
                return quote(column);
        }
    } else {
        const QString column = tables.column(i, name);
        if (!column.isEmpty())
            return quote(column);
        const QString table = catalog.table(name);
        if (!table.isEmpty())
            return quote(table);
    }
    const QString column = tables.columnOfAnyTable(name);
    if (!column.isEmpty())
        return quote(column);
    if (t.type == Token::Type::Quoted)
        return quote(name);
    if (next >= 0 && tokens.at(next).type == Token::Type::Symbol && tokens.at(next).value == QLatin1String("("))
        return name; // a function
    return quote(name);
}

// The one table the top-level FROM reads (grouped or not); empty for joins and lists of tables.
QString orderSourceTable(const QString &sql, const QList<Token> &tokens)
{
    const QString single = singleSourceTable(sql);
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
            if (table < 0
                || (tokens.at(table).type != Token::Type::Word && tokens.at(table).type != Token::Type::Quoted))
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
        const bool ends
            = (n.type == Token::Type::Symbol
                  && (n.value == QLatin1String(",") || n.value == QLatin1String(")") || n.value == QLatin1String(";")))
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
    if (prev < 0
        || !(isWord(tokens.at(prev), "BY")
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
            if (body.size() == 1
                && (tokens.at(body.first()).type == Token::Type::Word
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

// SQL Server's clock and its fresh ids, as each engine gives them. SQLite keeps a date as text in the
// form its own date functions write, in local time as SQL Server's getdate() gives it.
QString engineFunction(const QString &name, Engine engine)
{
    const QString function = name.toLower();
    const bool server = engine == Engine::Postgres;
    if (function == QLatin1String("getdate") || function == QLatin1String("current_timestamp"))
        return server ? QStringLiteral("LOCALTIMESTAMP")
                      : QStringLiteral("(strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))");
    if (function == QLatin1String("getutcdate"))
        return server ? QStringLiteral("(CURRENT_TIMESTAMP AT TIME ZONE 'UTC')")
                      : QStringLiteral("(strftime('%Y-%m-%d %H:%M:%f', 'now'))");
    if (function == QLatin1String("newid")) {
        if (server)
            return QStringLiteral("upper(gen_random_uuid()::text)");
        QStringList groups;
        for (const int bytes : { 4, 2, 2, 2, 6 })
            groups.append(QStringLiteral("upper(hex(randomblob(%1)))").arg(bytes));
        return QLatin1Char('(') + groups.join(QStringLiteral(" || '-' || ")) + QLatin1Char(')');
    }
    return QString();
}

// SQL Server's bit: 1 for every number but 0, and for the text "True".
QString bitValue(const QString &value, Engine engine)
{
    if (engine == Engine::Sqlite)
        return QLatin1String(ServerValues::bitFunction) + QLatin1Char('(') + value + QLatin1Char(')');
    const QString text = QStringLiteral("CAST(") + value + QStringLiteral(" AS text)");
    return QStringLiteral("(CASE WHEN ") + value + QStringLiteral(" IS NULL THEN NULL WHEN upper(") + text
        + QStringLiteral(") = 'TRUE' THEN 1 WHEN upper(") + text + QStringLiteral(") = 'FALSE' THEN 0 WHEN CAST(")
        + text + QStringLiteral(" AS numeric) <> 0 THEN 1 ELSE 0 END)");
}

// CAST(expression AS type) as SQL Server casts: a date stays a date (SQLite would read the year of
// "2024-03-01" as a number) and a text that is none is an error, a text of a given length is cut to it,
// a decimal number is rounded to its scale, a whole number cut from a fraction, a bit is 0 or 1.
QString translateCast(const QString &sql, const QList<Token> &tokens, int open, int close, Engine engine,
    const Catalog &catalog, bool *usesDatabases)
{
    int as = -1;
    int depth = 0;
    for (int i = open + 1; i < close; ++i) {
        if (isSymbol(tokens.at(i), '('))
            ++depth;
        else if (isSymbol(tokens.at(i), ')'))
            --depth;
        else if (depth == 0 && isWord(tokens.at(i), "AS"))
            as = i;
    }
    const QList<Token> type = significant(tokens.mid(as + 1, close - as - 1));
    if (as < 0 || type.isEmpty() || !isName(type.first()) || !isTypeName(type.first().value))
        refuse(QStringLiteral("CAST"), sql);
    const QList<Token> expression = tokens.mid(open + 1, as - open - 1);
    const QString value = translateGeneral(sql, expression, engine, catalog, usesDatabases).trimmed();
    QStringList size;
    for (const Token &t : type) {
        if (t.type == Token::Type::Number)
            size.append(t.value);
    }
    const QString dialectType = type.first().value.toUpper();
    const QList<Token> sig = significant(expression);
    const bool textLiteral = !sig.isEmpty() && sig.last().type == Token::Type::String
        && (sig.size() == 1 || (sig.size() == 2 && isWord(sig.first(), "N")));
    const bool server = engine == Engine::Postgres;
    const ServerValues::DateForm form = dialectType == QLatin1String("DATE") ? ServerValues::DateForm::Date
        : dialectType == QLatin1String("DATETIME2")                          ? ServerValues::DateForm::DateTime2
        : dialectType == QLatin1String("SMALLDATETIME")                      ? ServerValues::DateForm::SmallDateTime
                                                                             : ServerValues::DateForm::DateTime;
    if (form == ServerValues::DateForm::Date || dialectType.contains(QLatin1String("DATETIME"))) {
        if (textLiteral) {
            QString text = sql.mid(sig.last().begin + 1, sig.last().length - 2);
            text.replace(QStringLiteral("''"), QStringLiteral("'"));
            QString date = ServerValues::date(text, form);
            if (date.isEmpty())
                throw DbError(DbError::TypeMismatch,
                    QStringLiteral("Der Text \"%1\" ist kein Datum, das die Datenbank lesen kann.").arg(text), sql);
            // PostgreSQL keeps microseconds; SQL Server's DateTime2 holds one digit more.
            if (server && form == ServerValues::DateForm::DateTime2) {
                if (!date.endsWith(QLatin1Char('0')))
                    throw DbError(DbError::TypeMismatch,
                        QStringLiteral("Der Zeitpunkt \"%1\" hat mehr Stellen nach der Sekunde, als diese Datenbank "
                                       "speichern kann (sechs).")
                            .arg(text),
                        sql);
                date.chop(1);
            }
            const QString quoted = QLatin1Char('\'') + date + QLatin1Char('\'');
            return server ? QStringLiteral("CAST(") + quoted + QStringLiteral(" AS ") + engineType(dialectType, engine)
                    + QLatin1Char(')')
                          : quoted;
        }
        if (!server)
            return QLatin1String(ServerValues::dateFunction) + QLatin1Char('(') + value + QStringLiteral(", ")
                + QString::number(int(form)) + QLatin1Char(')');
    }
    const bool characters = dialectType.endsWith(QLatin1String("CHAR"));
    if (characters && size.size() == 1) {
        if (server)
            return QStringLiteral("CAST(") + value + QStringLiteral(" AS varchar(") + size.first()
                + QStringLiteral("))");
        return QStringLiteral("substr(CAST(") + value + QStringLiteral(" AS text), 1, ") + size.first()
            + QLatin1Char(')');
    }
    if (dialectType == QLatin1String("BIT"))
        return bitValue(value, engine);
    const bool decimal = dialectType == QLatin1String("DECIMAL") || dialectType == QLatin1String("NUMERIC");
    const bool money = dialectType == QLatin1String("MONEY") || dialectType == QLatin1String("SMALLMONEY");
    if (!server && (decimal || money)) {
        // a number written out reaches the function as its text, every digit kept
        const bool number = sig.size() == 1 && sig.first().type == Token::Type::Number
            && !sig.first().value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
        return QLatin1String(ServerValues::decimalFunction) + QLatin1Char('(')
            + (number ? QLatin1Char('\'') + value + QLatin1Char('\'') : value) + QStringLiteral(", ")
            + (money ? QStringLiteral("4") : size.value(1, QStringLiteral("0"))) + QStringLiteral(", ")
            + (money ? QStringLiteral("19") : size.value(0, QStringLiteral("18"))) + QLatin1Char(')');
    }
    // PostgreSQL rounds a fraction to a whole number, SQL Server cuts it; a text is read as it is.
    const bool whole = dialectType.endsWith(QLatin1String("INT")) || dialectType == QLatin1String("INTEGER");
    const int bytes = dialectType == QLatin1String("TINYINT") ? 1
        : dialectType == QLatin1String("SMALLINT")            ? 2
        : dialectType == QLatin1String("BIGINT")              ? 8
                                                              : 4;
    if (whole && textLiteral) {
        QString text = sql.mid(sig.last().begin + 1, sig.last().length - 2);
        text.replace(QStringLiteral("''"), QStringLiteral("'"));
        QString error;
        ServerValues::whole(text, bytes, &error);
        if (!error.isEmpty())
            throw DbError(DbError::TypeMismatch, error, sql);
    }
    if (!server && whole)
        return QLatin1String(ServerValues::integerFunction) + QLatin1Char('(') + value + QStringLiteral(", ")
            + QString::number(bytes) + QLatin1Char(')');
    if (server && whole && !textLiteral)
        return QStringLiteral("CAST(trunc(CAST(") + value + QStringLiteral(" AS numeric)) AS ")
            + engineType(dialectType, engine) + QLatin1Char(')');
    return QStringLiteral("CAST(") + value + QStringLiteral(" AS ")
        + engineType(dialectType, engine,
            size.isEmpty() ? QString() : QLatin1Char('(') + size.join(QStringLiteral(", ")) + QLatin1Char(')'))
        + QLatin1Char(')');
}

// The first word of the statement that token i belongs to (after a WITH its main statement): true when
// token i starts a statement.
bool startsStatement(const QList<Token> &tokens, int i)
{
    const int prev = previousSignificant(tokens, i);
    return prev < 0 || isSymbol(tokens.at(prev), ')') || isSymbol(tokens.at(prev), ';');
}

// True when a FROM follows token i outside parentheses.
bool fromFollows(const QList<Token> &tokens, int i)
{
    int depth = 0;
    for (int j = nextSignificant(tokens, i); j >= 0; j = nextSignificant(tokens, j)) {
        if (isSymbol(tokens.at(j), '('))
            ++depth;
        else if (isSymbol(tokens.at(j), ')'))
            --depth;
        else if (depth == 0 && isWord(tokens.at(j), "FROM"))
            return true;
    }
    return false;
}

/**
 * The table hint WITH (FORCESEEK) at token i (the WITH): the table is read only through an index.
 * SQLite takes the index of the table whose first column is the first one the WHERE clause tests, with
 * INDEXED BY; PostgreSQL has no hint in the statement (see Db::IndexSeeks). Gives the position of the
 * hint's closing parenthesis, or -1 when token i is no such hint; index receives the engine's name of
 * the index (empty when the table has none that fits).
 */
int forceSeekHint(const QList<Token> &tokens, int i, const Catalog &catalog, QString *index)
{
    const int open = nextSignificant(tokens, i);
    const int hint = open >= 0 ? nextSignificant(tokens, open) : -1;
    const int close = hint >= 0 ? nextSignificant(tokens, hint) : -1;
    if (close < 0 || !isSymbol(tokens.at(open), '(') || !isWord(tokens.at(hint), "FORCESEEK")
        || !isSymbol(tokens.at(close), ')'))
        return -1;
    // the table: right before the hint, or before its alias
    int table = previousSignificant(tokens, i);
    if (table >= 0 && isName(tokens.at(table))) {
        const int before = previousSignificant(tokens, table);
        if (before >= 0 && isWord(tokens.at(before), "AS"))
            table = previousSignificant(tokens, before);
        else if (before >= 0 && isName(tokens.at(before)) && !isKeyword(tokens.at(before).value))
            table = before;
    }
    // the first column the WHERE clause of the same query tests
    QString column;
    int depth = 0;
    for (int j = nextSignificant(tokens, close); j >= 0 && column.isEmpty(); j = nextSignificant(tokens, j)) {
        if (isSymbol(tokens.at(j), '('))
            ++depth;
        else if (isSymbol(tokens.at(j), ')') && --depth < 0)
            break;
        else if (depth == 0 && isWord(tokens.at(j), "WHERE")) {
            for (int k = nextSignificant(tokens, j); k >= 0; k = nextSignificant(tokens, k)) {
                if (isSymbol(tokens.at(k), '(') || isWord(tokens.at(k), "NOT"))
                    continue;
                const int dot = nextSignificant(tokens, k);
                if (isName(tokens.at(k)) && dot >= 0 && isSymbol(tokens.at(dot), '.'))
                    k = dot;
                else if (isName(tokens.at(k)))
                    column = tokens.at(k).value;
                if (!column.isEmpty() || !isSymbol(tokens.at(k), '.'))
                    break;
            }
            break;
        }
    }
    index->clear();
    if (table >= 0 && !column.isEmpty()) {
        const QString name = Catalog::fold(catalog.table(tokens.at(table).value));
        for (const Catalog::Index &candidate : catalog.indexes()) {
            if (Catalog::fold(candidate.table) == name && !candidate.columns.isEmpty()
                && Catalog::fold(candidate.columns.first()) == Catalog::fold(column)) {
                *index = candidate.name;
                break;
            }
        }
    }
    return close;
}

} // namespace

// The type names of the dialect (SQL Server's); Management Studio writes them bracketed: [nvarchar](50).
bool isTypeName(const QString &word)
{
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char *w :
            { "INT", "INTEGER", "SMALLINT", "TINYINT", "BIGINT", "BIT", "DECIMAL", "NUMERIC", "MONEY", "SMALLMONEY",
                "FLOAT", "REAL", "DATETIME", "DATETIME2", "SMALLDATETIME", "DATE", "TIME", "CHAR", "VARCHAR", "NCHAR",
                "NVARCHAR", "TEXT", "NTEXT", "UNIQUEIDENTIFIER", "VARBINARY", "BINARY", "IMAGE", "XML", "SYSNAME" })
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return names.contains(word.toUpper());
}

// The engine's type for a type of the dialect; size is its "(18, 2)" where the engine keeps it.
QString engineType(const QString &dialectType, Engine engine, const QString &size)
{
    const QString type = dialectType.toUpper();
    const bool server = engine == Engine::Postgres;
    if (type == QLatin1String("INT") || type == QLatin1String("INTEGER") || type == QLatin1String("SMALLINT")
        || type == QLatin1String("TINYINT"))
        return QStringLiteral("integer");
    // A bit column is told apart from whole numbers by its type, so that what is stored in it becomes 0 or 1.
    if (type == QLatin1String("BIT"))
        return server ? QStringLiteral("smallint") : QStringLiteral("bit");
    if (type == QLatin1String("BIGINT"))
        return QStringLiteral("bigint");
    // A day without time. SQLite keeps it as text (its affinity), and the name tells it from other texts.
    if (type == QLatin1String("DATE"))
        return server ? QStringLiteral("date") : QStringLiteral("date text");
    if (type == QLatin1String("DATETIME") || type == QLatin1String("DATETIME2")
        || type == QLatin1String("SMALLDATETIME"))
        return server ? QStringLiteral("timestamp") : QStringLiteral("text");
    if (type == QLatin1String("FLOAT") || type == QLatin1String("REAL"))
        return server ? QStringLiteral("double precision") : QStringLiteral("real");
    // SQLite keeps the scale only in the type's name, where the dialect reads it to round what is stored.
    if (type == QLatin1String("DECIMAL") || type == QLatin1String("NUMERIC"))
        return QStringLiteral("numeric") + (size.isEmpty() ? QStringLiteral("(18, 0)") : size);
    if (type == QLatin1String("MONEY") || type == QLatin1String("SMALLMONEY"))
        return QStringLiteral("numeric(19, 4)");
    if (type == QLatin1String("VARBINARY") || type == QLatin1String("BINARY") || type == QLatin1String("IMAGE"))
        return server ? QStringLiteral("bytea") : QStringLiteral("blob");
    return QStringLiteral("text"); // every character type and uniqueidentifier: unlimited text on both engines
}

QString translateGeneral(
    const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog, bool *usesDatabases)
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
    const QHash<int, QString> nulls
        = engine == Engine::Postgres ? nullOrder(sql, tokens, catalog) : QHash<int, QString>();
    const StatementTables tables(tokens, catalog);
    for (int i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens.at(i);
        if ((t.type != Token::Type::Word && t.type != Token::Type::Quoted)
            || (t.type == Token::Type::Word && isKeyword(t.value)))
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
                // TOP n and TOP (n) after SELECT: a LIMIT on both engines
                const int prev = previousSignificant(tokens, i);
                int next = nextSignificant(tokens, i);
                const bool parenthesized = next >= 0 && isSymbol(tokens.at(next), '(');
                const int number = parenthesized ? nextSignificant(tokens, next) : next;
                const int end = parenthesized && number >= 0 ? nextSignificant(tokens, number) : number;
                const bool select
                    = prev >= 0 && (isWord(tokens.at(prev), "SELECT") || isWord(tokens.at(prev), "DISTINCT"));
                if (!select)
                    refuse((prev >= 0 ? tokens.at(prev).value.toUpper() + QLatin1Char(' ') : QString())
                            + QStringLiteral("TOP"),
                        sql);
                if (number < 0 || tokens.at(number).type != Token::Type::Number
                    || (parenthesized && (end < 0 || !isSymbol(tokens.at(end), ')'))))
                    refuse(QStringLiteral("TOP mit einem Ausdruck"), sql);
                const int after = nextSignificant(tokens, end);
                if (after >= 0 && (isWord(tokens.at(after), "PERCENT") || isWord(tokens.at(after), "WITH")))
                    refuse(QStringLiteral("TOP … ") + tokens.at(after).value.toUpper(), sql);
                limit = tokens.at(number).value;
                i = end;
                continue;
            }
            if (isWord(t, "WITH")) {
                QString index;
                const int end = forceSeekHint(tokens, i, catalog, &index);
                if (end >= 0) {
                    if (engine == Engine::Sqlite && !index.isEmpty())
                        out += QStringLiteral("INDEXED BY ") + quote(index);
                    i = end;
                    continue;
                }
            }
            // INSERT [dbo].[X] and DELETE [dbo].[X] WHERE ...: SQL Server's short forms
            if (isWord(t, "INSERT") && startsStatement(tokens, i)) {
                const int next = nextSignificant(tokens, i);
                if (next >= 0 && !isWord(tokens.at(next), "INTO")) {
                    out += sql.mid(t.begin, t.length) + QStringLiteral(" INTO");
                    continue;
                }
            } else if (isWord(t, "DELETE") && startsStatement(tokens, i)) {
                const int next = nextSignificant(tokens, i);
                if (next >= 0 && !isWord(tokens.at(next), "FROM")) {
                    if (fromFollows(tokens, i))
                        refuse(QStringLiteral("DELETE … FROM … JOIN"), sql);
                    out += sql.mid(t.begin, t.length) + QStringLiteral(" FROM");
                    continue;
                }
            } else if (isWord(t, "CAST")) {
                const int open = nextSignificant(tokens, i);
                if (open >= 0 && isSymbol(tokens.at(open), '(')) {
                    const int close = closingParenthesis(tokens, open);
                    out += translateCast(sql, tokens, open, close, engine, catalog, usesDatabases);
                    i = close;
                    continue;
                }
            } else if (isWord(t, "CURRENT_TIMESTAMP") && engine == Engine::Sqlite) {
                out += engineFunction(t.value, engine);
                continue;
            }
            out += sql.mid(t.begin, t.length);
        } else if (t.type == Token::Type::Word && t.value.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0
            && i + 1 < tokens.size() && tokens.at(i + 1).type == Token::Type::String) {
            continue; // N'text': every text is Unicode already
        } else if (t.type == Token::Type::Space && t.length == 0) {
            out += QLatin1Char(' ');
        } else if (const QString function = t.type == Token::Type::Word ? engineFunction(t.value, engine) : QString();
                   !function.isEmpty() && nextSignificant(tokens, i) >= 0
                   && isSymbol(tokens.at(nextSignificant(tokens, i)), '(')) {
            // getdate(), newid(): no arguments
            const int open = nextSignificant(tokens, i);
            const int close = nextSignificant(tokens, open);
            if (close < 0 || !isSymbol(tokens.at(close), ')'))
                refuse(t.value + QStringLiteral("(…)"), sql);
            out += function;
            i = close;
        } else if (t.type == Token::Type::Number && t.value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            // a binary value, 0x48656C6C6F
            const QString hex = t.value.mid(2);
            out += engine == Engine::Postgres ? QStringLiteral("'\\x") + hex + QStringLiteral("'::bytea")
                                              : QStringLiteral("X'") + hex + QStringLiteral("'");
        } else if (isOwner(tokens, i, catalog)) {
            i = nextSignificant(tokens, i); // [dbo].[Table]: both engines name the table alone
        } else if (t.type == Token::Type::Word || t.type == Token::Type::Quoted) {
            out += identifier(tokens, i, engine, catalog, tables, usesDatabases);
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

QString singleSourceTable(const QString &sql)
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
                else if (depth == 0
                    && (isWord(u, "JOIN") || (u.type == Token::Type::Symbol && u.value == QLatin1String(","))))
                    return QString();
                else if (depth == 0 && (isWord(u, "GROUP") || isWord(u, "UNION")))
                    return QString();
            }
            return table.value;
        }
    }
    return QString();
}

} // namespace Db::Dialect
