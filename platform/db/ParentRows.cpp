#include "ParentRows.h"

#include "ConnectionPrivate.h"
#include "SchemaRelations.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace Db {

namespace ParentRows {

namespace {

const QString namePrefix = QStringLiteral("tabulo_parent_");

bool isEmptyValue(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.toString().trimmed().isEmpty();
}

QString literal(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

/** A trigger's name follows from its text: a trigger whose text changed (a table or column renamed, a
 *  newer program) gets a new name, and the old one is dropped. */
QString nameFor(const QString &text)
{
    return namePrefix
        + QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

struct Rule
{
    QString key; // the child's key column, real spelling
    QString parent; // parent table, real spelling
    QString parentId; // the parent's id column, real spelling
    bool integerKey = true;
    QString keyType; // PostgreSQL: the key column's type
};

/** A trigger the database should have: its table, its name and the statements that make it. */
struct Trigger
{
    QString table;
    QString name;
    QStringList statements;
};

struct Present
{
    QString table;
    QString name;
    bool function = false; // PostgreSQL: the trigger's function
};

/** The database's tables (not its views); on PostgreSQL with the type of every column, by "table\ncolumn". */
struct Tables
{
    QSet<QString> names;
    QHash<QString, QString> types;
};

Tables baseTables(ConnectionPrivate &d)
{
    QSqlQuery q(d.db);
    q.setForwardOnly(true);
    d.run(q,
        d.engine == Engine::Sqlite
            ? QStringLiteral("SELECT name, '', '' FROM sqlite_master WHERE type = 'table'")
            : QStringLiteral("SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_class c "
                             "JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_attribute a ON a.attrelid = c.oid "
                             "WHERE c.relkind IN ('r', 'p') AND n.nspname = current_schema() AND a.attnum > 0 "
                             "AND NOT a.attisdropped"),
        {}, QString());
    Tables tables;
    while (q.next()) {
        tables.names.insert(q.value(0).toString());
        tables.types.insert(q.value(0).toString() + QLatin1Char('\n') + q.value(1).toString(), q.value(2).toString());
    }
    d.checkRead(q, QString());
    return tables;
}

/** The pairs of the schema whose tables and columns the database has, by child table (real spelling). */
QMap<QString, QList<Rule>> rules(ConnectionPrivate &d)
{
    const Tables tables = baseTables(d);
    const Catalog &catalog = d.catalog();
    QMap<QString, QList<Rule>> byChild;
    for (const SchemaRelations::Relation &r : SchemaRelations::all()) {
        const QString child = catalog.table(r.child);
        const QString parent = catalog.table(r.parent);
        if (!tables.names.contains(child) || !tables.names.contains(parent))
            continue;
        const QString key = catalog.column(child, r.key);
        const QString parentId = catalog.column(parent, QStringLiteral("id"));
        if (key.isEmpty() || parentId.isEmpty())
            continue;
        byChild[child].append({ key, parent, parentId, catalog.isInteger(child, key),
            tables.types.value(child + QLatin1Char('\n') + key) });
    }
    return byChild;
}

Trigger make(const QString &text, const QString &table)
{
    const QString name = nameFor(text);
    return { table, name, { text.arg(SqlDialect::quote(name)) } };
}

QList<Trigger> sqliteTriggers(const QString &child, const QList<Rule> &rules)
{
    QList<Trigger> triggers;
    for (const Rule &r : rules) {
        const QString key = QStringLiteral("NEW.") + SqlDialect::quote(r.key);
        // A blank text or any other value that is not a whole number names no row.
        const QString missing = key + QStringLiteral(" IS NOT NULL AND (")
            + (r.integerKey ? QStringLiteral("typeof(") + key + QStringLiteral(") <> 'integer' OR ") : QString())
            + QStringLiteral("NOT EXISTS (SELECT 1 FROM ") + SqlDialect::quote(r.parent) + QStringLiteral(" WHERE ")
            + SqlDialect::quote(r.parentId) + QStringLiteral(" = ") + key + QStringLiteral("))");
        const QString refuse = QStringLiteral(" BEGIN SELECT RAISE(ABORT, ") + literal(refusal(child, r.parent))
            + QStringLiteral("); END");
        // %1 is the name, which follows from the rest.
        triggers.append(make(QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON ") + SqlDialect::quote(child)
                + QStringLiteral(" FOR EACH ROW WHEN ") + missing + refuse,
            child));
        triggers.append(make(QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF ") + SqlDialect::quote(r.key)
                + QStringLiteral(" ON ") + SqlDialect::quote(child) + QStringLiteral(" FOR EACH ROW WHEN ") + key
                + QStringLiteral(" IS NOT OLD.") + SqlDialect::quote(r.key) + QStringLiteral(" AND ") + missing
                + refuse,
            child));
    }
    return triggers;
}

Trigger postgresTrigger(const QString &child, const QList<Rule> &rules)
{
    // One function per child table checks each of its keys. The parent is held before the row is written
    // and until the commit: a deletion that holds it already is waited for, and the row is then refused.
    // No column list: a trigger that names columns would keep an update script from changing their type.
    // PostgreSQL keeps the plan of a function for the types of its keys: when a key's type changes, the
    // function changes its name with it and is made anew.
    QString body = QStringLiteral("BEGIN\n");
    for (const Rule &r : rules) {
        body += QStringLiteral("-- ") + r.key + QLatin1Char(' ') + r.keyType + QLatin1Char('\n');
        const QString key = QStringLiteral("NEW.") + SqlDialect::quote(r.key);
        QString message = refusal(child, r.parent, QStringLiteral("%s"));
        message.replace(QLatin1Char('%'), QStringLiteral("%%")).replace(QStringLiteral("%%s"), QStringLiteral("%s"));
        body += QStringLiteral("IF ") + key + QStringLiteral(" IS NOT NULL AND (TG_OP = 'INSERT' OR ") + key
            + QStringLiteral(" IS DISTINCT FROM OLD.") + SqlDialect::quote(r.key) + QStringLiteral(") THEN\n")
            + QStringLiteral("PERFORM 1 FROM ") + SqlDialect::quote(r.parent) + QStringLiteral(" WHERE ")
            + SqlDialect::quote(r.parentId) + QStringLiteral(" = ") + key + QStringLiteral(" FOR KEY SHARE;\n")
            + QStringLiteral("IF NOT FOUND THEN\nRAISE EXCEPTION USING ERRCODE = '23503', MESSAGE = format(")
            + literal(message) + QStringLiteral(", ") + key + QStringLiteral(");\nEND IF;\nEND IF;\n");
    }
    body += QStringLiteral("RETURN NEW;\nEND");
    const QString function
        = QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $tabulo$\n") + body
        + QStringLiteral("\n$tabulo$");
    const QString trigger = QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT OR UPDATE ON ") + SqlDialect::quote(child)
        + QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION %1()");
    const QString name = nameFor(function + QLatin1Char('\n') + trigger);
    return { child, name, { function.arg(SqlDialect::quote(name)), trigger.arg(SqlDialect::quote(name)) } };
}

QList<Trigger> wanted(ConnectionPrivate &d)
{
    QList<Trigger> triggers;
    const QMap<QString, QList<Rule>> byChild = rules(d);
    for (auto it = byChild.cbegin(); it != byChild.cend(); ++it) {
        if (d.engine == Engine::Sqlite)
            triggers += sqliteTriggers(it.key(), it.value());
        else
            triggers.append(postgresTrigger(it.key(), it.value()));
    }
    return triggers;
}

QList<Present> present(ConnectionPrivate &d)
{
    QSqlQuery q(d.db);
    q.setForwardOnly(true);
    d.run(q,
        d.engine == Engine::Sqlite
            ? QStringLiteral("SELECT tbl_name, name, 0 FROM sqlite_master WHERE type = 'trigger' "
                             "AND name LIKE 'tabulo\\_parent\\_%' ESCAPE '\\'")
            : QStringLiteral("SELECT c.relname, t.tgname, 0 FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                             "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() "
                             "AND NOT t.tgisinternal AND t.tgname LIKE 'tabulo\\_parent\\_%' "
                             "UNION ALL SELECT '', p.proname, 1 FROM pg_proc p "
                             "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = current_schema() "
                             "AND p.proname LIKE 'tabulo\\_parent\\_%'"),
        {}, QString());
    QList<Present> found;
    while (q.next())
        found.append({ q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() != 0 });
    d.checkRead(q, QString());
    return found;
}

/** Runs one of the rule's own statements. A trigger's text holds its own statements, each ended by ";",
 *  which the check for a second statement of run() would refuse. */
void runRuleStatement(ConnectionPrivate &d, const QString &text)
{
    QSqlQuery q(d.db);
    if (!q.exec(text))
        throw DbError(DbError::StatementFailed,
            QStringLiteral("Die Regel für übergeordnete Datensätze kann nicht eingerichtet werden.\nUrsache: ")
                + q.lastError().text(),
            text);
}

QString mark(const QString &table, const QString &name)
{
    return table + QLatin1Char('\n') + name;
}

bool inLine(Engine engine, const QList<Trigger> &want, const QList<Present> &have)
{
    QSet<QString> wantedMarks;
    for (const Trigger &t : want) {
        wantedMarks.insert(mark(t.table, t.name));
        if (engine == Engine::Postgres)
            wantedMarks.insert(mark(QString(), t.name)); // the trigger's function
    }
    QSet<QString> haveMarks;
    for (const Present &p : have)
        haveMarks.insert(mark(p.function ? QString() : p.table, p.name));
    return wantedMarks == haveMarks;
}

void apply(ConnectionPrivate &d, const QList<Trigger> &want, const QList<Present> &have)
{
    QSet<QString> wantedMarks;
    QSet<QString> wantedNames;
    for (const Trigger &t : want) {
        wantedMarks.insert(mark(t.table, t.name));
        wantedNames.insert(t.name);
    }
    QSet<QString> haveMarks;
    for (const Present &p : have) {
        if (p.function)
            continue;
        haveMarks.insert(mark(p.table, p.name));
        if (wantedMarks.contains(mark(p.table, p.name)))
            continue;
        d.runStatement(QStringLiteral("DROP TRIGGER IF EXISTS ") + SqlDialect::quote(p.name)
                + (d.engine == Engine::Postgres ? QStringLiteral(" ON ") + SqlDialect::quote(p.table) : QString()),
            {}, QString());
    }
    for (const Present &p : have) {
        if (p.function && !wantedNames.contains(p.name))
            d.runStatement(
                QStringLiteral("DROP FUNCTION IF EXISTS ") + SqlDialect::quote(p.name) + QStringLiteral("()"), {},
                QString());
    }
    for (const Trigger &t : want) {
        if (haveMarks.contains(mark(t.table, t.name)))
            continue;
        for (const QString &statement : t.statements)
            runRuleStatement(d, statement);
    }
}

} // namespace

QString refusal(const QString &table, const QString &parentTable, const QVariant &id)
{
    const QString parent = isEmptyValue(id) ? QStringLiteral("(Tabelle \"%1\")").arg(parentTable)
                                            : QStringLiteral("(Tabelle \"%1\", ID %2)").arg(parentTable, id.toString());
    return QStringLiteral("Der Datensatz (Tabelle \"%1\") kann nicht gespeichert werden: Der übergeordnete "
                          "Datensatz %2 ist nicht mehr vorhanden. Er wurde vermutlich von einem anderen Benutzer "
                          "gelöscht.")
        .arg(table, parent);
}

QString refusalIn(const QString &engineText)
{
    static const QString start = QStringLiteral("Der Datensatz (Tabelle \"");
    static const QString end = QStringLiteral("von einem anderen Benutzer gelöscht.");
    const qsizetype from = engineText.indexOf(start);
    if (from < 0)
        return QString();
    const qsizetype to = engineText.indexOf(end, from);
    if (to < 0 || !engineText.mid(from, to - from).contains(QStringLiteral("übergeordnete Datensatz")))
        return QString();
    return engineText.mid(from, to + end.size() - from);
}

bool isRuleFailure(const QString &engineText)
{
    return engineText.contains(namePrefix);
}

void hold(
    ConnectionPrivate &d, const QString &table, const QList<QPair<QString, QVariant>> &keys, const QString &callerSql)
{
    for (const auto &[key, value] : keys) {
        if (isEmptyValue(value))
            continue;
        const QString parent = SchemaRelations::parentOf(table, key);
        if (parent.isEmpty())
            continue;
        const QString parentSpelling = d.catalog().table(parent);
        const QString idColumn
            = parentSpelling.isEmpty() ? QString() : d.catalog().column(parentSpelling, QStringLiteral("id"));
        bool found = false;
        if (!idColumn.isEmpty()) {
            // PostgreSQL: a deletion that locked the parent first is waited for, and the row is then gone.
            const QString sql = QStringLiteral("SELECT 1 FROM ") + SqlDialect::quote(parentSpelling)
                + QStringLiteral(" WHERE ") + SqlDialect::quote(idColumn) + QStringLiteral(" = ?")
                + (d.engine == Engine::Postgres ? QStringLiteral(" FOR KEY SHARE") : QString());
            QSqlQuery query(d.db);
            query.setForwardOnly(true);
            d.run(query, sql, { value }, callerSql);
            found = query.next();
        }
        if (!found)
            throw DbError(DbError::RowChanged,
                refusal(d.catalog().table(table).isEmpty() ? table : d.catalog().table(table),
                    parentSpelling.isEmpty() ? parent : parentSpelling, value),
                callerSql);
    }
}

void install(ConnectionPrivate &d)
{
    if (d.engine == Engine::None || d.master || d.readOnly)
        return;
    const QList<Trigger> want = wanted(d);
    if (inLine(d.engine, want, present(d))) {
        d.parentRulesStale = false;
        return;
    }
    const bool own = d.transactionDepth == 0;
    d.endReadSnapshot();
    if (own)
        d.runStatement(
            d.engine == Engine::Sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), {}, QString());
    try {
        if (d.engine == Engine::Postgres) {
            // Programs that start at once put the triggers in one after the other. A start does not wait
            // long for the tables while colleagues write: the next start puts them in.
            d.runStatement(QStringLiteral("SELECT pg_advisory_xact_lock(7346281)"), {}, QString());
            if (own)
                d.runStatement(QStringLiteral("SET LOCAL lock_timeout = '5s'"), {}, QString());
        }
        apply(d, want, present(d));
        if (own)
            d.runStatement(QStringLiteral("COMMIT"), {}, QString());
    } catch (...) {
        if (own) {
            QSqlQuery rollback(d.db);
            rollback.exec(QStringLiteral("ROLLBACK"));
        }
        throw;
    }
    d.parentRulesStale = false;
}

void remove(ConnectionPrivate &d, const QString &table)
{
    if (d.engine != Engine::Sqlite)
        return;
    QSet<QString> tables;
    if (!table.isEmpty()) {
        tables.insert(table.toCaseFolded());
        for (const SchemaRelations::Relation &r : SchemaRelations::childrenOf(table))
            tables.insert(r.child.toCaseFolded());
    }
    for (const Present &p : present(d)) {
        if (table.isEmpty() || tables.contains(p.table.toCaseFolded()))
            d.runStatement(QStringLiteral("DROP TRIGGER IF EXISTS ") + SqlDialect::quote(p.name), {}, QString());
    }
    d.parentRulesStale = true;
}

} // namespace ParentRows

} // namespace Db
