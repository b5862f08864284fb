/*
 * Lays out a report on pages held in memory and then shows, prints or exports them. Text, tables,
 * lines and pictures are placed at a current position in twips and stored as items of a Page;
 * printing, PDF output and the preview replay those items through renderPage(). Beside the pages a
 * flow log records the same body content in reading order, each entry tied to a page id, and the
 * RTF and HTML exports are written from it. Drawing opens a document when none is open, tables
 * wait in batches until endTable(), and endDoc() closes the document and writes the export set up
 * for it. A finished page can be reopened with openPage() to draw over it, which adds neither
 * pages nor flow entries.
 */
#include "ReportPrinter.h"

#include "FlowLog.h"
#include "HtmlWriter.h"
#include "OutputFile.h"
#include "PageModel.h"
#include "PageRenderer.h"
#include "PrintTable.h"
#include "RtfWriter.h"
#include "TableLayout.h"
#include "TextMeasure.h"
#include "UiPrompts.h"
#include "WriteFailure.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// Paper in twips, 1/1440 inch: 210 mm / 25.4 * 1440 = 11906 and 297 mm gives 16838.
const QSizeF kA4(11906, 16838);

QString writeError(const QString &fileName, const QString &reason)
{
    return WriteFailure::message(fileName, reason);
}

/** The page layout of a laid-out page: its paper in the orientation it was laid out in, no margins
 *  (the page draws its own). A page wider than high is landscape whatever the printer's default. */
QPageLayout pageLayout(const Page &page)
{
    // 20 twips make a point. A landscape page of 16838 x 11906 becomes 841.9 x 595.3 points;
    // QPageSize gets the short side first, and the orientation turns it back.
    const double width = page.width / 20.0;
    const double height = page.height / 20.0;
    const bool landscape = width > height;
    const QPageSize size(
        QSizeF(std::min(width, height), std::max(width, height)), QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(
        size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

QString printerFailure(const QString &printerName)
{
    if (printerName.isEmpty())
        return QStringLiteral("Es ist kein Drucker eingerichtet, auf dem gedruckt werden kann.");
    return QStringLiteral("Der Drucker \"%1\" kann nicht drucken. Prüfen Sie, ob er eingeschaltet und "
                          "erreichbar ist.")
        .arg(printerName);
}

} // namespace

// State and layout steps behind ReportPrinter. It keeps a pointer to its owner because starting a
// page emits the owner's signals, whose handlers may call back into the printer.
class ReportPrinterPrivate
{
public:
    explicit ReportPrinterPrivate(ReportPrinter *owner)
        : q(owner)
    {
    }

    ReportPrinter *q;
    FontSpec font;
    FontSpec headerFont;
    int borderColor = 0;
    int quality = ReportPrinter::QualityMedium;
    QString printerName = QPrinterInfo::defaultPrinterName();
    // In twips and upright; landscape swaps the two sides when a page is started, not here.
    QSizeF paper = kA4;
    int orientation = ReportPrinter::Portrait;
    int zoom = 100;
    double marginLeft = 1440;
    double marginRight = 1440;
    double marginTop = 1440;
    double marginBottom = 1440;
    double x = 1440;
    double y = 1440;
    QString header;
    QString footer;
    int exportFormat = ReportPrinter::ExportNone;
    QString exportFile;
    QString error;
    int border = ReportPrinter::BorderNone;

    // True between startDoc() and endDoc(). The pages stay after closing, for printing, preview
    // and overlays.
    bool open = false;
    QList<Page> pages;
    // Not reset by startDoc(). An id stays with its page when pages are moved, which is how flow
    // entries find their page again.
    int nextPageId = 1;
    int current = -1; // index of the page being laid out
    int overlay = -1; // index of a finished page opened to draw over it
    // Position of the body text, put aside while a finished page is open for drawing.
    double savedX = 0;
    double savedY = 0;
    bool inPageEvent = false;
    FlowLog flow;
    // A stack: the last batch is the innermost one and takes new tables and cell settings.
    QList<QList<PrintTable>> batches;
    QString exportedFile; // the file the last document was exported to
    int exportedFormat = 0;
    // Mutable because the const printer() creates it on first use.
    mutable std::unique_ptr<QPrinter> printer;

    // The width that layout has to reckon with: that of the page being drawn on, even if the
    // orientation was changed after it started, and otherwise that of the next page to come.
    double pageWidth() const
    {
        if (overlay >= 0)
            return pages.at(overlay).width;
        if (current >= 0 && open)
            return pages.at(current).width;
        return orientation == ReportPrinter::Landscape ? paper.height() : paper.width();
    }
    double pageHeight() const
    {
        if (overlay >= 0)
            return pages.at(overlay).height;
        if (current >= 0 && open)
            return pages.at(current).height;
        return orientation == ReportPrinter::Landscape ? paper.width() : paper.height();
    }
    double printableWidth() const { return pageWidth() - marginLeft - marginRight; }
    double bottomLimit() const { return pageHeight() - marginBottom; }

    // The page that drawing goes to, opening a document if there is none. The pointer is good only
    // until the next page is added, since the list may then move its elements, so callers fetch it
    // anew.
    Page *target()
    {
        if (overlay >= 0)
            return &pages[overlay];
        if (!open)
            q->startDoc();
        return &pages[current];
    }

    void log(auto content)
    {
        // The export keeps body content only. What is drawn over a finished page or by a
        // pageStarted handler, such as a repeated letterhead, stays on the printed page.
        if (overlay >= 0 || inPageEvent || !open || current < 0)
            return;
        flow.append({ pages.at(current).id, std::move(content), marginLeft, marginRight });
    }

    // Adds a page and runs its signals. The order matters: a headerStarting handler can still
    // change header, footer, header font and margins for this page, while changes made in
    // headerFinished no longer reach the values copied into it.
    void startPage()
    {
        Page page;
        page.id = nextPageId++;
        page.width = orientation == ReportPrinter::Landscape ? paper.height() : paper.width();
        page.height = orientation == ReportPrinter::Landscape ? paper.width() : paper.height();
        pages.append(page);
        current = int(pages.size()) - 1;
        const int number = current + 1;
        emit q->headerStarting(number);
        // Fetched after the signal, not before, so that no reference is held while a handler runs.
        Page &added = pages[current];
        added.header = header;
        added.footer = footer;
        added.headerFont = headerFont;
        added.headerLeft = marginLeft;
        added.headerRight = marginRight;
        added.marginTop = marginTop;
        added.marginBottom = marginBottom;
        emit q->headerFinished(number);
        // Taken from the margins as they stand after headerFinished. A pageStarted handler may
        // move the position further, and the body then goes on from where it left it.
        x = marginLeft;
        y = marginTop;
        inPageEvent = true;
        emit q->pageStarted(number);
        inPageEvent = false;
    }

    /** Starts a new page unless the position already stands at the top of an empty page. */
    void breakPage()
    {
        // A page opened for drawing over gets no follow-up page. Whether a break is due at all is
        // decided by needsBreak().
        if (overlay >= 0)
            return;
        startPage();
    }

    // True when a block of this height passes the bottom margin. On 16838 high paper with margins
    // of 1440 the limit is 15398, so 300 at y 15200 breaks. At the top margin it is false for any
    // height, or a block higher than the page would start empty pages without end. The 0.01
    // absorbs rounding.
    bool needsBreak(double height) const
    {
        return overlay < 0 && y + height > bottomLimit() + 0.01 && y > marginTop + 0.01;
    }

    void printTable(const PrintTable &table);
    bool writeExportFile(const QString &fileName, int format, const ReportPrinter::ExportFinish &finish = {});
    FlowLog orderedFlow() const;
};

// Places the rows of a table one by one, breaking pages between rows or, for rows that are too
// tall, between lines. The pieces for the export are collected on the way and appended to the flow
// at the end, one part per page.
void ReportPrinterPrivate::printTable(const PrintTable &table)
{
    // Opens the document first, so that the widths below are those of a real page.
    target();
    const TableLayout layout(table, marginLeft, printableWidth());

    // What an export keeps of the table: one part per page the rows stand on, so a page break of the
    // print layout stays a page break in the exported document.
    FlowTable flowTable;
    for (const PrintTable::Column &column : table.columns()) {
        flowTable.widths.append(column.percent);
        flowTable.rightAligned.append(column.rightAligned);
    }
    flowTable.hasHeader = table.hasHeader();
    flowTable.font = table.font();
    flowTable.borderColor = borderColor;
    // The same conditions as in log(), which is not used here because rows are gathered before
    // they are appended.
    const bool logged = overlay < 0 && !inPageEvent && open && current >= 0;
    struct FlowRow
    {
        int pageId;
        QList<FlowTableCell> cells;
        bool continued;
    };
    QList<FlowRow> flowRows;

    const double left = layout.left();
    const double right = left + layout.width();
    int topPage = -1;
    double top = 0;
    const QList<TableLayout::Row> &rows = layout.rows();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const TableLayout::Row &row = rows.at(r);
        // A row taller than a whole page begins where it is and is split; any other row moves whole.
        const bool tallerThanPage = row.height > bottomLimit() - marginTop;
        const bool lineFits = y + row.lineHeight + 2 * TableLayout::paddingY <= bottomLimit() + 0.01;
        // A header row ("Notiz") stays with the first line of the row below it.
        double keep = row.height;
        // With the limit at 15398, a header 300 high at y 14900 would fit by itself, but with a
        // first line of 260 below it keep is 560 and ends at 15460, so both go to the next page.
        if (row.index == 0 && r + 1 < rows.size() && row.height <= bottomLimit() - marginTop) {
            const TableLayout::Row &next = rows.at(r + 1);
            keep += std::min(next.height, next.lineHeight + 2 * TableLayout::paddingY);
        }
        // A row breaks as a whole when it does not fit, except one taller than a page with room
        // for at least a line, which starts here to use the space. The second half applies to the
        // header row only, where keep exceeds the row's height.
        if ((needsBreak(row.height) && !(tallerThanPage && lineFits)) || (keep > row.height && needsBreak(keep)))
            breakPage();
        const int pageIndex = overlay >= 0 ? overlay : current;
        // Remembered after a possible break, so the top border lands where the first row really
        // starts.
        if (topPage < 0) {
            topPage = pageIndex;
            top = y;
        }
        int lineCount = 0;
        for (const TableLayout::Cell &cell : row.cells)
            lineCount = std::max(lineCount, int(cell.lines.size()));
        int firstLine = 0;
        double remaining = row.height;
        bool firstChunk = true;
        // A row taller than a page is split between lines; every other row stays whole.
        while (true) {
            double chunkHeight = remaining;
            int chunkLines = lineCount - firstLine;
            // Splits only what still has two or more lines. An overlay has no next page, so its
            // rows stay whole even past the bottom.
            if (overlay < 0 && y + chunkHeight > bottomLimit() + 0.01 && lineCount - firstLine > 1) {
                const double room = bottomLimit() - y - 2 * TableLayout::paddingY;
                // Room for 1000 at a line height of 240 gives 4 lines. At least one line is taken
                // even when none fits, so each round of the loop makes progress.
                chunkLines = std::clamp(int(room / row.lineHeight), 1, lineCount - firstLine);
                if (chunkLines < lineCount - firstLine)
                    chunkHeight = chunkLines * row.lineHeight + 2 * TableLayout::paddingY;
            }
            // Looked up in each round, because breakPage() at the end of the last one added a page
            // and changed current.
            Page &page = pages[overlay >= 0 ? overlay : current];
            // An export keeps each part of a row on the page the print put it on, with the print's lines.
            if (logged) {
                QList<FlowTableCell> cells;
                for (int c = 0; c < row.cells.size(); ++c) {
                    const TableLayout::Cell &cell = row.cells.at(c);
                    // Each part carries the full cell text but only its own lines. The picture
                    // goes with the first part, so it is not repeated on the following page.
                    cells.append({ table.text(row.index, c + 1), cell.font.bold, cell.font.color, cell.background,
                        firstChunk ? cell.picture : QImage(), cell.lines.mid(firstLine, chunkLines),
                        table.setting(ReportPrinter::CellPageRef, row.index, c + 1).toString() });
                }
                flowRows.append({ page.id, cells, !firstChunk });
            }
            for (const TableLayout::Cell &cell : row.cells) {
                if (cell.background)
                    page.items.append(PageFill { QRectF(cell.x, y, cell.width, chunkHeight), *cell.background });
                double textLeft = cell.x + TableLayout::paddingX;
                if (!cell.picture.isNull()) {
                    if (firstChunk)
                        page.items.append(PagePicture {
                            QRectF(QPointF(textLeft, y + TableLayout::paddingY), cell.pictureSize), cell.picture });
                    // Also applied to later parts, where the picture is not drawn, so the text
                    // keeps its left edge across the page break.
                    textLeft += cell.pictureSize.width();
                }
                const double lh = TextMeasure::lineHeight(cell.font);
                double lineY = y + TableLayout::paddingY;
                // Cells can have fewer lines than the tallest one; those that are used up add no
                // text to this part.
                const int end = std::min(int(cell.lines.size()), firstLine + chunkLines);
                for (int i = firstLine; i < end; ++i) {
                    const QString &text = cell.lines.at(i);
                    double lineX = textLeft;
                    if (cell.rightAligned)
                        lineX = cell.x + cell.width - TableLayout::paddingX - TextMeasure::width(text, cell.font);
                    if (!text.isEmpty())
                        page.items.append(PageText { QPointF(lineX, lineY), text, cell.font });
                    // An empty line puts no item on the page but still takes its height.
                    lineY += lh;
                }
            }
            y += chunkHeight;
            // A part ending on its page takes its lines along; the rest of the row keeps its spacing above
            // and below, so its last part is as high as its lines and no line is left out.
            const bool split = firstLine + chunkLines < lineCount && chunkHeight < remaining - 0.01;
            // With 10 lines of 240 and 4 placed, 960 is taken off and 6 lines plus both paddings
            // remain. If all lines are placed, nothing remains and the loop ends, even if the row
            // has a minimum height above its lines.
            remaining = split ? remaining - chunkLines * row.lineHeight : 0;
            firstLine += chunkLines;
            firstChunk = false;
            if (!split)
                break;
            breakPage();
        }
    }
    x = marginLeft;
    const bool topLine = border == ReportPrinter::BorderTop || border == ReportPrinter::BorderTopBottom;
    const bool bottomLine = border == ReportPrinter::BorderBottom || border == ReportPrinter::BorderTopBottom;
    // Groups consecutive rows of the same page. For rows on pages 1, 1 and 2 the first part gets
    // two rows, the header and the top border, the second one row and the bottom border. A table
    // on one page gets both borders in a single part.
    for (qsizetype first = 0; first < flowRows.size();) {
        qsizetype end = first;
        FlowTable part = flowTable;
        while (end < flowRows.size() && flowRows.at(end).pageId == flowRows.at(first).pageId) {
            part.rows.append(flowRows.at(end).cells);
            part.continued.append(flowRows.at(end++).continued);
        }
        part.hasHeader = flowTable.hasHeader && first == 0;
        const bool opens = topLine && first == 0;
        const bool closes = bottomLine && end == flowRows.size();
        part.border = opens && closes ? ReportPrinter::BorderTopBottom
            : opens                   ? ReportPrinter::BorderTop
            : closes                  ? ReportPrinter::BorderBottom
                                      : ReportPrinter::BorderNone;
        flow.append({ flowRows.at(first).pageId, part, marginLeft, marginRight });
        first = end;
    }
    // A table without rows has no place for borders.
    if (topPage < 0)
        return;
    if (border == ReportPrinter::BorderTop || border == ReportPrinter::BorderTopBottom)
        pages[topPage].items.append(PageLine { QLineF(left, top, right, top), borderColor });
    // The closing line goes on the page where the last row ended, which need not be the one with
    // the top line.
    if (border == ReportPrinter::BorderBottom || border == ReportPrinter::BorderTopBottom)
        pages[overlay >= 0 ? overlay : current].items.append(PageLine { QLineF(left, y, right, y), borderColor });
}

// Returns the flow in page order with breaks put in, leaving the log itself untouched so that it
// can be ordered again after another move.
FlowLog ReportPrinterPrivate::orderedFlow() const
{
    // The flow follows the pages in their final order, also after pages were moved; a page break stands
    // wherever the flow passes from one page to another.
    QHash<int, int> position;
    for (int i = 0; i < pages.size(); ++i)
        position.insert(pages.at(i).id, i);
    FlowLog ordered = flow;
    // Stable, so entries of one page keep the order they were drawn in. With page 3 moved to the
    // front the ids run 3, 1, 2 and map to positions 0, 1, 2.
    std::stable_sort(ordered.begin(), ordered.end(),
        [&](const FlowItem &a, const FlowItem &b) { return position.value(a.pageId) < position.value(b.pageId); });
    FlowLog result;
    // At most two entries are added per page: a break and an empty line.
    result.reserve(ordered.size() + 2 * pages.size());
    qsizetype next = 0;
    for (int i = 0; i < pages.size(); ++i) {
        const int id = pages.at(i).id;
        if (i > 0)
            result.append({ id, FlowPageBreak {}, marginLeft, marginRight });
        // A page without flow (a title page without a logo) keeps its place as an empty line.
        if (next >= ordered.size() || ordered.at(next).pageId != id)
            result.append({ id, FlowText { QStringLiteral("\n"), font }, marginLeft, marginRight });
        while (next < ordered.size() && ordered.at(next).pageId == id)
            result.append(ordered.at(next++));
    }
    return result;
}

// Builds the whole document in memory, lets finish rework the bytes if it is set, and writes it. A
// format other than ExportRtf takes the web page path. On failure the cause is left in error.
bool ReportPrinterPrivate::writeExportFile(
    const QString &fileName, int format, const ReportPrinter::ExportFinish &finish)
{
    const FlowLog ordered = orderedFlow();
    const auto finished = [&](const QByteArray &document) { return finish ? finish(document) : document; };
    if (format == ReportPrinter::ExportRtf)
        return OutputFile::write(fileName,
            finished(RtfWriter::write(
                ordered, pages, paper, orientation, QMarginsF(marginLeft, marginTop, marginRight, marginBottom))),
            &error);

    // A web page keeps its pictures as files in a folder beside it.
    const QString folderName = HtmlWriter::pictureFolderName(fileName);
    QList<HtmlWriter::Picture> pictures;
    const QByteArray page = finished(HtmlWriter::write(ordered, folderName, &pictures));
    QList<OutputFile::Companion> companions;
    companions.reserve(pictures.size());
    for (const HtmlWriter::Picture &picture : std::as_const(pictures))
        companions.append({ picture.fileName, picture.png });
    return OutputFile::writeWithFolder(fileName, page, folderName, companions, &error);
}

ReportPrinter::ReportPrinter(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<ReportPrinterPrivate>(this))
{
    // Takes over the paper size of the default printer. Without a usable printer the call changes
    // nothing and A4 stays.
    setPrinterName(d->printerName);
}

ReportPrinter::~ReportPrinter() = default;

// Red sits in the lowest byte, then green, then blue: 255 is pure red and 16711680 (0xFF0000) pure
// blue.
QColor ReportPrinter::colorFromValue(int value)
{
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

// The inverse of colorFromValue(): red 255, green 128, blue 0 gives 255 + 256 * 128 = 33023.
int ReportPrinter::colorValue(const QColor &color)
{
    return color.red() + 256 * color.green() + 65536 * color.blue();
}

QString ReportPrinter::fontName() const
{
    return d->font.family;
}

void ReportPrinter::setFontName(const QString &name)
{
    // A blank name is ignored and the font in use stays; sizes of 0 or less are treated the same
    // way.
    if (!name.trimmed().isEmpty())
        d->font.family = name;
}

double ReportPrinter::fontSize() const
{
    return d->font.size;
}

void ReportPrinter::setFontSize(double points)
{
    if (points > 0)
        d->font.size = points;
}

bool ReportPrinter::fontBold() const
{
    return d->font.bold;
}

void ReportPrinter::setFontBold(bool bold)
{
    d->font.bold = bold;
}

int ReportPrinter::textColor() const
{
    return d->font.color;
}

void ReportPrinter::setTextColor(int colorValue)
{
    // Keeps the three colour bytes only, so -1 becomes 0xFFFFFF, white.
    d->font.color = colorValue & 0xFFFFFF;
}

QString ReportPrinter::headerFontName() const
{
    return d->headerFont.family;
}

void ReportPrinter::setHeaderFontName(const QString &name)
{
    if (!name.trimmed().isEmpty())
        d->headerFont.family = name;
}

double ReportPrinter::headerFontSize() const
{
    return d->headerFont.size;
}

void ReportPrinter::setHeaderFontSize(double points)
{
    if (points > 0)
        d->headerFont.size = points;
}

int ReportPrinter::headerTextColor() const
{
    return d->headerFont.color;
}

void ReportPrinter::setHeaderTextColor(int colorValue)
{
    d->headerFont.color = colorValue & 0xFFFFFF;
}

int ReportPrinter::borderColor() const
{
    return d->borderColor;
}

void ReportPrinter::setBorderColor(int colorValue)
{
    d->borderColor = colorValue & 0xFFFFFF;
}

int ReportPrinter::printQuality() const
{
    return d->quality;
}

void ReportPrinter::setPrintQuality(int code)
{
    // Codes outside the range are dropped, leaving the last valid quality.
    if (code >= QualityHigh && code <= QualityDraft)
        d->quality = code;
}

// Dots per inch for printing and PDF output. Layout is in twips and does not depend on it, so a
// change of quality moves no line or page break.
int ReportPrinter::resolution() const
{
    switch (d->quality) {
    case QualityHigh:
        return 600;
    case QualityMedium:
        return 300;
    case QualityLow:
        return 150;
    default:
        return 96;
    }
}

QString ReportPrinter::printerName() const
{
    return d->printerName;
}

// Selects a printer and its default paper. An empty or unknown name returns false and leaves both
// as they were. Pages already laid out keep their size.
bool ReportPrinter::setPrinterName(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return false;
    d->printerName = name;
    const QPageSize size = info.defaultPageSize();
    // Points times 20 are twips: 595 x 842 becomes 11900 x 16840. A printer that names no valid
    // paper gets A4.
    d->paper = size.isValid() ? size.size(QPageSize::Point) * 20.0 : kA4;
    if (d->printer)
        d->printer->setPrinterName(name);
    return true;
}

QString ReportPrinter::defaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName();
}

int ReportPrinter::orientation() const
{
    return d->orientation;
}

// Counts for pages started from now on; the page in progress keeps its shape. Unknown values are
// ignored.
void ReportPrinter::setOrientation(int orientation)
{
    if (orientation == Portrait || orientation == Landscape)
        d->orientation = orientation;
}

int ReportPrinter::zoom() const
{
    return d->zoom;
}

void ReportPrinter::setZoom(int percent)
{
    // Values outside 10 to 500 percent move to the nearer end, the same range as the preview's
    // zoom box.
    d->zoom = std::clamp(percent, 10, 500);
}

double ReportPrinter::pageWidth() const
{
    return d->pageWidth();
}

double ReportPrinter::pageHeight() const
{
    return d->pageHeight();
}

double ReportPrinter::marginLeft() const
{
    return d->marginLeft;
}

// Does not move the current position: the margin takes effect where the next line starts. The
// other margins are likewise read when they are needed, while a page's header and footer keep
// those it was started with.
void ReportPrinter::setMarginLeft(double twips)
{
    d->marginLeft = twips;
}

double ReportPrinter::marginRight() const
{
    return d->marginRight;
}

void ReportPrinter::setMarginRight(double twips)
{
    d->marginRight = twips;
}

double ReportPrinter::marginTop() const
{
    return d->marginTop;
}

void ReportPrinter::setMarginTop(double twips)
{
    d->marginTop = twips;
}

double ReportPrinter::marginBottom() const
{
    return d->marginBottom;
}

void ReportPrinter::setMarginBottom(double twips)
{
    d->marginBottom = twips;
}

double ReportPrinter::currentX() const
{
    return d->x;
}

void ReportPrinter::setCurrentX(double twips)
{
    d->x = twips;
}

double ReportPrinter::currentY() const
{
    return d->y;
}

void ReportPrinter::setCurrentY(double twips)
{
    d->y = twips;
}

// Counts from 1 and names the opened page during an overlay. Before the first document it is 0, as
// current is then -1.
int ReportPrinter::currentPage() const
{
    if (d->overlay >= 0)
        return d->overlay + 1;
    return d->current + 1;
}

int ReportPrinter::pageCount() const
{
    return int(d->pages.size());
}

QSizeF ReportPrinter::pageSize(int page) const
{
    if (page < 1 || page > d->pages.size())
        return {};
    return QSizeF(d->pages.at(page - 1).width, d->pages.at(page - 1).height);
}

QString ReportPrinter::headerText() const
{
    return d->header;
}

void ReportPrinter::setHeaderText(const QString &text)
{
    d->header = text;
}

QString ReportPrinter::footerText() const
{
    return d->footer;
}

void ReportPrinter::setFooterText(const QString &text)
{
    d->footer = text;
}

// Throws away the previous document with its flow and any tables still waiting, then starts page
// 1.
void ReportPrinter::startDoc()
{
    d->pages.clear();
    d->flow.clear();
    d->batches.clear();
    d->current = -1;
    d->overlay = -1;
    // Forgotten so that moving pages of the new document does not overwrite the file of the old
    // one.
    d->exportedFile.clear();
    // Set before the page starts: a handler of its signals may draw, and target() would otherwise
    // start the document again.
    d->open = true;
    d->startPage();
    emit documentChanged();
}

// Closes the document and writes the export if file and format are set. On a failed write it
// returns false, but the document is closed and its pages stay usable. With no open document it
// does nothing and returns true.
bool ReportPrinter::endDoc()
{
    if (!d->open)
        return true;
    // Waiting tables are printed while the document is still open; after closing, target() would
    // begin a new one and clear these pages.
    while (!d->batches.isEmpty())
        endTable();
    d->open = false;
    emit documentChanged();
    if (d->exportFile.isEmpty() || d->exportFormat == ExportNone)
        return true;
    if (!d->writeExportFile(d->exportFile, d->exportFormat))
        return false;
    d->exportedFile = d->exportFile;
    d->exportedFormat = d->exportFormat;
    return true;
}

bool ReportPrinter::isDocumentOpen() const
{
    return d->open;
}

void ReportPrinter::newPage()
{
    if (d->overlay >= 0)
        return;
    if (!d->open) {
        // Starting the document already brings the first page, so no second one is added.
        startDoc();
        return;
    }
    d->startPage();
    emit documentChanged();
}

// Writes text from the current position, wrapping at the right margin and breaking pages as
// needed. Without a final line break the position stays behind the last character, so the next
// call continues the line.
void ReportPrinter::print(const QString &text)
{
    if (text.isEmpty())
        return;
    d->target();
    // A copy, because a page break inside the loop runs handlers that may change the current font.
    const FontSpec font = d->font;
    const double lh = TextMeasure::lineHeight(font);
    const QString normal = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    const QStringList parts = normal.split(QLatin1Char('\n'));
    const double right = d->pageWidth() - d->marginRight;
    // What an export keeps: the text of each page goes with the page it was laid out on, so a text
    // that starts a new page is all on the new page, and one running over a page end is split there.
    QString logged;
    for (int p = 0; p < parts.size(); ++p) {
        const QString &part = parts.at(p);
        qsizetype taken = 0; // characters of the part already in logged
        if (!part.isEmpty()) {
            // Text written over a finished page is a label placed by its caller: it does not wrap.
            const QStringList lines = d->overlay >= 0
                ? QStringList { part }
                : TextMeasure::wrap(part, font, right - d->x, right - d->marginLeft);
            qsizetype search = 0;
            for (int i = 0; i < lines.size(); ++i) {
                const QString &line = lines.at(i);
                const qsizetype found = line.isEmpty() ? -1 : part.indexOf(line, search);
                // Where this line begins in the unwrapped part. If it cannot be found, the end of
                // the previous line serves instead.
                const qsizetype start = found < 0 ? search : found;
                if (i > 0) {
                    d->y += lh;
                    d->x = d->marginLeft;
                }
                // If "aaa bbb ccc" wraps into three lines and the last does not fit, start is 8:
                // "aaa bbb " is logged for the old page and "ccc" is left for the new one. Logging
                // has to come before breakPage(), since log() files text under the current page.
                if (d->needsBreak(lh)) {
                    logged += part.mid(taken, start - taken);
                    if (!logged.isEmpty())
                        d->log(FlowText { logged, font });
                    logged.clear();
                    taken = start;
                    d->breakPage();
                    d->x = d->marginLeft;
                }
                search = start + line.size();
                if (!line.isEmpty())
                    d->target()->items.append(PageText { QPointF(d->x, d->y), line, font });
                d->x += TextMeasure::width(line, font);
            }
        }
        logged += part.mid(taken);
        if (p + 1 < parts.size()) {
            logged += QLatin1Char('\n');
            // A line break only moves the position. A new page starts when the next line of text
            // finds no room, so text ending in a line break leaves no empty page behind.
            d->y += lh;
            d->x = d->marginLeft;
        }
    }
    if (!logged.isEmpty())
        d->log(FlowText { logged, font });
}

// Height of the text wrapped in the current font; a width of 0 or less stands for the space
// between the margins.
double ReportPrinter::textHeight(const QString &text, double width) const
{
    if (width <= 0)
        width = d->printableWidth();
    return TextMeasure::wrapText(text, d->font, width).size() * TextMeasure::lineHeight(d->font);
}

// Width of the widest line as written, without wrapping; only line breaks in the text divide it.
double ReportPrinter::textWidth(const QString &text) const
{
    double widest = 0;
    for (const QString &line : TextMeasure::paragraphs(text))
        widest = std::max(widest, TextMeasure::width(line, d->font));
    return widest;
}

void ReportPrinter::drawLine(double x1, double y1, double x2, double y2)
{
    d->target()->items.append(PageLine { QLineF(x1, y1, x2, y2), d->borderColor });
    // The export knows horizontal rules only and keeps their colour, not their length. Vertical
    // and slanted lines appear in print alone. Drawing comes first, as it opens the document that
    // log() needs.
    if (qFuzzyCompare(y1, y2) && !qFuzzyCompare(x1, x2))
        d->log(FlowRule { d->borderColor });
}

void ReportPrinter::addBookmark(const QString &name)
{
    // Marks a place in the export flow and puts nothing on the page, so it counts only while a
    // document is open.
    d->log(FlowBookmark { name });
}

void ReportPrinter::drawPicture(const QImage &picture, double x, double y)
{
    if (picture.isNull())
        return;
    d->target()->items.append(PagePicture { QRectF(QPointF(x, y), pictureSize(picture)), picture });
    d->log(FlowPicture { picture, QPointF(x, y) });
}

QSizeF ReportPrinter::pictureSize(const QImage &picture)
{
    if (picture.isNull())
        return {};
    // Resolutions are stored in dots per metre; 3780 is 96 dpi, not 96.012.
    const auto dpi
        = [](int dotsPerMeter) { return dotsPerMeter > 0 ? std::max(1.0, std::round(dotsPerMeter * 0.0254)) : 96.0; };
    // An image 300 pixels wide at 3780 dots per metre is 300 * 1440 / 96 = 4500 twips wide.
    // Without a stored resolution 96 dpi is taken, and very small ones are raised to 1 so that
    // nothing is divided by 0.
    return QSizeF(picture.width() * 1440.0 / dpi(picture.dotsPerMeterX()),
        picture.height() * 1440.0 / dpi(picture.dotsPerMeterY()));
}

// Opens a batch whose tables are held back so that cell settings can still reach them. If the
// outer batch holds A, the inner gets B and C is added outside afterwards, the pages show A, B, C.
void ReportPrinter::beginTable()
{
    // A batch opened inside another prints what the outer one holds first.
    if (!d->batches.isEmpty()) {
        QList<PrintTable> &outer = d->batches.last();
        for (const PrintTable &table : std::as_const(outer))
            d->printTable(table);
        outer.clear();
    }
    d->batches.append(QList<PrintTable>());
}

void ReportPrinter::addTable(const QString &format, const QString &header, const QString &body)
{
    if (d->batches.isEmpty())
        d->batches.append(QList<PrintTable>());
    // The font is taken now, so later font changes do not affect this table. Border and border
    // colour are read only when the batch is printed.
    d->batches.last().append(PrintTable(format, header, body, d->font));
}

void ReportPrinter::addTable(const QString &format, const QString &header, const QList<QStringList> &rows)
{
    if (d->batches.isEmpty())
        d->batches.append(QList<PrintTable>());
    d->batches.last().append(PrintTable(format, header, rows, d->font));
}

void ReportPrinter::endTable()
{
    if (d->batches.isEmpty())
        return;
    // Taken off the stack before printing, so tables added by a page handler meanwhile do not end
    // up in the list being walked.
    const QList<PrintTable> batch = d->batches.takeLast();
    for (const PrintTable &table : batch)
        d->printTable(table);
    if (!batch.isEmpty())
        emit documentChanged();
}

// Applies to the table added last in the innermost batch. Once endTable() has printed it, or
// before any was added, the call has no effect.
void ReportPrinter::setTableCell(int setting, int row, int column, const QVariant &value)
{
    if (d->batches.isEmpty() || d->batches.constLast().isEmpty())
        return;
    d->batches.last().last().set(setting, row, column, value);
}

QVariant ReportPrinter::tableCell(int setting, int row, int column) const
{
    if (d->batches.isEmpty() || d->batches.constLast().isEmpty())
        return {};
    return d->batches.constLast().constLast().setting(setting, row, column);
}

double ReportPrinter::tableRowHeight(int row) const
{
    if (d->batches.isEmpty() || d->batches.constLast().isEmpty())
        return 0;
    // Lays the table out afresh with its present settings and margins, so the result can change
    // after each setTableCell().
    return TableLayout(d->batches.constLast().constLast(), d->marginLeft, d->printableWidth()).rowHeight(row);
}

int ReportPrinter::tableBorder() const
{
    return d->border;
}

void ReportPrinter::setTableBorder(int border)
{
    if (border >= BorderNone && border <= BorderTopBottom)
        d->border = border;
}

// Measures a table that is not printed, in the current font and between the current margins. It
// has no cell settings, so bold text or minimum heights given later are not counted.
double ReportPrinter::tableHeight(const QString &format, const QString &header, const QString &body) const
{
    return TableLayout(PrintTable(format, header, body, d->font), d->marginLeft, d->printableWidth()).height();
}

double ReportPrinter::tableHeight(const QString &format, const QString &header, const QList<QStringList> &rows) const
{
    return TableLayout(PrintTable(format, header, rows, d->font), d->marginLeft, d->printableWidth()).height();
}

// Moves pages first to last before all others: with five pages, 4 and 5 give the order 4, 5, 1, 2,
// 3. The document has to be closed.
bool ReportPrinter::movePagesToFront(int first, int last)
{
    if (d->open || first < 1 || last < first || last > d->pages.size()) {
        d->error = QStringLiteral("Die Seiten %1 bis %2 gibt es nicht.").arg(first).arg(last);
        return false;
    }
    if (first > 1) {
        QList<Page> moved = d->pages.mid(first - 1, last - first + 1);
        d->pages.remove(first - 1, last - first + 1);
        d->pages = moved + d->pages;
    }
    emit documentChanged();
    // The file written by endDoc() is written again in the new order. Files made with
    // writeExport() are not tracked and stay as they are.
    if (!d->exportedFile.isEmpty())
        return d->writeExportFile(d->exportedFile, d->exportedFormat);
    return true;
}

// Directs drawing to a finished page until closePage(). Refused while a document is open or when
// the page does not exist.
bool ReportPrinter::openPage(int page)
{
    if (d->open || page < 1 || page > d->pages.size())
        return false;
    // Saved on the first opening only, so going from one page straight to another still returns to
    // the body position in the end.
    if (d->overlay < 0) {
        d->savedX = d->x;
        d->savedY = d->y;
    }
    d->overlay = page - 1;
    return true;
}

void ReportPrinter::closePage()
{
    if (d->overlay < 0)
        return;
    d->overlay = -1;
    d->x = d->savedX;
    d->y = d->savedY;
    emit documentChanged();
}

bool ReportPrinter::printDialog()
{
    return UiPrompts::print(printer(), QStringLiteral("Drucken"));
}

// Sends the pages to the printer, or to a PDF file if the dialog chose one. A document without
// pages prints nothing and counts as success.
bool ReportPrinter::printDocument()
{
    QPrinter *device = printer();
    // "Print to file": written like any other file, through a temporary name, so a failed write
    // leaves nothing behind and is told with its cause.
    if (device->outputFormat() == QPrinter::PdfFormat && !device->outputFileName().isEmpty())
        return writePdf(device->outputFileName());
    // The pages bring their own margins, so coordinates must start at the corner of the paper and
    // not at the printer's printable area.
    device->setFullPage(true);
    device->setResolution(resolution());
    QPainter painter;
    for (int i = 0; i < d->pages.size(); ++i) {
        // Every page keeps the orientation it was laid out in, whatever the print dialog preset.
        device->setPageLayout(pageLayout(d->pages.at(i)));
        // The painter begins with the first page and each later one needs newPage(). The layout is
        // set before either, as it applies to the page that starts next.
        if (i == 0 ? !painter.begin(device) : !device->newPage()) {
            d->error = printerFailure(device->printerName());
            return false;
        }
        renderPage(&painter, i + 1, device->logicalDpiX(), device->logicalDpiY());
    }
    // Ending the painter can still fail after all pages were drawn, so its result counts as well.
    if (painter.isActive() && !painter.end()) {
        d->error = printerFailure(device->printerName());
        return false;
    }
    return true;
}

bool ReportPrinter::writePdf(const QString &fileName)
{
    // Made in memory first: the PDF writer does not look at what the file took, so a disk that filled
    // up would leave a cut-off document that looked written.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(resolution());
        writer.setCreator(QStringLiteral("Tabulo"));
        QPainter painter;
        for (int i = 0; i < d->pages.size(); ++i) {
            writer.setPageLayout(pageLayout(d->pages.at(i)));
            if (i == 0 ? !painter.begin(&writer) : !writer.newPage()) {
                d->error = writeError(fileName, QStringLiteral("PDF-Ausgabe fehlgeschlagen"));
                return false;
            }
            renderPage(&painter, i + 1, writer.logicalDpiX(), writer.logicalDpiY());
        }
        // Without pages the painter is still begun and ended once, so that the buffer holds a
        // complete PDF with a blank page.
        if (d->pages.isEmpty() && painter.begin(&writer))
            painter.end();
        if (painter.isActive())
            painter.end();
    }
    // Read after the block has closed painter and writer, when the PDF in the buffer is complete.
    return OutputFile::write(fileName, pdf.data(), &d->error);
}

// Writes the document to a file of the caller's choice, whatever export is set up for endDoc(). On
// failure errorString() tells the cause.
bool ReportPrinter::writeExport(const QString &fileName, int format, const ExportFinish &finish)
{
    return d->writeExportFile(fileName, format, finish);
}

void ReportPrinter::renderPage(QPainter *painter, int page, double dpiX, double dpiY) const
{
    if (page < 1 || page > d->pages.size())
        return;
    // The number passed on is the page's present position, so running headers and footers count
    // correctly after pages were moved.
    PageRenderer::render(painter, d->pages.at(page - 1), page, dpiX, dpiY);
}

QPrinter *ReportPrinter::printer() const
{
    if (!d->printer) {
        d->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!d->printerName.isEmpty())
            d->printer->setPrinterName(d->printerName);
    }
    // Set on each call, so the print dialog opens with the report's current orientation although
    // the printer object is kept.
    d->printer->setPageOrientation(d->orientation == Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    return d->printer.get();
}

int ReportPrinter::exportFormat() const
{
    return d->exportFormat;
}

void ReportPrinter::setExportFormat(int format)
{
    // Taken as it is and looked at in endDoc(), so it can be set at any time before the document
    // is closed.
    d->exportFormat = format;
}

QString ReportPrinter::exportFile() const
{
    return d->exportFile;
}

void ReportPrinter::setExportFile(const QString &fileName)
{
    d->exportFile = fileName;
}

QString ReportPrinter::errorString() const
{
    return d->error;
}

// The texts of a page in the order they were drawn, followed by the non-empty parts of its header
// and footer. A number outside the document gives an empty list.
QStringList ReportPrinter::pageTexts(int page) const
{
    QStringList texts;
    if (page < 1 || page > d->pages.size())
        return texts;
    for (const PageItem &item : d->pages.at(page - 1).items)
        if (const auto *text = std::get_if<PageText>(&item))
            texts.append(text->text);
    const Page &shown = d->pages.at(page - 1);
    for (const QString &running : { shown.header, shown.footer })
        for (const QString &part : PageRenderer::runningParts(running, page))
            if (!part.isEmpty())
                texts.append(part);
    return texts;
}

const Page &ReportPrinter::pageModel(int page) const
{
    // Static so that a reference can be returned for a page that does not exist. A reference to a
    // real page holds only until the list of pages changes.
    static const Page empty;
    if (page < 1 || page > d->pages.size())
        return empty;
    return d->pages.at(page - 1);
}
