/*
 * Fills a Bar in two passes: first a collection of tools, then the menu, tool, status and popup
 * bands that show them. A table with one row per kind of record drives most of both passes, giving
 * create, edit and delete tools and later a popup band for that kind. Builder registers each tool,
 * hands out its identity and remembers it by name and kind, so the band lists can refer to tools
 * by name. A tool must therefore be registered before a band lists it, whereas a sub-band name may
 * be set before that band exists.
 */
#include "BarLayout.h"

#include "TreeImages.h"

#include <Bar.h>

#include <QHash>
#include <QIcon>

namespace {

/** One kind of record: its create, edit and delete commands and the popup band of the existing row. */
struct RecordTools
{
    // Doubles as the key by which apply() finds the row for a popup band, so it has to be unique
    // within the table.
    const char *create;
    const char *createCaption;
    // Null for kinds that can only be created and deleted, such as btNewDNS and btNewDHCP. Code
    // that reads this field tests it first.
    const char *edit;
    // Null together with edit, and read only after edit has been tested.
    const char *editCaption;
    // Expected in each row: unlike edit, it is used without a null test.
    const char *remove;
    const char *removeCaption;
    // Used twice: as the sub-band name of the drop-down create tool and as the name of the popup
    // band added later. Taking both from one field keeps the link between them intact.
    const char *band;
    const char *bandCaption;
    // Theme icon of the create command only; edit and delete commands get the same icons for all
    // kinds.
    const char *icon;
};

// clang-format off
const RecordTools recordTools[] = {
    {"btNewCustomer", "Neuer Kunde erfassen", "btEditCustomer", "Kundendaten bearbeiten", "btDeleteCustomer", "Kundendaten löschen", "ppCustomer", "Benutzer", "contact-new"},
    {"btNewServer", "Neuer Server erfassen", "btEditServer", "Serverdaten bearbeiten", "btDeleteServer", "Serverdaten löschen", "ppServer", "Server", "network-server"},
    {"btNewPC", "Neue Arbeitstation erfassen", "btEditPC", "Arbeitstationsdaten bearbeiten", "btDeletePC", "Arbeitstationdaten löschen", "ppPC", "Arbeitstation", "computer"},
    {"btNewRouter", "Neuer Router erfassen", "btEditRouter", "Routerdaten bearbeiten", "btDeleteRouter", "Routerdaten löschen", "ppRouter", "Router", "network-wired"},
    {"btNewPrinter", "Neuer Drucker erfassen", "btEditPrinter", "Druckerdaten bearbeiten", "btDeletePrinter", "Druckerdaten löschen", "ppPrinter", "Drucker", "printer"},
    {"btNewGraphicCard", "Neue Grafikkarte erfassen", "btEditGraphicCard", "Grafikkarte bearbeiten", "btDeleteGraphicCard", "Grafikkarte löschen", "ppGraphicCard", "Grafikkarte", "video-display"},
    {"btNewNIC", "Neue Netzwerkkarte erfasen", "btEditNIC", "Netzwerkkartendaten bearbeiten", "btDeleteNIC", "Netzwerkkartendaten löschen", "ppNIC", "Netzwerkkarte", "network-card"},
    {"btNewIP", "Neue IP-Parameter erfassen", "btEditIP", "IP-Parameter bearbeiten", "btDeleteIP", "IP-Parameter löschen", "ppIP", "IP", "network-workgroup"},
    {"btNewHD", "Neues Laufwerk erfassen", "btEditHD", "Laufwerksdaten bearbeiten", "btDeleteHD", "Laufwerksdaten löschen", "ppHD", "Laufwerk", "drive-harddisk"},
    {"btNewShare", "Neue Freigabe erfassen", "btEditShare", "Freigabe bearbeiten", "btDeleteShare", "Freigabe löschen", "ppShares", "Freigaben", "folder-remote"},
    {"btNewNetDrive", "Neues Netzwerk-Laufwerk erfassen", "btEditNetDrive", "Netzwerk-Laufwerk bearbeiten", "btDeleteNetDrive", "Netzwerk-Laufwerk löschen", "ppNetDrives", "Netzwerk-Laufwerke", "folder-network"},
    {"btNewService", "Neuer Dienst erfassen", "btEditService", "Dienstdaten bearbeiten", "btDeleteService", "Dienstdaten löschen", "ppService", "Dienste", "system-run"},
    {"btNewDNS", "Neuer DNS-Server erfassen", nullptr, nullptr, "btDeleteDNS", "DNS-Serverdaten löschen", "ppDNS", "DNS", "network-server-database"},
    {"btNewZone", "Neue Zone erfassen", "btEditZone", "Zonendaten bearbeiten", "btDeleteZone", "Zonendaten löschen", "ppZone", "Zonen", "folder"},
    {"btNewZoneInfo", "Neue Zoneinformation erfassen", "btEditZoneInfo", "Zoneinformation bearbeiten", "btDeleteZoneInfo", "Zoneninformation löschen", "ppZoneInfo", "Zoneinformation", "text-x-generic"},
    {"btNewDHCP", "Neuer DHCP-Server erfassen", nullptr, nullptr, "btDeleteDHCP", "DHCP-Serverdaten löschen", "ppDHCP", "DHCP", "network-workgroup"},
    {"btNewScope", "Neuer DHCP-Bereich erfassen", "btEditScope", "DHCP-Bereich bearbeiten", "btDeleteScope", "DHCP-Bereich löschen", "ppScope", "DHCP-Bereich", "view-list-details"},
    {"btNewScopeOption", "Neue Bereichsoption erfassen", "btEditScopeOption", "Bereichsoption bearbeiten", "btDeleteScopeOption", "Bereichsoption löschen", "ppScopeOptions", "Bereichsoptionen", "configure"},
    {"btNewUser", "Neuer Benutzer erfassen", "btEditUser", "Benutzerdaten bearbeiten", "btDeleteUser", "Benutzerdaten löschen", "ppUser", "Benutzer", "user-identity"},
    {"btNewGlobalGroup", "Neue Globale Gruppe erfassen", "btEditGlobalGroup", "Globale Gruppe bearbeiten", "btDeleteGlobalGroup", "Globale Gruppe löschen", "ppGlobalGroups", "Globale Gruppen", "system-users"},
    {"btNewLocalGroup", "Neue Lokale Gruppe erfassen", "btEditLocalGroup", "Lokale Gruppe bearbeiten", "btDeleteLocalGroup", "Lokale Gruppe löschen", "ppLocalGroups", "Lokale Gruppen", "im-user"},
    {"btNewSoftware", "Neue Software erfassen", "btEditSoftware", "Softwaredaten bearbeiten", "btDeleteSoftware", "Softwaredaten löschen", "ppSoftware", "Software", "package-x-generic"},
    {"btNewRas", "Neue DFÜ-Verbindung erfassen", "btEditRas", "DFÜ-verbindung bearbeiten", "btDeleteRas", "DFÜ-Verbindung löschen", "ppRas", "DFÜ-Verbindung", "network-modem"},
    {"btNewEnviron", "Neue Umgebungsvariable erfassen", "btEditEnviron", "Umgebungsvariable ändern", "btDeleteEnviron", "Umgebungsvariable löschen", "ppEnviron", "Umgebungsvariablen", "utilities-terminal"},
    {"btNewRoute", "Neue Route erfassen", "btEditRoute", "Route bearbeiten", "btDeleteRoute", "Route löschen", "ppRouting", "Routing", "go-jump"},
    {"btNewDevice", "Neue Systemkomponente erfassen", "btEditDevice", "Systemkomponent bearbeiten", "btDeleteDevice", "Systemkomponent löschen", "ppDevices", "Systemkomponente", "preferences-system"},
    {"btNewProperty", "Neue Eigenschaft erfassen", "btEditProperty", "Eigenschaftsdaten bearbeiten", "btDeleteProperty", "Eigenschaftsdaten löschen", "ppProperty", "Eigenschaften", "document-properties"},
};
// clang-format on

QString text(const char *s)
{
    // The captions hold umlauts, so the bytes are decoded explicitly as UTF-8. A null pointer
    // gives a null string.
    return QString::fromUtf8(s);
}

// Maps a tool name to the name of its theme icon. Fixed commands are listed by hand and the record
// commands are derived from the table, so a new table row needs no entry here.
const QHash<QString, QString> &icons()
{
    // The lambda runs once, on the first call; later calls reuse the finished map.
    static const QHash<QString, QString> s_icons = [] {
        QHash<QString, QString> map = {
            {QStringLiteral("btRefreshDB"), QStringLiteral("view-refresh")},
            {QStringLiteral("btPrintCustomerReport"), QStringLiteral("document-print")},
            {QStringLiteral("btPreviewCustomerReport"), QStringLiteral("document-print-preview")},
            {QStringLiteral("btExportCustomerReport"), QStringLiteral("document-export")},
            {QStringLiteral("btReports"), QStringLiteral("view-list-text")},
            {QStringLiteral("btRptAssistant"), QStringLiteral("tools-wizard")},
            {QStringLiteral("btRpt"), QStringLiteral("text-x-generic")},
            {QStringLiteral("btOptions"), QStringLiteral("configure")},
            {QStringLiteral("btInfo"), QStringLiteral("help-about")},
            {QStringLiteral("btHelpContens"), QStringLiteral("help-contents")},
            {QStringLiteral("btHelpSearch"), QStringLiteral("system-search")},
            {QStringLiteral("btHomepage"), QStringLiteral("internet-web-browser")},
            {QStringLiteral("btEnd"), QStringLiteral("application-exit")},
            {QStringLiteral("btEditBios"), QStringLiteral("cpu")},
        };
        // The btNewServer row, for example, adds btNewServer with network-server, btEditServer
        // with document-edit and btDeleteServer with edit-delete.
        for (const RecordTools &r : recordTools) {
            map.insert(text(r.create), text(r.icon));
            // Without this test a row that has no edit command would add an entry under an empty
            // name.
            if (r.edit)
                map.insert(text(r.edit), QStringLiteral("document-edit"));
            map.insert(text(r.remove), QStringLiteral("edit-delete"));
        }
        return map;
    }();
    // Returning a reference is fine because the static map outlives the callers.
    return s_icons;
}

/** Builds the collection and bands on one bar, handing out identities as it goes. */
class Builder
{
public:
    explicit Builder(Bar *bar)
        : m_bar(bar)
    {
    }

    // Adds one tool to the bar and records it for get(). Calling it again with a known name adds
    // another tool that shares the first one's identity, unless ownIdentity asks for a new one.
    // The first calls in apply() show this: mnuFile gets 1, mnuExtras 2, mnuHelp 3, btRefreshDB 4,
    // and both variants of btPrintCustomerReport get 5.
    BarTool *tool(const QString &name, const QString &caption, const QString &help, int slot,
                  const QString &category, ToolKind kind = ToolKind::Button, const QString &subBand = QString(),
                  bool ownIdentity = false)
    {
        int id = 0;
        if (!ownIdentity && m_ids.contains(name)) {
            id = m_ids.value(name);
        } else {
            // Incrementing first makes 1 the lowest identity, so 0 is not handed out. With
            // ownIdentity the insert replaces the stored number, and later calls with that name
            // would share the newer one.
            id = ++m_nextId;
            m_ids.insert(name, id);
        }
        BarTool *t = m_bar->addTool(id, name);
        t->setCaption(caption);
        // With an empty help text the call is skipped, and slot then has no effect.
        if (!help.isEmpty())
            t->setHelpText(help, slot);
        t->setCategory(category);
        t->setKind(kind);
        t->setSubBand(subBand);
        // The icon depends on the name alone, so the plain and the drop-down variant of a command
        // look the same.
        const QString icon = BarLayout::iconName(name);
        if (!icon.isEmpty() && kind != ToolKind::Separator && kind != ToolKind::StatusText)
            t->setPicture(QIcon::fromTheme(icon));
        // The kind is part of the key because one name can stand for both a button and a
        // drop-down. A second tool with the same name and kind replaces the first in this map,
        // though both were added to the bar.
        m_byName.insert(name + QLatin1Char('/') + QString::number(int(kind)), t);
        return t;
    }

    /** The tool of that name and kind as the collection holds it (a drop-down or a plain variant). */
    BarTool *get(const QString &name, ToolKind kind = ToolKind::Button) const
    {
        // A missing key yields a null pointer, which leads to the bar's own lookup by name alone.
        // btStatus takes that path: it is registered as StatusText but requested with the default
        // kind Button.
        BarTool *t = m_byName.value(name + QLatin1Char('/') + QString::number(int(kind)));
        return t ? t : m_bar->tool(name);
    }

    // Not owned; it has to outlive the builder, which apply() keeps as a local.
    Bar *m_bar;
    // Last identity given to each name.
    QHash<QString, int> m_ids;
    // Keyed by name, a slash and the numeric kind. The pointers come from Bar::addTool and are not
    // deleted here.
    QHash<QString, BarTool *> m_byName;
    // Last number handed out; it only grows, so a fresh identity cannot repeat one from the same
    // builder.
    int m_nextId = 0;
};

} // namespace

// Gives an empty string for a name without an icon, which Builder::tool() takes as a sign to set
// no picture.
QString BarLayout::iconName(const QString &toolName)
{
    return icons().value(toolName);
}

void BarLayout::apply(Bar *bar)
{
    // Comes before the first tool because Builder::tool() looks up its icons with QIcon::fromTheme
    // while the collection is being built.
    TreeImages::useIconTheme();
    Builder b(bar);
    const QString standart = QStringLiteral("Standart");
    const QString kompakt = QStringLiteral("Kompakt");
    const QString extras = QStringLiteral("Extras");
    const QString menus = QStringLiteral("Menus");

    // The tool collection.
    b.tool(QStringLiteral("mnuFile"), QStringLiteral("Datei"), QString(), 1, menus, ToolKind::Button,
           QStringLiteral("ppFile"));
    b.tool(QStringLiteral("mnuExtras"), QStringLiteral("Extras"), QString(), 1, menus, ToolKind::Button,
           QStringLiteral("ppExtras"));
    b.tool(QStringLiteral("mnuHelp"), QStringLiteral("Hilfe"), QString(), 1, menus, ToolKind::Button,
           QStringLiteral("ppHelp"));
    b.tool(QStringLiteral("btRefreshDB"), QStringLiteral("Datenbank neu einlesen"),
           QStringLiteral("Datenbank neu einlesen"), 1, standart);
    b.tool(QStringLiteral("btPrintCustomerReport"), QStringLiteral("Dokumentation drucken"),
           QStringLiteral("Dokumentation drucken"), 1, standart);
    // Second variant of the same command. It shares the button's identity but is stored under its
    // own kind, and is what "btPrintCustomerReport>" selects in the band lists.
    b.tool(QStringLiteral("btPrintCustomerReport"), QStringLiteral("Dokumentation drucken"),
           QStringLiteral("Dokumentation drucken"), 1, kompakt, ToolKind::DropDown, QStringLiteral("ppReport"));
    b.tool(QStringLiteral("btPreviewCustomerReport"), QStringLiteral("Vorschau der Dokumentation"),
           QStringLiteral("Vorschau der Dokumentation"), 1, standart);
    b.tool(QStringLiteral("btExportCustomerReport"), QStringLiteral("Dokumentation exportieren"),
           QStringLiteral("Dokumentation exportieren"), 1, standart);

    // A row with an edit command usually adds four tools under three identities, since the button
    // and the drop-down share one. btNewCustomer is 8 in both forms, btEditCustomer 9 and
    // btDeleteCustomer 10. The btNewDNS row has no edit command and adds three tools under two
    // identities.
    for (const RecordTools &r : recordTools) {
        const QString create = text(r.create);
        const QString caption = text(r.createCaption);
        QString createHelp = caption;
        if (create == QLatin1String("btNewScopeOption"))
            createHelp = QStringLiteral("Neue DHCP Bereichsoption erfassen");
        b.tool(create, caption, createHelp, 1, standart);
        // These two kinds have their button in the collection twice. Both share one identity, and
        // get() returns the later one.
        if (create == QLatin1String("btNewService") || create == QLatin1String("btNewZone"))
            b.tool(create, caption, createHelp, 1, standart);
        // The drop-down opens the row's popup band, which is linked by name only and added further
        // down.
        b.tool(create, caption, createHelp, 1, kompakt, ToolKind::DropDown, text(r.band));
        if (r.edit) {
            QString help = text(r.editCaption);
            if (text(r.edit) == QLatin1String("btEditScopeOption"))
                help = QStringLiteral("DHCP-Bereichsoption bearbeiten");
            b.tool(text(r.edit), text(r.editCaption), help, 1, standart);
        }
        QString removeHelp = text(r.removeCaption);
        int removeSlot = 1;
        if (text(r.remove) == QLatin1String("btDeleteScopeOption"))
            removeHelp = QStringLiteral("DHCP-Bereichsoption löschen");
        if (text(r.remove) == QLatin1String("btDeleteShare"))
            removeSlot = 2;
        b.tool(text(r.remove), text(r.removeCaption), removeHelp, removeSlot, standart);
    }
    // Stands outside the table because it has no matching create or delete command and no popup
    // band.
    b.tool(QStringLiteral("btEditBios"), QStringLiteral("Biosdaten bearbeiten"), QStringLiteral("Biosdaten bearbeiten"),
           1, standart);

    b.tool(QStringLiteral("btOptions"), QStringLiteral("Datenbankverbindung"), QStringLiteral("Datenbankverbindung"), 1,
           standart);
    // The name btOptions is already taken by the database connection command, so this tool asks
    // for its own identity to stay distinct from it. The pointer is kept because the name alone no
    // longer tells the two apart.
    BarTool *extrasOptions =
        b.tool(QStringLiteral("btOptions"), QStringLiteral("Optionen"), QString(), 1, extras, ToolKind::Button,
               QString(), /*ownIdentity=*/true);
    b.tool(QStringLiteral("btReports"), QStringLiteral("Auswertungen"), QStringLiteral("Benutzerdefinierte Auswertungen"),
           1, extras, ToolKind::Button, QStringLiteral("ppReports"));
    b.tool(QStringLiteral("btRptAssistant"), QStringLiteral("Listen Assistent"), QStringLiteral("Listen Assistent"), 2,
           extras);
    b.tool(QStringLiteral("btRpt"), QString(), QString(), 1, QString());
    b.tool(QStringLiteral("btInfo"), QStringLiteral("Info"), QString(), 1, extras);
    b.tool(QStringLiteral("btHelpContens"), QStringLiteral("Inhalt"), QStringLiteral("Inhalt der Hilfedatei anzeigen"), 2,
           standart);
    b.tool(QStringLiteral("btHelpSearch"), QStringLiteral("Suchen"), QStringLiteral("Hilfe durchsuchen"), 2, standart);
    b.tool(QStringLiteral("btHomepage"), QStringLiteral("Quorvel im Intenet"), QStringLiteral("Unsere Homepage bescuhen"),
           2, standart);
    b.tool(QStringLiteral("btEnd"), QStringLiteral("Programm beenden"), QStringLiteral("Programm beenden"), 1, standart);
    b.tool(QStringLiteral("btStatus"), QStringLiteral("Bereit ..."), QString(), 1, QString(), ToolKind::StatusText);
    b.tool(QStringLiteral("tbSeparator"), QString(), QString(), 1, standart, ToolKind::Separator);
    b.tool(QStringLiteral("Tool34"), QString(), QString(), 1, kompakt, ToolKind::Separator);
    b.tool(QStringLiteral("btExtrasSeparator"), QString(), QString(), 1, extras, ToolKind::Separator);
    b.tool(QStringLiteral("tbMenuSeparator"), QString(), QString(), 1, menus, ToolKind::Separator);

    // The bands, in the layout's order. "-" is the separator Tool34; a name with ">" is the drop-down variant.
    auto fill = [&](BarBand *band, const QStringList &entries) {
        // Entries are inserted in list order and have to name registered tools, since the result
        // of get() is passed on unchecked. "btNewPC>" loses its last character and is looked up as
        // the drop-down btNewPC, while "btEditBios" is looked up as a button.
        for (const QString &entry : entries) {
            if (entry == QLatin1String("-"))
                band->insertTool(-1, b.get(QStringLiteral("Tool34"), ToolKind::Separator));
            else if (entry.endsWith(QLatin1Char('>')))
                band->insertTool(-1, b.get(entry.chopped(1), ToolKind::DropDown));
            else if (entry == QLatin1String("tbSeparator") || entry == QLatin1String("btExtrasSeparator"))
                band->insertTool(-1, b.get(entry, ToolKind::Separator));
            else
                band->insertTool(-1, b.get(entry));
        }
    };
    auto popup = [&](const char *name, const char *caption, const QStringList &entries) {
        fill(bar->addBand(text(name), text(caption), BandType::Popup), entries);
    };
    // Adds the popup band for the row whose create name matches, listing edit before delete.
    // btNewCustomer gives ppCustomer with btEditCustomer and btDeleteCustomer; btNewDNS gives
    // ppDNS with btDeleteDNS alone. A name that matches no row adds nothing and reports nothing,
    // so a typing error shows up only as a missing band.
    auto kindPopup = [&](const char *create) {
        for (const RecordTools &r : recordTools) {
            // Compares the characters, because equal literals need not share an address.
            if (qstrcmp(r.create, create) != 0)
                continue;
            QStringList entries;
            if (r.edit)
                entries << text(r.edit);
            entries << text(r.remove);
            popup(r.band, r.bandCaption, entries);
        }
    };

    // The three entries carry the sub-band names ppFile, ppExtras and ppHelp, which have to match
    // the popup bands added below.
    fill(bar->addBand(QStringLiteral("bdMenu"), QStringLiteral("Menus"), BandType::MenuBar),
         {QStringLiteral("mnuFile"), QStringLiteral("mnuExtras"), QStringLiteral("mnuHelp")});
    popup("ppFile", "Datei",
          {"btRefreshDB", "-", "btPrintCustomerReport>", "-", "btNewCustomer>", "-", "btNewServer>", "-", "btNewPC>",
           "-", "btNewRouter>", "-", "btNewPrinter>", "-", "btNewGraphicCard>", "-", "btNewNIC>", "-", "btNewHD>",
           "btNewShare>", "btNewNetDrive>", "-", "btNewService>", "-", "btNewDNS>", "btNewZone>", "btNewZoneInfo>", "-",
           "btNewDHCP>", "btNewScope>", "btNewScopeOption>", "-", "btNewUser>", "btNewGlobalGroup>",
           "btNewLocalGroup>", "-", "btNewSoftware>", "-", "btNewRas>", "-", "btEditBios", "btNewEnviron>",
           "btNewRoute>", "btNewDevice>", "-", "btNewProperty>"});
    // This list is kept separately from the one for ppFile and differs from it: btNewIP and
    // btReports appear only here, while the DNS, zone, DHCP and scope commands appear only in
    // ppFile. A new kind of record has to be added to each list that should show it.
    BarBand *toolBand = bar->addBand(QStringLiteral("bndFile"), QStringLiteral("Datei"), BandType::Tool);
    fill(toolBand, {"btRefreshDB", "-", "btPrintCustomerReport>", "btReports", "-", "btNewCustomer>", "-",
                    "btNewServer>", "-", "btNewPC>", "-", "btNewRouter>", "-", "btNewPrinter>", "-",
                    "btNewGraphicCard>", "-", "btNewNIC>", "btNewIP>", "-", "btNewHD>", "btNewShare>",
                    "btNewNetDrive>", "-", "btNewService>", "-", "btNewUser>", "btNewGlobalGroup>", "btNewLocalGroup>",
                    "-", "btNewSoftware>", "-", "btNewRas>", "-", "btEditBios", "btNewEnviron>", "btNewRoute>",
                    "btNewDevice>", "-", "btNewProperty>"});
    // Possible only after fill(), which puts btNewUser into the band. The pointer is used without
    // a test, so removing that entry from the list means removing these lines too.
    BarTool *userEntry = toolBand->tool(QStringLiteral("btNewUser"));
    userEntry->setCaption(QStringLiteral("Neuer Benutzer erdassen"));
    userEntry->setHelpText(QStringLiteral("Neuer Benutzer erdassen"), 1);

    // Together with the later kindPopup calls, this covers each row of the table once. A new row
    // needs a call as well, or its drop-down would name a band that is not added here.
    for (const char *create : {"btNewCustomer", "btNewServer", "btNewPC", "btNewPrinter", "btNewRouter", "btNewNIC",
                               "btNewProperty", "btNewHD", "btNewIP", "btNewService", "btNewZone", "btNewZoneInfo",
                               "btNewDNS"})
        kindPopup(create);
    fill(bar->addBand(QStringLiteral("bndStatus"), QStringLiteral("Status"), BandType::StatusBar),
         {QStringLiteral("btStatus")});
    kindPopup("btNewDHCP");
    kindPopup("btNewUser");
    popup("ppReport", "Report", {"btPreviewCustomerReport", "btExportCustomerReport"});
    kindPopup("btNewSoftware");
    BarBand *extrasBand = bar->addBand(QStringLiteral("ppExtras"), QStringLiteral("Extras"), BandType::Popup);
    // Inserted by pointer rather than through a name list, because btOptions stands for two tools
    // and this menu needs the one captioned "Optionen".
    extrasBand->insertTool(-1, extrasOptions);
    fill(extrasBand, {QStringLiteral("btExtrasSeparator"), QStringLiteral("btReports")});
    // Gets no tools here; it provides the band that btReports names as its sub-band.
    bar->addBand(QStringLiteral("ppReports"), QStringLiteral("Report"), BandType::Popup);
    for (const char *create : {"btNewScope", "btNewScopeOption", "btNewRoute", "btNewEnviron", "btNewDevice",
                               "btNewGraphicCard", "btNewRas"})
        kindPopup(create);
    // Uses two different separator tools: tbSeparator by its own name and Tool34 through "-".
    popup("ppHelp", "Hilfe", {"btHelpContens", "btHelpSearch", "tbSeparator", "btHomepage", "-", "btInfo"});
    for (const char *create : {"btNewShare", "btNewGlobalGroup", "btNewLocalGroup", "btNewNetDrive"})
        kindPopup(create);
}
