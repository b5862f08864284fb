#pragma once

#include <QString>
#include <QtGlobal>

/**
 * Deleting an inventory object with every row it owns, children first, on DbConnection.
 *
 * A routine with a result deletes the first row of its table whose Field equals Value (with its
 * children) and returns the id of the next row that still matches, or 0; called with Field "id" it
 * deletes that one row. What a row owns is the schema's ownership tree (Db::SchemaRelations): the
 * rows of every child table of its table, and theirs below. It goes with one statement per table and
 * parent path (DeleteCustomer: all of a customer's machines at once), so the work grows with the rows
 * deleted, not with their square. Each outermost call runs in one transaction: a failure part-way rolls back
 * everything the call deleted and the Db::DbError reaches the caller. Every row that owns rows is locked
 * before its children go, so a user adding a row below it meanwhile waits and is refused once it is
 * gone (see Db::ParentRows). A deletion that gave way to another user's is run again. Progress shows
 * through SetStatus.
 */
namespace modGeneral {

void DeleteCustomer(qint32 CustomerId);
qint32 DeleteServer(const QString &Field, qint32 Value);
qint32 DeleteWorkstation(const QString &Field, qint32 Value);
qint32 DeleteRouter(const QString &Field, qint32 Value);
qint32 DeletePrinter(const QString &Field, qint32 Value);
qint32 DeleteNIC(const QString &Field, qint32 Value);
qint32 DeleteDrive(const QString &Field, qint32 Value);
qint32 DeleteNetworkDrive(const QString &Field, qint32 Value);
qint32 DeleteDhcpScope(const QString &Field, qint32 Value);
qint32 DeleteDnsZone(const QString &Field, qint32 Value);
/** Deletes every matching DHCP service with its scopes, options and properties. */
void DeleteDHCP(const QString &Field, qint32 Value);
/** Deletes every matching DNS service with its zones, records and properties. */
void DeleteDNS(const QString &Field, qint32 Value);
void DeleteServices(const QString &Field, qint32 Value);
void DeleteSoftware(const QString &Field, qint32 Value);
void DeleteUsers(const QString &Field, qint32 Value);

} // namespace modGeneral
