#include "EngineWriting.h"

#include "Catalog.h"
#include "SqlTokens.h"

namespace Db::Dialect {

namespace {

class SqliteWriting : public EngineWriting
{
public:
    Engine engine() const override { return Engine::Sqlite; }
    QString rightOf(const QString &text, const QString &count) const override
    {
        return QStringLiteral("substr(") + text + QStringLiteral(", max(length(") + text + QStringLiteral(") - (")
            + count + QStringLiteral("), 0) + 1)");
    }
    QString character(const QString &code) const override { return QStringLiteral("char(") + code + QLatin1Char(')'); }
    // SQLite keeps a decimal column's scale but not its rounding.
    QString storedDecimal(const QString &value, const QString &columnType) const override
    {
        return QStringLiteral("CAST(") + value + QStringLiteral(" AS decimal")
            + columnType.mid(columnType.indexOf(QLatin1Char('('))) + QLatin1Char(')');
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
    QString storedDecimal(const QString &value, const QString &) const override { return value; }
};

} // namespace

const EngineWriting &EngineWriting::of(Engine engine)
{
    static const SqliteWriting sqlite;
    static const PostgresWriting postgres;
    if (engine == Engine::Postgres)
        return postgres;
    return sqlite;
}

QString EngineWriting::comparedText(const QString &expression) const
{
    return QStringLiteral("upper(rtrim(") + expression + QStringLiteral("))");
}

QString EngineWriting::likeText(const QString &expression) const
{
    return QStringLiteral("upper(") + expression + QLatin1Char(')');
}

QString EngineWriting::length(const QString &text) const
{
    return QStringLiteral("length(rtrim(") + text + QStringLiteral("))");
}

QString quote(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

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
