#pragma once

#include <db/Connection.h>

#include <QMap>
#include <QString>

/** How large a generated inventory is. */
struct InventoryShape
{
    int customers = 500;
    /** Servers, workstations and routers together: one in ten a server, one in twenty a router. */
    int machines = 10000;
    /** Machines of customer 1, the largest customer; the rest are spread evenly over the others. */
    int largestCustomerMachines = 200;
};

/** What was generated, for the benchmarks to pick their objects from. */
struct InventoryFacts
{
    qint64 totalRows = 0;
    QMap<QString, qint64> rowsPerTable;
    int largestCustomer = 0;
    int largestCustomerMachines = 0;
    int largestCustomerWorkstations = 0;
    /** The machine with the longest software list: its key column ("ServerID" or "ArbeitstationID") and id. */
    QString softwareKey;
    int softwareMachine = 0;
    int softwareRows = 0;
    int servers = 0;
    int workstations = 0;
    int routers = 0;
};

/**
 * Fills a database that holds the empty tables of the table script with a large inventory: customers,
 * servers, workstations and routers with every kind of row below them, ids dense from 1 in every table.
 *
 * The rows go in as multi-row inserts inside one transaction, so half a million rows take seconds. The
 * same shape always gives the same rows. Afterwards every identity column continues after the highest id,
 * so rows added later through the program get fresh ids.
 */
class InventoryGenerator
{
public:
    explicit InventoryGenerator(const InventoryShape &shape = InventoryShape());

    /** Writes the inventory; throws Db::DbError when the database refuses a statement. */
    InventoryFacts generate(Db::Connection &connection) const;

private:
    InventoryShape m_shape;
};
