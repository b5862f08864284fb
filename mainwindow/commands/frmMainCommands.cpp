#include "frmMain.h"

#include "CommandAvailability.h"
#include "CommandContext.h"
#include "CommandSeams.h"
#include "ContextMenus.h"
#include "NodeKey.h"

#include <Bar.h>
#include <BarTool.h>
#include <CascadeDelete.h>
#include <Globals.h>
#include <GridView.h>
#include <LegacyRuntime.h>
#include <OpenAddress.h>
#include <TreeView.h>
#include <UiPrompts.h>
#include <db/DbError.h>
#include <frmAbout.h>
#include <frmOption.h>
#include <frmReportOptions.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QHash>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>

// The dispatcher of the bar's tools, context menus, the reports menu and the report sections.

using namespace modGeneral;

namespace {

const QString homepageAddress = QStringLiteral("https://www.tabulo-dokumentation.de");
const QString wholeData = QStringLiteral("' mit sämtlichen Daten aus der Datenbank löschen?");

QString kindOf(const QString &key)
{
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : key.left(colon).toLower();
}

qint32 idOf(const QString &key)
{
    const qsizetype equals = key.indexOf(QLatin1Char('='));
    return equals < 0 ? 0 : CommandContext::numericValue(key.mid(equals + 1));
}

void showModal(QDialog &dialog)
{
    if (CommandSeams::instance().showModal)
        CommandSeams::instance().showModal(dialog);
    else
        dialog.exec();
}

// "Nein" is the default button: Enter never deletes.
bool confirmed(const QString &text)
{
    return UiPrompts::message(
               text, UiPrompts::Buttons::YesNo, UiPrompts::Icon::Question, QString(), UiPrompts::DefaultButton::Second)
        == UiPrompts::Result::Yes;
}

/** How a delete ended. */
enum class Deleted {
    Done,
    Failed, ///< an error, shown to the user; nothing changed
    NotThere, ///< the record was no longer where the user chose it; nothing changed
};

/**
 * Runs a delete as one transaction: it removes everything or nothing. The routine returns false when the
 * record is no longer where the user chose it. A failure is shown, and the tree is read again so that it
 * shows what the database holds (not after a lost server: nothing changed, and reading would only fail again).
 */
Deleted deleteInOneTransaction(frmMain &window, const std::function<bool()> &routine)
{
    try {
        DbConnection.beginTransaction();
        if (!routine()) {
            DbConnection.rollbackTransaction();
            return Deleted::NotThere;
        }
        DbConnection.commitTransaction();
        return Deleted::Done;
    } catch (const std::exception &error) {
        DbConnection.rollbackTransaction();
        frmMain::ShowError(error);
        if (!Db::DbError::isConnectionLost(error)) {
            try {
                window.ReloadTree();
            } catch (const std::exception &again) {
                frmMain::ShowError(again);
            }
        }
        return Deleted::Failed;
    }
}

/** A delete that takes an object with everything it owns out of the tree and the database. */
struct CascadeDelete
{
    const char *word;
    /** How the question names the object: by a column of the grid's current row, by the selected
     *  node's text, or (a DNS or DHCP service, which has no name of its own) by its machine's node. */
    enum class Name { Grid, Node, Machine } name;
    /** The column for Name::Grid, and the column that names the object in its service's list. */
    const char *nameField;
    const char *nodePrefix;
    enum class Id { Grid, Node, Folder } id;
    /** The kind of the service's folder whose grid lists the objects (for Id::Folder). */
    const char *folderKind;
    qint32 (*routine)(const QString &, qint32);
    /** The object's table, where it is read again before the question. */
    const char *table;
};

qint32 deleteDns(const QString &field, qint32 value)
{
    DeleteDNS(field, value);
    return 0;
}

qint32 deleteDhcp(const QString &field, qint32 value)
{
    DeleteDHCP(field, value);
    return 0;
}

const QHash<QString, CascadeDelete> &cascadeDeletes()
{
    using Id = CascadeDelete::Id;
    using Name = CascadeDelete::Name;
    static const QHash<QString, CascadeDelete> table {
        { "btDeleteServer", { "Server", Name::Grid, "Name", "Server:ID=", Id::Grid, "", DeleteServer, "Server" } },
        { "btDeletePC",
            { "Arbeitstation", Name::Grid, "Name", "Arbeitstation:ID=", Id::Grid, "", DeleteWorkstation,
                "Arbeitstation" } },
        { "btDeleteRouter", { "Router", Name::Grid, "Name", "Router:ID=", Id::Grid, "", DeleteRouter, "Router" } },
        { "btDeleteHD",
            { "Laufwerk", Name::Grid, "Bezeichnung", "Laufwerke:ID=", Id::Grid, "", DeleteDrive, "Laufwerke" } },
        { "btDeleteNetDrive",
            { "Netzwerk-Laufwerk", Name::Grid, "Zuordnung", "Netzwerk-Laufwerke:ID=", Id::Grid, "", DeleteNetworkDrive,
                "Netzwerk-Laufwerke" } },
        { "btDeletePrinter", { "Drucker", Name::Grid, "Name", "Drucker:ID=", Id::Grid, "", DeletePrinter, "Drucker" } },
        { "btDeleteNIC", { "Netzwerkkarte", Name::Node, "Name", "Netzwerk:NICID=", Id::Node, "", DeleteNIC, "NIC" } },
        { "btDeleteDNS", { "DNS-Server", Name::Machine, "", "DNS_Zonen:DNSID=", Id::Node, "", deleteDns, "DNS" } },
        { "btDeleteZone",
            { "Zone", Name::Node, "Name", "DNS_Zoneninfo:ZonenID=", Id::Folder, "dns_zonen", DeleteDnsZone,
                "DNS_Zonen" } },
        { "btDeleteDHCP",
            { "DHCP-Server", Name::Machine, "", "DHCP_Bereiche:DHCPID=", Id::Node, "", deleteDhcp, "DHCP" } },
        { "btDeleteScope",
            { "DHCP-Bereich", Name::Node, "Subnet", "DHCP_Bereichsoptionen:BereichID=", Id::Folder, "dhcp_bereiche",
                DeleteDhcpScope, "DHCP_Bereiche" } },
    };
    return table;
}

/** The name of the object a cascade delete removes, as its row reads now (read again just before the
 *  question); a DNS or DHCP service by its machine's node. */
QString cascadeName(const CascadeDelete &d, const Db::Recordset &row, TreeNode *selected)
{
    if (d.name != CascadeDelete::Name::Machine)
        return row.value(QString::fromUtf8(d.nameField)).toString();
    return selected && selected->parentNode() ? selected->parentNode()->text() : QString();
}

/** A delete of the grid's current row alone: its word and the columns that name the row, tried in turn. */
struct RowDelete
{
    const char *word;
    QStringList nameFields;
};

const QHash<QString, RowDelete> &rowDeletes()
{
    static const QHash<QString, RowDelete> table {
        { "btDeleteEnviron", { "Umgebungsvariable", { "Variable" } } },
        { "btDeleteRoute", { "Route", { "Ziel" } } },
        { "btDeleteDevice", { "Systemkomponent", { "Name" } } },
        { "btDeleteGraphicCard", { "Grafikkarte", { "Modell" } } },
        { "btDeleteShare", { "Freigabe", { "Name" } } },
        { "btDeleteProperty", { "Eigenschaft", { "Name" } } },
        { "btDeleteIP", { "IP-Parameter", { "IP", "Subnet", "Gateway" } } },
        { "btDeleteUser", { "Benutzerdaten", { "Benutzername", "Kurzname" } } },
        { "btDeleteGlobalGroup", { "Globale Gruppe", { "Name" } } },
        { "btDeleteLocalGroup", { "Lokale Gruppe", { "Name" } } },
        { "btDeleteSoftware", { "Softwaredaten", { "Produkt" } } },
        { "btDeleteRas", { "DFÜ-Verbindung", { "Name" } } },
    };
    return table;
}

/** Deletes of the grid's current row alone, with their question: it names the row that goes, as it reads now. */
QString singleRowQuestion(const QString &tool, const Db::Recordset &row)
{
    const auto text = [&row](const char *field) { return row.value(QString::fromUtf8(field)).toString(); };
    if (rowDeletes().contains(tool)) {
        const RowDelete &d = rowDeletes()[tool];
        QString name;
        for (const QString &field : d.nameFields) {
            name = row.value(field).toString();
            if (!name.trimmed().isEmpty())
                break;
        }
        return QString::fromUtf8(d.word) + QStringLiteral(" '") + name + QStringLiteral("' aus der Datenbank löschen?");
    }
    const QString sep = QStringLiteral(" - ");
    if (tool == QLatin1String("btDeleteService"))
        return QStringLiteral("Dienst '") + text("Name") + wholeData;
    if (tool == QLatin1String("btDeleteZoneInfo"))
        return QStringLiteral("Zoneinformation '") + text("Name") + sep + text("Typ") + sep + text("Daten")
            + QStringLiteral("' aus der Datenbank löschen?");
    if (tool == QLatin1String("btDeleteScopeOption"))
        return QStringLiteral("Bereichsoption '") + text("Option") + sep + text("Wert")
            + QStringLiteral("' aus der Datenbank löschen?");
    return {};
}

/** What a delete finds when it reads its record again just before the question. */
enum class Reread {
    Found,
    Gone, ///< another user deleted it since the list was read
    Moved, ///< another user gave it another parent: the list the user chose it in no longer holds it
};

/**
 * Where the user chose a record to delete: the record's column that names its parent, and the parent's id,
 * both as the tree shows them. A node that is the record itself (a server under its customer, a zone under
 * its DNS service) names the parent by the node above it; a node that lists the records (a machine's
 * variables, a DNS service's zones) names it in its own key. An empty column: the place cannot be told.
 */
struct Place
{
    QString column;
    QString parentId;
};

Place placeOf(const QString &table, const QString &ownKey, const TreeNode *selected)
{
    if (!selected)
        return {};
    const QString key = selected->key();
    if (!ownKey.isEmpty() && key == ownKey) {
        const TreeNode *parent = selected->parentNode();
        if (!parent || NodeKey::kind(parent->key()) == QLatin1String("root"))
            return {};
        const QString parentKey = parent->key();
        const QString field = NodeKey::field(parentKey);
        // "Server:ID=5" stands for server 5, which its children name by "ServerID"; "DNS_Zonen:DNSID=4" stands
        // for DNS service 4, which its zones name by "DNSID".
        const QString column = field.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0
            ? NodeKey::layoutKey(parentKey) + QStringLiteral("ID")
            : field;
        return { column, NodeKey::id(parentKey) };
    }
    const QString field = NodeKey::field(key);
    if (NodeKey::kind(key) == table.toLower() && !field.isEmpty()
        && field.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
        return { field, NodeKey::id(key) };
    return {};
}

/**
 * Reads the record a delete removes again, so that the question names it as it is now: the rows of a
 * list are read once and go stale while a colleague works on the same data. The record must still hang
 * where the user chose it; a record a colleague moved elsewhere is not deleted through its old place.
 */
Reread readAgain(Db::Recordset &row, const QString &table, qint32 id, const Place &place)
{
    const QString checked = DbConnection.checkedTable(table);
    row.open(QStringLiteral("Select * from [") + checked + QStringLiteral("] where [id] = ?"), DbConnection, { id });
    if (row.bof() && row.eof())
        return Reread::Gone;
    const int column = place.column.isEmpty() ? -1 : row.fieldIndex(place.column);
    if (column < 0 || row.value(column).isNull() || row.value(column).toString() != place.parentId)
        return Reread::Moved;
    return Reread::Found;
}

/** The parent condition of a statement on the record: its parent column, as the table spells it. */
QString parentCondition(const Db::Recordset &row, const Place &place)
{
    return QStringLiteral(" and [") + row.fieldName(row.fieldIndex(place.column)) + QStringLiteral("] = ?");
}

/**
 * Tells the user that the record to delete is gone or no longer in the list, as an edit does, and shows
 * what the database holds: the record's node (nodeKey) leaves the tree, where it is gone or no longer
 * belongs, and the selected node's list is read again.
 */
void tellNotThere(frmMain &window, Reread found, const QString &nodeKey = QString())
{
    UiPrompts::message(found == Reread::Gone
            ? QStringLiteral("Der Datensatz ist nicht mehr vorhanden. Er wurde vermutlich von einem anderen "
                             "Benutzer gelöscht.")
            : QStringLiteral("Der Datensatz gehört nicht mehr zu dieser Liste. Er wurde vermutlich von einem "
                             "anderen Benutzer geändert."),
        UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
    TreeView *tree = window.tvMain;
    if (TreeNode *node = nodeKey.isEmpty() ? nullptr : tree->findNode(nodeKey)) {
        // The selection leaves the node that goes, for the node above it.
        for (TreeNode *at = tree->selectedNode(); at; at = at->parentNode()) {
            if (at == node) {
                tree->setSelectedNode(node->parentNode());
                break;
            }
        }
        tree->removeNode(nodeKey);
    }
    if (TreeNode *shown = tree->selectedNode())
        window.tvMain_NodeClick(shown);
}

bool isSingleRowDelete(const QString &tool)
{
    static const QStringList tools { "btDeleteEnviron", "btDeleteRoute", "btDeleteDevice", "btDeleteGraphicCard",
        "btDeleteShare", "btDeleteProperty", "btDeleteIP", "btDeleteService", "btDeleteZoneInfo", "btDeleteScopeOption",
        "btDeleteUser", "btDeleteGlobalGroup", "btDeleteLocalGroup", "btDeleteSoftware", "btDeleteRas" };
    return tools.contains(tool);
}

bool isRecordCommand(const QString &name)
{
    static const QStringList commands = QStringList { QStringLiteral("btNewCustomer") }
        + CommandAvailability::nodeTools() + CommandAvailability::rowTools();
    return commands.contains(name);
}

} // namespace

qint32 CommandContext::numericValue(const QString &text)
{
    const double value = std::round(Legacy::val(text));
    if (value >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (value <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(value);
}

void frmMain::abMain_ToolClick(BarTool *Tool)
{
    if (!Tool)
        return;
    // A command chosen from the context menu of a node that was not selected acts on that node.
    if (!m_menuNodeKey.isEmpty()) {
        const QString key = std::exchange(m_menuNodeKey, QString());
        if (TreeNode *node = tvMain->findNode(key); node && node != tvMain->selectedNode()) {
            tvMain->setSelectedNode(node);
            tvMain_NodeClick(node);
        }
    }
    RereadGridAfterReconnect();
    Db::Recordset editor;
    editor.setCursorLocation(Db::CursorLocation::Client);
    editor.setCursorType(Db::CursorType::Keyset);
    editor.setLockType(Db::LockType::Optimistic);

    CommandContext c;
    c.Tool = Tool;
    c.EditorRecordset = &editor;
    if (TreeNode *selected = tvMain->selectedNode()) {
        TreeNode *parent = selected->parentNode();
        if (parent && parent->key() != QLatin1String("root")) {
            c.ParentId = idOf(parent->key());
            c.ParentKind = kindOf(parent->key());
        }
        if (selected->key() != QLatin1String("root")) {
            c.NodeId = idOf(selected->key());
            c.NodeKind = kindOf(selected->key());
        }
    }
    // A grid without a chosen row (empty, or its record deleted) names no record of its own.
    const bool rowChosen = GridRecordset.isOpen() && !GridRecordset.bof() && !GridRecordset.eof();
    if (!rowChosen)
        c.GridId = c.NodeId;
    else
        c.GridId = CommandContext::numericValue(GridRecordset.value(QStringLiteral("ID")).toString());
    c.ToolName = Tool->name();
    const QString &name = c.ToolName;
    CommandSeams &seams = CommandSeams::instance();
    const auto finish = [this, &editor] {
        if (editor.isOpen())
            editor.close();
        HiddeSystemFields();
    };
    // A command for the grid's row runs only on a row the user chose; the node's id is no row's.
    if (!rowChosen && CommandAvailability::actsOnGridRow(name, c.NodeKind))
        return finish();

    if (name == QLatin1String("btHelpContens")) {
        QString file;
        ShowHelpContents(file);
    } else if (name == QLatin1String("btHelpSearch")) {
        ShowHelpSearch();
    } else if (name == QLatin1String("btHomepage")) {
        modGeneral::OpenAddress(this, homepageAddress);
    } else if (name == QLatin1String("btInfo")) {
        frmAbout about(this);
        showModal(about);
    } else if (name == QLatin1String("btOptions")) {
        frmOption options(this);
        showModal(options);
    } else if (name == QLatin1String("btRptAssistant")) {
        if (seams.listDesigner)
            seams.listDesigner(*this, c);
        LoadUserReports();
    } else if (name == QLatin1String("btRptItem")) {
        if (seams.userList)
            seams.userList(*this, c);
    } else if (name == QLatin1String("btRefreshDB")) {
        ReloadTree();
    } else if (name == QLatin1String("btPrintCustomerReport") || name == QLatin1String("btPreviewCustomerReport")
        || name == QLatin1String("btExportCustomerReport")) {
        if (seams.customerReport)
            seams.customerReport(*this, c);
    } else if (name == QLatin1String("btDeleteCustomer")) {
        Db::Recordset row;
        const QString customerKey = QStringLiteral("Kunden:ID=") + QString::number(c.GridId);
        // Customers hang under the root: the only place a customer is ever chosen.
        const Place anywhere { QStringLiteral("id"), QString::number(c.GridId) };
        if (const Reread found = readAgain(row, QStringLiteral("Kunden"), c.GridId, anywhere); found != Reread::Found) {
            tellNotThere(*this, found, customerKey);
            return finish();
        }
        if (!confirmed(QStringLiteral("Kunde '") + row.value(QStringLiteral("Kunde")).toString() + wholeData))
            return finish();
        tvMain_NodeClick(tvMain->node(QStringLiteral("root")));
        // The node goes only once its rows are gone.
        const auto customer = [&c] {
            DeleteCustomer(c.GridId);
            return true;
        };
        if (deleteInOneTransaction(*this, customer) != Deleted::Done)
            return finish();
        tvMain->removeNode(QStringLiteral("Kunden:ID=") + QString::number(c.GridId));
        TreeNode *root = tvMain->node(QStringLiteral("root"));
        tvMain->setSelectedNode(root);
        tvMain_NodeClick(root);
    } else if (cascadeDeletes().contains(name)) {
        const CascadeDelete &d = cascadeDeletes()[name];
        TreeNode *selected = tvMain->selectedNode();
        qint32 id = d.id == CascadeDelete::Id::Grid ? c.GridId : c.NodeId;
        if (d.id == CascadeDelete::Id::Folder && c.NodeKind == QLatin1String(d.folderKind))
            id = c.GridId;
        const QString ownKey = QString::fromUtf8(d.nodePrefix) + QString::number(id);
        const Place place = placeOf(QString::fromUtf8(d.table), ownKey, selected);
        Db::Recordset row;
        // A node that stands where its record no longer is leaves the tree; one whose place cannot be told stays.
        const auto staleNode = [&place, &ownKey](Reread found) {
            return found == Reread::Gone || !place.column.isEmpty() ? ownKey : QString();
        };
        const Reread found = readAgain(row, QString::fromUtf8(d.table), id, place);
        if (found != Reread::Found) {
            tellNotThere(*this, found, staleNode(found));
            return finish();
        }
        if (!confirmed(QString::fromUtf8(d.word) + QStringLiteral(" '") + cascadeName(d, row, selected) + wholeData))
            return finish();
        const QString table = DbConnection.checkedTable(QString::fromUtf8(d.table));
        const QString where = QStringLiteral(" where [id] = ?") + parentCondition(row, place);
        const QString column = row.fieldName(row.fieldIndex(place.column));
        row.close();
        // The record is taken only where the user chose it: a colleague who moved it while the question was
        // open keeps it. Claiming the row first holds it until the delete commits.
        const auto claimed = [&] {
            return DbConnection.execute(QStringLiteral("Update [") + table + QStringLiteral("] set [") + column
                           + QStringLiteral("] = [") + column + QStringLiteral("]") + where,
                       { id, place.parentId.toInt() })
                > 0;
        };
        // The record's own node gives way to its parent, which lists the record's siblings; a list the record
        // was chosen in stays, and is read again without it.
        TreeNode *shown = selected && selected->key() == ownKey ? selected->parentNode() : selected;
        if (shown && shown != selected) {
            // Where the parent lists the record (a zone or scope among its siblings), its row is the one
            // chosen until the record has gone; no sibling takes its place.
            m_gridChoiceTable.clear();
            m_gridChoiceId = id;
            tvMain_NodeClick(shown);
            // The grid lists the parent's rows now; the tree follows, since the selected node goes.
            tvMain->setSelectedNode(shown);
        }
        const Deleted done = deleteInOneTransaction(*this, [&] {
            if (!claimed())
                return false;
            d.routine(QStringLiteral("id"), id);
            return true;
        });
        if (done == Deleted::NotThere) {
            Db::Recordset again;
            const Reread now = readAgain(again, QString::fromUtf8(d.table), id, place);
            tellNotThere(*this, now, staleNode(now));
            return finish();
        }
        if (done != Deleted::Done)
            return finish();
        tvMain->removeNode(ownKey);
        // The rows are listed again without the deleted record: none of them stays chosen in its place.
        if (TreeNode *now = tvMain->selectedNode())
            tvMain_NodeClick(now);
    } else if (isSingleRowDelete(name)) {
        const QString table = DbConnection.checkedTable(GridRecordset.baseTable());
        TreeNode *selected = tvMain->selectedNode();
        const Place place = placeOf(table, QString(), selected);
        Db::Recordset row;
        if (const Reread found = readAgain(row, table, c.GridId, place); found != Reread::Found) {
            tellNotThere(*this, found);
            return finish();
        }
        if (!confirmed(singleRowQuestion(name, row)))
            return finish();
        const QString where = QStringLiteral(" where [id] = ?") + parentCondition(row, place);
        row.close();
        // Gone or moved away while the question was open: told as before it, and nothing is deleted.
        if (DbConnection.execute(QStringLiteral("Delete from [") + table + QStringLiteral("]") + where,
                { c.GridId, place.parentId.toInt() })
            == 0) {
            Db::Recordset again;
            tellNotThere(*this, readAgain(again, table, c.GridId, place));
            return finish();
        }
        if (TreeNode *shown = tvMain->selectedNode())
            tvMain_NodeClick(shown);
    } else if (name == QLatin1String("btNewDHCP")) {
        AddDHCPServer();
    } else if (name == QLatin1String("btNewDNS")) {
        AddDNSServer();
    } else if (isRecordCommand(name)) {
        if (seams.recordCommand)
            seams.recordCommand(*this, c);
    } else if (name == QLatin1String("btEnd")) {
        close();
    }
    finish();
}

void frmMain::ShowPopup(QString &Key)
{
    TreeNode *selected = tvMain->selectedNode();
    if (!selected)
        return;
    // The menu of a node that is not selected yet is that node's: it becomes the selected one when a
    // command is chosen.
    const QString selectedKey = m_menuNodeKey.isEmpty() ? selected->key() : m_menuNodeKey;
    const QString kind = CommandAvailability::nodeKind(Key);
    abMain->removeBand(QStringLiteral("temp"));
    if (kind == QLatin1String("root")) {
        if (BarBand *file = abMain->band(QStringLiteral("ppFile")))
            file->popupMenu(QCursor::pos());
        return;
    }
    BarBand *temp = abMain->addBand(QStringLiteral("temp"), QString(), BandType::Popup);
    if (!temp)
        return;

    QWidget *active = focusWidget();
    ContextMenus::Focus focus = ContextMenus::Focus::Other;
    if (active && (active == tvMain || tvMain->isAncestorOf(active)))
        focus = ContextMenus::Focus::Tree;
    else if (active && (active == grdMain || grdMain->isAncestorOf(active)))
        focus = ContextMenus::Focus::Grid;
    const QStringList tools = ContextMenus::tools(kind, focus, CommandAvailability::nodeKind(selectedKey));
    for (const QString &name : tools) {
        if (BarTool *tool = abMain->tool(name))
            temp->insertTool(-1, tool);
    }
    for (int i = temp->count() - 1; i >= 0; --i) {
        if (!temp->tool(i)->enabled())
            temp->removeTool(i);
    }
    temp->popupMenu(QCursor::pos());
    abMain->removeBand(QStringLiteral("temp"));
}

void frmMain::LoadUserReports()
{
    QDir folder(ReportPath);
    if (!ReportPath.isEmpty() && !folder.exists())
        QDir().mkpath(ReportPath);
    BarBand *band = abMain->band(QStringLiteral("ppReports"));
    if (!band)
        return;
    band->clear();
    if (BarTool *assistant = abMain->tool(QStringLiteral("btRptAssistant")))
        band->insertTool(0, assistant);
    if (BarTool *separator = abMain->tool(QStringLiteral("btExtrasSeparator")))
        band->insertTool(1, separator);
    if (ReportPath.isEmpty() || !folder.exists())
        return;
    BarTool *rpt = abMain->tool(QStringLiteral("btRpt"));
    int id = 100000;
    const QStringList entries
        = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        BarTool *item = band->addTool(id, QStringLiteral("btRptItem"));
        item->setCaption(entry);
        if (rpt)
            item->setPicture(rpt->picture());
        // A list the designer has just written is offered where the others are.
        item->setEnabled(m_reportEntriesEnabled);
        ++id;
    }
}

bool frmMain::ShowReportOptions(const QString &kind)
{
    return frmReportOptions::ShowFor(kind, this, [] {
        if (CommandSeams::instance().reportCancelled)
            CommandSeams::instance().reportCancelled();
    });
}

void frmMain::tvMain_MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, double X, double Y)
{
    Q_UNUSED(Shift);
    if (Button != Qt::RightButton)
        return;
    TreeNode *node = tvMain->hitTest(QPoint(int(std::lround(X)), int(std::lround(Y))));
    if (!node)
        return;
    QString key = node->key();
    TreeNode *selected = tvMain->selectedNode();
    if (!selected || node == selected) {
        ShowPopup(key);
        return;
    }

    // Another node than the selected one: its menu offers what applies to that node, and a command
    // chosen from it acts on that node (abMain_ToolClick selects it first). None of its rows is chosen,
    // so the commands for a chosen row are off. Closed without a choice, the menu changes nothing.
    CommandAvailability::NodeFacts facts;
    try {
        facts = NodeFactsOf(node);
    } catch (const std::exception &error) {
        ShowError(error);
        return;
    }
    QList<CommandAvailability::ToolState> before;
    for (const CommandAvailability::ToolState &state : CommandAvailability::nodeRules(facts)) {
        if (BarTool *tool = abMain->tool(state.tool))
            before.append({ state.tool, tool->enabled() });
    }
    ApplyToolStates(CommandAvailability::nodeRules(facts));
    m_menuNodeKey = key;
    ShowPopup(key);
    if (!m_menuNodeKey.isEmpty()) {
        m_menuNodeKey.clear();
        ApplyToolStates(before);
    }
}
