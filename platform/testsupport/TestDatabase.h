#pragma once

#include <db/Connection.h>

#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

/**
 * A fresh, uniquely named database on one engine under test, dropped again when the object goes.
 *
 * Engines: "sqlite" always; "postgres" when TABULO_TEST_PG holds the libpq-style login of a test server
 * ("host=... port=... user=... password=...") or TABULO_REQUIRE_PG=1 is set. When PostgreSQL is required
 * but not usable, isReady() is false for it, so the test fails instead of skipping.
 *
 * Typical use in a data-driven Qt test:
 *
 *     void FooTest::bar_data() { TestDatabase::addEngineColumn(); TestDatabase::addEngineRows(); }
 *     void FooTest::bar()
 *     {
 *         QFETCH(QString, engine);
 *         TestDatabase db(engine);
 *         QVERIFY2(db.isReady(), qPrintable(db.errorText()));
 *         Db::Connection connection = db.connection();   // open, with every table of "tables.sql"
 *     }
 *
 * With further columns, call addEngineColumn() with the others and add one row per engine yourself
 * (engines() lists them). server(), databaseName(), user() and password() give the login for code
 * that opens its own connection (the maintenance component, start-up).
 */
class TestDatabase
{
public:
    enum class Setup {
        Schema,     ///< the database with every table of the table script
        Empty,      ///< the database without tables
        NoDatabase, ///< only a unique name: the database does not exist (and is dropped if it comes to)
    };

    static QStringList engines();
    /** Adds the column "engine" (QString) to the current _data() table. */
    static void addEngineColumn();
    /** Adds one row per engine, named after it, to a table whose only column is "engine". */
    static void addEngineRows();
    /** The table script of the source tree ("dbmaint/tables.sql"). */
    static QString tablesScript();
    /** Runs every statement of an ini-form SQL script (section "SQL", "Count", "SQL1"...) on a
     *  connection; throws Db::DbError at the first statement that fails. */
    static void runScript(Db::Connection &connection, const QString &scriptPath);

    explicit TestDatabase(const QString &engine, Setup setup = Setup::Schema);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    bool isReady() const { return m_ready; }
    QString errorText() const { return m_error; }
    /** The open connection to the database (closed with Setup::NoDatabase). */
    Db::Connection connection() const { return m_connection; }

    QString engine() const { return m_engine; }
    QString server() const { return m_server; }
    QString databaseName() const { return m_database; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }

private:
    /** Makes the database as a copy of a schema template made once per program; false when that
     *  cannot be done here, so the caller builds the database itself. */
    bool copySchemaTemplate();

    QString m_engine;
    QString m_server;
    QString m_database;
    QString m_user;
    QString m_password;
    bool m_ready = false;
    QString m_error;
    Db::Connection m_connection;
    std::unique_ptr<QTemporaryDir> m_folder;
};
