/*
 * Rewrites two SQL Server statement forms, SELECT … INTO and UPDATE … FROM, into forms the engines
 * run. Each function first examines the significant tokens and returns false, with result
 * untouched, when the statement has another form; a recognised form with a part that cannot be
 * carried ends in a refusal instead. Clauses are found by counting brackets, so the words of a
 * subquery are passed over. Only the arrangement of the parts changes here: the expressions inside
 * them are left to translateGeneral, whose text ends up in result.
 */
#include "ScriptStatement.h"

#include "Catalog.h"
#include "DbError.h"
#include "EngineWriting.h"
#include "QueryDialect.h"

namespace Db::Dialect {

namespace {

// The significant token at depth 0 from `from` on that is the word; -1 when there is none.
int wordAtTop(const QList<Token> &sig, int from, const char *word, int to = -1)
{
    // Depth is counted from the starting token, so `from` has to stand outside any brackets.
    int depth = 0;
    for (int i = from; i < (to < 0 ? int(sig.size()) : to); ++i) {
        if (isSymbol(sig.at(i), '('))
            ++depth;
        else if (isSymbol(sig.at(i), ')'))
            --depth;
        else if (depth == 0 && isWord(sig.at(i), word))
            return i;
    }
    return -1;
}

// The text of sql from the significant token `from` up to (not with) `to`; to == sig.size(): to the end,
// without a closing ";".
QString textBetween(const QString &sql, const QList<Token> &sig, int from, int to)
{
    if (from >= to)
        return QString();
    // The pieces are put in brackets or continued with more text, where a ";" in the middle would
    // end the statement early.
    int last = to - 1;
    while (last >= from && isSymbol(sig.at(last), ';'))
        --last;
    if (last < from)
        return QString();
    // Cut from the original text rather than joined from tokens, so blanks and comments between
    // the tokens stay as written.
    return sql.mid(sig.at(from).begin, sig.at(last).begin + sig.at(last).length - sig.at(from).begin);
}

// One table of the FROM clause of an UPDATE: as written, its alias and the condition of its join.
struct Source
{
    QString written;
    // The table without its owner, needed to match the target; the new statement is built from
    // `written`.
    QString name;
    QString alias;
    // Without the word ON; empty for a table that has no condition of its own.
    QString condition;
};

} // namespace

bool translateSelectInto(
    const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog, Translation *result)
{
    const QList<Token> sig = significant(tokens);
    if (sig.isEmpty() || !isWord(sig.at(0), "SELECT"))
        return false;
    const int from = wordAtTop(sig, 1, "FROM");
    // Without a FROM, `from` is -1 and the search runs to the end, so SELECT 1 AS a INTO t is
    // recognised too.
    const int into = wordAtTop(sig, 1, "INTO", from);
    if (into < 0)
        return false;
    int k = into + 1;
    if (k + 2 < sig.size() && isSymbol(sig.at(k + 1), '.'))
        k += 2; // the owner
    if (k >= sig.size() || !isName(sig.at(k)))
        refuse(QStringLiteral("SELECT … INTO"), sql);
    const QString name = sig.at(k).value;
    if (name.startsWith(QLatin1Char('#')))
        refuse(QStringLiteral("SELECT … INTO #") + name.mid(1), sql);
    // The message shows the name as the catalog spells it, which may differ from the script's
    // spelling.
    if (!catalog.table(name).isEmpty())
        throw DbError(DbError::StatementFailed,
            QStringLiteral("Die Tabelle \"%1\" gibt es in der Datenbank schon; SELECT … INTO legt eine neue an.")
                .arg(catalog.table(name)),
            sql);
    // INTO, the owner and the name are cut out of the full token list: SELECT a INTO dbo.t FROM b
    // goes on as SELECT a FROM b. The blank keeps the words on both sides of the cut apart.
    QList<Token> rest = tokens.mid(0, positionOf(tokens, sig.at(into)));
    rest.append(blank);
    rest += tokens.mid(positionOf(tokens, sig.at(k)) + 1);
    result->text = QStringLiteral("CREATE TABLE ") + quote(name) + QStringLiteral(" AS ")
        + translateGeneral(sql, rest, engine, catalog, &result->usesDatabaseCatalog).trimmed();
    result->changesSchema = true;
    return true;
}

bool translateUpdateFrom(
    const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog, Translation *result)
{
    const QList<Token> sig = significant(tokens);
    // Four tokens are the least needed to read the target below without running past the end, with
    // or without an owner.
    if (sig.size() < 4 || !isWord(sig.at(0), "UPDATE"))
        return false;
    int k = 1;
    if (k + 2 < sig.size() && isSymbol(sig.at(k + 1), '.'))
        k += 2;
    const QString target = sig.at(k).value;
    const int set = k + 1;
    if (set >= sig.size() || !isWord(sig.at(set), "SET"))
        return false;
    // A FROM inside brackets does not count: SET a = (SELECT MAX(x) FROM b) alone is no UPDATE …
    // FROM, and false is returned.
    const int from = wordAtTop(sig, set + 1, "FROM");
    if (from < 0)
        return false;
    int where = wordAtTop(sig, from + 1, "WHERE");
    const int end = where < 0 ? int(sig.size()) : where;
    const QString form = QStringLiteral("UPDATE … FROM");

    // The tables of FROM, each with its alias and the condition that joins it.
    QList<Source> sources;
    // Each turn reads one table with its alias and condition, then steps over the comma or join
    // words, so i stands on the start of the next table or at the end.
    for (int i = from + 1; i < end;) {
        if (isSymbol(sig.at(i), '('))
            refuse(form + QStringLiteral(" (…)"), sql);
        Source source;
        const int first = i;
        if (i + 2 < end && isSymbol(sig.at(i + 1), '.'))
            i += 2;
        if (!isName(sig.at(i)))
            refuse(form, sql);
        source.name = sig.at(i).value;
        source.written = textBetween(sql, sig, first, i + 1);
        ++i;
        if (i < end && isWord(sig.at(i), "AS"))
            ++i;
        // A keyword behind the table belongs to the next part of the clause and must not be
        // swallowed as an alias.
        if (i < end && isName(sig.at(i)) && !isKeyword(sig.at(i).value))
            source.alias = sig.at(i++).value;
        if (i < end && isWord(sig.at(i), "WITH"))
            refuse(form + QStringLiteral(" … WITH (…)"), sql);
        if (i < end && isWord(sig.at(i), "ON")) {
            // the condition reaches to the next join
            const int on = ++i;
            // A comma inside brackets, as in ISNULL(a.x, 0), belongs to the condition and does not
            // start another table.
            int depth = 0;
            for (; i < end; ++i) {
                if (isSymbol(sig.at(i), '('))
                    ++depth;
                else if (isSymbol(sig.at(i), ')'))
                    --depth;
                else if (depth == 0
                    && (isWord(sig.at(i), "INNER") || isWord(sig.at(i), "JOIN") || isWord(sig.at(i), "LEFT")
                        || isWord(sig.at(i), "RIGHT") || isWord(sig.at(i), "FULL") || isWord(sig.at(i), "CROSS")
                        || isWord(sig.at(i), "OUTER") || isSymbol(sig.at(i), ',')))
                    break;
            }
            source.condition = textBetween(sql, sig, on, i);
        }
        sources.append(source);
        if (i >= end)
            break;
        // the next table: after a comma, JOIN, INNER JOIN or CROSS JOIN; an outer join keeps rows the
        // update would have to tell apart
        if (isSymbol(sig.at(i), ',')) {
            ++i;
        } else if (isWord(sig.at(i), "JOIN")) {
            ++i;
        } else if ((isWord(sig.at(i), "INNER") || isWord(sig.at(i), "CROSS")) && i + 1 < end
            && isWord(sig.at(i + 1), "JOIN")) {
            i += 2;
        } else {
            refuse(form + QStringLiteral(" … ") + sig.at(i).value.toUpper() + QStringLiteral(" JOIN"), sql);
        }
    }
    // The target is named by its alias or, without one, by its table.
    int own = -1;
    // Aliases are searched through all tables before any table name: in UPDATE b … FROM b x, c b
    // the target is c, though a table named b stands first. A table with an alias is not found by
    // its own name.
    for (int s = 0; s < sources.size() && own < 0; ++s) {
        if (Catalog::fold(sources.at(s).alias) == Catalog::fold(target))
            own = s;
    }
    for (int s = 0; s < sources.size() && own < 0; ++s) {
        if (sources.at(s).alias.isEmpty() && Catalog::fold(sources.at(s).name) == Catalog::fold(target))
            own = s;
    }
    if (own < 0)
        refuse(form + QStringLiteral(" mit einer Zieltabelle außerhalb von FROM"), sql);

    // SET alias.column = …: the engines name the column alone.
    QStringList assignments;
    const QList<QList<Token>> parts = splitAtCommas(tokens, positionOf(tokens, sig.at(set)) + 1);
    for (const QList<Token> &part : parts) {
        QList<Token> partSig = significant(part);
        // the last part runs to FROM
        const int cutAt = [&] {
            // Compared by position in the text, because the indexes of partSig and sig do not
            // correspond. A part that starts behind FROM, such as one made by a comma between
            // tables, is cut to nothing and skipped.
            for (int p = 0; p < partSig.size(); ++p) {
                if (partSig.at(p).begin >= sig.at(from).begin)
                    return p;
            }
            return int(partSig.size());
        }();
        partSig = partSig.mid(0, cutAt);
        if (partSig.isEmpty())
            continue;
        // k.Preis = o.Preis becomes Preis = o.Preis; the right side keeps its alias.
        int column = 0;
        if (partSig.size() > 2 && isSymbol(partSig.at(1), '.'))
            column = 2;
        assignments.append(textBetween(sql, partSig, column, int(partSig.size())));
    }

    // UPDATE k SET k.a = o.b FROM Kunden k JOIN Orte o ON k.id = o.id WHERE o.x = 1 becomes UPDATE
    // Kunden AS k SET a = o.b FROM Orte o WHERE (k.id = o.id) AND (o.x = 1).
    const Source &updated = sources.at(own);
    QString text = QStringLiteral("UPDATE ") + updated.written
        + (updated.alias.isEmpty() ? QString() : QStringLiteral(" AS ") + updated.alias) + QStringLiteral(" SET ")
        + assignments.join(QStringLiteral(", "));
    // The target is left out of the new FROM, since naming it again would join the table to
    // itself.
    QStringList others;
    QStringList conditions;
    for (int s = 0; s < sources.size(); ++s) {
        // With inner joins alone, a condition means the same in WHERE as in ON, so the target's
        // own can move there too. The brackets keep an OR inside one condition from reaching
        // across the ANDs.
        if (!sources.at(s).condition.isEmpty())
            conditions.append(QLatin1Char('(') + sources.at(s).condition + QLatin1Char(')'));
        if (s != own)
            others.append(sources.at(s).written
                + (sources.at(s).alias.isEmpty() ? QString() : QLatin1Char(' ') + sources.at(s).alias));
    }
    if (where >= 0)
        conditions.append(QLatin1Char('(') + textBetween(sql, sig, where + 1, int(sig.size())) + QLatin1Char(')'));
    if (!others.isEmpty())
        text += QStringLiteral(" FROM ") + others.join(QStringLiteral(", "));
    if (!conditions.isEmpty())
        text += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    bool unused = false;
    // The rearranged text is still in SQL Server's language. It is split into tokens anew, because
    // the old positions belong to the old text.
    result->text = translateGeneral(text, tokenize(text), engine, catalog, &unused);
    return true;
}

} // namespace Db::Dialect
