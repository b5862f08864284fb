#pragma once

#include <QList>
#include <QString>

namespace Db {

/**
 * Which key column of which table names a row of which parent table: the ownership tree of Tabulo's
 * tables (dbmaint/tables.sql), kept here and nowhere else.
 *
 * A child row names its parent by the parent's id in a column called after the parent ("KundenID",
 * "NetzlaufwerkID", "BereichID" for DHCP_Bereiche, ...). A table whose rows can hang under several kinds
 * of parent carries all their key columns, and exactly one of them is set. Names are matched without
 * regard to case, as the database matches them ("BIOS", "NetzLaufwerkID").
 *
 * Two users of it: the database's triggers refuse a child row whose parent does not exist (see
 * ParentRows), and the cascade delete removes what a row owns, child tables in the order listed here.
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

} // namespace Db
