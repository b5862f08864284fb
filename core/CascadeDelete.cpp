#include "CascadeDelete.h"

#include "Globals.h"
#include "Lookups.h"
#include "StatusText.h"

#include <db/IndexSeeks.h>
#include <db/LargeChange.h>
#include <db/Recordset.h>
#include <db/SchemaRelations.h>

namespace modGeneral {

namespace {

// Runs one deletion inside a transaction; a nested call joins the outer one. The outermost one is run again
// when it gave way to another user's transaction: a deletion only removes what still matches. Its
// statements reach the rows through the key columns' indexes, however the statistics see the columns.
template <typename Work> auto transaction(Work work)
{
    if constexpr (std::is_void_v<decltype(work())>) {
        DbConnection.transaction([&] {
            const Db::IndexSeeks seeks(DbConnection);
            work();
        });
    } else {
        decltype(work()) result {};
        DbConnection.transaction([&] {
            const Db::IndexSeeks seeks(DbConnection);
            result = work();
        });
        return result;
    }
}

/**
 * A child table read through the index of its key column (table hint WITH (FORCESEEK)): once statistics
 * exist, a key column set in a few rows only looks to the engines like one value shared by every row,
 * and they would read the whole table for a few parents.
 */
QString keyed(const QString &table)
{
    return QLatin1Char('[') + table + QStringLiteral("] WITH (FORCESEEK)");
}

// Ends a status text however its routine ends.
class StatusScope
{
public:
    explicit StatusScope(const QString &text) { SetStatus(text); }
    ~StatusScope() { SetStatus(QString()); }
    StatusScope(const StatusScope &) = delete;
    StatusScope &operator=(const StatusScope &) = delete;
};

/**
 * Rows of a parent table, written as the condition a child's key column must meet: "= 7" for one row,
 * "IN (Select id from [Server] where [KundenID] = 5)" for every row below another set. Every table
 * below is deleted with one statement per parent path, however many rows it holds.
 */
class Parents
{
public:
    static Parents one(qint32 id) { return Parents(QStringLiteral("= ") + QString::number(id)); }
    /** The rows a query of their ids reads (held by the caller). */
    static Parents of(const QString &rows) { return Parents(QStringLiteral("IN (") + rows + QLatin1Char(')')); }

    /** The rows of table whose key column names one of these parents, held until the deletion ends. */
    Parents below(const QString &table, const QString &key) const
    {
        const QString rows = QStringLiteral("Select id from ") + keyed(table) + QStringLiteral(" where [") + key
            + QStringLiteral("] ") + m_condition;
        // Another user adding a row below one of them waits for the deletion or is refused after it.
        DbConnection.lockRows(rows);
        return Parents(QStringLiteral("IN (") + rows + QLatin1Char(')'));
    }

    /** Deletes the rows of table whose key column names one of these parents. */
    void deleteFrom(const QString &table, const QString &key) const
    {
        DbConnection.execute(QStringLiteral("Delete from ") + keyed(table) + QStringLiteral(" where [") + key
            + QStringLiteral("] ") + m_condition);
    }

    /**
     * False when no row of table has its key column set, so nothing below any parent can be there. On
     * SQLite a key column that is empty in every row (properties of services or users, which hardly anybody
     * keeps) is common; asking first costs one look into the column's index and spares the statements that
     * would find nothing below the parents. PostgreSQL is not asked. The deletion holds the one write lock,
     * so the answer stands.
     */
    static bool hasKeyedRows(const QString &table, const QString &key)
    {
        if (DbConnection.engine() != Db::Engine::Sqlite)
            return true;
        Db::Recordset rs;
        rs.open(QStringLiteral("Select TOP 1 id from ") + keyed(table) + QStringLiteral(" where [") + key
                + QStringLiteral("] is not null"),
            DbConnection);
        return !rs.eof();
    }

private:
    explicit Parents(QString condition)
        : m_condition(std::move(condition))
    {
    }
    QString m_condition;
};

/**
 * Deletes everything the rows of table named by rows own, child tables in the order of the schema's
 * ownership tree; the rows themselves stay. A child table whose rows own rows of their own is held first
 * and emptied below, so nobody adds a row below one of them while it goes.
 */
void deleteOwned(const QString &table, const Parents &rows)
{
    for (const Db::SchemaRelations::Relation &r : Db::SchemaRelations::childrenOf(table)) {
        if (!Parents::hasKeyedRows(r.child, r.key))
            continue;
        if (Db::SchemaRelations::ownsRows(r.child))
            deleteOwned(r.child, rows.below(r.child, r.key));
        rows.deleteFrom(r.child, r.key);
    }
}

/** The status text of a machine's deletion, up to the name: empty for other tables. */
QString machineStatusText(const QString &table)
{
    if (table == QLatin1String("Server"))
        return QStringLiteral("Serverdaten (");
    if (table == QLatin1String("Arbeitstation"))
        return QStringLiteral("Arbeitstationsdaten (");
    if (table == QLatin1String("Router"))
        return QStringLiteral("Routerdaten (");
    return QString();
}

// The one-row protocol: the first matching row, what it owns, the row, then the next match.
qint32 deleteOne(const QString &table, const QString &field, qint32 value)
{
    return transaction([&] {
        const qint32 x = LookupId(table, field, value);
        DbConnection.lockRows(
            QStringLiteral("Select id from [") + table + QStringLiteral("] where id = ") + QString::number(x));
        deleteOwned(table, Parents::one(x));
        DeleteWhere(table, QStringLiteral("id"), x);
        return LookupId(table, field, value);
    });
}

/** A machine's name for its status text. A machine saved without a name (Null, as a script or an older
 *  program may leave it) shows none and is deleted all the same. */
QString machineName(const QString &table, const QString &field, qint32 value)
{
    try {
        return LookupName(table, field, value);
    } catch (const Db::DbError &error) {
        if (error.number() != Db::DbError::TypeMismatch)
            throw;
        return QString();
    }
}

qint32 deleteMachine(const QString &table, const QString &field, qint32 value)
{
    return transaction([&] {
        StatusScope status(machineStatusText(table) + machineName(table, field, value) + QStringLiteral(") löschen"));
        return deleteOne(table, field, value);
    });
}

// A machine owns at most one service of a kind, but every matching row goes, so none is orphaned.
void deleteEveryService(const QString &table, const QString &field, qint32 value)
{
    transaction([&] {
        while (deleteOne(table, field, value) != 0) { }
    });
}

/** Every row of table whose field holds value, at once, with what the rows own. */
void deleteEveryRow(const QString &table, const QString &field, qint32 value)
{
    transaction([&] {
        // Only a column the table has is spliced in.
        const QString where = QStringLiteral(" where [") + DbConnection.checkedColumn(table, field)
            + QStringLiteral("] = ") + QString::number(value);
        if (Db::SchemaRelations::ownsRows(table)) {
            const QString rows = QStringLiteral("Select id from ") + keyed(table) + where;
            DbConnection.lockRows(rows);
            deleteOwned(table, Parents::of(rows));
        }
        DbConnection.execute(QStringLiteral("Delete from ") + keyed(table) + where);
    });
}

/**
 * Every machine of one kind that a customer owns, with all it owns, in one statement per table. Each
 * machine's text is shown and ended in the order a row-by-row deletion would take them; a customer
 * without such machines still shows the text once, with nothing between the brackets. The machines'
 * rows themselves are left to the caller.
 */
void deleteMachinesOf(qint32 customer, const QString &table, const QString &statusText)
{
    const QString names
        = QStringLiteral("Select Name from ") + table + QStringLiteral(" where KundenID=") + QString::number(customer);
    Db::Recordset rs;
    rs.open(names, DbConnection);
    QStringList texts;
    // A machine without a name shows none.
    for (int row = 0; row < rs.recordCount(); ++row)
        texts.append(rs.value(row, 0).toString());
    rs.close();
    if (texts.isEmpty())
        texts.append(QString());
    for (const QString &name : std::as_const(texts))
        StatusScope status(statusText + name + QStringLiteral(") löschen"));
    deleteOwned(table, Parents::one(customer).below(table, QStringLiteral("KundenID")));
}

} // namespace

void DeleteCustomer(qint32 CustomerId)
{
    // A customer's deletion touches every page of its rows at once.
    const Db::LargeChange large(DbConnection);
    transaction([&] {
        StatusScope status(QStringLiteral("Kundendaten löschen"));
        DbConnection.lockRows(QStringLiteral("Select id from Kunden where id = ") + QString::number(CustomerId));
        const Parents customer = Parents::one(CustomerId);
        for (const Db::SchemaRelations::Relation &r : Db::SchemaRelations::childrenOf(QStringLiteral("Kunden"))) {
            const QString text = machineStatusText(r.child);
            if (!text.isEmpty())
                deleteMachinesOf(CustomerId, r.child, text);
            else if (Db::SchemaRelations::ownsRows(r.child))
                deleteOwned(r.child, customer.below(r.child, r.key));
            customer.deleteFrom(r.child, r.key);
        }
        customer.deleteFrom(QStringLiteral("Kunden"), QStringLiteral("id"));
    });
}

qint32 DeleteServer(const QString &Field, qint32 Value)
{
    return deleteMachine(QStringLiteral("Server"), Field, Value);
}

qint32 DeleteWorkstation(const QString &Field, qint32 Value)
{
    return deleteMachine(QStringLiteral("Arbeitstation"), Field, Value);
}

qint32 DeleteRouter(const QString &Field, qint32 Value)
{
    return deleteMachine(QStringLiteral("Router"), Field, Value);
}

qint32 DeletePrinter(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("Drucker"), Field, Value);
}

qint32 DeleteNIC(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("NIC"), Field, Value);
}

qint32 DeleteDrive(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("Laufwerke"), Field, Value);
}

qint32 DeleteNetworkDrive(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("Netzwerk-Laufwerke"), Field, Value);
}

qint32 DeleteDhcpScope(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("DHCP_Bereiche"), Field, Value);
}

qint32 DeleteDnsZone(const QString &Field, qint32 Value)
{
    return deleteOne(QStringLiteral("DNS_Zonen"), Field, Value);
}

void DeleteDHCP(const QString &Field, qint32 Value)
{
    deleteEveryService(QStringLiteral("DHCP"), Field, Value);
}

void DeleteDNS(const QString &Field, qint32 Value)
{
    deleteEveryService(QStringLiteral("DNS"), Field, Value);
}

void DeleteServices(const QString &Field, qint32 Value)
{
    deleteEveryRow(QStringLiteral("Dienste"), Field, Value);
}

void DeleteSoftware(const QString &Field, qint32 Value)
{
    deleteEveryRow(QStringLiteral("Software"), Field, Value);
}

void DeleteUsers(const QString &Field, qint32 Value)
{
    deleteEveryRow(QStringLiteral("Benutzer"), Field, Value);
}

} // namespace modGeneral
