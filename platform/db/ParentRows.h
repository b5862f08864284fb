#pragma once

#include "DbError.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QSqlQuery;

namespace Db {

class ConnectionPrivate;

/**
 * A child row is written only below a parent that exists (the schema's parent/child pairs, see
 * SchemaRelations), and a parent row keeps its id and stays as long as rows below it name it.
 *
 * The database keeps the rule itself, with triggers on every child and parent table, whatever the
 * statement's text, whoever sends it (an update script, a colleague's program, a tool):
 * - an INSERT, or an UPDATE that moves a row to another parent, is refused with the German message when
 *   the parent row is missing. On PostgreSQL the trigger holds the parent (FOR KEY SHARE) before the child
 *   row is written, so a cascade delete that locked the parent first makes the write wait and then refuses
 *   it. On SQLite a key that is not an integer (a blank text) is refused as well. Each key column is
 *   checked on its own: a row with several parent keys set is kept when each of them names an existing
 *   parent.
 * - a DELETE of a parent row, an UPDATE of its id and (PostgreSQL) a TRUNCATE of its table are refused
 *   while rows below it name it; the cascade delete removes the rows below first and is not hindered.
 *   On SQLite the id is the rowid as well (rowid, _rowid_, oid), and a row written with the id or a
 *   unique index's value of a row with rows below it is refused: a REPLACE would remove that row without
 *   its delete triggers (SQLite fires them there only when a session switched on recursive triggers).
 *   While a parent table's unique indexes differ from those its triggers were made for (changed past
 *   the program), its rows are kept as they are until install() brings the triggers in line.
 * PostgreSQL's triggers name the schema of every table they read (the schema that holds the program's
 * tables, whatever a login's search path puts first), so a session's search path cannot put another table
 * in its place. A trigger reads the rows its transaction's snapshot shows: beside them each pair whose key
 * and id are whole numbers, the id with a unique index, is also the engine's own foreign key (checked at the
 * commit, rows kept from before left as they are), which refuses the deletion of a parent below which a
 * colleague added a row after a REPEATABLE READ or SERIALIZABLE snapshot. A TRUNCATE that empties a parent
 * table together with every table below it runs.
 *
 * The program's own writers (Recordset) take the parent's lock first with hold(), so their lock order is
 * the cascade delete's: parent, then child.
 */
namespace ParentRows {

/** Each pair is a parent key column of table and the value written into it; Null and empty values are
 *  skipped. Throws DbError (RowChanged) with the German refusal when a parent does not exist, and the
 *  connection's reason when it keeps no change. */
void hold(
    ConnectionPrivate &d, const QString &table, const QList<QPair<QString, QVariant>> &keys, const QString &callerSql);

/** The German refusal for a child row of table whose parent row (parentTable, id) does not exist; without
 *  an id when it is not known. */
QString refusal(const QString &table, const QString &parentTable, const QVariant &id = QVariant());

/** The German refusal of a TRUNCATE of a parent table while rows of childTable name its rows. */
QString truncateRefusal(const QString &table, const QString &childTable);

/** The refusal of the database's triggers for a child row within an engine's error text; empty for
 *  any other error. */
QString refusalIn(const QString &engineText);

/** The refusal of the database's triggers for a parent row or table that still has rows below it
 *  within an engine's error text; empty for any other error. */
QString parentRefusalIn(const QString &engineText);

/** True when a refusal tells that the unique indexes of a SQLite parent table changed past the program:
 *  install() brings the triggers in line with them. */
bool isOutOfLine(const QString &text);

/** Runs a statement that writes rows (ConnectionPrivate::run). When the unique indexes of a SQLite parent
 *  table it writes changed past the program, the rule is brought in line with them and it runs again. */
void runWrite(
    ConnectionPrivate &d, QSqlQuery &query, const QString &text, const QVariantList &params, const QString &callerSql);
/** The German refusal for PostgreSQL's words of one of the rule's foreign keys (a row below a parent
 *  that is gone, a parent that still has rows below it, a TRUNCATE of its table); empty for any other
 *  error. */
QString foreignKeyRefusalIn(const QString &engineText);

/** True when an engine's error text tells that one of the rule's triggers failed (not refused a row). */
bool isRuleFailure(const QString &engineText);

/**
 * Brings the database's triggers in line with its tables: every parent/child pair whose tables and key
 * columns exist gets its triggers, triggers of pairs that are gone or have changed and triggers that
 * were disabled are dropped and made anew. Runs in the caller's transaction, or in one of its own.
 * Nothing happens when they are in line already (one look at the engine's catalog). Returns true when
 * triggers were put in. Throws DbError (with the engine's code when the login lacks the right).
 */
bool install(ConnectionPrivate &d);

/**
 * Child rows whose parent row does not exist, counted per table and key column, as the German report
 * the user reads once when the rule is put in: rows a database kept before it are left as they are.
 * Empty when there are none. Throws DbError.
 */
QString orphanReport(ConnectionPrivate &d);

/**
 * The German reason why a connection keeps no change: the rule could not be put in (error), and
 * without it rows below missing parents could be written.
 */
QString missingRuleReason(const DbError &error, const QString &database, const QString &user);

/**
 * Drops the rule's triggers on table and on the tables below and above it (their triggers name it), or
 * all of them when table is empty: SQLite checks every trigger that names a table when the table is
 * renamed or a column goes, and would refuse the change while a trigger names the table being replaced.
 * On PostgreSQL drops the rule's foreign keys, which keep a table or key column they name from being
 * dropped or changed. install() brings them back.
 */
void remove(ConnectionPrivate &d, const QString &table = QString());

} // namespace ParentRows

} // namespace Db
