// Team load on one database: users add rows below parents while a colleague deletes customers with the
// cascade delete, for a given time; then every parent/child pair of the schema is searched for rows
// whose parent is gone. Prints the adds, the refusals, the orphans per pair and the adds per second.
//
//   bench_orphans [users] [seconds] [isolation]
//
// Runs on SQLite in a temporary folder, or on PostgreSQL when TABULO_TEST_PG holds a login; the database
// is created and dropped again. On PostgreSQL, isolation ("repeatable read", "serializable") is the level
// every login's transactions begin at in that database, as a login set so by ALTER ROLE would. Users aim
// at the customer being deleted, the one deleted just before and the next one; they save through record
// sets (at once, or an editor saving a moment later), write rows by statement (as the BIOS row of a new
// machine), and write two rows in one transaction.

#include <CascadeDelete.h>
#include <CustomerTree.h>
#include <Globals.h>
#include <TestDatabase.h>
#include <db/Recordset.h>
#include <db/SchemaRelations.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace modGeneral;
using Db::SchemaRelations;
using namespace CustomerTree;

namespace {

void deleteCustomer(const QList<Parent> &owners)
{
    const auto each = [&](const char *table, const std::function<void(int)> &f) {
        for (const Parent &p : owners) {
            if (p.table == QLatin1String(table))
                f(p.id);
        }
    };
    each("DHCP_Bereiche", [](int id) { DeleteDhcpScope(QStringLiteral("id"), id); });
    each("DNS_Zonen", [](int id) { DeleteDnsZone(QStringLiteral("id"), id); });
    each("Laufwerke", [](int id) { DeleteDrive(QStringLiteral("id"), id); });
    each("Drucker", [](int id) { DeletePrinter(QStringLiteral("id"), id); });
    each("Server", [](int id) {
        DeleteServices(QStringLiteral("ServerID"), id);
        DeleteNIC(QStringLiteral("ServerID"), id);
        DeleteServer(QStringLiteral("id"), id);
    });
    each("Router", [](int id) { DeleteDHCP(QStringLiteral("RouterID"), id); });
    DeleteCustomer(owners.first().id);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int users = args.size() > 1 ? args.at(1).toInt() : 10;
    const int seconds = args.size() > 2 ? args.at(2).toInt() : 60;
    const QString isolation = args.size() > 3 ? args.at(3) : QString();
    const bool postgres = !qEnvironmentVariable("TABULO_TEST_PG").trimmed().isEmpty();
    TestDatabase db(postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite"));
    if (!db.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.errorText()));
        return 1;
    }
    if (postgres && !isolation.isEmpty()) {
        try {
            db.connection().execute(QStringLiteral("ALTER DATABASE \"%1\" SET default_transaction_isolation = '%2'")
                                        .arg(db.databaseName(), isolation));
        } catch (const Db::DbError &error) {
            std::fprintf(stderr, "%s\n", qPrintable(error.description()));
            return 1;
        }
    }
    const auto open = [&db] {
        Db::Connection c;
        c.open(db.server(), db.databaseName(), db.user(), db.password(), 30);
        return c;
    };

    // Trees built ahead of the deletion: the deleter's colleague builds the next ones as it goes.
    QMutex treesLock;
    QList<QList<Parent>> trees;
    for (int i = 0; i < 3; ++i)
        trees << addCustomerTree(db.connection());
    QAtomicInt current(1);
    QAtomicInt done(0);
    LoadTally tally;
    const auto pick = [&](QRandomGenerator &random) {
        QMutexLocker lock(&treesLock);
        const int target = qBound(0, current.loadAcquire() + int(random.bounded(3)) - 1, int(trees.size()) - 1);
        const QList<Parent> &owners = trees.at(target);
        return owners.at(int(random.bounded(owners.size())));
    };

    std::vector<std::unique_ptr<QThread>> threads;
    for (int u = 0; u < users; ++u) {
        threads.emplace_back(QThread::create([&, u] {
            Db::Connection c = open();
            addRowsUntilDone(c, quint32(1000 + u), pick, done, std::numeric_limits<int>::max(), tally);
            c.close();
        }));
    }
    QAtomicInt deleted(0);
    QString failed;
    std::unique_ptr<QThread> deleter(QThread::create([&] {
        DbConnection = open();
        Db::Connection builder = open();
        const QDeadlineTimer deadline(qint64(seconds) * 1000);
        try {
            for (int i = 1; !deadline.hasExpired(); ++i) {
                const QList<Parent> next = addCustomerTree(builder);
                QList<Parent> owners;
                {
                    QMutexLocker lock(&treesLock);
                    trees << next;
                    owners = trees.at(i);
                }
                current.storeRelease(i);
                deleteCustomer(owners);
                deleted.ref();
            }
        } catch (const std::exception &error) {
            failed = QString::fromUtf8(error.what());
        }
        done.storeRelease(1);
        builder.close();
        DbConnection.close();
    }));
    QElapsedTimer timer;
    timer.start();
    for (const auto &t : threads)
        t->start();
    deleter->start();
    deleter->wait();
    for (const auto &t : threads)
        t->wait();
    const double elapsed = double(timer.elapsed()) / 1000.0;
    DbConnection = Db::Connection();

    std::printf("bench_orphans on %s%s: %d users, %.1f s, %d customers deleted\n", postgres ? "PostgreSQL" : "SQLite",
        postgres && !isolation.isEmpty() ? qPrintable(QStringLiteral(", logins at ") + isolation) : "", users, elapsed,
        deleted.loadAcquire());
    const int added = tally.added.loadAcquire();
    std::printf("  rows added          %8d  (%.0f per second)\n", added, added / elapsed);
    std::printf("  adds refused        %8d\n", tally.refused.loadAcquire());
    std::printf("  other errors        %8d\n", int(tally.unexpected.size()));
    for (const QString &m : tally.unexpected.mid(0, 5))
        std::printf("    %s\n", qPrintable(m.left(200)));
    if (!failed.isEmpty())
        std::printf("  deletion failed: %s\n", qPrintable(failed));
    int total = 0;
    int pairs = 0;
    for (const auto &[r, n] : orphans(db.connection())) {
        std::printf("  orphans %-40s %6d\n", qPrintable(r.child + QLatin1Char('.') + r.key), n);
        total += n;
        ++pairs;
    }
    std::printf("  orphans             %8d  in %d of %d parent/child pairs\n", total, pairs,
        int(SchemaRelations::all().size()));
    return 0;
}
