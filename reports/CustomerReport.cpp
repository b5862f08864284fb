/*
 * Turns a tree node into a finished document and sends it to the printer, the preview or a file.
 * The node's key is split into kind and field, operationFor looks up what that kind prints, and a
 * fresh report form produces it. Questions to the user come before the document is generated, so a
 * cancel at any of them leaves nothing half done. The form lives only for the duration of one
 * call.
 */
#include "CustomerReport.h"

#include "ReportControl.h"
#include "TidyHtmlExport.h"
#include "frmReport.h"
#include "frmReportOptions.h"

#include <MousePointer.h>
#include <OpenAddress.h>
#include <WriteFailure.h>
#include <StatusText.h>
#include <ReportSections.h>

#include <prompts/UiPrompts.h>

#include <db/DbError.h>

#include <QCoreApplication>
#include <QFile>

#include <memory>

namespace CustomerReport {

// The first row whose kind matches exactly decides, so the caller must pass lower case. A kind
// without a row, "root" among them, keeps the default Nothing and leads to an empty document.
Operation operationFor(const QString &Kind, const QString &Field, qint32 Id, const QString &ParentTable)
{
    struct Row
    {
        const char *kind;
        bool chooser;
        const char *proc;
        // Selects the argument list the section printer is called with; the switch below builds
        // it, and a new form of arguments needs a case there too.
        enum { None, IdOnly, ParentKey, IdColumn, LowerId, FieldKey } args;
    };
    static const Row rows[] = {
        {"kunden", true, "", Row::None},
        {"server", true, "PrintServer", Row::IdOnly},
        {"arbeitstation", true, "PrintArbeitstation", Row::IdOnly},
        {"bios", false, "PrintBIOS", Row::ParentKey},
        {"umgebungsvariablen", false, "PrintEnviron", Row::ParentKey},
        {"routing", false, "PrintRouting", Row::ParentKey},
        {"systemkomponente", false, "PrintDevices", Row::ParentKey},
        {"grafikkarten", false, "PrintGraphicCard", Row::ParentKey},
        {"laufwerke", true, "PrintLaufwerke", Row::IdColumn},
        {"freigaben", false, "PrintShares", Row::ParentKey},
        {"netzwerk-laufwerke", true, "PrintNetzwerkLaufwerke", Row::IdColumn},
        {"drucker", true, "PrintPrinter", Row::LowerId},
        {"router", true, "PrintRouter", Row::IdOnly},
        {"netzwerk", true, "PrintNIC", Row::LowerId},
        {"dienste", false, "PrintServices", Row::ParentKey},
        {"software", false, "PrintSoftware", Row::ParentKey},
        {"dfü", false, "PrintRas", Row::ParentKey},
        {"dns_zonen", true, "PrintDNS", Row::LowerId},
        {"dns_zoneninfo", false, "PrintZonenInfo", Row::IdOnly},
        {"dhcp_bereiche", true, "PrintDHCP", Row::LowerId},
        {"dhcp_bereichsoptionen", false, "PrintDHCPBereichsoptionen", Row::IdOnly},
        {"globale_gruppen", false, "PrintGlobalGroups", Row::ParentKey},
        {"lokale_gruppen", false, "PrintLocalGroups", Row::ParentKey},
        {"benutzer", false, "PrintUsers", Row::ParentKey},
        {"eigenschaften", false, "PrintPropertys", Row::FieldKey},
    };
    Operation op;
    for (const Row &row : rows) {
        // The names are read as UTF-8 because "dfü" is not plain ASCII and would otherwise fail to
        // match.
        if (Kind != QString::fromUtf8(row.kind))
            continue;
        op.chooserFirst = row.chooser;
        if (row.args == Row::None) {
            op.kind = Operation::WholeReport;
            return op;
        }
        op.kind = Operation::Section;
        op.procName = QString::fromUtf8(row.proc);
        // For Id 7 under the parent "server", ParentKey gives "serverID" and 7, while IdOnly gives
        // just 7. IdColumn and LowerId differ only in the spelling of the column name, and
        // FieldKey passes on the column found in the node's key.
        switch (row.args) {
        case Row::IdOnly: op.args = QVariantList{QVariant(Id)}; break;
        case Row::ParentKey: op.args = {QString(ParentTable + QStringLiteral("ID")), Id}; break;
        case Row::IdColumn: op.args = {QStringLiteral("ID"), Id}; break;
        case Row::LowerId: op.args = {QStringLiteral("id"), Id}; break;
        case Row::FieldKey: op.args = {Field, Id}; break;
        case Row::None: break;
        }
        return op;
    }
    return op;
}

void PrintCustomerReport(const QString &Key, qint32 Id, const QString &ParentTable, int Mode, const Hooks &hooks)
{
    auto report = std::make_unique<frmReport>(hooks.parent);
    // The flag has to be set while the form still exists. Afterwards report is null, so every use
    // of this is followed by leaving the function.
    const auto cancel = [&] {
        report->ReportCancelled = true;
        report.reset();
    };

    QString kind = QStringLiteral("root");
    QString field;
    if (Key != QLatin1String("root")) {
        const int colon = Key.indexOf(QLatin1Char(':'));
        const int equals = Key.indexOf(QLatin1Char('='));
        // "Eigenschaften:ServerID=7" gives the field "ServerID" and the kind "eigenschaften".
        // Without a colon the whole key is the kind, and without an equals sign after the colon
        // the field stays empty. The number itself is not read here; it arrives as Id.
        if (colon >= 0 && equals > colon)
            field = Key.mid(colon + 1, equals - colon - 1);
        kind = Key.left(colon < 0 ? Key.size() : colon).toLower();
    }

    // The export file is written once, when the document is finished (contents in front, footers drawn,
    // a web page tidied): the control must not put an early version of it under the user's name.
    QString exportFile;
    if (Mode == Print) {
        if (!report->vp->printDialog())
            return cancel();
    } else if (Mode == Export) {
        if (!report->ExportReport())
            return cancel();
        exportFile = report->vp->exportFile();
        report->vp->setExportFile(QString());
    }

    // Has to run before the chooser, whose answer it would otherwise overwrite. Kinds without a
    // chooser go on with the selection made here.
    modGeneral::SelectAllReportSections();
    // Lets pending events, such as repaints after a dialog has closed, be handled before the
    // document is generated.
    QCoreApplication::processEvents();

    const Operation op = operationFor(kind, field, Id, ParentTable);
    if (op.chooserFirst) {
        // A hook replaces the built-in chooser completely, and its false counts as a cancel just
        // the same.
        const bool chosen = hooks.showReportOptions ? hooks.showReportOptions(kind)
                                                    : frmReportOptions::ShowFor(kind, hooks.parent);
        if (!chosen)
            return cancel();
    }
    try {
        if (op.kind == Operation::WholeReport) {
            report->GenerateReport();
        } else if (op.kind == Operation::Section) {
            report->CallPrintProc(op.procName, op.args);
        } else {
            // Nothing to print for this node: an empty document all the same.
            report->vp->startDoc();
            report->vp->endDoc();
        }
    } catch (const Db::DbError &error) {
        // Only a lost connection is handled here. Other database errors go on to the caller, and
        // the unique_ptr destroys the form on the way out.
        if (!error.isConnectionLost())
            throw;
        // Without the server the report would lack whole sections: nothing is printed, shown or written.
        modGeneral::SetStatus(QString());
        modGeneral::SetMousePointer(0);
        UiPrompts::message(QStringLiteral("Die Dokumentation wurde nicht erstellt: %1").arg(error.description()),
                           UiPrompts::Buttons::Ok, UiPrompts::Icon::Critical);
        return cancel();
    }

    // The document is complete from here on. A Mode other than the three known values would
    // generate it and then drop it without output.
    if (Mode == Preview) {
        if (hooks.showModal)
            hooks.showModal(*report);
        else
            report->exec();
    } else if (Mode == Print) {
        if (!report->vp->printDocument())
            UiPrompts::message(report->vp->errorString(), UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
    } else if (Mode == Export) {
        const QString &file = exportFile;
        const int format = report->vp->exportFormat();
        ReportPrinter::ExportFinish finish;
        // Tidying applies to web pages only, so for RTF the finishing step stays unset.
        if (format != ReportPrinter::ExportRtf)
            finish = tidyHtmlPage;
        if (!report->vp->writeExport(file, format, finish)) {
            const QString error = report->vp->errorString();
            // The control's own error text comes first; the general write failure message, which
            // names the file, stands in when there is none.
            UiPrompts::message(error.isEmpty() ? WriteFailure::message(file, QString()) : error, UiPrompts::Buttons::Ok,
                UiPrompts::Icon::Exclamation);
        } else if (UiPrompts::message(QStringLiteral("Möchten Sie die erstellte Datei jetzt ansehen?"),
                       UiPrompts::Buttons::YesNo, UiPrompts::Icon::Question)
            == UiPrompts::Result::Yes) {
            if (hooks.openFile)
                hooks.openFile(file);
            else
                modGeneral::OpenAddress(hooks.parent, file);
        }
        report->vp->setExportFile(QString());
    }
    // The form must outlive the modal preview and the error texts read from it above, so it is
    // released last.
    report.reset();
}

} // namespace CustomerReport
