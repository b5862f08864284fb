/*
 * Runs the deletion routines against real databases and compares the rows left with the rows that
 * should be left. A test opens an empty database as the global DbConnection, which the routines
 * work on, and in most cases fills it through Inventory, which remembers what it wrote and who
 * owns it. Rows are compared as sets of "Table:id", so a row deleted too much shows as clearly as
 * an orphan. Further tests block a deletion half-way, let two PostgreSQL sessions collide, and
 * check that the deletions use indexes. cleanup() puts the shared state back after each case.
 */
#include "CascadeDelete.h"
#include "Globals.h"
#include "StatusText.h"

#include <TestDatabase.h>
#include <db/SqlDialect.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <memory>

#include <functional>

using namespace modGeneral;

namespace {

/**
 * A small inventory of three customers whose ids collide on purpose: server 7 (customer 1) and
 * workstation 7 (customer 2), router 7, customer 7 without machines; a workstation's printer has the
 * id of a server's network card, and numbers repeat across every table and parent column.
 *
 * Every row is filed under the path of the object that owns it ("K1/S7/Drucker/NIC"), so the rows an
 * object owns are the rows at or below its path; properties of services and users go with them.
 */
class Inventory
{
public:
    // The order of these calls decides the ids, since rows without a given id are numbered as they
    // come. Moving a machine or adding one in between can undo the collisions that the tests
    // compare by number.
    explicit Inventory(Db::Connection connection)
        : m_c(std::move(connection))
    {
        addCustomer(1, QStringLiteral("K1"));
        addComputer(QStringLiteral("K1/S7"), QStringLiteral("Server"), QStringLiteral("ServerID"), 7, 1);
        addDhcp(QStringLiteral("K1/S7/DHCP2"), QStringLiteral("ServerID"), 7);
        add(QStringLiteral("Server"), QStringLiteral("K1/S9"), { { "KundenID", 1 }, { "Name", "S9" } }, 9);
        add(QStringLiteral("Bios"), QStringLiteral("K1/S9/Bios"), { { "ServerID", 9 } });
        add(QStringLiteral("Software"), QStringLiteral("K1/S9/Software"), { { "ServerID", 9 } });
        addRouter(QStringLiteral("K1/R7"), 7, 1);

        addCustomer(2, QStringLiteral("K2"));
        addComputer(QStringLiteral("K2/W7"), QStringLiteral("Arbeitstation"), QStringLiteral("ArbeitstationID"), 7, 2);
        addDns(QStringLiteral("K2/W7/DNS2"), QStringLiteral("ArbeitstationID"), 7);

        addCustomer(7, QStringLiteral("K7"));
    }

    // A misspelt path ends the test program instead of yielding 0, which would look like an object
    // that does not exist and let a "nothing deleted" case pass.
    int id(const QString &path) const
    {
        if (!m_ids.contains(path))
            qFatal("No object %s in the inventory", qPrintable(path));
        return m_ids.value(path);
    }

    /** Every row now in the fixture's tables, as "Table:id". */
    QSet<QString> rowsInDatabase() const
    {
        // Looks into the tables add() has written to. Rows in a table the fixture does not fill
        // would go unnoticed, so a new child table needs a row in the fixture first.
        QSet<QString> rows;
        for (const QString &table : std::as_const(m_tables)) {
            Db::Recordset rs;
            rs.open(QStringLiteral("Select id from [") + table + QLatin1Char(']'), m_c);
            for (int r = 0; r < rs.recordCount(); ++r)
                rows.insert(table + QLatin1Char(':') + rs.value(r, 0).toString());
        }
        return rows;
    }

    /** The rows that stay when the objects at the given paths are deleted with all they own. */
    QSet<QString> rowsWithout(const QStringList &paths) const
    {
        // The slash after the path keeps siblings apart: "K1/S7/DHCP" takes "K1/S7/DHCP/Bereich"
        // with it but leaves "K1/S7/DHCP2" alone. An empty list owns nothing, so every row stays.
        QSet<QString> rows;
        for (const Row &row : m_rows) {
            const bool owned = std::any_of(paths.cbegin(), paths.cend(),
                [&](const QString &p) { return row.path == p || row.path.startsWith(p + QLatin1Char('/')); });
            if (!owned)
                rows.insert(row.table + QLatin1Char(':') + QString::number(row.id));
        }
        return rows;
    }

    QSet<QString> allRows() const { return rowsWithout({}); }

private:
    // The fixture's own record of a row. Expected results come from these records and not from the
    // database, so a wrong deletion cannot alter what it is measured against.
    struct Row
    {
        QString table;
        int id;
        QString path;
    };

    // Inserts one row and files it under its path. An id of 0 asks for the table's next number;
    // the id used is returned so that child rows can point to it.
    int add(const QString &table, const QString &path, const QList<QPair<const char *, QVariant>> &columns, int id = 0)
    {
        // Each table counts from 10 of its own, so the same numbers turn up in every table.
        if (id == 0)
            id = m_next.value(table, 10);
        // An explicit id moves the counter only if it reaches it: server 7 leaves the next number
        // at 10, while a row given 11 moves it to 12.
        m_next[table] = qMax(m_next.value(table, 10), id + 1);
        // Names, marks and values grow together, with the id first, so the nth question mark
        // stands for the nth column.
        QStringList names { QStringLiteral("[id]") };
        QStringList marks { QStringLiteral("?") };
        QVariantList values { id };
        for (const auto &column : columns) {
            names.append(QLatin1Char('[') + QString::fromUtf8(column.first) + QLatin1Char(']'));
            marks.append(QStringLiteral("?"));
            values.append(column.second);
        }
        // The brackets are needed for a name such as "Netzwerk-Laufwerke", whose hyphen would
        // otherwise read as a minus. The values are bound, so their types are left to the driver.
        m_c.execute(QStringLiteral("insert into [") + table + QStringLiteral("] (") + names.join(QStringLiteral(", "))
                + QStringLiteral(") values (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
            values);
        m_rows.append({ table, id, path });
        m_ids.insert(path, id);
        // Keeps a table listed once, however many rows it gets, so rowsInDatabase() reads it once.
        if (!m_tables.contains(table))
            m_tables.append(table);
        return id;
    }

    // Even the customer without machines owns a property row, so deleting K7 has to remove more
    // than the customer itself.
    void addCustomer(int id, const QString &path)
    {
        add(QStringLiteral("Kunden"), path, { { "Kunde", path } }, id);
        add(QStringLiteral("Eigenschaften"), path + QStringLiteral("/E"), { { "KundenID", id } });
    }

    // The key names the parent's column, as a card can hang on a printer, a server, a workstation
    // or a router. Address and properties point to the card's id and must go with it, whichever
    // parent is deleted.
    void addNic(const QString &path, const char *key, int parent)
    {
        const int nic = add(QStringLiteral("NIC"), path, { { key, parent } });
        add(QStringLiteral("Netzwerk"), path + QStringLiteral("/IP"), { { "NICID", nic } });
        add(QStringLiteral("Eigenschaften"), path + QStringLiteral("/E"), { { "NICID", nic } });
    }

    // Builds three levels: service, scope and scope option. The option knows only its scope, so a
    // deletion has to find the scopes before it can reach the options.
    void addDhcp(const QString &path, const QString &key, int parent)
    {
        // The bytes behind qPrintable() live until the end of this statement, and add() has copied
        // the column name into its SQL by then.
        const int dhcp = add(QStringLiteral("DHCP"), path, { { qPrintable(key), parent } });
        add(QStringLiteral("Eigenschaften"), path + QStringLiteral("/E"), { { "DHCPID", dhcp } });
        const int scope
            = add(QStringLiteral("DHCP_Bereiche"), path + QStringLiteral("/Bereich"), { { "DHCPID", dhcp } });
        add(QStringLiteral("DHCP_Bereichsoptionen"), path + QStringLiteral("/Bereich/Option"),
            { { "BereichID", scope } });
    }

    // Service and zone both keep properties in Eigenschaften, one row by DNSID and one by ZonenID.
    // A deletion that follows just one of these columns leaves an orphan.
    void addDns(const QString &path, const QString &key, int parent)
    {
        const int dns = add(QStringLiteral("DNS"), path, { { qPrintable(key), parent } });
        add(QStringLiteral("Eigenschaften"), path + QStringLiteral("/E"), { { "DNSID", dns } });
        const int zone = add(QStringLiteral("DNS_Zonen"), path + QStringLiteral("/Zone"), { { "DNSID", dns } });
        add(QStringLiteral("DNS_Zoneninfo"), path + QStringLiteral("/Zone/Info"), { { "ZonenID", zone } });
        add(QStringLiteral("Eigenschaften"), path + QStringLiteral("/Zone/E"), { { "ZonenID", zone } });
    }

    // Gives servers and workstations the same tree of children; they differ in the machine table
    // and in the key column of the children. Equal numbers under ServerID and ArbeitstationID then
    // show whether a deletion uses the right column.
    void addComputer(const QString &m, const QString &table, const QString &keyName, int x, int customer)
    {
        // Holds the bytes that k points to for the whole method. A pointer taken from qPrintable()
        // would be dangling in the next statement.
        const QByteArray keyBytes = keyName.toLatin1();
        const char *k = keyBytes.constData();
        // The name is the last part of the path, "S7" for "K1/S7", so the tests can work out the
        // caption that a deletion shows.
        add(table, m, { { "KundenID", customer }, { "Name", m.section(QLatin1Char('/'), -1) } }, x);
        // Two drives, each with a property, so that deleting one can be seen to spare the other.
        for (int n = 1; n <= 2; ++n) {
            const QString drive = m + QStringLiteral("/Laufwerk%1").arg(n);
            const int id = add(QStringLiteral("Laufwerke"), drive, { { k, x } });
            add(QStringLiteral("Eigenschaften"), drive + QStringLiteral("/E"), { { "LaufwerksID", id } });
        }
        const int printer = add(QStringLiteral("Drucker"), m + QStringLiteral("/Drucker"), { { k, x } });
        add(QStringLiteral("Eigenschaften"), m + QStringLiteral("/Drucker/E"), { { "DruckerID", printer } });
        // The printer's card has to come before the machine's own. In K1/S7 printer and printer
        // card both get 10 and the machine's card gets 11, the number that the printer of K2/W7
        // gets later.
        addNic(m + QStringLiteral("/Drucker/NIC"), "DruckerID", printer);
        addNic(m + QStringLiteral("/NIC"), k, x);
        addDns(m + QStringLiteral("/DNS"), keyName, x);
        addDhcp(m + QStringLiteral("/DHCP"), keyName, x);
        const int service
            = add(QStringLiteral("Dienste"), m + QStringLiteral("/Dienst"), { { k, x }, { "Name", "Spooler" } });
        add(QStringLiteral("Eigenschaften"), m + QStringLiteral("/Dienst/E"), { { "DiensteID", service } });
        const int user = add(QStringLiteral("Benutzer"), m + QStringLiteral("/Benutzer"), { { k, x } });
        add(QStringLiteral("Eigenschaften"), m + QStringLiteral("/Benutzer/E"), { { "BenutzerID", user } });
        // These tables hold a single row directly below the machine, with nothing beneath it. The
        // names go through fromUtf8() because of the umlaut in "DFÜ".
        for (const char *child : { "Globale_Gruppen", "Lokale_Gruppen", "Software", "Eigenschaften", "Bios", "DFÜ",
                 "Grafikkarten", "Freigaben", "Routing", "Systemkomponente", "Umgebungsvariablen" })
            add(QString::fromUtf8(child), m + QLatin1Char('/') + QString::fromUtf8(child), { { k, x } });
        // A second row in the same table shows that a deletion by parent takes more than the first
        // match.
        add(QStringLiteral("Software"), m + QStringLiteral("/Software2"), { { k, x } });
        const int share = add(QStringLiteral("Netzwerk-Laufwerke"), m + QStringLiteral("/Netzlaufwerk"), { { k, x } });
        add(QStringLiteral("Eigenschaften"), m + QStringLiteral("/Netzlaufwerk/E"), { { "NetzlaufwerkID", share } });
    }

    // A router has fewer child tables than a computer, so it gets a method of its own. Its number
    // 7 repeats that of a server, a workstation and a customer, which exposes a deletion by the
    // wrong key column.
    void addRouter(const QString &r, int x, int customer)
    {
        add(QStringLiteral("Router"), r, { { "KundenID", customer }, { "Name", "R7" } }, x);
        addNic(r + QStringLiteral("/NIC"), "RouterID", x);
        addDhcp(r + QStringLiteral("/DHCP"), QStringLiteral("RouterID"), x);
        for (const char *child : { "Eigenschaften", "Bios", "DFÜ", "Routing" })
            add(QString::fromUtf8(child), r + QLatin1Char('/') + QString::fromUtf8(child), { { "RouterID", x } });
    }

    Db::Connection m_c;
    QList<Row> m_rows;
    // Leads from a path to the id its row received, so the test data can name objects without
    // knowing numbers that are given out while filling.
    QHash<QString, int> m_ids;
    // The next free id per table; a table not yet listed starts at 10, above the ids 1 to 9 that
    // the fixture sets by hand.
    QHash<QString, int> m_next;
    QStringList m_tables;
};

// Calls a deletion routine by name, so the data tables can hold plain text. Routines without a
// result report 0 here, so for them a comparison with 0 says nothing and the rows left have to
// decide.
qint32 runRoutine(const QString &routine, const QString &field, qint32 value)
{
    using Routine = std::function<qint32(const QString &, qint32)>;
    // Wraps a routine that returns nothing. The function pointer is captured by value, as the
    // wrapper is called after this lambda has returned.
    const auto noResult = [](void (*f)(const QString &, qint32)) -> Routine {
        return [f](const QString &fld, qint32 v) {
            f(fld, v);
            return qint32(0);
        };
    };
    const QHash<QString, Routine> routines = {
        { QStringLiteral("DeleteCustomer"),
            [](const QString &, qint32 v) {
                DeleteCustomer(v);
                return qint32(0);
            } },
        { QStringLiteral("DeleteServer"), DeleteServer },
        { QStringLiteral("DeleteWorkstation"), DeleteWorkstation },
        { QStringLiteral("DeleteRouter"), DeleteRouter },
        { QStringLiteral("DeletePrinter"), DeletePrinter },
        { QStringLiteral("DeleteNIC"), DeleteNIC },
        { QStringLiteral("DeleteDrive"), DeleteDrive },
        { QStringLiteral("DeleteNetworkDrive"), DeleteNetworkDrive },
        { QStringLiteral("DeleteDhcpScope"), DeleteDhcpScope },
        { QStringLiteral("DeleteDnsZone"), DeleteDnsZone },
        { QStringLiteral("DeleteDHCP"), noResult(DeleteDHCP) },
        { QStringLiteral("DeleteDNS"), noResult(DeleteDNS) },
        { QStringLiteral("DeleteServices"), noResult(DeleteServices) },
        { QStringLiteral("DeleteSoftware"), noResult(DeleteSoftware) },
        { QStringLiteral("DeleteUsers"), noResult(DeleteUsers) },
    };
    // Without this check value() would return an empty function, and calling it would throw an
    // error that does not name the routine.
    if (!routines.contains(routine))
        qFatal("No routine %s", qPrintable(routine));
    return routines.value(routine)(field, value);
}

// What a test compares: the rows that differ, per table, so a failure names them.
QByteArray difference(const QSet<QString> &actual, const QSet<QString> &expected)
{
    // subtract() changes the set it is called on, hence the copies. Expected rows that are absent
    // were deleted too much, and rows beyond the expected ones were left over: expected {A:1, B:2}
    // and actual {B:2, C:3} report A:1 and C:3.
    QStringList missing = QSet<QString>(expected).subtract(actual).values();
    QStringList extra = QSet<QString>(actual).subtract(expected).values();
    // A QSet has no fixed order; sorting makes the message the same from run to run.
    missing.sort();
    extra.sort();
    return (QStringLiteral("deleted too: ") + missing.join(QLatin1Char(' ')) + QStringLiteral("; left over: ")
        + extra.join(QLatin1Char(' ')))
        .toUtf8();
}

/** Makes the engine refuse to delete the rows of a table whose column holds a value. */
class DeleteBlocker
{
public:
    // Puts a trigger on the table that raises an error before a matching row is deleted. Rows with
    // another value in the column still go, so the deletion gets as far as the chosen row.
    DeleteBlocker(const Db::Connection &connection, const QString &table, const QString &column, int value)
        : m_db(connection.sqlDatabase())
        , m_postgres(connection.engine() == Db::Engine::Postgres)
        , m_table(Db::SqlDialect::quote(connection.tableSpelling(table)))
    {
        // The value is written into the text because a trigger definition takes no bound
        // parameters. For column RouterID and value 7 the condition compares OLD's RouterID with
        // 7.
        const QString condition = QStringLiteral("OLD.")
            + Db::SqlDialect::quote(connection.columnSpelling(table, column)) + QStringLiteral(" = ")
            + QString::number(value);
        // PostgreSQL keeps the action in a function, which must exist before the trigger that
        // names it.
        if (m_postgres) {
            run(QStringLiteral("CREATE FUNCTION sperre() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$BEGIN RAISE EXCEPTION 'gesperrt'; END$$"));
            run(QStringLiteral("CREATE TRIGGER sperre BEFORE DELETE ON ") + m_table
                + QStringLiteral(" FOR EACH ROW WHEN (") + condition + QStringLiteral(") EXECUTE FUNCTION sperre()"));
        } else {
            // SQLite carries the action in the trigger itself. ABORT undoes just the failing
            // statement and leaves the transaction open, so the rows deleted earlier come back
            // only if the routine rolls back.
            run(QStringLiteral("CREATE TRIGGER sperre BEFORE DELETE ON ") + m_table
                + QStringLiteral(" FOR EACH ROW WHEN ") + condition
                + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
        }
    }
    // Covers a test that returns early at a failed check: the trigger is dropped while the
    // database still exists, before cleanup() runs.
    ~DeleteBlocker() { release(); }

    void release()
    {
        if (m_released)
            return;
        // Set before the statements run, so the destructor does not drop the trigger again after
        // an explicit release().
        m_released = true;
        if (m_postgres) {
            // PostgreSQL refuses to drop a function that a trigger still uses, so the trigger goes
            // first. Its trigger names belong to a table, hence the ON clause that SQLite does not
            // need.
            run(QStringLiteral("DROP TRIGGER sperre ON ") + m_table);
            run(QStringLiteral("DROP FUNCTION sperre()"));
        } else {
            run(QStringLiteral("DROP TRIGGER sperre"));
        }
    }

    // Turns false with the first failed statement and stays so. The tests ask after setting up,
    // since a missing trigger would let the deletion through, and again after release().
    bool ok() const { return m_ok; }

private:
    void run(const QString &sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql)) {
            m_ok = false;
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        }
    }

    // A copy of a QSqlDatabase refers to the same connection, so the trigger is made in the
    // session that also runs the deletion.
    QSqlDatabase m_db;
    bool m_postgres;
    QString m_table;
    bool m_ok = true;
    bool m_released = false;
};

} // namespace

/** Deleting inventory objects with everything they own, on every engine. */
class CascadeDeleteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once per
    // row it added.
    void delete_removesExactlyWhatTheObjectOwns_data();
    void delete_removesExactlyWhatTheObjectOwns();
    void rowRoutine_returnsTheNextMatch_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void rowRoutine_returnsTheNextMatch();
    void machineWithoutName_isDeletedShowingNone_data();
    void machineWithoutName_isDeletedShowingNone();
    void failurePartWay_rollsBackEverything_data();
    void failurePartWay_rollsBackEverything();
    void customerDeletion_leavesTheCacheSizeAsItWas_data();
    void customerDeletion_leavesTheCacheSizeAsItWas();
    void postgres_addWhileDelete_leavesNoOrphan();
    void postgres_analysedDatabase_deletionReadsNoWholeTable_data();
    void postgres_analysedDatabase_deletionReadsNoWholeTable();

private:
    /** A new database with the empty tables on the engine, kept until the case ends. */
    Db::Connection emptyDatabase(const QString &engine)
    {
        // A database that could not be set up yields a closed connection. The tests check isOpen()
        // and then report the text from databaseError().
        m_db = std::make_unique<TestDatabase>(engine);
        return m_db->isReady() ? m_db->connection() : Db::Connection();
    }

    QString databaseError(const QString &) const { return m_db ? m_db->errorText() : QString(); }

    // Owns the database that DbConnection points into, so cleanup() empties DbConnection first.
    std::unique_ptr<TestDatabase> m_db;
};

// Runs after each case, also after a failed one. The sink goes first: it may refer to a caption
// list local to the finished test, and the SetStatus() calls that follow would write into it. An
// empty text closes one status level, so the loop ends at depth 0. The connection is let go before
// its database.
void CascadeDeleteTest::cleanup()
{
    setStatusSink({});
    while (statusDepth() > 0)
        SetStatus(QString());
    DbConnection = Db::Connection();
    m_db.reset();
}

void CascadeDeleteTest::delete_removesExactlyWhatTheObjectOwns_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("target"); // a path of the inventory, or a plain number
    QTest::addColumn<QStringList>("removed");
    // The removed paths are listed apart from the target, because a routine may take parts of an
    // object and not the object: DeleteDHCP on server K1/S7 removes two services and leaves the
    // server.
    struct Case
    {
        const char *name, *routine, *field, *target;
        QStringList removed;
    };
    const QList<Case> cases = {
        { "customer with servers and a router", "DeleteCustomer", "", "K1", { "K1" } },
        { "customer without machines", "DeleteCustomer", "", "K7", { "K7" } },
        { "server 7, not workstation 7 or router 7", "DeleteServer", "id", "K1/S7", { "K1/S7" } },
        { "workstation 7, not server 7", "DeleteWorkstation", "id", "K2/W7", { "K2/W7" } },
        { "router 7", "DeleteRouter", "id", "K1/R7", { "K1/R7" } },
        { "printer with the id of another machine's card", "DeletePrinter", "id", "K2/W7/Drucker",
            { "K2/W7/Drucker" } },
        { "card with the id of another machine's printer", "DeleteNIC", "id", "K1/S7/NIC", { "K1/S7/NIC" } },
        { "printer's card with the printer's id", "DeleteNIC", "id", "K1/S7/Drucker/NIC", { "K1/S7/Drucker/NIC" } },
        { "one drive of two", "DeleteDrive", "id", "K1/S7/Laufwerk2", { "K1/S7/Laufwerk2" } },
        { "network drive", "DeleteNetworkDrive", "id", "K2/W7/Netzlaufwerk", { "K2/W7/Netzlaufwerk" } },
        { "DHCP scope", "DeleteDhcpScope", "id", "K1/R7/DHCP/Bereich", { "K1/R7/DHCP/Bereich" } },
        { "DNS zone", "DeleteDnsZone", "id", "K2/W7/DNS/Zone", { "K2/W7/DNS/Zone" } },
        { "every DHCP service of a server", "DeleteDHCP", "ServerID", "K1/S7", { "K1/S7/DHCP", "K1/S7/DHCP2" } },
        { "every DNS service of a workstation", "DeleteDNS", "ArbeitstationID", "K2/W7",
            { "K2/W7/DNS", "K2/W7/DNS2" } },
        { "one DHCP service by id", "DeleteDHCP", "id", "K1/S7/DHCP2", { "K1/S7/DHCP2" } },
        { "the router's DHCP service", "DeleteDHCP", "RouterID", "K1/R7", { "K1/R7/DHCP" } },
        { "services with their properties", "DeleteServices", "ServerID", "K1/S7", { "K1/S7/Dienst" } },
        { "users with their properties", "DeleteUsers", "ArbeitstationID", "K2/W7", { "K2/W7/Benutzer" } },
        { "software", "DeleteSoftware", "ArbeitstationID", "K2/W7", { "K2/W7/Software", "K2/W7/Software2" } },
        { "server that is gone", "DeleteServer", "id", "999", {} },
        { "servers of a customer without servers", "DeleteServer", "KundenID", "K7", {} },
        { "services of a server without them", "DeleteServices", "ServerID", "K1/S9", {} },
    };
    // Runs the whole list on every engine: with two engines the 22 cases make 44 rows. The
    // engine's name leads the row name, so a failure tells where it happened.
    for (const QString &engine : TestDatabase::engines()) {
        for (const Case &c : cases) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(c.name)))
                << engine << QString::fromLatin1(c.routine) << QString::fromLatin1(c.field)
                << QString::fromLatin1(c.target) << c.removed;
        }
    }
}

// Fills the database, calls one routine and compares the rows left with the fixture's own
// reckoning. An empty list of removed paths demands that nothing changes.
void CascadeDeleteTest::delete_removesExactlyWhatTheObjectOwns()
{
    QFETCH(QString, engine);
    QFETCH(QString, routine);
    QFETCH(QString, field);
    QFETCH(QString, target);
    QFETCH(QStringList, removed);
    DbConnection = emptyDatabase(engine);
    QVERIFY2(DbConnection.isOpen(), qPrintable(databaseError(engine)));
    const Inventory inventory(DbConnection);
    // Establishes that the filled database matches the fixture's records; otherwise a later
    // difference could not be blamed on the deletion.
    QCOMPARE(inventory.rowsInDatabase(), inventory.allRows());
    // the collisions the fixture is there for
    QCOMPARE(inventory.id(QStringLiteral("K2/W7/Drucker")), inventory.id(QStringLiteral("K1/S7/NIC")));
    QCOMPARE(inventory.id(QStringLiteral("K1/S7/Drucker")), inventory.id(QStringLiteral("K1/S7/Drucker/NIC")));

    // A target such as "999" converts and is used as it is. A path such as "K1/S7" does not
    // convert and is looked up, so id() is not asked for a number it would reject.
    bool number = false;
    const int value = target.toInt(&number);
    // 0 means that no further row matches. That holds in these cases: an id matches at most one
    // row, and customer 7 has no servers.
    QCOMPARE(runRoutine(routine, field, number ? value : inventory.id(target)), 0);

    const QSet<QString> actual = inventory.rowsInDatabase();
    const QSet<QString> expected = inventory.rowsWithout(removed);
    QVERIFY2(actual == expected, difference(actual, expected).constData());
    // The routine must also close what it opened: its transaction and its status levels.
    QVERIFY(!DbConnection.inTransaction());
    QCOMPARE(statusDepth(), 0);
}

// A routine that returns a number deletes one match per call and names the next one, so a caller
// can loop until it gets 0. Three calls for customer 1 follow this down to the call that finds
// nothing.
void CascadeDeleteTest::rowRoutine_returnsTheNextMatch()
{
    QFETCH(QString, engine);
    DbConnection = emptyDatabase(engine);
    QVERIFY2(DbConnection.isOpen(), qPrintable(databaseError(engine)));
    const Inventory inventory(DbConnection);
    QStringList captions;
    setStatusSink([&](const QString &caption) { captions.append(caption); });

    // customer 1 has servers 7 and 9: the first call deletes one and names the other
    const int next = DeleteServer(QStringLiteral("KundenID"), 1);
    // Which of the two servers goes first is left open, so the rest of the test works from the
    // answer: if 7 is next, S9 is gone.
    QVERIFY2(next == 7 || next == 9, qPrintable(QString::number(next)));
    const QString gone = next == 7 ? QStringLiteral("K1/S9") : QStringLiteral("K1/S7");
    QSet<QString> actual = inventory.rowsInDatabase();
    QSet<QString> expected = inventory.rowsWithout({ gone });
    QVERIFY2(actual == expected, difference(actual, expected).constData());
    // The caption carries the name of the server deleted by this call, not of the one returned as
    // next.
    const QString shown
        = QStringLiteral(" Serverdaten (") + gone.section(QLatin1Char('/'), -1) + QStringLiteral(") löschen ...");
    QVERIFY2(captions.contains(shown), qPrintable(captions.join(QLatin1Char('|'))));

    QCOMPARE(DeleteServer(QStringLiteral("KundenID"), 1), 0);
    actual = inventory.rowsInDatabase();
    expected = inventory.rowsWithout({ QStringLiteral("K1/S7"), QStringLiteral("K1/S9") });
    QVERIFY2(actual == expected, difference(actual, expected).constData());

    // nothing left: the call still shows its text, with nothing between the brackets
    captions.clear();
    QCOMPARE(DeleteServer(QStringLiteral("KundenID"), 1), 0);
    QCOMPARE(inventory.rowsInDatabase(), expected);
    // value() gives an empty string for a list without entries, so missing captions fail the
    // comparison instead of stopping the program.
    QCOMPARE(captions.value(0), QStringLiteral(" Serverdaten () löschen ..."));
    QCOMPARE(captions.value(captions.size() - 1), QStringLiteral(" Bereit ..."));
    QCOMPARE(statusDepth(), 0);
}

void CascadeDeleteTest::machineWithoutName_isDeletedShowingNone_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("caption");
    // The customer case expects a server caption, because the customer's servers are deleted
    // within the same call.
    const char *const cases[][3] = {
        { "DeleteCustomer", "K1", " Serverdaten () löschen ..." },
        { "DeleteServer", "K1/S9", " Serverdaten () löschen ..." },
        { "DeleteWorkstation", "K2/W7", " Arbeitstationsdaten () löschen ..." },
        { "DeleteRouter", "K1/R7", " Routerdaten () löschen ..." },
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const auto &c : cases)
            QTest::addRow("%s %s", qPrintable(engine), c[0])
                << engine << QString::fromUtf8(c[0]) << QString::fromUtf8(c[1]) << QString::fromUtf8(c[2]);
    }
}

// NULL in the name must neither stop the deletion nor end up in the caption, which shows empty
// brackets.
void CascadeDeleteTest::machineWithoutName_isDeletedShowingNone()
{
    // A machine saved without a name (a script, an older program) is deleted all the same.
    QFETCH(QString, engine);
    QFETCH(QString, routine);
    QFETCH(QString, target);
    QFETCH(QString, caption);
    DbConnection = emptyDatabase(engine);
    QVERIFY2(DbConnection.isOpen(), qPrintable(databaseError(engine)));
    const Inventory inventory(DbConnection);
    // Clears the names in all three machine tables, so the customer case meets unnamed machines of
    // more than one kind.
    for (const char *table : { "Server", "Arbeitstation", "Router" })
        DbConnection.execute(QStringLiteral("update [%1] set Name = NULL").arg(QString::fromUtf8(table)));
    QStringList captions;
    setStatusSink([&](const QString &shown) { captions.append(shown); });

    // The field "id" suits the four routines alike, since the wrapper for DeleteCustomer ignores
    // it.
    runRoutine(routine, QStringLiteral("id"), inventory.id(target));

    const QSet<QString> actual = inventory.rowsInDatabase();
    const QSet<QString> expected = inventory.rowsWithout({ target });
    QVERIFY2(actual == expected, difference(actual, expected).constData());
    QVERIFY2(captions.contains(caption), qPrintable(captions.join(QLatin1Char('|'))));
    QCOMPARE(statusDepth(), 0);
}

// Names the row to block by table, column and owner. The owner is a path, because the number to
// block is known only after the fixture is filled.
void CascadeDeleteTest::failurePartWay_rollsBackEverything_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("blockedTable");
    QTest::addColumn<QString>("blockedColumn");
    QTest::addColumn<QString>("blockedOwner"); // the path whose id the blocked rows hold
    struct Case
    {
        const char *name, *routine, *field, *target, *table, *column, *owner;
    };
    // Each block sits late in its deletion, after many rows of the same call are gone.
    const Case cases[] = {
        { "customer, at its router's routes", "DeleteCustomer", "", "K1", "Routing", "RouterID", "K1/R7" },
        { "server, at its last child table", "DeleteServer", "id", "K1/S7", "Umgebungsvariablen", "ServerID", "K1/S7" },
        { "workstation, deep in its second DNS service", "DeleteWorkstation", "id", "K2/W7", "DNS_Zoneninfo", "ZonenID",
            "K2/W7/DNS2/Zone" },
        { "DHCP services, at the second one's scope options", "DeleteDHCP", "ServerID", "K1/S7",
            "DHCP_Bereichsoptionen", "BereichID", "K1/S7/DHCP2/Bereich" },
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const Case &c : cases) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(c.name)))
                << engine << QString::fromLatin1(c.routine) << QString::fromLatin1(c.field)
                << QString::fromLatin1(c.target) << QString::fromLatin1(c.table) << QString::fromLatin1(c.column)
                << QString::fromLatin1(c.owner);
        }
    }
}

// Stops a deletion at one row and expects every row back, then removes the obstacle and repeats
// the call. The second run shows that the failure left nothing behind that blocks a retry.
void CascadeDeleteTest::failurePartWay_rollsBackEverything()
{
    QFETCH(QString, engine);
    QFETCH(QString, routine);
    QFETCH(QString, field);
    QFETCH(QString, target);
    QFETCH(QString, blockedTable);
    QFETCH(QString, blockedColumn);
    QFETCH(QString, blockedOwner);
    DbConnection = emptyDatabase(engine);
    QVERIFY2(DbConnection.isOpen(), qPrintable(databaseError(engine)));
    const Inventory inventory(DbConnection);
    // Comes after the fixture, whose ids it needs. For the zone case the owner K2/W7/DNS2/Zone has
    // id 12, the third zone added, so the first DNS service goes through and the second one fails.
    DeleteBlocker blocker(DbConnection, blockedTable, blockedColumn, inventory.id(blockedOwner));
    QVERIFY(blocker.ok());

    // Reaching QFAIL means that the routine swallowed the error or did not touch the blocked row.
    try {
        runRoutine(routine, field, inventory.id(target));
        QFAIL("the blocked deletion reported no error");
    } catch (const Db::DbError &error) {
        // The trigger's own word proves that the deletion failed at the obstacle and not for
        // another reason; the statement must name the blocked table as well.
        QVERIFY2(error.description().contains(QStringLiteral("gesperrt")), qPrintable(error.description()));
        QVERIFY(error.statement().contains(blockedTable));
    }
    const QSet<QString> actual = inventory.rowsInDatabase();
    // Rows deleted before the obstacle was reached have to be back, so the full fixture is
    // expected.
    QVERIFY2(actual == inventory.allRows(), difference(actual, inventory.allRows()).constData());
    QVERIFY(!DbConnection.inTransaction());
    QCOMPARE(statusDepth(), 0);

    // the same deletion runs through once the obstacle is gone
    blocker.release();
    QVERIFY(blocker.ok());
    runRoutine(routine, field, inventory.id(target));
    const QSet<QString> after = inventory.rowsInDatabase();
    // DeleteDHCP takes the services below its target and leaves the server, so the target itself
    // may not count as removed: for K1/S7 the two paths are K1/S7/DHCP and K1/S7/DHCP2.
    const QSet<QString> expected = routine == QLatin1String("DeleteDHCP")
        ? inventory.rowsWithout({ target + QStringLiteral("/DHCP"), target + QStringLiteral("/DHCP2") })
        : inventory.rowsWithout({ target });
    QVERIFY2(after == expected, difference(after, expected).constData());
}

// There is no engine column, as the page cache setting belongs to SQLite and the test opens that
// engine itself.
void CascadeDeleteTest::customerDeletion_leavesTheCacheSizeAsItWas_data()
{
    QTest::addColumn<bool>("blocked");
    QTest::newRow("deletion runs through") << false;
    QTest::newRow("deletion fails part-way") << true;
}

// The deletion widens SQLite's page cache for itself; the connection must get its own size back.
void CascadeDeleteTest::customerDeletion_leavesTheCacheSizeAsItWas()
{
    QFETCH(bool, blocked);
    DbConnection = emptyDatabase(QStringLiteral("sqlite"));
    QVERIFY2(DbConnection.isOpen(), qPrintable(databaseError(QStringLiteral("sqlite"))));
    const Inventory inventory(DbConnection);
    QSqlQuery q(DbConnection.sqlDatabase());
    // A failed query reads as 0, which cannot be mistaken for the -1234 set below.
    const auto cacheSize
        = [&q] { return q.exec(QStringLiteral("PRAGMA cache_size")) && q.next() ? q.value(0).toLongLong() : 0; };
    // An unusual size is set on purpose: a deletion that went back to a default instead of the
    // former value would be noticed.
    QVERIFY(q.exec(QStringLiteral("PRAGMA cache_size=-1234")));
    QCOMPARE(cacheSize(), -1234);
    // Ends the last read, so that no statement of this query is still active on the connection
    // during the deletion.
    q.finish();

    // Declared outside the branch so that the trigger stays in place until the test ends, and left
    // empty when nothing is to be blocked.
    std::unique_ptr<DeleteBlocker> blocker;
    if (blocked) {
        blocker = std::make_unique<DeleteBlocker>(
            DbConnection, QStringLiteral("Routing"), QStringLiteral("RouterID"), inventory.id(QStringLiteral("K1/R7")));
        QVERIFY(blocker->ok());
        QVERIFY_THROWS_EXCEPTION(Db::DbError, DeleteCustomer(inventory.id(QStringLiteral("K1"))));
        QCOMPARE(inventory.rowsInDatabase(), inventory.allRows());
    } else {
        DeleteCustomer(inventory.id(QStringLiteral("K1")));
        QCOMPARE(inventory.rowsInDatabase(), inventory.rowsWithout({ QStringLiteral("K1") }));
    }
    QVERIFY(!DbConnection.inTransaction());
    // The former size is due on both paths, after the commit and after the rollback.
    QCOMPARE(cacheSize(), -1234);
}

namespace {

/** True once another session of the database waits for a row lock. */
bool someoneWaits(const Db::Connection &watch)
{
    // Sessions of other databases on the server are left out, so parallel work there does not
    // count. A failed query reads as nobody waiting, which lets the caller's wait run into its
    // time limit.
    QSqlQuery q(watch.sqlDatabase());
    return q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                 "AND wait_event_type = 'Lock'"))
        && q.next() && q.value(0).toInt() > 0;
}

int servicesOf(const Db::Connection &connection, int server)
{
    Db::Recordset rs;
    rs.open(QStringLiteral("Select id from Dienste where ServerID = %1").arg(server), connection);
    return rs.recordCount();
}

/** Adds a service below a server as its editor does. */
void addService(const Db::Connection &connection, int server)
{
    // No row has the id -1, so the recordset opens empty but with the columns of the table, ready
    // for addNew(). Nothing reaches the database before updateBatch().
    Db::Recordset rs;
    rs.open(QStringLiteral("Select * from Dienste where id=-1"), connection);
    rs.addNew();
    rs.setValue(QStringLiteral("ServerID"), server);
    rs.setValue(QStringLiteral("Name"), QStringLiteral("Spooler"));
    rs.updateBatch();
}

} // namespace

// Lets a save and a deletion of the same server meet in both orders, with separate sessions and a
// thread for the side that has to wait. In either order no service may remain below a deleted
// server.
void CascadeDeleteTest::postgres_addWhileDelete_leavesNoOrphan()
{
    if (!TestDatabase::engines().contains(QStringLiteral("postgres")))
        QSKIP("needs the PostgreSQL test server");
    DbConnection = emptyDatabase(QStringLiteral("postgres"));
    QVERIFY2(DbConnection.isOpen(), qPrintable(databaseError(QStringLiteral("postgres"))));
    // Keeps the test's own connection at hand, since the second thread puts another one into
    // DbConnection and has to restore it.
    const Db::Connection program = DbConnection;
    // Opens a further session on the test's database. The threads call it themselves, because a Qt
    // database connection may be used only in the thread that created it.
    const auto open = [this] {
        Db::Connection c;
        c.open(m_db->server(), m_db->databaseName(), m_db->user(), m_db->password());
        return c;
    };
    Db::Connection setup = program;
    // The test counts on a new database numbering from 1: the customer gets 1, S1 gets 1 and S2
    // gets 2.
    setup.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('K')"));
    setup.execute(QStringLiteral("Insert into Server (KundenID, Name) Values (1, 'S1')"));
    setup.execute(QStringLiteral("Insert into Server (KundenID, Name) Values (1, 'S2')"));
    // A session that takes no part in the conflict, so it can be asked who is waiting while the
    // others are held up.
    Db::Connection watch = open();

    // The delete comes first: the save waits for it and is refused, instead of adding below a deleted server.
    Db::Connection deleting = open();
    // Locks the server row, deletes its services and keeps the transaction open, the state of a
    // deletion caught half-way.
    deleting.beginTransaction();
    deleting.lockRows(QStringLiteral("Select id from Server where id = 1"));
    deleting.execute(QStringLiteral("Delete from Dienste where ServerID = 1"));
    QString refused;
    // The error is caught inside the thread, as an exception leaving it would end the program. The
    // text is read after wait() has returned, so the two threads do not touch it at the same time.
    std::unique_ptr<QThread> saver(QThread::create([&] {
        try {
            Db::Connection own = open();
            addService(own, 1);
            own.close();
        } catch (const Db::DbError &error) {
            refused = error.description();
        }
    }));
    saver->start();
    // Going on before the save is stuck at the lock would test nothing, so the server is deleted
    // only once a waiting session is seen. The limit is 30 seconds.
    QVERIFY(QTest::qWaitFor([&] { return someoneWaits(watch); }, 30000));
    deleting.execute(QStringLiteral("Delete from Server where id = 1"));
    // The commit releases the lock; the save then goes on and finds its server gone.
    deleting.commitTransaction();
    QVERIFY(saver->wait(30000));
    QVERIFY2(refused.contains(QStringLiteral("übergeordnete Datensatz")), qPrintable(refused));
    QCOMPARE(servicesOf(program, 1), 0);

    // The save comes first: the delete waits for it and takes the new row with the server.
    Db::Connection saving = open();
    // The new service stays uncommitted, so the deletion started next has to wait for this
    // transaction.
    saving.beginTransaction();
    addService(saving, 2);
    QString failed;
    std::unique_ptr<QThread> deleter(QThread::create([&] {
        try {
            // DeleteServer() takes no connection and works on DbConnection, so the thread puts a
            // session of its own there.
            DbConnection = open();
            DeleteServer(QStringLiteral("id"), 2);
        } catch (const std::exception &error) {
            failed = QString::fromUtf8(error.what());
        }
        // Stands after the catch block, so the thread's session is closed and the former
        // connection restored whether or not the deletion failed.
        DbConnection.close();
        DbConnection = program;
    }));
    deleter->start();
    QVERIFY(QTest::qWaitFor([&] { return someoneWaits(watch); }, 30000));
    // With the commit the new service becomes visible, and the waiting deletion must remove it
    // together with server 2.
    saving.commitTransaction();
    QVERIFY(deleter->wait(30000));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QCOMPARE(servicesOf(program, 2), 0);
    Db::Recordset servers;
    servers.open(QStringLiteral("Select id from Server"), program);
    // S1 went in the first half and S2 in the second, so no server may be left.
    QCOMPARE(servers.recordCount(), 0);
}

// Here the removed part is one path per case. The services and users cases name a machine as
// target but remove just the branch below it.
void CascadeDeleteTest::postgres_analysedDatabase_deletionReadsNoWholeTable_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("removed");
    QTest::newRow("customer") << "DeleteCustomer"
                              << ""
                              << "K1"
                              << "K1";
    QTest::newRow("server") << "DeleteServer"
                            << "id"
                            << "K1/S7"
                            << "K1/S7";
    QTest::newRow("services of a server") << "DeleteServices"
                                          << "ServerID"
                                          << "K1/S7"
                                          << "K1/S7/Dienst";
    QTest::newRow("users of a workstation") << "DeleteUsers"
                                            << "ArbeitstationID"
                                            << "K2/W7"
                                            << "K2/W7/Benutzer";
}

// Runs a deletion on PostgreSQL and asks the server which tables were read from end to end; the
// list has to be empty.
void CascadeDeleteTest::postgres_analysedDatabase_deletionReadsNoWholeTable()
{
    QFETCH(QString, routine);
    QFETCH(QString, field);
    QFETCH(QString, target);
    QFETCH(QString, removed);
    if (!TestDatabase::engines().contains(QStringLiteral("postgres")))
        QSKIP("needs the PostgreSQL test server");
    DbConnection = emptyDatabase(QStringLiteral("postgres"));
    QVERIFY2(DbConnection.isOpen(), qPrintable(databaseError(QStringLiteral("postgres"))));
    // A few properties of services and users among the others, and statistics that know them: on tables
    // this small the planner reads whole tables unless it is told otherwise.
    const Inventory inventory(DbConnection);
    QSqlQuery raw(DbConnection.sqlDatabase());
    // Gathers the statistics at once instead of leaving it to the server's background work, so the
    // planner knows the filled tables.
    QVERIFY(raw.exec(QStringLiteral("ANALYZE")));

    // The view read below counts the scans of the current transaction only. The deletion and the
    // query therefore share this outer one; after a commit the counts would be gone.
    DbConnection.beginTransaction();
    runRoutine(routine, field, inventory.id(target));
    QVERIFY(
        raw.exec(QStringLiteral("SELECT relname FROM pg_stat_xact_user_tables WHERE seq_scan > 0 ORDER BY relname")));
    QStringList scanned;
    while (raw.next())
        scanned.append(raw.value(0).toString());
    // Closes the result before the commit, so that no read is left open on the connection.
    raw.finish();
    DbConnection.commitTransaction();
    // Comparing lists rather than counts makes a failure name a table that was scanned.
    QCOMPARE(scanned, QStringList());
    // Reading back comes after the scans were counted, as rowsInDatabase() reads whole tables
    // itself.
    const QSet<QString> actual = inventory.rowsInDatabase();
    const QSet<QString> expected = inventory.rowsWithout({ removed });
    QVERIFY2(actual == expected, difference(actual, expected).constData());
}

// The tests show no window, so a core application is enough, and they run on a machine without a
// display.
QTEST_GUILESS_MAIN(CascadeDeleteTest)
#include "CascadeDeleteTest.moc"
