#include "cDaskrel.h"

#include <IniFile.h>
#include <PlatformFolders.h>
#include <ProgramInfo.h>
#include <SettingsStore.h>
#include <db/Connection.h>
#include <db/DbError.h>
#include <db/Recordset.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Where a test's databases live: a folder of its own for SQLite, the test cluster for PostgreSQL.
struct Engine
{
    QString name;
    QString server;
    QString user;
    QString password;
};

// The PostgreSQL test server from TABULO_TEST_PG ("host=… port=… user=… password=…"), if any.
std::optional<Engine> postgresFromEnvironment()
{
    const QString spec = qEnvironmentVariable("TABULO_TEST_PG");
    if (spec.trimmed().isEmpty())
        return std::nullopt;
    QString host = QStringLiteral("127.0.0.1");
    QString port;
    Engine engine { QStringLiteral("postgres"), QString(), QStringLiteral("postgres"), QString() };
    const QStringList parts = spec.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString key = part.left(eq);
        const QString value = part.mid(eq + 1);
        if (key == QLatin1String("host"))
            host = value;
        else if (key == QLatin1String("port"))
            port = value;
        else if (key == QLatin1String("user"))
            engine.user = value;
        else if (key == QLatin1String("password"))
            engine.password = value;
    }
    engine.server = port.isEmpty() ? host : host + QLatin1Char(':') + port;
    return engine;
}

QString uniqueDatabaseName()
{
    // A blank and capitals, so that creating and dropping must quote the name alike.
    static int counter = 0;
    return QStringLiteral("Tabulo Daskrel %1 %2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
    file.write(content);
}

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

struct Event
{
    int number;
    QString description;
    QString comment;
    QString sql;
};

QList<Event> events(const QSignalSpy &spy)
{
    QList<Event> list;
    for (const QList<QVariant> &args : spy)
        list.append({ args.at(0).toInt(), args.at(1).toString(), args.at(2).toString(), args.at(3).toString() });
    return list;
}

} // namespace

class cDaskrelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void creation_recordsInstalledComponent();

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

    void updateDatabase_failedStatement_resumesOnSecondRun_data() { addEngines(); }
    void updateDatabase_failedStatement_resumesOnSecondRun();
    void updateDatabase_noStatements_deletesFile_data();
    void updateDatabase_noStatements_deletesFile();
    void updateDatabase_missingFile_touchesNoServer();

    void unreachableServer_reportsOnce_data();
    void unreachableServer_reportsOnce();
    void credentials_withSeparatorsAndCatalogNames_work_data() { addEngines(); }
    void credentials_withSeparatorsAndCatalogNames_work();

private:
    void addEngines();
    Engine engine(const QString &name) const;
    Db::Connection master(const Engine &engine) const;
    bool databaseExists(const Engine &engine, const QString &database) const;
    void createDatabase(const Engine &engine, const QString &database);
    QString tableScriptPath() const
    {
        return QDir(PlatformFolders::systemFolder()).filePath(QStringLiteral("tables.sql"));
    }

    std::optional<Engine> m_postgres;
    std::unique_ptr<QTemporaryDir> m_folder; // the SQLite server of one test
    QList<std::pair<Engine, QString>> m_databases; // to drop after the test
    QStringList m_roles; // PostgreSQL roles to drop after the test
};

void cDaskrelTest::initTestCase()
{
    m_postgres = postgresFromEnvironment();
    if (m_postgres) {
        try {
            master(*m_postgres).close();
        } catch (const Db::DbError &error) {
            if (qEnvironmentVariable("TABULO_REQUIRE_PG") == QLatin1String("1"))
                QFAIL(qPrintable(QStringLiteral("PostgreSQL test server unusable: ") + error.description()));
            m_postgres.reset();
        }
    } else if (qEnvironmentVariable("TABULO_REQUIRE_PG") == QLatin1String("1")) {
        QFAIL("TABULO_REQUIRE_PG=1 but TABULO_TEST_PG is not set");
    }
}

void cDaskrelTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void cDaskrelTest::cleanup()
{
    for (const auto &[eng, database] : std::as_const(m_databases)) {
        try {
            Db::Connection connection = master(eng);
            if (connection.databaseNames().contains(database))
                connection.execute(QStringLiteral("DROP Database [") + database + QStringLiteral("]"));
        } catch (const Db::DbError &) {
        }
    }
    m_databases.clear();
    if (m_postgres && !m_roles.isEmpty()) {
        Db::Connection connection = master(*m_postgres);
        QSqlQuery query(connection.sqlDatabase());
        for (const QString &statement : std::as_const(m_roles))
            query.exec(statement);
    }
    m_roles.clear();
    QFile::remove(tableScriptPath());
    m_folder.reset();
}

void cDaskrelTest::addEngines()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    if (m_postgres)
        QTest::newRow("postgres") << QStringLiteral("postgres");
}

Engine cDaskrelTest::engine(const QString &name) const
{
    if (name == QLatin1String("postgres"))
        return *m_postgres;
    return { QStringLiteral("sqlite"), m_folder->path(), QString(), QString() };
}

Db::Connection cDaskrelTest::master(const Engine &eng) const
{
    Db::Connection connection;
    connection.openMaster(eng.server, eng.user, eng.password);
    return connection;
}

bool cDaskrelTest::databaseExists(const Engine &eng, const QString &database) const
{
    return master(eng).databaseNames().contains(database);
}

void cDaskrelTest::createDatabase(const Engine &eng, const QString &database)
{
    m_databases.append({ eng, database });
    master(eng).execute(QStringLiteral("Create Database [") + database + QStringLiteral("]"));
}

void cDaskrelTest::creation_recordsInstalledComponent()
{
    const QString app = QStringLiteral("Quorvel");
    SettingsStore::save(app, QStringLiteral("Version"), QStringLiteral("Ivrenta 1.0"), QStringLiteral("0.00.0000"));

    cDaskrel daskrel;

    const QString folder = SettingsStore::get(app, QStringLiteral("Path"), QStringLiteral("Ivrenta 1.0"));
    QVERIFY2(!QDir(folder).entryList({ QStringLiteral("libdaskrel.so*") }).isEmpty(), qPrintable(folder));
    QCOMPARE(SettingsStore::get(app, QStringLiteral("Version"), QStringLiteral("Ivrenta 1.0")),
        QString::asprintf("%d.%02d.%04d", ProgramInfo::major, ProgramInfo::minor, ProgramInfo::revision));
}

void cDaskrelTest::databaseExist_existingDatabase_runsNothing()
{
    QFETCH(QString, engine);
    const Engine eng = this->engine(engine);
    const QString database = uniqueDatabaseName();
    createDatabase(eng, database);
    const QByteArray tables = script({ QStringLiteral("SQL1=Create Table Merker (Name varchar(20))") });
    writeFile(tableScriptPath(), tables); // no Count: reading it would add one

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.DatabaseExist(eng.server, database, eng.user, eng.password), 1);

    QCOMPARE(spy.count(), 0);
    QCOMPARE(readFile(tableScriptPath()), tables);
    Db::Connection connection;
    connection.open(eng.server, database, eng.user, eng.password);
    QVERIFY(connection.tableNames().isEmpty());
}

void cDaskrelTest::databaseExist_missingDatabase_createsEveryTable()
{
    QFETCH(QString, engine);
    const Engine eng = this->engine(engine);
    const QString database = uniqueDatabaseName();
    m_databases.append({ eng, database });
    QVERIFY(QFile::copy(
        QStringLiteral("%1/dbmaint/tables.sql").arg(QLatin1String(ProgramInfo::sourceDir)), tableScriptPath()));

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.DatabaseExist(eng.server, database, eng.user, eng.password), 1);

    QCOMPARE(spy.count(), 0);
    Db::Connection connection;
    connection.open(eng.server, database, eng.user, eng.password);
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
    QCOMPARE(version.recordCount(), 1);
}

void cDaskrelTest::databaseExist_failingTableStatement_dropsDatabase()
{
    QFETCH(QString, engine);
    const Engine eng = this->engine(engine);
    const QString database = uniqueDatabaseName();
    m_databases.append({ eng, database });
    const QString failing = QStringLiteral("Insert into Fehlt (Name) Values ('x')");
    writeFile(tableScriptPath(),
        script({ QStringLiteral("Count=4"), QStringLiteral("SQL1=Create Table Eins (Name varchar(20))"),
            QStringLiteral("SQL2=Insert into Eins (Name) Values ('a')"), QStringLiteral("SQL3=") + failing,
            QStringLiteral("SQL4=Create Table Vier (Name varchar(20))") }));

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.DatabaseExist(eng.server, database, eng.user, eng.password), -43);

    const QList<Event> raised = events(spy);
    QCOMPARE(raised.size(), 1);
    QCOMPARE(raised.at(0).comment,
        QStringLiteral("CreateTables: Datei ") + tableScriptPath() + QStringLiteral(" SqLZeile 3"));
    QCOMPARE(raised.at(0).sql, failing);
    QVERIFY(raised.at(0).number != 0);
    QVERIFY(!raised.at(0).description.isEmpty());
    QVERIFY(!databaseExists(eng, database));
}

void cDaskrelTest::databaseExist_noTableScript_dropsDatabase()
{
    QFETCH(QString, engine);
    const Engine eng = this->engine(engine);
    const QString database = uniqueDatabaseName();
    m_databases.append({ eng, database });
    QFile::remove(tableScriptPath());

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.DatabaseExist(eng.server, database, eng.user, eng.password), -5);

    const QList<Event> raised = events(spy);
    QCOMPARE(raised.size(), 1);
    QCOMPARE(raised.at(0).comment,
        QStringLiteral("CreateTables: Datei ") + tableScriptPath() + QStringLiteral(" konnte nicht gefunden werden."));
    QCOMPARE(raised.at(0).sql, QString());
    QVERIFY(!raised.at(0).description.isEmpty());
    QVERIFY(!databaseExists(eng, database));
}

void cDaskrelTest::databaseExist_scriptWithoutCount_writesCountBack()
{
    QFETCH(QString, engine);
    const Engine eng = this->engine(engine);
    const QString database = uniqueDatabaseName();
    m_databases.append({ eng, database });
    writeFile(tableScriptPath(), script({ QStringLiteral("SQL1=Create Table Eins (Name varchar(20))") }));

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.DatabaseExist(eng.server, database, eng.user, eng.password), 1);

    QCOMPARE(spy.count(), 0);
    QVERIFY(IniFile::hasKey(tableScriptPath(), QStringLiteral("SQL"), QStringLiteral("Count")));
    QCOMPARE(IniFile::readValue(tableScriptPath(), QStringLiteral("SQL"), QStringLiteral("Count"), QStringLiteral("-")),
        QString());
    Db::Connection connection;
    connection.open(eng.server, database, eng.user, eng.password);
    QVERIFY(connection.tableNames().isEmpty());
}

void cDaskrelTest::databaseExist_unreadableCatalog_isNeverTakenForExisting()
{
    // A login whose catalog of databases cannot be read: the check fails instead of answering "exists".
    if (!m_postgres)
        QSKIP("needs the PostgreSQL test server");
    const QString role = QStringLiteral("daskrel_blind_%1").arg(QCoreApplication::applicationPid());
    const QString schema = role;
    {
        Db::Connection connection = master(*m_postgres);
        QSqlQuery query(connection.sqlDatabase());
        m_roles << QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema)
                << QStringLiteral("DROP ROLE IF EXISTS %1").arg(role);
        for (const QString &statement : std::as_const(m_roles))
            query.exec(statement);
        for (const QString &statement :
            { QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB").arg(role), QStringLiteral("CREATE SCHEMA %1").arg(schema),
                QStringLiteral(
                    "CREATE VIEW %1.pg_database AS SELECT datname, datistemplate FROM pg_catalog.pg_database")
                    .arg(schema),
                QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, role),
                QStringLiteral("ALTER ROLE %1 SET search_path = %2, pg_catalog").arg(role, schema) })
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    }
    const QString database = uniqueDatabaseName();
    m_databases.append({ *m_postgres, database });

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    const qint32 result = daskrel.DatabaseExist(m_postgres->server, database, role, QString());

    QCOMPARE(result, cDaskrel::CheckFailed);
    const QList<Event> raised = events(spy);
    QCOMPARE(raised.size(), 1);
    QVERIFY2(raised.at(0).comment.startsWith(QStringLiteral("CheckDatabase:")), qPrintable(raised.at(0).comment));
    QVERIFY(!raised.at(0).description.isEmpty());
    QVERIFY(!databaseExists(*m_postgres, database));
}

void cDaskrelTest::updateDatabase_failedStatement_resumesOnSecondRun()
{
    QFETCH(QString, engine);
    const Engine eng = this->engine(engine);
    const QString database = uniqueDatabaseName();
    createDatabase(eng, database);
    Db::Connection connection;
    connection.open(eng.server, database, eng.user, eng.password);
    connection.execute(QStringLiteral("Create Table Notizen (Name varchar(4000))"));

    // The third statement is longer than the 2000 characters a value was once cut to.
    const QString first = QStringLiteral("Insert into Notizen (Name) Values ('eins')");
    const QString second = QStringLiteral("Insert into Spaeter (Name) Values ('zwei')");
    const QString third
        = QStringLiteral("Insert into Notizen (Name) Values ('%1')").arg(QString(3000, QLatin1Char('x')));
    const QString file = QDir(m_folder->path()).filePath(QStringLiteral("1.01.0091.sql"));
    writeFile(file,
        script({ QStringLiteral("Count=3"), QStringLiteral("SQL1=") + first, QStringLiteral("SQL2=") + second,
            QStringLiteral("SQL3=") + third }));

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.UpdateDatabase(eng.server, database, eng.user, eng.password, file), -6);

    const QList<Event> raised = events(spy);
    QCOMPARE(raised.size(), 1);
    QCOMPARE(raised.at(0).comment, QStringLiteral("UpdateDatabase: Datei 1.01.0091.sql SqLZeile 2"));
    QCOMPARE(raised.at(0).sql, second);
    QVERIFY(QFile::exists(file));
    const QString sql = QStringLiteral("SQL");
    QVERIFY(IniFile::hasKey(file, sql, QStringLiteral("SQL1")));
    QCOMPARE(IniFile::readValue(file, sql, QStringLiteral("SQL1"), QStringLiteral("-")), QString());
    QCOMPARE(IniFile::readValue(file, sql, QStringLiteral("SQL2"), QString()), second);
    QCOMPARE(IniFile::readValue(file, sql, QStringLiteral("SQL3"), QString()), third);

    connection.execute(QStringLiteral("Create Table Spaeter (Name varchar(20))"));
    spy.clear();
    QCOMPARE(daskrel.UpdateDatabase(eng.server, database, eng.user, eng.password, file), 1);

    QCOMPARE(spy.count(), 0);
    QVERIFY(!QFile::exists(file));
    Db::Recordset rows;
    rows.open(QStringLiteral("Select Name from Notizen"), connection);
    QCOMPARE(rows.recordCount(), 2); // "eins" ran once only
    QCOMPARE(rows.value(0, 0).toString(), QStringLiteral("eins"));
    QCOMPARE(rows.value(1, 0).toString().size(), 3000);
    rows.open(QStringLiteral("Select Name from Spaeter"), connection);
    QCOMPARE(rows.recordCount(), 1);
}

void cDaskrelTest::updateDatabase_noStatements_deletesFile_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("count");
    const QStringList engines = m_postgres ? QStringList { QStringLiteral("sqlite"), QStringLiteral("postgres") }
                                           : QStringList { QStringLiteral("sqlite") };
    for (const QString &eng : engines) {
        QTest::addRow("%s: zero", qPrintable(eng)) << eng << QStringLiteral("Count=0");
        QTest::addRow("%s: not a number", qPrintable(eng)) << eng << QStringLiteral("Count=viele");
    }
}

void cDaskrelTest::updateDatabase_noStatements_deletesFile()
{
    QFETCH(QString, engine);
    QFETCH(QString, count);
    const Engine eng = this->engine(engine);
    const QString database = uniqueDatabaseName();
    createDatabase(eng, database);
    const QString file = QDir(m_folder->path()).filePath(QStringLiteral("leer.sql"));
    writeFile(file, script({ count, QStringLiteral("SQL1=Create Table Eins (Name varchar(20))") }));

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.UpdateDatabase(eng.server, database, eng.user, eng.password, file), 1);

    QCOMPARE(spy.count(), 0);
    QVERIFY(!QFile::exists(file));
    Db::Connection connection;
    connection.open(eng.server, database, eng.user, eng.password);
    QVERIFY(connection.tableNames().isEmpty());
}

void cDaskrelTest::updateDatabase_missingFile_touchesNoServer()
{
    const QString file = QDir(m_folder->path()).filePath(QStringLiteral("fehlt.sql"));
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
    QVERIFY(!QFile::exists(file));
}

void cDaskrelTest::unreachableServer_reportsOnce_data()
{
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
    writeFile(file, content);

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    const qint32 result = update
        ? daskrel.UpdateDatabase(server, QStringLiteral("Tabulo"), QStringLiteral("sa"), QString(), file)
        : daskrel.DatabaseExist(server, QStringLiteral("Tabulo"), QStringLiteral("sa"), QString());

    QCOMPARE(result, -1);
    const QList<Event> raised = events(spy);
    QCOMPARE(raised.size(), 1);
    QCOMPARE(raised.at(0).comment,
        QStringLiteral("OpenConnection: Verbindeung zu Server ") + server
            + QStringLiteral(" konnte nciht hergestellt werden"));
    QCOMPARE(raised.at(0).sql, QString());
    QVERIFY(!raised.at(0).description.isEmpty());
    QCOMPARE(readFile(file), content);
}

void cDaskrelTest::credentials_withSeparatorsAndCatalogNames_work()
{
    QFETCH(QString, engine);
    Engine eng = this->engine(engine);
    // Login values that broke a spliced connection string, or that a text replacement of the catalog
    // name ("Master", the database name) would have changed.
    const QString user = QStringLiteral("Master;Tabulo=%1'x").arg(QCoreApplication::applicationPid());
    const QString password = QStringLiteral("pa;ss=wo'rd Master Tabulo");
    if (engine == QLatin1String("postgres")) {
        Db::Connection connection = master(eng);
        QSqlQuery query(connection.sqlDatabase());
        QString quotedUser = user;
        quotedUser.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        QString quotedPassword = password;
        quotedPassword.replace(QLatin1Char('\''), QStringLiteral("''"));
        m_roles << QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(quotedUser);
        query.exec(m_roles.last());
        QVERIFY2(query.exec(
                     QStringLiteral("CREATE ROLE \"%1\" LOGIN CREATEDB PASSWORD '%2'").arg(quotedUser, quotedPassword)),
            qPrintable(query.lastError().text()));
    } else {
        eng.server = QDir(m_folder->path()).filePath(QStringLiteral("Master;Tabulo=x'y"));
        QVERIFY(QDir().mkpath(eng.server));
    }
    eng.user = user;
    eng.password = password;
    const QString database = uniqueDatabaseName();
    // Dropped by the administrator, before the login that owns it.
    m_databases.append({ engine == QLatin1String("postgres") ? *m_postgres : eng, database });
    writeFile(tableScriptPath(),
        script({ QStringLiteral("Count=1"), QStringLiteral("SQL1=Create Table Eins (Name varchar(20))") }));
    const QString file = QDir(m_folder->path()).filePath(QStringLiteral("update.sql"));
    writeFile(file, script({ QStringLiteral("Count=1"), QStringLiteral("SQL1=Insert into Eins (Name) Values ('a')") }));

    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.DatabaseExist(eng.server, database, user, password), 1);
    QCOMPARE(daskrel.UpdateDatabase(eng.server, database, user, password, file), 1);

    QCOMPARE(spy.count(), 0);
    Db::Connection connection;
    connection.open(eng.server, database, user, password);
    Db::Recordset rows;
    rows.open(QStringLiteral("Select Name from Eins"), connection);
    QCOMPARE(rows.recordCount(), 1);
}

QTEST_GUILESS_MAIN(cDaskrelTest)
#include "cDaskrelTest.moc"
