/*
 * Works out which commands of the bar are enabled from the kind of the selected tree node and
 * facts about the grid's rows. Two constant tables pair groups of tools with a predicate:
 * nodeRules evaluates the first for a node, rowRules the second for a grid event. The tools of the
 * row table also stand in the node table, so selecting a node sets their starting state, often
 * off, and a later row event can replace it. nodeKind supplies the lower-case kinds that the
 * comparisons expect. The states come back as lists for the caller to apply.
 */
#include "CommandAvailability.h"

#include <QHash>

#include <functional>

namespace {

using NodeRule = std::function<bool(const CommandAvailability::NodeFacts &)>;
using RowRule = std::function<bool(const CommandAvailability::RowFacts &, CommandAvailability::RowTrigger)>;

// One entry of the node table. Its tools share a single answer, so a tool with a condition of its
// own needs its own entry, as btDeleteDNS has beside btNewDNS.
struct NodeRow
{
    QStringList tools;
    NodeRule enabled;
};

// The counterpart of NodeRow for grid events. Its predicate also receives the trigger, which the
// zone rule alone reads.
struct RowRow
{
    QStringList tools;
    RowRule enabled;
};

// Builds a rule that holds when the node's kind is in the list, whether or not the grid has rows,
// so a command such as btNewServer stays available on an empty list. The comparison is exact and
// case-sensitive: kinds must be written in lower case, as nodeKind returns them.
NodeRule kindIs(std::initializer_list<const char *> kinds)
{
    QStringList list;
    for (const char *k : kinds)
        list << QString::fromUtf8(k);
    // The list is captured by value because the rule lives on in the static table after this call
    // has returned; a reference would dangle.
    return [list](const CommandAvailability::NodeFacts &f) { return list.contains(f.kind); };
}

// Asks for the kind and for at least one row: "server" with rows gives true, "server" with an
// empty grid gives false, as there is no record to edit or delete.
NodeRule kindWithRows(const char *kind)
{
    const QString k = QString::fromUtf8(kind);
    return [k](const CommandAvailability::NodeFacts &f) { return f.kind == k && f.rows; };
}

// Switches its tools off at every node selection. They must still be listed, since otherwise the
// state from the previously selected node would remain; rowRules can enable them again once a row
// is involved.
NodeRule never()
{
    return [](const CommandAvailability::NodeFacts &) { return false; };
}

// Makes the same test as kindWithRows, in the signature the row table needs. The trigger is
// ignored, so a click and a change of the current row get the same answer.
RowRule rowKindWithRows(const char *kind)
{
    const QString k = QString::fromUtf8(kind);
    return
        [k](const CommandAvailability::RowFacts &f, CommandAvailability::RowTrigger) { return f.kind == k && f.rows; };
}

// Nodes whose caption the rules once read are told apart by kind: the DNS service's folder is the only
// node of kind "dns_zonen", the BIOS folder the only one of kind "bios".
const QList<NodeRow> &nodeTable()
{
    // Built on the first call and reused afterwards. Each tool belongs to one entry only: a second
    // entry would make nodeRules return two states for it, and the later one would win when they
    // are applied in order. The report tools accept any kind but "root" as long as there are rows,
    // while btRptAssistant ignores the kind and looks at the customers alone.
    static const QList<NodeRow> table {
        { { "btEditCustomer", "btDeleteCustomer" }, kindWithRows("kunden") },
        { { "btPrintCustomerReport", "btPreviewCustomerReport", "btExportCustomerReport" },
            [](const CommandAvailability::NodeFacts &f) { return f.kind != QLatin1String("root") && f.rows; } },
        { { "btNewServer" }, kindIs({ "server", "kunden" }) },
        { { "btEditServer", "btDeleteServer" }, kindWithRows("server") },
        { { "btNewPC" }, kindIs({ "arbeitstation", "kunden" }) },
        { { "btEditPC", "btDeletePC" }, kindWithRows("arbeitstation") },
        { { "btNewPrinter" }, kindIs({ "drucker", "arbeitstation", "server" }) },
        { { "btEditPrinter", "btDeletePrinter" }, kindWithRows("drucker") },
        { { "btNewGraphicCard" }, kindIs({ "grafikkarten" }) },
        { { "btEditGraphicCard", "btDeleteGraphicCard" }, never() },
        { { "btNewHD" }, kindIs({ "laufwerke", "arbeitstation", "server" }) },
        { { "btEditHD", "btDeleteHD" }, kindWithRows("laufwerke") },
        { { "btNewShare" }, kindIs({ "freigaben" }) },
        { { "btEditShare", "btDeleteShare" }, never() },
        { { "btNewNetDrive" }, kindIs({ "netzwerk-laufwerke", "arbeitstation", "server" }) },
        { { "btEditNetDrive", "btDeleteNetDrive" }, kindWithRows("netzwerk-laufwerke") },
        { { "btNewRouter" }, kindIs({ "router", "kunden" }) },
        { { "btEditRouter", "btDeleteRouter" }, kindWithRows("router") },
        { { "btNewNIC" }, kindIs({ "router", "drucker", "arbeitstation", "server", "netzwerk" }) },
        { { "btEditNIC", "btDeleteNIC", "btNewIP" }, kindIs({ "netzwerk" }) },
        { { "btEditIP", "btDeleteIP" }, never() },
        { { "btNewProperty" }, kindIs({ "eigenschaften" }) },
        { { "btEditProperty", "btDeleteProperty" }, never() },
        { { "btNewService" }, kindIs({ "dienste" }) },
        { { "btEditService", "btDeleteService" }, never() },
        { { "btNewDNS" }, kindIs({ "dns_zonen", "arbeitstation", "server" }) },
        { { "btDeleteDNS" }, kindIs({ "dns_zonen" }) },
        { { "btNewZone" }, kindIs({ "dns_zonen", "dns_zoneninfo" }) },
        { { "btEditZone", "btDeleteZone" }, kindIs({ "dns_zoneninfo" }) },
        { { "btNewZoneInfo" }, kindIs({ "dns_zoneninfo" }) },
        { { "btEditZoneInfo", "btDeleteZoneInfo" }, never() },
        { { "btNewDHCP" }, kindIs({ "dhcp_bereiche", "router", "arbeitstation", "server" }) },
        { { "btDeleteDHCP" }, kindIs({ "dhcp_bereiche" }) },
        { { "btNewScope" }, kindIs({ "dhcp_bereichsoptionen", "dhcp_bereiche" }) },
        { { "btEditScope", "btDeleteScope", "btNewScopeOption" }, kindIs({ "dhcp_bereichsoptionen" }) },
        { { "btEditScopeOption", "btDeleteScopeOption" }, never() },
        { { "btNewUser" }, kindIs({ "benutzer" }) },
        { { "btEditUser", "btDeleteUser" }, never() },
        { { "btNewGlobalGroup" }, kindIs({ "globale_gruppen" }) },
        { { "btEditGlobalGroup", "btDeleteGlobalGroup" }, never() },
        { { "btNewLocalGroup" }, kindIs({ "lokale_gruppen" }) },
        { { "btEditLocalGroup", "btDeleteLocalGroup" }, never() },
        { { "btEditBios" }, never() },
        { { "btNewEnviron" }, kindIs({ "umgebungsvariablen" }) },
        { { "btEditEnviron", "btDeleteEnviron" }, never() },
        { { "btNewRoute" }, kindIs({ "routing" }) },
        { { "btEditRoute", "btDeleteRoute" }, never() },
        { { "btNewDevice" }, kindIs({ "systemkomponente" }) },
        { { "btEditDevice", "btDeleteDevice" }, never() },
        { { "btNewSoftware" }, kindIs({ "software" }) },
        { { "btEditSoftware", "btDeleteSoftware" }, never() },
        { { "btNewRas" }, kindIs({ "dfü" }) },
        { { "btEditRas", "btDeleteRas" }, never() },
        { { "btRptAssistant" }, [](const CommandAvailability::NodeFacts &f) { return f.customers; } },
    };
    return table;
}

// A tool added here needs an entry in nodeTable too; without it, selecting another node would
// leave the last row state standing.
const QList<RowRow> &rowTable()
{
    using Trigger = CommandAvailability::RowTrigger;
    static const QList<RowRow> table {
        // The bracketed query of a customer's own node does not name " from Kunden"; only the root's list does.
        { { "btEditCustomer", "btDeleteCustomer" },
            [](const CommandAvailability::RowFacts &f, Trigger) {
                // The kind is not consulted, only the statement's text, so the spelling in the
                // query matters: "select * from Kunden" matches, "select * from kunden" does not.
                // Changing how the root's list is queried can therefore switch these tools off.
                return f.rows && f.source.contains(QLatin1String(" from Kunden"), Qt::CaseSensitive);
            } },
        // A machine's, printer's, router's or drive's own node enables them with its record chosen; the grid's
        // choice keeps them on a chosen row from then on.
        { { "btEditServer", "btDeleteServer" }, rowKindWithRows("server") },
        { { "btEditPC", "btDeletePC" }, rowKindWithRows("arbeitstation") },
        { { "btEditPrinter", "btDeletePrinter" }, rowKindWithRows("drucker") },
        { { "btEditHD", "btDeleteHD" }, rowKindWithRows("laufwerke") },
        { { "btEditNetDrive", "btDeleteNetDrive" }, rowKindWithRows("netzwerk-laufwerke") },
        { { "btEditRouter", "btDeleteRouter" }, rowKindWithRows("router") },
        { { "btEditShare", "btDeleteShare" }, rowKindWithRows("freigaben") },
        // The BIOS editor opens the grid's row: without a chosen row there is none to open.
        { { "btEditBios" }, rowKindWithRows("bios") },
        { { "btEditGraphicCard", "btDeleteGraphicCard" }, rowKindWithRows("grafikkarten") },
        { { "btEditProperty", "btDeleteProperty" }, rowKindWithRows("eigenschaften") },
        { { "btEditEnviron", "btDeleteEnviron" }, rowKindWithRows("umgebungsvariablen") },
        { { "btEditRoute", "btDeleteRoute" }, rowKindWithRows("routing") },
        { { "btEditDevice", "btDeleteDevice" }, rowKindWithRows("systemkomponente") },
        { { "btEditIP", "btDeleteIP" }, rowKindWithRows("netzwerk") },
        { { "btEditService", "btDeleteService" }, rowKindWithRows("dienste") },
        // A click on a zone in a DNS service's list offers its commands; a change of the current row (by a
        // key) takes them back there, and gives them to a zone's own node whichever of its records is current.
        { { "btEditZone", "btDeleteZone" },
            [](const CommandAvailability::RowFacts &f, Trigger t) {
                // The trigger decides here: for "dns_zonen" with rows a click gives true, while a
                // change of the current row falls through to the next test and gives false.
                if (t == Trigger::Click)
                    return f.kind == QLatin1String("dns_zonen") && f.rows;
                // Rows are not asked for, because on this kind the zone is the selected node
                // itself and exists even when it has no records.
                return f.kind == QLatin1String("dns_zoneninfo");
            } },
        { { "btEditZoneInfo", "btDeleteZoneInfo" }, rowKindWithRows("dns_zoneninfo") },
        // Only where a scope is at hand: its own node, or a DHCP service's list of scopes with rows.
        // The tree having the focus says nothing about which scope is meant.
        { { "btEditScope", "btDeleteScope" },
            [](const CommandAvailability::RowFacts &f, Trigger) {
                // On its own node the scope needs no grid row, so an empty list of options still
                // leaves it editable. On the service's folder the scope is a row, hence the extra
                // condition.
                return f.kind == QLatin1String("dhcp_bereichsoptionen")
                    || (f.kind == QLatin1String("dhcp_bereiche") && f.rows);
            } },
        { { "btEditScopeOption", "btDeleteScopeOption" }, rowKindWithRows("dhcp_bereichsoptionen") },
        { { "btEditUser", "btDeleteUser" }, rowKindWithRows("benutzer") },
        { { "btEditGlobalGroup", "btDeleteGlobalGroup" }, rowKindWithRows("globale_gruppen") },
        { { "btEditLocalGroup", "btDeleteLocalGroup" }, rowKindWithRows("lokale_gruppen") },
        { { "btEditSoftware", "btDeleteSoftware" }, rowKindWithRows("software") },
        { { "btEditRas", "btDeleteRas" }, rowKindWithRows("dfü") },
    };
    return table;
}

} // namespace

// Returns a state for every tool of the node table, disabled ones included, so that applying the
// list overwrites whatever the last node left. For kind "drucker" with rows, btNewPrinter,
// btEditPrinter and btNewNIC come out true and btNewPC false.
QList<CommandAvailability::ToolState> CommandAvailability::nodeRules(const NodeFacts &facts)
{
    QList<ToolState> states;
    for (const NodeRow &row : nodeTable()) {
        // Asked once per entry, before the inner loop, so all tools of an entry get the same
        // state.
        const bool enabled = row.enabled(facts);
        for (const QString &tool : row.tools)
            states.append({ tool, enabled });
    }
    return states;
}

// Narrower than the rule for btPrintCustomerReport: a "server" node with rows enables that tool
// but not these entries, which need a customer node.
bool CommandAvailability::reportEntriesEnabled(const NodeFacts &facts)
{
    return facts.kind == QLatin1String("kunden") && facts.rows;
}

// Works like nodeRules on the smaller table, leaving tools outside it untouched. For kind
// "netzwerk" with rows it turns btEditIP and btDeleteIP on, which nodeRules had set to false.
QList<CommandAvailability::ToolState> CommandAvailability::rowRules(const RowFacts &facts, RowTrigger trigger)
{
    QList<ToolState> states;
    for (const RowRow &row : rowTable()) {
        const bool enabled = row.enabled(facts, trigger);
        for (const QString &tool : row.tools)
            states.append({ tool, enabled });
    }
    return states;
}

// Lists the tools in the same order in which nodeRules returns their states.
QStringList CommandAvailability::nodeTools()
{
    QStringList tools;
    for (const NodeRow &row : nodeTable())
        tools << row.tools;
    return tools;
}

QStringList CommandAvailability::rowTools()
{
    QStringList tools;
    for (const RowRow &row : rowTable())
        tools << row.tools;
    return tools;
}

// Looks the kind up exactly as nodeKind spells it. The answer does not depend on rows or on the
// tool's current state: "dns_zonen" gives btEditZone even for an empty grid.
QString CommandAvailability::doubleClickTool(const QString &kind)
{
    static const QHash<QString, QString> tools {
        { "root", "btEditCustomer" },
        { "kunden", "btEditCustomer" },
        { "server", "btEditServer" },
        { "arbeitstation", "btEditPC" },
        { "router", "btEditRouter" },
        { "bios", "btEditBios" },
        { "umgebungsvariablen", "btEditEnviron" },
        { "routing", "btEditRoute" },
        { "systemkomponente", "btEditDevice" },
        { "grafikkarten", "btEditGraphicCard" },
        { "laufwerke", "btEditHD" },
        { "freigaben", "btEditShare" },
        { "netzwerk-laufwerke", "btEditNetDrive" },
        { "drucker", "btEditPrinter" },
        { "netzwerk", "btEditIP" },
        { "dienste", "btEditService" },
        { "dns_zonen", "btEditZone" },
        { "dns_zoneninfo", "btEditZoneInfo" },
        { "dhcp_bereiche", "btEditScope" },
        { "dhcp_bereichsoptionen", "btEditScopeOption" },
        { "benutzer", "btEditUser" },
        { "globale_gruppen", "btEditGlobalGroup" },
        { "lokale_gruppen", "btEditLocalGroup" },
        { "software", "btEditSoftware" },
        { QString::fromUtf8("dfü"), "btEditRas" },
        { "eigenschaften", "btEditProperty" },
    };
    // An unknown kind yields a default-constructed, empty string, which callers must take as
    // nothing to run.
    return tools.value(kind);
}

bool CommandAvailability::actsOnGridRow(const QString &tool, const QString &nodeKind)
{
    // Kept by hand apart from rowTable, and hiding the method of the same name here. It holds the
    // row table's tools except those for zones and scopes, which depend on the node; a new row
    // tool has to be entered in both places.
    static const QStringList rowTools { "btEditCustomer", "btDeleteCustomer", "btEditServer", "btDeleteServer",
        "btEditPC", "btDeletePC", "btEditPrinter", "btDeletePrinter", "btEditHD", "btDeleteHD", "btEditNetDrive",
        "btDeleteNetDrive", "btEditRouter", "btDeleteRouter", "btEditBios", "btEditShare", "btDeleteShare",
        "btEditGraphicCard", "btDeleteGraphicCard", "btEditProperty", "btDeleteProperty", "btEditEnviron",
        "btDeleteEnviron", "btEditRoute", "btDeleteRoute", "btEditDevice", "btDeleteDevice", "btEditIP", "btDeleteIP",
        "btEditService", "btDeleteService", "btEditZoneInfo", "btDeleteZoneInfo", "btEditScopeOption",
        "btDeleteScopeOption", "btEditUser", "btDeleteUser", "btEditGlobalGroup", "btDeleteGlobalGroup",
        "btEditLocalGroup", "btDeleteLocalGroup", "btEditSoftware", "btDeleteSoftware", "btEditRas", "btDeleteRas" };
    if (rowTools.contains(tool))
        return true;
    // A zone or scope is the grid's row on its service's folder, the selected node itself elsewhere.
    if (tool == QLatin1String("btEditZone") || tool == QLatin1String("btDeleteZone"))
        return nodeKind == QLatin1String("dns_zonen");
    // For btEditScope, "dhcp_bereiche" gives true and "dhcp_bereichsoptionen" false, in step with
    // the scope rule in rowTable.
    if (tool == QLatin1String("btEditScope") || tool == QLatin1String("btDeleteScope"))
        return nodeKind == QLatin1String("dhcp_bereiche");
    // Reached by tools that create records and by those for the selected node, such as btEditNIC.
    return false;
}

// A key "DNS_Zonen:ServerID=5" becomes "dns_zonen". Lowering the case is what lets keys with
// capitals match the tables.
QString CommandAvailability::nodeKind(const QString &key)
{
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    // An empty key has no colon either and counts as the root. A colon in first position is not
    // caught here and gives an empty kind, which matches no entry by name.
    if (colon < 0)
        return QStringLiteral("root");
    return key.left(colon).toLower();
}
