#include "CascadeDelete.h"
#include "Globals.h"

#include <TestDatabase.h>
#include <db/Recordset.h>

#include <QtTest>

using namespace modGeneral;

/**
 * An update script adds a table whose key column is spelled "ID", as SQL Server's Management Studio
 * writes it: the program's own statements, which write "id" and "ID" as they please, keep reaching the
 * columns of their own tables.
 */
class ScriptTableSpellingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { DbConnection = Db::Connection(); }
    void customer_savedEditedListedDeleted_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void customer_savedEditedListedDeleted();
};

namespace {

/** Saves a new row as the record editors do: a new row of the empty record set, its id read back. */
int saveNew(const QString &table, const QList<QPair<QString, QVariant>> &values)
{
    Db::Recordset rs;
    rs.open(QStringLiteral("Select * from ") + table + QStringLiteral(" where id=-1"), DbConnection);
    rs.addNew();
    for (const auto &value : values)
        rs.setValue(value.first, value.second);
    rs.updateBatch();
    return rs.value(QStringLiteral("ID")).toInt();
}

int count(const QString &query)
{
    Db::Recordset rs;
    rs.open(query, DbConnection);
    return rs.recordCount();
}

} // namespace

void ScriptTableSpellingTest::customer_savedEditedListedDeleted()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    DbConnection = db.connection();
    DbConnection.execute(QStringLiteral("CREATE TABLE [dbo].[Lieferant]([ID] [int] IDENTITY(1,1) NOT NULL, "
                                        "[Name] [nvarchar](50) NULL)"));
    DbConnection.execute(QStringLiteral("insert into Lieferant (Name) values ('Grosshandel')"));

    // saved: a new customer with a server, and the server's BIOS row as its editor adds it
    const int customer = saveNew(QStringLiteral("Kunden"), { { QStringLiteral("Kunde"), QStringLiteral("Neu") } });
    QVERIFY(customer > 0);
    const int server = saveNew(QStringLiteral("Server"),
        { { QStringLiteral("KundenID"), customer }, { QStringLiteral("Name"), QStringLiteral("SRV1") } });
    QVERIFY(server > 0);
    DbConnection.execute(QStringLiteral("insert into BIOS (ServerID) values (%1)").arg(server));

    // edited
    Db::Recordset edit;
    edit.open(QStringLiteral("Select * from Kunden where id=%1").arg(customer), DbConnection);
    QCOMPARE(edit.recordCount(), 1);
    edit.setValue(QStringLiteral("Kunde"), QStringLiteral("Geändert"));
    edit.updateBatch();

    // listed: the customers' grid, the tree's machines and a machine's node
    Db::Recordset grid;
    grid.open(QStringLiteral("Select * from Kunden ORDER BY Kunde"), DbConnection);
    QCOMPARE(grid.recordCount(), 1);
    QCOMPARE(grid.value(QStringLiteral("id")).toInt(), customer);
    QCOMPARE(grid.value(QStringLiteral("Kunde")).toString(), QStringLiteral("Geändert"));
    QCOMPARE(count(QStringLiteral("Select id, Name, Domäne from Server where KundenID = %1").arg(customer)), 1);
    QCOMPARE(count(QStringLiteral("Select id, Name, Domäne from Server where ID = %1").arg(server)), 1);

    // deleted with everything it owns; the script's table keeps its row
    DeleteCustomer(customer);
    QCOMPARE(count(QStringLiteral("Select * from Kunden")), 0);
    QCOMPARE(count(QStringLiteral("Select * from Bios where ServerID = %1").arg(server)), 0);
    QCOMPARE(count(QStringLiteral("Select * from Lieferant where id = 1")), 1);
}

QTEST_GUILESS_MAIN(ScriptTableSpellingTest)
#include "ScriptTableSpellingTest.moc"
