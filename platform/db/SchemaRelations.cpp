#include "SchemaRelations.h"

#include "ConnectionPrivate.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

namespace Db {

namespace {

struct Owner
{
    const char *parent;
    const char *key;
    std::initializer_list<const char *> children;
};

// What a server or a workstation owns, under its own key column.
#define TABULO_MACHINE_CHILDREN                                                                                     \
    {                                                                                                                \
        "Laufwerke", "Drucker", "NIC", "DNS", "DHCP", "Dienste", "Benutzer", "Globale_Gruppen", "Lokale_Gruppen",    \
            "Software", "Eigenschaften", "Bios", "DFÜ", "Grafikkarten", "Netzwerk-Laufwerke", "Freigaben", "Routing", \
            "Systemkomponente", "Umgebungsvariablen"                                                                 \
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
        for (const char *child : owner.children)
            relations.append({ QString::fromUtf8(owner.parent), QString::fromUtf8(child), QString::fromUtf8(owner.key) });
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
    QList<SchemaRelations::Relation> all = buildRelations();
    QHash<QString, QList<SchemaRelations::Relation>> byParent;
    QHash<QString, QList<SchemaRelations::Relation>> byChild;

    Index()
    {
        for (const SchemaRelations::Relation &r : std::as_const(all)) {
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

bool isEmptyValue(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.toString().trimmed().isEmpty();
}

} // namespace

const QList<SchemaRelations::Relation> &SchemaRelations::all()
{
    return index().all;
}

QList<SchemaRelations::Relation> SchemaRelations::childrenOf(const QString &parent)
{
    return index().byParent.value(fold(parent));
}

QList<SchemaRelations::Relation> SchemaRelations::parentsOf(const QString &child)
{
    return index().byChild.value(fold(child));
}

QString SchemaRelations::parentOf(const QString &child, const QString &key)
{
    const QString k = fold(key);
    for (const Relation &r : index().byChild.value(fold(child))) {
        if (fold(r.key) == k)
            return r.parent;
    }
    return QString();
}

bool SchemaRelations::ownsRows(const QString &table)
{
    return index().byParent.contains(fold(table));
}

namespace ParentRows {

QString refusal(const QString &table, const QString &parentTable, const QVariant &id)
{
    return QStringLiteral("Der Datensatz (Tabelle \"%1\") kann nicht gespeichert werden: Der übergeordnete "
                          "Datensatz (Tabelle \"%2\", ID %3) ist nicht mehr vorhanden. Er wurde vermutlich von einem "
                          "anderen Benutzer gelöscht.")
        .arg(table, parentTable, id.toString());
}

void hold(ConnectionPrivate &d, const QString &table, const QList<QPair<QString, QVariant>> &keys,
          const QString &callerSql)
{
    for (const auto &[key, value] : keys) {
        if (isEmptyValue(value))
            continue;
        const QString parent = SchemaRelations::parentOf(table, key);
        if (parent.isEmpty())
            continue;
        const QString parentSpelling = d.catalog().table(parent);
        const QString idColumn = parentSpelling.isEmpty() ? QString() : d.catalog().column(parentSpelling, QStringLiteral("id"));
        bool found = false;
        if (!idColumn.isEmpty()) {
            // PostgreSQL: a deletion that locked the parent first is waited for, and the row is then gone.
            const QString sql = QStringLiteral("SELECT 1 FROM ") + SqlDialect::quote(parentSpelling)
                + QStringLiteral(" WHERE ") + SqlDialect::quote(idColumn) + QStringLiteral(" = ?")
                + (d.engine == Engine::Postgres ? QStringLiteral(" FOR KEY SHARE") : QString());
            QSqlQuery query(d.db);
            query.setForwardOnly(true);
            d.run(query, sql, { value }, callerSql);
            found = query.next();
        }
        if (!found)
            throw DbError(DbError::RowChanged,
                          refusal(d.catalog().table(table).isEmpty() ? table : d.catalog().table(table),
                                  parentSpelling.isEmpty() ? parent : parentSpelling, value),
                          callerSql);
    }
}

QString childTableWritten(ConnectionPrivate &d, const QString &engineText)
{
    static const QRegularExpression write(QStringLiteral(R"(^\s*(?:insert\s+into|update)\s+("(?:[^"]|"")+"|[^\s("]+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = write.match(engineText);
    if (!m.hasMatch())
        return QString();
    QString name = m.captured(1);
    if (name.startsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    if (SchemaRelations::parentsOf(name).isEmpty())
        return QString();
    return d.catalog().table(name);
}

int executeChecked(Connection &c, ConnectionPrivate &d, const QString &table, const QString &engineText,
                   const QVariantList &params, const QString &callerSql)
{
    // The written rows come back with their parent keys, so only they are checked.
    QStringList keys;
    for (const SchemaRelations::Relation &r : SchemaRelations::parentsOf(table)) {
        const QString column = d.catalog().column(table, r.key);
        if (!column.isEmpty())
            keys.append(column);
    }
    QString text = engineText.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    if (keys.isEmpty()) {
        QSqlQuery query(d.db);
        d.run(query, text, params, callerSql);
        return query.numRowsAffected();
    }
    QStringList quoted;
    for (const QString &k : std::as_const(keys))
        quoted.append(SqlDialect::quote(k));
    text += QStringLiteral(" RETURNING ") + quoted.join(QLatin1Char(','));

    c.beginTransaction();
    try {
        QSqlQuery query(d.db);
        query.setForwardOnly(true);
        d.run(query, text, params, callerSql);
        int rows = 0;
        QList<QPair<QString, QVariant>> parents;
        QSet<QString> seen;
        while (query.next()) {
            ++rows;
            for (int i = 0; i < keys.size(); ++i) {
                const QVariant v = query.value(i);
                if (isEmptyValue(v))
                    continue;
                const QString mark = keys.at(i) + QLatin1Char('=') + v.toString();
                if (!seen.contains(mark)) {
                    seen.insert(mark);
                    parents.append({ keys.at(i), v });
                }
            }
        }
        query.finish();
        hold(d, table, parents, callerSql);
        c.commitTransaction();
        return rows;
    } catch (...) {
        c.rollbackTransaction();
        throw;
    }
}

} // namespace ParentRows

} // namespace Db
