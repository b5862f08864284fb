// The exported documentation as the programs people open it with read it: the word-processor file
// converted by LibreOffice Writer, page by page.
#include "ReportControl.h"
#include "ReportFixture.h"
#include "ReportSupport.h"
#include "frmReport.h"

#include <Globals.h>
#include <ReportSections.h>

#include <prompts/ScriptedPrompts.h>
#include <testsupport/TestDatabase.h>

#include <PageModel.h>
#include <TextMeasure.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using modGeneral::ReportSection;
using modGeneral::ReportSections;

namespace {

QString run(const QString &program, const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        process.kill();
        process.waitForFinished(5000);
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

/** The text of each page of a PDF. */
QStringList pdfPages(const QString &file)
{
    const QRegularExpression count(QStringLiteral("Pages:\\s+(\\d+)"));
    const int pages = count.match(run(QStringLiteral("pdfinfo"), { file })).captured(1).toInt();
    QStringList texts;
    for (int page = 1; page <= pages; ++page)
        texts << run(QStringLiteral("pdftotext"),
            { QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                QString::number(page), file, QStringLiteral("-") });
    return texts;
}

/** LibreOffice Writer converts a document to PDF with a profile of its own; empty when it failed. */
QString convertToPdf(const QString &document, const QString &work)
{
    QProcess office;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), work + QStringLiteral("/home"));
    office.setProcessEnvironment(env);
    office.start(QStandardPaths::findExecutable(QStringLiteral("soffice")),
        { QStringLiteral("-env:UserInstallation=file://") + work + QStringLiteral("/profile"),
            QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
            QStringLiteral("pdf"), QStringLiteral("--outdir"), work, document });
    if (!office.waitForFinished(180000)) {
        office.kill();
        office.waitForFinished(5000);
        return QString();
    }
    const QString pdf = work + QLatin1Char('/') + QFileInfo(document).completeBaseName() + QStringLiteral(".pdf");
    return QFileInfo::exists(pdf) ? pdf : QString();
}

/** A customer of the report fixture, the grid standing on it, every section on. */
struct ReportSetup
{
    ScriptedPrompts prompts;
    TestDatabase db { QStringLiteral("sqlite") };
    ReportFixture fixture;

    bool prepare()
    {
        if (!db.isReady())
            return false;
        modGeneral::DbConnection = db.connection();
        fixture.create(modGeneral::DbConnection);
        return true;
    }
    void selectCustomer()
    {
        modGeneral::GridRecordset.open(
            QStringLiteral("Select * from Kunden where id = ") + QString::number(fixture.customer),
            modGeneral::DbConnection);
        modGeneral::GridRecordset.moveFirst();
        modGeneral::SelectAllReportSections();
        ReportSections[ReportSection::Inhaltsverzeichnis] = true;
    }
    ~ReportSetup()
    {
        modGeneral::GridRecordset.close();
        modGeneral::DbConnection = Db::Connection();
    }
};

/** The contents of a document, page by page as text: each entry's title and page number. */
QMap<QString, int> contentsOf(const QStringList &pages)
{
    QMap<QString, int> contents;
    const QRegularExpression entry(
        QStringLiteral("^\\s*(\\S+)\\s{2,}(\\d+)\\s*$"), QRegularExpression::MultilineOption);
    for (const QString &page : pages) {
        if (!page.contains(QStringLiteral("Komponente")))
            continue;
        for (auto match = entry.globalMatch(page); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            if (m.captured(1) != QLatin1String("Komponente"))
                contents.insert(m.captured(1), m.captured(2).toInt());
        }
    }
    return contents;
}

/** The contents entries of the fixture's customer and of the machines a test adds to it. */
QStringList contentsWith(const QStringList &added)
{
    QStringList entries = QStringList { "Kundendaten", "PC1.FIRMA", "RT1", "SRV1.FIRMA", "SRV2.LAB" } + added;
    entries.sort();
    return entries;
}

/**
 * Generates the customer's report, exports it as RTF and has Writer convert it. What differs from the print
 * is returned: the contents entries printed (against entries, those the customer is known to have), the number
 * of pages, a contents entry whose page (as Writer fills it in) does not begin with that machine, or a page
 * without the print's header and footer. Empty when Writer shows the print's pages.
 */
QString writerDiffersFromPrint(const QString &work, const QStringList &entries,
    const std::function<QString(const ReportPrinter &)> &checkPrint = {})
{
    frmReport report;
    report.GenerateReport();
    if (checkPrint) {
        const QString fault = checkPrint(*report.vp);
        if (!fault.isEmpty())
            return fault;
    }
    const QString rtf = work + QStringLiteral("/doku.rtf");
    if (!report.vp->writeExport(rtf, ReportPrinter::ExportRtf))
        return report.vp->errorString();
    // The contents as printed: a title cell and its page number cell.
    const int printed = report.vp->pageCount();
    QMap<QString, int> printedContents;
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    for (int page = 1; page <= printed; ++page) {
        const QStringList texts = report.vp->pageTexts(page);
        if (!texts.contains(QStringLiteral("Komponente")))
            continue;
        for (int i = 0; i + 1 < texts.size(); ++i)
            if (number.match(texts.at(i + 1)).hasMatch() && !number.match(texts.at(i)).hasMatch())
                printedContents.insert(texts.at(i), texts.at(i + 1).toInt());
    }
    if (printedContents.keys() != entries)
        return QStringLiteral("Inhalt des Drucks: %1 statt %2")
            .arg(printedContents.keys().join(u','), entries.join(u','));

    const QString pdf = convertToPdf(rtf, work);
    if (pdf.isEmpty())
        return QStringLiteral("LibreOffice did not convert the document");
    const QStringList pages = pdfPages(pdf);
    QStringList faults;
    if (pages.size() != printed)
        faults << QStringLiteral("%1 Seiten in Writer, %2 im Druck").arg(pages.size()).arg(printed);
    const QMap<QString, int> contents = contentsOf(pages);
    if (contents != printedContents)
        faults << QStringLiteral("Inhalt in Writer weicht ab");
    const QRegularExpression nameRow(QStringLiteral("^\\s*Name\\s+(\\S+)\\s*$"), QRegularExpression::MultilineOption);
    for (auto it = contents.cbegin(); it != contents.cend(); ++it) {
        const QString page = pages.value(it.value() - 1);
        const QString machine = it.key().section(QLatin1Char('.'), 0, 0);
        const bool found = machine == QLatin1String("Kundendaten") ? page.contains(QStringLiteral("Kundendaten:"))
                                                                   : nameRow.match(page).captured(1) == machine;
        if (!found)
            faults << QStringLiteral("%1 steht nicht am Anfang von Seite %2").arg(it.key()).arg(it.value());
    }
    // The print's header and footer are the document's own, with the page numbers Writer counts.
    const QRegularExpression header(QStringLiteral("^\\s*Tabulo\\s+v 1\\.0\\s*$"), QRegularExpression::MultilineOption);
    for (int page = 1; page <= pages.size(); ++page) {
        const QString footer = QStringLiteral("%1\\s+Seite %2 von %3\\s*$")
                                   .arg(QRegularExpression::escape(ReportSupport::today()))
                                   .arg(page)
                                   .arg(pages.size());
        if (!QRegularExpression(footer).match(pages.at(page - 1).trimmed()).hasMatch()
            || !header.match(pages.at(page - 1)).hasMatch())
            faults << QStringLiteral("Kopf oder Fuss fehlt auf Seite %1").arg(page);
    }
    return faults.join(QStringLiteral("; "));
}

bool haveWriter()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

} // namespace

class ReportReaderTest : public QObject
{
    Q_OBJECT
private slots:
    void rtf_everyMachineStartsOnItsContentsPageInWriter();
    void rtf_noteLongerThanAPageBreaksAsPrinted_data();
    void rtf_noteLongerThanAPageBreaksAsPrinted();
    void rtf_cellWriterCouldWrapFurtherAddsNoPage();
    void rtf_forcedBreaksNeverMakeAPageInWriter();
    void rtf_picturesRulesAndBordersTakeThePrintsHeightInWriter();
};

void ReportReaderTest::rtf_everyMachineStartsOnItsContentsPageInWriter()
{
    if (!haveWriter())
        QSKIP("needs LibreOffice Writer and pdftotext (scripts/setup-debian.sh installs them)");
    ReportSetup setup;
    QVERIFY2(setup.prepare(), qPrintable(setup.db.errorText()));

    // Machines of one page and of two, most of them ending in a table row (where a bare page break
    // used to be lost), one ending in its note.
    Db::Connection c = modGeneral::DbConnection;
    c.beginTransaction();
    for (int m = 1; m <= 6; ++m) {
        const qint32 server
            = ReportFixture::insert(c, QStringLiteral("Server"), { "KundenID", "Domäne", "Name", "Funktion" },
                { setup.fixture.customer, "NORD", QStringLiteral("Nordserver-%1").arg(m), "Datei" });
        const int programs = m % 3 == 0 ? 70 : 12 + 4 * m;
        for (int p = 0; p < programs; ++p)
            ReportFixture::insert(c, QStringLiteral("Software"), { "ServerID", "Hersteller", "Produkt", "Version" },
                { server, "Hersteller", QStringLiteral("Programm %1 von Nordserver-%2").arg(p).arg(m), "1.0" });
    }
    c.commitTransaction();
    setup.selectCustomer();

    QTemporaryDir work;
    QStringList added;
    for (int m = 1; m <= 6; ++m)
        added << QStringLiteral("Nordserver-%1.NORD").arg(m);
    const QString differs = writerDiffersFromPrint(work.path(), contentsWith(added));
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

void ReportReaderTest::rtf_noteLongerThanAPageBreaksAsPrinted_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("75 Zeilen") << 75;
    QTest::newRow("110 Zeilen") << 110;
}

void ReportReaderTest::rtf_noteLongerThanAPageBreaksAsPrinted()
{
    // A machine's note of many lines, some of them long enough to wrap, runs over pages; the machines after it
    // keep their pages in Writer.
    if (!haveWriter())
        QSKIP("needs LibreOffice Writer and pdftotext (scripts/setup-debian.sh installs them)");
    QFETCH(int, lines);
    ReportSetup setup;
    QVERIFY2(setup.prepare(), qPrintable(setup.db.errorText()));
    QStringList note;
    for (int i = 1; i <= lines; ++i) {
        QString line = QStringLiteral("%1. Wartung am Übergabepunkt geprüft").arg(i);
        if (i % 3 == 0)
            line += QStringLiteral(
                ", die Stromversorgung über die USV läuft; Größe, Maß und Fuß der Schränke stimmen mit dem Plan "
                "überein, die Beschriftung der Patchfelder wurde erneuert");
        note << line;
    }
    ReportFixture::insert(modGeneral::DbConnection, QStringLiteral("Server"), { "KundenID", "Domäne", "Name", "Notiz" },
        { setup.fixture.customer, "FIRMA", "NOTIZ1", note.join(QStringLiteral("\r\n")) });
    setup.selectCustomer();

    QTemporaryDir work;
    const QString differs = writerDiffersFromPrint(work.path(), contentsWith({ QStringLiteral("NOTIZ1.FIRMA") }));
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

void ReportReaderTest::rtf_cellWriterCouldWrapFurtherAddsNoPage()
{
    // A path in the drives' serial-number column that breaks at every "/" takes more lines than one cut where
    // the line is full. Servers with more and more drives before it put it, and the drive after it, at every
    // height of a page, so some come to stand at the foot of their page.
    if (!haveWriter())
        QSKIP("needs LibreOffice Writer and pdftotext (scripts/setup-debian.sh installs them)");
    ReportSetup setup;
    QVERIFY2(setup.prepare(), qPrintable(setup.db.errorText()));
    const QString path = QStringLiteral("//nas01/archiv/buchhaltung/jahresabschluss/belege/eingescannt/originale/"
                                        "rechnungen/lieferanten/quartal/nachtrag");
    Db::Connection c = modGeneral::DbConnection;
    c.beginTransaction();
    for (int m = 0; m < 13; ++m) {
        const qint32 server = ReportFixture::insert(c, QStringLiteral("Server"), { "KundenID", "Domäne", "Name" },
            { setup.fixture.customer, "FIRMA", QStringLiteral("PFAD%1").arg(m, 2, 10, QLatin1Char('0')) });
        for (int d = 0; d < 10 + m; ++d)
            ReportFixture::insert(c, QStringLiteral("Laufwerke"),
                { "ServerID", "Typ", "Zuordnung", "Bezeichnung", "Seriennummer" },
                { server, "Festplatte", QStringLiteral("A%1").arg(d, 2, 10, QLatin1Char('0')), "Daten", "SN-1" });
        ReportFixture::insert(c, QStringLiteral("Laufwerke"),
            { "ServerID", "Typ", "Zuordnung", "Bezeichnung", "Seriennummer" },
            { server, "Netzlaufwerk", "Y:", "Archiv", path });
        ReportFixture::insert(c, QStringLiteral("Laufwerke"),
            { "ServerID", "Typ", "Zuordnung", "Bezeichnung", "Seriennummer" },
            { server, "Festplatte", "Z:", "Letztes", "SN-2" });
    }
    c.commitTransaction();
    setup.selectCustomer();

    // The fixture holds what it is for: a page whose last row is the drive after the path, with less room
    // below it than the two lines more that breaking at every "/" takes.
    const auto pathAtAPagesFoot = [&](const ReportPrinter &vp) -> QString {
        for (int page = 1; page <= vp.pageCount(); ++page) {
            const Page &model = vp.pageModel(page);
            double pathTop = -1;
            double lastBottom = -1;
            for (const PageItem &item : model.items) {
                const auto *text = std::get_if<PageText>(&item);
                if (!text || text->pos.y() >= model.height - model.marginBottom)
                    continue;
                if (text->text == QLatin1String("Y:"))
                    pathTop = text->pos.y();
                if (text->text == QLatin1String("Z:") && pathTop >= 0)
                    lastBottom = text->pos.y() + TextMeasure::lineHeight(text->font) + 30;
            }
            if (lastBottom >= 0
                && model.height - model.marginBottom - lastBottom < 2 * TextMeasure::lineHeight(FontSpec()))
                return QString();
        }
        return QStringLiteral("kein Pfad am Fuss einer Seite");
    };
    QTemporaryDir work;
    QStringList added;
    for (int m = 0; m < 13; ++m)
        added << QStringLiteral("PFAD%1.FIRMA").arg(m, 2, 10, QLatin1Char('0'));
    const QString differs = writerDiffersFromPrint(work.path(), contentsWith(added), pathAtAPagesFoot);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

void ReportReaderTest::rtf_forcedBreaksNeverMakeAPageInWriter()
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("needs LibreOffice Writer and pdftotext (scripts/setup-debian.sh installs them)");
    // Pages full to their last line, one line short, and ending in a table, then breaking on their own
    // or by a new page; each page begins with a line naming it. The running header and the footer drawn
    // over every page as the report does ("Seite i von N") must come out on every page.
    ReportControl vp;
    vp.setHeaderText(QStringLiteral("Tabulo||v 1.0"));
    vp.startDoc();
    const double lh = vp.textHeight(QStringLiteral("W"));
    const int fullPage = int((vp.pageHeight() - vp.marginBottom() - vp.marginTop()) / lh);
    const auto lines = [&](const QString &name, int count) {
        for (int i = 0; i < count; ++i)
            vp.print(QStringLiteral("%1 Zeile %2\r\n").arg(name).arg(i + 1));
    };
    const auto rows = [&](const QString &name, int count) {
        QList<QStringList> body;
        for (int i = 0; i < count; ++i)
            body.append({ QStringLiteral("%1 Zeile %2").arg(name).arg(i + 1), QStringLiteral("Wert") });
        vp.addTable(QStringLiteral("40%|60%"), QString(), body);
        vp.endTable();
    };
    // 1: full to its last line; the next line starts page 2 by itself.
    lines(QStringLiteral("Seite1"), fullPage);
    // 2: full, then a new page asked for at the very end.
    lines(QStringLiteral("Seite2"), fullPage);
    vp.newPage();
    // 3: one line short, then a new page.
    lines(QStringLiteral("Seite3"), fullPage - 1);
    vp.newPage();
    // 4: a table that fills the page; its next rows go on to page 5 by themselves.
    const double rowHeight = vp.tableHeight(QStringLiteral("40%|60%"), QString(), QStringLiteral("x|y"));
    const int rowsPerPage = int((vp.pageHeight() - vp.marginBottom() - vp.marginTop()) / rowHeight);
    rows(QStringLiteral("Seite4"), rowsPerPage);
    rows(QStringLiteral("Seite5"), 3);
    // 5 goes on with text to its end, then a table ending the page, an empty line and a new page.
    lines(QStringLiteral("Seite5"), int((vp.pageHeight() - vp.marginBottom() - vp.currentY()) / lh) - 2);
    rows(QStringLiteral("Seite5b"), int((vp.pageHeight() - vp.marginBottom() - vp.currentY()) / rowHeight));
    // An empty line the print lets run past the foot of the page: it must not become a page of its own.
    vp.print(QStringLiteral("\r\n"));
    vp.newPage();
    // 6: a table first, then text.
    rows(QStringLiteral("Seite6"), 2);
    lines(QStringLiteral("Seite6b"), 3);
    vp.endDoc();
    const int printed = vp.pageCount();
    QCOMPARE(printed, 6);
    for (int page = 1; page <= printed; ++page) {
        QVERIFY2(vp.pageTexts(page).first().startsWith(QStringLiteral("Seite%1 ").arg(page)),
            qPrintable(vp.pageTexts(page).first()));
        vp.openPage(page);
        const double y = vp.pageHeight() - vp.marginBottom() + 200;
        vp.setCurrentX(1000);
        vp.setCurrentY(y);
        vp.print(QStringLiteral("01.02.2026"));
        const QString footer = QStringLiteral("Seite %1 von %2").arg(page).arg(printed);
        vp.setCurrentX(vp.pageWidth() - 1000 - vp.textWidth(footer));
        vp.setCurrentY(y);
        vp.print(footer);
        vp.closePage();
    }
    // The three ways the page's first lines can follow its last line are in the print as intended.
    QVERIFY(vp.pageTexts(1).contains(QStringLiteral("Seite1 Zeile %1").arg(fullPage)));
    QVERIFY(vp.pageTexts(3).contains(QStringLiteral("Seite3 Zeile %1").arg(fullPage - 1)));

    QTemporaryDir work;
    const QString rtf = work.filePath(QStringLiteral("seiten.rtf"));
    QVERIFY2(vp.writeExport(rtf, ReportPrinter::ExportRtf), qPrintable(vp.errorString()));
    const QString pdf = convertToPdf(rtf, work.path());
    QVERIFY2(!pdf.isEmpty(), "LibreOffice did not convert the document");
    const QStringList pages = pdfPages(pdf);
    QCOMPARE(pages.size(), printed);
    for (int page = 1; page <= printed; ++page) {
        const QString &text = pages.at(page - 1);
        const QStringList bodyLines
            = text.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("Seite\\d")));
        QVERIFY2(!bodyLines.isEmpty() && bodyLines.first().trimmed().startsWith(QStringLiteral("Seite%1 ").arg(page)),
            qPrintable(QStringLiteral("Seite %1 beginnt mit: %2").arg(page).arg(bodyLines.value(0))));
        // The page's last line of the print is its last in Writer too.
        QString last;
        for (const QString &line : vp.pageTexts(page))
            if (line.startsWith(QStringLiteral("Seite%1").arg(page)) || line.startsWith(QStringLiteral("Seite5b")))
                last = line;
        QVERIFY2(QRegularExpression(QRegularExpression::escape(last) + QStringLiteral("(\\D|$)"))
                     .match(bodyLines.last())
                     .hasMatch(),
            qPrintable(QStringLiteral("Seite %1 endet mit: %2").arg(page).arg(bodyLines.last())));
        QVERIFY2(QRegularExpression(QStringLiteral("01\\.02\\.2026\\s+Seite %1 von %2\\s*$").arg(page).arg(printed))
                     .match(text.trimmed())
                     .hasMatch(),
            qPrintable(text.right(120)));
        QVERIFY2(text.trimmed().startsWith(QStringLiteral("Tabulo")), qPrintable(text.left(120)));
    }
}

void ReportReaderTest::rtf_picturesRulesAndBordersTakeThePrintsHeightInWriter()
{
    // Section titles with their rule, rows with a picture and the borders of the drives and network cards,
    // and a note over pages between them: every page of Writer holds what the printed page holds.
    if (!haveWriter())
        QSKIP("needs LibreOffice Writer and pdftotext (scripts/setup-debian.sh installs them)");
    ReportControl vp;
    vp.setHeaderText(QStringLiteral("Tabulo||v 1.0"));
    vp.startDoc();
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::darkGray);
    const auto section = [&](int number) {
        vp.setFontBold(true);
        const double x = vp.marginLeft();
        const double y = vp.currentY();
        vp.setCurrentX(x);
        vp.print(QStringLiteral(" A%1\r\n").arg(number));
        vp.drawLine(x, y, x, vp.currentY());
        vp.drawLine(x, vp.currentY(), vp.pageWidth() - vp.marginRight(), vp.currentY());
        vp.setFontBold(false);
        vp.print(QStringLiteral("\r\n"));
        for (int row = 1; row <= 7; ++row) {
            vp.addTable(QStringLiteral("8%|30%|>62%"), QString(), QString());
            vp.setTableBorder(number % 2 ? 3 : row == 1 ? 2 : row == 7 ? 1 : 0);
            vp.setTableCell(ReportPrinter::CellPicture, 1, 1, icon);
            vp.setTableCell(ReportPrinter::CellText, 1, 2, QStringLiteral("A%1Z%2").arg(number).arg(row));
            vp.setTableCell(ReportPrinter::CellText, 1, 3, QStringLiteral("Daten"));
            vp.endTable();
        }
        vp.print(QStringLiteral("\r\n"));
    };
    for (int number = 1; number <= 6; ++number)
        section(number);
    QStringList note;
    for (int line = 1; line <= 220; ++line)
        note << QStringLiteral("N%1").arg(line);
    vp.addTable(QStringLiteral("100%"), QString(), note.join(QStringLiteral("\r\n")));
    vp.setTableCell(ReportPrinter::CellBackColor, 1, ReportPrinter::All, 15329769);
    vp.endTable();
    for (int number = 7; number <= 16; ++number)
        section(number);
    vp.endDoc();

    QTemporaryDir work;
    const QString rtf = work.filePath(QStringLiteral("seiten.rtf"));
    QVERIFY2(vp.writeExport(rtf, ReportPrinter::ExportRtf), qPrintable(vp.errorString()));
    const QString pdf = convertToPdf(rtf, work.path());
    QVERIFY2(!pdf.isEmpty(), "LibreOffice did not convert the document");
    const QString printPdf = work.filePath(QStringLiteral("druck.pdf"));
    QVERIFY2(vp.writePdf(printPdf), qPrintable(vp.errorString()));
    // Each line stands on the page and at the height the print put it (within a line's fraction), so
    // nothing grows on the way down a page until Writer would break it on its own.
    const auto placed = [](const QString &file) {
        QMap<QString, QPair<int, double>> words;
        const QString boxes = run(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), file, QStringLiteral("-") });
        static const QRegularExpression word(
            QStringLiteral("<page |<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\"[^>]*>(A\\d+Z\\d+|A\\d+|N\\d+)</word>"));
        int page = 0;
        for (auto it = word.globalMatch(boxes); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(0).startsWith(QLatin1String("<page")))
                ++page;
            else
                words.insert(m.captured(2), { page, m.captured(1).toDouble() });
        }
        return words;
    };
    const QMap<QString, QPair<int, double>> printed = placed(printPdf);
    const QMap<QString, QPair<int, double>> shown = placed(pdf);
    QCOMPARE(pdfPages(pdf).size(), vp.pageCount());
    QCOMPARE(shown.keys(), printed.keys());
    QVERIFY(printed.size() > 300);
    for (auto it = printed.cbegin(); it != printed.cend(); ++it) {
        const QPair<int, double> there = shown.value(it.key());
        QVERIFY2(there.first == it.value().first && std::abs(there.second - it.value().second) < 3,
            qPrintable(QStringLiteral("%1: Druck Seite %2 bei %3 pt, Writer Seite %4 bei %5 pt")
                           .arg(it.key())
                           .arg(it.value().first)
                           .arg(it.value().second)
                           .arg(there.first)
                           .arg(there.second)));
    }
}

QTEST_MAIN(ReportReaderTest)
#include "ReportReaderTest.moc"
