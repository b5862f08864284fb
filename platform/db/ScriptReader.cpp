#include "ScriptReader.h"

#include "Catalog.h"
#include "DbError.h"
#include "QueryDialect.h"
#include "SchemaRelations.h"
#include "ScriptContract.h"
#include "ScriptExpressions.h"
#include "SqlDialect.h"
#include "SqlTokens.h"
#include "StatementTables.h"

#include <QSet>

#include <functional>

namespace Db::ScriptReader {

using namespace Dialect;

namespace {

// A part of SQL Server's language that is not carried, named as the sentence reads it: die Funktion "X".
[[noreturn]] void refusePart(const QString &part, const QString &sql)
{
    throw DbError(DbError::StatementFailed,
        QStringLiteral("Die Anweisung verwendet %1 von SQL Server; das kann diese Datenbank nicht ausführen.")
            .arg(part),
        sql);
}

[[noreturn]] void refuseName(const QString &description, const QString &sql)
{
    throw DbError(DbError::UnknownIdentifier, description, sql);
}

// The statement without its comments, each replaced by a blank. SQL Server nests comments: a comment
// opened inside a comment must be closed before the outer one ends. A comment never closed is refused.
QString withoutComments(const QString &sql)
{
    QString out;
    out.reserve(sql.size());
    for (const Token &t : tokenize(sql)) {
        if (t.type != Token::Type::Comment) {
            out += QStringView(sql).mid(t.begin, t.length);
            continue;
        }
        if (t.unclosed)
            throw DbError(DbError::StatementFailed,
                QStringLiteral("Der Kommentar \"%1\" wird in der Anweisung nicht mit \"*/\" geschlossen; die "
                               "Anweisung wird nicht ausgeführt.")
                    .arg(sql.mid(t.begin, 40).simplified()),
                sql);
        out += QLatin1Char(' ');
    }
    return out;
}

// The first words of a statement as its contract names its kind: "INSERT", "CREATE TABLE".
QString kindOf(const QList<Token> &sig)
{
    if (sig.isEmpty())
        return QString();
    const QString first = sig.at(0).value.toUpper();
    if ((first == QLatin1String("CREATE") || first == QLatin1String("DROP") || first == QLatin1String("ALTER")
            || first == QLatin1String("TRUNCATE"))
        && sig.size() > 1 && sig.at(1).type == Token::Type::Word)
        return first + QLatin1Char(' ') + sig.at(1).value.toUpper();
    return first;
}

// The form a refused statement is named by, as the script writes it: "EXEC sp_rename", "CREATE PROCEDURE".
QString kindNamed(const QList<Token> &sig)
{
    const QString first = sig.at(0).value.toUpper();
    if (first == QLatin1String("CREATE") || first == QLatin1String("ALTER")) {
        const int kind = sig.size() > 3 && isWord(sig.at(1), "OR") && isWord(sig.at(2), "ALTER") ? 3 : 1;
        if (kind < sig.size() && sig.at(kind).type == Token::Type::Word)
            return first + QLatin1Char(' ')
                + (isWord(sig.at(kind), "PROC") ? QStringLiteral("PROCEDURE") : sig.at(kind).value.toUpper());
    }
    if (sig.size() > 1 && (sig.at(1).type == Token::Type::Word || sig.at(1).type == Token::Type::Quoted)
        && !isWord(sig.at(0), "MERGE") && !isWord(sig.at(0), "WITH"))
        return first + QLatin1Char(' ') + sig.at(1).value;
    return first;
}

bool isData(const QString &kind)
{
    return kind == QLatin1String("SELECT") || kind == QLatin1String("INSERT") || kind == QLatin1String("UPDATE")
        || kind == QLatin1String("DELETE");
}

/**
 * Reads a statement part by part against the contract (ScriptContract). With a catalog, the names of a
 * data statement are checked too: every table and column must be one the database has.
 */
class PartReader
{
public:
    PartReader(const QString &sql, const QString &text)
        : m_sql(sql)
        , m_text(text)
        , m_tokens(tokenize(text))
    {
        for (int i = 0; i < m_tokens.size(); ++i) {
            if (m_tokens.at(i).type != Token::Type::Space && m_tokens.at(i).type != Token::Type::Comment)
                m_sig.append(i);
        }
    }

    /** The kind of the statement, after it is checked to be carried. */
    QString checkKind() const;
    /** Every part from significant position from on; data: a data statement (names checked with catalog). */
    void checkParts(int from, bool data, const Catalog *catalog) const;
    /** CREATE TABLE, ALTER TABLE: the tables a key references and the columns a CHECK names are there. */
    void checkDefinitionNames(const Catalog &catalog) const;
    /** DROP TABLE: the tables it names, in the catalog's spelling where it has them. */
    QStringList droppedTables() const;
    /** The statement's tokens, comments taken out. */
    const QList<Token> &tokens() const { return m_tokens; }
    /** The significant position of the first AS, for the query of CREATE VIEW; -1 when none. */
    int firstAs() const
    {
        for (int k = 0; k < m_sig.size(); ++k) {
            if (isWord(at(k), "AS"))
                return k;
        }
        return -1;
    }

private:
    const Token &at(int k) const { return m_tokens.at(m_sig.at(k)); }
    bool adjacent(int k) const { return k + 1 < m_sig.size() && at(k + 1).begin == at(k).begin + at(k).length; }
    int argumentCount(int open) const;
    /** True for MAX in nvarchar(max), varbinary(max). */
    bool isTypeSize(int k) const
    {
        return isWord(at(k), "MAX") && k >= 2 && isSymbol(at(k - 1), '(') && isName(at(k - 2))
            && isTypeName(at(k - 2).value);
    }
    /** How many parentheses are open at significant position k. */
    int depthAt(int k) const
    {
        int depth = 0;
        for (int j = 0; j < k; ++j) {
            if (isSymbol(at(j), '('))
                ++depth;
            else if (isSymbol(at(j), ')'))
                --depth;
        }
        return depth;
    }
    void checkName(int k, const StatementTables &tables, const Catalog &catalog, const QSet<QString> &aliases,
        bool selectInto) const;

    const QString &m_sql;
    const QString m_text;
    const QList<Token> m_tokens;
    QList<int> m_sig; // positions of the significant tokens
};

QString PartReader::checkKind() const
{
    QList<Token> sig;
    for (const int i : m_sig)
        sig.append(m_tokens.at(i));
    while (!sig.isEmpty() && isSymbol(sig.last(), ';'))
        sig.removeLast();
    if (sig.isEmpty())
        return QString();
    QString kind = kindOf(sig);
    // CREATE UNIQUE NONCLUSTERED INDEX …
    if (kind.startsWith(QLatin1String("CREATE "))) {
        int k = 1;
        while (k < sig.size()
            && (isWord(sig.at(k), "UNIQUE") || isWord(sig.at(k), "CLUSTERED") || isWord(sig.at(k), "NONCLUSTERED")))
            ++k;
        if (k > 1 && !(k < sig.size() && isWord(sig.at(k), "INDEX")))
            refuse(kindNamed(sig), m_sql);
    }
    if (!ScriptContract::carriesStatement(kind) || sig.at(0).type != Token::Type::Word)
        refuse(kindNamed(sig), m_sql);
    if (kind == QLatin1String("SET")) {
        // SET option ON|OFF, SET IDENTITY_INSERT table ON|OFF: held or refused when they run
        const bool onOff = isWord(sig.last(), "ON") || isWord(sig.last(), "OFF");
        static const QStringList options = { QStringLiteral("ANSI_NULLS"), QStringLiteral("QUOTED_IDENTIFIER"),
            QStringLiteral("ANSI_PADDING"), QStringLiteral("NOCOUNT"), QStringLiteral("CONCAT_NULL_YIELDS_NULL"),
            QStringLiteral("XACT_ABORT"), QStringLiteral("NUMERIC_ROUNDABORT") };
        const bool option = sig.size() == 3 && options.contains(sig.at(1).value.toUpper());
        const bool identity = sig.size() >= 4 && isWord(sig.at(1), "IDENTITY_INSERT");
        if (!onOff || !(option || identity))
            refuse(kindNamed(sig), m_sql);
    }
    if (kind == QLatin1String("ALTER TABLE") || kind == QLatin1String("CREATE TABLE")) {
        // after the table's name: ADD, ALTER COLUMN, DROP COLUMN | CONSTRAINT, [WITH CHECK | NOCHECK] ADD,
        // CHECK | NOCHECK CONSTRAINT; a table made with its columns
        int k = 2;
        while (k + 2 < sig.size() && isName(sig.at(k)) && isSymbol(sig.at(k + 1), '.'))
            k += 2;
        ++k;
        const bool alter = kind == QLatin1String("ALTER TABLE");
        const auto word
            = [&sig, k](int offset, const char *w) { return k + offset < sig.size() && isWord(sig.at(k + offset), w); };
        const bool carried = alter ? word(0, "ADD") || (word(0, "ALTER") && word(1, "COLUMN"))
                || (word(0, "DROP") && (word(1, "COLUMN") || word(1, "CONSTRAINT")))
                || (word(0, "WITH") && (word(1, "CHECK") || word(1, "NOCHECK")) && word(2, "ADD"))
                || ((word(0, "CHECK") || word(0, "NOCHECK")) && word(1, "CONSTRAINT"))
                                   : k < sig.size() && isSymbol(sig.at(k), '(');
        if (!carried)
            refuse(kind + QStringLiteral(" … ")
                    + (k < sig.size() ? sig.at(k).value.toUpper() : QStringLiteral("ohne Spalten")),
                m_sql);
    }
    // which rows TOP picks without ORDER BY is SQL Server's choice
    if ((kind == QLatin1String("DELETE") || kind == QLatin1String("UPDATE")) && sig.size() > 1
        && isWord(sig.at(1), "TOP"))
        refuse(kind + QStringLiteral(" TOP"), m_sql);
    return kind;
}

int PartReader::argumentCount(int open) const
{
    int depth = 0;
    int count = 0;
    for (int k = open; k < m_sig.size(); ++k) {
        const Token &t = at(k);
        if (isSymbol(t, '(')) {
            ++depth;
        } else if (isSymbol(t, ')')) {
            if (--depth == 0)
                return k == open + 1 ? 0 : count + 1;
        } else if (depth == 1 && isSymbol(t, ',')) {
            ++count;
        }
    }
    return count + 1;
}

void PartReader::checkParts(int from, bool data, const Catalog *catalog) const
{
    static const QStringList twoCharacters = { QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<="),
        QStringLiteral(">="), QStringLiteral("+="), QStringLiteral("-="), QStringLiteral("*="), QStringLiteral("/="),
        QStringLiteral("%="), QStringLiteral("&="), QStringLiteral("|="), QStringLiteral("^="), QStringLiteral("::"),
        QStringLiteral("!<"), QStringLiteral("!>"), QStringLiteral("||") };
    for (int k = from; k < m_sig.size(); ++k) {
        const Token &t = at(k);
        if (t.type == Token::Type::Symbol) {
            const QChar c = t.value.at(0);
            if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(',') || c == QLatin1Char('.')
                || c == QLatin1Char(';'))
                continue;
            QString op = t.value;
            if (adjacent(k) && at(k + 1).type == Token::Type::Symbol && twoCharacters.contains(op + at(k + 1).value)) {
                op += at(k + 1).value;
                ++k;
            }
            if (!ScriptContract::carriesOperator(op))
                refusePart(QStringLiteral("den Operator \"%1\"").arg(op), m_sql);
            continue;
        }
        if (t.type == Token::Type::String || t.type == Token::Type::Number)
            continue;
        if (t.type == Token::Type::Word && t.value.startsWith(QLatin1Char('@')))
            refusePart(QStringLiteral("die Variable \"%1\"").arg(t.value), m_sql);
        if (isName(t) && t.value.startsWith(QLatin1Char('#')))
            refusePart(QStringLiteral("die temporäre Tabelle \"%1\"").arg(t.value), m_sql);
        if (t.type != Token::Type::Word)
            continue;
        const bool call = k + 1 < m_sig.size() && isSymbol(at(k + 1), '(');
        const QString upper = t.value.toUpper();
        if (isTypeSize(k))
            continue;
        if (isWord(t, "COLLATE")) {
            // a table's text column: the collation the reading compares with; in a data statement none
            if (data || k + 1 >= m_sig.size() || !ScriptContract::carriesCollation(at(k + 1).value))
                refuse(QStringLiteral("COLLATE %1").arg(k + 1 < m_sig.size() ? at(k + 1).value : QString()), m_sql);
            ++k;
            continue;
        }
        if (call && !isTypeName(t.value)) {
            // a function, where an expression stands (in a table's definition: after "(", ",", DEFAULT or
            // an operator); its name and number of arguments must be carried
            const Token *before = k > from ? &at(k - 1) : nullptr;
            const bool named = before
                && (isSymbol(*before, '.') || isWord(*before, "INTO") || isWord(*before, "INSERT")
                    || isWord(*before, "TABLE") || isWord(*before, "FROM") || isWord(*before, "JOIN")
                    || isWord(*before, "UPDATE") || isWord(*before, "REFERENCES") || isWord(*before, "ON")
                    || isWord(*before, "VIEW") || isWord(*before, "INDEX") || isWord(*before, "DELETE"));
            const bool expression = !named
                && (data || !before || isSymbol(*before, '(') || isSymbol(*before, ',') || isWord(*before, "DEFAULT")
                    || before->type == Token::Type::Symbol);
            // a word of the language before "(" (IN, VALUES, EXISTS, KEY, WITH …) is read as a word below
            if (expression && (ScriptContract::listsFunction(upper) || !ScriptContract::isServerWord(upper))) {
                const QString refused = ScriptContract::refusedFunction(upper, argumentCount(k + 1));
                if (!refused.isEmpty())
                    refusePart(refused, m_sql);
                continue;
            }
        }
        if (!data)
            continue;
        if (isWord(t, "TOP") && depthAt(k) > 0)
            refuse(QStringLiteral("TOP in einer Unterabfrage"), m_sql);
        if (ScriptContract::carriesWord(upper) || isTypeName(t.value))
            continue;
        // A word of SQL Server's language that is not carried, unless the database has it as a name (read
        // before the catalog is known: only the words SQL Server reserves, which are never a name).
        const bool refused
            = catalog ? ScriptContract::isServerWord(upper) || isKeyword(upper) : ScriptContract::isReservedWord(upper);
        if (refused && !(catalog && (!catalog->anyColumn(t.value).isEmpty() || !catalog->table(t.value).isEmpty())))
            refuse(upper == QLatin1String("OUTPUT") && k + 1 < m_sig.size() && isName(at(k + 1))
                    ? QStringLiteral("OUTPUT ") + at(k + 1).value.toLower()
                    : upper,
                m_sql);
    }
    if (!data || !catalog)
        return;
    const StatementTables tables(m_tokens, *catalog);
    // Aliases the statement gives: after AS, and after a table it reads.
    QSet<QString> aliases;
    for (int k = from; k + 1 < m_sig.size(); ++k) {
        const Token &next = at(k + 1);
        if (!isName(next)
            || (next.type == Token::Type::Word && (ScriptContract::isServerWord(next.value) || isKeyword(next.value))))
            continue;
        if (isWord(at(k), "AS") || (tables.isTableName(m_sig.at(k)) && isName(at(k))))
            aliases.insert(Catalog::fold(next.value));
    }
    const bool selectInto = isWord(at(from), "SELECT");
    for (int k = from; k < m_sig.size(); ++k)
        checkName(k, tables, *catalog, aliases, selectInto);
}

void PartReader::checkName(
    int k, const StatementTables &tables, const Catalog &catalog, const QSet<QString> &aliases, bool selectInto) const
{
    const Token &t = at(k);
    if (!isName(t) || isTypeSize(k))
        return;
    if (t.type == Token::Type::Word) {
        if (ScriptContract::carriesWord(t.value) && !(isWord(t, "N") && k + 1 < m_sig.size() && !adjacent(k)))
            return;
        if (k + 1 < m_sig.size() && isSymbol(at(k + 1), '(') && !tables.isTableName(m_sig.at(k)))
            return; // a function, read above
        if (isTypeName(t.value) && k > 0 && (isWord(at(k - 1), "AS") || isSymbol(at(k - 1), '(')))
            return; // CAST(… AS int), CONVERT(nvarchar(10), …)
    }
    const QString &name = t.value;
    const bool qualifier = k + 2 < m_sig.size() && isSymbol(at(k + 1), '.');
    const bool qualified = k >= 2 && isSymbol(at(k - 1), '.');
    const bool aliasGiven = k > 0
        && (isWord(at(k - 1), "AS")
            || (tables.isTableName(m_sig.at(k - 1)) && isName(at(k - 1)) && aliases.contains(Catalog::fold(name))));
    if (aliasGiven)
        return;
    if (tables.isTableName(m_sig.at(k))) {
        if (!catalog.table(name).isEmpty() || aliases.contains(Catalog::fold(name)))
            return;
        if (selectInto && k > 0 && isWord(at(k - 1), "INTO"))
            return; // SELECT … INTO a new table
        if (qualified && selectInto && k >= 3 && isWord(at(k - 3), "INTO"))
            return;
        refuseName(QStringLiteral("Die Tabelle \"%1\" gibt es in der Datenbank nicht.").arg(name), m_sql);
    }
    if (qualifier) {
        // [dbo].[Tabelle], alias.Spalte, Tabelle.Spalte
        if (name.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0 && !qualified)
            return;
        if (!tables.tableOf(m_sig.at(k), name).isEmpty() || aliases.contains(Catalog::fold(name)))
            return;
        refuseName(
            QStringLiteral("Der Name \"%1\" vor \"%1.%2\" ist keine Tabelle der Anweisung.").arg(name, at(k + 2).value),
            m_sql);
    }
    if (qualified) {
        const Token &owner = at(k - 2);
        if (owner.value.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0
            && !(k >= 4 && isSymbol(at(k - 3), '.')))
            return; // [dbo].[Tabelle]: read as a table above
        const QString table = tables.tableOf(m_sig.at(k - 2), owner.value);
        if (table.isEmpty())
            return; // a query's own name, (SELECT …) AS s: its columns are the query's
        if (catalog.column(table, name).isEmpty())
            refuseName(
                QStringLiteral("Die Spalte \"%1\" gibt es in der Tabelle \"%2\" nicht.").arg(name, table), m_sql);
        return;
    }
    if (!tables.column(m_sig.at(k), name).isEmpty() || aliases.contains(Catalog::fold(name)))
        return;
    refuseName(QStringLiteral("Die Spalte \"%1\" gibt es in keiner Tabelle der Anweisung.").arg(name), m_sql);
}

void PartReader::checkDefinitionNames(const Catalog &catalog) const
{
    const int n = int(m_sig.size());
    int k = 2;
    while (k + 2 < n && isName(at(k)) && isSymbol(at(k + 1), '.'))
        k += 2;
    if (k >= n || !isName(at(k)))
        return;
    const QString written = at(k).value;
    const QString table = catalog.table(written).isEmpty() ? written : catalog.table(written);
    // the columns the table has, and those the statement defines: a name followed by its type or by AS
    QSet<QString> columns;
    for (const QString &column : catalog.columns(table))
        columns.insert(Catalog::fold(column));
    for (int j = k + 1; j + 1 < n; ++j) {
        if (isName(at(j)) && isName(at(j + 1)) && (isTypeName(at(j + 1).value) || isWord(at(j + 1), "AS")))
            columns.insert(Catalog::fold(at(j).value));
    }
    const auto closing = [this, n](int open) {
        int depth = 0;
        for (int j = open; j < n; ++j) {
            if (isSymbol(at(j), '('))
                ++depth;
            else if (isSymbol(at(j), ')') && --depth == 0)
                return j;
        }
        return n;
    };
    for (int j = k + 1; j < n; ++j) {
        if (isWord(at(j), "REFERENCES") && j + 1 < n && isName(at(j + 1))) {
            int target = j + 1;
            while (target + 2 < n && isSymbol(at(target + 1), '.') && isName(at(target + 2)))
                target += 2;
            const QString name = at(target).value;
            const bool own = Catalog::fold(name) == Catalog::fold(written);
            const QString referenced = own ? table : catalog.table(name);
            if (referenced.isEmpty())
                refuseName(QStringLiteral("Die Tabelle \"%1\" gibt es in der Datenbank nicht.").arg(name), m_sql);
            if (target + 1 < n && isSymbol(at(target + 1), '(')) {
                const int close = closing(target + 1);
                for (int c = target + 2; c < close; ++c) {
                    if (!isName(at(c)))
                        continue;
                    const bool known = own ? columns.contains(Catalog::fold(at(c).value))
                                           : !catalog.column(referenced, at(c).value).isEmpty();
                    if (!known)
                        refuseName(QStringLiteral("Die Spalte \"%1\" gibt es in der Tabelle \"%2\" nicht.")
                                       .arg(at(c).value, referenced),
                            m_sql);
                }
            }
            j = target;
        } else if (isWord(at(j), "CHECK") && j + 1 < n && isSymbol(at(j + 1), '(')) {
            const int close = closing(j + 1);
            for (int c = j + 2; c < close; ++c) {
                const Token &t = at(c);
                if (!isName(t) || (c + 1 < close && isSymbol(at(c + 1), '(')))
                    continue;
                if (t.type == Token::Type::Word
                    && (ScriptContract::carriesWord(t.value) || ScriptContract::isServerWord(t.value)
                        || isKeyword(t.value) || isTypeName(t.value)))
                    continue;
                if (!columns.contains(Catalog::fold(t.value)))
                    refuseName(
                        QStringLiteral("Die Spalte \"%1\" gibt es in der Tabelle \"%2\" nicht.").arg(t.value, table),
                        m_sql);
            }
            j = close;
        }
    }
}

QStringList PartReader::droppedTables() const
{
    QStringList names;
    int k = 2;
    if (k + 1 < m_sig.size() && isWord(at(k), "IF") && isWord(at(k + 1), "EXISTS"))
        k += 2;
    for (; k < m_sig.size(); ++k) {
        if (!isName(at(k)))
            continue;
        if (k + 1 < m_sig.size() && isSymbol(at(k + 1), '.'))
            continue; // the owner
        names.append(at(k).value);
    }
    return names;
}

// DROP TABLE of a table whose rows own rows of tables that are there: SQL Server refuses to drop a
// table a foreign key names, and without it their rows would belong to the next rows of a new table.
void checkDrop(const QString &sql, const QString &table, const std::function<bool(const QString &)> &exists)
{
    QStringList children;
    for (const SchemaRelations::Relation &relation : SchemaRelations::childrenOf(table)) {
        if (exists(relation.child) && !children.contains(relation.child))
            children.append(relation.child);
    }
    if (children.isEmpty())
        return;
    throw DbError(DbError::StatementFailed,
        QStringLiteral("Die Tabelle \"%1\" kann nicht gelöscht werden: Zeilen der Tabellen \"%2\" gehören zu ihren "
                       "Zeilen. Das Skript wird nicht ausgeführt.")
            .arg(table, children.join(QStringLiteral("\", \""))),
        sql);
}

// The checks of the contract: the statement's kind and every part; with a catalog, its names too.
QString check(const PartReader &reader, const QString &sql, const Catalog *catalog)
{
    const QString kind = reader.checkKind();
    if (kind.isEmpty())
        return kind;
    if (kind == QLatin1String("CREATE VIEW")) {
        const int as = reader.firstAs();
        if (as < 0)
            refuse(QStringLiteral("CREATE VIEW"), sql);
        reader.checkParts(0, false, nullptr);
        reader.checkParts(as + 1, true, catalog);
    } else {
        reader.checkParts(0, isData(kind), catalog);
    }
    return kind;
}

} // namespace

Translation read(const QString &sql, Engine engine, const Catalog &catalog)
{
    const QString text = withoutComments(sql);
    const PartReader reader(sql, text);
    const QString kind = check(reader, sql, &catalog);
    if (kind == QLatin1String("CREATE TABLE") || kind == QLatin1String("ALTER TABLE"))
        reader.checkDefinitionNames(catalog);
    if (kind == QLatin1String("DROP TABLE")) {
        for (const QString &table : reader.droppedTables()) {
            checkDrop(sql, catalog.table(table).isEmpty() ? table : catalog.table(table),
                [&catalog](const QString &child) { return !catalog.table(child).isEmpty(); });
        }
    }
    try {
        const QString read = readAsServer(text, reader.tokens(), engine, catalog);
        return SqlDialect::translate(read, engine, catalog);
    } catch (const DbError &error) {
        throw DbError(error.number(), error.description(), sql); // told with the statement as written
    }
}

void checkComments(const QString &text)
{
    withoutComments(text);
}

Ahead::Ahead(const QStringList &tables)
{
    for (const QString &table : tables)
        m_tables.insert(Catalog::fold(table));
}

void Ahead::check(const QString &sql)
{
    const PartReader reader(sql, withoutComments(sql));
    const QString kind = ScriptReader::check(reader, sql, nullptr);
    if (kind != QLatin1String("DROP TABLE"))
        return;
    for (const QString &table : reader.droppedTables()) {
        checkDrop(sql, table, [this](const QString &child) { return m_tables.contains(Catalog::fold(child)); });
        m_tables.remove(Catalog::fold(table));
    }
}

} // namespace Db::ScriptReader
