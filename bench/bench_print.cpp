// The printer control on a customer-sized document: layout time, PDF write time and peak memory, beside Qt's
// rich-text engine printing the same content (the exported web page in a QTextDocument) to PDF.
// bench_print [folder]   (the folder keeps the written files; default: a temporary folder)
#include "BenchSize.h"
#include "ReportPrinter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextStream>

namespace {

/** Peak resident memory in MiB since the last reset. */
double peakMemory()
{
    // Without a readable /proc, as on systems other than Linux, the figure is 0, and so are the
    // differences taken from it.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The text is read whole because /proc files report a size of 0, which makes a loop on atEnd()
    // unreliable. A line "VmHWM: 51200 kB" loses its six-character label and its unit, and 51200 /
    // 1024 gives 50 MiB.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Sets the kernel's peak mark (VmHWM) back to the memory resident now, so that a later
// peakMemory() leaves out earlier peaks. If clear_refs can't be opened, the old mark stays and the
// difference shows just the growth beyond it.
void resetPeakMemory()
{
    // QFile buffers the write; the destructor flushes it, so the reset has taken place by the time
    // the function returns.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Counts
{
    int machines = 0;
    // Table rows as counted by layOut(): 9 fields, 4 drives and 15 software lines make 28 per
    // machine, so 50 machines give 1400. Main divides the layout time by this.
    int rows = 0;
};

/** One machine per page, as the documentation report prints them: field table, drives, software, services. */
Counts layOut(ReportPrinter &vp, int machines)
{
    // The document is left open: the caller has to call endDoc() before it counts pages or writes
    // files.
    Counts counts;
    const int shade1 = ReportPrinter::colorValue(QColor(233, 233, 233));
    const int shade2 = ReportPrinter::colorValue(QColor(222, 222, 222));
    vp.setHeaderText(QStringLiteral("Tabulo||v 1.0"));
    vp.setFooterText(QStringLiteral("12.12.2026||Seite %d"));
    vp.startDoc();
    for (int m = 0; m < machines; ++m) {
        // The first machine uses the page the document starts with, so N machines need N - 1 page
        // breaks.
        if (m > 0)
            vp.newPage();
        vp.setFontBold(true);
        vp.print(QStringLiteral(" Server\r\n"));
        vp.setFontBold(false);
        vp.setMarginLeft(1690);
        vp.setTableBorder(ReportPrinter::BorderTopBottom);
        vp.beginTable();
        vp.addTable(QStringLiteral("30%|70%"), QString(), QString());
        // The 9 must match the length of the fields list below and the 9 added to counts.rows; a
        // new field means changing all three.
        vp.setTableCell(ReportPrinter::TableRows, ReportPrinter::All, ReportPrinter::All, 9);
        vp.setTableCell(ReportPrinter::CellBackColor, ReportPrinter::All, 1, shade2);
        vp.setTableCell(ReportPrinter::CellBackColor, ReportPrinter::All, 2, shade1);
        const QStringList fields = { "Name", "Funktion", "Betriebsystem", "Servicepack", "Seriennummer", "CPU",
            "Arbeitspeicher", "Installationsdatum", "Service" };
        for (int f = 0; f < fields.size(); ++f) {
            // Table rows and columns count from 1, the list from 0: for machine 3, f = 0 fills row
            // 1 with "Name" and "Name von SRV3".
            vp.setTableCell(ReportPrinter::CellText, f + 1, 1, fields.at(f));
            vp.setTableCell(ReportPrinter::CellText, f + 1, 2, QStringLiteral("%1 von SRV%2").arg(fields.at(f)).arg(m));
        }
        vp.endTable();
        counts.rows += 9;

        vp.print(QStringLiteral("\r\n Laufwerke\r\n"));
        vp.setTableBorder(ReportPrinter::BorderNone);
        vp.addTable(QStringLiteral("6%|15%|43%|>12%|>11%|>13%"),
            QStringLiteral("Typ|Zuordnung|Bezeichnung|Serien-Nr.|Grösse|Frei"), QString());
        vp.endTable();
        // Every drive is a one-row table of its own below the heading table. Both width lists add
        // up to 100%.
        for (int d = 0; d < 4; ++d) {
            vp.addTable(QStringLiteral("6%|15%|43%|>12%|>12%|>12%"), QString(), QString());
            // The border depends on the place in the group: the first row gets 2, the last 1,
            // those between 0. The 3 is tied to the loop's limit of 4.
            vp.setTableBorder(d == 0 ? 2 : (d == 3 ? 1 : 0));
            vp.setTableCell(ReportPrinter::CellBackColor, 1, ReportPrinter::All, shade1);
            // Six cells for the six columns; d = 1 gives an empty type, "D:", "Datenträger 1",
            // "4711-1", "200 GB" and "17 GB".
            const QStringList cells = { QString(), QStringLiteral("%1:").arg(QChar(u'C' + d)),
                QStringLiteral("Datenträger %1").arg(d), QStringLiteral("4711-%1").arg(d),
                QStringLiteral("%1 GB").arg(100 * (d + 1)), QStringLiteral("%1 GB").arg(17 * d) };
            for (int c = 0; c < cells.size(); ++c)
                vp.setTableCell(ReportPrinter::CellText, 1, c + 1, cells.at(c));
            vp.endTable();
            ++counts.rows;
        }

        vp.print(QStringLiteral("\r\n Software\r\n"));
        QList<QStringList> software;
        for (int s = 0; s < 14; ++s)
            software.append({ QStringLiteral("Produkt %1").arg(s), QStringLiteral("Version %1.%2").arg(m % 7).arg(s),
                QStringLiteral("Hersteller %1").arg(s % 5) });
        vp.setTableBorder(ReportPrinter::BorderTopBottom);
        vp.addTable(QStringLiteral("50%|25%|25%"), QStringLiteral("Produkt|Version|Hersteller"), software);
        vp.setTableCell(ReportPrinter::CellBackColor, ReportPrinter::All, ReportPrinter::All, shade1);
        // Row 0 is the heading. Its colour comes after the setting for all rows, which could
        // otherwise overwrite it with shade1.
        vp.setTableCell(ReportPrinter::CellBackColor, 0, ReportPrinter::All, 0);
        vp.endTable();
        // 14 products and the heading row.
        counts.rows += 15;
        // The tables moved the margin to 1690; the next machine's title has to start further left
        // again.
        vp.setMarginLeft(1440);
        ++counts.machines;
    }
    return counts;
}

/** One measurement in this process: "ours N" or "qtext N"; prints "pages layoutMs pdfMs peakMiB rows". */
int measure(const QString &engine, int machines, const QString &folder)
{
    QTextStream out(stdout);
    {
        // Warm up fonts and caches, so the figures leave out one-time start-up costs.
        ReportPrinter warm;
        // Two machines rather than one, so that the page break runs during the warm-up too. The
        // enclosing block destroys this printer before the memory mark is reset.
        layOut(warm, 2);
        warm.endDoc();
    }
    QElapsedTimer timer;
    if (engine == QLatin1String("ours")) {
        resetPeakMemory();
        // The memory in use before the work starts is subtracted at the end: a base of 60 MiB and
        // a peak of 95 are reported as 35. That peak spans layout and PDF writing together.
        const double base = peakMemory();
        ReportPrinter vp;
        timer.start();
        const Counts counts = layOut(vp, machines);
        vp.endDoc();
        const double layoutMs = timer.nsecsElapsed() / 1e6;
        timer.restart();
        if (!vp.writePdf(QStringLiteral("%1/bench_print_%2.pdf").arg(folder).arg(machines)))
            return 1;
        const double pdfMs = timer.nsecsElapsed() / 1e6;
        // Main reads these fields by position, so their order is fixed: 0 pages, 1 layout, 2 PDF,
        // 3 peak, 4 rows.
        out << vp.pageCount() << ' ' << layoutMs << ' ' << pdfMs << ' ' << peakMemory() - base << ' ' << counts.rows
            << Qt::endl;
        return 0;
    }
    // Qt's rich-text engine on the same content: the exported web page loaded and printed to PDF.
    const QString html = QStringLiteral("%1/bench_print_%2.htm").arg(folder).arg(machines);
    {
        // Producing the web page is preparation: it ends, and its printer is gone, before the
        // timer and the memory base are set.
        ReportPrinter vp;
        layOut(vp, machines);
        vp.endDoc();
        if (!vp.writeExport(html, ReportPrinter::ExportHtml))
            return 1;
    }
    QFile file(html);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // The text is loaded ahead of the base reading, so reading the file counts neither as time nor
    // as memory of the engine.
    const QString text = QString::fromUtf8(file.readAll());
    resetPeakMemory();
    const double base = peakMemory();
    timer.start();
    QTextDocument document;
    document.setHtml(text);
    QPdfWriter writer(QStringLiteral("%1/bench_print_%2_qtextdocument.pdf").arg(folder).arg(machines));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // The resolution has to be set before width() and height() are read, since both are in device
    // pixels and become the document's page size.
    writer.setResolution(300);
    document.setPageSize(QSizeF(writer.width(), writer.height()));
    // Asking for the page count makes the document finish its layout, so that work falls into
    // layoutMs. Parsing the HTML is included as well.
    const int pages = document.pageCount();
    const double layoutMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    document.print(&writer);
    const double pdfMs = timer.nsecsElapsed() / 1e6;
    out << pages << ' ' << layoutMs << ' ' << pdfMs << ' ' << peakMemory() - base << " 0" << Qt::endl;
    return 0;
}

// Runs one measurement in a new process of this same program, so memory and caches of one run
// can't colour the next. Waits without a time limit and returns the printed fields, or an empty
// list if the child doesn't start or reports failure.
QStringList runChild(const QString &engine, int machines, const QString &folder)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--measure"), engine, QString::number(machines), folder });
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return {};
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The child call from runChild(): program name, flag, engine, machine count and folder make
    // five arguments. It must be tested first, or the child would take the flag for a folder and
    // start children itself.
    if (args.size() == 5 && args.at(1) == QLatin1String("--measure"))
        return measure(args.at(2), args.at(3).toInt(), args.at(4));

    // Removed with its content when main returns, so the children's files survive just when a
    // folder is given.
    QTemporaryDir temporary;
    const QString folder = args.size() > 1 ? args.at(1) : temporary.path();
    QTextStream out(stdout);
    // Pads on the left but never cuts: a value wider than its column pushes the rest of the line
    // to the right.
    const auto column = [](const QString &value, int width) { return value.rightJustified(width); };
    const auto number = [](const QString &value) { return QString::number(value.toDouble(), 'f', 1); };

    out << "Printer control, one machine per page (each figure from a process of its own):" << Qt::endl;
    out << "pages   rows  layout ms  ms/1000 rows   pdf ms  peak MiB" << Qt::endl;
    for (const int machines : BenchSize::sized(QList<int> { 50, 200, 800 }, QList<int> { 5 })) {
        const QStringList r = runChild(QStringLiteral("ours"), machines, folder);
        // A failed child yields an empty list, which must be caught before the fields are read by
        // index.
        if (r.size() < 5) {
            out << "FEHLER bei " << machines << Qt::endl;
            return 1;
        }
        // Rows are field 4 but printed second. The fourth column is layout time per 1000 rows: 210
        // ms for 1400 rows gives 150.0.
        out << column(r.at(0), 5) << column(r.at(4), 7) << column(number(r.at(1)), 11)
            << column(QString::number(r.at(1).toDouble() * 1000 / r.at(4).toDouble(), 'f', 1), 14)
            << column(number(r.at(2)), 9) << column(number(r.at(3)), 10) << Qt::endl;
    }
    const int sideBySide = BenchSize::sized(200, 5);
    out << Qt::endl << sideBySide << " machines, the same content side by side:" << Qt::endl;
    out << "engine               pages  layout ms   pdf ms  peak MiB" << Qt::endl;
    for (const QString &engine : { QStringLiteral("ours"), QStringLiteral("qtext") }) {
        const QStringList r = runChild(engine, sideBySide, folder);
        // Four fields are enough here, as the row count isn't shown; the rich-text run reports 0
        // for it.
        if (r.size() < 4) {
            out << "FEHLER bei " << engine << Qt::endl;
            return 1;
        }
        // Both labels are 19 characters long, which keeps the figures beneath each other.
        out << (engine == QLatin1String("ours") ? "ReportPrinter      " : "QTextDocument HTML ") << column(r.at(0), 6)
            << column(number(r.at(1)), 11) << column(number(r.at(2)), 9) << column(number(r.at(3)), 10) << Qt::endl;
    }
    return 0;
}
