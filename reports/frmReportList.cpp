/*
 * Bundles the form's print control, a colour and two printing helpers into a ListPrinter::Report,
 * lets ListPrinter::generate lay out the requested list through them, and passes its result back
 * to the caller.
 */
#include "frmReport.h"

#include "ListPrinter.h"
#include "ReportControl.h"

#include <Globals.h>
#include <StatusText.h>

bool frmReport::GenerateList(const QString &Title, const QString &Fields, const QString &Table, const QString &Sort,
    const QString &Layout, qint16 Orientation, qint32 CustomerId)
{
    ListPrinter::Report report;
    report.vp = vp;
    // Both callbacks capture this, so the report must not outlive the form; it is local and ends
    // with the call.
    report.PrintEmptyLines = [this](int count) { PrintEmptyLines(count); };
    report.PrintSectionTitle = [this](const QString &heading, bool flag) { PrintSectionTitle(heading, flag); };
    report.BackColor1 = BackColor1;
    const bool shown = ListPrinter::generate(
        report, modGeneral::DbConnection, { Title, Fields, Table, Sort, Layout, Orientation, CustomerId });
    // The pages' progress text goes when the list is laid out.
    modGeneral::SetStatus(QString());
    return shown;
}
