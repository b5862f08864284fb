/*
 * Runs the record commands against a fake tree and checks which editor opens, which parent key it
 * is given and which row it works on. initTestCase installs a show callback that copies the
 * editor's state into m_shown; the tests that run a command clear that list, call
 * RecordCommands::run and compare what arrived. The commands work on the global DbConnection and
 * GridRecordset, so the connection has to be set first, and the test that swaps it must put it
 * back. Rows come from the _data functions, which Qt Test calls ahead of the test function of the
 * same name.
 */
#include "FakeHost.h"

#include <EditorForms.h>
#include <Globals.h>
#include <RecordCommands.h>
#include <RecordEditor.h>
#include <ScriptedPrompts.h>
#include <TestDatabase.h>
#include <db/Recordset.h>

#include <QCheckBox>
#include <QScopeGuard>
#include <QtTest>

using namespace modGeneral;

namespace {

/** What the opener handed the editor it showed. */
struct Shown
{
    // Taken from the editor's description, so it can be compared with what RecordCommands::formOf
    // names for the tool.
    QString form;
    bool editMode = false;
    // Compares addresses: true only when the editor works on the global GridRecordset itself, not
    // on another record set with the same rows.
    bool gridRecordset = false;
    // The SQL text the record set was opened with, such as "Select * from Server where id=-1" for
    // a new server.
    QString source;
    /** "index=text" of every non-empty hidden parent-key box. */
    QStringList keys;
    // Stays false both for an unticked box and for a form that has no such box.
    bool dhcpTicked = false;
};

} // namespace

/** The new and edit commands of all 26 editors: which form, which parent key, which row. */
class RecordCommandsTest : public QObject
{
    Q_OBJECT

private:
    // Must outlive every use of DbConnection by the tests that share it, which is why
    // cleanupTestCase resets it last.
    std::unique_ptr<TestDatabase> m_db;
    // Filled by the callback during run. It is cleared before each command, so its size tells how
    // many editors that one command showed.
    QList<Shown> m_shown;

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("sqlite"));
        QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
        DbConnection = m_db->connection();
        // Runs inside RecordCommands::run in place of a dialog that would wait for a user.
        // Everything is copied into plain values, because the editor is only lent for the call and
        // the checks come after run has returned.
        RecordCommands::setShowModal([this](RecordEditor &editor) {
            Shown s;
            s.form = editor.description().form;
            s.editMode = editor.EditMode;
            s.gridRecordset = editor.recordset() == &GridRecordset;
            s.source = editor.recordset()->source();
            // Keeps only the hidden boxes that hold parent keys, which is why the DHCP and Status
            // columns are skipped. Box 0 with the text 5 becomes "0=5"; a command that fills no
            // key box leaves the list empty.
            for (const EditorField &f : editor.description().fields) {
                if (f.kind == EditorField::Kind::Hidden && f.column != QLatin1String("DHCP")
                    && f.column != QLatin1String("Status") && !editor.fieldText(f.index).isEmpty())
                    s.keys << QString::number(f.index) + QLatin1Char('=') + editor.fieldText(f.index);
            }
            // findChild returns null on a form without this box, so the pointer is tested before
            // isChecked is called.
            const auto *dhcp = editor.findChild<QCheckBox *>(QStringLiteral("chkDHCP"));
            s.dhcpTicked = dhcp && dhcp->isChecked();
            m_shown << s;
        });
    }
    void cleanupTestCase()
    {
        // The order matters: the callback holds this object's pointer and goes first, then the
        // grid's record set is closed, then the global connection is replaced, and only then is
        // the database destroyed.
        RecordCommands::setShowModal(nullptr);
        if (GridRecordset.isOpen())
            GridRecordset.close();
        DbConnection = Db::Connection();
        m_db.reset();
    }

    void everyToolHasAnEditor()
    {
        const QStringList tools = RecordCommands::tools();
        QCOMPARE(tools.size(), 51); // 26 edit tools, and new tools for all but the BIOS
        QSet<QString> forms;
        // The set folds the new and the edit tool of one record type into a single form, so 51
        // tools should leave 26 forms. Each form must also be known to EditorForms.
        for (const QString &tool : tools) {
            const QString form = RecordCommands::formOf(tool);
            QVERIFY2(EditorForms::find(form), qPrintable(tool));
            forms.insert(form);
        }
        // With 26 distinct forms found and 26 names registered, no registered form is left without
        // a tool.
        QCOMPARE(forms.size(), 26);
        QCOMPARE(EditorForms::names().size(), 26);
        // A tool that is no new or edit command gives an empty form name rather than an error.
        QVERIFY(RecordCommands::formOf("btDeleteServer").isEmpty());
    }

    // Each row describes a selected node and the parent key expected in the new record. The node
    // may be a sibling or the parent itself: btNewServer on server 9 of customer 5 expects "0=5",
    // the customer, while btNewNIC on printer 12 expects "2=12", the printer. Rows with an empty
    // form are places where the command has to decline.
    void newRecord_presetsParentKey_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("nodeKind");
        // A folder carries the id of its owner: "Routing:ServerID=3" has 3 both here and as
        // parentId. A record such as "Drucker:ID=12" has its own id here and its machine's id, 3,
        // as parentId.
        QTest::addColumn<int>("nodeId");
        // The kind decides which key box gets the id. For btNewRoute a server goes to box 0, a
        // workstation to box 1 and a router to box 2. The numbers belong to the form: btNewNIC
        // puts a router in box 3.
        QTest::addColumn<QString>("parentKind");
        QTest::addColumn<int>("parentId");
        QTest::addColumn<QString>("form"); // empty: no editor is shown
        // Uses the format of Shown::keys joined with commas. No row expects more than one pair, so
        // a second filled key box fails the comparison.
        QTest::addColumn<QString>("keys");
        // Built from the table name in the last value of the row. The condition id=-1 is meant to
        // match nothing, so the editor starts on an empty set; rows without a form get an empty
        // source.
        QTest::addColumn<QString>("source");
        // clang-format off
        const QList<std::tuple<const char *, const char *, const char *, int, const char *, int, const char *, const char *, const char *>> rows {
            { "btNewCustomer", "root", "", 0, "", 0, "frmKunden", "", "Kunden" },
            { "btNewServer", "Kunden:ID=5", "kunden", 5, "", 0, "frmServer", "0=5", "Server" },
            { "btNewServer", "Server:ID=9", "server", 9, "kunden", 5, "frmServer", "0=5", "Server" },
            { "btNewPC", "Arbeitstation:ID=9", "arbeitstation", 9, "kunden", 6, "frmArbeitsstation", "0=6", "Arbeitstation" },
            { "btNewRouter", "Kunden:ID=7", "kunden", 7, "", 0, "frmRouter", "0=7", "Router" },
            { "btNewRouter", "Router:ID=2", "router", 2, "kunden", 7, "frmRouter", "0=7", "Router" },
            { "btNewEnviron", "Umgebungsvariablen:ServerID=3", "umgebungsvariablen", 3, "server", 3, "frmEnviron", "0=3", "Umgebungsvariablen" },
            { "btNewEnviron", "Umgebungsvariablen:ArbeitstationID=4", "umgebungsvariablen", 4, "arbeitstation", 4, "frmEnviron", "1=4", "Umgebungsvariablen" },
            { "btNewDevice", "Systemkomponente:ServerID=3", "systemkomponente", 3, "server", 3, "frmDevice", "0=3", "Systemkomponente" },
            { "btNewGraphicCard", "Grafikkarten:ArbeitstationID=4", "grafikkarten", 4, "arbeitstation", 4, "frmGrafikkarte", "1=4", "Grafikkarten" },
            { "btNewRoute", "Routing:ServerID=3", "routing", 3, "server", 3, "frmRouting", "0=3", "Routing" },
            { "btNewRoute", "Routing:ArbeitstationID=4", "routing", 4, "arbeitstation", 4, "frmRouting", "1=4", "Routing" },
            { "btNewRoute", "Routing:RouterID=8", "routing", 8, "router", 8, "frmRouting", "2=8", "Routing" },
            { "btNewHD", "Server:ID=3", "server", 3, "kunden", 1, "frmLaufwerke", "0=3", "Laufwerke" },
            { "btNewHD", "Laufwerke:ID=40", "laufwerke", 40, "arbeitstation", 4, "frmLaufwerke", "1=4", "Laufwerke" },
            { "btNewNetDrive", "Netzwerk-Laufwerke:ID=41", "netzwerk-laufwerke", 41, "server", 3, "frmNetzLaufwerk", "0=3", "[Netzwerk-Laufwerke]" },
            { "btNewPrinter", "Arbeitstation:ID=4", "arbeitstation", 4, "kunden", 1, "frmDrucker", "1=4", "Drucker" },
            { "btNewPrinter", "Drucker:ID=12", "drucker", 12, "server", 3, "frmDrucker", "0=3", "Drucker" },
            { "btNewShare", "Freigaben:ServerID=3", "freigaben", 3, "server", 3, "frmFreigaben", "0=3", "Freigaben" },
            { "btNewUser", "Benutzer:ArbeitstationID=4", "benutzer", 4, "arbeitstation", 4, "frmBenutzer", "1=4", "Benutzer" },
            { "btNewGlobalGroup", "Globale_Gruppen:ServerID=3", "globale_gruppen", 3, "server", 3, "frmGlobaleGruppen", "0=3", "Globale_Gruppen" },
            { "btNewLocalGroup", "Lokale_Gruppen:ArbeitstationID=4", "lokale_gruppen", 4, "arbeitstation", 4, "frmLokaleGruppen", "1=4", "Lokale_Gruppen" },
            { "btNewSoftware", "Software:ServerID=3", "software", 3, "server", 3, "frmSoftware", "0=3", "Software" },
            { "btNewService", "Dienste:ArbeitstationID=4", "dienste", 4, "arbeitstation", 4, "frmDienste", "1=4", "Dienste" },
            { "btNewRas", "DFÜ:RouterID=8", "dfü", 8, "router", 8, "frmRas", "2=8", "DFÜ" },
            { "btNewRas", "DFÜ:ServerID=3", "dfü", 3, "server", 3, "frmRas", "0=3", "DFÜ" },
            { "btNewNIC", "Drucker:ID=12", "drucker", 12, "server", 3, "frmNIC", "2=12", "NIC" },
            { "btNewNIC", "Netzwerk:NICID=30", "netzwerk", 30, "router", 8, "frmNIC", "3=8", "NIC" },
            { "btNewNIC", "Dienste:ServerID=3", "dienste", 3, "server", 3, "", "", "" },
            { "btNewIP", "Netzwerk:NICID=30", "netzwerk", 30, "server", 3, "frmNetwerk", "0=30", "Netzwerk" },
            { "btNewZone", "DNS_Zonen:DNSID=6", "dns_zonen", 6, "server", 3, "frmZonen", "0=6", "DNS_Zonen" },
            { "btNewZone", "DNS_Zoneninfo:ZonenID=15", "dns_zoneninfo", 15, "dns_zonen", 6, "frmZonen", "0=6", "DNS_Zonen" },
            { "btNewZone", "Server:ID=3", "server", 3, "kunden", 1, "", "", "" },
            { "btNewZoneInfo", "DNS_Zoneninfo:ZonenID=15", "dns_zoneninfo", 15, "dns_zonen", 6, "frmZoneninfo", "0=15", "DNS_Zoneninfo" },
            { "btNewScope", "DHCP_Bereiche:DHCPID=2", "dhcp_bereiche", 2, "server", 3, "frmDHCPBereich", "0=2", "DHCP_Bereiche" },
            { "btNewScope", "DHCP_Bereichsoptionen:BereichID=5", "dhcp_bereichsoptionen", 5, "dhcp_bereiche", 2, "frmDHCPBereich", "0=2", "DHCP_Bereiche" },
            { "btNewScopeOption", "DHCP_Bereichsoptionen:BereichID=5", "dhcp_bereichsoptionen", 5, "dhcp_bereiche", 2, "frmDHCPOption", "0=5", "DHCP_Bereichsoptionen" },
            { "btNewProperty", "Eigenschaften:druckerid=12", "eigenschaften", 12, "drucker", 12, "frmEigenschaften", "2=12", "Eigenschaften" },
            { "btNewProperty", "Eigenschaften:NetzlaufwerkID=41", "eigenschaften", 41, "netzwerk-laufwerke", 41, "frmEigenschaften", "11=41", "Eigenschaften" },
            { "btNewProperty", "Server:ID=3", "server", 3, "kunden", 1, "", "", "" },
            { "btNewProperty", "", "", 0, "", 0, "", "", "" },
        };
        // clang-format on
        for (const auto &[tool, selected, nodeKind, nodeId, parentKind, parentId, form, keys, table] : rows)
            QTest::addRow("%s on %s", tool, selected)
                << tool << QString::fromUtf8(selected) << QString::fromUtf8(nodeKind) << nodeId
                << QString::fromUtf8(parentKind) << parentId << form << keys
                << (*form ? QStringLiteral("Select * from ") + QString::fromUtf8(table) + QStringLiteral(" where id=-1")
                          : QString());
    }
    // Runs one new command and compares the editor it showed with the row, or checks that none was
    // shown.
    void newRecord_presetsParentKey()
    {
        QFETCH(QString, tool);
        QFETCH(QString, selected);
        QFETCH(QString, nodeKind);
        QFETCH(int, nodeId);
        QFETCH(QString, parentKind);
        QFETCH(int, parentId);
        QFETCH(QString, form);
        QFETCH(QString, keys);
        QFETCH(QString, source);
        // No node is added, so the fake would throw if the command clicked a node or changed the
        // tree.
        FakeHost host;
        host.selected = selected;
        // The context keeps only its address, so it has to live until the checks after run are
        // done.
        Db::Recordset editorRecordset;
        // The 0 is the grid row id, which the edit tests fill; the expected results here depend
        // only on the node and its parent.
        RecordCommandContext c { tool, nodeKind, nodeId, parentKind, parentId, 0, &editorRecordset };
        m_shown.clear();
        // run has to report whether an editor was opened: true for rows with a form, false for
        // those without.
        QCOMPARE(RecordCommands::run(host, c), !form.isEmpty());
        if (form.isEmpty()) {
            QVERIFY(m_shown.isEmpty());
            return;
        }
        // Checked before first(), which must not be called on an empty list.
        QCOMPARE(m_shown.size(), 1);
        const Shown &s = m_shown.first();
        QCOMPARE(s.form, form);
        QVERIFY(!s.editMode);
        QCOMPARE(s.source, source);
        QCOMPARE(s.keys.join(QLatin1Char(',')), keys);
        // Only a new IP record is expected to start with DHCP ticked; for the other tools the box
        // must be unticked or absent.
        QCOMPARE(s.dhcpTicked, tool == QLatin1String("btNewIP"));
        // The fresh row was cancelled when the editor closed.
        QCOMPARE(editorRecordset.recordCount(), 0);
    }

    // Covers three ways to find the row: by the id of the grid row, by the id of the tree node, or
    // by using the grid's own record set. The grid id is 44 throughout and differs from every node
    // id, so taking the wrong one shows up in the SQL text.
    void editRecord_opensTheRightRow_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("nodeKind");
        QTest::addColumn<int>("nodeId");
        QTest::addColumn<int>("gridId");
        QTest::addColumn<QString>("source"); // empty: the grid's own record set
        QTest::addColumn<bool>("editMode");
        // These tools list their records in the grid, so the grid row decides: node id 3 must be
        // ignored and the source must end in id=44.
        const QList<std::tuple<const char *, const char *, const char *>> byRowId {
            { "btEditEnviron", "umgebungsvariablen", "Umgebungsvariablen" },
            { "btEditRoute", "routing", "Routing" },
            { "btEditDevice", "systemkomponente", "Systemkomponente" },
            { "btEditGraphicCard", "grafikkarten", "Grafikkarten" },
            { "btEditShare", "freigaben", "Freigaben" },
            { "btEditProperty", "eigenschaften", "Eigenschaften" },
            { "btEditIP", "netzwerk", "Netzwerk" },
            { "btEditService", "dienste", "Dienste" },
            { "btEditZoneInfo", "dns_zoneninfo", "DNS_Zoneninfo" },
            { "btEditScopeOption", "dhcp_bereichsoptionen", "DHCP_Bereichsoptionen" },
            { "btEditUser", "benutzer", "Benutzer" },
            { "btEditGlobalGroup", "globale_gruppen", "Globale_Gruppen" },
            { "btEditLocalGroup", "lokale_gruppen", "Lokale_Gruppen" },
            { "btEditSoftware", "software", "Software" },
            { "btEditRas", "dfü", "DFÜ" },
        };
        for (const auto &[tool, kind, table] : byRowId)
            QTest::newRow(tool) << tool << kind << 3 << 44
                                << QStringLiteral("Select * from ") + QString::fromUtf8(table) + QStringLiteral(" where id=44")
                                << true;
        // An empty source marks the tools whose editor has to share GridRecordset instead of
        // opening a record set of its own.
        for (const char *tool : { "btEditCustomer", "btEditServer", "btEditPC", "btEditRouter", "btEditHD",
                 "btEditNetDrive", "btEditPrinter" })
            QTest::newRow(tool) << tool << "server" << 3 << 44 << QString() << true;
        // The one edit tool that is expected to leave EditMode false, although it opens an
        // existing row by its grid id.
        QTest::newRow("btEditBios") << "btEditBios" << "bios" << 3 << 44 << "Select * from Bios where id=44" << false;
        // Here the node itself stands for the network card: the source uses node id 30, not grid
        // id 44.
        QTest::newRow("btEditNIC") << "btEditNIC" << "netzwerk" << 30 << 44 << "Select * from NIC where id=30" << true;
        // On the folder the grid lists the scopes, so row 44 is meant. On a scope's own node, the
        // next row, the grid holds its options and the scope is the node, id 5.
        QTest::newRow("btEditScope on folder")
            << "btEditScope" << "dhcp_bereiche" << 2 << 44 << "Select * from DHCP_Bereiche where id=44" << true;
        QTest::newRow("btEditScope on scope")
            << "btEditScope" << "dhcp_bereichsoptionen" << 5 << 44 << "Select * from DHCP_Bereiche where id=5" << true;
        // Same rule as for scopes: grid id 44 on the folder, node id 15 on the zone itself.
        QTest::newRow("btEditZone on folder")
            << "btEditZone" << "dns_zonen" << 6 << 44 << "Select * from DNS_Zonen where id=44" << true;
        QTest::newRow("btEditZone on zone")
            << "btEditZone" << "dns_zoneninfo" << 15 << 44 << "Select * from DNS_Zonen where id=15" << true;
    }
    // Makes sure the wanted row exists, runs the edit command and checks the form, the mode and
    // the record set the editor was given.
    void editRecord_opensTheRightRow()
    {
        QFETCH(QString, tool);
        QFETCH(QString, nodeKind);
        QFETCH(int, nodeId);
        QFETCH(int, gridId);
        QFETCH(QString, source);
        QFETCH(bool, editMode);
        // Kunden serves for every tool, because only the identity of the record set is checked,
        // not its table. It is left open here; cleanupTestCase closes it if nothing else has.
        GridRecordset.open(QStringLiteral("Select * from Kunden"), DbConnection);
        // Only tools that open their own record set need a row of their own. A row that is gone
        // would make the command decline, as the last test shows.
        if (!source.isEmpty()) {
            // The record to edit exists.
            const QString table = source.section(QLatin1Char(' '), 3, 3);
            // Both parts are cut from the expected SQL. "Select * from NIC where id=30" split at
            // blanks has NIC as piece 3, counted from 0, and the text after "id=" gives 30.
            const int id = source.section(QLatin1String("id="), 1).toInt();
            Db::Recordset row;
            row.open(QStringLiteral("Select * from [%1] where id = %2").arg(table).arg(id), DbConnection);
            // The database is shared by all tests, so the row is added only if it is not there
            // yet; a second insert with the same id could clash.
            if (row.recordCount() == 0) {
                row.addNew();
                row.setValue(QStringLiteral("id"), id);
                row.update();
            }
        }
        FakeHost host;
        Db::Recordset editorRecordset;
        // The parent is server 3 in each case, since the row to edit is expected to follow from
        // the node and the grid alone.
        RecordCommandContext c { tool, nodeKind, nodeId, "server", 3, gridId, &editorRecordset };
        m_shown.clear();
        QVERIFY(RecordCommands::run(host, c));
        QCOMPARE(m_shown.size(), 1);
        const Shown &s = m_shown.first();
        QCOMPARE(s.form, RecordCommands::formOf(tool));
        QCOMPARE(s.editMode, editMode);
        // Ties the two cases together: an empty source demands the grid's record set, and a given
        // one forbids it.
        QCOMPARE(s.gridRecordset, source.isEmpty());
        if (!source.isEmpty())
            QCOMPARE(s.source, source);
    }

    // Runs each case on every engine TestDatabase offers. Both tools take the row from the grid
    // id; the zone tool does so because its node is the folder, dns_zonen.
    void editRecord_deletedMeanwhile_saysSoAndListsTheRowsAgain_data()
    {
        // Values are streamed in the order the columns were added, so the engine comes first in
        // each row.
        TestDatabase::addEngineColumn();
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("nodeKind");
        QTest::addColumn<QString>("table");
        for (const QString &engine : TestDatabase::engines()) {
            QTest::addRow("%s, environment variable", qPrintable(engine)) << engine << "btEditEnviron"
                                                                          << "umgebungsvariablen"
                                                                          << "Umgebungsvariablen";
            QTest::addRow("%s, zone of the DNS folder", qPrintable(engine)) << engine << "btEditZone"
                                                                            << "dns_zonen"
                                                                            << "DNS_Zonen";
        }
    }
    // Edits a record that was deleted after the list was read, and expects one message and one
    // click on the selected node instead of an editor.
    void editRecord_deletedMeanwhile_saysSoAndListsTheRowsAgain()
    {
        QFETCH(QString, engine);
        QFETCH(QString, tool);
        QFETCH(QString, nodeKind);
        QFETCH(QString, table);
        // Declared before the guard below, so it is destroyed after the guard has closed the grid
        // and put the old connection back.
        TestDatabase db(engine);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        const Db::Connection before = DbConnection;
        DbConnection = db.connection();
        // QCOMPARE and QVERIFY leave the function on failure, so the clean-up sits in a guard that
        // runs on every way out. Otherwise the globals would still point into this test's
        // database.
        auto restore = qScopeGuard([&] {
            if (GridRecordset.isOpen())
                GridRecordset.close();
            DbConnection = before;
        });
        // The list was read with the record; another user deleted it since.
        Db::Recordset row;
        // Opened on no existing row, just to have a record set that addNew can append to.
        row.open(QStringLiteral("Select * from [%1] where id = -1").arg(table), DbConnection);
        row.addNew();
        // Fills one text column so the row has content; the zone table calls it Name, the
        // environment table Variable.
        row.setValue(table == QLatin1String("DNS_Zonen") ? QStringLiteral("Name") : QStringLiteral("Variable"),
            QStringLiteral("x"));
        row.update();
        // The id was not set by the test, so it is read back after update has stored the row.
        const int id = row.value(QStringLiteral("id")).toInt();
        row.close();
        // Goes through the connection, not through a record set, so the command gets the id of a
        // row that has vanished.
        DbConnection.execute(QStringLiteral("Delete from [%1] where id = %2").arg(table).arg(id));
        GridRecordset.open(QStringLiteral("Select * from Kunden"), DbConnection);
        // Has to exist before run, so that it collects the message the command raises.
        ScriptedPrompts prompts;
        FakeHost host;
        host.selected = QStringLiteral("List:ServerID=3");
        // The click that reads the list again goes through need, which throws for a node that is
        // not in the tree.
        host.addNode(host.selected);
        Db::Recordset editorRecordset;
        // The last id is that of the deleted row, as if it were still marked in the grid; 3 is the
        // server that owns the folder.
        RecordCommandContext c { tool, nodeKind, 3, "server", 3, id, &editorRecordset };
        m_shown.clear();

        // No editor with empty boxes that cannot save: the user is told, and the list is read again.
        QVERIFY(!RecordCommands::run(host, c));
        QVERIFY(m_shown.isEmpty());
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.prompts().first().text,
            QStringLiteral("Der Datensatz ist nicht mehr vorhanden. Er wurde vermutlich von einem anderen Benutzer "
                           "gelöscht."));
        // Compares the whole log, so any further call to the tree besides this one click would
        // fail.
        QCOMPARE(host.calls, QStringList { QStringLiteral("click:List:ServerID=3") });
    }
};

// Supplies main with the application object that widgets such as the check box need, and runs the
// private slots in the order they are declared.
QTEST_MAIN(RecordCommandsTest)
#include "RecordCommandsTest.moc"
