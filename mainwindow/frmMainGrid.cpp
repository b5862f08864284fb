#include "frmMain.h"

#include "CommandAvailability.h"
#include "TreeLoadAbandoned.h"

#include <ActiveTimer.h>
#include <Bar.h>
#include <Globals.h>
#include <GridView.h>
#include <TreeView.h>
#include <UiPrompts.h>
#include <WindowHandles.h>
#include <db/DbError.h>

#include <QListView>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>

// Grid binding, node selection, stored layouts, key columns and the grid's own events.

using namespace modGeneral;

namespace {

const QString layoutTimer = QStringLiteral("Layout");
constexpr int layoutDelay = 200;
constexpr int layoutKeyLength = 100;

/** The layout key of a node key: its table part with the case unchanged ("root" stays "root"). */
QString layoutKey(const QString &key)
{
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    return colon < 0 ? key : key.left(colon);
}

/** The form a layout key is stored in. */
QString storedLayoutKey(const QString &key)
{
    QString stored = layoutKey(key);
    stored.replace(QLatin1Char('\''), QLatin1String("&apst;"));
    return stored.left(layoutKeyLength);
}

/**
 * The id of the first stored layout whose key equals key without regard to case. Keys are stored in
 * the case of the node key ("Server", "DFÜ") and asked for with the lower-case kind; neither engine
 * compares text without regard to case for every letter, so the comparison is made here.
 */
std::optional<qint64> findLayoutRow(const QString &key)
{
    const QString wanted = storedLayoutKey(key);
    Db::Recordset rows;
    rows.open(QStringLiteral("Select id, Selection from Grid"), DbConnection);
    for (int row = 0; row < rows.recordCount(); ++row) {
        if (rows.value(row, 1).toString().compare(wanted, Qt::CaseInsensitive) == 0)
            return rows.value(row, 0).toLongLong();
    }
    return std::nullopt;
}

void prepare(Db::Recordset &set)
{
    set.setCursorLocation(Db::CursorLocation::Client);
    set.setCursorType(Db::CursorType::Keyset);
    set.setLockType(Db::LockType::Optimistic);
}

/** What a node key names: the kind ("root" for a key without ":"), the column and the value its rows have. */
struct NodeRows
{
    QString kind;
    QString field;
    QString id;
};

NodeRows nodeRows(const QString &key)
{
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return { QStringLiteral("root"), QString(), QString() };
    const qsizetype equals = key.indexOf(QLatin1Char('='), colon + 1);
    return { key.left(colon).toLower(), key.mid(colon + 1, equals < 0 ? -1 : equals - colon - 1),
        key.mid(key.lastIndexOf(QLatin1Char('=')) + 1) };
}

/** Whether the grid has a row chosen: its record set stands on a row. */
bool gridHasCurrentRow()
{
    return GridRecordset.isOpen() && !GridRecordset.bof() && !GridRecordset.eof();
}

/** The id of the grid's current record; invalid when no row is chosen or the rows have no id. */
QVariant currentRecordId()
{
    const int field = GridRecordset.isOpen() ? GridRecordset.fieldIndex(QStringLiteral("id")) : -1;
    if (field < 0 || !gridHasCurrentRow())
        return {};
    return GridRecordset.value(field);
}

/** The row of GridRecordset holding the record of that table and id; -1 when it lists no such record.
 *  Rows of unknown table (a set that cannot be written) are matched by id alone. */
int rowOfRecord(const QString &table, const QVariant &id)
{
    const int field = GridRecordset.fieldIndex(QStringLiteral("id"));
    const QString listed = GridRecordset.baseTable();
    if (field < 0 || !id.isValid()
        || (!table.isEmpty() && !listed.isEmpty() && listed.compare(table, Qt::CaseInsensitive) != 0))
        return -1;
    const qint64 wanted = id.toLongLong();
    for (int row = 0; row < GridRecordset.recordCount(); ++row) {
        if (GridRecordset.value(row, field).toLongLong() == wanted)
            return row;
    }
    return -1;
}

bool isNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+$"));
    return number.match(text).hasMatch();
}

} // namespace

void frmMain::ApplyToolStates(const QList<CommandAvailability::ToolState> &states)
{
    // A tool the user removed while customising the bar is passed over.
    for (const auto &state : states) {
        if (BarTool *tool = abMain->tool(state.tool))
            tool->setEnabled(state.enabled);
    }
}

CommandAvailability::NodeFacts frmMain::NodeFactsOf(TreeNode *Node)
{
    const NodeRows n = nodeRows(Node->key());
    TreeNode *root = tvMain->findNode(QStringLiteral("root"));
    CommandAvailability::NodeFacts facts { n.kind, false, root && root->children() > 0 };
    Db::Recordset rows;
    if (n.kind == QLatin1String("root")) {
        rows.open(QStringLiteral("Select count(*) from Kunden"), DbConnection);
    } else {
        DbConnection.checkedColumn(n.kind, n.field);
        const QString from = QStringLiteral("Select count(*) from [") + n.kind + QStringLiteral("] where [") + n.field
            + QStringLiteral("] = ");
        if (isNumber(n.id))
            rows.open(from + n.id, DbConnection);
        else
            rows.open(from + QLatin1Char('?'), DbConnection, { n.id });
    }
    facts.rows = rows.recordCount() > 0 && rows.value(0).toLongLong() > 0;
    return facts;
}

void frmMain::ConnectGridEvents()
{
    gridView = new GridView(grdMain);
    gridView->setObjectName(QStringLiteral("gridView"));
    auto *layout = new QVBoxLayout(grdMain);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gridView);
    grdMain->setFocusProxy(gridView);

    connect(gridView, &GridView::clicked, this, &frmMain::grdMain_Click);
    connect(gridView, &GridView::currentRowChanged, this, &frmMain::grdMain_RowColChange);
    connect(gridView, &GridView::doubleClicked, this, [this] {
        // As a click on the bar's tool: a failing command ends with its message.
        try {
            grdMain_DblClick();
        } catch (const TreeLoadAbandoned &) {
        } catch (const std::exception &error) {
            ShowError(error);
        }
    });
    connect(gridView, &GridView::mouseUp, this,
        [this](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y) {
            // A right-click on a row is a click on it too: what applies to the row is offered before its menu
            // opens (the press that chose the row counts as a change of the current row, not as a click).
            if (button == Qt::RightButton) {
                QAbstractItemView *view = gridView->viewMode() == GridView::ViewMode::Card
                    ? static_cast<QAbstractItemView *>(gridView->cardView())
                    : gridView->tableView();
                if (view->indexAt(view->viewport()->mapFrom(gridView, QPoint(x, y))).isValid())
                    grdMain_Click();
            }
            grdMain_MouseUp(button, modifiers, x, y);
        });
    // A column resize is announced before it is final: saved a moment later. A moved column is in force: saved now.
    connect(gridView, &GridView::columnResized, this, [this] {
        const qint32 window = WindowHandles::handleOf(this);
        tmrLayout->EndTimerByName(window, layoutTimer);
        tmrLayout->StartTimer(window, layoutTimer, layoutDelay);
    });
    connect(gridView, &GridView::layoutChanged, this, [this] {
        if (TreeNode *node = tvMain->selectedNode()) {
            try {
                SaveGridLayout(node->key());
            } catch (const Db::DbError &error) {
                ReportLayoutNotSaved(error);
            }
        }
    });
    connect(tmrLayout, &ActiveTimer::OnTimer, this, &frmMain::tmrLayout_OnTimer);
}

void frmMain::BindGridToRecordset(int ViewMode)
{
    if (!gridView)
        return;
    gridView->setRecordset(&GridRecordset);
    gridView->setViewMode(ViewMode == 1 ? GridView::ViewMode::Card : GridView::ViewMode::Table);
}

void frmMain::SetGridCardWidth(int Twips)
{
    if (gridView)
        gridView->setCardWidth(Twips);
}

void frmMain::RereadGridAfterReconnect()
{
    TreeNode *node = tvMain->selectedNode();
    if (GridRecordset.isOpen() || !node || !DbConnection.isOpen())
        return;
    // The connection connects again by itself on this read; a server still away leaves the grid empty.
    try {
        tvMain_NodeClick(node);
    } catch (const std::exception &error) {
        ShowError(error);
    }
}

void frmMain::tvMain_NodeClick(TreeNode *Node)
{
    if (!Node)
        return;
    const QString key = Node->key();
    const auto [kind, field, id] = nodeRows(key);
    if (kind != QLatin1String("root")) {
        static const QRegularExpression machine(QStringLiteral("^(Server|Arbeitstation):ID="));
        if (machine.match(key).hasMatch() && Node->children() == 0) {
            LoadComponentNodes(kind, id);
            // Events ran while the machine's parts were read: take the node afresh. A user who chose
            // another node meanwhile sees that node's rows, not this machine's.
            Node = tvMain->findNode(key);
            if (!Node || tvMain->selectedNode() != Node)
                return;
        }
    }

    // A key's table and column reach the statement only when the database has them.
    if (kind != QLatin1String("root"))
        DbConnection.checkedColumn(kind, field);
    prepare(GridRecordset);
    GridRecordset.close();
    if (kind == QLatin1String("root")) {
        GridRecordset.open(QStringLiteral("Select * from Kunden ORDER BY Kunde"), DbConnection);
    } else if (isNumber(id)) {
        GridRecordset.open(QStringLiteral("Select * from [") + kind + QStringLiteral("] where [") + field
                + QStringLiteral("] = ") + id,
            DbConnection);
    } else {
        GridRecordset.open(
            QStringLiteral("Select * from [") + kind + QStringLiteral("] where [") + field + QStringLiteral("] = ?"),
            DbConnection, { id });
    }
    const int count = GridRecordset.recordCount();
    // A node that is one record (a customer, a machine, a drive) shows that record, chosen; a node that
    // lists records (the customers, a machine's software, a zone's records) has none chosen until the
    // user chooses one. Listing rows again (after a save, a reload, a delete) keeps the record the user
    // had chosen, wherever the order puts it now; a chosen record that has gone leaves no row chosen.
    const bool ownRecord = field.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
    if (count > 0) {
        GridRecordset.moveLast();
        GridRecordset.moveFirst();
        if (const int row = rowOfRecord(m_gridChoiceTable, m_gridChoiceId); row >= 0) {
            GridRecordset.setAbsolutePosition(row + 1);
        } else if (!ownRecord) {
            GridRecordset.movePrevious();
        }
    }

    static const QStringList alwaysTable { QStringLiteral("software"), QStringLiteral("routing"),
        QStringLiteral("eigenschaften"), QStringLiteral("netzwerk") };
    int viewMode = !alwaysTable.contains(kind) && count == 1 ? 1 : 0;
    if (kind == QString::fromUtf8("dfü") || kind == QLatin1String("benutzer")
        || kind.endsWith(QLatin1String("gruppen")))
        viewMode = 1;
    BindGridToRecordset(viewMode);
    gridView->setCardWidth(gridView->widthInTwips() - 500);

    TreeNode *root = tvMain->findNode(QStringLiteral("root"));
    const CommandAvailability::NodeFacts facts { kind, count > 0, root && root->children() > 0 };
    ApplyToolStates(CommandAvailability::nodeRules(facts));
    m_reportEntriesEnabled = CommandAvailability::reportEntriesEnabled(facts);
    if (BarBand *reports = abMain->band(QStringLiteral("ppReports"))) {
        for (int i = 1; i < reports->count(); ++i)
            reports->tool(i)->setEnabled(m_reportEntriesEnabled);
    }
    // A record still chosen in a list offers its commands, as the click that chose it did; a list with none
    // chosen offers no command for a chosen record, whatever its kind.
    if (!ownRecord)
        applyRowChoiceStates(kind);

    RememberGridChoice();
    if (viewMode == 0)
        LoadGridLayout(kind);
    HiddeSystemFields();
    Node->setExpanded(true);
}

void frmMain::RememberGridChoice()
{
    m_gridChoiceId = currentRecordId();
    m_gridChoiceTable = m_gridChoiceId.isValid() ? GridRecordset.baseTable() : QString();
}

void frmMain::ChooseGridRecord(const QString &Table, const QVariant &Id)
{
    m_gridChoiceTable = Table;
    m_gridChoiceId = Id;
}

void frmMain::HiddeSystemFields()
{
    if (!gridView)
        return;
    static const QStringList keys { "id", "KundenID", "ServerID", "ArbeitstationID", "DruckerID", "RouterID", "NICID",
        "DiensteID", "DNSID", "DHCPID", "BereichID", "BenutzerID", "BenutzergruppeID", "ZonenID", "LaufwerksID",
        "Klasse", "LogoDatei", "NetzlaufwerkID" };
    static const QStringList names { "Kunde", "Name", "Benutzername", "Subnet", "Option", "Produkt", "Variable",
        "Modell" };
    const bool table = gridView->viewMode() == GridView::ViewMode::Table;
    TreeNode *selected = tvMain->selectedNode();

    for (const QString &column : keys)
        gridView->setColumnVisible(column, false);
    for (const QString &column : names)
        gridView->setColumnVisible(column, table);
    // The BIOS folder is the only node of kind "bios"; its model, not its description, heads the card.
    const bool bios = selected && CommandAvailability::nodeKind(selected->key()) == QLatin1String("bios");
    const bool networkDrive = selected && selected->image() == QLatin1String("Netzlaufwerk");
    if (selected) {
        gridView->setColumnVisible(QStringLiteral("Bezeichnung"), bios);
        gridView->setColumnVisible(QStringLiteral("Zuordnung"), !networkDrive);
    }

    for (const QString &column : names)
        gridView->setCardCaption(column, true);
    if (selected) {
        gridView->setCardCaption(QStringLiteral("Bezeichnung"), !bios);
        gridView->setCardCaption(QStringLiteral("Zuordnung"), networkDrive);
    }

    gridView->setColumnType(QStringLiteral("DHCP"), GridColumnType::CheckBox);
    gridView->setColumnType(QStringLiteral("Status"), GridColumnType::CheckBox);

    for (int column = 0; column < gridView->columnCount(); ++column) {
        gridView->setColumnMinimumWidth(column, 20);
        gridView->setColumnCardLabel(column, !table);
    }
}

void frmMain::LoadGridLayout(const QString &Key)
{
    const std::optional<qint64> row = findLayoutRow(Key);
    if (!row)
        return;
    Db::Recordset layout;
    prepare(layout);
    layout.open(QStringLiteral("Select * from Grid where id = ?"), DbConnection, { *row });
    if (layout.recordCount() > 0)
        gridView->applyLayoutText(layout.value(QStringLiteral("Layout")).toString());
    layout.close();
}

void frmMain::SaveGridLayout(const QString &Key)
{
    if (!gridView || gridView->viewMode() == GridView::ViewMode::Card)
        return;
    const std::optional<qint64> row = findLayoutRow(Key);
    Db::Recordset layout;
    prepare(layout);
    layout.open(QStringLiteral("Select * from Grid where id = ?"), DbConnection, { row.value_or(-1) });
    if (layout.recordCount() == 0)
        layout.addNew();
    layout.setValue(QStringLiteral("Selection"), storedLayoutKey(Key));
    layout.setValue(QStringLiteral("Layout"), gridView->layoutText());
    layout.update();
    layout.close();
}

void frmMain::tmrLayout_OnTimer(const QString &TimerName, qint32 TimerID)
{
    Q_UNUSED(TimerName);
    const qint32 window = WindowHandles::handleOf(this);
    if (!tmrLayout->EndTimerByID(window, TimerID))
        tmrLayout->EndAllTimers(window);
    if (TreeNode *node = tvMain->selectedNode()) {
        try {
            SaveGridLayout(node->key());
        } catch (const Db::DbError &error) {
            ReportLayoutNotSaved(error);
        }
    }
}

void frmMain::applyRowChoiceStates(const QString &kind)
{
    const CommandAvailability::RowFacts facts { kind, gridHasCurrentRow(),
        GridRecordset.isOpen() ? GridRecordset.source() : QString() };
    QList<CommandAvailability::ToolState> states;
    for (const CommandAvailability::ToolState &state :
        CommandAvailability::rowRules(facts, CommandAvailability::RowTrigger::Click)) {
        if (CommandAvailability::actsOnGridRow(state.tool, kind))
            states.append(state);
    }
    ApplyToolStates(states);
}

void frmMain::grdMain_Click()
{
    TreeNode *selected = tvMain->selectedNode();
    if (!selected)
        return;
    const CommandAvailability::RowFacts facts { CommandAvailability::nodeKind(selected->key()), gridHasCurrentRow(),
        GridRecordset.isOpen() ? GridRecordset.source() : QString() };
    ApplyToolStates(CommandAvailability::rowRules(facts, CommandAvailability::RowTrigger::Click));
}

void frmMain::grdMain_RowColChange()
{
    RememberGridChoice();
    TreeNode *selected = tvMain->selectedNode();
    const CommandAvailability::RowFacts facts { selected ? CommandAvailability::nodeKind(selected->key())
                                                         : QStringLiteral("root"),
        gridHasCurrentRow(), GridRecordset.isOpen() ? GridRecordset.source() : QString() };
    ApplyToolStates(CommandAvailability::rowRules(facts, CommandAvailability::RowTrigger::CurrentRowChange));
}

void frmMain::grdMain_DblClick()
{
    TreeNode *selected = tvMain->selectedNode();
    if (!selected || !gridHasCurrentRow())
        return;
    const QString kind = CommandAvailability::nodeKind(selected->key());
    BarTool *tool = abMain->tool(CommandAvailability::doubleClickTool(kind));
    if (!tool)
        return;

    QString rowKey;
    if (kind == QLatin1String("dns_zonen"))
        rowKey = QStringLiteral("DNS_Zoneninfo:ZonenID=");
    else if (kind == QLatin1String("dhcp_bereiche"))
        rowKey = QStringLiteral("DHCP_Bereichsoptionen:BereichID=");
    if (rowKey.isEmpty()) {
        abMain_ToolClick(tool);
        return;
    }

    // A zone or scope is edited through its own node; the row's id names it whatever column comes first.
    rowKey += gridView->value(QStringLiteral("id")).toString();
    TreeNode *rowNode = tvMain->findNode(rowKey);
    if (!rowNode)
        return;
    tvMain->setSelectedNode(rowNode);
    abMain_ToolClick(tool);
    // The editor may have shown the zone's records meanwhile: the node is found by the key taken before.
    if (TreeNode *after = tvMain->findNode(rowKey))
        tvMain_NodeClick(after);
}

void frmMain::grdMain_MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, double X, double Y)
{
    Q_UNUSED(Shift);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    TreeNode *selected = tvMain->selectedNode();
    if (!selected || Button != Qt::RightButton)
        return;
    QString key = selected->key();
    ShowPopup(key);
}
