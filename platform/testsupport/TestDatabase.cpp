/*
 * Gives a test its own database on SQLite or PostgreSQL and drops it afterwards. The constructor
 * turns the engine name into a login, then copies a schema template or, failing that, creates the
 * database and runs the table script. The templates are shared by all objects of the program, one
 * per engine, under s_templateLock, and go in a post routine of the application. A DbError during
 * setup does not leave the constructor: it ends up in m_error, with m_ready still false.
 */
#include "TestDatabase.h"

#include <IniFile.h>

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QAtomicInt s_counter;

// Splits the login into its pairs: "host=db port=5433" gives host → db and port → 5433. A value
// ends at the first white space, and a name given twice keeps its last value.
QHash<QString, QString> pgLogin()
{
    QHash<QString, QString> values;
    const QString text = qEnvironmentVariable("TABULO_TEST_PG");
    static const QRegularExpression pair(QStringLiteral("(\\w+)=(\\S*)"));
    auto it = pair.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        values.insert(m.captured(1), m.captured(2));
    }
    return values;
}

bool pgRequired()
{
    return qEnvironmentVariable("TABULO_REQUIRE_PG") == QLatin1String("1");
}

/**
 * One database per engine and test program that holds the table script's schema: new test databases are
 * copies of it, which is much quicker than running the script for every test function. Dropped when the
 * program ends.
 */
struct SchemaTemplate
{
    QString name;
    std::unique_ptr<QTemporaryDir> folder; // SQLite: where the template file lies
    QString server, user, password;        // PostgreSQL: where to drop it again
    bool ready = false;
};

QMutex s_templateLock;
QHash<QString, SchemaTemplate *> s_templates;

// SQLite templates have no server, so deleting the entry is enough: its QTemporaryDir removes the
// file. PostgreSQL templates need a DROP on the server they were made on.
void dropTemplates()
{
    for (SchemaTemplate *t : std::as_const(s_templates)) {
        if (!t->server.isEmpty() && t->ready) {
            // Caught inside the loop, so that a server that no longer answers does not keep the
            // other templates from being released.
            try {
                Db::Connection master;
                master.openMaster(t->server, t->user, t->password);
                if (master.databaseNames().contains(t->name))
                    master.execute(QStringLiteral("DROP Database ") + t->name);
            } catch (const Db::DbError &) {
            }
        }
        delete t;
    }
    s_templates.clear();
}

// Runs a statement directly on the Qt connection and reports failure as a DbError, which the
// constructor's handler catches.
void runSql(const Db::Connection &connection, const QString &sql)
{
    QSqlQuery query(connection.sqlDatabase());
    if (!query.exec(sql))
        throw Db::DbError(Db::DbError::StatementFailed, query.lastError().text(), sql);
}

} // namespace

QStringList TestDatabase::engines()
{
    QStringList list{QStringLiteral("sqlite")};
    if (!qEnvironmentVariable("TABULO_TEST_PG").trimmed().isEmpty() || pgRequired())
        list.append(QStringLiteral("postgres"));
    return list;
}

void TestDatabase::addEngineColumn()
{
    QTest::addColumn<QString>("engine");
}

void TestDatabase::addEngineRows()
{
    for (const QString &engine : engines())
        QTest::newRow(qPrintable(engine)) << engine;
}

QString TestDatabase::tablesScript()
{
    return QStringLiteral(TABULO_SOURCE_DIR "/dbmaint/tables.sql");
}

void TestDatabase::runScript(Db::Connection &connection, const QString &scriptPath)
{
    // A missing or unreadable count becomes 0, and then no statement runs.
    const int count = IniFile::readValue(scriptPath, QStringLiteral("SQL"), QStringLiteral("Count"), QString()).toInt();
    QStringList statements;
    for (int n = 1; n <= count; ++n)
        statements.append(IniFile::readValue(scriptPath, QStringLiteral("SQL"), QStringLiteral("SQL%1").arg(n), QString()));
    // All statements share one transaction, so a failure halfway leaves none of the tables behind;
    // the error is thrown on after the rollback.
    connection.beginTransaction();
    try {
        for (const QString &sql : std::as_const(statements)) {
            if (!sql.isEmpty())
                connection.execute(sql);
        }
        connection.commitTransaction();
    } catch (...) {
        connection.rollbackTransaction();
        throw;
    }
}

TestDatabase::TestDatabase(const QString &engine, Setup setup)
    : m_engine(engine)
{
    // The process number keeps parallel test programs apart, the counter the objects within one:
    // process 4711 names its first database tabulo_test_4711_1, the next tabulo_test_4711_2.
    m_database = QStringLiteral("tabulo_test_%1_%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(s_counter.fetchAndAddRelaxed(1) + 1);
    if (engine == QLatin1String("sqlite")) {
        m_folder = std::make_unique<QTemporaryDir>();
        if (!m_folder->isValid()) {
            m_error = QStringLiteral("No temporary folder for the SQLite server");
            return;
        }
        // For SQLite the "server" is a folder, and each database is a file in it.
        m_server = m_folder->path();
    } else if (engine == QLatin1String("postgres")) {
        const QHash<QString, QString> login = pgLogin();
        if (login.isEmpty()) {
            m_error = QStringLiteral("PostgreSQL is required (TABULO_REQUIRE_PG=1) but TABULO_TEST_PG is not set");
            return;
        }
        // With host=db and port=5433 the server reads "db:5433"; without a port it is just "db".
        m_server = login.value(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
        if (login.contains(QStringLiteral("port")))
            m_server += QLatin1Char(':') + login.value(QStringLiteral("port"));
        m_user = login.value(QStringLiteral("user"), QStringLiteral("postgres"));
        m_password = login.value(QStringLiteral("password"));
    } else {
        m_error = QStringLiteral("Unknown engine ") + engine;
        return;
    }
    try {
        // When the copy returns false, the next branch builds the schema by script. Setup::Empty
        // goes there directly, and Setup::NoDatabase passes both and is ready without a
        // connection.
        if (setup == Setup::Schema && copySchemaTemplate()) {
            m_connection.open(m_server, m_database, m_user, m_password);
        } else if (setup != Setup::NoDatabase) {
            Db::Connection master;
            master.openMaster(m_server, m_user, m_password);
            master.execute(QStringLiteral("Create Database [") + m_database + QLatin1Char(']'));
            master.close();
            m_connection.open(m_server, m_database, m_user, m_password);
            if (setup == Setup::Schema)
                runScript(m_connection, tablesScript());
        }
        m_ready = true;
    } catch (const Db::DbError &error) {
        m_error = QStringLiteral("%1 test database: %2 (%3)").arg(engine, error.description(), error.statement());
    }
}

bool TestDatabase::copySchemaTemplate()
{
    QMutexLocker locker(&s_templateLock);
    // The lookup itself adds an empty entry, so a size of 1 below means the first engine, and the
    // post routine is registered only once. The reference stays valid because nothing else is
    // inserted while the lock is held.
    SchemaTemplate *&t = s_templates[m_engine];
    if (!t) {
        if (s_templates.size() == 1)
            qAddPostRoutine(dropTemplates);
        t = new SchemaTemplate;
        t->name = QStringLiteral("tabulo_template_%1").arg(QCoreApplication::applicationPid());
        QString server = m_server;
        if (m_engine == QLatin1String("sqlite")) {
            t->folder = std::make_unique<QTemporaryDir>();
            if (!t->folder->isValid())
                return false;
            server = t->folder->path();
        } else {
            t->server = m_server;
            t->user = m_user;
            t->password = m_password;
        }
        Db::Connection master;
        master.openMaster(server, m_user, m_password);
        master.execute(QStringLiteral("Create Database [") + t->name + QLatin1Char(']'));
        master.close();
        Db::Connection schema;
        schema.open(server, t->name, m_user, m_password);
        runScript(schema, tablesScript());
        // PostgreSQL refuses to copy a template that still has a session, so the connection is
        // closed before the first copy.
        schema.close();
        // Set last: if a step above throws, the entry stays unready, and later objects get false
        // and run the script themselves.
        t->ready = true;
    }
    if (!t->ready)
        return false;
    if (m_engine == QLatin1String("sqlite")) {
        const QString from = t->folder->filePath(t->name + QStringLiteral(".sqlite"));
        return QFile::copy(from, m_folder->filePath(m_database + QStringLiteral(".sqlite")));
    }
    Db::Connection master;
    master.openMaster(m_server, m_user, m_password);
    runSql(master, QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\"").arg(m_database, t->name));
    return true;
}

// Closes its own connection first, as PostgreSQL does not drop a database in use. An empty server
// means setup stopped before there was a login, so there is nothing to drop. Errors only give a
// warning, because a destructor must not throw.
TestDatabase::~TestDatabase()
{
    m_connection.close();
    if (m_server.isEmpty())
        return;
    try {
        Db::Connection master;
        master.openMaster(m_server, m_user, m_password);
        if (master.databaseNames().contains(m_database))
            master.execute(QStringLiteral("DROP Database ") + m_database);
    } catch (const Db::DbError &error) {
        qWarning("Test database %s not dropped: %s", qPrintable(m_database), qPrintable(error.description()));
    }
}
