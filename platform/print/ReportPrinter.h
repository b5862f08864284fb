#pragma once

#include <functional>

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QPainter;
class QPrinter;
class ReportPrinterPrivate;
struct Page;

/**
 * The printer control of the reports and lists: a document laid out in twips (1/1440 inch) and kept as
 * pages, shown in a ReportPreview, sent to a printer, written to PDF, or exported as a web page or a
 * word-processor document.
 *
 * Text is measured on a fixed logical resolution, so the layout never depends on the printer chosen.
 * Colours are the stored colour numbers: red + 256 * green + 65536 * blue.
 *
 * A document: startDoc(), then text, lines, pictures and tables (each new page raises pageStarted()),
 * then endDoc(). After the end, pages can be moved to the front and reopened to draw over them.
 */
class ReportPrinter : public QObject
{
    Q_OBJECT

public:
    /** Page orientation as the settings store it. */
    enum Orientation { Portrait = 0, Landscape = 1 };
    /** Export formats: a web page (".htm") or a word-processor document (".rtf"). */
    enum ExportFormat { ExportNone = 0, ExportHtml = 1, ExportRtf = 4 };
    /** Table borders, read when a table prints. */
    enum TableBorder { BorderNone = 0, BorderBottom = 1, BorderTop = 2, BorderTopBottom = 3 };
    /**
     * Table cell settings by number. Further numbers are kept (tableCell() returns them) and have no
     * effect. Colours are colour numbers, their decimal text, or a QColor; a text that is no number leaves
     * the cell unshaded. CellFontBold, RowHeight and CellPageRef are this layer's own additions for bold
     * caption cells, a minimum row height in twips, and the name of a bookmark whose page a cell shows: the
     * print shows the cell's text, a word-processor document the page its reader lays the bookmark out on.
     */
    enum TableSetting {
        TableRows = 1,
        CellText = 18,
        CellBackColor = 20,
        CellPicture = 29,
        CellFontBold = 1001,
        RowHeight = 1002,
        CellPageRef = 1003,
    };
    /** A row or column index meaning "every row" / "every column" of a table setting. */
    static constexpr int All = -1;

    /** Print quality codes of the settings and the resolution each stands for. */
    enum PrintQuality { QualityHigh = -4, QualityMedium = -3, QualityLow = -2, QualityDraft = -1 };

    explicit ReportPrinter(QObject *parent = nullptr);
    ~ReportPrinter() override;

    // Colour numbers.
    /** The colour of a stored colour number (red + 256 * green + 65536 * blue). */
    static QColor colorFromValue(int value);
    /** The stored colour number of a colour. */
    static int colorValue(const QColor &color);

    // Body font.
    QString fontName() const;
    /** Sets the body font; an empty name is refused and the previous name kept. */
    void setFontName(const QString &name);
    double fontSize() const;
    /** Sets the body font size in points; sizes not above 0 are refused. */
    void setFontSize(double points);
    bool fontBold() const;
    void setFontBold(bool bold);
    /** Body text colour as a colour number. */
    int textColor() const;
    void setTextColor(int colorValue);

    // Running header and footer font.
    QString headerFontName() const;
    void setHeaderFontName(const QString &name);
    double headerFontSize() const;
    void setHeaderFontSize(double points);
    int headerTextColor() const;
    void setHeaderTextColor(int colorValue);

    /** Colour of table borders and drawn lines, as a colour number. */
    int borderColor() const;
    void setBorderColor(int colorValue);

    // Printer.
    /** The print quality code (-4 high, -3 medium, -2 low, -1 draft). */
    int printQuality() const;
    /** Sets the print quality; codes other than -4..-1 are refused and the previous code kept. */
    void setPrintQuality(int code);
    /** The printer resolution the quality code stands for: 600, 300, 150 or 96 dpi. */
    int resolution() const;
    /** Name of the printer used; empty when the system has none. */
    QString printerName() const;
    /** Chooses the printer by name; an unknown name keeps the previous printer and returns false. */
    bool setPrinterName(const QString &name);
    /** Name of the system's default printer (empty when there is none). */
    static QString defaultPrinterName();
    int orientation() const;
    /** Sets the orientation (0 portrait, 1 landscape) of the pages started from now on. */
    void setOrientation(int orientation);
    /** Zoom of the preview in per cent. */
    int zoom() const;
    void setZoom(int percent);

    // Page geometry in twips.
    /** Width of the page: the paper of the chosen printer (A4 without one) in the current orientation. */
    double pageWidth() const;
    double pageHeight() const;
    double marginLeft() const;
    void setMarginLeft(double twips);
    double marginRight() const;
    void setMarginRight(double twips);
    double marginTop() const;
    void setMarginTop(double twips);
    double marginBottom() const;
    void setMarginBottom(double twips);
    double currentX() const;
    void setCurrentX(double twips);
    double currentY() const;
    void setCurrentY(double twips);
    /** Number (from 1) of the page being laid out, or the page opened by openPage(); 0 before a document. */
    int currentPage() const;
    /** Number of pages of the document so far. */
    int pageCount() const;
    /** Size in twips of a page of the document (from 1), which keeps the orientation it was laid out in. */
    QSizeF pageSize(int page) const;

    // Running header and footer: "left|centre|right"; "%d" becomes the page number.
    QString headerText() const;
    void setHeaderText(const QString &text);
    QString footerText() const;
    void setFooterText(const QString &text);

    // Document.
    /** Starts a new document on its first page; the previous document is dropped. */
    void startDoc();
    /**
     * Ends the document. When an export file is set, the document is written to it; a failed write
     * returns false (see errorString()) and leaves no file under that name.
     */
    bool endDoc();
    /** True between startDoc() and endDoc(). */
    bool isDocumentOpen() const;
    /** Starts a new page (raises pageStarted()). Opens a document when none is open. */
    void newPage();

    // Text.
    /**
     * Appends text at the current position in the body font: lines wrap between the left and right
     * margins, CR LF (or LF) breaks the line, a line that does not fit starts a new page. Afterwards the
     * position stands behind the last character.
     */
    void print(const QString &text);
    /**
     * Height in twips of a text in the body font, wrapped to width (0 or less: the width between the
     * margins). A text of one line, also "\r\n" alone, is one line high; an empty text is 0.
     */
    double textHeight(const QString &text, double width = 0) const;
    /** Width in twips of the longest line of a text in the body font. */
    double textWidth(const QString &text) const;

    /** Marks the current place of the document by name; cells can show its page (CellPageRef). */
    void addBookmark(const QString &name);

    // Drawing.
    /** Draws a line between two points in the border colour. */
    void drawLine(double x1, double y1, double x2, double y2);
    /** Draws a picture with its top left corner at (x, y) at its natural size. */
    void drawPicture(const QImage &picture, double x, double y);
    /** Natural size of a picture in twips (from its resolution; 96 dpi when it has none). */
    static QSizeF pictureSize(const QImage &picture);

    // Tables.
    /** Opens a batch of tables; when a batch is already open, what it holds is printed first. */
    void beginTable();
    /**
     * Adds a table to the open batch (opening one when none is open). format: "|"-separated column
     * widths in per cent of the width between the margins, ">" right-aligns ("30%|>70%"). header: "|"
     * cells, empty for no header row. body: rows separated by ";", cells by "|".
     */
    void addTable(const QString &format, const QString &header, const QString &body);
    /** Adds a table whose body rows are given as cells; the values may hold "|" and ";". */
    void addTable(const QString &format, const QString &header, const QList<QStringList> &rows);
    /** Prints the innermost open batch and closes it. */
    void endTable();
    /**
     * Sets a setting of the last added table: row and column All for the whole table, a row (0 is the
     * header), a column in every row, or one cell. Setting a cell beyond the row count adds rows.
     */
    void setTableCell(int setting, int row, int column, const QVariant &value);
    /** A setting of the last added table as set (the row count for TableRows); invalid when unset. */
    QVariant tableCell(int setting, int row = All, int column = All) const;
    /** Height in twips of a row of the last added table as it would print now (0 = header row). */
    double tableRowHeight(int row) const;
    /** Border of the tables printed from now on (0..3). */
    int tableBorder() const;
    void setTableBorder(int border);

    // Dry runs, by the same layout code that prints.
    /** Height in twips the table would take if it printed now at the current left margin. */
    double tableHeight(const QString &format, const QString &header, const QString &body) const;
    double tableHeight(const QString &format, const QString &header, const QList<QStringList> &rows) const;

    // After endDoc().
    /** Moves pages first..last (from 1) to the front, keeping their order. Returns false on a bad range
     *  or a failed rewrite of the export file. */
    bool movePagesToFront(int first, int last);
    /** Opens a finished page to draw over it; text (unwrapped), lines and pictures go there until closePage(). */
    bool openPage(int page);
    void closePage();

    // Output.
    /** Shows the print dialog through the prompt seam; true when the user chose to print. */
    bool printDialog();
    /** Prints the document on the chosen printer; false with errorString() when printing failed. */
    bool printDocument();
    /** Writes the document as PDF with the fonts embedded; false with errorString() on failure. */
    bool writePdf(const QString &fileName);
    /** Turns the finished export (the RTF document or the web page) into the bytes that are written. */
    using ExportFinish = std::function<QByteArray(const QByteArray &)>;
    /** Writes the document in an export format (without setting an export file); finish, when given,
     *  works on the document before it is written. The file (with the web page's picture folder) is
     *  replaced only when the whole of it could be written. */
    bool writeExport(const QString &fileName, int format, const ExportFinish &finish = {});
    /** Paints one page (from 1) onto a painter whose device has the given resolution. */
    void renderPage(QPainter *painter, int page, double dpiX, double dpiY) const;
    /** The printer the document goes to (its page settings follow this object's). */
    QPrinter *printer() const;

    // Export of the next document.
    int exportFormat() const;
    /** 4 writes a word-processor document, any other code but 0 a web page. */
    void setExportFormat(int format);
    QString exportFile() const;
    /** The next document ended is written to this file; empty for no export. */
    void setExportFile(const QString &fileName);

    /** Description of the last failure, in German. */
    QString errorString() const;

    /** Text on page (from 1): every line of text in layout order, then the non-empty parts of its running
     *  header and footer as printed ("%d" replaced). For tests and checks. */
    QStringList pageTexts(int page) const;
    /** The laid-out items of a page (from 1; see PageModel.h), for the renderer and for tests. */
    const Page &pageModel(int page) const;

signals:
    /** Raised for every page as it begins, after its running header and footer were fixed. */
    void pageStarted(int page);
    /** Raised before a page's running header and footer take the current margins. */
    void headerStarting(int page);
    /** Raised after a page's running header and footer took the margins. */
    void headerFinished(int page);
    /** The document changed (pages added, moved or drawn over). */
    void documentChanged();

private:
    friend class ReportPrinterPrivate;
    std::unique_ptr<ReportPrinterPrivate> d;
};
