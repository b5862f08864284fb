#pragma once

#include <db/SchemaRelations.h>

#include <QAtomicInt>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class QRandomGenerator;

namespace Db {
class Connection;
}

/** Rows below every kind of parent of the schema, for tests and benchmarks that add and delete them. */
namespace CustomerTree {

struct Parent
{
    QString table;
    int id;
};

/** A machine always has its name: deleting one shows it. */
bool isMachine(const QString &table);

/** A row below a parent through the record set, as an editor saves it; its new id. */
int addWithRecordset(const Db::Connection &c, const QString &table, const QString &key, int parent);

/** A row below a parent through a statement of its own, as the BIOS, DHCP and DNS rows are written. */
void addWithStatement(Db::Connection &c, const QString &table, const QString &key, int parent);

/** One row of every child table below each row that owns rows, from the customer down; the rows that
 *  own rows, the customer first. */
QList<Parent> addCustomerTree(const Db::Connection &c);

/** What the users of a team load did: rows added, adds refused because their parent was gone, and the
 *  descriptions of any other error. */
struct LoadTally
{
    QAtomicInt added;
    QAtomicInt refused;
    QMutex lock;
    QStringList unexpected;
};

/**
 * One user of a team load on connection c: adds a row below a parent that pick chooses, of a child table
 * of that parent, in turn saved through a record set at once, written by a statement, saved by an editor a
 * moment after it opened, and written twice in one transaction; until done is set or after maxSteps rows.
 */
void addRowsUntilDone(Db::Connection &c, quint32 seed, const std::function<Parent(QRandomGenerator &)> &pick,
    const QAtomicInt &done, int maxSteps, LoadTally &tally);

/** Every parent/child pair of the schema with its count of rows whose parent is gone, where there are. */
QList<std::pair<Db::SchemaRelations::Relation, int>> orphans(const Db::Connection &c);

} // namespace CustomerTree
