// The section printers for DHCP and DNS services, properties, IP settings, software, dial-up and services.
#include "frmReport.h"

#include "ReportSupport.h"

#include <ReportSections.h>

#include "ReportControl.h"

#include <cmath>

using namespace ReportSupport;
using modGeneral::ReportSection;

namespace {
int section(ReportSection s) { return static_cast<int>(s); }
} // namespace

// KeyField must name a column of the DHCP table; the row where it equals Id is the server to
// print.
void frmReport::PrintDHCP(const QString &KeyField, qint32 Id)
{
    serviceSection(true, KeyField, Id);
}

// Same path as PrintDHCP, but KeyField must name a column of the DNS table.
void frmReport::PrintDNS(const QString &KeyField, qint32 Id)
{
    serviceSection(false, KeyField, Id);
}

// Works in two steps: find the service row for the given key, then list its children, which are
// scopes for DHCP and zones for DNS. Nothing is printed until both queries have returned rows, so
// a service without children prints neither a title nor its properties.
void frmReport::serviceSection(bool dhcp, const QString &KeyField, qint32 Id)
{
    if (!sectionOn(section(dhcp ? ReportSection::DhcpServerdaten : ReportSection::DnsServerdaten)))
        return;
    Db::Recordset set;
    if (!openSet(set, (dhcp ? QStringLiteral("Select ID from DHCP where ") : QStringLiteral("Select ID from DNS where "))
                     + KeyField + QStringLiteral(" = ") + QString::number(Id)))
        return;
    if (isEmpty(set))
        return;
    ignoreErrors([&] { set.moveFirst(); });
    // Only the first matching service is used; its ID links the children and the properties.
    const qint32 serviceId = fieldValue(set, QStringLiteral("ID")).toInt();
    // The same recordset is opened again for the children, so the first result is closed here.
    set.close();
    if (!openSet(set, dhcp ? QStringLiteral("Select ID, Subnet from DHCP_Bereiche where DHCPID = ") + QString::number(serviceId)
                           : QStringLiteral("Select ID, Name from DNS_Zonen where DNSID = ") + QString::number(serviceId)))
        return;
    if (isEmpty(set))
        return;
    ignoreErrors([&] { set.moveFirst(); });
    ignoreErrors([&] { PrintEmptyLines(1); });
    ignoreErrors([&] { PrintSectionTitle(dhcp ? QStringLiteral("DHCP-Server") : QStringLiteral("DNS-Server"), true); });
    // The margin is moved by an amount, not set to a position, so it needs the matching -250 after
    // the loop. The early returns all lie above this line, which keeps the pair balanced.
    // boxedRows adds its own 250, so the inner tables sit 500 in.
    ignoreErrors([&] { SetMarginLeft(250); });
    while (!set.eof()) {
        const qint32 childId = fieldValue(set, QStringLiteral("ID")).toInt();
        ignoreErrors([&] {
            // Positions count from 1, so the blank line separates entries and is left out before
            // the first one.
            if (set.absolutePosition() != 1)
                PrintEmptyLines(1);
        });
        ignoreErrors([&] {
            const QVariant heading = fieldValue(set, dhcp ? QStringLiteral("Subnet") : QStringLiteral("Name"));
            // A child without a heading still gets its table below, just without a title.
            if (!heading.isNull() && heading.isValid())
                PrintSectionTitle(heading.toString(), true);
        });
        ignoreErrors([&] {
            if (dhcp)
                PrintDHCPBereichsoptionen(childId);
            else
                PrintZoneninfo(childId);
        });
        ignoreErrors([&] { set.moveNext(); });
    }
    ignoreErrors([&] { SetMarginLeft(-250); });
    // Printed after the margin is back, so the properties of the service line up with its title
    // and not with its children.
    ignoreErrors([&] { PrintPropertys(dhcp ? QStringLiteral("DHCPID") : QStringLiteral("DNSID"), serviceId, 2, 0); });
}

// The trailing -1 tells boxedRows that there are no properties to add. The brackets in the query
// make Option read as a column name instead of a keyword.
void frmReport::PrintDHCPBereichsoptionen(qint32 ScopeId)
{
    boxedRows(QStringLiteral("Select * from DHCP_Bereichsoptionen where bereichID = ") + QString::number(ScopeId)
                  + QStringLiteral(" ORDER BY [Option]"),
              QStringLiteral("40%|60%"), QStringLiteral("Option|Wert"), {QStringLiteral("Option"), QStringLiteral("Wert")}, -1);
}

// ZoneId is passed twice: in the query for the zone's rows, and as the last argument so that
// boxedRows adds the zone's properties.
void frmReport::PrintZoneninfo(qint32 ZoneId)
{
    boxedRows(QStringLiteral("Select * from DNS_Zoneninfo where ZonenID = ") + QString::number(ZoneId)
                  + QStringLiteral(" ORDER BY Name"),
              QStringLiteral("40%|20%|40%"), QStringLiteral("Name|Typ|Daten"),
              {QStringLiteral("Name"), QStringLiteral("Typ"), QStringLiteral("Daten")}, ZoneId);
}

// Prints a header and then one single-row table per record, all with the same format so that the
// columns line up. Format, header and columns must have the same number of parts, in the same
// order. An empty result prints nothing and leaves the margin alone.
void frmReport::boxedRows(const QString &sql, const QString &format, const QString &header, const QStringList &columns,
                          qint32 zoneId)
{
    Db::Recordset set;
    if (!openSet(set, sql))
        return;
    if (isEmpty(set))
        return;
    ignoreErrors([&] { set.moveFirst(); });
    ignoreErrors([&] { SetMarginLeft(250); });
    ignoreErrors([&] {
        vp->setTableBorder(0);
        vp->beginTable();
        vp->setTableCell(34, -1, -1, 30);
        vp->setTableCell(35, -1, -1, 30);
        vp->setTableCell(19, -1, -1, 0);
        vp->addTable(format, header, QString());
    });
    const int count = set.recordCount();
    while (!set.eof()) {
        const int position = set.absolutePosition();
        ignoreErrors([&] { vp->beginTable(); });
        ignoreErrors([&] { vp->addTable(format, QString(), QString()); });
        // The border depends on the place in the list: three records get 2, 0 and 1. The first
        // test wins, so a single record, both first and last, gets 2.
        ignoreErrors([&] { vp->setTableBorder(position == 1 ? 2 : position == count ? 1 : 0); });
        ignoreErrors([&] { vp->setTableCell(ReportPrinter::TableRows, -1, -1, 1); });
        ignoreErrors([&] { setCellBack(1, -1, BackColor1); });
        // Table columns count from 1, so the first name in the list goes to column 1.
        int column = 1;
        for (const QString &name : columns) {
            ignoreErrors([&] { vp->setTableCell(ReportPrinter::CellText, 1, column, cellText(fieldValue(set, name))); });
            ++column;
        }
        ignoreErrors([&] { vp->endTable(); });
        ignoreErrors([&] { set.moveNext(); });
    }
    ignoreErrors([&] { vp->setTableCell(ReportPrinter::TableRows, -1, -1, 0); });
    ignoreErrors([&] { vp->setTableBorder(0); });
    ignoreErrors([&] { vp->endTable(); });
    // Any id from 0 up counts as a zone; only a negative one means none. The margin is still
    // shifted here, so the properties stand directly under the zone's table.
    if (zoneId >= 0)
        ignoreErrors([&] { PrintPropertys(QStringLiteral("ZonenID"), zoneId, 1, 0); });
    ignoreErrors([&] { SetMarginLeft(-250); });
}

// Dial-up connections and services share recordRows; false selects the dial-up table, its four
// columns and its section flag.
void frmReport::PrintRas(const QString &KeyField, qint32 Id)
{
    recordRows(false, KeyField, Id);
}

void frmReport::PrintServices(const QString &KeyField, qint32 Id)
{
    recordRows(true, KeyField, Id);
}

// Prints a closed header table and then one table per record, followed by a note row where the
// record has a note. The services flag picks the section, query, title, format and cells together,
// so a new column has to be added to the format, the header and the cell calls alike.
void frmReport::recordRows(bool services, const QString &KeyField, qint32 Id)
{
    if (!sectionOn(section(services ? ReportSection::Dienste : ReportSection::DfueVerbindungen)))
        return;
    const QString format = services ? QStringLiteral("55%|30%|>15%") : QStringLiteral("25%|25%|25%|25%");
    Db::Recordset set;
    if (!openSet(set, (services ? QStringLiteral("Select * from Dienste where ") : QStringLiteral("Select * from DFÜ where "))
                     + KeyField + QStringLiteral(" = ") + QString::number(Id) + QStringLiteral(" ORDER BY Name")))
        return;
    if (isEmpty(set))
        return;
    ignoreErrors([&] { set.moveFirst(); });
    ignoreErrors([&] { PrintEmptyLines(1); });
    ignoreErrors([&] { PrintSectionTitle(services ? QStringLiteral("Dienste") : QStringLiteral("DFÜ-Verbindungen"), true); });
    ignoreErrors([&] { SetMarginLeft(250); });
    ignoreErrors([&] {
        vp->setTableBorder(0);
        vp->beginTable();
        vp->setTableCell(34, -1, -1, 30);
        vp->setTableCell(35, -1, -1, 30);
        vp->setTableCell(19, -1, -1, 0);
        vp->addTable(format, services ? QStringLiteral("Name|Service|Status") : QStringLiteral("Name|Telefon|Benutzer|Passwort"),
                     QString());
        vp->endTable();
    });
    while (!set.eof()) {
        ignoreErrors([&] { vp->beginTable(); });
        ignoreErrors([&] { vp->addTable(format, QString(), QString()); });
        ignoreErrors([&] { vp->setTableBorder(3); });
        if (services) {
            ignoreErrors([&] {
                vp->setTableCell(34, -1, -1, 30);
                vp->setTableCell(35, -1, -1, 30);
            });
        }
        ignoreErrors([&] { vp->setTableCell(3, 1, -1, 1); });
        ignoreErrors([&] { setCellBack(1, -1, BackColor1); });
        // Writes one field into row 1 of the table that is open at the moment, so it may only be
        // called between beginTable and endTable.
        const auto cell = [&](int column, const QString &field) {
            ignoreErrors([&] { vp->setTableCell(ReportPrinter::CellText, 1, column, cellText(fieldValue(set, field))); });
        };
        cell(1, QStringLiteral("Name"));
        if (services) {
            cell(2, QStringLiteral("Service"));
            ignoreErrors([&] {
                const QVariant status = fieldValue(set, QStringLiteral("Status"));
                bool ok = false;
                const double number = status.toString().trimmed().toDouble(&ok);
                // Null or text that is no number leaves the cell untouched. Of the numbers, 0
                // gives an empty text and any other value, such as 1 or -1, gives "Gestartet".
                if (status.isNull() || !ok)
                    return;
                vp->setTableCell(ReportPrinter::CellText, 1, 3, number != 0 ? QStringLiteral("Gestartet") : QString());
            });
        } else {
            cell(2, QStringLiteral("Telefon"));
            cell(3, QStringLiteral("Benutzer"));
            cell(4, QStringLiteral("Passwort"));
        }
        ignoreErrors([&] { vp->endTable(); });
        ignoreErrors([&] {
            // The column is looked up first because the query takes whatever columns the table
            // has, and Notiz need not be among them.
            if (set.fieldIndex(QStringLiteral("Notiz")) < 0)
                return;
            const QVariant note = fieldValue(set, QStringLiteral("Notiz"));
            if (isBlank(note))
                return;
            // Comes after endTable, so the note stands below its record as a row with a layout of
            // its own.
            printNoteHeaderRow(QStringLiteral("10%|90%"), note);
        });
        ignoreErrors([&] { set.moveNext(); });
    }
    ignoreErrors([&] { SetMarginLeft(-250); });
}

// KeyField names the column of Eigenschaften that points to the owner, such as DHCPID, DNSID or
// ZonenID. Unlike the record lists above, all rows go into one table. Both blank-line counts apply
// only when there are properties, so an owner without any leaves no gap.
void frmReport::PrintPropertys(const QString &KeyField, qint32 Id, qint32 LinesBefore, qint32 LinesAfter)
{
    if (!sectionOn(section(ReportSection::Eigenschaften)))
        return;
    Db::Recordset set;
    if (!openSet(set, QStringLiteral("Select Name, Wert from Eigenschaften where ") + KeyField + QStringLiteral(" = ")
                     + QString::number(Id) + QStringLiteral(" ORDER BY Name")))
        return;
    if (isEmpty(set))
        return;
    ignoreErrors([&] { set.moveFirst(); });
    ignoreErrors([&] { PrintEmptyLines(LinesBefore); });
    ignoreErrors([&] {
        vp->setTableBorder(0);
        vp->beginTable();
        vp->setTableCell(34, -1, -1, 30);
        vp->setTableCell(35, -1, -1, 30);
        vp->setTableCell(19, -1, -1, 0);
        vp->addTable(QStringLiteral("40%|60%"), QStringLiteral("Eigenschaften"), QString());
        // The table gets its full number of rows before the loop, because the loop only fills
        // cells that already exist.
        vp->setTableCell(ReportPrinter::TableRows, -1, -1, set.recordCount());
        setCellBack(-1, 1, BackColor2);
        setCellBack(-1, 2, BackColor1);
        // Row 0 is the header. It is set after the column colours, which would otherwise cover it.
        vp->setTableCell(ReportPrinter::CellBackColor, 0, 1, 0);
        vp->setTableCell(ReportPrinter::CellBackColor, 0, 2, 0);
        vp->setTableCell(8, 1, -1, 1);
    });
    while (!set.eof()) {
        // The record position doubles as the table row: both count from 1, and row 0 stays the
        // header.
        const int position = set.absolutePosition();
        ignoreErrors([&] { vp->setTableCell(ReportPrinter::CellText, position, 1, cellText(fieldValue(set, QStringLiteral("Name")))); });
        ignoreErrors([&] { vp->setTableCell(ReportPrinter::CellText, position, 2, cellText(fieldValue(set, QStringLiteral("Wert")))); });
        ignoreErrors([&] { set.moveNext(); });
    }
    ignoreErrors([&] { vp->endTable(); });
    ignoreErrors([&] { PrintEmptyLines(LinesAfter); });
}

// Prints the first Netzwerk row of the adapter as one header row and one value row. No section
// flag is asked here, so the caller decides whether the block appears.
void frmReport::PrintIPSettings(qint32 NicId)
{
    Db::Recordset set;
    if (!openSet(set, QStringLiteral("Select * from Netzwerk where NICID = ") + QString::number(NicId)))
        return;
    if (isEmpty(set))
        return;
    ignoreErrors([&] { set.moveFirst(); });
    ignoreErrors([&] {
        vp->beginTable();
        vp->addTable(QStringLiteral("10%|18%|18%|18%|18%|18%"), QStringLiteral("DHCP|IP-Adresse|Subnet-Mask|Gateway|DNS|WINS"),
                     QString());
        vp->setTableBorder(1);
        vp->setTableCell(ReportPrinter::TableRows, -1, -1, 1);
        setCellBack(0, -1, BackColor2);
        setCellBack(1, -1, BackColor1);
    });
    // Turns the stored value into a word: "0" and "False" give "Nein", "-1" and "True" give "Ja",
    // and null leaves the cell empty.
    ignoreErrors([&] {
        const QVariant dhcp = fieldValue(set, QStringLiteral("DHCP"));
        if (dhcp.isNull() || !dhcp.isValid())
            return;
        const QString text = dhcp.toString().trimmed();
        bool ok = false;
        const double number = text.toDouble(&ok);
        bool off = ok && number == 0;
        if (!ok) {
            // A check box stored as a word; any other text is no number and leaves the cell empty.
            if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                off = true;
            else if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) != 0)
                return;
        }
        vp->setTableCell(ReportPrinter::CellText, 1, 1, off ? QStringLiteral("Nein") : QStringLiteral("Ja"));
    });
    // Column 1 holds the DHCP word, so the five fields fill columns 2 to 6. Their order must
    // follow the header above.
    int column = 2;
    for (const char *field : {"IP", "Subnet", "Gateway", "DNS", "WINS"}) {
        ignoreErrors([&] { vp->setTableCell(ReportPrinter::CellText, 1, column, cellText(fieldValue(set, QString::fromLatin1(field)))); });
        ++column;
    }
    ignoreErrors([&] { vp->endTable(); });
}

// Prints each product as its own table of field name and value, and tries to keep every table on
// one page.
void frmReport::PrintSoftware(const QString &KeyField, qint32 Id)
{
    if (!sectionOn(section(ReportSection::Software)))
        return;
    Db::Recordset set;
    if (!openSet(set, QStringLiteral("Select * from Software where ") + KeyField + QStringLiteral(" = ") + QString::number(Id)
                     + QStringLiteral(" ORDER BY Produkt")))
        return;
    if (isEmpty(set))
        return;
    ignoreErrors([&] { set.moveFirst(); });
    ignoreErrors([&] { PrintEmptyLines(1); });
    ignoreErrors([&] { PrintSectionTitle(QStringLiteral("Software"), true); });
    ignoreErrors([&] { SetMarginLeft(250); });
    ignoreErrors([&] { vp->setTableBorder(3); });
    // No page has the number 0, so the comparison below cannot match before the first product is
    // printed.
    int lastPage = 0;
    while (!set.eof()) {
        ignoreErrors([&] {
            // The gap is added only when the previous product ended on the page that is current
            // now; at the top of a new page it would be wasted.
            if (vp->currentPage() == lastPage && set.absolutePosition() != 1)
                PrintEmptyLines(1);
        });
        QList<QStringList> rows;
        // Leaves out the first three fields and the last one: with 10 fields, indexes 3 to 8 are
        // read. With fewer than five fields the loop does not run.
        for (int column = 3; column <= set.fieldCount() - 2; ++column) {
            const QVariant value = fieldValue(set, column);
            // Blank values get no row, so the tables differ in length from product to product. The
            // rows are collected first because their number is needed for the height.
            if (!isBlank(value))
                rows.append({set.fieldName(column), cellText(value)});
        }
        ignoreErrors([&] {
            // Reckons one and a half text heights per row plus one row to spare. With a text
            // height of 200 and 5 rows that is 200 * 1.5 * 6 = 1800.
            if (!rows.isEmpty())
                NewPageIfNeeded(int(std::nearbyint(vp->textHeight(QStringLiteral("W")) * 1.5 * (rows.size() + 1))));
        });
        ignoreErrors([&] {
            vp->beginTable();
            vp->setTableCell(34, -1, -1, 30);
            vp->setTableCell(35, -1, -1, 30);
            vp->setTableCell(19, -1, -1, 0);
            // Structured rows: a value such as "Version 1.0; SP2" stays in its one cell.
            vp->addTable(QStringLiteral("30%|70%"), QString(), rows);
            vp->setTableBorder(3);
            setCellBack(-1, 1, BackColor2);
            setCellBack(-1, 2, BackColor1);
            vp->endTable();
        });
        // Read after the table is finished, so a table that ran on to another page counts with the
        // page it ended on.
        ignoreErrors([&] { lastPage = vp->currentPage(); });
        ignoreErrors([&] { set.moveNext(); });
    }
    ignoreErrors([&] { SetMarginLeft(-250); });
}
