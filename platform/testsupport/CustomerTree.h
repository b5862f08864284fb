#pragma once

#include <QList>
#include <QString>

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

} // namespace CustomerTree
