/*
 * Checks the statement behind a customer's list at three levels: its exact text, the rows it
 * returns from a filled database, and the names that are refused before it is run. The text tests
 * call ListStatement::build alone and need no database. The row tests create a fresh TestDatabase
 * per case, fill it with the fixture, let ListStatement::check approve the names and then open the
 * built statement in a Recordset. The refusal test calls check on an unfilled database and
 * compares its German message, where an empty string means that the names are accepted. Apart from
 * the text tests, each case runs once per engine.
 */
#include "ListStatement.h"

#include <TestDatabase.h>
#include <db/Recordset.h>

#include <QTest>

namespace {

/** Customer 1 owns a server (10), a workstation (11) and a router (12) with one thing of every kind
 *  hanging under them; customer 2 owns the same kinds of rows, all named "X…", which no list of
 *  customer 1 may show. */
const char *const fixture[] = {
    "INSERT INTO [Kunden] ([id], [Kunde]) VALUES (1, 'Muster AG')",
    "INSERT INTO [Kunden] ([id], [Kunde]) VALUES (2, 'Andere GmbH')",
    "INSERT INTO [Server] ([id], [KundenID], [Name]) VALUES (10, 1, 'SRV1')",
    "INSERT INTO [Server] ([id], [KundenID], [Name]) VALUES (20, 2, 'XSRV')",
    "INSERT INTO [Arbeitstation] ([id], [KundenID], [Name]) VALUES (11, 1, 'PC1')",
    "INSERT INTO [Arbeitstation] ([id], [KundenID], [Name]) VALUES (21, 2, 'XPC')",
    "INSERT INTO [Router] ([id], [KundenID], [Name]) VALUES (12, 1, 'RT1')",
    "INSERT INTO [Router] ([id], [KundenID], [Name]) VALUES (22, 2, 'XRT')",
    "INSERT INTO [Drucker] ([id], [ServerID], [Name]) VALUES (30, 10, 'DS')",
    "INSERT INTO [Drucker] ([id], [ArbeitstationID], [Name]) VALUES (31, 11, 'DA')",
    "INSERT INTO [Drucker] ([id], [ServerID], [Name]) VALUES (40, 20, 'XD')",
    "INSERT INTO [NIC] ([id], [ServerID], [Name]) VALUES (50, 10, 'N50')",
    "INSERT INTO [NIC] ([id], [ArbeitstationID], [Name]) VALUES (51, 11, 'N51')",
    "INSERT INTO [NIC] ([id], [DruckerID], [Name]) VALUES (52, 30, 'N52')",
    "INSERT INTO [NIC] ([id], [DruckerID], [Name]) VALUES (53, 31, 'N53')",
    "INSERT INTO [NIC] ([id], [RouterID], [Name]) VALUES (54, 12, 'N54')",
    "INSERT INTO [NIC] ([id], [ServerID], [Name]) VALUES (60, 20, 'XN')",
    "INSERT INTO [NIC] ([id], [DruckerID], [Name]) VALUES (61, 40, 'XN2')",
    "INSERT INTO [Netzwerk] ([NICID], [IP]) VALUES (50, '10.0.0.50')",
    "INSERT INTO [Netzwerk] ([NICID], [IP]) VALUES (51, '10.0.0.51')",
    "INSERT INTO [Netzwerk] ([NICID], [IP]) VALUES (52, '10.0.0.52')",
    "INSERT INTO [Netzwerk] ([NICID], [IP]) VALUES (53, '10.0.0.53')",
    "INSERT INTO [Netzwerk] ([NICID], [IP]) VALUES (54, '10.0.0.54')",
    "INSERT INTO [Netzwerk] ([NICID], [IP]) VALUES (60, 'X')",
    "INSERT INTO [Netzwerk] ([NICID], [IP]) VALUES (61, 'X2')",
    "INSERT INTO [Laufwerke] ([ServerID], [Bezeichnung], [Typ]) VALUES (10, 'C:', 'Festplatte')",
    "INSERT INTO [Laufwerke] ([ServerID], [Bezeichnung], [Typ]) VALUES (10, 'C:', 'Festplatte')",
    "INSERT INTO [Laufwerke] ([ArbeitstationID], [Bezeichnung], [Typ]) VALUES (11, 'D:', 'CD')",
    "INSERT INTO [Laufwerke] ([ServerID], [Bezeichnung], [Typ]) VALUES (20, 'C:', 'Festplatte')",
    "INSERT INTO [DHCP] ([id], [ServerID]) VALUES (70, 10)",
    "INSERT INTO [DHCP] ([id], [ArbeitstationID]) VALUES (71, 11)",
    "INSERT INTO [DHCP] ([id], [RouterID]) VALUES (72, 12)",
    "INSERT INTO [DHCP] ([id], [ServerID]) VALUES (73, 20)",
    "INSERT INTO [DHCP_Bereiche] ([id], [DHCPID], [Subnet]) VALUES (80, 70, '10.1.0.0')",
    "INSERT INTO [DHCP_Bereiche] ([id], [DHCPID], [Subnet]) VALUES (81, 71, '10.2.0.0')",
    "INSERT INTO [DHCP_Bereiche] ([id], [DHCPID], [Subnet]) VALUES (82, 72, '10.3.0.0')",
    "INSERT INTO [DHCP_Bereiche] ([id], [DHCPID], [Subnet]) VALUES (83, 73, 'X')",
    "INSERT INTO [DHCP_Bereichsoptionen] ([BereichID], [Option]) VALUES (80, 'O80')",
    "INSERT INTO [DHCP_Bereichsoptionen] ([BereichID], [Option]) VALUES (81, 'O81')",
    "INSERT INTO [DHCP_Bereichsoptionen] ([BereichID], [Option]) VALUES (82, 'O82')",
    "INSERT INTO [DHCP_Bereichsoptionen] ([BereichID], [Option]) VALUES (83, 'X')",
    "INSERT INTO [DNS] ([id], [ServerID]) VALUES (100, 10)",
    "INSERT INTO [DNS] ([id], [ArbeitstationID]) VALUES (101, 11)",
    "INSERT INTO [DNS] ([id], [ServerID]) VALUES (102, 20)",
    "INSERT INTO [DNS_Zonen] ([id], [DNSID], [Name]) VALUES (110, 100, 'z110')",
    "INSERT INTO [DNS_Zonen] ([id], [DNSID], [Name]) VALUES (111, 101, 'z111')",
    "INSERT INTO [DNS_Zonen] ([id], [DNSID], [Name]) VALUES (112, 102, 'X')",
    "INSERT INTO [DNS_Zoneninfo] ([ZonenID], [Name]) VALUES (110, 'r110')",
    "INSERT INTO [DNS_Zoneninfo] ([ZonenID], [Name]) VALUES (111, 'r111')",
    "INSERT INTO [DNS_Zoneninfo] ([ZonenID], [Name]) VALUES (112, 'X')",
    "INSERT INTO [DFÜ] ([ServerID], [Name]) VALUES (10, 'dS')",
    "INSERT INTO [DFÜ] ([ArbeitstationID], [Name]) VALUES (11, 'dA')",
    "INSERT INTO [DFÜ] ([RouterID], [Name]) VALUES (12, 'dR')",
    "INSERT INTO [DFÜ] ([ServerID], [Name]) VALUES (20, 'X')",
    "INSERT INTO [Eigenschaften] ([KundenID], [Name]) VALUES (1, 'eK')",
    "INSERT INTO [Eigenschaften] ([ServerID], [Name]) VALUES (10, 'eS')",
    "INSERT INTO [Eigenschaften] ([ArbeitstationID], [Name]) VALUES (11, 'eA')",
    "INSERT INTO [Eigenschaften] ([RouterID], [Name]) VALUES (12, 'eR')",
    "INSERT INTO [Eigenschaften] ([DruckerID], [Name]) VALUES (30, 'eDS')",
    "INSERT INTO [Eigenschaften] ([NICID], [Name]) VALUES (50, 'eN')",
    "INSERT INTO [Eigenschaften] ([ZonenID], [Name]) VALUES (110, 'eZ')",
    "INSERT INTO [Eigenschaften] ([DHCPID], [Name]) VALUES (70, 'eH')",
    // properties of a workstation's printer and of a router's DHCP service are not listed
    "INSERT INTO [Eigenschaften] ([DruckerID], [Name]) VALUES (31, 'XDA')",
    "INSERT INTO [Eigenschaften] ([DHCPID], [Name]) VALUES (72, 'XHR')",
    "INSERT INTO [Eigenschaften] ([KundenID], [Name]) VALUES (2, 'X')",
};

// Runs the inserts in array order, in which a row comes after the rows its ID columns point to:
// servers, then their printers, then the cards of those printers. The texts are read as UTF-8
// because table names such as DFÜ contain umlauts.
void fill(Db::Connection &connection)
{
    for (const char *sql : fixture)
        connection.execute(QString::fromUtf8(sql));
}

} // namespace

// Qt Test pairs each test with the _data slot of the same name and runs it once per row added
// there; build_keepsSortAndLowerCaseInfoQuirk has no such slot and runs once.
class ListStatementTest : public QObject
{
    Q_OBJECT
private slots:
    void build_givesStatementOfItsBranch_data();
    void build_givesStatementOfItsBranch();
    void build_keepsSortAndLowerCaseInfoQuirk();
    void statement_listsTheCustomersRows_data();
    void statement_listsTheCustomersRows();
    void statement_sortsInGermanOrder_data();
    void statement_sortsInGermanOrder();
    void check_refusesNamesTheDatabaseLacks_data();
    void check_refusesNamesTheDatabaseLacks();
};

// One row per branch of build, with the full text it has to give for customer 7. The number only
// has to show up in the right places, as nothing is executed. The comparison is exact, so spacing
// and parentheses count even where the database would not care.
void ListStatementTest::build_givesStatementOfItsBranch_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("expected");
    // Server, Arbeitstation and Router carry KundenID themselves, so a plain comparison replaces
    // the nested selects of the other tables. COUNT(id) counts the rows that share the same
    // printed values, which GROUP BY brings together.
    QTest::newRow("Server")
        << QStringLiteral("Server") << QStringLiteral("Name")
        << QStringLiteral("SELECT DISTINCT COUNT(id) AS Total, [Name] FROM [Server] WHERE KundenID = 7 GROUP BY [Name] "
                          "ORDER BY [Name]");
    QTest::newRow("Arbeitstation")
        << QStringLiteral("Arbeitstation") << QStringLiteral("Name")
        << QStringLiteral("SELECT DISTINCT COUNT(id) AS Total, [Name] FROM [Arbeitstation] WHERE KundenID = 7 GROUP BY "
                          "[Name] ORDER BY [Name]");
    QTest::newRow("Router")
        << QStringLiteral("Router") << QStringLiteral("Name")
        << QStringLiteral("SELECT DISTINCT COUNT(id) AS Total, [Name] FROM [Router] WHERE KundenID = 7 GROUP BY [Name] "
                          "ORDER BY [Name]");
    // A network card reaches its customer by five paths: through a workstation, a server, a
    // printer on a workstation, a printer on a server, or a router. Each path is a condition of
    // its own, joined by OR, so a card needs to match just one.
    QTest::newRow("NIC")
        << QStringLiteral("NIC") << QStringLiteral("Name")
        << QStringLiteral("SELECT DISTINCT COUNT(id) AS Total, [Name] FROM [NIC] WHERE (NIC.ArbeitstationID IN (SELECT "
                          "id FROM Arbeitstation WHERE Arbeitstation.KundenID = 7)) OR (NIC.ServerID IN (SELECT id "
                          "FROM Server WHERE Server.KundenID = 7)) OR (NIC.DruckerID IN (SELECT id FROM Drucker WHERE "
                          "(Drucker.ArbeitstationID IN (SELECT id FROM Arbeitstation WHERE Arbeitstation.KundenID = "
                          "7)))) OR (NIC.DruckerID IN (SELECT id FROM Drucker WHERE (Drucker.ServerID IN (SELECT id "
                          "FROM Server WHERE Server.KundenID = 7)))) OR (NIC.RouterID IN (SELECT id FROM Router WHERE "
                          "(Router.KundenID = 7))) GROUP BY [Name] ORDER BY [Name]");
    // The same five paths as for NIC, each wrapped in one more select, because an address row
    // knows only its card. A path added to or taken from one of the two branches and not the other
    // would make the two lists disagree.
    QTest::newRow("Netzwerk")
        << QStringLiteral("Netzwerk") << QStringLiteral("IP")
        << QStringLiteral("SELECT DISTINCT COUNT(id) AS Total, [IP] FROM [Netzwerk] WHERE (NICID IN (SELECT id FROM "
                          "NIC WHERE (NIC.ArbeitstationID IN (SELECT id FROM Arbeitstation WHERE "
                          "Arbeitstation.KundenID = 7)))) OR (NICID IN (SELECT id FROM NIC WHERE (NIC.ServerID IN "
                          "(SELECT id FROM Server WHERE Server.KundenID = 7)))) OR (NICID IN (SELECT id FROM NIC WHERE "
                          "(NIC.DruckerID IN (SELECT id FROM Drucker WHERE (Drucker.ArbeitstationID IN (SELECT id FROM "
                          "Arbeitstation WHERE Arbeitstation.KundenID = 7)))))) OR (NICID IN (SELECT id FROM NIC WHERE "
                          "(NIC.DruckerID IN (SELECT id FROM Drucker WHERE (Drucker.ServerID IN (SELECT id FROM Server "
                          "WHERE Server.KundenID = 7)))))) OR (NICID IN (SELECT id FROM NIC WHERE (NIC.RouterID IN "
                          "(SELECT id FROM Router WHERE (Router.KundenID = 7))))) GROUP BY [IP] ORDER BY [IP]");
    // The parenthesis before the first DHCPID closes only after the last path, so the ORs stand
    // inside it, whereas the NIC text closes each path separately. Both forms select the same kind
    // of union; the expected text keeps the difference.
    QTest::newRow("DHCP_Bereiche")
        << QStringLiteral("DHCP_Bereiche") << QStringLiteral("Subnet")
        << QStringLiteral("SELECT DISTINCT COUNT(id) AS Total, [Subnet] FROM [DHCP_Bereiche] WHERE (DHCPID IN (SELECT "
                          "id FROM DHCP WHERE (DHCP.ArbeitstationID IN (SELECT id FROM Arbeitstation WHERE "
                          "Arbeitstation.KundenID = 7))) OR (DHCPID IN (SELECT id FROM DHCP WHERE (DHCP.ServerID IN "
                          "(SELECT id FROM Server WHERE Server.KundenID = 7)))) OR (DHCPID IN (SELECT id FROM DHCP "
                          "WHERE (DHCP.RouterID IN (SELECT id FROM Router WHERE Router.KundenID = 7))))) GROUP BY "
                          "[Subnet] ORDER BY [Subnet]");
    // An option is two steps away from the service: BereichID leads to the range, DHCPID from
    // there to the service, and that to the workstation, server or router. The parentheses are
    // grouped as for DHCP_Bereiche.
    QTest::newRow("DHCP_Bereichsoptionen")
        << QStringLiteral("DHCP_Bereichsoptionen") << QStringLiteral("Option")
        << QStringLiteral("SELECT DISTINCT COUNT(id) AS Total, [Option] FROM [DHCP_Bereichsoptionen] WHERE (BereichID "
                          "IN (SELECT id FROM DHCP_Bereiche WHERE (DHCP_Bereiche.DHCPID IN (SELECT id FROM DHCP WHERE "
                          "(DHCP.ArbeitstationID IN (SELECT id FROM Arbeitstation WHERE Arbeitstation.KundenID = "
                          "7))))) OR (BereichID IN (SELECT id FROM DHCP_Bereiche WHERE (DHCP_Bereiche.DHCPID IN "
                          "(SELECT id FROM DHCP WHERE (DHCP.ServerID IN (SELECT id FROM Server WHERE Server.KundenID = "
                          "7)))))) OR (BereichID IN (SELECT id FROM DHCP_Bereiche WHERE (DHCP_Bereiche.DHCPID IN "
                          "(SELECT id FROM DHCP WHERE (DHCP.RouterID IN (SELECT id FROM Router WHERE Router.KundenID = "
                          "7))))))) GROUP BY [Option] ORDER BY [Option]");
    // DNS has paths through workstations and servers only; unlike DHCP there is none through a
    // router.
    QTest::newRow("DNS_Zonen")
        << QStringLiteral("DNS_Zonen") << QStringLiteral("Name")
        << QStringLiteral("SELECT DISTINCT COUNT(id) AS Total, [Name] FROM [DNS_Zonen] WHERE (DNSID IN (SELECT id FROM "
                          "DNS WHERE (DNS.ArbeitstationID IN (SELECT id FROM Arbeitstation WHERE "
                          "Arbeitstation.KundenID = 7))) OR (DNSID IN (SELECT id FROM DNS WHERE (DNS.ServerID IN "
                          "(SELECT id FROM Server WHERE Server.KundenID = 7))))) GROUP BY [Name] ORDER BY [Name]");
    QTest::newRow("DNS_ZonenInfo")
        << QStringLiteral("DNS_ZonenInfo") << QStringLiteral("Name")
        << QStringLiteral("SELECT DISTINCT COUNT(id) AS Total, [Name] FROM [DNS_ZonenInfo] WHERE (ZonenID IN (SELECT "
                          "id FROM DNS_Zonen WHERE (DNS_Zonen.DNSID IN (SELECT id FROM DNS WHERE (DNS.ArbeitstationID "
                          "IN (SELECT id FROM Arbeitstation WHERE Arbeitstation.KundenID = 7))))) OR (ZonenID IN "
                          "(SELECT id FROM DNS_Zonen WHERE (DNS_Zonen.DNSID IN (SELECT id FROM DNS WHERE (DNS.ServerID "
                          "IN (SELECT id FROM Server WHERE Server.KundenID = 7))))))) GROUP BY [Name] ORDER BY [Name]");
    // Three direct paths, with the umlaut name written without brackets in the conditions and with
    // brackets after FROM.
    QTest::newRow("DFÜ")
        << QStringLiteral("DFÜ") << QStringLiteral("Name")
        << QStringLiteral("SELECT DISTINCT COUNT(id) AS Total, [Name] FROM [DFÜ] WHERE (DFÜ.ArbeitstationID IN (SELECT "
                          "id FROM Arbeitstation WHERE Arbeitstation.KundenID = 7)) OR (DFÜ.ServerID IN (SELECT id "
                          "FROM Server WHERE Server.KundenID = 7)) OR (DFÜ.RouterID IN (SELECT id FROM Router WHERE "
                          "Router.KundenID = 7)) GROUP BY [Name] ORDER BY [Name]");
    // A property can belong to the customer itself or to many kinds of objects, so this branch has
    // the most paths. Some are left out: printers count only when they hang on a server, cards
    // only on a workstation or server, and DHCP services not on a router. Netzwerk-Laufwerke needs
    // its brackets because of the hyphen. The two blanks after "NIC.ArbeitstationID IN" belong to
    // the expected text.
    QTest::newRow("Eigenschaften")
        << QStringLiteral("Eigenschaften") << QStringLiteral("Name")
        << QStringLiteral("SELECT DISTINCT COUNT(id) AS Total, [Name] FROM [Eigenschaften] WHERE (KundenID = 7) OR "
                          "(ArbeitstationID IN (SELECT id FROM Arbeitstation WHERE Arbeitstation.KundenID = 7)) OR "
                          "(ServerID IN (SELECT id FROM Server WHERE Server.KundenID = 7)) OR (BenutzerID IN (SELECT "
                          "id FROM Benutzer WHERE (Benutzer.ArbeitstationID IN (SELECT id FROM Arbeitstation WHERE "
                          "Arbeitstation.KundenID = 7)))) OR (BenutzerID IN (SELECT id FROM Benutzer WHERE "
                          "(Benutzer.ServerID IN (SELECT id FROM Server WHERE Server.KundenID = 7)))) OR (DruckerID IN "
                          "(SELECT id FROM Drucker WHERE (Drucker.ServerID IN (SELECT id FROM Server WHERE "
                          "Server.KundenID = 7)))) OR (RouterID IN (SELECT id FROM Router WHERE (Router.KundenID = "
                          "7))) OR (LaufwerksID IN (SELECT id FROM Laufwerke WHERE (Laufwerke.ArbeitstationID IN "
                          "(SELECT id FROM Arbeitstation WHERE Arbeitstation.KundenID = 7)))) OR (LaufwerksID IN "
                          "(SELECT id FROM Laufwerke WHERE (Laufwerke.ServerID IN (SELECT id FROM Server WHERE "
                          "Server.KundenID = 7)))) OR (NetzlaufwerkID IN (SELECT id FROM [Netzwerk-Laufwerke] WHERE "
                          "([Netzwerk-Laufwerke].ArbeitstationID IN (SELECT id FROM Arbeitstation WHERE "
                          "Arbeitstation.KundenID = 7)))) OR (NetzlaufwerkID IN (SELECT id FROM [Netzwerk-Laufwerke] "
                          "WHERE ([Netzwerk-Laufwerke].ServerID IN (SELECT id FROM Server WHERE Server.KundenID = "
                          "7)))) OR (NICID IN (SELECT id FROM NIC WHERE (NIC.ArbeitstationID IN  (SELECT id FROM "
                          "Arbeitstation WHERE Arbeitstation.KundenID = 7)))) OR (NICID IN (SELECT id FROM NIC WHERE "
                          "(NIC.ServerID IN (SELECT id FROM Server WHERE Server.KundenID = 7)))) OR (DiensteID IN "
                          "(SELECT id FROM Dienste WHERE (Dienste.ArbeitstationID IN (SELECT id FROM Arbeitstation "
                          "WHERE Arbeitstation.KundenID = 7)))) OR (DiensteID IN (SELECT id FROM Dienste WHERE "
                          "(Dienste.ServerID IN (SELECT id FROM Server WHERE Server.KundenID = 7)))) OR (DNSID IN "
                          "(SELECT id FROM DNS WHERE (DNS.ArbeitstationID IN (SELECT id FROM Arbeitstation WHERE "
                          "Arbeitstation.KundenID = 7)))) OR (DNSID IN (SELECT id FROM DNS WHERE (DNS.ServerID IN "
                          "(SELECT id FROM Server WHERE Server.KundenID = 7)))) OR (ZonenID IN (SELECT id FROM "
                          "DNS_Zonen WHERE (DNS_Zonen.DNSID IN (SELECT id FROM DNS WHERE (DNS.ArbeitstationID IN "
                          "(SELECT id FROM Arbeitstation WHERE Arbeitstation.KundenID = 7)))))) OR (ZonenID IN (SELECT "
                          "id FROM DNS_Zonen WHERE (DNS_Zonen.DNSID IN (SELECT id FROM DNS WHERE (DNS.ServerID IN "
                          "(SELECT id FROM Server WHERE Server.KundenID = 7)))))) OR (DHCPID IN (SELECT id FROM DHCP "
                          "WHERE (DHCP.ArbeitstationID IN (SELECT id FROM Arbeitstation WHERE Arbeitstation.KundenID = "
                          "7)))) OR (DHCPID IN (SELECT id FROM DHCP WHERE (DHCP.ServerID IN (SELECT id FROM Server "
                          "WHERE Server.KundenID = 7)))) GROUP BY [Name] ORDER BY [Name]");
    // Stands for the tables without a branch of their own, which are filtered by ArbeitstationID
    // and ServerID. With two fields it also shows that both are selected and grouped while only
    // the given sort field is in ORDER BY.
    QTest::newRow("Laufwerke")
        << QStringLiteral("Laufwerke") << QStringLiteral("Bezeichnung, Typ")
        << QStringLiteral("SELECT DISTINCT COUNT(id) AS Total, [Bezeichnung], [Typ] FROM [Laufwerke] WHERE "
                          "(ArbeitstationID IN (SELECT id FROM Arbeitstation WHERE Arbeitstation.KundenID = 7)) OR "
                          "(ServerID IN (SELECT id FROM Server WHERE Server.KundenID = 7)) GROUP BY [Bezeichnung], "
                          "[Typ] ORDER BY [Bezeichnung]");
}

void ListStatementTest::build_givesStatementOfItsBranch()
{
    QFETCH(QString, table);
    QFETCH(QString, fields);
    QFETCH(QString, expected);
    // Sorts by the first field, which suits each row because a sort field has to be among the
    // printed ones. names() has to give at least one name for first() to be valid.
    QCOMPARE(ListStatement::build(fields, table, ListStatement::names(fields).first(), 7), expected);
}

// Covers what the table of branches does not: bracketing by itself, a sort list of several fields,
// and the choice of branch by exact spelling. The last statement is only built and not run; check
// refuses that table name.
void ListStatementTest::build_keepsSortAndLowerCaseInfoQuirk()
{
    // Each name gets its own pair of brackets, with the comma left outside. Without them the
    // hyphen in IP-Adresse would be read as a minus sign.
    QCOMPARE(ListStatement::bracketed(QStringLiteral("Name, IP-Adresse")), QStringLiteral("[Name], [IP-Adresse]"));
    const QString sql = ListStatement::build(
        QStringLiteral("Name, Typ"), QStringLiteral("Laufwerke"), QStringLiteral("Typ, Name"), 3);
    // Sort is independent of the order of the fields: they are grouped as Name, Typ and sorted as
    // Typ, Name.
    QVERIFY(sql.endsWith(QLatin1String(" GROUP BY [Name], [Typ] ORDER BY [Typ], [Name]")));
    // The table's kind is told by its exact spelling: "Zoneninfo" takes the branch of the other tables.
    QCOMPARE(ListStatement::build(QStringLiteral("Name"), QStringLiteral("DNS_Zoneninfo"), QStringLiteral("Name"), 3),
        QStringLiteral("SELECT DISTINCT COUNT(id) AS Total, [Name] FROM [DNS_Zoneninfo] WHERE (ArbeitstationID "
                       "IN (SELECT id FROM Arbeitstation WHERE Arbeitstation.KundenID = 3)) OR (ServerID IN "
                       "(SELECT id FROM Server WHERE Server.KundenID = 3)) GROUP BY [Name] ORDER BY [Name]"));
}

// The expected rows follow from the fixture and hold for each engine alike. Customer 2 has rows of
// the same kinds, so a condition that is too wide shows up as an additional row or a higher total.
void ListStatementTest::statement_listsTheCustomersRows_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QStringList>("expected"); // "total:value" per row, in sort order
    struct Case
    {
        const char *table;
        const char *fields;
        QStringList rows;
    };
    // Cards N52 and N53 are found through printers and N54 through the router. Drive C: has a
    // total of 2 from server 10; a third equal row belongs to customer 2 and would make it 3 if it
    // slipped in. DNS_ZonenInfo is filled under the spelling DNS_Zoneninfo, so this case relies on
    // SQL table names being matched without regard to case.
    const QList<Case> cases = {
        { "Server", "Name", { "1:SRV1" } },
        { "Arbeitstation", "Name", { "1:PC1" } },
        { "Router", "Name", { "1:RT1" } },
        { "NIC", "Name", { "1:N50", "1:N51", "1:N52", "1:N53", "1:N54" } },
        { "Netzwerk", "IP", { "1:10.0.0.50", "1:10.0.0.51", "1:10.0.0.52", "1:10.0.0.53", "1:10.0.0.54" } },
        { "DHCP_Bereiche", "Subnet", { "1:10.1.0.0", "1:10.2.0.0", "1:10.3.0.0" } },
        { "DHCP_Bereichsoptionen", "Option", { "1:O80", "1:O81", "1:O82" } },
        { "DNS_Zonen", "Name", { "1:z110", "1:z111" } },
        { "DNS_ZonenInfo", "Name", { "1:r110", "1:r111" } },
        { "DFÜ", "Name", { "1:dA", "1:dR", "1:dS" } },
        { "Eigenschaften", "Name", { "1:eA", "1:eDS", "1:eH", "1:eK", "1:eN", "1:eR", "1:eS", "1:eZ" } },
        { "Laufwerke", "Bezeichnung, Typ", { "2:C:|Festplatte", "1:D:|CD" } },
    };
    // Adds the cases anew for each engine, with the engine in the tag to keep the tags distinct.
    for (const QString &engine : TestDatabase::engines()) {
        for (const Case &c : cases)
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QString::fromUtf8(c.table)))
                << engine << QString::fromUtf8(c.table) << QString::fromUtf8(c.fields) << c.rows;
    }
}

// Each case names the column and id under which the test inserts its own rows. The parent has to
// be an object of customer 1 in the fixture, such as NIC 50 or DHCP service 70, or the inserted
// rows would not be listed at all.
void ListStatementTest::statement_sortsInGermanOrder_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("parentColumn");
    QTest::addColumn<int>("parent");
    // A table joins the test with one entry here: where to insert, which field receives the names
    // and sorts the list, and the parent that ties the rows to the customer.
    struct Case
    {
        const char *table;
        const char *field;
        const char *parentColumn;
        int parent;
    };
    // One table of every branch of the statement, with rows of the customer's objects.
    const Case cases[] = {
        { "Server", "Name", "KundenID", 1 },
        { "Arbeitstation", "Name", "KundenID", 1 },
        { "Router", "Name", "KundenID", 1 },
        { "NIC", "Name", "ServerID", 10 },
        { "Netzwerk", "IP", "NICID", 50 },
        { "DHCP_Bereiche", "Subnet", "DHCPID", 70 },
        { "DHCP_Bereichsoptionen", "Option", "BereichID", 80 },
        { "DNS_Zonen", "Name", "DNSID", 100 },
        { "DNS_ZonenInfo", "Name", "ZonenID", 110 },
        { "DFÜ", "Name", "RouterID", 12 },
        { "Eigenschaften", "Name", "KundenID", 1 },
        { "Software", "Produkt", "ArbeitstationID", 11 },
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const Case &c : cases)
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QString::fromUtf8(c.table)))
                << engine << QString::fromUtf8(c.table) << QString::fromUtf8(c.field)
                << QString::fromUtf8(c.parentColumn) << c.parent;
    }
}

// Inserts seven names in mixed order and expects the statement to return them in German dictionary
// order, on each engine and in each branch.
void ListStatementTest::statement_sortsInGermanOrder()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, parentColumn);
    QFETCH(int, parent);
    // A database of its own for each case, since the test adds rows to it. It is declared before
    // the connection and the recordset, so it is destroyed after them.
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Db::Connection connection = db.connection();
    fill(connection);
    // ä is sorted as a, so älpha follows Alpha, and ö as o, so oben comes before Ödland (b before
    // d). Between beta and Beta the small letter goes first. By character code the order would be
    // Alpha, Beta, Zeta, beta, oben, Ödland, älpha. Both spellings of beta must appear, so
    // grouping may not merge names that differ only in case.
    const QStringList german { "Alpha", "älpha", "beta", "Beta", "oben", "Ödland", "Zeta" };
    // The insert order differs from the expected one, so rows returned just as they were stored
    // would fail. Passing the values in one arg() call replaces all markers at once, so no
    // inserted text is searched for markers again.
    for (const QString &name : QStringList { "Zeta", "beta", "Ödland", "Alpha", "Beta", "oben", "älpha" })
        connection.execute(QStringLiteral("INSERT INTO [%1] ([%2], [%3]) VALUES (%4, '%5')")
                               .arg(table, parentColumn, field, QString::number(parent), name));
    // check and build take the same names, but check has the connection first and build the
    // customer last. An empty message means that the statement may be built from these names.
    QCOMPARE(ListStatement::check(connection, field, table, field), QString());
    Db::Recordset rs;
    rs.open(ListStatement::build(field, table, field, 1), connection);
    QStringList sorted;
    // Tests eof before the first read, so an empty result leaves the list empty and the comparison
    // fails with a readable difference.
    for (; !rs.eof(); rs.moveNext()) {
        const QString value = rs.value(field).toString();
        // The fixture's own rows of customer 1, such as SRV1, are in the result too. They are
        // skipped here so that only the seven inserted names are compared, still in the order of
        // the result.
        if (german.contains(value))
            sorted << value;
    }
    QCOMPARE(sorted, german);
}

// Takes the same route as the printed list: split the fields, have the names checked, build the
// statement, read its rows. Here the customer is 1, the owner of the fixture rows that are
// expected.
void ListStatementTest::statement_listsTheCustomersRows()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(QString, fields);
    QFETCH(QStringList, expected);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Db::Connection connection = db.connection();
    fill(connection);

    // The split names serve twice: the first is the sort field, and all of them are the column
    // names under which the values are read back.
    const QStringList names = ListStatement::names(fields);
    QCOMPARE(ListStatement::check(connection, fields, table, names.first()), QString());
    Db::Recordset rs;
    rs.open(ListStatement::build(fields, table, names.first(), 1), connection);
    QStringList rows;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList values;
        for (const QString &name : names)
            values << rs.value(name).toString();
        // Puts a row into one string so that a difference is easy to read: total 2 with C: and
        // Festplatte becomes "2:C:|Festplatte". A list with one field has no bar.
        rows << rs.value(QStringLiteral("Total")).toString() + QLatin1Char(':') + values.join(u'|');
    }
    QCOMPARE(rows, expected);
}

// Begins with two accepted definitions, whose message is empty, and goes on with one refusal per
// rule. The messages quote the name as it was given, so the texts also show how the fields were
// split.
void ListStatementTest::check_refusesNamesTheDatabaseLacks_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("message");
    const QString end = QStringLiteral(" Die Liste wird nicht gedruckt.");
    for (const QString &engine : TestDatabase::engines()) {
        // Starts a row with the engine already filled in and returns it, so each use below adds
        // the remaining four columns in order: fields, table, sort and message.
        const auto row = [&engine](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name))) << engine;
        };
        // Table, field and sort names are accepted in any mix of capital and small letters.
        row("good, other case") << "bezeichnung, TYP"
                                << "laufwerke"
                                << "typ" << QString();
        // A comparison that folds only ASCII letters would take ü and Ü for different ones and
        // refuse this table.
        row("good, umlaut in other case") << "Name, Telefon"
                                          << "dfü"
                                          << "NAME" << QString();
        row("unknown table") << "Name"
                             << "Gibtsnicht"
                             << "Name"
                             << "Die Tabelle 'Gibtsnicht' gibt es in der Datenbank nicht." + end;
        // Grid gets the same answer as a table that does not exist; there is no separate message
        // for it.
        row("table that is no list table") << "Layout"
                                           << "Grid"
                                           << "Layout"
                                           << "Die Tabelle 'Grid' gibt es in der Datenbank nicht." + end;
        // The table entry is one name and is not split, so the whole text is looked up and quoted
        // back.
        row("statement in the table") << "Name"
                                      << "Server]; DROP TABLE [Kunden"
                                      << "Name"
                                      << "Die Tabelle 'Server]; DROP TABLE [Kunden' gibt es in der Datenbank nicht."
                + end;
        // Split at the comma, the fields are "Name]" and "[id". Neither is a column, and the
        // message names the first one met.
        row("bracket in a field") << "Name], [id"
                                  << "Server"
                                  << "Name"
                                  << "Das Feld 'Name]' gibt es in der Tabelle 'Server' nicht." + end;
        // Without a comma the whole text is a single field name, which no column matches.
        row("semicolon in a field") << "Name; DELETE FROM Kunden"
                                    << "Server"
                                    << "Name"
                                    << "Das Feld 'Name; DELETE FROM Kunden' gibt es in der Tabelle 'Server' nicht."
                + end;
        // Name is a column of Server and passes, Kunde is not: each field is checked, and one
        // unknown name refuses the whole list.
        row("field of another table") << "Name, Kunde"
                                      << "Server"
                                      << "Name"
                                      << "Das Feld 'Kunde' gibt es in der Tabelle 'Server' nicht." + end;
        // The field does exist here. What is missing is the link to a customer: the table has no
        // branch of its own, so its rows would be filtered by ArbeitstationID, which Kunden lacks.
        row("customers") << "Kunde"
                         << "Kunden"
                         << "Kunde"
                         << "Die Tabelle 'Kunden' hat keine Spalte 'ArbeitstationID', über die ihre Zeilen einem "
                            "Kunden zugeordnet werden."
                + end;
        // check has to tell the kind of table by the same exact spelling as build does. With the
        // small i, build would filter by ArbeitstationID, which this table lacks, so the name is
        // refused here before such a statement is run.
        row("zone records spelt with small i") << "Name"
                                               << "DNS_Zoneninfo"
                                               << "Name"
                                               << "Die Tabelle 'DNS_Zoneninfo' hat keine Spalte 'ArbeitstationID', "
                                                  "über die ihre Zeilen einem Kunden zugeordnet werden."
                + end;
        // Kunde is missing from the table and from the fields alike; the message about the missing
        // column is the one expected.
        row("sort not in the table") << "Name"
                                     << "Server"
                                     << "Kunde"
                                     << "Das Sortierfeld 'Kunde' gibt es in der Tabelle 'Server' nicht." + end;
        // CPU passes as a column of Server but is not printed. The statement groups by the printed
        // fields, so a column outside them has no single value per row to sort by.
        row("sort not printed") << "Name"
                                << "Server"
                                << "CPU"
                                << "Nach dem Feld 'CPU' kann nur sortiert werden, wenn es in der Liste gedruckt wird."
                + end;
    }
}

// The database is not filled, because check depends on which tables and columns exist and not on
// their rows.
void ListStatementTest::check_refusesNamesTheDatabaseLacks()
{
    QFETCH(QString, engine);
    QFETCH(QString, fields);
    QFETCH(QString, table);
    QFETCH(QString, sort);
    QFETCH(QString, message);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    QCOMPARE(ListStatement::check(db.connection(), fields, table, sort), message);
}

// Runs with a core application only, as nothing in these tests draws or needs a GUI.
QTEST_GUILESS_MAIN(ListStatementTest)
#include "ListStatementTest.moc"
