/*
 * Drives the main window's command handling without a desktop user: tests put rows in a fresh
 * database, build the matching tree nodes by hand, select a node or grid row and call the window's
 * handlers directly or through simulated mouse clicks. Editors, reports, help, web addresses and
 * popup menus are replaced by hooks that append to lists in the test object, and message boxes by
 * prepared answers. The tests then compare those lists, the prompts, the stored rows, the selected
 * node and the grid. init() must install the hooks before the window is used, and cleanup()
 * removes them, as they are global and point into this object.
 */
#include "frmMain.h"

#include "CommandSeams.h"

#include <Bar.h>
#include <Globals.h>
#include <GridModel.h>
#include <GridView.h>
#include <OpenAddress.h>
#include <ScriptedPrompts.h>
#include <SettingsAccess.h>
#include <TestDatabase.h>
#include <TreeView.h>
#include <db/DbError.h>
#include <db/SchemaRelations.h>
#include <frmAbout.h>
#include <frmOption.h>
#include <frmReportOptions.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace modGeneral;

namespace {

/** What the record, report and list hooks were asked to do. */
struct Recorded
{
    // Short name of the hook that ran, such as "record" or "report"; for a modal dialog it is the
    // dialog's class name.
    QString hook;
    // A copy made at the time of the call, so tests can look at it after the command has ended.
    // Hooks that get no context leave it default-constructed.
    CommandContext context;
    // The tool's caption for hooks that receive a context; the address or help hooks use this
    // field for the address or for "file/page" instead.
    QString caption;
};

// The grid row that shows the text in any column, or -1.
int rowShowing(const GridModel *model, const QString &text)
{
    // Compares whole cell texts, so a row that merely contains the text is passed over. Rows are
    // searched from the top, and the first match wins.
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->index(r, c).data().toString() == text)
                return r;
        }
    }
    return -1;
}

// Returns the first value of the first row, with 0 for NULL. Tests use it for counts and also to
// fetch a smallest or largest id.
int count(const QString &sql)
{
    Db::Recordset rs;
    rs.open(sql, DbConnection);
    return rs.value(0).toInt();
}

// Lists the tools in the order they stand in the band, separators included, so one comparison
// checks contents, order and grouping of a menu.
QStringList names(const BarBand *band)
{
    QStringList list;
    for (int i = 0; i < band->count(); ++i)
        list << band->tool(i)->name();
    return list;
}

const QString sep = QStringLiteral("tbSeparator");

} // namespace

// Each test function runs per engine and per data row with its own database, report folder and
// window. The tree starts with nothing but the root, so a test has to add the nodes it needs, with
// keys that match the ids it inserted.
class DispatcherTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void context_fromSelectionParentAndGridRow_data();
    void context_fromSelectionParentAndGridRow();
    void unknownOrMiscasedName_runsNothingAndHidesKeys_data();
    void unknownOrMiscasedName_runsNothingAndHidesKeys();
    void generalCommands_reachTheirTargets_data();
    void generalCommands_reachTheirTargets();
    void refreshAndEnd_rebuildTreeAndCloseWindow();
    void cascadeDelete_asksThenRemovesNodeAndRows_data();
    void cascadeDelete_asksThenRemovesNodeAndRows();
    void deleteCustomer_gridListsTheOthersAfterwards();
    void failingDelete_keepsNodeAndEveryRow_data();
    void failingDelete_keepsNodeAndEveryRow();
    void refreshOnAnotherDatabase_bindsTheGridToTheNewRoot();
    void zoneDelete_folderTakesGridRowZoneNodeItself_data();
    void zoneDelete_folderTakesGridRowZoneNodeItself();
    void singleRowDelete_deletesOnlyTheCurrentRow_data();
    void singleRowDelete_deletesOnlyTheCurrentRow();
    void deleteQuestion_namesTheRecordThatGoes_data();
    void deleteQuestion_namesTheRecordThatGoes();
    void deleteAfterAColleague_readsTheRecordAgain_data();
    void deleteAfterAColleague_readsTheRecordAgain();
    void deleteOfAMovedRecord_keepsItAtItsNewPlace_data();
    void deleteOfAMovedRecord_keepsItAtItsNewPlace();
    void doubleClick_runsEditToolOfKind_data();
    void doubleClick_runsEditToolOfKind();
    void doubleClick_zoneOrScopeListGoesThroughRowNode_data();
    void doubleClick_zoneOrScopeListGoesThroughRowNode();
    void treeRightClick_menuOfClickedNodeWithItsCommands();
    void rightClick_rootEmptyAreaGridAndNoSelection();
    void loadUserReports_listsFolderEntriesOnce();
    void showReportOptions_kindFilterSkipAndCancel_data();
    void showReportOptions_kindFilterSkipAndCancel();

private:
    // The defaults suit tests that care about the key alone. A key has the form
    // "Table:Field=number", for example "Server:ID=3" for one server or "Server:KundenID=1" for
    // the servers of customer 1.
    TreeNode *addNode(const QString &key, const QString &parent = QStringLiteral("root"),
        const QString &text = QStringLiteral("x"), const QString &image = QStringLiteral("folder"));
    int insert(const QString &table, const QVariantMap &values);
    void select(TreeNode *node);
    void click(const QString &tool);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<QTemporaryDir> m_reports;
    frmMain *m_form = nullptr;
    // Calls of the hooks in order. Tests that expect a single command to run check the size first,
    // so a second, unwanted call shows.
    QList<Recorded> m_recorded;
    // Tool names of each popup menu as it opened, at the same position as the band's name in
    // m_popupBands. They are copied in the handler because a temporary band can be gone when the
    // command returns.
    QList<QStringList> m_popups;
    QStringList m_popupBands;
};

void DispatcherTest::initTestCase_data()
{
    TestDatabase::addEngineColumn();
    TestDatabase::addEngineRows();
}

// Prepares what the window reads: the global connection, the customers' query and the report path
// come first, then the hooks, and the window last.
void DispatcherTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    m_db = std::make_unique<TestDatabase>(engine);
    QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
    DbConnection = m_db->connection();
    // Sorted by name, so the root's list follows the alphabet and not the order of insertion;
    // tests that choose a row by number depend on this.
    DbCommand = Db::Command(DbConnection, QStringLiteral("Select * from Kunden ORDER BY Kunde"));
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_reports = std::make_unique<QTemporaryDir>();
    // The temporary folder exists, its subfolder "Rpt" does not. Tests use that to see whether the
    // reports menu has been built, since building it creates the folder.
    ReportPath = m_reports->path() + QStringLiteral("/Rpt/");

    CommandSeams &seams = CommandSeams::instance();
    // Builds one hook per name. The inner lambda keeps the pointer to the name, which is a string
    // literal in the calls below and so stays valid. The tool pointer is tested first, since a
    // context may carry none.
    const auto recorder = [this](const char *hook) {
        return [this, hook](frmMain &, CommandContext &c) {
            m_recorded.append({ QString::fromLatin1(hook), c, c.Tool ? c.Tool->caption() : QString() });
        };
    };
    seams.recordCommand = recorder("record");
    seams.listDesigner = recorder("designer");
    seams.userList = recorder("list");
    seams.customerReport = recorder("report");
    seams.reportCancelled = [this] { m_recorded.append({ QStringLiteral("cancelled"), {}, {} }); };
    // Replaces the running of a modal dialog: its class name is noted and the call returns at
    // once, so a command such as "btInfo" does not block the test.
    seams.showModal = [this](QDialog &dialog) {
        m_recorded.append({ QString::fromLatin1(dialog.metaObject()->className()), {}, {} });
    };
    // The address is noted and true is returned to the caller, so no browser starts.
    modGeneral::setAddressOpener([this](const QString &address) {
        m_recorded.append({ QStringLiteral("address"), {}, address });
        return true;
    });
    frmMain::setHelpOpener([this](const QString &file, const QString &page) {
        m_recorded.append({ QStringLiteral("help"), {}, file + QLatin1Char('/') + page });
    });
    // The band's name and its tools are noted and no menu is shown, which corresponds to a user
    // who closes the menu without a choice.
    Bar::setPopupHandler([this](BarBand *band) {
        m_popupBands << band->name();
        m_popups << names(band);
    });

    m_form = new frmMain;
    m_form->resize(1000, 700);
    // The root is added by hand because the window's own loading is not run here. Its key "root"
    // is the default parent in addNode(), so it must be there before a test adds nodes.
    m_form->tvMain->addNode(
        QString(), TreeRelation::Last, QStringLiteral("root"), QStringLiteral("Netzwerke"), QStringLiteral("db"));
}

// Undoes init() in an order that matters: the window goes first while hooks and connection still
// exist, then the hooks, then the global database objects, and the database itself at the end.
void DispatcherTest::cleanup()
{
    // The bar goes first: its bands still need the window while they are taken down.
    delete m_form->abMain;
    m_form->abMain = nullptr;
    delete m_form;
    m_form = nullptr;
    // The seams are one shared instance whose hooks captured this test object. A
    // default-constructed one replaces them, so the next test starts with none of the old hooks.
    CommandSeams::instance() = CommandSeams();
    modGeneral::setAddressOpener({});
    frmMain::setHelpOpener({});
    Bar::setPopupHandler({});
    m_recorded.clear();
    m_popups.clear();
    m_popupBands.clear();
    // The recordset, the command and the connection are globals that refer to the test database,
    // so they are emptied before m_db is destroyed.
    GridRecordset.close();
    DbCommand = Db::Command();
    DbConnection = Db::Connection();
    m_prompts.reset();
    m_reports.reset();
    m_db.reset();
}

TreeNode *DispatcherTest::addNode(const QString &key, const QString &parent, const QString &text, const QString &image)
{
    return m_form->tvMain->addNode(parent, TreeRelation::Child, key, text, image);
}

// Adds a row through an updatable recordset and returns its id. The condition "id = -1" matches no
// stored row and serves to get the table's fields; the brackets allow names such as
// "Netzwerk-Laufwerke". The id is read after update(), when the database has assigned it, or is
// the one given in values.
int DispatcherTest::insert(const QString &table, const QVariantMap &values)
{
    Db::Recordset rs;
    rs.open(QStringLiteral("Select * from [") + table + QStringLiteral("] where id = -1"), DbConnection);
    rs.addNew();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        rs.setValue(it.key(), it.value());
    rs.update();
    return rs.value(QStringLiteral("id")).toInt();
}

// Sets the selection and then calls the click handler itself, so grid and commands follow the node
// without a mouse event. Calling it again for the same node makes the window read a list to which
// rows were added in between.
void DispatcherTest::select(TreeNode *node)
{
    m_form->tvMain->setSelectedNode(node);
    m_form->tvMain_NodeClick(node);
}

// Calls the handler directly and does not look at enabled(), so a test that cares whether the user
// could press the tool has to check that itself. The verification leaves just this helper when it
// fails; the calling test continues.
void DispatcherTest::click(const QString &tool)
{
    BarTool *t = m_form->abMain->tool(tool);
    QVERIFY2(t, qPrintable(tool));
    m_form->abMain_ToolClick(t);
}

// The kinds are the lower-case table names from the node's key and its parent's key, and empty for
// the root or for no node. gridIdIsRow tells whether the grid has a row from which an edit can
// take its record.
void DispatcherTest::context_fromSelectionParentAndGridRow_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("nodeKind");
    QTest::addColumn<QString>("parentKind");
    QTest::addColumn<bool>("gridIdIsRow");

    QTest::newRow("root with customers") << "root"
                                         << ""
                                         << "" << true;
    QTest::newRow("customer under the root") << "customer"
                                             << "kunden"
                                             << "" << true;
    // The key "Server:KundenID=..." stands for the list of a customer's servers. None is stored,
    // so the grid stays empty and the number in the key is the customer's.
    QTest::newRow("empty server folder") << "servers"
                                         << "server"
                                         << "kunden" << false;
    QTest::newRow("nothing selected") << ""
                                      << ""
                                      << "" << false;
}

void DispatcherTest::context_fromSelectionParentAndGridRow()
{
    QFETCH(QString, selected);
    QFETCH(QString, nodeKind);
    QFETCH(QString, parentKind);
    QFETCH(bool, gridIdIsRow);

    // "B" is stored before "A", so the first row of the sorted list is the customer with the later
    // id. A grid id taken from the order of insertion would be the wrong one.
    insert(QStringLiteral("Kunden"), { { "Kunde", "B" } });
    const int a = insert(QStringLiteral("Kunden"), { { "Kunde", "A" } });
    const QString customerKey = QStringLiteral("Kunden:ID=%1").arg(a);
    addNode(customerKey);
    addNode(QStringLiteral("Server:KundenID=%1").arg(a), customerKey);
    // Translates the short names of the data table into keys that contain the new ids. In the case
    // without a selection nothing is looked up.
    const QMap<QString, QString> keys { { "root", "root" }, { "customer", customerKey },
        { "servers", QStringLiteral("Server:KundenID=%1").arg(a) } };
    if (!selected.isEmpty())
        select(m_form->tvMain->findNode(keys.value(selected)));
    if (selected == QLatin1String("root"))
        m_form->gridView->setCurrentRow(0); // the user chooses "A" in the customers' list

    // Without a chosen row an edit has no record to open; a new record's context is read all the same.
    click(QStringLiteral("btEditServer"));
    // These are the cases without a grid row: the edit must have reached no hook, and the "new"
    // command is then used to get a context to look at.
    if (!gridIdIsRow) {
        QVERIFY(m_recorded.isEmpty());
        click(QStringLiteral("btNewServer"));
    }
    QCOMPARE(m_recorded.size(), 1);
    const CommandContext &c = m_recorded.first().context;
    QCOMPARE(c.ToolName, gridIdIsRow ? QStringLiteral("btEditServer") : QStringLiteral("btNewServer"));
    QCOMPARE(c.NodeKind, nodeKind);
    QCOMPARE(c.ParentKind, parentKind);
    // The customer's id a appears in both keys, "Kunden:ID=a" and "Server:KundenID=a", so each
    // selected node other than the root gives a. For the empty server list NodeId, ParentId and
    // GridId are therefore all a; with nothing selected all three are 0.
    const int nodeId = nodeKind.isEmpty() ? 0 : a;
    QCOMPARE(c.NodeId, nodeId);
    QCOMPARE(c.ParentId, parentKind.isEmpty() ? 0 : a);
    // The root lists "A" first; a customer's node lists that customer; an empty grid gives the node's id.
    QCOMPARE(c.GridId, gridIdIsRow ? a : nodeId);
    QVERIFY(c.EditorRecordset);
}

// Three names for which no command may run: the separator's, a real command's in the wrong case,
// and one that does not occur in the bar.
void DispatcherTest::unknownOrMiscasedName_runsNothingAndHidesKeys_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("separator") << "tbSeparator";
    QTest::newRow("other case") << "bteditserver";
    QTest::newRow("unknown") << "btNewThing";
}

void DispatcherTest::unknownOrMiscasedName_runsNothingAndHidesKeys()
{
    QFETCH(QString, name);
    insert(QStringLiteral("Kunden"), { { "Kunde", "A" } });
    insert(QStringLiteral("Kunden"), { { "Kunde", "B" } });
    select(m_form->tvMain->findNode(QStringLiteral("root")));
    // The id column is shown on purpose, so that finding it hidden afterwards proves that the
    // handler put it away even though it ran no command.
    m_form->gridView->setColumnVisible(QStringLiteral("id"), true);

    // A name the bar does not find gets a tool of its own, so the handler really receives a tool
    // with that name and the case does not end at the lookup.
    BarTool *tool = m_form->abMain->tool(name);
    if (!tool)
        tool = m_form->abMain->addTool(990000, name);
    m_form->abMain_ToolClick(tool);
    QVERIFY(m_recorded.isEmpty());
    QVERIFY(!m_form->gridView->isColumnVisible(QStringLiteral("id")));
}

// hook is the name under which init() records the target, and detail the text expected beside it;
// an empty detail means that the text is not compared.
void DispatcherTest::generalCommands_reachTheirTargets_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("hook");
    QTest::addColumn<QString>("detail");

    QTest::newRow("help contents") << "btHelpContens"
                                   << "help"
                                   << "TABULO.HLP/index.html";
    QTest::newRow("help search") << "btHelpSearch"
                                 << "help"
                                 << "TABULO.HLP/search.html";
    QTest::newRow("homepage") << "btHomepage"
                              << "address"
                              << "https://www.tabulo-dokumentation.de";
    QTest::newRow("about") << "btInfo"
                           << "frmAbout"
                           << "";
    QTest::newRow("options") << "btOptions"
                             << "frmOption"
                             << "";
    QTest::newRow("list designer") << "btRptAssistant"
                                   << "designer"
                                   << "";
    QTest::newRow("print report") << "btPrintCustomerReport"
                                  << "report"
                                  << "";
    QTest::newRow("preview report") << "btPreviewCustomerReport"
                                    << "report"
                                    << "";
    QTest::newRow("export report") << "btExportCustomerReport"
                                   << "report"
                                   << "";
    QTest::newRow("new customer") << "btNewCustomer"
                                  << "record"
                                  << "";
    QTest::newRow("edit IP setting") << "btEditIP"
                                     << "record"
                                     << "";
    // Edit tools offered for the grid's row only reach the editors as well.
    QTest::newRow("edit customer") << "btEditCustomer"
                                   << "record"
                                   << "";
    QTest::newRow("edit BIOS") << "btEditBios"
                               << "record"
                               << "";
}

void DispatcherTest::generalCommands_reachTheirTargets()
{
    QFETCH(QString, tool);
    QFETCH(QString, hook);
    QFETCH(QString, detail);

    // The grid lists a customer, its row chosen: the commands for the grid's row have a record to open.
    insert(QStringLiteral("Kunden"), { { "Kunde", "A" } });
    select(m_form->tvMain->findNode(QStringLiteral("root")));
    // The row has to be chosen explicitly: selecting the root fills the list, and the edit
    // commands in the table need a current row as their record.
    m_form->gridView->setCurrentRow(0);
    click(tool);
    QCOMPARE(m_recorded.size(), 1);
    QCOMPARE(m_recorded.first().hook, hook);
    if (!detail.isEmpty())
        QCOMPARE(m_recorded.first().caption, detail);
    // Just these hooks are compared by tool name. It shows that print, preview and export, which
    // share the "report" hook, each arrive under their own name.
    if (hook == QLatin1String("report") || hook == QLatin1String("record"))
        QCOMPARE(m_recorded.first().context.ToolName, tool);
    // init() leaves the folder uncreated and nothing else in this test builds the menu, so its
    // existence can come from the designer command alone.
    if (tool == QLatin1String("btRptAssistant"))
        QVERIFY(QDir(ReportPath).exists()); // the reports menu was rebuilt afterwards
}

// The customer is stored but has no node, since the tree was made by hand. The refresh must read
// it from the database.
void DispatcherTest::refreshAndEnd_rebuildTreeAndCloseWindow()
{
    const int customer = insert(QStringLiteral("Kunden"), { { "Kunde", "Meier" } });
    // The window must be visible first, otherwise the closing check at the end would hold without
    // the command doing anything.
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QVERIFY(!m_form->tvMain->findNode(QStringLiteral("Kunden:ID=%1").arg(customer)));

    click(QStringLiteral("btRefreshDB"));
    QVERIFY(m_form->tvMain->findNode(QStringLiteral("Kunden:ID=%1").arg(customer)));
    QVERIFY(m_recorded.isEmpty());

    click(QStringLiteral("btEnd"));
    QVERIFY(!m_form->isVisible());
}

// Covers both answers for the server, and the confirmed delete for the workstation, whose rows
// hang on a different column.
void DispatcherTest::cascadeDelete_asksThenRemovesNodeAndRows_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("yes");
    QTest::newRow("server, yes") << "btDeleteServer" << true;
    QTest::newRow("server, no") << "btDeleteServer" << false;
    QTest::newRow("workstation, yes") << "btDeletePC" << true;
}

void DispatcherTest::cascadeDelete_asksThenRemovesNodeAndRows()
{
    QFETCH(QString, tool);
    QFETCH(bool, yes);

    const bool server = tool == QLatin1String("btDeleteServer");
    const QString table = server ? QStringLiteral("Server") : QStringLiteral("Arbeitstation");
    const int customer = insert(QStringLiteral("Kunden"), { { "Kunde", "Meier" } });
    const int machine = insert(table, { { "KundenID", customer }, { "Name", "SRV1" } });
    // The link column is built from the table's name: "ServerID" for a server, "ArbeitstationID"
    // for a workstation. This row must go or stay together with its machine.
    insert(QStringLiteral("Software"), { { table + QStringLiteral("ID"), machine }, { "Produkt", "Office" } });
    const QString customerKey = QStringLiteral("Kunden:ID=%1").arg(customer);
    const QString machineKey = table + QStringLiteral(":ID=%1").arg(machine);
    addNode(customerKey);
    TreeNode *node = addNode(machineKey, customerKey);
    addNode(QStringLiteral("Software:%1ID=%2").arg(table).arg(machine), machineKey);
    select(node);

    // The answer has to be queued before the click, because the question is asked and answered
    // inside that call.
    m_prompts->answerMessage(yes ? UiPrompts::Result::Yes : UiPrompts::Result::No);
    click(tool);

    QCOMPARE(m_prompts->prompts().size(), 1);
    const QString word = server ? QStringLiteral("Server") : QStringLiteral("Arbeitstation");
    QCOMPARE(m_prompts->prompts().first().text,
        word + QStringLiteral(" 'SRV1' mit sämtlichen Daten aus der Datenbank löschen?"));
    QCOMPARE(m_prompts->prompts().first().buttons, UiPrompts::Buttons::YesNo);
    QCOMPARE(m_prompts->prompts().first().icon, UiPrompts::Icon::Question);
    QCOMPARE(m_prompts->prompts().first().defaultButton, UiPrompts::DefaultButton::Second); // Enter says "Nein"
    // The same number is expected in both tables: 0 after "yes", as machine and software go
    // together, and 1 after "no", as neither may be touched.
    const int left = yes ? 0 : 1;
    QCOMPARE(count(QStringLiteral("Select count(*) from ") + table), left);
    QCOMPARE(count(QStringLiteral("Select count(*) from Software")), left);
    QCOMPARE(m_form->tvMain->findNode(machineKey) != nullptr, !yes);
    if (yes) {
        // After the delete the selection moves up to the customer, and the grid has to follow it;
        // the source of its recordset shows which table it now lists.
        QCOMPARE(m_form->tvMain->selectedNode()->key(), customerKey);
        QVERIFY(GridRecordset.source().contains(QLatin1String("[kunden]")));
    }
}

// The customer is deleted from the root's list and not from a node of its own, so the selected
// node survives while one of its children and one grid row disappear.
void DispatcherTest::deleteCustomer_gridListsTheOthersAfterwards()
{
    const int a = insert(QStringLiteral("Kunden"), { { "Kunde", "A" } });
    const int b = insert(QStringLiteral("Kunden"), { { "Kunde", "B" } });
    insert(QStringLiteral("Server"), { { "KundenID", b }, { "Name", "S" } });
    addNode(QStringLiteral("Kunden:ID=%1").arg(a));
    addNode(QStringLiteral("Kunden:ID=%1").arg(b));
    select(m_form->tvMain->findNode(QStringLiteral("root")));
    // Rows count from 0 and are sorted by name: "A" is row 0, "B" row 1. The server belongs to
    // "B", so its removal shows that the delete took the chosen customer's data along.
    m_form->gridView->setCurrentRow(1);

    m_prompts->answerMessage(UiPrompts::Result::Yes);
    click(QStringLiteral("btDeleteCustomer"));
    QCOMPARE(
        m_prompts->prompts().first().text, QStringLiteral("Kunde 'B' mit sämtlichen Daten aus der Datenbank löschen?"));
    QCOMPARE(count(QStringLiteral("Select count(*) from Kunden")), 1);
    QCOMPARE(count(QStringLiteral("Select count(*) from Server")), 0);
    QVERIFY(!m_form->tvMain->findNode(QStringLiteral("Kunden:ID=%1").arg(b)));
    QCOMPARE(GridRecordset.recordCount(), 1);
    QCOMPARE(GridRecordset.value(0, GridRecordset.fieldIndex(QStringLiteral("Kunde"))).toString(), QStringLiteral("A"));
    // No other customer takes the deleted one's place as the chosen row.
    QCOMPARE(m_form->gridView->currentRow(), -1);
    // Besides the view, the recordset's own position must not stand on "A" either, as commands
    // could otherwise take the current record from there.
    QVERIFY(GridRecordset.bof());
}

// The same failure is met from two starting points: directly on the server's node, and further
// down when a customer with that server is deleted.
void DispatcherTest::failingDelete_keepsNodeAndEveryRow_data()
{
    QTest::addColumn<QString>("tool");
    QTest::newRow("server") << "btDeleteServer";
    QTest::newRow("customer") << "btDeleteCustomer";
}

void DispatcherTest::failingDelete_keepsNodeAndEveryRow()
{
    QFETCH(QString, tool);
    const int customer = insert(QStringLiteral("Kunden"), { { "Kunde", "Meier" } });
    const int server = insert(QStringLiteral("Server"), { { "KundenID", customer }, { "Name", "SRV1" } });
    // This row is the witness for the undo: it is deleted before the failing statement, so finding
    // it afterwards shows that the whole delete was taken back.
    insert(QStringLiteral("Software"), { { "ServerID", server }, { "Produkt", "Office" } });
    // A table the delete reaches after the software is gone cannot be deleted from.
    DbConnection.execute(QStringLiteral("Drop Table Umgebungsvariablen"));
    const QString customerKey = QStringLiteral("Kunden:ID=%1").arg(customer);
    const QString serverKey = QStringLiteral("Server:ID=%1").arg(server);
    addNode(customerKey);
    TreeNode *node = addNode(serverKey, customerKey);
    // A server is deleted from its own node. A customer is deleted from the root's list, which
    // also needs the row chosen below.
    select(tool == QLatin1String("btDeleteServer") ? node : m_form->tvMain->findNode(QStringLiteral("root")));
    if (tool == QLatin1String("btDeleteCustomer"))
        m_form->gridView->setCurrentRow(0);

    m_prompts->answerMessage(UiPrompts::Result::Yes);
    click(tool);

    // Two prompts are expected, the question first and the error second. The error must name the
    // missing table, so the user gets the cause reported by the database.
    QCOMPARE(m_prompts->prompts().size(), 2);
    const ScriptedPrompts::Prompt &error = m_prompts->prompts().at(1);
    QCOMPARE(error.icon, UiPrompts::Icon::Critical);
    QVERIFY2(error.text.contains(QStringLiteral("Umgebungsvariablen"), Qt::CaseInsensitive), qPrintable(error.text));
    // Nothing of it was deleted, and the tree was read again from the database, root selected.
    QCOMPARE(count(QStringLiteral("Select count(*) from Server")), 1);
    QCOMPARE(count(QStringLiteral("Select count(*) from Software")), 1);
    QCOMPARE(count(QStringLiteral("Select count(*) from Kunden")), 1);
    QVERIFY(m_form->tvMain->findNode(customerKey));
    QCOMPARE(m_form->tvMain->selectedNode()->key(), QStringLiteral("root"));
    QCOMPARE(GridRecordset.recordCount(), 1);
}

// Checks that a refresh drops the old database's rows and the old node: the selection returns to
// the root, and the recordset and the view both show the new customers.
void DispatcherTest::refreshOnAnotherDatabase_bindsTheGridToTheNewRoot()
{
    // The grid lists a server's rows of one database when the program is pointed at another.
    const int customer = insert(QStringLiteral("Kunden"), { { "Kunde", "Alt" } });
    const int server = insert(QStringLiteral("Server"), { { "KundenID", customer }, { "Name", "SRV1" } });
    addNode(QStringLiteral("Kunden:ID=%1").arg(customer));
    select(addNode(QStringLiteral("Server:ID=%1").arg(server), QStringLiteral("Kunden:ID=%1").arg(customer)));
    QCOMPARE(GridRecordset.recordCount(), 1);

    QFETCH_GLOBAL(QString, engine);
    TestDatabase other(engine);
    QVERIFY2(other.isReady(), qPrintable(other.errorText()));
    // The empty database comes first, so the grid has to go from one row to none, and then from
    // none to one when "Neu" has been added. A list bound to the old rows would show in either
    // step.
    for (const bool empty : { true, false }) {
        if (!empty)
            other.connection().execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Neu')"));
        DbConnection = other.connection();
        // The command carries a connection of its own, set in init(). Assigning the global
        // connection does not redirect it, so it is switched as well before the refresh.
        DbCommand.setActiveConnection(DbConnection);
        click(QStringLiteral("btRefreshDB"));

        QCOMPARE(m_form->tvMain->selectedNode()->key(), QStringLiteral("root"));
        QCOMPARE(GridRecordset.recordCount(), empty ? 0 : 1);
        QVERIFY(GridRecordset.source().contains(QLatin1String("Kunden")));
        if (!empty)
            QCOMPARE(GridRecordset.value(0, GridRecordset.fieldIndex(QStringLiteral("Kunde"))).toString(),
                QStringLiteral("Neu"));
        QCOMPARE(m_form->gridView->model()->rowCount(), empty ? 0 : 1);
    }
    // The second database object is local and is destroyed when this function ends, before
    // cleanup() runs. The grid's recordset is therefore closed and the global connection set back
    // while it still exists.
    GridRecordset.close();
    DbConnection = m_db->connection();
}

// The same command has two sources for its record: on the DNS folder it is the chosen grid row, on
// a zone's node it is the node itself.
void DispatcherTest::zoneDelete_folderTakesGridRowZoneNodeItself_data()
{
    QTest::addColumn<bool>("onFolder");
    QTest::newRow("from the DNS folder") << true;
    QTest::newRow("from the zone's node") << false;
}

void DispatcherTest::zoneDelete_folderTakesGridRowZoneNodeItself()
{
    QFETCH(bool, onFolder);
    insert(QStringLiteral("DNS"), { { "id", 4 } }); // the zones' service
    const int first = insert(QStringLiteral("DNS_Zonen"), { { "DNSID", 4 }, { "Name", "eins.de" } });
    const int second = insert(QStringLiteral("DNS_Zonen"), { { "DNSID", 4 }, { "Name", "zwei.de" } });
    // The single stored entry belongs to the zone to be deleted, so a count of 0 at the end proves
    // that the zone's entries went with it.
    insert(QStringLiteral("DNS_Zoneninfo"), { { "ZonenID", second }, { "Name", "www" } });
    // The folder is given the caption "DNS", which differs from both zones' names, so a question
    // built from the folder's caption would be noticed.
    addNode(QStringLiteral("DNS_Zonen:DNSID=4"), QStringLiteral("root"), QStringLiteral("DNS"), QStringLiteral("dns"));
    addNode(QStringLiteral("DNS_Zoneninfo:ZonenID=%1").arg(first), QStringLiteral("DNS_Zonen:DNSID=4"), "eins.de");
    addNode(QStringLiteral("DNS_Zoneninfo:ZonenID=%1").arg(second), QStringLiteral("DNS_Zonen:DNSID=4"), "zwei.de");
    if (onFolder) {
        select(m_form->tvMain->findNode(QStringLiteral("DNS_Zonen:DNSID=4")));
        // The zones are listed in the order they were stored, so row 1 is the second one;
        // "eins.de" in row 0 must survive.
        m_form->gridView->setCurrentRow(1); // zwei.de
    } else {
        select(m_form->tvMain->findNode(QStringLiteral("DNS_Zoneninfo:ZonenID=%1").arg(second)));
    }

    m_prompts->answerMessage(UiPrompts::Result::Yes);
    click(QStringLiteral("btDeleteZone"));
    // The question names the zone that goes, also where the folder's caption is "DNS".
    QCOMPARE(m_prompts->prompts().first().text,
        QStringLiteral("Zone 'zwei.de' mit sämtlichen Daten aus der Datenbank löschen?"));
    QCOMPARE(count(QStringLiteral("Select count(*) from DNS_Zonen where id = %1").arg(second)), 0);
    QCOMPARE(count(QStringLiteral("Select count(*) from DNS_Zonen where id = %1").arg(first)), 1);
    QCOMPARE(count(QStringLiteral("Select count(*) from DNS_Zoneninfo")), 0);
    QVERIFY(!m_form->tvMain->findNode(QStringLiteral("DNS_Zoneninfo:ZonenID=%1").arg(second)));
    // Deleting from the zone's own node removes the selected node, so the window has to move to
    // the folder and read its list. From the folder the selection stays, and this part is not
    // checked.
    if (!onFolder) {
        // The DNS folder lists the zones left, and the deleted zone's sibling is not chosen in its place.
        QCOMPARE(GridRecordset.recordCount(), 1);
        QCOMPARE(GridRecordset.value(0, GridRecordset.fieldIndex(QStringLiteral("Name"))).toString(),
            QStringLiteral("eins.de"));
        QCOMPARE(m_form->gridView->currentRow(), -1);
    }
}

// question holds the full expected text. It varies in how much of the row it quotes: the name
// alone, name and value, or name, type and value.
void DispatcherTest::singleRowDelete_deletesOnlyTheCurrentRow_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("question");
    QTest::newRow("software") << "btDeleteSoftware"
                              << "Software"
                              << "ServerID"
                              << "Softwaredaten 'zwei' aus der Datenbank löschen?";
    QTest::newRow("service") << "btDeleteService"
                             << "Dienste"
                             << "ServerID"
                             << "Dienst 'zwei' mit sämtlichen Daten aus der Datenbank löschen?";
    QTest::newRow("scope option") << "btDeleteScopeOption"
                                  << "DHCP_Bereichsoptionen"
                                  << "BereichID"
                                  << "Bereichsoption 'zwei - 2' aus der Datenbank löschen?";
    QTest::newRow("zone record") << "btDeleteZoneInfo"
                                 << "DNS_Zoneninfo"
                                 << "ZonenID"
                                 << "Zoneinformation 'zwei - A - 2' aus der Datenbank löschen?";
}

void DispatcherTest::singleRowDelete_deletesOnlyTheCurrentRow()
{
    QFETCH(QString, tool);
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, question);

    // Picks the column that holds the row's name, as it differs by table: "Produkt" for software,
    // "Option" for scope options, "Name" for the other two.
    const QString name = table == QLatin1String("Software") ? QStringLiteral("Produkt")
        : table == QLatin1String("DHCP_Bereichsoptionen")   ? QStringLiteral("Option")
                                                            : QStringLiteral("Name");
    // the rows' parent
    const QString parent = field == QLatin1String("ServerID") ? QStringLiteral("Server")
        : field == QLatin1String("BereichID")                 ? QStringLiteral("DHCP_Bereiche")
                                                              : QStringLiteral("DNS_Zonen");
    // The parent is stored with the fixed id 6, so the rows and the node's key can refer to it by
    // number.
    insert(parent, { { "id", 6 } });
    // Two rows that differ in name and value. The first letter decides the value: "zwei" gets "2",
    // "eins" gets "1". The scope option's question is therefore expected to read 'zwei - 2', and
    // the zone record's 'zwei - A - 2'; a value taken from the other row would show.
    for (const char *row : { "eins", "zwei" }) {
        QVariantMap values { { field, 6 }, { name, QString::fromLatin1(row) } };
        if (table == QLatin1String("DHCP_Bereichsoptionen"))
            values.insert(QStringLiteral("Wert"), row[0] == 'z' ? "2" : "1");
        if (table == QLatin1String("DNS_Zoneninfo"))
            values.insert({ { "Typ", "A" }, { "Daten", row[0] == 'z' ? "2" : "1" } });
        insert(table, values);
    }
    // The key names the list and its parent, for example "Software:ServerID=6", so the grid lists
    // both rows and row 1 is "zwei".
    TreeNode *node = addNode(table + QLatin1Char(':') + field + QStringLiteral("=6"));
    select(node);
    m_form->gridView->setCurrentRow(1);

    m_prompts->answerMessage(UiPrompts::Result::Yes);
    click(tool);
    QCOMPARE(m_prompts->prompts().first().text, question);
    QCOMPARE(GridRecordset.recordCount(), 1);
    QCOMPARE(GridRecordset.value(0, GridRecordset.fieldIndex(name)).toString(), QStringLiteral("eins"));
    QCOMPARE(count(QStringLiteral("Select count(*) from [") + table + QStringLiteral("]")), 1);
    // The deleted row leaves none chosen: the next edit or delete cannot aim at "eins" unasked.
    QCOMPARE(m_form->gridView->currentRow(), -1);
    // Follows the command through three states: disabled once the row is gone, still disabled
    // after a click that chooses no row, and enabled again when row 0 is chosen.
    QVERIFY(!m_form->abMain->tool(tool)->enabled());
    m_form->grdMain_Click();
    QVERIFY(!m_form->abMain->tool(tool)->enabled());
    m_form->gridView->setCurrentRow(0);
    QVERIFY(m_form->abMain->tool(tool)->enabled());
}

// One case for each delete command, some of them twice: once from the list that holds the record
// and once from the record's own node.
void DispatcherTest::deleteQuestion_namesTheRecordThatGoes_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("node"); // the selected node, by its name in the fixture below
    QTest::addColumn<QString>("choose"); // the row the user chooses (by its shown name); empty: the node's own
    QTest::addColumn<QString>("question");

    // The two endings of the question. Both begin with the closing quote, so "Kunde 'Zeller KG"
    // followed by this one gives "Kunde 'Zeller KG' mit sämtlichen Daten aus der Datenbank
    // löschen?". The shorter one belongs to records deleted without further data.
    const QString all = QStringLiteral("' mit sämtlichen Daten aus der Datenbank löschen?");
    const QString row = QStringLiteral("' aus der Datenbank löschen?");
    // Node names and row texts are read as UTF-8, as some contain umlauts ("DFÜ", "büro"); the
    // tool names are plain ASCII.
    const auto add = [](const char *name, const char *tool, const char *node, const char *choose, const QString &q) {
        QTest::newRow(name) << QString::fromLatin1(tool) << QString::fromUtf8(node) << QString::fromUtf8(choose) << q;
    };
    add("customer in the list", "btDeleteCustomer", "root", "Zeller KG", "Kunde 'Zeller KG" + all);
    add("customer's node", "btDeleteCustomer", "customer", "", "Kunde 'Zeller KG" + all);
    add("server", "btDeleteServer", "server", "", "Server 'srv1" + all);
    add("workstation", "btDeletePC", "workstation", "", "Arbeitstation 'ws1" + all);
    add("router", "btDeleteRouter", "router", "", "Router 'rt1" + all);
    add("printer", "btDeletePrinter", "printer", "", "Drucker 'HP 4050" + all);
    add("drive", "btDeleteHD", "drive", "", "Laufwerk 'System" + all);
    add("network drive", "btDeleteNetDrive", "netdrive", "", "Netzwerk-Laufwerk 'H:" + all);
    add("network card", "btDeleteNIC", "nic", "", "Netzwerkkarte 'LAN 1" + all);
    add("DNS service", "btDeleteDNS", "dns", "", "DNS-Server 'srv1" + all);
    add("zone in the DNS folder", "btDeleteZone", "dns", "lab.local", "Zone 'lab.local" + all);
    add("zone's node", "btDeleteZone", "zone", "", "Zone 'lab.local" + all);
    add("DHCP service", "btDeleteDHCP", "dhcp", "", "DHCP-Server 'srv1" + all);
    add("scope in the DHCP folder", "btDeleteScope", "dhcp", "10.0.2.0", "DHCP-Bereich '10.0.2.0" + all);
    add("scope's node", "btDeleteScope", "scope", "", "DHCP-Bereich '10.0.2.0" + all);
    add("service", "btDeleteService", "Dienste", "Spooler", "Dienst 'Spooler" + all);
    add("zone record", "btDeleteZoneInfo", "zone", "www", "Zoneinformation 'www - Host - 10.0.0.2" + row);
    add("scope option", "btDeleteScopeOption", "scope", "003", "Bereichsoption '003 - 10.0.2.1" + row);
    add("environment variable", "btDeleteEnviron", "Umgebungsvariablen", "TMP", "Umgebungsvariable 'TMP" + row);
    add("route", "btDeleteRoute", "Routing", "10.2.0.0", "Route '10.2.0.0" + row);
    add("system component", "btDeleteDevice", "Systemkomponente", "Soundkarte", "Systemkomponent 'Soundkarte" + row);
    add("graphics card", "btDeleteGraphicCard", "Grafikkarten", "Matrox G200", "Grafikkarte 'Matrox G200" + row);
    add("share", "btDeleteShare", "Freigaben", "Daten", "Freigabe 'Daten" + row);
    add("property", "btDeleteProperty", "Eigenschaften", "Standort", "Eigenschaft 'Standort" + row);
    add("IP settings", "btDeleteIP", "nic", "10.0.0.5", "IP-Parameter '10.0.0.5" + row);
    add("user", "btDeleteUser", "Benutzer", "büro", "Benutzerdaten 'büro" + row);
    add("global group", "btDeleteGlobalGroup", "Globale_Gruppen", "Domänen-Admins",
        "Globale Gruppe 'Domänen-Admins" + row);
    add("local group", "btDeleteLocalGroup", "Lokale_Gruppen", "Administratoren",
        "Lokale Gruppe 'Administratoren" + row);
    add("software", "btDeleteSoftware", "Software", "Microsoft Office", "Softwaredaten 'Microsoft Office" + row);
    add("dial-up", "btDeleteRas", "DFÜ", "Zentrale", "DFÜ-Verbindung 'Zentrale" + row);
}

void DispatcherTest::deleteQuestion_namesTheRecordThatGoes()
{
    QFETCH(QString, tool);
    QFETCH(QString, node);
    QFETCH(QString, choose);
    QFETCH(QString, question);

    // One customer with a server that holds one of everything; each list holds a decoy before the record
    // to delete, so that a question naming the wrong row or the folder shows.
    insert(QStringLiteral("Kunden"), { { "Kunde", "Adler GmbH" } });
    const int customer = insert(QStringLiteral("Kunden"), { { "Kunde", "Zeller KG" } });
    const int server = insert(QStringLiteral("Server"), { { "KundenID", customer }, { "Name", "srv1" } });
    const int ws = insert(QStringLiteral("Arbeitstation"), { { "KundenID", customer }, { "Name", "ws1" } });
    const int router = insert(QStringLiteral("Router"), { { "KundenID", customer }, { "Name", "rt1" } });
    const int printer = insert(QStringLiteral("Drucker"), { { "ServerID", server }, { "Name", "HP 4050" } });
    const int drive = insert(
        QStringLiteral("Laufwerke"), { { "ServerID", server }, { "Bezeichnung", "System" }, { "Typ", "Festplatte" } });
    const int netdrive = insert(QStringLiteral("Netzwerk-Laufwerke"),
        { { "ServerID", server }, { "Zuordnung", "H:" }, { "Pfad", "\\\\srv1\\home" } });
    // A network card is stored in "NIC", while its node lists the rows of "Netzwerk" that carry
    // its id. Hence the card is deleted from the node and an IP setting from a row under that same
    // node.
    const int nic = insert(QStringLiteral("NIC"), { { "ServerID", server }, { "Name", "LAN 1" } });
    for (const char *ip : { "10.0.0.4", "10.0.0.5" })
        insert(QStringLiteral("Netzwerk"), { { "NICID", nic }, { "IP", ip }, { "Subnet", "255.0.0.0" } });
    const int dns = insert(QStringLiteral("DNS"), { { "ServerID", server } });
    // The decoy zone is stored directly before the wanted one, and the node for it is later
    // addressed as zone - 1. No other zone may be inserted between the two.
    insert(QStringLiteral("DNS_Zonen"), { { "DNSID", dns }, { "Name", "corp.local" } });
    const int zone = insert(QStringLiteral("DNS_Zonen"), { { "DNSID", dns }, { "Name", "lab.local" } });
    insert(QStringLiteral("DNS_Zoneninfo"),
        { { "ZonenID", zone }, { "Name", "@" }, { "Typ", "Host" }, { "Daten", "10.0.0.1" } });
    insert(QStringLiteral("DNS_Zoneninfo"),
        { { "ZonenID", zone }, { "Name", "www" }, { "Typ", "Host" }, { "Daten", "10.0.0.2" } });
    const int dhcp = insert(QStringLiteral("DHCP"), { { "ServerID", server } });
    // As with the zones, the decoy scope must directly precede the wanted one, because its node
    // uses scope - 1.
    insert(QStringLiteral("DHCP_Bereiche"), { { "DHCPID", dhcp }, { "Subnet", "10.0.1.0" } });
    const int scope = insert(QStringLiteral("DHCP_Bereiche"), { { "DHCPID", dhcp }, { "Subnet", "10.0.2.0" } });
    insert(QStringLiteral("DHCP_Bereichsoptionen"),
        { { "BereichID", scope }, { "Option", "006" }, { "Wert", "10.0.2.2" } });
    insert(QStringLiteral("DHCP_Bereichsoptionen"),
        { { "BereichID", scope }, { "Option", "003" }, { "Wert", "10.0.2.1" } });
    // One line per simple list below the server: table, column that holds the name, decoy, and the
    // record to delete. The texts in the case table above have to match the fourth entry.
    const QList<std::array<const char *, 4>> lists {
        { "Dienste", "Name", "Browser", "Spooler" },
        { "Umgebungsvariablen", "Variable", "TEMP", "TMP" },
        { "Routing", "Ziel", "10.1.0.0", "10.2.0.0" },
        { "Systemkomponente", "Name", "Grafik", "Soundkarte" },
        { "Grafikkarten", "Modell", "ATI Rage", "Matrox G200" },
        { "Freigaben", "Name", "Home", "Daten" },
        { "Eigenschaften", "Name", "Raum", "Standort" },
        { "Benutzer", "Benutzername", "admin", "büro" },
        { "Globale_Gruppen", "Name", "Domänen-Benutzer", "Domänen-Admins" },
        { "Lokale_Gruppen", "Name", "Benutzer", "Administratoren" },
        { "Software", "Produkt", "Acrobat", "Microsoft Office" },
        { "DFÜ", "Name", "Filiale", "Zentrale" },
    };
    for (const auto &list : lists) {
        // Indexes 2 and 3 are the decoy and the record, stored in this order. So the record is the
        // second one stored, and taking the first stored row in its place gives the wrong name.
        for (int i : { 2, 3 }) {
            QVariantMap values { { "ServerID", server }, { QString::fromUtf8(list[1]), QString::fromUtf8(list[i]) } };
            // Users get a short name as well, made from the first two characters: "ad" for the
            // decoy and "bü" for the record.
            if (QLatin1String(list[0]) == QLatin1String("Benutzer"))
                values.insert(QStringLiteral("Kurzname"), QString::fromUtf8(list[i]).left(2));
            insert(QString::fromUtf8(list[0]), values);
        }
    }

    const QString customerKey = QStringLiteral("Kunden:ID=%1").arg(customer);
    const QString serverKey = QStringLiteral("Server:ID=%1").arg(server);
    // Maps the case table's names to tree keys. Some keys name the table listed below the record
    // and not the record's own: "DNS_Zonen:DNSID=7" is the node of DNS service 7 and lists its
    // zones. The simple lists are added further down under their table names.
    QMap<QString, QString> keys { { "root", "root" }, { "customer", customerKey }, { "server", serverKey },
        { "workstation", QStringLiteral("Arbeitstation:ID=%1").arg(ws) },
        { "router", QStringLiteral("Router:ID=%1").arg(router) },
        { "printer", QStringLiteral("Drucker:ID=%1").arg(printer) },
        { "drive", QStringLiteral("Laufwerke:ID=%1").arg(drive) },
        { "netdrive", QStringLiteral("Netzwerk-Laufwerke:ID=%1").arg(netdrive) },
        { "nic", QStringLiteral("Netzwerk:NICID=%1").arg(nic) },
        { "dns", QStringLiteral("DNS_Zonen:DNSID=%1").arg(dns) },
        { "zone", QStringLiteral("DNS_Zoneninfo:ZonenID=%1").arg(zone) },
        { "dhcp", QStringLiteral("DHCP_Bereiche:DHCPID=%1").arg(dhcp) },
        { "scope", QStringLiteral("DHCP_Bereichsoptionen:BereichID=%1").arg(scope) } };
    // Parents have to be added before their children, as addNode() refers to the parent by its
    // key.
    addNode(customerKey, QStringLiteral("root"), QStringLiteral("Zeller KG"));
    addNode(serverKey, customerKey, QStringLiteral("srv1"));
    addNode(keys["workstation"], customerKey, QStringLiteral("ws1"));
    addNode(keys["router"], customerKey, QStringLiteral("rt1"));
    addNode(keys["printer"], serverKey, QStringLiteral("HP 4050"));
    addNode(keys["drive"], serverKey, QStringLiteral("System"), QStringLiteral("Festplatte"));
    addNode(keys["netdrive"], serverKey, QStringLiteral("H:"), QStringLiteral("Netzlaufwerk"));
    addNode(keys["nic"], serverKey, QStringLiteral("LAN 1"));
    addNode(keys["dns"], serverKey, QStringLiteral("DNS"));
    addNode(QStringLiteral("DNS_Zoneninfo:ZonenID=%1").arg(zone - 1), keys["dns"], QStringLiteral("corp.local"));
    addNode(keys["zone"], keys["dns"], QStringLiteral("lab.local"));
    addNode(keys["dhcp"], serverKey, QStringLiteral("DHCP"));
    addNode(
        QStringLiteral("DHCP_Bereichsoptionen:BereichID=%1").arg(scope - 1), keys["dhcp"], QStringLiteral("10.0.1.0"));
    addNode(keys["scope"], keys["dhcp"], QStringLiteral("10.0.2.0"));
    // Gives each simple list a key such as "Dienste:ServerID=1" and a node captioned with the
    // table's name, which must not turn up in the question.
    for (const auto &list : lists) {
        const QString table = QString::fromUtf8(list[0]);
        keys.insert(table, table + QStringLiteral(":ServerID=%1").arg(server));
        addNode(keys[table], serverKey, table);
    }

    // A name missing from the map gives an empty key; the check then ends the test here and not
    // with a null node in select().
    TreeNode *selected = m_form->tvMain->findNode(keys.value(node));
    QVERIFY(selected);
    select(selected);
    if (!choose.isEmpty()) {
        // The user chooses the row that shows the name.
        const int found = rowShowing(m_form->gridView->model(), choose);
        QVERIFY2(found >= 0, qPrintable(choose));
        m_form->gridView->setCurrentRow(found);
        m_form->grdMain_Click();
    }
    // Needed because click() calls the handler without regard to the tool's state; here the
    // command must also be one the user could have pressed.
    QVERIFY2(m_form->abMain->tool(tool)->enabled(), qPrintable(tool));

    // "No" is enough, as only the wording is tested; a single prompt also shows that declining
    // brings up no further message.
    m_prompts->answerMessage(UiPrompts::Result::No);
    click(tool);
    QCOMPARE(m_prompts->prompts().size(), 1);
    QCOMPARE(m_prompts->prompts().first().text, question);
}

// Cases in which the stored record no longer equals the one on the screen. A renamed record is
// still deleted, but the question has to carry its new name. A moved or deleted one brings a
// message and no question.
void DispatcherTest::deleteAfterAColleague_readsTheRecordAgain_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("node"); // "root", "server" or "variables"
    QTest::addColumn<QString>("choose"); // the row the user chooses in the list; empty: the node's own record
    QTest::addColumn<QString>("change"); // the colleague's change; %1 the server, %2 the workstation
    QTest::addColumn<QString>("told"); // the one message or question the user sees
    QTest::addColumn<QStringList>("left"); // the variables, servers and customers afterwards

    const QString gone = QStringLiteral(
        "Der Datensatz ist nicht mehr vorhanden. Er wurde vermutlich von einem anderen Benutzer gelöscht.");
    QTest::newRow("variable renamed")
        << "btDeleteEnviron"
        << "variables"
        << "COMSPEC"
        << "update Umgebungsvariablen set Variable = 'COMSPEC2' where Variable = 'COMSPEC'"
        << "Umgebungsvariable 'COMSPEC2' aus der Datenbank löschen?" << QStringList { "TEMP", "srv1", "Adler GmbH" };
    // It no longer belongs to the list the user chose it in: nothing of the workstation is deleted unseen.
    QTest::newRow("variable renamed and moved")
        << "btDeleteEnviron"
        << "variables"
        << "COMSPEC"
        << "update Umgebungsvariablen set Variable = 'COMSPEC2', ServerID = NULL, ArbeitstationID = %2 "
           "where Variable = 'COMSPEC'"
        << "Der Datensatz gehört nicht mehr zu dieser Liste. Er wurde vermutlich von einem anderen Benutzer geändert."
        << QStringList { "COMSPEC2", "TEMP", "srv1", "Adler GmbH" };
    QTest::newRow("variable deleted") << "btDeleteEnviron"
                                      << "variables"
                                      << "COMSPEC"
                                      << "delete from Umgebungsvariablen where Variable = 'COMSPEC'" << gone
                                      << QStringList { "TEMP", "srv1", "Adler GmbH" };
    // The server's delete takes its two variables along, so the customer's name is all that
    // remains of the three lists.
    QTest::newRow("server renamed") << "btDeleteServer"
                                    << "server"
                                    << ""
                                    << "update Server set Name = 'srv9' where id = %1"
                                    << "Server 'srv9' mit sämtlichen Daten aus der Datenbank löschen?"
                                    << QStringList { "Adler GmbH" };
    QTest::newRow("server deleted")
        << "btDeleteServer"
        << "server"
        << ""
        << "delete from Umgebungsvariablen where ServerID = %1;delete from Server where id = %1" << gone
        << QStringList { "Adler GmbH" };
    // The customer's delete reaches the server and the variables below it, hence nothing is
    // expected to be left.
    QTest::newRow("customer renamed") << "btDeleteCustomer"
                                      << "root"
                                      << "Adler GmbH"
                                      << "update Kunden set Kunde = 'Adler AG'"
                                      << "Kunde 'Adler AG' mit sämtlichen Daten aus der Datenbank löschen?"
                                      << QStringList {};
    QTest::newRow("customer deleted") << "btDeleteCustomer"
                                      << "root"
                                      << "Adler GmbH"
                                      << "delete from Umgebungsvariablen;delete from Server;delete from Arbeitstation;"
                                         "delete from Kunden"
                                      << gone << QStringList {};
}

void DispatcherTest::deleteAfterAColleague_readsTheRecordAgain()
{
    QFETCH(QString, tool);
    QFETCH(QString, node);
    QFETCH(QString, choose);
    QFETCH(QString, change);
    QFETCH(QString, told);
    QFETCH(QStringList, left);

    // Builds one customer with a server, a workstation and two variables, and the nodes leading to
    // the variables' list. TEMP is the row that must stay when COMSPEC is the target.
    const int customer = insert(QStringLiteral("Kunden"), { { "Kunde", "Adler GmbH" } });
    const int server = insert(QStringLiteral("Server"), { { "KundenID", customer }, { "Name", "srv1" } });
    const int ws = insert(QStringLiteral("Arbeitstation"), { { "KundenID", customer }, { "Name", "ws1" } });
    for (const char *variable : { "COMSPEC", "TEMP" })
        insert(QStringLiteral("Umgebungsvariablen"), { { "ServerID", server }, { "Variable", variable } });
    const QString customerKey = QStringLiteral("Kunden:ID=%1").arg(customer);
    const QString serverKey = QStringLiteral("Server:ID=%1").arg(server);
    const QString variablesKey = QStringLiteral("Umgebungsvariablen:ServerID=%1").arg(server);
    addNode(customerKey, QStringLiteral("root"), QStringLiteral("Adler GmbH"));
    addNode(serverKey, customerKey, QStringLiteral("srv1"));
    addNode(variablesKey, serverKey, QStringLiteral("Umgebungsvariablen"));
    // Turns the short name into the key of the node to select; anything other than "root" or
    // "server" means the variables' list.
    const QString key = node == QLatin1String("root") ? QStringLiteral("root")
        : node == QLatin1String("server")             ? serverKey
                                                      : variablesKey;
    select(m_form->tvMain->findNode(key));
    if (!choose.isEmpty()) {
        const int found = rowShowing(m_form->gridView->model(), choose);
        QVERIFY2(found >= 0, qPrintable(choose));
        m_form->gridView->setCurrentRow(found);
    }

    // A colleague changes the record on a connection of his own while the user's list stays as it was read.
    Db::Connection colleague;
    colleague.open(m_db->server(), m_db->databaseName(), m_db->user(), m_db->password());
    // A colleague deletes as the program does: the rows below a record go first.
    for (const QString &statement : change.arg(server).arg(ws).split(u';', Qt::SkipEmptyParts))
        colleague.execute(statement);
    colleague.close();

    // "Yes" is prepared for each case, so a record that must be kept is not protected by a
    // declined question: in those cases the program has to stop before asking.
    m_prompts->answerMessage(UiPrompts::Result::Yes);
    click(tool);
    // Exactly one prompt is allowed: either the question or the message. A question followed by an
    // error would count two.
    QCOMPARE(m_prompts->prompts().size(), 1);
    QCOMPARE(m_prompts->prompts().first().text, told);
    // Collects what is left in a fixed order, variables by name, then servers, then customers, to
    // match the expected list. After "variable renamed" it is TEMP, srv1, Adler GmbH. One
    // recordset is opened again for each query.
    QStringList stored;
    Db::Recordset rows;
    rows.open(QStringLiteral("Select Variable from Umgebungsvariablen order by Variable"), DbConnection);
    for (; !rows.eof(); rows.moveNext())
        stored << rows.value(0).toString();
    rows.open(QStringLiteral("Select Name from Server"), DbConnection);
    for (; !rows.eof(); rows.moveNext())
        stored << rows.value(0).toString();
    rows.open(QStringLiteral("Select Kunde from Kunden"), DbConnection);
    for (; !rows.eof(); rows.moveNext())
        stored << rows.value(0).toString();
    QCOMPARE(stored, left);
    // A record that has gone leaves the tree too; the list shows what the database holds.
    if (told.startsWith(QStringLiteral("Der Datensatz ist nicht mehr vorhanden")) && node != QLatin1String("variables"))
        QVERIFY(!m_form->tvMain->findNode(node == QLatin1String("root") ? customerKey : serverKey));
    // The list the record was chosen in is read again with none of its rows chosen; a server's node gives way
    // to its customer's.
    QVERIFY(m_form->tvMain->selectedNode());
    // A server's node shows one record, so once that is gone its place is taken by the customer.
    // In the list cases the list stays and must have no chosen row, so that the next command
    // cannot hit a neighbour.
    if (node == QLatin1String("server"))
        QCOMPARE(m_form->tvMain->selectedNode()->key(), customerKey);
    else
        QCOMPARE(m_form->gridView->currentRow(), -1);
}

// One case per kind of record that has its own node. In each the colleague gives the record
// another parent while the window still shows it below the first.
void DispatcherTest::deleteOfAMovedRecord_keepsItAtItsNewPlace_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column"); // the parent column; "%1" in the parent's key is the first parent's id
    QTest::addColumn<QString>("parentKey");
    QTest::addColumn<QString>("nodePrefix");
    QTest::addColumn<QString>("parents"); // the table of the two parents
    QTest::addColumn<QString>("move"); // the colleague's change; %1 the record, %2 the other parent

    // %1 and %2 are for the test body, which fills in the ids; table and column are filled in from
    // the case list.
    const QString moveTo = QStringLiteral("update [%3] set [%4] = %2 where id = %1");
    // Columns: tool, table, parent column, key of the parent's node, beginning of the record's own
    // key, and table of the parents. The own key can name another table than the second column, as
    // for the network card.
    const QList<std::array<const char *, 6>> rows {
        { "btDeleteServer", "Server", "KundenID", "Kunden:ID=%1", "Server:ID=", "Kunden" },
        { "btDeletePC", "Arbeitstation", "KundenID", "Kunden:ID=%1", "Arbeitstation:ID=", "Kunden" },
        { "btDeleteRouter", "Router", "KundenID", "Kunden:ID=%1", "Router:ID=", "Kunden" },
        { "btDeletePrinter", "Drucker", "ServerID", "Server:ID=%1", "Drucker:ID=", "Server" },
        { "btDeleteHD", "Laufwerke", "ArbeitstationID", "Arbeitstation:ID=%1", "Laufwerke:ID=", "Arbeitstation" },
        { "btDeleteNetDrive", "Netzwerk-Laufwerke", "ServerID", "Server:ID=%1", "Netzwerk-Laufwerke:ID=", "Server" },
        { "btDeleteNIC", "NIC", "DruckerID", "Drucker:ID=%1", "Netzwerk:NICID=", "Drucker" },
        { "btDeleteDNS", "DNS", "ServerID", "Server:ID=%1", "DNS_Zonen:DNSID=", "Server" },
        { "btDeleteDHCP", "DHCP", "RouterID", "Router:ID=%1", "DHCP_Bereiche:DHCPID=", "Router" },
        { "btDeleteZone", "DNS_Zonen", "DNSID", "DNS_Zonen:DNSID=%1", "DNS_Zoneninfo:ZonenID=", "DNS" },
        { "btDeleteScope", "DHCP_Bereiche", "DHCPID", "DHCP_Bereiche:DHCPID=%1",
            "DHCP_Bereichsoptionen:BereichID=", "DHCP" },
    };
    // The four-argument arg() replaces all markers in one pass, so putting "%1" and "%2" back in
    // for themselves keeps them. The server's case becomes "update [Server] set [KundenID] = %2
    // where id = %1".
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1])
                              << QString::fromLatin1(row[2]) << QString::fromLatin1(row[3])
                              << QString::fromLatin1(row[4]) << QString::fromLatin1(row[5])
                              << moveTo.arg(QStringLiteral("%1"), QStringLiteral("%2"), QString::fromLatin1(row[1]),
                                     QString::fromLatin1(row[2]));
    // The same number, another kind of parent: a drive of server 1 moved to workstation 1.
    QTest::newRow("drive to the workstation of the server's number")
        << "btDeleteHD"
        << "Laufwerke"
        << "ServerID"
        << "Server:ID=%1"
        << "Laufwerke:ID="
        << "Server"
        << "update Laufwerke set ServerID = NULL, ArbeitstationID = (select ServerID from Laufwerke where id = %1) "
           "where id = %1";
}

void DispatcherTest::deleteOfAMovedRecord_keepsItAtItsNewPlace()
{
    QFETCH(QString, tool);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, parentKey);
    QFETCH(QString, nodePrefix);
    QFETCH(QString, parents);
    QFETCH(QString, move);

    // Every kind of parent twice, each below a parent of its own, as the program stores them.
    const int customer = insert(QStringLiteral("Kunden"), { { "Kunde", "Neumann KG" } });
    insert(QStringLiteral("Kunden"), { { "Kunde", "Zeller KG" } });
    const int server = insert(QStringLiteral("Server"), { { "KundenID", customer }, { "Name", "srv1" } });
    insert(QStringLiteral("Server"), { { "KundenID", customer }, { "Name", "srv2" } });
    for (const char *name : { "ws1", "ws2" })
        insert(QStringLiteral("Arbeitstation"), { { "KundenID", customer }, { "Name", name } });
    for (const char *name : { "r1", "r2" })
        insert(QStringLiteral("Router"), { { "KundenID", customer }, { "Name", name } });
    for (const char *name : { "p1", "p2" })
        insert(QStringLiteral("Drucker"), { { "ServerID", server }, { "Name", name } });
    // Stored twice so that the zone cases have two services to move between; the two DHCP rows
    // below do the same for the scopes.
    insert(QStringLiteral("DNS"), { { "ServerID", server } });
    insert(QStringLiteral("DNS"), { { "ServerID", server } });
    const int router = count(QStringLiteral("select min(id) from Router"));
    insert(QStringLiteral("DHCP"), { { "RouterID", router } });
    insert(QStringLiteral("DHCP"), { { "RouterID", router } });
    // The lowest id is the parent under which the record starts, the highest the one it moves to.
    // With two customers, 1 and 2, the server is stored under 1 and moved to 2.
    const int first = count(QStringLiteral("select min(id) from [%1]").arg(parents));
    const int second = count(QStringLiteral("select max(id) from [%1]").arg(parents));
    Db::Recordset rs;
    rs.open(QStringLiteral("Select * from [%1] where id = -1").arg(table), DbConnection);
    rs.addNew();
    rs.setValue(column, first);
    // Not each of these tables has a "Name" field, so it is looked up first; this is also why the
    // row is built here and not through insert().
    if (rs.fieldIndex(QStringLiteral("Name")) >= 0)
        rs.setValue(QStringLiteral("Name"), QStringLiteral("moved"));
    rs.update();
    const int id = rs.value(QStringLiteral("id")).toInt();
    rs.close();

    // The tree as the user's window read it: the record below its first parent.
    const QString parent = parentKey.arg(first);
    const QString own = nodePrefix + QString::number(id);
    const QString customerKey = QStringLiteral("Kunden:ID=%1").arg(customer);
    addNode(customerKey);
    // For servers, workstations and routers the parent is the customer, whose node was just added;
    // a second node with the same key must not be created.
    if (parent != customerKey)
        addNode(parent, customerKey);
    addNode(own, parent, QStringLiteral("moved"));
    select(m_form->tvMain->findNode(own));

    Db::Connection colleague;
    colleague.open(m_db->server(), m_db->databaseName(), m_db->user(), m_db->password());
    // The statement must hit exactly one row. Without this check a move that changed nothing would
    // leave the record in place and the test would examine the wrong situation.
    QCOMPARE(colleague.execute(move.arg(id).arg(second)), 1);
    colleague.close();

    m_prompts->answerMessage(UiPrompts::Result::Yes);
    click(tool);
    // The one prompt is the message, so the program has noticed the move before asking, although
    // "Yes" was waiting.
    QCOMPARE(m_prompts->prompts().size(), 1);
    QCOMPARE(m_prompts->prompts().first().text,
        QStringLiteral("Der Datensatz gehört nicht mehr zu dieser Liste. Er wurde vermutlich von einem anderen "
                       "Benutzer geändert."));
    // The record is looked up by its id alone, wherever it now hangs; together with the missing
    // node below this shows that just the tree gave it up.
    QCOMPARE(count(QStringLiteral("select count(*) from [%1] where id = %2").arg(table).arg(id)), 1);
    // The node that stood at the old place has gone; the window shows the parent the user was in.
    QVERIFY(!m_form->tvMain->findNode(own));
    QVERIFY(m_form->tvMain->selectedNode());
    QCOMPARE(m_form->tvMain->selectedNode()->key(), parent);
}

// table and field form the key of the node whose list is double-clicked; tool is the edit command
// expected to run. The root has no field, as its key is the word "root".
void DispatcherTest::doubleClick_runsEditToolOfKind_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("tool");

    QTest::newRow("root") << "root"
                          << ""
                          << "btEditCustomer";
    QTest::newRow("kunden") << "Kunden"
                            << "ID"
                            << "btEditCustomer";
    // Each line gives the table, the column that links to the parent, and the edit command.
    // "Software" thus becomes the node "Software:ServerID=5".
    const QList<std::array<const char *, 3>> rows {
        { "Server", "KundenID", "btEditServer" },
        { "Arbeitstation", "KundenID", "btEditPC" },
        { "Router", "KundenID", "btEditRouter" },
        { "Bios", "ServerID", "btEditBios" },
        { "Umgebungsvariablen", "ServerID", "btEditEnviron" },
        { "Routing", "ServerID", "btEditRoute" },
        { "Systemkomponente", "ServerID", "btEditDevice" },
        { "Grafikkarten", "ServerID", "btEditGraphicCard" },
        { "Laufwerke", "ServerID", "btEditHD" },
        { "Freigaben", "ServerID", "btEditShare" },
        { "Netzwerk-Laufwerke", "ServerID", "btEditNetDrive" },
        { "Drucker", "ServerID", "btEditPrinter" },
        { "Netzwerk", "NICID", "btEditIP" },
        { "Dienste", "ServerID", "btEditService" },
        { "DNS_Zoneninfo", "ZonenID", "btEditZoneInfo" },
        { "DHCP_Bereichsoptionen", "BereichID", "btEditScopeOption" },
        { "Benutzer", "ServerID", "btEditUser" },
        { "Globale_Gruppen", "ServerID", "btEditGlobalGroup" },
        { "Lokale_Gruppen", "ServerID", "btEditLocalGroup" },
        { "Software", "ServerID", "btEditSoftware" },
        { "DFÜ", "ServerID", "btEditRas" },
        { "Eigenschaften", "ServerID", "btEditProperty" },
    };
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromUtf8(row[0]) << QString::fromLatin1(row[1])
                              << QString::fromLatin1(row[2]);
}

// Takes one of three paths to a list with a row: the root's customers, a single customer's node,
// or a list below a parent with the fixed id 5. The last one is tried empty first.
void DispatcherTest::doubleClick_runsEditToolOfKind()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, tool);

    TreeNode *node = m_form->tvMain->findNode(QStringLiteral("root"));
    if (table == QLatin1String("root")) {
        insert(QStringLiteral("Kunden"), { { "Kunde", "A" } });
    } else if (field == QLatin1String("ID")) {
        node = addNode(QStringLiteral("Kunden:ID=%1").arg(insert(table, { { "Kunde", "A" } })));
    } else {
        // An empty list does nothing, whatever the kind.
        node = addNode(table + QLatin1Char(':') + field + QStringLiteral("=5"));
        select(node);
        m_form->grdMain_DblClick();
        QVERIFY(m_recorded.isEmpty());
        // The row needs a stored parent with id 5. The schema tells which table that is for the
        // column; an empty answer means that no parent row is inserted.
        const QString parent = Db::SchemaRelations::parentOf(table, field);
        if (!parent.isEmpty()) // the row's parent
            insert(parent, { { "id", 5 } });
        insert(table, { { field, 5 } });
    }
    // Selected again for the list cases, because the row was stored after the first selection and
    // the grid has to read it.
    select(node);
    m_form->gridView->setCurrentRow(0); // the double-click's press chooses the row
    m_form->grdMain_DblClick();
    QCOMPARE(m_recorded.size(), 1);
    QCOMPARE(m_recorded.first().context.ToolName, tool);
}

// Zones and scopes have nodes of their own below the folder, so the double-click is expected to
// select the row's node first and then edit from there. The last case leaves that node out.
void DispatcherTest::doubleClick_zoneOrScopeListGoesThroughRowNode_data()
{
    QTest::addColumn<QString>("folderKey");
    QTest::addColumn<QString>("rowTable");
    QTest::addColumn<QString>("rowField");
    QTest::addColumn<QString>("rowKey");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("rowNodeInTree");

    QTest::newRow("zones") << "DNS_Zonen:DNSID=4"
                           << "DNS_Zonen"
                           << "DNSID"
                           << "DNS_Zoneninfo:ZonenID=%1"
                           << "btEditZone" << true;
    QTest::newRow("scopes") << "DHCP_Bereiche:DHCPID=4"
                            << "DHCP_Bereiche"
                            << "DHCPID"
                            << "DHCP_Bereichsoptionen:BereichID=%1"
                            << "btEditScope" << true;
    QTest::newRow("zone not in the tree") << "DNS_Zonen:DNSID=4"
                                          << "DNS_Zonen"
                                          << "DNSID"
                                          << "DNS_Zoneninfo:ZonenID=%1"
                                          << "btEditZone" << false;
}

void DispatcherTest::doubleClick_zoneOrScopeListGoesThroughRowNode()
{
    QFETCH(QString, folderKey);
    QFETCH(QString, rowTable);
    QFETCH(QString, rowField);
    QFETCH(QString, rowKey);
    QFETCH(QString, tool);
    QFETCH(bool, rowNodeInTree);

    insert(Db::SchemaRelations::parentOf(rowTable, rowField), { { "id", 4 } }); // the rows' parent
    insert(rowTable, { { rowField, 4 } });
    // Two rows are stored and the second is chosen, so a search that settles for the first row
    // leads to the wrong key.
    const int chosen = insert(rowTable, { { rowField, 4 } });
    TreeNode *folder = addNode(folderKey);
    const QString chosenKey = rowKey.arg(chosen);
    if (rowNodeInTree)
        addNode(chosenKey, folderKey);
    select(folder);
    // With the link column in front, the first cell of the chosen row holds 4, the folder's
    // number. Code that read the id from the first column would look for "ZonenID=4" and not for
    // the row's node.
    m_form->gridView->moveColumn(m_form->gridView->columnIndex(rowField), 0); // the id is not the first column
    m_form->gridView->setCurrentRow(1);

    m_form->grdMain_DblClick();
    // Without the node there is nothing to go to: no command may run, and the folder stays
    // selected.
    if (!rowNodeInTree) {
        QVERIFY(m_recorded.isEmpty());
        QCOMPARE(m_form->tvMain->selectedNode(), folder);
        return;
    }
    QCOMPARE(m_recorded.size(), 1);
    const CommandContext &c = m_recorded.first().context;
    QCOMPARE(c.ToolName, tool);
    // The context must describe the row's node and not the folder: the part before the colon, in
    // lower case, turns "DNS_Zoneninfo:ZonenID=2" into "dns_zoneninfo".
    QCOMPARE(c.NodeKind, chosenKey.section(QLatin1Char(':'), 0, 0).toLower());
    QCOMPARE(c.NodeId, chosen);
    QCOMPARE(m_form->tvMain->selectedNode()->key(), chosenKey);
    // The grid has moved on as well: its query now filters by the chosen record's id.
    QVERIFY(GridRecordset.source().contains(QStringLiteral("= %1").arg(chosen)));
}

// Right-clicks a node other than the selected one, to show that the menu belongs to the clicked
// node while the window's state stays with the selected one.
void DispatcherTest::treeRightClick_menuOfClickedNodeWithItsCommands()
{
    const int customer = insert(QStringLiteral("Kunden"), { { "Kunde", "Meier" } });
    const int server = insert(QStringLiteral("Server"), { { "KundenID", customer }, { "Name", "SRV1" } });
    const QString customerKey = QStringLiteral("Kunden:ID=%1").arg(customer);
    TreeNode *customerNode = addNode(customerKey);
    TreeNode *serverNode = addNode(QStringLiteral("Server:ID=%1").arg(server), customerKey);
    addNode(QStringLiteral("Bios:ServerID=%1").arg(server), serverNode->key()); // loaded already
    // The simulated click needs real row positions, so the window is shown and the tree expanded
    // before the server's rectangle is taken.
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    select(customerNode);
    m_form->tvMain->expandAll();
    // Kept for comparison after the menu: an unchanged query shows that the grid did not follow
    // the right-click.
    const QString source = GridRecordset.source();

    const QPoint at = m_form->tvMain->visualItemRect(serverNode).center();
    QTest::mouseClick(m_form->tvMain->viewport(), Qt::RightButton, {}, at);

    QCOMPARE(m_popups.size(), 1);
    QCOMPARE(m_popupBands.first(), QStringLiteral("temp"));
    // The server's menu offers the server's own commands, as on its own node; closed without a choice, the
    // selection, the grid and the bar's commands stay as they were.
    QCOMPARE(m_popups.first(),
        (QStringList { "btNewServer", "btEditServer", "btDeleteServer", sep, "btNewPrinter", sep, "btNewNIC", sep,
            "btNewHD", sep, "btNewDNS", sep, "btNewDHCP", sep, "btNewCustomer", sep, "btRefreshDB" }));
    QCOMPARE(m_form->tvMain->selectedNode(), customerNode);
    QCOMPARE(GridRecordset.source(), source);
    // The bar has to fit the customer again: a command offered in the server's menu is disabled
    // here, and the customer's own is enabled.
    QVERIFY(!m_form->abMain->tool(QStringLiteral("btDeleteServer"))->enabled());
    QVERIFY(m_form->abMain->tool(QStringLiteral("btDeleteCustomer"))->enabled());
    // The band built for the menu is removed again, so its contents can be read just from the copy
    // the popup handler made.
    QVERIFY(!m_form->abMain->band(QStringLiteral("temp")));
}

void DispatcherTest::rightClick_rootEmptyAreaGridAndNoSelection()
{
    const int customer = insert(QStringLiteral("Kunden"), { { "Kunde", "Meier" } });
    TreeNode *customerNode = addNode(QStringLiteral("Kunden:ID=%1").arg(customer));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    m_form->tvMain->expandAll();

    // No selected node: neither the tree nor the grid opens a menu.
    QTest::mouseClick(
        m_form->tvMain->viewport(), Qt::RightButton, {}, m_form->tvMain->visualItemRect(customerNode).center());
    // The grid's handler is called directly with a button and a position. It must respect the
    // missing selection as the tree does.
    m_form->grdMain_MouseUp(Qt::RightButton, {}, 5, 5);
    QVERIFY(m_popups.isEmpty());

    select(customerNode);
    // A point three pixels above the lower edge lies below the two nodes of this tree, in its
    // empty area; no menu may open there although a node is selected.
    QTest::mouseClick(
        m_form->tvMain->viewport(), Qt::RightButton, {}, QPoint(5, m_form->tvMain->viewport()->height() - 3));
    QVERIFY(m_popups.isEmpty());
    // The same position with the left button, to show that it is the button that decides.
    m_form->grdMain_MouseUp(Qt::LeftButton, {}, 5, 5);
    QVERIFY(m_popups.isEmpty());

    m_form->grdMain_MouseUp(Qt::RightButton, {}, 5, 5);
    QCOMPARE(m_popups.size(), 1);
    // Just the first and the last entry are compared, enough to recognise the customer's menu in
    // the grid.
    QCOMPARE(m_popups.first().first(), QStringLiteral("btPrintCustomerReport"));
    QCOMPARE(m_popups.first().last(), QStringLiteral("btRefreshDB"));

    // The root gets the bar's fixed band "ppFile" and not one put together for the node.
    QTest::mouseClick(m_form->tvMain->viewport(), Qt::RightButton, {},
        m_form->tvMain->visualItemRect(m_form->tvMain->findNode(QStringLiteral("root"))).center());
    QCOMPARE(m_popupBands.last(), QStringLiteral("ppFile"));
}

void DispatcherTest::loadUserReports_listsFolderEntriesOnce()
{
    // Confirms the starting point, so that the folder found after the first load was created by
    // that call.
    QVERIFY(!QDir(ReportPath).exists());
    m_form->LoadUserReports();
    QVERIFY(QDir(ReportPath).exists());
    // The band is fetched once and its pointer used after each reload, so the menu is refilled in
    // place.
    BarBand *band = m_form->abMain->band(QStringLiteral("ppReports"));
    QCOMPARE(names(band), (QStringList { "btRptAssistant", "btExtrasSeparator" }));

    // An entry with an extension, one without and, below, a folder: all three are expected in the
    // menu under their plain names.
    for (const char *file : { "Server.rpt", "Software" }) {
        QFile f(ReportPath + QString::fromLatin1(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(ReportPath).mkdir(QStringLiteral("alt")));
    m_form->LoadUserReports();
    // Loaded twice in a row: the earlier entries must be replaced, so the band holds the two fixed
    // tools and three lists, five in all, and not eight.
    m_form->LoadUserReports();

    QCOMPARE(band->count(), 5);
    QStringList captions;
    // The lists start at position 2, after the designer and the separator, and are numbered from
    // 100000: position 2 has id 100000, position 4 has 100002. With no node selected they are
    // disabled.
    for (int i = 2; i < band->count(); ++i) {
        QCOMPARE(band->tool(i)->name(), QStringLiteral("btRptItem"));
        QCOMPARE(band->tool(i)->id(), 100000 + i - 2);
        QVERIFY(!band->tool(i)->enabled());
        captions << band->tool(i)->caption();
    }
    // Sorted before comparing, so the test does not depend on the order in which the folder is
    // read. Capitals sort before small letters, hence "alt" at the end.
    captions.sort();
    QCOMPARE(captions, (QStringList { "Server.rpt", "Software", "alt" }));

    // The lists are offered on a customer's node with rows, and a click passes the list's name on.
    const int customer = insert(QStringLiteral("Kunden"), { { "Kunde", "Meier" } });
    select(addNode(QStringLiteral("Kunden:ID=%1").arg(customer)));
    QVERIFY(band->tool(2)->enabled());
    // All list tools share the name "btRptItem", so the caption is what tells them apart; it must
    // arrive with the hook along with the selected customer.
    m_form->abMain_ToolClick(band->tool(3));
    QCOMPARE(m_recorded.last().hook, QStringLiteral("list"));
    QCOMPARE(m_recorded.last().caption, band->tool(3)->caption());
    QCOMPARE(m_recorded.last().context.NodeId, customer);

    // A list the designer has just written is offered at once, as the others are.
    QFile added(ReportPath + QStringLiteral("Neu.rpt"));
    QVERIFY(added.open(QIODevice::WriteOnly));
    added.close();
    click(QStringLiteral("btRptAssistant"));
    QCOMPARE(band->count(), 6);
    // The reload happens while the customer is selected, so the new entries must be enabled at
    // once and not wait for the next selection.
    for (int i = 2; i < band->count(); ++i)
        QVERIFY2(band->tool(i)->enabled(), qPrintable(band->tool(i)->caption()));

    select(m_form->tvMain->findNode(QStringLiteral("root")));
    QVERIFY(!band->tool(2)->enabled());
}

// listed is the number of items the dialog offers for the kind, with -1 for a dialog that does not
// appear; result is what the call returns. An empty answer means that there is no dialog to
// operate.
void DispatcherTest::showReportOptions_kindFilterSkipAndCancel_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("disabled");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("listed");
    QTest::addColumn<bool>("result");

    QTest::newRow("drive, confirmed") << "laufwerke"
                                      << "0"
                                      << "execute" << 2 << true;
    QTest::newRow("customer, confirmed") << "kunden"
                                         << "0"
                                         << "execute" << 25 << true;
    QTest::newRow("upper-case kind keeps all") << "Server"
                                               << "0"
                                               << "execute" << 25 << true;
    QTest::newRow("printer, cancelled") << "drucker"
                                        << "0"
                                        << "cancel" << 3 << false;
    QTest::newRow("dialog switched off") << "server"
                                         << "1"
                                         << "" << -1 << true;
}

// Operates the real options dialog: the number of offered items is read while it is open, and then
// one of its buttons is pressed.
void DispatcherTest::showReportOptions_kindFilterSkipAndCancel()
{
    QFETCH(QString, kind);
    QFETCH(QString, disabled);
    QFETCH(QString, answer);
    QFETCH(int, listed);
    QFETCH(bool, result);

    // Each case writes its own value, "0" or "1", so it does not depend on what an earlier case
    // stored.
    if (!disabled.isEmpty())
        SaveSettingValue(QStringLiteral("DisablePrintOptions"), disabled);
    // Stays -1 unless the timer's code finds the dialog, which is the value expected when the
    // dialog is switched off.
    int shownWith = -1;
    if (!answer.isEmpty()) {
        // Scheduled before the call because that call does not return until the dialog closes; the
        // timer fires in the dialog's own event loop. The reference to shownWith is valid then, as
        // this function is still running. A failed check inside leaves just the lambda.
        QTimer::singleShot(0, [&shownWith, answer] {
            auto *dialog = qobject_cast<frmReportOptions *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            shownWith = dialog->lstPrintItems->count();
            (answer == QLatin1String("execute") ? dialog->cmdExecute : dialog->cmdCancel)->click();
        });
    }
    QCOMPARE(m_form->ShowReportOptions(kind), result);
    QCOMPARE(shownWith, listed);
    // The cancel hook must have run exactly when the call returns false: confirmed and skipped
    // dialogs report true and leave no such entry.
    const bool cancelled = !m_recorded.isEmpty() && m_recorded.last().hook == QLatin1String("cancelled");
    QCOMPARE(cancelled, !result);
}

QTEST_MAIN(DispatcherTest)
#include "DispatcherTest.moc"
