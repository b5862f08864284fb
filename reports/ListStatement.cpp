/*
 * Builds and checks the SQL text of a user-defined list. A statement is put together from the
 * bracketed field list, a middle part that depends on the table, the same field list again for the
 * grouping, and the sort fields. The middle part follows a row's foreign keys, through up to three
 * nested subqueries, to a machine whose KundenID is the wanted one. The check must run before the
 * build, because the build inserts the names as they are. The table branches of the middle part
 * and of the key columns form a pair and have to be changed together.
 */
#include "ListStatement.h"

#include "ListDefinition.h"

#include <db/Catalog.h>
#include <db/Connection.h>

namespace {

// Comma and blank together separate two names. "Name,Typ" without the blank stays one name, and a
// second blank becomes part of the name after it; the check then looks up exactly that text as a
// column.
const QString separator = QStringLiteral(", ");

// Leaves its opening parenthesis open: for Server and 7 the result is "(SELECT id FROM Server
// WHERE Server.KundenID = 7". The text that follows it in a branch has to close this one along
// with the branch's own.
QString machinesOf(const QString &machine, const QString &id)
{
    return QStringLiteral("(SELECT id FROM ") + machine + QStringLiteral(" WHERE ") + machine
        + QStringLiteral(".KundenID = ") + id;
}

/** The part between the field list and the grouping: which rows of the table are the customer's. */
QString middlePart(const QString &table, const QString &id)
{
    // The subqueries for the three kinds of machine that carry a KundenID; the branches below
    // insert them where a row points to such a machine.
    const QString ws = machinesOf(QStringLiteral("Arbeitstation"), id);
    const QString sv = machinesOf(QStringLiteral("Server"), id);
    const QString rt = machinesOf(QStringLiteral("Router"), id);
    // Ends in a blank so that WHERE can follow directly. In the same way each branch ends in
    // "GROUP BY " with a blank, because the caller appends the field list without one.
    const QString from = QStringLiteral(" FROM ") + table + QStringLiteral(" ");

    // These tables hold the KundenID in their own rows, so a plain comparison is enough and no
    // subquery is needed.
    if (table == QLatin1String("[Arbeitstation]") || table == QLatin1String("[Server]")
        || table == QLatin1String("[Router]"))
        return QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE KundenID = ") + id
            + QStringLiteral(" GROUP BY ");
    // A row counts as the customer's if any one of its owners does. A key that is Null makes its
    // IN test unknown and not true, so the row can still match through another key. A Drucker has
    // no KundenID test here and is traced through its own Arbeitstation or Server. That
    // alternative opens three parentheses, the inserted subquery a fourth, and "))))" closes them.
    if (table == QLatin1String("[NIC]"))
        return from + QStringLiteral("WHERE (NIC.ArbeitstationID IN ") + ws + QStringLiteral(")) ")
            + QStringLiteral("OR (NIC.ServerID IN ") + sv + QStringLiteral(")) ")
            + QStringLiteral("OR (NIC.DruckerID IN (SELECT id FROM Drucker WHERE (Drucker.ArbeitstationID IN ") + ws
            + QStringLiteral(")))) ")
            + QStringLiteral("OR (NIC.DruckerID IN (SELECT id FROM Drucker WHERE (Drucker.ServerID IN ") + sv
            + QStringLiteral(")))) ")
            + QStringLiteral("OR (NIC.RouterID IN (SELECT id FROM Router WHERE (Router.KundenID = ") + id
            + QStringLiteral("))) GROUP BY ");
    // The same five ways as for NIC, one level deeper, since a row here only knows its NICID. The
    // longest alternatives, through Drucker, open five parentheses plus the one of the inserted
    // subquery and close six.
    if (table == QLatin1String("[Netzwerk]"))
        return from + QStringLiteral("WHERE (NICID IN (SELECT id FROM NIC WHERE (NIC.ArbeitstationID IN ") + ws
            + QStringLiteral(")))) ") + QStringLiteral("OR (NICID IN (SELECT id FROM NIC WHERE (NIC.ServerID IN ") + sv
            + QStringLiteral(")))) ")
            + QStringLiteral("OR (NICID IN (SELECT id FROM NIC WHERE (NIC.DruckerID IN (SELECT id FROM Drucker WHERE "
                             "(Drucker.ArbeitstationID IN ")
            + ws + QStringLiteral(")))))) ")
            + QStringLiteral("OR (NICID IN (SELECT id FROM NIC WHERE (NIC.DruckerID IN (SELECT id FROM Drucker WHERE "
                             "(Drucker.ServerID IN ")
            + sv + QStringLiteral(")))))) ")
            + QStringLiteral("OR (NICID IN (SELECT id FROM NIC WHERE (NIC.RouterID IN (SELECT id FROM Router WHERE "
                             "(Router.KundenID = ")
            + id + QStringLiteral("))))) GROUP BY ");
    // Here the first parenthesis encloses all three alternatives. The first one opens four and
    // closes three, the second opens and closes four, and the last opens four and closes five,
    // which ends the enclosing one. Changing a single alternative without counting the others
    // unbalances the statement.
    if (table == QLatin1String("[DHCP_Bereiche]"))
        return from + QStringLiteral("WHERE (DHCPID IN (SELECT id FROM DHCP WHERE (DHCP.ArbeitstationID IN ") + ws
            + QStringLiteral("))) ") + QStringLiteral("OR (DHCPID IN (SELECT id FROM DHCP WHERE (DHCP.ServerID IN ")
            + sv + QStringLiteral(")))) ")
            + QStringLiteral("OR (DHCPID IN (SELECT id FROM DHCP WHERE (DHCP.RouterID IN ") + rt
            + QStringLiteral("))))) GROUP BY ");
    // One step further than DHCP_Bereiche: BereichID leads to the range, its DHCPID to the DHCP
    // row and that to the machine. Each alternative opens six parentheses; they close five, six
    // and seven, so 18 stand against 18.
    if (table == QLatin1String("[DHCP_Bereichsoptionen]"))
        return from
            + QStringLiteral("WHERE (BereichID IN (SELECT id FROM DHCP_Bereiche WHERE (DHCP_Bereiche.DHCPID IN "
                             "(SELECT id FROM DHCP WHERE (DHCP.ArbeitstationID IN ")
            + ws + QStringLiteral("))))) ")
            + QStringLiteral("OR (BereichID IN (SELECT id FROM DHCP_Bereiche WHERE (DHCP_Bereiche.DHCPID IN "
                             "(SELECT id FROM DHCP WHERE (DHCP.ServerID IN ")
            + sv + QStringLiteral(")))))) ")
            + QStringLiteral("OR (BereichID IN (SELECT id FROM DHCP_Bereiche WHERE (DHCP_Bereiche.DHCPID IN "
                             "(SELECT id FROM DHCP WHERE (DHCP.RouterID IN ")
            + rt + QStringLiteral("))))))) GROUP BY ");
    // Two alternatives inside one enclosing parenthesis: both open four, the first closes three
    // and the second five.
    if (table == QLatin1String("[DNS_Zonen]"))
        return from + QStringLiteral("WHERE (DNSID IN (SELECT id FROM DNS WHERE (DNS.ArbeitstationID IN ") + ws
            + QStringLiteral("))) ") + QStringLiteral("OR (DNSID IN (SELECT id FROM DNS WHERE (DNS.ServerID IN ") + sv
            + QStringLiteral("))))) GROUP BY ");
    // Reaches the machine through the zone and its DNS row. Both alternatives open six
    // parentheses; the first closes five and the second seven.
    if (table == QLatin1String("[DNS_ZonenInfo]"))
        return from
            + QStringLiteral("WHERE (ZonenID IN (SELECT id FROM DNS_Zonen WHERE (DNS_Zonen.DNSID IN "
                             "(SELECT id FROM DNS WHERE (DNS.ArbeitstationID IN ")
            + ws + QStringLiteral("))))) ")
            + QStringLiteral("OR (ZonenID IN (SELECT id FROM DNS_Zonen WHERE (DNS_Zonen.DNSID IN "
                             "(SELECT id FROM DNS WHERE (DNS.ServerID IN ")
            + sv + QStringLiteral("))))))) GROUP BY ");
    // The name has a letter outside ASCII, so it is compared as a UTF-16 literal; QLatin1String
    // would read the bytes of a UTF-8 source one by one and never match.
    if (table == QStringLiteral("[DFÜ]"))
        return from + QStringLiteral("WHERE (DFÜ.ArbeitstationID IN ") + ws + QStringLiteral(")) ")
            + QStringLiteral("OR (DFÜ.ServerID IN ") + sv + QStringLiteral(")) ")
            + QStringLiteral("OR (DFÜ.RouterID IN ") + rt + QStringLiteral(")) GROUP BY ");
    if (table == QLatin1String("[Eigenschaften]")) {
        // Properties of the customer itself and of the objects its machines own.
        struct Piece
        {
            // The text up to the customer number, which is inserted between the two halves.
            const char *open;
            // Closes exactly the parentheses that the first half opened: two for a machine's own
            // key, four for an object of a machine, six for a zone.
            const char *close;
        };
        // The order of the pieces does not change the result, as they are joined by OR. A piece
        // that uses a new key column also needs that column in keyColumns, or the check would let
        // a table without it through to the query.
        static const Piece pieces[] = {
            { "OR (ArbeitstationID IN (SELECT id FROM Arbeitstation WHERE Arbeitstation.KundenID = ", ")) " },
            { "OR (ServerID IN (SELECT id FROM Server WHERE Server.KundenID = ", ")) " },
            { "OR (BenutzerID IN (SELECT id FROM Benutzer WHERE (Benutzer.ArbeitstationID IN (SELECT id FROM "
              "Arbeitstation WHERE Arbeitstation.KundenID = ",
                ")))) " },
            { "OR (BenutzerID IN (SELECT id FROM Benutzer WHERE (Benutzer.ServerID IN (SELECT id FROM Server WHERE "
              "Server.KundenID = ",
                ")))) " },
            { "OR (DruckerID IN (SELECT id FROM Drucker WHERE (Drucker.ServerID IN (SELECT id FROM Server WHERE "
              "Server.KundenID = ",
                ")))) " },
            { "OR (RouterID IN (SELECT id FROM Router WHERE (Router.KundenID = ", "))) " },
            { "OR (LaufwerksID IN (SELECT id FROM Laufwerke WHERE (Laufwerke.ArbeitstationID IN (SELECT id FROM "
              "Arbeitstation WHERE Arbeitstation.KundenID = ",
                ")))) " },
            { "OR (LaufwerksID IN (SELECT id FROM Laufwerke WHERE (Laufwerke.ServerID IN (SELECT id FROM Server WHERE "
              "Server.KundenID = ",
                ")))) " },
            { "OR (NetzlaufwerkID IN (SELECT id FROM [Netzwerk-Laufwerke] WHERE ([Netzwerk-Laufwerke].ArbeitstationID "
              "IN (SELECT id FROM Arbeitstation WHERE Arbeitstation.KundenID = ",
                ")))) " },
            { "OR (NetzlaufwerkID IN (SELECT id FROM [Netzwerk-Laufwerke] WHERE ([Netzwerk-Laufwerke].ServerID IN "
              "(SELECT id FROM Server WHERE Server.KundenID = ",
                ")))) " },
            { "OR (NICID IN (SELECT id FROM NIC WHERE (NIC.ArbeitstationID IN  (SELECT id FROM Arbeitstation WHERE "
              "Arbeitstation.KundenID = ",
                ")))) " },
            { "OR (NICID IN (SELECT id FROM NIC WHERE (NIC.ServerID IN (SELECT id FROM Server WHERE Server.KundenID = ",
                ")))) " },
            { "OR (DiensteID IN (SELECT id FROM Dienste WHERE (Dienste.ArbeitstationID IN (SELECT id FROM "
              "Arbeitstation WHERE Arbeitstation.KundenID = ",
                ")))) " },
            { "OR (DiensteID IN (SELECT id FROM Dienste WHERE (Dienste.ServerID IN (SELECT id FROM Server WHERE "
              "Server.KundenID = ",
                ")))) " },
            { "OR (DNSID IN (SELECT id FROM DNS WHERE (DNS.ArbeitstationID IN (SELECT id FROM Arbeitstation WHERE "
              "Arbeitstation.KundenID = ",
                ")))) " },
            { "OR (DNSID IN (SELECT id FROM DNS WHERE (DNS.ServerID IN (SELECT id FROM Server WHERE Server.KundenID = ",
                ")))) " },
            { "OR (ZonenID IN (SELECT id FROM DNS_Zonen WHERE (DNS_Zonen.DNSID IN (SELECT id FROM DNS WHERE "
              "(DNS.ArbeitstationID IN (SELECT id FROM Arbeitstation WHERE Arbeitstation.KundenID = ",
                ")))))) " },
            { "OR (ZonenID IN (SELECT id FROM DNS_Zonen WHERE (DNS_Zonen.DNSID IN (SELECT id FROM DNS WHERE "
              "(DNS.ServerID IN (SELECT id FROM Server WHERE Server.KundenID = ",
                ")))))) " },
            { "OR (DHCPID IN (SELECT id FROM DHCP WHERE (DHCP.ArbeitstationID IN (SELECT id FROM Arbeitstation WHERE "
              "Arbeitstation.KundenID = ",
                ")))) " },
            { "OR (DHCPID IN (SELECT id FROM DHCP WHERE (DHCP.ServerID IN (SELECT id FROM Server WHERE "
              "Server.KundenID = ",
                ")))) " },
        };
        // The test on the customer's own key has to come first, because each piece starts with OR
        // and needs a condition in front of it.
        QString text
            = QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE (KundenID = ") + id + QStringLiteral(") ");
        for (const Piece &piece : pieces)
            text += QString::fromUtf8(piece.open) + id + QString::fromUtf8(piece.close);
        return text + QStringLiteral("GROUP BY ");
    }
    // Any other table is expected to point to its machine directly, through ArbeitstationID or
    // ServerID.
    return from + QStringLiteral("WHERE (ArbeitstationID IN ") + ws + QStringLiteral(")) ")
        + QStringLiteral("OR (ServerID IN ") + sv + QStringLiteral(")) GROUP BY ");
}

/** The columns through which the statement of a table's branch finds the customer's rows. */
QStringList keyColumns(const QString &table)
{
    // The brackets are added so that the comparisons read like those in middlePart, which receives
    // the name in brackets. Both compare letter by letter, so a name in another spelling falls
    // through to the last line in both functions and the check tests the columns the statement
    // would really use.
    const QString t = QStringLiteral("[") + table + QStringLiteral("]");
    if (t == QLatin1String("[Arbeitstation]") || t == QLatin1String("[Server]") || t == QLatin1String("[Router]"))
        return { QStringLiteral("KundenID") };
    if (t == QLatin1String("[NIC]"))
        return { QStringLiteral("ArbeitstationID"), QStringLiteral("ServerID"), QStringLiteral("DruckerID"),
            QStringLiteral("RouterID") };
    if (t == QLatin1String("[Netzwerk]"))
        return { QStringLiteral("NICID") };
    if (t == QLatin1String("[DHCP_Bereiche]"))
        return { QStringLiteral("DHCPID") };
    if (t == QLatin1String("[DHCP_Bereichsoptionen]"))
        return { QStringLiteral("BereichID") };
    if (t == QLatin1String("[DNS_Zonen]"))
        return { QStringLiteral("DNSID") };
    if (t == QLatin1String("[DNS_ZonenInfo]"))
        return { QStringLiteral("ZonenID") };
    if (t == QStringLiteral("[DFÜ]"))
        return { QStringLiteral("ArbeitstationID"), QStringLiteral("ServerID"), QStringLiteral("RouterID") };
    // The customer's own key and the twelve columns that the pieces of middlePart test. Several of
    // those occur in two pieces, once for each kind of machine, but are listed once.
    if (t == QLatin1String("[Eigenschaften]"))
        return { QStringLiteral("KundenID"), QStringLiteral("ArbeitstationID"), QStringLiteral("ServerID"),
            QStringLiteral("BenutzerID"), QStringLiteral("DruckerID"), QStringLiteral("RouterID"),
            QStringLiteral("LaufwerksID"), QStringLiteral("NetzlaufwerkID"), QStringLiteral("NICID"),
            QStringLiteral("DiensteID"), QStringLiteral("DNSID"), QStringLiteral("ZonenID"), QStringLiteral("DHCPID") };
    // Matches the last branch of middlePart; a table without a branch of its own needs both
    // columns.
    return { QStringLiteral("ArbeitstationID"), QStringLiteral("ServerID") };
}

} // namespace

QString ListStatement::bracketed(const QString &names)
{
    // Only the separators and the two ends are touched, so "Name, Typ" becomes "[Name], [Typ]". An
    // empty text would give "[]".
    return QStringLiteral("[") + QString(names).replace(separator, QStringLiteral("], [")) + QStringLiteral("]");
}

QStringList ListStatement::names(const QString &text)
{
    // Names are not trimmed, and an empty text gives a list with one empty name, not an empty
    // list. Callers therefore get at least one name.
    return text.split(separator);
}

QString ListStatement::build(const QString &fields, const QString &table, const QString &sort, qint32 customerId)
{
    // Used for both the selection and the grouping: every selected column outside COUNT has to be
    // grouped by, so the two lists must not differ.
    const QString fieldList = bracketed(fields);
    // With the fields "Name, Typ", the table "Server", the sort "Name" and customer 7 this gives
    // "SELECT DISTINCT COUNT(id) AS Total, [Name], [Typ] FROM [Server] WHERE KundenID = 7 GROUP BY
    // [Name], [Typ] ORDER BY [Name]".
    return QStringLiteral("SELECT DISTINCT COUNT(id) AS Total, ") + fieldList
        + middlePart(QStringLiteral("[") + table + QStringLiteral("]"), QString::number(customerId)) + fieldList
        + QStringLiteral(" ORDER BY ") + bracketed(sort);
}

QString ListStatement::check(
    const Db::Connection &connection, const QString &fields, const QString &table, const QString &sort)
{
    const QString ending = QStringLiteral(" Die Liste wird nicht gedruckt.");
    bool listTable = false;
    for (const QString &name : ListDefinition::tableNames())
        listTable = listTable || Db::Catalog::fold(name) == Db::Catalog::fold(table);
    // Both conditions are needed: the program must offer the table for lists and the connected
    // database must have it. The column lookups below rely on that table.
    if (!listTable || connection.tableSpelling(table).isEmpty())
        return QStringLiteral("Die Tabelle '") + table + QStringLiteral("' gibt es in der Datenbank nicht.") + ending;
    // A table whose rows cannot be traced to a customer (the customers themselves, a table name spelt
    // so that it takes another table's way) would be refused by one engine and come back empty from
    // the other; both say so instead.
    for (const QString &key : keyColumns(table)) {
        if (connection.columnSpelling(table, key).isEmpty())
            return QStringLiteral("Die Tabelle '") + table + QStringLiteral("' hat keine Spalte '") + key
                + QStringLiteral("', über die ihre Zeilen einem Kunden zugeordnet werden.") + ending;
    }

    // Collects the folded field names, so the sort fields can be compared with them in whatever
    // spelling the list uses. The field loop has to finish before the sort loop starts.
    QStringList printed;
    for (const QString &field : names(fields)) {
        if (connection.columnSpelling(table, field).isEmpty())
            return QStringLiteral("Das Feld '") + field + QStringLiteral("' gibt es in der Tabelle '") + table
                + QStringLiteral("' nicht.") + ending;
        printed << Db::Catalog::fold(field);
    }
    for (const QString &field : names(sort)) {
        if (connection.columnSpelling(table, field).isEmpty())
            return QStringLiteral("Das Sortierfeld '") + field + QStringLiteral("' gibt es in der Tabelle '") + table
                + QStringLiteral("' nicht.") + ending;
        // A column that is neither grouped nor selected has no single value per result row to
        // order by. With the fields "Name, Typ" a sort by "Typ" passes, while a sort by another
        // existing column is refused.
        if (!printed.contains(Db::Catalog::fold(field)))
            return QStringLiteral("Nach dem Feld '") + field
                + QStringLiteral("' kann nur sortiert werden, wenn es in der Liste gedruckt wird.") + ending;
    }
    return QString();
}
