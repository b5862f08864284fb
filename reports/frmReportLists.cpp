// The list sections of the report form: the child lists of one server, workstation, router or printer.
#include "frmReport.h"

#include "ReportSupport.h"

#include <ReportSections.h>

#include "ReportControl.h"

#include <cmath>

using namespace ReportSupport;
using modGeneral::ReportSection;

namespace {

int section(ReportSection s) { return static_cast<int>(s); }

// The sort text is appended as is, so it is empty or begins with a space. Table and field names go
// in unquoted; a table name with a hyphen brings its own brackets. Drucker, ServerID, 7 and a sort
// by Name give: Select * from Drucker where ServerID = 7 ORDER BY Name.
QString query(const QString &table, const QString &FieldName, qint32 ID, const QString &sort)
{
    return QStringLiteral("Select * from ") + table + QStringLiteral(" where ") + FieldName + QStringLiteral(" = ")
        + QString::number(ID) + sort;
}

/** The listed columns of a field table: from the fourth to the last but one, the filled ones. */
QList<QStringList> listedFields(const Db::Recordset &set)
{
    QList<QStringList> rows;
    // Positions count from 0: a set of 8 fields lists columns 3 to 6. With 4 fields or fewer the
    // loop does not run and the result is empty.
    for (int column = 3; column <= set.fieldCount() - 2; ++column) {
        const QVariant value = fieldValue(set, column);
        if (!isBlank(value))
            rows.append({set.fieldName(column), cellText(value)});
    }
    return rows;
}

} // namespace

// Prints one two-column table per record, field name left and value right. The early returns come
// before the title and the margin shift, so a section that is switched off, cannot be opened or
// has no records leaves nothing on the page.
void frmReport::fieldTableSection(int flag, const QString &table, const QString &sort, const QString &title,
                                  const QString &FieldName, qint32 ID, bool noteRow)
{
    if (!sectionOn(flag))
        return;
    Db::Recordset set;
    if (!openSet(set, query(table, FieldName, ID, sort)))
        return;
    if (isEmpty(set))
        return;
    ignoreErrors([&] { set.moveFirst(); });
    ignoreErrors([&] { PrintEmptyLines(1); });
    ignoreErrors([&] { PrintSectionTitle(title); });
    ignoreErrors([&] { SetMarginLeft(250); });
    ignoreErrors([&] { vp->setTableBorder(3); });
    int lastPage = 0;
    while (!set.eof()) {
        ignoreErrors([&] {
            // Records that share a page are parted by an empty line. After a page break the gap is
            // left out, so the next record starts right at the top.
            if (set.absolutePosition() != 1 && vp->currentPage() == lastPage)
                PrintEmptyLines(1);
        });
        // The rows go to the table as structured cells, so a value holding "|" or ";" stays whole.
        const QList<QStringList> rows = listedFields(set);
        ignoreErrors([&] {
            if (!rows.isEmpty()) {
                // Asks for room for the whole table beforehand, so that a table that fits on one
                // page is not torn across two. Each row counts as 1.5 text heights, plus one row
                // to spare: 5 rows at a text height of 200 need 300 * 6 = 1800.
                const double rowHeight = 1.5 * vp->textHeight(QStringLiteral("W"));
                NewPageIfNeeded(int(std::nearbyint(rowHeight * (rows.size() + 1))));
            }
        });
        ignoreErrors([&] {
            vp->beginTable();
            vp->addTable(QStringLiteral("30%|70%"), QString(), rows);
            vp->setTableBorder(3);
            setCellBack(-1, 1, BackColor2);
            setCellBack(-1, 2, BackColor1);
            vp->setTableCell(34, -1, -1, 30);
            vp->setTableCell(35, -1, -1, 30);
            vp->setTableCell(19, -1, -1, 0);
            vp->endTable();
        });
        if (noteRow) {
            ignoreErrors([&] {
                // A blank note returns from this lambda only; the loop still goes on to the next
                // record.
                const QVariant note = fieldValue(set, QStringLiteral("Notiz"));
                if (isBlank(note))
                    return;
                printNoteHeaderRow(QStringLiteral("30%|70%"), note);
            });
        }
        // Read after the note, which may itself have run onto a new page.
        ignoreErrors([&] { lastPage = vp->currentPage(); });
        ignoreErrors([&] { set.moveNext(); });
    }
    // Undoes the indent of 250 made above; without it later sections would start further right.
    ignoreErrors([&] { SetMarginLeft(-250); });
}

// Graphic cards print without a note row; the four sections below pass true and get one.
void frmReport::PrintGraphicCard(const QString &FieldName, qint32 ID)
{
    fieldTableSection(section(ReportSection::Grafikkarten), QStringLiteral("Grafikkarten"), QStringLiteral(" ORDER BY Modell"),
                      QStringLiteral("Grafikkarten"), FieldName, ID, false);
}

void frmReport::PrintUsers(const QString &FieldName, qint32 ID)
{
    fieldTableSection(section(ReportSection::Benutzer), QStringLiteral("Benutzer"),
                      QStringLiteral(" ORDER BY Kurzname, Benutzername"), QStringLiteral("Benutzer"), FieldName, ID, true);
}

void frmReport::PrintLocalGroups(const QString &FieldName, qint32 ID)
{
    fieldTableSection(section(ReportSection::LokaleGruppen), QStringLiteral("Lokale_Gruppen"), QStringLiteral(" ORDER BY Name"),
                      QStringLiteral("Lokale Gruppen"), FieldName, ID, true);
}

void frmReport::PrintGlobalGroups(const QString &FieldName, qint32 ID)
{
    fieldTableSection(section(ReportSection::GlobaleGruppen), QStringLiteral("Globale_Gruppen"), QStringLiteral(" ORDER BY Name"),
                      QStringLiteral("Globale Gruppen"), FieldName, ID, true);
}

void frmReport::PrintShares(const QString &FieldName, qint32 ID)
{
    fieldTableSection(section(ReportSection::Freigaben), QStringLiteral("Freigaben"), QStringLiteral(" ORDER BY Name"),
                      QStringLiteral("Freigaben"), FieldName, ID, true);
}

// A printer's properties and network cards are requested even when the Drucker section is off;
// PrintNIC then goes by its own flag. That is why the title, the indent, the field tables and the
// note depend on the flag, while the loop itself does not.
void frmReport::PrintPrinter(const QString &FieldName, qint32 ID)
{
    // The query runs whatever the flag says: the flag decides only the printer's own tables.
    const bool on = sectionOn(section(ReportSection::Drucker));
    Db::Recordset set;
    if (!openSet(set, query(QStringLiteral("Drucker"), FieldName, ID, QStringLiteral(" ORDER BY Name"))))
        return;
    if (isEmpty(set))
        return;
    ignoreErrors([&] { set.moveFirst(); });
    if (on) {
        ignoreErrors([&] { PrintEmptyLines(1); });
        ignoreErrors([&] { PrintSectionTitle(QStringLiteral("Drucker")); });
        ignoreErrors([&] { SetMarginLeft(250); });
    }
    ignoreErrors([&] { vp->setTableBorder(3); });
    int lastPage = 0;
    while (!set.eof()) {
        const qint32 printerId = fieldValue(set, QStringLiteral("ID")).toInt();
        if (on) {
            ignoreErrors([&] {
                if (set.absolutePosition() != 1 && vp->currentPage() == lastPage)
                    PrintEmptyLines(1);
            });
            // Each field becomes a one-row table of its own here, whereas fieldTableSection puts a
            // record's fields into one table. The cells are filled one by one, so a separator
            // inside a value is not taken for a column break.
            for (const QStringList &field : listedFields(set)) {
                ignoreErrors([&] {
                    vp->beginTable();
                    vp->addTable(QStringLiteral("30%|70%"), QString(), QString());
                    vp->setTableBorder(3);
                    vp->setTableCell(3, 1, -1, 1);
                    setCellBack(-1, 1, BackColor2);
                    setCellBack(-1, 2, BackColor1);
                    vp->setTableCell(34, -1, -1, 30);
                    vp->setTableCell(35, -1, -1, 30);
                    vp->setTableCell(19, -1, -1, 0);
                    vp->setTableCell(ReportPrinter::CellText, 1, 1, field.at(0));
                    vp->setTableCell(ReportPrinter::CellText, 1, 2, field.at(1));
                    vp->endTable();
                });
            }
            // Taken before the properties, network cards and note: when those run onto another
            // page, the next printer starts without the empty line.
            ignoreErrors([&] { lastPage = vp->currentPage(); });
        }
        ignoreErrors([&] { PrintPropertys(QStringLiteral("DruckerID"), printerId, 2, 2); });
        ignoreErrors([&] { PrintNIC(QStringLiteral("DruckerID"), printerId); });
        if (on) {
            ignoreErrors([&] {
                const QVariant note = fieldValue(set, QStringLiteral("Notiz"));
                if (isBlank(note))
                    return;
                beginNoteTable();
                vp->setTableCell(ReportPrinter::CellText, 1, 1, cellText(note));
                vp->endTable();
            });
        }
        ignoreErrors([&] { set.moveNext(); });
    }
    // The indent was made only with the section on, so it is undone only then.
    if (on)
        ignoreErrors([&] { SetMarginLeft(-250); });
}

namespace {

// Holds what sets one list section apart from another; listTableSection does the rest. The char
// texts are UTF-8 and have to go through QString::fromUtf8, or a caption such as Grösse would be
// garbled.
struct ListLayout
{
    ReportSection flag;
    const char *table;
    const char *sort;
    const char *title;
    const char *headerFormat;
    const char *rowFormat;
    const char *header;
    // Field names in cell order, left to right. For the drives there is one fewer than there are
    // captions, as the first cell takes an icon.
    QStringList columns;
};

// The returned reference stays valid because the table is static. The member name must be one of
// the keys below; there is no default layout to fall back on.
const ListLayout &listLayout(const QString &member)
{
    static const QHash<QString, ListLayout> layouts = {
        {QStringLiteral("PrintNIC"),
         {ReportSection::Netzwerkkarten, "NIC", " ORDER BY Name", "Netzwerkkarten", "60%|25%|>15%", "60%|25%|>15%",
          "Name|MAC-Adresse|Installation", {"Name", "MAC-Adresse", "Installationsdatum"}}},
        {QStringLiteral("PrintEnviron"),
         {ReportSection::Umgebungsvariablen, "Umgebungsvariablen", "", "Umgebungsvariablen", "40%|60%", "40%|60%",
          "Variable|Wert", {"Variable", "Wert"}}},
        {QStringLiteral("PrintBIOS"),
         {ReportSection::Bios, "Bios", "", "BIOS", "28%|28%|28%|>16%", "28%|28%|28%|>16%", "Modell|Bezeichnung|Typ|Datum",
          {"Modell", "Bezeichnung", "Typ", "Datum"}}},
        {QStringLiteral("PrintDevices"),
         {ReportSection::Systemkomponente, "Systemkomponente", "", "Systemkomponente", "46%|25%|16%|>13%",
          "46%|25%|16%|>13%", "Name|Treiber|Version|Datum", {"Name", "Treiber", "Version", "Datum"}}},
        {QStringLiteral("PrintRouting"),
         {ReportSection::Routingtabelle, "Routing", "", "Routing", "23%|23%|23%|23%|>8%", "23%|23%|23%|23%|>8%",
          "Ziel|Maske|Gateway|Schnittstelle|Metrik", {"Ziel", "Maske", "Gateway", "Schnittstelle", "Metrik"}}},
        {QStringLiteral("PrintNetzwerkLaufwerke"),
         {ReportSection::Netzlaufwerke, "[Netzwerk-Laufwerke]", " ORDER BY Zuordnung", "Netzwerk-Laufwerke", "15%|85%",
          "15%|85%", "Zuordnung|Pfad", {"Zuordnung", "Pfad"}}},
        {QStringLiteral("PrintLaufwerke"),
         {ReportSection::Laufwerke, "Laufwerke", " ORDER BY Zuordnung", "Laufwerke", "6%|15%|43%|>12%|>11%|>13%",
          "6%|15%|43%|>12%|>12%|>12%", "Typ|Zuordnung|Bezeichnung|Serien-Nr.|Grösse|Frei",
          {"Zuordnung", "Bezeichnung", "Seriennummer", "Grösse", "Frei"}}},
    };
    return layouts.find(member).value();
}

} // namespace

// Prints the column header once as its own table, then one table per record, followed by the
// record's child sections where it has them. The member name picks the layout and, for network
// cards, drives and network drives, also the extra steps.
void frmReport::listTableSection(const QString &member, const QString &FieldName, qint32 ID)
{
    const ListLayout &layout = listLayout(member);
    if (!sectionOn(section(layout.flag)))
        return;
    const bool nic = member == QLatin1String("PrintNIC");
    const bool drives = member == QLatin1String("PrintLaufwerke");
    const bool netDrives = member == QLatin1String("PrintNetzwerkLaufwerke");
    Db::Recordset set;
    if (!openSet(set, query(QString::fromUtf8(layout.table), FieldName, ID, QString::fromUtf8(layout.sort))))
        return;
    if (isEmpty(set))
        return;
    ignoreErrors([&] { set.moveFirst(); });
    ignoreErrors([&] { PrintEmptyLines(1); });
    ignoreErrors([&] { PrintSectionTitle(QString::fromUtf8(layout.title)); });
    ignoreErrors([&] { SetMarginLeft(250); });
    ignoreErrors([&] {
        vp->setTableBorder(0);
        vp->beginTable();
        vp->setTableCell(34, -1, -1, 30);
        vp->setTableCell(35, -1, -1, 30);
        vp->setTableCell(19, -1, -1, 0);
        vp->addTable(QString::fromUtf8(layout.headerFormat), QString::fromUtf8(layout.header), QString());
        vp->endTable();
    });
    const int count = set.recordCount();
    while (!set.eof()) {
        const qint32 rowId = fieldValue(set, QStringLiteral("ID")).toInt();
        const int position = set.absolutePosition();
        ignoreErrors([&] { vp->addTable(QString::fromUtf8(layout.rowFormat), QString(), QString()); });
        if (drives)
            ignoreErrors([&] { vp->setTableCell(31, -1, -1, 0); });
        // Apart from network cards, which use 3 throughout, the border depends on the place in the
        // list: four records get 2, 0, 0, 1. A single record is first and last at once and gets 2,
        // since the test for the first comes earlier.
        ignoreErrors([&] { vp->setTableBorder(nic ? 3 : position == 1 ? 2 : position == count ? 1 : 0); });
        ignoreErrors([&] { vp->setTableCell(3, 1, -1, 1); });
        ignoreErrors([&] { setCellBack(1, -1, BackColor1); });
        int column = 1;
        if (drives) {
            // The drive type is shown as an icon in cell 1. A blank type or a null image leaves
            // that cell empty.
            ignoreErrors([&] {
                const QVariant type = fieldValue(set, QStringLiteral("Typ"));
                if (isBlank(type))
                    return;
                const QImage icon = treeImage(type.toString());
                if (!icon.isNull())
                    vp->setTableCell(ReportPrinter::CellPicture, 1, 1, icon);
            });
            ignoreErrors([&] { vp->setTableCell(30, -1, -1, 0); });
            // The texts start beside the icon: Zuordnung goes to cell 2 and Frei to cell 6, in
            // line with the six captions.
            column = 2;
        }
        for (const QString &name : layout.columns) {
            ignoreErrors([&] { vp->setTableCell(ReportPrinter::CellText, 1, column, cellText(fieldValue(set, name))); });
            // Counted outside the guarded call, so a field that cannot be read leaves its own cell
            // empty and the values after it stay under their captions.
            ++column;
        }
        ignoreErrors([&] { vp->endTable(); });
        // Shared by network cards and drives, which print it at different points. It is a
        // full-width row, and a blank note adds nothing.
        const auto noteRow = [&] {
            ignoreErrors([&] {
                const QVariant note = fieldValue(set, QStringLiteral("Notiz"));
                if (isBlank(note))
                    return;
                vp->addTable(QStringLiteral("100%"), QString(), QString());
                vp->setTableCell(ReportPrinter::TableRows, -1, -1, 1);
                vp->setTableCell(ReportPrinter::CellText, 1, 1, cellText(note));
                setCellBack(-1, -1, BackColor1);
                vp->endTable();
            });
        };
        // For a card the IP settings come between its row and the note; a drive has its note
        // directly under the row. Lists other than these three end with the row.
        if (nic) {
            ignoreErrors([&] { PrintIPSettings(rowId); });
            noteRow();
            ignoreErrors([&] { PrintEmptyLines(1); });
            ignoreErrors([&] { PrintPropertys(QStringLiteral("NICID"), rowId, 0, 1); });
        } else if (netDrives) {
            ignoreErrors([&] { PrintPropertys(QStringLiteral("NetzlaufwerkID"), rowId, 0, 1); });
        } else if (drives) {
            noteRow();
            ignoreErrors([&] { PrintPropertys(QStringLiteral("LaufwerksID"), rowId, 0, 1); });
        }
        ignoreErrors([&] { set.moveNext(); });
    }
    ignoreErrors([&] { SetMarginLeft(-250); });
}

// These wrappers pass their own name as the key into listLayout, so a changed name must be changed
// in the table too.
void frmReport::PrintNIC(const QString &FieldName, qint32 ID) { listTableSection(QStringLiteral("PrintNIC"), FieldName, ID); }
void frmReport::PrintEnviron(const QString &FieldName, qint32 ID) { listTableSection(QStringLiteral("PrintEnviron"), FieldName, ID); }
void frmReport::PrintBIOS(const QString &FieldName, qint32 ID) { listTableSection(QStringLiteral("PrintBIOS"), FieldName, ID); }
void frmReport::PrintDevices(const QString &FieldName, qint32 ID) { listTableSection(QStringLiteral("PrintDevices"), FieldName, ID); }
void frmReport::PrintRouting(const QString &FieldName, qint32 ID) { listTableSection(QStringLiteral("PrintRouting"), FieldName, ID); }
void frmReport::PrintNetzwerkLaufwerke(const QString &FieldName, qint32 ID)
{
    listTableSection(QStringLiteral("PrintNetzwerkLaufwerke"), FieldName, ID);
}
void frmReport::PrintLaufwerke(const QString &FieldName, qint32 ID) { listTableSection(QStringLiteral("PrintLaufwerke"), FieldName, ID); }
