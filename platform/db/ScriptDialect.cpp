#include "ScriptDialect.h"

#include "Catalog.h"
#include "DbError.h"
#include "EngineWriting.h"
#include "ParentRows.h"
#include "QueryDialect.h"
#include "SchemaRelations.h"
#include "ServerValues.h"

#include <QRegularExpression>
#include <QSet>

namespace Db::Dialect {

namespace {

// A value a default can name as it is: a text, a number or Null. SQLite adds a column only with such
// a default, and never with one in parentheses.
bool isConstant(const QList<Token> &sig)
{
    if (sig.size() == 1)
        return sig.at(0).type == Token::Type::String || sig.at(0).type == Token::Type::Number
            || isWord(sig.at(0), "NULL");
    if (sig.size() == 2)
        return (isWord(sig.at(0), "N") && sig.at(1).type == Token::Type::String)
            || ((isSymbol(sig.at(0), '-') || isSymbol(sig.at(0), '+')) && sig.at(1).type == Token::Type::Number);
    return false;
}

/**
 * A column's or table's definition without what only SQL Server knows: how it is stored (CLUSTERED,
 * WITH (PAD_INDEX = OFF ...), ON [PRIMARY], TEXTIMAGE_ON), its collation (the database sorts text
 * its own way), and the parentheses Management Studio writes around a default's value: DEFAULT
 * ((0)), DEFAULT (N'leer'). With withoutOrder, ASC and DESC go too (a key's columns). The name of a
 * default's constraint goes to defaultName.
 */
QList<Token> withoutServerClauses(const QList<Token> &tokens, bool withoutOrder, QString *defaultName = nullptr)
{
    QList<Token> out;
    for (int i = 0; i < int(tokens.size()); ++i) {
        const Token &t = tokens.at(i);
        if (isWord(t, "CLUSTERED") || isWord(t, "NONCLUSTERED")
            || (withoutOrder && (isWord(t, "ASC") || isWord(t, "DESC"))))
            continue;
        const int next = nextSignificant(tokens, i);
        if (isWord(t, "COLLATE") || isWord(t, "TEXTIMAGE_ON") || isWord(t, "FILESTREAM_ON")
            || (isWord(t, "ON") && next >= 0 && isName(tokens.at(next)) && !isWord(tokens.at(next), "DELETE")
                && !isWord(tokens.at(next), "UPDATE"))) {
            if (next >= 0)
                i = next;
            continue;
        }
        if (isWord(t, "WITH") && next >= 0 && isSymbol(tokens.at(next), '(')) {
            i = closingParenthesis(tokens, next);
            continue;
        }
        if (isWord(t, "CONSTRAINT") && defaultName && next >= 0) {
            const int after = nextSignificant(tokens, next);
            if (after >= 0 && isWord(tokens.at(after), "DEFAULT"))
                *defaultName = tokens.at(next).value;
        }
        out.append(t);
        if (isWord(t, "DEFAULT") && next >= 0 && isSymbol(tokens.at(next), '(')) {
            // DEFAULT ((0)): the value without its parentheses, where it is one
            int open = next;
            int close = closingParenthesis(tokens, open);
            const int outerClose = close;
            while (close < tokens.size()) {
                const QList<Token> inner = significant(tokens.mid(open + 1, close - open - 1));
                if (isConstant(inner)) {
                    out.append(blank);
                    out += inner;
                    i = outerClose;
                    break;
                }
                if (inner.size() < 2 || !isSymbol(inner.first(), '('))
                    break;
                const int innerOpen = positionOf(tokens, inner.first());
                const int innerClose = closingParenthesis(tokens, innerOpen);
                if (innerClose != positionOf(tokens, inner.last()))
                    break;
                open = innerOpen;
                close = innerClose;
            }
        }
    }
    return out;
}

// The name of the rule that holds a text column to its declared length: SQL Server refuses a longer
// text ("String or binary data would be truncated"), where both engines would keep it whole.
QString lengthRuleName(const QString &column)
{
    return QStringLiteral("Länge von ") + column;
}

// The rule for a column of type sig[typeAt] (nvarchar(50), char(10); nothing for max and other types).
QString lengthRule(const QList<Token> &sig, int typeAt, const QString &column)
{
    if (typeAt + 3 >= sig.size() || !sig.at(typeAt).value.endsWith(QLatin1String("CHAR"), Qt::CaseInsensitive)
        || !isSymbol(sig.at(typeAt + 1), '(') || sig.at(typeAt + 2).type != Token::Type::Number
        || !isSymbol(sig.at(typeAt + 3), ')'))
        return QString();
    return QStringLiteral("CONSTRAINT ") + quote(lengthRuleName(column)) + QStringLiteral(" CHECK (length(")
        + quote(column) + QStringLiteral(") <= ") + sig.at(typeAt + 2).value + QLatin1Char(')');
}

/**
 * A key's actions after REFERENCES table (columns): ON DELETE / ON UPDATE with CASCADE, SET NULL, SET
 * DEFAULT or NO ACTION, as both engines write them. The tokens are cut before them; anything else
 * there is refused.
 */
QString referentialActions(const QString &sql, QList<Token> *tokens)
{
    int references = -1;
    for (int i = 0; i < tokens->size(); ++i) {
        if (isWord(tokens->at(i), "REFERENCES")) {
            references = i;
            break;
        }
    }
    if (references < 0)
        return QString();
    int at = nextSignificant(*tokens, references);
    while (at >= 0 && !isSymbol(tokens->at(at), '('))
        at = nextSignificant(*tokens, at);
    if (at < 0)
        return QString();
    const int close = closingParenthesis(*tokens, at);
    const QList<Token> rest = significant(tokens->mid(close + 1));
    QStringList actions;
    for (int i = 0; i < rest.size();) {
        if (isSymbol(rest.at(i), ';'))
            break;
        if (i + 2 < rest.size() && isWord(rest.at(i), "ON")
            && (isWord(rest.at(i + 1), "DELETE") || isWord(rest.at(i + 1), "UPDATE"))) {
            const QString event = rest.at(i + 1).value.toUpper();
            if (isWord(rest.at(i + 2), "CASCADE")) {
                actions.append(QStringLiteral("ON ") + event + QStringLiteral(" CASCADE"));
                i += 3;
                continue;
            }
            if (i + 3 < rest.size()
                && ((isWord(rest.at(i + 2), "SET")
                        && (isWord(rest.at(i + 3), "NULL") || isWord(rest.at(i + 3), "DEFAULT")))
                    || (isWord(rest.at(i + 2), "NO") && isWord(rest.at(i + 3), "ACTION")))) {
                actions.append(QStringLiteral("ON ") + event + QLatin1Char(' ') + rest.at(i + 2).value.toUpper()
                    + QLatin1Char(' ') + rest.at(i + 3).value.toUpper());
                i += 4;
                continue;
            }
        }
        refuse(QStringLiteral("REFERENCES … ") + rest.at(i).value, sql);
    }
    *tokens = tokens->mid(0, close + 1);
    return actions.join(QLatin1Char(' '));
}

// A literal of SQLite's RAISE().
QString raiseText(const QString &text)
{
    return QStringLiteral("SELECT RAISE(ABORT, ") + textLiteral(text) + QLatin1Char(')');
}

/**
 * SQLite: a foreign key of a table (the definition sig: [CONSTRAINT name] FOREIGN KEY (columns) REFERENCES
 * table (columns) [ON DELETE / ON UPDATE action]) kept by triggers, as SQL Server keeps it: a child row
 * names an existing parent, and a parent deleted or changed takes its action on its children (none:
 * refused). The engine's own keys stay switched off on every connection. With checkRows the rows there
 * already are checked first.
 */
void sqliteForeignKey(const QString &sql, const QList<Token> &sig, const QString &child, const Catalog &catalog,
    bool checkRows, Translation *result)
{
    int k = 0;
    QString name;
    if (isWord(sig.value(k), "CONSTRAINT")) {
        name = sig.value(k + 1).value;
        k += 2;
    }
    if (!isWord(sig.value(k), "FOREIGN") || !isWord(sig.value(k + 1), "KEY"))
        return;
    k += 2;
    const auto names = [&sig, &k]() {
        QStringList list;
        if (!isSymbol(sig.value(k), '('))
            return list;
        for (++k; k < sig.size() && !isSymbol(sig.at(k), ')'); ++k) {
            if (isName(sig.at(k)))
                list.append(sig.at(k).value);
        }
        ++k;
        return list;
    };
    const QStringList childColumns = names();
    if (!isWord(sig.value(k), "REFERENCES"))
        refuse(QStringLiteral("FOREIGN KEY ohne REFERENCES"), sql);
    ++k;
    if (k + 2 < sig.size() && isSymbol(sig.at(k + 1), '.'))
        k += 2;
    const QString written = sig.value(k).value;
    const QString parent = Catalog::fold(written) == Catalog::fold(child) ? child : catalog.table(written);
    ++k;
    const QStringList parentColumns = names();
    if (parent.isEmpty())
        throw DbError(DbError::UnknownIdentifier,
            QStringLiteral("Die Tabelle \"%1\" gibt es in der Datenbank nicht.").arg(written), sql);
    if (childColumns.isEmpty() || childColumns.size() != parentColumns.size())
        refuse(QStringLiteral("FOREIGN KEY ohne die Spalten beider Tabellen"), sql);
    QString onDelete = QStringLiteral("NO ACTION");
    QString onUpdate = QStringLiteral("NO ACTION");
    for (; k + 2 < sig.size(); ++k) {
        if (!isWord(sig.at(k), "ON"))
            continue;
        QString action = sig.at(k + 2).value.toUpper();
        if (k + 3 < sig.size() && (isWord(sig.at(k + 2), "SET") || isWord(sig.at(k + 2), "NO")))
            action += QLatin1Char(' ') + sig.at(k + 3).value.toUpper();
        if (action == QLatin1String("SET DEFAULT"))
            refuse(QStringLiteral("ON ") + sig.at(k + 1).value.toUpper() + QStringLiteral(" SET DEFAULT"), sql);
        (isWord(sig.at(k + 1), "DELETE") ? onDelete : onUpdate) = action;
    }
    if (name.isEmpty())
        name = QStringLiteral("FK_") + child + QLatin1Char('_') + childColumns.join(QLatin1Char('_'));
    // the pairs of columns, as a condition: child to a parent row (NEW), or parent row (OLD) to its children
    const auto pairs = [&](const QString &left, const QString &right, bool childFirst) {
        QStringList list;
        for (qsizetype i = 0; i < childColumns.size(); ++i) {
            const QString c = quote(catalog.column(child, childColumns.at(i)).isEmpty()
                    ? childColumns.at(i)
                    : catalog.column(child, childColumns.at(i)));
            const QString p = quote(catalog.column(parent, parentColumns.at(i)).isEmpty()
                    ? parentColumns.at(i)
                    : catalog.column(parent, parentColumns.at(i)));
            list.append(childFirst ? left + c + QStringLiteral(" = ") + right + p
                                   : left + p + QStringLiteral(" = ") + right + c);
        }
        return list.join(QStringLiteral(" AND "));
    };
    QStringList childSet;
    QStringList childFilled;
    QStringList quotedChildColumns;
    for (const QString &column : childColumns) {
        const QString c = quote(catalog.column(child, column).isEmpty() ? column : catalog.column(child, column));
        quotedChildColumns.append(c);
        childFilled.append(QStringLiteral("NEW.") + c + QStringLiteral(" IS NOT NULL"));
        childSet.append(c + QStringLiteral(" = NULL"));
    }
    QStringList parentChanged;
    QStringList quotedParentColumns;
    for (const QString &column : parentColumns) {
        const QString p = quote(catalog.column(parent, column).isEmpty() ? column : catalog.column(parent, column));
        quotedParentColumns.append(p);
        parentChanged.append(QStringLiteral("OLD.") + p + QStringLiteral(" IS NOT NEW.") + p);
    }
    const QString missing = QStringLiteral("insert or update on table \"%1\" violates foreign key constraint \"%2\" "
                                           "DETAIL: Key is not present in table \"%3\".")
                                .arg(child, name, parent);
    const QString referenced
        = QStringLiteral("update or delete on table \"%1\" violates foreign key constraint \"%2\" on table \"%3\"")
              .arg(parent, name, child);
    const QString parentRow = QStringLiteral("SELECT 1 FROM ") + quote(parent) + QStringLiteral(" p WHERE ");
    // the child names an existing parent
    const QString check = QStringLiteral(" FOR EACH ROW WHEN ") + childFilled.join(QStringLiteral(" AND "))
        + QStringLiteral(" AND NOT EXISTS (") + parentRow + pairs(QStringLiteral("NEW."), QStringLiteral("p."), true)
        + QStringLiteral(") BEGIN ") + raiseText(missing) + QStringLiteral("; END");
    result->more.append(QStringLiteral("CREATE TRIGGER ")
        + quote(child + QLatin1Char('.') + name + QStringLiteral(" neu")) + QStringLiteral(" BEFORE INSERT ON ")
        + quote(child) + check);
    result->more.append(QStringLiteral("CREATE TRIGGER ")
        + quote(child + QLatin1Char('.') + name + QStringLiteral(" geändert")) + QStringLiteral(" BEFORE UPDATE OF ")
        + quotedChildColumns.join(QStringLiteral(", ")) + QStringLiteral(" ON ") + quote(child) + check);
    // a parent deleted or its key changed
    const QString children = QStringLiteral(" FROM ") + quote(child) + QStringLiteral(" WHERE ")
        + pairs(QString(), QStringLiteral("OLD."), true);
    const auto parentTrigger = [&](const QString &event, const QString &action, const QString &when) -> QString {
        const QString suffix
            = event == QLatin1String("DELETE") ? QStringLiteral(" gelöscht") : QStringLiteral(" Schlüssel geändert");
        const QString head = QStringLiteral("CREATE TRIGGER ") + quote(child + QLatin1Char('.') + name + suffix);
        const QString on = (event == QLatin1String("DELETE") ? QStringLiteral(" DELETE ON ")
                                                             : QStringLiteral(" UPDATE OF ")
                                       + quotedParentColumns.join(QStringLiteral(", ")) + QStringLiteral(" ON "))
            + quote(parent) + QStringLiteral(" FOR EACH ROW")
            + (when.isEmpty() ? QString() : QStringLiteral(" WHEN ") + when);
        if (action == QLatin1String("NO ACTION"))
            return head + QStringLiteral(" BEFORE") + on
                + (when.isEmpty() ? QStringLiteral(" WHEN ") : QStringLiteral(" AND "))
                + QStringLiteral("EXISTS (SELECT 1") + children + QStringLiteral(") BEGIN ") + raiseText(referenced)
                + QStringLiteral("; END");
        QString change;
        if (action == QLatin1String("CASCADE") && event == QLatin1String("DELETE"))
            change = QStringLiteral("DELETE") + children;
        else if (action == QLatin1String("CASCADE")) {
            QStringList set;
            for (qsizetype i = 0; i < quotedChildColumns.size(); ++i)
                set.append(quotedChildColumns.at(i) + QStringLiteral(" = NEW.") + quotedParentColumns.at(i));
            change = QStringLiteral("UPDATE ") + quote(child) + QStringLiteral(" SET ") + set.join(QStringLiteral(", "))
                + QStringLiteral(" WHERE ") + pairs(QString(), QStringLiteral("OLD."), true);
        } else {
            change = QStringLiteral("UPDATE ") + quote(child) + QStringLiteral(" SET ")
                + childSet.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ")
                + pairs(QString(), QStringLiteral("OLD."), true);
        }
        return head + QStringLiteral(" AFTER") + on + QStringLiteral(" BEGIN ") + change + QStringLiteral("; END");
    };
    result->more.append(parentTrigger(QStringLiteral("DELETE"), onDelete, QString()));
    result->more.append(parentTrigger(QStringLiteral("UPDATE"), onUpdate,
        parentChanged.join(QStringLiteral(" OR ")).prepend(QLatin1Char('(')).append(QLatin1Char(')'))));
    if (checkRows) {
        QStringList filled;
        for (const QString &c : std::as_const(quotedChildColumns))
            filled.append(QStringLiteral("c.") + c + QStringLiteral(" IS NOT NULL"));
        result->guards.append({ QStringLiteral("SELECT ") + quotedChildColumns.first() + QStringLiteral(" FROM ")
                + quote(child) + QStringLiteral(" c WHERE ") + filled.join(QStringLiteral(" AND "))
                + QStringLiteral(" AND NOT EXISTS (") + parentRow
                + pairs(QStringLiteral("c."), QStringLiteral("p."), true) + QStringLiteral(") LIMIT 1"),
            QStringLiteral("Ein Datensatz der Tabelle \"%1\" verweist auf einen Datensatz, den es in der Tabelle "
                           "\"%2\" nicht gibt (Fremdschlüssel \"%3\", Wert \"%4\"); der Schlüssel wird nicht "
                           "angelegt.")
                .arg(child, parent, name, QStringLiteral("%1")) });
    }
}

// The constraints after a column's type (NULL, NOT NULL, DEFAULT ..., CONSTRAINT name ...) for the engine.
// The functions a default, a check or a computed column may call: those both engines carry out as SQL
// Server does. Any other would be accepted by SQLite and fail only at the next new record.
void checkFunctions(const QString &sql, const QList<Token> &tokens)
{
    static const QSet<QString> known = { QStringLiteral("getdate"), QStringLiteral("getutcdate"),
        QStringLiteral("newid"), QStringLiteral("coalesce"), QStringLiteral("nullif"), QStringLiteral("abs"),
        QStringLiteral("round"), QStringLiteral("lower"), QStringLiteral("upper"), QStringLiteral("ltrim"),
        QStringLiteral("rtrim"), QStringLiteral("replace"), QStringLiteral("substr"), QStringLiteral("length"),
        QStringLiteral("char"), QStringLiteral("chr"), QStringLiteral("right") };
    for (int i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens.at(i);
        const int next = nextSignificant(tokens, i);
        if (t.type != Token::Type::Word || isKeyword(t.value) || next < 0 || !isSymbol(tokens.at(next), '('))
            continue;
        const int prev = previousSignificant(tokens, i);
        if (prev >= 0 && (isWord(tokens.at(prev), "REFERENCES") || isSymbol(tokens.at(prev), '.')))
            continue; // a table and its columns
        if (!known.contains(t.value.toLower()) && !isTypeName(t.value))
            refuse(t.value + QStringLiteral("()"), sql);
    }
}

// The constraints after a column's type (NULL, NOT NULL, DEFAULT ..., CONSTRAINT name ...) for the engine.
QString columnConstraints(
    const QString &sql, const QList<Token> &tail, Engine engine, const Catalog &catalog, QString *defaultName)
{
    bool unused = false;
    const QList<Token> kept = withoutServerClauses(tail, false, defaultName);
    checkFunctions(sql, kept);
    return translateGeneral(sql, kept, engine, catalog, &unused).trimmed();
}

// The engine type a computed column's expression gives, from the columns and values it reads: a text
// when any is one, a whole number when all are, else a number with fraction (or a point in time).
QString computedType(const QList<Token> &expression, const QString &table, const Catalog &catalog,
    const QHash<QString, QString> &ownTypes)
{
    bool text = false;
    bool time = false;
    bool fraction = false;
    for (int i = 0; i < expression.size(); ++i) {
        const Token &t = expression.at(i);
        QString type;
        if (t.type == Token::Type::String) {
            type = QStringLiteral("text");
        } else if (t.type == Token::Type::Number) {
            type = t.value.contains(QLatin1Char('.')) ? QStringLiteral("numeric") : QStringLiteral("integer");
        } else if (isName(t) && !(t.type == Token::Type::Word && isKeyword(t.value))
            && !(i + 1 < expression.size() && isSymbol(expression.at(i + 1), '('))) {
            type = ownTypes.value(Catalog::fold(t.value));
            if (type.isEmpty() && !catalog.column(table, t.value).isEmpty())
                type = catalog.isInteger(table, t.value) ? QStringLiteral("integer")
                    : catalog.isText(table, t.value)     ? QStringLiteral("text")
                                                         : QStringLiteral("numeric");
        }
        text = text || type == QLatin1String("text");
        time = time || type.startsWith(QLatin1String("timestamp"));
        fraction = fraction || (!type.isEmpty() && type != QLatin1String("integer") && type != QLatin1String("bigint"));
    }
    return text    ? QStringLiteral("text")
        : time     ? QStringLiteral("timestamp")
        : fraction ? QStringLiteral("numeric")
                   : QStringLiteral("integer");
}

// A computed column, [Summe] AS ([Preis]*[Anzahl]) [PERSISTED]: a generated column on both engines
// (PostgreSQL keeps it stored and needs its type; SQLite computes it when read).
QString computedColumn(const QString &sql, const QList<Token> &def, Engine engine, const Catalog &catalog,
    const QString &table, const QHash<QString, QString> &ownTypes)
{
    const QList<Token> sig = significant(def);
    QList<Token> expression = tokensFrom(def, sig.at(2));
    while (!significant(expression).isEmpty()) {
        const Token last = significant(expression).last();
        if (!isWord(last, "PERSISTED") && !isWord(last, "NOT") && !isWord(last, "NULL"))
            break;
        expression = expression.mid(0, positionOf(expression, last));
    }
    if (significant(expression).isEmpty())
        refuse(QStringLiteral("AS ohne Ausdruck"), sql);
    checkFunctions(sql, expression);
    bool unused = false;
    const QString value = translateGeneral(sql, expression, engine, catalog, &unused).trimmed();
    if (engine == Engine::Sqlite)
        return quote(sig.first().value) + QStringLiteral(" GENERATED ALWAYS AS (") + value
            + QStringLiteral(") VIRTUAL");
    return quote(sig.first().value) + QLatin1Char(' ') + computedType(significant(expression), table, catalog, ownTypes)
        + QStringLiteral(" GENERATED ALWAYS AS (") + value + QStringLiteral(") STORED");
}

// A column's type as written (sig from `at`): its engine type, and `at` moved past it and its length.
QString columnType(const QList<Token> &sig, int *at, Engine engine)
{
    int i = *at;
    if (i >= sig.size())
        return QString();
    const Token &t = sig.at(i);
    if (t.type == Token::Type::Quoted
            ? !isTypeName(t.value)
            : (t.type != Token::Type::Word || isWord(t, "NULL") || isWord(t, "NOT") || isWord(t, "DEFAULT")
                || isWord(t, "CONSTRAINT") || isWord(t, "COLLATE") || isWord(t, "IDENTITY")))
        return QString();
    ++i;
    // a length such as (50) or (max), or a precision such as (18, 2)
    QStringList size;
    if (i < sig.size() && isSymbol(sig.at(i), '(')) {
        for (++i; i < sig.size() && !isSymbol(sig.at(i), ')'); ++i) {
            if (sig.at(i).type == Token::Type::Number)
                size.append(sig.at(i).value);
        }
        ++i;
    }
    *at = i;
    return engineType(t.value, engine,
        size.isEmpty() ? QString() : QLatin1Char('(') + size.join(QStringLiteral(", ")) + QLatin1Char(')'));
}

bool isIdentity(const QList<Token> &sig)
{
    for (const Token &t : sig) {
        if (isWord(t, "IDENTITY"))
            return true;
    }
    return false;
}

// IDENTITY(seed, increment): the first id and the step to the next; 1 and 1 when not written.
std::pair<qint64, qint64> identityNumbers(const QList<Token> &sig)
{
    for (int i = 0; i + 1 < sig.size(); ++i) {
        if (!isWord(sig.at(i), "IDENTITY") || !isSymbol(sig.at(i + 1), '('))
            continue;
        QList<qint64> numbers;
        qint64 sign = 1;
        for (int k = i + 2; k < sig.size() && !isSymbol(sig.at(k), ')'); ++k) {
            if (isSymbol(sig.at(k), '-'))
                sign = -1;
            else if (sig.at(k).type == Token::Type::Number) {
                numbers.append(sign * sig.at(k).value.toLongLong());
                sign = 1;
            }
        }
        return { numbers.value(0, 1), numbers.value(1, 1) };
    }
    return { 1, 1 };
}

// The identity column with its seed and increment. SQLite counts on by one from its counter, which a
// table script sets (see translateCreateTable); other steps it cannot take.
QString identityColumn(const QString &sql, const QList<Token> &sig, Engine engine)
{
    const QString name = quote(sig.first().value);
    const auto [seed, step] = identityNumbers(sig);
    if (engine == Engine::Sqlite) {
        if (step != 1)
            refuse(QStringLiteral("IDENTITY(%1, %2)").arg(seed).arg(step), sql);
        // The seed stays beside the column, where TRUNCATE TABLE finds it to begin again.
        return name + (seed == 1 ? QString() : QStringLiteral(" /* IDENTITY(%1, 1) */").arg(seed))
            + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    return name + QStringLiteral(" integer GENERATED BY DEFAULT AS IDENTITY")
        + (seed == 1 && step == 1 ? QString() : QStringLiteral(" (START WITH %1 INCREMENT BY %2)").arg(seed).arg(step))
        + QStringLiteral(" PRIMARY KEY");
}

bool isTableConstraint(const Token &first)
{
    return isWord(first, "CONSTRAINT") || isWord(first, "PRIMARY") || isWord(first, "FOREIGN")
        || isWord(first, "UNIQUE") || isWord(first, "CHECK");
}

// One column definition of a table or update script: name, type, then constraints. The name of the
// column's default constraint goes to defaultName.
QString columnDefinition(const QString &sql, const QList<Token> &def, Engine engine, const Catalog &catalog,
    QString *defaultName = nullptr, const QString &table = QString(), const QHash<QString, QString> &ownTypes = {})
{
    const QList<Token> sig = significant(def);
    if (sig.isEmpty())
        return QString();
    const Token &first = sig.first();
    if (isTableConstraint(first)) {
        bool unused = false;
        QList<Token> kept = withoutServerClauses(def, true);
        const QString actions = referentialActions(sql, &kept);
        checkFunctions(sql, kept);
        const QString written = translateGeneral(sql, kept, engine, catalog, &unused).trimmed();
        return actions.isEmpty() ? written : written + QLatin1Char(' ') + actions;
    }
    if (sig.size() > 2 && isWord(sig.at(1), "AS"))
        return computedColumn(sql, def, engine, catalog, table, ownTypes);
    if (isIdentity(sig))
        return identityColumn(sql, sig, engine);
    QString out = quote(first.value);
    int i = 1;
    const QString type = columnType(sig, &i, engine);
    if (!type.isEmpty())
        out += QLatin1Char(' ') + type;
    if (i < sig.size()) {
        const QString constraints = columnConstraints(sql, tokensFrom(def, sig.at(i)), engine, catalog, defaultName);
        if (!constraints.isEmpty())
            out += QLatin1Char(' ') + constraints;
    }
    if (const QString length = lengthRule(sig, 1, first.value); !length.isEmpty())
        out += QLatin1Char(' ') + length;
    return out;
}

// The definitions of a CREATE TABLE statement, tokens of createSql.
QList<QList<Token>> tableDefinitions(const QList<Token> &tokens)
{
    int open = 0;
    while (open < tokens.size() && !isSymbol(tokens.at(open), '('))
        ++open;
    return splitAtCommas(tokens, open + 1);
}

// The text of tokens as createSql holds them, blanks between them kept.
QString textOf(const QString &createSql, const QList<Token> &tokens)
{
    QString out;
    for (const Token &t : tokens)
        out += t.length == 0 && t.type == Token::Type::Space ? QStringLiteral(" ") : createSql.mid(t.begin, t.length);
    return out.trimmed();
}

// A column's definition (SQLite keeps its tables as CREATE TABLE text) without its default, named
// or not; the default's constraint name, when it has one, goes to name, and the default's own text
// (with its constraint name) to clause.
QString withoutDefault(
    const QString &createSql, const QList<Token> &def, QString *name = nullptr, QString *clause = nullptr)
{
    QList<Token> kept;
    for (int i = 0; i < int(def.size()); ++i) {
        const Token &t = def.at(i);
        int at = i;
        if (isWord(t, "CONSTRAINT")) {
            const int constraintName = nextSignificant(def, i);
            const int next = constraintName < 0 ? -1 : nextSignificant(def, constraintName);
            if (next < 0 || !isWord(def.at(next), "DEFAULT")) {
                kept.append(t);
                continue;
            }
            if (name)
                *name = def.at(constraintName).value;
            at = next;
        } else if (!isWord(t, "DEFAULT")) {
            kept.append(t);
            continue;
        }
        // DEFAULT and its value: a parenthesised expression, a signed number or one token
        int value = nextSignificant(def, at);
        if (value >= 0 && isSymbol(def.at(value), '(')) {
            value = closingParenthesis(def, value);
        } else if (value >= 0 && (isSymbol(def.at(value), '-') || isSymbol(def.at(value), '+'))) {
            value = nextSignificant(def, value);
        }
        const int end = value < 0 || value >= def.size() ? int(def.size()) - 1 : value;
        if (clause)
            *clause = createSql.mid(t.begin, def.at(end).begin + def.at(end).length - t.begin);
        i = value < 0 ? int(def.size()) : value;
    }
    return textOf(createSql, kept);
}

// SQLite: the definition of column in the table's CREATE TABLE text, as tokens of that text.
QList<Token> storedDefinition(const QString &createSql, const QString &column)
{
    for (const QList<Token> &def : tableDefinitions(tokenize(createSql))) {
        const QList<Token> sig = significant(def);
        if (!sig.isEmpty() && isName(sig.first()) && !isTableConstraint(sig.first())
            && Catalog::fold(sig.first().value) == Catalog::fold(column))
            return def;
    }
    return {};
}

// The column of table whose default the constraint name gives (its name kept by the engine: SQLite in
// the table's text, PostgreSQL as the column's comment); empty when none.
QString defaultConstraintColumn(const Catalog &catalog, Engine engine, const QString &table, const QString &name)
{
    for (const QString &column : catalog.columns(table)) {
        if (engine == Engine::Postgres) {
            if (Catalog::fold(catalog.columnComment(table, column)) == Catalog::fold(name))
                return column;
            continue;
        }
        const QString createSql = catalog.tableSql(table);
        QString found;
        withoutDefault(createSql, storedDefinition(createSql, column), &found);
        if (!found.isEmpty() && Catalog::fold(found) == Catalog::fold(name))
            return column;
    }
    return QString();
}

// PostgreSQL keeps no name for a default: the column's comment holds it, so DROP CONSTRAINT finds it.
QString rememberDefaultName(const QString &table, const QString &column, const QString &name)
{
    return QStringLiteral("COMMENT ON COLUMN ") + quote(table) + QLatin1Char('.') + quote(column)
        + QStringLiteral(" IS ") + (name.isEmpty() ? QStringLiteral("NULL") : textLiteral(name));
}

// The name an index is written with, from the engine's name: an index whose name another table's
// index had already is kept as "table.name".
QString writtenIndexName(const Catalog::Index &index)
{
    const QString prefix = index.table + QLatin1Char('.');
    return index.name.startsWith(prefix) ? index.name.mid(prefix.size()) : index.name;
}

// The engine's name of the index written name on table (either engine names an index once per database,
// SQL Server once per table); empty when the table has no such index.
QString engineIndexName(const Catalog &catalog, const QString &table, const QString &name)
{
    if (const Catalog::Index *own = catalog.index(table + QLatin1Char('.') + name);
        own && Catalog::fold(own->table) == Catalog::fold(table))
        return own->name;
    if (const Catalog::Index *plain = catalog.index(name); plain && Catalog::fold(plain->table) == Catalog::fold(table))
        return plain->name;
    return QString();
}

// A column's own constraints in the table's CREATE TABLE text (SQLite), without its type, its Null
// rule and its default: UNIQUE, PRIMARY KEY, CHECK, REFERENCES and COLLATE, each with its name.
QString keptConstraints(const QString &createSql, const QList<Token> &def)
{
    const QList<Token> sig = significant(def);
    // The clauses after the name, each up to the next at the outer level (the type is the first, and
    // "ON DELETE SET NULL" belongs to its key).
    const auto startsClause = [&sig](int at) {
        const Token &t = sig.at(at);
        const bool afterSet = at > 0 && isWord(sig.at(at - 1), "SET");
        return isWord(t, "CONSTRAINT") || isWord(t, "UNIQUE") || isWord(t, "PRIMARY") || isWord(t, "CHECK")
            || isWord(t, "REFERENCES") || isWord(t, "COLLATE") || (isWord(t, "DEFAULT") && !afterSet)
            || (isWord(t, "NULL") && !afterSet)
            || (isWord(t, "NOT") && at + 1 < sig.size() && isWord(sig.at(at + 1), "NULL"));
    };
    QStringList kept;
    QString name;
    int depth = 0;
    for (int start = 1; start < sig.size();) {
        int end = start + 1;
        for (depth = 0; end < sig.size(); ++end) {
            if (isSymbol(sig.at(end), '('))
                ++depth;
            else if (isSymbol(sig.at(end), ')'))
                --depth;
            else if (depth == 0 && startsClause(end) && !(isWord(sig.at(start), "NOT") && end == start + 1))
                break;
        }
        const Token &first = sig.at(start);
        const QString text = createSql.mid(first.begin, sig.at(end - 1).begin + sig.at(end - 1).length - first.begin);
        if (isWord(first, "CONSTRAINT")) {
            name = text + QLatin1Char(' ');
        } else {
            // the length rule follows the column's new type
            const bool lengthRule = name.contains(quote(lengthRuleName(significant(def).first().value)));
            if ((isWord(first, "UNIQUE") || isWord(first, "PRIMARY") || isWord(first, "CHECK")
                    || isWord(first, "REFERENCES") || isWord(first, "COLLATE"))
                && !lengthRule)
                kept.append(name + text);
            name.clear();
        }
        start = end;
    }
    return kept.join(QLatin1Char(' '));
}

// The scale of a decimal type as the engine names it: 2 for "numeric(18, 2)", 0 for "numeric(18)".
QString scaleOf(const QString &type)
{
    const QStringList size = type.mid(type.indexOf(QLatin1Char('(')) + 1).chopped(1).split(QLatin1Char(','));
    return size.value(1, QStringLiteral("0")).trimmed();
}

// Refuses NOT NULL for a column that holds Null, naming the table as the user knows it.
Translation::Guard nullGuard(const QString &table, const QString &column)
{
    return { QStringLiteral("SELECT 1 FROM ") + quote(table) + QStringLiteral(" WHERE ") + quote(column)
            + QStringLiteral(" IS NULL LIMIT 1"),
        QStringLiteral(
            "Die Spalte \"%1\" der Tabelle \"%2\" enthält leere Werte (Null) und kann nicht NOT NULL werden.")
            .arg(column, table) };
}

// PostgreSQL: refuses a text column's change to a number type while a value is no such number, with the
// words SQLite's change uses (the engine would refuse in English).
Translation::Guard numberGuard(const QString &table, const QString &column, const QString &type)
{
    const QString name = quote(column);
    const QString text = name + QStringLiteral("::text");
    QString wrong;
    if (type == QLatin1String("integer") || type == QLatin1String("bigint")) {
        const QString limit
            = type == QLatin1String("integer") ? QStringLiteral("2147483647") : QStringLiteral("9223372036854775807");
        wrong = QStringLiteral("CASE WHEN %1 ~ '^\\s*[-+]{0,1}[0-9]{1,19}\\s*$' THEN %1::numeric NOT BETWEEN -%2 - 1 "
                               "AND %2 ELSE true END")
                    .arg(text, limit);
    } else if (type.startsWith(QLatin1String("numeric")) || type == QLatin1String("double precision")) {
        wrong = QStringLiteral("%1 !~ '^\\s*[-+]{0,1}([0-9]+[.]{0,1}[0-9]*|[.][0-9]+)([eE][-+]{0,1}[0-9]+){0,1}\\s*$'")
                    .arg(text);
    } else {
        return {};
    }
    return { QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL AND %3 LIMIT 1").arg(name, quote(table), wrong),
        QStringLiteral(
            "Die Spalte \"%1\" kann nicht in den Typ \"%2\" umgewandelt werden: Der Wert \"%3\" ist keine Zahl "
            "dieses Typs.")
            .arg(column, type, QStringLiteral("%1")) };
}

} // namespace

/**
 * ALTER TABLE of an update script: ADD (with or without COLUMN, several columns at once), ALTER COLUMN
 * and DROP COLUMN with the column types of the table script, a default added and dropped as a named
 * constraint, other constraints on PostgreSQL. SQLite adds and drops one column per statement and
 * cannot change a column or add an identity column or one with a computed default in place: the
 * table is rebuilt.
 */
void translateAlterTable(
    const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog, Translation *result)
{
    const QList<Token> sig = significant(tokens);
    bool unused = false;
    int k = 2;
    if (k >= sig.size() || !isName(sig.at(k))) {
        result->text = translateGeneral(sql, tokens, engine, catalog, &unused);
        return;
    }
    // [dbo].[Table]: the owner is left out
    if (k + 2 < sig.size() && isSymbol(sig.at(k + 1), '.'))
        k += 2;
    const QString written = sig.at(k).value;
    const QString known = catalog.table(written);
    const QString table = known.isEmpty() ? written : known;
    const QString head = QStringLiteral("ALTER TABLE ") + quote(table);
    ++k;
    // WITH CHECK / WITH NOCHECK before ADD CONSTRAINT: the rows there are checked, or left as they are
    // (only new and changed rows are checked)
    bool withCheck = false;
    bool withNoCheck = false;
    if (k + 1 < sig.size() && isWord(sig.at(k), "WITH")
        && (isWord(sig.at(k + 1), "CHECK") || isWord(sig.at(k + 1), "NOCHECK"))) {
        withCheck = isWord(sig.at(k + 1), "CHECK");
        withNoCheck = !withCheck;
        k += 2;
    }
    const auto general = [&] { result->text = translateGeneral(sql, tokens, engine, catalog, &unused); };
    if (k >= sig.size()) {
        general();
        return;
    }
    const auto columnName = [&](const QString &name) {
        const QString spelling = catalog.column(table, name);
        return spelling.isEmpty() ? name : spelling;
    };
    const auto rebuild = [&](const QString &column, const QString &definition) {
        result->kind = Translation::Kind::RebuildTable;
        result->table = table;
        result->column = column;
        result->text = definition;
    };

    if (isWord(sig.at(k), "ADD") && k + 1 < sig.size()
        && (isWord(sig.at(k + 1), "CONSTRAINT") || isWord(sig.at(k + 1), "DEFAULT"))) {
        // ADD DEFAULT (value) FOR [column], the default without a name of generated scripts
        const bool unnamed = isWord(sig.at(k + 1), "DEFAULT");
        const QString name = !unnamed && k + 2 < sig.size() ? sig.at(k + 2).value : QString();
        const int defaultAt = unnamed ? k + 1 : k + 3;
        if (withNoCheck && defaultAt < sig.size() && isWord(sig.at(defaultAt), "DEFAULT"))
            refuse(QStringLiteral("WITH NOCHECK ADD … DEFAULT"), sql);
        if (defaultAt < sig.size() && isWord(sig.at(defaultAt), "DEFAULT")) {
            // ADD CONSTRAINT [DF_x] DEFAULT (value) FOR [column]
            int forAt = defaultAt + 1;
            int depth = 0;
            for (; forAt < sig.size(); ++forAt) {
                if (isSymbol(sig.at(forAt), '('))
                    ++depth;
                else if (isSymbol(sig.at(forAt), ')'))
                    --depth;
                else if (depth == 0 && isWord(sig.at(forAt), "FOR"))
                    break;
            }
            if (forAt + 1 >= sig.size())
                refuse(QStringLiteral("ADD CONSTRAINT … DEFAULT ohne FOR"), sql);
            const QString column = columnName(sig.at(forAt + 1).value);
            QList<Token> value;
            if (forAt + 2 < sig.size() && !isSymbol(sig.at(forAt + 2), ';'))
                refuse(QStringLiteral("ADD … DEFAULT … FOR … ") + sig.at(forAt + 2).value, sql);
            for (int p = positionOf(tokens, sig.at(defaultAt)); p < positionOf(tokens, sig.at(forAt)); ++p)
                value.append(tokens.at(p));
            const QString clause = columnConstraints(sql, value, engine, catalog, nullptr); // "DEFAULT value"
            if (engine == Engine::Postgres) {
                result->text
                    = head + QStringLiteral(" ALTER COLUMN ") + quote(column) + QStringLiteral(" SET ") + clause;
                result->more.append(rememberDefaultName(table, column, name));
                return;
            }
            const QString createSql = catalog.tableSql(table);
            const QList<Token> def = storedDefinition(createSql, column);
            if (def.isEmpty())
                throw DbError(DbError::UnknownIdentifier,
                    QStringLiteral("Die Spalte \"%1\" gibt es in der Tabelle \"%2\" nicht.").arg(column, table), sql);
            rebuild(column,
                withoutDefault(createSql, def)
                    + (name.isEmpty() ? QString() : QStringLiteral(" CONSTRAINT ") + quote(name)) + QLatin1Char(' ')
                    + clause);
            return;
        }
        // keys and checks: SQLite builds the table anew with the rule, copying (and so checking) its rows
        const QString constraint
            = columnDefinition(sql, tokens.mid(positionOf(tokens, sig.at(k + 1))), engine, catalog);
        if (engine == Engine::Sqlite) {
            rebuild(QString(), constraint);
            result->uncheckedRows = withNoCheck;
            sqliteForeignKey(sql, sig.mid(k + 1), table, catalog, !withNoCheck, result);
            return;
        }
        const bool keyOrCheck = constraint.contains(QLatin1String("FOREIGN KEY"), Qt::CaseInsensitive)
            || constraint.contains(QLatin1String(" CHECK"), Qt::CaseInsensitive);
        if (withNoCheck && !keyOrCheck)
            refuse(QStringLiteral("WITH NOCHECK ADD CONSTRAINT"), sql);
        result->text
            = head + QStringLiteral(" ADD ") + constraint + (withNoCheck ? QStringLiteral(" NOT VALID") : QString());
        return;
    }

    // CHECK CONSTRAINT [FK_x], which Management Studio writes after a key added WITH CHECK, switches the
    // rule on; NOCHECK (a rule no longer checked) has no counterpart. A rule is always switched on on both engines:
    // CHECK CONSTRAINT has nothing to do; WITH CHECK CHECK CONSTRAINT checks the rows once more (PostgreSQL).
    if ((isWord(sig.at(k), "CHECK") || isWord(sig.at(k), "NOCHECK")) && k + 2 < sig.size()
        && isWord(sig.at(k + 1), "CONSTRAINT")) {
        if (isWord(sig.at(k), "NOCHECK") || withNoCheck || (withCheck && engine == Engine::Sqlite)
            || (withCheck && isWord(sig.at(k + 2), "ALL")) || (k + 3 < sig.size() && !isSymbol(sig.at(k + 3), ';')))
            refuse((withCheck ? QStringLiteral("WITH CHECK ") : QString()) + sig.at(k).value.toUpper()
                    + QStringLiteral(" CONSTRAINT"),
                sql);
        if (withCheck) {
            result->text = head + QStringLiteral(" VALIDATE CONSTRAINT ") + quote(sig.at(k + 2).value);
            return;
        }
        result->kind = Translation::Kind::Nothing;
        return;
    }

    if (isWord(sig.at(k), "DROP") && k + 2 < sig.size() && isWord(sig.at(k + 1), "CONSTRAINT")) {
        const QString name = sig.at(k + 2).value;
        const QString column = defaultConstraintColumn(catalog, engine, table, name);
        if (!column.isEmpty()) {
            if (engine == Engine::Postgres) {
                result->text
                    = head + QStringLiteral(" ALTER COLUMN ") + quote(column) + QStringLiteral(" DROP DEFAULT");
                result->more.append(rememberDefaultName(table, column, QString()));
            } else {
                const QString createSql = catalog.tableSql(table);
                rebuild(column, withoutDefault(createSql, storedDefinition(createSql, column)));
            }
            return;
        }
        if (engine == Engine::Sqlite) {
            // a key or check of the table: the table is built anew without it, a key's triggers go with it
            bool found = false;
            bool key = false;
            for (const QList<Token> &def : tableDefinitions(tokenize(catalog.tableSql(table)))) {
                const QList<Token> words = significant(def);
                if (words.size() > 2 && isWord(words.at(0), "CONSTRAINT")
                    && Catalog::fold(words.at(1).value) == Catalog::fold(name)) {
                    found = true;
                    key = isWord(words.at(2), "FOREIGN");
                }
            }
            if (!found)
                throw DbError(DbError::UnknownIdentifier,
                    QStringLiteral("Die Einschränkung \"%1\" gibt es in der Tabelle \"%2\" nicht.").arg(name, table),
                    sql);
            rebuild(name, QString());
            if (key) {
                for (const char *suffix : { " neu", " geändert", " gelöscht", " Schlüssel geändert" })
                    result->more.append(QStringLiteral("DROP TRIGGER IF EXISTS ")
                        + quote(table + QLatin1Char('.') + name + QString::fromUtf8(suffix)));
            }
            return;
        }
        result->text = head + QStringLiteral(" DROP CONSTRAINT ") + quote(name);
        return;
    }

    if (isWord(sig.at(k), "ADD")) {
        ++k;
        if (k < sig.size() && isWord(sig.at(k), "COLUMN"))
            ++k;
        if (k >= sig.size())
            refuse(QStringLiteral("ADD"), sql);
        if (isTableConstraint(sig.at(k))) {
            const QString constraint
                = columnDefinition(sql, tokens.mid(positionOf(tokens, sig.at(k))), engine, catalog);
            if (engine == Engine::Sqlite) {
                rebuild(QString(), constraint);
                result->uncheckedRows = withNoCheck;
                sqliteForeignKey(sql, sig.mid(k), table, catalog, !withNoCheck, result);
                return;
            }
            result->text = head + QStringLiteral(" ADD ") + constraint
                + (withNoCheck ? QStringLiteral(" NOT VALID") : QString());
            return;
        }
        QStringList added;
        QStringList emptied; // SQL Server gives the rows there Null in a new column, its default only WITH VALUES
        bool inPlace = true; // SQLite: no identity and no computed default
        for (QList<Token> def : splitAtCommas(tokens, positionOf(tokens, sig.at(k)))) {
            bool withValues = false;
            if (const QList<Token> words = significant(def);
                words.size() > 2 && isWord(words.last(), "VALUES") && isWord(words.at(words.size() - 2), "WITH")) {
                withValues = true;
                def = def.mid(0, positionOf(def, words.at(words.size() - 2)));
            }
            bool notNull = false;
            bool hasDefault = false;
            const QList<Token> words = significant(def);
            for (int w = 0; w < words.size(); ++w) {
                notNull = notNull || (isWord(words.at(w), "NOT") && isWord(words.value(w + 1), "NULL"));
                hasDefault = hasDefault || isWord(words.at(w), "DEFAULT");
            }
            if (!words.isEmpty() && hasDefault && !notNull && !withValues && !isIdentity(words)
                && !(words.size() > 1 && isWord(words.at(1), "AS")))
                emptied.append(QStringLiteral("UPDATE ") + quote(table) + QStringLiteral(" SET ")
                    + quote(words.first().value) + QStringLiteral(" = NULL"));
            QString defaultName;
            const QString definition = columnDefinition(sql, def, engine, catalog, &defaultName, table);
            if (definition.isEmpty())
                continue;
            added.append(definition);
            if (isIdentity(significant(def))) {
                // the table is built anew with its rows numbered from 1
                if (engine == Engine::Sqlite && identityNumbers(significant(def)).first != 1)
                    refuse(QStringLiteral("ADD … IDENTITY(%1, …)").arg(identityNumbers(significant(def)).first), sql);
                inPlace = false;
            }
            static const QRegularExpression computed(
                QStringLiteral("\\bDEFAULT\\s*(\\(|CURRENT_)"), QRegularExpression::CaseInsensitiveOption);
            if (computed.match(definition).hasMatch())
                inPlace = false;
            if (engine == Engine::Postgres && !defaultName.isEmpty())
                result->more.append(rememberDefaultName(table, significant(def).first().value, defaultName));
        }
        if (engine == Engine::Postgres) {
            result->text = head + QStringLiteral(" ADD COLUMN ") + added.join(QStringLiteral(", ADD COLUMN "));
        } else if (!inPlace) {
            rebuild(QString(), added.join(QStringLiteral(", ")));
        } else {
            for (const QString &definition : std::as_const(added)) {
                const QString statement = head + QStringLiteral(" ADD COLUMN ") + definition;
                if (result->text.isEmpty())
                    result->text = statement;
                else
                    result->more.append(statement);
            }
        }
        result->more += emptied;
        return;
    }

    if (isWord(sig.at(k), "ALTER") && k + 2 < sig.size() && isWord(sig.at(k + 1), "COLUMN")) {
        k += 2;
        const QString column = columnName(sig.at(k).value);
        // A column is changed, never added by a change.
        if (known.isEmpty())
            throw DbError(DbError::UnknownIdentifier,
                QStringLiteral("Die Tabelle \"%1\" gibt es in der Datenbank nicht.").arg(written), sql);
        if (catalog.column(table, column).isEmpty())
            throw DbError(DbError::UnknownIdentifier,
                QStringLiteral("Die Spalte \"%1\" gibt es in der Tabelle \"%2\" nicht.").arg(column, table), sql);
        int i = k + 1;
        const QString type = columnType(sig, &i, engine);
        if (type.isEmpty()) {
            general();
            return;
        }
        // A parent's id and a child's key column hold whole numbers: the database's parent rule compares
        // them, and every statement of the program that names a parent.
        const bool parentKey = !SchemaRelations::parentOf(table, column).isEmpty()
            || (SchemaRelations::ownsRows(table) && Catalog::fold(column) == Catalog::fold(QStringLiteral("id")));
        if (parentKey && type != QLatin1String("integer") && type != QLatin1String("bigint"))
            throw DbError(DbError::TypeMismatch,
                QStringLiteral("Die Spalte \"%1\" der Tabelle \"%2\" verweist auf übergeordnete Datensätze "
                               "und bleibt eine ganze Zahl: Der Typ \"%3\" ist dafür nicht möglich.")
                    .arg(column, table, sig.at(k + 1).value),
                sql);
        bool notNull = false;
        bool nullable = false;
        for (; i < sig.size(); ++i) {
            if (isWord(sig.at(i), "NOT") && i + 1 < sig.size() && isWord(sig.at(i + 1), "NULL")) {
                notNull = true;
                ++i;
            } else if (isWord(sig.at(i), "NULL")) {
                nullable = true;
            }
        }
        const QString length = lengthRule(sig, k + 1, column);
        if (engine == Engine::Sqlite) {
            // As on SQL Server, the column keeps its default, and an identity column stays one.
            const QString createSql = catalog.tableSql(table);
            const QList<Token> stored = storedDefinition(createSql, column);
            if (isWord(significant(stored).value(1), "INTEGER")
                && textOf(createSql, stored).contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive)) {
                if (type != QLatin1String("integer") && type != QLatin1String("bigint"))
                    throw DbError(DbError::StatementFailed,
                        QStringLiteral("Die Spalte \"%1\" ist eine IDENTITY-Spalte und bleibt eine ganze Zahl.")
                            .arg(column),
                        sql);
                rebuild(column, textOf(createSql, stored));
                return;
            }
            QString clause;
            withoutDefault(createSql, stored, nullptr, &clause);
            const QString kept = keptConstraints(createSql, stored);
            rebuild(column,
                quote(column) + QLatin1Char(' ') + type
                    + (notNull         ? QStringLiteral(" NOT NULL")
                            : nullable ? QStringLiteral(" NULL")
                                       : QString())
                    + (kept.isEmpty() ? QString() : QLatin1Char(' ') + kept)
                    + (clause.isEmpty() ? QString() : QLatin1Char(' ') + clause)
                    + (length.isEmpty() ? QString() : QLatin1Char(' ') + length));
            if (notNull)
                result->guards.append(nullGuard(table, column));
            // The values kept are rounded to the new scale, as SQL Server stores them.
            if (type.startsWith(QLatin1String("numeric("))) {
                const QString name = quote(column);
                result->more.append(QStringLiteral("UPDATE ") + quote(table) + QStringLiteral(" SET ") + name
                    + QStringLiteral(" = ") + QLatin1String(ServerValues::decimalFunction) + QLatin1Char('(') + name
                    + QStringLiteral(", ") + scaleOf(type) + QStringLiteral(") WHERE ") + name
                    + QStringLiteral(" IS NOT NULL"));
            }
            return;
        }
        if (notNull)
            result->guards.append(nullGuard(table, column));
        if (const auto guard = numberGuard(table, column, type);
            !guard.query.isEmpty() && catalog.isText(table, column))
            result->guards.append(guard);
        const QString target = QStringLiteral(" ALTER COLUMN ") + quote(column);
        // A fraction becomes a whole number cut, as on SQL Server (PostgreSQL would round it).
        const QString old = catalog.type(table, column);
        const bool cut
            = (type == QLatin1String("integer") || type == QLatin1String("bigint") || type == QLatin1String("smallint"))
            && (old.startsWith(QLatin1String("numeric")) || old.startsWith(QLatin1String("double"))
                || old == QLatin1String("real"));
        result->text = head + target + QStringLiteral(" TYPE ") + type + QStringLiteral(" USING ")
            + (cut ? QStringLiteral("trunc(") + quote(column) + QStringLiteral(")") : quote(column))
            + QStringLiteral("::") + type;
        if (notNull)
            result->text += QLatin1Char(',') + target + QStringLiteral(" SET NOT NULL");
        else if (nullable)
            result->text += QLatin1Char(',') + target + QStringLiteral(" DROP NOT NULL");
        // the length rule follows the new type: the texts there must fit it, as on SQL Server
        result->more.append(head + QStringLiteral(" DROP CONSTRAINT IF EXISTS ") + quote(lengthRuleName(column)));
        if (!length.isEmpty())
            result->more.append(head + QStringLiteral(" ADD ") + length);
        return;
    }

    if (isWord(sig.at(k), "DROP") && k + 1 < sig.size() && isWord(sig.at(k + 1), "COLUMN")) {
        QStringList dropped;
        for (const QList<Token> &part : splitAtCommas(tokens, positionOf(tokens, sig.at(k + 1)) + 1)) {
            const QList<Token> name = significant(part);
            if (name.isEmpty())
                continue;
            const QString column = columnName(name.first().value);
            // As SQL Server: a column an index depends on is not dropped (PostgreSQL would drop the index).
            for (const Catalog::Index &index : catalog.indexes()) {
                if (Catalog::fold(index.table) != Catalog::fold(table))
                    continue;
                for (const QString &indexed : index.columns) {
                    if (Catalog::fold(indexed) == Catalog::fold(column))
                        throw DbError(DbError::StatementFailed,
                            QStringLiteral("Die Spalte \"%1\" kann nicht gelöscht werden: Der Index \"%2\" ist "
                                           "von der Spalte \"%1\" abhängig.")
                                .arg(column, writtenIndexName(index)),
                            sql);
                }
            }
            dropped.append(QStringLiteral(" DROP COLUMN ") + quote(column));
        }
        if (engine == Engine::Postgres) {
            result->text = head + dropped.join(QLatin1Char(','));
        } else {
            for (const QString &drop : std::as_const(dropped)) {
                if (result->text.isEmpty())
                    result->text = head + drop;
                else
                    result->more.append(head + drop);
            }
        }
        return;
    }
    general();
}

// CREATE [UNIQUE] [CLUSTERED | NONCLUSTERED] INDEX name ON [owner.]table (columns) [INCLUDE (...)]
// [WHERE ...] [WITH (...)] [ON filegroup]: neither engine knows how an index is stored, and both name
// an index once per database where SQL Server names it once per table.
QString translateCreateIndex(const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog)
{
    const QList<Token> sig = significant(tokens);
    bool unused = false;
    bool unique = false;
    int k = 1;
    for (; k < sig.size() && !isWord(sig.at(k), "INDEX"); ++k)
        unique = unique || isWord(sig.at(k), "UNIQUE");
    if (k + 3 >= sig.size() || !isName(sig.at(k + 1)) || !isWord(sig.at(k + 2), "ON"))
        return translateGeneral(sql, withoutServerClauses(tokens, false), engine, catalog, &unused);
    const QString name = sig.at(k + 1).value;
    k += 3;
    if (k + 2 < sig.size() && isSymbol(sig.at(k + 1), '.'))
        k += 2; // the owner
    const QString known = catalog.table(sig.at(k).value);
    const QString table = known.isEmpty() ? sig.at(k).value : known;
    ++k;
    if (k >= sig.size() || !isSymbol(sig.at(k), '('))
        return translateGeneral(sql, withoutServerClauses(tokens, false), engine, catalog, &unused);
    const Catalog::Index *taken = catalog.index(name);
    const QString engineName
        = taken && Catalog::fold(taken->table) != Catalog::fold(table) ? table + QLatin1Char('.') + name : name;
    const int open = positionOf(tokens, sig.at(k));
    const int close = closingParenthesis(tokens, open);
    QString columns = translateGeneral(sql, tokens.mid(open, close - open + 1), engine, catalog, &unused);
    if (unique) {
        // A unique index holds texts apart as SQL Server's collation does: not by case.
        QStringList written;
        for (const QList<Token> &part : splitAtCommas(tokens, open + 1)) {
            const QList<Token> words = significant(part);
            if (words.isEmpty())
                continue;
            const QString column = catalog.column(table, words.first().value);
            if (column.isEmpty() || words.size() > 2
                || (words.size() == 2 && !isWord(words.at(1), "ASC") && !isWord(words.at(1), "DESC")))
                throw DbError(DbError::UnknownIdentifier,
                    QStringLiteral("Die Spalte \"%1\" des Index \"%2\" gibt es in der Tabelle \"%3\" nicht.")
                        .arg(words.first().value, name, table),
                    sql);
            const QString order = words.size() == 2 ? QLatin1Char(' ') + words.at(1).value.toUpper() : QString();
            written.append(
                (catalog.isText(table, column) ? EngineWriting::of(engine).groupedText(quote(column)) : quote(column))
                + order);
        }
        columns = QLatin1Char('(') + written.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    QString out = QStringLiteral("CREATE ") + (unique ? QStringLiteral("UNIQUE ") : QString())
        + QStringLiteral("INDEX ") + quote(engineName) + QStringLiteral(" ON ") + quote(table) + QLatin1Char(' ')
        + columns;
    QList<Token> rest;
    for (int i = close + 1; i < tokens.size(); ++i) {
        const Token &t = tokens.at(i);
        const int next = nextSignificant(tokens, i);
        if (isWord(t, "INCLUDE") && next >= 0 && isSymbol(tokens.at(next), '(')) {
            i = closingParenthesis(tokens, next); // extra columns kept in the index: the engines read the table
            continue;
        }
        if (isWord(t, "WITH") && next >= 0 && isSymbol(tokens.at(next), '(')) {
            const int end = closingParenthesis(tokens, next);
            const QList<Token> options = significant(tokens.mid(next, end - next));
            for (int o = 0; o + 2 < options.size(); ++o) {
                if ((isWord(options.at(o), "IGNORE_DUP_KEY") || isWord(options.at(o), "DROP_EXISTING"))
                    && isSymbol(options.at(o + 1), '=') && isWord(options.at(o + 2), "ON"))
                    refuse(options.at(o).value.toUpper() + QStringLiteral(" = ON"), sql);
            }
            i = end;
            continue;
        }
        if (isWord(t, "ON") && next >= 0) {
            i = next; // the filegroup
            continue;
        }
        rest.append(t);
    }
    const QString filter = translateGeneral(sql, rest, engine, catalog, &unused).trimmed();
    if (!filter.isEmpty() && !filter.startsWith(QLatin1Char(';')))
        out += QLatin1Char(' ') + filter;
    return out;
}

// DROP INDEX [owner.]table.name or DROP INDEX name ON [owner.]table: the engine's name of that table's index.
QString translateDropIndex(const QString &sql, const QList<Token> &sig, const Catalog &catalog)
{
    // the names up to ON or the end: owner, table, index
    QStringList path;
    int i = 2;
    for (; i < sig.size(); ++i) {
        if (isName(sig.at(i)) && !isWord(sig.at(i), "ON") && !isWord(sig.at(i), "WITH"))
            path.append(sig.at(i).value);
        else if (!isSymbol(sig.at(i), '.'))
            break;
    }
    if (path.isEmpty())
        return QStringLiteral("DROP INDEX");
    const QString name = path.last();
    QString table = path.size() > 1 ? path.at(path.size() - 2) : QString();
    if (i + 1 < sig.size() && isWord(sig.at(i), "ON")) {
        int t = i + 1;
        if (t + 2 < sig.size() && isSymbol(sig.at(t + 1), '.'))
            t += 2;
        table = sig.at(t).value;
    }
    if (table.isEmpty())
        return QStringLiteral("DROP INDEX ") + quote(name);
    const QString known = catalog.table(table);
    const QString engineName = engineIndexName(catalog, known.isEmpty() ? table : known, name);
    if (engineName.isEmpty())
        throw DbError(DbError::StatementFailed,
            QStringLiteral("Den Index \"%1\" der Tabelle \"%2\" gibt es nicht.").arg(name, table), sql);
    return QStringLiteral("DROP INDEX ") + quote(engineName);
}

void translateCreateTable(
    const QString &sql, const QList<Token> &tokens, Engine engine, const Catalog &catalog, Translation *result)
{
    // CREATE TABLE [owner.]name ( definitions ) [ON filegroup] [TEXTIMAGE_ON filegroup]
    int open = -1;
    int nameToken = -1;
    for (int i = 0; i < tokens.size(); ++i) {
        if (tokens.at(i).type == Token::Type::Symbol && tokens.at(i).value == QLatin1String("(")) {
            open = i;
            break;
        }
        if (tokens.at(i).type == Token::Type::Word || tokens.at(i).type == Token::Type::Quoted)
            nameToken = i;
    }
    if (open < 0 || nameToken < 0) {
        bool unused = false;
        result->text = translateGeneral(sql, tokens, engine, catalog, &unused);
        return;
    }
    const QString known = catalog.table(tokens.at(nameToken).value);
    const QString table = known.isEmpty() ? tokens.at(nameToken).value : known;
    const QList<QList<Token>> parts = splitAtCommas(tokens, open + 1);
    // The identity column is the engines' primary key: a key constraint of its own on it goes.
    QString identity;
    qint64 identitySeed = 1;
    QHash<QString, QString> types; // the engine's type of each column, for the columns computed from them
    for (const QList<Token> &definition : parts) {
        const QList<Token> sig = significant(definition);
        if (sig.isEmpty() || isTableConstraint(sig.first()))
            continue;
        int at = 1;
        if (isIdentity(sig)) {
            identity = sig.first().value;
            identitySeed = identityNumbers(sig).first;
        }
        types.insert(Catalog::fold(sig.first().value),
            isIdentity(sig) ? QStringLiteral("integer") : columnType(sig, &at, engine));
    }
    QStringList definitions;
    for (const QList<Token> &definition : parts) {
        const QList<Token> sig = significant(definition);
        if (sig.isEmpty())
            continue;
        if (!identity.isEmpty() && isTableConstraint(sig.first())) {
            int key = 0;
            while (key + 1 < sig.size() && !(isWord(sig.at(key), "PRIMARY") && isWord(sig.at(key + 1), "KEY")))
                ++key;
            if (key + 1 < sig.size()) {
                QStringList keyColumns;
                for (int c = key + 2; c < sig.size() && !isSymbol(sig.at(c), ')'); ++c) {
                    if (isName(sig.at(c)) && !isWord(sig.at(c), "ASC") && !isWord(sig.at(c), "DESC")
                        && !isWord(sig.at(c), "CLUSTERED") && !isWord(sig.at(c), "NONCLUSTERED"))
                        keyColumns.append(Catalog::fold(sig.at(c).value));
                }
                if (keyColumns == QStringList { Catalog::fold(identity) })
                    continue;
            }
        }
        QString defaultName;
        definitions.append(columnDefinition(sql, definition, engine, catalog, &defaultName, table, types));
        if (engine == Engine::Sqlite && isTableConstraint(sig.first()))
            sqliteForeignKey(sql, sig, table, catalog, false, result);
        if (engine == Engine::Postgres && !defaultName.isEmpty())
            result->more.append(rememberDefaultName(table, sig.first().value, defaultName));
    }
    definitions.removeAll(QString());
    result->text = QStringLiteral("CREATE TABLE ") + quote(table) + QStringLiteral(" (")
        + definitions.join(QStringLiteral(", ")) + QLatin1Char(')');
    // SQLite: the first id follows the counter, which the new table gets at the seed.
    if (engine == Engine::Sqlite && identitySeed != 1) {
        result->more.append(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (") + textLiteral(table)
            + QStringLiteral(", ") + QString::number(identitySeed - 1) + QLatin1Char(')'));
    }
}

// A name as a text literal of the engine, for its catalog functions.
QString nameLiteral(const QString &name)
{
    return textLiteral(quote(name));
}

// The table named at sig[k], [dbo]. left out; k is moved past it.
QString tableAt(const QList<Token> &sig, int *k, const Catalog &catalog)
{
    if (*k + 2 < sig.size() && isSymbol(sig.at(*k + 1), '.'))
        *k += 2;
    if (*k >= sig.size())
        return QString();
    const QString written = sig.at(*k).value;
    ++*k;
    const QString known = catalog.table(written);
    return known.isEmpty() ? written : known;
}

bool translateDropTable(
    const QString &sql, const QList<Token> &sig, Engine engine, const Catalog &catalog, Translation *result)
{
    if (engine != Engine::Sqlite || sig.size() < 3 || !isWord(sig.at(0), "DROP") || !isWord(sig.at(1), "TABLE"))
        return false;
    int k = 2;
    if (k + 1 < sig.size() && isWord(sig.at(k), "IF") && isWord(sig.at(k + 1), "EXISTS"))
        k += 2;
    const QString table = tableAt(sig, &k, catalog);
    if (table.isEmpty() || catalog.table(table).isEmpty() || (k < sig.size() && !isSymbol(sig.at(k), ';')))
        return false;
    // As on SQL Server, a table a foreign key of another table points to stays.
    const QRegularExpression pointing(QStringLiteral("\\bREFERENCES\\s+") + QRegularExpression::escape(quote(table)),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &other : catalog.tables()) {
        if (Catalog::fold(other) != Catalog::fold(table) && pointing.match(catalog.tableSql(other)).hasMatch())
            throw DbError(DbError::StatementFailed,
                QStringLiteral("Die Tabelle \"%1\" kann nicht gelöscht werden: Ein Fremdschlüssel der Tabelle "
                               "\"%2\" verweist auf sie.")
                    .arg(table, other),
                sql);
    }
    result->text = QStringLiteral("DROP TABLE ") + quote(table);
    // the triggers that keep its foreign keys on their parent tables go with it
    for (const QList<Token> &def : tableDefinitions(tokenize(catalog.tableSql(table)))) {
        const QList<Token> words = significant(def);
        if (words.size() < 4 || !isWord(words.at(0), "CONSTRAINT") || !isWord(words.at(2), "FOREIGN"))
            continue;
        for (const char *suffix : { " gelöscht", " Schlüssel geändert" })
            result->more.append(QStringLiteral("DROP TRIGGER IF EXISTS ")
                + quote(table + QLatin1Char('.') + words.at(1).value + QString::fromUtf8(suffix)));
    }
    result->changesSchema = true;
    return true;
}

void translateTruncate(
    const QString &sql, const QList<Token> &sig, Engine engine, const Catalog &catalog, Translation *result)
{
    // As on SQL Server the rows go and the identity starts again at its beginning; a DELETE, so that
    // every rule the engines keep on the table's rows holds.
    int k = 2;
    const QString table = tableAt(sig, &k, catalog);
    if (table.isEmpty() || (k < sig.size() && !isSymbol(sig.at(k), ';')))
        refuse(QStringLiteral("TRUNCATE TABLE"), sql);
    result->text = QStringLiteral("DELETE FROM ") + quote(table);
    // The ids start again: a row below any row of the table, also below one that is gone already, would
    // belong to the new row that gets its id. Such a table is not emptied.
    for (const SchemaRelations::Relation &r : SchemaRelations::childrenOf(table)) {
        const QString child = catalog.table(r.child);
        const QString key = child.isEmpty() ? QString() : catalog.column(child, r.key);
        if (!key.isEmpty())
            result->guards.append({ QStringLiteral("SELECT 1 FROM ") + quote(child) + QStringLiteral(" WHERE ")
                    + quote(key) + QStringLiteral(" IS NOT NULL LIMIT 1"),
                ParentRows::truncateRefusal(table, child) });
    }
    if (engine == Engine::Postgres) {
        const QString sequence
            = QStringLiteral("pg_get_serial_sequence(") + nameLiteral(table) + QStringLiteral(", a.attname)");
        result->more.append(QStringLiteral("SELECT setval(") + sequence
            + QStringLiteral(", s.seqstart, false) FROM pg_attribute a JOIN pg_sequence s ON s.seqrelid = ") + sequence
            + QStringLiteral("::regclass WHERE a.attrelid = ") + nameLiteral(table)
            + QStringLiteral("::regclass AND a.attidentity <> ''"));
    } else if (catalog.tableSql(table).contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive)) {
        const QString name = textLiteral(table);
        result->more.append(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ") + name);
        // the seed the table was made with, kept beside its identity column
        static const QRegularExpression seed(QStringLiteral("/\\* IDENTITY\\((-?\\d+)"));
        const qint64 first = seed.match(catalog.tableSql(table)).captured(1).toLongLong();
        if (first != 0 && first != 1)
            result->more.append(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (") + name
                + QStringLiteral(", ") + QString::number(first - 1) + QLatin1Char(')'));
    }
}

QStringList identityAdvance(const QList<Token> &sig, const Catalog &catalog)
{
    if (sig.size() < 4 || !isWord(sig.at(0), "INSERT"))
        return {};
    int k = isWord(sig.at(1), "INTO") ? 2 : 1;
    const QString table = tableAt(sig, &k, catalog);
    if (table.isEmpty() || k >= sig.size() || !isSymbol(sig.at(k), '('))
        return {};
    QStringList statements;
    for (++k; k < sig.size() && !isSymbol(sig.at(k), ')'); ++k) {
        const QString column = catalog.column(table, sig.at(k).value);
        // The identity is an integer that is never Null; the engine tells whether the column is one.
        if (!isName(sig.at(k)) || column.isEmpty() || !catalog.isInteger(table, column)
            || !catalog.isNotNull(table, column))
            continue;
        const QString sequence = QStringLiteral("pg_get_serial_sequence(") + nameLiteral(table) + QStringLiteral(", ")
            + nameLiteral(column).replace(QLatin1Char('"'), QString()) + QLatin1Char(')');
        statements.append(QStringLiteral("SELECT setval(") + sequence + QStringLiteral(", GREATEST((SELECT max(")
            + quote(column) + QStringLiteral(") FROM ") + quote(table)
            + QStringLiteral("), COALESCE(pg_sequence_last_value(") + sequence
            + QStringLiteral("::regclass), 0))) WHERE ") + sequence + QStringLiteral(" IS NOT NULL"));
    }
    return statements;
}

} // namespace Db::Dialect
