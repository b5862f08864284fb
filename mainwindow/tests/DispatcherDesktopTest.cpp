/*
 * Checks that a delete in the main window removes a record just when it still belongs to the place
 * where the user picked it. The single test function works through a table of cases: it inserts a
 * fixed set of records, opens a real window on them, clicks its way down the tree and right-clicks
 * the last node or a grid row. Handlers on a desktop watch then press the menu entry and answer
 * the message boxes, while a second connection changes the data before the command or while the
 * question stands. The database globals are set in init() and released in cleanup().
 */
#include "frmMain.h"

#include <Bar.h>
#include <DesktopSession.h>
#include <Globals.h>
#include <GridModel.h>
#include <GridView.h>
#include <TestDatabase.h>
#include <TreeView.h>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace modGeneral;

namespace {

const QString notInList = QStringLiteral(
    "Der Datensatz gehört nicht mehr zu dieser Liste. Er wurde vermutlich von einem anderen Benutzer geändert.");

// Returns the first column of the first row, read over the global connection. toInt() turns NULL
// or a text that is no number into 0, so a check that expects 1 fails on it.
int scalar(const QString &sql)
{
    Db::Recordset rs;
    rs.open(sql, DbConnection);
    return rs.value(0).toInt();
}

} // namespace

/**
 * Deletes from the main window as a user makes them, on a desktop with a window manager: a click on the
 * node, a right-click for its menu, the question answered with the mouse, while a colleague changes the
 * same data on a connection of his own.
 */
class DispatcherDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void delete_onlyWhereTheUserChoseTheRecord_data();
    void delete_onlyWhereTheUserChoseTheRecord();

private:
    int insert(const QString &sql);
    QString expand(QString text) const;
    /** Clicks a node as a user does, and waits until the window shows its rows. */
    void clickNode(const QString &key);

    // Owns the database behind the global DbConnection, so it has to outlive the window and the
    // open grid recordset.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_reports;
    frmMain *m_form = nullptr;
    // Ids of the inserted records under short names such as "srv1"; the case table is built before
    // the ids exist and refers to them as {srv1}.
    QHash<QString, int> m_ids;
};

// Global data: the test function runs with its whole case table once for each engine row, and
// init() fetches the engine of the current run.
void DispatcherDesktopTest::initTestCase_data()
{
    TestDatabase::addEngineColumn();
    TestDatabase::addEngineRows();
}

void DispatcherDesktopTest::init()
{
    DESKTOP_SESSION_OR_SKIP();
    QFETCH_GLOBAL(QString, engine);
    m_db = std::make_unique<TestDatabase>(engine);
    QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
    DbConnection = m_db->connection();
    DbCommand = Db::Command(DbConnection, QStringLiteral("Select * from Kunden ORDER BY Kunde"));
    m_reports = std::make_unique<QTemporaryDir>();
    ReportPath = m_reports->path() + QStringLiteral("/Rpt/");
}

// Takes things down in order of use: first the window, then the global recordset, command and
// connection, and the database object after them, so that nothing still holds a connection to it
// when it goes.
void DispatcherDesktopTest::cleanup()
{
    // The window is created in the test body after the records are inserted, so it is still null
    // when a test ends before that point.
    if (m_form) {
        // The bar goes first: its bands still need the window while they are taken down.
        delete m_form->abMain;
        m_form->abMain = nullptr;
        delete m_form;
        m_form = nullptr;
    }
    GridRecordset.close();
    DbCommand = Db::Command();
    DbConnection = Db::Connection();
    m_reports.reset();
    m_db.reset();
    m_ids.clear();
}

// Takes the table name from the third word of the statement: "insert into Server (KundenID, Name)
// ..." gives "Server". The highest id is then the new row's, provided ids ascend and nobody else
// inserts meanwhile. The name must therefore stand alone between spaces.
int DispatcherDesktopTest::insert(const QString &sql)
{
    DbConnection.execute(sql);
    return scalar(QStringLiteral("select max(id) from ") + sql.section(QLatin1Char(' '), 2, 2));
}

// Replaces {name} by the stored id: with neumann = 1, "Kunden:ID={neumann}" becomes "Kunden:ID=1".
// A name not yet in m_ids stays as it is, so a record has to be inserted before a text that refers
// to it is expanded.
QString DispatcherDesktopTest::expand(QString text) const
{
    for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), QString::number(it.value()));
    return text;
}

void DispatcherDesktopTest::clickNode(const QString &key)
{
    TreeView *tree = m_form->tvMain;
    // The node may turn up after a delay, so the lookup is repeated for up to ten seconds before
    // the pointer is taken.
    QTRY_VERIFY_WITH_TIMEOUT(tree->findNode(key), 10000);
    TreeNode *node = tree->findNode(key);
    tree->scrollToItem(node);
    // On the node's picture, which a narrow tree shows too; the row is laid out once its parent has opened.
    const auto spot = [tree, node] {
        // A lambda and not a fixed point, because the row's rectangle can still move while the
        // tree opens and scrolls; each attempt below measures it anew.
        const QRect row = tree->visualItemRect(node);
        return QPoint(row.left() + 10, row.center().y());
    };
    QTRY_VERIFY_WITH_TIMEOUT(tree->viewport()->rect().contains(spot()), 5000);
    DesktopSession::click(tree->viewport(), spot());
    QTRY_VERIFY_WITH_TIMEOUT(tree->selectedNode() == node, 5000);
}

// The texts in the table hold {name} placeholders, as the rows are built before a record exists.
// Apart from the last case, the colleague moves the record to another parent, and the count proves
// that it survived there.
void DispatcherDesktopTest::delete_onlyWhereTheUserChoseTheRecord_data()
{
    QTest::addColumn<QStringList>("path"); // the nodes the user clicks, the last one right-clicked unless a row is
    QTest::addColumn<QString>("row"); // the grid row the user chooses and right-clicks
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("change"); // the colleague's statement
    QTest::addColumn<bool>("whileAsked"); // made while the question is open, else before the command
    QTest::addColumn<QStringList>("told"); // the messages the user sees; "?" for the question
    QTest::addColumn<QString>("check"); // a count that must be 1 afterwards
    QTest::addColumn<QString>("shown"); // the node selected afterwards
    QTest::addColumn<QString>("stale"); // a node that must have left the tree

    const QStringList server { "Kunden:ID={neumann}", "Server:ID={srv2}" };
    QTest::newRow("server moved to another customer")
        << server << ""
        << "btDeleteServer"
        << "update Server set KundenID = {zeller} where id = {srv2}" << false << QStringList { notInList }
        << "select count(*) from Server where id = {srv2} and KundenID = {zeller}"
        << "Kunden:ID={neumann}"
        << "Server:ID={srv2}";
    QTest::newRow("server moved while asked")
        << server << ""
        << "btDeleteServer"
        << "update Server set KundenID = {zeller} where id = {srv2}" << true << QStringList { "?", notInList }
        << "select count(*) from Server where id = {srv2} and KundenID = {zeller}"
        << "Kunden:ID={neumann}"
        << "Server:ID={srv2}";
    const QStringList drive { "Kunden:ID={neumann}", "Server:ID={srv1}", "Laufwerke:ID={drive}" };
    QTest::newRow("drive moved to another server")
        << drive << ""
        << "btDeleteHD"
        << "update Laufwerke set ServerID = {srv3} where id = {drive}" << false << QStringList { notInList }
        << "select count(*) from Laufwerke where ServerID = {srv3}"
        << "Server:ID={srv1}"
        << "Laufwerke:ID={drive}";
    const QStringList zone { "Kunden:ID={neumann}", "Server:ID={srv1}", "DNS_Zonen:DNSID={dns1}",
        "DNS_Zoneninfo:ZonenID={intern}" };
    // The inner count guards the zone's records: the outer count is 1 only if the zone hangs below
    // the other service and its three entries, www, mail and ftp, are still there. A delete that
    // had begun with the entries would give 0.
    QTest::newRow("zone moved to another DNS service")
        << zone << ""
        << "btDeleteZone"
        << "update DNS_Zonen set DNSID = {dns3} where id = {intern}" << false << QStringList { notInList }
        << "select count(*) from DNS_Zonen where DNSID = {dns3} and (select count(*) from DNS_Zoneninfo "
           "where ZonenID = {intern}) = 3"
        << "DNS_Zonen:DNSID={dns1}"
        << "DNS_Zoneninfo:ZonenID={intern}";
    // The last node is a list; the record is a row in it with no node of its own, hence the empty
    // stale key in the case below.
    const QStringList variables { "Kunden:ID={neumann}", "Server:ID={srv1}", "Umgebungsvariablen:ServerID={srv1}" };
    QTest::newRow("variable moved while asked")
        << variables << "COMSPEC"
        << "btDeleteEnviron"
        << "update Umgebungsvariablen set ServerID = {srv3} where Variable = 'COMSPEC'" << true
        << QStringList { "?", notInList } << "select count(*) from Umgebungsvariablen where ServerID = {srv3}"
        << "Umgebungsvariablen:ServerID={srv1}"
        << "";
    // Nothing changed: the zone chosen in the DNS service's list goes, and the tree stays on that list.
    QTest::newRow("zone from the DNS service's list")
        << QStringList { "Kunden:ID={neumann}", "Server:ID={srv1}", "DNS_Zonen:DNSID={dns1}" } << "extern.de"
        << "btDeleteZone"
        << "" << false << QStringList { "?" }
        << "select count(*) from DNS_Zonen where Name <> 'extern.de' and DNSID = {dns1}"
        << "DNS_Zonen:DNSID={dns1}"
        << "DNS_Zoneninfo:ZonenID={extern}";
}

void DispatcherDesktopTest::delete_onlyWhereTheUserChoseTheRecord()
{
    QFETCH(QStringList, path);
    QFETCH(QString, row);
    QFETCH(QString, tool);
    QFETCH(QString, change);
    QFETCH(bool, whileAsked);
    QFETCH(QStringList, told);
    QFETCH(QString, check);
    QFETCH(QString, shown);
    QFETCH(QString, stale);

    // Parents come before children, since each later statement expands the ids stored by the
    // earlier ones. The window is opened after the last insert, because this test adds no nodes
    // itself and relies on the tree read from the database.
    m_ids[QStringLiteral("neumann")] = insert(QStringLiteral("insert into Kunden (Kunde) values ('Neumann KG')"));
    m_ids[QStringLiteral("zeller")] = insert(QStringLiteral("insert into Kunden (Kunde) values ('Zeller KG')"));
    for (const char *name : { "srv1", "srv2" })
        m_ids[QString::fromLatin1(name)]
            = insert(expand(QStringLiteral("insert into Server (KundenID, Name) values ({neumann}, '%1')")
                                .arg(QString::fromLatin1(name))));
    m_ids[QStringLiteral("srv3")]
        = insert(expand(QStringLiteral("insert into Server (KundenID, Name) values ({zeller}, 'srv3')")));
    m_ids[QStringLiteral("drive")]
        = insert(expand(QStringLiteral("insert into Laufwerke (ServerID, Bezeichnung, Typ, Zuordnung) values ({srv1}, "
                                       "'System', 'Festplatte', 'C:')")));
    m_ids[QStringLiteral("dns1")] = insert(expand(QStringLiteral("insert into DNS (ServerID) values ({srv1})")));
    m_ids[QStringLiteral("dns3")] = insert(expand(QStringLiteral("insert into DNS (ServerID) values ({srv3})")));
    m_ids[QStringLiteral("intern")]
        = insert(expand(QStringLiteral("insert into DNS_Zonen (DNSID, Name) values ({dns1}, 'intern.de')")));
    m_ids[QStringLiteral("extern")]
        = insert(expand(QStringLiteral("insert into DNS_Zonen (DNSID, Name) values ({dns1}, 'extern.de')")));
    for (const char *record : { "www", "mail", "ftp" })
        insert(expand(
            QStringLiteral("insert into DNS_Zoneninfo (ZonenID, Name, Typ, Daten) values ({intern}, '%1', 'Host', "
                           "'10.0.0.1')")
                .arg(QString::fromLatin1(record))));
    // Two variables, so that moving COMSPEC leaves the server's list with a row, and the count for
    // srv3 is exactly 1.
    for (const char *variable : { "COMSPEC", "TEMP" })
        insert(expand(QStringLiteral("insert into Umgebungsvariablen (ServerID, Variable) values ({srv1}, '%1')")
                          .arg(QString::fromLatin1(variable))));

    m_form = new frmMain;
    m_form->resize(1100, 800);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form, 10000));
    m_form->Form_Load();
    for (const QString &key : std::as_const(path))
        clickNode(expand(key));
    if (!row.isEmpty()) {
        // The text is looked up in the grid's own model, but the index is taken from the model the
        // table view holds, since visualRect() needs an index of the view's model. Both loops also
        // test the index, so the first match ends the search.
        const GridModel *model = m_form->gridView->model();
        QModelIndex cell;
        for (int r = 0; r < model->rowCount() && !cell.isValid(); ++r) {
            for (int c = 0; c < model->columnCount() && !cell.isValid(); ++c) {
                if (model->index(r, c).data().toString() == row)
                    cell = m_form->gridView->tableView()->model()->index(r, c);
            }
        }
        QVERIFY2(cell.isValid(), qPrintable(row));
        QTableView *table = m_form->gridView->tableView();
        DesktopSession::click(table->viewport(), table->visualRect(cell).center());
        // The right-click further down aims at the table's current index, so the choice has to
        // have arrived before the test goes on.
        QTRY_COMPARE_WITH_TIMEOUT(m_form->gridView->currentRow(), cell.row(), 5000);
    }

    // A colleague changes the record on a connection of his own while the user's window shows it as it was read.
    const auto colleague = [this, change] {
        Db::Connection other;
        other.open(m_db->server(), m_db->databaseName(), m_db->user(), m_db->password());
        other.execute(expand(change));
        other.close();
    };
    if (!change.isEmpty() && !whileAsked)
        colleague();

    // The handlers below capture these by reference and fill them while the menu and the boxes are
    // open. They are registered before the right-click that sets everything off.
    QStringList met;
    bool menuHadTool = false;
    DesktopSession::Watch watch;
    watch.onPopup([&](QWidget *popup) {
        auto *menu = qobject_cast<QMenu *>(popup);
        QAction *entry = nullptr;
        // A popup that is no QMenu yields an empty list, so entry stays null, menuHadTool becomes
        // false and the null menu is not touched. A missing or disabled entry closes the popup
        // with Escape, and the test fails later at menuHadTool.
        for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
            if (action->objectName() == tool)
                entry = action;
        }
        menuHadTool = entry && entry->isEnabled();
        if (menuHadTool)
            DesktopSession::click(menu, menu->actionGeometry(entry).center());
        else
            DesktopSession::keys({ QStringLiteral("Escape") });
    });
    watch.onDialog([&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box) {
            DesktopSession::keys({ QStringLiteral("Escape") });
            return;
        }
        QPushButton *yes = nullptr;
        // A box with a "Ja" button counts as the question and is noted as "?"; any other box is
        // noted with its full text. A move during the question thus gives { "?", notInList }.
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QLatin1String("Ja"))
                yes = qobject_cast<QPushButton *>(button);
        }
        met << (yes ? QStringLiteral("?") : box->text());
        if (!yes) {
            DesktopSession::keys({ QStringLiteral("Return") });
            return;
        }
        // The change is finished on the other connection before "Ja" is pressed, so the program
        // gets its answer when the record has already moved.
        if (!change.isEmpty() && whileAsked)
            colleague();
        DesktopSession::click(yes);
    });

    // The menu of the chosen node or row, as a right-click opens it.
    if (row.isEmpty()) {
        TreeView *tree = m_form->tvMain;
        const QRect selected = tree->visualItemRect(tree->selectedNode());
        DesktopSession::click(tree->viewport(), QPoint(selected.left() + 10, selected.center().y()), 3);
    } else {
        QTableView *table = m_form->gridView->tableView();
        const QModelIndex cell = table->currentIndex();
        DesktopSession::click(table->viewport(), table->visualRect(cell).center(), 3);
    }
    // A message is noted when its box opens, not when it closes, so the number of messages alone
    // is not enough: the last box must have gone too. More messages than expected also end the
    // wait and then fail the comparison.
    QTRY_VERIFY_WITH_TIMEOUT(met.size() >= told.size() && !QApplication::activeModalWidget(), 10000);
    QTest::qWait(200); // nothing more is asked or told
    QVERIFY(menuHadTool);
    QCOMPARE(met, told);
    QCOMPARE(scalar(expand(check)), 1);
    QVERIFY(m_form->tvMain->selectedNode());
    QCOMPARE(m_form->tvMain->selectedNode()->key(), expand(shown));
    if (!stale.isEmpty())
        QVERIFY(!m_form->tvMain->findNode(expand(stale)));
}

// Written out in place of the usual test macro because the desktop session must be running before
// QApplication connects to it. The inner block destroys the application before the session is
// stopped.
int main(int argc, char *argv[])
{
    DesktopSession::start();
    int result = 0;
    {
        QApplication app(argc, argv);
        DispatcherDesktopTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    DesktopSession::stop();
    return result;
}

#include "DispatcherDesktopTest.moc"
