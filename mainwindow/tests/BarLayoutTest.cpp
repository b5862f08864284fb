/*
 * Checks the bar that BarLayout::apply builds on a main window against tables of expected bands,
 * tools and texts written out here. The record table feeds both the expected bands and the
 * expected tools, so a changed command or caption is mostly edited in one place. Two helpers
 * translate the real bar for comparison: one writes a band's tools in the short notation of the
 * expected table, the other gathers the widget actions that show a tool. The cases share one
 * window and one bar, made before the first case and dropped after the last, so a case that
 * disables a tool has to enable it again.
 */
#include "BarLayout.h"

#include <Bar.h>

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

/** One kind of record: create, edit and delete commands with their captions, and the popup band. */
struct RecordRow
{
    // The order is that of the initialisers below. edit and editCaption are null together, in the
    // rows of btNewDNS and btNewDHCP, so code that reads them tests edit first.
    const char *create, *createCaption, *edit, *editCaption, *remove, *removeCaption, *band, *bandCaption;
};

// clang-format off
const RecordRow records[] = {
    {"btNewCustomer", "Neuer Kunde erfassen", "btEditCustomer", "Kundendaten bearbeiten", "btDeleteCustomer", "Kundendaten löschen", "ppCustomer", "Benutzer"},
    {"btNewServer", "Neuer Server erfassen", "btEditServer", "Serverdaten bearbeiten", "btDeleteServer", "Serverdaten löschen", "ppServer", "Server"},
    {"btNewPC", "Neue Arbeitstation erfassen", "btEditPC", "Arbeitstationsdaten bearbeiten", "btDeletePC", "Arbeitstationdaten löschen", "ppPC", "Arbeitstation"},
    {"btNewRouter", "Neuer Router erfassen", "btEditRouter", "Routerdaten bearbeiten", "btDeleteRouter", "Routerdaten löschen", "ppRouter", "Router"},
    {"btNewPrinter", "Neuer Drucker erfassen", "btEditPrinter", "Druckerdaten bearbeiten", "btDeletePrinter", "Druckerdaten löschen", "ppPrinter", "Drucker"},
    {"btNewGraphicCard", "Neue Grafikkarte erfassen", "btEditGraphicCard", "Grafikkarte bearbeiten", "btDeleteGraphicCard", "Grafikkarte löschen", "ppGraphicCard", "Grafikkarte"},
    {"btNewNIC", "Neue Netzwerkkarte erfasen", "btEditNIC", "Netzwerkkartendaten bearbeiten", "btDeleteNIC", "Netzwerkkartendaten löschen", "ppNIC", "Netzwerkkarte"},
    {"btNewIP", "Neue IP-Parameter erfassen", "btEditIP", "IP-Parameter bearbeiten", "btDeleteIP", "IP-Parameter löschen", "ppIP", "IP"},
    {"btNewHD", "Neues Laufwerk erfassen", "btEditHD", "Laufwerksdaten bearbeiten", "btDeleteHD", "Laufwerksdaten löschen", "ppHD", "Laufwerk"},
    {"btNewShare", "Neue Freigabe erfassen", "btEditShare", "Freigabe bearbeiten", "btDeleteShare", "Freigabe löschen", "ppShares", "Freigaben"},
    {"btNewNetDrive", "Neues Netzwerk-Laufwerk erfassen", "btEditNetDrive", "Netzwerk-Laufwerk bearbeiten", "btDeleteNetDrive", "Netzwerk-Laufwerk löschen", "ppNetDrives", "Netzwerk-Laufwerke"},
    {"btNewService", "Neuer Dienst erfassen", "btEditService", "Dienstdaten bearbeiten", "btDeleteService", "Dienstdaten löschen", "ppService", "Dienste"},
    {"btNewDNS", "Neuer DNS-Server erfassen", nullptr, nullptr, "btDeleteDNS", "DNS-Serverdaten löschen", "ppDNS", "DNS"},
    {"btNewZone", "Neue Zone erfassen", "btEditZone", "Zonendaten bearbeiten", "btDeleteZone", "Zonendaten löschen", "ppZone", "Zonen"},
    {"btNewZoneInfo", "Neue Zoneinformation erfassen", "btEditZoneInfo", "Zoneinformation bearbeiten", "btDeleteZoneInfo", "Zoneninformation löschen", "ppZoneInfo", "Zoneinformation"},
    {"btNewDHCP", "Neuer DHCP-Server erfassen", nullptr, nullptr, "btDeleteDHCP", "DHCP-Serverdaten löschen", "ppDHCP", "DHCP"},
    {"btNewScope", "Neuer DHCP-Bereich erfassen", "btEditScope", "DHCP-Bereich bearbeiten", "btDeleteScope", "DHCP-Bereich löschen", "ppScope", "DHCP-Bereich"},
    {"btNewScopeOption", "Neue Bereichsoption erfassen", "btEditScopeOption", "Bereichsoption bearbeiten", "btDeleteScopeOption", "Bereichsoption löschen", "ppScopeOptions", "Bereichsoptionen"},
    {"btNewUser", "Neuer Benutzer erfassen", "btEditUser", "Benutzerdaten bearbeiten", "btDeleteUser", "Benutzerdaten löschen", "ppUser", "Benutzer"},
    {"btNewGlobalGroup", "Neue Globale Gruppe erfassen", "btEditGlobalGroup", "Globale Gruppe bearbeiten", "btDeleteGlobalGroup", "Globale Gruppe löschen", "ppGlobalGroups", "Globale Gruppen"},
    {"btNewLocalGroup", "Neue Lokale Gruppe erfassen", "btEditLocalGroup", "Lokale Gruppe bearbeiten", "btDeleteLocalGroup", "Lokale Gruppe löschen", "ppLocalGroups", "Lokale Gruppen"},
    {"btNewSoftware", "Neue Software erfassen", "btEditSoftware", "Softwaredaten bearbeiten", "btDeleteSoftware", "Softwaredaten löschen", "ppSoftware", "Software"},
    {"btNewRas", "Neue DFÜ-Verbindung erfassen", "btEditRas", "DFÜ-verbindung bearbeiten", "btDeleteRas", "DFÜ-Verbindung löschen", "ppRas", "DFÜ-Verbindung"},
    {"btNewEnviron", "Neue Umgebungsvariable erfassen", "btEditEnviron", "Umgebungsvariable ändern", "btDeleteEnviron", "Umgebungsvariable löschen", "ppEnviron", "Umgebungsvariablen"},
    {"btNewRoute", "Neue Route erfassen", "btEditRoute", "Route bearbeiten", "btDeleteRoute", "Route löschen", "ppRouting", "Routing"},
    {"btNewDevice", "Neue Systemkomponente erfassen", "btEditDevice", "Systemkomponent bearbeiten", "btDeleteDevice", "Systemkomponent löschen", "ppDevices", "Systemkomponente"},
    {"btNewProperty", "Neue Eigenschaft erfassen", "btEditProperty", "Eigenschaftsdaten bearbeiten", "btDeleteProperty", "Eigenschaftsdaten löschen", "ppProperty", "Eigenschaften"},
};
// clang-format on

QString u(const char *text)
{
    // The captions contain umlauts, so the bytes are decoded as UTF-8. A null pointer would give a
    // null string, not a crash.
    return QString::fromUtf8(text);
}

/**
 * The bands in the layout's order: name, type, caption and entries. "-" is the separator Tool34;
 * "name>band" a drop-down opening band, "name^band" a plain tool opening band.
 */
struct BandRow
{
    // Also the key for Bar::band, and for bndFile the object name by which the tool bar is found
    // in the window.
    QString name;
    BandType type;
    QString caption;
    // Has to match what entriesOf writes, character for character: btNewServer as a drop-down on
    // ppServer is "btNewServer>ppServer", btReports as a plain tool on ppReports is
    // "btReports^ppReports".
    QStringList entries;
};

// The order of the list is itself checked, so a new band goes in at the place where the layout
// creates it. Popups that belong to a record come from the record table through popupOf; the
// others are spelled out. Each record row is used once.
QList<BandRow> bands()
{
    // Finds the record by its create command and lists the edit and delete commands as the popup's
    // entries. btNewServer gives ppServer with btEditServer and btDeleteServer; btNewDNS has no
    // edit command and gives ppDNS with btDeleteDNS alone.
    const auto popupOf = [](const char *create) {
        for (const RecordRow &r : records) {
            // Compares the characters: two equal literals need not share one address.
            if (qstrcmp(r.create, create) == 0) {
                QStringList entries;
                if (r.edit)
                    entries << u(r.edit);
                entries << u(r.remove);
                return BandRow { u(r.band), BandType::Popup, u(r.bandCaption), entries };
            }
        }
        // A name that is in no record row is a mistake in this table, so the run aborts with that
        // name. qFatal does not return, which is why the lambda has no return after it.
        qFatal("no record row %s", create);
    };
    QList<BandRow> list;
    list << BandRow { "bdMenu", BandType::MenuBar, "Menus",
        { "mnuFile^ppFile", "mnuExtras^ppExtras", "mnuHelp^ppHelp" } };
    // Nearly the same commands as bndFile below, but not the same list: the DNS, zone, DHCP and
    // scope commands stand only here, while btNewIP and btReports stand only in the tool band. The
    // data of later cases depends on these differences.
    list << BandRow { "ppFile", BandType::Popup, "Datei",
        { "btRefreshDB", "-", "btPrintCustomerReport>ppReport", "-", "btNewCustomer>ppCustomer", "-",
            "btNewServer>ppServer", "-", "btNewPC>ppPC", "-", "btNewRouter>ppRouter", "-", "btNewPrinter>ppPrinter",
            "-", "btNewGraphicCard>ppGraphicCard", "-", "btNewNIC>ppNIC", "-", "btNewHD>ppHD", "btNewShare>ppShares",
            "btNewNetDrive>ppNetDrives", "-", "btNewService>ppService", "-", "btNewDNS>ppDNS", "btNewZone>ppZone",
            "btNewZoneInfo>ppZoneInfo", "-", "btNewDHCP>ppDHCP", "btNewScope>ppScope",
            "btNewScopeOption>ppScopeOptions", "-", "btNewUser>ppUser", "btNewGlobalGroup>ppGlobalGroups",
            "btNewLocalGroup>ppLocalGroups", "-", "btNewSoftware>ppSoftware", "-", "btNewRas>ppRas", "-", "btEditBios",
            "btNewEnviron>ppEnviron", "btNewRoute>ppRouting", "btNewDevice>ppDevices", "-",
            "btNewProperty>ppProperty" } };
    list << BandRow { "bndFile", BandType::Tool, "Datei",
        { "btRefreshDB", "-", "btPrintCustomerReport>ppReport", "btReports^ppReports", "-", "btNewCustomer>ppCustomer",
            "-", "btNewServer>ppServer", "-", "btNewPC>ppPC", "-", "btNewRouter>ppRouter", "-",
            "btNewPrinter>ppPrinter", "-", "btNewGraphicCard>ppGraphicCard", "-", "btNewNIC>ppNIC", "btNewIP>ppIP", "-",
            "btNewHD>ppHD", "btNewShare>ppShares", "btNewNetDrive>ppNetDrives", "-", "btNewService>ppService", "-",
            "btNewUser>ppUser", "btNewGlobalGroup>ppGlobalGroups", "btNewLocalGroup>ppLocalGroups", "-",
            "btNewSoftware>ppSoftware", "-", "btNewRas>ppRas", "-", "btEditBios", "btNewEnviron>ppEnviron",
            "btNewRoute>ppRouting", "btNewDevice>ppDevices", "-", "btNewProperty>ppProperty" } };
    // This order is not that of the record table (btNewPrinter comes before btNewRouter here), and
    // other bands stand between the groups, so a plain loop over the records could not replace
    // these lists.
    for (const char *create : { "btNewCustomer", "btNewServer", "btNewPC", "btNewPrinter", "btNewRouter", "btNewNIC",
             "btNewProperty", "btNewHD", "btNewIP", "btNewService", "btNewZone", "btNewZoneInfo", "btNewDNS" })
        list << popupOf(create);
    list << BandRow { "bndStatus", BandType::StatusBar, "Status", { "btStatus" } };
    list << popupOf("btNewDHCP") << popupOf("btNewUser");
    list << BandRow { "ppReport", BandType::Popup, "Report", { "btPreviewCustomerReport", "btExportCustomerReport" } };
    list << popupOf("btNewSoftware");
    // Only Tool34 is shortened to "-"; a separator with a name of its own, such as
    // btExtrasSeparator here or tbSeparator in ppHelp, is listed by that name.
    list << BandRow { "ppExtras", BandType::Popup, "Extras",
        { "btOptions", "btExtrasSeparator", "btReports^ppReports" } };
    // The layout itself leaves this popup empty, though two tools open it.
    list << BandRow { "ppReports", BandType::Popup, "Report", {} };
    for (const char *create : { "btNewScope", "btNewScopeOption", "btNewRoute", "btNewEnviron", "btNewDevice",
             "btNewGraphicCard", "btNewRas" })
        list << popupOf(create);
    list << BandRow { "ppHelp", BandType::Popup, "Hilfe",
        { "btHelpContens", "btHelpSearch", "tbSeparator", "btHomepage", "-", "btInfo" } };
    for (const char *create : { "btNewShare", "btNewGlobalGroup", "btNewLocalGroup", "btNewNetDrive" })
        list << popupOf(create);
    return list;
}

// Writes a real band in the notation of BandRow::entries, so that a whole band can be compared as
// one list and a failure shows the first entry that differs.
QStringList entriesOf(const BarBand *band)
{
    QStringList entries;
    for (int i = 0; i < band->count(); ++i) {
        const BarTool *tool = band->tool(i);
        QString entry = tool->name() == QLatin1String("Tool34") ? QStringLiteral("-") : tool->name();
        // The suffix is added only for a tool that opens a band, and its sign depends on the kind:
        // ">" for a drop-down, "^" for anything else. An entry that opens the right band with the
        // wrong kind therefore fails the comparison too.
        if (!tool->subBand().isEmpty())
            entry += (tool->kind() == ToolKind::DropDown ? QLatin1Char('>') : QLatin1Char('^')) + tool->subBand();
        entries << entry;
    }
    return entries;
}

/** Every widget action that shows an entry of this name, in menus, the menu bar and the tool band. */
QList<QAction *> placesOf(const Bar &bar, const QString &name)
{
    // Callers compare the length of this list with the number of band entries, so the three
    // sources below must not yield the same place twice. Only the direct actions of a menu are
    // looked at, not those of its submenus.
    QList<QAction *> places;
    const auto named = [&name](const QList<QAction *> &actions) {
        QList<QAction *> found;
        for (QAction *action : actions) {
            if (action->objectName() == name)
                found << action;
        }
        return found;
    };
    for (const BarBand *band : bar.bands()) {
        // A band without a menu is passed over here; the menu bar and the tool bars are searched
        // separately below.
        if (band->menu())
            places << named(band->menu()->actions());
    }
    places << named(bar.window()->menuBar()->actions());
    for (const QToolBar *toolBar : bar.window()->findChildren<QToolBar *>()) {
        places << named(toolBar->actions());
        // A button inside the tool bar can carry the name itself while its command is the default
        // action, so the buttons are searched by name as well as the bar's own actions.
        for (const QToolButton *button : toolBar->findChildren<QToolButton *>(name))
            places << button->defaultAction();
    }
    return places;
}

} // namespace

/** The designed layout of the main window's bar. */
class BarLayoutTest : public QObject
{
    Q_OBJECT

private:
    // The bar is built on this window, so the window is made first and has to outlive every use of
    // m_bar.
    std::unique_ptr<QMainWindow> m_window;
    Bar *m_bar = nullptr;

private slots:
    // One bar serves every case: the cases read it, and a case that changes it puts it back.
    void initTestCase()
    {
        m_window = std::make_unique<QMainWindow>();
        m_bar = new Bar(m_window.get());
        // Qt Test calls this slot once, before the first case; the layout is applied a single time
        // and not per case.
        BarLayout::apply(m_bar);
    }

    // Called once after the last case, while the application object that widgets need still
    // exists.
    void cleanupTestCase() { m_window.reset(); }

    void bands_holdTheirToolsInOrder()
    {
        const QList<BandRow> expected = bands();
        QStringList names;
        for (const BarBand *band : m_bar->bands())
            names << band->name();
        QStringList expectedNames;
        for (const BandRow &row : expected)
            expectedNames << row.name;
        // The names are compared as one sequence first, so a missing, extra or misplaced band
        // fails here before the bands are looked at one by one.
        QCOMPARE(names, expectedNames);
        for (const BandRow &row : expected) {
            const BarBand *band = m_bar->band(row.name);
            // The message names the band, since the loop covers them all under one test name. The
            // check also returns from the case before a null band would be used.
            QVERIFY2(band, qPrintable(row.name));
            QCOMPARE(band->caption(), row.caption);
            QCOMPARE(band->type(), row.type);
            QCOMPARE(entriesOf(band), row.entries);
        }
        // The lookup must yield null for a name that the layout does not contain.
        QVERIFY(!m_bar->band(QStringLiteral("temp")));
    }

    void tools_lookupYieldsThePlainVariantWithItsTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("help");
        // Compared only where the help text is not empty; in the other rows the 1 is just a
        // filler.
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("subBand");
        QTest::addColumn<bool>("picture");
        // The kind travels through the data table as an int, so the enum type needs no
        // registration with Qt's meta type system.
        const int button = int(ToolKind::Button);
        // Adds one data row, tagged with the tool's name and caption so that a failure can be
        // traced to its tool.
        const auto row = [](const QString &name, const QString &caption, const QString &help, int slot,
                             const char *category, int kind, const char *subBand, bool picture) {
            QTest::newRow(qPrintable(name + QLatin1Char(' ') + caption))
                << name << caption << help << slot << u(category) << kind << u(subBand) << picture;
        };
        for (const RecordRow &r : records) {
            // Help text and caption are the same for the record commands, except for the three
            // commands of the scope option, whose help texts are given here.
            const QString createHelp = qstrcmp(r.create, "btNewScopeOption") == 0
                ? QStringLiteral("Neue DHCP Bereichsoption erfassen")
                : u(r.createCaption);
            // Button and an empty sub-band are expected although the bands hold the same command
            // as a drop-down: a lookup by name on the bar has to return the plain "Standart" tool,
            // not the "Kompakt" one.
            row(u(r.create), u(r.createCaption), createHelp, 1, "Standart", button, "", true);
            if (r.edit) {
                const QString help = qstrcmp(r.edit, "btEditScopeOption") == 0
                    ? QStringLiteral("DHCP-Bereichsoption bearbeiten")
                    : u(r.editCaption);
                row(u(r.edit), u(r.editCaption), help, 1, "Standart", button, "", true);
            }
            const QString removeHelp = qstrcmp(r.remove, "btDeleteScopeOption") == 0
                ? QStringLiteral("DHCP-Bereichsoption löschen")
                : u(r.removeCaption);
            // btDeleteShare is the only record command with help slot 2.
            row(u(r.remove), u(r.removeCaption), removeHelp, qstrcmp(r.remove, "btDeleteShare") == 0 ? 2 : 1,
                "Standart", button, "", true);
        }
        row("btEditBios", "Biosdaten bearbeiten", "Biosdaten bearbeiten", 1, "Standart", button, "", true);
        row("mnuFile", "Datei", "", 1, "Menus", button, "ppFile", false);
        row("mnuExtras", "Extras", "", 1, "Menus", button, "ppExtras", false);
        row("mnuHelp", "Hilfe", "", 1, "Menus", button, "ppHelp", false);
        row("btRefreshDB", "Datenbank neu einlesen", "Datenbank neu einlesen", 1, "Standart", button, "", true);
        row("btPrintCustomerReport", "Dokumentation drucken", "Dokumentation drucken", 1, "Standart", button, "", true);
        row("btPreviewCustomerReport", "Vorschau der Dokumentation", "Vorschau der Dokumentation", 1, "Standart",
            button, "", true);
        row("btExportCustomerReport", "Dokumentation exportieren", "Dokumentation exportieren", 1, "Standart", button,
            "", true);
        row("btReports", "Auswertungen", "Benutzerdefinierte Auswertungen", 1, "Extras", button, "ppReports", true);
        row("btRptAssistant", "Listen Assistent", "Listen Assistent", 2, "Extras", button, "", true);
        row("btRpt", "", "", 1, "", button, "", true);
        // The caption shows which of the two btOptions tools the lookup returns: the "Standart"
        // one, not the one called "Optionen" in ppExtras.
        row("btOptions", "Datenbankverbindung", "Datenbankverbindung", 1, "Standart", button, "", true);
        row("btInfo", "Info", "", 1, "Extras", button, "", true);
        row("btHelpContens", "Inhalt", "Inhalt der Hilfedatei anzeigen", 2, "Standart", button, "", true);
        row("btHelpSearch", "Suchen", "Hilfe durchsuchen", 2, "Standart", button, "", true);
        row("btHomepage", "Quorvel im Intenet", "Unsere Homepage bescuhen", 2, "Standart", button, "", true);
        row("btEnd", "Programm beenden", "Programm beenden", 1, "Standart", button, "", true);
        row("btStatus", "Bereit ...", "", 1, "", int(ToolKind::StatusText), "", false);
        row("tbSeparator", "", "", 1, "Standart", int(ToolKind::Separator), "", false);
        // The separator that entriesOf shortens to "-"; it can stand in many bands and is still
        // looked up as one tool.
        row("Tool34", "", "", 1, "Kompakt", int(ToolKind::Separator), "", false);
        row("btExtrasSeparator", "", "", 1, "Extras", int(ToolKind::Separator), "", false);
        row("tbMenuSeparator", "", "", 1, "Menus", int(ToolKind::Separator), "", false);
    }
    void tools_lookupYieldsThePlainVariantWithItsTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, help);
        QFETCH(int, slot);
        QFETCH(QString, category);
        QFETCH(int, kind);
        QFETCH(QString, subBand);
        QFETCH(bool, picture);
        const BarTool *tool = m_bar->tool(name);
        QVERIFY(tool);
        QCOMPARE(tool->caption(), caption);
        QCOMPARE(tool->helpText(), help);
        // Without a help text the slot has no bearing on the expectation, so it is left out.
        if (!help.isEmpty())
            QCOMPARE(tool->helpSlot(), slot);
        QCOMPARE(tool->category(), category);
        QCOMPARE(int(tool->kind()), kind);
        QCOMPARE(tool->subBand(), subBand);
        // Only whether there is a picture is compared, not which one.
        QCOMPARE(!tool->picture().isNull(), picture);
    }

    // Several tools can share a name. Each row lists the categories of those tools in the order of
    // Bar::tools, with ">band" added for a drop-down.
    void tools_variantsStandInCollectionOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("variants");
        for (const RecordRow &r : records) {
            const QString create = u(r.create);
            // These two commands have a second plain tool, so btNewService is expected as
            // "Standart", "Standart", "Kompakt>ppService", while btNewServer has just "Standart",
            // "Kompakt>ppServer".
            const bool second = create == QLatin1String("btNewService") || create == QLatin1String("btNewZone");
            QTest::newRow(r.create) << create
                                    << (second ? QStringList { "Standart", "Standart", "Kompakt>" + u(r.band) }
                                               : QStringList { "Standart", "Kompakt>" + u(r.band) });
        }
        QTest::newRow("btPrintCustomerReport")
            << "btPrintCustomerReport" << QStringList { "Standart", "Kompakt>ppReport" };
        QTest::newRow("btOptions") << "btOptions" << QStringList { "Standart", "Extras" };
    }
    void tools_variantsStandInCollectionOrder()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, variants);
        QStringList found;
        // A set, so equal ids collapse: the three btNewService tools share one id and leave a size
        // of 1.
        QSet<int> ids;
        for (const BarTool *tool : m_bar->tools()) {
            if (tool->name() != name)
                continue;
            found << tool->category()
                    + (tool->kind() == ToolKind::DropDown ? QLatin1Char('>') + tool->subBand() : QString());
            ids.insert(tool->id());
        }
        QCOMPARE(found, variants);
        // The variants of a command are one command; the two btOptions tools are two.
        QCOMPARE(ids.size(), name == QLatin1String("btOptions") ? 2 : 1);
    }

    void entries_keepTheirOwnTexts()
    {
        // An entry in a band has texts of its own. The one in bndFile differs from the one in
        // ppFile and from the plain tool, so a text set for one place must not spread to the
        // others.
        QCOMPARE(m_bar->band("bndFile")->tool("btNewUser")->caption(), QStringLiteral("Neuer Benutzer erdassen"));
        QCOMPARE(m_bar->band("bndFile")->tool("btNewUser")->helpText(), QStringLiteral("Neuer Benutzer erdassen"));
        QCOMPARE(m_bar->band("ppFile")->tool("btNewUser")->caption(), QStringLiteral("Neuer Benutzer erfassen"));
        QCOMPARE(m_bar->tool("btNewUser")->caption(), QStringLiteral("Neuer Benutzer erfassen"));
        QCOMPARE(m_bar->band("ppExtras")->tool("btOptions")->caption(), QStringLiteral("Optionen"));
        QCOMPARE(m_bar->band("bndStatus")->tool("btStatus")->caption(), QStringLiteral("Bereit ..."));
    }

    void dropDownEntries_runTheirCommandAndOfferTheirBand_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("bandEntries");
        QTest::addColumn<bool>("onToolBand");
        QTest::newRow("server") << "btNewServer" << QStringList({"btEditServer", "btDeleteServer"}) << true;
        // btNewDNS is an entry of ppFile but not of bndFile, so no button is expected for it.
        QTest::newRow("dns server, menu only") << "btNewDNS" << QStringList({"btDeleteDNS"}) << false;
        QTest::newRow("report") << "btPrintCustomerReport"
                                << QStringList({"btPreviewCustomerReport", "btExportCustomerReport"}) << true;
    }
    void dropDownEntries_runTheirCommandAndOfferTheirBand()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, bandEntries);
        QFETCH(bool, onToolBand);
        // Made anew for each data row, so the counts of 1 and then 2 below start from zero.
        QSignalSpy clicks(m_bar, &Bar::toolClick);
        QAction *entry = nullptr;
        for (QAction *action : m_bar->band("ppFile")->menu()->actions()) {
            if (action->objectName() == name)
                entry = action;
        }
        QVERIFY(entry);
        QVERIFY(entry->menu());
        // Stands in for opening the submenu without a popup on the screen. It comes before the
        // actions are read, so whatever is connected to the signal has already run.
        emit entry->menu()->aboutToShow();
        const QList<QAction *> sub = entry->menu()->actions();
        QVERIFY(!sub.isEmpty());
        // The submenu starts with the command itself, under the caption of its ppFile entry; the
        // entries of the opened band follow.
        QCOMPARE(sub.first()->objectName(), name);
        QCOMPARE(sub.first()->text(), m_bar->band("ppFile")->tool(name)->caption());
        QStringList rest;
        for (QAction *action : sub.mid(1)) {
            if (!action->isSeparator())
                rest << action->objectName();
        }
        QCOMPARE(rest, bandEntries);
        sub.first()->trigger();
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.at(0).at(0).value<BarTool *>()->name(), name);

        // The tool band's drop-down button runs the command on a click of its face.
        m_window->show();
        // The synthetic click below needs a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        auto *button = m_window->findChild<QToolBar *>("bndFile")->findChild<QToolButton *>(name);
        // Checks both directions: the button must be there for a command of the tool band and
        // absent for one that stands only in the menu.
        QCOMPARE(button != nullptr, onToolBand);
        if (button) {
            QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
            // In MenuButtonPopup mode the arrow part opens the menu and the rest runs the command.
            // Four pixels from the left edge at half height, for example (4, 12) on a button 24
            // high, is on the face and away from the arrow.
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
            QCOMPARE(clicks.size(), 2);
            QCOMPARE(clicks.at(1).at(0).value<BarTool *>()->name(), name);
        }

        // Disabled with its tool, also at the head of the submenu.
        m_bar->tool(name)->setEnabled(false);
        QVERIFY(!sub.first()->isEnabled());
        // Enabled again for the cases that follow on the same bar; the submenu's head has to
        // follow in this direction too.
        m_bar->tool(name)->setEnabled(true);
        QVERIFY(sub.first()->isEnabled());
    }

    void disable_byNameReachesEveryPlace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("places");
        // The expected number of places is counted from the expected bands: btNewServer stands in
        // ppFile and bndFile and gets 2, btEditServer stands only in ppServer and gets 1.
        QHash<QString, int> count;
        QStringList order;
        for (const BandRow &row : bands()) {
            for (const QString &entry : row.entries) {
                // Cuts the entry at the first ">" or "^", so "btNewServer>ppServer" becomes
                // "btNewServer"; an entry without either sign stays whole.
                const QString name = entry.section(QRegularExpression(QStringLiteral("[>^]")), 0, 0);
                // Left out are the separators, btOptions, which has a row of its own below, and
                // the status band, which placesOf does not search.
                if (name == QLatin1String("-") || name.contains(QLatin1String("Separator"))
                    || name == QLatin1String("btOptions") || row.type == BandType::StatusBar)
                    continue;
                // A QHash has no fixed order, so the names are also kept in order of first
                // appearance. The test has to come before the increment, which creates the entry.
                if (!count.contains(name))
                    order << name;
                ++count[name];
            }
        }
        for (const QString &name : std::as_const(order))
            QTest::newRow(qPrintable(name)) << name << count.value(name);
        // The "Standart" btOptions stands in no band; the Extras menu's "Optionen" is a tool of its own.
        QTest::newRow("btOptions (Standart)") << "btOptions" << -1;
    }
    void disable_byNameReachesEveryPlace()
    {
        QFETCH(QString, name);
        QFETCH(int, places);
        // Collected once, before anything is disabled, so the same actions are looked at in all
        // three states.
        const QList<QAction *> shown = placesOf(*m_bar, name);
        if (places >= 0)
            QCOMPARE(shown.size(), places);
        for (QAction *action : shown)
            QVERIFY(action->isEnabled());

        m_bar->tool(name)->setEnabled(false);
        // False for an ordinary row: each place must be disabled. True for the -1 row: disabling
        // the "Standart" btOptions must leave the "Optionen" entry enabled.
        for (QAction *action : shown)
            QCOMPARE(action->isEnabled(), places < 0);
        // The entries of the bands are checked as well as the widget actions, so model and display
        // cannot drift apart unnoticed.
        for (const BarBand *band : m_bar->bands()) {
            for (int i = 0; i < band->count(); ++i) {
                const BarTool *entry = band->tool(i);
                if (entry->name() == name)
                    QCOMPARE(entry->enabled(), places < 0);
            }
        }
        // An unrelated command must not be disabled along with this one; the second half exempts
        // the row that disables btRefreshDB itself.
        QVERIFY(m_bar->tool(QStringLiteral("btRefreshDB"))->enabled() || name == QLatin1String("btRefreshDB"));

        // Puts the shared bar back and shows at the same time that enabling reaches the same
        // places as disabling.
        m_bar->tool(name)->setEnabled(true);
        for (QAction *action : shown)
            QVERIFY(action->isEnabled());
    }
};

// Supplies main with a QApplication and runs the private slots of the class. The moc file is
// included below because a Q_OBJECT class defined in a source file needs its meta-object code in
// the same translation unit.
QTEST_MAIN(BarLayoutTest)
#include "BarLayoutTest.moc"
