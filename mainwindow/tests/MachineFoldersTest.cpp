/*
 * Checks that a machine added through the editor host ends up with the same child nodes as one
 * read by the tree loader. Each data row fills a fresh database with one customer and one machine,
 * loads the tree and records the machine's children as text. It then removes that node, adds it
 * again through the host and compares the two lists. The window works through the global
 * connection and command, so these are set before it is created.
 */
#include "MachineFolders.h"
#include "frmMain.h"
#include "frmMainEditorHost.h"

#include <Globals.h>
#include <ProgramInfo.h>
#include <SettingsStore.h>
#include <TestDatabase.h>
#include <TreeView.h>

#include <QtTest>

using namespace modGeneral;

namespace {

// Flattens the direct children, in order, to "key|text|image"; deeper levels are not compared.
QStringList childLines(const TreeNode *node)
{
    QStringList lines;
    for (int i = 0; i < node->children(); ++i) {
        const TreeNode *child = node->childNode(i);
        lines << child->key() + QLatin1Char('|') + child->text() + QLatin1Char('|') + child->image();
    }
    return lines;
}

} // namespace

/** A new machine gets the folder nodes the tree loader gives it after a reload. */
class MachineFoldersTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        if (GridRecordset.isOpen())
            GridRecordset.close();
        DbCommand = Db::Command();
        DbConnection = Db::Connection();
    }

    void newMachine_sameFoldersAsReload_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("full");
        for (const char *table : { "Server", "Arbeitstation", "Router" }) {
            QTest::addRow("%s quick", table) << table << false;
            QTest::addRow("%s full", table) << table << true;
        }
    }
    void newMachine_sameFoldersAsReload()
    {
        QFETCH(QString, table);
        QFETCH(bool, full);
        // The flag is inverted: full = true stores "0", quick stores "1".
        SettingsStore::save(QString::fromUtf8(ProgramInfo::title), QStringLiteral("Main"), QStringLiteral("QuickLoad"),
                            full ? QStringLiteral("0") : QStringLiteral("1"));
        TestDatabase db(QStringLiteral("sqlite"));
        QVERIFY(db.isReady());
        Db::Connection c = db.connection();
        c.execute(QStringLiteral("insert into Kunden (id, Kunde) values (1, 'K')"));
        c.execute(QStringLiteral("insert into [") + table + QStringLiteral("] (id, KundenID, Name) values (7, 1, 'M')"));
        DbConnection = c;
        DbCommand = Db::Command(DbConnection, QStringLiteral("Select * from Kunden ORDER BY Kunde"));
        frmMain window;
        window.LoadTreeView();
        const QString key = table + QStringLiteral(":ID=7");
        // Nodes may still be arriving after the load call returns, so wait up to ten seconds.
        QVERIFY(QTest::qWaitFor([&] { return window.FindNode(QStringLiteral("Eigenschaften:KundenID=1")); }, 10000));
        TreeNode *machine = window.tvMain->node(key);
        // A machine still without children gets them through a node click.
        if (machine->children() == 0)
            window.tvMain_NodeClick(machine);
        const QStringList loaded = childLines(window.tvMain->node(key));
        // Two empty lists would compare equal and prove nothing.
        QVERIFY(!loaded.isEmpty());

        // The recorded strings outlive the node, whose key is now reused.
        window.tvMain->removeNode(key);
        frmMainEditorHost host(window);
        host.TreeViewAddItem(QStringLiteral("Kunden:ID=1"), key, QStringLiteral("M"), QStringLiteral("server"), QString());
        host.AddMachineFolders(key);
        QCOMPARE(childLines(window.tvMain->node(key)), loaded);
        SettingsStore::remove(QString::fromUtf8(ProgramInfo::title), QStringLiteral("Main"), QStringLiteral("QuickLoad"));
    }
};

QTEST_MAIN(MachineFoldersTest)
#include "MachineFoldersTest.moc"
