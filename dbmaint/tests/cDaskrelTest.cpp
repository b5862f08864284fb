/*
 * Runs cDaskrel's DatabaseExist and UpdateDatabase against real databases, with most tests
 * repeated as one data row per engine that TestDatabase offers. A test sets up a TestDatabase,
 * writes a script in ini form, calls cDaskrel, and then checks three things: the return code, the
 * daskrelError signals caught by a QSignalSpy, and what is left in the database and on disk.
 * Update scripts lie in a fresh temporary folder, while the table script lies at one fixed path
 * that the tests share, so cleanup() has to remove it after each run. Roles made on the PostgreSQL
 * server are recorded together with the statements that undo them before they are created, so a
 * test that stops halfway still leaves the server as it was.
 */
#include "cDaskrel.h"

#include <IniFile.h>
#include <PlatformFolders.h>
#include <ProgramInfo.h>
#include <SettingsStore.h>
#include <TestDatabase.h>
#include <db/Connection.h>
#include <db/DbError.h>
#include <db/Recordset.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A database name with a blank and capitals: creating and dropping it must quote it alike.
QString quotedDatabaseName(const TestDatabase &db)
{
    // The unique name of the TestDatabase stays part of the result, so two runs on one server do
    // not meet in the same database. Callers keep the string and hand the same one to
    // DatabaseExist and to databaseExists().
    return QStringLiteral("Tabulo Neu ") + db.databaseName();
}

// Replaces the whole content of an existing file. The file is not opened in text mode, so the
// "\r\n" that script() puts in reaches the disk unchanged. A failing QVERIFY2 returns from this
// helper alone: the test is marked as failed, but its remaining lines still run.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
    file.write(content);
}

// A file that is missing or cannot be opened reads as an empty array. Callers compare with content
// that is not empty, so a vanished file shows up as a difference.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A script file in ini form from "key=value" lines of section "SQL".
QByteArray script(const QStringList &lines)
{
    return QByteArray("[SQL]\r\n") + lines.join(QStringLiteral("\r\n")).toUtf8() + QByteArray("\r\n");
}

// One daskrelError signal with its four arguments in the order in which they are emitted. events()
// fills it by position, so the fields must keep this order.
struct Event
{
    int number;
    QString description;
    QString comment;
    // The statement the error belongs to, as it reads in the script. It is empty where no
    // statement was reached, such as a missing file or a failed connection.
    QString sql;
};

// Copies the recorded arguments out of the spy, so the list stays valid after spy.clear(). The
// order is that of the signals, which makes at(0) the first error raised.
QList<Event> events(const QSignalSpy &spy)
{
    QList<Event> list;
    for (const QList<QVariant> &args : spy)
        list.append({ args.at(0).toInt(), args.at(1).toString(), args.at(2).toString(), args.at(3).toString() });
    return list;
}

// The customers A and B; C was deleted, so its id 3 is never handed out again.
void addCustomers(Db::Connection &connection)
{
    // In a fresh table the three rows get the ids 1, 2 and 3. The name is bound as a parameter, so
    // it needs no quoting.
    for (const char *name : { "A", "B", "C" })
        connection.execute(QStringLiteral("Insert into Kunden (Kunde) Values (?)"), { QString::fromLatin1(name) });
    // Deleting the row with the highest id leaves a gap at the end: the table's highest id is 2,
    // yet the next insert must get 4. An engine or a rebuilt table that continued from the highest
    // remaining id would hand out 3 and be noticed.
    connection.execute(QStringLiteral("Delete from Kunden where Kunde = 'C'"));
}

// The column "Ergebnis" of every row of a query.
QStringList results(Db::Connection &connection, const QString &query)
{
    // The query must name its column "Ergebnis", by an alias if need be, since the value is
    // fetched by that name. No rows give an empty list, and a Null arrives as an empty string. The
    // order is that of the query, so a caller comparing several rows needs an ORDER BY.
    Db::Recordset rows;
    rows.open(query, connection);
    QStringList found;
    for (; !rows.eof(); rows.moveNext())
        found.append(rows.value(QStringLiteral("Ergebnis")).toString());
    return found;
}

// Numbers the statements from 1: two entries become Count=2, SQL1=… and SQL2=…. An entry that
// contains a line break still counts as one, although it fills two lines of the file. A second
// call with the same folder overwrites the first script.
QString scriptFile(const QString &folder, const QStringList &statements)
{
    QStringList lines { QStringLiteral("Count=%1").arg(statements.size()) };
    for (qsizetype n = 0; n < statements.size(); ++n)
        lines.append(QStringLiteral("SQL%1=%2").arg(n + 1).arg(statements.at(n)));
    // The name is fixed because the error comment quotes it, as in "Datei 1.01.0091.sql SqLZeile
    // 2".
    const QString file = QDir(folder).filePath(QStringLiteral("1.01.0091.sql"));
    writeFile(file, script(lines));
    return file;
}

// Text for the failure message of a QVERIFY2, taken from the first event. The message may be built
// even when the check holds, so an empty list has to give an empty string instead of reaching for
// at(0).
QString describe(const QList<Event> &raised)
{
    return raised.isEmpty() ? QString()
                            : raised.at(0).comment + QStringLiteral(": ") + raised.at(0).description
            + QStringLiteral("\n") + raised.at(0).sql;
}

} // namespace

// Qt Test calls each private slot as a test and takes its rows from the slot of the same name
// ending in "_data". A slot without such a partner runs once. init() and cleanup() surround every
// row, not just every test function, so no row sees the files or roles of the one before.
class cDaskrelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void creation_recordsInstalledComponent();

    // The data slots written in this short form add one row per engine, so the test body runs once
    // for each of them and reads its engine with QFETCH.
    void databaseExist_existingDatabase_runsNothing_data() { addEngines(); }
    void databaseExist_existingDatabase_runsNothing();
    void databaseExist_missingDatabase_createsEveryTable_data() { addEngines(); }
    void databaseExist_missingDatabase_createsEveryTable();
    void databaseExist_failingTableStatement_dropsDatabase_data() { addEngines(); }
    void databaseExist_failingTableStatement_dropsDatabase();
    void databaseExist_noTableScript_dropsDatabase_data() { addEngines(); }
    void databaseExist_noTableScript_dropsDatabase();
    void databaseExist_scriptWithoutCount_writesCountBack_data() { addEngines(); }
    void databaseExist_scriptWithoutCount_writesCountBack();
    void databaseExist_unreadableCatalog_isNeverTakenForExisting();
    void databaseExist_buildLockNotHeld_isToldAndBuildsNothing_data() { addEngines(); }
    void databaseExist_buildLockNotHeld_isToldAndBuildsNothing();
    void databaseExist_noHomeFolder_namesIt();

    void updateDatabase_failedStatement_resumesOnSecondRun_data() { addEngines(); }
    void updateDatabase_failedStatement_resumesOnSecondRun();
    void updateDatabase_noStatements_deletesFile_data();
    void updateDatabase_noStatements_deletesFile();
    void updateDatabase_missingFile_touchesNoServer();
    void updateDatabase_managementStudioScripts_carriedOver_data();
    void updateDatabase_managementStudioScripts_carriedOver();
    void updateDatabase_formWithoutCounterpart_refusedNamingIt_data();
    void updateDatabase_formWithoutCounterpart_refusedNamingIt();
    void updateDatabase_statementForms_carriedOrRefused_data();
    void updateDatabase_statementForms_carriedOrRefused();
    void updateDatabase_generatedSchemaAndDataScript_runsWhole_data() { addEngines(); }
    void updateDatabase_generatedSchemaAndDataScript_runsWhole();
    void updateDatabase_loginWithRowRightsOnly_runsDataScript();
    void databaseExist_tableScriptNamingOwner_isComplete_data() { addEngines(); }
    void databaseExist_tableScriptNamingOwner_isComplete();

    void unreachableServer_reportsOnce_data();
    void unreachableServer_reportsOnce();
    void credentials_withSeparatorsAndCatalogNames_work_data() { addEngines(); }
    void credentials_withSeparatorsAndCatalogNames_work();

private:
    // The column must exist before rows are added to it, so this order is fixed. Tests that need
    // more columns call addEngineColumn() themselves and build their rows from
    // TestDatabase::engines().
    static void addEngines()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    // Connects to the server's administrative database and not to the one under test, so it also
    // works while that one does not exist. A failed connection is thrown as a DbError.
    static Db::Connection master(const TestDatabase &db)
    {
        Db::Connection connection;
        connection.openMaster(db.server(), db.user(), db.password());
        return connection;
    }
    // Looks the name up in the server's own list. The comparison is exact, including case and
    // blanks, and it says nothing about whether the database has tables.
    static bool databaseExists(const TestDatabase &db, const QString &database)
    {
        return master(db).databaseNames().contains(database);
    }
    // Opens the database under test with the login of the TestDatabase. Tests that start with
    // Setup::NoDatabase call it after DatabaseExist has created the database.
    static Db::Connection open(const TestDatabase &db)
    {
        Db::Connection connection;
        connection.open(db.server(), db.databaseName(), db.user(), db.password());
        return connection;
    }
    // Runs administrator statements on the PostgreSQL test server; each is also queued for cleanup().
    void runOnPostgres(const TestDatabase &db, const QStringList &statements, const QStringList &undo);
    // The place where DatabaseExist looks for the statements that build a new database. It is the
    // same for every test, and QFile::copy refuses to overwrite an existing file, so a script left
    // here would make the next test that copies one fail.
    static QString tableScriptPath()
    {
        return QDir(PlatformFolders::systemFolder()).filePath(QStringLiteral("tables.sql"));
    }

    std::unique_ptr<QTemporaryDir> m_folder; // scripts and odd server folders of one test
    std::unique_ptr<TestDatabase> m_admin; // the PostgreSQL login that undoes m_undo
    // Run in list order. PostgreSQL refuses to drop a role that still owns something, so a
    // database or schema must stand before the role it belongs to.
    QStringList m_undo;
};

// A new folder for each row. If the check fails here, Qt Test does not run the test function, so
// the tests can use m_folder without testing it.
void cDaskrelTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

// Runs after passed and failed rows alike. Tests that never called runOnPostgres() have no m_admin
// and skip the server part.
void cDaskrelTest::cleanup()
{
    if (m_admin && !m_undo.isEmpty()) {
        // Opening the connection can throw, and an exception leaving a test slot would end the
        // whole run. A statement that fails makes exec() return false, and the loop goes on with
        // the next one, so one refused drop does not keep the others from running.
        try {
            Db::Connection connection = master(*m_admin);
            QSqlQuery query(connection.sqlDatabase());
            for (const QString &statement : std::as_const(m_undo))
                query.exec(statement);
        } catch (const Db::DbError &) {
        }
    }
    // Emptied so that the next row does not repeat these statements. The administrator login goes
    // after the block above, in which its connection was used.
    m_undo.clear();
    m_admin.reset();
    // Many tests write no table script; remove() then returns false, which is of no interest here.
    QFile::remove(tableScriptPath());
    m_folder.reset();
}

void cDaskrelTest::runOnPostgres(const TestDatabase &db, const QStringList &statements, const QStringList &undo)
{
    // The login for undoing is an object of its own because the test's TestDatabase is a local
    // variable and is gone by the time cleanup() runs.
    m_admin = std::make_unique<TestDatabase>(QStringLiteral("postgres"), TestDatabase::Setup::NoDatabase);
    // Stored before anything is created. If the second of several statements fails, cleanup()
    // still removes what the first one made.
    m_undo = undo;
    Db::Connection connection = master(db);
    QSqlQuery query(connection.sqlDatabase());
    // The undo statements use IF EXISTS, so on a clean server they change nothing. A role left
    // behind would otherwise make CREATE ROLE fail, because names built from the process id can
    // come round again.
    for (const QString &statement : undo)
        query.exec(statement); // left over from an interrupted run
    // A failed check leaves this function but not the test that called it. Callers therefore ask
    // QTest::currentTestFailed() right afterwards and return, as the role they need may not exist.
    for (const QString &statement : statements)
        QVERIFY2(query.exec(statement), qPrintable(statement + QStringLiteral(": ") + query.lastError().text()));
}

void cDaskrelTest::creation_recordsInstalledComponent()
{
    const QString app = QStringLiteral("Quorvel");
    // An obviously old version is stored first. When the right one is found later, the constructor
    // must have written it, since a value from an earlier run has been overwritten here.
    SettingsStore::save(app, QStringLiteral("Version"), QStringLiteral("Ivrenta 1.0"), QStringLiteral("0.00.0000"));

    cDaskrel daskrel;

    const QString folder = SettingsStore::get(app, QStringLiteral("Path"), QStringLiteral("Ivrenta 1.0"));
    // The stored path has to be the folder that really holds the library, so a file matching
    // "libdaskrel.so*" must be found in it. The pattern also accepts names with a version number
    // behind ".so".
    QVERIFY2(!QDir(folder).entryList({ QStringLiteral("libdaskrel.so*") }).isEmpty(), qPrintable(folder));
    // The parts are padded to fixed widths: 1, 1 and 91 give "1.01.0091", the same form that names
    // the update scripts.
    QCOMPARE(SettingsStore::get(app, QStringLiteral("Version"), QStringLiteral("Ivrenta 1.0")),
        QString::asprintf("%d.%02d.%04d", ProgramInfo::major, ProgramInfo::minor, ProgramInfo::revision));
}

void cDaskrelTest::databaseExist_existingDatabase_runsNothing()
{
    QFETCH(QString, engine);
    // Setup::Empty gives a database that exists but has no tables, which is enough for
    // DatabaseExist to answer 1.
    TestDatabase db(engine, TestDatabase::Setup::Empty);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    const QByteArray tables = script({ QStringLiteral("SQL1=Create Table Merker (Name varchar(20))") });
    writeFile(tableScriptPath(), tables); // no Count: reading it would add one

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), 1);

    QCOMPARE(spy.count(), 0);
    // Reading a table script without a Count adds that key to the file, as
    // databaseExist_scriptWithoutCount_writesCountBack shows. Equal bytes therefore prove that the
    // script was not even read, and not just that its table was not created.
    QCOMPARE(readFile(tableScriptPath()), tables);
    // Only the journal of update scripts is added, for logins that may not create it themselves.
    QCOMPARE(open(db).tableNames(), QStringList({ QStringLiteral("sysupdate_sql") }));
}

void cDaskrelTest::databaseExist_missingDatabase_createsEveryTable()
{
    QFETCH(QString, engine);
    TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    // The full table script is copied rather than a short one written, so this test also shows
    // that every statement in it runs on the engine.
    QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScriptPath()));

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), 1);

    QCOMPARE(spy.count(), 0);
    Db::Connection connection = open(db);
    // These names must all be present after the build. Further tables are allowed, such as the
    // journal sysupdate_sql, so the loop tests each name on its own instead of comparing the two
    // lists.
    const QStringList expected = { QStringLiteral("Kunden"), QStringLiteral("Server"), QStringLiteral("Arbeitstation"),
        QStringLiteral("Router"), QStringLiteral("Drucker"), QStringLiteral("NIC"), QStringLiteral("Netzwerk"),
        QStringLiteral("Laufwerke"), QStringLiteral("Netzwerk-Laufwerke"), QStringLiteral("Freigaben"),
        QStringLiteral("Dienste"), QStringLiteral("Benutzer"), QStringLiteral("Globale_Gruppen"),
        QStringLiteral("Lokale_Gruppen"), QStringLiteral("Software"), QStringLiteral("Grafikkarten"),
        QStringLiteral("Systemkomponente"), QStringLiteral("Umgebungsvariablen"), QStringLiteral("Bios"),
        QStringLiteral("Routing"), QString::fromUtf8("DFÜ"), QStringLiteral("DHCP"), QStringLiteral("DHCP_Bereiche"),
        QStringLiteral("DHCP_Bereichsoptionen"), QStringLiteral("DNS"), QStringLiteral("DNS_Zonen"),
        QStringLiteral("DNS_Zoneninfo"), QStringLiteral("Eigenschaften"), QStringLiteral("Grid"),
        QStringLiteral("VersionsInfo"), QStringLiteral("sysupdate") };
    const QStringList tables = connection.tableNames();
    for (const QString &table : expected)
        QVERIFY2(tables.contains(table), qPrintable(table));
    Db::Recordset version;
    version.open(QStringLiteral("Select Version from VersionsInfo"), connection);
    // The script has to leave exactly one row here: none would mean that the version was not
    // entered, and two that the insert ran twice.
    QCOMPARE(version.recordCount(), 1);
}

void cDaskrelTest::databaseExist_failingTableStatement_dropsDatabase()
{
    QFETCH(QString, engine);
    TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    const QString database = quotedDatabaseName(db);
    // No statement creates the table "Fehlt", so this insert fails on both engines.
    const QString failing = QStringLiteral("Insert into Fehlt (Name) Values ('x')");
    writeFile(tableScriptPath(),
        script({ QStringLiteral("Count=4"), QStringLiteral("SQL1=Create Table Eins (Name varchar(20))"),
            QStringLiteral("SQL2=Insert into Eins (Name) Values ('a')"), QStringLiteral("SQL3=") + failing,
            QStringLiteral("SQL4=Create Table Vier (Name varchar(20))") }));

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.DatabaseExist(db.server(), database, db.user(), db.password()), -43);

    const QList<Event> raised = events(spy);
    QCOMPARE(raised.size(), 1);
    // The comment gives the full path of the table script, whereas UpdateDatabase names its script
    // by file name alone when a statement fails. The spelling "SqLZeile" is part of the expected
    // text.
    QCOMPARE(raised.at(0).comment,
        QStringLiteral("CreateTables: Datei ") + tableScriptPath() + QStringLiteral(" SqLZeile 3"));
    QCOMPARE(raised.at(0).sql, failing);
    QVERIFY(raised.at(0).number != 0);
    QVERIFY(!raised.at(0).description.isEmpty());
    // The name contains a blank and capitals, so a drop that did not quote it would fail or hit
    // another name, and the database would still be in the list.
    QVERIFY(!databaseExists(db, database));
}

void cDaskrelTest::databaseExist_noTableScript_dropsDatabase()
{
    QFETCH(QString, engine);
    TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    const QString database = quotedDatabaseName(db);
    // Makes sure that no script lies in the system folder, even one that came from outside these
    // tests.
    QFile::remove(tableScriptPath());

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    // The database has already been created when the script is looked for, so a missing file must
    // also lead to its removal. The code is the same -5 that UpdateDatabase returns for a missing
    // script.
    QCOMPARE(daskrel.DatabaseExist(db.server(), database, db.user(), db.password()), -5);

    const QList<Event> raised = events(spy);
    QCOMPARE(raised.size(), 1);
    QCOMPARE(raised.at(0).comment,
        QStringLiteral("CreateTables: Datei ") + tableScriptPath() + QStringLiteral(" konnte nicht gefunden werden."));
    QCOMPARE(raised.at(0).sql, QString());
    QVERIFY(!raised.at(0).description.isEmpty());
    QVERIFY(!databaseExists(db, database));
}

void cDaskrelTest::databaseExist_scriptWithoutCount_writesCountBack()
{
    QFETCH(QString, engine);
    TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    // The script holds a valid statement but no Count. The number of statements comes from that
    // key alone, so SQL1 is not run.
    writeFile(tableScriptPath(), script({ QStringLiteral("SQL1=Create Table Eins (Name varchar(20))") }));

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    // A database without tables would fail every start: it is not kept.
    QCOMPARE(
        daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), cDaskrel::ScriptIncomplete);

    QCOMPARE(spy.count(), 1);
    // Both checks are needed: hasKey() tells that the key was added, and the default "-" tells an
    // empty value from a missing key. An empty string as result means that the file now contains
    // "Count=" with nothing behind it.
    QVERIFY(IniFile::hasKey(tableScriptPath(), QStringLiteral("SQL"), QStringLiteral("Count")));
    QCOMPARE(IniFile::readValue(tableScriptPath(), QStringLiteral("SQL"), QStringLiteral("Count"), QStringLiteral("-")),
        QString());
    QVERIFY(!databaseExists(db, db.databaseName()));
}

void cDaskrelTest::databaseExist_unreadableCatalog_isNeverTakenForExisting()
{
    // A login that may not read the catalog of databases: the check fails instead of answering "exists".
    if (!TestDatabase::engines().contains(QStringLiteral("postgres")))
        QSKIP("needs the PostgreSQL test server");
    TestDatabase db(QStringLiteral("postgres"), TestDatabase::Setup::NoDatabase);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    // The process id keeps the role apart from that of another test run on the same server.
    const QString role = QStringLiteral("daskrel_blind_%1").arg(QCoreApplication::applicationPid());
    // Puts a view named pg_database into a schema of the role and lists that schema before
    // pg_catalog in its search path. A query that names pg_database without a schema then finds
    // the view. The role may enter the schema but has no SELECT right on the view, so the server
    // refuses the query. CREATEDB is granted so that a missing right to create databases cannot be
    // what stops the call.
    runOnPostgres(db,
        { QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB PASSWORD 'blind'").arg(role),
            QStringLiteral("CREATE SCHEMA %1").arg(role),
            QStringLiteral("CREATE VIEW %1.pg_database AS SELECT datname, datistemplate FROM pg_catalog.pg_database")
                .arg(role),
            QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %1").arg(role),
            QStringLiteral("ALTER ROLE %1 SET search_path = %1, pg_catalog").arg(role) },
        { QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(role),
            QStringLiteral("DROP ROLE IF EXISTS %1").arg(role) });
    if (QTest::currentTestFailed())
        return;

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    // The login is the restricted role, while the checks afterwards use the administrator of the
    // TestDatabase, who sees the true list of databases.
    const qint32 result = daskrel.DatabaseExist(db.server(), db.databaseName(), role, QStringLiteral("blind"));

    QCOMPARE(result, cDaskrel::CheckFailed);
    const QList<Event> raised = events(spy);
    QCOMPARE(raised.size(), 1);
    QVERIFY2(raised.at(0).comment.startsWith(QStringLiteral("CheckDatabase:")), qPrintable(raised.at(0).comment));
    QVERIFY(!raised.at(0).description.isEmpty());
    // A failed check must not be read as "missing" either, or a database would have been built
    // here.
    QVERIFY(!databaseExists(db, db.databaseName()));
}

void cDaskrelTest::databaseExist_buildLockNotHeld_isToldAndBuildsNothing()
{
    // Without the lock a colleague's start could remove the build half-made: no build goes on without it.
    QFETCH(QString, engine);
    TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    // A complete table script is in place, so a call that went on without the lock would succeed
    // and return 1.
    QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScriptPath()));
    QString user = db.user();
    QString password = db.password();
    if (engine == QLatin1String("postgres")) {
        // A login allowed one session: the lock needs a second one beside the build's.
        user = QStringLiteral("daskrel_single_%1").arg(QCoreApplication::applicationPid());
        password = QStringLiteral("single");
        // The undo list drops the database before the role. Normally there is none, but if the
        // build had gone through, the role would own it and could not be removed.
        runOnPostgres(db,
            { QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB CONNECTION LIMIT 1 PASSWORD 'single'").arg(user) },
            { QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(db.databaseName()),
                QStringLiteral("DROP ROLE IF EXISTS %1").arg(user) });
        if (QTest::currentTestFailed())
            return;
    } else {
        // A lock file that cannot be opened: it points nowhere.
        QVERIFY(QFile::link(QDir(m_folder->path()).filePath(QStringLiteral("fehlt/fehlt")),
            QDir(db.server()).filePath(QStringLiteral(".") + db.databaseName() + QStringLiteral("~neu.lock"))));
    }

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), user, password), cDaskrel::CreateDatabaseFailed);

    const QList<Event> raised = events(spy);
    QCOMPARE(raised.size(), 1);
    QCOMPARE(raised.at(0).comment,
        QStringLiteral("CreateDatabase: Datenbank ") + db.databaseName()
            + QStringLiteral(" konnte nicht erstellt werden"));
    // Only the beginning is compared, because the reason behind the colon comes from the engine
    // and differs between a refused second session and a file that cannot be opened.
    QVERIFY2(raised.at(0).description.startsWith(QStringLiteral("Die Sperre für den Aufbau der Datenbank \"%1\" kann "
                                                                "nicht gesetzt werden: ")
                                                     .arg(db.databaseName())),
        qPrintable(raised.at(0).description));
    // Searches for the name inside each listed name instead of asking for an exact match. This
    // also finds a half-made database that was built under a longer, temporary name.
    const QStringList databases = master(db).databaseNames();
    for (const QString &name : databases)
        QVERIFY2(!name.contains(db.databaseName()), qPrintable(name));
}

void cDaskrelTest::databaseExist_noHomeFolder_namesIt()
{
    // A session without HOME (a service, a cron job) has no per-user data folder for "(lokal)".
    const QByteArray home = qgetenv("HOME");
    const QByteArray base = qgetenv("TABULO_BASE_DIR");
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    qunsetenv("HOME");
    qunsetenv("TABULO_BASE_DIR");
    qunsetenv("XDG_DATA_HOME");
    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    // The result is stored and the environment restored before the first check. A failing QCOMPARE
    // returns from the function at once, and every later test would then run without HOME.
    const qint32 result
        = daskrel.DatabaseExist(QStringLiteral("(lokal)"), QStringLiteral("Tabulo"), QString(), QString());
    qputenv("HOME", home);
    qputenv("TABULO_BASE_DIR", base);
    qputenv("XDG_DATA_HOME", data);

    QCOMPARE(result, cDaskrel::ConnectionFailed);
    const QList<Event> raised = events(spy);
    QCOMPARE(raised.size(), 1);
    QCOMPARE(raised.at(0).comment,
        QStringLiteral("OpenConnection: Verbindeung zu Server (lokal) konnte nciht hergestellt werden"));
    // The text must contain the word HOME, so that the user learns which setting is absent and not
    // just that the connection failed.
    QVERIFY2(raised.at(0).description.contains(QStringLiteral("HOME")), qPrintable(raised.at(0).description));
}

// Shows how the script file keeps track of progress: a statement that ran is blanked, the failing
// one and those after it stay, and the file is deleted once all have run.
void cDaskrelTest::updateDatabase_failedStatement_resumesOnSecondRun()
{
    QFETCH(QString, engine);
    TestDatabase db(engine, TestDatabase::Setup::Empty);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Db::Connection connection = db.connection();
    connection.execute(QStringLiteral("Create Table Notizen (Name varchar(4000))"));

    // The third statement is longer than the 2000 characters a value was once cut to.
    const QString first = QStringLiteral("Insert into Notizen (Name) Values ('eins')");
    // The table "Spaeter" does not exist in the first run, so this statement fails there; the test
    // creates it before the second run.
    const QString second = QStringLiteral("Insert into Spaeter (Name) Values ('zwei')");
    const QString third
        = QStringLiteral("Insert into Notizen (Name) Values ('%1')").arg(QString(3000, QLatin1Char('x')));
    // UpdateDatabase changes and finally deletes its script, so the file is written to the test's
    // own folder.
    const QString file = QDir(m_folder->path()).filePath(QStringLiteral("1.01.0091.sql"));
    writeFile(file,
        script({ QStringLiteral("Count=3"), QStringLiteral("SQL1=") + first, QStringLiteral("SQL2=") + second,
            QStringLiteral("SQL3=") + third }));

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.UpdateDatabase(db.server(), db.databaseName(), db.user(), db.password(), file), -6);

    const QList<Event> raised = events(spy);
    QCOMPARE(raised.size(), 1);
    QCOMPARE(raised.at(0).comment, QStringLiteral("UpdateDatabase: Datei 1.01.0091.sql SqLZeile 2"));
    QCOMPARE(raised.at(0).sql, second);
    // The file must outlive a failure, since it is the only record here of which statements are
    // still to be run.
    QVERIFY(QFile::exists(file));
    const QString sql = QStringLiteral("SQL");
    QVERIFY(IniFile::hasKey(file, sql, QStringLiteral("SQL1")));
    // The key of the finished statement stays with an empty value. The default "-" would come back
    // if the whole line had been removed, so the numbering of the other keys is known to be
    // untouched.
    QCOMPARE(IniFile::readValue(file, sql, QStringLiteral("SQL1"), QStringLiteral("-")), QString());
    QCOMPARE(IniFile::readValue(file, sql, QStringLiteral("SQL2"), QString()), second);
    // The waiting statement must still have its full length of more than 3000 characters after the
    // file was rewritten. A shortened value would fail or store less in the second run.
    QCOMPARE(IniFile::readValue(file, sql, QStringLiteral("SQL3"), QString()), third);

    connection.execute(QStringLiteral("Create Table Spaeter (Name varchar(20))"));
    // Drops the event of the first run, so that the count below covers the second run alone.
    spy.clear();
    QCOMPARE(daskrel.UpdateDatabase(db.server(), db.databaseName(), db.user(), db.password(), file), 1);

    QCOMPARE(spy.count(), 0);
    QVERIFY(!QFile::exists(file));
    Db::Recordset rows;
    rows.open(QStringLiteral("Select Name from Notizen"), connection);
    QCOMPARE(rows.recordCount(), 2); // "eins" ran once only
    QCOMPARE(rows.value(0, 0).toString(), QStringLiteral("eins"));
    // Reads the length back from the database, which shows that the long value came through the
    // file, the conversion and the insert without being cut.
    QCOMPARE(rows.value(1, 0).toString().size(), 3000);
    rows.open(QStringLiteral("Select Name from Spaeter"), connection);
    QCOMPARE(rows.recordCount(), 1);
}

// Two rows per engine: a count of zero, and a count that is no number. Both must be treated as a
// script with nothing to do.
void cDaskrelTest::updateDatabase_noStatements_deletesFile_data()
{
    TestDatabase::addEngineColumn();
    QTest::addColumn<QString>("count");
    for (const QString &engine : TestDatabase::engines()) {
        QTest::addRow("%s: zero", qPrintable(engine)) << engine << QStringLiteral("Count=0");
        QTest::addRow("%s: not a number", qPrintable(engine)) << engine << QStringLiteral("Count=viele");
    }
}

void cDaskrelTest::updateDatabase_noStatements_deletesFile()
{
    QFETCH(QString, engine);
    QFETCH(QString, count);
    TestDatabase db(engine, TestDatabase::Setup::Empty);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    const QString file = QDir(m_folder->path()).filePath(QStringLiteral("leer.sql"));
    // A blanked line under the count is a statement that ran; a statement under it is refused elsewhere.
    writeFile(file, script({ count, QStringLiteral("SQL1=") }));

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.UpdateDatabase(db.server(), db.databaseName(), db.user(), db.password(), file), 1);

    QCOMPARE(spy.count(), 0);
    QVERIFY(!QFile::exists(file));
    // With nothing to run, the database is left completely alone: not even the journal table
    // sysupdate_sql is created, unlike in DatabaseExist on an existing database.
    QVERIFY(open(db).tableNames().isEmpty());
}

void cDaskrelTest::updateDatabase_missingFile_touchesNoServer()
{
    const QString file = QDir(m_folder->path()).filePath(QStringLiteral("fehlt.sql"));
    // This folder does not exist, so a connection attempt would fail with -1 and an OpenConnection
    // event. The -5 below thus proves that the file is looked for before the server.
    const QString server = QDir(m_folder->path()).filePath(QStringLiteral("kein Ordner"));

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.UpdateDatabase(server, QStringLiteral("Tabulo"), QString(), QString(), file), -5);

    const QList<Event> raised = events(spy);
    QCOMPARE(raised.size(), 1);
    QCOMPARE(raised.at(0).comment,
        QStringLiteral("UpdateDatabase: Datei ") + file + QStringLiteral(" konnte nicht gefunden werden."));
    QCOMPARE(raised.at(0).sql, QString());
    QVERIFY(!raised.at(0).description.isEmpty());
    // Looking for the script must not create it, as an ini reader that writes back could do.
    QVERIFY(!QFile::exists(file));
}

void cDaskrelTest::unreachableServer_reportsOnce_data()
{
    // Two servers times two calls make four rows. They do not depend on TestDatabase::engines(),
    // so the PostgreSQL rows run without a test server: the address is expected to refuse the
    // connection.
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("update");
    // Nobody listens on port 1; a folder that does not exist is no SQLite server.
    const QString folder = QDir::temp().filePath(QStringLiteral("daskrel-fehlt/Master"));
    QTest::newRow("sqlite: DatabaseExist") << folder << false;
    QTest::newRow("sqlite: UpdateDatabase") << folder << true;
    QTest::newRow("postgres: DatabaseExist") << QStringLiteral("127.0.0.1:1") << false;
    QTest::newRow("postgres: UpdateDatabase") << QStringLiteral("127.0.0.1:1") << true;
}

void cDaskrelTest::unreachableServer_reportsOnce()
{
    QFETCH(QString, server);
    QFETCH(bool, update);
    const QString file = QDir(m_folder->path()).filePath(QStringLiteral("update.sql"));
    const QByteArray content
        = script({ QStringLiteral("Count=1"), QStringLiteral("SQL1=Create Table Eins (Name varchar(20))") });
    // Written for the DatabaseExist rows too, where it plays no part in the call.
    writeFile(file, content);

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    const QString database = QStringLiteral("Tabulo");
    // The flag chooses the method, because both must report a failed connection alike: -1, exactly
    // one event, and the same comment naming the server.
    const qint32 result = update ? daskrel.UpdateDatabase(server, database, QStringLiteral("sa"), QString(), file)
                                 : daskrel.DatabaseExist(server, database, QStringLiteral("sa"), QString());

    QCOMPARE(result, -1);
    const QList<Event> raised = events(spy);
    QCOMPARE(raised.size(), 1);
    QCOMPARE(raised.at(0).comment,
        QStringLiteral("OpenConnection: Verbindeung zu Server ") + server
            + QStringLiteral(" konnte nciht hergestellt werden"));
    QCOMPARE(raised.at(0).sql, QString());
    QVERIFY(!raised.at(0).description.isEmpty());
    // No statement ran, so the script must keep every byte. It can then be run in full once the
    // server answers again.
    QCOMPARE(readFile(file), content);
}

void cDaskrelTest::credentials_withSeparatorsAndCatalogNames_work()
{
    QFETCH(QString, engine);
    TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    // Login values that broke a connection string joined from text, or that replacing the catalog
    // name ("Master", the database name) throughout such a string would have changed.
    const QString user = QStringLiteral("Master;Tabulo=%1'x").arg(QCoreApplication::applicationPid());
    const QString password = QStringLiteral("pa;ss=wo'rd Master Tabulo");
    QString server = db.server();
    if (engine == QLatin1String("postgres")) {
        QString quotedPassword = password;
        // Inside an SQL string a single quote is written twice. This copy serves CREATE ROLE
        // alone; cDaskrel gets the password as it is.
        quotedPassword.replace(QLatin1Char('\''), QStringLiteral("''"));
        // The role name stands in double quotes, where its single quote needs no doubling. Both
        // values go into one arg() call, so nothing in the first can be taken for a placeholder of
        // the second.
        runOnPostgres(db,
            { QStringLiteral("CREATE ROLE \"%1\" LOGIN CREATEDB PASSWORD '%2'").arg(user, quotedPassword) },
            // The database it owns goes first.
            { QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(db.databaseName()),
                QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(user) });
        if (QTest::currentTestFailed())
            return;
    } else {
        // For SQLite the server is a folder, so the awkward characters go into the folder's name.
        // It has to be created first, because a folder that does not exist counts as an
        // unreachable server.
        server = QDir(m_folder->path()).filePath(QStringLiteral("Master;Tabulo=x'y"));
        QVERIFY(QDir().mkpath(server));
    }
    writeFile(tableScriptPath(),
        script({ QStringLiteral("Count=3"), QStringLiteral("SQL1=Create Table Eins (Name varchar(20))"),
            QStringLiteral("SQL2=Create Table VersionsInfo (Version nvarchar(50))"),
            QStringLiteral("SQL3=Insert into VersionsInfo (Version) Values ('1.01.0090')") }));
    const QString file = QDir(m_folder->path()).filePath(QStringLiteral("update.sql"));
    writeFile(file, script({ QStringLiteral("Count=1"), QStringLiteral("SQL1=Insert into Eins (Name) Values ('a')") }));

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    // One call after the other with the same login: the first creates the table "Eins" and the
    // second fills it. Both must use the credentials unchanged to reach the same database.
    QCOMPARE(daskrel.DatabaseExist(server, db.databaseName(), user, password), 1);
    QCOMPARE(daskrel.UpdateDatabase(server, db.databaseName(), user, password, file), 1);

    QCOMPARE(spy.count(), 0);
    Db::Connection connection;
    // Opened by the test itself with the same four values, to show that the row arrived in the
    // database these values name.
    connection.open(server, db.databaseName(), user, password);
    Db::Recordset rows;
    rows.open(QStringLiteral("Select Name from Eins"), connection);
    QCOMPARE(rows.recordCount(), 1);
}

void cDaskrelTest::updateDatabase_managementStudioScripts_carriedOver_data()
{
    TestDatabase::addEngineColumn();
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("check"); // one column "Ergebnis", rows in order
    QTest::addColumn<QStringList>("expected");
    // The options Management Studio appends to a key or an index. They are appended to several
    // statements below, which must run although the other engines know no such options.
    const QString storage
        = QStringLiteral(" WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, SORT_IN_TEMPDB = OFF, "
                         "DROP_EXISTING = OFF, ONLINE = OFF, ALLOW_ROW_LOCKS = ON, "
                         "ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]");
    // Lists all customers by id. In the index case the result "A", "B", "A" shows that the unique
    // index is gone: a second "A" could not be inserted while it stood.
    const QString customers = QStringLiteral("SELECT Kunde AS Ergebnis FROM Kunden ORDER BY id");
    struct Case
    {
        const char *name;
        QStringList statements;
        QString check;
        // One string per row of the check query. New customers start at id 4, since 3 was used up.
        // So D appears as "4:D:leer" with the default, and E, inserted after the constraint was
        // dropped, as "5:E:-".
        QStringList expected;
    };
    // In the first case customer A yields "A:AB:6:1225:lang", from 5 + 1 and 12.25 * 100, and D
    // yields "D:7:50" from 0.5 * 100; B has no Anzahl and is filtered out. The arithmetic proves
    // that the columns hold numbers. In the second case Office, Visio and Project get the ids 1, 2
    // and 3. Visio is deleted before the column is altered, so "3:Project:1" shows that the table
    // kept its id counter and its default of 1 through the change.
    const QList<Case> cases = {
        { "bracketed types",
            { QStringLiteral(
                  "ALTER TABLE [dbo].[Kunden] ADD [Kürzel] [nvarchar](50) NULL, [Anzahl] [int] NULL, "
                  "[Erfasst] [datetime] NULL, [Betrag] [decimal](18, 2) NULL, [Schlüssel] [uniqueidentifier] NULL, "
                  "[Memo] [nvarchar](max) NULL, [Bild] [varbinary](max) NULL"),
                QStringLiteral(
                    "UPDATE [dbo].[Kunden] SET [Kürzel] = N'AB', [Anzahl] = 5, [Erfasst] = '2024-01-02 03:04:05', "
                    "[Betrag] = 12.25, [Schlüssel] = N'6F9619FF-8B86-D011-B42D-00C04FC964FF', [Memo] = N'lang' "
                    "WHERE [id] = 1"),
                QStringLiteral("INSERT INTO [dbo].[Kunden] ([Kunde], [Anzahl], [Betrag]) VALUES (N'D', 7, 0.5)") },
            QStringLiteral(
                "SELECT Kunde || ':' || Kürzel || ':' || CAST(Anzahl + 1 AS int) || ':' || CAST(Betrag * 100 AS int) "
                "|| ':' || Memo AS Ergebnis FROM Kunden WHERE Erfasst IS NOT NULL AND Schlüssel IS NOT NULL "
                "UNION ALL SELECT Kunde || ':' || CAST(Anzahl AS int) || ':' || CAST(Betrag * 100 AS int) FROM Kunden "
                "WHERE Kürzel IS NULL AND Anzahl IS NOT NULL"),
            { "A:AB:6:1225:lang", "D:7:50" } },
        { "table with owner, keys, collation and defaults",
            { QStringLiteral("CREATE TABLE [dbo].[Lizenzen]([id] [int] IDENTITY(1,1) NOT NULL, [ServerID] [int] NULL, "
                             "[Name] [nvarchar](50) COLLATE Latin1_General_CI_AS NOT NULL, "
                             "[Anzahl] [int] NOT NULL CONSTRAINT [DF_Lizenzen_Anzahl] DEFAULT ((1)), "
                             "[Erfasst] [datetime] NULL CONSTRAINT [DF_Lizenzen_Erfasst] DEFAULT (getdate()), "
                             "CONSTRAINT [PK_Lizenzen] PRIMARY KEY CLUSTERED ([id] ASC)")
                    + storage + QStringLiteral(") ON [PRIMARY]"),
                QStringLiteral("INSERT INTO [dbo].[Lizenzen] ([ServerID], [Name]) VALUES (7, N'Office')"),
                QStringLiteral("INSERT INTO [dbo].[Lizenzen] ([ServerID], [Name], [Anzahl]) VALUES (7, N'Visio', 3)"),
                QStringLiteral("DELETE FROM [dbo].[Lizenzen] WHERE [Name] = N'Visio'"),
                QStringLiteral(
                    "ALTER TABLE [dbo].[Lizenzen] ALTER COLUMN [Name] [nvarchar](100) COLLATE Latin1_General_CI_AS "
                    "NOT NULL"),
                QStringLiteral("INSERT INTO [dbo].[Lizenzen] ([ServerID], [Name]) VALUES (8, N'Project')") },
            QStringLiteral(
                "SELECT id || ':' || Name || ':' || Anzahl AS Ergebnis FROM Lizenzen WHERE Erfasst IS NOT NULL "
                "ORDER BY id"),
            { "1:Office:1", "3:Project:1" } },
        { "default constraint added and dropped",
            { QStringLiteral(
                  "ALTER TABLE [dbo].[Kunden] ADD [Status] [nvarchar](20) COLLATE Latin1_General_CI_AS NULL"),
                QStringLiteral(
                    "ALTER TABLE [dbo].[Kunden] ADD CONSTRAINT [DF_Kunden_Status] DEFAULT (N'leer') FOR [Status]"),
                QStringLiteral(
                    "ALTER TABLE [dbo].[Kunden] ALTER COLUMN [Status] [nvarchar](50) NULL"), // keeps its default
                QStringLiteral("INSERT INTO [dbo].[Kunden] ([Kunde]) VALUES (N'D')"),
                QStringLiteral("ALTER TABLE [dbo].[Kunden] DROP CONSTRAINT [DF_Kunden_Status]"),
                QStringLiteral("INSERT INTO [dbo].[Kunden] ([Kunde]) VALUES (N'E')") },
            QStringLiteral(
                "SELECT id || ':' || Kunde || ':' || COALESCE(Status, '-') AS Ergebnis FROM Kunden ORDER BY id"),
            { "1:A:-", "2:B:-", "4:D:leer", "5:E:-" } },
        // the rows there stay without a value, as SQL Server leaves them without WITH VALUES
        { "column with the server's clock as default",
            { QStringLiteral("ALTER TABLE [dbo].[Kunden] ADD [Angelegt] [datetime] NULL DEFAULT getdate()"),
                QStringLiteral("INSERT INTO [dbo].[Kunden] ([Kunde]) VALUES (N'D')") },
            QStringLiteral("SELECT id || ':' || Kunde AS Ergebnis FROM Kunden WHERE Angelegt IS NOT NULL ORDER BY id"),
            { "4:D" } },
        { "one index name on two tables",
            { QStringLiteral("CREATE NONCLUSTERED INDEX [IX_Name] ON [dbo].[Server] ([Name] ASC)") + storage,
                QStringLiteral("CREATE UNIQUE NONCLUSTERED INDEX [IX_Name] ON [dbo].[Kunden] ([Kunde] ASC)") + storage,
                QStringLiteral("DROP INDEX [dbo].[Server].[IX_Name]"),
                QStringLiteral("CREATE NONCLUSTERED INDEX [IX_Name] ON [dbo].[Server] ([Name] ASC, [Domäne] DESC)")
                    + storage,
                QStringLiteral("DROP INDEX [IX_Name] ON [dbo].[Kunden] WITH ( ONLINE = OFF )"),
                QStringLiteral("INSERT INTO [dbo].[Kunden] ([Kunde]) VALUES (N'A')") },
            customers, { "A", "B", "A" } },
    };
    // Every case runs on every engine, in rows named like "postgres: bracketed types". The
    // expected rows are the same for all engines, so the check queries must be SQL that each of
    // them understands.
    for (const QString &engine : TestDatabase::engines()) {
        for (const Case &c : cases)
            QTest::addRow("%s: %s", qPrintable(engine), c.name) << engine << c.statements << c.check << c.expected;
    }
}

void cDaskrelTest::updateDatabase_managementStudioScripts_carriedOver()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, statements);
    QFETCH(QString, check);
    QFETCH(QStringList, expected);
    // Without a Setup argument the database comes with its tables, so customers can be inserted at
    // once.
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Db::Connection connection = db.connection();
    // customers 1 and 2 stay, 3 was deleted: its id is never handed out again
    for (const char *name : { "A", "B", "C" })
        connection.execute(QStringLiteral("Insert into Kunden (Kunde) Values (?)"), { QString::fromLatin1(name) });
    connection.execute(QStringLiteral("Delete from Kunden where Kunde = 'C'"));
    // The test gives up its own connection before UpdateDatabase alters the tables, and opens a
    // new one afterwards to see the result.
    connection.close();

    QStringList lines { QStringLiteral("Count=%1").arg(statements.size()) };
    for (qsizetype n = 0; n < statements.size(); ++n)
        lines.append(QStringLiteral("SQL%1=%2").arg(n + 1).arg(statements.at(n)));
    const QString file = QDir(m_folder->path()).filePath(QStringLiteral("1.01.0091.sql"));
    writeFile(file, script(lines));

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    const qint32 result = daskrel.UpdateDatabase(db.server(), db.databaseName(), db.user(), db.password(), file);
    const QList<Event> raised = events(spy);
    // An event is checked before the return code, so that a failure prints the engine's message
    // and the statement instead of just a wrong number.
    QVERIFY2(raised.isEmpty(),
        qPrintable(raised.isEmpty() ? QString()
                                    : raised.at(0).comment + QStringLiteral(": ") + raised.at(0).description
                    + QStringLiteral("\n") + raised.at(0).sql));
    QCOMPARE(result, 1);
    QVERIFY(!QFile::exists(file));

    connection = open(db);
    Db::Recordset rows;
    rows.open(check, connection);
    QStringList found;
    for (; !rows.eof(); rows.moveNext())
        found.append(rows.value(QStringLiteral("Ergebnis")).toString());
    QCOMPARE(found, expected);
    // Changing a column can mean rebuilding the table on some engines. The two customers from
    // before must survive that with their ids 1 and 2.
    rows.open(QStringLiteral("Select id, Kunde from Kunden where id < 3 order by id"), connection);
    QCOMPARE(rows.recordCount(), 2);
    QCOMPARE(rows.value(1, 1).toString(), QStringLiteral("B"));
    connection.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Neu')"));
    rows.open(QStringLiteral("Select Max(id) AS Letzte, Count(*) AS Anzahl from Kunden"), connection);
    QVERIFY(rows.value(QStringLiteral("Letzte")).toInt() > 3);
    // Of all rows, two are the old customers A and B; each other row took one id after 3. The last
    // id is therefore 3 + count - 2. In the case with the dropped default, A, B, D, E and Neu make
    // 5 rows, and 3 + 5 - 2 = 6 is the id of Neu. The sum holds as long as the scripts delete no
    // customers and set no ids themselves.
    QCOMPARE(rows.value(QStringLiteral("Letzte")).toInt(), 3 + rows.value(QStringLiteral("Anzahl")).toInt() - 2);
}

void cDaskrelTest::updateDatabase_formWithoutCounterpart_refusedNamingIt_data()
{
    TestDatabase::addEngineColumn();
    QTest::addColumn<QString>("statement");
    // The part of the statement that the message must quote. For the index it is just the option
    // "IGNORE_DUP_KEY = ON", since the rest of that statement can be carried over.
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("sqliteOnly"); // PostgreSQL carries it over, with the statement after it
    const QList<std::tuple<const char *, QString, QString, bool>> cases = {
        { "batch setting turned off", QStringLiteral("SET ANSI_NULLS OFF"), QStringLiteral("SET ANSI_NULLS OFF"),
            false },
        { "procedure", QStringLiteral("EXEC sp_rename 'Kunden.Notiz', 'Bemerkung', 'COLUMN'"),
            QStringLiteral("EXEC sp_rename"), false },
        { "index dropping duplicates",
            QStringLiteral("CREATE UNIQUE INDEX [IX_K] ON [dbo].[Kunden] ([Kunde]) WITH (IGNORE_DUP_KEY = ON)"),
            QStringLiteral("IGNORE_DUP_KEY = ON"), false },
        { "foreign key unchecked", QStringLiteral("ALTER TABLE [dbo].[Server] NOCHECK CONSTRAINT [FK_Server_Kunden]"),
            QStringLiteral("NOCHECK CONSTRAINT"), false },
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const auto &[name, statement, form, sqliteOnly] : cases)
            QTest::addRow("%s: %s", qPrintable(engine), name) << engine << statement << form << sqliteOnly;
    }
}

void cDaskrelTest::updateDatabase_formWithoutCounterpart_refusedNamingIt()
{
    QFETCH(QString, engine);
    QFETCH(QString, statement);
    QFETCH(QString, form);
    QFETCH(bool, sqliteOnly);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    const QString file = QDir(m_folder->path()).filePath(QStringLiteral("1.01.0091.sql"));
    // Management Studio checks a key it added in a statement of its own
    writeFile(file,
        script({ QStringLiteral("Count=2"), QStringLiteral("SQL1=") + statement,
            QStringLiteral("SQL2=")
                + (sqliteOnly ? QStringLiteral("ALTER TABLE [dbo].[Server] CHECK CONSTRAINT [FK_Server_Kunden]")
                              : QStringLiteral("Select 1")) }));

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    // Each script has two statements, and the unsupported one comes first, so the error belongs to
    // SQL1.
    const qint32 result = daskrel.UpdateDatabase(db.server(), db.databaseName(), db.user(), db.password(), file);
    const QList<Event> raised = events(spy);
    if (sqliteOnly && engine == QLatin1String("postgres")) {
        // the server knows the form: a key added to rows that fit it
        QCOMPARE(result, 1);
        QVERIFY(raised.isEmpty());
        return;
    }
    QCOMPARE(result, -6);
    QCOMPARE(raised.size(), 1);
    // The whole sentence is compared, so the form has to be quoted exactly, without the table name
    // or the arguments around it.
    QCOMPARE(raised.at(0).description,
        QStringLiteral("Die Anweisung verwendet \"%1\" von SQL Server; das kann diese Datenbank nicht ausführen.")
            .arg(form));
    // The event carries the statement in the wording of the file, not in a converted form, so that
    // the user can find it there.
    QCOMPARE(raised.at(0).sql, statement);
    QVERIFY(QFile::exists(file));
}

void cDaskrelTest::updateDatabase_statementForms_carriedOrRefused_data()
{
    TestDatabase::addEngineColumn();
    QTest::addColumn<QStringList>("statements"); // "%DB%" stands for the updated database
    QTest::addColumn<QString>("check"); // one column "Ergebnis"
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("refusal"); // empty: the script runs whole
    QTest::addColumn<int>("line");
    const QString customers = QStringLiteral("SELECT Kunde AS Ergebnis FROM Kunden ORDER BY id");
    // What the customers query must return after a refusal, even where an insert stands before the
    // refused statement.
    const QStringList unchanged { "A", "B" };
    // insert("D") gives INSERT INTO [dbo].[Kunden] ([Kunde]) VALUES (N'D'). There is no semicolon
    // at the end; cases that join several statements add their own separator.
    const auto insert = [](const char *name) {
        return QStringLiteral("INSERT INTO [dbo].[Kunden] ([Kunde]) VALUES (N'%1')").arg(QLatin1String(name));
    };
    const QString servers = QStringLiteral("SELECT Name || ':' || COALESCE(Notiz, '-') AS Ergebnis FROM Server "
                                           "ORDER BY id");
    // Server s1 belongs to customer 1, A, and s2 to customer 2, B. A join on KundenID restricted
    // to B thus gives "s1:-" and "s2:B", and without the restriction "s1:A" and "s2:B". An update
    // that ignored the join condition would write one name to both.
    const QStringList twoServers { QStringLiteral("INSERT INTO [dbo].[Server] ([KundenID], [Name]) VALUES (1, N's1')"),
        QStringLiteral("INSERT INTO [dbo].[Server] ([KundenID], [Name]) VALUES (2, N's2')") };
    // Keeps its %1 until a case puts in the form with refused.arg(…).
    const QString refused
        = QStringLiteral("Die Anweisung verwendet \"%1\" von SQL Server; das kann diese Datenbank nicht ausführen.");
    struct Case
    {
        const char *name;
        QStringList statements;
        QString check;
        QStringList expected;
        // Compared as part of the description, not as the whole text. Cases that run through leave
        // this and the line out and get an empty string and 0.
        QString refusal = {};
        // The number in the key of the statement blamed, counted from 1. For a transaction that is
        // never ended it is the line of its BEGIN, and for a COMMIT without BEGIN the line of that
        // COMMIT.
        int line = 0;
    };
    const QList<Case> cases = {
        // carried with their meaning
        { "comment lines, GO and PRINT",
            { QStringLiteral("/****** Object:  Table [dbo].[Kunden]    Script Date: 14.12.2026 10:00:00 ******/"),
                QStringLiteral("GO"), insert("D") + QStringLiteral(" GO"),
                QStringLiteral("PRINT N'Kunde D angelegt'") },
            customers, { "A", "B", "D" } },
        { "several statements in one line",
            { insert("D") + QStringLiteral("; ") + insert("E") + QStringLiteral(" GO ") + insert("F") }, customers,
            { "A", "B", "D", "E", "F" } },
        { "USE of the updated database", { QStringLiteral("USE [%DB%]"), QStringLiteral("GO"), insert("D") }, customers,
            { "A", "B", "D" } },
        { "settings of generated scripts",
            { QStringLiteral("SET ANSI_NULLS ON"), QStringLiteral("SET QUOTED_IDENTIFIER ON"),
                QStringLiteral("SET XACT_ABORT ON"), QStringLiteral("SET NUMERIC_ROUNDABORT OFF"),
                QStringLiteral("SET CONCAT_NULL_YIELDS_NULL ON"), insert("D") },
            customers, { "A", "B", "D" } },
        { "explicit ids between IDENTITY_INSERT ON and OFF",
            { QStringLiteral("SET IDENTITY_INSERT [dbo].[Kunden] ON"),
                QStringLiteral("INSERT [dbo].[Kunden] ([id], [Kunde]) VALUES (10, N'Zehn')"),
                QStringLiteral("SET IDENTITY_INSERT [dbo].[Kunden] OFF"), insert("Elf") },
            QStringLiteral("SELECT id || ':' || Kunde AS Ergebnis FROM Kunden ORDER BY id"),
            { "1:A", "2:B", "10:Zehn", "11:Elf" } },
        { "transaction committed", { QStringLiteral("BEGIN TRAN"), insert("D"), QStringLiteral("COMMIT TRAN") },
            customers, { "A", "B", "D" } },
        { "transaction rolled back",
            { QStringLiteral("BEGIN TRANSACTION"), insert("D"),
                QStringLiteral("ALTER TABLE [dbo].[Kunden] ADD [Status] [int] NULL"),
                QStringLiteral("ROLLBACK TRANSACTION"), insert("E") },
            customers, { "A", "B", "E" } },
        { "transaction in one line",
            { QStringLiteral("BEGIN TRANSACTION ") + insert("D") + QStringLiteral(" ROLLBACK"), insert("E") },
            customers, { "A", "B", "E" } },
        { "nested transaction rolled back as a whole",
            { insert("D") + QStringLiteral("; BEGIN TRAN"), QStringLiteral("BEGIN TRAN"), insert("E"),
                QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK") },
            customers, { "A", "B", "D" } },
        { "SELECT … INTO",
            { QStringLiteral("SELECT [id], [Kunde] INTO [dbo].[KundenKopie] FROM [dbo].[Kunden] WHERE [id] > 1") },
            QStringLiteral("SELECT id || ':' || Kunde AS Ergebnis FROM KundenKopie"), { "2:B" } },
        { "UPDATE … FROM … INNER JOIN with aliases",
            twoServers
                + QStringList { QStringLiteral(
                    "UPDATE s SET s.[Notiz] = k.[Kunde] FROM [dbo].[Server] s INNER JOIN [dbo].[Kunden] AS k ON "
                    "s.[KundenID] = k.[id] WHERE k.[Kunde] = N'B'") },
            servers, { "s1:-", "s2:B" } },
        { "UPDATE … FROM … JOIN naming the tables",
            twoServers
                + QStringList { QStringLiteral(
                    "UPDATE [dbo].[Server] SET [Notiz] = [Kunden].[Kunde] FROM [dbo].[Kunden] JOIN "
                    "[dbo].[Server] ON [Server].[KundenID] = [Kunden].[id]") },
            servers, { "s1:A", "s2:B" } },

        // refused in German before they change anything, naming the form
        { "USE of another database", { insert("D"), QStringLiteral("USE [Anders]") }, customers, unchanged,
            QStringLiteral("Die Anweisung wechselt zur Datenbank \"Anders\""), 2 },
        { "statement pasted over several lines",
            { insert("D"), QStringLiteral("INSERT INTO [dbo].[Kunden] ([Kunde])\r\n\tVALUES (N'E')") }, customers,
            unchanged, QStringLiteral("Die Zeile 5 der Datei ist keine Anweisung des Skripts"), 2 },
        { "transaction never ended", { QStringLiteral("BEGIN TRAN"), insert("D") }, customers, unchanged,
            QStringLiteral("weder mit COMMIT abgeschlossen noch mit ROLLBACK verworfen"), 1 },
        { "COMMIT without BEGIN", { insert("D"), QStringLiteral("COMMIT TRANSACTION") }, customers, unchanged,
            QStringLiteral("Vor COMMIT steht kein BEGIN TRANSACTION"), 2 },
        { "savepoint", { QStringLiteral("BEGIN TRAN; SAVE TRANSACTION Vorher; COMMIT") }, customers, unchanged,
            refused.arg(QStringLiteral("SAVE TRANSACTION")), 1 },
        { "batch repeated", { insert("D") + QStringLiteral(" GO 2") }, customers, unchanged,
            refused.arg(QStringLiteral("GO 2")), 1 },
        { "function", { QStringLiteral("CREATE FUNCTION [dbo].[Eins]() RETURNS int AS BEGIN RETURN 1 END") }, customers,
            unchanged, refused.arg(QStringLiteral("CREATE FUNCTION")), 1 },
        { "trigger",
            { QStringLiteral("CREATE TRIGGER [dbo].[Neu] ON [dbo].[Kunden] AFTER INSERT AS BEGIN SET NOCOUNT ON; "
                             "UPDATE [dbo].[Kunden] SET [Notiz] = N'x' END") },
            customers, unchanged, refused.arg(QStringLiteral("CREATE TRIGGER")), 1 },
        { "sequence", { QStringLiteral("CREATE SEQUENCE [dbo].[Nummern] AS int START WITH 1") }, customers, unchanged,
            refused.arg(QStringLiteral("CREATE SEQUENCE")), 1 },
        { "procedure", { QStringLiteral("CREATE PROCEDURE [dbo].[Liste] AS BEGIN SELECT 1; SELECT 2 END") }, customers,
            unchanged, refused.arg(QStringLiteral("CREATE PROCEDURE")), 1 },
        { "MERGE",
            { QStringLiteral("MERGE [dbo].[Kunden] AS t USING (SELECT N'D' AS Kunde) AS s ON t.Kunde = s.Kunde "
                             "WHEN NOT MATCHED THEN INSERT (Kunde) VALUES (s.Kunde);") },
            customers, unchanged, refused.arg(QStringLiteral("MERGE")), 1 },
        { "OUTPUT", { QStringLiteral("INSERT INTO [dbo].[Kunden] ([Kunde]) OUTPUT inserted.* VALUES (N'D')") },
            customers, unchanged, refused.arg(QStringLiteral("OUTPUT inserted")), 1 },
        { "WAITFOR", { QStringLiteral("WAITFOR DELAY '00:00:01'") }, customers, unchanged,
            refused.arg(QStringLiteral("WAITFOR DELAY")), 1 },
        { "DBCC", { QStringLiteral("DBCC CHECKIDENT ('Kunden', RESEED, 0)") }, customers, unchanged,
            refused.arg(QStringLiteral("DBCC CHECKIDENT")), 1 },
        { "DELETE TOP", { QStringLiteral("DELETE TOP (2) FROM [dbo].[Kunden]") }, customers, unchanged,
            refused.arg(QStringLiteral("DELETE TOP")), 1 },
        { "UPDATE … FROM … LEFT JOIN",
            { QStringLiteral("UPDATE s SET s.[Notiz] = k.[Kunde] FROM [dbo].[Server] s LEFT JOIN [dbo].[Kunden] k "
                             "ON s.[KundenID] = k.[id]") },
            customers, unchanged, refused.arg(QStringLiteral("UPDATE … FROM … LEFT JOIN")), 1 },
        { "missing column changed", { QStringLiteral("ALTER TABLE [dbo].[Server] ALTER COLUMN [Nix] int NULL") },
            QStringLiteral("SELECT COUNT(*) AS Ergebnis FROM Server WHERE 1 = 0"), { "0" },
            QStringLiteral("Die Spalte \"Nix\" gibt es in der Tabelle \"Server\" nicht."), 1 },
        { "duplicate key",
            { QStringLiteral("CREATE UNIQUE INDEX [IX_Kunde] ON [dbo].[Kunden] ([Kunde])"), insert("A") }, customers,
            unchanged, QStringLiteral("Doppelter Schlüssel in der Tabelle \"Kunden\""), 2 },
        { "duplicate id",
            { QStringLiteral("SET IDENTITY_INSERT [dbo].[Kunden] ON"),
                QStringLiteral("INSERT [dbo].[Kunden] ([id], [Kunde]) VALUES (2, N'Zwei')") },
            customers, unchanged, QStringLiteral("Doppelter Schlüssel in der Tabelle \"Kunden\""), 2 },
        { "check violated",
            { QStringLiteral("CREATE TABLE [dbo].[Preise] ([id] [int] IDENTITY(1,1) NOT NULL, [Betrag] [int] NULL, "
                             "CONSTRAINT [CK_Preise_Betrag] CHECK ([Betrag] >= 0))"),
                QStringLiteral("INSERT INTO [dbo].[Preise] ([Betrag]) VALUES (-1)") },
            customers, unchanged, QStringLiteral("Prüfbedingung"), 2 },
        { "empty value in a NOT NULL column",
            { QStringLiteral("CREATE TABLE [dbo].[Preise] ([id] [int] IDENTITY(1,1) NOT NULL, [Betrag] [int] NOT "
                             "NULL)"),
                QStringLiteral("INSERT INTO [dbo].[Preise] ([Betrag]) VALUES (NULL)") },
            customers, unchanged,
            QStringLiteral("Die Spalte \"Betrag\" der Tabelle \"Preise\" darf nicht leer (Null) sein."), 2 },
    };
    // SQLite keeps a key's REFERENCES written in a script without checking it.
    const QList<Case> serverOnly = {
        { "foreign key violated",
            { QStringLiteral("CREATE TABLE [dbo].[Lizenzen] ([id] [int] IDENTITY(1,1) NOT NULL, [KundenID] [int] NULL "
                             "CONSTRAINT [FK_Lizenzen_Kunden] REFERENCES [dbo].[Kunden] ([id]))"),
                QStringLiteral("INSERT INTO [dbo].[Lizenzen] ([KundenID]) VALUES (99)") },
            customers, unchanged, QStringLiteral("Lizenzen"), 2 },
    };
    // The foreign key case is added for PostgreSQL alone, where the server rejects the row; all
    // other cases run on every engine.
    for (const QString &engine : TestDatabase::engines()) {
        for (const Case &c : cases + (engine == QLatin1String("postgres") ? serverOnly : QList<Case>()))
            QTest::addRow("%s: %s", qPrintable(engine), c.name)
                << engine << c.statements << c.check << c.expected << c.refusal << c.line;
    }
}

void cDaskrelTest::updateDatabase_statementForms_carriedOrRefused()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, statements);
    QFETCH(QString, check);
    QFETCH(QStringList, expected);
    QFETCH(QString, refusal);
    QFETCH(int, line);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Db::Connection connection = db.connection();
    addCustomers(connection);
    connection.close();
    // The name of the database is not known when the rows are built, so it is put in here. This
    // must come before the script is written, and the comparison with statements further down then
    // sees the real name too.
    statements.replaceInStrings(QStringLiteral("%DB%"), db.databaseName());
    const QString file = scriptFile(m_folder->path(), statements);

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    const qint32 result = daskrel.UpdateDatabase(db.server(), db.databaseName(), db.user(), db.password(), file);
    const QList<Event> raised = events(spy);
    // An empty refusal marks a script that must run whole: no event, result 1, and the file
    // deleted. Otherwise exactly one event and -6 are expected.
    if (refusal.isEmpty()) {
        QVERIFY2(raised.isEmpty(), qPrintable(describe(raised)));
        QCOMPARE(result, 1);
        QVERIFY(!QFile::exists(file));
    } else {
        QCOMPARE(result, -6);
        QCOMPARE(raised.size(), 1);
        QVERIFY2(raised.at(0).description.contains(refusal), qPrintable(describe(raised)));
        // An error that reaches the user must have been recognised and worded; the general text
        // for unknown database errors would mean that the engine's message was not understood.
        QVERIFY2(!raised.at(0).description.contains(QStringLiteral("Unbekannter Datenbankfehler")),
            qPrintable(describe(raised)));
        QCOMPARE(raised.at(0).comment, QStringLiteral("UpdateDatabase: Datei 1.01.0091.sql SqLZeile %1").arg(line));
        // The value of an ini key ends with its line. For the statement pasted over two lines the
        // event can hold just the part before "\r\n", so the expected text is cut there as well;
        // the other statements contain no break and are compared whole.
        QCOMPARE(raised.at(0).sql, statements.at(line - 1).section(QStringLiteral("\r\n"), 0, 0)); // as the file reads
    }
    connection = open(db);
    // Runs after both outcomes. For a refused script it shows that nothing was changed, including
    // statements that stood before the refused one.
    QCOMPARE(results(connection, check), expected);
    // The identity goes on after the highest id, never handing out a deleted one again.
    connection.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Neu')"));
    // The highest id without the row just added. If no customer were left, the list's value(0)
    // would be an empty string and count as 0.
    const int highest
        = results(connection, QStringLiteral("SELECT MAX(id) AS Ergebnis FROM Kunden WHERE Kunde <> 'Neu'"))
              .value(0)
              .toInt();
    const int added
        = results(connection, QStringLiteral("SELECT id AS Ergebnis FROM Kunden WHERE Kunde = 'Neu'")).value(0).toInt();
    // The 3 stands for the deleted C: with A and B left the highest id is 2, but the new row must
    // get at least 4. After the script with ids 10 and 11 it must be above 11. An exact number is
    // not asked for, since an insert that was rolled back may use up an id.
    QVERIFY2(added > qMax(3, highest), qPrintable(QString::number(added)));
}

void cDaskrelTest::updateDatabase_generatedSchemaAndDataScript_runsWhole()
{
    // A script as Management Studio writes it for a table with its data, one line per key.
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    // Every line takes a key of its own, including GO and the comment. The script switches
    // database and sets options, creates the table, inserts two rows with given ids, adds a
    // default for an existing column, and finally inserts a row that relies on both the id counter
    // and that default.
    const QStringList statements {
        QStringLiteral("USE [%1]").arg(db.databaseName()),
        QStringLiteral("GO"),
        QStringLiteral("/****** Object:  Table [dbo].[Lieferant]    Script Date: 14.12.2026 09:41:07 ******/"),
        QStringLiteral("SET ANSI_NULLS ON"),
        QStringLiteral("GO"),
        QStringLiteral("SET QUOTED_IDENTIFIER ON"),
        QStringLiteral("GO"),
        QStringLiteral("CREATE TABLE [dbo].[Lieferant]([id] [int] IDENTITY(1,1) NOT NULL, [Name] [nvarchar](50) NULL, "
                       "[Seit] [datetime] NULL, CONSTRAINT [PK_Lieferant] PRIMARY KEY CLUSTERED ([id] ASC)WITH "
                       "(PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, "
                       "ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]) ON [PRIMARY]"),
        QStringLiteral("GO"),
        QStringLiteral("SET IDENTITY_INSERT [dbo].[Lieferant] ON "),
        QStringLiteral("GO"),
        QString::fromUtf8("INSERT [dbo].[Lieferant] ([id], [Name], [Seit]) VALUES (1, N'Müller & Söhne', "
                          "CAST(N'2024-01-02T03:04:05.000' AS DateTime))"),
        QStringLiteral("GO"),
        QStringLiteral("INSERT [dbo].[Lieferant] ([id], [Name], [Seit]) VALUES (5, N'O''Brien', NULL)"),
        QStringLiteral("GO"),
        QStringLiteral("SET IDENTITY_INSERT [dbo].[Lieferant] OFF"),
        QStringLiteral("GO"),
        QStringLiteral("ALTER TABLE [dbo].[Lieferant] ADD  CONSTRAINT [DF_Lieferant_Seit]  DEFAULT (getdate()) FOR "
                       "[Seit]"),
        QStringLiteral("GO"),
        QStringLiteral("INSERT [dbo].[Lieferant] ([Name]) VALUES (N'Neu')"),
    };
    const QString file = scriptFile(m_folder->path(), statements);

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.UpdateDatabase(db.server(), db.databaseName(), db.user(), db.password(), file), 1);
    QVERIFY2(spy.isEmpty(), qPrintable(describe(events(spy))));

    Db::Connection connection = open(db);
    // The ids 1 and 5 come from the script, so the row added last must get 6. It appears because
    // the new default filled its Seit; O'Brien was stored with Null there and is listed through
    // "OR id = 5". The doubled quote of the script must come back as a single one, and the umlauts
    // unchanged.
    QCOMPARE(results(connection,
                 QStringLiteral("SELECT id || ':' || Name AS Ergebnis FROM Lieferant WHERE Seit IS NOT NULL OR id = 5 "
                                "ORDER BY id")),
        QStringList({ QString::fromUtf8("1:Müller & Söhne"), QStringLiteral("5:O'Brien"), QStringLiteral("6:Neu") }));
    Db::Recordset first;
    first.open(QStringLiteral("SELECT Seit FROM Lieferant WHERE id = 1"), connection);
    // The script gives the time as text with a "T" and milliseconds inside a CAST. Reading it back
    // as a date value shows that it was stored as a point in time.
    QCOMPARE(first.value(QStringLiteral("Seit")).toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
}

void cDaskrelTest::updateDatabase_loginWithRowRightsOnly_runsDataScript()
{
    // A colleague who may change rows only, on a database made by a login that may change its structure.
    if (!TestDatabase::engines().contains(QStringLiteral("postgres")))
        QSKIP("needs the PostgreSQL test server");
    // Needs PostgreSQL, because the SQLite databases here have no logins whose rights could be
    // limited.
    TestDatabase db(QStringLiteral("postgres"), TestDatabase::Setup::NoDatabase);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    const QString role = QStringLiteral("daskrel_rows_%1").arg(QCoreApplication::applicationPid());
    // The role is made before the database, which DatabaseExist builds with the owner's login. The
    // undo list drops the database first, as the rights granted in it would keep the role from
    // being dropped.
    runOnPostgres(db, { QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'rows'").arg(role) },
        { QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(db.databaseName()),
            QStringLiteral("DROP ROLE IF EXISTS %1").arg(role) });
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScriptPath()));
    cDaskrel daskrel;
    QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), 1);
    {
        Db::Connection owner = open(db);
        QSqlQuery grant(owner.sqlDatabase());
        // GRANT ON ALL TABLES covers the tables that exist at this moment, so it must come after
        // DatabaseExist. That includes the journal, which UpdateDatabase writes to with this login
        // as well.
        QVERIFY(grant.exec(
            QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(role)));
    }
    // The table is empty before, so the UPDATE without a WHERE reaches just the row inserted by
    // the first statement.
    const QString file = scriptFile(m_folder->path(),
        { QStringLiteral("INSERT INTO [dbo].[Kunden] ([Kunde]) VALUES (N'Von Zeilenrechten')"),
            QStringLiteral("UPDATE [dbo].[Kunden] SET [Notiz] = N'geprüft'") });

    // The spy starts after DatabaseExist and records both updates. The first must leave it empty,
    // so the single event read later belongs to the second.
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.UpdateDatabase(db.server(), db.databaseName(), role, QStringLiteral("rows"), file), 1);
    QVERIFY2(spy.isEmpty(), qPrintable(describe(events(spy))));
    Db::Connection connection = open(db);
    // Read with the owner's login. One row is expected, with the text from the insert and the note
    // from the update.
    QCOMPARE(results(connection, QStringLiteral("SELECT Kunde || ':' || Notiz AS Ergebnis FROM Kunden")),
        QStringList({ QString::fromUtf8("Von Zeilenrechten:geprüft") }));

    // A database without the journal's table: the colleague is told what to do, and nothing is changed.
    connection.execute(QStringLiteral("DROP TABLE sysupdate_sql"));
    // The first script was deleted after its success, so its name is free again. The statement is
    // one this login may run; what fails is creating the journal table, which needs the right to
    // change the structure.
    const QString second = scriptFile(m_folder->path(), { QStringLiteral("DELETE FROM [dbo].[Kunden]") });
    QCOMPARE(daskrel.UpdateDatabase(db.server(), db.databaseName(), role, QStringLiteral("rows"), second), -6);
    const QList<Event> raised = events(spy);
    QCOMPARE(raised.size(), 1);
    QVERIFY2(raised.at(0).description.contains(QStringLiteral("mit einer Anmeldung, die ihre Struktur ändern darf")),
        qPrintable(describe(raised)));
    // The customer is still there, so the DELETE was not run before the journal was found to be
    // absent.
    QCOMPARE(results(connection, QStringLiteral("SELECT Kunde AS Ergebnis FROM Kunden")),
        QStringList({ QStringLiteral("Von Zeilenrechten") }));
}

void cDaskrelTest::databaseExist_tableScriptNamingOwner_isComplete()
{
    QFETCH(QString, engine);
    TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    // Names the owner both as [dbo].[…] and as plain dbo.…. The tables must end up under their
    // bare names, because the rest of the program and the checks below ask for "Kunden" and not
    // for "dbo.Kunden". The storage clauses ON [PRIMARY] and TEXTIMAGE_ON [PRIMARY] must not stop
    // the build.
    writeFile(tableScriptPath(),
        script({ QStringLiteral("Count=4"),
            QStringLiteral(
                "SQL1=CREATE TABLE [dbo].[Kunden]([id] [int] IDENTITY(1,1) NOT NULL, [Kunde] [nvarchar](max) NULL, "
                "CONSTRAINT [PK_Kunden] PRIMARY KEY CLUSTERED ([id] ASC)) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]"),
            QStringLiteral("SQL2=CREATE TABLE dbo.Merker (Name varchar(20))"),
            QStringLiteral("SQL3=CREATE TABLE [dbo].[VersionsInfo]([Version] [nvarchar](50) NULL) ON [PRIMARY]"),
            QStringLiteral("SQL4=INSERT INTO [dbo].[VersionsInfo] ([Version]) VALUES (N'1.01.0090')") }));

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    // A result of 1 means that the new database was kept; one judged to be incomplete would have
    // been dropped and reported.
    QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), 1);

    QCOMPARE(spy.count(), 0);
    const QStringList tables = open(db).tableNames();
    for (const char *table : { "Kunden", "Merker", "VersionsInfo" })
        QVERIFY2(tables.contains(QString::fromLatin1(table)), qPrintable(tables.join(QLatin1Char(','))));
}

// Creates an application object without a graphical interface, so the tests run on a machine with
// no display. The moc file is included below because the class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(cDaskrelTest)
#include "cDaskrelTest.moc"
