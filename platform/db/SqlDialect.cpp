#include "SqlDialect.h"

#include "Catalog.h"
#include "DbError.h"
#include "QueryDialect.h"
#include "ScriptDialect.h"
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
    // Turned off, they would change how the statements after them read, which neither engine can do.
    QList<Token> words = sig;
    while (!words.isEmpty() && isSymbol(words.last(), ';'))
        words.removeLast();
    if (words.size() == 3 && isWord(words.at(0), "SET") && (isWord(words.at(2), "ON") || isWord(words.at(2), "OFF"))) {
        for (const char *option : { "ANSI_NULLS", "QUOTED_IDENTIFIER", "ANSI_PADDING", "NOCOUNT" }) {
            if (!isWord(words.at(1), option))
                continue;
            if (isWord(words.at(2), "OFF"))
                refuse(QStringLiteral("SET ") + words.at(1).value.toUpper() + QStringLiteral(" OFF"), sql);
            result.kind = Translation::Kind::Nothing;
            return result;
        }
    }
    // Statements of SQL Server's own language (batch settings, procedures, control flow) have no
    // counterpart on either engine.
    if (!sig.isEmpty()) {
        for (const char *word :
            { "SET", "GO", "EXEC", "EXECUTE", "USE", "PRINT", "DECLARE", "IF", "WHILE", "RAISERROR" }) {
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
    result.text = translateGeneral(sql, tokens, engine, catalog, &result.usesDatabaseCatalog);
    if (engine == Engine::Postgres)
        result.after = identityAdvance(sig, catalog);
    return result;
}

} // namespace Db
