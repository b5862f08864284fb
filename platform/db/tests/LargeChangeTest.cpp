#include <TestDatabase.h>
#include <db/Connection.h>
#include <db/LargeChange.h>
#include <db/Recordset.h>

#include <QSqlQuery>
#include <QtTest>

/** A change of very many rows: SQLite's page cache is wide meanwhile and the connection's own afterwards. */
class LargeChangeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cache_widenedForTheChangeAndGivenBack_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void cache_widenedForTheChangeAndGivenBack()
    {
        QFETCH(QString, engine);
        TestDatabase database(engine);
        QVERIFY2(database.isReady(), qPrintable(database.errorText()));
        Db::Connection connection = database.connection();
        const bool sqlite = connection.engine() == Db::Engine::Sqlite;
        QSqlQuery q(connection.sqlDatabase());
        const auto cacheSize = [&q, sqlite] {
            if (!sqlite)
                return QVariant();
            const QVariant size = q.exec(QStringLiteral("PRAGMA cache_size")) && q.next() ? q.value(0) : QVariant();
            q.finish();
            return size;
        };
        if (sqlite)
            QVERIFY(q.exec(QStringLiteral("PRAGMA cache_size=-1234")));
        const QVariant own = cacheSize();

        {
            const Db::LargeChange change(connection);
            if (sqlite)
                QCOMPARE(cacheSize().toLongLong(), -qint64(Db::LargeChange::cacheKibibytes));
            // A change inside another one (a customer deleted inside the command's transaction) gives back
            // the wide cache, and the outer one the connection's own.
            {
                const Db::LargeChange inner(connection);
                connection.beginTransaction();
                connection.execute(QStringLiteral("Insert into Kunden (Kunde) values (?)"), { QStringLiteral("Alpha") });
                connection.commitTransaction();
            }
            if (sqlite)
                QCOMPARE(cacheSize().toLongLong(), -qint64(Db::LargeChange::cacheKibibytes));
        }
        QCOMPARE(cacheSize(), own);
        Db::Recordset rs;
        rs.open(QStringLiteral("Select Kunde from Kunden"), connection);
        QCOMPARE(rs.recordCount(), 1);
    }
};

QTEST_GUILESS_MAIN(LargeChangeTest)
#include "LargeChangeTest.moc"
