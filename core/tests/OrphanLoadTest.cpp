#include "CascadeDelete.h"
#include "Globals.h"

#include <CustomerTree.h>
#include <TestDatabase.h>
#include <db/Recordset.h>
#include <db/SchemaRelations.h>

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace modGeneral;
using Db::SchemaRelations;
using namespace CustomerTree;

namespace {

/** Rows of every parent/child pair of the schema whose parent is gone, as "child.key: count". */
QStringList orphanList(const Db::Connection &c)
{
    QStringList found;
    for (const auto &[r, n] : orphans(c))
        found << QStringLiteral("%1.%2: %3").arg(r.child, r.key).arg(n);
    return found;
}

int rowsIn(const Db::Connection &c, const QString &table)
{
    Db::Recordset rs;
    rs.open(QStringLiteral("Select count(*) from [") + table + QLatin1Char(']'), c);
    return rs.value(0).toInt();
}

/** The deletions of one customer, each in a transaction of its own: parts first, then machines, then the
 *  customer, so children are added below every kind of parent while it goes. */
void deleteCustomer(const QList<Parent> &owners)
{
    const auto idsOf = [&](const char *table) {
        QList<int> ids;
        for (const Parent &p : owners) {
            if (p.table == QLatin1String(table))
                ids << p.id;
        }
        return ids;
    };
    for (const int id : idsOf("DHCP_Bereiche"))
        DeleteDhcpScope(QStringLiteral("id"), id);
    for (const int id : idsOf("DNS_Zonen"))
        DeleteDnsZone(QStringLiteral("id"), id);
    for (const int id : idsOf("Laufwerke"))
        DeleteDrive(QStringLiteral("id"), id);
    for (const int id : idsOf("Netzwerk-Laufwerke"))
        DeleteNetworkDrive(QStringLiteral("id"), id);
    for (const int id : idsOf("Drucker"))
        DeletePrinter(QStringLiteral("id"), id);
    for (const int id : idsOf("Server")) {
        DeleteServices(QStringLiteral("ServerID"), id);
        DeleteUsers(QStringLiteral("ServerID"), id);
        DeleteNIC(QStringLiteral("ServerID"), id);
        DeleteDNS(QStringLiteral("ServerID"), id);
        DeleteServer(QStringLiteral("id"), id);
    }
    for (const int id : idsOf("Router"))
        DeleteDHCP(QStringLiteral("RouterID"), id);
    const int customer = owners.first().id;
    while (DeleteWorkstation(QStringLiteral("KundenID"), customer) != 0) { }
    DeleteCustomer(customer);
}

} // namespace

/** No child row outlives its parent while users add rows below parents that others delete. */
class OrphanLoadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addsBelowParentsBeingDeleted_leaveNoOrphan_data();
    void addsBelowParentsBeingDeleted_leaveNoOrphan();
    void cleanup() { DbConnection = Db::Connection(); }
};

void OrphanLoadTest::addsBelowParentsBeingDeleted_leaveNoOrphan_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("users");
    QTest::addColumn<QString>("isolation"); // PostgreSQL: the level the login's transactions begin at
    for (const QString &engine : TestDatabase::engines())
        QTest::newRow(qPrintable(engine)) << engine << (engine == QLatin1String("sqlite") ? 4 : 8) << QString();
    if (TestDatabase::engines().contains(QStringLiteral("postgres"))) {
        QTest::newRow("postgres, repeatable read login") << QStringLiteral("postgres") << 8
                                                         << QStringLiteral("repeatable read");
        QTest::newRow("postgres, serializable login") << QStringLiteral("postgres") << 8
                                                      << QStringLiteral("serializable");
    }
}

void OrphanLoadTest::addsBelowParentsBeingDeleted_leaveNoOrphan()
{
    QFETCH(QString, engine);
    QFETCH(int, users);
    QFETCH(QString, isolation);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    if (!isolation.isEmpty())
        db.connection().execute(QStringLiteral("ALTER DATABASE \"%1\" SET default_transaction_isolation = '%2'")
                                    .arg(db.databaseName(), isolation));
    const auto open = [&db] {
        Db::Connection c;
        c.open(db.server(), db.databaseName(), db.user(), db.password(), 30);
        return c;
    };

    QCOMPARE(SchemaRelations::all().size(), 63);
    const int customers = 6;
    QList<QList<Parent>> trees;
    for (int i = 0; i < customers; ++i)
        trees << addCustomerTree(db.connection());
    QVERIFY(orphanList(db.connection()).isEmpty());

    // The customer being deleted now; users add below it, below the one deleted before (after its
    // deletion) and below the next one (before its deletion begins).
    QAtomicInt current(0);
    QAtomicInt done(0);
    LoadTally tally;
    const auto pick = [&](QRandomGenerator &random) {
        const int target = qBound(0, current.loadAcquire() + int(random.bounded(3)) - 1, customers - 1);
        const QList<Parent> &owners = trees.at(target);
        return owners.at(int(random.bounded(owners.size())));
    };

    std::vector<std::unique_ptr<QThread>> threads;
    for (int u = 0; u < users; ++u) {
        threads.emplace_back(QThread::create([&, u] {
            Db::Connection c = open();
            // The program keeps its own sessions at READ COMMITTED; a colleague's tool adds at the login's level.
            if (!isolation.isEmpty())
                QSqlQuery(c.sqlDatabase())
                    .exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL ") + isolation);
            addRowsUntilDone(c, quint32(1000 + u), pick, done, 20000, tally);
            c.close();
        }));
    }
    QString failed;
    std::unique_ptr<QThread> deleter(QThread::create([&] {
        DbConnection = open();
        try {
            for (int i = 0; i < customers; ++i) {
                current.storeRelease(i);
                deleteCustomer(trees.at(i));
            }
        } catch (const std::exception &error) {
            failed = QString::fromUtf8(error.what());
        }
        done.storeRelease(1);
        DbConnection.close();
    }));
    for (const auto &t : threads)
        t->start();
    deleter->start();
    QVERIFY(deleter->wait(300000));
    for (const auto &t : threads)
        QVERIFY(t->wait(120000));
    DbConnection = Db::Connection();

    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // An add that gave way to the deletion is told so, in German.
    QStringList unexpected = tally.unexpected;
    if (!isolation.isEmpty())
        unexpected.removeIf([](const QString &m) {
            return m.startsWith(QStringLiteral("Die Änderung wurde nicht gespeichert, weil ein anderer Benutzer "
                                               "gleichzeitig dieselben Datensätze ändert."));
        });
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1Char('\n'))));
    QVERIFY2(orphanList(db.connection()).isEmpty(), qPrintable(orphanList(db.connection()).join(QStringLiteral(", "))));
    // Every customer went with all it owned, also what was added while it went.
    QSet<QString> tables;
    for (const SchemaRelations::Relation &r : SchemaRelations::all())
        tables << r.parent << r.child;
    for (const QString &table : std::as_const(tables))
        QVERIFY2(rowsIn(db.connection(), table) == 0, qPrintable(table));
    // Users were refused below deleted parents, and their other rows were added.
    QVERIFY(tally.refused.loadAcquire() > 0);
    QVERIFY(tally.added.loadAcquire() > 0);
}

QTEST_GUILESS_MAIN(OrphanLoadTest)
#include "OrphanLoadTest.moc"
