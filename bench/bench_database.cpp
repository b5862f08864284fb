// Times the database work a user waits for on a large inventory: opening the grid's record set, the
// look-ups of the cascade delete, deleting the largest customer (in the inventory and in one ten times
// larger), and saving while a colleague deletes customers. Beside each figure stands the same
// statements sent straight to the engine through QSqlQuery, the floor the database layer adds to.
//
// The set-based floor is what a plain Qt SQL user would send: the same statements on the connection as it
// is. The program widens SQLite's page cache for a customer's deletion; the floor keeps the default cache.
//
// Runs on SQLite in a temporary folder, or on PostgreSQL when TABULO_TEST_PG holds a login
// ("host=... port=... user=... password=..."); the database is created and dropped again.

#include "BenchSize.h"
#include "InventoryGenerator.h"

#include <CascadeDelete.h>
#include <Globals.h>
#include <Lookups.h>
#include <TestDatabase.h>
#include <db/Recordset.h>
#include <db/SqlDialect.h>

#include <QAtomicInt>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Taken from nanoseconds so that statements far below a millisecond still show a fraction.
double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

/** The median of several runs, in milliseconds. */
double median(int runs, const std::function<void()> &work)
{
    // An odd number of runs gives a true middle: 21 runs take index 10, 3 runs index 1. An even
    // number gives the upper of the two middle values. At least one run is needed.
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(milliseconds(timer));
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// The last column is layer divided by raw, so x2.00 means twice the floor's time. A raw time of
// zero prints 0 instead of dividing by it.
void printRow(const QString &what, double layer, double raw, const QString &unit = QStringLiteral("ms"))
{
    std::printf("  %-58s %10.2f %s %10.2f %s   x%.2f\n", qPrintable(what), layer, qPrintable(unit), raw,
        qPrintable(unit), raw > 0 ? layer / raw : 0.0);
}

// A refused statement ends the whole program, since figures measured after it would mean nothing.
// Forward-only has to be set before the statement runs; it spares the driver from caching rows
// that are read once.
QSqlQuery exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q;
}

/**
 * The statements of the cascade delete, sent raw: the same look-ups and deletes in the same order, on
 * the tables' real names, without the layer's name checks, translation and record sets.
 */
class RawCascade
{
public:
    explicit RawCascade(QSqlDatabase db)
        : m_db(std::move(db))
    {
    }

    int statements() const { return m_statements; }

    // Machines go first, then routers, then the customer's own properties, and the customer row
    // last, because the others point to it.
    void customer(int id)
    {
        const QString k = QStringLiteral("KundenID");
        // The lambda fixes the table and the key column its children use, so that loop() can treat
        // every kind of row alike.
        loop([this](const QString &f,
                 int v) { return computer(QStringLiteral("Server"), QStringLiteral("ServerID"), f, v); },
            k, id);
        loop([this](const QString &f,
                 int v) { return computer(QStringLiteral("Arbeitstation"), QStringLiteral("ArbeitstationID"), f, v); },
            k, id);
        loop([this](const QString &f, int v) { return router(f, v); }, k, id);
        del(QStringLiteral("Eigenschaften"), k, id);
        del(QStringLiteral("Kunden"), QStringLiteral("id"), id);
    }

private:
    using Routine = std::function<int(const QString &, int)>;

    // Returns the first matching id or 0. Zero can stand for no row because generated ids start at
    // 1. The value is part of the text, so each look-up is a new statement to the engine.
    int lookup(const QString &table, const QString &field, int value)
    {
        QSqlQuery q = exec(m_db,
            QStringLiteral("SELECT id FROM ") + Db::SqlDialect::quote(table) + QStringLiteral(" WHERE ")
                + Db::SqlDialect::quote(field) + QLatin1Char('=') + QString::number(value));
        ++m_statements;
        return q.next() ? q.value(0).toInt() : 0;
    }

    // The name is fetched and thrown away; only the cost of the look-up matters here.
    void lookupName(const QString &table, const QString &field, int value)
    {
        QSqlQuery q = exec(m_db,
            QStringLiteral("SELECT \"Name\" FROM ") + Db::SqlDialect::quote(table) + QStringLiteral(" WHERE ")
                + Db::SqlDialect::quote(field) + QLatin1Char('=') + QString::number(value));
        ++m_statements;
        if (q.next())
            q.value(0).toString();
    }

    void del(const QString &table, const QString &field, int value)
    {
        exec(m_db,
            QStringLiteral("DELETE FROM ") + Db::SqlDialect::quote(table) + QStringLiteral(" WHERE ")
                + Db::SqlDialect::quote(field) + QStringLiteral(" = ") + QString::number(value));
        ++m_statements;
    }

    /** The properties of the rows of owner whose field is value, in one statement. */
    void delBelow(const QString &owner, const QString &field, int value)
    {
        // Knows two owners only: anything but Dienste is treated as Benutzer.
        const QString key = owner == QLatin1String("Dienste") ? QStringLiteral("DiensteID") : QStringLiteral("BenutzerID");
        exec(m_db,
            QStringLiteral("DELETE FROM \"Eigenschaften\" WHERE ") + Db::SqlDialect::quote(key)
                + QStringLiteral(" IN (SELECT id FROM ") + Db::SqlDialect::quote(owner) + QStringLiteral(" WHERE ")
                + Db::SqlDialect::quote(field) + QLatin1Char('=') + QString::number(value) + QLatin1Char(')'));
        ++m_statements;
    }

    // Calls the routine until it reports no further row. Each call removes one row and returns the
    // id of the next one, so two drives take two calls and not three.
    static void loop(const Routine &routine, const QString &field, int value)
    {
        while (routine(field, value) != 0) { }
    }

    // Deletes one row with what hangs below it: find the row, clear its children, delete it, then
    // look again for the caller's loop. When no row matches, x is 0 and every step still runs
    // against id 0; a machine without drives thus costs four statements in drive().
    int one(const QString &table, const QString &field, int value, const std::function<void(int)> &children)
    {
        const int x = lookup(table, field, value);
        children(x);
        // After the children, which still point to this row.
        del(table, QStringLiteral("id"), x);
        // The same look-up as at the start now finds the next row, or 0 when none is left, which
        // ends loop().
        return lookup(table, field, value);
    }

    // field and value select the computer through its customer; k is the column by which the child
    // tables name the computer, ServerID or ArbeitstationID.
    int computer(const QString &table, const QString &k, const QString &field, int value)
    {
        lookupName(table, field, value);
        return one(table, field, value, [&](int x) {
            loop([this](const QString &f, int v) { return drive(f, v); }, k, x);
            loop([this](const QString &f, int v) { return printer(f, v); }, k, x);
            loop([this](const QString &f, int v) { return nic(f, v); }, k, x);
            dns(k, x);
            dhcp(k, x);
            // The properties of its services and users go before them.
            for (const char *t : { "Dienste", "Benutzer" })
                delBelow(QString::fromUtf8(t), k, x);
            // Eigenschaften here means the properties put directly on the computer. Those of its
            // drives, printers and cards are removed by their own routines.
            for (const char *t : { "Dienste", "Benutzer", "Globale_Gruppen", "Lokale_Gruppen", "Software",
                     "Eigenschaften", "Bios", "DFÜ", "Grafikkarten" })
                del(QString::fromUtf8(t), k, x);
            // Network drives have properties of their own and so need the row-by-row loop, unlike
            // the plain tables around them.
            loop([this](const QString &f, int v) { return networkDrive(f, v); }, k, x);
            for (const char *t : { "Freigaben", "Routing", "Systemkomponente", "Umgebungsvariablen" })
                del(QString::fromUtf8(t), k, x);
        });
    }

    // The counterpart of computer() for routers, which have fewer kinds of rows below them: cards,
    // DHCP and four plain tables.
    int router(const QString &field, int value)
    {
        lookupName(QStringLiteral("Router"), field, value);
        return one(QStringLiteral("Router"), field, value, [&](int x) {
            const QString k = QStringLiteral("RouterID");
            loop([this](const QString &f, int v) { return nic(f, v); }, k, x);
            dhcp(k, x);
            for (const char *t : { "Eigenschaften", "Bios", "DFÜ", "Routing" })
                del(QString::fromUtf8(t), k, x);
        });
    }

    // A printer owns network cards as a machine does, so nic() is used again with DruckerID as the
    // key.
    int printer(const QString &field, int value)
    {
        return one(QStringLiteral("Drucker"), field, value, [&](int x) {
            del(QStringLiteral("Eigenschaften"), QStringLiteral("DruckerID"), x);
            loop([this](const QString &f, int v) { return nic(f, v); }, QStringLiteral("DruckerID"), x);
        });
    }

    // The field says who owns the card: a server, workstation, printer or router.
    int nic(const QString &field, int value)
    {
        return one(QStringLiteral("NIC"), field, value, [&](int x) {
            del(QStringLiteral("Eigenschaften"), QStringLiteral("NICID"), x);
            del(QStringLiteral("Netzwerk"), QStringLiteral("NICID"), x);
        });
    }

    int drive(const QString &field, int value)
    {
        return one(QStringLiteral("Laufwerke"), field, value,
            [&](int x) { del(QStringLiteral("Eigenschaften"), QStringLiteral("LaufwerksID"), x); });
    }

    int networkDrive(const QString &field, int value)
    {
        return one(QStringLiteral("Netzwerk-Laufwerke"), field, value,
            [&](int x) { del(QStringLiteral("Eigenschaften"), QStringLiteral("NetzlaufwerkID"), x); });
    }

    // Options hang on the scope through BereichID and go before it.
    int scope(const QString &field, int value)
    {
        return one(QStringLiteral("DHCP_Bereiche"), field, value,
            [&](int x) { del(QStringLiteral("DHCP_Bereichsoptionen"), QStringLiteral("BereichID"), x); });
    }

    int zone(const QString &field, int value)
    {
        return one(QStringLiteral("DNS_Zonen"), field, value, [&](int x) {
            del(QStringLiteral("DNS_Zoneninfo"), QStringLiteral("ZonenID"), x);
            del(QStringLiteral("Eigenschaften"), QStringLiteral("ZonenID"), x);
        });
    }

    // Loops by itself, so callers use it without loop(). The body runs at least once: an owner
    // without DHCP still costs eight statements, four of them in scope().
    void dhcp(const QString &field, int value)
    {
        while (one(QStringLiteral("DHCP"), field, value, [&](int x) {
            loop([this](const QString &f, int v) { return scope(f, v); }, QStringLiteral("DHCPID"), x);
            del(QStringLiteral("Eigenschaften"), QStringLiteral("DHCPID"), x);
        }) != 0) { }
    }

    // Built like dhcp() with zones in place of scopes; an owner without DNS costs nine statements.
    void dns(const QString &field, int value)
    {
        while (one(QStringLiteral("DNS"), field, value, [&](int x) {
            loop([this](const QString &f, int v) { return zone(f, v); }, QStringLiteral("DNSID"), x);
            del(QStringLiteral("Eigenschaften"), QStringLiteral("DNSID"), x);
        }) != 0) { }
    }

    QSqlDatabase m_db;
    // Counts look-ups as well as deletes, so the printed number is every statement sent.
    int m_statements = 0;
};

/**
 * The set-based floor: a customer's rows deleted with one statement per table and parent path, children
 * first, sent raw. No look-ups, no status texts, no name checks or translation.
 */
class SetCascade
{
public:
    explicit SetCascade(QSqlDatabase db)
        : m_db(std::move(db))
    {
    }

    int statements() const { return m_statements; }

    // Sends 88 statements whatever the number of machines: 37 each for servers and workstations
    // with their rows, 12 for routers and two for the customer. The conditions are text such as =
    // 17, which del() and below() put behind a column name.
    void customer(int id)
    {
        const QString k = QStringLiteral("= ") + QString::number(id);
        computers(QStringLiteral("Server"), QStringLiteral("ServerID"),
            below(QStringLiteral("Server"), QStringLiteral("KundenID"), k));
        // Must follow computers(). The conditions there find the children by selecting from
        // Server, so with the servers gone they would match nothing and leave the children behind.
        del(QStringLiteral("Server"), QStringLiteral("KundenID"), k);
        computers(QStringLiteral("Arbeitstation"), QStringLiteral("ArbeitstationID"),
            below(QStringLiteral("Arbeitstation"), QStringLiteral("KundenID"), k));
        del(QStringLiteral("Arbeitstation"), QStringLiteral("KundenID"), k);
        // A piece of SQL text and not a list of ids: each statement that contains it runs the
        // selection anew. The router rows therefore have to stay until the last of these deletes.
        const QString routers = below(QStringLiteral("Router"), QStringLiteral("KundenID"), k);
        const QString r = QStringLiteral("RouterID");
        cards(r, routers);
        dhcp(r, routers);
        for (const char *t : { "Eigenschaften", "Bios", "DFÜ", "Routing" })
            del(QString::fromUtf8(t), r, routers);
        del(QStringLiteral("Router"), QStringLiteral("KundenID"), k);
        del(QStringLiteral("Eigenschaften"), QStringLiteral("KundenID"), k);
        del(QStringLiteral("Kunden"), QStringLiteral("id"), k);
    }

private:
    // Turns a condition on a parent key into one on the ids of the rows it matches. For Server,
    // KundenID and = 17 it gives IN (SELECT id FROM Server WHERE KundenID = 17), with the names
    // quoted. The result can serve as the condition of another call, which is how deeper levels
    // nest.
    static QString below(const QString &table, const QString &key, const QString &condition)
    {
        return QStringLiteral("IN (SELECT \"id\" FROM ") + Db::SqlDialect::quote(table) + QStringLiteral(" WHERE ")
            + Db::SqlDialect::quote(key) + QLatin1Char(' ') + condition + QLatin1Char(')');
    }

    // The condition starts with its operator, = or IN, so the same text works for a single id and
    // for a set.
    void del(const QString &table, const QString &key, const QString &condition)
    {
        exec(m_db,
            QStringLiteral("DELETE FROM ") + Db::SqlDialect::quote(table) + QStringLiteral(" WHERE ")
                + Db::SqlDialect::quote(key) + QLatin1Char(' ') + condition);
        ++m_statements;
    }

    // NIC goes last because the two deletes before it find their rows through NIC.
    void cards(const QString &key, const QString &owners)
    {
        const QString nics = below(QStringLiteral("NIC"), key, owners);
        del(QStringLiteral("Eigenschaften"), QStringLiteral("NICID"), nics);
        del(QStringLiteral("Netzwerk"), QStringLiteral("NICID"), nics);
        del(QStringLiteral("NIC"), key, owners);
    }

    // Works from the deepest level up. The options are reached through two nested selections,
    // scopes below services, so both of those tables must still hold their rows at that point.
    void dhcp(const QString &key, const QString &owners)
    {
        const QString services = below(QStringLiteral("DHCP"), key, owners);
        del(QStringLiteral("DHCP_Bereichsoptionen"), QStringLiteral("BereichID"),
            below(QStringLiteral("DHCP_Bereiche"), QStringLiteral("DHCPID"), services));
        del(QStringLiteral("DHCP_Bereiche"), QStringLiteral("DHCPID"), services);
        del(QStringLiteral("Eigenschaften"), QStringLiteral("DHCPID"), services);
        del(QStringLiteral("DHCP"), key, owners);
    }

    // Removes what lies below the machines but not the machine rows, which customer() deletes
    // afterwards. machines is the condition that selects them.
    void computers(const QString &table, const QString &k, const QString &machines)
    {
        Q_UNUSED(table);
        del(QStringLiteral("Eigenschaften"), QStringLiteral("LaufwerksID"),
            below(QStringLiteral("Laufwerke"), k, machines));
        del(QStringLiteral("Laufwerke"), k, machines);
        const QString printers = below(QStringLiteral("Drucker"), k, machines);
        del(QStringLiteral("Eigenschaften"), QStringLiteral("DruckerID"), printers);
        // The printers' cards are found through Drucker and so go before the printers; the
        // machines' own cards follow with k as the key.
        cards(QStringLiteral("DruckerID"), printers);
        del(QStringLiteral("Drucker"), k, machines);
        cards(k, machines);
        const QString dns = below(QStringLiteral("DNS"), k, machines);
        // Nested three deep: zones of the DNS rows of the machines. DNS_Zonen can go only after
        // the zones' records and properties, and DNS only after the zones.
        const QString zones = below(QStringLiteral("DNS_Zonen"), QStringLiteral("DNSID"), dns);
        del(QStringLiteral("DNS_Zoneninfo"), QStringLiteral("ZonenID"), zones);
        del(QStringLiteral("Eigenschaften"), QStringLiteral("ZonenID"), zones);
        del(QStringLiteral("DNS_Zonen"), QStringLiteral("DNSID"), dns);
        del(QStringLiteral("Eigenschaften"), QStringLiteral("DNSID"), dns);
        del(QStringLiteral("DNS"), k, machines);
        dhcp(k, machines);
        // Properties of services and users are reached through their owners, so these two
        // statements must come before the loop that empties Dienste and Benutzer.
        del(QStringLiteral("Eigenschaften"), QStringLiteral("DiensteID"), below(QStringLiteral("Dienste"), k, machines));
        del(QStringLiteral("Eigenschaften"), QStringLiteral("BenutzerID"),
            below(QStringLiteral("Benutzer"), k, machines));
        for (const char *t : { "Dienste", "Benutzer", "Globale_Gruppen", "Lokale_Gruppen", "Software", "Eigenschaften",
                 "Bios", "DFÜ", "Grafikkarten" })
            del(QString::fromUtf8(t), k, machines);
        del(QStringLiteral("Eigenschaften"), QStringLiteral("NetzlaufwerkID"),
            below(QStringLiteral("Netzwerk-Laufwerke"), k, machines));
        del(QStringLiteral("Netzwerk-Laufwerke"), k, machines);
        for (const char *t : { "Freigaben", "Routing", "Systemkomponente", "Umgebungsvariablen" })
            del(QString::fromUtf8(t), k, machines);
    }

    QSqlDatabase m_db;
    int m_statements = 0;
};

/** Figures of one customer's deletion: the program, the raw row-by-row statements, the set-based floor. */
struct DeleteFigures
{
    // Times are in milliseconds, the smallest of the rounds. The statement counts come from the
    // last round.
    double layer = 0;
    double raw = 0;
    double floor = 0;
    int rawStatements = 0;
    int floorStatements = 0;
};

/** The machines of a customer: servers, workstations and routers. */
int machinesOf(const QSqlDatabase &db, int customer)
{
    int machines = 0;
    for (const char *table : { "Server", "Arbeitstation", "Router" }) {
        QSqlQuery q = exec(db,
            QStringLiteral("SELECT count(*) FROM \"%1\" WHERE \"KundenID\" = %2")
                .arg(QLatin1String(table))
                .arg(customer));
        machines += q.next() ? q.value(0).toInt() : 0;
    }
    return machines;
}

/** Deletes a customer three ways, each inside a transaction that is rolled back; the best of two rounds. */
DeleteFigures measureDelete(Db::Connection &c, int customer)
{
    // DeleteCustomer() takes no connection, so modGeneral::DbConnection must already be the same
    // connection as c. Otherwise the rollback here would not undo its work.
    const QSqlDatabase raw = c.sqlDatabase();
    DeleteFigures f;
    // Larger than any real time, so the first round replaces it.
    f.layer = f.raw = f.floor = 1e100;
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer timer;
        c.beginTransaction();
        // The clock starts after the transaction is open and is read before the rollback, so
        // neither is part of the figure.
        timer.start();
        modGeneral::DeleteCustomer(customer);
        f.layer = std::min(f.layer, milliseconds(timer));
        c.rollbackTransaction();

        c.beginTransaction();
        RawCascade cascade(raw);
        timer.restart();
        cascade.customer(customer);
        f.raw = std::min(f.raw, milliseconds(timer));
        // The same in both rounds, as the rollback brings back the rows that were there.
        f.rawStatements = cascade.statements();
        c.rollbackTransaction();

        c.beginTransaction();
        SetCascade sets(raw);
        timer.restart();
        sets.customer(customer);
        f.floor = std::min(f.floor, milliseconds(timer));
        f.floorStatements = sets.statements();
        c.rollbackTransaction();
    }
    return f;
}

/**
 * An administrator's routine on a database in use: a property is put on a service and one on a user, the
 * two key columns nobody else fills, and the statistics are gathered anew. The engines then see each of
 * those columns as one value shared by the whole table.
 */
void gatherStatistics(const Db::Connection &c)
{
    // Changes the database for good, since nothing here is rolled back. Figures that are to show
    // the state before must be taken first.
    const QSqlDatabase raw = c.sqlDatabase();
    // No id is given, so this relies on the generator having moved the id sequence past its own
    // rows. Service 1 and user 1 exist because generated ids start at 1.
    exec(raw,
        QStringLiteral(
            "INSERT INTO \"Eigenschaften\" (\"DiensteID\", \"Name\", \"Wert\") VALUES (1, 'Start', 'Auto')"));
    exec(raw,
        QStringLiteral(
            "INSERT INTO \"Eigenschaften\" (\"BenutzerID\", \"Name\", \"Wert\") VALUES (1, 'Abteilung', 'IT')"));
    exec(raw, QStringLiteral("ANALYZE"));
    if (c.engine() == Db::Engine::Sqlite)
        exec(raw, QStringLiteral("PRAGMA optimize"));
}

/**
 * The program's deletion once statistics see the sparse key columns (the best of three, rolled back), against
 * the set-based floor measured on the same database before them (every sparse column empty, as generated):
 * the plan must not change. Beside it the set-based floor now, which reads whole tables.
 */
void printAnalysedDelete(Db::Connection &c, const QString &what, int customer, const DeleteFigures &before)
{
    // before has to come from the same database and customer, measured before gatherStatistics()
    // ran; otherwise the printed ratio compares two different things.
    double layer = 1e100;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        c.beginTransaction();
        timer.start();
        modGeneral::DeleteCustomer(customer);
        layer = std::min(layer, milliseconds(timer));
        c.rollbackTransaction();
    }
    // Runs the program's and the row-by-row deletion again as well, but only the set-based figure
    // is used.
    const DeleteFigures now = measureDelete(c, customer);
    std::printf("  %-58s %10.2f ms, set-based floor before %9.2f ms (x%.2f); set-based floor now %9.2f ms\n",
        qPrintable(what), layer, before.floor, layer / before.floor, now.floor);
}

/** The inventory of the benchmark: 500 customers with 10,000 machines, the largest with 200. */
InventoryShape baseShape()
{
    // Starts from the defaults of InventoryShape. The smallest run has 20 customers and 200
    // machines: 20 for customer 1 and nine or ten for each of the other 19.
    InventoryShape shape;
    if (BenchSize::smallest()) {
        shape.customers = 20;
        shape.machines = 200;
        shape.largestCustomerMachines = 20;
    }
    return shape;
}

/** Drops the database's parent rule (its triggers and PostgreSQL's foreign keys) inside the open
 *  transaction, which gives it back when it is rolled back. */
void dropParentRule(const QSqlDatabase &raw, Db::Engine engine)
{
    // The statements are collected first, so no drop runs while the catalogue is still being read.
    QStringList drops;
    if (engine == Db::Engine::Sqlite) {
        // An underscore matches any character in LIKE, so it is escaped to be taken literally.
        QSqlQuery q = exec(raw,
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'tabulo\\_parent\\_%' "
                           "ESCAPE '\\'"));
        while (q.next())
            drops << QStringLiteral("DROP TRIGGER \"%1\"").arg(q.value(0).toString());
    } else {
        // PostgreSQL writes the finished statements itself: the casts to regclass and regprocedure
        // and quote_ident() quote names where needed. CASCADE takes along the triggers that call
        // the functions.
        QSqlQuery q = exec(raw,
            QStringLiteral("SELECT 'ALTER TABLE ' || conrelid::regclass || ' DROP CONSTRAINT ' || quote_ident(conname) "
                           "FROM pg_constraint WHERE conname LIKE 'tabulo\\_parent\\_%' UNION ALL "
                           "SELECT 'DROP FUNCTION ' || oid::regprocedure || ' CASCADE' FROM pg_proc "
                           "WHERE proname LIKE 'tabulo\\_parent\\_%'"));
        while (q.next())
            drops << q.value(0).toString();
    }
    for (const QString &drop : std::as_const(drops))
        exec(raw, drop);
}

/**
 * What the parent rule costs a customer's deletion: the program's deletion (rolled back each time), the best
 * of three with the rule and the best of three with it dropped, and the first deletion of a new session with
 * and without it (PostgreSQL prepares the rule's functions and checks once per session).
 */
void printRuleCost(const TestDatabase &db, const QString &what, int customer)
{
    // Kept so that the caller's connection can be put back as the global one after each session.
    const Db::Connection previous = modGeneral::DbConnection;
    const auto deleteOnce = [&](Db::Connection &session, bool withRule) {
        session.beginTransaction();
        // Happens inside the transaction but before the clock starts: the cost of dropping is not
        // measured, and the rollback restores the rule for the next round.
        if (!withRule)
            dropParentRule(session.sqlDatabase(), session.engine());
        QElapsedTimer timer;
        timer.start();
        modGeneral::DeleteCustomer(customer);
        const double taken = milliseconds(timer);
        session.rollbackTransaction();
        return taken;
    };
    // Both arrays are indexed by the flag itself: false is 0, without the rule, and true is 1,
    // with it.
    double first[2] = { 0, 0 }; // without, with the rule
    double best[2] = { 1e100, 1e100 };
    // A new session for each value of the flag, because only the first deletion of a session shows
    // the cost of preparing. That one is stored in first[] and does not enter best[].
    for (const bool withRule : { false, true }) {
        Db::Connection session;
        session.open(db.server(), db.databaseName(), db.user(), db.password());
        // DeleteCustomer() works on the global connection, so the new session has to take its
        // place while it is measured.
        modGeneral::DbConnection = session;
        first[withRule] = deleteOnce(session, withRule);
        // The two variants alternate within a session, so a slow change in the machine's load
        // touches both alike.
        for (int round = 0; round < 3; ++round) {
            best[0] = std::min(best[0], deleteOnce(session, false));
            best[1] = std::min(best[1], deleteOnce(session, true));
        }
        // Before the close, so the global connection does not refer to a closed session.
        modGeneral::DbConnection = previous;
        session.close();
    }
    std::printf("  %-58s %10.2f ms with the rule, %10.2f ms without it (+%.2f ms, x%.2f); first of a session "
                "%.2f ms with it, %.2f ms without it (+%.2f ms)\n",
        qPrintable(what), best[1], best[0], best[1] - best[0], best[1] / best[0], first[1], first[0],
        first[1] - first[0]);
}

/** Resident memory and its peak so far, in MB, from the system's view of this process. */
struct Memory
{
    double resident = 0;
    // The highest value since the process started. It does not fall, so it also contains whatever
    // the earlier parts of the program needed.
    double peak = 0;
};

// Reads the status file that Linux offers for the running process. Where it cannot be opened, both
// values stay 0.
Memory memory()
{
    Memory m;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Tabs and repeated blanks become single blanks, so a line splits into label, number and
        // unit. VmRSS with 20480 kB becomes 20 MB.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 1 && fields.at(0) == "VmRSS:")
            m.resident = fields.at(1).toDouble() / 1024.0;
        else if (fields.size() > 1 && fields.at(0) == "VmHWM:")
            m.peak = fields.at(1).toDouble() / 1024.0;
    }
    return m;
}

// Prints two ratios, both with the program's time on top: first against the row-by-row statements,
// then against the set-based ones.
void printDelete(const QString &what, const DeleteFigures &f)
{
    std::printf("  %-58s %10.2f ms, raw row by row %10.2f ms (%d statements, x%.2f), set-based floor %9.2f ms "
                "(%d statements, x%.2f)\n",
        qPrintable(what), f.layer, f.raw, f.rawStatements, f.layer / f.raw, f.floor, f.floorStatements,
        f.layer / f.floor);
}

/** A fresh database of the engine with a generated inventory, as the global connection. */
struct Inventory
{
    // Ends the process when there is no database, as nothing can be measured then. On success the
    // new connection replaces the global one, so a second Inventory takes the global away from the
    // first.
    Inventory(const QString &engine, const InventoryShape &shape)
        : database(engine)
    {
        if (!database.isReady()) {
            std::fprintf(stderr, "No database: %s\n", qPrintable(database.errorText()));
            std::exit(1);
        }
        connection = database.connection();
        facts = InventoryGenerator(shape).generate(connection);
        modGeneral::DbConnection = connection;
    }
    // Lets go of the global connection before the members are destroyed. It is left empty and not
    // set back to an earlier one, so a caller with another inventory still open has to set it
    // again.
    ~Inventory() { modGeneral::DbConnection = Db::Connection(); }

    // Declared before the connection and thus destroyed after it, so the database outlives the
    // connection to it.
    TestDatabase database;
    Db::Connection connection;
    InventoryFacts facts;
};

// Reads every value of every row, as the grid does when it shows them.
int readAll(QSqlQuery &q)
{
    int rows = 0;
    const int columns = q.record().count();
    while (q.next()) {
        // The value is not used; fetching it is the work being timed.
        for (int c = 0; c < columns; ++c)
            q.value(c);
        ++rows;
    }
    return rows;
}

/** Times of the saves of one user, in milliseconds, and the saves that failed. */
struct Saves
{
    // Successful saves only; a failed one is counted but its time is not kept.
    QList<double> times;
    int failed = 0;
    QString failure;
};

// Takes the list by value because it sorts it. Of ten values a share of 0.5 picks index 5; a share
// of 1.0 would give index 10 and is held at 9, the largest. An empty list gives 0.
double percentile(QList<double> times, double share)
{
    if (times.isEmpty())
        return 0;
    std::sort(times.begin(), times.end());
    return times.at(qMin(qsizetype(double(times.size()) * share), times.size() - 1));
}

/**
 * Colleagues saving rows while another deletes customers one after the other, each program with its own
 * connection and the program's busy time-out: how long a save waits, and whether one fails.
 */
void measureSavesBesideDeletes(const QString &engine)
{
    // At full size customer 1 has 200 machines and the other 20 customers 190 each. Customer 1 is
    // the one that stays and receives the saves.
    InventoryShape shape;
    shape.customers = BenchSize::sized(21, 4);
    shape.machines = BenchSize::sized(4000, 100);
    shape.largestCustomerMachines = BenchSize::sized(200, 20);
    Inventory inventory(engine, shape);
    // The threads each work on a connection of their own, and the deleting thread puts its own
    // into the global.
    modGeneral::DbConnection = Db::Connection();
    const TestDatabase &db = inventory.database;
    // To be called inside the thread that will use the result, as Qt allows an SQL connection to
    // be used only in the thread that created it.
    const auto open = [&db] {
        Db::Connection c;
        c.open(db.server(), db.databaseName(), db.user(), db.password());
        return c;
    };
    const int users = 4;
    // Holds 1 while deletions run. The savers read it with acquire, the deleter clears it with
    // release.
    QAtomicInt deleting(1);
    // Gets its full size here and does not grow, so the references the threads take stay valid.
    // Each thread writes only its own element, which is why no lock is needed.
    std::vector<Saves> saves(users);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int u = 0; u < users; ++u) {
        // u is captured by value because the loop changes it. The rest is captured by reference,
        // which holds since every thread is waited for before the function returns.
        threads.emplace_back(QThread::create([&, u] {
            Db::Connection c = open();
            Saves &mine = saves.at(u);
            // Tested between saves only, so a save under way when the deletions end is still
            // finished and counted.
            while (deleting.loadAcquire()) {
                QElapsedTimer timer;
                timer.start();
                try {
                    // A property of the customer that stays, saved as its editor saves it.
                    Db::Recordset rs;
                    // No row has the id -1, so this opens an empty record set that only supplies
                    // the columns for the new row.
                    rs.open(QStringLiteral("Select * from Eigenschaften where id=-1"), c);
                    rs.addNew();
                    rs.setValue(QStringLiteral("KundenID"), 1);
                    rs.setValue(QStringLiteral("Name"), QStringLiteral("Notiz"));
                    rs.update();
                    mine.times.append(milliseconds(timer));
                } catch (const Db::DbError &error) {
                    // A failed save does not end the thread; the user goes on with the next one.
                    // Only the latest message is kept.
                    ++mine.failed;
                    mine.failure = error.description();
                }
                QThread::msleep(20); // the user types the next one
            }
            // Closed in the thread that opened it.
            c.close();
        }));
    }
    // The savers start before the deleter, so they are under way when the first customer goes.
    for (const auto &t : threads)
        t->start();
    double deletes = 0;
    int deleted = 0;
    QString deleteFailure;
    std::unique_ptr<QThread> deleter(QThread::create([&] {
        // Only this thread touches the global connection while the threads run; the savers hand
        // their own to the record set.
        modGeneral::DbConnection = open();
        QElapsedTimer timer;
        timer.start();
        try {
            // Starts at 2 because the savers write to customer 1. The first failure leaves the
            // loop, and deleted then tells how many customers went.
            for (int customer = 2; customer <= shape.customers; ++customer) {
                modGeneral::DeleteCustomer(customer);
                ++deleted;
            }
        } catch (const Db::DbError &error) {
            deleteFailure = error.description();
        }
        deletes = milliseconds(timer);
        // Given up here, in the thread that opened the connection, before the others are told to
        // stop.
        modGeneral::DbConnection = Db::Connection();
        // Must also be reached after a failed deletion, which is why the error is caught above;
        // the savers would otherwise run without end.
        deleting.storeRelease(0);
    }));
    deleter->start();
    // The deleter is awaited first, since the savers stop only after it clears the flag. Once all
    // have ended, their results can be read without a lock.
    deleter->wait();
    for (const auto &t : threads)
        t->wait();

    QList<double> all;
    int failed = 0;
    QString failure;
    for (const Saves &s : saves) {
        all += s.times;
        failed += s.failed;
        if (!s.failure.isEmpty())
            failure = s.failure;
    }
    // The machines per customer are a whole-number average over all customers: 4000 / 21 prints as
    // 190.
    std::printf("\n  %d customers of about %d machines deleted one after the other in %.0f ms%s%s\n", deleted,
        shape.machines / shape.customers, deletes,
        deleteFailure.isEmpty() ? "" : ", failed: ", qPrintable(deleteFailure));
    std::printf("  %-58s %d saves, wait median %.1f ms, p95 %.1f ms, max %.1f ms; %d failed%s%s\n",
        qPrintable(QStringLiteral("%1 users saving beside them").arg(users)), int(all.size()), percentile(all, 0.5),
        percentile(all, 0.95), percentile(all, 1.0), failed, failure.isEmpty() ? "" : ": ", qPrintable(failure));
}

} // namespace

int main(int argc, char **argv)
{
    // Qt needs the application object to load its SQL driver plugins.
    QCoreApplication app(argc, argv);
    const bool postgres = !qEnvironmentVariable("TABULO_TEST_PG").trimmed().isEmpty();
    const QString engine = postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite");
    QElapsedTimer timer;
    // Declared outside the block because the part with ten times the inventory compares its own
    // figures with these.
    DeleteFigures inventoryDelete;
    {
        TestDatabase database(engine);
        if (!database.isReady()) {
            std::fprintf(stderr, "No database: %s\n", qPrintable(database.errorText()));
            return 1;
        }
        Db::Connection c = database.connection();
        const QSqlDatabase raw = c.sqlDatabase();

        std::printf("Tabulo database benchmark on %s\n", qPrintable(engine));
        timer.start();
        const InventoryFacts facts = InventoryGenerator(baseShape()).generate(c);
        std::printf("  inventory: %lld rows (%d servers, %d workstations, %d routers) generated in %.1f s\n",
            facts.totalRows, facts.servers, facts.workstations, facts.routers, milliseconds(timer) / 1000.0);
        std::printf("  largest customer: %d machines; longest software list: %d rows\n\n",
            facts.largestCustomerMachines, facts.softwareRows);
        // The look-ups and deletions below take no connection and use this one. The generator got
        // its connection as an argument and did not need it.
        modGeneral::DbConnection = c;

        std::printf("  %-58s %13s %13s   %s\n", "", "layer", "raw", "layer/raw");
        // Odd in both sizes, so median() has a true middle value.
        const int runs = BenchSize::sized(21, 3);
        struct Folder
        {
            QString what;
            QString sql;
        };
        const QList<Folder> folders = {
            { QStringLiteral("grid: all customers (root)"), QStringLiteral("Select * from Kunden ORDER BY Kunde") },
            { QStringLiteral("grid: workstations of the largest customer"),
                QStringLiteral("Select * from [arbeitstation] where [KundenID] = %1").arg(facts.largestCustomer) },
            { QStringLiteral("grid: longest software list of a machine"),
                QStringLiteral("Select * from [software] where [%1] = %2")
                    .arg(facts.softwareKey)
                    .arg(facts.softwareMachine) },
            { QStringLiteral("grid: properties of the largest customer"),
                QStringLiteral("Select * from [eigenschaften] where [KundenID] = %1").arg(facts.largestCustomer) },
        };
        for (const Folder &folder : folders) {
            int rows = 0;
            const double layer = median(runs, [&] {
                Db::Recordset rs;
                rs.setCursorLocation(Db::CursorLocation::Client);
                rs.setCursorType(Db::CursorType::Keyset);
                rs.setLockType(Db::LockType::Optimistic);
                rs.open(folder.sql, c);
                // The moves are made only when there is a row to move to.
                if (rs.recordCount() > 0) {
                    rs.moveLast();
                    rs.moveFirst();
                }
                rows = rs.recordCount();
            });
            // Translated once outside the timed part, so the cost of translation shows in the
            // layer's figure and not in the floor's.
            const QString text = c.translate(folder.sql);
            const double floor = median(runs, [&] {
                QSqlQuery q = exec(raw, text);
                readAll(q);
            });
            printRow(folder.what + QStringLiteral(" (%1 rows)").arg(rows), layer, floor);
        }

        // The tree's reads: one statement per machine that differs only in the machine's id, read through a
        // record set, against one prepared statement with the id bound.
        {
            const int reads = BenchSize::sized(1000, 50);
            const QString sql = QStringLiteral("Select id, Name from NIC where ArbeitstationID = %1 ORDER BY Name");
            int rows = 0;
            const double layer = median(runs, [&] {
                // median() calls this many times; without the reset the count in the label would
                // add up over the runs.
                rows = 0;
                for (int i = 0; i < reads; ++i) {
                    Db::Recordset rs;
                    // Steps through the workstations by seven and wraps around, staying within 1
                    // to the number of workstations. With 8500 of them the reads go 1, 8, 15 and
                    // so on up to 6994; with 170 the 26th read wraps to 6.
                    rs.open(sql.arg(1 + (i * 7) % facts.workstations), c);
                    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
                        rs.value(QStringLiteral("id"));
                        rs.value(QStringLiteral("Name"));
                        ++rows;
                    }
                }
            });
            QSqlQuery prepared(raw);
            prepared.setForwardOnly(true);
            // The statement is translated with the id 1, and that id is then replaced by a
            // placeholder. The translation must therefore keep the text = 1, and it may occur only
            // as the condition.
            prepared.prepare(c.translate(sql.arg(1)).replace(QStringLiteral("= 1"), QStringLiteral("= ?")));
            const double floor = median(runs, [&] {
                for (int i = 0; i < reads; ++i) {
                    // The same ids in the same order as in the layer's run, so both read the same
                    // rows.
                    prepared.bindValue(0, 1 + (i * 7) % facts.workstations);
                    prepared.exec();
                    while (prepared.next()) {
                        prepared.value(0);
                        prepared.value(1);
                    }
                }
            });
            printRow(
                QStringLiteral("tree: network cards of %1 machines, a statement each (%2 rows)").arg(reads).arg(rows),
                layer, floor);
        }

        // Every look-up a distinct statement, as in the cascade delete.
        const int lookups = BenchSize::sized(1000, 50);
        const int machines = facts.workstations;
        timer.restart();
        for (int i = 0; i < lookups; ++i)
            modGeneral::LookupId(QStringLiteral("Software"), QStringLiteral("ArbeitstationID"), 1 + (i * 7) % machines);
        const double layerLookups = milliseconds(timer);
        timer.restart();
        for (int i = 0; i < lookups; ++i) {
            QSqlQuery q = exec(raw,
                QStringLiteral("SELECT id FROM \"Software\" WHERE \"ArbeitstationID\"=")
                    + QString::number(1 + (i * 7) % machines));
            if (q.next())
                q.value(0).toInt();
        }
        const double rawLookups = milliseconds(timer);
        printRow(QStringLiteral("LookupId, %1 calls").arg(lookups), layerLookups, rawLookups);
        // Milliseconds times 1000 give microseconds, divided by the calls: 50 ms for 1000 calls
        // print as 50 us.
        printRow(QStringLiteral("LookupId, per call"), layerLookups * 1000.0 / lookups, rawLookups * 1000.0 / lookups,
            QStringLiteral("us"));

        // The cascade runs inside a transaction that is rolled back, so each run finds the same rows.
        std::printf("\n");
        inventoryDelete = measureDelete(c, facts.largestCustomer);
        printDelete(QStringLiteral("delete the largest customer (%1 machines)").arg(facts.largestCustomerMachines),
            inventoryDelete);
        // Customer 2 stands for the ordinary ones. At full size 9800 machines are shared among 499
        // customers, which gives it 20.
        const DeleteFigures typicalDelete = measureDelete(c, 2);
        printDelete(QStringLiteral("delete a typical customer (%1 machines)").arg(machinesOf(raw, 2)), typicalDelete);
        printRuleCost(database, QStringLiteral("parent rule: delete a typical customer"), 2);
        printRuleCost(database, QStringLiteral("parent rule: delete the largest customer"), facts.largestCustomer);
        // Has to come after the measurements above, whose figures serve as the state before, and
        // it cannot be undone in this database.
        gatherStatistics(c);
        printAnalysedDelete(
            c, QStringLiteral("analysed: delete the largest customer"), facts.largestCustomer, inventoryDelete);
        printAnalysedDelete(c, QStringLiteral("analysed: delete a typical customer"), 2, typicalDelete);

        timer.restart();
        // Not rolled back this time, so the figure includes making the deletion permanent. It must
        // be the last measurement here, as customer 1 is gone afterwards.
        modGeneral::DeleteCustomer(facts.largestCustomer);
        std::printf("  %-58s %10.2f ms\n", "delete the largest customer, committed", milliseconds(timer));
        QSqlQuery left = exec(
            raw, QStringLiteral("SELECT count(*) FROM \"Server\" WHERE \"KundenID\" = %1").arg(facts.largestCustomer));
        // A deletion that does nothing would look very fast, so servers left behind end the
        // program with an error code.
        if (!left.next() || left.value(0).toInt() != 0) {
            std::fprintf(stderr, "The largest customer's servers are still there.\n");
            return 1;
        }
        // The global connection is released before the database is destroyed at the end of the
        // block.
        modGeneral::DbConnection = Db::Connection();
    }

    // Ten times the inventory: the largest customer keeps its size, the database around it grows.
    {
        // Customers and machines both grow tenfold, so a typical customer stays at about 20
        // machines and only the surroundings change.
        InventoryShape shape = baseShape();
        shape.customers *= 10;
        shape.machines *= 10;
        timer.restart();
        // Generates in its constructor, so the time printed next includes creating the database as
        // well.
        Inventory large(engine, shape);
        std::printf(
            "\n  10x inventory: %lld rows generated in %.1f s\n", large.facts.totalRows, milliseconds(timer) / 1000.0);
        const DeleteFigures largeDelete = measureDelete(large.connection, large.facts.largestCustomer);
        printDelete(
            QStringLiteral("10x: delete the largest customer (%1 machines)").arg(large.facts.largestCustomerMachines),
            largeDelete);
        const QSqlDatabase raw = large.connection.sqlDatabase();
        const DeleteFigures typicalDelete = measureDelete(large.connection, 2);
        printDelete(
            QStringLiteral("10x: delete a typical customer (%1 machines)").arg(machinesOf(raw, 2)), typicalDelete);
        gatherStatistics(large.connection);
        // Takes the figures from before gatherStatistics() as its base, as in the smaller
        // inventory.
        printAnalysedDelete(large.connection, QStringLiteral("10x analysed: delete the largest customer"),
            large.facts.largestCustomer, largeDelete);
        printAnalysedDelete(
            large.connection, QStringLiteral("10x analysed: delete a typical customer"), 2, typicalDelete);
        // The same customer in a database ten times larger: the deletion stays with the customer.
        std::printf("  %-58s program x%.2f of the set-based floor in the inventory, x%.2f in the 10x inventory\n",
            "delete the largest customer", inventoryDelete.layer / inventoryDelete.floor,
            largeDelete.layer / largeDelete.floor);
    }

    measureSavesBesideDeletes(engine);

    // One customer with ever more machines: the deletion must grow with them, not faster.
    std::printf("\n");
    // One entry per size, in the order of sizes; the last line of output compares the last with
    // the first.
    QList<double> layerTimes;
    QList<double> floorTimes;
    const QList<int> sizes = BenchSize::sized(QList<int> { 1000, 2000, 4000, 8000 }, QList<int> { 50, 100 });
    for (int machines : sizes) {
        // With as many machines for customer 1 as there are in all, customer 2 gets none, and the
        // whole inventory belongs to the customer being deleted.
        InventoryShape shape;
        shape.customers = 2;
        shape.machines = machines;
        shape.largestCustomerMachines = machines;
        Inventory one(engine, shape);
        const DeleteFigures f = measureDelete(one.connection, one.facts.largestCustomer);
        printDelete(QStringLiteral("one customer with %1 machines").arg(machines), f);
        layerTimes << f.layer;
        floorTimes << f.floor;
        // Read after the rolled-back deletions, so the difference to the second reading belongs to
        // the committed one alone.
        const Memory before = memory();
        timer.restart();
        modGeneral::DeleteCustomer(one.facts.largestCustomer);
        const double committed = milliseconds(timer);
        const Memory after = memory();
        std::printf("  %-58s %10.2f ms, resident %.1f MB before, %.1f MB after, peak %.1f MB before, %.1f MB after\n",
            "  committed", committed, before.resident, after.resident, before.peak, after.peak);
        // The comparison on a twin is made for the largest size only, as it needs a second
        // inventory of the same shape.
        if (machines != sizes.last())
            continue;
        // As the user deletes it: committed, against the set-based statements committed on a twin inventory.
        double floorCommitted = 0;
        {
            // The first inventory has already lost its customer, so the floor needs another one.
            // The same shape gives the same rows, which makes the two times comparable.
            Inventory twin(engine, shape);
            Db::Connection &tc = twin.connection;
            timer.restart();
            // Here the transaction's start and commit lie inside the timed part, unlike in
            // measureDelete(), because the program's figure beside it is a committed one too.
            tc.beginTransaction();
            SetCascade(tc.sqlDatabase()).customer(twin.facts.largestCustomer);
            tc.commitTransaction();
            floorCommitted = milliseconds(timer);
        }
        // The twin took over the global connection and left it empty when it was destroyed, so it
        // is set back to the inventory still open.
        modGeneral::DbConnection = one.connection;
        printRow(QStringLiteral("one customer with %1 machines, committed").arg(machines), committed, floorCommitted);
    }
    // Shows growth and not speed: from 1000 to 8000 machines x8.00 would be exactly in step with
    // the size, and more means that the time grows faster than the customer.
    std::printf("  %-58s program x%.2f, set-based floor x%.2f\n",
        qPrintable(QStringLiteral("%L1 machines against %L2").arg(sizes.last()).arg(sizes.first())),
        layerTimes.last() / layerTimes.first(), floorTimes.last() / floorTimes.first());
    return 0;
}
