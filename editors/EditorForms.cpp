/*
 * Holds the descriptions from which the record editors are set up, one per form name. Small
 * helpers build boxes and required-field entries; form and objectNode fill in what many forms
 * share, and the single forms then override what differs. table gathers the results once, on first
 * use, and find and names read from it. Box indexes tie the parts together: required fields, focus
 * rules and the hooks in CustomerLogo and EditorControls refer to boxes by these numbers, so
 * renumbering a box means changing those places as well.
 */
#include "EditorForms.h"

#include "CustomerLogo.h"
#include "EditorControls.h"

#include <QHash>

namespace {

using Kind = EditorField::Kind;
using Tree = EditorDescription::TreeUpdate;

// Has no caption and no length limit. form puts boxes of this kind on the carried list, so a
// hidden box that is no parent key needs that list set by hand afterwards.
EditorField hidden(int index, const char *column)
{
    return { index, QString::fromUtf8(column), QString(), 0, 0, Kind::Hidden };
}

/** A box with the usual caption: its column and a colon. */
EditorField line(int index, const char *column, int limit = 0, int page = 0)
{
    // The column name doubles as the caption: "Telefon1" is shown as "Telefon1:". A form that
    // wants another caption changes the label afterwards. Names such as "Domäne" depend on this
    // source being stored as UTF-8.
    const QString name = QString::fromUtf8(column);
    return { index, name, name + QLatin1Char(':'), page, limit, Kind::Line };
}

// Takes the page before the limit, whereas line takes the limit before the page. Both are plain
// integers, so a swapped pair compiles without complaint: note(13, ..., 1, 1500) is page 1 with
// 1500 characters, line(9, ..., 12, 1) is 12 characters on page 1.
EditorField note(int index, const char *column, const char *label, int page = 0, int limit = 0)
{
    return { index, QString::fromUtf8(column), QString::fromUtf8(label), page, limit, Kind::Note };
}

// The control name stays empty, so the check applies to the box with this index.
RequiredField required(int index, const char *message)
{
    return { index, QString::fromUtf8(message), QString() };
}

EditorDescription frmKunden()
{
    EditorDescription d;
    d.form = QStringLiteral("frmKunden");
    d.table = QStringLiteral("Kunden");
    d.caption = QStringLiteral("Kunden");
    d.helpTopic = 230;
    // One topic for each entry of pages, in the same order; a new page needs an entry here too.
    d.pageTopics = { 230, 1590, 1590 };
    d.pages = { QStringLiteral("Kunde"), QStringLiteral("Einwahl / Passwort"), QStringLiteral("Notiz") };
    d.fields = { line(0, "Kundennummer", 15), line(1, "Kunde", 50), line(2, "ZH", 50), line(3, "Adresse", 50),
        line(4, "Wohnort", 50), line(5, "Telefon1", 15), line(6, "Telefon2", 15), line(7, "Email1", 50),
        line(8, "Email2", 50) };
    // Adds three dial-in connections on page 1. For i = 1 these are box 10 on Einwahl2, box 13 on
    // Benutzername2 and box 16 on Passwort2. CustomerLogo::layoutPage computes the same numbers,
    // so start and spacing have to stay in step with it.
    for (int i = 0; i < 3; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        // The temporary byte array lives until the end of the statement, and line has copied the
        // text into a QString by then.
        d.fields.append(line(9 + i, QByteArray("Einwahl" + n).constData(), 15, 1));
        d.fields.append(line(12 + i, QByteArray("Benutzername" + n).constData(), 50, 1));
        d.fields.append(line(15 + i, QByteArray("Passwort" + n).constData(), 15, 1));
    }
    d.fields.append(line(18, "Administrator", 50, 1));
    d.fields.append(line(19, "AdminPasswort", 15, 1));
    d.fields.append(note(20, "Notiz", "", 2));
    // Goes through the connections row by row (9, 12, 15, then 10, 13, 16), as the grid shows
    // them, while the indexes run down the columns. Box 20 is not listed; CustomerLogo::layoutPage
    // links it after the browse button.
    d.tabOrder = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 10, 13, 16, 11, 14, 17, 18, 19 };
    d.required = { required(1, "Der Name ist zur Speicherung zwingend!") };
    d.explicitWrites = { 1 };
    d.treeUpdate = Tree::ObjectNode;
    d.keyPrefix = QStringLiteral("Kunden:ID=");
    d.image = QStringLiteral("user");
    d.propertyField = QStringLiteral("KundenID");
    d.newNodeParent = EditorDescription::NewNodeParent::Root;
    d.editClicksSelected = true;
    d.nameField = 1;
    d.firstField = 0;
    // Enter or the down arrow in the last box of a page leads to the next page: 8 to page 1, 19 to
    // page 2. Going up, box 9 returns to page 0, and box 0 wraps round to the last page.
    d.pageEnd = { { 8, 1 }, { 19, 2 } };
    d.pageStart = { { 0, 2 }, { 9, 0 } };
    // Both hooks address boxes by fixed numbers and work as a pair: layoutPage places the widgets
    // that build has created.
    d.hooks.build = CustomerLogo::build;
    d.hooks.layoutPage = CustomerLogo::layoutPage;
    return d;
}

/** Servers and workstations: twins that differ in their table, texts and one column. */
EditorDescription machine(bool server)
{
    EditorDescription d;
    d.form = server ? QStringLiteral("frmServer") : QStringLiteral("frmArbeitsstation");
    d.table = server ? QStringLiteral("Server") : QStringLiteral("Arbeitstation");
    // Caption, key prefix and BIOS column are derived from the table name, so the table has to be
    // set before them.
    d.caption = d.table;
    d.helpTopic = server ? 240 : 250;
    d.pages = { QStringLiteral("Daten"), QStringLiteral("Notiz") };
    // Box 10 is the one whose column depends on the kind of machine; the other boxes have the same
    // columns in both tables.
    d.fields = { hidden(0, "KundenID"), line(1, "Domäne", 50), line(2, "Name", 50), line(3, "Funktion", 50),
        line(4, "Betriebsystem", 50), line(5, "Servicepack", 50), line(6, "Seriennummer", 50), line(7, "CPU", 50),
        line(8, "Arbeitspeicher", 50), line(9, "Installationsdatum"), line(10, server ? "Service" : "Servicedatum"),
        note(11, "Notiz", "", 1) };
    d.required = { required(2,
        server ? "Der Servername ist zur Speicherung zwingend!"
               : "Der Arbeitstationsname ist zur Speicherung zwingend!") };
    d.explicitWrites = { 2 };
    d.treeUpdate = Tree::ObjectNode;
    d.keyPrefix = d.table + QStringLiteral(":ID=");
    d.image = server ? QStringLiteral("server") : QStringLiteral("computer");
    d.nameField = 2;
    // The name comes first although its box is the second: "pc1" with domain "lan" gives the node
    // text "pc1.lan", and a blank domain leaves "pc1".
    d.domainField = 1;
    // Gives "ServerID" or "ArbeitstationID", the names of the parent-key columns that frmBios
    // lists.
    d.biosColumn = d.table + QStringLiteral("ID");
    d.carried = { 0 };
    d.firstField = 1;
    d.pageEnd = { { 10, 1 } };
    d.pageStart = { { 0, 1 } };
    d.resetsMousePointer = server;
    return d;
}

EditorDescription frmRouter()
{
    EditorDescription d;
    d.form = QStringLiteral("frmRouter");
    d.table = QStringLiteral("Router");
    d.caption = QStringLiteral("Router");
    d.helpTopic = 310;
    // This form replaces both default captions. The ampersand marks the shortcut letter, so
    // closing is on h here and on c in forms that keep the default.
    d.saveCaption = QStringLiteral("&Aktuallisieren");
    d.closeCaption = QStringLiteral("Sc&hliessen");
    d.fields = { hidden(0, "KundenID"), line(1, "Name", 50), line(2, "Installationsdatum"), note(3, "Notiz", "Notiz:") };
    d.required = { required(1, "Der Routername ist zur Speicherung zwingend!") };
    d.explicitWrites = { 1 };
    d.treeUpdate = Tree::ObjectNode;
    d.keyPrefix = QStringLiteral("Router:ID=");
    d.image = QStringLiteral("router");
    d.nameField = 1;
    // Matches the third hidden box of frmBios, which ties a BIOS row to its router.
    d.biosColumn = QStringLiteral("RouterID");
    d.carried = { 0 };
    d.firstField = 1;
    return d;
}

EditorDescription frmBios()
{
    EditorDescription d;
    d.form = QStringLiteral("frmBios");
    d.table = QStringLiteral("Bios");
    d.caption = QStringLiteral("BIOS");
    d.helpTopic = 300;
    // Three possible owners, one column for each kind of machine. There is no carried list,
    // because alwaysClose ends the editor after a save and no next new row follows.
    d.fields = { hidden(0, "ServerID"), hidden(1, "ArbeitstationID"), hidden(2, "RouterID"), line(3, "Modell", 50),
        line(4, "Bezeichnung", 50), line(5, "Typ", 50), line(6, "Datum") };
    // Modell is written as typed, but nothing is required here, so a BIOS row can be saved with
    // blank boxes.
    d.explicitWrites = { 3 };
    d.alwaysClose = true;
    d.firstField = 3;
    return d;
}

/** A form of the usual kind: a table, its caption, help, parent-key boxes and visible boxes. */
EditorDescription form(const char *name, const char *table, const char *caption, int topic,
                       const QList<EditorField> &fields)
{
    EditorDescription d;
    d.form = QString::fromUtf8(name);
    d.table = QString::fromUtf8(table);
    d.caption = QString::fromUtf8(caption);
    d.helpTopic = topic;
    d.fields = fields;
    // Sorts the boxes by kind: hidden ones are carried to the next new row, and the first other
    // one takes the focus. Two machine keys followed by line(2, ...) give carried = { 0, 1 } and
    // firstField = 2. With hidden boxes alone firstField stays -1, and boxes appended after this
    // call are not considered.
    for (const EditorField &f : fields) {
        if (f.kind == Kind::Hidden)
            d.carried.append(f.index);
        else if (d.firstField < 0)
            d.firstField = f.index;
    }
    return d;
}

/** An editor whose rows are nodes of the tree. */
void objectNode(EditorDescription &d, const char *prefix, const char *image, const char *propertyField, int nameField)
{
    d.treeUpdate = Tree::ObjectNode;
    d.keyPrefix = QString::fromUtf8(prefix);
    d.image = QString::fromUtf8(image);
    d.propertyField = QString::fromUtf8(propertyField);
    d.nameField = nameField;
    // Replaces the list rather than adding to it. A form that writes further boxes explicitly has
    // to set the list after this call.
    d.explicitWrites = { nameField };
}

QList<EditorField> machineKeys()
{
    // These take indexes 0 and 1, so a form's own boxes start at 2, or at 3 after ownerKeys.
    // EditorControls::writeShareOwner relies on this order.
    return { hidden(0, "ServerID"), hidden(1, "ArbeitstationID") };
}

QList<EditorField> ownerKeys()
{
    return machineKeys() << hidden(2, "RouterID");
}

QList<EditorDescription> moreForms()
{
    QList<EditorDescription> all;

    EditorDescription nic = form("frmNIC", "NIC", "Netzwerkkarten", 320,
        ownerKeys() << hidden(3, "DruckerID") << line(4, "Name", 100) << line(5, "MAC-Adresse", 50)
                    << line(6, "Installationsdatum") << note(7, "Notiz", "Notiz:"));
    // Exchanges the columns of boxes 2 and 3: the printer key comes before the router key in this
    // form. The carried list made by form holds indexes 0 to 3 and therefore still fits.
    nic.fields[2] = hidden(2, "DruckerID");
    nic.fields[3] = hidden(3, "RouterID");
    nic.required = { required(4, "Der Name ist zur Speicherung zwingend!") };
    // The prefix does not name the form's own table but Netzwerk and its parent key NICID, which
    // frmNetwerk edits. The node of a card thus leads to its IP parameters.
    objectNode(nic, "Netzwerk:NICID=", "nic", "NICID", 4);
    all << nic;

    EditorDescription ip = form("frmNetwerk", "Netzwerk", "IP-Parameter", 290,
        { hidden(0, "NICID"), hidden(1, "DHCP"), line(2, "IP", 15), line(3, "Subnet", 15), line(4, "Gateway", 15),
            line(5, "DNS", 15), line(6, "WINS", 15) });
    // form has put the hidden DHCP box on the list as well. That box holds a setting, not a parent
    // key, so it is taken off again and its value is not kept for the next new row.
    ip.carried = { 0 };
    ip.firstControl = QStringLiteral("chkDHCP");
    ip.required = { required(2, "Die IP-Adresse ist zur Speicherung zwingend!"),
        required(3, "Die Subnet-Mask ist zur Speicherung zwingend!") };
    ip.selectOnFocus = false;
    ip.keyExempt = { 5 };
    ip.hooks.build = EditorControls::buildDhcpSwitch;
    // The field is ignored, so both required boxes follow the same rule: address and subnet mask
    // are demanded while DHCP is off and may stay blank while it is on.
    ip.hooks.requiredActive = [](const RecordEditor &e, const RequiredField &) { return EditorControls::dhcpOff(e); };
    ip.hooks.beforeWrite = EditorControls::writeDhcp;
    all << ip;

    EditorDescription printer = form("frmDrucker", "Drucker", "Drucker", 1540,
        machineKeys() << line(2, "Name", 50) << line(3, "Freigabe", 50) << line(4, "Seriennummer", 50)
                      << line(5, "Toner", 50) << line(6, "Schnittstelle", 50) << line(7, "Installationsdatum")
                      << line(8, "Servicedatum") << note(9, "Notiz", "Notiz:"));
    printer.required = { required(2, "Der Druckername ist zur Speicherung zwingend!") };
    objectNode(printer, "Drucker:ID=", "printer", "DruckerID", 2);
    all << printer;

    EditorDescription scope = form("frmDHCPBereich", "DHCP_Bereiche", "DHCP-Bereich", 260,
        { hidden(0, "DHCPID"), line(1, "Subnet", 50) });
    scope.required = { required(1, "Das Subnet ist zur Speicherung zwingend!") };
    // As with network cards, the prefix names the child table and its parent key, here those of
    // frmDHCPOption. The property field is left empty.
    objectNode(scope, "DHCP_Bereichsoptionen:BereichID=", "iprange", "", 1);
    all << scope;

    EditorDescription option = form("frmDHCPOption", "DHCP_Bereichsoptionen", "DHCP-Option", 1490,
        { hidden(0, "BereichID"), line(1, "Option", 50), line(2, "Wert", 50) });
    option.required = { required(1, "Die Option ist zur Speicherung zwingend!"),
        required(2, "Der Wert ist zur Speicherung zwingend!") };
    option.explicitWrites = { 1 };
    all << option;

    EditorDescription zone = form("frmZonen", "DNS_Zonen", "Zonen", 330, { hidden(0, "DNSID"), line(1, "Name", 50) });
    zone.required = { required(1, "Der Name ist zur Speicherung zwingend!") };
    // The key points at the entries of the zone, which frmZoneninfo edits through its hidden
    // ZonenID box.
    objectNode(zone, "DNS_Zoneninfo:ZonenID=", "folder", "ZonenID", 1);
    zone.saveIsDefault = true;
    zone.arrowKeys = false;
    all << zone;

    EditorDescription record = form("frmZoneninfo", "DNS_Zoneninfo", "Zoneninfo", 340,
        { hidden(0, "ZonenID"), line(1, "Name", 50), line(2, "Typ", 50), line(3, "Daten", 250) });
    // The type is chosen from the menu that buildRecordTypeMenu adds, not typed. It is still
    // required and written explicitly. The kind is changed after form has run, which does no harm
    // to the focus rule: box 1 comes first either way.
    record.fields[2].kind = Kind::ReadOnly;
    record.required = { required(2, "Der Zonen-Typ ist zur Speicherung zwingend!"),
        required(3, "Die Zonendaten ist zur Speicherung zwingend!") };
    record.explicitWrites = { 2 };
    record.hooks.build = EditorControls::buildRecordTypeMenu;
    all << record;

    EditorDescription drive = form("frmLaufwerke", "Laufwerke", "Laufwerke", 280,
        machineKeys() << line(2, "Bezeichnung", 100) << line(3, "Seriennummer", 50) << line(4, "Zuordnung", 50)
                      << line(5, "Grösse", 20) << line(6, "Frei", 20) << line(7, "Installationsdatum")
                      << note(8, "Notiz", "Notiz:"));
    // Changes the caption alone; the box stays bound to the column Frei. The subscript is a list
    // position, which equals the box index in this form.
    drive.fields[6].label = QStringLiteral("Freier Speicher:");
    // The second entry checks the list box cmbTyp that buildDriveType creates. Its index is -1
    // because no numbered box stands for the drive type.
    drive.required = { required(2, "Die Laufwerksbezeichnung ist zur Speicherung zwingend!"),
        { -1, QStringLiteral("Den Laufwerkstyp ist zur Speicherung zwingend!"), QStringLiteral("cmbTyp") } };
    // The image stays empty because the image hook supplies it: the picture is named after the
    // chosen drive type. imageOnEdit carries a changed type over to the existing node.
    objectNode(drive, "Laufwerke:ID=", "", "LaufwerksID", 2);
    drive.imageOnEdit = true;
    drive.hooks.build = EditorControls::buildDriveType;
    drive.hooks.beforeWrite = EditorControls::writeDriveType;
    drive.hooks.image = EditorControls::driveType;
    all << drive;

    EditorDescription netDrive = form("frmNetzLaufwerk", "Netzwerk-Laufwerke", "Netzwerk-Laufwerk", 1820,
        machineKeys() << line(2, "Zuordnung") << line(3, "Pfad"));
    netDrive.required = { required(2, "Die Zuordnung ist zur Speicherung zwingend!"),
        required(3, "Der Pfad ist zur Speicherung zwingend!") };
    // Uses a fixed picture, the same name that driveTypes lists for network drives, so both kinds
    // of node look alike.
    objectNode(netDrive, "Netzwerk-Laufwerke:ID=", "Netzlaufwerk", "NetzlaufwerkID", 2);
    netDrive.imageOnEdit = true;
    all << netDrive;

    QList<EditorField> owners;
    const char *ownerColumns[] = { "KundenID", "ServerID", "DruckerID", "RouterID", "LaufwerksID", "NICID", "ZonenID",
        "DiensteID", "ArbeitstationID", "DNSID", "DHCPID", "NetzlaufwerkID" };
    // The position in the array becomes the box index, so the keys fill 0 to 11 and the visible
    // boxes begin at 12. A further owner column needs a higher loop bound and shifts the boxes
    // behind it, along with the 12 used below for the required and the explicitly written box.
    for (int index = 0; index < 12; ++index)
        owners << hidden(index, ownerColumns[index]);
    EditorDescription property = form("frmEigenschaften", "Eigenschaften", "Eigenschaften", 1520,
        owners << line(12, "Name", 50) << line(13, "Wert", 250));
    property.required = { required(12, "Der Name ist zur Speicherung zwingend!") };
    property.explicitWrites = { 12 };
    all << property;

    // Box 4 is listed before box 3 on purpose of order, not number: buildServiceFlag chains the
    // tab order 2, 4, 3 in the same way.
    EditorDescription service = form("frmDienste", "Dienste", "Dienste", 270,
        machineKeys() << line(2, "Name", 100) << line(4, "Service", 50) << note(3, "Notiz", "Notiz:")
                      << hidden(5, "Status"));
    // Leaves out box 5, which form has added because it is hidden. Status is a flag kept by
    // chkAktiv, not a parent key.
    service.carried = { 0, 1 };
    service.firstControl = QStringLiteral("chkAktiv");
    service.required = { required(2, "Der Name ist zur Speicherung zwingend!") };
    service.explicitWrites = { 2 };
    service.hooks.build = EditorControls::buildServiceFlag;
    service.hooks.beforeWrite = EditorControls::writeStatus;
    all << service;

    EditorDescription user = form("frmBenutzer", "Benutzer", "Benutzer", 1420,
        machineKeys() << line(2, "Kurzname", 75) << line(3, "Benutzername", 75) << line(4, "Passwort", 75)
                      << note(5, "Privilegien", "Privilegien:", 0, 250) << line(6, "Deaktiviert", 5)
                      << line(7, "Gesperrt", 5) << line(8, "Ablaufdatum", 12) << line(9, "Basislaufwerk", 12, 1)
                      << line(10, "Basispfad", 250, 1) << line(11, "Logonscript", 75, 1) << line(12, "Profil", 250, 1)
                      << note(13, "Lokale Gruppen", "Lokale Gruppen:", 1, 1500)
                      << note(14, "Globale Gruppen", "Globale Gruppen:", 1, 1500) << note(15, "Notiz", "", 2, 250));
    user.pages = { QStringLiteral("Allgemein"), QStringLiteral("Erweitert"), QStringLiteral("Notiz") };
    user.required = { required(2, "Der Kurzname ist zur Speicherung zwingend!") };
    user.explicitWrites = { 2 };
    // Unlike the other forms with pages, this one leaves the focus alone on a page switch and
    // stays on the current page after a save.
    user.pageSwitchMovesFocus = false;
    user.firstPageAfterSave = false;
    all << user;

    // The two group forms differ in form name, table, caption and help topic; the boxes and rules
    // below apply to both.
    for (const bool global : { true, false }) {
        EditorDescription group = global
            ? form("frmGlobaleGruppen", "Globale_Gruppen", "Globale Gruppen", 1810, machineKeys())
            : form("frmLokaleGruppen", "Lokale_Gruppen", "Lokale Gruppen", 1800, machineKeys());
        group.fields << line(2, "Name", 75) << note(3, "Beschreibung", "Beschreibung:", 0, 500)
                     << note(4, "Mitglieder", "Mitglieder:", 0, 1500) << note(5, "Notiz", "Notiz:", 0, 250);
        // form saw just the two hidden keys and left this at -1, since the visible boxes are
        // appended after the call.
        group.firstField = 2;
        group.required = { required(2, "Der Name ist zur Speicherung zwingend!") };
        group.explicitWrites = { 2 };
        all << group;
    }

    EditorDescription ras = form("frmRas", "DFÜ", "DFÜ-Verbindung", 1440,
        ownerKeys() << line(3, "Name", 100) << line(4, "Telefon", 100) << line(5, "Benutzer", 50)
                    << line(6, "Passwort", 100) << note(7, "Notiz", "Notiz:", 0, 50));
    ras.fields[4].label = QStringLiteral("Telefon Nr:");
    ras.required = { required(3, "Der Name der Verbindung ist zur Speicherung zwingend!") };
    ras.explicitWrites = { 3 };
    all << ras;

    EditorDescription route = form("frmRouting", "Routing", "Routing", 1530,
        ownerKeys() << line(3, "Ziel", 15) << line(4, "Maske", 15) << line(5, "Gateway", 15)
                    << line(6, "Schnittstelle", 15) << line(7, "Metrik", 2));
    route.required = { required(3, "Das Ziel ist zur Speicherung zwingend!"),
        required(4, "Die Subnetmaske ist zur Speicherung zwingend!"),
        required(5, "Das Gateway ist zur Speicherung zwingend!"),
        required(6, "Die Schnittstelle ist zur Speicherung zwingend!"),
        required(7, "Die Metrik ist zur Speicherung zwingend!") };
    route.explicitWrites = { 3 };
    all << route;

    EditorDescription environ = form("frmEnviron", "Umgebungsvariablen", "Umgebungsvariablen", 1480,
        machineKeys() << line(2, "Variable", 50) << line(3, "Wert", 150));
    environ.required = { required(2, "Die Variable ist zur Speicherung zwingend!") };
    environ.explicitWrites = { 2 };
    all << environ;

    EditorDescription card = form("frmGrafikkarte", "Grafikkarten", "Grafikkarten", 1500,
        machineKeys() << line(2, "Modell", 100) << line(3, "Treiber", 150) << line(4, "Version", 20)
                      << line(5, "Auflösung", 20) << line(6, "Farbtiefe", 20) << line(7, "Bildschirmfrequenz", 20));
    card.required = { required(2, "Das Modell ist zur Speicherung zwingend!") };
    card.explicitWrites = { 2 };
    all << card;

    EditorDescription device = form("frmDevice", "Systemkomponente", "Systemkomponente", 1510,
        machineKeys() << line(2, "Name", 150) << line(3, "Treiber", 50) << line(4, "Version", 50) << line(5, "Datum"));
    device.required = { required(2, "Der Name ist zur Speicherung zwingend!") };
    device.explicitWrites = { 2 };
    all << device;

    EditorDescription software = form("frmSoftware", "Software", "Software", 1550,
        machineKeys() << line(2, "Hersteller", 100) << line(3, "Produkt", 100) << line(4, "Version", 50)
                      << line(5, "Beschreibung", 100) << line(6, "Pfad", 100) << line(7, "ProduktID", 50));
    // The product is the required box, not the manufacturer, which still takes the focus first as
    // the first visible box.
    software.required = { required(3, "Der Produktname ist zur Speicherung zwingend!") };
    software.explicitWrites = { 3 };
    all << software;

    EditorDescription share = form("frmFreigaben", "Freigaben", "Freigaben", 1830,
        machineKeys() << line(2, "Name", 75) << line(3, "Beschreibung", 500) << line(4, "Pfad", 250)
                      << note(5, "Notiz", "Notiz:", 0, 250));
    share.required = { required(2, "Der Name ist zur Speicherung zwingend!"),
        required(4, "Der Pfad ist zur Speicherung zwingend!") };
    share.explicitWrites = { 2, 4 };
    // Writes the owner keys separately and skips an empty box, so a share of a server gets no
    // value for ArbeitstationID from here.
    share.hooks.beforeWrite = EditorControls::writeShareOwner;
    all << share;

    return all;
}

const QHash<QString, EditorDescription> &table()
{
    // Built on the first call and kept until the program ends; C++ guarantees that this runs once
    // even with several threads. The form name is the key, so two descriptions with the same name
    // would leave just the later one.
    static const QHash<QString, EditorDescription> forms = [] {
        QHash<QString, EditorDescription> all;
        for (const EditorDescription &d : { frmKunden(), machine(true), machine(false), frmRouter(), frmBios() })
            all.insert(d.form, d);
        for (const EditorDescription &d : moreForms())
            all.insert(d.form, d);
        return all;
    }();
    return forms;
}

} // namespace

const EditorDescription *EditorForms::find(const QString &form)
{
    // The name has to match exactly, including case; an unknown name gives a null pointer that the
    // caller must check. A pointer that is returned stays valid while the program runs, as the
    // table is not changed after it is built.
    const auto it = table().constFind(form);
    return it == table().cend() ? nullptr : &it.value();
}

QStringList EditorForms::names()
{
    QStringList names = table().keys();
    // QHash returns its keys in no defined order, so sorting is what makes the list the same from
    // run to run.
    names.sort();
    return names;
}
