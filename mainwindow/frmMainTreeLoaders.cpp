#include "frmMain.h"

#include "MachineFolders.h"
#include "NodeKey.h"
#include "TreeLoadAbandoned.h"

#include <db/DbError.h>
#include <ActiveTimer.h>
#include <Globals.h>
#include <LegacyRuntime.h>
#include <SettingsAccess.h>
#include <SettingsStore.h>
#include <StatusText.h>
#include <TreeView.h>
#include <UiPrompts.h>
#include <WindowHandles.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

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

/**
 * While the tree fills, pending events run once per this much work rather than after every row: each
 * round of event processing repaints the tree, and the window still answers within a blink.
 */
constexpr qint64 eventSliceMs = 25;

/** Holds the nodes added meanwhile back and puts them into the tree together when it ends. */
class NodeBatch
{
public:
    explicit NodeBatch(TreeView *tree)
        : m_tree(tree)
    {
        m_tree->beginBatch();
    }
    ~NodeBatch() { m_tree->endBatch(); }
    NodeBatch(const NodeBatch &) = delete;
    NodeBatch &operator=(const NodeBatch &) = delete;

private:
    TreeView *m_tree;
};

/**
 * Holds the window's paint back for the lifetime of the guard: events that run meanwhile are handled,
 * and the window is painted once afterwards, with whatever they and the holder changed. A holder that
 * takes longer than a user waits without seeing anything (a slow server) has the window painted as usual.
 */
class PaintLater : public QObject
{
public:
    explicit PaintLater(QWidget *window)
        : m_window(window)
    {
        m_held.start();
        m_window->installEventFilter(this);
    }
    ~PaintLater() override
    {
        if (!m_window)
            return;
        m_window->removeEventFilter(this);
        release();
    }
    PaintLater(const PaintLater &) = delete;
    PaintLater &operator=(const PaintLater &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        // A dialog opened meanwhile (a message of an event that ran) has the window painted as usual.
        if (event->type() == QEvent::WindowBlocked) {
            release();
            return false;
        }
        if (event->type() == QEvent::UpdateRequest && !m_released) {
            if (m_held.elapsed() > s_longestHoldMs) {
                release();
                return false;
            }
            m_requestHeld = true;
            return true;
        }
        return false;
    }

private:
    static constexpr qint64 s_longestHoldMs = 1000;

    /** The request held back, asked again as the window's paint machinery asks it. */
    void release()
    {
        m_released = true;
        if (m_requestHeld && m_window) {
            m_requestHeld = false;
            QCoreApplication::postEvent(m_window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        }
    }

    QPointer<QWidget> m_window;
    QElapsedTimer m_held;
    bool m_requestHeld = false;
    bool m_released = false;
};

/**
 * The reads of one fill see one state of the database and share one read lock, between the moments
 * events run (ProcessEventsNow lets go of it while they run and takes it again afterwards).
 */
class ReadSlices
{
public:
    explicit ReadSlices(int &depth)
        : m_depth(depth)
    {
        if (m_depth++ == 0)
            DbConnection.beginReadSnapshot();
    }
    ~ReadSlices()
    {
        if (--m_depth == 0)
            DbConnection.endReadSnapshot();
    }
    ReadSlices(const ReadSlices &) = delete;
    ReadSlices &operator=(const ReadSlices &) = delete;

private:
    int &m_depth;
};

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
    if (m_eventSlice.isValid() && m_eventSlice.elapsed() < eventSliceMs)
        return true;
    return ProcessEventsNow(nodeKey);
}

bool frmMain::ProcessEventsNow(const QString &nodeKey)
{
    // What the user sees and clicks is the tree with every node added so far.
    tvMain->flushBatch();
    const quint64 generation = m_treeGeneration;
    // What the user does meanwhile reads and writes the latest rows.
    DbConnection.endReadSnapshot();
    QCoreApplication::processEvents();
    if (m_readSlices > 0)
        DbConnection.beginReadSnapshot();
    m_eventSlice.start();
    return generation == m_treeGeneration && (nodeKey.isEmpty() || tvMain->findNode(nodeKey));
}

bool frmMain::QuickLoad()
{
    // Read once per rebuild; only a setting saved meanwhile (the options dialog) makes it read again.
    if (!m_quickLoadKnown || m_settingsStamp != SettingsStore::changeCount()) {
        m_settingsStamp = SettingsStore::changeCount();
        m_quickLoad = Legacy::val(GetSettingValue(QStringLiteral("QuickLoad"), QStringLiteral("1"))) != 0;
        m_quickLoadKnown = true;
    }
    return m_quickLoad;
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
    m_quickLoadKnown = false;
    // The new tree is about as large as the one it replaces.
    const int previousNodes = tvMain->nodeCount();
    SetFilling(false);
    tvMain->clearNodes();
    tvMain->reserveNodes(previousNodes);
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
        NodeBatch batch(tvMain);
        for (const auto &[id, name] : std::as_const(customers)) {
            if (!ProcessEvents(QStringLiteral("root")))
                throw TreeLoadAbandoned();
            const QString key = QStringLiteral("Kunden:ID=") + id;
            TreeViewAddItem(QStringLiteral("root"), key, name, QStringLiteral("user"), QString());
            // Every customer gets its nodes (its properties at least): the arrow is there before they
            // come, so filling a closed customer changes nothing on the screen.
            if (TreeNode *node = tvMain->findNode(key))
                node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            PendingCustomerKeys.append(key);
        }
    } catch (...) {
        SetStatus(QString());
        throw;
    }
    // While the customers fill one by one, the tree repaints on a time slice, not once per customer.
    if (!PendingCustomerKeys.isEmpty() && ScheduleNextCustomer())
        SetFilling(true);
    BindGridToRecordset(0);
    tvMain_NodeClick(tvMain->node(QStringLiteral("root")));
    SetStatus(QString());
}

void frmMain::SetFilling(bool on)
{
    tvMain->setPaintThrottled(on);
    if (m_filling == on)
        return;
    m_filling = on;
    ShowStatusCaption(currentStatusCaption());
}

bool frmMain::ScheduleNextCustomer()
{
    m_queueHead = PendingCustomerKeys.first();
    const QString head = m_queueHead;
    const quint64 generation = m_treeGeneration;
    const qint32 window = WindowHandles::handleOf(this);
    // The timer counts in whole seconds: when the clock ticks over while an event for now is being
    // scheduled, it moves the event a second on. The queue does not stall for that second: such an event
    // is scheduled again for the new now.
    for (int attempt = 0;; ++attempt) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QDateTime start = now;
        if (tmrLayout->AddEvent(window, head, start) < 0)
            return false;
        if (start == now || attempt == 2 || generation != m_treeGeneration || m_queueHead != head)
            return true;
        tmrLayout->DeleteEventByName(window, head);
    }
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
        // A lost server ends the fill: one message, not one per customer still queued.
        if (Db::DbError::isConnectionLost(error))
            PendingCustomerKeys.clear();
        ShowError(error);
    }
    if (generation != m_treeGeneration || !m_queueHead.isEmpty())
        return;
    if (PendingCustomerKeys.isEmpty() || !ScheduleNextCustomer())
        SetFilling(false);
}

void frmMain::LoadCustomerItems(const QString &Key)
{
    if (!FindNode(Key))
        return;
    const QString id = NodeKey::idAfterFirstEquals(Key);
    ReadSlices reads(m_readSlices);
    NodeBatch batch(tvMain);
    LoadServers(Key);
    LoadWorkstations(Key);
    LoadRouterNodes(Key);
    TreeViewAddItem(Key, QStringLiteral("Eigenschaften:KundenID=") + id, QStringLiteral("Eigenschaften"),
                    QStringLiteral("property"), QString());
}

void frmMain::LoadServers(const QString &CustomerKey)
{
    if (!QuickLoad()) {
        LoadServerNodes(CustomerKey);
        return;
    }
    LoadMachineList(CustomerKey, QStringLiteral("Server"), false);
}

void frmMain::LoadWorkstations(const QString &CustomerKey)
{
    if (!QuickLoad()) {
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
        // The machine's parts hang below it before it goes into the tree with the batch.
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
        for (const MachineFolders::Folder &f : MachineFolders::folders(QStringLiteral("Router"), r, false,
                                                                       MachineFolders::Place::First))
            TreeViewAddItem(key, f.key, f.text, f.image, QString());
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
        for (const MachineFolders::Folder &f : MachineFolders::folders(QStringLiteral("Router"), r, false,
                                                                       MachineFolders::Place::Last))
            TreeViewAddItem(key, f.key, f.text, f.image, QString());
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
    // The click came from the event loop, which has just run what was pending: the first slice of work
    // starts now. Otherwise, after the user paused, the first row read would run events in the middle of
    // the click. Events that run while its parts are read (a slow server) are handled, and the window is
    // painted once, when the click is done, not with a half-built machine and then again.
    m_eventSlice.start();
    PaintLater later(this);
    {
        ReadSlices reads(m_readSlices);
        Db::Recordset machine;
        machine.open(QStringLiteral("Select id, Name, Domäne from ") + table + QStringLiteral(" where ID = ") + Id,
                     DbConnection);
        if (machine.bof() && machine.eof())
            return false;
        machine.moveFirst();
        NodeBatch batch(tvMain);
        AddComponentRows(table, text(machine, "id"), false);
    }
    // The parts are in the tree: what the user did meanwhile is handled before the click goes on.
    ProcessEventsNow(QString());
    return true;
}

void frmMain::AddComponentRows(const QString &Table, const QString &M, bool fullMode)
{
    const QString parent = Table + QStringLiteral(":ID=") + M;
    const QString mk = Table + QStringLiteral("ID");
    const QString where = QStringLiteral(" where ") + mk + QStringLiteral(" = ") + M;
    const auto folders = [&](MachineFolders::Place place) {
        for (const MachineFolders::Folder &f : MachineFolders::folders(Table, M, fullMode, place))
            TreeViewAddItem(parent, f.key, f.text, f.image, QString());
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
    folders(MachineFolders::Place::AfterDrives);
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
    folders(MachineFolders::Place::AfterPrinters);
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

    folders(MachineFolders::Place::Last);
}
