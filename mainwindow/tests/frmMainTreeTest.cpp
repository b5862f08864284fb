/*
 * Runs the main window's navigation tree against a newly created database for each test and
 * compares the nodes with expected text, one line per node. Each test calls open, which fills the
 * database and creates the window, then LoadTreeView, which shows the customers and queues them;
 * events must run afterwards, usually through waitForQueue, for the customers to be filled.
 * Expected trees are put together from server7Quick, server7Full, emptyMachine and wholeTree, and
 * actual ones come from dump and wholeDump. Tests that need something to happen in the middle of a
 * load listen to rowsInserted on the tree's model and queue a call from there. The database
 * globals, the stored QuickLoad setting and IsExiting are shared between tests, so init and
 * cleanup reset them.
 */
#include "TreeImages.h"
#include "TreeLoadAbandoned.h"
#include "frmMain.h"

#include <ActiveTimer.h>
#include <Bar.h>
#include <BarTool.h>
#include <Globals.h>
#include <GridModel.h>
#include <GridView.h>
#include <ProgramInfo.h>
#include <ScriptedPrompts.h>
#include <SettingsStore.h>
#include <StatusText.h>
#include <TestDatabase.h>
#include <TreeView.h>
#include <db/DbError.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <QSqlQuery>
#include <QtTest>

#include <functional>

#include <optional>

using namespace modGeneral;

namespace {

/**
 * Three customers entered out of name order, so the tree must sort them: Alpha (5), Beta (1)
 * without anything, Gamma (3). Alpha's server 7 carries one row of every part; ids repeat across
 * tables on purpose (server 7 and workstation 7, printer 6 with its card 6, network drive 20 and
 * card 20), and rows are entered so that a sort by name would give another order than the one
 * the tree must show.
 */
void fillInventory(Db::Connection c)
{
    // Values go in as placeholders and names in brackets, which a table such as Netzwerk-Laufwerke
    // needs because of its hyphen. For the first DNS row the statement is "insert into [DNS]
    // ([id], [ServerID]) values (?, ?)" with the values 3 and 7.
    const auto add = [&c](const QString &table, const QList<QPair<const char *, QVariant>> &columns) {
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (const auto &column : columns) {
            names.append(QLatin1Char('[') + QString::fromUtf8(column.first) + QLatin1Char(']'));
            marks.append(QStringLiteral("?"));
            values.append(column.second);
        }
        c.execute(QStringLiteral("insert into [") + table + QStringLiteral("] (") + names.join(QStringLiteral(", "))
                + QStringLiteral(") values (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
            values);
    };
    // Entry order is Gamma, Alpha, Beta and id order is Beta, Gamma, Alpha. Only a sort by name
    // gives the expected Alpha, Beta, Gamma.
    add("Kunden", { { "id", 3 }, { "Kunde", "Gamma" } });
    add("Kunden", { { "id", 5 }, { "Kunde", "Alpha" } });
    add("Kunden", { { "id", 1 }, { "Kunde", "Beta" } });

    // The domain becomes part of the node text: "FS01" with "intern" is expected as "FS01.intern".
    // Server 8 has an empty domain and workstation 7 has none set; both must show the bare name
    // without a dot.
    add("Server", { { "id", 7 }, { "KundenID", 5 }, { "Name", "FS01" }, { "Domäne", "intern" } });
    add("Server", { { "id", 8 }, { "KundenID", 5 }, { "Name", "APP" }, { "Domäne", "" } });
    add("Arbeitstation", { { "id", 7 }, { "KundenID", 5 }, { "Name", "WS1" } });
    add("Arbeitstation", { { "id", 9 }, { "KundenID", 3 }, { "Name", "PC9" }, { "Domäne", "büro" } });
    add("Router", { { "id", 4 }, { "KundenID", 5 }, { "Name", "GW" } });
    add("NIC", { { "id", 30 }, { "RouterID", 4 }, { "Name", "eth-r" } });
    add("DHCP", { { "id", 1 }, { "RouterID", 4 } }); // a router's service has no node after loading

    // Entered as 11, 10, 12, while the tree must show 10, 11, 12. By name the order would be Band
    // (12), Daten (11), System (10), so neither entry order nor name order can pass by accident.
    add("Laufwerke",
        { { "id", 11 }, { "ServerID", 7 }, { "Bezeichnung", "Daten" }, { "Typ", "Festplatte" },
            { "Zuordnung", "D:" } });
    add("Laufwerke",
        { { "id", 10 }, { "ServerID", 7 }, { "Bezeichnung", "System" }, { "Typ", "Festplatte" },
            { "Zuordnung", "C:" } });
    // "Streamer" is not among the picture keys, so this drive is expected with the picture
    // "unknown".
    add("Laufwerke",
        { { "id", 12 }, { "ServerID", 7 }, { "Bezeichnung", "Band" }, { "Typ", "Streamer" }, { "Zuordnung", "E:" } });
    // Belongs to a workstation through ArbeitstationID and leaves ServerID unset, so it must
    // appear under PC9 and not under a server.
    add("Laufwerke",
        { { "id", 13 }, { "ArbeitstationID", 9 }, { "Bezeichnung", "CD" }, { "Typ", "CD-Rom" },
            { "Zuordnung", "F:" } });
    add("Netzwerk-Laufwerke", { { "id", 20 }, { "ServerID", 7 }, { "Zuordnung", "X:" } });
    add("Drucker", { { "id", 6 }, { "ServerID", 7 }, { "Name", "Laser" } });
    add("Drucker", { { "id", 2 }, { "ServerID", 7 }, { "Name", "Ink" } });
    // A card that belongs to a printer. It must show up below printer 6 and not among server 7's
    // own cards, 20 and 21.
    add("NIC", { { "id", 6 }, { "DruckerID", 6 }, { "Name", "pnic" } });
    add("NIC", { { "id", 21 }, { "ServerID", 7 }, { "Name", "LAN 2" } });
    add("NIC", { { "id", 20 }, { "ServerID", 7 }, { "Name", "LAN 1" } });
    // Two DNS rows for one server: the expected tree has a DNS node for row 3 only, so row 4 and
    // its zone "second.zone" must leave no trace.
    add("DNS", { { "id", 3 }, { "ServerID", 7 } });
    add("DNS", { { "id", 4 }, { "ServerID", 7 } });
    // Zone 8 comes first although "z.zone" sorts after "a.zone", which shows that zones are not
    // ordered by name.
    add("DNS_Zonen", { { "id", 8 }, { "DNSID", 3 }, { "Name", "z.zone" } });
    add("DNS_Zonen", { { "id", 9 }, { "DNSID", 3 }, { "Name", "a.zone" } });
    add("DNS_Zonen", { { "id", 10 }, { "DNSID", 4 }, { "Name", "second.zone" } });
    add("DHCP", { { "id", 2 }, { "ServerID", 7 } });
    add("DHCP_Bereiche", { { "id", 5 }, { "DHCPID", 2 }, { "Subnet", "192.168.0.0" } });
    add("DHCP_Bereiche", { { "id", 6 }, { "DHCPID", 2 }, { "Subnet", "10.0.0.0" } });
    // Hangs on the router's DHCP row 1, which gets no node, so this range must not appear either.
    add("DHCP_Bereiche", { { "id", 7 }, { "DHCPID", 1 }, { "Subnet", "172.16.0.0" } });
}

/** One line per node below node, indented by depth: key|text|image, and ">selected image" where it differs. */
QStringList dump(const TreeNode *node, int depth = 0)
{
    // The node passed in gets no line of its own; callers that want it add it themselves, as
    // wholeDump does.
    QStringList lines;
    for (int i = 0; i < node->children(); ++i) {
        const TreeNode *child = node->childNode(i);
        QString line = QString(depth * 2, QLatin1Char(' ')) + child->key() + QLatin1Char('|') + child->text()
            + QLatin1Char('|') + child->image();
        // A folder that changes its picture when opened gives "folder>openfolder", while a node
        // with one picture keeps the short form. Expected lines must follow the same rule.
        if (child->selectedImage() != child->image())
            line += QLatin1Char('>') + child->selectedImage();
        // The child's subtree follows directly after its own line, so a parent always stands above
        // its descendants and the order of siblings is part of every comparison.
        lines << line << dump(child, depth + 1);
    }
    return lines;
}

// Moves a block of lines deeper by two spaces per level and keeps the indentation the lines
// already have. "  Bios:RouterID=4|BIOS|bios" moved by 1 starts with four spaces, which lets
// blocks written from level 0 be nested in one another.
QStringList indented(const QStringList &lines, int depth)
{
    QStringList out;
    for (const QString &line : lines)
        out << QString(depth * 2, QLatin1Char(' ')) + line;
    return out;
}

/** The parts of server 7 as the first click on it builds them, one level below the server. */
QStringList server7Quick()
{
    // Ids repeat between tables, so the key prefix and the field name keep nodes apart: printer 6
    // has "Eigenschaften:DruckerID=6" and its card 6 has "Eigenschaften:NICID=6". Address ranges
    // carry no properties folder, whereas zones do.
    return {
        "Laufwerke:ID=10|System|Festplatte",
        "  Eigenschaften:LaufwerksID=10|Eigenschaften|property",
        "Laufwerke:ID=11|Daten|Festplatte",
        "  Eigenschaften:LaufwerksID=11|Eigenschaften|property",
        "Laufwerke:ID=12|Band|unknown",
        "  Eigenschaften:LaufwerksID=12|Eigenschaften|property",
        "Freigaben:ServerID=7|Freigaben|freigabe",
        "Netzwerk-Laufwerke:ID=20|X:|Netzlaufwerk",
        "  Eigenschaften:NetzlaufwerkID=20|Eigenschaften|property",
        "Drucker:ID=2|Ink|printer",
        "  Eigenschaften:DruckerID=2|Eigenschaften|property",
        "Drucker:ID=6|Laser|printer",
        "  Netzwerk:NICID=6|pnic|nic",
        "    Eigenschaften:NICID=6|Eigenschaften|property",
        "  Eigenschaften:DruckerID=6|Eigenschaften|property",
        "Grafikkarten:ServerID=7|Grafikkarten|monitor",
        "Netzwerk:NICID=20|LAN 1|nic",
        "  Eigenschaften:NICID=20|Eigenschaften|property",
        "Netzwerk:NICID=21|LAN 2|nic",
        "  Eigenschaften:NICID=21|Eigenschaften|property",
        "DNS_Zonen:DNSID=3|DNS|dns",
        "  DNS_Zoneninfo:ZonenID=8|z.zone|folder>openfolder",
        "    Eigenschaften:ZonenID=8|Eigenschaften|property",
        "  DNS_Zoneninfo:ZonenID=9|a.zone|folder>openfolder",
        "    Eigenschaften:ZonenID=9|Eigenschaften|property",
        "  Eigenschaften:DNSID=3|Eigenschaften|property",
        "DHCP_Bereiche:DHCPID=2|DHCP|dhcp",
        "  DHCP_Bereichsoptionen:BereichID=5|192.168.0.0|iprange",
        "  DHCP_Bereichsoptionen:BereichID=6|10.0.0.0|iprange",
        "  Eigenschaften:DHCPID=2|Eigenschaften|property",
        "Dienste:ServerID=7|Dienste|services",
        "Globale_Gruppen:ServerID=7|Globale Gruppen|usergroup",
        "Lokale_Gruppen:ServerID=7|Lokale Gruppen|pcuser",
        "Benutzer:ServerID=7|Benutzer|user",
        "DFÜ:ServerID=7|DFÜ|dfü",
        "Software:ServerID=7|Software|software",
        "Systemkomponente:ServerID=7|Systemkomponente|system",
        "Bios:ServerID=7|BIOS|bios",
        "Routing:ServerID=7|Routing|routing",
        "Umgebungsvariablen:ServerID=7|Umgebungsvariablen|environ",
        "Eigenschaften:ServerID=7|Eigenschaften|property",
    };
}

/** Server 7 as the full load builds it: no shares or group folders, users as "pcuser", software before dial-up. */
QStringList server7Full()
{
    // Derived from the quick list so that parts common to both modes are written down once. A
    // change to server7Quick therefore changes the full expectation as well.
    QStringList lines = server7Quick();
    lines.removeAll("Freigaben:ServerID=7|Freigaben|freigabe");
    lines.removeAll("Globale_Gruppen:ServerID=7|Globale Gruppen|usergroup");
    lines.removeAll("Lokale_Gruppen:ServerID=7|Lokale Gruppen|pcuser");
    // The searched text must match a line of server7Quick exactly. For a missing line indexOf
    // returns -1, which neither replace nor move accepts.
    lines.replace(lines.indexOf("Benutzer:ServerID=7|Benutzer|user"), "Benutzer:ServerID=7|Benutzer|pcuser");
    // Dial-up stands directly before software in the quick list. Moving software to the index of
    // dial-up pushes dial-up down by one, which gives software first and dial-up second.
    lines.move(lines.indexOf("Software:ServerID=7|Software|software"), lines.indexOf("DFÜ:ServerID=7|DFÜ|dfü"));
    return lines;
}

/** The folders of a machine without parts, for a quick (first click) or full load. */
QStringList emptyMachine(const QString &mk, const QString &id, bool server, bool full)
{
    // The shared tail of the keys, for example "ServerID=8", so the shares folder becomes
    // "Freigaben:ServerID=8".
    const QString end = mk + QLatin1Char('=') + id;
    QStringList lines;
    if (!full)
        lines << "Freigaben:" + end + "|Freigaben|freigabe";
    lines << "Grafikkarten:" + end + "|Grafikkarten|monitor"
          << "Dienste:" + end + "|Dienste|services";
    // Global groups are expected on servers only, while local groups appear on workstations too;
    // the full load builds neither.
    if (!full && server)
        lines << "Globale_Gruppen:" + end + "|Globale Gruppen|usergroup";
    if (!full)
        lines << "Lokale_Gruppen:" + end + "|Lokale Gruppen|pcuser";
    lines << "Benutzer:" + end + "|Benutzer|" + (full ? "pcuser" : "user");
    const QString dialUp = "DFÜ:" + end + "|DFÜ|dfü";
    const QString software = "Software:" + end + "|Software|software";
    // Only a fully loaded server puts software first. Workstations keep dial-up before software in
    // both modes, so server and mode must both be checked here.
    if (full && server)
        lines << software << dialUp;
    else
        lines << dialUp << software;
    lines << "Systemkomponente:" + end + "|Systemkomponente|system"
          << "Bios:" + end + "|BIOS|bios"
          << "Routing:" + end + "|Routing|routing"
          << "Umgebungsvariablen:" + end + "|Umgebungsvariablen|environ"
          << "Eigenschaften:" + end + "|Eigenschaften|property";
    return lines;
}

/** The whole tree under the root once every customer is filled; with full, every machine has its parts. */
QStringList wholeTree(bool full)
{
    // In quick mode a machine stays a single line because its parts are read on the first click.
    // In full mode the parts follow one level deeper.
    const auto machine = [full](const QString &line, const QStringList &parts) {
        QStringList lines { line };
        if (full)
            lines << indented(parts, 1);
        return lines;
    };
    // PC9 is the only workstation with a part of its own. The drive comes before the fixed
    // folders, and wholeTree uses this list in full mode only.
    QStringList pc9Parts { "Laufwerke:ID=13|CD|CD-Rom", "  Eigenschaften:LaufwerksID=13|Eigenschaften|property" };
    pc9Parts << emptyMachine("ArbeitstationID", "9", false, true);

    // Lines start at level 0 and are shifted when they are put under the root. APP stands before
    // FS01 although it has the higher id, because servers are sorted by their names. The router's
    // children are listed outside machine, since they are expected in quick mode as well.
    QStringList alpha { "Kunden:ID=5|Alpha|user" };
    alpha << indented(machine("Server:ID=8|APP|server", emptyMachine("ServerID", "8", true, true)), 1)
          << indented(machine("Server:ID=7|FS01.intern|server", server7Full()), 1)
          << indented(machine("Arbeitstation:ID=7|WS1|computer", emptyMachine("ArbeitstationID", "7", false, true)), 1)
          << indented({ "Router:ID=4|GW|router", "  Bios:RouterID=4|BIOS|bios", "  Routing:RouterID=4|Routing|routing",
                          "  Netzwerk:NICID=30|eth-r|nic", "    Eigenschaften:NICID=30|Eigenschaften|property",
                          "  DFÜ:RouterID=4|DFÜ|dfü", "  Eigenschaften:RouterID=4|Eigenschaften|property",
                          "Eigenschaften:KundenID=5|Eigenschaften|property" },
                 1);
    // The customer lines go to depth 1 and their contents to depth 2. Beta has no machines and
    // still gets its properties folder, which every filled customer ends with.
    QStringList lines { "root|Netzwerke|router" };
    lines << indented(alpha, 1)
          << indented({ "Kunden:ID=1|Beta|user", "  Eigenschaften:KundenID=1|Eigenschaften|property" }, 1)
          << indented({ "Kunden:ID=3|Gamma|user" }, 1)
          << indented(machine("Arbeitstation:ID=9|PC9.büro|computer", pc9Parts), 2)
          << indented({ "Eigenschaften:KundenID=3|Eigenschaften|property" }, 2);
    return lines;
}

/** The keys of the nodes one insertion put into the tree, with the subtrees they brought along. */
QStringList insertedKeys(const TreeView *tree, const QModelIndex &parent, int first, int last)
{
    // rowsInserted reports only the topmost new rows. A node inserted together with children gives
    // one signal, so the subtree has to be walked to find a key deeper down.
    QStringList keys;
    // A std::function, because the lambda calls itself and needs a name it can capture.
    const std::function<void(const TreeNode *)> collect = [&](const TreeNode *node) {
        keys << node->key();
        for (int i = 0; i < node->children(); ++i)
            collect(node->childNode(i));
    };
    // For a top-level insertion the parent index is invalid and no item is found. The loop then
    // does not run and the result is empty, so the insertion of the root itself is never reported.
    const auto *parentNode = static_cast<const TreeNode *>(tree->itemFromIndex(parent));
    // Both first and last belong to the inserted rows, hence the comparison with <=.
    for (int row = first; parentNode && row <= last; ++row)
        collect(parentNode->childNode(row));
    return keys;
}

// Dumps the tree with its top-level nodes, in the form wholeTree returns. A top-level line names
// only the normal picture, without the ">selected image" part that dump adds for deeper nodes.
QStringList wholeDump(const TreeView *tree)
{
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const auto *top = static_cast<const TreeNode *>(tree->topLevelItem(i));
        lines << top->key() + QLatin1Char('|') + top->text() + QLatin1Char('|') + top->image();
        lines << indented(dump(top), 1);
    }
    return lines;
}

// Stores the QuickLoad setting, or deletes it for std::nullopt. The two must stay distinct: a
// missing setting means quick mode, while a stored empty string means full mode.
void setQuickLoad(const std::optional<QString> &value)
{
    const QString app = QString::fromUtf8(ProgramInfo::title);
    if (value)
        SettingsStore::save(app, QStringLiteral("Main"), QStringLiteral("QuickLoad"), *value);
    else
        SettingsStore::remove(app, QStringLiteral("Main"), QStringLiteral("QuickLoad"));
}

} // namespace

/** The navigation tree: rebuild, customer queue, loaders in both modes, refused nodes and re-entrant clicks. */
class frmMainTreeTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the window, so that if both are destroyed with the test object the window
    // goes first, the same order cleanup uses.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<frmMain> m_window;
    // Counts calls of the exit handler set in init. Most tests expect 0; a refused node must raise
    // it to 1.
    int m_exits = 0;

    /** A window over a fresh database (filled with the inventory unless empty). */
    bool open(const QString &engine, bool empty = false)
    {
        // Returns false after printing the reason when the database cannot be used, so callers
        // wrap the call in QVERIFY and stop before touching a missing window.
        m_db = std::make_unique<TestDatabase>(engine);
        if (!m_db->isReady()) {
            qWarning("%s", qPrintable(m_db->errorText()));
            return false;
        }
        if (!empty)
            fillInventory(m_db->connection());
        // The window receives no connection as an argument, so the globals are set before it is
        // created. The command sorts by customer name, which gives Alpha, Beta, Gamma.
        DbConnection = m_db->connection();
        DbCommand = Db::Command(DbConnection, QStringLiteral("Select * from Kunden ORDER BY Kunde"));
        m_window = std::make_unique<frmMain>();
        return true;
    }

    /** Waits until the last customer (Gamma) is filled. */
    bool waitForQueue()
    {
        // Waiting this way also runs the event loop, without which the queued customers would not
        // be filled.
        return QTest::qWaitFor(
            [this] {
                // An empty queue alone is not enough, as it is also empty before anything was
                // loaded. Gamma is the last customer and its properties folder the last node of
                // its fill. The check depends on the inventory: over an empty database it would
                // run into the ten seconds and return false.
                return m_window->PendingCustomerKeys.isEmpty() && m_window->FindNode("Eigenschaften:KundenID=3");
            },
            10000);
    }

    // Reads the pointer from the current window on each call, so it may be used only between open
    // and cleanup.
    TreeView *tree() const { return m_window->tvMain; }

private slots:
    void init()
    {
        // Runs before each data row as well as before each plain test, so no row inherits state
        // from the one before.
        IsExiting = false;
        m_exits = 0;
        // With this handler an exit request is counted and the test can go on to check the count.
        frmMain::setExitHandler([this] { ++m_exits; });
        // Starts from a missing setting, which means quick mode. Tests of the full mode store
        // their value after open and before LoadTreeView.
        setQuickLoad(std::nullopt);
    }

    void cleanup()
    {
        // Goes from the users to what they use: first the window, then the recordset, the command
        // and the connection, and last the database. Another order would leave objects that still
        // refer to a database already gone.
        m_window.reset();
        if (GridRecordset.isOpen())
            GridRecordset.close();
        DbCommand = Db::Command();
        DbConnection = Db::Connection();
        m_db.reset();
        // The handler captures this test object, so it is taken out again and not left behind in
        // frmMain.
        frmMain::setExitHandler(nullptr);
        // One row of the refused-node test sets this flag to true.
        IsExiting = false;
    }

    void rebuild_customersAtOnceThenFilledInOrder_data()
    {
        // Qt Test calls the function with the _data suffix first and then runs the test once per
        // row, here once for each available engine.
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void rebuild_customersAtOnceThenFilledInOrder()
    {
        QFETCH(QString, engine);
        QVERIFY(open(engine));
        // Events nest (a customer's load lets the next event run), so they are recorded as they arrive,
        // ahead of the window's own handler.
        QStringList filled;
        ActiveTimer *timer = m_window->tmrLayout;
        // Receivers are called in the order they were connected, so the window's handler is taken
        // off and put back behind the recorder. The check matters: if nothing had been
        // disconnected, the handler would be connected twice and run twice per event.
        QVERIFY(disconnect(timer, &ActiveTimer::OnEvent, m_window.get(), &frmMain::tmrLayout_OnEvent));
        connect(timer, &ActiveTimer::OnEvent, this, [&filled](const QString &name) { filled << name; });
        connect(timer, &ActiveTimer::OnEvent, m_window.get(), &frmMain::tmrLayout_OnEvent);
        // A customer's properties folder is the last node of its fill: each fill ends before the next begins,
        // instead of the next customers' fills running nested inside it.
        QStringList finished;
        connect(tree()->model(), &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex &parent, int first, int last) {
                // Maps the folder back to its customer: "Eigenschaften:KundenID=5" is noted as
                // "Kunden:ID=5", the same form that filled uses, so the two lists can be compared.
                for (const QString &key : insertedKeys(tree(), parent, first, last)) {
                    if (key.startsWith(QLatin1String("Eigenschaften:KundenID=")))
                        finished << tree()->node(key)->parentNode()->key();
                }
            });
        m_window->LoadTreeView();

        // No events have run since LoadTreeView, so the customers are there without children.
        QCOMPARE(wholeDump(tree()),
            QStringList({ "root|Netzwerke|router", "  Kunden:ID=5|Alpha|user", "  Kunden:ID=1|Beta|user",
                "  Kunden:ID=3|Gamma|user" }));
        QVERIFY(tree()->node("root")->expanded());
        QCOMPARE(m_window->PendingCustomerKeys, QStringList({ "Kunden:ID=5", "Kunden:ID=1", "Kunden:ID=3" }));
        // The fill still to come does not count as an open status entry, otherwise the depth would
        // stay raised until the last customer.
        QCOMPARE(statusDepth(), 0);

        QVERIFY(waitForQueue());
        QCOMPARE(filled, QStringList({ "Kunden:ID=5", "Kunden:ID=1", "Kunden:ID=3" }));
        // This is where nesting would show. If each fill started inside the one before, the events
        // would still arrive as 5, 1, 3, but the properties folders would appear as 3, 1, 5.
        QCOMPARE(finished, filled);
        QCOMPARE(wholeDump(tree()), wholeTree(false));
        QCOMPARE(m_exits, 0);
    }

    void rebuild_statusSaysTheDatabaseIsReadUntilTheLastCustomer_data()
    {
        TestDatabase::addEngineColumn();
        QTest::addColumn<bool>("full");
        // Each engine is tested in both modes, since the text has to last through the short quick
        // fill as well as the longer full one.
        for (const QString &engine : TestDatabase::engines()) {
            QTest::addRow("%s quick", qPrintable(engine)) << engine << false;
            QTest::addRow("%s full", qPrintable(engine)) << engine << true;
        }
    }
    void rebuild_statusSaysTheDatabaseIsReadUntilTheLastCustomer()
    {
        QFETCH(QString, engine);
        QFETCH(bool, full);
        QVERIFY(open(engine));
        setQuickLoad(full ? QStringLiteral("0") : QStringLiteral("1"));
        // The label is looked up by its object name. The check stops the test before a null
        // pointer is used below.
        auto *status = m_window->findChild<QLabel *>(QStringLiteral("btStatus"));
        QVERIFY(status);
        m_window->LoadTreeView();
        QVERIFY(!m_window->PendingCustomerKeys.isEmpty());
        // The text below is shown although no status entry is open, so it belongs to the queue and
        // not to a SetStatus call that somebody would have to end.
        QCOMPARE(statusDepth(), 0);
        QCOMPARE(status->text(), QStringLiteral(" Datenbank einlesen ..."));
        // What the user starts meanwhile shows its own text, and the fill's comes back after it.
        SetStatus(QStringLiteral("Kundendaten löschen"));
        QCOMPARE(status->text(), QStringLiteral(" Kundendaten löschen ..."));
        // An empty text ends the entry opened above. The label must then fall back to the fill's
        // text and not to "Bereit", because customers are still waiting.
        SetStatus(QString());
        QCOMPARE(status->text(), QStringLiteral(" Datenbank einlesen ..."));
        QVERIFY(waitForQueue());
        QCOMPARE(status->text(), QStringLiteral(" Bereit ..."));
    }

    void rebuild_emptyCustomerTableLeavesTheRootAlone_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void rebuild_emptyCustomerTableLeavesTheRootAlone()
    {
        QFETCH(QString, engine);
        QVERIFY(open(engine, /*empty=*/true));
        // Remembered before the load: with no customers there is no last fill that could take the
        // reading text away again, so the caption must not change at all.
        const QString shown = currentStatusCaption();
        m_window->LoadTreeView();
        QCOMPARE(wholeDump(tree()), QStringList({ "root|Netzwerke|router" }));
        QVERIFY(tree()->node("root")->expanded());
        QVERIFY(m_window->PendingCustomerKeys.isEmpty());
        QCOMPARE(currentStatusCaption(), shown);
    }

    void loaders_quickAndFullModeBuildTheListedTree_data()
    {
        TestDatabase::addEngineColumn();
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("quickLoad");
        QTest::addColumn<bool>("full");
        for (const QString &engine : TestDatabase::engines()) {
            // The last argument is the mode expected for the stored value. For the row "missing"
            // the value is ignored, because stored is false.
            const auto row = [&engine](const char *name, bool stored, const char *value, bool full) {
                QTest::addRow("%s %s", qPrintable(engine), name)
                    << engine << stored << QString::fromUtf8(value) << full;
            };
            // The rows spell out the rule: a missing setting means quick mode, and a stored one
            // counts by its leading number. "7abc" counts as 7 and is quick like "1" and "2",
            // while "0", "" and "ja" give no number other than zero and mean full mode.
            row("missing", false, "", false);
            row("1", true, "1", false);
            row("2", true, "2", false);
            row("leading number", true, "7abc", false);
            row("0", true, "0", true);
            row("empty", true, "", true);
            row("no number", true, "ja", true);
        }
    }
    void loaders_quickAndFullModeBuildTheListedTree()
    {
        QFETCH(QString, engine);
        QFETCH(bool, stored);
        QFETCH(QString, quickLoad);
        QFETCH(bool, full);
        QVERIFY(open(engine));
        // Set after open and before LoadTreeView, so the whole fill runs with the value of the
        // row.
        setQuickLoad(stored ? std::optional<QString>(quickLoad) : std::nullopt);
        m_window->LoadTreeView();
        QVERIFY(waitForQueue());
        QCOMPARE(wholeDump(tree()), wholeTree(full));
        QCOMPARE(m_exits, 0);
    }

    void loaders_firstClickBuildsTheMachineOnce_data()
    {
        TestDatabase::addEngineColumn();
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("parts");
        for (const QString &engine : TestDatabase::engines()) {
            // The table names differ in letter case on purpose ("server", "SERVER",
            // "arbeitstation"), and are passed to LoadComponentNodes as they stand.
            QTest::addRow("%s server", qPrintable(engine)) << engine << "server"
                                                           << "7" << server7Quick();
            QTest::addRow("%s empty server", qPrintable(engine)) << engine << "SERVER"
                                                                 << "8" << emptyMachine("ServerID", "8", true, false);
            QTest::addRow("%s workstation", qPrintable(engine))
                << engine << "arbeitstation"
                << "7" << emptyMachine("ArbeitstationID", "7", false, false);
        }
    }
    void loaders_firstClickBuildsTheMachineOnce()
    {
        QFETCH(QString, engine);
        QFETCH(QString, table);
        QFETCH(QString, id);
        QFETCH(QStringList, parts);
        QVERIFY(open(engine));
        m_window->LoadTreeView();
        QVERIFY(waitForQueue());
        // Brings the table name into the form the keys use: "SERVER" with id 8 becomes
        // "Server:ID=8".
        const QString key = table.left(1).toUpper() + table.mid(1).toLower() + ":ID=" + id;
        // The default quick mode leaves the machine bare, so whatever is found below it later
        // comes from the click.
        QCOMPARE(tree()->node(key)->children(), 0);

        m_window->tvMain_NodeClick(tree()->node(key));
        QCOMPARE(dump(tree()->node(key)), parts);
        // A second click adds nothing, nor does building the machine again.
        m_window->tvMain_NodeClick(tree()->node(key));
        // The return value says whether parts were built. For a machine that already has them it
        // must be false, and the dump must stay the same.
        QVERIFY(!m_window->LoadComponentNodes(table, id));
        QCOMPARE(dump(tree()->node(key)), parts);
        QCOMPARE(m_exits, 0);
    }

    void loaders_expandArrowBeforeFirstClickOpensTheMachine_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void loaders_expandArrowBeforeFirstClickOpensTheMachine()
    {
        QFETCH(QString, engine);
        QVERIFY(open(engine));
        m_window->LoadTreeView();
        QVERIFY(waitForQueue());
        TreeNode *server = tree()->node("Server:ID=7");
        QCOMPARE(server->children(), 0);
        // The node has no children yet, and without this policy Qt would draw no arrow to open it
        // by.
        QCOMPARE(server->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        TreeNode *selected = tree()->selectedNode();

        // Opening it by its arrow reads the parts as a first click does, and shows them.
        server->setExpanded(true);
        // Looked up again by its key, because loading the parts lets events run before setExpanded
        // returns.
        server = tree()->node("Server:ID=7");
        QCOMPARE(dump(server), server7Quick());
        QVERIFY(server->isExpanded());
        // Opening by the arrow must not move the selection, unlike a click.
        QCOMPARE(tree()->selectedNode(), selected);
        // Closed and opened again, nothing is read twice.
        server->setExpanded(false);
        server->setExpanded(true);
        QCOMPARE(dump(server), server7Quick());
        QCOMPARE(m_exits, 0);
    }

    void loaders_firstClickPaintsTheWindowOnce_data()
    {
        TestDatabase::addEngineColumn();
        QTest::addColumn<bool>("paused");
        for (const QString &engine : TestDatabase::engines()) {
            QTest::addRow("%s back to back", qPrintable(engine)) << engine << false;
            QTest::addRow("%s after an idle pause", qPrintable(engine)) << engine << true;
        }
    }
    void loaders_firstClickPaintsTheWindowOnce()
    {
        QFETCH(QString, engine);
        QFETCH(bool, paused);
        QVERIFY(open(engine));
        // Paint events arrive only for a window that is really on the screen, so the test waits
        // until it is exposed.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->LoadTreeView();
        QVERIFY(waitForQueue());
        // Server 7 must be visible before the click. Otherwise its new parts would cause no
        // painting and a count of 0 would prove nothing.
        tree()->node("Kunden:ID=5")->setExpanded(true);
        // The fill before may still hold back a repaint. The test waits for it and then handles
        // the remaining events, so that a late paint is not counted as part of the click.
        QTRY_VERIFY(!tree()->paintThrottled());
        QCoreApplication::processEvents();
        struct PaintCount : QObject
        {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                // Counts paint events only and returns false, so that each event still reaches the
                // viewport and the tree is really drawn.
                paints += event->type() == QEvent::Paint ? 1 : 0;
                return false;
            }
        } count;
        // Item views draw on their viewport, so the filter has to sit there and not on the tree
        // itself.
        tree()->viewport()->installEventFilter(&count);
        // A user looks at the window before clicking; meanwhile it sits idle, longer than a slice of work.
        if (paused)
            QTest::qWait(100);
        // Set back after the pause, since paints during the wait do not belong to the click.
        count.paints = 0;

        // Its parts are read while events run, and nothing is painted then: the tree shows them, expanded,
        // once the click is done.
        tree()->setCurrentItem(tree()->node("Server:ID=7"));
        // setCurrentItem returns only when the parts have been read, so a count above 0 here would
        // mean that a half-built tree was drawn. The painting itself may come later, which is why
        // the next check waits for it.
        QCOMPARE(count.paints, 0);
        QTRY_VERIFY(count.paints >= 1);
        QCOMPARE(dump(tree()->node("Server:ID=7")), server7Quick());
        QVERIFY(tree()->node("Server:ID=7")->isExpanded());
        QCOMPARE(m_exits, 0);
    }

    void loaders_goneMachineAddsNothing_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void loaders_goneMachineAddsNothing()
    {
        QFETCH(QString, engine);
        QVERIFY(open(engine));
        m_window->LoadTreeView();
        QVERIFY(waitForQueue());
        // The count covers the whole tree, so a node added under any parent would be noticed.
        const int nodes = tree()->nodeCount();
        // No server has the id 99, as if the row had been deleted after the tree was built. The
        // loader must report that it built nothing and must not end the program.
        QVERIFY(!m_window->LoadComponentNodes("server", "99"));
        QCOMPARE(tree()->nodeCount(), nodes);
    }

    void reentry_clickDuringLoadBuildsNothingTwice_data()
    {
        TestDatabase::addEngineColumn();
        QTest::addColumn<bool>("full");
        for (const QString &engine : TestDatabase::engines()) {
            QTest::addRow("%s quick, clicked twice", qPrintable(engine)) << engine << false;
            QTest::addRow("%s full, clicked while its parts load", qPrintable(engine)) << engine << true;
        }
    }
    void reentry_clickDuringLoadBuildsNothingTwice()
    {
        QFETCH(QString, engine);
        QFETCH(bool, full);
        QVERIFY(open(engine));
        setQuickLoad(full ? QStringLiteral("0") : QStringLiteral("1"));
        QList<bool> nestedResults;
        // The result is appended after the call returns. When the second click runs inside the
        // first, its refusal is therefore recorded first.
        const auto clickServer7
            = [this, &nestedResults] { nestedResults << m_window->LoadComponentNodes("server", "7"); };
        // The click arrives at the first moment the window lets events run after the server's node appeared.
        bool armed = true;
        connect(tree()->model(), &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex &parent, int first, int last) {
                // The flag lets the clicks be queued once only, although rowsInserted fires for
                // many later nodes too.
                if (armed && insertedKeys(tree(), parent, first, last).contains(QLatin1String("Server:ID=7"))) {
                    armed = false;
                    // Queued, because a direct call would run inside the insertion itself. This
                    // way it runs when the loader next lets events through.
                    QMetaObject::invokeMethod(this, clickServer7, Qt::QueuedConnection);
                    QMetaObject::invokeMethod(this, clickServer7, Qt::QueuedConnection);
                }
            });
        m_window->LoadTreeView();
        QVERIFY(waitForQueue());
        if (!full) {
            // Quick mode: the first click builds; the second, arriving meanwhile, is refused.
            QCOMPARE(nestedResults.size(), 2);
            // Only the number of successes is checked: with a nested second click the list reads
            // false, true, and with one after the other it reads true, false.
            QCOMPARE(nestedResults.count(true), 1);
            QCOMPARE(dump(tree()->node("Server:ID=7")), server7Quick());
        } else {
            // In full mode the fill is already building this server's parts when the clicks
            // arrive, so both must be refused.
            QCOMPARE(nestedResults, QList<bool>({ false, false }));
            QCOMPARE(dump(tree()->node("Server:ID=7")), server7Full());
        }
        QCOMPARE(m_exits, 0);
    }

    void reentry_nodeChosenDuringPartsLoadKeepsTheGrid_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void reentry_nodeChosenDuringPartsLoadKeepsTheGrid()
    {
        QFETCH(QString, engine);
        QVERIFY(open(engine));
        m_window->LoadTreeView();
        QVERIFY(waitForQueue());
        // While server 7's parts are being read, the user moves on to the customer Gamma.
        bool armed = true;
        connect(tree()->model(), &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex &parent, int first, int last) {
                // Drive 10 is the first of server 7's parts, so the change of selection falls at
                // the beginning of the load with most parts still to come.
                if (armed && insertedKeys(tree(), parent, first, last).contains(QLatin1String("Laufwerke:ID=10"))) {
                    armed = false;
                    QMetaObject::invokeMethod(
                        this, [this] { tree()->setCurrentItem(tree()->node("Kunden:ID=3")); }, Qt::QueuedConnection);
                }
            });
        // Returns once the server's parts are read; the queued move to Gamma runs inside this
        // call.
        tree()->setCurrentItem(tree()->node("Server:ID=7"));

        // Makes sure that the move really happened during the load. If drive 10 had never been
        // inserted, the checks below would test nothing.
        QVERIFY(!armed);
        QCOMPARE(dump(tree()->node("Server:ID=7")), server7Quick());
        QCOMPARE(tree()->selectedNode()->key(), QStringLiteral("Kunden:ID=3"));
        // The server's click finishes after Gamma's, but it must not put its own rows into the
        // grid, because the server is no longer the selected node.
        QCOMPARE(GridRecordset.source(), QStringLiteral("Select * from [kunden] where [ID] = 3"));
        QCOMPARE(m_window->gridView->model()->rowCount(), 1);
        QCOMPARE(m_window->gridView->value(QStringLiteral("Kunde")).toString(), QStringLiteral("Gamma"));
        QCOMPARE(m_exits, 0);
    }

    void reentry_rebuildDuringALoadStartsOver_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void reentry_rebuildDuringALoadStartsOver()
    {
        QFETCH(QString, engine);
        QVERIFY(open(engine));
        // Full mode is needed here: in quick mode the fill would not read server 7's drives and
        // the trigger below would never fire.
        setQuickLoad(QStringLiteral("0"));
        bool armed = true;
        // The user refreshes while Alpha's server 7 is still being filled.
        connect(tree()->model(), &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex &parent, int first, int last) {
                if (armed && insertedKeys(tree(), parent, first, last).contains(QLatin1String("Laufwerke:ID=10"))) {
                    armed = false;
                    // The rebuild removes the nodes the running load is working on, so that load
                    // has to give up without ending the program, which the check of m_exits
                    // confirms.
                    QMetaObject::invokeMethod(m_window.get(), &frmMain::LoadTreeView, Qt::QueuedConnection);
                }
            });
        m_window->LoadTreeView();
        QTRY_VERIFY_WITH_TIMEOUT(!armed, 10000);
        QVERIFY(waitForQueue());
        // Leftovers of the abandoned load would show up here as doubled or misplaced lines.
        QCOMPARE(wholeDump(tree()), wholeTree(true));
        QCOMPARE(m_exits, 0);
    }

    void queue_staleOrOutOfTurnEventsFillNothing_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void queue_staleOrOutOfTurnEventsFillNothing()
    {
        QFETCH(QString, engine);
        QVERIFY(open(engine));
        m_window->LoadTreeView();
        // A customer that is queued but not first, and one that is not queued at all.
        m_window->tmrLayout_OnEvent("Kunden:ID=3", 1);
        // The handler is called directly with keys the timer would not deliver at this point. Only
        // the first key in the queue, "Kunden:ID=5", may be filled now.
        m_window->tmrLayout_OnEvent("Kunden:ID=42", 2);
        QCOMPARE(tree()->node("Kunden:ID=3")->children(), 0);
        // Neither event may take a key out of the queue, or that customer would stay empty for
        // good.
        QCOMPARE(m_window->PendingCustomerKeys.size(), 3);

        // Rebuilding while customers are queued empties the queue before refilling it.
        m_window->LoadTreeView();
        // If the old keys were kept, the list would hold six entries and each customer would be
        // named twice.
        QCOMPARE(m_window->PendingCustomerKeys, QStringList({ "Kunden:ID=5", "Kunden:ID=1", "Kunden:ID=3" }));
        QVERIFY(waitForQueue());
        // Late events of either run change nothing.
        for (const char *key : { "Kunden:ID=5", "Kunden:ID=1", "Kunden:ID=3" })
            m_window->tmrLayout_OnEvent(key, 3);
        // After the queue has run empty, a repeated event would give a customer a second set of
        // nodes if it were not ignored.
        QCOMPARE(wholeDump(tree()), wholeTree(false));
        QCOMPARE(m_exits, 0);
    }

    void queue_lostServerEndsTheFillWithOneMessage()
    {
        // The test cuts off its own database with PostgreSQL commands, so it is skipped where that
        // engine is not available.
        if (!TestDatabase::engines().contains(QStringLiteral("postgres")))
            QSKIP("needs the PostgreSQL test server");
        QVERIFY(open(QStringLiteral("postgres")));
        ScriptedPrompts prompts;
        // A separate connection that is not bound to the test database. It has to outlive the cut,
        // because it is also used to let connections in again.
        Db::Connection admin;
        admin.openMaster(m_db->server(), m_db->user(), m_db->password());
        QSqlQuery raw(admin.sqlDatabase());
        // Quoted as an identifier, so that PostgreSQL takes the name exactly as it is written. The
        // query on pg_stat_activity below needs it as a plain string instead.
        const QString database = QLatin1Char('"') + m_db->databaseName() + QLatin1Char('"');
        m_window->LoadTreeView();
        QCOMPARE(m_window->PendingCustomerKeys.size(), 3);

        // The server goes away before the customers are filled, and stays away.
        QVERIFY(raw.exec(QStringLiteral("ALTER DATABASE ") + database + QStringLiteral(" ALLOW_CONNECTIONS false")));
        // Existing sessions are ended only after new ones are forbidden. In the other order the
        // program could reconnect between the two statements and the server would not stay away.
        QVERIFY(raw.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '")
            + m_db->databaseName() + QLatin1Char('\'')));
        // Both conditions are needed: the queue must be given up and the message must have been
        // shown.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->PendingCustomerKeys.isEmpty() && !prompts.prompts().isEmpty(), 20000);
        // Three customers were waiting, so a message for each failed fill would give three
        // prompts.
        QCOMPARE(prompts.prompts().size(), 1);
        QVERIFY2(prompts.prompts().first().text.contains(
                     QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen")),
            qPrintable(prompts.prompts().first().text));
        QCOMPARE(prompts.prompts().first().icon, UiPrompts::Icon::Critical);

        // Back again: the next action reconnects by itself.
        QVERIFY(raw.exec(QStringLiteral("ALTER DATABASE ") + database + QStringLiteral(" ALLOW_CONNECTIONS true")));
        m_window->ReloadTree();
        QVERIFY(waitForQueue());
        QCOMPARE(wholeDump(tree()), wholeTree(false));
        // Still the one message from before: reconnecting must neither report anything nor ask.
        QCOMPARE(prompts.prompts().size(), 1);
    }

    void grid_lostServerIsReadAgainBeforeTheNextCommand()
    {
        if (!TestDatabase::engines().contains(QStringLiteral("postgres")))
            QSKIP("needs the PostgreSQL test server");
        QVERIFY(open(QStringLiteral("postgres")));
        ScriptedPrompts prompts;
        m_window->LoadTreeView();
        QVERIFY(waitForQueue());
        TreeNode *root = tree()->node(QStringLiteral("root"));
        // With the root selected, its click fills the grid with the customers, which the delete
        // command at the end works on.
        tree()->setSelectedNode(root);
        m_window->tvMain_NodeClick(root);
        m_window->gridView->setCurrentRow(1); // Beta, between Alpha and Gamma

        // The server goes away while the grid is read again: the grid loses its rows.
        Db::Connection admin;
        admin.openMaster(m_db->server(), m_db->user(), m_db->password());
        QSqlQuery raw(admin.sqlDatabase());
        const QString database = QLatin1Char('"') + m_db->databaseName() + QLatin1Char('"');
        QVERIFY(raw.exec(QStringLiteral("ALTER DATABASE ") + database + QStringLiteral(" ALLOW_CONNECTIONS false")));
        QVERIFY(raw.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '")
            + m_db->databaseName() + QLatin1Char('\'')));
        // Called directly, the click handler lets the database error through to the test. The
        // recordset must be closed afterwards, so that later code can tell the rows are gone.
        QVERIFY_THROWS_EXCEPTION(Db::DbError, m_window->tvMain_NodeClick(root));
        QVERIFY(!GridRecordset.isOpen());

        // Back again: the next command works on the rows read anew, on the customer the user had chosen, and on
        // that customer alone.
        QVERIFY(raw.exec(QStringLiteral("ALTER DATABASE ") + database + QStringLiteral(" ALLOW_CONNECTIONS true")));
        // The answer has to be prepared before the command, because the question is asked while
        // the tool click is running.
        prompts.answerMessage(UiPrompts::Result::Yes);
        m_window->abMain_ToolClick(m_window->abMain->tool(QStringLiteral("btDeleteCustomer")));
        QCOMPARE(prompts.prompts().size(), 1);
        // The question names the customer of row 1, which the user had chosen before the grid lost
        // its rows. Falling back to the first row would ask about Alpha.
        QCOMPARE(prompts.prompts().first().text,
            QStringLiteral("Kunde 'Beta' mit sämtlichen Daten aus der Datenbank löschen?"));
        // Reads the table itself and not the grid, so the check shows what was really deleted.
        Db::Recordset left;
        left.open(QStringLiteral("Select Kunde from Kunden order by Kunde"), DbConnection);
        QStringList customers;
        for (; !left.eof(); left.moveNext())
            customers << left.value(0).toString();
        QCOMPARE(customers, QStringList({ "Alpha", "Gamma" }));
        // The grid's recordset must have followed the deletion, from three rows to two.
        QCOMPARE(GridRecordset.recordCount(), 2);
    }

    void images_everyKeyHasAPicture()
    {
        // The order counts too, since the lists are compared as they stand. A new picture has to
        // be added here at the same position as in TreeImages.
        const QStringList expected { "server", "router", "printer", "db", "delete", "property", "usergroup",
            "userfolder", "pcuser", "user", "services", "nic", "dns", "Festplatte", "dhcp", "openfolder", "folder",
            "Floppy", "Netzlaufwerk", "software", "dfü", "iprange", "apm", "ntapm", "CD-Rom", "system", "keyboard",
            "ports", "serial", "fdc", "mouse", "display", "monitor", "media", "usb", "hdc", "computer", "infrared",
            "tapedrive", "modem", "sermouse", "pci", "scsiadapter", "unknown", "bios", "environ", "routing",
            "freigabe" };
        QStringList keys;
        for (const auto &entry : TreeImages::keys())
            keys << entry.first;
        QCOMPARE(keys, expected);
        const QHash<QString, QIcon> images = TreeImages::imageList();
        // A key without an entry gives an empty icon and so a null pixmap. One check therefore
        // catches both a missing entry and a picture that cannot be drawn, and the message names
        // the key.
        for (const QString &key : expected)
            QVERIFY2(!images.value(key).pixmap(16, 16).isNull(), qPrintable(key));
    }

    void addItem_nodeImagesAndPropertiesChild_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("propertyKeyField");
        QTest::addColumn<QStringList>("expected");
        // A field name such as "ServerID" asks for a properties child, and the id in its key is
        // taken from the node: "Server:ID=7" gives "Eigenschaften:ServerID=7". The other rows pass
        // an empty field name and expect no child.
        QTest::newRow("server with properties")
            << "server"
            << "ServerID"
            << QStringList { "Server:ID=7|srv1|server", "  Eigenschaften:ServerID=7|Eigenschaften|property" };
        QTest::newRow("folder opens") << "folder"
                                      << "" << QStringList { "Server:ID=7|srv1|folder>openfolder" };
        // "Bandlaufwerk" is not a picture key, so the node is still added, with the picture
        // "unknown".
        QTest::newRow("unknown picture") << "Bandlaufwerk"
                                         << "" << QStringList { "Server:ID=7|srv1|unknown" };
    }
    void addItem_nodeImagesAndPropertiesChild()
    {
        QFETCH(QString, image);
        QFETCH(QString, propertyKeyField);
        QFETCH(QStringList, expected);
        QVERIFY(open(QStringLiteral("sqlite"), /*empty=*/true));
        // Over an empty customer table this leaves just the root, which the new node needs as its
        // parent.
        m_window->LoadTreeView();
        m_window->TreeViewAddItem("root", "Server:ID=7", "srv1", image, propertyKeyField);
        QCOMPARE(dump(tree()->node("root")), expected);
        QVERIFY(m_window->FindNode("Server:ID=7"));
        // The same id under another table name must not be found, so the search has to compare the
        // whole key.
        QVERIFY(!m_window->FindNode("Kunden:ID=7"));
        QCOMPARE(m_exits, 0);
    }

    void addItem_refusedNodeEndsTheProgram_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("exiting");
        QTest::addColumn<QString>("message");
        const QString ends = QStringLiteral("\n\nDas Programm wird beendet");
        // The node added at the start of the test already holds this key, although the text and
        // picture differ: the key alone decides.
        QTest::newRow("duplicate key") << "root"
                                       << "Kunden:ID=1" << false
                                       << QStringLiteral("Key is not unique in collection") + ends;
        // The key is new here, but no node "Kunden:ID=9" exists to put it under.
        QTest::newRow("missing parent") << "Kunden:ID=9"
                                        << "Server:ID=1" << false << QStringLiteral("Element not found") + ends;
        // While the program is closing, the node is refused and the exit requested just the same,
        // but without a message; the empty text stands for that.
        QTest::newRow("duplicate while closing") << "root"
                                                 << "Kunden:ID=1" << true << QString();
    }
    void addItem_refusedNodeEndsTheProgram()
    {
        QFETCH(QString, relative);
        QFETCH(QString, key);
        QFETCH(bool, exiting);
        QFETCH(QString, message);
        QVERIFY(open(QStringLiteral("sqlite"), /*empty=*/true));
        m_window->LoadTreeView();
        // Added before IsExiting is set and before prompts are recorded, so it succeeds normally
        // and only the second call is examined.
        m_window->TreeViewAddItem("root", "Kunden:ID=1", "Beta", "user", QString());
        ScriptedPrompts prompts;
        prompts.answerMessage(UiPrompts::Result::Ok);
        IsExiting = exiting;

        // The exception takes control out of the loader, so that nothing after the refused node is
        // built.
        QVERIFY_THROWS_EXCEPTION(
            TreeLoadAbandoned, m_window->TreeViewAddItem(relative, key, "x", "server", "ServerID"));
        // Holds for each row: the exit is requested exactly once, whether or not a message was
        // shown.
        QCOMPARE(m_exits, 1);
        if (message.isEmpty()) {
            QVERIFY(prompts.prompts().isEmpty());
        } else {
            QCOMPARE(prompts.prompts().size(), 1);
            QCOMPARE(prompts.prompts().first().text, message);
            QCOMPARE(prompts.prompts().first().icon, UiPrompts::Icon::Critical);
        }
    }
};

// QTEST_MAIN supplies main. The class uses Q_OBJECT inside a .cpp file, so the generated moc code
// must be included below it.
QTEST_MAIN(frmMainTreeTest)
#include "frmMainTreeTest.moc"
