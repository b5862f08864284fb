/*
 * Runs AddDHCPServer and AddDNSServer against a small inventory on each available database engine.
 * Each row selects a tree node, scripts the answer to the one expected message and calls the
 * method. It then checks that message and what became of the table and the tree: either both are
 * unchanged, or there is one new row with a matching node. The tree must be filled before a node
 * can be selected, and the answer must be set before the call, because the method asks while it
 * runs.
 */
#include "frmMain.h"

#include <Globals.h>
#include <ProgramInfo.h>
#include <ScriptedPrompts.h>
#include <SettingsStore.h>
#include <TestDatabase.h>
#include <TreeView.h>

#include <QtTest>

using namespace modGeneral;

namespace {

/**
 * One customer with server 2 (its DNS service already shown), workstation 3 (a drive named "DNS"),
 * workstation 4 named "DHCP", router 5 (a DHCP service the tree does not show) and router 6.
 * Service rows take their ids from the database, as the program's own inserts do.
 */
void fillInventory(Db::Connection c)
{
    c.execute(QStringLiteral("insert into [Kunden] ([id], [Kunde]) values (1, 'Kunde')"));
    c.execute(QStringLiteral("insert into [Server] ([id], [KundenID], [Name]) values (2, 1, 'SRV')"));
    c.execute(QStringLiteral("insert into [Arbeitstation] ([id], [KundenID], [Name]) values (3, 1, 'WS1')"));
    c.execute(QStringLiteral("insert into [Arbeitstation] ([id], [KundenID], [Name]) values (4, 1, 'DHCP')"));
    c.execute(QStringLiteral("insert into [Router] ([id], [KundenID], [Name]) values (5, 1, 'GW')"));
    c.execute(QStringLiteral("insert into [Router] ([id], [KundenID], [Name]) values (6, 1, 'GW2')"));
    c.execute(QStringLiteral("insert into [Laufwerke] ([id], [ArbeitstationID], [Bezeichnung], [Typ], [Zuordnung]) "
                             "values (9, 3, 'DNS', 'Festplatte', 'C:')"));
    c.execute(QStringLiteral("insert into [DNS] ([ServerID]) values (2)"));
    c.execute(QStringLiteral("insert into [DHCP] ([RouterID]) values (5)"));
}

// Counts by opening a recordset over the ids. The table name goes into the statement as it is, so
// callers pass only fixed names.
int rowCount(Db::Connection c, const QString &table)
{
    Db::Recordset rs;
    rs.open(QStringLiteral("Select id from ") + table, c);
    return rs.recordCount();
}

} // namespace

/** Adding a DHCP or DNS service to the selected machine: the question, the refusals, the row and the node. */
class frmMainServicesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<frmMain> m_window;
    // Counts calls of the exit handler, which stands in for ending the program. A successful
    // addition must leave it at 0.
    int m_exits = 0;

private slots:
    void init()
    {
        IsExiting = false;
        m_exits = 0;
        // The handler refers to this object, so cleanup takes it out again.
        frmMain::setExitHandler([this] { ++m_exits; });
        // A value left by an earlier run would otherwise influence how the window loads.
        SettingsStore::remove(
            QString::fromUtf8(ProgramInfo::title), QStringLiteral("Main"), QStringLiteral("QuickLoad"));
    }

    void cleanup()
    {
        // The window goes first because it works with the recordset, command and connection
        // released after it.
        m_window.reset();
        if (GridRecordset.isOpen())
            GridRecordset.close();
        DbCommand = Db::Command();
        DbConnection = Db::Connection();
        m_db.reset();
        frmMain::setExitHandler(nullptr);
    }

    // The answer also tells the kind of message: "Yes" and "No" belong to a question, "Ok" to a
    // refusal. An empty column means that no row may be written; otherwise it names the key column
    // that must hold the machine's id.
    void addService_asksRefusesAndWrites_data()
    {
        TestDatabase::addEngineColumn();
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("dhcp");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("machine");
        for (const QString &engine : TestDatabase::engines()) {
            const auto row = [&engine](const char *name, const char *selected, bool dhcp, const char *answer,
                                 const QString &prompt, const char *column, int machine) {
                QTest::addRow("%s %s", qPrintable(engine), name)
                    << engine << QString::fromUtf8(selected) << dhcp << QString::fromUtf8(answer) << prompt
                    << QString::fromUtf8(column) << machine;
            };
            const QString dhcpExists = QStringLiteral("DHCP-Server ist bereits vorhanden!");
            const QString dnsExists = QStringLiteral("DNS-Server ist bereits vorhanden!");
            row("workstation DHCP", "Arbeitstation:ID=3", true, "Yes", "DHCP-Server für 'WS1' erstellen?",
                "ArbeitstationID", 3);
            row("server DHCP", "Server:ID=2", true, "Yes", "DHCP-Server für 'SRV' erstellen?", "ServerID", 2);
            row("router DHCP", "Router:ID=6", true, "Yes", "DHCP-Server für 'GW2' erstellen?", "RouterID", 6);
            // Workstation 3 already has a child with the text "DNS", but that is a drive. The
            // service must still be offered, so the text of a child alone cannot decide.
            row("workstation DNS beside a drive named DNS", "Arbeitstation:ID=3", false, "Yes",
                "DNS-Server für 'WS1' erstellen?", "ArbeitstationID", 3);
            row("answered No", "Arbeitstation:ID=3", true, "No", "DHCP-Server für 'WS1' erstellen?", "", 3);
            row("DNS shown already", "Server:ID=2", false, "Ok", dnsExists, "", 2);
            // Only the start of the key is given, because the id after it comes from the database.
            // With the service itself selected, the refusal is the same as for its server.
            row("service node selected", "DNS_Zonen:", false, "Ok", dnsExists, "", 2);
            // The tree has no node for this service, so the refusal has to rest on the row in the
            // DHCP table.
            row("router DHCP not shown", "Router:ID=5", true, "Ok", dhcpExists, "", 5);
            // Here the selected machine itself has the text "DHCP" and must not be mistaken for an
            // existing service.
            row("machine named DHCP", "Arbeitstation:ID=4", true, "Yes", "DHCP-Server für 'DHCP' erstellen?",
                "ArbeitstationID", 4);
        }
    }
    void addService_asksRefusesAndWrites()
    {
        QFETCH(QString, engine);
        QFETCH(QString, selected);
        QFETCH(bool, dhcp);
        QFETCH(QString, answer);
        QFETCH(QString, prompt);
        QFETCH(QString, column);
        QFETCH(int, machine);

        m_db = std::make_unique<TestDatabase>(engine);
        QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
        Db::Connection c = m_db->connection();
        fillInventory(c);
        DbConnection = c;
        DbCommand = Db::Command(DbConnection, QStringLiteral("Select * from Kunden ORDER BY Kunde"));
        m_window = std::make_unique<frmMain>();
        m_window->LoadTreeView();
        // The tree may still be filling when LoadTreeView returns, so the test waits for the
        // customer's property node before using any other.
        QVERIFY(QTest::qWaitFor([this] { return m_window->FindNode("Eigenschaften:KundenID=1"); }, 10000));
        // Loads the nodes below server 2 and workstation 3, which brings in the shown DNS service
        // and the drive named "DNS" that the rows rely on.
        QVERIFY(m_window->LoadComponentNodes("server", "2"));
        QVERIFY(m_window->LoadComponentNodes("arbeitstation", "3"));
        TreeView *tree = m_window->tvMain;

        TreeNode *node = tree->findNode(selected);
        // Runs only if no node has exactly this key. It then takes a child of server 2 whose key
        // starts with the text, as "DNS_Zonen:" does.
        for (int i = 0; !node && i < tree->node("Server:ID=2")->children(); ++i) {
            if (tree->node("Server:ID=2")->childNode(i)->key().startsWith(selected))
                node = tree->node("Server:ID=2")->childNode(i);
        }
        QVERIFY(node);
        tree->setSelectedNode(node);
        // Counts are taken just before the call, so the checks compare differences and do not
        // depend on what the inventory holds.
        const int children = node->children();
        const int nodes = tree->nodeCount();
        const QString table = dhcp ? QStringLiteral("DHCP") : QStringLiteral("DNS");
        const int rows = rowCount(c, table);

        ScriptedPrompts prompts;
        prompts.answerMessage(answer == QLatin1String("Yes") ? UiPrompts::Result::Yes
                : answer == QLatin1String("No")              ? UiPrompts::Result::No
                                                             : UiPrompts::Result::Ok);
        if (dhcp)
            m_window->AddDHCPServer();
        else
            m_window->AddDNSServer();

        QCOMPARE(prompts.prompts().size(), 1);
        const ScriptedPrompts::Prompt &asked = prompts.prompts().first();
        QCOMPARE(asked.text, prompt);
        const bool question = answer != QLatin1String("Ok");
        QCOMPARE(asked.icon, question ? UiPrompts::Icon::Question : UiPrompts::Icon::Exclamation);
        QCOMPARE(asked.buttons, question ? UiPrompts::Buttons::YesNo : UiPrompts::Buttons::Ok);
        // Nothing was asked beyond the scripted answer.
        QVERIFY(prompts.unanswered().isEmpty());

        // A refusal and the answer No end alike: no row, no node and no new child under the
        // selection.
        if (column.isEmpty()) {
            QCOMPARE(rowCount(c, table), rows);
            QCOMPARE(tree->nodeCount(), nodes);
            QCOMPARE(node->children(), children);
            return;
        }
        QCOMPARE(rowCount(c, table), rows + 1);
        Db::Recordset written;
        written.open(QStringLiteral("Select * from ") + table + QStringLiteral(" where ") + column
                + QStringLiteral(" = ") + QString::number(machine),
            c);
        // Exactly one row belongs to the machine, since none of the machines in the writing rows
        // had this service before.
        QCOMPARE(written.recordCount(), 1);
        for (const QString &key :
            { QStringLiteral("ServerID"), QStringLiteral("ArbeitstationID"), QStringLiteral("RouterID") }) {
            // The other key columns must be null, so that a service belongs to one machine only.
            // RouterID is looked at just for DHCP.
            if (key == column || (!dhcp && key == QLatin1String("RouterID")))
                continue;
            QVERIFY2(written.value(key).isNull(), qPrintable(key));
        }
        // The id is read back from the row because the database assigns it, and the keys of the
        // new nodes are built from it.
        const QString id = written.value(QStringLiteral("id")).toString();
        QCOMPARE(node->children(), children + 1);
        const TreeNode *added = node->lastChildNode();
        // With id 7, a DHCP node has the key "DHCP_Bereiche:DHCPID=7" and its single child
        // "Eigenschaften:DHCPID=7". The image is the table's name in lower case.
        const QString expectedKey
            = dhcp ? QStringLiteral("DHCP_Bereiche:DHCPID=") + id : QStringLiteral("DNS_Zonen:DNSID=") + id;
        QCOMPARE(added->key(), expectedKey);
        QCOMPARE(added->text(), table);
        QCOMPARE(added->image(), table.toLower());
        QCOMPARE(added->children(), 1);
        QCOMPARE(added->childNode(0)->key(), QStringLiteral("Eigenschaften:") + table + QStringLiteral("ID=") + id);
        QCOMPARE(added->childNode(0)->image(), QStringLiteral("property"));
        QCOMPARE(m_exits, 0);
    }
};

QTEST_MAIN(frmMainServicesTest)
#include "frmMainServicesTest.moc"
