#include "frmMain.h"

#include "NodeKey.h"

#include <Globals.h>
#include <TreeView.h>
#include <UiPrompts.h>

using namespace modGeneral;

// Creating the DHCP or DNS service of the selected machine.

void frmMain::AddDHCPServer()
{
    AddService(true);
}

void frmMain::AddDNSServer()
{
    AddService(false);
}

void frmMain::AddService(bool dhcp)
{
    TreeNode *selected = tvMain->selectedNode();
    if (!selected)
        return;
    const QString key = selected->key();
    const QString kind = NodeKey::kind(key);
    const QString table = dhcp ? QStringLiteral("DHCP") : QStringLiteral("DNS");
    const QString exists = table + QStringLiteral("-Server ist bereits vorhanden!");
    const QString serviceKind = dhcp ? QStringLiteral("dhcp_bereiche") : QStringLiteral("dns_zonen");

    // The service's own node: there is one already.
    if (kind == serviceKind) {
        UiPrompts::message(exists, UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
        return;
    }
    // The machine is told by its key, never by a caption.
    QString column;
    if (kind == QLatin1String("server"))
        column = QStringLiteral("ServerID");
    else if (kind == QLatin1String("arbeitstation"))
        column = QStringLiteral("ArbeitstationID");
    else if (dhcp && kind == QLatin1String("router"))
        column = QStringLiteral("RouterID");
    if (column.isEmpty() || NodeKey::field(key) != QLatin1String("ID"))
        return;
    const QString machineId = NodeKey::id(key);
    bool numeric = false;
    machineId.toLongLong(&numeric);
    if (!numeric)
        return;

    // The database knows every service, also a router's that the tree does not show.
    Db::Recordset existing;
    existing.open(QStringLiteral("Select id from ") + table + QStringLiteral(" where ") + column
                      + QStringLiteral(" = ") + machineId,
                  DbConnection);
    if (!(existing.bof() && existing.eof())) {
        UiPrompts::message(exists, UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
        return;
    }

    if (UiPrompts::message(table + QStringLiteral("-Server für '") + selected->text() + QStringLiteral("' erstellen?"),
                           UiPrompts::Buttons::YesNo, UiPrompts::Icon::Question)
        != UiPrompts::Result::Yes)
        return;

    // The new id comes from the insert itself, not from a later search.
    Db::Recordset service;
    service.open(QStringLiteral("Select * from ") + table + QStringLiteral(" where id=-1"), DbConnection);
    service.addNew();
    service.setValue(column, machineId.toLongLong());
    service.update();
    const QString newId = service.value(QStringLiteral("id")).toString();
    service.close();

    if (dhcp)
        TreeViewAddItem(key, QStringLiteral("DHCP_Bereiche:DHCPID=") + newId, QStringLiteral("DHCP"),
                        QStringLiteral("dhcp"), QStringLiteral("DHCPID"));
    else
        TreeViewAddItem(key, QStringLiteral("DNS_Zonen:DNSID=") + newId, QStringLiteral("DNS"), QStringLiteral("dns"),
                        QStringLiteral("DNSID"));
}
