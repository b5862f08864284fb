/*
 * Rewrites the expressions of a SQL Server statement so that SQLite or PostgreSQL gives them SQL
 * Server's meaning: comparing, ordering and joining texts, division, some functions, and the
 * conversion of stored values. readAsServer() runs one ServerReader per statement. Its read()
 * first collects the tables and aliases, because column types depend on them, and then rebuilds
 * the text. expression() cuts a token range into typed pieces with pieces() and merges them with
 * reduce(), recursing into parentheses and arguments. The types found decide what is rewritten or
 * refused. While m_changed is false, the statement is returned exactly as it came.
 */
#include "ScriptExpressions.h"

#include "Catalog.h"
#include "DbError.h"
#include "EngineWriting.h"
#include "QueryDialect.h"
#include "ServerValues.h"

#include <QRegularExpression>

#include <utility>

namespace Db::Dialect {

namespace {

// What an expression gives, as far as the statement tells: from its literals, the catalog's column
// types and the functions it calls.
enum class Type { Unknown, Null, Text, Number, Date, Binary };
// The role a piece plays in reduce(). Multiply also stands for /, %, &, | and ^, and Compare
// includes LIKE and NOT LIKE. Keywords and commas stay Other and so separate the expressions on
// either side of them.
enum class Kind { Operand, Plus, Minus, Multiply, Compare, Other };

// A stretch of the statement with what is known about its value. When reduce() merges pieces
// around an operator, the new piece starts with literal, value and day at their defaults, so later
// steps treat it as computed, not as written out.
struct Piece
{
    QString text; // in the dialect, for translateGeneral()
    Kind kind = Kind::Other;
    Type type = Type::Unknown;
    // Set for quoted texts and for numbers other than 0x…; parentheses and a sign before a number
    // keep it. The checks made before the statement runs depend on it, because the value is then
    // known here.
    bool literal = false;
    QString value; // a literal's value: a text without its quotes, a number as written
    bool day = false; // a column of days without time (SQL Server's date)
    QStringList items; // a list in parentheses, (N'a', N'b'): its values
    // Runs parallel to items: the type at an index belongs to the item at the same index.
    QList<Type> itemTypes;
};

// Expects the bare name without a length, NVARCHAR for NVARCHAR(50). The ending covers CHAR,
// NCHAR, VARCHAR and NVARCHAR in one test.
Type typeOfName(const QString &typeName)
{
    const QString type = typeName.toUpper();
    if (type.endsWith(QLatin1String("CHAR")) || type.endsWith(QLatin1String("TEXT"))
        || type == QLatin1String("UNIQUEIDENTIFIER") || type == QLatin1String("SYSNAME")
        || type == QLatin1String("XML"))
        return Type::Text;
    if (type.contains(QLatin1String("DATE")) || type == QLatin1String("TIME"))
        return Type::Date;
    if (type.contains(QLatin1String("BINARY")) || type == QLatin1String("IMAGE"))
        return Type::Binary;
    // What is left of the known type names counts as a number, so this has to stay behind the
    // tests for text, date and binary. A name that isTypeName() does not know gives Unknown.
    return isTypeName(type) ? Type::Number : Type::Unknown;
}

// The engine type of a column (lower case) as the kind of value it holds.
// A column of SQL Server's type date: "date" on PostgreSQL, "date text" on SQLite.
bool isDayColumn(const Catalog &catalog, const QString &table, const QString &column)
{
    const QString type = catalog.type(table, column).toLower();
    return type == QLatin1String("date") || type == QLatin1String("date text");
}

// The first test that matches decides, so the order of the tests is part of the result.
Type typeOfColumn(const Catalog &catalog, const QString &table, const QString &column)
{
    // Day columns come first because their SQLite type, "date text", also contains the word for a
    // text.
    if (isDayColumn(catalog, table, column))
        return Type::Date;
    if (catalog.isText(table, column))
        return Type::Text;
    const QString type = catalog.type(table, column);
    // Parts of names are enough: "bigint" is found through "int", "double precision" through
    // "double".
    for (const char *number : { "int", "numeric", "decimal", "real", "double", "float", "bit" }) {
        if (type.contains(QLatin1String(number)))
            return Type::Number;
    }
    if (type.contains(QLatin1String("time")) || type.contains(QLatin1String("date")))
        return Type::Date;
    if (type == QLatin1String("blob") || type == QLatin1String("bytea"))
        return Type::Binary;
    return Type::Unknown;
}

// Operands are not considered, so a column called [Order] cannot be mistaken for the keyword
// ORDER.
bool isWordPiece(const Piece &p, const char *word)
{
    return p.kind == Kind::Other && p.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// An empty result of rounding is the sign that the text is not a number.
bool isNumberText(const QString &text)
{
    return !ServerValues::rounded(text, 0).isEmpty();
}

// Positions passed between the methods are indexes into m_sig, and ranges are half open: from
// belongs to the range, to does not. The statement and the catalog are held by reference and must
// outlive the reader.
class ServerReader
{
public:
    ServerReader(const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog)
        : m_sql(sql)
        , m_sig(significant(tokens))
        , m_engine(engine)
        , m_writing(EngineWriting::of(engine))
        , m_catalog(catalog)
    {
    }

    QString read();

private:
    // Cuts the source from the first token of the range to the end of its last one, so whatever
    // stands between the tokens comes along unchanged. An empty range has no last token and gives
    // an empty string.
    QString raw(int from, int to) const
    {
        if (from >= to)
            return QString();
        const Token &last = m_sig.at(to - 1);
        return m_sql.mid(m_sig.at(from).begin, last.begin + last.length - m_sig.at(from).begin);
    }
    int matching(int open, int to) const;
    QList<std::pair<int, int>> arguments(int open, int close) const;
    int atDepthZero(int from, int to, const std::initializer_list<const char *> &words) const;
    QString tableAt(int k) const;
    Type columnType(const QString &qualifier, const QString &column) const;
    bool dayColumn(const QString &qualifier, const QString &column) const;

    Piece expression(int from, int to);
    QList<Piece> pieces(int from, int to);
    Piece function(int *i, int to);
    void reduce(QList<Piece> *list);
    Piece chain(const QList<Piece> &terms, const QList<Piece> &operators);
    Piece comparison(const Piece &left, const Piece &op, const Piece &right);
    QString assigned(int from, int to, const QString &table, const QString &column);
    [[noreturn]] void notConvertible(const QString &value, const QString &type) const;

    const QString &m_sql;
    // The tokens carry their position and length within m_sql, so they must have been made from
    // that same text.
    const QList<Token> m_sig;
    const Engine m_engine;
    const EngineWriting &m_writing;
    const Catalog &m_catalog;
    QStringList m_tables; // the tables the statement names, as the catalog spells them
    QHash<QString, QString> m_aliases; // folded alias: its table
    // Has to be set by each step that writes something other than the source. If a step leaves it
    // out and nothing else in the statement changes, read() drops the rewritten text.
    bool m_changed = false;
};

// Counts the nesting from the parenthesis at open, so inner pairs are passed over. Without a
// partner the result is to; callers then take the rest of the range as the contents and go on at
// close + 1, which ends their loops.
int ServerReader::matching(int open, int to) const
{
    int depth = 0;
    for (int i = open; i < to; ++i) {
        if (isSymbol(m_sig.at(i), '('))
            ++depth;
        else if (isSymbol(m_sig.at(i), ')') && --depth == 0)
            return i;
    }
    return to;
}

// Splits at the commas outside inner parentheses: ROUND(a, f(b, c)) has the two ranges a and f(b,
// c). The token at open is skipped without being looked at, which lets read() pass the SET of an
// UPDATE in its place.
QList<std::pair<int, int>> ServerReader::arguments(int open, int close) const
{
    QList<std::pair<int, int>> list;
    int depth = 0;
    int start = open + 1;
    for (int i = open + 1; i < close; ++i) {
        if (isSymbol(m_sig.at(i), '('))
            ++depth;
        else if (isSymbol(m_sig.at(i), ')'))
            --depth;
        else if (depth == 0 && isSymbol(m_sig.at(i), ',')) {
            list.append({ start, i });
            start = i + 1;
        }
    }
    // () gives no range, while (a, ) gives two, the second of them empty: after a comma the last
    // part is kept even if nothing stands in it.
    if (start < close || !list.isEmpty())
        list.append({ start, close });
    return list;
}

// The first of the words (or ";") outside parentheses from `from` on; `to` when there is none.
int ServerReader::atDepthZero(int from, int to, const std::initializer_list<const char *> &words) const
{
    int depth = 0;
    for (int i = from; i < to; ++i) {
        const Token &t = m_sig.at(i);
        if (isSymbol(t, '('))
            ++depth;
        else if (isSymbol(t, ')'))
            --depth;
        else if (depth == 0 && isSymbol(t, ';'))
            return i;
        else if (depth == 0) {
            for (const char *word : words) {
                if (isWord(t, word))
                    return i;
            }
        }
    }
    return to;
}

// The table named from token k on ([dbo].[Name] or Name), as the catalog spells it; empty when unknown.
QString ServerReader::tableAt(int k) const
{
    if (k >= m_sig.size() || !isName(m_sig.at(k)))
        return QString();
    // Steps from the owner to the name behind the dot; the owner itself plays no part in the
    // lookup.
    if (k + 2 < m_sig.size() && isSymbol(m_sig.at(k + 1), '.') && isName(m_sig.at(k + 2)))
        ++ ++k;
    return m_catalog.table(m_sig.at(k).value);
}

// A qualifier is tried as a table name first and as an alias second. If that leads to no table
// with this column, or there is no qualifier, the statement's tables are tried in the order they
// were first named, and the first one that has the column decides.
Type ServerReader::columnType(const QString &qualifier, const QString &column) const
{
    if (!qualifier.isEmpty()) {
        QString table = m_catalog.table(qualifier);
        if (table.isEmpty())
            table = m_aliases.value(Catalog::fold(qualifier));
        if (!table.isEmpty() && !m_catalog.column(table, column).isEmpty())
            return typeOfColumn(m_catalog, table, column);
    }
    for (const QString &table : m_tables) {
        if (!m_catalog.column(table, column).isEmpty())
            return typeOfColumn(m_catalog, table, column);
    }
    return Type::Unknown;
}

// Searches in the same way as columnType(), so that type and day of a piece describe the same
// column; a change to one search belongs in the other too.
bool ServerReader::dayColumn(const QString &qualifier, const QString &column) const
{
    if (!qualifier.isEmpty()) {
        QString table = m_catalog.table(qualifier);
        if (table.isEmpty())
            table = m_aliases.value(Catalog::fold(qualifier));
        if (!table.isEmpty() && !m_catalog.column(table, column).isEmpty())
            return isDayColumn(m_catalog, table, column);
    }
    for (const QString &table : m_tables) {
        if (!m_catalog.column(table, column).isEmpty())
            return isDayColumn(m_catalog, table, column);
    }
    return false;
}

// UPDATE assignments and INSERT rows with a column list go through assigned(), because there the
// column that receives a value is known. Other statements and clauses are read by expression() as
// one long run of pieces.
QString ServerReader::read()
{
    if (m_sig.isEmpty())
        return m_sql;
    const Token &first = m_sig.first();
    const int n = int(m_sig.size());
    // Data statements, and the expressions of a table's columns: defaults, checks, computed columns.
    const bool data
        = isWord(first, "SELECT") || isWord(first, "INSERT") || isWord(first, "UPDATE") || isWord(first, "DELETE");
    // A view's query compares and orders as the data statements do.
    const bool view = n > 2 && (isWord(first, "CREATE") || isWord(first, "ALTER")) && isWord(m_sig.at(1), "VIEW");
    const bool definition
        = view || (n > 2 && (isWord(first, "CREATE") || isWord(first, "ALTER")) && isWord(m_sig.at(1), "TABLE"));
    // Other statements come back untouched, and nothing in them is refused here either.
    if (!data && !definition)
        return m_sql;
    // The tables must be known before the first expression is read: in SELECT k.[Name] FROM
    // [Kunden] k the column comes before the table that gives its type.
    for (int i = 0; i + 1 < n; ++i) {
        const Token &t = m_sig.at(i);
        if (isWord(t, "FROM") || isWord(t, "JOIN") || isWord(t, "UPDATE") || isWord(t, "INTO") || isWord(t, "INSERT")
            || isWord(t, "DELETE") || isWord(t, "TABLE")) {
            const QString table = tableAt(i + 1);
            if (table.isEmpty())
                continue;
            // One entry per table in the order of first mention, which columnType() relies on for
            // columns without a qualifier.
            if (!m_tables.contains(table))
                m_tables.append(table);
            // FROM [dbo].[Kunden] AS k, FROM Kunden k
            int alias = i + 2;
            // With an owner the table takes three tokens instead of one: in FROM [dbo].[Kunden] k,
            // with FROM at i, the dot is at i + 2 and the alias at i + 4.
            if (alias + 1 < n && isSymbol(m_sig.at(alias), '.'))
                alias += 2;
            if (alias < n && isWord(m_sig.at(alias), "AS"))
                ++alias;
            // A plain keyword behind the table, such as WHERE or SET, begins the next clause and
            // is no alias. In brackets the same word is a name and counts.
            if (alias < n && isName(m_sig.at(alias))
                && !(m_sig.at(alias).type == Token::Type::Word && isKeyword(m_sig.at(alias).value)))
                m_aliases.insert(Catalog::fold(m_sig.at(alias).value), table);
        }
    }

    QString out;
    if (isWord(first, "UPDATE")) {
        const int set = atDepthZero(1, n, { "SET" });
        // atDepthZero() stops at a semicolon as well, so the token found is checked again.
        if (set >= n || !isWord(m_sig.at(set), "SET"))
            return m_sql;
        QString table;
        // The tokens between UPDATE and SET are tried in turn until one names a table of the
        // catalog. If none does, table stays empty and assigned() writes the values without
        // converting them.
        for (int k = 1; k < set && table.isEmpty(); ++k)
            table = tableAt(k);
        const int end = atDepthZero(set + 1, n, { "FROM", "WHERE", "OUTPUT", "OPTION" });
        out = raw(0, set + 1);
        QStringList assignments;
        // SET stands in for an opening parenthesis: arguments() begins behind it and splits at the
        // commas between assignments, not at those inside a call.
        for (const auto &[from, to] : arguments(set, end)) {
            int equals = from;
            while (equals < to && !isSymbol(m_sig.at(equals), '='))
                ++equals;
            if (equals >= to || equals == from) {
                assignments.append(raw(from, to));
                continue;
            }
            // The token just before the = is the column, so for k.[Name] = N'a' the catalog is
            // asked for Name alone, in the table being changed. The left side is copied and kept
            // out of expression(), which would read the = as a comparison.
            assignments.append(raw(from, equals) + QStringLiteral(" = ")
                + assigned(equals + 1, to, table, m_sig.at(equals - 1).value));
        }
        out += QLatin1Char(' ') + assignments.join(QStringLiteral(", "));
        // From FROM or WHERE on, = compares instead of assigning, so the rest is read as an
        // ordinary expression.
        if (end < n)
            out += QLatin1Char(' ') + expression(end, n).text;
    } else if (isWord(first, "INSERT")) {
        // SELECT ends the search too, so parentheses inside the query of an INSERT … SELECT are
        // not taken for the column list.
        const int values = atDepthZero(1, n, { "VALUES", "SELECT" });
        QString table;
        QStringList columns;
        int k = 1;
        for (; k < values && !isSymbol(m_sig.at(k), '('); ++k) {
            if (table.isEmpty())
                table = tableAt(k);
        }
        if (k < values) {
            for (const auto &[from, to] : arguments(k, matching(k, values))) {
                if (to - from == 1)
                    columns.append(m_sig.at(from).value);
            }
        }
        // Without VALUES or without a column list, no value can be matched to a column here. The
        // statement is then read as a whole and its values are not converted to column types.
        if (values >= n || !isWord(m_sig.at(values), "VALUES") || columns.isEmpty()) {
            out = expression(0, n).text;
        } else {
            out = raw(0, values + 1);
            QStringList rows;
            int i = values + 1;
            // Runs once per row: VALUES (1, N'a'), (2, N'b') gives two rounds. Whatever follows
            // the last row is read as an ordinary expression.
            while (i < n && isSymbol(m_sig.at(i), '(')) {
                const int close = matching(i, n);
                QStringList row;
                const QList<std::pair<int, int>> list = arguments(i, close);
                // Values and columns are paired by position; a value beyond the last column is
                // read without a type to convert to.
                for (qsizetype v = 0; v < list.size(); ++v)
                    row.append(v < columns.size() ? assigned(list.at(v).first, list.at(v).second, table, columns.at(v))
                                                  : expression(list.at(v).first, list.at(v).second).text);
                rows.append(QLatin1Char('(') + row.join(QStringLiteral(", ")) + QLatin1Char(')'));
                i = close + 1;
                if (i < n && isSymbol(m_sig.at(i), ','))
                    ++i;
            }
            out += QLatin1Char(' ') + rows.join(QStringLiteral(", "));
            if (i < n)
                out += QLatin1Char(' ') + expression(i, n).text;
        }
    } else {
        out = expression(0, n).text;
    }
    // The rebuilt text differs in its spacing even when nothing was rewritten, so the source
    // itself is returned in that case.
    return m_changed ? out : m_sql;
}

// A range that reduces to a single operand is returned with its type and literal value. Otherwise
// the remaining texts are joined with blanks into a piece of unknown type, as for a condition with
// AND or a whole query.
Piece ServerReader::expression(int from, int to)
{
    QList<Piece> list = pieces(from, to);
    reduce(&list);
    if (list.size() == 1 && list.first().kind == Kind::Operand)
        return list.first();
    Piece whole;
    QStringList texts;
    for (const Piece &p : std::as_const(list))
        texts.append(p.text);
    whole.text = texts.join(QLatin1Char(' '));
    return whole;
}

// One pass from left to right in which the order of the branches matters: the N of a string is
// recognised before names, and calls before columns. Operands get their type here; the last branch
// takes operators, keywords and punctuation.
QList<Piece> ServerReader::pieces(int from, int to)
{
    QList<Piece> list;
    for (int i = from; i < to;) {
        const Token &t = m_sig.at(i);
        Piece p;
        p.kind = Kind::Operand;
        // A word before a parenthesis is a call unless it is a keyword, which keeps IN (…) a list
        // for reduce(). LEFT, RIGHT, CHAR and CAST are let through by name, whatever isKeyword()
        // says of them.
        const bool call = i + 1 < to && isSymbol(m_sig.at(i + 1), '(') && t.type == Token::Type::Word
            && (!isKeyword(t.value) || isWord(t, "LEFT") || isWord(t, "RIGHT") || isWord(t, "CHAR")
                || isWord(t, "CAST"));
        // The N counts as a prefix when it touches the string; with a blank between them it is
        // read as a word of its own.
        if (t.type == Token::Type::String
            || (isWord(t, "N") && i + 1 < to && m_sig.at(i + 1).type == Token::Type::String
                && m_sig.at(i + 1).begin == t.begin + t.length)) {
            const int string = t.type == Token::Type::String ? i : i + 1;
            p.text = raw(i, string + 1);
            p.type = Type::Text;
            p.literal = true;
            const Token &s = m_sig.at(string);
            // The outer quotes are cut off and doubled ones made single, so N'it''s' has the value
            // it's, while text keeps the form of the source.
            p.value = m_sql.mid(s.begin + 1, s.length - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            i = string + 1;
        } else if (t.type == Token::Type::Number) {
            p.text = t.value;
            // 0x… is binary and not marked as a literal, so it stays out of the checks that
            // assigned() makes on written numbers.
            p.type = t.value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? Type::Binary : Type::Number;
            p.literal = p.type == Type::Number;
            p.value = t.value;
            ++i;
        } else if (isWord(t, "NULL")) {
            p.text = t.value;
            p.type = Type::Null;
            ++i;
        } else if (call) {
            p = function(&i, to);
        } else if (isName(t) && !(t.type == Token::Type::Word && isKeyword(t.value))) {
            // a column, with its table and owner: [dbo].[Kunden].[Kunde], k.*
            int last = i;
            // Each step takes a dot and the name behind it. For [dbo].[Kunden].[Kunde], last ends
            // on the fifth token, and last - 2 is the table that qualifies the column.
            while (last + 2 < to && isSymbol(m_sig.at(last + 1), '.')
                && (isName(m_sig.at(last + 2)) || isSymbol(m_sig.at(last + 2), '*')))
                last += 2;
            p.text = raw(i, last + 1);
            p.type = columnType(last > i ? m_sig.at(last - 2).value : QString(), m_sig.at(last).value);
            p.day = dayColumn(last > i ? m_sig.at(last - 2).value : QString(), m_sig.at(last).value);
            i = last + 1;
        } else if (isSymbol(t, '(')) {
            const int close = matching(i, to);
            const QList<std::pair<int, int>> parts = arguments(i, close);
            // The values of a list are kept one by one, so that the IN step of reduce() can
            // rewrite them singly. The list as a whole stays of unknown type.
            if (parts.size() > 1) {
                for (const auto &[first, last] : parts) {
                    const Piece item = expression(first, last);
                    p.items.append(item.text);
                    p.itemTypes.append(item.type);
                }
                p.text = QLatin1Char('(') + p.items.join(QStringLiteral(", ")) + QLatin1Char(')');
            } else {
                p = expression(i + 1, close);
                // Whatever stands in parentheses is a complete operand to its surroundings, even
                // if it did not reduce to one, such as a subquery. The type and literal value
                // found inside are kept, so (5) is still the written number 5.
                p.kind = Kind::Operand;
                // A single value is also a list of one, for [Name] IN (N'a'). It is stored before
                // the parentheses are added to the text.
                p.items = QStringList { p.text };
                p.itemTypes = { p.type };
                p.text = QLatin1Char('(') + p.text + QLatin1Char(')');
            }
            i = close + 1;
        } else if (isSymbol(t, '?')) {
            // The value of a placeholder is not known here. Its type stays Unknown, which goes
            // along with texts as well as with numbers.
            p.text = t.value;
            ++i;
        } else {
            p.kind = Kind::Other;
            p.text = t.value;
            // Symbols arrive one character to a token, so <=, <>, != and the like are put together
            // from two tokens that touch.
            const auto adjacent = [&](char symbol) {
                return i + 1 < to && isSymbol(m_sig.at(i + 1), symbol) && m_sig.at(i + 1).begin == t.begin + 1;
            };
            if (isSymbol(t, '+')) {
                p.kind = Kind::Plus;
            } else if (isSymbol(t, '-')) {
                p.kind = Kind::Minus;
            } else if (isSymbol(t, '*') || isSymbol(t, '/') || isSymbol(t, '%') || isSymbol(t, '&') || isSymbol(t, '|')
                || isSymbol(t, '^')) {
                p.kind = Kind::Multiply;
            } else if (isSymbol(t, '=')) {
                p.kind = Kind::Compare;
            } else if ((isSymbol(t, '<') && (adjacent('>') || adjacent('='))) || (isSymbol(t, '>') && adjacent('='))
                || (isSymbol(t, '!') && (adjacent('=') || adjacent('<') || adjacent('>')))) {
                p.kind = Kind::Compare;
                p.text = raw(i, i + 2);
                ++i;
            } else if (isSymbol(t, '<') || isSymbol(t, '>')) {
                p.kind = Kind::Compare;
            } else if (isWord(t, "LIKE")) {
                p.kind = Kind::Compare;
            } else if (isWord(t, "NOT") && i + 1 < to && isWord(m_sig.at(i + 1), "LIKE")) {
                // NOT LIKE becomes one operator. A separate NOT would part the column from LIKE,
                // and reduce() would no longer find an operand on both sides.
                p.kind = Kind::Compare;
                p.text = raw(i, i + 2);
                ++i;
            }
            ++i;
        }
        list.append(p);
    }
    return list;
}

// Reads the call whose name stands at *i and moves *i behind its closing parenthesis. Arguments go
// through expression() first, so inner calls are rewritten before outer ones. Functions not
// handled by name below keep their name and are merely given a result type where it is known.
Piece ServerReader::function(int *i, int to)
{
    const QString name = m_sig.at(*i).value;
    const QString upper = name.toUpper();
    const int open = *i + 1;
    const int close = matching(open, to);
    *i = close + 1;
    Piece p;
    p.kind = Kind::Operand;
    if (upper == QLatin1String("CAST")) {
        int as = open + 1;
        int depth = 0;
        // AS is looked for outside inner parentheses: in CAST(CAST(a AS int) AS bigint) the first
        // AS belongs to the inner call.
        for (; as < close; ++as) {
            if (isSymbol(m_sig.at(as), '('))
                ++depth;
            else if (isSymbol(m_sig.at(as), ')'))
                --depth;
            else if (depth == 0 && isWord(m_sig.at(as), "AS"))
                break;
        }
        if (as >= close || as + 1 >= close)
            refuse(QStringLiteral("CAST"), m_sql);
        // The type is copied in its SQL Server spelling. A CAST does not set m_changed by itself;
        // a rewritten value inside it does.
        p.text = name + QLatin1Char('(') + expression(open + 1, as).text + QStringLiteral(" AS ") + raw(as + 1, close)
            + QLatin1Char(')');
        p.type = typeOfName(m_sig.at(as + 1).value);
        return p;
    }
    // CAST has returned by now, because "value AS type" is not a list of arguments.
    QList<Piece> args;
    for (const auto &[first, last] : arguments(open, close))
        args.append(expression(first, last));
    // Must come before the arguments are used: the code below takes args.at(1) and the like
    // without a further check.
    const auto argumentCount = [&](int fewest, int most) {
        if (args.size() < fewest || args.size() > most)
            refuse(upper + QStringLiteral("(…)"), m_sql);
    };
    if (upper == QLatin1String("CONVERT")) {
        // CONVERT(type, value [, style]): a cast, and a date text read in the style named
        argumentCount(2, 3);
        // The type is taken from the source tokens, since args has read it as if it were a value.
        // In decimal(10, 2) the inner comma does not split it. The pair is copied, because the
        // list it comes from is gone after this line.
        const auto [typeFrom, typeTo] = arguments(open, close).first();
        const QString type = raw(typeFrom, typeTo);
        p.type = typeOfName(m_sig.at(typeFrom).value);
        if (!isTypeName(m_sig.at(typeFrom).value))
            refuse(QStringLiteral("CONVERT(") + type + QStringLiteral(", …)"), m_sql);
        m_changed = true;
        const Piece &value = args.at(1);
        if (args.size() == 2) {
            p.text = QStringLiteral("CAST(") + value.text + QStringLiteral(" AS ") + type + QLatin1Char(')');
            return p;
        }
        const QString style = args.at(2).text.trimmed();
        QString text = value.value;
        // A style can be followed when a text is written out and becomes a date. For a column, a
        // placeholder or another target type, a call with a style is refused below.
        bool read = p.type == Type::Date && value.literal && value.type == Type::Text;
        if (read) {
            // the styles of German, British, French, American and ISO dates
            const int number = style.toInt(&read);
            // Turns 31/01/2024 and 31-01-2024 into 31.01.2024; style 104 has the dots already.
            if (number == 103 || number == 105)
                text.replace(QRegularExpression(QStringLiteral("^(\\s*\\d{1,2})[/-](\\d{1,2})[/-]")),
                    QStringLiteral("\\1.\\2."));
            else if (number == 101)
                text.replace(
                    QRegularExpression(QStringLiteral("^(\\s*)(\\d{1,2})/(\\d{1,2})/")), QStringLiteral("\\1\\3.\\2."));
            const bool german = number == 101 || number == 103 || number == 104 || number == 105;
            const bool iso = number == 23 || number == 112 || number == 120 || number == 121 || number == 126
                || number == 127 || number == 20 || number == 21;
            read = read && (german || iso);
            // The date read here serves as a test. The CAST below receives the text, with day and
            // month already in order.
            const QString date = ServerValues::date(text, ServerValues::DateForm::DateTime2);
            // the day first in the German styles, the year first in the others
            static const QRegularExpression dayFirst(QStringLiteral("^\\s*\\d{1,2}\\."));
            // A readable text in the wrong order is refused as well: '2024-01-31' under style 104,
            // or '31.01.2024' under style 120.
            if (read && (date.isEmpty() || german != dayFirst.match(text).hasMatch()))
                throw DbError(DbError::TypeMismatch,
                    QStringLiteral("Der Text \"%1\" ist kein Datum im Stil %2, das die Datenbank lesen kann.")
                        .arg(value.value, style),
                    m_sql);
        }
        if (!read)
            refuse(QStringLiteral("CONVERT(") + type + QStringLiteral(", …, ") + style + QLatin1Char(')'), m_sql);
        p.text = QStringLiteral("CAST(") + textLiteral(text) + QStringLiteral(" AS ") + type + QLatin1Char(')');
        return p;
    }
    if (upper == QLatin1String("ISNULL")) {
        argumentCount(2, 2);
        m_changed = true;
        p.text
            = QStringLiteral("COALESCE(") + args.at(0).text + QStringLiteral(", ") + args.at(1).text + QLatin1Char(')');
        // ISNULL has the type of its first argument. The second is asked where the first tells
        // nothing, as in ISNULL(?, N''), which is a text.
        p.type = args.at(0).type == Type::Unknown || args.at(0).type == Type::Null ? args.at(1).type : args.at(0).type;
        return p;
    }
    if (upper == QLatin1String("LEFT")) {
        argumentCount(2, 2);
        m_changed = true;
        // Positions in substr count from 1: LEFT([Name], 3) becomes substr([Name], 1, 3).
        p.text = QStringLiteral("substr(") + args.at(0).text + QStringLiteral(", 1, ") + args.at(1).text
            + QLatin1Char(')');
        p.type = Type::Text;
        return p;
    }
    if (upper == QLatin1String("RIGHT")) {
        argumentCount(2, 2);
        m_changed = true;
        p.text = m_writing.rightOf(args.at(0).text, args.at(1).text);
        p.type = Type::Text;
        return p;
    }
    if (upper == QLatin1String("LEN")) {
        // without trailing blanks, as SQL Server counts
        argumentCount(1, 1);
        m_changed = true;
        p.text = m_writing.length(args.at(0).text);
        p.type = Type::Number;
        return p;
    }
    if (upper == QLatin1String("CHAR") || upper == QLatin1String("NCHAR")) {
        argumentCount(1, 1);
        m_changed = true;
        p.text = m_writing.character(args.at(0).text);
        p.type = Type::Text;
        return p;
    }
    if (upper == QLatin1String("REPLACE")) {
        argumentCount(3, 3);
        m_changed = true;
        // The text searched for and its replacement are handed over as SQL and, where they are
        // written out, also as plain values. For a column or a placeholder the plain value is a
        // null string.
        const auto written
            = [](const Piece &arg) { return arg.literal && arg.type == Type::Text ? arg.value : QString(); };
        p.text = m_writing.replaced(
            args.at(0).text, args.at(1).text, args.at(2).text, written(args.at(1)), written(args.at(2)));
        p.type = Type::Text;
        return p;
    }
    QStringList texts;
    for (const Piece &arg : std::as_const(args))
        texts.append(arg.text);
    p.text = name + QLatin1Char('(') + texts.join(QStringLiteral(", ")) + QLatin1Char(')');
    // A function not named here or below has an unknown type. It then passes as a possible text in
    // comparison() and does not prevent a join in chain().
    static const QStringList textFunctions
        = { QStringLiteral("UPPER"), QStringLiteral("LOWER"), QStringLiteral("LTRIM"), QStringLiteral("RTRIM"),
              QStringLiteral("REPLACE"), QStringLiteral("SUBSTRING"), QStringLiteral("NEWID") };
    static const QStringList numberFunctions = { QStringLiteral("ABS"), QStringLiteral("ROUND"),
        QStringLiteral("COUNT"), QStringLiteral("DATALENGTH"), QStringLiteral("FLOOR"), QStringLiteral("CEILING") };
    if (textFunctions.contains(upper))
        p.type = Type::Text;
    else if (numberFunctions.contains(upper))
        p.type = Type::Number;
    else if (upper == QLatin1String("GETDATE") || upper == QLatin1String("GETUTCDATE")
        || upper == QLatin1String("SYSDATETIME"))
        p.type = Type::Date;
    else if (upper == QLatin1String("COALESCE")) {
        // The first type that is known wins: COALESCE(NULL, ?, N'') is a text.
        for (const Piece &arg : std::as_const(args)) {
            if (p.type == Type::Unknown && arg.type != Type::Null)
                p.type = arg.type;
        }
    }
    return p;
}

// Merges the pieces in steps: signs, multiplication, addition, then comparisons. BETWEEN,
// DISTINCT, ORDER BY, GROUP BY and IN follow, because they need finished operands beside them. A
// merged piece takes the place of its first part and the others are removed, which shifts the
// indexes behind it.
void ServerReader::reduce(QList<Piece> *list)
{
    // Checks the bounds as well, so it can be asked about the place before the first piece or
    // behind the last.
    const auto operand
        = [list](qsizetype k) { return k >= 0 && k < list->size() && list->at(k).kind == Kind::Operand; };
    // signs: -5, -[Betrag]
    for (qsizetype k = 0; k + 1 < list->size(); ++k) {
        const Kind kind = list->at(k).kind;
        // A sign has no operand before it. In a - -5 the first minus is an operator and the second
        // a sign, which leaves the pieces a, - and -5.
        if ((kind == Kind::Plus || kind == Kind::Minus) && !operand(k - 1) && operand(k + 1)) {
            Piece signed_ = list->at(k + 1);
            signed_.text = list->at(k).text + signed_.text;
            // The value takes the minus too, because the range check in assigned() reads the value
            // and not the text.
            if (signed_.literal && signed_.type == Type::Number && kind == Kind::Minus)
                signed_.value.prepend(QLatin1Char('-'));
            else if (signed_.type != Type::Number)
                signed_.literal = false;
            list->replace(k, signed_);
            list->removeAt(k + 1);
        }
    }
    // * / % before + and -
    for (qsizetype k = 1; k + 1 < list->size();) {
        // After a merge k stays, so the next operator meets the result and the work goes from left
        // to right. In 10 / 4 * 2 the quotient lands at k - 1, and the * moves up to k with 2
        // behind it.
        if (list->at(k).kind == Kind::Multiply && operand(k - 1) && operand(k + 1)) {
            Piece product;
            product.kind = Kind::Operand;
            const QString &op = list->at(k).text;
            if (op == QLatin1String("/") || op == QLatin1String("%")) {
                product.text = m_writing.divided(list->at(k - 1).text, op, list->at(k + 1).text);
                m_changed = true;
            } else {
                product.text = list->at(k - 1).text + QLatin1Char(' ') + op + QLatin1Char(' ') + list->at(k + 1).text;
            }
            product.type = Type::Number;
            list->replace(k - 1, product);
            list->remove(k, 2);
        } else {
            ++k;
        }
    }
    // + and - chains
    for (qsizetype k = 0; k + 2 < list->size(); ++k) {
        if (!operand(k))
            continue;
        QList<Piece> terms { list->at(k) };
        QList<Piece> operators;
        qsizetype end = k + 1;
        // The run is collected whole before it is written, because chain() needs the types of all
        // its parts to tell joining from adding. For a + b - c, end stops at k + 5 and the four
        // pieces behind a are removed.
        while (end + 1 < list->size() && (list->at(end).kind == Kind::Plus || list->at(end).kind == Kind::Minus)
            && operand(end + 1)) {
            operators.append(list->at(end));
            terms.append(list->at(end + 1));
            end += 2;
        }
        if (operators.isEmpty())
            continue;
        list->replace(k, chain(terms, operators));
        list->remove(k + 1, end - k - 1);
    }
    // comparisons
    for (qsizetype k = 1; k + 1 < list->size();) {
        if (list->at(k).kind == Kind::Compare && operand(k - 1) && operand(k + 1)) {
            list->replace(k - 1, comparison(list->at(k - 1), list->at(k), list->at(k + 1)));
            list->remove(k, 2);
        } else {
            ++k;
        }
    }
    // [Name] [NOT] BETWEEN a AND b: texts ordered as the collation orders them
    for (qsizetype k = 1; k + 3 < list->size(); ++k) {
        const bool negated
            = isWordPiece(list->at(k), "NOT") && k + 4 < list->size() && isWordPiece(list->at(k + 1), "BETWEEN");
        // k is the place of NOT or, without it, of BETWEEN. Five pieces become one in the plain
        // form, six in the negated one.
        const qsizetype between = negated ? k + 1 : k;
        if (!operand(k - 1) || !isWordPiece(list->at(between), "BETWEEN") || !operand(between + 1)
            || !isWordPiece(list->at(between + 2), "AND") || !operand(between + 3))
            continue;
        const Piece &value = list->at(k - 1);
        const Piece &low = list->at(between + 1);
        const Piece &high = list->at(between + 3);
        const auto plain = [](Type type) { return type == Type::Text || type == Type::Unknown || type == Type::Null; };
        // At least one of the three must be a known text and none a number, a date or binary;
        // otherwise the condition stays as written.
        if (!(value.type == Type::Text || low.type == Type::Text || high.type == Type::Text) || !plain(value.type)
            || !plain(low.type) || !plain(high.type))
            continue;
        // value, low and high refer into the list, so the result has to be complete before the
        // list is changed.
        Piece result;
        result.kind = Kind::Operand;
        result.text = m_writing.orderedText(value.text)
            + (negated ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN "))
            + m_writing.orderedText(low.text) + QStringLiteral(" AND ") + m_writing.orderedText(high.text);
        m_changed = true;
        list->replace(k - 1, result);
        list->remove(k, between + 3 - k + 1);
    }
    // SELECT DISTINCT of texts: texts that differ only in case are one row. PostgreSQL would need the
    // texts themselves changed for it.
    for (qsizetype k = 0; k + 1 < list->size(); ++k) {
        if (!isWordPiece(list->at(k), "SELECT") || !isWordPiece(list->at(k + 1), "DISTINCT"))
            continue;
        // Walks through the select list. A piece that is neither an operand, a comma, AS nor the
        // name behind AS ends it, such as FROM.
        for (qsizetype t = k + 2; t < list->size(); ++t) {
            const Piece &term = list->at(t);
            if (term.kind != Kind::Operand && term.text != QLatin1String(",") && !isWordPiece(term, "AS")
                && !(t > 0 && isWordPiece(list->at(t - 1), "AS")))
                break;
            // The name behind AS is a label for the result and not a value, so it is not rewritten
            // even if a text column has the same name.
            if (term.kind != Kind::Operand || term.type != Type::Text || isWordPiece(list->at(t - 1), "AS"))
                continue;
            if (m_engine != Engine::Sqlite)
                refuse(QStringLiteral("SELECT DISTINCT über Texte"), m_sql);
            Piece written = term;
            written.text = m_writing.groupedText(term.text);
            list->replace(t, written);
            m_changed = true;
        }
    }
    // ORDER BY and GROUP BY of texts: in the collation's order, texts that differ only in case in one group
    for (qsizetype k = 0; k + 2 < list->size(); ++k) {
        const bool order = isWordPiece(list->at(k), "ORDER");
        if (!(order || isWordPiece(list->at(k), "GROUP")) || !isWordPiece(list->at(k + 1), "BY"))
            continue;
        // Commas, ASC and DESC carry on the list of terms; another word, such as HAVING, ends it.
        // Terms not known to be texts are left as they are.
        for (qsizetype t = k + 2; t < list->size(); ++t) {
            const Piece &term = list->at(t);
            if (term.kind == Kind::Operand) {
                if (term.type == Type::Text) {
                    Piece written = term;
                    written.text = order ? m_writing.orderedText(term.text) : m_writing.groupedText(term.text);
                    list->replace(t, written);
                    m_changed = true;
                }
            } else if (term.text != QLatin1String(",") && !isWordPiece(term, "ASC") && !isWordPiece(term, "DESC")) {
                break;
            }
        }
    }
    // [Name] [NOT] IN (N'a', N'b'): each value compared as by "="
    for (qsizetype k = 1; k + 1 < list->size(); ++k) {
        const bool negated
            = isWordPiece(list->at(k), "NOT") && k + 2 < list->size() && isWordPiece(list->at(k + 1), "IN");
        const qsizetype in = negated ? k + 1 : k;
        // items is filled for parentheses, so an IN with something else behind it is passed over.
        if (!operand(k - 1) || !isWordPiece(list->at(in), "IN") || !operand(in + 1) || list->at(in + 1).items.isEmpty())
            continue;
        const Piece &left = list->at(k - 1);
        const Piece &values = list->at(in + 1);
        const auto plain = [](Type type) { return type == Type::Text || type == Type::Unknown || type == Type::Null; };
        // One known text on either side is enough, as in ? IN (N'a', N'b'). One number, date or
        // binary value leaves the condition as written.
        bool text = left.type == Type::Text;
        bool others = !plain(left.type);
        for (const Type type : values.itemTypes) {
            text = text || type == Type::Text;
            others = others || !plain(type);
        }
        if (!text || others)
            continue;
        // The values take the same form as the left side below; rewriting one side alone would
        // keep equal texts from matching.
        QStringList folded;
        for (const QString &item : values.items)
            folded.append(m_writing.comparedText(item));
        Piece result;
        result.kind = Kind::Operand;
        result.text = m_writing.comparedText(left.text)
            + (negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) + folded.join(QStringLiteral(", "))
            + QLatin1Char(')');
        m_changed = true;
        list->replace(k - 1, result);
        list->remove(k, in + 1 - k + 1);
    }
}

// a + b + c: texts joined when every part is a text, numbers added when none is; a text with a number
// or a date would be converted by SQL Server, which the engines do differently.
Piece ServerReader::chain(const QList<Piece> &terms, const QList<Piece> &operators)
{
    bool text = false;
    bool number = false;
    bool date = false;
    bool minus = false;
    for (const Piece &term : terms) {
        text = text || term.type == Type::Text;
        number = number || term.type == Type::Number;
        date = date || term.type == Type::Date;
    }
    for (const Piece &op : operators)
        minus = minus || op.kind == Kind::Minus;
    // The expression with its operators as they stand, used for the error message and as the
    // result when nothing is joined.
    QString written = terms.first().text;
    for (qsizetype i = 0; i < operators.size(); ++i)
        written += QLatin1Char(' ') + operators.at(i).text + QLatin1Char(' ') + terms.at(i + 1).text;
    Piece result;
    result.kind = Kind::Operand;
    // Parts of unknown type and NULL do not stand in the way: N'Nr. ' + ? is joined. The
    // parentheses hold the join together within whatever is written around it.
    if (text && !number && !date && !minus) {
        QStringList texts;
        for (const Piece &term : terms)
            texts.append(term.text);
        result.text = QLatin1Char('(') + texts.join(QStringLiteral(" || ")) + QLatin1Char(')');
        result.type = Type::Text;
        m_changed = true;
        return result;
    }
    // What gets here with a text also has a number, a date or a minus. A date is refused beside +
    // or - whatever its partner is.
    if (text || date)
        throw DbError(DbError::TypeMismatch,
            QStringLiteral("Der Ausdruck \"%1\" verbindet %2; SQL Server wandelt dabei Werte um, was diese "
                           "Datenbank nicht mit derselben Bedeutung ausführen kann.")
                .arg(written.left(200),
                    text ? QStringLiteral("einen Text mit einer Zahl oder einem Datum")
                         : QStringLiteral("ein Datum mit einer Zahl")),
            m_sql);
    result.text = written;
    // Without a known number the type stays open, so ? + ? keeps its plus sign and is of unknown
    // type.
    result.type = number ? Type::Number : Type::Unknown;
    return result;
}

// Text is compared as SQL Server compares it: without regard to case, trailing blanks ignored.
Piece ServerReader::comparison(const Piece &left, const Piece &op, const Piece &right)
{
    Piece result;
    result.kind = Kind::Operand;
    // NULL is not plain here, unlike in reduce(), so a comparison with a written NULL is left as
    // it is.
    const auto plain = [](const Piece &p) { return p.type == Type::Text || p.type == Type::Unknown; };
    const bool equality
        = op.text == QLatin1String("=") || op.text == QLatin1String("<>") || op.text == QLatin1String("!=");
    // A date column compared with a text: the text read as the day it names ('20240131', '31.01.2024').
    if ((left.day && right.literal && right.type == Type::Text)
        || (right.day && left.literal && left.type == Type::Text)) {
        // Whichever side is the column, the other is the written text. It is replaced by the day
        // it names, and the sides keep their places.
        const Piece &written = left.day ? right : left;
        const QString day = ServerValues::date(written.value, ServerValues::DateForm::Date);
        if (day.isEmpty())
            throw DbError(DbError::TypeMismatch,
                QStringLiteral("Der Text \"%1\" ist kein Datum, das die Datenbank lesen kann.").arg(written.value),
                m_sql);
        m_changed = true;
        result.text = left.day ? left.text + QLatin1Char(' ') + op.text + QLatin1Char(' ') + m_writing.day(day)
                               : m_writing.day(day) + QLatin1Char(' ') + op.text + QLatin1Char(' ') + right.text;
        return result;
    }
    const bool like = op.text.endsWith(QLatin1String("LIKE"), Qt::CaseInsensitive);
    const bool text = (left.type == Type::Text || right.type == Type::Text) && plain(left) && plain(right);
    // LIKE itself says that texts are compared, so two sides of unknown type are enough here,
    // whereas = needs one known text.
    if (like && (text || (plain(left) && plain(right)))) {
        m_changed = true;
        const bool patternWritten = right.literal && right.type == Type::Text;
        result.text = m_writing.liked(left.text, right.text, patternWritten ? right.value : QString(),
            op.text.startsWith(QLatin1String("NOT"), Qt::CaseInsensitive));
        return result;
    }
    if (equality && text) {
        m_changed = true;
        result.text = m_writing.comparedText(left.text) + QLatin1Char(' ') + op.text + QLatin1Char(' ')
            + m_writing.comparedText(right.text);
        return result;
    }
    // <, >, <= and >= order texts as the collation does
    if (text) {
        m_changed = true;
        result.text = m_writing.orderedText(left.text) + QLatin1Char(' ') + op.text + QLatin1Char(' ')
            + m_writing.orderedText(right.text);
        return result;
    }
    // Numbers, dates and two sides of unknown type are written as they stand, and m_changed is
    // left alone.
    result.text = left.text + QLatin1Char(' ') + op.text + QLatin1Char(' ') + right.text;
    return result;
}

// Ends in an exception and is marked so, which lets assigned() go on behind the call with a text
// known to be readable.
void ServerReader::notConvertible(const QString &value, const QString &type) const
{
    throw DbError(DbError::TypeMismatch, ServerValues::notConvertible(value, type), m_sql);
}

// A value stored into a column: converted as SQL Server converts it to the column's type.
QString ServerReader::assigned(int from, int to, const QString &table, const QString &column)
{
    // The steps below rely on the type found here and on whether the value was written out. The
    // first that applies returns, so their order counts.
    const Piece value = expression(from, to);
    const QString type = table.isEmpty() ? QString() : m_catalog.type(table, column);
    // Without a known column type there is nothing to convert to, and a written NULL needs no
    // conversion.
    if (type.isEmpty() || value.type == Type::Null)
        return value.text;
    // A date column keeps the day only, as SQL Server's date.
    if (isDayColumn(m_catalog, table, column)) {
        if (value.literal && value.type == Type::Text) {
            const QString day = ServerValues::date(value.value, ServerValues::DateForm::Date);
            if (day.isEmpty())
                throw DbError(DbError::TypeMismatch,
                    QStringLiteral("Der Text \"%1\" ist kein Datum, das die Datenbank lesen kann.").arg(value.value),
                    m_sql);
            m_changed = true;
            return m_writing.day(day);
        }
        // The day of a value not written out has to be taken when the statement runs. It counts as
        // a change if dayOf() writes something different.
        const QString stored = m_writing.dayOf(value.text);
        m_changed = m_changed || stored != value.text;
        return stored;
    }
    // A bit column has the type bit on SQLite and smallint on PostgreSQL. It must be told apart
    // before whole, since "smallint" contains "int".
    const bool bit = type == QLatin1String(m_engine == Engine::Sqlite ? "bit" : "smallint");
    const bool whole = !bit && type.contains(QLatin1String("int"));
    // Means a type with its precision, such as numeric(10,2); a bare numeric goes on to
    // storedValue().
    const bool decimal = type.startsWith(QLatin1String("numeric(")) || type.startsWith(QLatin1String("decimal("));
    // SQL Server reads a blank text as the whole number 0.
    if (whole && value.literal && value.type == Type::Text && value.value.trimmed().isEmpty()) {
        // Settled before the check of number texts. For bit and decimal columns a blank text does
        // go through that check.
        m_changed = true;
        return QStringLiteral("0");
    }
    // A negative result of ServerValues::bit() means that the text cannot be read as a bit.
    if ((bit || whole || decimal) && value.literal && value.type == Type::Text
        && (bit ? ServerValues::bit(value.value) < 0 : !isNumberText(value.value)))
        notConvertible(value.value, bit ? QStringLiteral("bit") : type);
    // The content of a text column or a text function is not known here, so it is passed on
    // without a check or a cast.
    if (value.type == Type::Text && !value.literal)
        return value.text;
    const auto cast = [&](const QString &target) -> QString {
        m_changed = true;
        return QStringLiteral("CAST(") + value.text + QStringLiteral(" AS ") + target + QLatin1Char(')');
    };
    if (bit)
        return cast(QStringLiteral("bit"));
    // A fraction stored in a whole number is cut, as SQL Server does; a number outside the column's
    // range is an overflow, refused before anything is changed where it is written out.
    const QString wholeType = type == QLatin1String("bigint") ? QStringLiteral("bigint") : QStringLiteral("int");
    if (whole && value.literal && value.type == Type::Number && !value.value.contains(QLatin1Char('.'))
        && !value.value.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        // The size is 4 bytes for int and 8 for bigint. 3000000000 does not fit an int, whose
        // largest value is 2147483647, while a bigint takes it. A number that fits is stored as
        // written, without a cast.
        QString error;
        ServerValues::whole(value.value, wholeType == QLatin1String("int") ? 4 : 8, &error);
        if (!error.isEmpty())
            throw DbError(DbError::TypeMismatch, error, m_sql);
        return value.text;
    }
    // 12.7, 1e3 and ? arrive here and are cast. A written text such as '12' has passed the number
    // check and goes on to storedValue().
    if (whole && (value.type == Type::Number || value.type == Type::Unknown))
        return cast(wholeType);
    if (decimal) {
        const QString stored = m_writing.storedDecimal(value.text, type);
        // Comparing with the text handed in keeps a value that needed no conversion from counting
        // as a change.
        m_changed = m_changed || stored != value.text;
        return stored;
    }
    // PostgreSQL keeps microseconds; SQL Server's DateTime2 holds one digit more.
    if (type.startsWith(QLatin1String("timestamp")) && value.literal && value.type == Type::Text) {
        const QString date = ServerValues::date(value.value, ServerValues::DateForm::DateTime2);
        // Of seven digits the last must be 0: .1234560 passes, .1234567 is refused instead of
        // losing a digit. A text that cannot be read as a date is not refused here and goes on to
        // storedValue().
        if (!date.isEmpty() && !date.endsWith(QLatin1Char('0')))
            throw DbError(DbError::TypeMismatch,
                QStringLiteral("Der Zeitpunkt \"%1\" hat mehr Stellen nach der Sekunde, als diese Datenbank "
                               "speichern kann (sechs).")
                    .arg(value.value),
                m_sql);
    }
    const QString stored = m_writing.storedValue(value.text, type);
    m_changed = m_changed || stored != value.text;
    return stored;
}

} // namespace

// The reader lives for this one call, so tables, aliases and m_changed of one statement do not
// reach the next.
QString readAsServer(const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog)
{
    return ServerReader(sql, tokens, engine, catalog).read();
}

} // namespace Db::Dialect
