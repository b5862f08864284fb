#include "ParentRows.h"

#include "ConnectionPrivate.h"
#include "SchemaRelations.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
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

/** One parent/child pair as the database has it, every name in its real spelling. */
struct Pair
{
    QString child;
    QString key; // the child's key column
    QString parent;
    QString parentId; // the parent's id column
    bool integerKey = true;
    QString keyType; // PostgreSQL: the key column's type
    bool foreignKey = false; // PostgreSQL: the pair can be the engine's own foreign key
};

/** Triggers the database should have on one table: their names, the PostgreSQL function they run and
 *  the statements that make them. */
struct Trigger
{
    QString table;
    QStringList names;
    QString function;
    QStringList statements;
    bool constraint = false; // PostgreSQL: a foreign key, not a trigger
};

struct Present
{
    QString table;
    QString name;
    bool function = false; // PostgreSQL: the trigger's function
    bool enabled = true; // PostgreSQL: a trigger can be switched off (ALTER TABLE ... DISABLE TRIGGER)
    bool constraint = false; // PostgreSQL: a foreign key of the table
};

/** The database's tables (not its views); on PostgreSQL with the type of every column, by "table\ncolumn",
 *  and the schema they are in. */
struct Tables
{
    QString schema;
    QSet<QString> names;
    QHash<QString, QString> types;
    QSet<QString> uniqueColumns; // PostgreSQL: "table\ncolumn" of a column a unique index covers alone
};

Tables baseTables(ConnectionPrivate &d)
{
    QSqlQuery q(d.db);
    q.setForwardOnly(true);
    if (d.engine == Engine::Sqlite)
        d.run(q, QStringLiteral("SELECT name, '', '' FROM sqlite_master WHERE type = 'table'"), {}, QString());
    else
        d.run(q,
            QStringLiteral("SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod) "
                           "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                           "JOIN pg_attribute a ON a.attrelid = c.oid "
                           "WHERE c.relkind IN ('r', 'p') AND n.nspname = ? AND a.attnum > 0 AND NOT a.attisdropped"),
            { d.schema }, QString());
    Tables tables;
    while (q.next()) {
        tables.names.insert(q.value(0).toString());
        tables.types.insert(q.value(0).toString() + QLatin1Char('\n') + q.value(1).toString(), q.value(2).toString());
    }
    d.checkRead(q, QString());
    if (d.engine == Engine::Postgres) {
        tables.schema = d.schema;
        // The columns a foreign key may name: a whole, valid unique index on the column alone.
        QSqlQuery u(d.db);
        u.setForwardOnly(true);
        d.run(u,
            QStringLiteral("SELECT c.relname, a.attname FROM pg_index x JOIN pg_class c ON c.oid = x.indrelid "
                           "JOIN pg_namespace n ON n.oid = c.relnamespace "
                           "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = x.indkey[0] "
                           "WHERE x.indisunique AND x.indimmediate AND x.indisvalid AND x.indnatts = 1 "
                           "AND x.indpred IS NULL AND x.indexprs IS NULL AND n.nspname = ?"),
            { d.schema }, QString());
        while (u.next())
            tables.uniqueColumns.insert(u.value(0).toString() + QLatin1Char('\n') + u.value(1).toString());
        d.checkRead(u, QString());
    }
    return tables;
}

/** The pairs of the schema whose tables and columns the database has. */
QList<Pair> pairs(ConnectionPrivate &d, const Tables &tables)
{
    const Catalog &catalog = d.catalog();
    QList<Pair> found;
    for (const SchemaRelations::Relation &r : SchemaRelations::all()) {
        const QString child = catalog.table(r.child);
        const QString parent = catalog.table(r.parent);
        if (!tables.names.contains(child) || !tables.names.contains(parent))
            continue;
        const QString key = catalog.column(child, r.key);
        const QString parentId = catalog.column(parent, QStringLiteral("id"));
        if (key.isEmpty() || parentId.isEmpty())
            continue;
        static const QSet<QString> wholeNumbers
            = { QStringLiteral("smallint"), QStringLiteral("integer"), QStringLiteral("bigint") };
        const QString keyType = tables.types.value(child + QLatin1Char('\n') + key);
        const bool foreignKey = wholeNumbers.contains(keyType)
            && wholeNumbers.contains(tables.types.value(parent + QLatin1Char('\n') + parentId))
            && tables.uniqueColumns.contains(parent + QLatin1Char('\n') + parentId);
        found.append({ child, key, parent, parentId, catalog.isInteger(child, key), keyType, foreignKey });
    }
    return found;
}

/** A table's name as the triggers write it: PostgreSQL's with its schema. */
QString tableName(const Tables &tables, const QString &table)
{
    return tables.schema.isEmpty() ? SqlDialect::quote(table)
                                   : SqlDialect::quote(tables.schema) + QLatin1Char('.') + SqlDialect::quote(table);
}

/** A refusal as the argument of PostgreSQL's format(): "%s" stands for the row's id. */
QString formatLiteral(QString message)
{
    message.replace(QLatin1Char('%'), QStringLiteral("%%")).replace(QStringLiteral("%%s"), QStringLiteral("%s"));
    return literal(message);
}

QString deleteRefusal(const QString &table, const QString &childTable, const QString &id = QString())
{
    return QStringLiteral("Der Datensatz (Tabelle \"%1\"%2) kann nicht gelöscht werden: Zu ihm gehören noch "
                          "Datensätze (Tabelle \"%3\").")
        .arg(table, id.isEmpty() ? QString() : QStringLiteral(", ID ") + id, childTable);
}

QString idChangeRefusal(const QString &table, const QString &childTable, const QString &id = QString())
{
    return QStringLiteral("Die ID des Datensatzes (Tabelle \"%1\"%2) kann nicht geändert werden: Zu ihm gehören "
                          "noch Datensätze (Tabelle \"%3\").")
        .arg(table, id.isEmpty() ? QString() : QStringLiteral(", ID ") + id, childTable);
}

/** %1 in text is the trigger's name, which follows from the rest. */
Trigger make(const QString &text, const QString &table)
{
    const QString name = nameFor(text);
    return { table, { name }, QString(), { text.arg(SqlDialect::quote(name)) } };
}

QString replaceRefusal(const QString &table, const QString &childTable, const QString &index = QString())
{
    return QStringLiteral("Der Datensatz (Tabelle \"%1\") kann nicht gespeichert werden: Der Datensatz mit %2 kann "
                          "nicht ersetzt werden, denn zu ihm gehören noch Datensätze (Tabelle \"%3\").")
        .arg(table,
            index.isEmpty() ? QStringLiteral("derselben ID")
                            : QStringLiteral("demselben Wert im eindeutigen Index \"%1\"").arg(index),
            childTable);
}

const QString indexesChangedStart = QStringLiteral("Die eindeutigen Indizes der Tabelle \"");
const QString indexesChangedEnd = QStringLiteral("\" wurden außerhalb von Tabulo geändert");

QString indexesChangedRefusal(const QString &table)
{
    return indexesChangedStart + table + indexesChangedEnd
        + QStringLiteral(": Ihre Datensätze können erst wieder gespeichert werden, wenn Tabulo die Regel für "
                         "übergeordnete Datensätze angepasst hat (beim nächsten Öffnen der Datenbank).");
}

/** One unique index of a SQLite parent table: each term an expression over a row's columns by their bare
 *  names, with the index's collation; the condition of a partial index. */
struct UniqueIndex
{
    struct Term
    {
        QString column;
        QString collation;
    };
    QString name;
    QList<Term> columns; // the terms that are a column
    QStringList terms; // the others, each an expression
    QString where;
};

/** A SQLite parent table as its REPLACE checks see it. */
struct SqliteParent
{
    QStringList columns;
    QList<UniqueIndex> indexes;
    QVariant uniqueSql; // the text of the unique indexes made by CREATE UNIQUE INDEX, Null without any
    qint64 schemaSize = 0; // the entries of the schema once the rule's triggers are in place
};

/** The text of the unique indexes of a table made by CREATE UNIQUE INDEX (SQLite keeps that statement's
 *  start as written here), in one order: the triggers compare it with the text they were made for. */
QString uniqueIndexText(const QString &table)
{
    return QStringLiteral("(SELECT group_concat(sql, char(10)) FROM (SELECT sql FROM sqlite_master WHERE type = "
                          "'index' AND tbl_name = ")
        + literal(table)
        + QStringLiteral(" COLLATE NOCASE AND substr(sql, 1, 20) = 'CREATE UNIQUE INDEX ' ORDER BY name))");
}

/** A piece of SQLite's text between two positions. */
struct Piece
{
    qsizetype from = 0;
    qsizetype to = 0;
    QString word; // upper case for a bare word, else empty
    QChar symbol; // a single character of punctuation
};

/** SQLite's text in pieces, without its blanks and comments. */
QList<Piece> pieces(const QString &text)
{
    QList<Piece> found;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (text.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end + 1;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (text.at(j) == close) {
                    if (close != u']' && j + 1 < n && text.at(j + 1) == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            found.append({ i, qMin(j + 1, n), QString(), QChar() });
            i = j + 1;
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() > 127) {
            qsizetype j = i;
            while (j < n
                && (text.at(j).isLetterOrNumber() || text.at(j) == u'_' || text.at(j) == u'$'
                    || text.at(j).unicode() > 127))
                ++j;
            found.append({ i, j, text.mid(i, j - i).toUpper(), QChar() });
            i = j;
        } else {
            found.append({ i, i + 1, QString(), c });
            ++i;
        }
    }
    return found;
}

/** The terms of CREATE [UNIQUE] INDEX ... ON table (terms) [WHERE condition] as written, without ASC or
 *  DESC, and the condition; false when the text is not read whole. */
bool readIndex(const QString &sql, QStringList &terms, QString &where)
{
    const QList<Piece> p = pieces(sql);
    qsizetype k = 0;
    while (k < p.size() && p.at(k).symbol != u'(')
        ++k;
    if (k == p.size())
        return false;
    int depth = 0;
    qsizetype start = k + 1;
    const auto term = [&](qsizetype first, qsizetype last) {
        // last is past the term's final piece
        if (last - 1 > first
            && (p.at(last - 1).word == QLatin1String("ASC") || p.at(last - 1).word == QLatin1String("DESC")))
            --last;
        if (last <= first)
            return false;
        terms.append(sql.mid(p.at(first).from, p.at(last - 1).to - p.at(first).from));
        return true;
    };
    for (++k; k < p.size(); ++k) {
        if (p.at(k).symbol == u'(') {
            ++depth;
        } else if (p.at(k).symbol == u')') {
            if (depth == 0)
                break;
            --depth;
        } else if (p.at(k).symbol == u',' && depth == 0) {
            if (!term(start, k))
                return false;
            start = k + 1;
        }
    }
    if (k == p.size() || !term(start, k))
        return false;
    ++k;
    if (k == p.size())
        return true;
    if (p.at(k).word != QLatin1String("WHERE") || k + 1 == p.size())
        return false;
    where = sql.mid(p.at(k + 1).from, p.last().to - p.at(k + 1).from);
    return true;
}

SqliteParent sqliteParent(ConnectionPrivate &d, const QString &table, const QString &idColumn)
{
    SqliteParent parent;
    QSqlQuery q(d.db);
    q.setForwardOnly(true);
    d.run(q, QStringLiteral("SELECT name FROM pragma_table_info(?)"), { table }, QString());
    while (q.next())
        parent.columns.append(q.value(0).toString());
    d.checkRead(q, QString());
    d.run(q, QStringLiteral("SELECT ") + uniqueIndexText(table), {}, QString());
    if (q.next())
        parent.uniqueSql = q.value(0);
    d.checkRead(q, QString());
    // Every unique index, those of UNIQUE in the table's definition included, but the id's own.
    d.run(q,
        QStringLiteral("SELECT l.name, m.sql FROM pragma_index_list(?) l LEFT JOIN sqlite_master m ON m.type = "
                       "'index' AND m.name = l.name WHERE l.\"unique\" ORDER BY l.name"),
        { table }, QString());
    QList<QPair<QString, QString>> unique;
    while (q.next())
        unique.append({ q.value(0).toString(), q.value(1).toString() });
    d.checkRead(q, QString());
    for (const auto &[name, sql] : std::as_const(unique)) {
        UniqueIndex index { name, {}, {}, {} };
        QStringList written;
        const bool read = !sql.isEmpty() && readIndex(sql, written, index.where);
        d.run(q, QStringLiteral("SELECT cid, name, coll FROM pragma_index_xinfo(?) WHERE key ORDER BY seqno"), { name },
            QString());
        QStringList columns;
        int position = 0;
        while (q.next()) {
            const QString collation = QStringLiteral(" COLLATE ") + SqlDialect::quote(q.value(2).toString());
            if (q.value(0).toInt() >= 0) {
                columns.append(q.value(1).toString());
                index.columns.append({ q.value(1).toString(), collation });
            } else if (read && written.size() > position) {
                index.terms.append(QLatin1Char('(') + written.at(position) + QLatin1Char(')') + collation);
            }
            // A term not read is left out: more rows count as colliding, none fewer.
            ++position;
        }
        d.checkRead(q, QString());
        if (!read)
            index.where.clear();
        if (columns.size() == 1 && columns.first().compare(idColumn, Qt::CaseInsensitive) == 0 && index.where.isEmpty())
            continue; // the id's own, checked as the id
        parent.indexes.append(index);
    }
    return parent;
}

/**
 * The statement of a SQLite trigger on a parent table that refuses a row whose REPLACE would remove a
 * row with rows below it: collides selects the rows p of the table it collides with, each checked for rows
 * below. SQLite removes them without its delete triggers unless the session switched on recursive
 * triggers. A plain INSERT or UPDATE that collides fails either way; INSERT OR IGNORE and an UPSERT are
 * refused as well when the row they collide with has rows below it (a trigger cannot tell them apart).
 */
QString replaceCheck(
    const QString &parent, const QList<Pair> &children, const QString &collides, const QString &index = QString())
{
    QString check = QStringLiteral(" SELECT CASE");
    for (const Pair &r : children)
        check += QStringLiteral(" WHEN EXISTS (SELECT 1 FROM ") + SqlDialect::quote(r.child) + QStringLiteral(" WHERE ")
            + SqlDialect::quote(r.key) + QStringLiteral(" = p.") + SqlDialect::quote(r.parentId)
            + QStringLiteral(") THEN RAISE(ABORT, ") + literal(replaceRefusal(parent, r.child, index))
            + QLatin1Char(')');
    return check + QStringLiteral(" END FROM ") + SqlDialect::quote(parent) + QStringLiteral(" p WHERE ") + collides
        + QLatin1Char(';');
}

/** The columns of a table that text (an index's expression or condition) names. */
QStringList namedColumns(const QStringList &columns, const QString &text)
{
    QSet<QString> names;
    for (const Piece &piece : pieces(text)) {
        if (!piece.word.isEmpty())
            names.insert(piece.word.toCaseFolded());
        else if (piece.symbol.isNull() && piece.to - piece.from >= 2 && text.at(piece.from) != u'\'')
            names.insert(text.mid(piece.from + 1, piece.to - piece.from - 2).toCaseFolded());
    }
    QStringList named;
    for (const QString &column : columns) {
        if (names.contains(column.toCaseFolded()))
            named.append(column);
    }
    return named;
}

/** The checks of every unique index for a row written (NEW); on an update the row itself collides with
 *  nothing (OLD). */
QString uniqueChecks(const QString &parent, const QList<Pair> &children, const SqliteParent &table, bool update)
{
    const QString id = SqlDialect::quote(children.first().parentId);
    QString checks;
    for (const UniqueIndex &index : table.indexes) {
        // An expression or a condition reads the new row's columns by their bare names from a row of its
        // own; the triggers name no other column of the table (SQLite checks them when a column goes).
        const QStringList named
            = namedColumns(table.columns, index.terms.join(QLatin1Char(' ')) + QLatin1Char(' ') + index.where);
        QString newRow = QStringLiteral("(SELECT ");
        for (qsizetype i = 0; i < named.size(); ++i)
            newRow += (i ? QStringLiteral(", NEW.") : QStringLiteral("NEW.")) + SqlDialect::quote(named.at(i))
                + QStringLiteral(" AS ") + SqlDialect::quote(named.at(i));
        newRow += named.isEmpty() ? QStringLiteral("1)") : QStringLiteral(")");
        // Each term over the rows of the table (their columns by bare name) and over the new row.
        QString collides;
        for (const UniqueIndex::Term &term : index.columns)
            collides += QStringLiteral("p.") + SqlDialect::quote(term.column) + term.collation
                + QStringLiteral(" = NEW.") + SqlDialect::quote(term.column) + QStringLiteral(" AND ");
        for (const QString &term : index.terms)
            collides += term + QStringLiteral(" = (SELECT ") + term + QStringLiteral(" FROM ") + newRow
                + QStringLiteral(") AND ");
        if (!index.where.isEmpty())
            collides += QLatin1Char('(') + index.where + QStringLiteral(") AND EXISTS (SELECT 1 FROM ") + newRow
                + QStringLiteral(" WHERE ") + index.where + QStringLiteral(") AND ");
        collides += update ? QStringLiteral("p.") + id + QStringLiteral(" IS NOT OLD.") + id : QStringLiteral("1");
        checks += replaceCheck(parent, children, collides, index.name);
    }
    return checks;
}

QList<Trigger> sqliteTriggers(const QString &child, const QList<Pair> &parents)
{
    QList<Trigger> triggers;
    for (const Pair &r : parents) {
        const QString key = QStringLiteral("NEW.") + SqlDialect::quote(r.key);
        // A blank text or any other value that is not a whole number names no row.
        const QString missing = key + QStringLiteral(" IS NOT NULL AND (")
            + (r.integerKey ? QStringLiteral("typeof(") + key + QStringLiteral(") <> 'integer' OR ") : QString())
            + QStringLiteral("NOT EXISTS (SELECT 1 FROM ") + SqlDialect::quote(r.parent) + QStringLiteral(" WHERE ")
            + SqlDialect::quote(r.parentId) + QStringLiteral(" = ") + key + QStringLiteral("))");
        const QString refuse = QStringLiteral(" BEGIN SELECT RAISE(ABORT, ") + literal(refusal(child, r.parent))
            + QStringLiteral("); END");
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

QList<Trigger> sqliteParentTriggers(const QString &parent, const QList<Pair> &children, const SqliteParent &table)
{
    // SQLite's RAISE takes a fixed text: the message names the tables, not the row.
    const QString id = QStringLiteral("OLD.") + SqlDialect::quote(children.first().parentId);
    QString deleteChecks;
    QString idChecks;
    for (const Pair &r : children) {
        const QString named = QStringLiteral(") WHERE EXISTS (SELECT 1 FROM ") + SqlDialect::quote(r.child)
            + QStringLiteral(" WHERE ") + SqlDialect::quote(r.key) + QStringLiteral(" = ") + id + QStringLiteral(");");
        deleteChecks += QStringLiteral(" SELECT RAISE(ABORT, ") + literal(deleteRefusal(parent, r.child)) + named;
        idChecks += QStringLiteral(" SELECT RAISE(ABORT, ") + literal(idChangeRefusal(parent, r.child)) + named;
    }
    const QString idColumn = SqlDialect::quote(children.first().parentId);
    // A row written onto the id of a row with rows below it: REPLACE would remove that one.
    const QString sameId
        = replaceCheck(parent, children, QStringLiteral("p.") + idColumn + QStringLiteral(" = NEW.") + idColumn);
    // Unique indexes made past the program would let a REPLACE remove rows unchecked: until the triggers
    // follow them, the table keeps its rows as they are.
    // Reading the indexes' text costs a row more than counting the schema's entries: only a schema that
    // changed since the triggers were made is read.
    const QString indexesInLine = QStringLiteral(" SELECT RAISE(ABORT, ") + literal(indexesChangedRefusal(parent))
        + QStringLiteral(") WHERE (SELECT count(*) FROM sqlite_master) <> ") + QString::number(table.schemaSize)
        + QStringLiteral(" AND ") + uniqueIndexText(parent) + QStringLiteral(" IS NOT ")
        + (table.uniqueSql.isNull() ? QStringLiteral("NULL") : literal(table.uniqueSql.toString())) + QLatin1Char(';');
    return {
        make(QStringLiteral("CREATE TRIGGER %1 BEFORE DELETE ON ") + SqlDialect::quote(parent)
                + QStringLiteral(" FOR EACH ROW BEGIN") + deleteChecks + QStringLiteral(" END"),
            parent),
        // The id is the rowid too: an UPDATE may name it rowid, _rowid_ or oid (in any case) as well.
        make(QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF ") + idColumn
                + QStringLiteral(", \"rowid\", \"_rowid_\", \"oid\" ON ") + SqlDialect::quote(parent)
                + QStringLiteral(" FOR EACH ROW WHEN NEW.") + idColumn + QStringLiteral(" IS NOT OLD.") + idColumn
                + QStringLiteral(" BEGIN") + idChecks + sameId + QStringLiteral(" END"),
            parent),
        make(QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON ") + SqlDialect::quote(parent)
                + QStringLiteral(" FOR EACH ROW BEGIN") + indexesInLine + sameId
                + uniqueChecks(parent, children, table, false) + QStringLiteral(" END"),
            parent),
        make(QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE ON ") + SqlDialect::quote(parent)
                + QStringLiteral(" FOR EACH ROW BEGIN") + indexesInLine + uniqueChecks(parent, children, table, true)
                + QStringLiteral(" END"),
            parent),
    };
}

/** The PostgreSQL function of a trigger and the statements that make it and its triggers (%1 in each
 *  is the name, which follows from all of them). */
Trigger postgresTrigger(const QString &table, const QString &body, const QStringList &triggers)
{
    const QString function = QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS "
                                            "$tabulo$\n")
        + body + QStringLiteral("\n$tabulo$");
    const QString name = nameFor(function + QLatin1Char('\n') + triggers.join(QLatin1Char('\n')));
    Trigger t { table, {}, name, { function.arg(SqlDialect::quote(name)) } };
    for (int i = 0; i < triggers.size(); ++i) {
        // The first trigger has the function's name, the others a letter more.
        const QString triggerName = i == 0 ? name : name + QChar(u'a' + i);
        t.names.append(triggerName);
        t.statements.append(triggers.at(i).arg(SqlDialect::quote(triggerName), SqlDialect::quote(name)));
    }
    return t;
}

QString functionName(const Tables &tables)
{
    // %2 is the function's name
    return tables.schema.isEmpty() ? QStringLiteral("%2") : SqlDialect::quote(tables.schema) + QStringLiteral(".%2");
}

Trigger postgresChildTrigger(const Tables &tables, const QString &child, const QList<Pair> &parents)
{
    // One function per child table checks each of its keys. The parent is held before the row is written
    // and until the commit: a deletion that holds it already is waited for, and the row is then refused.
    // No column list: a trigger that names columns would keep an update script from changing their type.
    // PostgreSQL keeps the plan of a function for the types of its keys: when a key's type changes, the
    // function changes its name with it and is made anew.
    QString body = QStringLiteral("BEGIN\n");
    for (const Pair &r : parents) {
        body += QStringLiteral("-- ") + r.key + QLatin1Char(' ') + r.keyType + QLatin1Char('\n');
        const QString key = QStringLiteral("NEW.") + SqlDialect::quote(r.key);
        body += QStringLiteral("IF ") + key + QStringLiteral(" IS NOT NULL AND (TG_OP = 'INSERT' OR ") + key
            + QStringLiteral(" IS DISTINCT FROM OLD.") + SqlDialect::quote(r.key) + QStringLiteral(") THEN\n")
            + QStringLiteral("PERFORM 1 FROM ") + tableName(tables, r.parent) + QStringLiteral(" WHERE ")
            + SqlDialect::quote(r.parentId) + QStringLiteral(" = ") + key + QStringLiteral(" FOR KEY SHARE;\n")
            + QStringLiteral("IF NOT FOUND THEN\nRAISE EXCEPTION USING ERRCODE = '23503', MESSAGE = "
                             "pg_catalog.format(")
            + formatLiteral(refusal(child, r.parent, QStringLiteral("%s"))) + QStringLiteral(", ") + key
            + QStringLiteral(");\nEND IF;\nEND IF;\n");
    }
    body += QStringLiteral("RETURN NEW;\nEND");
    return postgresTrigger(child, body,
        { QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT OR UPDATE ON ") + tableName(tables, child)
            + QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION ") + functionName(tables) + QStringLiteral("()") });
}

Trigger postgresParentTrigger(const Tables &tables, const QString &parent, const QList<Pair> &children)
{
    // A deletion is checked once per statement against the rows it removed, with one look per child table,
    // however many rows go: the cascade delete removes thousands at once. The rows are the statement's
    // own until its end, so a colleague's new row below one of them waits, and is then refused. An id
    // that changes is checked per row, which alone knows the old id of the new one. A TRUNCATE restarts
    // the ids, so any row below one of the table's rows keeps it; it is checked once the tables are
    // empty, so that the tables below that the same TRUNCATE empties keep nothing.
    const QString id = SqlDialect::quote(children.first().parentId);
    QString truncate;
    QString deleted;
    QString changed;
    for (const Pair &r : children) {
        const QString childTable = tableName(tables, r.child);
        const QString key = SqlDialect::quote(r.key);
        truncate += QStringLiteral("IF EXISTS (SELECT 1 FROM ") + childTable + QStringLiteral(" WHERE ") + key
            + QStringLiteral(" IS NOT NULL) THEN\nRAISE EXCEPTION USING ERRCODE = '23503', MESSAGE = ")
            + literal(truncateRefusal(parent, r.child)) + QStringLiteral(";\nEND IF;\n");
        deleted += QStringLiteral("SELECT o.") + id + QStringLiteral(" INTO gone FROM tabulo_old o WHERE EXISTS ")
            + QStringLiteral("(SELECT 1 FROM ") + childTable + QStringLiteral(" c WHERE c.") + key
            + QStringLiteral(" = o.") + id + QStringLiteral(") LIMIT 1;\nIF FOUND THEN\n")
            + QStringLiteral("RAISE EXCEPTION USING ERRCODE = '23503', MESSAGE = pg_catalog.format(")
            + formatLiteral(deleteRefusal(parent, r.child, QStringLiteral("%s"))) + QStringLiteral(", gone);\n")
            + QStringLiteral("END IF;\n");
        changed += QStringLiteral("IF EXISTS (SELECT 1 FROM ") + childTable + QStringLiteral(" WHERE ") + key
            + QStringLiteral(" = OLD.") + id
            + QStringLiteral(") THEN\nRAISE EXCEPTION USING ERRCODE = '23503', MESSAGE = pg_catalog.format(")
            + formatLiteral(idChangeRefusal(parent, r.child, QStringLiteral("%s"))) + QStringLiteral(", OLD.") + id
            + QStringLiteral(");\nEND IF;\n");
    }
    const QString body = QStringLiteral("DECLARE\ngone text;\nBEGIN\n") + QStringLiteral("IF TG_OP = 'TRUNCATE' THEN\n")
        + truncate + QStringLiteral("RETURN NULL;\nEND IF;\n") + QStringLiteral("IF TG_OP = 'DELETE' THEN\n") + deleted
        + QStringLiteral("RETURN NULL;\nEND IF;\n") + QStringLiteral("IF NEW.") + id
        + QStringLiteral(" IS DISTINCT FROM OLD.") + id + QStringLiteral(" THEN\n") + changed
        + QStringLiteral("END IF;\nRETURN NEW;\nEND");
    const QString on = QStringLiteral(" ON ") + tableName(tables, parent);
    const QString run = QStringLiteral(" EXECUTE FUNCTION ") + functionName(tables) + QStringLiteral("()");
    return postgresTrigger(parent, body,
        { QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE") + on + QStringLiteral(" FOR EACH ROW") + run,
            QStringLiteral("CREATE TRIGGER %1 AFTER DELETE") + on
                + QStringLiteral(" REFERENCING OLD TABLE AS tabulo_old FOR EACH STATEMENT") + run,
            QStringLiteral("CREATE TRIGGER %1 AFTER TRUNCATE") + on + QStringLiteral(" FOR EACH STATEMENT") + run });
}

Trigger postgresForeignKey(const Tables &tables, const Pair &r)
{
    // Beside the triggers the engine's own foreign key: its check sees rows that colleagues committed
    // after the snapshot of a REPEATABLE READ or SERIALIZABLE transaction, which no trigger can read, and
    // refuses the deletion of their parent. Checked at the commit, so that the triggers' German refusal
    // comes first; NOT VALID, so that rows a database kept before the rule stay as they are.
    Trigger t = make(QStringLiteral("ALTER TABLE ") + tableName(tables, r.child)
            + QStringLiteral(" ADD CONSTRAINT %1 FOREIGN KEY (") + SqlDialect::quote(r.key)
            + QStringLiteral(") REFERENCES ") + tableName(tables, r.parent) + QStringLiteral(" (")
            + SqlDialect::quote(r.parentId) + QStringLiteral(") DEFERRABLE INITIALLY DEFERRED NOT VALID"),
        r.child);
    t.constraint = true;
    return t;
}

/** SQLite: the entries of the schema (tables, indexes, views, triggers) that are no trigger of the rule. */
qint64 otherSchemaEntries(ConnectionPrivate &d)
{
    QSqlQuery q(d.db);
    q.setForwardOnly(true);
    d.run(q,
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE NOT (type = 'trigger' AND name LIKE "
                       "'tabulo\\_parent\\_%' ESCAPE '\\')"),
        {}, QString());
    const qint64 count = q.next() ? q.value(0).toLongLong() : 0;
    d.checkRead(q, QString());
    return count;
}

/** The SQLite parent tables as their triggers see them; childTriggers is the number of the rule's triggers
 *  on the child tables. */
QMap<QString, SqliteParent> sqliteParents(
    ConnectionPrivate &d, const QMap<QString, QList<Pair>> &byParent, qsizetype childTriggers)
{
    QMap<QString, SqliteParent> parents;
    for (auto it = byParent.cbegin(); it != byParent.cend(); ++it)
        parents.insert(it.key(), sqliteParent(d, it.key(), it.value().first().parentId));
    // The parent triggers know how many entries the schema has with them in place: the other entries and
    // every trigger of the rule, however many of them are in place now.
    qsizetype count = childTriggers;
    for (auto it = byParent.cbegin(); it != byParent.cend(); ++it)
        count += sqliteParentTriggers(it.key(), it.value(), parents.value(it.key())).size();
    const qint64 schemaSize = otherSchemaEntries(d) + count;
    for (SqliteParent &parent : parents)
        parent.schemaSize = schemaSize;
    return parents;
}

QList<Trigger> wanted(ConnectionPrivate &d)
{
    const Tables tables = baseTables(d);
    QMap<QString, QList<Pair>> byChild;
    QMap<QString, QList<Pair>> byParent;
    QList<Trigger> triggers;
    for (const Pair &p : pairs(d, tables)) {
        byChild[p.child].append(p);
        byParent[p.parent].append(p);
        if (d.engine == Engine::Postgres && p.foreignKey)
            triggers.append(postgresForeignKey(tables, p));
    }
    for (auto it = byChild.cbegin(); it != byChild.cend(); ++it) {
        if (d.engine == Engine::Sqlite)
            triggers += sqliteTriggers(it.key(), it.value());
        else
            triggers.append(postgresChildTrigger(tables, it.key(), it.value()));
    }
    const QMap<QString, SqliteParent> sqlite
        = d.engine == Engine::Sqlite ? sqliteParents(d, byParent, triggers.size()) : QMap<QString, SqliteParent>();
    for (auto it = byParent.cbegin(); it != byParent.cend(); ++it) {
        if (d.engine == Engine::Sqlite)
            triggers += sqliteParentTriggers(it.key(), it.value(), sqlite.value(it.key()));
        else
            triggers.append(postgresParentTrigger(tables, it.key(), it.value()));
    }
    return triggers;
}

QList<Present> present(ConnectionPrivate &d)
{
    QSqlQuery q(d.db);
    q.setForwardOnly(true);
    // A trigger fires in an ordinary session when it is enabled ('O') or always ('A').
    d.run(q,
        d.engine == Engine::Sqlite
            ? QStringLiteral("SELECT tbl_name, name, 0, 1 FROM sqlite_master WHERE type = 'trigger' "
                             "AND name LIKE 'tabulo\\_parent\\_%' ESCAPE '\\'")
            : QStringLiteral("SELECT c.relname, t.tgname, 0, t.tgenabled IN ('O', 'A') FROM pg_trigger t "
                             "JOIN pg_class c ON c.oid = t.tgrelid "
                             "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ? "
                             "AND NOT t.tgisinternal AND t.tgname LIKE 'tabulo\\_parent\\_%' "
                             "UNION ALL SELECT '', p.proname, 1, true FROM pg_proc p "
                             "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = ? "
                             "AND p.proname LIKE 'tabulo\\_parent\\_%' "
                             // a foreign key checks through triggers of its own, which a superuser can switch off
                             "UNION ALL SELECT c.relname, k.conname, 2, NOT EXISTS (SELECT 1 FROM pg_trigger t "
                             "WHERE t.tgconstraint = k.oid AND t.tgenabled NOT IN ('O', 'A')) FROM pg_constraint k "
                             "JOIN pg_class c ON c.oid = k.conrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE n.nspname = ? AND k.contype = 'f' AND k.conname LIKE 'tabulo\\_parent\\_%'"),
        d.engine == Engine::Sqlite ? QVariantList() : QVariantList { d.schema, d.schema, d.schema }, QString());
    QList<Present> found;
    while (q.next())
        found.append({ q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() == 1, q.value(3).toBool(),
            q.value(2).toInt() == 2 });
    d.checkRead(q, QString());
    return found;
}

/** Runs one of the rule's own statements. A trigger's text holds its own statements, each ended by ";",
 *  which the check for a second statement of run() would refuse. The error keeps the engine's code: a
 *  login without the right to change the tables is told apart. */
void runRuleStatement(ConnectionPrivate &d, const QString &text)
{
    QSqlQuery q(d.db);
    if (!q.exec(text)) {
        bool numbered = false;
        const int code = q.lastError().nativeErrorCode().toInt(&numbered);
        throw DbError(numbered && code != 0 ? code : int(DbError::StatementFailed),
            QStringLiteral("Die Regel für übergeordnete Datensätze kann nicht eingerichtet werden.\nUrsache: ")
                + q.lastError().text(),
            text);
    }
}

QString mark(const QString &table, const QString &name)
{
    return table + QLatin1Char('\n') + name;
}

/** The triggers and functions in place and switched on, by mark. */
QSet<QString> working(const QList<Present> &have)
{
    QSet<QString> marks;
    for (const Present &p : have) {
        if (p.enabled)
            marks.insert(mark(p.function ? QString() : p.table, p.name));
    }
    return marks;
}

/** True when every trigger of t and its function are in place and switched on. */
bool whole(const Trigger &t, const QSet<QString> &working)
{
    if (!t.function.isEmpty() && !working.contains(mark(QString(), t.function)))
        return false;
    for (const QString &name : t.names) {
        if (!working.contains(mark(t.table, name)))
            return false;
    }
    return true;
}

bool inLine(const QList<Trigger> &want, const QList<Present> &have)
{
    QSet<QString> wantedMarks;
    for (const Trigger &t : want) {
        for (const QString &name : t.names)
            wantedMarks.insert(mark(t.table, name));
        if (!t.function.isEmpty())
            wantedMarks.insert(mark(QString(), t.function));
    }
    QSet<QString> haveMarks;
    for (const Present &p : have) {
        if (!p.enabled)
            return false;
        haveMarks.insert(mark(p.function ? QString() : p.table, p.name));
    }
    return wantedMarks == haveMarks;
}

QString dropTrigger(ConnectionPrivate &d, const Present &p)
{
    if (d.engine == Engine::Sqlite)
        return QStringLiteral("DROP TRIGGER IF EXISTS ") + SqlDialect::quote(p.name);
    const QString table = SqlDialect::quote(d.schema) + QLatin1Char('.') + SqlDialect::quote(p.table);
    return p.constraint ? QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" DROP CONSTRAINT IF EXISTS ")
            + SqlDialect::quote(p.name)
                        : QStringLiteral("DROP TRIGGER IF EXISTS ") + SqlDialect::quote(p.name) + QStringLiteral(" ON ")
            + table;
}

void apply(ConnectionPrivate &d, const QList<Trigger> &want, const QList<Present> &have)
{
    const QSet<QString> inPlace = working(have);
    QSet<QString> keep; // marks of the triggers and functions that stay as they are
    for (const Trigger &t : want) {
        if (!whole(t, inPlace))
            continue;
        for (const QString &name : t.names)
            keep.insert(mark(t.table, name));
        if (!t.function.isEmpty())
            keep.insert(mark(QString(), t.function));
    }
    QSet<QString> wantedFunctions;
    for (const Trigger &t : want)
        wantedFunctions.insert(t.function);
    // Whatever is not whole goes, a trigger switched off included, and is made anew below.
    for (const Present &p : have) {
        if (!p.function && !keep.contains(mark(p.table, p.name)))
            d.runStatement(dropTrigger(d, p), {}, QString());
    }
    for (const Present &p : have) {
        if (p.function && !wantedFunctions.contains(p.name))
            d.runStatement(QStringLiteral("DROP FUNCTION IF EXISTS ") + SqlDialect::quote(d.schema)
                    + QLatin1Char('.') + SqlDialect::quote(p.name) + QStringLiteral("()"),
                {}, QString());
    }
    for (const Trigger &t : want) {
        if (whole(t, inPlace))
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

QString truncateRefusal(const QString &table, const QString &childTable)
{
    return QStringLiteral("Die Tabelle \"%1\" kann nicht geleert werden: Zu ihren Datensätzen gehören noch "
                          "Datensätze (Tabelle \"%2\").")
        .arg(table, childTable);
}

QString parentRefusalIn(const QString &engineText)
{
    // SQLite: a row whose REPLACE would remove a row with rows below it, a table whose unique indexes
    // changed past the program.
    static const QRegularExpression replaced(
        QStringLiteral("Der Datensatz \\(Tabelle \"[^\"]*\"\\) kann nicht gespeichert werden: Der Datensatz mit "
                       "(derselben ID|demselben Wert im eindeutigen Index \"[^\"]*\") kann nicht ersetzt werden, "
                       "denn zu ihm gehören noch Datensätze \\(Tabelle \"[^\"]*\"\\)\\."
                       "|Die eindeutigen Indizes der Tabelle \"[^\"]*\" wurden außerhalb von Tabulo geändert: "
                       "[^\\n]*\\)\\."));
    if (const QString found = replaced.match(engineText).captured(0); !found.isEmpty())
        return found;
    static const QRegularExpression refused(
        QStringLiteral("(Der Datensatz \\(Tabelle \"[^\"]*\"(, ID [^)]*)?\\) kann nicht gelöscht werden"
                       "|Die ID des Datensatzes \\(Tabelle \"[^\"]*\"(, ID [^)]*)?\\) kann nicht geändert werden"
                       "|Die Tabelle \"[^\"]*\" kann nicht geleert werden): Zu (ihm|ihren Datensätzen) gehören noch "
                       "Datensätze \\(Tabelle \"[^\"]*\"\\)\\."));
    return refused.match(engineText).captured(0);
}

QString foreignKeyRefusalIn(const QString &engineText)
{
    // PostgreSQL's words for the rule's foreign keys (see postgresForeignKey), with the detail line
    // where the driver gives it.
    if (!engineText.contains(QStringLiteral("foreign key constraint")))
        return QString();
    static const QRegularExpression deleted(QStringLiteral(
        "update or delete on table \"([^\"]+)\" violates foreign key constraint \"tabulo_parent_[0-9a-f]+\" "
        "on table \"([^\"]+)\"(.*Key \\([^)]*\\)=\\(([0-9-]+)\\))?"));
    static const QRegularExpression inserted(
        QStringLiteral("insert or update on table \"([^\"]+)\" violates foreign key constraint "
                       "\"tabulo_parent_[0-9a-f]+\".*Key \\([^)]*\\)=\\(([0-9-]+)\\) is not present in table "
                       "\"([^\"]+)\""));
    static const QRegularExpression truncated(
        QStringLiteral("cannot truncate a table referenced in a foreign key constraint.*Table \"([^\"]+)\" "
                       "references \"([^\"]+)\""));
    if (const QRegularExpressionMatch m = deleted.match(engineText); m.hasMatch())
        return deleteRefusal(m.captured(1), m.captured(2), m.captured(4));
    if (const QRegularExpressionMatch m = inserted.match(engineText); m.hasMatch())
        return refusal(m.captured(1), m.captured(3), m.captured(2));
    if (const QRegularExpressionMatch m = truncated.match(engineText); m.hasMatch())
        return truncateRefusal(m.captured(2), m.captured(1));
    return QString();
}

bool isOutOfLine(const QString &text)
{
    const qsizetype from = text.indexOf(indexesChangedStart);
    return from >= 0 && text.indexOf(indexesChangedEnd, from) > from;
}

void runWrite(
    ConnectionPrivate &d, QSqlQuery &query, const QString &text, const QVariantList &params, const QString &callerSql)
{
    try {
        d.run(query, text, params, callerSql);
    } catch (const DbError &error) {
        if (d.engine != Engine::Sqlite || !isOutOfLine(error.description()) || !install(d))
            throw;
        d.run(query, text, params, callerSql);
    }
}

bool isRuleFailure(const QString &engineText)
{
    return engineText.contains(namePrefix);
}

void hold(
    ConnectionPrivate &d, const QString &table, const QList<QPair<QString, QVariant>> &keys, const QString &callerSql)
{
    // A connection that keeps no change says so before anything is looked at.
    if (!d.writesRefused.isEmpty())
        throw DbError(DbError::StatementFailed, d.writesRefused, callerSql);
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

bool install(ConnectionPrivate &d)
{
    if (d.engine == Engine::None || d.master || d.readOnly || !d.writesRefused.isEmpty())
        return false;
    const QList<Trigger> want = wanted(d);
    if (inLine(want, present(d))) {
        d.parentRulesStale = false;
        return false;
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
    return true;
}

QString orphanReport(ConnectionPrivate &d)
{
    if (d.engine == Engine::None || d.master)
        return QString();
    const Tables tables = baseTables(d);
    QStringList lines;
    for (const Pair &r : pairs(d, tables)) {
        QSqlQuery q(d.db);
        q.setForwardOnly(true);
        const QString key = QStringLiteral("c.") + SqlDialect::quote(r.key);
        d.run(q,
            QStringLiteral("SELECT count(*) FROM ") + tableName(tables, r.child) + QStringLiteral(" c WHERE ") + key
                + QStringLiteral(" IS NOT NULL AND NOT EXISTS (SELECT 1 FROM ") + tableName(tables, r.parent)
                + QStringLiteral(" p WHERE p.") + SqlDialect::quote(r.parentId) + QStringLiteral(" = ") + key
                + QLatin1Char(')'),
            {}, QString());
        const qint64 count = q.next() ? q.value(0).toLongLong() : 0;
        d.checkRead(q, QString());
        if (count > 0)
            lines.append(
                QStringLiteral("- Tabelle \"%1\", Spalte \"%2\" (übergeordnete Tabelle \"%3\"): %4")
                    .arg(r.child, r.key, r.parent,
                        count == 1 ? QStringLiteral("1 Datensatz") : QStringLiteral("%1 Datensätze").arg(count)));
    }
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("Die Datenbank enthält Datensätze, deren übergeordneter Datensatz nicht mehr vorhanden "
                          "ist. Sie bleiben unverändert erhalten; neue Datensätze dieser Art werden von nun an "
                          "abgewiesen.\n\n")
        + lines.join(QLatin1Char('\n'));
}

QString missingRuleReason(const DbError &error, const QString &database, const QString &user)
{
    // PostgreSQL's insufficient_privilege: the login may read and write rows, but not change the tables.
    if (error.number() == 42501)
        return QStringLiteral("In der Datenbank \"%1\" fehlt noch die Regel, die verhindert, dass Datensätze ohne "
                              "übergeordneten Datensatz gespeichert werden, und die Anmeldung \"%2\" darf die "
                              "Struktur der Datenbank nicht ändern.\n\nDie Datenbank muss zuerst einmal mit einer "
                              "Anmeldung geöffnet werden, die ihre Struktur ändern darf (zum Beispiel der Besitzer "
                              "der Datenbank). Bis dahin wird sie nur zum Lesen geöffnet: Änderungen können nicht "
                              "gespeichert werden.")
            .arg(database, user);
    return QStringLiteral("In der Datenbank \"%1\" konnte die Regel, die verhindert, dass Datensätze ohne "
                          "übergeordneten Datensatz gespeichert werden, nicht eingerichtet werden. Die Datenbank "
                          "wird nur zum Lesen geöffnet: Änderungen können nicht gespeichert werden. Bitte öffnen "
                          "Sie sie später noch einmal.\n\n")
               .arg(database)
        + error.description();
}

void remove(ConnectionPrivate &d, const QString &table)
{
    if (d.engine == Engine::Postgres) {
        // The foreign keys: a table or column they name cannot be dropped or changed while they do.
        for (const Present &p : present(d)) {
            if (p.constraint)
                d.runStatement(dropTrigger(d, p), {}, QString());
        }
        d.parentRulesStale = true;
        return;
    }
    if (d.engine != Engine::Sqlite)
        return;
    QSet<QString> tables;
    if (!table.isEmpty()) {
        tables.insert(table.toCaseFolded());
        for (const SchemaRelations::Relation &r : SchemaRelations::childrenOf(table))
            tables.insert(r.child.toCaseFolded());
        for (const SchemaRelations::Relation &r : SchemaRelations::parentsOf(table))
            tables.insert(r.parent.toCaseFolded());
    }
    for (const Present &p : present(d)) {
        if (table.isEmpty() || tables.contains(p.table.toCaseFolded()))
            d.runStatement(QStringLiteral("DROP TRIGGER IF EXISTS ") + SqlDialect::quote(p.name), {}, QString());
    }
    d.parentRulesStale = true;
}

} // namespace ParentRows

} // namespace Db
