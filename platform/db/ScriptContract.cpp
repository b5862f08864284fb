#include "ScriptContract.h"

#include <QSet>
#include <QStringList>

// The contract of the reading of update scripts: what is carried, on both engines, with SQL Server's
// meaning. Anything that is not listed here is refused. Add a form only together with the writing that
// gives it SQL Server's meaning on both engines and a row of the script tests that checks the stored value.

namespace Db::ScriptContract {

namespace {

QSet<QString> setOf(std::initializer_list<const char *> words)
{
    QSet<QString> set;
    for (const char *word : words)
        set.insert(QString::fromLatin1(word));
    return set;
}

// Statements, by their first words. USE, GO, BEGIN TRANSACTION, COMMIT and ROLLBACK are the script run's own.
const QSet<QString> &statements()
{
    static const QSet<QString> set = setOf({
        "SELECT", // a query, and SELECT … INTO a new table
        "INSERT", // INSERT [INTO] t [(columns)] VALUES (…)[, (…)] | SELECT …
        "UPDATE", // UPDATE t SET column = value, … [FROM … JOIN …] [WHERE …]
        "DELETE", // DELETE [FROM] t [WHERE …]
        "CREATE TABLE", // columns with types, IDENTITY, NULL/NOT NULL, DEFAULT, keys, computed columns
        // CREATE [UNIQUE] [NON]CLUSTERED INDEX
        "CREATE INDEX", "CREATE UNIQUE", "CREATE NONCLUSTERED", "CREATE CLUSTERED", //
        "CREATE VIEW", // its query read as a data statement
        "ALTER TABLE", // ADD column | constraint, ALTER COLUMN, DROP COLUMN | CONSTRAINT, [NO]CHECK CONSTRAINT
        "DROP TABLE", // not a table whose rows own rows of other tables
        "DROP INDEX", "DROP VIEW",
        "TRUNCATE TABLE", // TRUNCATE TABLE t: the rows deleted, the identity begun again
        "SET", // the settings Management Studio writes (ANSI_NULLS ON, …) and IDENTITY_INSERT t ON|OFF
        "CREATE DATABASE", "DROP DATABASE", // another database of the server
    });
    return set;
}

// Words of data statements, besides names, functions and types.
const QSet<QString> &words()
{
    static const QSet<QString> set = setOf({
        "SELECT", "DISTINCT", "TOP", "FROM", "WHERE", "AS", //
        "INSERT", "INTO", "VALUES", "UPDATE", "SET", "DELETE", //
        "JOIN", "INNER", "LEFT", "OUTER", "CROSS", "ON", //
        "AND", "OR", "NOT", "IN", "IS", "NULL", "LIKE", "BETWEEN", "EXISTS", //
        "CASE", "WHEN", "THEN", "ELSE", "END", //
        "GROUP", "BY", "HAVING", "ORDER", "ASC", "DESC", "UNION", "ALL", //
        "N", // before a text: N'…'
    });
    return set;
}

// SQL Server's reserved words (and the words of its language the reading meets often): never a name.
const QSet<QString> &serverWords()
{
    static const QSet<QString> set = setOf({ "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUTHORIZATION",
        "BACKUP", "BEGIN", "BETWEEN", "BREAK", "BROWSE", "BULK", "BY", "CASCADE", "CASE", "CHECK", "CHECKPOINT",
        "CLOSE", "CLUSTERED", "COALESCE", "COLLATE", "COLUMN", "COMMIT", "COMPUTE", "CONSTRAINT", "CONTAINS",
        "CONTAINSTABLE", "CONTINUE", "CONVERT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME",
        "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATABASE", "DBCC", "DEALLOCATE", "DECLARE", "DEFAULT", "DELETE",
        "DENY", "DESC", "DISK", "DISTINCT", "DISTRIBUTED", "DOUBLE", "DROP", "DUMP", "ELSE", "END", "ERRLVL", "ESCAPE",
        "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "EXIT", "EXTERNAL", "FETCH", "FILE", "FILLFACTOR", "FOR", "FOREIGN",
        "FREETEXT", "FREETEXTTABLE", "FROM", "FULL", "FUNCTION", "GOTO", "GRANT", "GROUP", "HAVING", "HOLDLOCK",
        "IDENTITY", "IDENTITY_INSERT", "IDENTITYCOL", "IF", "IN", "INDEX", "INNER", "INSERT", "INTERSECT", "INTO", "IS",
        "JOIN", "KEY", "KILL", "LEFT", "LIKE", "LINENO", "LOAD", "MERGE", "NATIONAL", "NOCHECK", "NONCLUSTERED", "NOT",
        "NULL", "NULLIF", "OF", "OFF", "OFFSETS", "ON", "OPEN", "OPENDATASOURCE", "OPENQUERY", "OPENROWSET", "OPENXML",
        "OPTION", "OR", "ORDER", "OUTER", "OVER", "PERCENT", "PIVOT", "PLAN", "PRECISION", "PRIMARY", "PRINT", "PROC",
        "PROCEDURE", "PUBLIC", "RAISERROR", "READ", "READTEXT", "RECONFIGURE", "REFERENCES", "REPLICATION", "RESTORE",
        "RESTRICT", "RETURN", "REVERT", "REVOKE", "RIGHT", "ROLLBACK", "ROWCOUNT", "ROWGUIDCOL", "RULE", "SAVE",
        "SCHEMA", "SECURITYAUDIT", "SELECT", "SEMANTICKEYPHRASETABLE", "SESSION_USER", "SET", "SETUSER", "SHUTDOWN",
        "SOME", "STATISTICS", "SYSTEM_USER", "TABLE", "TABLESAMPLE", "TEXTSIZE", "THEN", "TIES", "TO", "TOP", "TRAN",
        "TRANSACTION", "TRIGGER", "TRUNCATE", "TRY_CONVERT", "TSEQUAL", "UNION", "UNIQUE", "UNPIVOT", "UPDATE",
        "UPDATETEXT", "USE", "USER", "VALUES", "VARYING", "VIEW", "WAITFOR", "WHEN", "WHERE", "WHILE", "WITH", "WITHIN",
        "WRITETEXT" });
    return set;
}

// Words of clauses, hints and other engines' forms that SQL Server does not reserve.
const QSet<QString> &clauseWords()
{
    static const QSet<QString> set = setOf({ "OUTPUT", "OFFSET", "NEXT", "ROWS", "ONLY", "REPLACE", "LIMIT",
        "RETURNING", "USING", "GLOBAL", "LOCAL", "ROW", "ROWLOCK", "NOLOCK", "TABLOCK", "UPDLOCK", "XLOCK", "PAGLOCK",
        "READPAST", "FORCESEEK", "MAXDOP", "RECOMPILE", "INCLUDE", "ABORT", "FAIL", "IGNORE", "CONFLICT", "NOTHING",
        "GLOB", "REGEXP", "ILIKE", "SIMILAR", "ISNULL", "NOTNULL", "RAISE", "PRAGMA", "VACUUM", "ATTACH", "DETACH" });
    return set;
}

// Functions, with the fewest and most arguments (-1: any number). Their meaning on the engines is
// written by the reading (ISNULL, LEFT, RIGHT, LEN, CHAR, NCHAR, CONVERT, CAST) or by the engine's own
// function of the same meaning.
struct Function
{
    const char *name;
    int fewest;
    int most;
};
constexpr Function functions[] = {
    { "CAST", 1, 1 }, // CAST(value AS type), a type of the dialect
    // CONVERT(type, value[, style]), a date read in the styles 101, 103–105, 20, 21, 23, 112, 120, 121, 126, 127
    { "CONVERT", 2, 3 }, //
    { "ISNULL", 2, 2 }, { "COALESCE", 2, -1 }, { "NULLIF", 2, 2 }, //
    { "LEFT", 2, 2 }, { "RIGHT", 2, 2 }, { "LEN", 1, 1 }, { "SUBSTRING", 3, 3 }, //
    { "UPPER", 1, 1 }, { "LOWER", 1, 1 }, { "LTRIM", 1, 1 }, { "RTRIM", 1, 1 }, { "TRIM", 1, 1 }, //
    { "REPLACE", 3, 3 }, { "CHAR", 1, 1 }, { "NCHAR", 1, 1 }, //
    { "ABS", 1, 1 }, { "ROUND", 2, 2 }, { "FLOOR", 1, 1 }, { "CEILING", 1, 1 }, //
    { "COUNT", 1, 1 }, { "SUM", 1, 1 }, //
    { "GETDATE", 0, 0 }, { "GETUTCDATE", 0, 0 }, { "NEWID", 0, 0 }, //
};

// Operators; "=" also assigns in SET.
const QSet<QString> &operators()
{
    static const QSet<QString> set = setOf({ "=", "<>", "!=", "<", ">", "<=", ">=", "+", "-", "*", "/", "%" });
    return set;
}

} // namespace

bool carriesStatement(const QString &kind)
{
    return statements().contains(kind);
}

bool carriesWord(const QString &word)
{
    return words().contains(word.toUpper());
}

bool isServerWord(const QString &word)
{
    const QString upper = word.toUpper();
    return serverWords().contains(upper) || clauseWords().contains(upper);
}

bool isReservedWord(const QString &word)
{
    return serverWords().contains(word.toUpper());
}

bool listsFunction(const QString &name)
{
    const QString upper = name.toUpper();
    for (const Function &f : functions) {
        if (upper == QLatin1String(f.name))
            return true;
    }
    return false;
}

QString refusedFunction(const QString &name, int arguments)
{
    const QString upper = name.toUpper();
    for (const Function &f : functions) {
        if (upper != QLatin1String(f.name))
            continue;
        if (arguments >= f.fewest && (f.most < 0 || arguments <= f.most))
            return QString();
        return QStringLiteral("die Funktion \"%1\" mit %2 Argument%3")
            .arg(upper)
            .arg(arguments)
            .arg(arguments == 1 ? "" : "en");
    }
    return QStringLiteral("die Funktion \"%1\"").arg(upper);
}

bool carriesOperator(const QString &op)
{
    return operators().contains(op);
}

bool carriesCollation(const QString &name)
{
    return name.contains(QLatin1String("_CI_AS"), Qt::CaseInsensitive);
}

} // namespace Db::ScriptContract
