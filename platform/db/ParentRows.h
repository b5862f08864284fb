#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace Db {

class ConnectionPrivate;

/**
 * A child row is written only below a parent that exists (the schema's parent/child pairs, see
 * SchemaRelations).
 *
 * The database keeps the rule itself, with triggers on every child table: an INSERT, or an UPDATE that
 * moves a row to another parent, is refused with the German message when the parent row is missing,
 * whatever the statement's text, whoever sends it (an update script, a colleague's program, a tool).
 * On PostgreSQL the trigger holds the parent (FOR KEY SHARE) before the child row is written, so a
 * cascade delete that locked the parent first makes the write wait and then refuses it. On SQLite a
 * key that is not an integer (a blank text) is refused as well. Each key column is checked on its own:
 * a row with several parent keys set is kept when each of them names an existing parent.
 *
 * The program's own writers (Recordset) take the parent's lock first with hold(), so their lock order is
 * the cascade delete's: parent, then child.
 */
namespace ParentRows {

/** Each pair is a parent key column of table and the value written into it; Null and empty values are
 *  skipped. Throws DbError (RowChanged) with the German refusal when a parent does not exist. */
void hold(
    ConnectionPrivate &d, const QString &table, const QList<QPair<QString, QVariant>> &keys, const QString &callerSql);

/** The German refusal for a child row of table whose parent row (parentTable, id) does not exist; without
 *  an id when it is not known. */
QString refusal(const QString &table, const QString &parentTable, const QVariant &id = QVariant());

/** The refusal of the database's triggers within an engine's error text; empty for any other error. */
QString refusalIn(const QString &engineText);

/** True when an engine's error text tells that one of the rule's triggers failed (not refused a row). */
bool isRuleFailure(const QString &engineText);

/**
 * Brings the database's triggers in line with its tables: every parent/child pair whose tables and key
 * columns exist gets its trigger, triggers of pairs that are gone or have changed are dropped. Runs in the
 * caller's transaction, or in one of its own. Nothing happens when they are in line already (one look at
 * the engine's catalog). Throws DbError.
 */
void install(ConnectionPrivate &d);

/**
 * Drops the rule's triggers on table and on the tables below it, or all of them when table is empty:
 * SQLite checks every trigger that names a table when the table is renamed or a column goes, and would
 * refuse the change while a trigger names the table being replaced. install() brings them back.
 */
void remove(ConnectionPrivate &d, const QString &table = QString());

} // namespace ParentRows

} // namespace Db
