#include "CascadeDelete.h"
#include "Globals.h"

#include <CustomerTree.h>
#include <TestDatabase.h>
#include <db/Recordset.h>
#include <db/SchemaRelations.h>

#include <QAtomicInt>
#include <QMutex>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace modGeneral;
using Db::SchemaRelations;
using namespace CustomerTree;

namespace {

int rowsIn(const Db::Connection &c, const QString &table)
{
    Db::Recordset rs;
    rs.open(QStringLiteral("Select count(*) from [") + table + QLatin1Char(']'), c);
    return rs.value(0).toInt();
}

/** What a user may hear while colleagues delete: the German refusal of a row whose parent went, or of a
 *  row changed meanwhile, or the German word that a conflict could not be resolved. */
bool isToldInGerman(const QString &text)
{
    return text.contains(QStringLiteral("kann nicht gespeichert werden"))
        || text.startsWith(QStringLiteral("Der Datensatz wurde seit dem Lesen geändert"))
        || text.startsWith(QStringLiteral("Die Änderung wurde nicht gespeichert, weil ein anderer Benutzer"));
}

} // namespace

/**
 * A team at work on the rows a colleague deletes: adding rows, editing them and moving them to another
 * parent, in every order of locks the engines allow, while customers go one after the other. No deletion
 * fails, and every user hears German.
 */
class TeamLoadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editsBesideDeletes_noDeleteFails_data();
    void editsBesideDeletes_noDeleteFails();
    void cleanup() { DbConnection = Db::Connection(); }
};

void TeamLoadTest::editsBesideDeletes_noDeleteFails_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("users");
    for (const QString &engine : TestDatabase::engines())
        QTest::newRow(qPrintable(engine)) << engine << (engine == QLatin1String("sqlite") ? 4 : 10);
}

void TeamLoadTest::editsBesideDeletes_noDeleteFails()
{
    QFETCH(QString, engine);
    QFETCH(int, users);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    const auto open = [&db] {
        Db::Connection c;
        c.open(db.server(), db.databaseName(), db.user(), db.password(), 30);
        return c;
    };
    const int customers = 6;
    QList<QList<Parent>> trees;
    for (int i = 0; i < customers; ++i)
        trees << addCustomerTree(db.connection());

    QAtomicInt current(0);
    QAtomicInt done(0);
    QAtomicInt writes(0);
    QSemaphore written; // the deleter goes on once users have written beside it
    QMutex mutex;
    QStringList unexpected;

    std::vector<std::unique_ptr<QThread>> threads;
    for (int u = 0; u < users; ++u) {
        threads.emplace_back(QThread::create([&, u] {
            QRandomGenerator random(quint32(2000 + u));
            Db::Connection c = open();
            for (int step = 0; step < 20000 && !done.loadAcquire(); ++step) {
                const int target = qBound(0, current.loadAcquire() + int(random.bounded(3)) - 1, customers - 1);
                const QList<Parent> &owners = trees.at(target);
                const Parent &p = owners.at(int(random.bounded(owners.size())));
                const QList<SchemaRelations::Relation> children = SchemaRelations::childrenOf(p.table);
                const SchemaRelations::Relation &r = children.at(int(random.bounded(children.size())));
                // Another parent of the same kind, of this customer or the next.
                const QList<Parent> &others = trees.at(qMin(target + int(random.bounded(2)), customers - 1));
                int other = p.id;
                for (const Parent &o : others) {
                    if (o.table == p.table && o.id != p.id)
                        other = o.id;
                }
                const QString rows = QStringLiteral("[") + r.child + QStringLiteral("] where [") + r.key
                    + QStringLiteral("] = ") + QString::number(p.id);
                try {
                    switch (step % 5) {
                    case 0:
                        addWithRecordset(c, r.child, r.key, p.id);
                        break;
                    case 1:
                        addWithStatement(c, r.child, r.key, p.id);
                        break;
                    case 2: { // an editor changes the first row and saves it
                        Db::Recordset rs;
                        rs.open(QStringLiteral("Select * from ") + rows, c);
                        if (rs.eof())
                            break;
                        rs.setValue(r.key, other); // moved below another parent through the editor
                        rs.update();
                        break;
                    }
                    case 3: // a statement that holds the rows first, then their new parent
                        c.execute(QStringLiteral("update ") + rows.section(QStringLiteral(" where "), 0, 0)
                            + QStringLiteral(" set [") + r.key + QStringLiteral("] = ") + QString::number(other)
                            + QStringLiteral(" where [") + r.key + QStringLiteral("] = ") + QString::number(p.id));
                        break;
                    default: // rows of two parents in one transaction
                        c.transaction([&] {
                            addWithStatement(c, r.child, r.key, other);
                            addWithRecordset(c, r.child, r.key, p.id);
                        });
                    }
                    writes.ref();
                    written.release();
                } catch (const Db::DbError &error) {
                    if (!isToldInGerman(error.description())) {
                        QMutexLocker lock(&mutex);
                        unexpected << error.description();
                    }
                }
            }
            c.close();
        }));
    }
    QStringList failedDeletes;
    std::unique_ptr<QThread> deleter(QThread::create([&] {
        DbConnection = open();
        for (int i = 0; i < customers; ++i) {
            current.storeRelease(i);
            written.tryAcquire(20, 10000);
            try {
                // A machine on its own first, then the customer with all the rest.
                for (const Parent &p : trees.at(i)) {
                    if (p.table == QLatin1String("Server")) {
                        DeleteServer(QStringLiteral("id"), p.id);
                        break;
                    }
                }
                DeleteCustomer(trees.at(i).first().id);
            } catch (const Db::DbError &error) {
                failedDeletes << error.description() + QStringLiteral(" (") + error.statement() + QLatin1Char(')');
            }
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

    QVERIFY2(failedDeletes.isEmpty(), qPrintable(failedDeletes.join(QLatin1Char('\n'))));
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1Char('\n'))));
    QVERIFY(writes.loadAcquire() > 0);
    QSet<QString> tables;
    for (const SchemaRelations::Relation &r : SchemaRelations::all())
        tables << r.parent << r.child;
    for (const QString &table : std::as_const(tables))
        QVERIFY2(rowsIn(db.connection(), table) == 0, qPrintable(table));
}

QTEST_GUILESS_MAIN(TeamLoadTest)
#include "TeamLoadTest.moc"
