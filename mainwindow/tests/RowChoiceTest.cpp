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

#include <memory>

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
    void newCustomer_listedHighlightedAndChosen();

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

    std::unique_ptr<TestDatabase> m_db;
    frmMain *m_form = nullptr;
    QList<CommandContext> m_edits;
    QList<QStringList> m_popups;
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
        QVERIFY(!GridRecordset.bof() && !GridRecordset.eof());
        QCOMPARE(GridRecordset.value(QStringLiteral("id")).toInt(), c.GridId);
        m_edits << c;
    };
    Bar::setPopupHandler([this](BarBand *band) {
        QStringList tools;
        for (int i = 0; i < band->count(); ++i)
            tools << band->tool(i)->name();
        m_popups << tools;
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

void RowChoiceTest::runFromBar(const QString &tool, QMessageBox::StandardButton answer, QString *question)
{
    BarTool *barTool = m_form->abMain->tool(tool);
    QVERIFY2(barTool && barTool->enabled(), qPrintable(tool));
    bool answered = false;
    QStringList unexpected;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (answered) {
            unexpected << box->text();
            box->reject();
            return;
        }
        answered = true;
        if (question)
            *question = box->text();
        for (QAbstractButton *button : box->buttons()) {
            if (box->standardButton(button) == answer
                || button->text() == UiPrompts::buttonText(answer == QMessageBox::Yes ? UiPrompts::Result::Yes
                                                                                      : UiPrompts::Result::No)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        box->reject();
    });
    poll.start();
    clickTool(tool);
    poll.stop();
    QVERIFY2(answered, "the delete asked no question");
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1Char('\n'))));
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

    const QStringList three{"Adler GmbH", "Dorn OHG", "Zeller KG"};
    QTest::newRow("customers") << "Kunden" << "Kunde" << "" << "btDeleteCustomer" << "btEditCustomer" << 0 << 1
                               << QStringList{"Adler GmbH", "Zeller KG"};
    QTest::newRow("single-row list") << "Umgebungsvariablen" << "Variable" << "ServerID" << "btDeleteEnviron"
                                     << "btEditEnviron" << 0 << 0 << QStringList{"PATH", "windir"};
    QTest::newRow("list") << "Software" << "Produkt" << "ServerID" << "btDeleteSoftware" << "btEditSoftware" << 0 << 2
                          << QStringList{"Office", "Acrobat"};
    QTest::newRow("cards") << "Benutzer" << "Benutzername" << "ServerID" << "btDeleteUser" << "btEditUser" << 1 << 1
                           << QStringList{"admin", "gast"};
    QTest::newRow("zone") << "DNS_Zonen" << "Name" << "DNSID" << "btDeleteZone" << "btEditZone" << 0 << -1
                          << QStringList{"corp.local", "test.local"};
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
        rows = {"Adler GmbH", "Dorn OHG", "Zeller KG"};
    else if (table == QLatin1String("Umgebungsvariablen"))
        rows = {"TEMP", "PATH", "windir"};
    else if (table == QLatin1String("Software"))
        rows = {"Office", "Acrobat", "Zip"};
    else if (table == QLatin1String("Benutzer"))
        rows = {"admin", "büro", "gast"};
    else
        rows = {"corp.local", "alt.local", "test.local"};

    QList<int> ids;
    QString listKey = QStringLiteral("root");
    if (ownerField.isEmpty()) {
        for (const QString &name : rows) {
            ids << insert(table, {{nameField, name}});
            addNode(QStringLiteral("Kunden:ID=%1").arg(ids.last()), QStringLiteral("root"), name);
        }
        // Dependent rows go with their customer.
        insert(QStringLiteral("Server"), {{"KundenID", ids.first()}, {"Name", "SRV1"}});
    } else {
        // The rows hang below a server (or its DNS service) that exists, as they always do.
        const int customer = insert(QStringLiteral("Kunden"), {{"Kunde", "Adler GmbH"}});
        int owner = insert(QStringLiteral("Server"), {{"KundenID", customer}, {"Name", "SRV1"}});
        if (ownerField == QLatin1String("DNSID"))
            owner = insert(QStringLiteral("DNS"), {{"ServerID", owner}});
        listKey = table + QLatin1Char(':') + ownerField + QLatin1Char('=') + QString::number(owner);
        addNode(listKey, QStringLiteral("root"), table == QLatin1String("DNS_Zonen") ? QStringLiteral("DNS") : table);
        for (const QString &name : rows) {
            ids << insert(table, {{ownerField, owner}, {nameField, name}});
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
        QVERIFY2(enabledRowCommands().isEmpty(), qPrintable(QString::fromLatin1(when) + QStringLiteral(": ")
                                                              + enabledRowCommands().join(QLatin1Char(' '))));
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
    for (const QString &tool : {editTool, deleteTool}) {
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

void RowChoiceTest::newCustomer_listedHighlightedAndChosen()
{
    for (const char *name : {"Adler GmbH", "Zeller KG"})
        addNode(QStringLiteral("Kunden:ID=%1").arg(insert(QStringLiteral("Kunden"), {{"Kunde", name}})),
            QStringLiteral("root"), QString::fromUtf8(name));
    TreeView *tree = m_form->tvMain;
    tree->setSelectedNode(tree->findNode(QStringLiteral("root")));
    m_form->tvMain_NodeClick(tree->findNode(QStringLiteral("root")));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowPoint(1));

    // The customer editor has written a new customer and added its node; it asks for the list again.
    const int id = insert(QStringLiteral("Kunden"), {{"Kunde", "Dorn OHG"}});
    addNode(QStringLiteral("Kunden:ID=%1").arg(id), QStringLiteral("root"), QStringLiteral("Dorn OHG"));
    frmMainEditorHost host(*m_form);
    host.NodeClickChoosing(QStringLiteral("root"), QStringLiteral("Kunden"), QString::number(id));

    QCOMPARE(m_form->gridView->model()->rowCount(), 3);
    QCOMPARE(m_form->gridView->currentRow(), 1);
    QCOMPARE(m_form->gridView->value(QStringLiteral("Kunde")).toString(), QStringLiteral("Dorn OHG"));
    QVERIFY(view()->selectionModel()->isSelected(m_form->gridView->model()->index(1, 0)));
    QCOMPARE(GridRecordset.value(QStringLiteral("id")).toInt(), id);
    // It stays chosen when the focus comes back to the grid, and the edit opens it.
    focusBackToGrid();
    QCOMPARE(m_form->gridView->currentRow(), 1);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowPoint(1));
    clickTool(QStringLiteral("btEditCustomer"));
    QCOMPARE(m_edits.size(), 1);
    QCOMPARE(m_edits.first().GridId, id);
}

QTEST_MAIN(RowChoiceTest)
#include "RowChoiceTest.moc"
