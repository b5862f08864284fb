/*
 * Fills a database with a fixed set of linked rows and keeps the ids that tests need to refer to
 * them. Everything goes in through one helper, which writes a single row and reads its id back.
 * Rows are written from the top down, since a child row needs the id of its parent: customer, then
 * machines, then what belongs to the machines. Ids needed by tests stay in the members, those
 * needed only for the next level stay local, and the rest are dropped.
 */
#include "ReportFixture.h"

#include <db/Recordset.h>

// Table and column names become part of the SQL text, while the values are bound. For columns Name
// and Wert the statement reads "insert into [T] ([Name], [Wert]) values (?, ?)". The brackets are
// needed for names such as Netzwerk-Laufwerke or MAC-Adresse, whose hyphen would otherwise read as
// a minus.
qint32 ReportFixture::insert(Db::Connection &connection, const QString &table, const QStringList &columns,
                             const QVariantList &values)
{
    // One mark per column, not per value, so both lists must have the same length and order.
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    connection.execute(QStringLiteral("insert into [") + table + QStringLiteral("] ([") + columns.join(QStringLiteral("], ["))
                           + QStringLiteral("]) values (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                       values);
    // The highest id is taken for the new row's. This holds while ids rise with each insert and
    // nobody else inserts into the table in between.
    Db::Recordset set;
    set.open(QStringLiteral("select max(id) as id from [") + table + QStringLiteral("]"), connection);
    set.moveFirst();
    return set.value(0).toInt();
}

// Members are set as their rows go in, so after an exception the ids not yet reached are still 0.
void ReportFixture::create(Db::Connection &c)
{
    customer = insert(c, QStringLiteral("Kunden"),
                      {"Kundennummer", "Kunde", "ZH", "Adresse", "Wohnort", "Telefon1", "Email1", "Administrator",
                       "AdminPasswort", "Einwahl1", "Benutzername1", "Passwort1", "Notiz"},
                      {"K-100", "Muster AG", "Herr Muster", "Hauptstrasse 1", "Bern", "031 123 45 67", "info@muster.ch",
                       "admin", "geheim!", "0800 111", "einwahl", "pw1", "Kundennotiz"});
    // Eigenschaften serves several kinds of owner. The key column that is filled decides which
    // one: here KundenID, further down ServerID, DruckerID, NICID and ZonenID.
    insert(c, QStringLiteral("Eigenschaften"), {"KundenID", "Name", "Wert"}, {customer, "Vertrag", "Gold"});

    server1 = insert(c, QStringLiteral("Server"),
                     {"KundenID", "Domäne", "Name", "Funktion", "Betriebsystem", "CPU", "Notiz"},
                     {customer, "FIRMA", "SRV1", "Dateiserver", "Debian 12", "Xeon", "Servernotiz"});
    // Only the key and naming columns are given, which covers a machine with its other fields
    // unset.
    server2 = insert(c, QStringLiteral("Server"), {"KundenID", "Domäne", "Name", "Funktion"},
                     {customer, "LAB", "SRV2", "Testserver"});
    workstation = insert(c, QStringLiteral("Arbeitstation"), {"KundenID", "Domäne", "Name", "Betriebsystem"},
                         {customer, "FIRMA", "PC1", "Windows 11"});
    // No domain is given, so the contents list this machine as plain "RT1", where a server appears
    // as "SRV1.FIRMA".
    router = insert(c, QStringLiteral("Router"), {"KundenID", "Name", "Installationsdatum"}, {customer, "RT1", "01.02.2024"});
    // A second customer, whose server must stay out of the first one's report.
    const qint32 other = insert(c, QStringLiteral("Kunden"), {"Kunde"}, {"Leer GmbH"});
    emptyServer = insert(c, QStringLiteral("Server"), {"KundenID", "Name"}, {other, "LEER1"});

    const QVariant s1 = server1;
    insert(c, QStringLiteral("Eigenschaften"), {"ServerID", "Name", "Wert"}, {s1, "Standort", "Keller"});
    insert(c, QStringLiteral("Laufwerke"), {"ServerID", "Typ", "Zuordnung", "Bezeichnung", "Seriennummer", "Grösse", "Frei", "Notiz"},
           {s1, "Festplatte", "C:", "System", "SN-C", "500 GB", "200 GB", "Laufwerknotiz"});
    insert(c, QStringLiteral("Laufwerke"), {"ServerID", "Typ", "Zuordnung", "Bezeichnung"}, {s1, "CD-Rom", "D:", "Brenner"});
    insert(c, QStringLiteral("Freigaben"), {"ServerID", "Name", "Beschreibung", "Pfad", "Notiz"},
           {s1, "Daten", "Abteilungsdaten", "D:\\Daten", "Freigabenotiz"});
    insert(c, QStringLiteral("Netzwerk-Laufwerke"), {"ServerID", "Zuordnung", "Pfad"}, {s1, "X:", "\\\\nas\\archiv"});
    // The printer is a child of the server and a parent too: its id is the key of the next two
    // rows.
    printer = insert(c, QStringLiteral("Drucker"), {"ServerID", "Name", "Freigabe", "Toner", "Notiz"},
                     {s1, "LaserJet", "HPLJ", "TN-90", "Druckernotiz"});
    insert(c, QStringLiteral("Eigenschaften"), {"DruckerID", "Name", "Wert"}, {printer, "Fach", "A4"});
    // This id is dropped on purpose: nic is to hold the server's own card, inserted below.
    insert(c, QStringLiteral("NIC"), {"DruckerID", "Name", "MAC-Adresse"}, {printer, "Druckerkarte", "00:11:22:33:44:55"});
    // The note reads "never printed", a text that can be searched for in the output to show the
    // column stays out.
    insert(c, QStringLiteral("Grafikkarten"), {"ServerID", "Modell", "Treiber", "Bildschirmfrequenz", "Notiz"},
           {s1, "Matrox G200", "mga", "60 Hz", "nie gedruckt"});
    nic = insert(c, QStringLiteral("NIC"), {"ServerID", "Name", "MAC-Adresse", "Installationsdatum", "Notiz"},
                 {s1, "eth0", "AA:BB:CC:DD:EE:FF", "03.03.2023", "Kartennotiz"});
    insert(c, QStringLiteral("Netzwerk"), {"NICID", "DHCP", "IP", "Subnet", "Gateway", "DNS", "WINS"},
           {nic, "0", "192.168.1.10", "255.255.255.0", "192.168.1.1", "192.168.1.2", ""});
    insert(c, QStringLiteral("Eigenschaften"), {"NICID", "Name", "Wert"}, {nic, "Switchport", "17"});

    // Scopes hang on the DHCP row, not on the server, so its id is needed for one step only. The
    // DNS zones below follow the same pattern.
    const qint32 dhcp = insert(c, QStringLiteral("DHCP"), {"ServerID"}, {s1});
    scope = insert(c, QStringLiteral("DHCP_Bereiche"), {"DHCPID", "Subnet"}, {dhcp, "192.168.1.0"});
    insert(c, QStringLiteral("DHCP_Bereichsoptionen"), {"BereichID", "Option", "Wert"}, {scope, "003 Router", "192.168.1.1"});
    insert(c, QStringLiteral("DHCP_Bereichsoptionen"), {"BereichID", "Option", "Wert"}, {scope, "006 DNS", "192.168.1.2"});
    const qint32 dns = insert(c, QStringLiteral("DNS"), {"ServerID"}, {s1});
    zone = insert(c, QStringLiteral("DNS_Zonen"), {"DNSID", "Name"}, {dns, "firma.local"});
    insert(c, QStringLiteral("DNS_Zoneninfo"), {"ZonenID", "Name", "Typ", "Daten"}, {zone, "www", "A", "192.168.1.20"});
    insert(c, QStringLiteral("Eigenschaften"), {"ZonenID", "Name", "Wert"}, {zone, "TTL", "3600"});

    // The two services differ in Status, 1 and 0, so both values occur.
    insert(c, QStringLiteral("Dienste"), {"ServerID", "Name", "Service", "Status", "Notiz"}, {s1, "Spooler", "spoolsv", 1, "Dienstnotiz"});
    insert(c, QStringLiteral("Dienste"), {"ServerID", "Name", "Service", "Status"}, {s1, "Telnet", "tlntsvr", 0});
    insert(c, QStringLiteral("Globale_Gruppen"), {"ServerID", "Name", "Beschreibung", "Mitglieder"}, {s1, "Domänen-Admins", "Admins", "admin"});
    insert(c, QStringLiteral("Lokale_Gruppen"), {"ServerID", "Name", "Beschreibung"}, {s1, "Druck-Operatoren", "Drucken"});
    insert(c, QStringLiteral("Benutzer"), {"ServerID", "Kurzname", "Benutzername", "Passwort", "Notiz"},
           {s1, "hmu", "Hans Muster", "Sommer2024", "Benutzernotiz"});
    insert(c, QStringLiteral("Software"), {"ServerID", "Hersteller", "Produkt", "Version", "ProduktID"},
           {s1, "Acme", "Office", "Version 1.0; SP2", "nie gedruckt"});
    // The description contains "|", the character that separates cells in the report control's
    // table strings such as "x|y". It has to come out as text within one cell.
    insert(c, QStringLiteral("Software"), {"ServerID", "Hersteller", "Produkt", "Beschreibung"},
           {s1, "Acme", "Zip", "packt|entpackt"});
    insert(c, QStringLiteral("DFÜ"), {"ServerID", "Name", "Telefon", "Benutzer", "Passwort", "Notiz"},
           {s1, "Notfall", "0800 222", "ras", "raspw", "DFÜnotiz"});
    insert(c, QStringLiteral("Systemkomponente"), {"ServerID", "Name", "Treiber", "Version", "Datum"},
           {s1, "RAID-Controller", "megaraid", "7.1", "01.01.2022"});
    insert(c, QStringLiteral("Bios"), {"ServerID", "Modell", "Bezeichnung", "Typ", "Datum"}, {s1, "Phoenix", "BIOS 4.0", "UEFI", "05.05.2021"});
    insert(c, QStringLiteral("Routing"), {"ServerID", "Ziel", "Maske", "Gateway", "Schnittstelle", "Metrik"},
           {s1, "10.0.0.0", "255.0.0.0", "192.168.1.254", "eth0", "1"});
    insert(c, QStringLiteral("Umgebungsvariablen"), {"ServerID", "Variable", "Wert"}, {s1, "PATH", "/usr/bin"});

    // Child tables already used for the server, now keyed by the workstation and then the router,
    // so a query that filters by the wrong key column shows up.
    insert(c, QStringLiteral("Bios"), {"ArbeitstationID", "Modell"}, {workstation, "AMI"});
    insert(c, QStringLiteral("Globale_Gruppen"), {"ArbeitstationID", "Name"}, {workstation, "NieGedruckt"});
    insert(c, QStringLiteral("NIC"), {"RouterID", "Name", "MAC-Adresse"}, {router, "wan0", "11:22:33:44:55:66"});
    insert(c, QStringLiteral("Routing"), {"RouterID", "Ziel", "Maske", "Gateway"}, {router, "0.0.0.0", "0.0.0.0", "10.1.1.1"});
    // A drive without an owner: a null ServerID equals no id, so this row should turn up under no
    // server.
    insert(c, QStringLiteral("Laufwerke"), {"ServerID", "Zuordnung"}, {QVariant(), "nie"});
}
