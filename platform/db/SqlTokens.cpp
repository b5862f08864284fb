/*
 * Cuts a SQL text into tokens and supplies the tests and searches that the translation works with.
 * tokenize() keeps spaces and comments as tokens of their own, so the tokens follow each other
 * without gaps and each one leads back to its place in the text. significant() drops those two
 * kinds for matching grammar; its positions therefore differ from those in the full list, and
 * positionOf() leads back by the text offset. The only shared state is the keyword set, filled
 * once and then only read.
 */
#include "SqlTokens.h"

#include "DbError.h"

#include <QSet>

namespace Db::Dialect {

namespace {

// Words of the dialect that are never identifiers. A word outside this list and outside the catalog is
// treated as an identifier and quoted, unless a "(" follows it (a function).
const QSet<QString> &keywords()
{
    // Filled on the first call; C++ makes this initialization safe between threads. The entries
    // must be upper case, because isKeyword() raises its word to upper case before the look-up.
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char *w : { "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUTOINCREMENT", "BETWEEN", "BY",
                 "CASE", "CAST", "CHECK", "COLLATE", "COLUMN", "CONSTRAINT", "CREATE", "CROSS", "DATABASE", "DEFAULT",
                 "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END", "ESCAPE", "EXCEPT", "EXISTS", "FALSE", "FOREIGN",
                 "FROM", "FULL", "GENERATED", "GROUP", "HAVING", "IDENTITY", "IF", "IN", "INDEX", "INNER", "INSERT",
                 "INTERSECT", "INTO", "IS", "JOIN", "KEY", "LEFT", "LIKE", "LIMIT", "NOT", "NULL", "OFFSET", "ON", "OR",
                 "ORDER", "OUTER", "PRIMARY", "REFERENCES", "RETURNING", "RIGHT", "SELECT", "SET", "TABLE", "THEN",
                 "TOP", "TRUE", "UNION", "UNIQUE", "UPDATE", "USING", "VALUES", "VIEW", "WHEN", "WHERE", "WITH",
                 "INTEGER", "INT", "TEXT", "VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "NTEXT", "SMALLINT", "BIGINT", "BIT",
                 "REAL", "FLOAT", "DATETIME", "TIMESTAMP", "MAX", "BEGIN", "COMMIT", "ROLLBACK", "TRANSACTION",
                 "ALWAYS", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP" })
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

} // namespace

// Returns the position just after the number that starts at i; i must lie inside the text. shape()
// calls it as well as tokenize(), so both end a number at the same character.
int numberEnd(QStringView sql, int i)
{
    const int n = int(sql.size());
    // a binary value: 0x48656C6C6F
    if (sql.at(i) == QLatin1Char('0') && i + 1 < n
        && (sql.at(i + 1) == QLatin1Char('x') || sql.at(i + 1) == QLatin1Char('X'))) {
        i += 2;
        while (i < n
            && ((sql.at(i) >= QLatin1Char('0') && sql.at(i) <= QLatin1Char('9'))
                || (sql.at(i).toLower() >= QLatin1Char('a') && sql.at(i).toLower() <= QLatin1Char('f'))))
            ++i;
        return i;
    }
    // Digits and points are taken in any order, so 1.2.3 is read as one number; nothing here
    // checks its form.
    while (i < n && (sql.at(i).isDigit() || sql.at(i) == QLatin1Char('.')))
        ++i;
    // a float with its exponent: 1.5E+300, 1E-05
    if (i + 1 < n && (sql.at(i) == QLatin1Char('e') || sql.at(i) == QLatin1Char('E'))) {
        // The exponent counts only when a digit follows. For 1.5E+300, i stops at 3, e skips the
        // sign to 5 and runs to 8. For 12e+ the result stays 2, and the e starts a word of its
        // own.
        int e = i + 1;
        if (sql.at(e) == QLatin1Char('+') || sql.at(e) == QLatin1Char('-'))
            ++e;
        if (e < n && sql.at(e).isDigit()) {
            while (e < n && sql.at(e).isDigit())
                ++e;
            i = e;
        }
    }
    return i;
}

// Every branch moves i forward by at least one character, so the loop ends on any input. A text or
// quoted name that is never closed runs to the end of the statement instead of failing.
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
            tokens.append({ Token::Type::Space, start, i - start, {} });
        } else if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n) {
                if (sql.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && sql.at(i + 1) == QLatin1Char('\'')) {
                        // A doubled quote is part of the text: 'it''s' stays one token.
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            // The value stays empty for texts; a caller that needs the characters must cut them
            // out of the statement by position and length.
            tokens.append({ Token::Type::String, start, i - start, {} });
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            tokens.append({ Token::Type::Comment, start, i - start, {} });
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            // Comments nest, as on SQL Server and PostgreSQL: /* a /* b */ c */ is one.
            int depth = 0;
            // The loop starts on the opening mark itself, which raises depth to 1. In the example
            // above, depth runs 1, 2, 1, 0 and the last mark ends the token.
            while (i < n) {
                if (sql.at(i) == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (sql.at(i) == QLatin1Char('*') && i + 1 < n && sql.at(i + 1) == QLatin1Char('/')) {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
            // The last member is true when the text ended before the comment was closed.
            tokens.append({ Token::Type::Comment, start, i - start, {}, depth > 0 });
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            QString name;
            ++i;
            while (i < n) {
                if (sql.at(i) == close) {
                    if (i + 1 < n && sql.at(i + 1) == close) {
                        // The value holds the bare name while the position and length cover the
                        // written form: [a]]b] gives the value a]b with length 6.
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
            tokens.append({ Token::Type::Quoted, start, i - start, name });
        } else if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')) {
            while (i < n
                && (sql.at(i).isLetterOrNumber() || sql.at(i) == QLatin1Char('_') || sql.at(i) == QLatin1Char('$')
                    || sql.at(i) == QLatin1Char('@') || sql.at(i) == QLatin1Char('#')
                    || sql.at(i).category() == QChar::Mark_NonSpacing))
                ++i;
            tokens.append({ Token::Type::Word, start, i - start, sql.mid(start, i - start) });
        } else if (c.isDigit()) {
            i = numberEnd(sql, i);
            tokens.append({ Token::Type::Number, start, i - start, sql.mid(start, i - start) });
        } else {
            ++i;
            // One character per symbol, so <= arrives as two tokens, and a minus sign is separate
            // from the number after it.
            tokens.append({ Token::Type::Symbol, start, 1, QString(c) });
        }
    }
    return tokens;
}

// Looks at the text alone: the value of a quoted [Order] would match too, so callers must check
// the token's type first.
bool isKeyword(const QString &word)
{
    return keywords().contains(word.toUpper());
}

// The search starts after i, so -1 finds the first significant token. The result is -1 when none
// is left and must be checked before it is used as an index.
int nextSignificant(const QList<Token> &tokens, int i)
{
    for (++i; i < tokens.size(); ++i) {
        if (tokens.at(i).type != Token::Type::Space && tokens.at(i).type != Token::Type::Comment)
            return i;
    }
    return -1;
}

// The search starts before i, so tokens.size() finds the last significant token.
int previousSignificant(const QList<Token> &tokens, int i)
{
    for (--i; i >= 0; --i) {
        if (tokens.at(i).type != Token::Type::Space && tokens.at(i).type != Token::Type::Comment)
            return i;
    }
    return -1;
}

// A quoted name never matches, so a column called [SELECT] is not taken for the keyword.
bool isWord(const Token &t, const char *word)
{
    return t.type == Token::Type::Word && t.value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isSymbol(const Token &t, char symbol)
{
    return t.type == Token::Type::Symbol && t.value.size() == 1 && t.value.at(0) == QLatin1Char(symbol);
}

// Keywords pass as well, since they are Word tokens; isKeyword() tells them apart.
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

// The tokens of list from the significant token `from` on (spaces kept), for translateGeneral().
QList<Token> tokensFrom(const QList<Token> &list, const Token &from)
{
    QList<Token> out;
    // Compared by text offset, so `from` may be a copy taken from significant().
    for (const Token &t : list) {
        if (t.begin >= from.begin)
            out.append(t);
    }
    return out;
}

// Splits tokens (from `from` on) at the commas outside parentheses, up to a closing ")" of the outer level.
QList<QList<Token>> splitAtCommas(const QList<Token> &tokens, int from, int *end)
{
    // `from` must lie behind the opening parenthesis; on it, depth would be 1 and the commas
    // inside would not split. "a, f(b, c)) x" gives "a" and " f(b, c)", with *end at the last ")".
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
    // Appended even when empty, so there is always at least one part, and a trailing comma yields
    // an empty last one.
    parts.append(current);
    if (end)
        *end = i;
    return parts;
}

// The position in tokens of a significant token.
int positionOf(const QList<Token> &tokens, const Token &t)
{
    // Offsets are unique because no token is empty. A miss gives tokens.size(), not -1.
    for (int i = 0; i < tokens.size(); ++i) {
        if (tokens.at(i).begin == t.begin)
            return i;
    }
    return int(tokens.size());
}

// The position of the ")" that closes the "(" at open (tokens with spaces); tokens.size() when none.
int closingParenthesis(const QList<Token> &tokens, int open)
{
    // `open` must be the position of a "(", which raises depth to 1 before any ")" is counted.
    // Parentheses within texts and comments do not count, as those are single tokens.
    int depth = 0;
    for (int i = open; i < tokens.size(); ++i) {
        if (isSymbol(tokens.at(i), '('))
            ++depth;
        else if (isSymbol(tokens.at(i), ')') && --depth == 0)
            return i;
    }
    return int(tokens.size());
}

// Always throws, so callers need no return after it. `form` is the construct named in the message;
// the whole statement travels with the error.
[[noreturn]] void refuse(const QString &form, const QString &sql)
{
    throw DbError(DbError::StatementFailed,
        QStringLiteral("Die Anweisung verwendet \"%1\" von SQL Server; das kann diese Datenbank nicht "
                       "ausführen.")
            .arg(form),
        sql);
}

} // namespace Db::Dialect
