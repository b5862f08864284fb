#include "CustomerTree.h"

#include <db/Connection.h>
#include <db/Recordset.h>
#include <db/SchemaRelations.h>

namespace CustomerTree {

using Db::SchemaRelations;

bool isMachine(const QString &table)
{
    return table == QLatin1String("Server") || table == QLatin1String("Arbeitstation")
        || table == QLatin1String("Router");
}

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

void addWithStatement(Db::Connection &c, const QString &table, const QString &key, int parent)
{
    if (isMachine(table))
        c.execute(QStringLiteral("insert into [") + table + QStringLiteral("] ([") + key
                  + QStringLiteral("], Name) values (") + QString::number(parent) + QStringLiteral(", 'M')"));
    else
        c.execute(QStringLiteral("insert into [") + table + QStringLiteral("] ([") + key
                  + QStringLiteral("]) values (") + QString::number(parent) + QLatin1Char(')'));
}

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
            if (SchemaRelations::ownsRows(r.child))
                pending.append({ r.child, id });
        }
    }
    return owners;
}

} // namespace CustomerTree
