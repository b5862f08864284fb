/*
 * Attacks the rule that a child row needs an existing parent from several kinds of session: the
 * program's Connection, bare SQLite sessions, PostgreSQL logins with row rights only, and raw SQL.
 * The usual path is to fill a fresh TestDatabase, remove or get round the rule with dropTriggers()
 * or rawExec(), open a further Connection, which is expected to put the rule in, and then try
 * statements and count orphans. The tests rely on a new database numbering its rows from 1, and
 * use high ids such as 4711 for parents that are absent. Refusals are turned into a flag or a
 * text, so that the German wording is checked too.
 */
#include <TestDatabase.h>
#include <db/Connection.h>
#include <db/DbError.h>
#include <db/ParentRows.h>
#include <db/Recordset.h>
#include <db/SchemaRelations.h>

#include <QCoreApplication>
#include <QDir>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <memory>

using Db::Connection;

namespace {

// Gives the first column of the first row. Without a row the result is an invalid QVariant, whose
// toInt() is 0, so a caller expecting 0 cannot tell the two apart; the count(*) queries used here
// return a row in any case.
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
        // False also means that the statement took effect: an orphan let in this way stays in the
        // table until the caller removes it.
        return false;
    } catch (const Db::DbError &error) {
        // Number and wording must both match, so another error that carries RowChanged does not
        // pass for a missing parent.
        return error.number() == Db::DbError::RowChanged
            && error.description().contains(QStringLiteral("übergeordnete Datensatz"));
    }
}

/** Drops the parent rule's triggers past the program, as a database made before it kept them looks. */
void dropTriggers(const Connection &c)
{
    QSqlQuery q(c.sqlDatabase());
    // The statements are collected first and run afterwards, because q serves for both: running a
    // drop inside the loop would discard the result still being read.
    QStringList drops;
    if (c.engine() == Db::Engine::Sqlite) {
        // On SQLite every trigger goes, whatever its name.
        QVERIFY(q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'")));
        while (q.next())
            drops << QStringLiteral("DROP TRIGGER \"%1\"").arg(q.value(0).toString());
    } else {
        // On PostgreSQL the triggers go with their functions: CASCADE removes what depends on a
        // function. The empty parentheses are its argument list.
        QVERIFY(q.exec(QStringLiteral("SELECT proname FROM pg_proc WHERE proname LIKE 'tabulo%'")));
        while (q.next())
            drops << QStringLiteral("DROP FUNCTION \"%1\"() CASCADE").arg(q.value(0).toString());
        // The foreign keys must go too, or they would still refuse an orphan with the triggers
        // gone. The cast to regclass gives the table name already quoted where it needs quotes, so
        // the ALTER TABLE below adds none around %1 but does quote the constraint's name.
        QVERIFY(q.exec(QStringLiteral("SELECT conrelid::regclass, conname FROM pg_constraint WHERE conname LIKE 'tabulo%'")));
        while (q.next())
            drops << QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT \"%2\"").arg(q.value(0).toString(), q.value(1).toString());
    }
    // Finding nothing to drop counts as a failure, since the callers want to see the rule
    // disappear. A failed QVERIFY leaves only this helper: the test is marked as failed, but its
    // caller runs on.
    QVERIFY(!drops.isEmpty());
    for (const QString &drop : std::as_const(drops))
        QVERIFY2(q.exec(drop), qPrintable(q.lastError().text()));
}

/** Runs statements straight on the engine, as a SQL tool would. */
void rawExec(const Connection &c, const QStringList &statements)
{
    // Runs on the connection's own session, so what a statement sets there, such as SET
    // search_path or an open BEGIN, is still in force for the caller afterwards. The first failure
    // ends the list.
    QSqlQuery q(c.sqlDatabase());
    for (const QString &statement : statements)
        QVERIFY2(q.exec(statement), qPrintable(statement + QStringLiteral(": ") + q.lastError().text()));
}

/** The reason a statement is refused with; empty when it ran. */
QString refusalOf(Connection &c, const QString &sql)
{
    try {
        c.execute(sql);
        // The empty text is the sign of success, so callers check isEmpty() where a statement
        // should run and the beginning of the text where it should not.
        return QString();
    } catch (const Db::DbError &error) {
        return error.description();
    }
}

/**
 * A PostgreSQL login of a team member who may read and write rows but not change the tables, dropped
 * again (with its rights) when the object goes.
 */
class RowRightsLogin
{
public:
    // Roles belong to the whole PostgreSQL server and not to one database, so the name carries the
    // process id and a counter: the first login of process 812 is tabulo_rows_812_1. Test programs
    // running side by side therefore do not meet on a name.
    explicit RowRightsLogin(const Connection &owner)
        : m_owner(owner)
        , m_name(QStringLiteral("tabulo_rows_%1_%2").arg(QCoreApplication::applicationPid()).arg(++s_count))
    {
        QSqlQuery q(m_owner.sqlDatabase());
        // The order counts: the role must exist before it is granted anything. ON ALL TABLES
        // reaches only the tables present at this moment, so the object has to be made after the
        // schema. The right on the sequences is needed for inserts that draw their id from one.
        for (const QString &statement :
            { QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(m_name, password()),
                QStringLiteral("GRANT CONNECT ON DATABASE \"%1\" TO %2").arg(m_owner.database(), m_name),
                QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(m_name),
                QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(m_name),
                QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(m_name) }) {
            // A constructor cannot end the test, so a failed statement is only printed; the test
            // then fails where it opens or uses the login.
            if (!q.exec(statement))
                qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
        }
    }
    // PostgreSQL drops no role that still owns objects or holds rights, so DROP OWNED comes first.
    // It works on the current database, the one the rights were granted in, and also removes a
    // schema that was made for the role.
    ~RowRightsLogin()
    {
        QSqlQuery q(m_owner.sqlDatabase());
        q.exec(QStringLiteral("DROP OWNED BY ") + m_name);
        q.exec(QStringLiteral("DROP ROLE ") + m_name);
    }
    // Not copyable, since the destructor of a copy would drop the role while the first object
    // still uses it.
    RowRightsLogin(const RowRightsLogin &) = delete;
    RowRightsLogin &operator=(const RowRightsLogin &) = delete;

    QString name() const { return m_name; }
    static QString password() { return QStringLiteral("Zeilenrecht-1"); }

private:
    static inline int s_count = 0;
    // Kept as a member because the destructor needs the owner's session to drop the role.
    Connection m_owner;
    QString m_name;
};

/**
 * A colleague's session on a SQLite database: the library as it comes, without any setting of the program
 * (no recursive triggers, no foreign keys), closed again when the object goes.
 */
class RawSqlite
{
public:
    // Qt keeps connections in a table by name, and adding a name again replaces the connection
    // already there. The counter gives each object its own.
    explicit RawSqlite(const TestDatabase &db)
        : m_name(QStringLiteral("raw_sqlite_%1").arg(++s_count))
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        // For SQLite the server is a directory and the database a file in it. SQLite also opens a
        // path without a file, so isOpen() alone does not prove that the right database was found.
        raw.setDatabaseName(QDir(db.server()).filePath(db.databaseName() + QStringLiteral(".sqlite")));
        m_open = raw.open();
    }
    ~RawSqlite()
    {
        // Only the name is kept in the object and handles live for one expression, because
        // removeDatabase() wants no handle or query of the connection left. Closing comes before
        // removing.
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    RawSqlite(const RawSqlite &) = delete;
    RawSqlite &operator=(const RawSqlite &) = delete;

    bool isOpen() const { return m_open; }
    /** The engine's words when the statement fails; empty when it ran. */
    QString refusalOf(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        // databaseText() is the engine's part of the error without the driver's own words, which
        // lets callers compare the beginning of a trigger's message. The query ends with the call,
        // so no statement stays open on the file between two calls.
        return q.exec(sql) ? QString() : q.lastError().databaseText();
    }

private:
    static inline int s_count = 0;
    QString m_name;
    // Stays false when the constructor could not open the file; tests ask isOpen() before they
    // send anything.
    bool m_open = false;
};

/** Child rows whose parent row does not exist, over every parent/child pair the database has. */
QStringList orphans(const Connection &c)
{
    QStringList found;
    QSqlQuery q(c.sqlDatabase());
    for (const Db::SchemaRelations::Relation &r : Db::SchemaRelations::all()) {
        // A child row without a parent has NULL in the key and is allowed, so only filled keys are
        // looked up. The names are quoted and the query goes straight to the engine, past the
        // program's own handling of SQL.
        const QString sql = QStringLiteral("SELECT count(*) FROM \"%1\" c WHERE c.\"%2\" IS NOT NULL AND NOT EXISTS "
                                           "(SELECT 1 FROM \"%3\" p WHERE p.id = c.\"%2\")")
                                .arg(r.child, r.key, r.parent);
        // A query that fails is reported as a finding as well. Otherwise a misspelt table would
        // give an empty list and the comparison with QStringList() would pass without having
        // looked.
        if (!q.exec(sql) || !q.next())
            found.append(sql + QStringLiteral(": ") + q.lastError().text());
        else if (q.value(0).toInt() > 0)
            found.append(QStringLiteral("%1.%2: %3").arg(r.child, r.key, q.value(0).toString()));
    }
    // One entry is, for example, "Bios.ServerID: 2" for two BIOS rows whose server is gone, so a
    // failing comparison names the place.
    return found;
}

/**
 * Servers 1 and 2 with rows below them (BIOS, software, a service with a property below it), servers 3 and 4
 * without: customer 1 has srv1 and srv3, customer 2 srv2 and srv4.
 */
void addServers(Connection &c)
{
    // The literal ids hold only in an empty database: customers become 1 and 2, servers 1 to 4,
    // the service 1. Parents come before their children, since the rule is already in force.
    // Servers 1 and 2 get one BIOS row each, which is the count of 2 that a later test expects.
    for (const char *statement : { "Insert into Kunden (Kunde) Values ('K1')",
             "Insert into Kunden (Kunde) Values ('K2')", "Insert into Server (KundenID, Name) Values (1, 'srv1')",
             "Insert into Server (KundenID, Name) Values (2, 'srv2')",
             "Insert into Server (KundenID, Name) Values (1, 'srv3')",
             "Insert into Server (KundenID, Name) Values (2, 'srv4')", "Insert into Bios (ServerID) Values (1)",
             "Insert into Software (ServerID) Values (1)", "Insert into Dienste (ServerID) Values (1)",
             "Insert into Eigenschaften (DiensteID, Name) Values (1, 'x')", "Insert into Bios (ServerID) Values (2)",
             "Insert into NIC (ServerID) Values (2)" })
        c.execute(QString::fromUtf8(statement));
}

} // namespace

/** The database refuses a child row below a missing parent on its own, also in databases made before. */
class ParentRowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls the function with the suffix _data first and then runs the test once for each
    // row it added; QFETCH reads the row's columns by name.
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
    void olderDatabase_rowsBelowMissingParentsToldOnceAndKept_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void olderDatabase_rowsBelowMissingParentsToldOnceAndKept();
    void ruleCannotBePutIn_nothingIsWritten_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void ruleCannotBePutIn_nothingIsWritten();
    // Without a _data function this test runs once and picks its engine itself.
    void switchedOffRule_switchedOnAtTheNextStart();
    void searchPath_leadsNoTriggerToAnotherTable();
    void snapshotIsolation_deleteBesideNewChild_leavesNoOrphan_data();
    void snapshotIsolation_deleteBesideNewChild_leavesNoOrphan();
    void schemaOfTheTables_namedWhateverTheSearchPath_data();
    void schemaOfTheTables_namedWhateverTheSearchPath();
    void truncate_withEveryTableBelow_runs();
    void readOnlySession_notLiftedByAStatement_data();
    void readOnlySession_notLiftedByAStatement();
    void sqliteRowid_changesNoIdBelowWhichRowsHang_data();
    void sqliteRowid_changesNoIdBelowWhichRowsHang();
    void sqliteReplace_removesNoParentWithRows_data();
    void sqliteReplace_removesNoParentWithRows();
    void sqliteReplaceAndRowid_keepEveryParentWithRows();
    void sqliteUniqueIndexMadeByAColleague_replaceRefusedUntilTheRuleKnowsIt();
    void sqliteUniqueIndexShapes_readWhole_data();
    void sqliteUniqueIndexShapes_readWhole();
    void sqliteRuleOfAnEarlierVersion_madeAnewAtTheNextStart();
    void schemaRefusals_toldInGerman_data();
    void schemaRefusals_toldInGerman();
};

// Three connections play three program starts on one database. The first stays open while the rule
// is lost and returns, which shows that the rule lies in the database and not in the session that
// made it.
void ParentRowsTest::databaseMadeBefore_getsTheRuleAtItsNextStart()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    c.execute(QStringLiteral("Insert into Server (Name) Values ('S1')"));
    dropTriggers(c);
    // The triggers were dropped by a bare query the Connection had no part in, so its catalog is
    // refreshed before the next statement goes through it.
    c.refreshCatalog();
    // The counter-check: without triggers the orphan must get in, or the refusals further down
    // would prove nothing about the new start. The row is really written and is deleted again
    // before the next start.
    QVERIFY(!refusedAsOrphan(c, QStringLiteral("insert into BIOS (ServerID) values (4711)")));
    c.execute(QStringLiteral("Delete from Bios"));

    Connection next;
    next.open(db.server(), db.databaseName(), db.user(), db.password());
    QVERIFY(refusedAsOrphan(next, QStringLiteral("insert into BIOS (ServerID) values (4711)")));
    // Sent on the old connection and through another pair, a property below a DNS entry, so the
    // rule is seen to return for more than the BIOS table.
    QVERIFY(refusedAsOrphan(c, QStringLiteral("insert into Eigenschaften (DNSID, Name) values (4711, 'x')")));
    next.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));
    // A third start finds them in place and leaves them as they are.
    Connection third;
    third.open(db.server(), db.databaseName(), db.user(), db.password());
    // The flag tgisinternal marks the triggers PostgreSQL makes for its own constraints, which are
    // left out of the count.
    const QString triggers = engine == QLatin1String("sqlite")
        ? QStringLiteral("Select count(*) from sqlite_master where type = 'trigger'")
        : QStringLiteral("Select count(*) from pg_trigger where not tgisinternal");
    QCOMPARE(firstValue(third, triggers).toInt(), firstValue(next, triggers).toInt());
}

void ParentRowsTest::schemaChange_keepsTheRule_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("statement");
    // The changes are written in the bracketed spelling of the program's SQL. An entry with a line
    // break is a sequence: the index on RouterID has to go before the column it covers.
    const char *const statements[] = {
        "ALTER TABLE [Server] ALTER COLUMN [Name] nvarchar(200)", // the parent table built anew
        "ALTER TABLE [Bios] ALTER COLUMN [Modell] nvarchar(200)", // the child table built anew
        "ALTER TABLE [Bios] ALTER COLUMN [ServerID] bigint", // the key column's type
        "DROP INDEX [IX_Bios_RouterID] ON [Bios]\nALTER TABLE [Bios] DROP COLUMN [RouterID]", // a key column goes
        "ALTER TABLE [Bios] ADD [Seriennummer] nvarchar(50) NULL",
        "DROP TABLE [Netzwerk-Laufwerke]", // a parent table with nothing below its rows
    };
    for (const QString &engine : TestDatabase::engines()) {
        // The row's label uses only the last line of the statement, so the entry with the index
        // shows up as its ALTER TABLE.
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
    // One child row is in place before the change, so a table that is built anew has something to
    // carry over.
    c.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));

    // One call for each line, in order; the entries without a line break give a single call.
    for (const QString &line : statement.split(QLatin1Char('\n')))
        c.execute(line);

    // Insert and update are tried separately, since a rebuilt table could keep the guard for one
    // and lose it for the other.
    QVERIFY(refusedAsOrphan(c, QStringLiteral("insert into BIOS (ServerID) values (4711)")));
    QVERIFY(refusedAsOrphan(c, QStringLiteral("update Bios set ServerID = 4711")));
    c.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));
    // Two rows: the one from before the change and the one just added. A count of 1 would mean the
    // change had lost the old row.
    QCOMPARE(firstValue(c, QStringLiteral("Select count(*) from Bios where ServerID = 1")).toInt(), 2);
    // The same again on a start after it: the triggers are in line with the tables.
    Connection next;
    next.open(db.server(), db.databaseName(), db.user(), db.password());
    // Another absent id after a further start, which must leave the rule working on the changed
    // tables.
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
    // deadlock_timeout is how long a session waits for a lock before it looks for a deadlock. With
    // 50 ms here and a longer wait on the colleague's side, this session finds the circle and is
    // the one the engine breaks off. With equal waits the victim would be left to chance.
    QVERIFY(setup.exec(QStringLiteral("SET deadlock_timeout = '50ms'"))); // this side finds the deadlock first

    // serverHeld tells this thread that the colleague has locked the server, done that his
    // transaction is over. Without the first, the move could finish before there was anything to
    // wait for.
    QSemaphore serverHeld;
    QSemaphore done;
    QString colleagueError;
    // The colleague opens his connection inside the thread, because Qt lets a connection be used
    // only in the thread that made it. The lambda works on the locals by reference, so they must
    // outlive the thread.
    std::unique_ptr<QThread> colleague(QThread::create([&] {
        Connection other;
        other.open(db.server(), db.databaseName(), db.user(), db.password());
        QSqlQuery q(other.sqlDatabase());
        const auto run = [&](const QString &sql) {
            // Only the first error is kept, since the ones after it mostly follow from it. The
            // text is read by the test only after the thread has ended.
            if (!q.exec(sql) && colleagueError.isEmpty())
                colleagueError = sql + QStringLiteral(": ") + q.lastError().text();
        };
        run(QStringLiteral("BEGIN"));
        // Locks the server row until COMMIT. The move needs this row to make sure of its new
        // parent, and that is where it gets stuck.
        run(QStringLiteral("SELECT id FROM \"Server\" WHERE id = 1 FOR UPDATE"));
        serverHeld.release();
        // Until this program's statement waits for the server.
        for (int i = 0; i < 1000; ++i) {
            // A lock not granted means that some session is waiting. The loop asks up to 1000
            // times with 10 ms between, about ten seconds, and then goes on in either case.
            // pg_locks shows the whole server, so a wait in another database would end the loop
            // too.
            run(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted"));
            if (q.next() && q.value(0).toInt() > 0)
                break;
            QThread::msleep(10);
        }
        // Closes the circle: the BIOS row is held by the move, which waits for the server held
        // here. Once the engine has broken off the move, this update goes through.
        run(QStringLiteral("UPDATE \"Bios\" SET \"Modell\" = 'Kollege' WHERE id = 1"));
        run(QStringLiteral("COMMIT"));
        other.close();
        done.release();
    }));
    colleague->start();
    // Limited waits, here and below, so that a colleague who never gets so far fails the test and
    // does not hang it.
    QVERIFY(serverHeld.tryAcquire(1, 30000));

    // Changes two columns, so the final row tells who wrote last and whether the move took effect.
    const QString move = QStringLiteral("update Bios set ServerID = 1, Modell = 'neu' where id = 1");
    if (!inTransaction) {
        // The result is the number of rows of the run that succeeded, after the colleague's
        // commit: one.
        QCOMPARE(c.execute(move), 1);
    } else {
        // Inside a transaction the engine throws away everything since its beginning, so repeating
        // the one statement would lose the earlier ones. The error therefore has to reach the
        // caller.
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
        // After an error PostgreSQL accepts nothing in the transaction but its end, and the query
        // on c further down needs a working session.
        c.rollbackTransaction();
    }
    QVERIFY(done.tryAcquire(1, 30000));
    QVERIFY(colleague->wait(30000));
    // Read after wait() has returned, so the thread no longer writes it. An error here means that
    // the colleague was the one broken off and the test did not see its case.
    QVERIFY2(colleagueError.isEmpty(), qPrintable(colleagueError));
    Db::Recordset bios;
    bios.open(QStringLiteral("Select ServerID, Modell from Bios where id = 1"), c);
    // In the transaction the move is gone: no server, and the colleague's 'Kollege' stands. On its
    // own it ran again after him, so it overwrote his value with 'neu' and set the server.
    if (inTransaction) {
        QVERIFY(bios.value(0).isNull());
        QCOMPARE(bios.value(1).toString(), QStringLiteral("Kollege"));
    } else {
        QCOMPARE(bios.value(0).toInt(), 1);
        QCOMPARE(bios.value(1).toString(), QStringLiteral("neu"));
    }
}

void ParentRowsTest::olderDatabase_rowsBelowMissingParentsToldOnceAndKept()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    c.execute(QStringLiteral("Insert into Server (Name) Values ('S1')"));
    c.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));
    dropTriggers(c);
    // Written past the program while no rule is in force: two BIOS rows and one property without a
    // parent, and one software row with a parent as the counter-case. With the earlier row the
    // BIOS table now holds 1 + 2 = 3.
    rawExec(c,
        { QStringLiteral("INSERT INTO \"Bios\" (\"ServerID\") VALUES (4711)"),
            QStringLiteral("INSERT INTO \"Bios\" (\"ServerID\") VALUES (4712)"),
            QStringLiteral("INSERT INTO \"Eigenschaften\" (\"DNSID\", \"Name\") VALUES (99, 'x')"),
            QStringLiteral("INSERT INTO \"Software\" (\"ServerID\") VALUES (1)") });

    Connection next;
    next.open(db.server(), db.databaseName(), db.user(), db.password());
    // The report belongs to the connection whose start put the rule in. It is expected to give one
    // line for each pair of table and column, with the number in the right form: "2 Datensätze",
    // but "1 Datensatz".
    const QString report = next.parentRuleReport();
    QVERIFY2(report.startsWith(QStringLiteral("Die Datenbank enthält Datensätze, deren übergeordneter Datensatz "
                                              "nicht mehr vorhanden ist. Sie bleiben unverändert erhalten")),
        qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral(
                 "\n- Tabelle \"Bios\", Spalte \"ServerID\" (übergeordnete Tabelle \"Server\"): 2 Datensätze")),
        qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral(
                 "\n- Tabelle \"Eigenschaften\", Spalte \"DNSID\" (übergeordnete Tabelle \"DNS\"): 1 Datensatz")),
        qPrintable(report));
    // Exactly two lines: the software row below server 1 must not be listed.
    QCOMPARE(report.count(QStringLiteral("\n- ")), 2);
    // Old orphans do not lead to read-only mode; that is for the case where the rule itself is
    // missing.
    QVERIFY(!next.isReadOnly());
    // Nothing was deleted, and the rule holds from now on.
    QCOMPARE(firstValue(next, QStringLiteral("Select count(*) from Bios")).toInt(), 3);
    QCOMPARE(firstValue(next, QStringLiteral("Select count(*) from Eigenschaften")).toInt(), 1);
    // The orphans already in the table stay, but a new one is refused: the rule judges rows as
    // they are written.
    QVERIFY(refusedAsOrphan(next, QStringLiteral("insert into BIOS (ServerID) values (4713)")));

    Connection third;
    third.open(db.server(), db.databaseName(), db.user(), db.password());
    // The orphans are still there, yet this start has nothing to put in and so stays silent.
    QCOMPARE(third.parentRuleReport(), QString());
}

/**
 * A database without the rule that this start cannot put it in (PostgreSQL: a login with rights on rows
 * only; SQLite: another program holds the database) is open for reading only, with the German reason:
 * no statement writes a row, however it is written, until a start puts the rule in.
 */
void ParentRowsTest::ruleCannotBePutIn_nothingIsWritten()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    c.execute(QStringLiteral("Insert into Server (Name) Values ('S1')"));
    c.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));
    dropTriggers(c);

    // Empty on SQLite. Declared out here because the login is needed twice: by the reader that is
    // refused, and by the writer after the owner's start.
    std::unique_ptr<RowRightsLogin> member;
    QString user = db.user();
    QString password = db.password();
    QString expected;
    const QString holder = QStringLiteral("holder");
    if (engine == QLatin1String("postgres")) {
        // This login may write rows but does not own the tables, and only an owner may add
        // triggers to them.
        member = std::make_unique<RowRightsLogin>(c);
        user = member->name();
        password = RowRightsLogin::password();
        expected = QStringLiteral("Die Datenbank muss zuerst einmal mit einer Anmeldung geöffnet werden, die ihre "
                                  "Struktur ändern darf");
    } else {
        // Another program is writing, longer than this start waits.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
        other.setDatabaseName(QDir(db.server()).filePath(db.databaseName() + QStringLiteral(".sqlite")));
        QVERIFY(other.open());
        QSqlQuery begin(other);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without a change of its own. Others
        // can go on reading, which the reader below needs, but cannot create triggers.
        QVERIFY(begin.exec(QStringLiteral("BEGIN IMMEDIATE")));
        expected = QStringLiteral("Bitte öffnen Sie sie später noch einmal.");
    }
    {
        // The reader has a block of its own, so that it is gone before the lock is given back and
        // the rule is put in.
        Connection reader;
        reader.open(db.server(), db.databaseName(), user, password, 1);
        QVERIFY(reader.isReadOnly());
        const QString reason = reader.readOnlyReason();
        QVERIFY2(reason.contains(expected), qPrintable(reason));
        QVERIFY2(reason.contains(QStringLiteral("nur zum Lesen geöffnet: Änderungen können nicht gespeichert werden.")),
            qPrintable(reason));
        // Reading must still work; only writing is closed.
        QCOMPARE(firstValue(reader, QStringLiteral("Select count(*) from Server")).toInt(), 1);
        // The writes are varied in form: a comment in front, an INSERT behind a WITH, lower case.
        // One names the existing server 1 and would satisfy the rule, but it must be refused as
        // well. Each has to give exactly the reason the connection states.
        for (const char *write : { "INSERT INTO Bios (ServerID, Modell) VALUES (4711, 'x')",
                 "/* Nachtrag */ insert into BIOS (ServerID) values (4711)",
                 "WITH neu AS (SELECT 4711 AS s) INSERT INTO Bios (ServerID) SELECT s FROM neu",
                 "UPDATE Bios SET ServerID = 4711", "insert into BIOS (ServerID) values (1)", "Delete from Server" })
            QCOMPARE(refusalOf(reader, QString::fromUtf8(write)), reason);
        // The second way to write: a recordset that saves a new row by update(), not by execute().
        // The condition id = -1 finds nothing, so the row from addNew() is the only one it holds.
        Db::Recordset rs;
        rs.setCursorLocation(Db::CursorLocation::Client);
        rs.setCursorType(Db::CursorType::Keyset);
        rs.setLockType(Db::LockType::Optimistic);
        rs.open(QStringLiteral("Select * from Bios where id = -1"), reader);
        rs.addNew();
        rs.setValue(QStringLiteral("ServerID"), 4711);
        try {
            rs.update();
            QFAIL("a row was saved without the rule");
        } catch (const Db::DbError &error) {
            QCOMPARE(error.description(), reason);
        }
    }
    if (engine == QLatin1String("sqlite")) {
        // The handles of the branch above are gone, so the connection is reached by its name.
        // ROLLBACK ends the lock, without which the owner's start below could not put the rule in.
        QSqlQuery(QSqlDatabase::database(holder)).exec(QStringLiteral("ROLLBACK"));
        QSqlDatabase::database(holder).close();
        QSqlDatabase::removeDatabase(holder);
    }
    Db::Recordset bios;
    bios.open(QStringLiteral("Select ServerID from Bios"), c);
    // Still the one row from the beginning, below server 1: none of the attempts left anything
    // behind.
    QCOMPARE(bios.recordCount(), 1);
    QCOMPARE(bios.value(0).toInt(), 1);

    // Once a start could put the rule in, the same login writes again, below existing parents only.
    Connection owner;
    // Opened for its effect: this start may change the tables and nobody holds them now, so it
    // puts the rule in for everyone.
    owner.open(db.server(), db.databaseName(), db.user(), db.password());
    QVERIFY(!owner.isReadOnly());
    Connection writer;
    // The same login as the reader had, now opened for writing: what counts is whether the rule is
    // in the database, not who put it there.
    writer.open(db.server(), db.databaseName(), user, password);
    QVERIFY2(!writer.isReadOnly(), qPrintable(writer.readOnlyReason()));
    QVERIFY(refusedAsOrphan(writer, QStringLiteral("INSERT INTO Bios (ServerID, Modell) VALUES (4711, 'x')")));
    writer.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));
    // One row from before and one from this login; the orphan is not among them.
    QCOMPARE(firstValue(writer, QStringLiteral("Select count(*) from Bios")).toInt(), 2);
}

/** A trigger of the rule switched off past the program is switched on again by the next start; a login
 *  that may not do so opens the database for reading only. */
void ParentRowsTest::switchedOffRule_switchedOnAtTheNextStart()
{
    if (!TestDatabase::engines().contains(QStringLiteral("postgres")))
        QSKIP("SQLite's triggers cannot be switched off.");
    TestDatabase db(QStringLiteral("postgres"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    c.execute(QStringLiteral("Insert into Server (Name) Values ('S1')"));
    c.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));
    // DISABLE TRIGGER USER switches off only the triggers made by hand. Those PostgreSQL keeps for
    // its foreign keys stay on, and the check below depends on that.
    rawExec(c,
        { QStringLiteral("ALTER TABLE \"Bios\" DISABLE TRIGGER USER"),
            QStringLiteral("ALTER TABLE \"Server\" DISABLE TRIGGER USER") });
    // The foreign key behind the triggers still refuses the row, at its commit, in German.
    QVERIFY(refusedAsOrphan(c, QStringLiteral("insert into BIOS (ServerID) values (4711)")));

    RowRightsLogin member(c);
    Connection reader;
    reader.open(db.server(), db.databaseName(), member.name(), RowRightsLogin::password());
    // A switched-off rule counts as missing: this login may not alter the tables, so it cannot
    // repair it.
    QVERIFY(reader.isReadOnly());

    Connection next;
    next.open(db.server(), db.databaseName(), db.user(), db.password());
    QVERIFY(!next.isReadOnly());
    // A 'D' in tgenabled marks a trigger that is switched off.
    QCOMPARE(firstValue(next,
                 QStringLiteral("Select count(*) from pg_trigger where tgname like 'tabulo%' and tgenabled = 'D'"))
                 .toInt(),
        0);
    QVERIFY(refusedAsOrphan(next, QStringLiteral("insert into BIOS (ServerID) values (4711)")));
    // Server 1 has a BIOS row below it, so the delete meets the rule's other side, the guard on
    // the parent table.
    QVERIFY(refusalOf(next, QStringLiteral("Delete from Server where id = 1"))
                .startsWith(QStringLiteral("Der Datensatz (Tabelle \"Server\", ID 1) kann nicht gelöscht werden")));
    // The same login that was read-only before: with the triggers on again it may write.
    Connection member2;
    member2.open(db.server(), db.databaseName(), member.name(), RowRightsLogin::password());
    QVERIFY(!member2.isReadOnly());
}

/** The triggers read the program's own tables, whatever tables of the same name a session finds first. */
void ParentRowsTest::searchPath_leadsNoTriggerToAnotherTable()
{
    if (!TestDatabase::engines().contains(QStringLiteral("postgres")))
        QSKIP("SQLite has no search path.");
    TestDatabase db(QStringLiteral("postgres"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    c.execute(QStringLiteral("Insert into Server (Name) Values ('S1')"));
    c.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));
    // The decoys are made to mislead both checks. alt."Server" has id 4711, so a trigger that
    // looked up plain "Server" under this path would accept the orphan. alt."Bios" is empty, so a
    // check for children would find none and let server 1 be deleted.
    rawExec(c,
        { QStringLiteral("CREATE SCHEMA alt"), QStringLiteral("CREATE TABLE alt.\"Server\" (id integer)"),
            QStringLiteral("INSERT INTO alt.\"Server\" VALUES (4711)"),
            QStringLiteral("CREATE TABLE alt.\"Bios\" (\"ServerID\" integer)"),
            QStringLiteral("SET search_path = alt, public") });
    QSqlQuery q(c.sqlDatabase());
    // Sent on the same session, where the search path is in force. The prefix public leads the
    // statement to the program's table; what the trigger reads is then up to the trigger.
    QVERIFY(!q.exec(QStringLiteral("INSERT INTO public.\"Bios\" (\"ServerID\") VALUES (4711)")));
    QVERIFY2(q.lastError().databaseText().contains(QStringLiteral("Der übergeordnete Datensatz (Tabelle \"Server\", "
                                                                  "ID 4711) ist nicht mehr vorhanden")),
        qPrintable(q.lastError().databaseText()));
    QVERIFY(!q.exec(QStringLiteral("DELETE FROM public.\"Server\" WHERE id = 1")));
    QVERIFY2(q.lastError().databaseText().contains(QStringLiteral("kann nicht gelöscht werden")),
        qPrintable(q.lastError().databaseText()));
    // Put back first, since the two counts below use plain names and would otherwise read the
    // decoys.
    rawExec(c, { QStringLiteral("RESET search_path") });
    QCOMPARE(firstValue(c, QStringLiteral("Select count(*) from Bios")).toInt(), 1);
    QCOMPARE(firstValue(c, QStringLiteral("Select count(*) from Server")).toInt(), 1);
}

namespace {

/** Rows of every parent/child pair whose parent is gone. */
int orphanCount(const Connection &c)
{
    int count = 0;
    // Unlike orphans(), this goes through the program's recordset with bracketed names and returns
    // only the sum. A pair whose query gives no row adds 0.
    for (const Db::SchemaRelations::Relation &r : Db::SchemaRelations::all())
        count += firstValue(c,
            QStringLiteral("Select count(*) from [%1] where [%2] is not null and not exists "
                           "(Select 1 from [%3] where [%3].id = [%1].[%2])")
                .arg(r.child, r.key, r.parent))
                     .toInt();
    return count;
}

} // namespace

void ParentRowsTest::snapshotIsolation_deleteBesideNewChild_leavesNoOrphan_data()
{
    QTest::addColumn<QString>("isolation");
    QTest::addColumn<bool>("program");
    // The engine's default level is left out: there each statement sees what was committed before
    // it, so the delete would simply find the new child.
    for (const char *isolation : { "repeatable read", "serializable" }) {
        QTest::addRow("%s, a SQL tool", isolation) << QString::fromLatin1(isolation) << false;
        QTest::addRow("%s, the program", isolation) << QString::fromLatin1(isolation) << true;
    }
}

/**
 * A deletes a server in a transaction whose snapshot was taken before B added a row below it and
 * committed: the server stays, and A hears why. A is a SQL tool that begins at that level, or the program
 * on a login whose transactions begin at that level.
 */
void ParentRowsTest::snapshotIsolation_deleteBesideNewChild_leavesNoOrphan()
{
    QFETCH(QString, isolation);
    QFETCH(bool, program);
    if (!TestDatabase::engines().contains(QStringLiteral("postgres")))
        QSKIP("Snapshots of a transaction are PostgreSQL's.");
    TestDatabase db(QStringLiteral("postgres"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    for (int i = 1; i <= 4; ++i)
        c.execute(QStringLiteral("Insert into Server (Name) Values ('S%1')").arg(i));
    // The colleague B adds at the engine's default level.
    Connection b;
    // B must be open before the database's default is changed: the setting reaches only sessions
    // that begin afterwards, and B is to stay at the engine's default.
    b.open(db.server(), db.databaseName(), db.user(), db.password());
    rawExec(c,
        { QStringLiteral("ALTER DATABASE \"%1\" SET default_transaction_isolation = '%2'")
                .arg(db.databaseName(), isolation) });
    // Opened after the change, so the transactions that the program begins here without naming a
    // level get the one under test.
    Connection a;
    a.open(db.server(), db.databaseName(), db.user(), db.password());

    QString refusal;
    if (program) {
        a.beginTransaction();
        // PostgreSQL takes the snapshot at the first query, not at BEGIN. This read fixes it
        // before B writes; without it A would see the new child and the case would be an ordinary
        // refusal.
        QCOMPARE(firstValue(a, QStringLiteral("Select count(*) from Bios")).toInt(), 0);
        // Committed at once, and invisible to A: for A's snapshot server 4 still has nothing below
        // it.
        b.execute(QStringLiteral("insert into BIOS (ServerID) values (4)"));
        try {
            // Delete and commit are in one try, since the refusal may come with either of them.
            a.execute(QStringLiteral("Delete from Server where id = 4"));
            a.commitTransaction();
        } catch (const Db::DbError &error) {
            refusal = error.description();
            a.rollbackTransaction();
        }
        // Two messages are right: the rule names the server that still has rows, or the program
        // tells the engine's serialization failure as a change by another user.
        QVERIFY2(refusal.startsWith(QStringLiteral("Der Datensatz (Tabelle \"Server\""))
                || refusal.startsWith(QStringLiteral("Die Änderung wurde nicht gespeichert, weil ein anderer Benutzer")),
            qPrintable(refusal));
    } else {
        QSqlQuery tool(a.sqlDatabase());
        // BEGIN and the read run on the session that tool uses below, and the read again fixes the
        // snapshot.
        rawExec(a,
            { QStringLiteral("BEGIN ISOLATION LEVEL ") + isolation.toUpper(),
                QStringLiteral("SELECT count(*) FROM \"Bios\"") });
        rawExec(b, { QStringLiteral("INSERT INTO \"Bios\" (\"ServerID\") VALUES (4)") });
        // COMMIT is sent only when the delete ran, so lastError() belongs to the step that failed.
        // If both ran, the text stays empty and the check below fails.
        if (!tool.exec(QStringLiteral("DELETE FROM \"Server\" WHERE id = 4"))
            || !tool.exec(QStringLiteral("COMMIT")))
            refusal = tool.lastError().databaseText();
        // Ends the transaction if the failed delete left it open; after a failed COMMIT there is
        // nothing left to end.
        QSqlQuery(a.sqlDatabase()).exec(QStringLiteral("ROLLBACK"));
        // The engine's serialization failure, or its foreign key's refusal, which the program tells in German.
        QVERIFY2(refusal.contains(QStringLiteral("could not serialize access"))
                || Db::ParentRows::foreignKeyRefusalIn(refusal).contains(
                    QRegularExpression(QStringLiteral("^Der Datensatz \\(Tabelle \"Server\"(, ID 4)?\\) kann nicht "
                                                      "gelöscht werden: Zu ihm gehören noch Datensätze \\(Tabelle "
                                                      "\"Bios\"\\)\\.$"))),
            qPrintable(refusal));
    }
    // Asked on c, outside A's transaction: the server is there, and the child that B added has its
    // parent.
    QCOMPARE(firstValue(c, QStringLiteral("Select count(*) from Server where id = 4")).toInt(), 1);
    QCOMPARE(orphanCount(c), 0);
}

void ParentRowsTest::schemaOfTheTables_namedWhateverTheSearchPath_data()
{
    QTest::addColumn<bool>("owner");
    QTest::addColumn<bool>("ownSchema"); // else another schema with a table named like a parent comes first
    QTest::newRow("member with a schema of its own") << false << true;
    QTest::newRow("owner with a schema of its own") << true << true;
    QTest::newRow("member whose search path finds another Server first") << false << false;
}

/**
 * The rule and the catalog are those of the schema that holds the program's tables, whatever schema a
 * login's search path puts first: a database made before the rule gets it from its owner and stays
 * read-only for a member; with the rule in place a member writes, to the program's tables.
 */
void ParentRowsTest::schemaOfTheTables_namedWhateverTheSearchPath()
{
    QFETCH(bool, owner);
    QFETCH(bool, ownSchema);
    if (!TestDatabase::engines().contains(QStringLiteral("postgres")))
        QSKIP("SQLite has no schemas.");
    TestDatabase db(QStringLiteral("postgres"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    c.execute(QStringLiteral("Insert into Server (Name) Values ('S1')"));
    c.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));
    RowRightsLogin member(c);
    const QString user = owner ? db.user() : member.name();
    const QString password = owner ? db.password() : RowRightsLogin::password();
    if (ownSchema) {
        // With PostgreSQL's default search path the schema named like the user comes before
        // public. An empty schema of that name is enough to make it the session's current one
        // while the tables lie elsewhere.
        rawExec(c, { QStringLiteral("CREATE SCHEMA \"%1\" AUTHORIZATION \"%1\"").arg(user) });
        // Only this branch removes the rule. With the decoy below it stays in place, and the login
        // merely has to find it.
        dropTriggers(c);
    } else {
        // The login needs rights on the decoy, or it could not be misled by it. The path is stored
        // with the role and takes effect in sessions opened afterwards, which is why the login
        // opens only below.
        rawExec(c,
            { QStringLiteral("CREATE SCHEMA alt"), QStringLiteral("CREATE TABLE alt.\"Server\" (id integer)"),
                QStringLiteral("INSERT INTO alt.\"Server\" VALUES (4711), (4712)"),
                QStringLiteral("GRANT USAGE ON SCHEMA alt TO ") + member.name(),
                QStringLiteral("GRANT SELECT ON alt.\"Server\" TO ") + member.name(),
                QStringLiteral("ALTER ROLE %1 SET search_path = alt, public").arg(member.name()) });
    }

    Connection login;
    login.open(db.server(), db.databaseName(), user, password, 2);
    // The only one of the three cases that ends read-only: the rule is missing and this login may
    // not add it.
    if (!owner && ownSchema) {
        QVERIFY(login.isReadOnly());
        QVERIFY2(login.readOnlyReason().contains(QStringLiteral("fehlt noch die Regel")),
            qPrintable(login.readOnlyReason()));
        QVERIFY(!refusalOf(login, QStringLiteral("INSERT INTO [Bios] ([ServerID]) VALUES (4721)")).isEmpty());
        QVERIFY(!refusalOf(login, QStringLiteral("DELETE FROM [Server] WHERE [id] = 1")).isEmpty());
    } else {
        QVERIFY2(!login.isReadOnly(), qPrintable(login.readOnlyReason()));
        // The count tells the tables apart: the program's Server has one row, the decoy two.
        QCOMPARE(firstValue(login, QStringLiteral("Select count(*) from Server")).toInt(), 1);
        // 4721 is missing from the decoy as well, so this shows that the rule works; that the
        // right table was read is shown by the count above.
        QVERIFY(refusedAsOrphan(login, QStringLiteral("INSERT INTO [Bios] ([ServerID]) VALUES (4721)")));
        QVERIFY(refusalOf(login, QStringLiteral("DELETE FROM [Server] WHERE [id] = 1"))
                    .startsWith(QStringLiteral("Der Datensatz (Tabelle \"Server\", ID 1) kann nicht gelöscht werden")));
        login.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));
    }
    // Closed before the last checks, and before the object that drops the role goes.
    login.close();
    // Holds for each case: server 1 was refused to every login, whether by read-only mode or by
    // the rule.
    QCOMPARE(firstValue(c, QStringLiteral("Select count(*) from Server")).toInt(), 1);
    QCOMPARE(orphanCount(c), 0);
}

/** A TRUNCATE that empties a parent table with every table below it leaves nothing below a missing
 *  parent and runs; one that leaves a table below out is refused. */
void ParentRowsTest::truncate_withEveryTableBelow_runs()
{
    if (!TestDatabase::engines().contains(QStringLiteral("postgres")))
        QSKIP("SQLite has no TRUNCATE.");
    TestDatabase db(QStringLiteral("postgres"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    c.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('K1')"));
    c.execute(QStringLiteral("Insert into Server (KundenID, Name) Values (1, 'S1')"));
    c.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));
    c.execute(QStringLiteral("Insert into Dienste (ServerID, Name) Values (1, 'D')"));
    c.execute(QStringLiteral("Insert into Eigenschaften (DiensteID, Name) Values (1, 'E')"));
    // Collects every table below Server, at any depth. The list grows while the loop runs, so it
    // goes by index and asks for the size anew: Dienste is added for Server, and Eigenschaften
    // when the turn comes to Dienste. A range-based loop must not be used on a list that changes.
    QStringList below { QStringLiteral("Server") };
    for (int i = 0; i < below.size(); ++i) {
        for (const Db::SchemaRelations::Relation &r : Db::SchemaRelations::childrenOf(below.at(i))) {
            // The relation's name is turned into the spelling of the database, because PostgreSQL
            // heeds case in quoted names. An empty result is passed over, and a table already
            // listed is not added again, which also ends the loop if tables refer to each other.
            const QString table = c.tableSpelling(r.child);
            if (!table.isEmpty() && !below.contains(table))
                below << table;
        }
    }
    QStringList quoted;
    for (const QString &table : std::as_const(below))
        quoted << QLatin1Char('"') + table + QLatin1Char('"');
    QSqlQuery tool(c.sqlDatabase());
    // Without the properties, rows of which name a service.
    QStringList without = quoted;
    // The property 'E' hangs below service 1, so emptying Dienste without Eigenschaften would
    // leave an orphan.
    without.removeAll(QStringLiteral("\"Eigenschaften\""));
    // A refused TRUNCATE empties none of its tables; the service is still counted afterwards.
    QVERIFY(!tool.exec(QStringLiteral("TRUNCATE ") + without.join(QStringLiteral(", "))));
    QCOMPARE(firstValue(c, QStringLiteral("Select count(*) from Dienste")).toInt(), 1);
    QVERIFY2(tool.exec(QStringLiteral("TRUNCATE ") + quoted.join(QStringLiteral(", "))),
        qPrintable(tool.lastError().text()));
    QCOMPARE(firstValue(c, QStringLiteral("Select count(*) from Server")).toInt(), 0);
    // Kunden is a parent of Server, not a table below it, so its row has to survive.
    QCOMPARE(firstValue(c, QStringLiteral("Select count(*) from Kunden")).toInt(), 1);
    QCOMPARE(orphanCount(c), 0);
}

void ParentRowsTest::readOnlySession_notLiftedByAStatement_data()
{
    QTest::addColumn<QString>("lift");
    // The last argument of set_config, false, asks for the value to last beyond the current
    // transaction.
    QTest::newRow("set_config of the default") << "SELECT set_config('default_transaction_read_only', 'off', false)";
    QTest::newRow("set_config of the transaction") << "SELECT set_config('transaction_read_only', 'off', false)";
    QTest::newRow("a comment first") << "/* aus */ select pg_catalog.set_config('default_transaction_read_only', "
                                        "'false', false)";
    QTest::newRow("begun read-write") << "START TRANSACTION READ WRITE";
    QTest::newRow("session characteristics") << "SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE";
    QTest::newRow("everything reset") << "RESET ALL";
}

/** A connection open for reading only stays so whatever statement it ran before: a write hidden in a read
 *  after it is refused with the German reason. */
void ParentRowsTest::readOnlySession_notLiftedByAStatement()
{
    QFETCH(QString, lift);
    if (!TestDatabase::engines().contains(QStringLiteral("postgres")))
        QSKIP("SQLite's read-only connections open the file for reading only.");
    TestDatabase db(QStringLiteral("postgres"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    c.execute(QStringLiteral("Insert into Server (Name) Values ('S1')"));
    // Without the rule, a login that cannot add it is opened for reading only; that is the state
    // the statement under test tries to lift.
    dropTriggers(c);
    RowRightsLogin member(c);
    Connection reader;
    reader.open(db.server(), db.databaseName(), member.name(), RowRightsLogin::password(), 1);
    QVERIFY(reader.isReadOnly());
    try {
        reader.execute(lift);
    } catch (const Db::DbError &) {
        // refused or not: what counts is the statement after it
    }
    // The first statement returns rows like a query but writes inside its WITH. The second is a
    // plain read after it, which shows that the refusal did not leave the session in a broken
    // transaction.
    for (const char *write : { "WITH x AS (INSERT INTO Bios (ServerID) VALUES (4711) RETURNING id) SELECT id FROM x",
             "SELECT id FROM Server" }) {
        const QString outcome = refusalOf(reader, QString::fromUtf8(write));
        if (QByteArray(write).startsWith("WITH"))
            QCOMPARE(outcome, reader.readOnlyReason());
        else
            QVERIFY2(outcome.isEmpty(), qPrintable(outcome));
    }
    // Counted on the owner's connection, which sees what was really committed.
    QCOMPARE(firstValue(c, QStringLiteral("Select count(*) from Bios")).toInt(), 0);
}

void ParentRowsTest::sqliteRowid_changesNoIdBelowWhichRowsHang_data()
{
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("refused");
    // Servers 1 and 2 and customer 2 have rows below them, so their ids are fixed; server 3 is
    // free. The change of every row would be allowed for servers 3 and 4 but has to fail as a
    // whole because of the other two.
    const struct
    {
        const char *name;
        const char *statement;
        bool refused;
    } cases[] = {
        { "rowid", "UPDATE Server SET rowid = 999 WHERE id = 1", true },
        { "_rowid_", "UPDATE Server SET _rowid_ = 999 WHERE id = 1", true },
        { "oid", "update server set OID = 999 where id = 2", true },
        { "quoted", "UPDATE \"Server\" SET \"_ROWID_\" = 999 WHERE \"id\" = 2", true },
        { "bracketed", "UPDATE [Server] SET [rowid] = 999 WHERE [id] = 1", true },
        { "every row", "UPDATE Server SET rowid = rowid + 1000", true },
        { "comment first", "/* Umzug */ UPDATE Server SET oid = -oid WHERE Name = 'srv1'", true },
        { "customer", "UPDATE Kunden SET _rowid_ = 7 WHERE id = 2", true },
        { "server without rows", "UPDATE Server SET rowid = 999 WHERE id = 3", false },
    };
    // Each case runs twice, so 9 statements give 18 rows.
    for (const bool raw : { true, false }) {
        for (const auto &c : cases)
            QTest::addRow("%s, %s", raw ? "raw session" : "program", c.name)
                << raw << QString::fromUtf8(c.statement) << c.refused;
    }
}

/** The id of an INTEGER PRIMARY KEY is the row's rowid: a change under any of its names is an id change. */
void ParentRowsTest::sqliteRowid_changesNoIdBelowWhichRowsHang()
{
    QFETCH(bool, raw);
    QFETCH(QString, statement);
    QFETCH(bool, refused);
    if (!TestDatabase::engines().contains(QStringLiteral("sqlite")))
        QSKIP("The rowid is SQLite's.");
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    addServers(c);

    QString refusal;
    // The raw session has none of the program's settings, so what refuses there can only be stored
    // in the database file. The program's way goes through execute().
    if (raw) {
        RawSqlite colleague(db);
        QVERIFY(colleague.isOpen());
        refusal = colleague.refusalOf(statement);
    } else {
        refusal = refusalOf(c, statement);
    }
    // A refusal must also have changed nothing: names are read back by id, so a row that had moved
    // would be missed under its old id.
    if (refused) {
        QVERIFY2(refusal.startsWith(QStringLiteral("Die ID des Datensatzes (Tabelle \"")), qPrintable(refusal));
        QVERIFY2(refusal.contains(QStringLiteral(") kann nicht geändert werden: Zu ihm gehören noch Datensätze")),
            qPrintable(refusal));
        QCOMPARE(
            firstValue(c, QStringLiteral("Select Name from Server where id = 1")).toString(), QStringLiteral("srv1"));
        QCOMPARE(
            firstValue(c, QStringLiteral("Select Name from Server where id = 2")).toString(), QStringLiteral("srv2"));
        QCOMPARE(
            firstValue(c, QStringLiteral("Select Kunde from Kunden where id = 2")).toString(), QStringLiteral("K2"));
    } else {
        // The free server really moved: srv3 is found under 999.
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        QCOMPARE(
            firstValue(c, QStringLiteral("Select Name from Server where id = 999")).toString(), QStringLiteral("srv3"));
    }
    QCOMPARE(orphans(c), QStringList());
}

void ParentRowsTest::sqliteReplace_removesNoParentWithRows_data()
{
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("refusal");
    // Puts customer and name together, so equal names collide only within one customer. It is sent
    // through the program's connection.
    const QString byName = QStringLiteral("CREATE UNIQUE INDEX [UX_Server_Name] ON [Server] ([KundenID], [Name])");
    const QString sameId = QStringLiteral("kann nicht gespeichert werden: Der Datensatz mit derselben ID kann nicht "
                                          "ersetzt werden, denn zu ihm gehören noch Datensätze (Tabelle \"");
    const QString sameName = QStringLiteral("kann nicht gespeichert werden: Der Datensatz mit demselben Wert im "
                                            "eindeutigen Index \"UX_Server_Name\" kann nicht ersetzt werden, denn "
                                            "zu ihm gehören noch Datensätze (Tabelle \"");
    // The cases use the rows of addServers(). Renaming server 3 to 'srv1' collides with (1,
    // 'srv1'), which is server 1 with rows below it, and is refused. Inserting (1, 'srv3')
    // collides with server 3, which has none, and runs. The upsert changes the old row in place
    // and removes nothing.
    const struct
    {
        const char *name;
        QString setup;
        const char *statement;
        QString refusal; // empty: the statement runs
    } cases[] = {
        { "update or replace onto a server with rows", {}, "UPDATE OR REPLACE Server SET id = 2 WHERE id = 4", sameId },
        { "insert or replace", {}, "INSERT OR REPLACE INTO Server (id, KundenID, Name) VALUES (1, 2, 'Neu bei K2')",
            sameId },
        { "replace into", {}, "REPLACE INTO Server (id, KundenID, Name) VALUES (2, 1, 'x')", sameId },
        { "lower case after a comment", {}, "/* neu */ insert or replace into server (Name, id) values ('y', 1)",
            sameId },
        { "customer", {}, "INSERT OR REPLACE INTO Kunden (id, Kunde) VALUES (1, 'neu')", sameId },
        { "rowid onto a server with rows", {}, "UPDATE OR REPLACE Server SET rowid = 1 WHERE id = 3", sameId },
        { "index of a script, insert", byName, "INSERT OR REPLACE INTO Server (KundenID, Name) VALUES (2, 'srv2')",
            sameName },
        { "index of a script, update", byName, "UPDATE OR REPLACE Server SET Name = 'srv1' WHERE id = 3", sameName },
        { "index of a script, other customer's server", byName,
            "UPDATE OR REPLACE Server SET KundenID = 2, Name = 'srv2' WHERE id = 1", sameName },
        { "server without rows", {}, "INSERT OR REPLACE INTO Server (id, KundenID, Name) VALUES (4, 2, 'neu')", {} },
        { "onto a server without rows", {}, "UPDATE OR REPLACE Server SET id = 3 WHERE id = 4", {} },
        { "index of a script, server without rows", byName,
            "INSERT OR REPLACE INTO Server (KundenID, Name) VALUES (1, 'srv3')", {} },
        { "upsert of a server without rows", {},
            "INSERT INTO Server (id, Name) VALUES (3, 'neu') ON CONFLICT (id) DO UPDATE SET Name = excluded.Name", {} },
    };
    // A unique index an update script puts on a text column compares without case, with the program's
    // collation: a session without the program's set-up writes nothing to that table, and SQLite says so.
    const QString noCollation = QStringLiteral("no such collation sequence");
    // In the raw session each case with the script's index expects the missing collation, also the
    // one that runs in the program's session.
    for (const bool raw : { true, false }) {
        for (const auto &c : cases)
            QTest::addRow("%s, %s", raw ? "raw session" : "program's session", c.name)
                << raw << c.setup << QString::fromUtf8(c.statement)
                << (raw && c.setup == byName ? noCollation : c.refusal);
    }
}

/**
 * A REPLACE removes the rows its new row collides with, on the id or on any unique index, without the
 * delete triggers of a session that did not switch on recursive triggers: such a row is kept while rows
 * hang below it, whoever sends the statement. (The program's own statements make no REPLACE: its session
 * sends them as a tool would.)
 */
void ParentRowsTest::sqliteReplace_removesNoParentWithRows()
{
    QFETCH(bool, raw);
    QFETCH(QString, setup);
    QFETCH(QString, statement);
    QFETCH(QString, refusal);
    if (!TestDatabase::engines().contains(QStringLiteral("sqlite")))
        QSKIP("REPLACE is SQLite's.");
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    addServers(c);
    if (!setup.isEmpty())
        c.execute(setup); // an update script adds it after the rule was put in
    // Gives one line of text for the two servers with rows, "1:1:srv1 2:2:srv2" at the start. The
    // inner query sorts, so that the line comes out in id order and can be compared as a whole.
    const QString servers = QStringLiteral("Select group_concat(id || ':' || KundenID || ':' || Name, ' ') from "
                                           "(Select * from Server where id in (1, 2) order by id)");
    const QString before = firstValue(c, servers).toString();

    QString told;
    if (raw) {
        RawSqlite colleague(db);
        QVERIFY(colleague.isOpen());
        told = colleague.refusalOf(statement);
    } else {
        // The bare query takes the program's session but goes past execute(), so the statement
        // reaches the engine as it is written.
        QSqlQuery q(c.sqlDatabase());
        told = q.exec(statement) ? QString() : q.lastError().databaseText();
    }
    if (refusal.isEmpty()) {
        QVERIFY2(told.isEmpty(), qPrintable(told));
    } else {
        QVERIFY2(told.contains(refusal), qPrintable(told));
        // Besides the expected part, the message must begin like one of the rule's own sentences;
        // the missing collation is SQLite's text and is let through by name.
        QVERIFY2(told.startsWith(QStringLiteral("Der Datensatz (Tabelle \"")) || told.startsWith(QStringLiteral("Die ID"))
                || refusal == QLatin1String("no such collation sequence"),
            qPrintable(told));
        QCOMPARE(firstValue(c, servers).toString(), before);
    }
    QCOMPARE(orphans(c), QStringList());
    // A replaced server could also have taken its BIOS row with it, and then orphans() would find
    // nothing. The count shows that both rows are still there.
    QCOMPARE(firstValue(c, QStringLiteral("Select count(*) from Bios where ServerID in (1, 2)")).toInt(), 2);
}

/** Every parent/child pair of the schema: a parent with one row below it is neither replaced nor given
 *  another id through the rowid, and the refusal names the table below it. */
void ParentRowsTest::sqliteReplaceAndRowid_keepEveryParentWithRows()
{
    if (!TestDatabase::engines().contains(QStringLiteral("sqlite")))
        QSKIP("REPLACE and the rowid are SQLite's.");
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    RawSqlite colleague(db);
    QVERIFY(colleague.isOpen());
    int pairs = 0;
    for (const Db::SchemaRelations::Relation &r : Db::SchemaRelations::all()) {
        // Writes past the program and returns the new id. A failure is only printed here; for the
        // two parents the check on their ids below ends the test.
        const auto insert = [&](const QString &sql) {
            QSqlQuery insertion(c.sqlDatabase());
            if (!insertion.exec(sql))
                qWarning("%s: %s", qPrintable(sql), qPrintable(insertion.lastError().text()));
            return insertion.lastInsertId().toLongLong();
        };
        // DEFAULT VALUES names no column, so the same statement serves every parent table.
        const qint64 parent = insert(QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(r.parent));
        // A second parent without children: it is the row to be moved onto the first, and later
        // the counter-case that may be replaced.
        const qint64 spare = insert(QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(r.parent));
        QVERIFY(parent > 0 && spare > parent);
        insert(QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (%3)").arg(r.child, r.key).arg(parent));
        // Each pair makes a parent of its own, so only this child table has a row below it, and
        // the refusal has to name this table and no other.
        const QString below = QStringLiteral("Datensätze (Tabelle \"%1\")").arg(r.child);
        const QString pair = r.parent + QStringLiteral(" / ") + r.child + QStringLiteral(": ");
        // Four ways to lose the parent. With parent 5 and spare 6: a new row with id 5, a new row
        // with rowid 5, row 6 moved onto 5, and row 5 given the id -5.
        for (const QString &statement :
            { QStringLiteral("INSERT OR REPLACE INTO \"%1\" (id) VALUES (%2)").arg(r.parent).arg(parent),
                QStringLiteral("REPLACE INTO \"%1\" (rowid) VALUES (%2)").arg(r.parent).arg(parent),
                QStringLiteral("UPDATE OR REPLACE \"%1\" SET rowid = %2 WHERE id = %3")
                    .arg(r.parent)
                    .arg(parent)
                    .arg(spare),
                QStringLiteral("UPDATE \"%1\" SET _rowid_ = -id WHERE id = %2").arg(r.parent).arg(parent) }) {
            const QString told = colleague.refusalOf(statement);
            QVERIFY2(told.contains(below), qPrintable(pair + statement + QStringLiteral(": ") + told));
        }
        // The spare row has nothing below it: it may be replaced.
        QVERIFY2(colleague.refusalOf(QStringLiteral("REPLACE INTO \"%1\" (id) VALUES (%2)").arg(r.parent).arg(spare))
                     .isEmpty(),
            qPrintable(pair));
        ++pairs;
    }
    QCOMPARE(pairs, Db::SchemaRelations::all().size());
    QCOMPARE(orphans(c), QStringList());
}

/**
 * A unique index a colleague adds past the program: the parent tables refuse every change until the
 * rule knows the index (the program puts it in at its next start, or at its next change of the table),
 * and from then on a REPLACE through it keeps every parent with rows, also for an index on an expression
 * or on part of the rows.
 */
void ParentRowsTest::sqliteUniqueIndexMadeByAColleague_replaceRefusedUntilTheRuleKnowsIt()
{
    if (!TestDatabase::engines().contains(QStringLiteral("sqlite")))
        QSKIP("REPLACE is SQLite's.");
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    addServers(c);
    RawSqlite colleague(db);
    QVERIFY(colleague.isOpen());
    // Two indexes that are awkward to read: one on an expression and only for customer 2, one with
    // a blank in its name, a sort direction and a trailing comment with a parenthesis and a comma.
    // Both use NOCASE, which SQLite brings along, so the bare session can write through them.
    for (const char *index : { "CREATE UNIQUE INDEX UX_Name ON Server (lower(Name) COLLATE NOCASE) WHERE KundenID = 2",
             "create unique index \"UX Kunde\" on SERVER (\"KundenID\" DESC, [Name] collate nocase) -- (x, y)" })
        QCOMPARE(colleague.refusalOf(QString::fromUtf8(index)), QString());
    const QString unknown = QStringLiteral("Die eindeutigen Indizes der Tabelle \"Server\" wurden außerhalb von Tabulo "
                                           "geändert");
    // 'SRV1' of customer 1 would replace server 1 through the second index. The rule does not know
    // that index yet, so the table is closed altogether.
    QString told
        = colleague.refusalOf(QStringLiteral("INSERT OR REPLACE INTO Server (KundenID, Name) VALUES (1, 'SRV1')"));
    QVERIFY2(told.startsWith(unknown), qPrintable(told));
    // A plain UPDATE without REPLACE is refused for the same reason.
    told = colleague.refusalOf(QStringLiteral("UPDATE Server SET Name = 'srv1' WHERE id = 3"));
    QVERIFY2(told.startsWith(unknown), qPrintable(told));
    // Rows below the parents are written as before.
    QCOMPARE(colleague.refusalOf(QStringLiteral("INSERT INTO Bios (ServerID) VALUES (3)")), QString());
    // The program's connection, open since before, brings the rule in line and saves.
    {
        // A save through the program's connection, with an empty recordset as the frame for the
        // new row. It adds srv9 for customer 2, which has nothing below it and is replaced in the
        // last case.
        Db::Recordset rs;
        rs.setCursorLocation(Db::CursorLocation::Client);
        rs.setCursorType(Db::CursorType::Keyset);
        rs.setLockType(Db::LockType::Optimistic);
        rs.open(QStringLiteral("Select * from Server where id = -1"), c);
        rs.addNew();
        rs.setValue(QStringLiteral("KundenID"), 2);
        rs.setValue(QStringLiteral("Name"), QStringLiteral("srv9"));
        rs.update();
    }

    // The cases run in this order on the same rows, and each sees what the earlier ones left.
    // 'Srv2 ' with a trailing blank is another name. A NULL customer collides with nobody. (1,
    // 'SRV2') is new, and when server 3 is then renamed to 'srv2' it replaces that row, which has
    // nothing below it.
    const struct
    {
        const char *statement;
        const char *index; // empty: the statement runs; "*" either index
    } cases[] = {
        { "INSERT OR REPLACE INTO Server (KundenID, Name) VALUES (1, 'SRV1')", "UX Kunde" },
        { "UPDATE OR REPLACE Server SET Name = 'Srv2 ' WHERE id = 4", "" },
        { "UPDATE OR REPLACE Server SET Name = 'SRV2' WHERE id = 4", "*" },
        { "INSERT OR REPLACE INTO Server (KundenID, Name) VALUES (NULL, 'srv2')", "" },
        { "UPDATE OR REPLACE Server SET KundenID = 2, Name = 'SrV2' WHERE id = 3", "*" },
        // srv2 is in UX_Name, a row of customer 1 is not
        { "INSERT OR REPLACE INTO Server (KundenID, Name) VALUES (1, 'SRV2')", "" },
        { "INSERT OR REPLACE INTO Server (KundenID, Name) VALUES (2, 'SRV1')", "" },
        { "UPDATE OR REPLACE Server SET Name = 'srv2' WHERE id = 3", "" },
        { "INSERT OR REPLACE INTO Server (KundenID, Name) VALUES (2, 'SRV9')", "" },
    };
    // A row that collides in both indexes may be refused with either name, so the star accepts any
    // message whose index begins with UX.
    for (const auto &r : cases) {
        const QString index = QString::fromUtf8(r.index);
        told = colleague.refusalOf(QString::fromUtf8(r.statement));
        if (index.isEmpty())
            QVERIFY2(told.isEmpty(), qPrintable(QString::fromUtf8(r.statement) + QStringLiteral(": ") + told));
        else
            QVERIFY2(told.contains(QStringLiteral(" kann nicht ersetzt werden"))
                    && told.contains(index == QLatin1String("*")
                            ? QStringLiteral("im eindeutigen Index \"UX")
                            : QStringLiteral("im eindeutigen Index \"%1\"").arg(index)),
                qPrintable(QString::fromUtf8(r.statement) + QStringLiteral(": ") + told));
    }
    QCOMPARE(orphans(c), QStringList());
    // These three have rows below them, server 3 since the BIOS row added above, so they must have
    // survived every REPLACE.
    QCOMPARE(firstValue(c, QStringLiteral("Select count(*) from Server where id in (1, 2, 3)")).toInt(), 3);
    // The comparison heeds case: 'srv9' was saved by the program, so a hit for 'SRV9' shows that
    // the row was replaced.
    QCOMPARE(firstValue(c, QStringLiteral("Select count(*) from Server where Name = 'SRV9'")).toInt(), 1);

    // A third index, made while both sessions are open. This time the program's next execute() has
    // to bring the rule in line, not a recordset.
    QCOMPARE(colleague.refusalOf(QStringLiteral("CREATE UNIQUE INDEX UX_Nummer ON Server (Seriennummer)")), QString());
    QCOMPARE(
        c.execute(QStringLiteral("Insert into Server (KundenID, Name, Seriennummer) Values (1, 'srv8', 'A1')")), 1);
    told = colleague.refusalOf(QStringLiteral("INSERT OR REPLACE INTO Server (Seriennummer) VALUES ('A1')"));
    QVERIFY2(told.isEmpty(), qPrintable(told)); // srv8 has no rows below it
    // The REPLACE above left a new row with only the serial number, so it is found by that number.
    // With a BIOS row below it, the same REPLACE must now fail.
    c.execute(QStringLiteral("Insert into Bios (ServerID) Select id from Server where Seriennummer = 'A1'"));
    told = colleague.refusalOf(QStringLiteral("REPLACE INTO Server (Seriennummer) VALUES ('A1')"));
    QVERIFY2(told.contains(QStringLiteral("im eindeutigen Index \"UX_Nummer\" kann nicht ersetzt werden")),
        qPrintable(told));

    // A start after a colleague changed them puts the rule in line as well.
    QCOMPARE(colleague.refusalOf(QStringLiteral("DROP INDEX UX_Name")), QString());
    QVERIFY(colleague.refusalOf(QStringLiteral("INSERT INTO Server (KundenID, Name) VALUES (1, 'srv5')"))
                .startsWith(unknown));
    Connection next;
    next.open(db.server(), db.databaseName(), db.user(), db.password());
    QVERIFY(!next.isReadOnly());
    // Runs again after the start, although that start only had to forget an index.
    QCOMPARE(colleague.refusalOf(QStringLiteral("INSERT INTO Server (KundenID, Name) VALUES (2, 'SRV7')")), QString());
    // The remaining index is still guarded: 'SRV1' of customer 1 meets server 1.
    told = colleague.refusalOf(QStringLiteral("REPLACE INTO Server (KundenID, Name) VALUES (1, 'SRV1')"));
    QVERIFY2(
        told.contains(QStringLiteral("im eindeutigen Index \"UX Kunde\" kann nicht ersetzt werden")), qPrintable(told));
    QCOMPARE(orphans(next), QStringList());
}

void ParentRowsTest::sqliteUniqueIndexShapes_readWhole_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("colliding"); // a row a server with rows below it has
    QTest::addColumn<QString>("free"); // a row no server has
    // The index takes the fourth letter and the customer: 'srv1' and 'xyz1' both give '1' for
    // customer 1 and collide, 'xyz5' gives '5'. The string in the condition holds a comma and a
    // parenthesis that must not be taken for the end of the list.
    QTest::newRow("expression with commas, condition with a comment and a string") << QStringLiteral(
        "CREATE UNIQUE INDEX U ON Server (substr(\"Name\", 4, 1), KundenID) WHERE /* nur */ \"Name\" "
        "<> 'a,b)'") << QStringLiteral("(1, 'xyz1')") << QStringLiteral("(1, 'xyz5')");
    // The name itself contains parentheses. Through NOCASE 'SRV1' equals 'srv1'.
    QTest::newRow("bracketed names, order and collation")
        << QStringLiteral("create unique index [U (1)] on [Server]([KundenID] ASC, [Name] COLLATE NOCASE DESC)")
        << QStringLiteral("(1, 'SRV1')") << QStringLiteral("(1, 'srv5')");
    // Names are unique across customers 1 and 2 here, so 'srv1' for customer 2 meets server 1.
    // With a NULL customer the row falls outside the condition and is not in the index.
    QTest::newRow("condition with a list and a parenthesis in a string")
        << QStringLiteral("CREATE UNIQUE INDEX U ON Server (Name) WHERE KundenID IN (1, 2) AND Name NOT LIKE '%)%'")
        << QStringLiteral("(2, 'srv1')") << QStringLiteral("(NULL, 'srv1')");
    // Customer 1 gives 'asrv1', which server 1 has; customer 2 gives 'bsrv1', which no server has.
    QTest::newRow("expression in parentheses")
        << QStringLiteral("CREATE UNIQUE INDEX U ON Server ((CASE WHEN KundenID = 1 THEN 'a' ELSE 'b' END) || Name)")
        << QStringLiteral("(1, 'srv1')") << QStringLiteral("(2, 'srv1')");
    // The first comment holds an open parenthesis and ends with its line, the second ends with the
    // statement. lower() makes 'SRV2' meet server 2.
    QTest::newRow("lines, comments and mixed case")
        << QStringLiteral("Create Unique Index U On Server (\r\n KundenID, -- Kunde, (x\r\n lower(Name)\r\n) Where "
                          "KundenID > 0 -- nur Kunden")
        << QStringLiteral("(2, 'SRV2')") << QStringLiteral("(2, 'SRV9')");
}

/** The rule reads a unique index a colleague made in any shape SQLite keeps: a REPLACE through it keeps a
 *  server with rows below it, and replaces a row it does not collide with as before. */
void ParentRowsTest::sqliteUniqueIndexShapes_readWhole()
{
    QFETCH(QString, index);
    QFETCH(QString, colliding);
    QFETCH(QString, free);
    if (!TestDatabase::engines().contains(QStringLiteral("sqlite")))
        QSKIP("REPLACE is SQLite's.");
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    addServers(c);
    RawSqlite colleague(db);
    QVERIFY(colleague.isOpen());
    QCOMPARE(colleague.refusalOf(index), QString());
    // Opened for its effect: this start reads the new index into the rule. Until then the
    // colleague could change nothing in the Server table.
    Connection next;
    next.open(db.server(), db.databaseName(), db.user(), db.password());
    QVERIFY(!next.isReadOnly());

    const QString replace = QStringLiteral("INSERT OR REPLACE INTO Server (KundenID, Name) VALUES ");
    // The row would replace a server with rows below it, so the refusal shows that columns,
    // expression and condition were all read as SQLite reads them.
    const QString told = colleague.refusalOf(replace + colliding);
    QVERIFY2(told.contains(QStringLiteral("kann nicht ersetzt werden, denn zu ihm gehören noch Datensätze")),
        qPrintable(told));
    // The other direction: an index read too broadly would refuse this row as well.
    QCOMPARE(colleague.refusalOf(replace + free), QString());
    QCOMPARE(colleague.refusalOf(replace + free), QString()); // replaces the row just written, if it collides
    QCOMPARE(firstValue(next, QStringLiteral("Select count(*) from Server where id in (1, 2)")).toInt(), 2);
    QCOMPARE(orphans(next), QStringList());
}

/** A database whose rule an earlier version put in (the id guarded only as "id", no REPLACE checks) gets
 *  the whole rule at the next start. */
void ParentRowsTest::sqliteRuleOfAnEarlierVersion_madeAnewAtTheNextStart()
{
    if (!TestDatabase::engines().contains(QStringLiteral("sqlite")))
        QSKIP("The rowid and REPLACE are SQLite's.");
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    addServers(c);
    dropTriggers(c);
    // Stands in for the older rule. Both triggers say only 'alt', which tells their refusal from
    // today's German text. The second watches the column by the name "id", and a change through
    // oid does not set it off.
    rawExec(c,
        { QStringLiteral("CREATE TRIGGER tabulo_parent_0123456789abcdef BEFORE DELETE ON \"Server\" FOR EACH ROW "
                         "BEGIN SELECT RAISE(ABORT, 'alt') WHERE EXISTS (SELECT 1 FROM \"Bios\" WHERE \"ServerID\" = "
                         "OLD.\"id\"); END"),
            QStringLiteral("CREATE TRIGGER tabulo_parent_fedcba9876543210 BEFORE UPDATE OF \"id\" ON \"Server\" FOR "
                           "EACH ROW WHEN NEW.\"id\" IS NOT OLD.\"id\" BEGIN SELECT RAISE(ABORT, 'alt') WHERE EXISTS "
                           "(SELECT 1 FROM \"Bios\" WHERE \"ServerID\" = OLD.\"id\"); END") });

    Connection next;
    next.open(db.server(), db.databaseName(), db.user(), db.password());
    QVERIFY(!next.isReadOnly());
    // Both old triggers must be gone by name. If they stayed beside the new ones, the refusals
    // below might come from either.
    QCOMPARE(firstValue(next,
                 QStringLiteral("Select count(*) from sqlite_master where name in ('tabulo_parent_0123456789abcdef', "
                                "'tabulo_parent_fedcba9876543210')"))
                 .toInt(),
        0);
    RawSqlite colleague(db);
    QVERIFY(colleague.isOpen());
    // The first gap of the older rule: the id changed under another name.
    QString told = colleague.refusalOf(QStringLiteral("UPDATE Server SET oid = 999 WHERE id = 1"));
    QVERIFY2(told.startsWith(QStringLiteral("Die ID des Datensatzes (Tabelle \"Server\") kann nicht geändert werden")),
        qPrintable(told));
    // The second gap: without recursive triggers a REPLACE removes the old row and sets off no
    // delete trigger, so the check has to happen as the new row arrives.
    told = colleague.refusalOf(QStringLiteral("INSERT OR REPLACE INTO Server (id, KundenID, Name) VALUES (2, 1, 'x')"));
    QVERIFY2(
        told.contains(QStringLiteral("Der Datensatz mit derselben ID kann nicht ersetzt werden")), qPrintable(told));
    QCOMPARE(orphans(next), QStringList());
    QCOMPARE(
        firstValue(next, QStringLiteral("Select Name from Server where id = 2")).toString(), QStringLiteral("srv2"));
}

void ParentRowsTest::schemaRefusals_toldInGerman_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("german");
    // The same sentence is expected for delete, update and insert, on each engine.
    const QString view = QStringLiteral("\"Serverliste\" ist eine Sicht: Datensätze können nur in ihren Tabellen "
                                        "gelöscht, geändert oder eingefügt werden.");
    for (const QString &engine : TestDatabase::engines()) {
        // The texts are compared from their beginning. For SQLite the whole sentence is fixed; for
        // the other engine only the part up to the colon is, and the reason after it is left open.
        QTest::addRow("%s: primary key column", qPrintable(engine))
            << engine << QStringLiteral("ALTER TABLE [Server] DROP COLUMN [id]")
            << (engine == QLatin1String("sqlite")
                       ? QStringLiteral("Die Spalte \"id\" kann nicht gelöscht werden: Sie ist der Primärschlüssel der "
                                        "Tabelle \"Server\".")
                       : QStringLiteral("Die Spalte \"id\" kann nicht gelöscht werden: "));
        QTest::addRow("%s: delete through a view", qPrintable(engine))
            << engine << QStringLiteral("DELETE FROM [Serverliste] WHERE [id] = 3") << view;
        QTest::addRow("%s: update through a view", qPrintable(engine))
            << engine << QStringLiteral("UPDATE Serverliste SET Name = 'x'") << view;
        // Here the schema prefix dbo and the N before the string come in as well; the message must
        // still name the view without the prefix.
        QTest::addRow("%s: insert through a view", qPrintable(engine))
            << engine << QStringLiteral("INSERT INTO [dbo].[Serverliste] ([Name]) VALUES (N'x')") << view;
    }
}

/** What the engine refuses in a change of the tables or through a view is told in German, naming the
 *  column, table or view. */
void ParentRowsTest::schemaRefusals_toldInGerman()
{
    QFETCH(QString, engine);
    QFETCH(QString, statement);
    QFETCH(QString, german);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    addServers(c);
    // A view no engine writes through.
    c.execute(QStringLiteral("CREATE VIEW [Serverliste] AS SELECT DISTINCT [id], [Name] FROM [Server]"));
    // Sent through the program's connection, since the German wording is what is tested here and
    // not the engine's own.
    const QString told = refusalOf(c, statement);
    QVERIFY2(told.startsWith(german), qPrintable(told));
    // The four servers of addServers(): neither the delete nor the insert through the view reached
    // the table, and the table itself is intact.
    QCOMPARE(firstValue(c, QStringLiteral("Select count(*) from Server")).toInt(), 4);
    QCOMPARE(orphans(c), QStringList());
}

// An application object without a window system is enough for the database drivers and the threads
// used here.
QTEST_GUILESS_MAIN(ParentRowsTest)
#include "ParentRowsTest.moc"
