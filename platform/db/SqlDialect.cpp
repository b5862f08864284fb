#include "SqlDialect.h"

#include "Catalog.h"
#include "DbError.h"
#include "EngineWriting.h"
#include "QueryDialect.h"
#include "ScriptDialect.h"
#include "ScriptStatement.h"
#include "SqlTokens.h"

#include <QMutex>

namespace Db {

using namespace Dialect;

QString SqlDialect::quote(const QString &name)
{
    return Dialect::quote(name);
}

QString SqlDialect::withColumnDefinition(
    const QString &createSql, const QString &newName, const QString &column, const QString &definition)
{
    return Dialect::withColumnDefinition(createSql, newName, column, definition);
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
    if (translateDropTable(sql, sig, engine, catalog, &result))
        return result;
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

namespace {

// Stands for one literal in a statement's shape; a private-use character that no statement holds.
constexpr QChar literalMark(0xE000);

bool startsWord(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#');
}

bool continuesWord(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('@')
        || c == QLatin1Char('#') || c.category() == QChar::Mark_NonSpacing;
}

QList<bool> comparedValues(const QString &shape)
{
    QList<bool> compared;
    // A "?" of the caller's own would be numbered among the bound values: such shapes bind nothing.
    const bool callerMarks = shape.contains(QLatin1Char('?'));
    for (qsizetype i = 0; i < shape.size(); ++i) {
        if (shape.at(i) != literalMark)
            continue;
        qsizetype before = i - 1;
        while (before >= 0 && shape.at(before).isSpace())
            --before;
        const QChar op = before >= 0 ? shape.at(before) : QChar();
        compared.append(!callerMarks && (op == QLatin1Char('=') || op == QLatin1Char('<') || op == QLatin1Char('>')));
    }
    return compared;
}

/** A literal that is a whole number of at most nine digits, as a value to bind; else invalid. */
QVariant wholeNumber(const QString &literal)
{
    if (literal.isEmpty() || literal.size() > 9)
        return QVariant();
    for (const QChar c : literal) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QVariant();
    }
    return QVariant(literal.toInt());
}

} // namespace

QString SqlDialect::shape(const QString &sql, QStringList *literals)
{
    // The same reading as tokenize(): only Number and String tokens become literals.
    const qsizetype n = sql.size();
    const QChar *text = sql.constData();
    QString out;
    out.reserve(n);
    QStringView lastWord; // the last word before the current token, spaces and comments skipped
    bool topParenthesis = false; // the last tokens were "TOP ("
    bool castParenthesis = false; // the last tokens were "CAST (": a text there is read as a date
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        const qsizetype start = i;
        if (c == literalMark)
            return QString();
        if (c.isSpace()) {
            while (i < n && text[i].isSpace())
                ++i;
            out.append(text + start, i - start);
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
            out.append(text + start, i - start);
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            out.append(text + start, i - start);
            continue;
        }
        QStringView word;
        if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            // N'text' loses its N in translation only when the text follows it directly, and a text cast to a
            // type is read by the cast itself: kept whole.
            const bool prefixed = start > 0
                && (text[start - 1] == QLatin1Char('N') || text[start - 1] == QLatin1Char('n')) && lastWord.size() == 1
                && lastWord.data() + 1 == text + start;
            if (prefixed || castParenthesis) {
                out.append(text + start, i - start);
            } else {
                out.append(literalMark);
                literals->append(sql.mid(start, i - start));
            }
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            ++i;
            while (i < n) {
                if (text[i] == close) {
                    if (i + 1 < n && text[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.append(text + start, i - start);
        } else if (startsWord(c)) {
            while (i < n && continuesWord(text[i]))
                ++i;
            word = QStringView(text + start, i - start);
            out.append(word);
        } else if (c.isDigit()) {
            i = numberEnd(sql, int(i));
            // a binary value is translated, not put back as it is written
            const bool binary
                = i - start > 1 && (text[start + 1] == QLatin1Char('x') || text[start + 1] == QLatin1Char('X'));
            if (binary || topParenthesis || lastWord.compare(QLatin1String("TOP"), Qt::CaseInsensitive) == 0) {
                out.append(text + start, i - start);
            } else {
                out.append(literalMark);
                literals->append(sql.mid(start, i - start));
            }
        } else {
            ++i;
            out.append(c);
        }
        topParenthesis = c == QLatin1Char('(') && lastWord.compare(QLatin1String("TOP"), Qt::CaseInsensitive) == 0;
        castParenthesis = c == QLatin1Char('(') && lastWord.compare(QLatin1String("CAST"), Qt::CaseInsensitive) == 0;
        lastWord = word;
    }
    return out;
}

SqlDialect::Translation SqlDialect::Cache::translation(
    const QString &sql, Engine engine, const Catalog &catalog, bool bindValues)
{
    if (const auto whole = m_whole.constFind(sql); whole != m_whole.constEnd())
        return *whole;
    QStringList literals;
    const QString key = shape(sql, &literals);
    if (!key.isEmpty()) {
        if (const auto found = m_shapes.constFind(key); found != m_shapes.constEnd()) {
            const Entry &entry = *found;
            if (entry.pieces.isEmpty())
                return entry.translation;
            Translation result = entry.translation;
            qsizetype size = 0;
            for (const QString &piece : entry.pieces)
                size += piece.size();
            for (const QString &literal : std::as_const(literals))
                size += literal.size();
            result.text.reserve(size);
            for (qsizetype i = 0; i < literals.size(); ++i) {
                result.text += entry.pieces.at(i);
                const QVariant value
                    = bindValues && entry.comparedValue.at(i) ? wholeNumber(literals.at(i)) : QVariant();
                if (value.isValid()) {
                    result.text += QLatin1Char('?');
                    result.values.append(value);
                } else {
                    result.text += literals.at(i);
                }
            }
            result.text += entry.pieces.last();
            return result;
        }
    }
    if (m_shapes.size() + m_whole.size() > 2000)
        clear();
    const Translation direct = translate(sql, engine, catalog);
    if (key.isEmpty() || direct.kind != Translation::Kind::Statement || direct.changesSchema) {
        m_whole.insert(sql, direct);
        return direct;
    }
    // The shape translated once: its placeholders come through in order, and the pieces between
    // them serve every statement of the shape.
    Entry entry;
    entry.translation = translate(key, engine, catalog);
    const QStringList pieces = entry.translation.text.split(literalMark);
    if (entry.translation.kind != Translation::Kind::Statement || pieces.size() != literals.size() + 1) {
        m_whole.insert(sql, direct);
        return direct;
    }
    if (!literals.isEmpty()) {
        entry.pieces = pieces;
        entry.comparedValue = comparedValues(key);
        entry.translation.text.clear();
    }
    m_shapes.insert(key, entry);
    // The first statement of a shape is read from the remembered entry like every later one.
    return translation(sql, engine, catalog, bindValues);
}

QString SqlDialect::singleSourceTable(const QString &sql)
{
    // Read once per shape: the table never depends on the statement's values.
    static QHash<QString, QString> s_tables;
    static QMutex s_mutex;
    QStringList literals;
    const QString key = shape(sql, &literals);
    if (!key.isEmpty()) {
        QMutexLocker lock(&s_mutex);
        if (const auto found = s_tables.constFind(key); found != s_tables.constEnd())
            return *found;
    }
    const QString table = Dialect::singleSourceTable(sql);
    if (!key.isEmpty()) {
        QMutexLocker lock(&s_mutex);
        if (s_tables.size() > 2000)
            s_tables.clear();
        s_tables.insert(key, table);
    }
    return table;
}

} // namespace Db
