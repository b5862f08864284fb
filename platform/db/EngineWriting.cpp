/*
 * Writes the pieces of SQL that SQLite and PostgreSQL need in different forms; it takes SQL text
 * and returns SQL text without running any. EngineWriting::of() chooses one of two shared objects,
 * and the base class supplies the forms both use, such as text folded for comparison. The SQLite
 * side calls functions and a collation named in ServerValues, while the PostgreSQL side uses the
 * server's own functions and regular expressions. Expressions are inserted as they come, so they
 * must be finished SQL. The free functions at the end quote names and texts and rewrite a CREATE
 * TABLE statement.
 */
#include "EngineWriting.h"

#include "Catalog.h"
#include "GermanCollation.h"
#include "ServerValues.h"
#include "SqlTokens.h"

namespace Db::Dialect {

namespace {

// A sign of a text searched by a PostgreSQL regular expression, as itself.
QString regexSign(QChar c)
{
    // Letters and digits must stay bare, because a backslash gives them a meaning of their own
    // (\d, \1). Any other sign gets one: "a.b" becomes "a\.b".
    return c.isLetterOrNumber() || c == QLatin1Char('_') ? QString(c) : QStringLiteral("\\") + c;
}

// SQL Server's LIKE pattern (already in capitals) as an anchored regular expression of PostgreSQL.
QString likeExpression(const QString &pattern)
{
    // The anchors are needed because ~ finds a match anywhere, while LIKE must cover the whole
    // text. "A%B_[0-9]" becomes "^A.*B.[0-9]$".
    QString out = QStringLiteral("^");
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%')) {
            out += QStringLiteral(".*");
        } else if (c == QLatin1Char('_')) {
            out += QLatin1Char('.');
        } else if (c == QLatin1Char('[') && pattern.indexOf(QLatin1Char(']'), i + 2) > i) {
            // The search starts two signs on, so a "]" directly after the bracket belongs to the
            // class. A "[" that is never closed does not get here and stands for itself.
            const qsizetype close = pattern.indexOf(QLatin1Char(']'), i + 2);
            out += QLatin1Char('[');
            for (qsizetype k = i + 1; k < close; ++k) {
                const QChar inner = pattern.at(k);
                const bool kept = (inner == QLatin1Char('^') && k == i + 1)
                    || (inner == QLatin1Char('-') && k > i + 1 && k + 1 < close);
                // PostgreSQL reads a backslash as an escape even inside a class, so it is doubled.
                out += kept ? QString(inner) : (inner == QLatin1Char('\\') ? QStringLiteral("\\\\") : QString(inner));
            }
            out += QLatin1Char(']');
            // The loop's own step then moves past the closing bracket.
            i = close;
        } else {
            out += regexSign(c);
        }
    }
    return out + QLatin1Char('$');
}

// The functions and the collation it names must be registered on the connection before such a
// statement runs; otherwise SQLite refuses the statement.
class SqliteWriting : public EngineWriting
{
public:
    Engine engine() const override { return Engine::Sqlite; }
    QString rightOf(const QString &text, const QString &count) const override
    {
        // For 'Kunde' and 2 the start is max(5 - 2, 0) + 1 = 4, giving 'de'; a count of 9 starts
        // at 1 and gives the whole text. The parentheses keep a count such as "a - b" together.
        // The text is written twice, so its expression is evaluated twice.
        return QStringLiteral("substr(") + text + QStringLiteral(", max(length(") + text + QStringLiteral(") - (")
            + count + QStringLiteral("), 0) + 1)");
    }
    QString character(const QString &code) const override { return QStringLiteral("char(") + code + QLatin1Char(')'); }
    // SQLite keeps a decimal column's scale but not its rounding.
    QString storedDecimal(const QString &value, const QString &columnType) const override
    {
        // Takes the type from its parenthesis on, so the column type must have one: numeric(10,2)
        // gives CAST(... AS decimal(10,2)).
        return QStringLiteral("CAST(") + value + QStringLiteral(" AS decimal")
            + columnType.mid(columnType.indexOf(QLatin1Char('('))) + QLatin1Char(')');
    }
    // The connection's collation without case (see ServerValues): it orders, groups and compares alike.
    QString orderedText(const QString &expression) const override
    {
        return expression + QStringLiteral(" COLLATE ") + QLatin1String(ServerValues::caseFreeCollation);
    }
    QString groupedText(const QString &expression) const override { return orderedText(expression); }
    QString liked(const QString &value, const QString &pattern, const QString &, bool negated) const override
    {
        // The literal form of the pattern is not needed here, because the function receives the
        // pattern's value when the statement runs.
        return (negated ? QStringLiteral("NOT ") : QString()) + QLatin1String(ServerValues::likeFunction)
            + QLatin1Char('(') + value + QStringLiteral(", ") + pattern + QLatin1Char(')');
    }
    // The connection's replace() finds without regard to case (see ServerValues).
    QString replaced(
        const QString &text, const QString &from, const QString &to, const QString &, const QString &) const override
    {
        return QStringLiteral("replace(") + text + QStringLiteral(", ") + from + QStringLiteral(", ") + to
            + QLatin1Char(')');
    }
    QString day(const QString &isoDay) const override { return textLiteral(isoDay); }
    QString dayOf(const QString &expression) const override
    {
        // The form goes into the SQL as the enum's number, so the registered function must read
        // the same numbering.
        return QLatin1String(ServerValues::dateFunction) + QLatin1Char('(') + expression + QStringLiteral(", ")
            + QString::number(int(ServerValues::DateForm::Date)) + QLatin1Char(')');
    }
    // SQLite gives Null for a division by zero.
    QString divided(const QString &a, const QString &op, const QString &b) const override
    {
        // Any operator other than % becomes a division, so callers may pass only / or %.
        return QLatin1String(op == QLatin1String("%") ? ServerValues::moduloFunction : ServerValues::divideFunction)
            + QLatin1Char('(') + a + QStringLiteral(", ") + b + QLatin1Char(')');
    }
};

class PostgresWriting : public EngineWriting
{
public:
    Engine engine() const override { return Engine::Postgres; }
    QString rightOf(const QString &text, const QString &count) const override
    {
        return QStringLiteral("right(") + text + QStringLiteral(", ") + count + QLatin1Char(')');
    }
    QString character(const QString &code) const override { return QStringLiteral("chr(") + code + QLatin1Char(')'); }
    // A PostgreSQL numeric column rounds to its own scale when it stores the value, so nothing is
    // added here.
    QString storedDecimal(const QString &value, const QString &) const override { return value; }
    QString orderedText(const QString &expression) const override
    {
        // in parentheses: BETWEEN takes no COLLATE in its bounds otherwise
        return QLatin1Char('(') + comparedText(expression) + GermanCollation::collateClause(Engine::Postgres)
            + QLatin1Char(')');
    }
    // 'Ab ' and 'AB' both become 'AB' and fall into one group.
    QString groupedText(const QString &expression) const override { return comparedText(expression); }
    // A pattern written out becomes a regular expression (LIKE knows no classes); another one is compared
    // by LIKE, in capitals.
    QString liked(
        const QString &value, const QString &pattern, const QString &patternLiteral, bool negated) const override
    {
        // SQL Server's LIKE has no escape sign of its own; PostgreSQL's takes "\\" for one
        if (patternLiteral.isNull())
            return likeText(value) + (negated ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE "))
                + likeText(pattern) + QStringLiteral(" ESCAPE ''");
        // An empty literal is not null and so comes here as "^$", matching only an empty text.
        // Both sides must be in capitals: 'Kun[dt]%' is compared as '^KUN[DT].*$'.
        return likeText(value) + (negated ? QStringLiteral(" !~ ") : QStringLiteral(" ~ "))
            + textLiteral(likeExpression(patternLiteral.toUpper()));
    }
    // PostgreSQL's replace() minds case, so the search runs as a regular expression with the flags
    // g (every hit) and i (any case): replacing 'a' by 'x' in 'Aa-a' gives 'xx-x'. Search text and
    // replacement must therefore lose their special signs first, here when they are literals and
    // in the SQL itself when they are expressions.
    QString replaced(const QString &text, const QString &from, const QString &to, const QString &fromLiteral,
        const QString &toLiteral) const override
    {
        QString pattern;
        if (fromLiteral.isNull()) {
            // The server escapes the value at run time: the replacement '\\\1' is a backslash
            // followed by the sign that was caught, as regexSign() does for a literal.
            pattern = QStringLiteral("regexp_replace(") + from + QStringLiteral(", '([^[:alnum:]_])', '\\\\\\1', 'g')");
        } else {
            for (const QChar c : fromLiteral)
                pattern += regexSign(c);
            pattern = textLiteral(pattern);
        }
        QString replacement;
        if (toLiteral.isNull()) {
            // In a replacement, \1 and \& would insert parts of the match, so each backslash is
            // doubled to stand for itself.
            replacement = QStringLiteral("replace(") + to + QStringLiteral(", '\\', '\\\\')");
        } else {
            replacement = toLiteral;
            replacement.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            replacement = textLiteral(replacement);
        }
        // an empty text searched leaves the text as it is (an empty pattern would match everywhere)
        return QStringLiteral("CASE WHEN ") + from + QStringLiteral(" = '' THEN ") + text
            + QStringLiteral(" ELSE regexp_replace(") + text + QStringLiteral(", ") + pattern + QStringLiteral(", ")
            + replacement + QStringLiteral(", 'gi') END");
    }
    QString divided(const QString &a, const QString &op, const QString &b) const override
    {
        // PostgreSQL raises an error for a zero divisor by itself. No parentheses are added, so
        // operands such as "x + 1" must bring their own.
        return a + QLatin1Char(' ') + op + QLatin1Char(' ') + b;
    }
    QString day(const QString &isoDay) const override
    {
        return QStringLiteral("CAST(") + textLiteral(isoDay) + QStringLiteral(" AS date)");
    }
    // the column's type drops the time itself
    QString dayOf(const QString &expression) const override { return expression; }
};

} // namespace

// Engine::None also gets the SQLite forms. The objects are made on the first call and live until
// the program ends, so the reference may be kept.
const EngineWriting &EngineWriting::of(Engine engine)
{
    static const SqliteWriting sqlite;
    static const PostgresWriting postgres;
    if (engine == Engine::Postgres)
        return postgres;
    return sqlite;
}

// Makes comparisons ignore case and trailing spaces.
QString EngineWriting::comparedText(const QString &expression) const
{
    return QStringLiteral("upper(rtrim(") + expression + QStringLiteral("))");
}

// Unlike comparedText(), trailing spaces stay, because they count in a LIKE comparison.
QString EngineWriting::likeText(const QString &expression) const
{
    return QStringLiteral("upper(") + expression + QLatin1Char(')');
}

// Trailing spaces are not counted: 'ab  ' has length 2.
QString EngineWriting::length(const QString &text) const
{
    return QStringLiteral("length(rtrim(") + text + QStringLiteral("))");
}

QString EngineWriting::storedValue(const QString &value, const QString &) const
{
    return value;
}

QString textLiteral(const QString &text)
{
    // Only the quote is doubled. A backslash stays single, which relies on PostgreSQL's default of
    // standard_conforming_strings being on.
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString quote(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Replaces the entry of the named column, adds the definition when column is empty, or drops the
// table rule called column when the definition is empty. With column Name and definition "Name
// varchar(50)", CREATE TABLE Kunden (id integer, Name text) becomes CREATE TABLE "Neu" (id
// integer, Name varchar(50)) for the new name Neu.
QString withColumnDefinition(
    const QString &createSql, const QString &newName, const QString &column, const QString &definition)
{
    const QList<Token> tokens = tokenize(createSql);
    int open = 0;
    while (open < tokens.size()
        && !(tokens.at(open).type == Token::Type::Symbol && tokens.at(open).value == QLatin1String("(")))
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
        // without a definition, the table's rule of that name goes
        if (definition.isEmpty() && !column.isEmpty() && sig.size() > 1 && isWord(sig.first(), "CONSTRAINT")
            && Catalog::fold(sig.at(1).value) == Catalog::fold(column)) {
            replaced = true;
            continue;
        }
        // Cut from the original text rather than joined from tokens, so quotes, spelling and
        // spacing within an untouched entry survive.
        const int from = sig.first().begin;
        const int to = sig.last().begin + sig.last().length;
        definitions.append(createSql.mid(from, to - from));
    }
    if (!replaced)
        definitions.append(definition);
    return QStringLiteral("CREATE TABLE ") + quote(newName) + QStringLiteral(" (")
        + definitions.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace Db::Dialect
