// Times the documentation report of a customer with 200 machines and of a typical customer with about
// 20: the whole report to the finished document (split into the sections' queries and the layout), the
// PDF write, the pages and the peak memory; with TABULO_REPORT_EXPORT also the web page and RTF export.
// Runs on SQLite in a temporary folder, or on PostgreSQL when TABULO_TEST_PG holds a login; the database
// is created and dropped again.

#include "BenchSize.h"
#include "InventoryGenerator.h"

#include <Globals.h>
#include <ReportControl.h>
#include <ReportSections.h>
#include <ReportSupport.h>
#include <TestDatabase.h>
#include <TidyHtmlExport.h>
#include <frmReport.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void reportOf(int customer, const char *what)
{
    modGeneral::GridRecordset.open(QStringLiteral("Select * from Kunden where id = ") + QString::number(customer),
                                   modGeneral::DbConnection);
    modGeneral::GridRecordset.moveFirst();
    modGeneral::SelectAllReportSections();
    modGeneral::ReportSections[modGeneral::ReportSection::Inhaltsverzeichnis] = true;
    ReportSupport::queryStats() = {};
    frmReport report;
    QElapsedTimer timer;
    timer.start();
    report.GenerateReport();
    const double total = double(timer.nsecsElapsed()) / 1e6;
    const auto stats = ReportSupport::queryStats();
    const double sql = double(stats.nanoseconds) / 1e6;
    QTemporaryDir dir;
    // TABULO_REPORT_PDF keeps the PDF of the typical customer for looking at.
    const QString kept = qEnvironmentVariable("TABULO_REPORT_PDF");
    const QString file = !kept.isEmpty() && customer == 2 ? kept : dir.filePath(QStringLiteral("report.pdf"));
    timer.restart();
    const bool ok = report.vp->writePdf(file);
    const double pdf = double(timer.nsecsElapsed()) / 1e6;
    std::printf("  %-34s %6d pages %7lld statements  total %8.1f ms  sql %8.1f ms  layout %8.1f ms  pdf %8.1f ms%s\n",
                what, report.vp->pageCount(), stats.statements, total, sql, total - sql, pdf, ok ? "" : " (PDF failed)");
    // TABULO_REPORT_EXPORT=folder keeps both customers' web page (tidied as the export command does) and
    // word-processor file there, for opening them in a browser or word processor.
    const QString exportFolder = qEnvironmentVariable("TABULO_REPORT_EXPORT");
    if (!exportFolder.isEmpty()) {
        const QString base = QStringLiteral("%1/kunde-%2").arg(exportFolder).arg(customer);
        timer.restart();
        bool written = report.vp->writeExport(base + QStringLiteral(".htm"), ReportPrinter::ExportHtml)
            && TidyHtmlExport(base + QStringLiteral(".htm"));
        const double html = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        written = report.vp->writeExport(base + QStringLiteral(".rtf"), ReportPrinter::ExportRtf) && written;
        const double rtf = double(timer.nsecsElapsed()) / 1e6;
        std::printf("  %-34s web page %.0f KB in %.1f ms, word-processor file %.0f KB in %.1f ms%s\n", "",
                    QFileInfo(base + QStringLiteral(".htm")).size() / 1024.0, html,
                    QFileInfo(base + QStringLiteral(".rtf")).size() / 1024.0, rtf, written ? "" : " (export failed)");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString engine = qEnvironmentVariableIsSet("TABULO_TEST_PG") ? QStringLiteral("postgres") : QStringLiteral("sqlite");
    TestDatabase db(engine);
    if (!db.isReady()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.errorText()));
        return 1;
    }
    Db::Connection connection = db.connection();
    InventoryShape shape;
    shape.customers = BenchSize::sized(50, 5);
    shape.machines = BenchSize::sized(1200, 60);
    shape.largestCustomerMachines = BenchSize::sized(200, 20);
    const InventoryFacts facts = InventoryGenerator(shape).generate(connection);
    modGeneral::DbConnection = connection;
    std::printf("Report benchmark on %s (%lld rows)\n", qPrintable(engine), facts.totalRows);
    reportOf(2, "typical customer (about 20 machines)");
    reportOf(facts.largestCustomer, "customer with 200 machines");
    std::printf("  peak memory %ld MB\n", peakKilobytes() / 1024);
    modGeneral::GridRecordset.close();
    modGeneral::DbConnection = Db::Connection();
    return 0;
}
