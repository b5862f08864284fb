/*
 * Turns a fixed table of parents, key columns and child tables into a flat list of relations and
 * answers lookups on it in both directions. The first lookup builds the list and two hashes over
 * it, one by parent and one by child; later calls read the same constant data. Both hashes are
 * keyed by case-folded names, so a lookup has to fold its argument too, while the relations
 * returned keep the spelling of the table.
 */
#include "SchemaRelations.h"

#include <QHash>

namespace Db {

namespace {

struct Owner
{
    const char *parent;
    const char *key;
    // Refers to an array that lives no longer than the Owner it was written for, so
    // buildRelations() copies the names into QStrings.
    std::initializer_list<const char *> children;
};

// What a server or a workstation owns, under its own key column.
#define TABULO_MACHINE_CHILDREN                                                                                        \
    {                                                                                                                  \
        "Laufwerke", "Drucker", "NIC", "DNS", "DHCP", "Dienste", "Benutzer", "Globale_Gruppen", "Lokale_Gruppen",      \
            "Software", "Eigenschaften", "Bios", "DFÜ", "Grafikkarten", "Netzwerk-Laufwerke", "Freigaben", "Routing",  \
            "Systemkomponente", "Umgebungsvariablen"                                                                   \
    }

QList<SchemaRelations::Relation> buildRelations()
{
    // Each parent with its key column and its child tables, in the order a deletion takes them.
    const Owner owners[] = {
        { "Kunden", "KundenID", { "Server", "Arbeitstation", "Router", "Eigenschaften" } },
        { "Server", "ServerID", TABULO_MACHINE_CHILDREN },
        { "Arbeitstation", "ArbeitstationID", TABULO_MACHINE_CHILDREN },
        { "Router", "RouterID", { "NIC", "DHCP", "Eigenschaften", "Bios", "DFÜ", "Routing" } },
        { "Drucker", "DruckerID", { "Eigenschaften", "NIC" } },
        { "NIC", "NICID", { "Eigenschaften", "Netzwerk" } },
        { "Laufwerke", "LaufwerksID", { "Eigenschaften" } },
        { "Netzwerk-Laufwerke", "NetzlaufwerkID", { "Eigenschaften" } },
        { "Dienste", "DiensteID", { "Eigenschaften" } },
        { "Benutzer", "BenutzerID", { "Eigenschaften" } },
        { "DHCP", "DHCPID", { "DHCP_Bereiche", "Eigenschaften" } },
        { "DHCP_Bereiche", "BereichID", { "DHCP_Bereichsoptionen" } },
        { "DNS", "DNSID", { "DNS_Zonen", "Eigenschaften" } },
        { "DNS_Zonen", "ZonenID", { "DNS_Zoneninfo", "Eigenschaften" } },
    };
    QList<SchemaRelations::Relation> relations;
    for (const Owner &owner : owners) {
        // fromUtf8 matters for names such as "DFÜ"; read as Latin-1 they would match no table.
        for (const char *child : owner.children)
            relations.append(
                { QString::fromUtf8(owner.parent), QString::fromUtf8(child), QString::fromUtf8(owner.key) });
    }
    return relations;
}

#undef TABULO_MACHINE_CHILDREN

QString fold(const QString &name)
{
    return name.toCaseFolded();
}

struct Index
{
    // Must stay initialized before the constructor body runs, which fills both hashes from it.
    QList<SchemaRelations::Relation> all = buildRelations();
    QHash<QString, QList<SchemaRelations::Relation>> byParent;
    QHash<QString, QList<SchemaRelations::Relation>> byChild;

    Index()
    {
        for (const SchemaRelations::Relation &r : std::as_const(all)) {
            // Appending keeps the listed order: "dns" gives DNS_Zonen, then Eigenschaften.
            byParent[fold(r.parent)].append(r);
            byChild[fold(r.child)].append(r);
        }
    }
};

const Index &index()
{
    static const Index i;
    return i;
}

} // namespace

const QList<SchemaRelations::Relation> &SchemaRelations::all()
{
    return index().all;
}

QList<SchemaRelations::Relation> SchemaRelations::childrenOf(const QString &parent)
{
    // value() gives an empty list for an unknown table and adds no entry.
    return index().byParent.value(fold(parent));
}

QList<SchemaRelations::Relation> SchemaRelations::parentsOf(const QString &child)
{
    return index().byChild.value(fold(child));
}

QString SchemaRelations::parentOf(const QString &child, const QString &key)
{
    const QString k = fold(key);
    // The key decides among several parents: for "nic" and "routerid" the Server and Arbeitstation
    // relations are passed over and "Router" is returned.
    for (const Relation &r : index().byChild.value(fold(child))) {
        if (fold(r.key) == k)
            return r.parent;
    }
    return QString();
}

bool SchemaRelations::ownsRows(const QString &table)
{
    // A table listed just as a child, such as Software, has no entry here and gives false.
    return index().byParent.contains(fold(table));
}

} // namespace Db
