#include "CascadeDelete.h"

#include "Globals.h"
#include "Lookups.h"
#include "StatusText.h"

#include <db/LargeChange.h>
#include <db/Recordset.h>

namespace modGeneral {

namespace {

// Runs one deletion inside a transaction; a nested call joins the outer one.
template <typename Work>
auto transaction(Work work)
{
    DbConnection.beginTransaction();
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            DbConnection.commitTransaction();
        } else {
            auto result = work();
            DbConnection.commitTransaction();
            return result;
        }
    } catch (...) {
        DbConnection.rollbackTransaction();
        throw;
    }
}

// Ends a status text however its routine ends.
class StatusScope
{
public:
    explicit StatusScope(const QString &text) { SetStatus(text); }
    ~StatusScope() { SetStatus(QString()); }
    StatusScope(const StatusScope &) = delete;
    StatusScope &operator=(const StatusScope &) = delete;
};

/**
 * Rows of a parent table, written as the condition a child's key column must meet: "= 7" for one row,
 * "IN (Select id from [Server] where [KundenID] = 5)" for every row below another set. Every table
 * below is deleted with one statement per parent path, however many rows it holds.
 */
class Parents
{
public:
    static Parents one(qint32 id) { return Parents(QStringLiteral("= ") + QString::number(id)); }

    /** The rows of table whose key column names one of these parents, held until the deletion ends. */
    Parents below(const QString &table, const QString &key) const
    {
        const QString rows = QStringLiteral("Select id from [") + table + QStringLiteral("] where [") + key
            + QStringLiteral("] ") + m_condition;
        // Another user adding a row below one of them waits for the deletion or is refused after it.
        DbConnection.lockRows(rows);
        return Parents(QStringLiteral("IN (") + rows + QLatin1Char(')'));
    }

    /** Deletes the rows of table whose key column names one of these parents. */
    void deleteFrom(const QString &table, const QString &key) const
    {
        DbConnection.execute(QStringLiteral("Delete from [") + table + QStringLiteral("] where [") + key
                             + QStringLiteral("] ") + m_condition);
    }

private:
    explicit Parents(QString condition)
        : m_condition(std::move(condition))
    {
    }
    QString m_condition;
};

// What each kind of row owns, children first; the rows named by the parents themselves stay.

void nicChildren(const Parents &cards)
{
    cards.deleteFrom(QStringLiteral("Eigenschaften"), QStringLiteral("NICID"));
    cards.deleteFrom(QStringLiteral("Netzwerk"), QStringLiteral("NICID"));
}

/** The network cards whose key column names one of the parents, with what they own. */
void deleteCards(const QString &key, const Parents &owners)
{
    nicChildren(owners.below(QStringLiteral("NIC"), key));
    owners.deleteFrom(QStringLiteral("NIC"), key);
}

void printerChildren(const Parents &printers)
{
    printers.deleteFrom(QStringLiteral("Eigenschaften"), QStringLiteral("DruckerID"));
    deleteCards(QStringLiteral("DruckerID"), printers);
}

void driveChildren(const Parents &drives)
{
    drives.deleteFrom(QStringLiteral("Eigenschaften"), QStringLiteral("LaufwerksID"));
}

void networkDriveChildren(const Parents &drives)
{
    drives.deleteFrom(QStringLiteral("Eigenschaften"), QStringLiteral("NetzlaufwerkID"));
}

void scopeChildren(const Parents &scopes)
{
    scopes.deleteFrom(QStringLiteral("DHCP_Bereichsoptionen"), QStringLiteral("BereichID"));
}

void zoneChildren(const Parents &zones)
{
    zones.deleteFrom(QStringLiteral("DNS_Zoneninfo"), QStringLiteral("ZonenID"));
    zones.deleteFrom(QStringLiteral("Eigenschaften"), QStringLiteral("ZonenID"));
}

void dhcpChildren(const Parents &services)
{
    scopeChildren(services.below(QStringLiteral("DHCP_Bereiche"), QStringLiteral("DHCPID")));
    services.deleteFrom(QStringLiteral("DHCP_Bereiche"), QStringLiteral("DHCPID"));
    services.deleteFrom(QStringLiteral("Eigenschaften"), QStringLiteral("DHCPID"));
}

void dnsChildren(const Parents &services)
{
    zoneChildren(services.below(QStringLiteral("DNS_Zonen"), QStringLiteral("DNSID")));
    services.deleteFrom(QStringLiteral("DNS_Zonen"), QStringLiteral("DNSID"));
    services.deleteFrom(QStringLiteral("Eigenschaften"), QStringLiteral("DNSID"));
}

/** Everything a server or workstation owns; k is its key column in the child tables. */
void computerChildren(const QString &k, const Parents &machines)
{
    driveChildren(machines.below(QStringLiteral("Laufwerke"), k));
    machines.deleteFrom(QStringLiteral("Laufwerke"), k);
    printerChildren(machines.below(QStringLiteral("Drucker"), k));
    machines.deleteFrom(QStringLiteral("Drucker"), k);
    deleteCards(k, machines);
    dnsChildren(machines.below(QStringLiteral("DNS"), k));
    machines.deleteFrom(QStringLiteral("DNS"), k);
    dhcpChildren(machines.below(QStringLiteral("DHCP"), k));
    machines.deleteFrom(QStringLiteral("DHCP"), k);
    for (const char *table : { "Dienste", "Benutzer", "Globale_Gruppen", "Lokale_Gruppen", "Software", "Eigenschaften",
             "Bios", "DFÜ", "Grafikkarten" })
        machines.deleteFrom(QString::fromUtf8(table), k);
    networkDriveChildren(machines.below(QStringLiteral("Netzwerk-Laufwerke"), k));
    machines.deleteFrom(QStringLiteral("Netzwerk-Laufwerke"), k);
    for (const char *table : { "Freigaben", "Routing", "Systemkomponente", "Umgebungsvariablen" })
        machines.deleteFrom(QString::fromUtf8(table), k);
}

void routerChildren(const Parents &routers)
{
    const QString k = QStringLiteral("RouterID");
    deleteCards(k, routers);
    dhcpChildren(routers.below(QStringLiteral("DHCP"), k));
    routers.deleteFrom(QStringLiteral("DHCP"), k);
    for (const char *table : { "Eigenschaften", "Bios", "DFÜ", "Routing" })
        routers.deleteFrom(QString::fromUtf8(table), k);
}

// The one-row protocol: the first matching row, what it owns, the row, then the next match.
template <typename Children>
qint32 deleteOne(const QString &table, const QString &field, qint32 value, Children children)
{
    return transaction([&] {
        const qint32 x = LookupId(table, field, value);
        DbConnection.lockRows(QStringLiteral("Select id from [") + table + QStringLiteral("] where id = ")
                              + QString::number(x));
        children(Parents::one(x));
        DeleteWhere(table, QStringLiteral("id"), x);
        return LookupId(table, field, value);
    });
}

template <typename Children>
qint32 deleteMachine(const QString &table, const QString &statusText, const QString &field, qint32 value,
                     Children children)
{
    return transaction([&] {
        StatusScope status(statusText + LookupName(table, field, value) + QStringLiteral(") löschen"));
        return deleteOne(table, field, value, children);
    });
}

// A machine owns at most one service of a kind, but every matching row goes, so none is orphaned.
template <typename Children>
void deleteEveryService(const QString &table, const QString &field, qint32 value, Children children)
{
    transaction([&] {
        while (deleteOne(table, field, value, children) != 0) {
        }
    });
}

/**
 * Every machine of one kind that a customer owns, with all it owns, in one statement per table. Each
 * machine's text is shown and ended in the order a row-by-row deletion would take them; a customer
 * without such machines still shows the text once, with nothing between the brackets.
 */
template <typename Children>
void deleteMachinesOf(qint32 customer, const QString &table, const QString &statusText, Children children)
{
    const QString names = QStringLiteral("Select Name from ") + table + QStringLiteral(" where KundenID=")
        + QString::number(customer);
    Db::Recordset rs;
    rs.open(names, DbConnection);
    QStringList texts;
    for (int row = 0; row < rs.recordCount(); ++row) {
        const QVariant name = rs.value(row, 0);
        if (!name.isValid())
            throw Db::DbError(Db::DbError::TypeMismatch, QStringLiteral("Ungültige Verwendung von Null"), names);
        texts.append(name.toString());
    }
    rs.close();
    if (texts.isEmpty())
        texts.append(QString());
    for (const QString &name : std::as_const(texts))
        StatusScope status(statusText + name + QStringLiteral(") löschen"));
    const Parents owner = Parents::one(customer);
    children(owner.below(table, QStringLiteral("KundenID")));
    owner.deleteFrom(table, QStringLiteral("KundenID"));
}

} // namespace

void DeleteCustomer(qint32 CustomerId)
{
    // A customer's deletion touches every page of its rows at once.
    const Db::LargeChange large(DbConnection);
    transaction([&] {
        StatusScope status(QStringLiteral("Kundendaten löschen"));
        DbConnection.lockRows(QStringLiteral("Select id from Kunden where id = ") + QString::number(CustomerId));
        deleteMachinesOf(CustomerId, QStringLiteral("Server"), QStringLiteral("Serverdaten ("),
                         [](const Parents &servers) { computerChildren(QStringLiteral("ServerID"), servers); });
        deleteMachinesOf(CustomerId, QStringLiteral("Arbeitstation"), QStringLiteral("Arbeitstationsdaten ("),
                         [](const Parents &workstations) {
                             computerChildren(QStringLiteral("ArbeitstationID"), workstations);
                         });
        deleteMachinesOf(CustomerId, QStringLiteral("Router"), QStringLiteral("Routerdaten ("), routerChildren);
        const Parents customer = Parents::one(CustomerId);
        customer.deleteFrom(QStringLiteral("Eigenschaften"), QStringLiteral("KundenID"));
        customer.deleteFrom(QStringLiteral("Kunden"), QStringLiteral("id"));
    });
}

qint32 DeleteServer(const QString &Field, qint32 Value)
{
    return deleteMachine(QStringLiteral("Server"), QStringLiteral("Serverdaten ("), Field, Value,
                         [](const Parents &x) { computerChildren(QStringLiteral("ServerID"), x); });
}

qint32 DeleteWorkstation(const QString &Field, qint32 Value)
{
    return deleteMachine(QStringLiteral("Arbeitstation"), QStringLiteral("Arbeitstationsdaten ("), Field, Value,
                         [](const Parents &x) { computerChildren(QStringLiteral("ArbeitstationID"), x); });
}

qint32 DeleteRouter(const QString &Field, qint32 Value)
{
    return deleteMachine(QStringLiteral("Router"), QStringLiteral("Routerdaten ("), Field, Value, routerChildren);
}

qint32 DeletePrinter(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("Drucker"), Field, Value, printerChildren);
}

qint32 DeleteNIC(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("NIC"), Field, Value, nicChildren);
}

qint32 DeleteDrive(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("Laufwerke"), Field, Value, driveChildren);
}

qint32 DeleteNetworkDrive(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("Netzwerk-Laufwerke"), Field, Value, networkDriveChildren);
}

qint32 DeleteDhcpScope(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("DHCP_Bereiche"), Field, Value, scopeChildren);
}

qint32 DeleteDnsZone(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("DNS_Zonen"), Field, Value, zoneChildren);
}

void DeleteDHCP(const QString &Field, qint32 Value)
{
    deleteEveryService(QStringLiteral("DHCP"), Field, Value, dhcpChildren);
}

void DeleteDNS(const QString &Field, qint32 Value)
{
    deleteEveryService(QStringLiteral("DNS"), Field, Value, dnsChildren);
}

void DeleteServices(const QString &Field, qint32 Value)
{
    transaction([&] { DeleteWhere(QStringLiteral("Dienste"), Field, Value); });
}

void DeleteSoftware(const QString &Field, qint32 Value)
{
    transaction([&] { DeleteWhere(QStringLiteral("Software"), Field, Value); });
}

void DeleteUsers(const QString &Field, qint32 Value)
{
    transaction([&] { DeleteWhere(QStringLiteral("Benutzer"), Field, Value); });
}

} // namespace modGeneral
