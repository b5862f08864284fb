#include "RecordCommands.h"

#include "EditorForms.h"
#include "RecordBinding.h"
#include "RecordEditor.h"

#include <EditorHost.h>
#include <Globals.h>
#include <UiPrompts.h>

#include <QCheckBox>
#include <QHash>

#include <memory>

using namespace modGeneral;

namespace {

/** How a new row's parent key is taken from the selection. */
enum class Preset {
    None,
    Customer, ///< KundenID: the customer node, or the customer of the selected machine
    ParentMachine, ///< the parent node's machine: ServerID or ArbeitstationID
    ParentMachineOrRouter, ///< the parent node's machine: ServerID, ArbeitstationID or RouterID
    MachineOfNode, ///< the selected machine, or the machine of the selected object of the own kind
    MachineOfFolder, ///< the machine of the selected folder (its id is the node's id)
    ServiceMachine, ///< ServerID or ArbeitstationID by the parent's kind, the node's id
    RasMachine, ///< ServerID, ArbeitstationID or RouterID by the parent's kind, the node's id
    Card, ///< the owner of a network card by its kind
    NodeId, ///< box 0 takes the selected node's id
    NodeOrParentId, ///< box 0 takes the node's id, or its parent's on a node of the own kind
    Property, ///< the box of the key column the selected node names
};

/** Which row an edit works on. */
enum class Row { Grid, GridRowId, NodeId, Folder };

struct Opener
{
    const char *newTool;
    const char *editTool;
    const char *form;
    Preset preset;
    /** The own kind of MachineOfNode, MachineOfFolder, Card and NodeOrParentId. */
    const char *kind;
    Row row;
    /** Row::Folder: the kind of the service's folder, whose grid lists the objects. */
    const char *folderKind;
};

const QList<Opener> &openers()
{
    static const QList<Opener> table {
        { "btNewCustomer", "btEditCustomer", "frmKunden", Preset::None, "", Row::Grid, "" },
        { "btNewServer", "btEditServer", "frmServer", Preset::Customer, "", Row::Grid, "" },
        { "btNewPC", "btEditPC", "frmArbeitsstation", Preset::Customer, "", Row::Grid, "" },
        { "btNewRouter", "btEditRouter", "frmRouter", Preset::Customer, "", Row::Grid, "" },
        { "", "btEditBios", "frmBios", Preset::None, "", Row::GridRowId, "" },
        { "btNewEnviron", "btEditEnviron", "frmEnviron", Preset::ParentMachine, "", Row::GridRowId, "" },
        { "btNewDevice", "btEditDevice", "frmDevice", Preset::ParentMachine, "", Row::GridRowId, "" },
        { "btNewGraphicCard", "btEditGraphicCard", "frmGrafikkarte", Preset::ParentMachine, "", Row::GridRowId, "" },
        { "btNewRoute", "btEditRoute", "frmRouting", Preset::ParentMachineOrRouter, "", Row::GridRowId, "" },
        { "btNewHD", "btEditHD", "frmLaufwerke", Preset::MachineOfNode, "laufwerke", Row::Grid, "" },
        { "btNewNetDrive", "btEditNetDrive", "frmNetzLaufwerk", Preset::MachineOfNode, "netzwerk-laufwerke", Row::Grid,
            "" },
        { "btNewPrinter", "btEditPrinter", "frmDrucker", Preset::MachineOfNode, "drucker", Row::Grid, "" },
        { "btNewShare", "btEditShare", "frmFreigaben", Preset::MachineOfFolder, "freigaben", Row::GridRowId, "" },
        { "btNewUser", "btEditUser", "frmBenutzer", Preset::MachineOfFolder, "benutzer", Row::GridRowId, "" },
        { "btNewGlobalGroup", "btEditGlobalGroup", "frmGlobaleGruppen", Preset::MachineOfFolder, "globale_gruppen",
            Row::GridRowId, "" },
        { "btNewLocalGroup", "btEditLocalGroup", "frmLokaleGruppen", Preset::MachineOfFolder, "lokale_gruppen",
            Row::GridRowId, "" },
        { "btNewSoftware", "btEditSoftware", "frmSoftware", Preset::MachineOfFolder, "software", Row::GridRowId, "" },
        { "btNewService", "btEditService", "frmDienste", Preset::ServiceMachine, "", Row::GridRowId, "" },
        { "btNewRas", "btEditRas", "frmRas", Preset::RasMachine, "", Row::GridRowId, "" },
        { "btNewNIC", "btEditNIC", "frmNIC", Preset::Card, "netzwerk", Row::NodeId, "" },
        { "btNewIP", "btEditIP", "frmNetwerk", Preset::NodeId, "", Row::GridRowId, "" },
        { "btNewZone", "btEditZone", "frmZonen", Preset::NodeOrParentId, "dns_zoneninfo", Row::Folder, "dns_zonen" },
        { "btNewZoneInfo", "btEditZoneInfo", "frmZoneninfo", Preset::NodeId, "", Row::GridRowId, "" },
        { "btNewScope", "btEditScope", "frmDHCPBereich", Preset::NodeOrParentId, "dhcp_bereichsoptionen", Row::Folder,
            "dhcp_bereiche" },
        { "btNewScopeOption", "btEditScopeOption", "frmDHCPOption", Preset::NodeId, "", Row::GridRowId, "" },
        { "btNewProperty", "btEditProperty", "frmEigenschaften", Preset::Property, "", Row::GridRowId, "" },
    };
    return table;
}

const Opener *openerOf(const QString &tool, bool &isNew)
{
    for (const Opener &o : openers()) {
        if (tool == QLatin1String(o.newTool) && *o.newTool) {
            isNew = true;
            return &o;
        }
        if (tool == QLatin1String(o.editTool)) {
            isNew = false;
            return &o;
        }
    }
    return nullptr;
}

RecordCommands::ShowModal &showModal()
{
    static RecordCommands::ShowModal s_show;
    return s_show;
}

/** The statement's table: names that are no plain identifiers go in brackets. */
QString sqlTable(const QString &table)
{
    return table.contains(QLatin1Char('-')) ? QLatin1Char('[') + table + QLatin1Char(']') : table;
}

/** The parent-key box and the id a new row gets; box -1: the editor is not shown. */
struct ParentKey
{
    int box = -1;
    qint32 id = 0;
};

ParentKey parentKey(const Opener &o, const RecordCommandContext &c, const RecordEditor &editor, const QString &selected)
{
    const QString own = QString::fromUtf8(o.kind);
    const auto serverOrWorkstation = [](const QString &kind) { return kind == QLatin1String("server") ? 0 : 1; };
    const auto machineOrRouter = [](const QString &kind) {
        if (kind == QLatin1String("server"))
            return 0;
        return kind == QLatin1String("arbeitstation") ? 1 : 2;
    };
    switch (o.preset) {
    case Preset::None:
        return {};
    case Preset::Customer:
        return { 0, c.NodeKind == QLatin1String("kunden") ? c.NodeId : c.ParentId };
    case Preset::ParentMachine:
        return { serverOrWorkstation(c.ParentKind), c.ParentId };
    case Preset::ParentMachineOrRouter:
        return { machineOrRouter(c.ParentKind), c.ParentId };
    case Preset::MachineOfNode: {
        const bool ownKind = c.NodeKind == own;
        return { serverOrWorkstation(ownKind ? c.ParentKind : c.NodeKind), ownKind ? c.ParentId : c.NodeId };
    }
    case Preset::MachineOfFolder:
        return { serverOrWorkstation(c.NodeKind == own ? c.ParentKind : c.NodeKind), c.NodeId };
    case Preset::ServiceMachine:
        return { serverOrWorkstation(c.ParentKind), c.NodeId };
    case Preset::RasMachine:
        return { machineOrRouter(c.ParentKind), c.NodeId };
    case Preset::Card: {
        const bool card = c.NodeKind == own;
        const QString kind = card ? c.ParentKind : c.NodeKind;
        const int box = QStringList { "server", "arbeitstation", "drucker", "router" }.indexOf(kind);
        return { box, card ? c.ParentId : c.NodeId };
    }
    case Preset::NodeId:
        return { 0, c.NodeId };
    case Preset::NodeOrParentId:
        // A zone belongs under a DNS service: offered only on the service's folder or one of its zones.
        if (o.row == Row::Folder && own == QLatin1String("dns_zoneninfo") && c.NodeKind != own
            && c.NodeKind != QLatin1String(o.folderKind))
            return {};
        return { 0, c.NodeKind == own ? c.ParentId : c.NodeId };
    case Preset::Property: {
        // The owner's key column named by the selected node; a property is never stored without one.
        const QString field = selected.section(QLatin1Char(':'), 1).section(QLatin1Char('='), 0, 0);
        const int box = field.isEmpty() ? -1 : editor.fieldIndexOf(field);
        const EditorField *f = editor.description().field(box);
        if (!f || f->kind != EditorField::Kind::Hidden)
            return {};
        return { box, c.NodeId };
    }
    }
    return {};
}

} // namespace

QString RecordCommands::formOf(const QString &tool)
{
    bool isNew = false;
    const Opener *o = openerOf(tool, isNew);
    return o ? QString::fromUtf8(o->form) : QString();
}

QStringList RecordCommands::tools()
{
    QStringList list;
    for (const Opener &o : openers()) {
        if (*o.newTool)
            list.append(QString::fromUtf8(o.newTool));
        list.append(QString::fromUtf8(o.editTool));
    }
    return list;
}

void RecordCommands::setShowModal(ShowModal show)
{
    showModal() = std::move(show);
}

bool RecordCommands::run(EditorHost &host, RecordCommandContext &c, QWidget *parent)
{
    bool isNew = false;
    const Opener *o = openerOf(c.ToolName, isNew);
    if (!o)
        return false;
    const EditorDescription *description = EditorForms::find(QString::fromUtf8(o->form));
    if (!description)
        return false;
    auto editor = std::make_unique<RecordEditor>(*description, host, parent);
    const QString from = QStringLiteral("Select * from ") + sqlTable(description->table);
    if (isNew) {
        const QString selected = host.SelectedKey();
        const ParentKey key = parentKey(*o, c, *editor, selected);
        if (o->preset != Preset::None && key.box < 0)
            return false;
        c.EditorRecordset->open(from + QStringLiteral(" where id=-1"), DbConnection);
        editor->setRecordset(c.EditorRecordset);
        editor->datPrimaryRS().addNew();
        if (key.box >= 0)
            editor->setFieldText(key.box, QString::number(key.id));
        if (auto *dhcp = editor->findChild<QCheckBox *>(QStringLiteral("chkDHCP")))
            dhcp->setChecked(true);
    } else {
        // The BIOS editor closes after every save of its own accord.
        editor->EditMode = QLatin1String(o->form) != QLatin1String("frmBios");
        if (o->row == Row::Grid) {
            editor->setRecordset(&GridRecordset);
        } else {
            qint32 id = c.GridId;
            if (o->row == Row::NodeId || (o->row == Row::Folder && c.NodeKind != QLatin1String(o->folderKind)))
                id = c.NodeId;
            c.EditorRecordset->open(from + QStringLiteral(" where id=") + QString::number(id), DbConnection);
            if (c.EditorRecordset->bof() && c.EditorRecordset->eof()) {
                // Another user deleted the record after the list was read: an editor would show empty
                // boxes and fail to save. The user is told, and the list shows what the database holds.
                UiPrompts::message(QStringLiteral("Der Datensatz ist nicht mehr vorhanden. Er wurde vermutlich von "
                                                  "einem anderen Benutzer gelöscht."),
                    UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
                if (const QString selected = host.SelectedKey(); !selected.isEmpty())
                    host.NodeClick(selected);
                return false;
            }
            editor->setRecordset(c.EditorRecordset);
        }
    }
    if (showModal())
        showModal()(*editor);
    else
        editor->exec();
    return true;
}
