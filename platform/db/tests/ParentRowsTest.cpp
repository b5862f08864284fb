#include <TestDatabase.h>
#include <db/Connection.h>
#include <db/DbError.h>
#include <db/Recordset.h>

#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <memory>

using Db::Connection;

namespace {

QVariant firstValue(const Connection &c, const QString &sql)
{
    Db::Recordset rs;
    rs.open(sql, c);
    return rs.eof() ? QVariant() : rs.value(0);
}

/** True when the statement is refused as a row below a parent that does not exist. */
bool refusedAsOrphan(Connection &c, const QString &sql)
{
    try {
        c.execute(sql);
        return false;
    } catch (const Db::DbError &error) {
        return error.number() == Db::DbError::RowChanged
            && error.description().contains(QStringLiteral("übergeordnete Datensatz"));
    }
}

/** Drops the parent rule's triggers past the program, as a database made before it kept them looks. */
void dropTriggers(const Connection &c)
{
    QSqlQuery q(c.sqlDatabase());
    QStringList drops;
    if (c.engine() == Db::Engine::Sqlite) {
        QVERIFY(q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'")));
        while (q.next())
            drops << QStringLiteral("DROP TRIGGER \"%1\"").arg(q.value(0).toString());
    } else {
        QVERIFY(q.exec(QStringLiteral("SELECT proname FROM pg_proc WHERE proname LIKE 'tabulo%'")));
        while (q.next())
            drops << QStringLiteral("DROP FUNCTION \"%1\"() CASCADE").arg(q.value(0).toString());
    }
    QVERIFY(!drops.isEmpty());
    for (const QString &drop : std::as_const(drops))
        QVERIFY2(q.exec(drop), qPrintable(q.lastError().text()));
}

} // namespace

/** The database refuses a child row below a missing parent on its own, also in databases made before. */
class ParentRowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void databaseMadeBefore_getsTheRuleAtItsNextStart_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void databaseMadeBefore_getsTheRuleAtItsNextStart();
    void schemaChange_keepsTheRule_data();
    void schemaChange_keepsTheRule();
    void conflict_runAgainOrToldInGerman_data();
    void conflict_runAgainOrToldInGerman();
};

void ParentRowsTest::databaseMadeBefore_getsTheRuleAtItsNextStart()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    c.execute(QStringLiteral("Insert into Server (Name) Values ('S1')"));
    dropTriggers(c);
    c.refreshCatalog();
    QVERIFY(!refusedAsOrphan(c, QStringLiteral("insert into BIOS (ServerID) values (4711)")));
    c.execute(QStringLiteral("Delete from Bios"));

    Connection next;
    next.open(db.server(), db.databaseName(), db.user(), db.password());
    QVERIFY(refusedAsOrphan(next, QStringLiteral("insert into BIOS (ServerID) values (4711)")));
    QVERIFY(refusedAsOrphan(c, QStringLiteral("insert into Eigenschaften (DNSID, Name) values (4711, 'x')")));
    next.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));
    // A third start finds them in place and leaves them as they are.
    Connection third;
    third.open(db.server(), db.databaseName(), db.user(), db.password());
    const QString triggers = engine == QLatin1String("sqlite")
        ? QStringLiteral("Select count(*) from sqlite_master where type = 'trigger'")
        : QStringLiteral("Select count(*) from pg_trigger where not tgisinternal");
    QCOMPARE(firstValue(third, triggers).toInt(), firstValue(next, triggers).toInt());
}

void ParentRowsTest::schemaChange_keepsTheRule_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("statement");
    const char *const statements[] = {
        "ALTER TABLE [Server] ALTER COLUMN [Name] nvarchar(200)", // the parent table built anew
        "ALTER TABLE [Bios] ALTER COLUMN [Modell] nvarchar(200)", // the child table built anew
        "ALTER TABLE [Bios] ALTER COLUMN [ServerID] bigint", // the key column's type
        "DROP INDEX [IX_Bios_RouterID] ON [Bios]\nALTER TABLE [Bios] DROP COLUMN [RouterID]", // a key column goes
        "ALTER TABLE [Bios] ADD [Seriennummer] nvarchar(50) NULL",
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const char *statement : statements)
            QTest::addRow(
                "%s: %s", qPrintable(engine), qPrintable(QString::fromUtf8(statement).section(QLatin1Char('\n'), -1)))
                << engine << QString::fromUtf8(statement);
    }
}

void ParentRowsTest::schemaChange_keepsTheRule()
{
    QFETCH(QString, engine);
    QFETCH(QString, statement);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    c.execute(QStringLiteral("Insert into Server (Name) Values ('S1')"));
    c.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));

    for (const QString &line : statement.split(QLatin1Char('\n')))
        c.execute(line);

    QVERIFY(refusedAsOrphan(c, QStringLiteral("insert into BIOS (ServerID) values (4711)")));
    QVERIFY(refusedAsOrphan(c, QStringLiteral("update Bios set ServerID = 4711")));
    c.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));
    QCOMPARE(firstValue(c, QStringLiteral("Select count(*) from Bios where ServerID = 1")).toInt(), 2);
    // The same again on a start after it: the triggers are in line with the tables.
    Connection next;
    next.open(db.server(), db.databaseName(), db.user(), db.password());
    QVERIFY(refusedAsOrphan(next, QStringLiteral("insert into BIOS (ServerID) values (4712)")));
}

void ParentRowsTest::conflict_runAgainOrToldInGerman_data()
{
    QTest::addColumn<bool>("inTransaction");
    QTest::newRow("statement of its own") << false;
    QTest::newRow("inside the caller's transaction") << true;
}

/**
 * A deadlock: a colleague holds a server and then changes its BIOS row, while this program moves the BIOS
 * row below that server (the statement holds the row, then waits for the server). The engine gives way
 * here: a statement of its own runs again and succeeds; inside a transaction the caller hears it in German.
 */
void ParentRowsTest::conflict_runAgainOrToldInGerman()
{
    QFETCH(bool, inTransaction);
    if (!TestDatabase::engines().contains(QStringLiteral("postgres")))
        QSKIP("Deadlocks between programs are PostgreSQL's; SQLite has one writer at a time.");
    TestDatabase db(QStringLiteral("postgres"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    c.execute(QStringLiteral("Insert into Server (Name) Values ('S1')"));
    c.execute(QStringLiteral("Insert into Bios (Modell) Values ('alt')"));
    QSqlQuery setup(c.sqlDatabase());
    QVERIFY(setup.exec(QStringLiteral("SET deadlock_timeout = '50ms'"))); // this side finds the deadlock first

    QSemaphore serverHeld;
    QSemaphore done;
    QString colleagueError;
    std::unique_ptr<QThread> colleague(QThread::create([&] {
        Connection other;
        other.open(db.server(), db.databaseName(), db.user(), db.password());
        QSqlQuery q(other.sqlDatabase());
        const auto run = [&](const QString &sql) {
            if (!q.exec(sql) && colleagueError.isEmpty())
                colleagueError = sql + QStringLiteral(": ") + q.lastError().text();
        };
        run(QStringLiteral("BEGIN"));
        run(QStringLiteral("SELECT id FROM \"Server\" WHERE id = 1 FOR UPDATE"));
        serverHeld.release();
        // Until this program's statement waits for the server.
        for (int i = 0; i < 1000; ++i) {
            run(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted"));
            if (q.next() && q.value(0).toInt() > 0)
                break;
            QThread::msleep(10);
        }
        run(QStringLiteral("UPDATE \"Bios\" SET \"Modell\" = 'Kollege' WHERE id = 1"));
        run(QStringLiteral("COMMIT"));
        other.close();
        done.release();
    }));
    colleague->start();
    QVERIFY(serverHeld.tryAcquire(1, 30000));

    const QString move = QStringLiteral("update Bios set ServerID = 1, Modell = 'neu' where id = 1");
    if (!inTransaction) {
        QCOMPARE(c.execute(move), 1);
    } else {
        c.beginTransaction();
        try {
            c.execute(move);
            QFAIL("the deadlock was not told");
        } catch (const Db::DbError &error) {
            QCOMPARE(error.number(), int(Db::DbError::Conflict));
            QVERIFY2(error.description().startsWith(QStringLiteral("Die Änderung wurde nicht gespeichert, weil ein "
                                                                   "anderer Benutzer gleichzeitig dieselben Datensätze "
                                                                   "ändert.")),
                qPrintable(error.description()));
        }
        c.rollbackTransaction();
    }
    QVERIFY(done.tryAcquire(1, 30000));
    QVERIFY(colleague->wait(30000));
    QVERIFY2(colleagueError.isEmpty(), qPrintable(colleagueError));
    Db::Recordset bios;
    bios.open(QStringLiteral("Select ServerID, Modell from Bios where id = 1"), c);
    if (inTransaction) {
        QVERIFY(bios.value(0).isNull());
        QCOMPARE(bios.value(1).toString(), QStringLiteral("Kollege"));
    } else {
        QCOMPARE(bios.value(0).toInt(), 1);
        QCOMPARE(bios.value(1).toString(), QStringLiteral("neu"));
    }
}

QTEST_GUILESS_MAIN(ParentRowsTest)
#include "ParentRowsTest.moc"
