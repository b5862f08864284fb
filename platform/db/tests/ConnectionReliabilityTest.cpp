/*
 * Disturbs the database under a Db::Connection and checks what the program then sees: a held lock,
 * ended sessions, a full or write-protected disk, a log left by a killed writer, a text with two
 * statements. A test opens one connection for the program it watches and, where needed, a second
 * one that plays the other program or the administrator and causes the trouble. The outcome is
 * read from the number and German text of the DbError and from the row count that customers()
 * gives. Tests on TestDatabase rely on an empty Kunden table at the start, while the disk and log
 * tests build their own file with makeDatabase(). No test function hands state to another, and
 * those that lack a PostgreSQL server or the right to mount skip themselves.
 */
#include <SmallDisk.h>
#include <TestDatabase.h>
#include <db/Connection.h>
#include <db/DbError.h>
#include <db/Recordset.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

#include <sys/stat.h>

using Db::Connection;
using Db::DbError;
using Db::Recordset;

namespace {

// Counts by reading the rows through a Recordset, not with Count(*), so each call is also an
// ordinary read on the connection under test. Several tests use it as "the next action" that has
// to notice a lost session. A DbError from open() passes on to the caller.
int customers(const Connection &connection)
{
    Recordset rs;
    rs.open(QStringLiteral("Select * from Kunden"), connection);
    return rs.recordCount();
}

// Ends every session on the test database but the caller's, as a server restart or a cut network does.
void cutOtherSessions(Connection &admin)
{
    // pg_backend_pid() spares the session that runs this, so admin can still count rows
    // afterwards. current_database() limits the cut to one database, so admin must be connected to
    // the test database itself and not to the master.
    admin.execute(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                 "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
}

} // namespace

/** Two programs on one SQLite file, a PostgreSQL server that goes away, and texts with a second statement. */
// QSKIP ends the function it stands in, so the check stands in each test function itself, not in a helper.
#define REQUIRE_POSTGRES()                                                                                             \
    do {                                                                                                               \
        if (!TestDatabase::engines().contains(QStringLiteral("postgres")))                                             \
            QSKIP("needs the PostgreSQL test server");                                                                 \
    } while (false)

// Qt Test runs each private slot as a test function, and a slot ending in _data first fills the
// table of rows for the slot of the same name without that ending. A new test needs its
// declaration here as well as its body below.
class ConnectionReliabilityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sqlite_secondWriterWaitsInsteadOfFailing();
    void sqlite_commonErrorsAreToldInGerman();
    void postgres_staleConnectionIsReopenedByTheNextRead();
    void postgres_serverAwayGivesOneErrorAndTheNextActionReconnects();
    void postgres_lostInsideTransaction_nothingHalfWritten();
    void postgres_lostSessionReleasesItsStatementsQuietly();
    void sqlite_writeProtectedDisk_opensForReading();
    void sqlite_fullDisk_isToldAsSuch();
    void sqlite_readOnly_showsRowsStillInTheLog_data();
    void sqlite_readOnly_showsRowsStillInTheLog();
    void sqlite_readOnly_seesAnotherProgramsWrites();
    void sqlite_readOnlyDisk_withUnreadableLog_isRefused();
    void postgres_errorsAreToldInGermanWithTheEnginesCause_data();
    void postgres_errorsAreToldInGermanWithTheEnginesCause();
    void secondStatement_isNeverRun_data()
    {
        // Columns come before rows, because a Qt Test row can only be filled into columns that
        // exist. The test body fetches the value under the name "engine".
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void secondStatement_isNeverRun();
    void identifiers_areCheckedAgainstTheCatalog_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void identifiers_areCheckedAgainstTheCatalog();
};

// Both writers have to succeed whichever gets its transaction first. The danger is a second
// transaction that starts as a mere reader: it would count 1 row, and SQLite would then refuse its
// step up to writing, because what it has read is out of date. Waiting in beginTransaction()
// avoids that.
void ConnectionReliabilityTest::sqlite_secondWriterWaitsInsteadOfFailing()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection first = db.connection();
    first.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Alt')"));

    // The first program is in the middle of a write when the second begins its delete.
    first.beginTransaction();
    // This uncommitted row is what the second program must wait for: with 'Alt' it makes the 2
    // rows expected in seen.
    first.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Neu')"));

    QSemaphore beginning;
    // -1 tells a thread that never got as far as counting from one that counted 0 rows.
    std::atomic<int> seen { -1 };
    QString failure;
    // The connection is made inside the thread because a Qt SQL connection may be used only in the
    // thread that created it. The error text is carried out in failure, since an exception must
    // not leave the thread function.
    QThread *second = QThread::create([&] {
        try {
            Connection connection;
            // The last argument is the patience with a held lock. It has to outlast the pause of
            // 300 ms below, unlike the 1 that the next test passes so that the wait runs out.
            connection.open(db.server(), db.databaseName(), db.user(), db.password(), 20);
            // Released only after open(), so a slow opening does not eat up the pause that is
            // meant for reaching the transaction.
            beginning.release();
            connection.beginTransaction();
            seen = customers(connection);
            connection.execute(QStringLiteral("Delete from Kunden"));
            connection.commitTransaction();
            connection.close();
        } catch (const DbError &error) {
            failure = error.description();
        }
    });
    second->start();
    QVERIFY(beginning.tryAcquire(1, 30000));
    // Give the second program time to reach its transaction while the first still writes; either
    // order must end with both writes done.
    QThread::msleep(300);
    first.commitTransaction();
    // Joining the thread is also what makes it right to read failure here: it is a plain QString,
    // written by the other thread without a lock.
    QVERIFY(second->wait(60000));
    delete second;

    // Checked before the count, because the text of a caught error says more than a seen that
    // stayed at -1.
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(seen.load(), 2); // the delete saw the first program's committed row
    QCOMPARE(customers(first), 0);
}

// Covers two everyday failures, a missing table and a lock that is held too long. Each text must
// begin with a German sentence.
void ConnectionReliabilityTest::sqlite_commonErrorsAreToldInGerman()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection connection = db.connection();
    try {
        connection.execute(QStringLiteral("Delete from [Gibt es nicht]"));
        // QFAIL records the failure and returns; it throws no DbError, so the catch below cannot
        // swallow it.
        QFAIL("a delete from a missing table succeeded");
    } catch (const DbError &error) {
        // The line break belongs to the check: the German sentence stands alone on the first line,
        // and SQLite's own English words follow after it.
        QVERIFY2(error.description().startsWith(QStringLiteral("Die Tabelle gibt es in der Datenbank nicht.\n")),
            qPrintable(error.description()));
        QVERIFY2(error.description().contains(QStringLiteral("no such table")), qPrintable(error.description()));
    }

    // A second program holds the write lock past the (short) busy time-out.
    Connection holder = db.connection();
    holder.beginTransaction();
    // The insert makes sure that the write lock is really held when the other connection tries,
    // even if beginning the transaction alone had not taken it.
    holder.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('x')"));
    Connection waiting;
    waiting.open(db.server(), db.databaseName(), db.user(), db.password(), 1);
    try {
        waiting.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('y')"));
        QFAIL("a write past a held lock succeeded");
    } catch (const DbError &error) {
        QVERIFY2(
            error.description().startsWith(QStringLiteral("Die Datenbank ist von einem anderen Programm gesperrt.")),
            qPrintable(error.description()));
    }
    // Comes after the attempt, since giving up the lock earlier would let the waiting insert
    // through.
    holder.rollbackTransaction();
}

// Outside a transaction a read can be repeated on a new session without losing anything, so the
// program must not notice the cut at all.
void ConnectionReliabilityTest::postgres_staleConnectionIsReopenedByTheNextRead()
{
    REQUIRE_POSTGRES();
    TestDatabase db(QStringLiteral("postgres"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection program;
    program.open(db.server(), db.databaseName(), db.user(), db.password());
    program.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Alpha')"));
    Connection admin = db.connection();
    cutOtherSessions(admin);

    // The first use of the ended session. A result of 1 means that the connection was reopened and
    // the read repeated without an error reaching the caller.
    QCOMPARE(customers(program), 1);
    program.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Beta')"));
    // Counted by the other session: 'Alpha' from before the cut and 'Beta' from after it are both
    // stored.
    QCOMPARE(customers(admin), 2);
}

// Unlike in the stale session test, reconnecting is impossible at first, so the loss has to be
// reported. The Connection object must survive that and work again once the server accepts it.
void ConnectionReliabilityTest::postgres_serverAwayGivesOneErrorAndTheNextActionReconnects()
{
    REQUIRE_POSTGRES();
    TestDatabase db(QStringLiteral("postgres"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection program;
    program.open(db.server(), db.databaseName(), db.user(), db.password(), 2);
    Connection admin;
    // The administrator sits on the master, because the test database is about to refuse
    // connections and to lose every session it has.
    admin.openMaster(db.server(), db.user(), db.password());
    // An identifier cannot be bound as a value, so the name is put into the statement in double
    // quotes; further down, where the name is an ordinary value, it is bound.
    const QString database = QLatin1Char('"') + db.databaseName() + QLatin1Char('"');

    // The server goes away and does not take the program back yet.
    QSqlQuery raw(admin.sqlDatabase());
    // New connections are forbidden before the sessions are ended. The other way round the program
    // could slip back in between the two steps.
    QVERIFY(raw.exec(QStringLiteral("ALTER DATABASE ") + database + QStringLiteral(" ALLOW_CONNECTIONS false")));
    admin.execute(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ?"),
        { db.databaseName() });
    // The first round meets a session that has just died, the second starts with a connection
    // already known to be lost. Both must give the same error.
    for (int action = 0; action < 2; ++action) {
        try {
            customers(program);
            QFAIL("a read without a server succeeded");
        } catch (const DbError &error) {
            QVERIFY2(error.number() == int(DbError::ConnectionLost), qPrintable(error.description()));
            QVERIFY2(
                error.description().startsWith(QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen")),
                qPrintable(error.description()));
        }
    }

    // The server is back: the next action connects again by itself.
    QVERIFY(raw.exec(QStringLiteral("ALTER DATABASE ") + database + QStringLiteral(" ALLOW_CONNECTIONS true")));
    // The first action after the return is a write, so the reconnect is shown not to be confined
    // to reads.
    program.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Zurück')"));
    QCOMPARE(customers(program), 1);
}

// When a session ends, PostgreSQL rolls back its open transaction, so 'Halb' is gone. Reconnecting
// silently here would store 'Ganz' alone, half of what belonged together; the write must therefore
// fail with a lost connection.
void ConnectionReliabilityTest::postgres_lostInsideTransaction_nothingHalfWritten()
{
    REQUIRE_POSTGRES();
    TestDatabase db(QStringLiteral("postgres"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection program;
    program.open(db.server(), db.databaseName(), db.user(), db.password());
    Connection admin = db.connection();

    program.beginTransaction();
    program.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Halb')"));
    cutOtherSessions(admin);
    try {
        program.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Ganz')"));
        QFAIL("a write on a lost connection succeeded");
    } catch (const DbError &error) {
        QVERIFY(error.isConnectionLost());
    }
    // Must work although the session is gone. It takes the connection out of its transaction, and
    // only then may the next read reopen it.
    program.rollbackTransaction();

    // The program's own count goes over a new session, the administrator's over one that was never
    // cut; both must find neither row.
    QCOMPARE(customers(program), 0);
    QCOMPARE(customers(admin), 0);
}

void ConnectionReliabilityTest::secondStatement_isNeverRun()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection connection = db.connection();
    // Semicolons inside a text do not end a statement. The doubled quote stands for one quote
    // within the text, so the stored value is a;b' ; c and the whole is a single statement.
    connection.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('a;b'' ; c')"));
    // A semicolon with only a blank after it begins no second statement. The id -1 keeps the
    // delete from touching a row.
    connection.execute(QStringLiteral("Delete from Server where id = -1 ; "));

    // A key such as "Kunden] ; Delete from [Kunden:ID=1" spliced into a statement.
    const QStringList hostile {
        QStringLiteral("Select * from [Kunden] ; Delete from [Kunden] where [id] = 1"),
        QStringLiteral("Delete from Server where id = 1; Delete from Kunden"),
        QStringLiteral("Select * from Kunden where Kunde = 'x'; Delete from Kunden -- '"),
    };
    // Each text goes through both doors, Recordset::open() and Connection::execute(). The last one
    // hides a third quote in a comment, so a check that merely pairs up quotes would misjudge
    // where the text 'x' ends.
    for (const QString &sql : hostile) {
        try {
            Recordset rs;
            rs.open(sql, connection);
            QFAIL(qPrintable(QStringLiteral("ran: ") + sql));
        } catch (const DbError &error) {
            QCOMPARE(error.number(), int(DbError::MultipleStatements));
        }
        QVERIFY_THROWS_EXCEPTION(DbError, connection.execute(sql));
    }
    // The one customer from above is still there, so none of the appended deletes has run.
    QCOMPARE(customers(connection), 1);
}

// Names that come from outside are looked up in the catalog and come back in its spelling, so that
// only a name found there gets into a statement.
void ConnectionReliabilityTest::identifiers_areCheckedAgainstTheCatalog()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection connection = db.connection();
    // The ü matters: SQLite by itself ignores case for ASCII letters only, so finding DFÜ takes a
    // comparison that knows the other letters too.
    QCOMPARE(connection.checkedTable(QString::fromUtf8("dfü")), QString::fromUtf8("DFÜ"));
    QCOMPARE(
        connection.checkedColumn(QStringLiteral("server"), QStringLiteral("kundenid")), QStringLiteral("KundenID"));
    // One name tries to break out of its brackets, the other is merely absent. Both get the same
    // error number, for both are simply not in the catalog.
    for (const QString &table : { QStringLiteral("Kunden] ; Delete from [Kunden"), QStringLiteral("Fehlt") }) {
        try {
            connection.checkedTable(table);
            QFAIL(qPrintable(table));
        } catch (const DbError &error) {
            QCOMPARE(error.number(), int(DbError::UnknownIdentifier));
        }
    }
    // The text begins with the name of a real column. It must still be refused, so the whole text
    // has to match and not just its start.
    QVERIFY_THROWS_EXCEPTION(DbError, connection.checkedColumn(QStringLiteral("Server"), QStringLiteral("ID=1 or 1")));
}

void ConnectionReliabilityTest::postgres_lostSessionReleasesItsStatementsQuietly()
{
    REQUIRE_POSTGRES();
    TestDatabase db(QStringLiteral("postgres"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection program;
    program.open(db.server(), db.databaseName(), db.user(), db.password());
    program.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Alpha')"));
    // Reads of one shape are prepared once on the server and kept.
    for (int id = 1; id <= 3; ++id) {
        // The three statements differ only in the number, so they have one shape. A new Recordset
        // in each round leaves the keeping of the prepared statement to the connection.
        Recordset rs;
        rs.open(QStringLiteral("Select * from Kunden where id = %1").arg(id), program);
    }
    Connection admin = db.connection();
    cutOtherSessions(admin);

    // Set after the cut and before the next use: from here on a warning of Qt's driver that it
    // could not free a statement fails the test. Prepared statements end with their session, so
    // freeing them on the new one would give that warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Unable to free statement")));
    QCOMPARE(customers(program), 1);
    Recordset again;
    // The same shape as before the cut. The new session does not know the old prepared statement,
    // so it has to be prepared again.
    again.open(QStringLiteral("Select * from Kunden where id = 1"), program);
    QCOMPARE(again.recordCount(), 1);
    program.execute(QStringLiteral("ALTER TABLE [Grid] ADD [Neu] nvarchar(20) NULL")); // forgets every kept statement
    // Closing is the last point at which a statement left over from the ended session could be
    // released, so it belongs to what the test watches.
    program.close();
}

void ConnectionReliabilityTest::postgres_errorsAreToldInGermanWithTheEnginesCause_data()
{
    // Each row gives a statement, its bound values, the German words the message must begin with
    // and the engine's cause it must contain.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing table") << QStringLiteral("Delete from [Gibt es nicht]") << QVariantList()
                                   << QStringLiteral("Die Tabelle gibt es in der Datenbank nicht.")
                                   << QStringLiteral("Ursache: relation \"Gibt es nicht\" does not exist");
    // The text begins with "Select", which makes the test body send it through a Recordset; the
    // other rows go through execute().
    QTest::newRow("missing column") << QStringLiteral("Select Nichts from Kunden") << QVariantList()
                                    << QStringLiteral("Die Spalte gibt es in der Tabelle nicht.")
                                    << QStringLiteral("Ursache: column \"Nichts\" does not exist");
    // PostgreSQL cannot store the character 0 in a text. The cause looked for is a German word,
    // where the other rows expect the server's own English text.
    QTest::newRow("nul character") << QStringLiteral("Insert into Kunden (Kunde) Values (?)")
                                   << QVariantList { QString(
                                          QStringLiteral("Müller") + QChar(0) + QStringLiteral("GmbH")) }
                                   << QStringLiteral(
                                          "Ein Text enthält ein Zeichen, das die Datenbank nicht speichern kann")
                                   << QStringLiteral("Nullzeichen");
}

void ConnectionReliabilityTest::postgres_errorsAreToldInGermanWithTheEnginesCause()
{
    QFETCH(QString, statement);
    QFETCH(QVariantList, values);
    QFETCH(QString, german);
    QFETCH(QString, cause);
    REQUIRE_POSTGRES();
    TestDatabase db(QStringLiteral("postgres"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection connection = db.connection();
    try {
        if (statement.startsWith(QLatin1String("Select"))) {
            Recordset rs;
            rs.open(statement, connection);
        } else {
            connection.execute(statement, values);
        }
        QFAIL("the statement succeeded");
    } catch (const DbError &error) {
        // PostgreSQL's codes for a missing table and a missing column are 42P01 and 42703, so the
        // piece "(42" below finds both when the driver's brackets are left in the text.
        const QString text = error.description();
        QVERIFY2(text.startsWith(german), qPrintable(text));
        QVERIFY2(text.contains(cause), qPrintable(text));
        // nothing of the driver's framing: no error code in parentheses, no position in the statement
        QVERIFY2(!text.contains(QLatin1String("()")) && !text.contains(QLatin1String("(42")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("LINE ")) && !text.contains(QLatin1String("ERROR:")), qPrintable(text));
    }
    // The connection is still usable after the error, and the refused insert left no row.
    QCOMPARE(customers(connection), 0);
}

namespace {

/** A database "Tabulo" with one customer in folder, made and closed. */
void makeDatabase(const QString &folder)
{
    // For SQLite the folder plays the part of the server, and the database becomes the file
    // Tabulo.sqlite in it. User and password stay empty.
    Connection master;
    master.openMaster(folder, QString(), QString());
    master.execute(QStringLiteral("Create Database [Tabulo]"));
    master.close();
    Connection c;
    c.open(folder, QStringLiteral("Tabulo"), QString(), QString());
    c.execute(QStringLiteral(
        "CREATE TABLE [Kunden] ([id] int IDENTITY (1, 1) NOT NULL PRIMARY KEY, [Kunde] nvarchar(max) NULL)"));
    c.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Alpha')"));
    // When the last connection closes, SQLite moves the log into the database file and removes it.
    // Callers need that: a disk made read-only afterwards then holds one complete file.
    c.close();
}

} // namespace

void ConnectionReliabilityTest::sqlite_writeProtectedDisk_opensForReading()
{
    SmallDisk disk(QStringLiteral("4m"));
    if (!disk.isMounted())
        QSKIP("needs the rights to mount a small file system");
    // The database has to be made while the disk can still be written; the switch to read-only
    // comes after it is closed.
    makeDatabase(disk.path());
    QVERIFY(disk.makeReadOnly());

    Connection connection;
    connection.open(disk.path(), QStringLiteral("Tabulo"), QString(), QString());
    // Opening must succeed and report the state, not fail. Only the write further down is refused.
    QVERIFY(connection.isReadOnly());
    QCOMPARE(customers(connection), 1);
    try {
        connection.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Beta')"));
        QFAIL("a write to a write-protected database succeeded");
    } catch (const DbError &error) {
        QVERIFY2(error.description().startsWith(QStringLiteral("Die Datenbank ist schreibgeschützt")),
            qPrintable(error.description()));
    }
    connection.close();
}

void ConnectionReliabilityTest::sqlite_fullDisk_isToldAsSuch()
{
    SmallDisk disk(QStringLiteral("1m"));
    if (!disk.isMounted())
        QSKIP("needs the rights to mount a small file system");
    makeDatabase(disk.path());
    Connection connection;
    // Opened while there is still room, so that the shortage meets a running program in the middle
    // of its work.
    connection.open(disk.path(), QStringLiteral("Tabulo"), QString(), QString());
    // The rest of the disk is taken by another file.
    QFile filler(QDir(disk.path()).filePath(QStringLiteral("Füllung")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    // Stops at the first block that no longer fits. flush() belongs to the condition, because
    // QFile buffers what it is given and would otherwise report the full disk late.
    while (filler.write(block) == block.size() && filler.flush()) { }
    filler.close();
    try {
        // The first inserts may still find room in space the database already has. 200 rows of
        // 2000 characters, 400,000 in all, are meant to use that up.
        for (int i = 0; i < 200; ++i)
            connection.execute(
                QStringLiteral("Insert into Kunden (Kunde) Values (?)"), { QString(2000, QLatin1Char('K')) });
        QFAIL("writes to a full disk succeeded");
    } catch (const DbError &error) {
        // "voll" has to be in the German sentence, and "Ursache: " shows that the engine's reason
        // was added to it.
        QVERIFY2(error.description().contains(QStringLiteral("voll")), qPrintable(error.description()));
        QVERIFY2(error.description().contains(QStringLiteral("Ursache: ")), qPrintable(error.description()));
    }
    connection.close();

    // A database cannot even be made there.
    Connection master;
    master.openMaster(disk.path(), QString(), QString());
    try {
        // SQLite may notice the lack of room only at the first real write, so creating, opening
        // and the first table share one try block. Whichever of them fails must speak of a full
        // disk.
        master.execute(QStringLiteral("Create Database [Zweite]"));
        Connection second;
        second.open(disk.path(), QStringLiteral("Zweite"), QString(), QString());
        second.execute(QStringLiteral(
            "CREATE TABLE [Kunden] ([id] int IDENTITY (1, 1) NOT NULL PRIMARY KEY, [Kunde] nvarchar(max) NULL)"));
        QFAIL("a database was made on a full disk");
    } catch (const DbError &error) {
        QVERIFY2(error.description().contains(QStringLiteral("voll")), qPrintable(error.description()));
    }
}

namespace {

/** Copies a database with its log and (when wanted) index file, as they lie while a writer has it open:
 *  the state a writer killed before its checkpoint leaves. */
bool copyOpenDatabase(const QString &from, const QString &to, bool withIndex)
{
    if (!QDir().mkpath(to))
        return false;
    for (const char *suffix : { ".sqlite", ".sqlite-wal", ".sqlite-shm" }) {
        if (!withIndex && QByteArray(suffix) == ".sqlite-shm")
            continue;
        const QString name = QStringLiteral("Tabulo") + QLatin1String(suffix);
        // QFile::copy() does not overwrite, so the target folder must not hold these files yet; a
        // file already there makes the function return false.
        if (!QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)))
            return false;
    }
    return true;
}

/** A database "Tabulo" in folder with Alpha in the file and Beta and Gamma only in the log, copied to
 *  copy while its writer is still at work. */
bool makeKilledWriterCopy(const QString &folder, const QString &copy, bool withIndex)
{
    if (!QDir().mkpath(folder))
        return false;
    makeDatabase(folder);
    Connection writer;
    writer.open(folder, QStringLiteral("Tabulo"), QString(), QString());
    writer.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Beta')"));
    writer.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Gamma')"));
    // An empty log would make the tests on it pointless, so that counts as failure. The copy has
    // to be taken before writer.close(), which would merge the log into the database file.
    const bool copied = QFileInfo(QDir(folder).filePath(QStringLiteral("Tabulo.sqlite-wal"))).size() > 0
        && copyOpenDatabase(folder, copy, withIndex);
    writer.close();
    return copied;
}

void setMode(const QString &path, mode_t mode)
{
    // A failing QVERIFY returns only from this helper: the test is marked as failed, but its
    // caller goes on with the next line.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

} // namespace

void ConnectionReliabilityTest::sqlite_readOnly_showsRowsStillInTheLog_data()
{
    // With only the file protected, a missing index file can still be made beside it; a protected
    // folder forbids that as well. All four rows must show the same three customers.
    QTest::addColumn<bool>("protectFolder");
    QTest::addColumn<bool>("withIndex");
    QTest::newRow("file protected") << false << true;
    QTest::newRow("file protected, no index file") << false << false;
    QTest::newRow("folder protected") << true << true;
    QTest::newRow("folder protected, no index file") << true << false;
}

void ConnectionReliabilityTest::sqlite_readOnly_showsRowsStillInTheLog()
{
    QFETCH(bool, protectFolder);
    QFETCH(bool, withIndex);
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("kopie"));
    QVERIFY(makeKilledWriterCopy(dir.filePath(QStringLiteral("schreiber")), copy, withIndex));
    const QString file = QDir(copy).filePath(QStringLiteral("Tabulo.sqlite"));
    // Only the database file loses its write permission here. The log and the index file keep the
    // modes they were copied with.
    setMode(file, 0444);
    if (protectFolder)
        setMode(copy, 0555);

    Connection reader;
    reader.open(copy, QStringLiteral("Tabulo"), QString(), QString());
    QVERIFY(reader.isReadOnly());
    // Alpha comes from the database file, Beta and Gamma from the log. A count of 1 would mean
    // that the log was passed over in silence.
    QCOMPARE(customers(reader), 3);
    QVERIFY_THROWS_EXCEPTION(DbError, reader.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Delta')")));
    reader.close();
    // Files can be removed only from a writable folder, so the permission is given back before
    // QTemporaryDir clears up.
    setMode(copy, 0755);
}

void ConnectionReliabilityTest::sqlite_readOnly_seesAnotherProgramsWrites()
{
    // Another program writes the database that is write-protected for this one.
    QTemporaryDir dir;
    makeDatabase(dir.path());
    Connection writer;
    writer.open(dir.path(), QStringLiteral("Tabulo"), QString(), QString());
    writer.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Beta')"));
    // The writer opened its file before the mode changed. On Unix permissions are checked at
    // opening, so it can go on writing while the reader, opened later, cannot.
    setMode(dir.filePath(QStringLiteral("Tabulo.sqlite")), 0444);

    Connection reader;
    reader.open(dir.path(), QStringLiteral("Tabulo"), QString(), QString());
    QVERIFY(reader.isReadOnly());
    QCOMPARE(customers(reader), 2);
    writer.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Gamma')"));
    // The reader stays open across the new row. If it had opened the file as one that does not
    // change, it would still count 2.
    QCOMPARE(customers(reader), 3);
    reader.close();
    writer.close();
}

void ConnectionReliabilityTest::sqlite_readOnlyDisk_withUnreadableLog_isRefused()
{
    SmallDisk disk(QStringLiteral("4m"));
    if (!disk.isMounted())
        QSKIP("needs the rights to mount a small file system");
    const QString withoutIndex = QDir(disk.path()).filePath(QStringLiteral("ohne"));
    const QString withIndex = QDir(disk.path()).filePath(QStringLiteral("mit"));
    // Each call creates its database from scratch, hence a writer folder of its own for each. All
    // of this has to happen before the disk becomes read-only.
    QVERIFY(makeKilledWriterCopy(QDir(disk.path()).filePath(QStringLiteral("schreiber")), withoutIndex, false));
    QVERIFY(makeKilledWriterCopy(QDir(disk.path()).filePath(QStringLiteral("schreiber2")), withIndex, true));
    QVERIFY(disk.makeReadOnly());

    // The index file lies beside the log: it is read through it.
    Connection reader;
    reader.open(withIndex, QStringLiteral("Tabulo"), QString(), QString());
    QVERIFY(reader.isReadOnly());
    QCOMPARE(customers(reader), 3);
    reader.close();

    // Without one, and none can be made: the log cannot be read, and a view without its rows is refused.
    try {
        reader.open(withoutIndex, QStringLiteral("Tabulo"), QString(), QString());
        // The count in the message tells what a wrongly accepted opening would have shown; 1
        // instead of 3 would mean that the rows of the log were missing.
        QFAIL(qPrintable(QStringLiteral("opened, with %1 customers").arg(customers(reader))));
    } catch (const DbError &error) {
        QCOMPARE(error.number(), int(DbError::ConnectionFailed));
        // The message has to name the log file with its full path, so that the user knows which
        // file is meant.
        QVERIFY2(error.description().contains(
                     QStringLiteral("Protokolldatei \"") + withoutIndex + QStringLiteral("/Tabulo.sqlite-wal\"")),
            qPrintable(error.description()));
        QVERIFY2(error.description().contains(QStringLiteral("weil sonst Datensätze fehlen würden")),
            qPrintable(error.description()));
    }
    // The reader was open on the other copy before. After the refusal it must be closed, not left
    // half open.
    QVERIFY(!reader.isOpen());
}

// Runs with a QCoreApplication and needs no display. The .moc include after it is required because
// a class with Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(ConnectionReliabilityTest)
#include "ConnectionReliabilityTest.moc"
