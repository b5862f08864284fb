/*
 * Fills a database with rows below a customer, following the parent/child relations of
 * SchemaRelations instead of a table list of its own. A test first builds one tree, whose owning
 * rows can then serve as the parents for the load of addRowsUntilDone. That load may run while
 * others delete the same parents; its outcome goes into a shared tally, and orphans() shows
 * afterwards whether a row was left without its parent.
 */
#include "CustomerTree.h"

#include <db/Connection.h>
#include <db/Recordset.h>
#include <db/SchemaRelations.h>

#include <QMutexLocker>
#include <QRandomGenerator>
#include <QThread>

namespace CustomerTree {

using Db::SchemaRelations;

bool isMachine(const QString &table)
{
    return table == QLatin1String("Server") || table == QLatin1String("Arbeitstation")
        || table == QLatin1String("Router");
}

// The condition id=-1 is there to open the table without rows, just for its columns. The new id is
// not set here, so it can be read only after update().
int addWithRecordset(const Db::Connection &c, const QString &table, const QString &key, int parent)
{
    Db::Recordset rs;
    rs.open(QStringLiteral("Select * from [") + table + QStringLiteral("] where id=-1"), c);
    rs.addNew();
    rs.setValue(key, parent);
    if (isMachine(table))
        rs.setValue(QStringLiteral("Name"), QStringLiteral("M"));
    rs.update();
    return rs.value(QStringLiteral("id")).toInt();
}

// For table Router, key k and parent 7 this runs: insert into [Router] ([k], Name) values (7,
// 'M'). The names go into the text as they are, so they must come from the schema.
void addWithStatement(Db::Connection &c, const QString &table, const QString &key, int parent)
{
    if (isMachine(table))
        c.execute(QStringLiteral("insert into [") + table + QStringLiteral("] ([") + key
            + QStringLiteral("], Name) values (") + QString::number(parent) + QStringLiteral(", 'M')"));
    else
        c.execute(QStringLiteral("insert into [") + table + QStringLiteral("] ([") + key + QStringLiteral("]) values (")
            + QString::number(parent) + QLatin1Char(')'));
}

// Walks the schema breadth first: the queue starts with the customer, and each new row that can
// own rows joins its end. The walk ends only if no owning table is, directly or indirectly, its
// own child.
QList<Parent> addCustomerTree(const Db::Connection &c)
{
    QList<Parent> owners;
    Db::Recordset customer;
    customer.open(QStringLiteral("Select * from Kunden where id=-1"), c);
    customer.addNew();
    customer.setValue(QStringLiteral("Kunde"), QStringLiteral("K"));
    customer.update();
    QList<Parent> pending { { QStringLiteral("Kunden"), customer.value(QStringLiteral("id")).toInt() } };
    while (!pending.isEmpty()) {
        const Parent p = pending.takeFirst();
        owners.append(p);
        for (const SchemaRelations::Relation &r : SchemaRelations::childrenOf(p.table)) {
            const int id = addWithRecordset(c, r.child, r.key, p.id);
            // Rows that own nothing are added too, but neither visited nor returned.
            if (SchemaRelations::ownsRows(r.child))
                pending.append({ r.child, id });
        }
    }
    return owners;
}

void addRowsUntilDone(Db::Connection &c, quint32 seed, const std::function<Parent(QRandomGenerator &)> &pick,
    const QAtomicInt &done, int maxSteps, LoadTally &tally)
{
    QRandomGenerator random(seed);
    // The flag is read once per step, so a step already begun is finished after it is set.
    for (int step = 0; step < maxSteps && !done.loadAcquire(); ++step) {
        const Parent p = pick(random);
        // The list needs a name because r refers into it. It must not be empty, so pick has to
        // return a parent whose table has child tables.
        const QList<SchemaRelations::Relation> children = SchemaRelations::childrenOf(p.table);
        const SchemaRelations::Relation &r = children.at(int(random.bounded(children.size())));
        try {
            // The way of writing follows the step number (0, 1, 2, 3, then 0 again); the seed
            // decides only the parent and the child table.
            switch (step % 4) {
            case 0: // a new row saved at once
                addWithRecordset(c, r.child, r.key, p.id);
                break;
            case 1: // a row written by a statement
                addWithStatement(c, r.child, r.key, p.id);
                break;
            case 2: { // an editor opened on a new row, saved a moment later
                Db::Recordset rs;
                rs.open(QStringLiteral("Select * from [") + r.child + QStringLiteral("] where id=-1"), c);
                rs.addNew();
                rs.setValue(r.key, p.id);
                if (isMachine(r.child))
                    rs.setValue(QStringLiteral("Name"), QStringLiteral("M"));
                // Gives other threads a chance to delete the parent between filling in the row and
                // saving it.
                QThread::yieldCurrentThread();
                rs.update();
                break;
            }
            // A failure of either insert or of the commit takes both rows back, then goes on to
            // the outer handler to be counted.
            default: // two rows in one transaction
                c.beginTransaction();
                try {
                    addWithStatement(c, r.child, r.key, p.id);
                    addWithRecordset(c, r.child, r.key, p.id);
                    c.commitTransaction();
                } catch (...) {
                    c.rollbackTransaction();
                    throw;
                }
            }
            // Counts steps, not rows: four successful steps add 4 here but write five rows.
            tally.added.ref();
        } catch (const Db::DbError &error) {
            // A refusal is known only by this part of the error text; if the wording changes,
            // refusals end up in unexpected.
            if (error.description().contains(QStringLiteral("kann nicht gespeichert werden"))) {
                tally.refused.ref();
            } else {
                // The counters are atomic, but the string list is shared by the users of the load
                // and needs the lock.
                QMutexLocker lock(&tally.lock);
                tally.unexpected << error.description();
            }
        }
    }
}

QList<std::pair<SchemaRelations::Relation, int>> orphans(const Db::Connection &c)
{
    QList<std::pair<SchemaRelations::Relation, int>> found;
    for (const SchemaRelations::Relation &r : SchemaRelations::all()) {
        Db::Recordset rs;
        // A null key means no parent was given, so such a row is no orphan.
        rs.open(QStringLiteral("Select count(*) from [%1] where [%2] is not null and not exists "
                               "(Select 1 from [%3] where [%3].id = [%1].[%2])")
                    .arg(r.child, r.key, r.parent),
            c);
        // Relations without orphans are left out, so an empty list means that none were found.
        if (const int n = rs.value(0).toInt(); n > 0)
            found.append({ r, n });
    }
    return found;
}

} // namespace CustomerTree
