#include "CascadeDelete.h"

#include "Globals.h"
#include "Lookups.h"
#include "StatusText.h"

#include <functional>

namespace modGeneral {

namespace {

using RowRoutine = qint32 (*)(const QString &, qint32);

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

// Calls a routine on a parent key until no matching row is left; the first call is always made.
void deleteAll(RowRoutine routine, const QString &field, qint32 value)
{
    while (routine(field, value) != 0) {
    }
}

// The one-row protocol: the first matching row, its children, the row, then the next match.
qint32 deleteOne(const QString &table, const QString &field, qint32 value, const std::function<void(qint32)> &children)
{
    return transaction([&] {
        const qint32 x = LookupId(table, field, value);
        children(x);
        DeleteWhere(table, QStringLiteral("id"), x);
        return LookupId(table, field, value);
    });
}

qint32 deleteMachine(const QString &table, const QString &statusText, const QString &field, qint32 value,
                     const std::function<void(qint32)> &children)
{
    return transaction([&] {
        StatusScope status(statusText + LookupName(table, field, value) + QStringLiteral(") löschen"));
        return deleteOne(table, field, value, children);
    });
}

void computerChildren(const QString &k, qint32 x)
{
    deleteAll(DeleteDrive, k, x);
    deleteAll(DeletePrinter, k, x);
    deleteAll(DeleteNIC, k, x);
    DeleteDNS(k, x);
    DeleteDHCP(k, x);
    DeleteServices(k, x);
    DeleteUsers(k, x);
    DeleteWhere(QStringLiteral("Globale_Gruppen"), k, x);
    DeleteWhere(QStringLiteral("Lokale_Gruppen"), k, x);
    DeleteSoftware(k, x);
    DeleteWhere(QStringLiteral("Eigenschaften"), k, x);
    DeleteWhere(QStringLiteral("Bios"), k, x);
    DeleteWhere(QStringLiteral("DFÜ"), k, x);
    DeleteWhere(QStringLiteral("Grafikkarten"), k, x);
    deleteAll(DeleteNetworkDrive, k, x);
    DeleteWhere(QStringLiteral("Freigaben"), k, x);
    DeleteWhere(QStringLiteral("Routing"), k, x);
    DeleteWhere(QStringLiteral("Systemkomponente"), k, x);
    DeleteWhere(QStringLiteral("Umgebungsvariablen"), k, x);
}

// A machine owns at most one service of a kind, but every matching row goes, so none is orphaned.
void deleteEveryService(const QString &table, const QString &field, qint32 value,
                        const std::function<void(qint32)> &children)
{
    transaction([&] {
        while (deleteOne(table, field, value, children) != 0) {
        }
    });
}

} // namespace

void DeleteCustomer(qint32 CustomerId)
{
    transaction([&] {
        StatusScope status(QStringLiteral("Kundendaten löschen"));
        const QString k = QStringLiteral("KundenID");
        deleteAll(DeleteServer, k, CustomerId);
        deleteAll(DeleteWorkstation, k, CustomerId);
        deleteAll(DeleteRouter, k, CustomerId);
        DeleteWhere(QStringLiteral("Eigenschaften"), k, CustomerId);
        DeleteWhere(QStringLiteral("Kunden"), QStringLiteral("id"), CustomerId);
    });
}

qint32 DeleteServer(const QString &Field, qint32 Value)
{
    return deleteMachine(QStringLiteral("Server"), QStringLiteral("Serverdaten ("), Field, Value,
                         [](qint32 x) { computerChildren(QStringLiteral("ServerID"), x); });
}

qint32 DeleteWorkstation(const QString &Field, qint32 Value)
{
    return deleteMachine(QStringLiteral("Arbeitstation"), QStringLiteral("Arbeitstationsdaten ("), Field, Value,
                         [](qint32 x) { computerChildren(QStringLiteral("ArbeitstationID"), x); });
}

qint32 DeleteRouter(const QString &Field, qint32 Value)
{
    return deleteMachine(QStringLiteral("Router"), QStringLiteral("Routerdaten ("), Field, Value, [](qint32 x) {
        const QString k = QStringLiteral("RouterID");
        deleteAll(DeleteNIC, k, x);
        DeleteDHCP(k, x);
        DeleteWhere(QStringLiteral("Eigenschaften"), k, x);
        DeleteWhere(QStringLiteral("Bios"), k, x);
        DeleteWhere(QStringLiteral("DFÜ"), k, x);
        DeleteWhere(QStringLiteral("Routing"), k, x);
    });
}

qint32 DeletePrinter(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("Drucker"), Field, Value, [](qint32 x) {
        DeleteWhere(QStringLiteral("Eigenschaften"), QStringLiteral("DruckerID"), x);
        deleteAll(DeleteNIC, QStringLiteral("DruckerID"), x);
    });
}

qint32 DeleteNIC(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("NIC"), Field, Value, [](qint32 x) {
        DeleteWhere(QStringLiteral("Eigenschaften"), QStringLiteral("NICID"), x);
        DeleteWhere(QStringLiteral("Netzwerk"), QStringLiteral("NICID"), x);
    });
}

qint32 DeleteDrive(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("Laufwerke"), Field, Value,
                     [](qint32 x) { DeleteWhere(QStringLiteral("Eigenschaften"), QStringLiteral("LaufwerksID"), x); });
}

qint32 DeleteNetworkDrive(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("Netzwerk-Laufwerke"), Field, Value,
                     [](qint32 x) { DeleteWhere(QStringLiteral("Eigenschaften"), QStringLiteral("NetzlaufwerkID"), x); });
}

qint32 DeleteDhcpScope(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("DHCP_Bereiche"), Field, Value, [](qint32 x) {
        DeleteWhere(QStringLiteral("DHCP_Bereichsoptionen"), QStringLiteral("BereichID"), x);
    });
}

qint32 DeleteDnsZone(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("DNS_Zonen"), Field, Value, [](qint32 x) {
        DeleteWhere(QStringLiteral("DNS_Zoneninfo"), QStringLiteral("ZonenID"), x);
        DeleteWhere(QStringLiteral("Eigenschaften"), QStringLiteral("ZonenID"), x);
    });
}

void DeleteDHCP(const QString &Field, qint32 Value)
{
    deleteEveryService(QStringLiteral("DHCP"), Field, Value, [](qint32 x) {
        deleteAll(DeleteDhcpScope, QStringLiteral("DHCPID"), x);
        DeleteWhere(QStringLiteral("Eigenschaften"), QStringLiteral("DHCPID"), x);
    });
}

void DeleteDNS(const QString &Field, qint32 Value)
{
    deleteEveryService(QStringLiteral("DNS"), Field, Value, [](qint32 x) {
        deleteAll(DeleteDnsZone, QStringLiteral("DNSID"), x);
        DeleteWhere(QStringLiteral("Eigenschaften"), QStringLiteral("DNSID"), x);
    });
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
