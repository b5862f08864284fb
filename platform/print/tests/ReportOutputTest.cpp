/*
 * Tests report output from end to end: a sample report is laid out, exported as PDF, HTML or RTF,
 * printed or previewed, and the result is read back from disk. The helpers at the top run
 * pdftotext, pdfinfo, pdffonts and unrtf, so much of the output is judged by other programs and
 * not by the code that wrote it. Some tests share one temporary folder and keep apart by their
 * file names, while tests that compare a folder's listing work in a folder or on a small disk of
 * their own. The tests of failing writes check the reported error as well as what is left on disk.
 */
#include "ReportPreview.h"
#include "ReportPrinter.h"
#include "RtfWriter.h"
#include "ScriptedPrompts.h"
#include "SmallDisk.h"
#include "WriteFailure.h"

#include <SmallDisk.h>

#include <QDir>
#include <QLabel>
#include <QRegularExpression>

#include <QFile>
#include <QMap>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Waits up to 60 seconds for the program and returns its standard output as text. A program that
// does not start, takes too long or ends with a nonzero exit code gives an empty string, and its
// error output goes to the test log. Callers therefore need at least one check for expected text,
// because a check that something is absent would pass on the empty string.
QString run(const QString &program, const QStringList &arguments, bool latin1 = false)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return QString();
    }
    const QByteArray out = process.readAllStandardOutput();
    if (latin1) {
        // Windows-1252 is not the same as Latin-1: the bytes 0x80 to 0x9F are mostly printable
        // characters there, such as 0x80 for the euro sign.
        QStringDecoder decoder("windows-1252");
        return decoder.decode(out);
    }
    return QString::fromUtf8(out);
}

// The same number as first and last page limits pdftotext to that one page. -layout keeps texts
// that stand side by side on one line, and the closing dash sends the result to standard output,
// where run collects it.
QString pdfPageText(const QString &file, int page)
{
    return run(QStringLiteral("pdftotext"),
        { QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
            QString::number(page), file, QStringLiteral("-") });
}

// A file that cannot be opened reads as an empty string, so the callers' checks for expected text
// fail on it.
QString readAll(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

/** A small report: a title, a shaded table with a black header, a picture and three pages. */
void layOutSample(ReportPrinter &vp)
{
    vp.setHeaderText(QStringLiteral("Tabulo||v 1.0"));
    // The bars divide the line into parts, and %d becomes the page number: the tests look for
    // "Seite 2" on the second page.
    vp.setFooterText(QStringLiteral("||Seite %d"));
    vp.startDoc();
    vp.setFontBold(true);
    // The leading blank matters: the HTML test expects it as &nbsp; before the word.
    vp.print(QStringLiteral(" Kundendaten:\r\n"));
    vp.drawLine(vp.marginLeft(), vp.currentY(), vp.pageWidth() - vp.marginRight(), vp.currentY());
    vp.setFontBold(false);
    vp.print(QStringLiteral("\r\n"));
    vp.setTableBorder(ReportPrinter::BorderTopBottom);
    // The widths are split at the bars, and > aligns a column to the right, which the HTML test
    // finds as ALIGN=RIGHT. In the body a semicolon ends a row and a bar separates its cells.
    vp.addTable(QStringLiteral("40%|>60%"), QStringLiteral("Eigenschaften"),
        QStringLiteral("Standort|Zürich Süd;Größe|12 TB;"));
    vp.setTableCell(ReportPrinter::CellBackColor, 0, ReportPrinter::All, 0);
    // 15329769 is 0xE9E9E9, a grey whose three bytes are equal, so the order of red and blue does
    // not matter. The HTML test looks for it as #E9E9E9.
    vp.setTableCell(ReportPrinter::CellBackColor, ReportPrinter::All, 2, 15329769);
    vp.endTable();
    QImage picture(48, 24, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // Positions are twips from the edge of the page, so 1440 is one inch from the left.
    vp.drawPicture(picture, 1440, vp.currentY());
    vp.newPage();
    vp.print(QStringLiteral("Zweite Seite mit Umlauten äöü ÄÖÜ ß\r\n"));
    vp.newPage();
    // The document stays open at the end. Callers can add more to the last page, as the RTF test
    // does with a second table, and have to call endDoc themselves.
    vp.print(QStringLiteral("Dritte Seite\r\n"));
}

QByteArray fileBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return only from this helper. After a failure here the calling test is
// marked as failed but still runs on.
void writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The same seed gives the same bytes on each run. One 32-bit number is drawn per byte, and the
// cast keeps its lowest 8 bits.
QByteArray noiseBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char &c : bytes)
        c = char(random.generate());
    return bytes;
}

/** A picture of noise: about 1.5 MB of PNG that does not pack. */
QImage noisePicture(quint32 seed = 7)
{
    QImage noise(700, 700, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    // The alpha byte is fixed at ff, as Format_RGB32 expects, which leaves 24 random bits per
    // pixel: 700 x 700 x 3 bytes are 1,470,000 bytes that PNG cannot shrink.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xff000000u);
    return noise;
}

/** Every file below folder with its bytes, names relative to folder. */
QMap<QString, QByteArray> snapshot(const QString &folder, const QStringList &entries)
{
    // Only the names passed in are looked at, and folders among them are skipped. Two snapshots
    // with the same list therefore show changed and deleted files but not new ones, which is why
    // the caller also compares the listing itself.
    QMap<QString, QByteArray> files;
    for (const QString &entry : entries) {
        if (QFileInfo(folder + u'/' + entry).isFile())
            files.insert(entry, fileBytes(folder + u'/' + entry));
    }
    return files;
}

} // namespace


// Qt Test runs the private slots in the order of their declaration. A slot with a twin ending in
// _data runs once for each row the twin adds, and QFETCH reads the values of the current row.
class ReportOutputTest : public QObject
{
    Q_OBJECT

private slots:
    void pdf_holdsTheTextPageByPage();
    void html_holdsTheTokensOfTheRewriteAndFollowsPageMoves();
    void rtf_isReadByARealReaderWithTheSameText();
    void rtf_rowTallerThanAPageBreaksWithThePrintsLines();
    void rtf_pageReferencesFindTheirBookmarksPage();
    void rtf_titlePicturesStandWherePrinted();
    void failedWrites_areErrorsAndLeaveNoFile_data();
    void failedWrites_areErrorsAndLeaveNoFile();
    void html_picturesAreFilesOncePerPicture();
    void html_replacesPageAndPictureFolderTogether();
    void fullDisk_leavesTheOldFileByteForByte_data();
    void fullDisk_leavesTheOldFileByteForByte();
    void writeFailure_namesTheCause_data();
    void writeFailure_namesTheCause();
    void writeFailure_namesAWriteProtectedFolderAndAFullDisk();
    void printing_keepsEveryPageInItsOrientation();
    void printing_goesThroughThePrintDialog();
    void preview_navigatesZoomsAndPrints();

private:
    // Lives as long as the test object and is deleted with its content afterwards. A new test that
    // writes here needs file names no other test uses.
    QTemporaryDir m_dir;
};

// Reads the PDF back one page at a time, so a text that lands on the wrong page is found as well
// as one that is missing.
void ReportOutputTest::pdf_holdsTheTextPageByPage()
{
    ReportPrinter vp;
    layOutSample(vp);
    QVERIFY(vp.endDoc());
    const QString file = m_dir.filePath(QStringLiteral("bericht.pdf"));
    QVERIFY2(vp.writePdf(file), qPrintable(vp.errorString()));
    const QString first = pdfPageText(file, 1);
    // The string is also the message of the check, so a failure names the text that was not found.
    // fromUtf8 is needed because the literals hold umlauts as UTF-8 bytes.
    for (const char *text :
        { "Tabulo", "v 1.0", "Kundendaten:", "Eigenschaften", "Standort", "Zürich Süd", "Größe", "12 TB", "Seite 1" })
        QVERIFY2(first.contains(QString::fromUtf8(text)), text);
    // This would pass on an empty result too; the checks above have already shown that the page
    // has text.
    QVERIFY(!first.contains(QStringLiteral("Zweite")));
    QVERIFY(pdfPageText(file, 2).contains(QStringLiteral("Zweite Seite mit Umlauten äöü ÄÖÜ ß")));
    QVERIFY(pdfPageText(file, 2).contains(QStringLiteral("Seite 2")));
    QVERIFY(pdfPageText(file, 3).contains(QStringLiteral("Dritte Seite")));
    QVERIFY(run(QStringLiteral("pdfinfo"), { file }).contains(QRegularExpression(QStringLiteral("Pages:\\s+3"))));
    // The fonts travel with the file.
    const QString fonts = run(QStringLiteral("pdffonts"), { file });
    QVERIFY(fonts.contains(QStringLiteral("yes")));
    QVERIFY(!fonts.contains(QRegularExpression(QStringLiteral("\\s+no\\s+\\S+\\s+\\S+\\s+\\d+ 0\\n"))));
}

// Format and file are set before the layout, so endDoc itself writes the page and no separate
// export call is needed. The test then edits the text as a later rewrite would, moves a page after
// the end and reuses the printer for a second document.
void ReportOutputTest::html_holdsTheTokensOfTheRewriteAndFollowsPageMoves()
{
    ReportPrinter vp;
    const QString file = m_dir.filePath(QStringLiteral("bericht.htm"));
    vp.setExportFormat(ReportPrinter::ExportHtml);
    vp.setExportFile(file);
    layOutSample(vp);
    QVERIFY2(vp.endDoc(), qPrintable(vp.errorString()));
    QString html = readAll(file);
    QCOMPARE(html.count(QStringLiteral("<TITLE>Document</TITLE>")), 1);
    QCOMPARE(html.count(QStringLiteral("</BODY>")), 1);
    QVERIFY(html.contains(QStringLiteral("<P>&nbsp;</P>")));
    QVERIFY(html.contains(QStringLiteral("<TABLE BORDER ")));
    QVERIFY(html.contains(QStringLiteral("<HR>")));
    // The picture is a file beside the page, referenced relatively.
    QVERIFY(!html.contains(QStringLiteral("data:image")));
    // The picture folder is named after the page without its suffix: bericht.htm gets
    // bericht-Dateien. Width and height are the pixels of the image laid out by the sample.
    QVERIFY(html.contains(QStringLiteral("<IMG SRC=\"bericht-Dateien/bild1.png\" WIDTH=48 HEIGHT=24>")));
    QImage picture(m_dir.filePath(QStringLiteral("bericht-Dateien/bild1.png")));
    QCOMPARE(picture.size(), QSize(48, 24));
    QCOMPARE(picture.pixelColor(3, 3), QColor(Qt::blue));
    QVERIFY(html.contains(QStringLiteral("&nbsp;Kundendaten:")));
    QVERIFY(html.contains(QStringLiteral("Zürich Süd")));
    QVERIFY(html.contains(QStringLiteral("ALIGN=RIGHT")));
    QVERIFY(html.contains(QStringLiteral("BGCOLOR=#000000")));
    QVERIFY(html.contains(QStringLiteral("BGCOLOR=#E9E9E9")));
    QVERIFY(html.indexOf(QStringLiteral("Zweite Seite")) < html.indexOf(QStringLiteral("Dritte Seite")));

    // The rewrite of the exported page finds what it edits.
    html.replace(QStringLiteral("<P>&nbsp;</P>"), QString());
    // The blank after BORDER is part of what is searched for. Once it has become BORDER=0 the old
    // token no longer matches, which the next check relies on.
    html.replace(QStringLiteral("<TABLE BORDER "), QStringLiteral("<TABLE BORDER=0 "));
    html.replace(QStringLiteral("<HR>"), QString());
    QVERIFY(!html.contains(QStringLiteral("<TABLE BORDER ")));
    QVERIFY(html.contains(QStringLiteral("<TABLE BORDER=0 CELLSPACING=0")));

    // Pages moved after the end take their part of the export with them.
    QVERIFY(vp.movePagesToFront(3, 3));
    const QString moved = readAll(file);
    QVERIFY(moved.indexOf(QStringLiteral("Dritte Seite")) < moved.indexOf(QStringLiteral("Kundendaten:")));
    QVERIFY(moved.indexOf(QStringLiteral("Kundendaten:")) < moved.indexOf(QStringLiteral("Zweite Seite")));
    const qsizetype third = moved.indexOf(QStringLiteral("Dritte Seite"));
    QVERIFY(moved.indexOf(QStringLiteral("<HR>"), third) < moved.indexOf(QStringLiteral("Kundendaten:")));

    // Special characters are escaped.
    vp.setExportFile(file);
    // The printer object is used a second time: startDoc opens a new document, and the HTML format
    // chosen at the start still applies when endDoc writes it.
    vp.startDoc();
    vp.print(QStringLiteral("<b>A & B</b>\r\n"));
    QVERIFY(vp.endDoc());
    QVERIFY(readAll(file).contains(QStringLiteral("&lt;b&gt;A &amp; B&lt;/b&gt;")));
}

// Looks at the file in two ways: the raw bytes must hold the expected control words, and unrtf
// must get the same text out of them. Its output is decoded as Windows-1252, hence the last
// argument of run.
void ReportOutputTest::rtf_isReadByARealReaderWithTheSameText()
{
    ReportPrinter vp;
    const QString file = m_dir.filePath(QStringLiteral("bericht.rtf"));
    vp.setExportFormat(ReportPrinter::ExportRtf);
    vp.setExportFile(file);
    layOutSample(vp);
    // Braces and the backslash are RTF's own syntax. Unescaped they would open groups or control
    // words, so the reader must give back exactly a{b} and c\d.
    vp.addTable(QStringLiteral("50%|50%"), QStringLiteral("Name|Wert"), QList<QStringList> { { "a{b}", "c\\d" } });
    vp.endTable();
    QVERIFY2(vp.endDoc(), qPrintable(vp.errorString()));
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    QVERIFY(bytes.startsWith("{\\rtf1\\ansi"));
    QVERIFY(bytes.contains("{\\fonttbl"));
    QVERIFY(bytes.contains("{\\colortbl;"));
    QVERIFY(bytes.contains("\\clcbpat"));
    QVERIFY(bytes.contains("\\page"));
    QVERIFY(bytes.contains("\\pngblip"));
    // A character outside ASCII is written as its hex code in Windows-1252: ü is 0xFC and becomes
    // \'fc. The loop below makes sure that no raw byte from 0x80 up is left in the file.
    QVERIFY(bytes.contains("Z\\'fcrich S\\'fcd"));
    for (const char ch : bytes)
        QVERIFY(uchar(ch) < 0x80);

    const QString text = run(QStringLiteral("unrtf"), { QStringLiteral("--text"), file }, true);
    QVERIFY(!text.isEmpty());
    for (const char *expected : { "Kundendaten:", "Eigenschaften", "Standort", "Zürich Süd", "Größe", "12 TB",
             "Zweite Seite mit Umlauten äöü ÄÖÜ ß", "Dritte Seite", "a{b}", "c\\d" })
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    QVERIFY(text.indexOf(QStringLiteral("Standort")) < text.indexOf(QStringLiteral("Dritte Seite")));
    QCOMPARE(RtfWriter::escape(QStringLiteral("€ Ω ß")), QByteArray("\\'80 \\u937? \\'df"));
}

void ReportOutputTest::rtf_rowTallerThanAPageBreaksWithThePrintsLines()
{
    // A note of three pages: the document breaks it where the print does, each page's part with the lines the
    // print put there; a web page shows it once, whole.
    ReportPrinter vp;
    vp.startDoc();
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("Zeile %1 der Notiz").arg(i);
    vp.addTable(QStringLiteral("100%"), QStringLiteral("Notiz"), QString());
    // Row 0 is the header, so row 1 is the first row of the body. All 150 lines go into this
    // single cell, joined by CR LF, which makes the row taller than a page.
    vp.setTableCell(ReportPrinter::CellText, 1, 1, lines.join(QStringLiteral("\r\n")));
    vp.endTable();
    vp.endDoc();
    QVERIFY(vp.pageCount() >= 3);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("n.rtf"));
    QVERIFY(vp.writeExport(file, ReportPrinter::ExportRtf));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // \pagebb starts a paragraph on a new page, so a document of three pages has two of them.
    QCOMPARE(bytes.count("\\pagebb"), vp.pageCount() - 1);
    // Marks where the current page's part of the file begins. For each page the first and last
    // printed line must lie behind this mark, and the last one also before the next break.
    qsizetype from = 0;
    for (int page = 1; page <= vp.pageCount(); ++page) {
        const QStringList texts = vp.pageTexts(page).filter(QStringLiteral("der Notiz"));
        // The \line after the text shows that the next line follows inside the same paragraph.
        // toLatin1 is enough, as these lines hold no character that RTF would escape.
        const qsizetype first = bytes.indexOf(QByteArray(texts.constFirst().toLatin1() + "\\line "), from);
        const qsizetype last = bytes.indexOf(texts.constLast().toLatin1(), from);
        const qsizetype nextBreak = bytes.indexOf("\\pagebb", from);
        QVERIFY2(first >= 0 && last >= first, qPrintable(texts.constFirst()));
        // No break follows the last page, so indexOf gives -1 there and must not be compared. On
        // earlier pages the mark moves one byte past the break, so that the next search does not
        // find the same one again.
        if (page < vp.pageCount()) {
            QVERIFY2(last < nextBreak, qPrintable(texts.constLast()));
            from = nextBreak + 1;
        }
    }

    const QString page = dir.filePath(QStringLiteral("n.htm"));
    QVERIFY(vp.writeExport(page, ReportPrinter::ExportHtml));
    const QString html = readAll(page);
    // A count of 1 rules out that the web page repeats the cell for each printed page.
    QCOMPARE(html.count(QStringLiteral("Zeile 150 der Notiz")), 1);
    QVERIFY(html.contains(QStringLiteral("Zeile 1 der Notiz<BR>Zeile 2 der Notiz")));
}

void ReportOutputTest::rtf_pageReferencesFindTheirBookmarksPage()
{
    // A bookmark goes with what follows it on its page, or with the page's last text when nothing follows it
    // there; a cell showing its page is a page reference the reader fills in.
    ReportPrinter vp;
    vp.startDoc();
    vp.addBookmark(QStringLiteral("Vorne"));
    vp.print(QStringLiteral("Erste Seite\r\n"));
    // Set after the page's only text. The empty line that follows does not count as content, so
    // the bookmark is expected right behind "Erste Seite" and not on the next page.
    vp.addBookmark(QStringLiteral("Ende"));
    vp.print(QStringLiteral("\r\n"));
    vp.newPage();
    vp.print(QStringLiteral("Zweite Seite\r\n"));
    vp.addTable(QStringLiteral("80%|>20%"), QString(), QList<QStringList> { { QStringLiteral("Ende"), QStringLiteral("1") } });
    // Row 1, column 2 is the cell that holds 1. It turns into a PAGEREF field for the bookmark
    // Ende, with 1 as the result shown until the reader updates its fields.
    vp.setTableCell(ReportPrinter::CellPageRef, 1, 2, QStringLiteral("Ende"));
    vp.endTable();
    vp.endDoc();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("b.rtf"));
    QVERIFY(vp.writeExport(file, ReportPrinter::ExportRtf));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const qsizetype pageBreak = bytes.indexOf("\\pagebb");
    QVERIFY(bytes.indexOf("{\\*\\bkmkstart Vorne}{\\*\\bkmkend Vorne}Erste Seite") >= 0);
    const qsizetype end = bytes.indexOf("Erste Seite{\\*\\bkmkstart Ende}{\\*\\bkmkend Ende}");
    // Both halves are needed: -1 would mean that the bookmark is missing, and a position behind
    // the break would put it on page 2.
    QVERIFY2(end >= 0 && end < pageBreak, bytes.constData());
    QVERIFY(bytes.indexOf("{\\field{\\*\\fldinst PAGEREF Ende}{\\fldrslt 1}}") > pageBreak);
}

void ReportOutputTest::rtf_titlePicturesStandWherePrinted()
{
    // Two logos drawn on the title page, the lower one first: the document has them top to bottom, each with
    // the room above it and the indent the print gave it.
    ReportPrinter vp;
    vp.startDoc();
    QImage logo(96, 48, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    const QSizeF size = ReportPrinter::pictureSize(logo);
    // Centres the logo on the page: half the page width less half the width of the picture.
    const double x = vp.pageWidth() / 2 - size.width() / 2;
    vp.drawPicture(logo, x, 12000);
    vp.drawPicture(logo, x, 3000);
    vp.newPage();
    vp.print(QStringLiteral("Kundendaten"));
    vp.endDoc();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.rtf"));
    QVERIFY(vp.writeExport(file, ReportPrinter::ExportRtf));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // drawPicture counts from the edge of the page, RTF's \li from the left margin, so the margin
    // is taken off.
    const QByteArray indent = "\\li" + QByteArray::number(qRound(x - vp.marginLeft()));
    const qsizetype upper = bytes.indexOf(QByteArray(indent + "\\sb" + QByteArray::number(qRound(3000 - vp.marginTop())) + " {\\pict"));
    // \sb is the space above a paragraph, so the lower logo's distance is measured from the bottom
    // of the upper one. With a picture 720 high, for example, that is 12000 - 3000 - 720 = 8280.
    // The upper logo's space starts at the top margin instead.
    const qsizetype lower
        = bytes.indexOf(QByteArray(indent + "\\sb" + QByteArray::number(qRound(12000 - 3000 - size.height())) + " {\\pict"));
    QVERIFY2(upper >= 0 && lower > upper, bytes.left(600).constData());
    QVERIFY(lower < bytes.indexOf("Kundendaten"));
}

// The names are relative to a folder in which the test creates the file datei.txt and the folder
// ordner, but no fehlt. The rows fail for different reasons: the parent folder is missing, the
// parent is a plain file, or the target itself is a folder.
void ReportOutputTest::failedWrites_areErrorsAndLeaveNoFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing folder") << QStringLiteral("fehlt/bericht");
    QTest::newRow("folder under a file") << QStringLiteral("datei.txt/bericht");
    QTest::newRow("name of a folder") << QStringLiteral("ordner");
}

void ReportOutputTest::failedWrites_areErrorsAndLeaveNoFile()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("datei.txt")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ordner")));
    // Taken after the setup and with hidden entries, so that a temporary file left behind by a
    // failed write shows up in the comparison at the end.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    for (const int format : { int(ReportPrinter::ExportHtml), int(ReportPrinter::ExportRtf) }) {
        ReportPrinter vp;
        vp.setExportFormat(format);
        vp.setExportFile(dir.filePath(name));
        layOutSample(vp);
        QVERIFY(!vp.endDoc());
        QVERIFY(vp.errorString().startsWith(QStringLiteral("Die Datei \"")));
        QVERIFY(vp.errorString().contains(QStringLiteral("konnte nicht geschrieben werden")));
        // A failed export still closes the document. The two calls below then write the finished
        // document on demand and must fail on the same name.
        QVERIFY(!vp.isDocumentOpen());
        QVERIFY(!vp.writeExport(dir.filePath(name), format));
        QVERIFY(!vp.writePdf(dir.filePath(name)));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("ordner"))).isDir());
    // The listing above does not go into subfolders, so the folder is checked separately for files
    // left inside it.
    QVERIFY(QDir(dir.filePath(QStringLiteral("ordner"))).isEmpty());
}

void ReportOutputTest::html_picturesAreFilesOncePerPicture()
{
    // Thirty pictures of two kinds in a page whose name needs escaping in an address.
    ReportPrinter vp;
    const QString file = m_dir.filePath(QStringLiteral("Kunde 1 Bericht.htm"));
    vp.setExportFormat(ReportPrinter::ExportHtml);
    vp.setExportFile(file);
    vp.startDoc();
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage green(16, 16, QImage::Format_RGB32);
    green.fill(Qt::green);
    for (int i = 0; i < 30; ++i) {
        vp.addTable(QStringLiteral("100%"), QString(), QStringLiteral("Laufwerk %1").arg(i));
        // Even numbers get green, so the first picture used is green and becomes bild1.png; red
        // follows as bild2.png. The other 28 uses refer to these two files again.
        vp.setTableCell(ReportPrinter::CellPicture, 1, 1, i % 2 ? red : green);
        vp.endTable();
    }
    QVERIFY2(vp.endDoc(), qPrintable(vp.errorString()));
    const QString html = readAll(file);
    // Blanks are written as %20 in the address only; the folder on disk keeps them, as the next
    // check shows.
    QCOMPARE(html.count(QStringLiteral("<IMG SRC=\"Kunde%201%20Bericht-Dateien/bild")), 30);
    const QDir folder(m_dir.filePath(QStringLiteral("Kunde 1 Bericht-Dateien")));
    QCOMPARE(folder.entryList(QDir::Files, QDir::Name), (QStringList { "bild1.png", "bild2.png" }));
    QCOMPARE(QImage(folder.filePath(QStringLiteral("bild1.png"))).pixelColor(1, 1), QColor(Qt::green));
    QCOMPARE(QImage(folder.filePath(QStringLiteral("bild2.png"))).pixelColor(1, 1), QColor(Qt::red));
}

void ReportOutputTest::html_replacesPageAndPictureFolderTogether()
{
    // An earlier export of the page: its picture folder also holds a file of the user's.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Kunde.htm"));
    const QString folder = dir.filePath(QStringLiteral("Kunde-Dateien"));
    writeBytes(file, "alte Seite");
    QVERIFY(QDir().mkdir(folder));
    writeBytes(folder + QStringLiteral("/bild1.png"), "altes Bild");
    writeBytes(folder + QStringLiteral("/notiz.txt"), "Notiz");

    ReportPrinter vp;
    // No export file is set here, so the finished document is written by the explicit call of
    // writeExport below.
    layOutSample(vp);
    vp.endDoc();
    QVERIFY2(vp.writeExport(file, ReportPrinter::ExportHtml), qPrintable(vp.errorString()));
    QVERIFY(readAll(file).contains(QStringLiteral("Kunde-Dateien/bild1.png")));
    QCOMPARE(QImage(folder + QStringLiteral("/bild1.png")).pixelColor(1, 1), QColor(Qt::blue));
    // The picture folder is shared with the user: bild1.png is replaced, but a file the export did
    // not make has to survive. The listing after it shows that no temporary file or folder stays
    // beside the page.
    QCOMPARE(fileBytes(folder + QStringLiteral("/notiz.txt")), QByteArray("Notiz"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { "Kunde-Dateien", "Kunde.htm" }));
}

// Gives eight rows, each of the four outputs once with a new file and once over an existing one.
// addRow builds the row names from a printf pattern.
void ReportOutputTest::fullDisk_leavesTheOldFileByteForByte_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("existing");
    for (const char *output : { "rtf", "htm", "pdf", "print to file" }) {
        QTest::addRow("%s, new", output) << QString::fromLatin1(output) << false;
        QTest::addRow("%s, over an existing file", output) << QString::fromLatin1(output) << true;
    }
}

void ReportOutputTest::fullDisk_leavesTheOldFileByteForByte()
{
    QFETCH(QString, output);
    QFETCH(bool, existing);
    // Mounting needs rights that not every machine grants, so the test is skipped and not failed
    // without them. The disk is far smaller than one noise picture.
    SmallDisk disk(QStringLiteral("300k"));
    if (!disk.isMounted())
        QSKIP("needs the rights to mount a small file system");
    const QString suffix = output == QLatin1String("print to file") ? QStringLiteral("pdf") : output;
    const QString file = disk.filePath(QStringLiteral("Kunde.") + suffix);
    if (existing) {
        // The earlier document the user agreed to replace, and for a web page its pictures.
        writeBytes(file, noiseBytes(135 * 1024, 1));
        if (output == QLatin1String("htm")) {
            QVERIFY(QDir().mkdir(disk.filePath(QStringLiteral("Kunde-Dateien"))));
            writeBytes(disk.filePath(QStringLiteral("Kunde-Dateien/bild1.png")), noiseBytes(20 * 1024, 2));
        }
    }
    // Taken before the report is laid out, so whatever the failed write adds, removes or changes
    // differs from this state.
    const QStringList before = disk.entries();
    const QMap<QString, QByteArray> old = snapshot(disk.path(), before);

    // A document larger than the disk: pages of text and pictures that do not pack.
    ReportPrinter vp;
    layOutSample(vp);
    for (quint32 seed = 1; seed <= 4; ++seed) {
        vp.newPage();
        vp.drawPicture(noisePicture(seed), 1440, 1440);
    }
    vp.endDoc();
    // Starts as true so that the check below can pass only if one of the calls reported a failure.
    bool written = true;
    if (output == QLatin1String("rtf")) {
        written = vp.writeExport(file, ReportPrinter::ExportRtf);
    } else if (output == QLatin1String("htm")) {
        written = vp.writeExport(file, ReportPrinter::ExportHtml);
    } else if (output == QLatin1String("pdf")) {
        written = vp.writePdf(file);
    } else {
        // Sets the printer up as a choice of "print to file" in the dialog would, without opening
        // the dialog.
        vp.printer()->setOutputFormat(QPrinter::PdfFormat);
        vp.printer()->setOutputFileName(file);
        written = vp.printDocument();
    }
    QVERIFY(!written);
    QCOMPARE(vp.errorString(),
        QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: Der Datenträger ist voll.").arg(file));
    QCOMPARE(disk.entries(), before);
    QCOMPARE(snapshot(disk.path(), before), old);
}

void ReportOutputTest::writeFailure_namesTheCause_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("bytesFree");
    QTest::addColumn<QString>("cause");
    QTest::newRow("full disk") << QStringLiteral("voll.pdf") << qint64(0)
                               << QStringLiteral("Der Datenträger ist voll");
    // One free byte would count as a full disk, so this row also shows that a missing folder is
    // reported first. The cause is left empty because it holds the path of the temporary folder,
    // which is known only when the test runs.
    QTest::newRow("missing folder") << QStringLiteral("fehlt/x.pdf") << qint64(1) << QString();
    QTest::newRow("a folder") << QStringLiteral("ordner") << qint64(1 << 30)
                              << QStringLiteral("Unter diesem Namen gibt es einen Ordner");
    // The file does not exist, but its folder does and 1 GiB is free, so no check applies.
    // "Unknown error" tells the user nothing and is replaced by the German text.
    QTest::newRow("unknown") << QStringLiteral("ok.pdf") << qint64(1 << 30)
                             << QStringLiteral("Unbekannter Fehler beim Schreiben");
}

void ReportOutputTest::writeFailure_namesTheCause()
{
    QFETCH(QString, name);
    QFETCH(qint64, bytesFree);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ordner")));
    if (cause.isEmpty())
        cause = QStringLiteral("Der Ordner \"%1\" existiert nicht").arg(dir.filePath(QStringLiteral("fehlt")));
    QCOMPARE(WriteFailure::cause(dir.filePath(name), QStringLiteral("Unknown error"), bytesFree), cause);
    // message looks up the real free space of the drive, so only the fixed beginning is compared
    // and not the cause.
    QVERIFY(WriteFailure::message(dir.filePath(name), QStringLiteral("Unknown error"))
                .startsWith(QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: ").arg(dir.filePath(name))));
}

void ReportOutputTest::writeFailure_namesAWriteProtectedFolderAndAFullDisk()
{
    {
        SmallDisk disk(QStringLiteral("1m"));
        if (!disk.isMounted())
            QSKIP("needs the rights to mount a small file system");
        QVERIFY(disk.makeReadOnly());
        const QString folder = QDir::toNativeSeparators(disk.path());
        // A web page with a picture: its pictures folder cannot be made in the write-protected folder.
        ReportPrinter vp;
        layOutSample(vp);
        vp.endDoc();
        QVERIFY(!vp.writeExport(disk.path() + QStringLiteral("/Kunde.htm"), ReportPrinter::ExportHtml));
        // A single arg call fills in both places marked %1. The error names the picture folder and
        // not the page, because that folder is what could not be made; the RTF export below needs
        // no such folder and names its file.
        QCOMPARE(vp.errorString(), QStringLiteral("Der Ordner \"%1/Kunde-Dateien\" konnte nicht angelegt werden: Der Ordner \"%1\" ist "
                                                  "schreibgeschützt.").arg(folder));
        QVERIFY(!vp.writeExport(disk.path() + QStringLiteral("/Kunde.rtf"), ReportPrinter::ExportRtf));
        QCOMPARE(vp.errorString(), QStringLiteral("Die Datei \"%1/Kunde.rtf\" konnte nicht geschrieben werden: Der Ordner \"%1\" ist "
                                                  "schreibgeschützt.").arg(folder));
    }
    {
        // A disk with some room left, but less than the document needs.
        SmallDisk disk(QStringLiteral("2m"));
        // A hard check is enough here: without the rights to mount, the block above has already
        // skipped the test.
        QVERIFY(disk.isMounted());
        ReportPrinter vp;
        vp.startDoc();
        // Twice the picture's 1.5 MB as the file's hex digits.
        vp.drawPicture(noisePicture(), 1440, 1440);
        vp.endDoc();
        const QString file = disk.path() + QStringLiteral("/Kunde.rtf");
        QVERIFY(!vp.writeExport(file, ReportPrinter::ExportRtf));
        QCOMPARE(vp.errorString(), QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: Der Datenträger ist voll.")
                                       .arg(QDir::toNativeSeparators(file)));
        QVERIFY(QDir(disk.path()).isEmpty());
    }
}

void ReportOutputTest::printing_keepsEveryPageInItsOrientation()
{
    // A portrait page, then landscape pages: the print dialog's own preset (portrait) changes nothing.
    ReportPrinter vp;
    vp.setHeaderText(QStringLiteral("Tabulo||v 1.0"));
    vp.setFooterText(QStringLiteral("13.12.26||Seite %d"));
    vp.startDoc();
    vp.print(QStringLiteral("Hochformat\r\n"));
    // Takes effect with the page that newPage opens next, so the page already begun stays upright.
    vp.setOrientation(ReportPrinter::Landscape);
    vp.newPage();
    vp.addTable(QStringLiteral("10%|30%|30%|>30%"), QStringLiteral("Total|Name|Domäne|Rechts außen"),
        QStringLiteral("1|SRV1|FIRMA|letzte Spalte;"));
    vp.endTable();
    vp.newPage();
    vp.print(QStringLiteral("Quer zwei\r\n"));
    QVERIFY(vp.endDoc());
    vp.printer()->setPageOrientation(QPageLayout::Portrait);

    const QString printed = m_dir.filePath(QStringLiteral("quer.pdf"));
    vp.printer()->setOutputFormat(QPrinter::PdfFormat);
    vp.printer()->setOutputFileName(printed);
    QVERIFY2(vp.printDocument(), qPrintable(vp.errorString()));
    const QString written = m_dir.filePath(QStringLiteral("quer-direkt.pdf"));
    QVERIFY2(vp.writePdf(written), qPrintable(vp.errorString()));
    // Printing and writing directly must give the same orientations, so both files go through the
    // same checks.
    for (const QString &file : { printed, written }) {
        const QString info = run(QStringLiteral("pdfinfo"), { QStringLiteral("-f"), QStringLiteral("1"),
            QStringLiteral("-l"), QStringLiteral("3"), file });
        const QRegularExpression sizes(QStringLiteral("Page\\s+(\\d) size:\\s+([\\d.]+) x ([\\d.]+)"));
        const QRegularExpression rotations(QStringLiteral("Page\\s+(\\d) rot:\\s+(\\d+)"));
        QList<bool> wide;
        // pdfinfo reports a size and a rotation for each page, so the two iterators move forward
        // together, one step per page.
        auto rot = rotations.globalMatch(info);
        for (auto it = sizes.globalMatch(info); it.hasNext();) {
            const auto m = it.next();
            // A wide page can be stored wide, or upright with a quarter turn. 842 x 595 with
            // rotation 0 is wide, and so is 595 x 842 with rotation 90; the remainder by 180
            // covers 270 as well. Comparing with != swaps the result for turned pages.
            const bool turned = rot.hasNext() && rot.next().captured(2).toInt() % 180 == 90;
            wide << ((m.captured(2).toDouble() > m.captured(3).toDouble()) != turned);
        }
        QCOMPARE(wide, (QList<bool> { false, true, true }));
        // Nothing of the wide page is cut off at the right.
        const QString second = pdfPageText(file, 2);
        // These texts belong to the right part of the page or its last column and would be the
        // first to go if the page were cut to upright width.
        for (const char *text : { "v 1.0", "Seite 2", "letzte Spalte", "Rechts außen" })
            QVERIFY2(second.contains(QString::fromUtf8(text)), text);
    }
}

void ReportOutputTest::printing_goesThroughThePrintDialog()
{
    ScriptedPrompts prompts;
    ReportPrinter vp;
    layOutSample(vp);
    QVERIFY(vp.endDoc());
    // The answer is prepared before the call that opens the dialog. false stands for a cancel,
    // which makes printDialog return false.
    prompts.answerPrint(false);
    QVERIFY(!vp.printDialog());
    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(prompts.prompts().at(0).kind, ScriptedPrompts::Kind::Print);
    prompts.answerPrint(true);
    QVERIFY(vp.printDialog());
    QVERIFY(prompts.unanswered().isEmpty());

    // "Print to file" of the dialog: the printer writes a PDF with the pages.
    const QString file = m_dir.filePath(QStringLiteral("gedruckt.pdf"));
    vp.printer()->setOutputFormat(QPrinter::PdfFormat);
    vp.printer()->setOutputFileName(file);
    QVERIFY2(vp.printDocument(), qPrintable(vp.errorString()));
    QVERIFY(pdfPageText(file, 1).contains(QStringLiteral("Kundendaten:")));
    QVERIFY(pdfPageText(file, 3).contains(QStringLiteral("Dritte Seite")));
}

void ReportOutputTest::preview_navigatesZoomsAndPrints()
{
    ScriptedPrompts prompts;
    ReportPrinter vp;
    vp.setZoom(50);
    ReportPreview preview(&vp);
    // Page 0 means that there is no document yet; the preview is created before anything is laid
    // out.
    QCOMPARE(preview.currentPage(), 0);
    layOutSample(vp);
    QVERIFY(vp.endDoc());
    // QTRY_COMPARE keeps the event loop running until the label has the text or the time is up, so
    // the preview may update itself after endDoc has returned.
    QTRY_COMPARE(preview.findChild<QLabel *>(QStringLiteral("lblPage"))->text(), QStringLiteral("Seite 1 von 3"));
    preview.setCurrentPage(1);
    auto *next = preview.findChild<QToolButton *>(QStringLiteral("btnNext"));
    auto *last = preview.findChild<QToolButton *>(QStringLiteral("btnLast"));
    auto *previous = preview.findChild<QToolButton *>(QStringLiteral("btnPrevious"));
    QVERIFY(!previous->isEnabled());
    next->click();
    QCOMPARE(preview.currentPage(), 2);
    last->click();
    QCOMPARE(preview.currentPage(), 3);
    QVERIFY(!next->isEnabled());
    // A number beyond the end is limited to the last page.
    preview.setCurrentPage(99);
    QCOMPARE(preview.currentPage(), 3);

    // The page is drawn at the zoom: A4 at 50 % of 96 dpi, white paper with dark text on it.
    const QImage half = preview.pageImage();
    // 50 % of 96 dpi are 48 pixels per inch, and an inch is 1440 twips. An A4 page about 11906
    // twips wide gives 397 pixels, and 794 at full zoom.
    QCOMPARE(half.width(), qRound(vp.pageWidth() * 48 / 1440.0));
    preview.findChild<QSpinBox *>(QStringLiteral("spnZoom"))->setValue(100);
    // The zoom belongs to the printer object, so the spin box must change it there.
    QCOMPARE(vp.zoom(), 100);
    const QImage full = preview.pageImage();
    QCOMPARE(full.width(), qRound(vp.pageWidth() * 96 / 1440.0));
    QCOMPARE(full.pixelColor(2, 2), QColor(Qt::white));
    // Looks at every second row and stops at the first dark pixel; a blank page would leave this
    // false.
    bool dark = false;
    for (int y = 0; y < full.height() && !dark; y += 2)
        for (int x = 0; x < full.width() && !dark; ++x)
            dark = qGray(full.pixel(x, y)) < 100;
    QVERIFY(dark);

    // The print button asks the print dialog; a cancel prints nothing.
    QSignalSpy printed(&preview, &ReportPreview::printed);
    prompts.answerPrint(false);
    preview.findChild<QToolButton *>(QStringLiteral("btnPrint"))->click();
    QCOMPARE(printed.count(), 0);
    const QString file = m_dir.filePath(QStringLiteral("vorschau.pdf"));
    vp.printer()->setOutputFormat(QPrinter::PdfFormat);
    vp.printer()->setOutputFileName(file);
    prompts.answerPrint(true);
    preview.findChild<QToolButton *>(QStringLiteral("btnPrint"))->click();
    QCOMPARE(printed.count(), 1);
    QVERIFY(printed.at(0).at(0).toBool());
    QVERIFY(QFileInfo(file).size() > 0);

    // Printing to a file that cannot be written fails with its cause and leaves nothing behind.
    const QString bad = m_dir.filePath(QStringLiteral("fehlt/vorschau.pdf"));
    vp.printer()->setOutputFileName(bad);
    prompts.answerPrint(true);
    preview.findChild<QToolButton *>(QStringLiteral("btnPrint"))->click();
    QCOMPARE(printed.count(), 2);
    QVERIFY(!printed.at(1).at(0).toBool());
    QVERIFY(vp.errorString().contains(QStringLiteral("existiert nicht")));
    QVERIFY(!QFileInfo::exists(bad));
    // The missing folder must not be created on the way to the error either.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("fehlt"))));

    // The keys of the preview: pages and zoom.
    preview.setCurrentPage(1);
    QTest::keyClick(&preview, Qt::Key_PageDown);
    QCOMPARE(preview.currentPage(), 2);
    QTest::keyClick(&preview, Qt::Key_End);
    QCOMPARE(preview.currentPage(), 3);
    QTest::keyClick(&preview, Qt::Key_PageUp);
    QCOMPARE(preview.currentPage(), 2);
    QTest::keyClick(&preview, Qt::Key_Home);
    QCOMPARE(preview.currentPage(), 1);
    // One step is 10: from 100 the plus key leads to 110, and the two minus keys to 90, which is
    // 10 below the start.
    const int zoom = vp.zoom();
    QTest::keyClick(&preview, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(vp.zoom(), zoom + 10);
    QTest::keyClick(&preview, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(&preview, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(vp.zoom(), zoom - 10);
}

// Supplies main with the application object that the widgets of the preview need. The class is
// declared in a .cpp file, so its moc output has to be included at the end.
QTEST_MAIN(ReportOutputTest)
#include "ReportOutputTest.moc"
