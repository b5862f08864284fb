#pragma once

#include <db/Connection.h>

#include <QString>
#include <QVariantList>

/**
 * A customer with two servers (domain FIRMA and LAB), a workstation and a router, and below them every
 * kind of child row the report prints. Used by the report tests on both engines.
 */
struct ReportFixture
{
    qint32 customer = 0;
    qint32 server1 = 0; // "SRV1" in FIRMA: drives, shares, printers, NICs, DHCP, DNS, services, accounts...
    qint32 server2 = 0; // "SRV2" in LAB: nothing below it
    qint32 workstation = 0; // "PC1" in FIRMA, no note
    qint32 router = 0;      // "RT1"
    qint32 emptyServer = 0; // a server of another customer, without rows
    qint32 printer = 0;
    qint32 nic = 0;
    qint32 scope = 0;
    qint32 zone = 0;

    /** Inserts the rows; throws Db::DbError. */
    void create(Db::Connection &connection);

    static qint32 insert(Db::Connection &connection, const QString &table, const QStringList &columns,
                         const QVariantList &values);
};
