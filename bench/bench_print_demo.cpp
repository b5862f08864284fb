// Lays out a sample document with every feature of the printer control and writes it as PDF, web page and
// word-processor document, so the output can be looked at: print_demo [folder] [--preview]
// With --preview the document is shown in the preview window afterwards.
#include "ReportPreview.h"
#include "ReportPrinter.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QPainter>
#include <QTextStream>

namespace {

QImage sampleLogo()
{
    QImage image(160, 80, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared first; the area outside the rounded
    // corners stays transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 90, 160));
    painter.setPen(Qt::NoPen);
    // 152 by 72 at (4, 4) leaves a rim of 4 pixels on all sides of the 160 by 80 image.
    painter.drawRoundedRect(QRectF(4, 4, 152, 72), 14, 14);
    // The shape was filled without an outline; text is drawn with the pen, so one is needed again.
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Liberation Sans"), 20, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Tabulo"));
    return image;
}

// Prints a bold title with a line down its left side and one beneath it to the right margin. Bold
// is off afterwards whatever it was before, so a caller that wants bold text has to set it after
// this call.
void sectionTitle(ReportPrinter &vp, const QString &title)
{
    vp.setFontBold(true);
    vp.setCurrentX(vp.marginLeft());
    // Keeps a title from standing alone at the foot of a page. With a page height of 16800, a
    // position of 13000 leaves 2600 and stays, while 13200 leaves 2400 and moves to a new page.
    if (vp.pageHeight() - 1200 - vp.currentY() < 2500)
        vp.newPage();
    // Taken after the possible page break, so that the lines start where the title is really
    // printed.
    const double x = vp.currentX();
    const double y = vp.currentY();
    vp.print(QStringLiteral(" ") + title + QStringLiteral("\r\n"));
    // The title's line break has moved currentY below the text, which gives the lower end of the
    // left line and the height of the horizontal one.
    vp.drawLine(x, y, x, vp.currentY());
    vp.drawLine(x, vp.currentY(), vp.pageWidth() - vp.marginRight(), vp.currentY());
    vp.print(QStringLiteral("\r\n"));
    vp.setFontBold(false);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // removeAll() returns how many entries it took out, so the flag may stand before or after the
    // folder, and what is left first is the folder.
    const bool preview = args.removeAll(QStringLiteral("--preview")) > 0;
    const QString folder = args.isEmpty() ? QDir::currentPath() : args.first();
    const int shade1 = ReportPrinter::colorValue(QColor(233, 233, 233));
    const int shade2 = ReportPrinter::colorValue(QColor(222, 222, 222));

    ReportPrinter vp;
    vp.setBorderColor(ReportPrinter::colorValue(QColor(192, 192, 192)));
    vp.setHeaderText(QStringLiteral("Tabulo||v 1.0"));
    // Shared by the next two handlers: the header is printed at margin 1000, then the body's
    // margin returns. A table running over a page break at 1250 therefore goes on at 1250.
    double savedMargin = 0;
    QObject::connect(&vp, &ReportPrinter::headerStarting, [&] {
        savedMargin = vp.marginLeft();
        vp.setMarginLeft(1000);
    });
    QObject::connect(&vp, &ReportPrinter::headerFinished, [&] { vp.setMarginLeft(savedMargin); });
    // Frames the body of each started page with two lines. They use fixed distances of 1000 from
    // the page edges, so the body's current margin doesn't shift them.
    QObject::connect(&vp, &ReportPrinter::pageStarted, [&] {
        vp.drawLine(1000, vp.marginTop() - 100, vp.pageWidth() - 1000, vp.marginTop() - 100);
        vp.drawLine(1000, vp.pageHeight() - vp.marginBottom() + 200, vp.pageWidth() - 1000,
            vp.pageHeight() - vp.marginBottom() + 200);
    });
    vp.setMarginLeft(1000);

    vp.startDoc();
    // Title page: the logo centred.
    const QImage logo = sampleLogo();
    const QSizeF logoSize = ReportPrinter::pictureSize(logo);
    // Half the picture's size is taken off the page's middle: on a page 12000 wide, a logo of 2400
    // starts at 4800.
    vp.drawPicture(logo, vp.pageWidth() / 2 - logoSize.width() / 2, vp.pageHeight() / 2 - logoSize.height() / 2);

    vp.newPage();
    sectionTitle(vp, QStringLiteral("Kundendaten:"));
    vp.setMarginLeft(1250);
    vp.setTableBorder(ReportPrinter::BorderTopBottom);
    vp.beginTable();
    vp.addTable(QStringLiteral("30%|70%"), QString(), QString());
    // Four rows for the four captions; the captions and values lists run in parallel and must keep
    // the same length, since the loop follows the captions alone.
    vp.setTableCell(ReportPrinter::TableRows, ReportPrinter::All, ReportPrinter::All, 4);
    vp.setTableCell(ReportPrinter::CellBackColor, ReportPrinter::All, 1, shade2);
    vp.setTableCell(ReportPrinter::CellBackColor, ReportPrinter::All, 2, shade1);
    vp.setTableCell(ReportPrinter::CellFontBold, ReportPrinter::All, 1, true);
    const QStringList captions = { QStringLiteral("Kunde:"), QStringLiteral("Adresse:"), QStringLiteral("Wohnort:"),
        QStringLiteral("Email1:") };
    const QStringList values = { QStringLiteral("Müller & Söhne GmbH"), QStringLiteral("Hauptstraße 12"),
        QStringLiteral("8000 Zürich"), QStringLiteral("info@mueller.example") };
    for (int r = 0; r < captions.size(); ++r) {
        vp.setTableCell(ReportPrinter::CellText, r + 1, 1, captions.at(r));
        vp.setTableCell(ReportPrinter::CellText, r + 1, 2, values.at(r));
    }
    vp.endTable();

    vp.print(QStringLiteral("\r\n"));
    vp.setTableBorder(ReportPrinter::BorderNone);
    vp.beginTable();
    // In the string form "|" separates cells and ";" ends a row, so this body has two rows of two
    // cells. The heading fills the first column.
    vp.addTable(QStringLiteral("40%|60%"), QStringLiteral("Eigenschaften"),
        QStringLiteral("Standort|Serverraum 2. OG;Wartungsvertrag|bis 31.12.2027;"));
    vp.setTableCell(ReportPrinter::CellBackColor, ReportPrinter::All, 1, shade2);
    vp.setTableCell(ReportPrinter::CellBackColor, ReportPrinter::All, 2, shade1);
    // The heading row 0 is set back to 0 after the column colours, as the later setting has to
    // win.
    vp.setTableCell(ReportPrinter::CellBackColor, 0, 1, 0);
    vp.setTableCell(ReportPrinter::CellBackColor, 0, 2, 0);
    vp.endTable();

    vp.print(QStringLiteral("\r\n"));
    vp.print(QStringLiteral("Ein längerer Absatz zeigt den Umbruch zwischen den Rändern: Die Dokumentation fasst "
                            "Server, Arbeitsstationen, Router und alles, was zu ihnen gehört, zusammen. Zeilen "
                            "brechen an Leerzeichen um.\r\nEine neue Zeile nach CR LF.\r\n"));
    vp.setMarginLeft(1000);

    // Boxed rows: the outer table stays open while the rows are added one by one.
    sectionTitle(vp, QStringLiteral("Dienste"));
    vp.setMarginLeft(1250);
    vp.setTableBorder(ReportPrinter::BorderNone);
    // This beginTable() is closed after the loop; the rows in between open and close tables of
    // their own, so the calls must stay balanced.
    vp.beginTable();
    vp.addTable(QStringLiteral("55%|30%|>15%"), QStringLiteral("Name|Service|Status"), QString());
    const QStringList services = { QStringLiteral("Arbeitsstationsdienst"), QStringLiteral("DHCP-Server"),
        QStringLiteral("Druckwarteschlange"), QStringLiteral("Ereignisprotokoll") };
    for (int i = 0; i < services.size(); ++i) {
        vp.beginTable();
        // The same widths as the outer table, so that the cells stand below their headings.
        vp.addTable(QStringLiteral("55%|30%|>15%"), QString(), QString());
        // The rows form one box: the first has the top line, the last the bottom line. With a
        // single service the first case would win and the bottom line would be absent.
        vp.setTableBorder(i == 0
                ? ReportPrinter::BorderTop
                : (i + 1 == services.size() ? ReportPrinter::BorderBottom : ReportPrinter::BorderNone));
        vp.setTableCell(ReportPrinter::TableRows, ReportPrinter::All, ReportPrinter::All, 1);
        vp.setTableCell(ReportPrinter::CellBackColor, 1, ReportPrinter::All, shade1);
        vp.setTableCell(ReportPrinter::CellText, 1, 1, services.at(i));
        vp.setTableCell(ReportPrinter::CellText, 1, 2, QStringLiteral("svc%1").arg(i));
        // Rows 0 and 2 show a status, 1 and 3 an empty cell.
        vp.setTableCell(ReportPrinter::CellText, 1, 3, i % 2 ? QString() : QStringLiteral("Gestartet"));
        vp.endTable();
    }
    // The last row left the border at BorderBottom; it is set back before the outer table ends.
    vp.setTableBorder(ReportPrinter::BorderNone);
    vp.endTable();
    vp.setMarginLeft(1000);

    // A list long enough to run over several pages, rows as lists of cells.
    vp.newPage();
    sectionTitle(vp, QStringLiteral("Laufwerke"));
    vp.setMarginLeft(1250);
    QList<QStringList> rows;
    // The names contain ";" and "|" on purpose of the list form: as cells of a list they are text,
    // where the string form would split them. Row 21 has "D:", "247 GB" and "63 GB"; the letters
    // repeat after 20 rows, from C to V.
    for (int i = 0; i < 90; ++i)
        rows.append({ QStringLiteral("%1:").arg(QChar(u'C' + i % 20)), QStringLiteral("Volume %1; Daten|Archiv").arg(i),
            QStringLiteral("%1 GB").arg(100 + i * 7), QStringLiteral("%1 GB").arg(i * 3) });
    vp.setTableBorder(ReportPrinter::BorderTopBottom);
    vp.addTable(QStringLiteral("15%|55%|>15%|>15%"), QStringLiteral("Zuordnung|Bezeichnung|Grösse|Frei"), rows);
    vp.setTableCell(ReportPrinter::CellBackColor, 0, ReportPrinter::All, shade2);
    // Scaling to a height of 24 keeps the 2:1 shape, so the picture is 48 wide.
    vp.setTableCell(ReportPrinter::CellPicture, 1, 1, logo.scaledToHeight(24, Qt::SmoothTransformation));
    vp.endTable();

    // A note taller than a page is split between its lines.
    vp.print(QStringLiteral("\r\n"));
    vp.setTableBorder(ReportPrinter::BorderNone);
    QStringList noteLines;
    for (int i = 1; i <= 80; ++i)
        noteLines.append(QStringLiteral("Notizzeile %1 mit Umlauten äöü ÄÖÜ ß").arg(i));
    // One row with one cell: the 80 lines are joined by line feeds into a single text.
    vp.addTable(QStringLiteral("100%"), QStringLiteral("Notiz"), QList<QStringList> { { noteLines.join(u'\n') } });
    vp.setTableCell(ReportPrinter::CellBackColor, 1, ReportPrinter::All, shade1);
    vp.endTable();
    vp.setMarginLeft(1000);

    // Table of contents at the end, moved behind the title page once the document is complete.
    vp.newPage();
    sectionTitle(vp, QStringLiteral("Inhaltsverzeichnis"));
    // Has to follow sectionTitle(), which turns bold off, and lasts until the heading table has
    // ended.
    vp.setFontBold(true);
    vp.addTable(QStringLiteral("80%|>20%"), QStringLiteral("Komponente|Seite"), QString());
    vp.endTable();
    vp.setFontBold(false);
    vp.setTableBorder(ReportPrinter::BorderBottom);
    // Fixed numbers that hold after the reordering below: the customer data is laid out as page 2
    // and becomes 3 once the contents page stands before it. The drives are on 4 as long as the
    // sections ahead of them fit on one page.
    const QStringList entries = { QStringLiteral("Kundendaten|3"), QStringLiteral("Laufwerke|4") };
    for (const QString &entry : entries) {
        vp.addTable(QStringLiteral("80%|>20%"), QString(), entry);
        vp.endTable();
    }
    vp.endDoc();
    const int count = vp.pageCount();
    // With 8 pages, the first move gives 8, 1, 2 to 7, and the second brings the title page back
    // to the front: 1, 8, 2 to 7. This relies on the contents taking up one page.
    vp.movePagesToFront(count, count);
    vp.movePagesToFront(2, 2);
    // Page numbers are added last, because the total and the final order aren't known earlier.
    for (int i = 1; i <= count; ++i) {
        vp.openPage(i);
        vp.setCurrentX(1000);
        // The same height as the lower line drawn when the page started. Neither text ends with a
        // line break, so date and number share this height.
        vp.setCurrentY(vp.pageHeight() - vp.marginBottom() + 200);
        const QString text = QStringLiteral("Seite %1 von %2").arg(i).arg(count);
        vp.print(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        // Starts the text its own width before the line's right end: 11900 - 1000 - 900 gives
        // 10000.
        vp.setCurrentX(vp.pageWidth() - 1000 - vp.textWidth(text));
        vp.print(text);
        vp.closePage();
    }

    QTextStream out(stdout);
    bool ok = true;
    // The write has finished by the time this runs, so errorString() is read right after the call
    // it belongs to.
    const auto report = [&](bool written, const QString &name) {
        out << (written ? QStringLiteral("geschrieben: ") : QStringLiteral("FEHLER: ")) << name
            << (written ? QString() : QStringLiteral(" ") + vp.errorString()) << Qt::endl;
        // One failure keeps ok false, yet the remaining formats are still written; the exit code
        // is then 1.
        ok = ok && written;
    };
    const QString pdf = QDir(folder).filePath(QStringLiteral("print_demo.pdf"));
    report(vp.writePdf(pdf), pdf);
    const QString html = QDir(folder).filePath(QStringLiteral("print_demo.htm"));
    report(vp.writeExport(html, ReportPrinter::ExportHtml), html);
    const QString rtf = QDir(folder).filePath(QStringLiteral("print_demo.rtf"));
    report(vp.writeExport(rtf, ReportPrinter::ExportRtf), rtf);
    out << count << " Seiten" << Qt::endl;
    if (preview) {
        // The window works on vp, which is declared earlier and so outlives it. The files are
        // already written, and closing the preview doesn't change the exit code.
        ReportPreview window(&vp);
        window.setWindowTitle(QStringLiteral("Druckvorschau"));
        window.resize(900, 800);
        window.show();
        app.exec();
    }
    return ok ? 0 : 1;
}
