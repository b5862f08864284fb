#include "frmMain.h"

#include "CommandAvailability.h"
#include "CommandSeams.h"
#include "frmMainEditorHost.h"

#include <Bar.h>
#include <Globals.h>
#include <GridModel.h>
#include <GridView.h>
#include <TestDatabase.h>
#include <TreeView.h>
#include <UiPrompts.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QListView>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

using namespace modGeneral;

// The user's path after a delete, through the real widgets: a row chosen by a click, the delete run from
// the bar and answered in the real message box, the focus back in the grid. Whatever the grid shows
// highlighted is the one record every command acts on; with nothing highlighted no row command is on.

namespace {

int count(const QString &sql)
{
    Db::Recordset rs;
    rs.open(sql, DbConnection);
    return rs.value(0).toInt();
}

QStringList names(const QString &table, const QString &field)
{
    Db::Recordset rs;
    rs.open(QStringLiteral("Select [%1] from [%2] order by id").arg(field, table), DbConnection);
    QStringList list;
    for (int row = 0; row < rs.recordCount(); ++row)
        list << rs.value(row, 0).toString();
    return list;
}

} // namespace

class RowChoiceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void afterDelete_commandsFollowTheHighlightedRow_data();
    void afterDelete_commandsFollowTheHighlightedRow();
    void rightClickDelete_twiceInARowLeavesNothingChosen_data();
    void rightClickDelete_twiceInARowLeavesNothingChosen();
    void dnsFolder_clickOffersZoneCommandsKeyTakesThemBack();
    void treeRightClick_otherNode_commandActsOnThatNode_data();
    void treeRightClick_otherNode_commandActsOnThatNode();
    void newCustomer_listedHighlightedAndChosen();
    void newZoneOrScope_listedInTheOpenFolder_data();
    void newZoneOrScope_listedInTheOpenFolder();

private:
    TreeNode *addNode(const QString &key, const QString &parent, const QString &text);
    int insert(const QString &table, const QVariantMap &values);
    QAbstractItemView *view() const;
    QPoint rowPoint(int row) const;
    QRect rowRect(int row) const;
    /** Every action of the window (tool bar, menus, drop-downs) that runs the tool. */
    QList<QAction *> actionsOf(const QString &tool) const;
    /** Chooses the tool as the user does: its entry in the bar (menu or tool bar) where the bar shows it. */
    void clickTool(const QString &tool)
    {
        const QList<QAction *> actions = actionsOf(tool);
        if (!actions.isEmpty())
            actions.first()->trigger();
        else
            m_form->abMain->tool(tool)->click();
    }
    /** Runs the tool as its entry in the bar does and answers the question in the real message box. */
    void runFromBar(const QString &tool, QMessageBox::StandardButton answer, QString *question = nullptr);
    /** The focus comes back to the grid, as after the message box closed. */
    void focusBackToGrid();
    /** The row commands of the selected node's kind that are on; with none chosen, none may be. */
    QStringList enabledRowCommands() const;
    /** Runs a gesture and answers every message box it opens; returns the questions asked. */
    QStringList answering(QMessageBox::StandardButton answer, const std::function<void()> &gesture);
    /** Right button pressed and released on a point, as the mouse sends it. */
    static void rightClick(QWidget *widget, const QPoint &at)
    {
        QTest::mousePress(widget, Qt::RightButton, {}, at);
        QTest::mouseRelease(widget, Qt::RightButton, {}, at);
    }

    std::unique_ptr<TestDatabase> m_db;
    frmMain *m_form = nullptr;
    QList<CommandContext> m_edits;
    QList<QStringList> m_popups;
    /** The entry the next context menu's user chooses (none: the menu is closed without a choice). */
    QString m_pick;
};

void RowChoiceTest::initTestCase_data()
{
    TestDatabase::addEngineColumn();
    TestDatabase::addEngineRows();
}

void RowChoiceTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    m_db = std::make_unique<TestDatabase>(engine);
    QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
    DbConnection = m_db->connection();
    DbCommand = Db::Command(DbConnection, QStringLiteral("Select * from Kunden ORDER BY Kunde"));
    UiPrompts::setBackend(nullptr);
    CommandSeams::instance().recordCommand = [this](frmMain &, CommandContext &c) {
        // An editor for the grid's row works on GridRecordset's current row.
        if (CommandAvailability::actsOnGridRow(c.ToolName, c.NodeKind)) {
            QVERIFY(!GridRecordset.bof() && !GridRecordset.eof());
            QCOMPARE(GridRecordset.value(QStringLiteral("id")).toInt(), c.GridId);
        }
        m_edits << c;
    };
    Bar::setPopupHandler([this](BarBand *band) {
        QStringList tools;
        for (int i = 0; i < band->count(); ++i)
            tools << band->tool(i)->name();
        m_popups << tools;
        // The user chooses the entry in the menu that shows.
        const QString pick = std::exchange(m_pick, QString());
        for (QAction *action : band->menu()->actions()) {
            if (!pick.isEmpty() && action->objectName() == pick && action->isEnabled()) {
                action->trigger();
                return;
            }
        }
    });
    m_form = new frmMain;
    m_form->resize(1000, 700);
    m_form->tvMain->addNode(
        QString(), TreeRelation::Last, QStringLiteral("root"), QStringLiteral("Netzwerke"), QStringLiteral("db"));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
}

void RowChoiceTest::cleanup()
{
    delete m_form->abMain;
    m_form->abMain = nullptr;
    delete m_form;
    m_form = nullptr;
    CommandSeams::instance() = CommandSeams();
    Bar::setPopupHandler({});
    m_edits.clear();
    m_popups.clear();
    m_pick.clear();
    GridRecordset.close();
    DbCommand = Db::Command();
    DbConnection = Db::Connection();
    m_db.reset();
}

TreeNode *RowChoiceTest::addNode(const QString &key, const QString &parent, const QString &text)
{
    return m_form->tvMain->addNode(parent, TreeRelation::Child, key, text, QStringLiteral("folder"));
}

int RowChoiceTest::insert(const QString &table, const QVariantMap &values)
{
    Db::Recordset rs;
    rs.open(QStringLiteral("Select * from [") + table + QStringLiteral("] where id = -1"), DbConnection);
    rs.addNew();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        rs.setValue(it.key(), it.value());
    rs.update();
    return rs.value(QStringLiteral("id")).toInt();
}

QAbstractItemView *RowChoiceTest::view() const
{
    GridView *grid = m_form->gridView;
    if (grid->viewMode() == GridView::ViewMode::Card)
        return grid->cardView();
    return grid->tableView();
}

QPoint RowChoiceTest::rowPoint(int row) const
{
    return rowRect(row).center();
}

QRect RowChoiceTest::rowRect(int row) const
{
    QAbstractItemView *v = view();
    int column = 0;
    if (v == m_form->gridView->tableView()) {
        while (column < m_form->gridView->columnCount() && !m_form->gridView->isColumnVisible(column))
            ++column;
    }
    return v->visualRect(m_form->gridView->model()->index(row, column));
}

QList<QAction *> RowChoiceTest::actionsOf(const QString &tool) const
{
    QList<QAction *> actions;
    for (QAction *action : m_form->findChildren<QAction *>(tool))
        actions << action;
    return actions;
}

QStringList RowChoiceTest::answering(QMessageBox::StandardButton answer, const std::function<void()> &gesture)
{
    QStringList questions;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        questions << box->text();
        for (QAbstractButton *button : box->buttons()) {
            if (box->standardButton(button) == answer
                || button->text()
                    == UiPrompts::buttonText(
                        answer == QMessageBox::Yes ? UiPrompts::Result::Yes : UiPrompts::Result::No)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        box->reject();
    });
    poll.start();
    gesture();
    poll.stop();
    return questions;
}

void RowChoiceTest::runFromBar(const QString &tool, QMessageBox::StandardButton answer, QString *question)
{
    BarTool *barTool = m_form->abMain->tool(tool);
    QVERIFY2(barTool && barTool->enabled(), qPrintable(tool));
    const QStringList questions = answering(answer, [&] { clickTool(tool); });
    QVERIFY2(!questions.isEmpty(), "the delete asked no question");
    QVERIFY2(questions.size() == 1, qPrintable(questions.join(QLatin1Char('\n'))));
    if (question)
        *question = questions.first();
}

void RowChoiceTest::focusBackToGrid()
{
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    if (!view()->hasFocus()) {
        // The user tabs into the grid.
        m_form->tvMain->setFocus(Qt::OtherFocusReason);
        m_form->gridView->setFocus(Qt::TabFocusReason);
    }
    QTRY_VERIFY(view()->hasFocus());
    QCoreApplication::processEvents();
}

QStringList RowChoiceTest::enabledRowCommands() const
{
    const QString kind = CommandAvailability::nodeKind(m_form->tvMain->selectedNode()->key());
    QStringList enabled;
    for (const QString &tool : CommandAvailability::nodeTools() + CommandAvailability::rowTools()) {
        if (!CommandAvailability::actsOnGridRow(tool, kind) || enabled.contains(tool))
            continue;
        BarTool *barTool = m_form->abMain->tool(tool);
        bool on = barTool && barTool->enabled();
        for (QAction *action : actionsOf(tool))
            on = on || action->isEnabled();
        if (on)
            enabled << tool;
    }
    return enabled;
}

void RowChoiceTest::afterDelete_commandsFollowTheHighlightedRow_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("nameField");
    QTest::addColumn<QString>("ownerField"); // empty: customers under the root
    QTest::addColumn<QString>("deleteTool");
    QTest::addColumn<QString>("editTool");
    QTest::addColumn<int>("view"); // the grid's view mode on the list
    QTest::addColumn<int>("chosen"); // the row chosen by a click before the delete; -1: its own tree node
    QTest::addColumn<QStringList>("left"); // the names left after the first delete

    const QStringList three { "Adler GmbH", "Dorn OHG", "Zeller KG" };
    QTest::newRow("customers") << "Kunden"
                               << "Kunde"
                               << ""
                               << "btDeleteCustomer"
                               << "btEditCustomer" << 0 << 1 << QStringList { "Adler GmbH", "Zeller KG" };
    QTest::newRow("single-row list") << "Umgebungsvariablen"
                                     << "Variable"
                                     << "ServerID"
                                     << "btDeleteEnviron"
                                     << "btEditEnviron" << 0 << 0 << QStringList { "PATH", "windir" };
    QTest::newRow("list") << "Software"
                          << "Produkt"
                          << "ServerID"
                          << "btDeleteSoftware"
                          << "btEditSoftware" << 0 << 2 << QStringList { "Office", "Acrobat" };
    QTest::newRow("cards") << "Benutzer"
                           << "Benutzername"
                           << "ServerID"
                           << "btDeleteUser"
                           << "btEditUser" << 1 << 1 << QStringList { "admin", "gast" };
    QTest::newRow("zone") << "DNS_Zonen"
                          << "Name"
                          << "DNSID"
                          << "btDeleteZone"
                          << "btEditZone" << 0 << -1 << QStringList { "corp.local", "test.local" };
}

void RowChoiceTest::afterDelete_commandsFollowTheHighlightedRow()
{
    QFETCH(QString, table);
    QFETCH(QString, nameField);
    QFETCH(QString, ownerField);
    QFETCH(QString, deleteTool);
    QFETCH(QString, editTool);
    QFETCH(int, view);
    QFETCH(int, chosen);
    QFETCH(QStringList, left);

    QStringList rows;
    if (table == QLatin1String("Kunden"))
        rows = { "Adler GmbH", "Dorn OHG", "Zeller KG" };
    else if (table == QLatin1String("Umgebungsvariablen"))
        rows = { "TEMP", "PATH", "windir" };
    else if (table == QLatin1String("Software"))
        rows = { "Office", "Acrobat", "Zip" };
    else if (table == QLatin1String("Benutzer"))
        rows = { "admin", "büro", "gast" };
    else
        rows = { "corp.local", "alt.local", "test.local" };

    QList<int> ids;
    QString listKey = QStringLiteral("root");
    if (ownerField.isEmpty()) {
        for (const QString &name : rows) {
            ids << insert(table, { { nameField, name } });
            addNode(QStringLiteral("Kunden:ID=%1").arg(ids.last()), QStringLiteral("root"), name);
        }
        // Dependent rows go with their customer.
        insert(QStringLiteral("Server"), { { "KundenID", ids.first() }, { "Name", "SRV1" } });
    } else {
        // The rows hang below a server (or its DNS service) that exists, as they always do.
        const int customer = insert(QStringLiteral("Kunden"), { { "Kunde", "Adler GmbH" } });
        int owner = insert(QStringLiteral("Server"), { { "KundenID", customer }, { "Name", "SRV1" } });
        if (ownerField == QLatin1String("DNSID"))
            owner = insert(QStringLiteral("DNS"), { { "ServerID", owner } });
        listKey = table + QLatin1Char(':') + ownerField + QLatin1Char('=') + QString::number(owner);
        addNode(listKey, QStringLiteral("root"), table == QLatin1String("DNS_Zonen") ? QStringLiteral("DNS") : table);
        for (const QString &name : rows) {
            ids << insert(table, { { ownerField, owner }, { nameField, name } });
            if (table == QLatin1String("DNS_Zonen"))
                addNode(QStringLiteral("DNS_Zoneninfo:ZonenID=%1").arg(ids.last()), listKey, name);
        }
    }
    TreeView *tree = m_form->tvMain;
    GridView *grid = m_form->gridView;

    // The user clicks the list's node, then the row (or the zone's own node) to delete.
    tree->setSelectedNode(tree->findNode(listKey));
    m_form->tvMain_NodeClick(tree->findNode(listKey));
    QCOMPARE(int(grid->viewMode()), view);
    const int deletedId = chosen >= 0 ? ids.at(chosen) : ids.at(1);
    if (chosen >= 0) {
        QTest::mouseClick(this->view()->viewport(), Qt::LeftButton, {}, rowPoint(chosen));
        QCOMPARE(grid->currentRow(), chosen);
    } else {
        TreeNode *zone = tree->findNode(QStringLiteral("DNS_Zoneninfo:ZonenID=%1").arg(deletedId));
        tree->setSelectedNode(zone);
        m_form->tvMain_NodeClick(zone);
    }
    QString question;
    runFromBar(deleteTool, QMessageBox::Yes, &question);
    if (table == QLatin1String("Kunden"))
        QCOMPARE(question, QStringLiteral("Kunde 'Dorn OHG' mit sämtlichen Daten aus der Datenbank löschen?"));
    QCOMPARE(names(table, nameField), left);
    QCOMPARE(tree->selectedNode()->key(), listKey);

    // Nothing is highlighted, nothing is chosen, and it stays so when the focus comes back to the grid.
    focusBackToGrid();
    const auto nothingChosen = [&](const char *when) {
        QVERIFY2(grid->currentRow() == -1, when);
        QVERIFY2(this->view()->selectionModel()->selectedIndexes().isEmpty(), when);
        QVERIFY2(GridRecordset.bof() || GridRecordset.eof(), when);
        QVERIFY2(enabledRowCommands().isEmpty(),
            qPrintable(QString::fromLatin1(when) + QStringLiteral(": ") + enabledRowCommands().join(QLatin1Char(' '))));
    };
    nothingChosen("after the delete");
    QCOMPARE(grid->model()->rowCount(), left.size());

    // A click beside the rows chooses nothing; the context menu offers no row command; a double-click
    // there edits nothing.
    // Below the last row, or beside the cards where they fill the height.
    const QRect last = rowRect(left.size() - 1);
    QPoint below(last.left() + 4, last.bottom() + 30);
    if (!this->view()->viewport()->rect().contains(below))
        below = QPoint((last.right() + this->view()->viewport()->width()) / 2, last.top() + 4);
    QVERIFY(this->view()->viewport()->rect().contains(below));
    QVERIFY(!this->view()->indexAt(below).isValid());
    QTest::mouseClick(this->view()->viewport(), Qt::LeftButton, {}, below);
    nothingChosen("after a click beside the rows");
    QTest::mouseClick(this->view()->viewport(), Qt::RightButton, {}, below);
    QCOMPARE(m_popups.size(), 1);
    for (const QString &tool : m_popups.first()) {
        QVERIFY2(!CommandAvailability::actsOnGridRow(tool, CommandAvailability::nodeKind(listKey))
                || !m_form->abMain->tool(tool)->enabled(),
            qPrintable(tool));
    }
    QTest::mouseDClick(this->view()->viewport(), Qt::LeftButton, {}, below);
    QVERIFY(m_edits.isEmpty());
    nothingChosen("after a double-click beside the rows");

    // Run anyway (as a key the bar no longer offers would), the commands find no row to act on.
    for (const QString &tool : { editTool, deleteTool }) {
        m_form->abMain_ToolClick(m_form->abMain->tool(tool));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
    QVERIFY(m_edits.isEmpty());
    QCOMPARE(names(table, nameField), left);

    // Choosing a row offers the commands again, for that row: the edit opens it, the delete removes it.
    const int again = left.size() - 1;
    QTest::mouseClick(this->view()->viewport(), Qt::LeftButton, {}, rowPoint(again));
    QCOMPARE(grid->currentRow(), again);
    QCOMPARE(grid->value(nameField).toString(), left.at(again));
    const QStringList enabled = enabledRowCommands();
    QVERIFY2(enabled.contains(editTool) && enabled.contains(deleteTool), qPrintable(enabled.join(' ')));
    for (QAction *action : actionsOf(editTool))
        QVERIFY(action->isEnabled());
    clickTool(editTool);
    QCOMPARE(m_edits.size(), 1);
    const int againId = grid->value(QStringLiteral("id")).toInt();
    QCOMPARE(m_edits.first().GridId, againId);
    if (table == QLatin1String("DNS_Zonen")) {
        // The zone list's delete names its folder's node, but deletes the zone chosen in the grid.
        tree->setSelectedNode(tree->findNode(listKey));
    }
    QTest::mouseClick(this->view()->viewport(), Qt::LeftButton, {}, rowPoint(again));
    runFromBar(deleteTool, QMessageBox::Yes);
    QStringList remaining = left;
    remaining.removeAt(again);
    QCOMPARE(names(table, nameField), remaining);
    QCOMPARE(count(QStringLiteral("Select count(*) from [%1] where id = %2").arg(table).arg(againId)), 0);
}

void RowChoiceTest::rightClickDelete_twiceInARowLeavesNothingChosen_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("nameField");
    QTest::addColumn<QString>("deleteTool");
    QTest::addColumn<int>("view");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("word"); // the question's start; the row's name follows

    QTest::newRow("environment variables")
        << "Umgebungsvariablen"
        << "Variable"
        << "btDeleteEnviron" << 0 << QStringList { "TEMP", "WINDIR", "TMP", "PATH" } << "Umgebungsvariable";
    QTest::newRow("software") << "Software"
                              << "Produkt"
                              << "btDeleteSoftware" << 0 << QStringList { "Acrobat", "Microsoft", "DATEV", "Zip" }
                              << "Softwaredaten";
    QTest::newRow("user cards") << "Benutzer"
                                << "Benutzername"
                                << "btDeleteUser" << 1 << QStringList { "admin", "TEMP", "PATH", "gast" }
                                << "Benutzerdaten";
    QTest::newRow("zone records") << "DNS_Zoneninfo"
                                  << "Name"
                                  << "btDeleteZoneInfo" << 0 << QStringList { "@", "www", "mail", "ftp" }
                                  << "Zoneinformation";
}

void RowChoiceTest::rightClickDelete_twiceInARowLeavesNothingChosen()
{
    QFETCH(QString, table);
    QFETCH(QString, nameField);
    QFETCH(QString, deleteTool);
    QFETCH(int, view);
    QFETCH(QStringList, rows);
    QFETCH(QString, word);

    const int customer = insert(QStringLiteral("Kunden"), { { "Kunde", "Adler GmbH" } });
    const int server = insert(QStringLiteral("Server"), { { "KundenID", customer }, { "Name", "srv1" } });
    QString listKey;
    QString ownerField = QStringLiteral("ServerID");
    int owner = server;
    if (table == QLatin1String("DNS_Zoneninfo")) {
        const int dns = insert(QStringLiteral("DNS"), { { "ServerID", server } });
        owner = insert(QStringLiteral("DNS_Zonen"), { { "DNSID", dns }, { "Name", "lab.local" } });
        ownerField = QStringLiteral("ZonenID");
        addNode(QStringLiteral("DNS_Zonen:DNSID=%1").arg(dns), QStringLiteral("root"), QStringLiteral("DNS"));
        listKey = QStringLiteral("DNS_Zoneninfo:ZonenID=%1").arg(owner);
        addNode(listKey, QStringLiteral("DNS_Zonen:DNSID=%1").arg(dns), QStringLiteral("lab.local"));
    } else {
        listKey = QStringLiteral("%1:ServerID=%2").arg(table).arg(server);
        addNode(listKey, QStringLiteral("root"), table);
    }
    const auto question = [&](const QString &name) -> QString {
        if (table == QLatin1String("DNS_Zoneninfo"))
            return QStringLiteral("Zoneinformation '%1 - Host - 10.0.0.%2' aus der Datenbank löschen?")
                .arg(name)
                .arg(rows.indexOf(name));
        return word + QStringLiteral(" '") + name + QStringLiteral("' aus der Datenbank löschen?");
    };
    for (int i = 0; i < rows.size(); ++i) {
        QVariantMap values { { ownerField, owner }, { nameField, rows.at(i) } };
        if (table == QLatin1String("Benutzer"))
            values.insert(QStringLiteral("Kurzname"), rows.at(i).left(2));
        if (table == QLatin1String("DNS_Zoneninfo"))
            values.insert({ { "Typ", "Host" }, { "Daten", QStringLiteral("10.0.0.%1").arg(i) } });
        insert(table, values);
    }
    TreeView *tree = m_form->tvMain;
    GridView *grid = m_form->gridView;
    tree->expandAll();

    // A click on the list's node lists the rows with none of them highlighted or chosen.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->findNode(listKey)).center());
    QCOMPARE(tree->selectedNode()->key(), listKey);
    QCOMPARE(int(grid->viewMode()), view);
    QCOMPARE(grid->model()->rowCount(), rows.size());
    const auto nothingChosen = [&](const char *when) {
        QVERIFY2(grid->currentRow() == -1, when);
        QVERIFY2(this->view()->selectionModel()->selectedIndexes().isEmpty(), when);
        QVERIFY2(GridRecordset.bof() || GridRecordset.eof(), when);
        QVERIFY2(enabledRowCommands().isEmpty(),
            qPrintable(QString::fromLatin1(when) + QStringLiteral(": ") + enabledRowCommands().join(QLatin1Char(' '))));
    };
    nothingChosen("after a click on the list's node");

    // The user clicks the second row, then right-clicks the same row and chooses the delete from its menu.
    const QPoint at = rowPoint(1);
    QTest::mouseClick(this->view()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(grid->value(nameField).toString(), rows.at(1));
    QVERIFY(enabledRowCommands().contains(deleteTool));
    m_pick = deleteTool;
    QStringList asked = answering(QMessageBox::Yes, [&] { rightClick(this->view()->viewport(), at); });
    QCOMPARE(m_popups.size(), 1);
    QVERIFY2(m_pick.isEmpty(), "the menu offered no delete");
    QCOMPARE(asked, QStringList { question(rows.at(1)) });
    QStringList left = rows;
    left.removeAt(1);
    QCOMPARE(names(table, nameField), left);
    // The pointer still lies where the deleted row was, now on the row that moved up: it is not chosen.
    QCOMPARE(tree->selectedNode()->key(), listKey);
    QCOMPARE(this->view()->indexAt(at).row(), 1);
    nothingChosen("after the first delete");
    focusBackToGrid();
    nothingChosen("with the focus back in the grid");

    // Right away a right-click on another row: the press chooses that row, and its delete removes it.
    const QPoint first = rowPoint(0);
    m_pick = deleteTool;
    asked = answering(QMessageBox::Yes, [&] { rightClick(this->view()->viewport(), first); });
    QVERIFY2(m_pick.isEmpty(), "the second menu offered no delete");
    QCOMPARE(asked, QStringList { question(rows.at(0)) });
    left.removeAt(0);
    QCOMPARE(names(table, nameField), left);
    nothingChosen("after the second delete");

    // Run anyway (as a key the bar no longer offers would), the delete finds no row to act on.
    m_form->abMain_ToolClick(m_form->abMain->tool(deleteTool));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(names(table, nameField), left);
}

void RowChoiceTest::dnsFolder_clickOffersZoneCommandsKeyTakesThemBack()
{
    const int customer = insert(QStringLiteral("Kunden"), { { "Kunde", "Adler GmbH" } });
    const int server = insert(QStringLiteral("Server"), { { "KundenID", customer }, { "Name", "srv1" } });
    const int dns = insert(QStringLiteral("DNS"), { { "ServerID", server } });
    const QString serverKey = QStringLiteral("Server:ID=%1").arg(server);
    const QString folderKey = QStringLiteral("DNS_Zonen:DNSID=%1").arg(dns);
    addNode(serverKey, QStringLiteral("root"), QStringLiteral("srv1"));
    addNode(folderKey, serverKey, QStringLiteral("DNS"));
    for (const char *zone : { "corp.local", "lab.local", "test.local" }) {
        const int id = insert(QStringLiteral("DNS_Zonen"), { { "DNSID", dns }, { "Name", zone } });
        addNode(QStringLiteral("DNS_Zoneninfo:ZonenID=%1").arg(id), folderKey, QString::fromLatin1(zone));
    }
    TreeView *tree = m_form->tvMain;
    tree->expandAll();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->findNode(folderKey)).center());
    QCOMPARE(tree->selectedNode()->key(), folderKey);
    BarTool *edit = m_form->abMain->tool(QStringLiteral("btEditZone"));
    BarTool *remove = m_form->abMain->tool(QStringLiteral("btDeleteZone"));
    QVERIFY(!edit->enabled() && !remove->enabled());

    // A click on a zone offers its edit and delete; a change of the current row by a key takes them back.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowPoint(0));
    QVERIFY(edit->enabled() && remove->enabled());
    QTest::keyClick(view(), Qt::Key_Down);
    QCOMPARE(m_form->gridView->currentRow(), 1);
    QVERIFY(!edit->enabled() && !remove->enabled());

    // A right-click on a zone counts as a click: its menu offers the delete, which removes that zone.
    m_pick = QStringLiteral("btDeleteZone");
    const QStringList asked = answering(QMessageBox::Yes, [&] { rightClick(view()->viewport(), rowPoint(2)); });
    QVERIFY2(m_pick.isEmpty(), "the menu offered no delete");
    QCOMPARE(
        asked, QStringList { QStringLiteral("Zone 'test.local' mit sämtlichen Daten aus der Datenbank löschen?") });
    QCOMPARE(names(QStringLiteral("DNS_Zonen"), QStringLiteral("Name")), QStringList({ "corp.local", "lab.local" }));
}

void RowChoiceTest::treeRightClick_otherNode_commandActsOnThatNode_data()
{
    QTest::addColumn<QString>("clicked"); // the node right-clicked; another is selected
    QTest::addColumn<QString>("pick"); // the command chosen from its menu
    QTest::addColumn<QStringList>("offRow"); // row commands its menu must not offer

    QTest::newRow("customer") << "Zeller KG"
                              << "btDeleteCustomer" << QStringList {};
    QTest::newRow("server") << "srv3"
                            << "btDeleteServer" << QStringList {};
    QTest::newRow("folder") << "ws1 Umgebungsvariablen"
                            << "btNewEnviron" << QStringList { "btEditEnviron", "btDeleteEnviron" };
}

void RowChoiceTest::treeRightClick_otherNode_commandActsOnThatNode()
{
    QFETCH(QString, clicked);
    QFETCH(QString, pick);
    QFETCH(QStringList, offRow);

    // Adler with srv1 (whose variable TEMP is chosen in one test) and srv3; Zeller with ws1.
    const int adler = insert(QStringLiteral("Kunden"), { { "Kunde", "Adler GmbH" } });
    const int zeller = insert(QStringLiteral("Kunden"), { { "Kunde", "Zeller KG" } });
    const int srv1 = insert(QStringLiteral("Server"), { { "KundenID", adler }, { "Name", "srv1" } });
    const int srv3 = insert(QStringLiteral("Server"), { { "KundenID", adler }, { "Name", "srv3" } });
    const int ws1 = insert(QStringLiteral("Arbeitstation"), { { "KundenID", zeller }, { "Name", "ws1" } });
    for (const char *name : { "TEMP", "PATH" })
        insert(QStringLiteral("Umgebungsvariablen"), { { "ServerID", srv1 }, { "Variable", name } });
    insert(QStringLiteral("Umgebungsvariablen"), { { "ArbeitstationID", ws1 }, { "Variable", "WS_TEMP" } });
    const QString adlerKey = QStringLiteral("Kunden:ID=%1").arg(adler);
    const QString zellerKey = QStringLiteral("Kunden:ID=%1").arg(zeller);
    addNode(adlerKey, QStringLiteral("root"), QStringLiteral("Adler GmbH"));
    addNode(zellerKey, QStringLiteral("root"), QStringLiteral("Zeller KG"));
    const QString srv1Key = QStringLiteral("Server:ID=%1").arg(srv1);
    const QString srv3Key = QStringLiteral("Server:ID=%1").arg(srv3);
    const QString ws1Key = QStringLiteral("Arbeitstation:ID=%1").arg(ws1);
    addNode(srv1Key, adlerKey, QStringLiteral("srv1"));
    addNode(srv3Key, adlerKey, QStringLiteral("srv3"));
    addNode(ws1Key, zellerKey, QStringLiteral("ws1"));
    const QString srv1Env = QStringLiteral("Umgebungsvariablen:ServerID=%1").arg(srv1);
    const QString ws1Env = QStringLiteral("Umgebungsvariablen:ArbeitstationID=%1").arg(ws1);
    addNode(srv1Env, srv1Key, QStringLiteral("Umgebungsvariablen"));
    addNode(ws1Env, ws1Key, QStringLiteral("Umgebungsvariablen"));
    addNode(QStringLiteral("Bios:ServerID=%1").arg(srv3), srv3Key, QStringLiteral("BIOS")); // parts read already
    TreeView *tree = m_form->tvMain;
    tree->expandAll();

    // What the user chose before: Adler in the customers' list, srv1's node, or srv1's TEMP.
    QString selectedKey = QStringLiteral("root");
    QString clickedKey = zellerKey;
    if (clicked == QLatin1String("srv3")) {
        selectedKey = srv1Key;
        clickedKey = srv3Key;
    } else if (clicked.startsWith(QLatin1String("ws1"))) {
        selectedKey = srv1Env;
        clickedKey = ws1Env;
    }
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->findNode(selectedKey)).center());
    if (selectedKey != srv1Key)
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowPoint(0));
    const QVariant chosen = m_form->gridView->value(QStringLiteral("id"));
    QVERIFY(chosen.isValid());
    QMap<QString, bool> states;
    for (const QString &tool : CommandAvailability::nodeTools())
        states.insert(tool, m_form->abMain->tool(tool)->enabled());

    // The menu closed without a choice changes nothing: selection, chosen row, commands.
    const QPoint at = tree->visualItemRect(tree->findNode(clickedKey)).center();
    rightClick(tree->viewport(), at);
    QCOMPARE(m_popups.size(), 1);
    QVERIFY2(m_popups.first().contains(pick), qPrintable(m_popups.first().join(' ')));
    for (const QString &tool : offRow)
        QVERIFY2(!m_popups.first().contains(tool), qPrintable(tool));
    QCOMPARE(tree->selectedNode()->key(), selectedKey);
    QCOMPARE(m_form->gridView->value(QStringLiteral("id")), chosen);
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        QVERIFY2(m_form->abMain->tool(it.key())->enabled() == it.value(), qPrintable(it.key()));

    // Chosen from the menu, the command acts on the node under the pointer.
    m_pick = pick;
    const QStringList asked = answering(QMessageBox::Yes, [&] { rightClick(tree->viewport(), at); });
    QVERIFY(m_pick.isEmpty());
    if (pick == QLatin1String("btNewEnviron")) {
        QVERIFY(asked.isEmpty());
        QCOMPARE(m_edits.size(), 1);
        QCOMPARE(m_edits.first().ParentKind, QStringLiteral("arbeitstation"));
        QCOMPARE(m_edits.first().ParentId, ws1);
        QCOMPARE(tree->selectedNode()->key(), ws1Env);
        QCOMPARE(count(QStringLiteral("Select count(*) from Umgebungsvariablen")), 3);
    } else if (pick == QLatin1String("btDeleteCustomer")) {
        QCOMPARE(
            asked, QStringList { QStringLiteral("Kunde 'Zeller KG' mit sämtlichen Daten aus der Datenbank löschen?") });
        QCOMPARE(names(QStringLiteral("Kunden"), QStringLiteral("Kunde")), QStringList { "Adler GmbH" });
        QCOMPARE(count(QStringLiteral("Select count(*) from Arbeitstation")), 0);
        QCOMPARE(count(QStringLiteral("Select count(*) from Server")), 2);
    } else {
        QCOMPARE(
            asked, QStringList { QStringLiteral("Server 'srv3' mit sämtlichen Daten aus der Datenbank löschen?") });
        QCOMPARE(names(QStringLiteral("Server"), QStringLiteral("Name")), QStringList { "srv1" });
        QVERIFY(tree->findNode(srv1Key));
        QVERIFY(!tree->findNode(srv3Key));
    }
}

void RowChoiceTest::newCustomer_listedHighlightedAndChosen()
{
    for (const char *name : { "Adler GmbH", "Zeller KG" })
        addNode(QStringLiteral("Kunden:ID=%1").arg(insert(QStringLiteral("Kunden"), { { "Kunde", name } })),
            QStringLiteral("root"), QString::fromUtf8(name));
    TreeView *tree = m_form->tvMain;
    tree->setSelectedNode(tree->findNode(QStringLiteral("root")));
    m_form->tvMain_NodeClick(tree->findNode(QStringLiteral("root")));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowPoint(1));

    // The customer editor has written a new customer and added its node; it asks for the list again.
    const int id = insert(QStringLiteral("Kunden"), { { "Kunde", "Dorn OHG" } });
    addNode(QStringLiteral("Kunden:ID=%1").arg(id), QStringLiteral("root"), QStringLiteral("Dorn OHG"));
    frmMainEditorHost host(*m_form);
    host.NodeClickChoosing(QStringLiteral("root"), QStringLiteral("Kunden"), QString::number(id));

    QCOMPARE(m_form->gridView->model()->rowCount(), 3);
    QCOMPARE(m_form->gridView->currentRow(), 1);
    QCOMPARE(m_form->gridView->value(QStringLiteral("Kunde")).toString(), QStringLiteral("Dorn OHG"));
    QVERIFY(view()->selectionModel()->isSelected(m_form->gridView->model()->index(1, 0)));
    QCOMPARE(GridRecordset.value(QStringLiteral("id")).toInt(), id);
    // Its commands are on at once, as for a row the user chose.
    QVERIFY(m_form->abMain->tool(QStringLiteral("btEditCustomer"))->enabled());
    QVERIFY(m_form->abMain->tool(QStringLiteral("btDeleteCustomer"))->enabled());
    // It stays chosen when the focus comes back to the grid, and the edit opens it.
    focusBackToGrid();
    QCOMPARE(m_form->gridView->currentRow(), 1);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowPoint(1));
    clickTool(QStringLiteral("btEditCustomer"));
    QCOMPARE(m_edits.size(), 1);
    QCOMPARE(m_edits.first().GridId, id);
}

void RowChoiceTest::newZoneOrScope_listedInTheOpenFolder_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("nameField");
    QTest::addColumn<QString>("rowKey"); // the key of a new record's node, before its id
    QTest::newRow("zone") << "DNS"
                          << "DNS_Zonen"
                          << "Name"
                          << "DNS_Zoneninfo:ZonenID=";
    QTest::newRow("scope") << "DHCP"
                           << "DHCP_Bereiche"
                           << "Subnet"
                           << "DHCP_Bereichsoptionen:BereichID=";
}

void RowChoiceTest::newZoneOrScope_listedInTheOpenFolder()
{
    QFETCH(QString, service);
    QFETCH(QString, table);
    QFETCH(QString, nameField);
    QFETCH(QString, rowKey);
    const int customer = insert(QStringLiteral("Kunden"), { { "Kunde", "Adler GmbH" } });
    const int server = insert(QStringLiteral("Server"), { { "KundenID", customer }, { "Name", "srv1" } });
    const int id = insert(service, { { "ServerID", server } });
    const QString folderKey = table + QLatin1Char(':') + service + QStringLiteral("ID=%1").arg(id);
    addNode(folderKey, QStringLiteral("root"), service);
    const int first = insert(table, { { service + QStringLiteral("ID"), id }, { nameField, "eins" } });
    addNode(rowKey + QString::number(first), folderKey, QStringLiteral("eins"));
    TreeView *tree = m_form->tvMain;
    tree->setSelectedNode(tree->findNode(folderKey));
    m_form->tvMain_NodeClick(tree->findNode(folderKey));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowPoint(0));

    // The editor has saved a new one and adds its node below the open folder.
    const int added = insert(table, { { service + QStringLiteral("ID"), id }, { nameField, "zwei" } });
    frmMainEditorHost host(*m_form);
    host.TreeViewAddItem(
        folderKey, rowKey + QString::number(added), QStringLiteral("zwei"), QStringLiteral("folder"), QString());

    QCOMPARE(m_form->gridView->model()->rowCount(), 2);
    QCOMPARE(names(table, nameField), (QStringList { "eins", "zwei" }));
    // The row the user had chosen stays chosen.
    QCOMPARE(m_form->gridView->value(nameField).toString(), QStringLiteral("eins"));
    QCOMPARE(tree->selectedNode()->key(), folderKey);
}

QTEST_MAIN(RowChoiceTest)
#include "RowChoiceTest.moc"
