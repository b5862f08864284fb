#include "frmReport.h"

#include "ListPrinter.h"
#include "ReportControl.h"

#include <Globals.h>

void frmReport::GenerateList(const QString &Title, const QString &Fields, const QString &Table, const QString &Sort,
    const QString &Layout, qint16 Orientation, qint32 CustomerId)
{
    ListPrinter::Report report;
    report.vp = vp;
    report.PrintEmptyLines = [this](int Count) { PrintEmptyLines(Count); };
    report.PrintSectionTitle = [this](const QString &Title, bool Flag) { PrintSectionTitle(Title, Flag); };
    report.BackColor1 = BackColor1;
    ListPrinter::generate(
        report, modGeneral::DbConnection, { Title, Fields, Table, Sort, Layout, Orientation, CustomerId });
}
