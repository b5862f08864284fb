// The machine sections of the report form: servers, workstations and routers with their child sections.
#include "frmReport.h"

#include "ReportSupport.h"

#include <ReportSections.h>

#include "ReportControl.h"

using namespace ReportSupport;
using modGeneral::ReportSection;

namespace {

// The values index the table in machineLayout, so both must keep the same order.
enum MachineKind { ServerKind, WorkstationKind, RouterKind };

struct MachineLayout
{
    ReportSection flag;
    const char *table;
    const char *sort;
    const char *title;
    // Field of the child tables that holds the machine's id; it is handed to each child section.
    const char *keyField;
    int firstField;      // 0-based position of the first field row
    bool domain;         // servers and workstations have a domain row
    bool tocAfterTable;  // the contents entry is taken after the field table is ended
    int propertyLines;   // empty lines before and after the properties
};

const MachineLayout &machineLayout(int kind)
{
    static const MachineLayout layouts[] = {
        {ReportSection::Server, "Server", " ORDER BY Domäne, Name", "Server", "ServerID", 3, true, true, 1},
        {ReportSection::Arbeitstationen, "Arbeitstation", " ORDER BY Domäne, Name", "Arbeitstation", "ArbeitstationID", 3,
         true, false, 2},
        {ReportSection::Router, "Router", " ORDER BY Name", "Router", "RouterID", 2, false, false, 2},
    };
    return layouts[kind];
}

} // namespace

// A machine id of -1 takes all machines of the customer; any other id takes that one machine and
// leaves KundenID unused.
void frmReport::PrintServer(qint32 KundenID, qint32 ServerID) { machineSection(ServerKind, KundenID, ServerID); }
void frmReport::PrintArbeitstation(qint32 KundenID, qint32 ArbeitstationID)
{
    machineSection(WorkstationKind, KundenID, ArbeitstationID);
}
void frmReport::PrintRouter(qint32 KundenID, qint32 RouterID) { machineSection(RouterKind, KundenID, RouterID); }

// Prints the field table, the note, the properties and then the child sections of each selected
// machine, and adds its contents entry. A section that is off, cannot be opened or is empty
// returns before anything is printed, so it also leaves m_titlePagePrinted set for the next
// machine section.
void frmReport::machineSection(int kind, qint32 KundenID, qint32 MachineID)
{
    const MachineLayout &layout = machineLayout(kind);
    if (!sectionOn(static_cast<int>(layout.flag)))
        return;
    const QString table = QString::fromUtf8(layout.table);
    // For routers, customer 12 with machine -1 gives: Select * from Router where KundenID = 12
    // ORDER BY Name. Machine 5 gives the same text with: where id = 5.
    const QString sql = MachineID == -1
        ? QStringLiteral("Select * from ") + table + QStringLiteral(" where KundenID = ") + QString::number(KundenID)
            + QString::fromUtf8(layout.sort)
        : QStringLiteral("Select * from ") + table + QStringLiteral(" where id = ") + QString::number(MachineID)
            + QString::fromUtf8(layout.sort);
    Db::Recordset set;
    if (!openSet(set, sql))
        return;
    if (isEmpty(set))
        return;
    ignoreErrors([&] { set.moveFirst(); });
    // Nothing is printed over the title page: the first machine section after it starts a new page.
    ignoreErrors([&] {
        // A single machine printed by its id stays on the current page, below the heading from
        // CallPrintProc, unless a title page came before. In the whole report a section that finds
        // more than one page starts a new one.
        if (m_titlePagePrinted || (MachineID == -1 && vp->pageCount() > 1))
            vp->newPage();
        m_titlePagePrinted = false;
    });
    ignoreErrors([&] { PrintEmptyLines(1); });
    ignoreErrors([&] { PrintSectionTitle(QString::fromUtf8(layout.title)); });
    ignoreErrors([&] { SetMarginLeft(250); });
    ignoreErrors([&] { SetFont(false, -1); });
    ignoreErrors([&] { vp->setTableBorder(3); });

    const QString keyField = QString::fromUtf8(layout.keyField);
    // The domain row appears only when the domain changes: A, A, B gives a row to the first and
    // third machine. This relies on the sort by Domäne first. An empty domain equals the initial
    // value and gets no row.
    QString rememberedDomain;
    while (!set.eof()) {
        const qint32 id = fieldValue(set, QStringLiteral("ID")).toInt();
        const QVariant name = fieldValue(set, QStringLiteral("Name"));
        const QVariant domain = layout.domain ? fieldValue(set, QStringLiteral("Domäne")) : QVariant();
        // Name srv1 in domain north is listed as srv1.north; with a blank domain the name stands
        // alone.
        const auto addTocEntry = [&] {
            if (!isBlank(domain))
                AddTocEntry(cellText(name) + QStringLiteral(".") + cellText(domain));
            else
                AddTocEntry(cellText(name));
        };
        const int columns = set.fieldCount();
        ignoreErrors([&] { vp->beginTable(); });
        ignoreErrors([&] { vp->addTable(QStringLiteral("30%|70%"), QString(), QString()); });
        ignoreErrors([&] {
            // One row per listed field, as the loop below runs from firstField to columns - 2.
            // With 12 columns that is 3 to 10, so 8 rows, for a server, and 2 to 10, so 9 rows,
            // for a router.
            vp->setTableCell(ReportPrinter::TableRows, -1, -1, columns - (layout.domain ? 4 : 3));
            setCellBack(-1, 1, BackColor2);
            setCellBack(-1, 2, BackColor1);
            vp->setTableCell(34, -1, -1, 30);
            vp->setTableCell(35, -1, -1, 30);
            vp->setTableCell(19, -1, -1, 0);
        });
        int row = 1;
        if (layout.domain && !domain.isNull() && domain.isValid() && domain.toString() != rememberedDomain) {
            ignoreErrors([&] {
                // One row more for the domain, which takes row 1 and pushes the fields down to
                // start at row 2. The colours are set again so that they cover the added row.
                vp->setTableCell(ReportPrinter::TableRows, -1, -1, columns - 3);
                setCellBack(-1, 1, BackColor2);
                setCellBack(-1, 2, BackColor1);
                vp->setTableCell(25, 1, 1, true);
                vp->setTableCell(ReportPrinter::CellText, 1, 1, domain.toString());
                vp->setTableCell(ReportPrinter::CellBackColor, 1, 1, 0);
                vp->setTableCell(ReportPrinter::CellBackColor, 1, 2, 0);
            });
            rememberedDomain = domain.toString();
            row = 2;
        }
        // The last column is left out. The row advances even if a cell fails, so the remaining
        // fields keep their place.
        for (int column = layout.firstField; column <= columns - 2; ++column, ++row) {
            ignoreErrors([&] {
                vp->setTableCell(ReportPrinter::CellText, row, 1, set.fieldName(column));
                vp->setTableCell(ReportPrinter::CellText, row, 2, cellText(fieldValue(set, column)));
            });
        }
        if (!layout.tocAfterTable)
            addTocEntry();
        ignoreErrors([&] { vp->endTable(); });
        if (layout.tocAfterTable)
            addTocEntry();

        const QVariant note = fieldValue(set, QStringLiteral("Notiz"));
        if (!isBlank(note)) {
            ignoreErrors([&] {
                beginNoteTable();
                vp->setTableCell(ReportPrinter::CellText, 1, 1, cellText(note));
                vp->endTable();
            });
        }

        ignoreErrors([&] { PrintPropertys(keyField, id, layout.propertyLines, layout.propertyLines); });
        // The child sections find their records through keyField and id. Routers get a shorter
        // set, and global groups are printed for servers only.
        if (kind == RouterKind) {
            ignoreErrors([&] { PrintNIC(keyField, id); });
            ignoreErrors([&] { PrintRas(keyField, id); });
            ignoreErrors([&] { PrintBIOS(keyField, id); });
            ignoreErrors([&] { PrintRouting(keyField, id); });
        } else {
            ignoreErrors([&] { PrintLaufwerke(keyField, id); });
            ignoreErrors([&] { PrintShares(keyField, id); });
            ignoreErrors([&] { PrintNetzwerkLaufwerke(keyField, id); });
            ignoreErrors([&] { PrintPrinter(keyField, id); });
            ignoreErrors([&] { PrintGraphicCard(keyField, id); });
            ignoreErrors([&] { PrintNIC(keyField, id); });
            ignoreErrors([&] { PrintDNS(keyField, id); });
            ignoreErrors([&] { PrintDHCP(keyField, id); });
            ignoreErrors([&] { PrintServices(keyField, id); });
            if (kind == ServerKind)
                ignoreErrors([&] { PrintGlobalGroups(keyField, id); });
            ignoreErrors([&] { PrintLocalGroups(keyField, id); });
            ignoreErrors([&] { PrintUsers(keyField, id); });
            ignoreErrors([&] { PrintSoftware(keyField, id); });
            ignoreErrors([&] { PrintRas(keyField, id); });
            ignoreErrors([&] { PrintDevices(keyField, id); });
            ignoreErrors([&] { PrintBIOS(keyField, id); });
            ignoreErrors([&] { PrintRouting(keyField, id); });
            ignoreErrors([&] { PrintEnviron(keyField, id); });
        }
        ignoreErrors([&] { set.moveNext(); });
        // Tested after moveNext, so no empty page follows the last machine.
        if (!set.eof())
            ignoreErrors([&] { vp->newPage(); });
    }
    ignoreErrors([&] { SetMarginLeft(-250); });
}
