#include "SqlDialect.h"

#include "Catalog.h"
#include "DbError.h"
#include "QueryDialect.h"
#include "ScriptDialect.h"
#include "ScriptStatement.h"
#include "ScriptExpressions.h"
#include "SqlTokens.h"

namespace Db {

using namespace Dialect;

QString SqlDialect::quote(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

SqlDialect::Translation SqlDialect::translateScript(const QString &sql, Engine engine, const Catalog &catalog)
{
    const QString read = readAsServer(sql, tokenize(sql), engine, catalog);
    if (read == sql)
        return translate(sql, engine, catalog);
    try {
        return translate(read, engine, catalog);
    } catch (const DbError &error) {
        throw DbError(error.number(), error.description(), sql); // told with the statement as written
    }
}

SqlDialect::Translation SqlDialect::translate(const QString &sql, Engine engine, const Catalog &catalog)
{
    Translation result;
    const QList<Token> tokens = tokenize(sql);
    const QList<Token> sig = significant(tokens);
    if (sig.size() >= 3 && (isWord(sig.at(0), "CREATE") || isWord(sig.at(0), "DROP"))
        && isWord(sig.at(1), "DATABASE")) {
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
    // The settings every script of Management Studio begins with: both engines behave so already.
    // Set the other way, they would change how the statements after them read, which neither engine can do.
    QList<Token> words = sig;
    while (!words.isEmpty() && isSymbol(words.last(), ';'))
        words.removeLast();
    // Nothing but comments, as Management Studio writes them above each object.
    if (words.isEmpty()) {
        result.kind = Translation::Kind::Nothing;
        return result;
    }
    if (words.size() == 3 && isWord(words.at(0), "SET") && (isWord(words.at(2), "ON") || isWord(words.at(2), "OFF"))) {
        static const struct
        {
            const char *option;
            const char *held;
        } settings[]
            = { { "ANSI_NULLS", "ON" }, { "QUOTED_IDENTIFIER", "ON" }, { "ANSI_PADDING", "ON" }, { "NOCOUNT", "ON" },
                  { "CONCAT_NULL_YIELDS_NULL", "ON" }, { "XACT_ABORT", "ON" }, { "NUMERIC_ROUNDABORT", "OFF" } };
        for (const auto &setting : settings) {
            if (!isWord(words.at(1), setting.option))
                continue;
            if (!isWord(words.at(2), setting.held))
                refuse(QStringLiteral("SET ") + words.at(1).value.toUpper() + QLatin1Char(' ')
                        + words.at(2).value.toUpper(),
                    sql);
            result.kind = Translation::Kind::Nothing;
            return result;
        }
    }
    // SET IDENTITY_INSERT [dbo].[X] ON around INSERTs with explicit ids: both engines take an explicit
    // id at any time, and the identity moves past it (see identityAdvance()).
    if (words.size() >= 4 && isWord(words.at(0), "SET") && isWord(words.at(1), "IDENTITY_INSERT")
        && (isWord(words.last(), "ON") || isWord(words.last(), "OFF"))) {
        const QString table = words.at(words.size() - 2).value;
        if (catalog.table(table).isEmpty())
            throw DbError(DbError::UnknownIdentifier,
                QStringLiteral("Die Tabelle \"%1\" gibt es in der Datenbank nicht.").arg(table), sql);
        result.kind = Translation::Kind::Nothing;
        return result;
    }
    // Forms of SQL Server that neither engine carries with their meaning, named as the script writes them.
    if (words.size() >= 2 && (isWord(words.at(0), "CREATE") || isWord(words.at(0), "ALTER"))) {
        const int kind = words.size() > 3 && isWord(words.at(1), "OR") && isWord(words.at(2), "ALTER") ? 3 : 1;
        for (const char *object : { "FUNCTION", "TRIGGER", "SEQUENCE", "PROCEDURE", "PROC" }) {
            if (isWord(words.at(kind), object))
                refuse(words.at(0).value.toUpper() + QLatin1Char(' ')
                        + (isWord(words.at(kind), "PROC") ? QStringLiteral("PROCEDURE")
                                                          : words.at(kind).value.toUpper()),
                    sql);
        }
    }
    if (isWord(words.at(0), "MERGE"))
        refuse(QStringLiteral("MERGE"), sql);
    if (words.size() >= 2 && isWord(words.at(0), "DELETE") && isWord(words.at(1), "TOP"))
        refuse(QStringLiteral("DELETE TOP"), sql);
    if (isWord(words.at(0), "INSERT") || isWord(words.at(0), "UPDATE") || isWord(words.at(0), "DELETE")) {
        int depth = 0;
        for (int i = 1; i + 1 < words.size(); ++i) {
            if (isSymbol(words.at(i), '('))
                ++depth;
            else if (isSymbol(words.at(i), ')'))
                --depth;
            else if (depth == 0 && isWord(words.at(i), "OUTPUT")
                && (isWord(words.at(i + 1), "INSERTED") || isWord(words.at(i + 1), "DELETED")))
                refuse(QStringLiteral("OUTPUT ") + words.at(i + 1).value.toLower(), sql);
        }
    }
    // Statements of SQL Server's own language (batch settings, procedures, control flow) have no
    // counterpart on either engine.
    if (!sig.isEmpty()) {
        for (const char *word : { "SET", "GO", "EXEC", "EXECUTE", "USE", "PRINT", "DECLARE", "IF", "WHILE", "RAISERROR",
                 "WAITFOR", "DBCC" }) {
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
    if (sig.size() >= 3 && isWord(sig.at(0), "TRUNCATE") && isWord(sig.at(1), "TABLE")) {
        translateTruncate(sql, sig, engine, catalog, &result);
        return result;
    }
    if (translateSelectInto(sql, tokens, engine, catalog, &result)
        || translateUpdateFrom(sql, tokens, engine, catalog, &result))
        return result;
    result.text = translateGeneral(sql, tokens, engine, catalog, &result.usesDatabaseCatalog);
    if (engine == Engine::Postgres)
        result.after = identityAdvance(sig, catalog);
    return result;
}

} // namespace Db
