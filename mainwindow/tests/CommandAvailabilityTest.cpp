/*
 * Checks the pure rules that decide which toolbar commands are enabled, which context menu entries
 * appear and in what order, and which command a double click runs, all for a given node kind. No
 * window or database is involved: kinds, row flags and query strings go in as plain values, and
 * lists of command names come back. Most tests are table driven, with a data slot filling rows
 * that its partner slot fetches by column name and compares. The toolbar table replays a selection
 * as the node rules first and then, for a grid event, the row rules on top, so later states
 * overwrite earlier ones. The helpers hold no state between rows, and toolbar results are sorted
 * before comparison whereas menu results must match in exact order, separators included.
 */
#include "CommandAvailability.h"
#include "ContextMenus.h"

#include <QMap>
#include <QTest>

using Facts = CommandAvailability::NodeFacts;
using Trigger = CommandAvailability::RowTrigger;

namespace {

// These three go together in the toolbar expectations: they are added wherever a non-root node has
// rows, even for a kind that matches no rule, and are missing when rows is false.
const QStringList report { "btPrintCustomerReport", "btPreviewCustomerReport", "btExportCustomerReport" };

/** The bar's state after selecting a node of kind, then optionally a click or row change in the grid. */
QStringList enabledAfter(const QString &kind, bool rows, const QString &event, const QString &source)
{
    // Keyed by command name, so a row rule replaces the node's state for the same command, while a
    // command the row rules don't mention keeps what the node gave it. For "kunden" the node
    // enables btEditCustomer, and a click must return it explicitly as disabled for it to drop out
    // of the result.
    QMap<QString, bool> bar;
    // The third fact says that customers exist. It is fixed to true here, and its effect is tested
    // separately in assistantAndReportEntries_followCustomersAndCustomerRows.
    for (const auto &state : CommandAvailability::nodeRules({ kind, rows, true }))
        bar[state.tool] = state.enabled;
    // "node" stops after the first step. Of the other values, "click" selects Trigger::Click and
    // anything else counts as a row change, so a misspelt event in a table row would silently be
    // tested as a row change.
    if (event != QLatin1String("node")) {
        const Trigger trigger = event == QLatin1String("click") ? Trigger::Click : Trigger::CurrentRowChange;
        for (const auto &state : CommandAvailability::rowRules({ kind, rows, source }, trigger))
            bar[state.tool] = state.enabled;
    }
    QStringList enabled;
    for (auto it = bar.cbegin(); it != bar.cend(); ++it) {
        // btRptAssistant follows the customers fact and not the kind or the rows, so with that
        // fact fixed to true it would only add the same name to the expected lists.
        if (it.value() && it.key() != QLatin1String("btRptAssistant"))
            enabled << it.key();
    }
    enabled.sort();
    return enabled;
}

// Takes its list by value, so the caller's list keeps its order. The expected lists are written in
// groups and need the same ordering as enabledAfter's result, because QCOMPARE on string lists
// compares position by position.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Qt Test runs the private slots as test functions, except those ending in _data, which it calls
// first to build the table for the slot of the same name. Renaming one of a pair without the other
// breaks that link. Slots without a partner run once.
class CommandAvailabilityTest : public QObject
{
    Q_OBJECT
private slots:
    void tools_enabledPerKindRowsAndEvent_data();
    void tools_enabledPerKindRowsAndEvent();
    void rules_nameEveryToolOnceAndRowToolsAmongNodeTools();
    void rowRules_objectToolsFollowTheChosenRow_data();
    void rowRules_objectToolsFollowTheChosenRow();
    void actsOnGridRow_rowCommandsOnly_data();
    void actsOnGridRow_rowCommandsOnly();
    void assistantAndReportEntries_followCustomersAndCustomerRows();
    void doubleClick_toolPerKind_data();
    void doubleClick_toolPerKind();
    void nodeKind_fromKey_data();
    void nodeKind_fromKey();
    void contextMenu_entriesPerKindAndFocus_data();
    void contextMenu_entriesPerKindAndFocus();
};

void CommandAvailabilityTest::tools_enabledPerKindRowsAndEvent_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("rows");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("enabled");

    const QString rootSql = "Select * from Kunden ORDER BY Kunde";
    // Shortens the common row: event is plain ASCII and enabled may be given in any order, as it
    // is sorted here. Rows built directly with newRow have to call sorted themselves.
    auto add = [](const char *name, const QString &kind, bool rows, const char *event, const QString &source,
                   QStringList enabled) {
        QTest::newRow(name) << kind << rows << QString::fromLatin1(event) << source << sorted(enabled);
    };
    // Builds the bracketed form of query that a node below the root uses, for example "Select *
    // from [server] where [X] = 7". The root's customer list is the one source without brackets.
    auto nodeSql = [](const char *table) { return QString("Select * from [%1] where [X] = 7").arg(table); };

    // Root: nothing after the node, the customer tools after a click on the customer list.
    add("root node", "root", true, "node", rootSql, {});
    // The row flag alone isn't enough for the customer tools: the root node has rows too, yet
    // enables nothing until a grid event arrives. Compare "kunden" below, where it is the other
    // way round.
    add("root click", "root", true, "click", rootSql, { "btEditCustomer", "btDeleteCustomer" });
    add("root row change", "root", true, "row", rootSql, { "btEditCustomer", "btDeleteCustomer" });
    add("root empty click", "root", false, "click", rootSql, {});
    // A customer's own node: enabled by the node, disabled again by a click (the bracketed query).
    QStringList customer
        = report + QStringList { "btEditCustomer", "btDeleteCustomer", "btNewServer", "btNewPC", "btNewRouter" };
    add("kunden node", "kunden", true, "node", nodeSql("kunden"), customer);
    add("kunden click", "kunden", true, "click", nodeSql("kunden"),
        report + QStringList { "btNewServer", "btNewPC", "btNewRouter" });
    // Without rows the report, edit and delete commands go, but the commands that create children
    // stay, since they need the node and not a row.
    add("kunden empty node", "kunden", false, "node", nodeSql("kunden"), { "btNewServer", "btNewPC", "btNewRouter" });

    const QStringList machineParts { "btNewPrinter", "btNewHD", "btNewNetDrive", "btNewNIC", "btNewDNS", "btNewDHCP" };
    add("server node", "server", true, "node", nodeSql("server"),
        report + machineParts + QStringList { "btNewServer", "btEditServer", "btDeleteServer" });
    // Only the commands tied to an existing row disappear when rows is false. New parts and a new
    // server can still be added, so machineParts stays in full.
    add("server empty node", "server", false, "node", nodeSql("server"), machineParts + QStringList { "btNewServer" });
    add("server click", "server", true, "click", nodeSql("server"),
        report + machineParts + QStringList { "btNewServer", "btEditServer", "btDeleteServer" });
    add("arbeitstation node", "arbeitstation", true, "node", nodeSql("arbeitstation"),
        report + machineParts + QStringList { "btNewPC", "btEditPC", "btDeletePC" });
    add("router node", "router", true, "node", nodeSql("router"),
        report + QStringList { "btNewRouter", "btEditRouter", "btDeleteRouter", "btNewNIC", "btNewDHCP" });
    add("drucker node", "drucker", true, "node", nodeSql("drucker"),
        report + QStringList { "btNewPrinter", "btEditPrinter", "btDeletePrinter", "btNewNIC" });
    // Object kinds such as this one get edit and delete from the node itself as soon as rows is
    // true. The plain lists further down get them only from a grid event.
    add("laufwerke empty node", "laufwerke", false, "node", nodeSql("laufwerke"), { "btNewHD" });
    add("laufwerke node", "laufwerke", true, "node", nodeSql("laufwerke"),
        report + QStringList { "btNewHD", "btEditHD", "btDeleteHD" });
    add("netzwerk-laufwerke node", "netzwerk-laufwerke", true, "node", nodeSql("netzwerk-laufwerke"),
        report + QStringList { "btNewNetDrive", "btEditNetDrive", "btDeleteNetDrive" });

    // Plain lists: only "new" from the node, edit and delete from a click or row change with rows.
    struct List
    {
        const char *kind;
        const char *suffix;
    };
    // Twelve kinds with four rows each make 48 test rows. The kind is decoded as UTF-8 because of
    // "dfü", whereas the suffixes are ASCII.
    const List lists[] = { { "freigaben", "Share" }, { "grafikkarten", "GraphicCard" }, { "eigenschaften", "Property" },
        { "umgebungsvariablen", "Environ" }, { "routing", "Route" }, { "systemkomponente", "Device" },
        { "dienste", "Service" }, { "benutzer", "User" }, { "globale_gruppen", "GlobalGroup" },
        { "lokale_gruppen", "LocalGroup" }, { "software", "Software" }, { "dfü", "Ras" } };
    for (const List &list : lists) {
        const QString kind = QString::fromUtf8(list.kind);
        const QString s = QString::fromLatin1(list.suffix);
        const QStringList node = report + QStringList { "btNew" + s };
        const QStringList rowTools { "btEdit" + s, "btDelete" + s };
        const QByteArray k = kind.toUtf8();
        // newRow copies the tag, so the temporary QByteArray may end with the statement. The event
        // literal is stored as a QString by the stream operator, which matches the declared column
        // type.
        QTest::newRow(QByteArray(k + " node").constData())
            << kind << true << "node" << nodeSql(list.kind) << sorted(node);
        QTest::newRow(QByteArray(k + " click").constData())
            << kind << true << "click" << nodeSql(list.kind) << sorted(node + rowTools);
        QTest::newRow(QByteArray(k + " row change").constData())
            << kind << true << "row" << nodeSql(list.kind) << sorted(node + rowTools);
        QTest::newRow(QByteArray(k + " empty click").constData())
            << kind << false << "click" << nodeSql(list.kind) << QStringList { "btNew" + s };
    }

    // A network card: the card's own tools without a row test, its IP settings' tools from the grid.
    const QStringList nic { "btNewNIC", "btEditNIC", "btDeleteNIC", "btNewIP" };
    // The node stands for the card while the grid lists its IP settings, so only btEditIP and
    // btDeleteIP depend on rows. The card's own edit and delete survive an empty grid and a click
    // in it.
    add("netzwerk empty node", "netzwerk", false, "node", nodeSql("netzwerk"), nic);
    add("netzwerk empty click", "netzwerk", false, "click", nodeSql("netzwerk"), nic);
    add("netzwerk click", "netzwerk", true, "click", nodeSql("netzwerk"),
        report + nic + QStringList { "btEditIP", "btDeleteIP" });

    // DNS: the service's folder lists zones; a click enables the zone tools, a row change disables them. On a
    // zone's own node a click in its records disables them, a row change enables them.
    const QStringList dnsFolder { "btNewDNS", "btDeleteDNS", "btNewZone" };
    // The service itself can be deleted from its folder without any zone, so btDeleteDNS belongs
    // to the node's set. The zone's edit and delete need a click, and a row change must leave them
    // out even with rows true.
    add("dns_zonen node", "dns_zonen", true, "node", nodeSql("dns_zonen"), report + dnsFolder);
    add("dns_zonen click", "dns_zonen", true, "click", nodeSql("dns_zonen"),
        report + dnsFolder + QStringList { "btEditZone", "btDeleteZone" });
    add("dns_zonen row change", "dns_zonen", true, "row", nodeSql("dns_zonen"), report + dnsFolder);
    add("dns_zonen empty click", "dns_zonen", false, "click", nodeSql("dns_zonen"), dnsFolder);
    const QStringList zone { "btNewZone", "btEditZone", "btDeleteZone", "btNewZoneInfo" };
    // The selected node is itself a zone, so its edit and delete are enabled although there are no
    // records. After a click with rows they give way to the record commands, and after a row
    // change both pairs are enabled together.
    add("dns_zoneninfo empty node", "dns_zoneninfo", false, "node", nodeSql("dns_zoneninfo"), zone);
    add("dns_zoneninfo click", "dns_zoneninfo", true, "click", nodeSql("dns_zoneninfo"),
        report + QStringList { "btNewZone", "btNewZoneInfo", "btEditZoneInfo", "btDeleteZoneInfo" });
    add("dns_zoneninfo row change", "dns_zoneninfo", true, "row", nodeSql("dns_zoneninfo"),
        report + zone + QStringList { "btEditZoneInfo", "btDeleteZoneInfo" });

    // DHCP: scope tools only where a scope is at hand, whatever has the focus.
    const QStringList dhcpFolder { "btNewDHCP", "btDeleteDHCP", "btNewScope" };
    // Laid out like the DNS folder, but the two grid events don't differ in the way they do there.
    // On a scope's own node edit and delete stay enabled even after a click in an empty grid,
    // because the node is the scope.
    add("dhcp_bereiche node", "dhcp_bereiche", true, "node", nodeSql("dhcp_bereiche"), report + dhcpFolder);
    add("dhcp_bereiche click", "dhcp_bereiche", true, "click", nodeSql("dhcp_bereiche"),
        report + dhcpFolder + QStringList { "btEditScope", "btDeleteScope" });
    add("dhcp_bereiche empty row change", "dhcp_bereiche", false, "row", nodeSql("dhcp_bereiche"), dhcpFolder);
    const QStringList scope { "btNewScope", "btEditScope", "btDeleteScope", "btNewScopeOption" };
    add("dhcp_bereichsoptionen empty click", "dhcp_bereichsoptionen", false, "click", nodeSql("dhcp_bereichsoptionen"),
        scope);
    add("dhcp_bereichsoptionen row change", "dhcp_bereichsoptionen", true, "row", nodeSql("dhcp_bereichsoptionen"),
        report + scope + QStringList { "btEditScopeOption", "btDeleteScopeOption" });
    add("server row change", "server", true, "row", nodeSql("server"),
        report + machineParts + QStringList { "btNewServer", "btEditServer", "btDeleteServer" });

    // BIOS: no edit from the node, edit from the grid once its row is chosen.
    add("bios node", "bios", true, "node", nodeSql("bios"), report);
    add("bios click without a chosen row", "bios", false, "click", nodeSql("bios"), {});
    add("bios row change", "bios", true, "row", nodeSql("bios"), report + QStringList { "btEditBios" });

    // Kinds are compared exactly.
    add("upper-case kind", "Server", true, "node", nodeSql("Server"), report);
}

void CommandAvailabilityTest::tools_enabledPerKindRowsAndEvent()
{
    QFETCH(QString, kind);
    QFETCH(bool, rows);
    QFETCH(QString, event);
    QFETCH(QString, source);
    QFETCH(QStringList, enabled);
    QCOMPARE(enabledAfter(kind, rows, event, source), enabled);
}

// Lists the kinds whose edit and delete come from the node as well as from the grid. Each tools
// list must be in the order in which rowRules returns the states, edit before delete, because the
// test doesn't sort.
void CommandAvailabilityTest::rowRules_objectToolsFollowTheChosenRow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("tools");
    QTest::newRow("server") << "server" << QStringList { "btEditServer", "btDeleteServer" };
    QTest::newRow("arbeitstation") << "arbeitstation" << QStringList { "btEditPC", "btDeletePC" };
    QTest::newRow("drucker") << "drucker" << QStringList { "btEditPrinter", "btDeletePrinter" };
    QTest::newRow("laufwerke") << "laufwerke" << QStringList { "btEditHD", "btDeleteHD" };
    QTest::newRow("netzwerk-laufwerke") << "netzwerk-laufwerke" << QStringList { "btEditNetDrive", "btDeleteNetDrive" };
    QTest::newRow("router") << "router" << QStringList { "btEditRouter", "btDeleteRouter" };
    QTest::newRow("bios") << "bios" << QStringList { "btEditBios" };
}

void CommandAvailabilityTest::rowRules_objectToolsFollowTheChosenRow()
{
    // The node enables an object's edit and delete with its row chosen; when the grid's choice goes (a
    // Ctrl-click on the highlighted row) they go with it, and come back with the next chosen row.
    QFETCH(QString, kind);
    QFETCH(QStringList, tools);
    const QString source = QStringLiteral("Select * from [%1] where [ID] = 7").arg(kind);
    // Calls rowRules alone, without the node's states below it, so the result shows what the grid
    // event itself enables. Both triggers must agree for these kinds: for "server" with chosen
    // true each gives btEditServer and then btDeleteServer, with chosen false neither.
    for (const Trigger trigger : { Trigger::Click, Trigger::CurrentRowChange }) {
        for (const bool chosen : { false, true }) {
            QStringList enabled;
            for (const auto &state : CommandAvailability::rowRules({ kind, chosen, source }, trigger)) {
                if (tools.contains(state.tool) && state.enabled)
                    enabled << state.tool;
            }
            QCOMPARE(enabled, chosen ? tools : QStringList());
        }
    }
}

// The answer depends on the pair of tool and kind, not on the tool alone. Zone commands act on a
// grid row in the "dns_zonen" folder, but on the node itself under "dns_zoneninfo"; scopes behave
// alike. Commands that create a record or print a report have no target row.
void CommandAvailabilityTest::actsOnGridRow_rowCommandsOnly_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("row");
    QTest::newRow("customer from the list") << "btDeleteCustomer"
                                            << "root" << true;
    QTest::newRow("a variable") << "btDeleteEnviron"
                                << "umgebungsvariablen" << true;
    QTest::newRow("the BIOS") << "btEditBios"
                              << "bios" << true;
    QTest::newRow("a zone of the DNS folder") << "btDeleteZone"
                                              << "dns_zonen" << true;
    QTest::newRow("a zone on its node") << "btEditZone"
                                        << "dns_zoneninfo" << false;
    QTest::newRow("a scope of the DHCP folder") << "btEditScope"
                                                << "dhcp_bereiche" << true;
    QTest::newRow("a scope on its node") << "btDeleteScope"
                                         << "dhcp_bereichsoptionen" << false;
    QTest::newRow("the network card of the node") << "btDeleteNIC"
                                                  << "netzwerk" << false;
    QTest::newRow("the DNS service of the node") << "btDeleteDNS"
                                                 << "dns_zonen" << false;
    QTest::newRow("a new record") << "btNewSoftware"
                                  << "software" << false;
    QTest::newRow("a report") << "btPrintCustomerReport"
                              << "kunden" << false;
}

void CommandAvailabilityTest::actsOnGridRow_rowCommandsOnly()
{
    QFETCH(QString, tool);
    QFETCH(QString, kind);
    QFETCH(bool, row);
    QCOMPARE(CommandAvailability::actsOnGridRow(tool, kind), row);
}

void CommandAvailabilityTest::rules_nameEveryToolOnceAndRowToolsAmongNodeTools()
{
    const QStringList nodeTools = CommandAvailability::nodeTools();
    // The count is fixed on purpose as a tripwire: adding or removing a command means changing it
    // here too. Comparing the size of the set with that of the list then shows that no name occurs
    // twice.
    QCOMPARE(nodeTools.size(), 83);
    QCOMPARE(QSet<QString>(nodeTools.begin(), nodeTools.end()).size(), nodeTools.size());
    QVERIFY(!nodeTools.contains("btNewCustomer"));
    // A command that only the row rules knew would have no state from the node to fall back on, so
    // the row tools must be a subset. The message names the command that broke this.
    for (const QString &tool : CommandAvailability::rowTools())
        QVERIFY2(nodeTools.contains(tool), qPrintable(tool));
}

void CommandAvailabilityTest::assistantAndReportEntries_followCustomersAndCustomerRows()
{
    // Falls back to false when no state carries the name, so the check with customers true also
    // proves that nodeRules returns the assistant's entry at all.
    auto assistant = [](bool customers) {
        for (const auto &state : CommandAvailability::nodeRules({ "server", true, customers })) {
            if (state.tool == QLatin1String("btRptAssistant"))
                return state.enabled;
        }
        return false;
    };
    QVERIFY(assistant(true));
    QVERIFY(!assistant(false));
    // These entries are stricter than the toolbar's report buttons: "server" with rows enables the
    // buttons, but the entries need kind "kunden" and rows together.
    QVERIFY(CommandAvailability::reportEntriesEnabled({ "kunden", true, true }));
    QVERIFY(!CommandAvailability::reportEntriesEnabled({ "kunden", false, true }));
    QVERIFY(!CommandAvailability::reportEntriesEnabled({ "root", true, true }));
    QVERIFY(!CommandAvailability::reportEntriesEnabled({ "server", true, true }));
}

// The command edits what the grid lists, which isn't always what the node stands for: "netzwerk"
// opens the IP settings and not the card, and "dns_zonen" a zone and not the service. Matching is
// exact, so "Server" isn't treated as "server".
void CommandAvailabilityTest::doubleClick_toolPerKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("tool");
    const char *table[][2] = { { "root", "btEditCustomer" }, { "kunden", "btEditCustomer" },
        { "server", "btEditServer" }, { "arbeitstation", "btEditPC" }, { "router", "btEditRouter" },
        { "bios", "btEditBios" }, { "umgebungsvariablen", "btEditEnviron" }, { "routing", "btEditRoute" },
        { "systemkomponente", "btEditDevice" }, { "grafikkarten", "btEditGraphicCard" }, { "laufwerke", "btEditHD" },
        { "freigaben", "btEditShare" }, { "netzwerk-laufwerke", "btEditNetDrive" }, { "drucker", "btEditPrinter" },
        { "netzwerk", "btEditIP" }, { "dienste", "btEditService" }, { "dns_zonen", "btEditZone" },
        { "dns_zoneninfo", "btEditZoneInfo" }, { "dhcp_bereiche", "btEditScope" },
        { "dhcp_bereichsoptionen", "btEditScopeOption" }, { "benutzer", "btEditUser" },
        { "globale_gruppen", "btEditGlobalGroup" }, { "lokale_gruppen", "btEditLocalGroup" },
        { "software", "btEditSoftware" }, { "dfü", "btEditRas" }, { "eigenschaften", "btEditProperty" },
        { "Server", "" }, { "grid", "" } };
    for (const auto &row : table)
        QTest::newRow(row[0]) << QString::fromUtf8(row[0]) << QString::fromLatin1(row[1]);
}

void CommandAvailabilityTest::doubleClick_toolPerKind()
{
    QFETCH(QString, kind);
    QFETCH(QString, tool);
    QCOMPARE(CommandAvailability::doubleClickTool(kind), tool);
}

// The kind is the part of the key before the first colon, in lower case: "Kunden:ID=5" becomes
// "kunden". A key without a colon counts as the root whatever its text, and lower-casing has to
// cover umlauts, as "DFÜ" must become "dfü".
void CommandAvailabilityTest::nodeKind_fromKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("kind");
    QTest::newRow("root") << "root"
                          << "root";
    QTest::newRow("no colon") << "Netzwerke"
                              << "root";
    QTest::newRow("object") << "Kunden:ID=5"
                            << "kunden";
    QTest::newRow("folder") << "Eigenschaften:ServerID=7"
                            << "eigenschaften";
    QTest::newRow("umlaut") << "DFÜ:RouterID=2"
                            << "dfü";
    QTest::newRow("two colons") << "DNS_Zonen:DNSID=3:x"
                                << "dns_zonen";
}

void CommandAvailabilityTest::nodeKind_fromKey()
{
    QFETCH(QString, key);
    QFETCH(QString, kind);
    QCOMPARE(CommandAvailability::nodeKind(key), kind);
}

// kind is the node the menu is opened for and selectedKind the one currently selected; they differ
// when another node is right-clicked. The expected lists are in menu order and must not be sorted.
void CommandAvailabilityTest::contextMenu_entriesPerKindAndFocus_data()
{
    using Focus = ContextMenus::Focus;
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Focus>("focus");
    QTest::addColumn<QString>("selectedKind");
    QTest::addColumn<QStringList>("tools");
    const QString s = "tbSeparator";
    // The closing entries shared by the non-root menus. "kunden" is written out in full because
    // its btNewCustomer sits within its own group, so only the refresh entry follows at the end.
    const QStringList end { s, "btNewCustomer", s, "btRefreshDB" };
    QTest::newRow("root") << "root" << Focus::Tree << "root" << QStringList {};
    QTest::newRow("kunden") << "kunden" << Focus::Tree << "kunden"
                            << QStringList { "btPrintCustomerReport", "btPreviewCustomerReport",
                                   "btExportCustomerReport", s, "btNewCustomer", "btEditCustomer", "btDeleteCustomer",
                                   s, "btNewServer", s, "btNewPC", s, "btNewRouter", s, "btRefreshDB" };
    QTest::newRow("server") << "server" << Focus::Grid << "server"
                            << QStringList { "btNewServer", "btEditServer", "btDeleteServer", s, "btNewPrinter", s,
                                   "btNewNIC", s, "btNewHD", s, "btNewDNS", s, "btNewDHCP" }
            + end;
    QTest::newRow("unlisted kind") << "grid" << Focus::Tree << "server"
                                   << QStringList { s, "btNewCustomer", s, "btRefreshDB" };
    QTest::newRow("dfü") << "dfü" << Focus::Tree << "dfü"
                         << QStringList { "btNewRas", "btEditRas", "btDeleteRas" } + end;
    // Focus decides which group leads: the card's commands when the tree has it, the IP settings'
    // when the grid does. Both menus hold the same entries.
    QTest::newRow("netzwerk tree") << "netzwerk" << Focus::Tree << "netzwerk"
                                   << QStringList { "btNewNIC", "btEditNIC", "btDeleteNIC", s, "btNewIP", "btEditIP",
                                          "btDeleteIP" }
            + end;
    QTest::newRow("netzwerk grid") << "netzwerk" << Focus::Grid << "netzwerk"
                                   << QStringList { "btNewIP", "btEditIP", "btDeleteIP", s, "btNewNIC", "btEditNIC",
                                          "btDeleteNIC" }
            + end;
    // With the folder itself selected in the tree no particular zone is meant, so edit and delete
    // are left out. They return when the grid has the focus, or when a zone is the selected node
    // while the folder is right-clicked.
    QTest::newRow("dns folder selected, tree")
        << "dns_zonen" << Focus::Tree << "dns_zonen" << QStringList { "btNewZone", s, "btDeleteDNS" } + end;
    QTest::newRow("dns folder, grid") << "dns_zonen" << Focus::Grid << "dns_zonen"
                                      << QStringList { "btNewZone", "btEditZone", "btDeleteZone", s, "btDeleteDNS" }
            + end;
    QTest::newRow("dns folder right-clicked, zone selected")
        << "dns_zonen" << Focus::Tree << "dns_zoneninfo"
        << QStringList { "btNewZone", "btEditZone", "btDeleteZone", s, "btDeleteDNS" } + end;
    QTest::newRow("zone, tree") << "dns_zoneninfo" << Focus::Tree << "dns_zoneninfo"
                                << QStringList { "btNewZoneInfo", s, "btNewZone", "btEditZone", "btDeleteZone" } + end;
    // In the grid the record commands replace the zone's edit and delete, in line with the toolbar
    // after a click in the records. btNewZone stays in both menus.
    QTest::newRow("zone, grid") << "dns_zoneninfo" << Focus::Grid << "dns_zoneninfo"
                                << QStringList { "btNewZoneInfo", "btEditZoneInfo", "btDeleteZoneInfo", s, "btNewZone" }
            + end;
    QTest::newRow("dhcp folder, tree") << "dhcp_bereiche" << Focus::Tree << "dhcp_bereiche"
                                       << QStringList { "btNewScope", s, "btDeleteDHCP" } + end;
    QTest::newRow("scope, other") << "dhcp_bereichsoptionen" << Focus::Other << "dhcp_bereichsoptionen"
                                  << QStringList { "btNewScopeOption", "btEditScopeOption", "btDeleteScopeOption", s,
                                         "btNewScope", "btEditScope", "btDeleteScope" }
            + end;
    // From the tree the scope's edit and delete come first and btNewScope is absent, while any
    // option's edit and delete need a focus outside the tree, as in the row above.
    QTest::newRow("scope, tree") << "dhcp_bereichsoptionen" << Focus::Tree << "dhcp_bereichsoptionen"
                                 << QStringList { "btEditScope", "btDeleteScope", s, "btNewScopeOption" } + end;
}

void CommandAvailabilityTest::contextMenu_entriesPerKindAndFocus()
{
    QFETCH(QString, kind);
    QFETCH(ContextMenus::Focus, focus);
    QFETCH(QString, selectedKind);
    QFETCH(QStringList, tools);
    QCOMPARE(ContextMenus::tools(kind, focus, selectedKind), tools);
}

// Supplies main, which runs the slots of the class. The moc output is included after it because a
// Q_OBJECT class defined in a source file needs its meta-object code compiled in the same unit.
QTEST_MAIN(CommandAvailabilityTest)
#include "CommandAvailabilityTest.moc"
