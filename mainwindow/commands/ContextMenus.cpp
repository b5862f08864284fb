/*
 * Composes a node's context menu as a list of tool names. Kinds whose commands depend on the focus
 * are handled first, the others come from a fixed table, and the common end is added last. The
 * result holds names only: frmMain::ShowPopup looks up the tools and drops the disabled ones, so
 * an entry here does not mean that the user sees it.
 */
#include "ContextMenus.h"

#include <QHash>

namespace {

const QString sep = QStringLiteral("tbSeparator");

// The lookup is case-sensitive and expects the lower-case kind, "server" and not "Server".
QStringList fixedTools(const QString &kind)
{
    static const QHash<QString, QStringList> tools{
        {"kunden",
         {"btPrintCustomerReport", "btPreviewCustomerReport", "btExportCustomerReport", sep, "btNewCustomer",
          "btEditCustomer", "btDeleteCustomer", sep, "btNewServer", sep, "btNewPC", sep, "btNewRouter"}},
        {"server",
         {"btNewServer", "btEditServer", "btDeleteServer", sep, "btNewPrinter", sep, "btNewNIC", sep, "btNewHD", sep,
          "btNewDNS", sep, "btNewDHCP"}},
        {"arbeitstation",
         {"btNewPC", "btEditPC", "btDeletePC", sep, "btNewPrinter", sep, "btNewNIC", sep, "btNewHD", sep, "btNewDNS",
          sep, "btNewDHCP"}},
        {"router", {"btNewRouter", "btEditRouter", "btDeleteRouter", sep, "btNewNIC"}},
        {"bios", {"btEditBios"}},
        {"routing", {"btNewRoute", "btEditRoute", "btDeleteRoute"}},
        {"systemkomponente", {"btNewDevice", "btEditDevice", "btDeleteDevice"}},
        {"laufwerke", {"btNewHD", "btEditHD", "btDeleteHD"}},
        {"netzwerk-laufwerke", {"btNewNetDrive", "btEditNetDrive", "btDeleteNetDrive"}},
        {"freigaben", {"btNewShare", "btEditShare", "btDeleteShare"}},
        {"drucker", {"btNewPrinter", "btEditPrinter", "btDeletePrinter", sep, "btNewNIC"}},
        {"grafikkarten", {"btNewGraphicCard", "btEditGraphicCard", "btDeleteGraphicCard"}},
        {"dienste", {"btNewService", "btEditService", "btDeleteService"}},
        {"benutzer", {"btNewUser", "btEditUser", "btDeleteUser"}},
        {"globale_gruppen", {"btNewGlobalGroup", "btEditGlobalGroup", "btDeleteGlobalGroup"}},
        {"lokale_gruppen", {"btNewLocalGroup", "btEditLocalGroup", "btDeleteLocalGroup"}},
        {"software", {"btNewSoftware", "btEditSoftware", "btDeleteSoftware"}},
        {"umgebungsvariablen", {"btNewEnviron", "btEditEnviron", "btDeleteEnviron"}},
        {QString::fromUtf8("dfü"), {"btNewRas", "btEditRas", "btDeleteRas"}},
        {"eigenschaften", {"btNewProperty", "btEditProperty", "btDeleteProperty"}},
    };
    // A kind without an entry gives an empty list, which leaves its menu with the common end
    // alone.
    return tools.value(kind);
}

// Nodes that stand for one object and list its parts: the object's commands first while the tree has
// the focus, the listed rows' commands first while the grid has it. The DNS service's folder is told
// by its kind, not by its text, so a zone or machine named "DNS" changes nothing.
QStringList focusTools(const QString &kind, ContextMenus::Focus focus, const QString &selectedKind)
{
    using Focus = ContextMenus::Focus;
    // With Focus::Other both flags are false, and each branch below falls through to its last
    // return.
    const bool tree = focus == Focus::Tree;
    const bool grid = focus == Focus::Grid;
    const bool notDnsFolder = selectedKind != QLatin1String("dns_zonen");
    if (kind == QLatin1String("netzwerk")) {
        // Both orders hold the same six commands; the focus only decides which group leads.
        if (tree)
            return {"btNewNIC", "btEditNIC", "btDeleteNIC", sep, "btNewIP", "btEditIP", "btDeleteIP"};
        return {"btNewIP", "btEditIP", "btDeleteIP", sep, "btNewNIC", "btEditNIC", "btDeleteNIC"};
    }
    if (kind == QLatin1String("dns_zonen")) {
        // When the service's folder itself is selected and the tree has the focus, the menu offers
        // no edit or delete of a zone. The grid's focus brings them back, since a zone can be the
        // current row there.
        if ((tree && notDnsFolder) || grid)
            return {"btNewZone", "btEditZone", "btDeleteZone", sep, "btDeleteDNS"};
        return {"btNewZone", sep, "btDeleteDNS"};
    }
    if (kind == QLatin1String("dns_zoneninfo")) {
        // A selected zone with the focus in the tree gets the commands for the zone itself;
        // otherwise those for its listed records lead, and of the zone commands only btNewZone
        // remains.
        if (tree && notDnsFolder)
            return {"btNewZoneInfo", sep, "btNewZone", "btEditZone", "btDeleteZone"};
        return {"btNewZoneInfo", "btEditZoneInfo", "btDeleteZoneInfo", sep, "btNewZone"};
    }
    if (kind == QLatin1String("dhcp_bereiche")) {
        // Editing and deleting a scope are left out while the tree has the focus, as the node
        // stands for the service and not for one scope.
        if (tree)
            return {"btNewScope", sep, "btDeleteDHCP"};
        return {"btNewScope", "btEditScope", "btDeleteScope", sep, "btDeleteDHCP"};
    }
    if (kind == QLatin1String("dhcp_bereichsoptionen")) {
        // Here the node is the scope itself, so its edit and delete lead in the tree.
        if (tree)
            return {"btEditScope", "btDeleteScope", sep, "btNewScopeOption"};
        return {"btNewScopeOption", "btEditScopeOption", "btDeleteScopeOption", sep, "btNewScope", "btEditScope",
                "btDeleteScope"};
    }
    return fixedTools(kind);
}

} // namespace

QStringList ContextMenus::tools(const QString &kind, Focus focus, const QString &selectedKind)
{
    // Returns before the common end is added, so the root's list is really empty; ShowPopup opens
    // the file menu for it.
    if (kind == QLatin1String("root"))
        return {};
    QStringList list = focusTools(kind, focus, selectedKind);
    list << sep;
    // The customer menu already holds btNewCustomer, which would otherwise appear twice. For
    // "bios" the whole list is btEditBios, tbSeparator, btNewCustomer, tbSeparator, btRefreshDB.
    if (kind != QLatin1String("kunden"))
        list << QStringLiteral("btNewCustomer") << sep;
    list << QStringLiteral("btRefreshDB");
    return list;
}
