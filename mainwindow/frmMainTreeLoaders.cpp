#include "frmMain.h"

#include "NodeKey.h"
#include "TreeLoadAbandoned.h"

#include <ActiveTimer.h>
#include <Globals.h>
#include <LegacyRuntime.h>
#include <SettingsAccess.h>
#include <StatusText.h>
#include <TreeView.h>
#include <UiPrompts.h>
#include <WindowHandles.h>

#include <QCoreApplication>
#include <QDateTime>

#include <optional>

using namespace modGeneral;

// The tree: rebuild, the customer queue, adding nodes and the loaders below a customer.

namespace {

QString text(const Db::Recordset &rs, const char *field)
{
    const QVariant value = rs.value(QString::fromLatin1(field));
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

QString fieldText(const Db::Recordset &rs, const QString &field)
{
    const QVariant value = rs.value(field);
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

/** A machine's caption: its name, and ".domain" when a domain is set. */
QString machineText(const Db::Recordset &rs)
{
    const QString name = text(rs, "Name");
    const QString domain = fieldText(rs, QStringLiteral("Domäne"));
    return domain.isEmpty() ? name : name + QLatin1Char('.') + domain;
}

/** Marks a machine as loading for the lifetime of the guard. */
class LoadingMark
{
public:
    LoadingMark(QSet<QString> &set, const QString &key)
        : m_set(set)
        , m_key(key)
    {
        m_set.insert(m_key);
    }
    ~LoadingMark() { m_set.remove(m_key); }

private:
    QSet<QString> &m_set;
    QString m_key;
};

} // namespace

bool frmMain::ProcessEvents(const QString &nodeKey)
{
    const quint64 generation = m_treeGeneration;
    QCoreApplication::processEvents();
    return generation == m_treeGeneration && (nodeKey.isEmpty() || tvMain->findNode(nodeKey));
}

void frmMain::AddNodeOrEnd(const QString &Relative, const QString &Key, const QString &Text, const QString &Image,
                           const QString &SelectedImage)
{
    try {
        tvMain->addNode(Relative, Relative.isEmpty() ? TreeRelation::First : TreeRelation::Child, Key, Text, Image,
                        SelectedImage);
    } catch (const TreeError &error) {
        EndAfterTreeError(error.description());
    }
}

void frmMain::TreeViewAddItem(const QString &Relative, const QString &Key, const QString &Text, const QString &Image,
                              const QString &PropertyKeyField)
{
    const auto selectedFor = [](const QString &image) {
        return image == QLatin1String("folder") ? QStringLiteral("openfolder") : image;
    };
    try {
        tvMain->addNode(Relative, TreeRelation::Child, Key, Text, Image, selectedFor(Image));
    } catch (const TreeError &error) {
        if (error.number() != TreeError::ElementNotFound)
            EndAfterTreeError(error.description());
        // A picture the image list lacks: once more with the picture for unknown things.
        AddNodeOrEnd(Relative, Key, Text, QStringLiteral("unknown"), QStringLiteral("unknown"));
    }
    if (!PropertyKeyField.isEmpty()) {
        const QString id = NodeKey::idAfterFirstEquals(Key);
        AddNodeOrEnd(Key, QStringLiteral("Eigenschaften:") + PropertyKeyField + QLatin1Char('=') + id,
                     QStringLiteral("Eigenschaften"), QStringLiteral("property"), QString());
    }
}

bool frmMain::FindNode(const QString &Key)
{
    return tvMain->findNode(Key) != nullptr;
}

void frmMain::LoadTreeView()
{
    ++m_treeGeneration;
    m_loadingComponents.clear();
    tvMain->clearNodes();
    PendingCustomerKeys.clear();
    if (!m_queueHead.isEmpty()) {
        tmrLayout->DeleteEventByName(WindowHandles::handleOf(this), m_queueHead);
        m_queueHead.clear();
    }
    AddNodeOrEnd(QString(), QStringLiteral("root"), QStringLiteral("Netzwerke"), QStringLiteral("router"), QString());
    TreeNode *root = tvMain->node(QStringLiteral("root"));
    root->setExpanded(true);

    if (GridRecordset.isOpen())
        GridRecordset.close();
    GridRecordset.open(DbCommand);
    if (GridRecordset.bof() && GridRecordset.eof())
        return;

    SetStatus(QStringLiteral("Datenbank einlesen"));
    // The customers are taken from the snapshot first: a click handled between two rows reopens
    // the shared record set with other rows.
    QList<QPair<QString, QString>> customers;
    customers.reserve(GridRecordset.recordCount());
    for (GridRecordset.moveFirst(); !GridRecordset.eof(); GridRecordset.moveNext())
        customers.append({text(GridRecordset, "id"), text(GridRecordset, "Kunde")});
    GridRecordset.moveFirst();

    try {
        for (const auto &[id, name] : std::as_const(customers)) {
            if (!ProcessEvents(QStringLiteral("root")))
                throw TreeLoadAbandoned();
            const QString key = QStringLiteral("Kunden:ID=") + id;
            TreeViewAddItem(QStringLiteral("root"), key, name, QStringLiteral("user"), QString());
            PendingCustomerKeys.append(key);
        }
    } catch (...) {
        SetStatus(QString());
        throw;
    }
    if (!PendingCustomerKeys.isEmpty())
        ScheduleNextCustomer();
    BindGridToRecordset(0);
    tvMain_NodeClick(tvMain->node(QStringLiteral("root")));
    SetStatus(QString());
}

bool frmMain::ScheduleNextCustomer()
{
    m_queueHead = PendingCustomerKeys.first();
    QDateTime start = QDateTime::currentDateTime();
    return tmrLayout->AddEvent(WindowHandles::handleOf(this), m_queueHead, start) >= 0;
}

void frmMain::tmrLayout_OnEvent(const QString &EventName, qint32 EventID)
{
    Q_UNUSED(EventID);
    // An event of an earlier rebuild, or one whose customer is no longer first, fills nothing.
    if (EventName.isEmpty() || EventName != m_queueHead || PendingCustomerKeys.isEmpty()
        || PendingCustomerKeys.first() != EventName)
        return;
    PendingCustomerKeys.removeFirst();
    m_queueHead.clear();
    // The next customer is scheduled once this one is filled: scheduled before, its event would fire inside
    // this fill's event processing, and every customer would nest one level deeper than the one before.
    const quint64 generation = m_treeGeneration;
    try {
        LoadCustomerItems(EventName);
    } catch (const TreeLoadAbandoned &) {
    } catch (const std::exception &error) {
        UiPrompts::message(QString::fromUtf8(error.what()), UiPrompts::Buttons::Ok, UiPrompts::Icon::Critical);
    }
    if (generation == m_treeGeneration && m_queueHead.isEmpty() && !PendingCustomerKeys.isEmpty())
        ScheduleNextCustomer();
}

void frmMain::LoadCustomerItems(const QString &Key)
{
    if (!FindNode(Key))
        return;
    const QString id = NodeKey::idAfterFirstEquals(Key);
    LoadServers(Key);
    LoadWorkstations(Key);
    LoadRouterNodes(Key);
    TreeViewAddItem(Key, QStringLiteral("Eigenschaften:KundenID=") + id, QStringLiteral("Eigenschaften"),
                    QStringLiteral("property"), QString());
}

void frmMain::LoadServers(const QString &CustomerKey)
{
    const bool quick = Legacy::val(GetSettingValue(QStringLiteral("QuickLoad"), QStringLiteral("1"))) != 0;
    if (!quick) {
        LoadServerNodes(CustomerKey);
        return;
    }
    LoadMachineList(CustomerKey, QStringLiteral("Server"), false);
}

void frmMain::LoadWorkstations(const QString &CustomerKey)
{
    const bool quick = Legacy::val(GetSettingValue(QStringLiteral("QuickLoad"), QStringLiteral("1"))) != 0;
    if (!quick) {
        LoadWorkstationNodes(CustomerKey);
        return;
    }
    LoadMachineList(CustomerKey, QStringLiteral("Arbeitstation"), false);
}

void frmMain::LoadServerNodes(const QString &CustomerKey)
{
    LoadMachineList(CustomerKey, QStringLiteral("Server"), true);
}

void frmMain::LoadWorkstationNodes(const QString &CustomerKey)
{
    LoadMachineList(CustomerKey, QStringLiteral("Arbeitstation"), true);
}

void frmMain::LoadMachineList(const QString &CustomerKey, const QString &Table, bool full)
{
    const QString customerId = NodeKey::idAfterFirstEquals(CustomerKey);
    Db::Recordset machines;
    machines.open(QStringLiteral("Select id, Name, Domäne from ") + Table + QStringLiteral(" where KundenID = ")
                      + customerId + QStringLiteral(" ORDER BY Name"),
                  DbConnection);
    if (machines.bof() && machines.eof())
        return;
    const QString image = Table == QLatin1String("Server") ? QStringLiteral("server") : QStringLiteral("computer");
    for (machines.moveFirst(); !machines.eof(); machines.moveNext()) {
        if (!ProcessEvents(CustomerKey))
            throw TreeLoadAbandoned();
        const QString id = text(machines, "id");
        const QString key = Table + QStringLiteral(":ID=") + id;
        // Marked before its node appears: a click on the machine while its parts are still coming
        // must not build them a second time.
        std::optional<LoadingMark> mark;
        if (full)
            mark.emplace(m_loadingComponents, key);
        TreeViewAddItem(CustomerKey, key, machineText(machines), image, QString());
        if (full)
            AddComponentRows(Table, id, true);
        else if (TreeNode *node = tvMain->findNode(key))
            node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator); // parts come on first opening
    }
}

void frmMain::LoadRouterNodes(const QString &CustomerKey)
{
    const QString customerId = NodeKey::idAfterFirstEquals(CustomerKey);
    Db::Recordset routers;
    routers.open(QStringLiteral("Select id, Name from Router where KundenID = ") + customerId
                     + QStringLiteral(" ORDER BY Name"),
                 DbConnection);
    if (routers.bof() && routers.eof())
        return;
    for (routers.moveFirst(); !routers.eof(); routers.moveNext()) {
        if (!ProcessEvents(CustomerKey))
            throw TreeLoadAbandoned();
        const QString r = text(routers, "id");
        const QString key = QStringLiteral("Router:ID=") + r;
        TreeViewAddItem(CustomerKey, key, text(routers, "Name"), QStringLiteral("router"), QString());
        TreeViewAddItem(key, QStringLiteral("Bios:RouterID=") + r, QStringLiteral("BIOS"), QStringLiteral("bios"),
                        QString());
        TreeViewAddItem(key, QStringLiteral("Routing:RouterID=") + r, QStringLiteral("Routing"),
                        QStringLiteral("routing"), QString());
        Db::Recordset cards;
        cards.open(QStringLiteral("Select id, Name from NIC where RouterID = ") + r + QStringLiteral(" ORDER BY Name"),
                   DbConnection);
        if (!(cards.bof() && cards.eof())) {
            for (cards.moveFirst(); !cards.eof(); cards.moveNext()) {
                if (!ProcessEvents(key))
                    throw TreeLoadAbandoned();
                TreeViewAddItem(key, QStringLiteral("Netzwerk:NICID=") + text(cards, "id"), text(cards, "Name"),
                                QStringLiteral("nic"), QStringLiteral("NICID"));
            }
        }
        TreeViewAddItem(key, QStringLiteral("DFÜ:RouterID=") + r, QStringLiteral("DFÜ"), QStringLiteral("dfü"),
                        QString());
        TreeViewAddItem(key, QStringLiteral("Eigenschaften:RouterID=") + r, QStringLiteral("Eigenschaften"),
                        QStringLiteral("property"), QString());
    }
}

bool frmMain::LoadComponentNodes(const QString &Table, const QString &Id)
{
    const QString table = Table.left(1).toUpper() + Table.mid(1).toLower();
    const QString machineKey = table + QStringLiteral(":ID=") + Id;
    if (m_loadingComponents.contains(machineKey))
        return false;
    // A machine whose parts are in the tree already keeps them.
    if (const TreeNode *node = tvMain->findNode(machineKey); node && node->children() > 0)
        return false;
    // Marked before any event can run, so a second click meanwhile loads nothing.
    LoadingMark mark(m_loadingComponents, machineKey);
    Db::Recordset machine;
    machine.open(QStringLiteral("Select id, Name, Domäne from ") + table + QStringLiteral(" where ID = ") + Id,
                 DbConnection);
    if (machine.bof() && machine.eof())
        return false;
    machine.moveFirst();
    const QString m = text(machine, "id");
    if (!ProcessEvents(table + QStringLiteral(":ID=") + m))
        throw TreeLoadAbandoned();
    AddComponentRows(table, m, false);
    return true;
}

void frmMain::AddComponentRows(const QString &Table, const QString &M, bool fullMode)
{
    const QString parent = Table + QStringLiteral(":ID=") + M;
    const QString mk = Table + QStringLiteral("ID");
    const QString where = QStringLiteral(" where ") + mk + QStringLiteral(" = ") + M;
    const bool server = Table == QLatin1String("Server");

    const auto folder = [&](const QString &table, const QString &caption, const QString &image) {
        TreeViewAddItem(parent, table + QLatin1Char(':') + mk + QLatin1Char('=') + M, caption, image, QString());
    };
    // One node per row of a listing, each after letting events run.
    const auto listing = [&](const QString &sql, const QString &under, const auto &addRow) {
        Db::Recordset rs;
        rs.open(sql, DbConnection);
        if (rs.bof() && rs.eof())
            return;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            if (!ProcessEvents(under))
                throw TreeLoadAbandoned();
            addRow(rs);
        }
    };

    listing(QStringLiteral("Select id, Bezeichnung, Typ from Laufwerke") + where + QStringLiteral(" ORDER BY Zuordnung"),
            parent, [&](const Db::Recordset &rs) {
                TreeViewAddItem(parent, QStringLiteral("Laufwerke:ID=") + text(rs, "id"), text(rs, "Bezeichnung"),
                                text(rs, "Typ"), QStringLiteral("LaufwerksID"));
            });
    if (!fullMode)
        folder(QStringLiteral("Freigaben"), QStringLiteral("Freigaben"), QStringLiteral("freigabe"));
    listing(QStringLiteral("Select id, Zuordnung from [Netzwerk-Laufwerke]") + where
                + QStringLiteral(" ORDER BY Zuordnung"),
            parent, [&](const Db::Recordset &rs) {
                TreeViewAddItem(parent, QStringLiteral("Netzwerk-Laufwerke:ID=") + text(rs, "id"),
                                text(rs, "Zuordnung"), QStringLiteral("Netzlaufwerk"), QStringLiteral("NetzlaufwerkID"));
            });
    listing(QStringLiteral("Select id, Name from Drucker") + where + QStringLiteral(" ORDER BY Name"), parent,
            [&](const Db::Recordset &rs) {
                const QString p = text(rs, "id");
                const QString printer = QStringLiteral("Drucker:ID=") + p;
                TreeViewAddItem(parent, printer, text(rs, "Name"), QStringLiteral("printer"), QString());
                listing(QStringLiteral("Select id, Name from NIC where DruckerID = ") + p
                            + QStringLiteral(" ORDER BY Name"),
                        printer, [&](const Db::Recordset &card) {
                            TreeViewAddItem(printer, QStringLiteral("Netzwerk:NICID=") + text(card, "id"),
                                            text(card, "Name"), QStringLiteral("nic"), QStringLiteral("NICID"));
                        });
                TreeViewAddItem(printer, QStringLiteral("Eigenschaften:DruckerID=") + p,
                                QStringLiteral("Eigenschaften"), QStringLiteral("property"), QString());
            });
    folder(QStringLiteral("Grafikkarten"), QStringLiteral("Grafikkarten"), QStringLiteral("monitor"));
    listing(QStringLiteral("Select id, Name from NIC") + where + QStringLiteral(" ORDER BY Name"), parent,
            [&](const Db::Recordset &rs) {
                TreeViewAddItem(parent, QStringLiteral("Netzwerk:NICID=") + text(rs, "id"), text(rs, "Name"),
                                QStringLiteral("nic"), QStringLiteral("NICID"));
            });

    // DNS and DHCP: only the first service row counts; its node is added without letting events run.
    {
        Db::Recordset dns;
        dns.open(QStringLiteral("Select id from DNS") + where, DbConnection);
        if (!(dns.bof() && dns.eof())) {
            dns.moveFirst();
            const QString d = text(dns, "id");
            const QString node = QStringLiteral("DNS_Zonen:DNSID=") + d;
            TreeViewAddItem(parent, node, QStringLiteral("DNS"), QStringLiteral("dns"), QString());
            listing(QStringLiteral("Select id, Name from DNS_Zonen where DNSID=") + d, node,
                    [&](const Db::Recordset &rs) {
                        TreeViewAddItem(node, QStringLiteral("DNS_Zoneninfo:ZonenID=") + text(rs, "id"),
                                        text(rs, "Name"), QStringLiteral("folder"), QStringLiteral("ZonenID"));
                    });
            TreeViewAddItem(node, QStringLiteral("Eigenschaften:DNSID=") + d, QStringLiteral("Eigenschaften"),
                            QStringLiteral("property"), QString());
        }
    }
    {
        Db::Recordset dhcp;
        dhcp.open(QStringLiteral("Select id from DHCP") + where, DbConnection);
        if (!(dhcp.bof() && dhcp.eof())) {
            dhcp.moveFirst();
            const QString h = text(dhcp, "id");
            const QString node = QStringLiteral("DHCP_Bereiche:DHCPID=") + h;
            TreeViewAddItem(parent, node, QStringLiteral("DHCP"), QStringLiteral("dhcp"), QString());
            listing(QStringLiteral("Select id, Subnet from DHCP_Bereiche where DHCPID=") + h, node,
                    [&](const Db::Recordset &rs) {
                        TreeViewAddItem(node, QStringLiteral("DHCP_Bereichsoptionen:BereichID=") + text(rs, "id"),
                                        text(rs, "Subnet"), QStringLiteral("iprange"), QString());
                    });
            TreeViewAddItem(node, QStringLiteral("Eigenschaften:DHCPID=") + h, QStringLiteral("Eigenschaften"),
                            QStringLiteral("property"), QString());
        }
    }

    folder(QStringLiteral("Dienste"), QStringLiteral("Dienste"), QStringLiteral("services"));
    if (!fullMode) {
        if (server)
            folder(QStringLiteral("Globale_Gruppen"), QStringLiteral("Globale Gruppen"), QStringLiteral("usergroup"));
        folder(QStringLiteral("Lokale_Gruppen"), QStringLiteral("Lokale Gruppen"), QStringLiteral("pcuser"));
    }
    folder(QStringLiteral("Benutzer"), QStringLiteral("Benutzer"),
           fullMode ? QStringLiteral("pcuser") : QStringLiteral("user"));
    if (fullMode && server) {
        folder(QStringLiteral("Software"), QStringLiteral("Software"), QStringLiteral("software"));
        folder(QStringLiteral("DFÜ"), QStringLiteral("DFÜ"), QStringLiteral("dfü"));
    } else {
        folder(QStringLiteral("DFÜ"), QStringLiteral("DFÜ"), QStringLiteral("dfü"));
        folder(QStringLiteral("Software"), QStringLiteral("Software"), QStringLiteral("software"));
    }
    folder(QStringLiteral("Systemkomponente"), QStringLiteral("Systemkomponente"), QStringLiteral("system"));
    folder(QStringLiteral("Bios"), QStringLiteral("BIOS"), QStringLiteral("bios"));
    folder(QStringLiteral("Routing"), QStringLiteral("Routing"), QStringLiteral("routing"));
    folder(QStringLiteral("Umgebungsvariablen"), QStringLiteral("Umgebungsvariablen"), QStringLiteral("environ"));
    folder(QStringLiteral("Eigenschaften"), QStringLiteral("Eigenschaften"), QStringLiteral("property"));
}
