/*
 * Clicks tree nodes in a main window over a fresh test database and checks what the grid then
 * shows: view mode, visible columns, saved column layout, enabled bar commands and the chosen row.
 * Tests write rows with insert(), build nodes whose keys name a table, a field and an id, and pass
 * them to select(), which sets the selection and calls the click handler directly. Window and
 * tests meet in the globals DbConnection and GridRecordset, so init() sets the connection before
 * it creates the window and cleanup() empties both before the database goes. Delayed layout saves
 * need a running event loop, which the QTRY macros provide.
 */
#include "frmMain.h"
#include <SchemaRelations.h>

#include <ActiveTimer.h>
#include <Bar.h>
#include <Globals.h>
#include <GridModel.h>
#include <GridView.h>
#include <ScriptedPrompts.h>
#include <TestDatabase.h>
#include <TreeView.h>

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace modGeneral;

namespace {

// Sends one left-button press or release to the table's header. Use it in pairs, as userResize()
// does, or the header is left believing the button is still held.
void pressHeader(GridView *grid, QEvent::Type type)
{
    // QHeaderView is a scroll area, so mouse events reach it through its viewport and have to be
    // sent there.
    QWidget *viewport = grid->tableView()->horizontalHeader()->viewport();
    // Qt wants the button that caused the event and then the buttons still held after it, so a
    // release passes NoButton as the second.
    QMouseEvent event(type, QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers before it returns: the event may live on the stack, and a press has
    // been handled before the caller resizes the column.
    QApplication::sendEvent(viewport, &event);
}

/** Drags a column of the table view to a new width as the user would. */
void userResize(GridView *grid, const QString &column, int pixels)
{
    // The press and release must enclose the resize. resizeSection() alone looks like a width set
    // by the program, and a save is expected only for a width the user drags.
    pressHeader(grid, QEvent::MouseButtonPress);
    grid->tableView()->horizontalHeader()->resizeSection(grid->columnIndex(column), pixels);
    pressHeader(grid, QEvent::MouseButtonRelease);
}

// Reads the first column of the first row as a number, so the query must return a row, as count(*)
// does even for an empty table. Each call opens its own recordset, which lets QTRY_COMPARE poll
// the database for a change.
int count(const QString &sql)
{
    Db::Recordset rs;
    rs.open(sql, DbConnection);
    return rs.value(0).toInt();
}

// Names are lower-cased and sorted so that neither column order nor spelling matters. Expected
// lists must therefore be written in lower case and in sorted order, or the comparison fails.
QStringList visibleColumns(GridView *grid)
{
    QStringList names;
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (grid->isColumnVisible(c))
            names << grid->columnName(c).toLower();
    }
    names.sort();
    return names;
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, so no test sees rows, layouts or
// selections left by another.
class frmMainGridTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void nodeClick_viewModeByKindAndRows_data();
    void nodeClick_viewModeByKindAndRows();
    void nodeClick_machineComponentsLoadedOnFirstClickOnly();
    void hiddeSystemFields_keysHiddenCaptionsAndFlags_data();
    void hiddeSystemFields_keysHiddenCaptionsAndFlags();
    void layout_resizeSavedLaterAndAppliedToSameKind();
    void layout_cardViewSavesNothing();
    void layout_failedSaveIsReported();
    void layout_applyingOrRebindingStartsNoSave();
    void layout_keyFoundWhateverItsCase_data();
    void layout_keyFoundWhateverItsCase();
    void rowRules_followClickAndRowChange_data();
    void rowRules_followClickAndRowChange();
    void nodeClick_keepsTheChosenRecord_data();
    void nodeClick_keepsTheChosenRecord();

private:
    TreeNode *addNode(const QString &key, const QString &text = QStringLiteral("x"),
        const QString &image = QStringLiteral("folder"), const QString &parent = QStringLiteral("root"));
    int insert(const QString &table, const QString &field, const QVariant &value, const QString &nameField = QString(),
        const QString &name = QString());
    void select(TreeNode *node);

    // Owns the database behind DbConnection, so it is the last thing cleanup() releases.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // A plain pointer because cleanup() has to delete the window by hand, between its bar and the
    // recordset.
    frmMain *m_form = nullptr;
};

// Global data: each test function runs once per engine, multiplied by its own rows. The 13 rows of
// nodeClick_viewModeByKindAndRows make 26 runs with two engines.
void frmMainGridTest::initTestCase_data()
{
    TestDatabase::addEngineColumn();
    TestDatabase::addEngineRows();
}

void frmMainGridTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    m_db = std::make_unique<TestDatabase>(engine);
    QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
    // Set before the window is created, because window code works on this global rather than on a
    // connection handed to it.
    DbConnection = m_db->connection();
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_form = new frmMain;
    // No test here shows the window, so it and the grid get their sizes explicitly.
    m_form->resize(1000, 700);
    m_form->gridView->resize(800, 600);
    // The tree is not filled from the database, so this is its only node at the start. Tests look
    // it up by its key "root", and addNode() hangs new nodes below it by default.
    m_form->tvMain->addNode(
        QString(), TreeRelation::Last, QStringLiteral("root"), QStringLiteral("Netzwerke"), QStringLiteral("db"));
}

void frmMainGridTest::cleanup()
{
    // The bar goes first: its bands still need the window while they are taken down.
    delete m_form->abMain;
    // Cleared so that the window's own teardown does not meet a pointer to the deleted bar.
    m_form->abMain = nullptr;
    delete m_form;
    m_form = nullptr;
    // The recordset is global and outlives the window; it is closed while its connection still
    // exists, and the next test starts without its rows.
    GridRecordset.close();
    DbConnection = Db::Connection();
    m_prompts.reset();
    m_db.reset();
}

// The key decides what a click lists: "Server:KundenID=3" stands for the rows of Server whose
// KundenID is 3. The parent must already be in the tree.
TreeNode *frmMainGridTest::addNode(const QString &key, const QString &text, const QString &image, const QString &parent)
{
    return m_form->tvMain->addNode(parent, TreeRelation::Child, key, text, image);
}

// Adds one row and returns its id. An empty field or nameField is skipped, so insert(table,
// QString(), QVariant()) writes a row with nothing but the database's defaults, enough for an
// owner that others refer to.
int frmMainGridTest::insert(
    const QString &table, const QString &field, const QVariant &value, const QString &nameField, const QString &name)
{
    // The condition id = -1 matches no row: the recordset opens empty but knows the table's
    // fields, which is all addNew() needs.
    Db::Recordset rs;
    rs.open(QStringLiteral("Select * from [") + table + QStringLiteral("] where id = -1"), DbConnection);
    rs.addNew();
    if (!field.isEmpty())
        rs.setValue(field, value);
    if (!nameField.isEmpty())
        rs.setValue(nameField, name);
    // The id is read only after update(), once the row has been written and has one.
    rs.update();
    return rs.value(QStringLiteral("id")).toInt();
}

// Does both halves of a click. The node is selected first, so that code asking the tree for its
// selected node finds the one being handled; when this returns, the handler has run and its
// results can be checked at once.
void frmMainGridTest::select(TreeNode *node)
{
    m_form->tvMain->setSelectedNode(node);
    m_form->tvMain_NodeClick(node);
}

// In viewMode 1 means cards and 0 a table. One row usually gives a card and any other number a
// table; the later rows list the kinds that depart from this.
void frmMainGridTest::nodeClick_viewModeByKindAndRows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("viewMode");

    QTest::newRow("root, one customer") << "root"
                                        << "" << 1 << 1;
    QTest::newRow("root, two customers") << "root"
                                         << "" << 2 << 0;
    QTest::newRow("root, no customer") << "root"
                                       << "" << 0 << 0;
    QTest::newRow("one drive") << "Laufwerke"
                               << "ServerID" << 1 << 1;
    QTest::newRow("two drives") << "Laufwerke"
                                << "ServerID" << 2 << 0;
    // Software, routes, properties and IP settings stay a table even with a single row.
    QTest::newRow("one software row") << "Software"
                                      << "ArbeitstationID" << 1 << 0;
    QTest::newRow("one route") << "Routing"
                               << "ServerID" << 1 << 0;
    QTest::newRow("one property") << "Eigenschaften"
                                  << "ServerID" << 1 << 0;
    QTest::newRow("one IP setting") << "Netzwerk"
                                    << "NICID" << 1 << 0;
    // Users, groups and dial-up connections are cards whatever the count, here with ten, two and
    // no rows.
    QTest::newRow("ten users") << "Benutzer"
                               << "ServerID" << 10 << 1;
    QTest::newRow("two local groups") << "Lokale_Gruppen"
                                      << "ServerID" << 2 << 1;
    QTest::newRow("two global groups") << "Globale_Gruppen"
                                       << "ServerID" << 2 << 1;
    QTest::newRow("no dial-up connection") << QString::fromUtf8("DFÜ") << "RouterID" << 0 << 1;
}

// Checks row count, view mode and the exact query for each kind. Tables other than the root get
// one extra row under a second owner, which must not be counted.
void frmMainGridTest::nodeClick_viewModeByKindAndRows()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(int, rows);
    QFETCH(int, viewMode);

    TreeNode *node = m_form->tvMain->findNode(QStringLiteral("root"));
    int owner = 0;
    // The root lists all customers, so it needs no owner and its node already exists from init().
    if (table == QLatin1String("root")) {
        for (int i = 0; i < rows; ++i)
            insert(QStringLiteral("Kunden"), QStringLiteral("Kunde"), QStringLiteral("Kunde %1").arg(i));
    } else {
        // Rows hang below owners that exist: one whose list is shown, another whose row stays out.
        const QString ownerTable = Db::SchemaRelations::parentOf(table, field);
        // The owner's table is looked up from table and field, so a new data row needs only a
        // relation that SchemaRelations knows.
        owner = insert(ownerTable, QString(), QVariant());
        const int other = insert(ownerTable, QString(), QVariant());
        for (int i = 0; i < rows; ++i)
            insert(table, field, owner);
        // Proves the filter: with "two drives" the table now holds three rows and the list must
        // show two; with "no dial-up connection" it holds one and the list must be empty.
        insert(table, field, other);
        node = addNode(table + QLatin1Char(':') + field + QLatin1Char('=') + QString::number(owner));
    }
    select(node);

    QCOMPARE(GridRecordset.recordCount(), rows);
    QCOMPARE(m_form->gridView->model()->rowCount(), rows);
    QCOMPARE(int(m_form->gridView->viewMode()), viewMode);
    // In the query the table name is lower-cased while the field keeps its spelling: owner 1 gives
    // "Select * from [laufwerke] where [ServerID] = 1".
    if (table == QLatin1String("root"))
        QCOMPARE(GridRecordset.source(), QStringLiteral("Select * from Kunden ORDER BY Kunde"));
    else
        QCOMPARE(GridRecordset.source(),
            QStringLiteral("Select * from [") + table.toLower() + QStringLiteral("] where [") + field
                + QStringLiteral("] = ") + QString::number(owner));
    // A click opens the node; one without children has nothing to open, so it passes either way.
    QVERIFY(node->isExpanded() || node->childCount() == 0);
}

// The first click on a machine adds its component nodes; a second must not add them again but must
// still set the bar's commands.
void frmMainGridTest::nodeClick_machineComponentsLoadedOnFirstClickOnly()
{
    const int customer = insert(QStringLiteral("Kunden"), QStringLiteral("Kunde"), QStringLiteral("Meier"));
    const int server = insert(
        QStringLiteral("Server"), QStringLiteral("KundenID"), customer, QStringLiteral("Name"), QStringLiteral("SRV1"));
    addNode(QStringLiteral("Kunden:ID=%1").arg(customer), QStringLiteral("Meier"), QStringLiteral("user"));
    TreeNode *machine = addNode(QStringLiteral("Server:ID=%1").arg(server), QStringLiteral("SRV1"),
        QStringLiteral("server"), QStringLiteral("Kunden:ID=%1").arg(customer));
    BarTool *edit = m_form->abMain->tool(QStringLiteral("btEditServer"));
    // Switched off before each click, so that finding it enabled afterwards proves that this very
    // click enabled it.
    edit->setEnabled(false);

    select(machine);
    // Kept for comparison: if the components were loaded twice, the count after the second click
    // would be higher.
    const int children = machine->childCount();
    QVERIFY(children > 0);
    QVERIFY(edit->enabled());
    QCOMPARE(int(m_form->gridView->viewMode()), 1);

    edit->setEnabled(false);
    select(machine);
    QCOMPARE(machine->childCount(), children);
    QVERIFY(edit->enabled());
}

// The node's image matters as well as its table: drives shown as "Festplatte" have the caption
// Bezeichnung and list zuordnung, while "Netzlaufwerk" takes Zuordnung as its caption and drops it
// from the visible columns.
void frmMainGridTest::hiddeSystemFields_keysHiddenCaptionsAndFlags_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("checkBox");

    QTest::newRow("drives in a table") << "Laufwerke"
                                       << "ServerID" << 2 << "Festplatte"
                                       << QStringList { "frei", "grösse", "installationsdatum", "notiz", "seriennummer",
                                              "typ", "zuordnung" }
                                       << "Bezeichnung"
                                       << "";
    QTest::newRow("network drive as a card")
        << "Laufwerke"
        << "ServerID" << 1 << "Netzlaufwerk"
        << QStringList { "frei", "grösse", "installationsdatum", "notiz", "seriennummer", "typ" } << "Zuordnung"
        << "";
    QTest::newRow("BIOS folder as a card")
        << "Bios"
        << "ServerID" << 1 << "system" << QStringList { "bezeichnung", "datum", "typ" } << "Modell"
        << "";
    // Here the caption column Subnet also stays visible; in the other rows the caption is missing
    // from the visible list. The single row still gives a table.
    QTest::newRow("IP settings") << "Netzwerk"
                                 << "NICID" << 1 << "nic"
                                 << QStringList { "dhcp", "dns", "gateway", "ip", "subnet", "wins" } << "Subnet"
                                 << "DHCP";
    QTest::newRow("services as cards") << "Dienste"
                                       << "ServerID" << 1 << "services" << QStringList { "notiz", "service", "status" }
                                       << "Name"
                                       << "Status";
}

// Checks the columns a click leaves visible, the caption, an optional check box column, and the
// label and minimum width of each column.
void frmMainGridTest::hiddeSystemFields_keysHiddenCaptionsAndFlags()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(int, rows);
    QFETCH(QString, image);
    QFETCH(QStringList, visible);
    QFETCH(QString, caption);
    QFETCH(QString, checkBox);

    const int owner = insert(Db::SchemaRelations::parentOf(table, field), QString(), QVariant());
    for (int i = 0; i < rows; ++i)
        insert(table, field, owner);
    select(addNode(
        table + QLatin1Char(':') + field + QLatin1Char('=') + QString::number(owner), QStringLiteral("C:"), image));

    GridView *grid = m_form->gridView;
    QCOMPARE(visibleColumns(grid), visible);
    QVERIFY(grid->isCardCaption(caption));
    // An empty name means that the data row makes no claim about check boxes.
    if (!checkBox.isEmpty())
        QCOMPARE(grid->columnType(checkBox), GridColumnType::CheckBox);
    // Labels go with the view mode: every column has one on a card and none in a table, where the
    // header names the columns.
    const bool card = grid->viewMode() == GridView::ViewMode::Card;
    for (int c = 0; c < grid->columnCount(); ++c) {
        QCOMPARE(grid->columnCardLabel(c), card);
        QCOMPARE(grid->columnMinimumWidth(c), 20);
    }
}

// Follows one layout through its life: a dragged width is saved after a delay, serves another node
// of the same kind, is updated in place, and a moved column is saved without delay.
void frmMainGridTest::layout_resizeSavedLaterAndAppliedToSameKind()
{
    const int one = insert(QStringLiteral("Kunden"), QStringLiteral("Kunde"), QStringLiteral("Adler GmbH"));
    const int two = insert(QStringLiteral("Kunden"), QStringLiteral("Kunde"), QStringLiteral("Dorn OHG"));
    // Two servers for each customer, so that both lists are tables; a single row would be shown as
    // a card, and cards save no layout.
    for (int i = 0; i < 2; ++i) {
        insert(QStringLiteral("Server"), QStringLiteral("KundenID"), one);
        insert(QStringLiteral("Server"), QStringLiteral("KundenID"), two);
    }
    TreeNode *first = addNode(QStringLiteral("Server:KundenID=%1").arg(one));
    TreeNode *second = addNode(QStringLiteral("Server:KundenID=%1").arg(two));
    GridView *grid = m_form->gridView;
    // Attached before the first resize so that it counts every tick from then on.
    QSignalSpy ticks(m_form->tmrLayout, &ActiveTimer::OnTimer);

    select(first);
    QCOMPARE(grid->viewMode(), GridView::ViewMode::Table);
    userResize(grid, QStringLiteral("Funktion"), 321);
    // Read back from the grid rather than taken as 321, so the later comparison uses the width the
    // grid really settled on.
    const int width = grid->columnWidth(grid->columnIndex(QStringLiteral("Funktion")));
    QCOMPARE(count(QStringLiteral("Select count(*) from Grid")), 0); // not at once
    // Polling runs the event loop, without which the timer could not fire. The tick count then
    // shows that one drag caused one save.
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("Select count(*) from Grid")), 1, 5000);
    QCOMPARE(ticks.count(), 1);

    Db::Recordset stored;
    stored.open(QStringLiteral("Select * from Grid"), DbConnection);
    // Stored under the kind, the part of the key before the colon, and not under the customer.
    // That is why the second customer's node finds it.
    QCOMPARE(stored.value(QStringLiteral("Selection")).toString(), QStringLiteral("Server"));
    QVERIFY(stored.value(QStringLiteral("Layout")).toString().contains(QStringLiteral("Funktion")));

    select(second);
    QCOMPARE(grid->columnWidth(grid->columnIndex(QStringLiteral("Funktion"))), width);

    // A second save of the kind updates its row.
    userResize(grid, QStringLiteral("Funktion"), 150);
    // Waits for the second tick, because the row count is 1 before and after this save and could
    // not show that it happened.
    QTRY_COMPARE_WITH_TIMEOUT(ticks.count(), 2, 5000);
    QCOMPARE(count(QStringLiteral("Select count(*) from Grid")), 1);
    // The recordset still holds the row as first read; the new layout is visible only after a
    // requery.
    stored.requery();
    QVERIFY(stored.value(QStringLiteral("Layout"))
                .toString()
                .contains(QStringLiteral("%1").arg(grid->columnWidth(grid->columnIndex(QStringLiteral("Funktion"))))));

    // A moved column is in force already: saved at once.
    m_form->tvMain->setSelectedNode(second);
    // moveSection() takes visual positions and signals the move before it returns, so the stored
    // text can be compared on the next lines without waiting.
    grid->tableView()->horizontalHeader()->moveSection(5, 1);
    stored.requery();
    QCOMPARE(stored.value(QStringLiteral("Layout")).toString(), grid->layoutText());
}

// Calls both ways of saving directly, the immediate one and the timer's handler. Neither may write
// a row while a card is shown.
void frmMainGridTest::layout_cardViewSavesNothing()
{
    // The inner insert() creates the server that owns the drive; the id kept here is the drive's
    // own, which the key "Laufwerke:ID=" needs.
    const int server = insert(QStringLiteral("Laufwerke"), QStringLiteral("ServerID"),
        insert(QStringLiteral("Server"), QString(), QVariant()));
    TreeNode *node = addNode(QStringLiteral("Laufwerke:ID=%1").arg(server));
    select(node);
    QCOMPARE(m_form->gridView->viewMode(), GridView::ViewMode::Card);

    m_form->SaveGridLayout(node->key());
    m_form->tmrLayout_OnTimer(QStringLiteral("Layout"), 0);
    QCOMPARE(count(QStringLiteral("Select count(*) from Grid")), 0);
}

// A save that fails in the timer's handler must produce exactly one message and not pass in
// silence.
void frmMainGridTest::layout_failedSaveIsReported()
{
    const int customer = insert(QStringLiteral("Kunden"), QStringLiteral("Kunde"), QStringLiteral("Adler GmbH"));
    insert(QStringLiteral("Server"), QStringLiteral("KundenID"), customer);
    insert(QStringLiteral("Server"), QStringLiteral("KundenID"), customer);
    TreeNode *node = addNode(QStringLiteral("Server:KundenID=%1").arg(customer));
    select(node);
    QCOMPARE(m_form->gridView->viewMode(), GridView::ViewMode::Table);
    // Dropped only after the click, so that the save is what meets the missing table. Clearing the
    // prompts next leaves just the save's message to count.
    DbConnection.execute(QStringLiteral("Drop Table Grid"));
    m_prompts->clear();

    m_form->tmrLayout_OnTimer(QStringLiteral("Layout"), 0);

    QCOMPARE(m_prompts->prompts().size(), 1);
    // Only the fixed opening up to the blank line is compared; the text after it is left open.
    QVERIFY2(m_prompts->prompts().first().text.startsWith(
                 QStringLiteral("Die Spaltenanordnung der Liste konnte nicht gespeichert werden.\n\n")),
        qPrintable(m_prompts->prompts().first().text));
    QCOMPARE(m_prompts->prompts().first().icon, UiPrompts::Icon::Exclamation);
}

// Applying a stored layout changes widths and order just as a user would, yet it must not raise
// the signals that announce a change, or each click could start another save.
void frmMainGridTest::layout_applyingOrRebindingStartsNoSave()
{
    const int customer = insert(QStringLiteral("Kunden"), QStringLiteral("Kunde"), QStringLiteral("Adler GmbH"));
    insert(QStringLiteral("Server"), QStringLiteral("KundenID"), customer);
    insert(QStringLiteral("Server"), QStringLiteral("KundenID"), customer);
    TreeNode *node = addNode(QStringLiteral("Server:KundenID=%1").arg(customer));
    select(node);
    GridView *grid = m_form->gridView;
    // The stored layout must differ from the current one in width and order, or the silence
    // checked below would prove nothing.
    grid->setColumnWidth(grid->columnIndex(QStringLiteral("Name")), 3000);
    grid->moveColumn(grid->columnIndex(QStringLiteral("CPU")), 0);
    const QString layout = grid->layoutText();
    m_form->SaveGridLayout(node->key());
    // Moves the width away from the stored 3000, so that the next click has something to restore.
    grid->setColumnWidth(grid->columnIndex(QStringLiteral("Name")), 900);

    // Created after the test's own changes, so they count only signals from the click and the
    // rebinding.
    QSignalSpy resized(grid, &GridView::columnResized);
    QSignalSpy moved(grid, &GridView::layoutChanged);
    select(node);
    // Shows that the layout was really applied; otherwise the missing signals could just mean that
    // nothing happened.
    QCOMPARE(grid->layoutText(), layout);
    m_form->BindGridToRecordset(0);
    QCOMPARE(resized.count(), 0);
    QCOMPARE(moved.count(), 0);
}

// Both keys must lead to the same row. The stored text is that of the second save, so the expected
// spelling follows secondKey.
void frmMainGridTest::layout_keyFoundWhateverItsCase_data()
{
    QTest::addColumn<QString>("firstKey");
    QTest::addColumn<QString>("secondKey");
    QTest::addColumn<QString>("stored");

    QTest::newRow("kind finds the node key's table") << "Server:KundenID=3"
                                                     << "server"
                                                     << "server";
    // Ü and ü match only if the comparison folds case beyond the ASCII letters.
    QTest::newRow("umlaut in upper and lower case")
        << QString::fromUtf8("DFÜ:RouterID=2") << QString::fromUtf8("dfü") << QString::fromUtf8("dfü");
    QTest::newRow("root") << "root"
                          << "Root"
                          << "Root";
    // The apostrophe is stored as "&apst;", so the lookup has to encode the key in the same way to
    // find the row again.
    QTest::newRow("apostrophe stored as a word") << "it's:ID=1"
                                                 << "IT'S"
                                                 << "IT&apst;S";
}

// Saves twice under keys differing in case. Two customers keep the root's list a table, since a
// card would save nothing and leave no row to check.
void frmMainGridTest::layout_keyFoundWhateverItsCase()
{
    QFETCH(QString, firstKey);
    QFETCH(QString, secondKey);
    QFETCH(QString, stored);

    insert(QStringLiteral("Kunden"), QStringLiteral("Kunde"), QStringLiteral("A"));
    insert(QStringLiteral("Kunden"), QStringLiteral("Kunde"), QStringLiteral("B"));
    select(m_form->tvMain->findNode(QStringLiteral("root")));
    m_form->SaveGridLayout(firstKey);
    m_form->SaveGridLayout(secondKey);

    Db::Recordset rows;
    rows.open(QStringLiteral("Select * from Grid"), DbConnection);
    QCOMPARE(rows.recordCount(), 1);
    QCOMPARE(rows.value(QStringLiteral("Selection")).toString(), stored);
}

// The three flags give the command's state after the node click, after a click in the grid, and
// after another row is chosen. In the keys %1 is the customer's id, %2 the server's and %3 the DNS
// row's.
void frmMainGridTest::rowRules_followClickAndRowChange_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("afterNode");
    QTest::addColumn<bool>("afterClick");
    QTest::addColumn<bool>("afterRowChange");

    QTest::newRow("customer list") << "root"
                                   << "btEditCustomer" << false << true << true;
    // The command belongs to the node itself: selecting it enables the command, and a click in the
    // grid takes that away.
    QTest::newRow("customer's own node") << "Kunden:ID=%1"
                                         << "btDeleteCustomer" << true << false << false;
    QTest::newRow("BIOS folder") << "Bios:ServerID=%2"
                                 << "btEditBios" << false << true << true;
    // The one row in which a grid click and a row change give different results.
    QTest::newRow("DNS service's zones") << "DNS_Zonen:DNSID=%3"
                                         << "btEditZone" << false << true << false;
    QTest::newRow("software") << "Software:ServerID=%2"
                              << "btDeleteSoftware" << false << true << true;
    // The test inserts no properties, so the list is empty and there is no row to which a command
    // could apply.
    QTest::newRow("empty properties") << "Eigenschaften:ServerID=9"
                                      << "btEditProperty" << false << false << false;
}

void frmMainGridTest::rowRules_followClickAndRowChange()
{
    QFETCH(QString, key);
    QFETCH(QString, tool);
    QFETCH(bool, afterNode);
    QFETCH(bool, afterClick);
    QFETCH(bool, afterRowChange);

    const int customer = insert(QStringLiteral("Kunden"), QStringLiteral("Kunde"), QStringLiteral("A"));
    insert(QStringLiteral("Kunden"), QStringLiteral("Kunde"), QStringLiteral("B"));
    const int server = insert(QStringLiteral("Server"), QStringLiteral("KundenID"), customer);
    const int dns = insert(QStringLiteral("DNS"), QStringLiteral("ServerID"), server);
    // Two rows per list, so that the test can move from the first to the second.
    for (const char *table : { "Bios", "Software" }) {
        insert(QString::fromLatin1(table), QStringLiteral("ServerID"), server);
        insert(QString::fromLatin1(table), QStringLiteral("ServerID"), server);
    }
    insert(QStringLiteral("DNS_Zonen"), QStringLiteral("DNSID"), dns);
    insert(QStringLiteral("DNS_Zonen"), QStringLiteral("DNSID"), dns);
    TreeNode *node = m_form->tvMain->findNode(QStringLiteral("root"));
    // replace() rather than arg(), which fills the lowest placeholder present: "Bios:ServerID=%2"
    // with arg(customer) would get the customer's id in place of the server's.
    if (key != QLatin1String("root"))
        node = addNode(QString(key)
                           .replace(QLatin1String("%1"), QString::number(customer))
                           .replace(QLatin1String("%2"), QString::number(server))
                           .replace(QLatin1String("%3"), QString::number(dns)));
    BarTool *bar = m_form->abMain->tool(tool);

    select(node);
    QCOMPARE(bar->enabled(), afterNode);
    // A click on the first row chooses it.
    if (m_form->gridView->model()->rowCount() > 0)
        m_form->gridView->setCurrentRow(0);
    m_form->grdMain_Click();
    QCOMPARE(bar->enabled(), afterClick);
    // Clicking the node again resets the commands, so the next check judges the row change and not
    // what the grid click left behind.
    select(node);
    if (m_form->gridView->model()->rowCount() > 1) {
        m_form->gridView->setCurrentRow(1);
        QCOMPARE(bar->enabled(), afterRowChange);
    } else {
        // With fewer than two rows there is no other row to move to, so the handler is called
        // directly.
        m_form->grdMain_RowColChange();
        QCOMPARE(bar->enabled(), afterRowChange);
    }
}

void frmMainGridTest::nodeClick_keepsTheChosenRecord_data()
{
    QTest::addColumn<QString>("change"); // made to Berger's row before the customers are listed again
    QTest::addColumn<QString>("node"); // listed again: the same node or another
    QTest::addColumn<int>("row"); // the chosen row afterwards, -1 for none
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("edit"); // the edit command a chosen row of the listed node offers

    // Sorted by name the customers are Anders, Berger and Claasen, so Berger is row 1. As Zander
    // he comes last in row 2, as Aachen first in row 0.
    QTest::newRow("reload") << ""
                            << "root" << 1 << "Berger"
                            << "btEditCustomer";
    // The list is sorted again: the highlight follows the customer, not the row number.
    QTest::newRow("renamed to the end") << "update Kunden set Kunde = 'Zander' where Kunde = 'Berger'"
                                        << "root" << 2 << "Zander"
                                        << "btEditCustomer";
    QTest::newRow("renamed to the front") << "update Kunden set Kunde = 'Aachen' where Kunde = 'Berger'"
                                          << "root" << 0 << "Aachen"
                                          << "btEditCustomer";
    // A colleague deletes the customer as the program does: the rows below it go first.
    QTest::newRow("deleted") << "delete from Server where KundenID = (select id from Kunden where Kunde = 'Berger');"
                                "delete from Kunden where Kunde = 'Berger'"
                             << "root" << -1 << ""
                             << "btEditCustomer";
    QTest::newRow("own node") << ""
                              << "Kunden:ID=%1" << 0 << "Berger"
                              << "btEditCustomer";
    // Another node's list starts with none of its rows chosen.
    QTest::newRow("another node") << ""
                                  << "Server:KundenID=%1" << -1 << ""
                                  << "btEditServer";
}

// Chooses Berger, changes the data, lists a node again and checks that the choice followed the
// record, or that nothing is chosen if the record is not in the list.
void frmMainGridTest::nodeClick_keepsTheChosenRecord()
{
    QFETCH(QString, change);
    QFETCH(QString, node);
    QFETCH(int, row);
    QFETCH(QString, customer);
    QFETCH(QString, edit);

    TreeNode *root = m_form->tvMain->findNode(QStringLiteral("root"));
    select(root);
    // Inserted in reverse alphabetical order, so that a list in order of id would not pass for one
    // sorted by name.
    insert(QStringLiteral("Kunden"), QStringLiteral("Kunde"), QStringLiteral("Claasen"));
    const int berger = insert(QStringLiteral("Kunden"), QStringLiteral("Kunde"), QStringLiteral("Berger"));
    insert(QStringLiteral("Kunden"), QStringLiteral("Kunde"), QStringLiteral("Anders"));
    // Two servers make the "another node" list a table with rows to choose from, and give the
    // "deleted" case rows that must go before their customer.
    insert(
        QStringLiteral("Server"), QStringLiteral("KundenID"), berger, QStringLiteral("Name"), QStringLiteral("SRV1"));
    insert(
        QStringLiteral("Server"), QStringLiteral("KundenID"), berger, QStringLiteral("Name"), QStringLiteral("SRV2"));
    // A list read for the first time has none of its rows chosen; the user chooses Berger.
    select(root);
    QCOMPARE(m_form->gridView->currentRow(), -1);
    m_form->gridView->setCurrentRow(1);
    QCOMPARE(GridRecordset.value(QStringLiteral("Kunde")).toString(), QStringLiteral("Berger"));

    // Statements are executed one at a time; an empty change yields no parts, so the data stays as
    // it was.
    for (const QString &statement : change.split(u';', Qt::SkipEmptyParts))
        DbConnection.execute(statement);
    select(node == QLatin1String("root") ? root : addNode(node.arg(berger)));

    QCOMPARE(m_form->gridView->currentRow(), row);
    BarTool *tool = m_form->abMain->tool(edit);
    QVERIFY(tool);
    if (row < 0) {
        // Nothing is chosen, so no command can aim at a record nobody chose; choosing a row offers them again.
        QVERIFY(GridRecordset.bof());
        QVERIFY(!tool->enabled());
        m_form->grdMain_Click();
        QVERIFY(!tool->enabled());
        // Row 0 exists in both cases that get here: two customers remain after the deletion, and
        // the other node lists two servers.
        m_form->gridView->setCurrentRow(0);
        QVERIFY(tool->enabled());
        return;
    }
    // The recordset counts from 1 and the grid from 0: grid row 2 is position 3. Grid and
    // recordset must agree, since commands act on the record.
    QCOMPARE(GridRecordset.absolutePosition(), row + 1);
    if (!customer.isEmpty()) {
        // The id proves that it is the same customer even where the name has changed.
        QCOMPARE(GridRecordset.value(QStringLiteral("id")).toInt(), berger);
        QCOMPARE(m_form->gridView->value(QStringLiteral("Kunde")).toString(), customer);
    }
}

QTEST_MAIN(frmMainGridTest)
#include "frmMainGridTest.moc"
