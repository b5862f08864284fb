#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace Db {

class Connection;
class ConnectionPrivate;

/**
 * Which key column of which table names a row of which parent table: the ownership tree of Tabulo's
 * tables (dbmaint/tables.sql), kept here and nowhere else.
 *
 * A child row names its parent by the parent's id in a column called after the parent ("KundenID",
 * "NetzlaufwerkID", "BereichID" for DHCP_Bereiche, ...). A table whose rows can hang under several kinds
 * of parent carries all their key columns, and exactly one of them is set. Names are matched without
 * regard to case, as the database matches them ("BIOS", "NetzLaufwerkID").
 *
 * Two users of it: a write of a child row checks that its parent exists (see ParentRows), and the
 * cascade delete removes what a row owns, child tables in the order listed here.
 */
class SchemaRelations
{
public:
    struct Relation
    {
        QString parent; // parent table
        QString child; // child table
        QString key; // the child's column that holds the parent's id
    };

    /** Every parent/child pair of the schema, grouped by parent, each parent's children in deletion order. */
    static const QList<Relation> &all();
    /** The child tables of a parent, in the order they are deleted. */
    static QList<Relation> childrenOf(const QString &parent);
    /** The parent key columns of a table; empty for a table that hangs under nothing. */
    static QList<Relation> parentsOf(const QString &child);
    /** The parent table a key column of a table points to; empty when it is no parent key. */
    static QString parentOf(const QString &child, const QString &key);
    /** True when rows of the table own rows of other tables. */
    static bool ownsRows(const QString &table);
};

/**
 * Keeps a child row's parent in place while the row is written. Runs inside the writer's transaction:
 * on PostgreSQL the parent row is held (FOR KEY SHARE) until the commit, so a cascade delete that locks
 * it waits for the new row and deletes it too, or has gone first and the write is refused; on SQLite the
 * transaction holds the one write lock, so finding the parent is enough.
 */
namespace ParentRows {

/** Each pair is a parent key column of table and the value written into it; Null and empty values are
 *  skipped. Throws DbError (RowChanged) with the German refusal when a parent does not exist. */
void hold(ConnectionPrivate &d, const QString &table, const QList<QPair<QString, QVariant>> &keys,
          const QString &callerSql);

/** The German refusal for a child row of table whose parent row (parentTable, id) does not exist. */
QString refusal(const QString &table, const QString &parentTable, const QVariant &id);

/**
 * The table an engine statement writes rows into ("INSERT INTO x", "UPDATE x"), in its real spelling,
 * when that table hangs under parents; else empty. Such a statement is run by executeChecked().
 */
QString childTableWritten(ConnectionPrivate &d, const QString &engineText);

/**
 * Runs an INSERT or UPDATE of a child table (engineText) in a transaction and checks the parents of every
 * row it wrote before the commit; a row without its parent undoes the whole statement and throws the
 * refusal. Returns the number of rows written.
 */
int executeChecked(Connection &c, ConnectionPrivate &d, const QString &table, const QString &engineText,
                   const QVariantList &params, const QString &callerSql);

} // namespace ParentRows

} // namespace Db
