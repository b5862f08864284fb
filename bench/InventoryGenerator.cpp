/*
 * Fills an empty inventory database with customers, servers, workstations and routers whose values
 * come from counters alone. generate() walks through the machine numbers, and Writer turns each
 * into a machine row plus the rows below it. BulkTable hands out a row's id at once but keeps the
 * row in memory until a batch is full, so a child can name its parent before either is written.
 * Tables are therefore defined parents first: a full batch flushes the tables defined earlier
 * before its own, and the last flush follows the same order. After the commit the id sequences and
 * the planner's statistics are brought up to date.
 */
#include "InventoryGenerator.h"

#include <db/SqlDialect.h>

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <vector>

namespace {

// Must be called while the query still holds its last error. The statement is cut to 300
// characters because a full batch carries thousands of placeholders.
[[noreturn]] void fail(const QSqlQuery &query, const QString &sql)
{
    throw Db::DbError(Db::DbError::StatementFailed, query.lastError().text(), sql.left(300));
}

/** Rows of one table, written as multi-row inserts with dense ids from 1. */
class BulkTable
{
public:
    // The width counts id as well, since ids are written explicitly. A batch holds 500 rows unless
    // that passes 20000 parameters: Kunden has 5 columns, so width 6 and 3000 parameters, while a
    // table of width 41 would get 20000 / 41 = 487 rows.
    BulkTable(const Db::Connection &connection, const QString &table, const QStringList &columns)
        : m_db(connection.sqlDatabase())
        , m_table(connection.tableSpelling(table))
        , m_width(int(columns.size()) + 1)
    {
        // An empty spelling means that the database has no such table. Stopping here names the
        // table, where a later insert would only give the engine's own error.
        if (m_table.isEmpty())
            throw Db::DbError(Db::DbError::StatementFailed, QStringLiteral("Unbekannte Tabelle ") + table);
        // id has to be the first column, because add() puts the id in front of the caller's
        // values.
        m_columns.append(Db::SqlDialect::quote(QStringLiteral("id")));
        for (const QString &column : columns) {
            const QString real = connection.columnSpelling(m_table, column);
            if (real.isEmpty())
                throw Db::DbError(Db::DbError::StatementFailed, QStringLiteral("Unbekannte Spalte ") + column);
            m_columns.append(Db::SqlDialect::quote(real));
        }
        // Both engines take tens of thousands of parameters per statement; stay well below.
        m_batchRows = qMax(1, qMin(500, 20000 / m_width));
    }

    // The spelling found in the database, which may differ from the name passed to the
    // constructor.
    QString table() const { return m_table; }
    // Ids run from 1 without gaps, so the last id is also the row count. It includes rows still
    // waiting in m_pending.
    qint64 rows() const { return m_lastId; }

    // Takes the values in the constructor's column order, without the id, and returns the new id.
    // The row may reach the database only much later, so nothing may query for it before a flush.
    int add(const QVariantList &values)
    {
        // The test for a full batch compares for equality. A row of another width would let the
        // buffer step over the limit and would shift the values of the rows after it.
        Q_ASSERT(values.size() + 1 == m_width);
        const int id = ++m_lastId;
        m_pending.append(id);
        m_pending += values;
        // The buffer counts values, not rows: at width 6 a batch of 500 rows is full at 3000
        // values.
        if (m_pending.size() == m_batchRows * m_width) {
            // The database refuses a row whose parent is not there yet.
            for (BulkTable *parents : m_earlier)
                parents->flush();
            // The loop above goes through every earlier table in definition order, grandparents
            // before parents, and writes their partial batches too. It calls flush() and not
            // add(), so it does not set off further rounds.
            flush();
        }
        return id;
    }

    /** Tables whose rows go in before this one's, the parents among them. */
    void setEarlier(std::vector<BulkTable *> earlier) { m_earlier = std::move(earlier); }

    // Writes the waiting rows in one statement. A full batch reuses the statement made by
    // prepare(); a smaller remainder gets a statement of its own, because the number of
    // placeholders is fixed in the text.
    void flush()
    {
        if (m_pending.isEmpty())
            return;
        // Divides evenly, as add() appends whole rows only.
        const int rows = int(m_pending.size()) / m_width;
        // Without a call of prepare() this is null even for a full batch, and the one-off
        // statement below takes over.
        QSqlQuery *query = rows == m_batchRows ? m_full.get() : nullptr;
        // Owns the one-off statement and stands outside the if so that it lives until exec() is
        // done.
        std::unique_ptr<QSqlQuery> partial;
        if (!query) {
            partial = prepared(rows);
            query = partial.get();
        }
        // Placeholders are numbered through all rows, so column c of row r has position r *
        // m_width + c, the same place it has in m_pending.
        for (int i = 0; i < m_pending.size(); ++i)
            query->bindValue(i, m_pending.at(i));
        if (!query->exec())
            fail(*query, query->lastQuery());
        // Reached only when the insert succeeded; fail() throws before it.
        m_pending.clear();
    }

    // Called once per table by Tables, so the long statement for a full batch is parsed once and
    // then only bound anew.
    void prepare() { m_full = prepared(m_batchRows); }

private:
    // Builds an insert for exactly this many rows. Width 3 and 2 rows end in VALUES
    // (?,?,?),(?,?,?).
    std::unique_ptr<QSqlQuery> prepared(int rows) const
    {
        // The first placeholder is the id's; the loop from 1 adds one for each remaining column.
        QString row = QStringLiteral("(?");
        for (int c = 1; c < m_width; ++c)
            row += QStringLiteral(",?");
        row += QLatin1Char(')');
        QStringList rowList;
        rowList.reserve(rows);
        for (int r = 0; r < rows; ++r)
            rowList.append(row);
        const QString sql = QStringLiteral("INSERT INTO ") + Db::SqlDialect::quote(m_table) + QStringLiteral(" (")
            + m_columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES ") + rowList.join(QLatin1Char(','));
        auto query = std::make_unique<QSqlQuery>(m_db);
        if (!query->prepare(sql))
            fail(*query, sql);
        return query;
    }

    QSqlDatabase m_db;
    QString m_table;
    QStringList m_columns;
    // Values per row, the id included.
    int m_width;
    int m_batchRows;
    int m_lastId = 0;
    // The waiting rows laid end to end, m_width values each, the id first.
    QVariantList m_pending;
    // Not owned. Tables keeps the pointed-to objects alive as long as this one.
    std::vector<BulkTable *> m_earlier;
    std::unique_ptr<QSqlQuery> m_full;
};

/** Every table of the inventory with the columns the generator fills. */
class Tables
{
public:
    // The order of the definitions is the order of writing, so a table must come after each table
    // its rows point to: DNS, then DNS_Zonen, then DNS_Zoneninfo. An unknown table or column
    // throws out of the constructor.
    explicit Tables(const Db::Connection &connection)
    {
        // The tables live behind unique_ptr, so the raw pointers held in m_tables and in the
        // earlier lists stay valid while m_order grows.
        const auto define = [&](const char *table, const QStringList &columns) {
            auto bulk = std::make_unique<BulkTable>(connection, QString::fromUtf8(table), columns);
            bulk->prepare();
            std::vector<BulkTable *> earlier;
            // Takes every table defined so far, not just the true parents, so no list of
            // dependencies has to be kept in step with the schema.
            for (const auto &done : m_order)
                earlier.push_back(done.get());
            bulk->setEarlier(std::move(earlier));
            // The key is the name as written in the definition, not the database's spelling;
            // operator[] has to be given the same text.
            m_tables.insert(QString::fromUtf8(table), bulk.get());
            m_order.push_back(std::move(bulk));
        };
        define("Kunden", { "Kundennummer", "Kunde", "Wohnort", "Telefon1", "Notiz" });
        define("Server", { "KundenID", "Domäne", "Name", "Funktion", "Betriebsystem", "CPU", "Arbeitspeicher" });
        define("Arbeitstation", { "KundenID", "Domäne", "Name", "Funktion", "Betriebsystem", "CPU", "Arbeitspeicher" });
        define("Router", { "KundenID", "Name", "Installationsdatum" });
        // Each name listed here needs an entry in textColumn(), which supplies the third column.
        for (const char *t : { "Drucker", "Grafikkarten", "Globale_Gruppen", "Lokale_Gruppen", "Freigaben", "Dienste",
                 "Benutzer", "Software", "Systemkomponente", "Umgebungsvariablen", "Laufwerke", "Netzwerk-Laufwerke" })
            define(t, { "ServerID", "ArbeitstationID", textColumn(t) });
        // These three and DHCP have a RouterID that child() fills, so Writer::hasRouterColumn()
        // must name the same tables.
        for (const char *t : { "Bios", "Routing", "DFÜ" })
            define(t, { "ServerID", "ArbeitstationID", "RouterID", textColumn(t) });
        define("DHCP", { "ServerID", "ArbeitstationID", "RouterID" });
        define("NIC", { "ServerID", "ArbeitstationID", "DruckerID", "RouterID", "Name", "MAC-Adresse" });
        define("Netzwerk", { "NICID", "IP", "Subnet", "Gateway" });
        define("DNS", { "ServerID", "ArbeitstationID" });
        define("DNS_Zonen", { "DNSID", "Name" });
        define("DNS_Zoneninfo", { "ZonenID", "Name", "Typ", "Daten" });
        define("DHCP_Bereiche", { "DHCPID", "Subnet" });
        define("DHCP_Bereichsoptionen", { "BereichID", "Option", "Wert" });
        // Stands last because its rows can point to nearly every kind of row above. The order of
        // the parent columns must match the list in Writer::property().
        define("Eigenschaften",
            { "KundenID", "ServerID", "ArbeitstationID", "RouterID", "DruckerID", "LaufwerksID", "NICID", "ZonenID",
                "DNSID", "DHCPID", "NetzlaufwerkID", "Name", "Wert" });
    }

    // The name must be one that was defined, since the pointer found is dereferenced without a
    // test.
    BulkTable &operator[](const char *table) { return *m_tables.value(QString::fromUtf8(table)); }

    // In definition order, parents first, which generate() relies on for its last flush.
    const std::vector<std::unique_ptr<BulkTable>> &all() const { return m_order; }

    /** The text column a table of machine rows gets beside its parent keys; none for DHCP. */
    static const char *textColumn(const char *table)
    {
        static const QHash<QString, const char *> columns = {
            { "Drucker", "Name" },
            { "Grafikkarten", "Modell" },
            { "Globale_Gruppen", "Name" },
            { "Lokale_Gruppen", "Name" },
            { "Freigaben", "Name" },
            { "Dienste", "Name" },
            { "Benutzer", "Benutzername" },
            { "Software", "Produkt" },
            { "Systemkomponente", "Name" },
            { "Umgebungsvariablen", "Variable" },
            { "Laufwerke", "Bezeichnung" },
            { "Netzwerk-Laufwerke", "Pfad" },
            { "Bios", "Modell" },
            { "Routing", "Ziel" },
            { "DFÜ", "Name" },
        };
        // Null tells child() that the table takes no text value.
        return columns.value(QString::fromUtf8(table), nullptr);
    }

private:
    // For finding a table by name only; m_order owns the objects.
    QHash<QString, BulkTable *> m_tables;
    std::vector<std::unique_ptr<BulkTable>> m_order;
};

/** Writes the machines and what they own. */
class Writer
{
public:
    explicit Writer(Tables &tables)
        : t(tables)
    {
    }

    // A property row under one parent column of Eigenschaften.
    void property(const char *parentColumn, int parent, const QString &name, const QString &value)
    {
        // Must stay in the column order of the Eigenschaften definition, as the values are matched
        // by position. Static, because this runs for a large part of all rows and the list need
        // not be built each time.
        static const QStringList columns = { "KundenID", "ServerID", "ArbeitstationID", "RouterID", "DruckerID",
            "LaufwerksID", "NICID", "ZonenID", "DNSID", "DHCPID", "NetzlaufwerkID" };
        QVariantList values;
        // The one matching column gets the parent's id, the others NULL. For NICID that is six
        // NULLs, the id and four NULLs; name and value then make 13.
        for (const QString &column : columns)
            values.append(column == QLatin1String(parentColumn) ? QVariant(parent) : QVariant());
        values << name << value;
        t["Eigenschaften"].add(values);
    }

    // A row of a table keyed by ServerID and ArbeitstationID (and RouterID where the table has it).
    int child(const char *table, bool server, bool router, int machine, const QString &text)
    {
        QVariantList values;
        // The router flag wins over the server flag: with it set both computer keys stay NULL, so
        // the table must then be one with a RouterID.
        values << (server && !router ? QVariant(machine) : QVariant())
               << (!server && !router ? QVariant(machine) : QVariant());
        if (hasRouterColumn(table))
            values << (router ? QVariant(machine) : QVariant());
        if (Tables::textColumn(table))
            values << text;
        return t[table].add(values);
    }

    // Writes a card with its address row for one owner, named by its key column. n numbers the
    // owner's cards from 1 and goes into the card's name and the address.
    void nic(const char *key, int parent, int n)
    {
        const bool server = qstrcmp(key, "ServerID") == 0;
        const bool workstation = qstrcmp(key, "ArbeitstationID") == 0;
        const bool printer = qstrcmp(key, "DruckerID") == 0;
        const bool router = qstrcmp(key, "RouterID") == 0;
        const auto at = [parent](bool on) { return on ? QVariant(parent) : QVariant(); };
        const int id
            = t["NIC"].add({ at(server), at(workstation), at(printer), at(router), QStringLiteral("Ethernet %1").arg(n),
                QStringLiteral("00-1A-2B-%1").arg(parent % 100000, 6, 10, QLatin1Char('0')) });
        // The remainders keep the numbers in range: parent 260, card 1 and id 700 give
        // 10.10.1.200.
        t["Netzwerk"].add({ id, QStringLiteral("10.%1.%2.%3").arg(parent % 250).arg(n).arg(id % 250),
            QStringLiteral("255.255.255.0"), QStringLiteral("10.0.0.1") });
        // Only an owner's first card gets this property, with a port from 1 to 48: id 95 gives 48,
        // id 96 gives 1.
        if (n == 1)
            property("NICID", id, QStringLiteral("Switchport"), QString::number(id % 48 + 1));
    }

    // Writes 16 rows: the DNS row and its property, then two zones with one property and five
    // records each. Any key other than ServerID is taken as a workstation's.
    void dns(const char *key, int machine)
    {
        const bool server = qstrcmp(key, "ServerID") == 0;
        const int dns
            = t["DNS"].add({ server ? QVariant(machine) : QVariant(), server ? QVariant() : QVariant(machine) });
        property("DNSID", dns, QStringLiteral("Weiterleitung"), QStringLiteral("10.0.0.1"));
        for (int z = 1; z <= 2; ++z) {
            const int zone = t["DNS_Zonen"].add({ dns, QStringLiteral("zone%1-%2.local").arg(dns).arg(z) });
            property("ZonenID", zone, QStringLiteral("Typ"), QStringLiteral("primär"));
            for (int r = 1; r <= 5; ++r)
                t["DNS_Zoneninfo"].add({ zone, QStringLiteral("host%1").arg(r), QStringLiteral("A"),
                    QStringLiteral("10.0.%1.%2").arg(z).arg(r) });
        }
    }

    void dhcp(bool server, bool router, int machine, int scopes)
    {
        // DHCP has no text column, so child() drops the empty text.
        const int dhcp = child("DHCP", server, router, machine, QString());
        property("DHCPID", dhcp, QStringLiteral("Lease"), QStringLiteral("8 Tage"));
        for (int s = 1; s <= scopes; ++s) {
            const int scope = t["DHCP_Bereiche"].add({ dhcp, QStringLiteral("10.%1.%2.0").arg(machine % 250).arg(s) });
            for (int o = 1; o <= 3; ++o)
                t["DHCP_Bereichsoptionen"].add({ scope, QStringLiteral("%1").arg(o + 2, 3, 10, QLatin1Char('0')),
                    QStringLiteral("Wert %1").arg(o) });
        }
    }

    /** Length of the software list of machine n: 2 to 25. */
    static int softwareRows(int n) { return 2 + n % 24; }

    /** A server or workstation: n counts machines from 0 and varies the list lengths. */
    int computer(bool server, int customer, int n)
    {
        // Table and key column must change together, since every row below the machine is tied to
        // it through this key.
        const char *table = server ? "Server" : "Arbeitstation";
        const char *key = server ? "ServerID" : "ArbeitstationID";
        // m is the id within its own table, while n counts machines of every kind. Names and list
        // lengths use n, keys use m.
        const int m = t[table].add({ customer, QStringLiteral("KUNDE%1").arg(customer),
            QStringLiteral("%1%2").arg(server ? QStringLiteral("SRV") : QStringLiteral("PC")).arg(n),
            server ? QStringLiteral("Dateiserver") : QStringLiteral("Büro"), QStringLiteral("Windows 2000"),
            QStringLiteral("Pentium III 800"), QStringLiteral("512 MB") });
        // The parameter child hides the method of that name, hence the call through this.
        const auto many = [&](const char *child, int count, const char *prefix) {
            for (int i = 1; i <= count; ++i)
                this->child(child, server, false, m, QStringLiteral("%1 %2").arg(QLatin1String(prefix)).arg(i));
        };
        child("Bios", server, false, m, QStringLiteral("Award"));
        for (const char *drive : { "C:", "D:" }) {
            const int id = child("Laufwerke", server, false, m, QLatin1String(drive));
            property("LaufwerksID", id, QStringLiteral("Dateisystem"), QStringLiteral("NTFS"));
        }
        nic(key, m, 1);
        // Every fourth machine number has a printer, which owns a network card of its own through
        // DruckerID.
        if (n % 4 == 0) {
            const int printer = child("Drucker", server, false, m, QStringLiteral("Drucker %1").arg(n));
            property("DruckerID", printer, QStringLiteral("Standort"), QStringLiteral("Flur"));
            nic("DruckerID", printer, 1);
        }
        many("Dienste", server ? 15 : 8, "Dienst");
        many("Benutzer", server ? 10 : 2, "benutzer");
        many("Globale_Gruppen", server ? 4 : 1, "Gruppe");
        many("Lokale_Gruppen", 2, "Gruppe");
        // generate() calls the same function to report the longest list, so the length must not be
        // worked out separately here.
        many("Software", softwareRows(n), "Produkt");
        many("Grafikkarten", 1, "Karte");
        many("Freigaben", server ? 5 : 1, "Freigabe");
        many("Routing", 2, "10.0.0.");
        many("Systemkomponente", 2, "Komponente");
        many("Umgebungsvariablen", 2, "VAR");
        // Servers have numbers ending in 0 and so get this row each time; among the workstations
        // only numbers such as 15 or 35 do.
        if (n % 5 == 0)
            many("DFÜ", 1, "ISDN");
        for (int i = 1; i <= 2; ++i) {
            const int share = child("Netzwerk-Laufwerke", server, false, m, QStringLiteral("\\\\SRV\\daten%1").arg(i));
            property("NetzlaufwerkID", share, QStringLiteral("Zuordnung"), QStringLiteral("immer"));
        }
        property(key, m, QStringLiteral("Standort"), QStringLiteral("Raum %1").arg(n % 40));
        property(key, m, QStringLiteral("Inventarnummer"), QString::number(100000 + n));
        if (server && n % 2 == 0)
            dns(key, m);
        if (server && n % 2 == 1)
            dhcp(true, false, m, 2);
        return m;
    }

    // Writes 19 rows in all: the router, five for its two cards, six for DHCP with one scope, one
    // property, and six in Bios, DFÜ and Routing.
    int router(int customer, int n)
    {
        const int r = t["Router"].add({ customer, QStringLiteral("RT%1").arg(n), QStringLiteral("01.01.2001") });
        nic("RouterID", r, 1);
        nic("RouterID", r, 2);
        dhcp(false, true, r, 1);
        property("RouterID", r, QStringLiteral("Firmware"), QStringLiteral("12.1"));
        child("Bios", false, true, r, QStringLiteral("Cisco"));
        child("DFÜ", false, true, r, QStringLiteral("ISDN"));
        for (int i = 1; i <= 4; ++i)
            child("Routing", false, true, r, QStringLiteral("10.%1.0.0").arg(i));
        return r;
    }

private:
    // Lists the tables that child() fills and that have a RouterID. NIC and Eigenschaften have the
    // column too, but nic() and property() fill it there.
    static bool hasRouterColumn(const char *table)
    {
        return qstrcmp(table, "Bios") == 0 || qstrcmp(table, "Routing") == 0 || qstrcmp(table, "DFÜ") == 0
            || qstrcmp(table, "DHCP") == 0;
    }

    Tables &t;
};

void run(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(q, sql);
}

} // namespace

InventoryGenerator::InventoryGenerator(const InventoryShape &shape)
    : m_shape(shape)
{
}

InventoryFacts InventoryGenerator::generate(Db::Connection &connection) const
{
    InventoryFacts facts;
    connection.beginTransaction();
    try {
        Tables tables(connection);
        Writer writer(tables);
        for (int c = 1; c <= m_shape.customers; ++c) {
            // Customers are the first rows of their table and are added in order, so the counter c
            // equals the row's id and serves as KundenID below.
            tables["Kunden"].add({ QStringLiteral("K%1").arg(c, 5, 10, QLatin1Char('0')),
                QStringLiteral("Kunde %1").arg(c), QStringLiteral("Ort %1").arg(c % 97),
                QStringLiteral("0%1").arg(30000000 + c), QStringLiteral("Notiz") });
            for (int p = 1; p <= 3; ++p)
                writer.property("KundenID", c, QStringLiteral("Vertrag %1").arg(p), QStringLiteral("ja"));
        }
        // Customer 1 cannot own more machines than there are.
        const int largest = qMin(m_shape.largestCustomerMachines, m_shape.machines);
        // Below any list length, so the first computer is taken in any case.
        int bestSoftware = -1;
        for (int n = 0; n < m_shape.machines; ++n) {
            // Customer 1 gets its share first; the others take turns.
            const int others = qMax(1, m_shape.customers - 1);
            // With 500 customers and 200 machines for customer 1, machine 200 goes to customer 2,
            // machine 698 to customer 500 and machine 699 to customer 2 again.
            const int customer = n < largest || m_shape.customers == 1 ? 1 : 2 + (n - largest) % others;
            const int kind = n % 20; // 0, 10: server; 5: router; the rest: workstations
            if (kind == 5) {
                writer.router(customer, n);
                ++facts.routers;
            } else {
                const bool server = kind == 0 || kind == 10;
                const int id = writer.computer(server, customer, n);
                ++(server ? facts.servers : facts.workstations);
                if (customer == 1 && !server)
                    ++facts.largestCustomerWorkstations;
                // A strict comparison keeps the first machine with the longest list. From 24
                // machines on that is n = 23 with 25 rows, the workstation with id 20, as three
                // servers and a router come before it.
                if (Writer::softwareRows(n) > bestSoftware) {
                    bestSoftware = Writer::softwareRows(n);
                    facts.softwareKey = server ? QStringLiteral("ServerID") : QStringLiteral("ArbeitstationID");
                    facts.softwareMachine = id;
                    facts.softwareRows = bestSoftware;
                }
            }
            if (customer == 1)
                ++facts.largestCustomerMachines;
        }
        // Writes what is left in each table. Definition order puts parents in before the children
        // that name them.
        for (const auto &table : tables.all()) {
            table->flush();
            facts.rowsPerTable.insert(table->table(), table->rows());
            facts.totalRows += table->rows();
        }
        connection.commitTransaction();
        facts.largestCustomer = 1;

        // Later rows get ids after the generated ones, and the planner knows the tables' sizes.
        QSqlDatabase db = connection.sqlDatabase();
        // Ids written explicitly do not move a PostgreSQL sequence, so the next ordinary insert
        // would start at 1 and collide. For an empty table max(id) is NULL, which GREATEST
        // ignores, leaving 1.
        if (connection.engine() == Db::Engine::Postgres) {
            for (const auto &table : tables.all()) {
                const QString quoted = Db::SqlDialect::quote(table->table());
                // pg_get_serial_sequence() reads its first argument as an identifier inside a
                // string, so the name keeps its quotes to preserve case, and any apostrophe is
                // doubled for the string around it.
                QString literal = quoted;
                literal.replace(QLatin1Char('\''), QStringLiteral("''"));
                run(db,
                    QStringLiteral("SELECT setval(pg_get_serial_sequence('") + literal
                        + QStringLiteral("', 'id'), GREATEST(max(id), 1)) FROM ") + quoted);
            }
        }
        run(db, QStringLiteral("ANALYZE"));
    } catch (...) {
        // Reached by an unknown name as well as by a refused insert, as both Tables and Writer
        // work inside the try. The caller gets the original exception.
        connection.rollbackTransaction();
        throw;
    }
    return facts;
}
