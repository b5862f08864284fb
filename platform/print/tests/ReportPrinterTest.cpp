/*
 * Exercises ReportPrinter, PrintTable and TextMeasure through their public calls and checks the
 * pages they build, so no printer output has to be looked at. A typical test opens a document with
 * startDoc, prints text or adds tables, finishes with endDoc and then reads the recorded page
 * items. The helpers at the top sort those items into texts, lines and fills and find the pages a
 * text landed on. Added tables wait in a batch until something prints them, so the order of
 * adding, changing cells and calling endTable matters in nearly every table test. Positions and
 * sizes are in twips, 1440 to the inch.
 */
#include "ReportPrinter.h"
#include "PageModel.h"
#include "PrintTable.h"
#include "TextMeasure.h"

#include <QSignalSpy>
#include <QTest>

namespace {

/** The lines of text on a page, without its running header and footer. */
QStringList bodyTexts(const ReportPrinter &vp, int page)
{
    // A page item is a variant, and get_if yields null for every kind but the one asked for, so
    // pictures, lines and fills are passed over. The texts keep the order in which they were put
    // on the page, and several tests compare against that order.
    QStringList texts;
    for (const PageItem &item : vp.pageModel(page).items)
        if (const auto *text = std::get_if<PageText>(&item))
            texts.append(text->text);
    return texts;
}

// Unlike bodyTexts this copies the whole item, for tests that need the position or the font as
// well as the words.
QList<PageText> textItems(const ReportPrinter &vp, int page)
{
    QList<PageText> items;
    for (const PageItem &item : vp.pageModel(page).items)
        if (const auto *text = std::get_if<PageText>(&item))
            items.append(*text);
    return items;
}

// Gives the bare geometry of the drawn lines. A test that also needs the colour has to go through
// the page items itself, as borders() does.
QList<QLineF> lines(const ReportPrinter &vp, int page)
{
    QList<QLineF> result;
    for (const PageItem &item : vp.pageModel(page).items)
        if (const auto *line = std::get_if<PageLine>(&item))
            result.append(line->line);
    return result;
}

// One entry for each shaded rectangle. A cell without a background adds none, so the size of this
// list tells how many cells, or parts of a split cell, were shaded.
QList<PageFill> fills(const ReportPrinter &vp, int page)
{
    QList<PageFill> result;
    for (const PageItem &item : vp.pageModel(page).items)
        if (const auto *fill = std::get_if<PageFill>(&item))
            result.append(*fill);
    return result;
}

// Returns the first item whose text matches exactly, or null. The pointer leads into the list
// passed in, so keep that list in a named variable for as long as the result is used; a pointer
// into a temporary list would dangle.
const PageText *findText(const QList<PageText> &items, const QString &text)
{
    for (const PageText &item : items)
        if (item.text == text)
            return &item;
    return nullptr;
}

/** Pages (from 1) on which a text stands. */
QList<int> pagesOf(const ReportPrinter &vp, const QString &text)
{
    // The match is against whole text items, not parts of them: "Zeile 1" does not find "Zeile
    // 10". Each page is listed once however often the text stands on it, so a size of 1 proves
    // that a line was not spread over or repeated on several pages.
    QList<int> pages;
    for (int p = 1; p <= vp.pageCount(); ++p)
        if (bodyTexts(vp, p).contains(text))
            pages.append(p);
    return pages;
}

} // namespace

// Qt Test calls the private slots one after another in the order declared. A slot whose name ends
// in _data is not a test itself: it fills the table of rows, and the slot of the same name without
// the ending then runs once for each row. There are no member fields, so the tests pass nothing on
// to each other.
class ReportPrinterTest : public QObject
{
    Q_OBJECT

private slots:
    void settings_keepPreviousOnInvalidValues();
    void colors_areStoredColourNumbers();
    void formatString_data();
    void formatString();
    void tableTexts_headerBodyAndRowLists();
    void table_columnsFollowTheLeftMargin();
    void cellSettings_byTarget();
    void cellText_beyondRowCountExtendsTheTable();
    void background_blackCellShowsWhiteBoldText();
    void cellPicture_standsInItsCellAtNaturalSize();
    void borders_data();
    void borders();
    void batches_printInTheirOrder();
    void text_wrapsBetweenMarginsAndBreaksAtCrLf();
    void wrap_breaksAtBlanksAndHyphensBeforeCuttingWords_data();
    void wrap_breaksAtBlanksAndHyphensBeforeCuttingWords();
    void textHeight_equalsTheHeightPrinted();
    void tableHeight_equalsTheHeightPrinted();
    void pagination_moveRowsWholeAndSignalEveryPage();
    void pagination_keepsAHeadingWithItsFirstLine_data();
    void pagination_keepsAHeadingWithItsFirstLine();
    void pagination_splitsARowTallerThanAPage();
    void runningHeaderAndFooter_numberEveryPage();
    void pageMoves_andDrawingOverFinishedPages();
};

void ReportPrinterTest::settings_keepPreviousOnInvalidValues()
{
    ReportPrinter vp;
    QCOMPARE(vp.marginLeft(), 1440.0);
    QCOMPARE(vp.marginBottom(), 1440.0);
    QCOMPARE(vp.printQuality(), int(ReportPrinter::QualityMedium));
    // Each pair is a quality code and the resolution in dpi it has to give. The last code set in
    // the loop is -1, but the checks below set the quality again before relying on it.
    const QList<std::pair<int, int>> qualities = { { -4, 600 }, { -3, 300 }, { -2, 150 }, { -1, 96 } };
    for (const auto &[code, dpi] : qualities) {
        vp.setPrintQuality(code);
        QCOMPARE(vp.resolution(), dpi);
    }
    // The layout is measured apart from the printer's resolution.
    const QString text = QStringLiteral("Ein Absatz, der zwischen den Rändern umbricht. ").repeated(12);
    // The same text is measured at 96 and at 600 dpi and must come out equally high. If the height
    // followed the resolution, page breaks would shift with the print quality.
    vp.setPrintQuality(-1);
    const double draft = vp.textHeight(text, 3000);
    vp.setPrintQuality(-4);
    QCOMPARE(vp.textHeight(text, 3000), draft);
    // 7 is none of the known codes, so the -4 set just before has to remain. The setters for
    // orientation, font name and font size are checked the same way further down.
    vp.setPrintQuality(7);
    QCOMPARE(vp.printQuality(), -4);

    const QString printer = vp.printerName();
    // An unknown printer name is reported by the return value, and the printer chosen before stays
    // selected.
    QVERIFY(!vp.setPrinterName(QStringLiteral("Kein solcher Drucker 4711")));
    QCOMPARE(vp.printerName(), printer);

    // Without a printer the paper is A4.
    if (printer.isEmpty()) {
        QCOMPARE(vp.pageWidth(), 11906.0);
        QCOMPARE(vp.pageHeight(), 16838.0);
    }
    // Turning the paper swaps its sides, so the width read before the turn must be the height
    // after it; on A4 that is 11906.
    const double width = vp.pageWidth();
    vp.setOrientation(ReportPrinter::Landscape);
    QCOMPARE(vp.pageHeight(), width);
    vp.setOrientation(5);
    QCOMPARE(vp.orientation(), int(ReportPrinter::Landscape));

    vp.setFontName(QString());
    QCOMPARE(vp.fontName(), QStringLiteral("Arial"));
    vp.setFontSize(0);
    QCOMPARE(vp.fontSize(), 10.0);
}

void ReportPrinterTest::colors_areStoredColourNumbers()
{
    // A colour number holds red in its lowest byte, then green, then blue: red + 256 * green +
    // 65536 * blue. So 255 is pure red and 0xFF0000 pure blue, the reverse of the usual RRGGBB
    // reading. The grey 233, 233, 233 gives 15329769, the number used for shading in later tests.
    QCOMPARE(ReportPrinter::colorFromValue(255), QColor(255, 0, 0));
    QCOMPARE(ReportPrinter::colorFromValue(0xFF0000), QColor(0, 0, 255));
    QCOMPARE(ReportPrinter::colorValue(QColor(233, 233, 233)), 233 + 256 * 233 + 65536 * 233);
}

void ReportPrinterTest::formatString_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QList<double>>("widths");
    QTest::addColumn<QList<bool>>("right");
    // Columns are separated by "|", each a width in percent. A leading ">" aligns the column to
    // the right and is not part of the number.
    QTest::newRow("two") << "40%|60%" << QList<double> { 40, 60 } << QList<bool> { false, false };
    QTest::newRow("right aligned") << "55%|30%|>15%" << QList<double> { 55, 30, 15 }
                                   << QList<bool> { false, false, true };
    QTest::newRow("fractions") << "33.3%|33.3%|33.4%" << QList<double> { 33.3, 33.3, 33.4 }
                               << QList<bool> { false, false, false };
    QTest::newRow("no percent sign") << "100" << QList<double> { 100 } << QList<bool> { false };
    // A width that cannot be read, or is negative, becomes 0, but the column itself stays, so the
    // columns after it keep their places. The ">" still counts when the number behind it is
    // unreadable, hence true for the second column.
    QTest::newRow("junk") << "abc|>x%|%|-5%" << QList<double> { 0, 0, 0, 0 }
                          << QList<bool> { false, true, false, false };
    // An empty format gives no columns at all, not one column of width 0.
    QTest::newRow("empty") << "" << QList<double> {} << QList<bool> {};
}

void ReportPrinterTest::formatString()
{
    QFETCH(QString, format);
    QFETCH(QList<double>, widths);
    QFETCH(QList<bool>, right);
    const QList<PrintTable::Column> columns = PrintTable::parseFormat(format);
    // The sizes are compared first because the loop indexes widths and right by the column number;
    // a mismatch ends the test here instead of reading past their ends.
    QCOMPARE(columns.size(), widths.size());
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QCOMPARE(columns.at(i).percent, widths.at(i));
        QCOMPARE(columns.at(i).rightAligned, right.at(i));
    }
    // Any format prints without harm, junk included.
    ReportPrinter vp;
    vp.startDoc();
    // The table text has two columns whatever the format says, so the rows "no percent sign" and
    // "empty" also cover cells for which the format has no column.
    vp.addTable(format, QStringLiteral("A|B"), QStringLiteral("1|2;"));
    vp.endTable();
    QVERIFY(vp.endDoc());
}

void ReportPrinterTest::tableTexts_headerBodyAndRowLists()
{
    // ";" ends a row and "|" separates cells. The ";" after the last row adds no empty row, so
    // this text gives two rows.
    const QList<QStringList> body = PrintTable::parseBody(QStringLiteral("a|b;c|d;"));
    QCOMPARE(body, (QList<QStringList> { { "a", "b" }, { "c", "d" } }));
    // An empty row in the middle does count: "a|b", nothing, "c|d" make three. An empty body has
    // no rows.
    QCOMPARE(PrintTable::parseBody(QStringLiteral("a|b;;c|d")).size(), 3);
    QVERIFY(PrintTable::parseBody(QString()).isEmpty());

    const FontSpec font;
    // Rows and columns are counted from 1, and row 0 is the header. The title fills just the first
    // of two columns, so the second header cell reads as an empty string, and the header does not
    // count towards rowCount.
    const PrintTable titled(QStringLiteral("40%|60%"), QStringLiteral("Eigenschaften"), QString(), font);
    QVERIFY(titled.hasHeader());
    QCOMPARE(titled.text(0, 1), QStringLiteral("Eigenschaften"));
    QCOMPARE(titled.text(0, 2), QString());
    QCOMPARE(titled.rowCount(), 0);
    // The row has three cells for two columns; it still counts as one row, and the cells that have
    // a column keep their places.
    const PrintTable untitled(QStringLiteral("40%|60%"), QString(), QStringLiteral("x|y|z;"), font);
    QVERIFY(!untitled.hasHeader());
    QCOMPARE(untitled.rowCount(), 1);
    QCOMPARE(untitled.text(1, 2), QStringLiteral("y"));

    // Values given as cells keep their "|" and ";".
    ReportPrinter vp;
    vp.startDoc();
    // The overload taking lists does not split its strings, so values from outside may hold the
    // separators. The second row is one cell short, and its missing cell puts no text on the page.
    vp.addTable(QStringLiteral("50%|50%"), QString(), QList<QStringList> { { "a|b", "c;d" }, { "e" } });
    vp.endTable();
    vp.endDoc();
    QCOMPARE(bodyTexts(vp, 1), (QStringList { "a|b", "c;d", "e" }));
}

void ReportPrinterTest::table_columnsFollowTheLeftMargin()
{
    ReportPrinter vp;
    vp.setMarginLeft(1250);
    vp.setMarginRight(1000);
    vp.startDoc();
    vp.addTable(QStringLiteral("30%|>70%"), QString(), QStringLiteral("links|rechts"));
    vp.endTable();
    vp.endDoc();
    // The percentages apply to the width between the margins, not to the paper. On A4 that is
    // 11906 - 1250 - 1000 = 9656, so the second column starts 0.3 * 9656 = 2896.8 to the right of
    // the left margin.
    const double width = vp.pageWidth() - 1250 - 1000;
    const QList<PageText> items = textItems(vp, 1);
    const PageText *left = findText(items, QStringLiteral("links"));
    const PageText *right = findText(items, QStringLiteral("rechts"));
    QVERIFY(left && right);
    // The text stands 60 to the right of its cell's edge, so at 1310 here; the tolerance allows
    // for rounding.
    QVERIFY(qAbs(left->pos.x() - (1250 + 60)) < 1);
    // The right-aligned column ends at the right margin, less the cell's inner spacing.
    QVERIFY(right->pos.x() > 1250 + 0.3 * width);
    QVERIFY(right->pos.x() < 1250 + width - 60);
    // Printing a table returns the pen to the left margin, so text printed next starts there and
    // not behind the last cell.
    QCOMPARE(vp.currentX(), 1250.0);
}

void ReportPrinterTest::cellSettings_byTarget()
{
    ReportPrinter vp;
    vp.startDoc();
    vp.addTable(QStringLiteral("50%|50%"), QStringLiteral("H1|H2"), QStringLiteral("a|b;c|d;"));
    // All in place of a row or column addresses every one of them, the header row included.
    // Traced: 100 goes everywhere, 200 replaces it in column 2, 300 replaces both cells of row 2,
    // and 400 replaces the last of them. That leaves 100, 200 for the header and for row 1, and
    // 300, 400 for row 2.
    vp.setTableCell(ReportPrinter::CellBackColor, ReportPrinter::All, ReportPrinter::All, 100);
    vp.setTableCell(ReportPrinter::CellBackColor, ReportPrinter::All, 2, 200);
    vp.setTableCell(ReportPrinter::CellBackColor, 2, ReportPrinter::All, 300);
    vp.setTableCell(ReportPrinter::CellBackColor, 2, 2, 400);
    vp.setTableCell(ReportPrinter::CellText, 1, 1, QStringLiteral("neu"));
    // A setting number without a name here is still stored and can be read back with the same
    // number.
    vp.setTableCell(35, ReportPrinter::All, ReportPrinter::All, 30);
    QCOMPARE(vp.tableCell(ReportPrinter::TableRows).toInt(), 2);
    QCOMPARE(vp.tableCell(ReportPrinter::CellText, 1, 1).toString(), QStringLiteral("neu"));
    QCOMPARE(vp.tableCell(35).toInt(), 30);
    // Reading one cell gives the value that reached it through the setting for the whole row.
    QCOMPARE(vp.tableCell(ReportPrinter::CellBackColor, 2, 1).toInt(), 300);
    vp.endTable();
    vp.endDoc();

    // Cells in order: header row, row 1, row 2; two columns each; the later setting wins.
    const QList<PageFill> cells = fills(vp, 1);
    QCOMPARE(cells.size(), 6);
    // The fills come row by row from the left, so the index is row * 2 + column with both counted
    // from 0: index 4 is row 2, column 1.
    const QList<int> expected = { 100, 200, 100, 200, 300, 400 };
    for (int i = 0; i < 6; ++i)
        QCOMPARE(cells.at(i).color, expected.at(i));
    QVERIFY(bodyTexts(vp, 1).contains(QStringLiteral("neu")));
    QVERIFY(!bodyTexts(vp, 1).contains(QStringLiteral("a")));

    // A colour given as text is read as its number; text that is no number leaves the cell unshaded.
    vp.startDoc();
    vp.addTable(QStringLiteral("50%|50%"), QString(), QStringLiteral("a|b"));
    vp.setTableCell(ReportPrinter::CellBackColor, 1, 1, QStringLiteral("15329769"));
    vp.setTableCell(ReportPrinter::CellBackColor, 1, 2, QStringLiteral("&H00E9E9E9&"));
    vp.addTable(QStringLiteral("100%"), QString(), QStringLiteral("c"));
    // setTableCell acts on the table added last, here the one holding "c", although the first
    // table still waits in the same batch. That gives two fills in all: the number from the text
    // and the blue of the QColor.
    vp.setTableCell(ReportPrinter::CellBackColor, 1, 1, QColor(0, 0, 255));
    vp.endTable();
    vp.endDoc();
    QCOMPARE(fills(vp, 1).size(), 2);
    QCOMPARE(fills(vp, 1).at(0).color, 15329769);
    QCOMPARE(fills(vp, 1).at(1).color, 0xFF0000);

    // Settings without a table are ignored.
    ReportPrinter idle;
    idle.setTableCell(ReportPrinter::CellText, 1, 1, QStringLiteral("x"));
    QVERIFY(!idle.tableCell(ReportPrinter::CellText, 1, 1).isValid());
}

void ReportPrinterTest::cellText_beyondRowCountExtendsTheTable()
{
    ReportPrinter vp;
    vp.startDoc();
    vp.addTable(QStringLiteral("30%|70%"), QString(), QString());
    QCOMPARE(vp.tableCell(ReportPrinter::TableRows).toInt(), 0);
    // Writing to row 3 of a table without rows creates rows 1 to 3. Lowering TableRows to 1
    // afterwards discards the text, and reading the cell then gives an empty string. Rows grow on
    // demand but columns do not: the write to column 9 of two is dropped. The row that is left is
    // empty and prints no text.
    vp.setTableCell(ReportPrinter::CellText, 3, 2, QStringLiteral("dritte"));
    QCOMPARE(vp.tableCell(ReportPrinter::TableRows).toInt(), 3);
    vp.setTableCell(ReportPrinter::TableRows, ReportPrinter::All, ReportPrinter::All, 1);
    QCOMPARE(vp.tableCell(ReportPrinter::CellText, 3, 2).toString(), QString());
    vp.setTableCell(ReportPrinter::CellText, 1, 9, QStringLiteral("keine Spalte"));
    vp.endTable();
    vp.endDoc();
    QVERIFY(bodyTexts(vp, 1).isEmpty());
}

void ReportPrinterTest::background_blackCellShowsWhiteBoldText()
{
    ReportPrinter vp;
    vp.startDoc();
    vp.addTable(QStringLiteral("40%|60%"), QStringLiteral("Eigenschaften"), QStringLiteral("Name|Wert"));
    // This first setting shades the header cell of column 1 too, so the black set for row 0 has to
    // come after it. The "Name" cell below keeps the light grey and with it the normal black text.
    vp.setTableCell(ReportPrinter::CellBackColor, ReportPrinter::All, 1, 14606046);
    vp.setTableCell(ReportPrinter::CellBackColor, 0, 1, 0);
    vp.setTableCell(ReportPrinter::CellBackColor, 0, 2, 0);
    vp.endTable();
    vp.endDoc();
    const QList<PageText> items = textItems(vp, 1);
    const PageText *header = findText(items, QStringLiteral("Eigenschaften"));
    const PageText *name = findText(items, QStringLiteral("Name"));
    QVERIFY(header && name);
    // White bold text follows from the black background alone; the test sets no font for the
    // header. Without it the title would be black on black.
    QCOMPARE(header->font.color, 0xFFFFFF);
    QVERIFY(header->font.bold);
    QCOMPARE(name->font.color, 0);
    QVERIFY(!name->font.bold);
    QCOMPARE(fills(vp, 1).at(0).color, 0);
}

void ReportPrinterTest::cellPicture_standsInItsCellAtNaturalSize()
{
    // At 96 dpi a pixel is 1440 / 96 = 15 twips, which gives 32 * 15 = 480 by 48 * 15 = 720.
    QImage icon(32, 48, QImage::Format_RGB32); // 96 dpi: 480 x 720 twips
    icon.fill(Qt::red);
    QCOMPARE(ReportPrinter::pictureSize(icon), QSizeF(480, 720));
    ReportPrinter vp;
    vp.startDoc();
    const double y0 = vp.currentY();
    vp.addTable(QStringLiteral("10%|90%"), QString(), QStringLiteral("|C:"));
    vp.setTableCell(ReportPrinter::CellPicture, 1, 1, icon);
    vp.setTableCell(ReportPrinter::CellPicture, 1, 2, QString()); // no picture: ignored
    vp.endTable();
    vp.endDoc();
    QList<PagePicture> pictures;
    for (const PageItem &item : vp.pageModel(1).items)
        if (const auto *picture = std::get_if<PagePicture>(&item))
            pictures.append(*picture);
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(pictures.at(0).rect.size(), QSizeF(480, 720));
    // The picture keeps the inner spacing of a cell, 60 from the side and 30 from the top. The row
    // grows to hold it with another 30 below, 720 + 60 = 780, since the text "C:" beside it is
    // lower than the picture.
    QCOMPARE(pictures.at(0).rect.left(), vp.marginLeft() + 60);
    QCOMPARE(pictures.at(0).rect.top(), y0 + 30);
    QCOMPARE(vp.currentY() - y0, 720.0 + 60);
}

void ReportPrinterTest::borders_data()
{
    QTest::addColumn<int>("border");
    QTest::addColumn<bool>("top");
    QTest::addColumn<bool>("bottom");
    // The value is a sum of flags, 1 for the line below the table and 2 for the line above it, so
    // 3 draws both.
    QTest::newRow("none") << 0 << false << false;
    QTest::newRow("bottom") << 1 << false << true;
    QTest::newRow("top") << 2 << true << false;
    QTest::newRow("top and bottom") << 3 << true << true;
}

void ReportPrinterTest::borders()
{
    QFETCH(int, border);
    QFETCH(bool, top);
    QFETCH(bool, bottom);
    ReportPrinter vp;
    vp.setBorderColor(12632256);
    vp.startDoc();
    // The top line has to lie exactly at the position before the table and the bottom line at the
    // position after it, so y0 and y1 are read on either side of the printing.
    const double y0 = vp.currentY();
    vp.setTableBorder(0);
    vp.addTable(QStringLiteral("100%"), QString(), QStringLiteral("a;b;"));
    // The border is read when the table prints.
    vp.setTableBorder(border);
    vp.endTable();
    const double y1 = vp.currentY();
    vp.endDoc();
    const QList<QLineF> drawn = lines(vp, 1);
    // The count also shows that no line is drawn between the two rows "a" and "b".
    QCOMPARE(drawn.size(), int(top) + int(bottom));
    for (const QLineF &line : drawn) {
        QCOMPARE(line.x1(), vp.marginLeft());
        QCOMPARE(line.x2(), vp.pageWidth() - vp.marginRight());
        // A line at y0 is right just when a top line is expected; any other line must lie at y1
        // and be expected there.
        QVERIFY(line.y1() == y0 ? top : (line.y1() == y1 && bottom));
    }
    for (const PageItem &item : vp.pageModel(1).items)
        if (const auto *line = std::get_if<PageLine>(&item))
            QCOMPARE(line->color, 12632256);
}

void ReportPrinterTest::batches_printInTheirOrder()
{
    ReportPrinter vp;
    vp.startDoc();
    // Boxed rows: the outer table's header prints when the first inner batch begins.
    vp.beginTable();
    vp.addTable(QStringLiteral("50%|50%"), QStringLiteral("Option|Wert"), QString());
    for (int i = 1; i <= 2; ++i) {
        vp.beginTable();
        vp.addTable(QStringLiteral("50%|50%"), QString(), QString());
        vp.setTableCell(ReportPrinter::CellText, 1, 1, QStringLiteral("o%1").arg(i));
        vp.endTable();
    }
    // The outer batch is empty now: its settings and its end change nothing.
    vp.setTableCell(ReportPrinter::TableRows, ReportPrinter::All, ReportPrinter::All, 0);
    vp.endTable();
    // An add without a begin opens a batch of its own; two adds print together at the end.
    vp.addTable(QStringLiteral("100%"), QString(), QStringLiteral("x"));
    vp.addTable(QStringLiteral("100%"), QString(), QStringLiteral("y"));
    // The four texts are "Option", "Wert", "o1" and "o2". The tables with "x" and "y" are still
    // waiting and appear after the next endTable.
    QCOMPARE(bodyTexts(vp, 1).size(), 4);
    vp.endTable();
    vp.endTable(); // nothing open: no effect
    // A begin while a batch is open prints that batch first; the inner end prints only its own.
    vp.beginTable();
    vp.addTable(QStringLiteral("100%"), QString(), QStringLiteral("outer"));
    vp.beginTable();
    vp.addTable(QStringLiteral("100%"), QString(), QStringLiteral("inner"));
    vp.endTable();
    // This table joins the outer batch, which stays open after the inner one has ended, so "inner"
    // is still the last text on the page until endDoc prints the rest.
    vp.addTable(QStringLiteral("100%"), QString(), QStringLiteral("outer again"));
    QCOMPARE(bodyTexts(vp, 1).constLast(), QStringLiteral("inner"));
    // The end of the document prints what is still open.
    QVERIFY(vp.endDoc());
    QCOMPARE(
        bodyTexts(vp, 1), (QStringList { "Option", "Wert", "o1", "o2", "x", "y", "outer", "inner", "outer again" }));
}

void ReportPrinterTest::text_wrapsBetweenMarginsAndBreaksAtCrLf()
{
    ReportPrinter vp;
    vp.setMarginLeft(2000);
    vp.setMarginRight(2000);
    vp.startDoc();
    vp.print(QStringLiteral("Anfang "));
    // Without a line break the pen stays behind the text on the same line: x has moved and y has
    // not.
    const double afterFirst = vp.currentX();
    QVERIFY(afterFirst > 2000);
    QCOMPARE(vp.currentY(), vp.marginTop());
    QString words;
    for (int i = 0; i < 60; ++i)
        words += QStringLiteral("Wort%1 ").arg(i);
    vp.print(words + QStringLiteral("\r\nZweite Zeile\nDritte"));
    vp.endDoc();
    const QList<PageText> items = textItems(vp, 1);
    // More than four items means that the words fill at least two lines: one item is "Anfang ",
    // two are the lines after the breaks, and two or more remain. This makes items.at(2) below a
    // wrapped line and not already "Zweite Zeile".
    QVERIFY(items.size() > 4);
    const double right = vp.pageWidth() - 2000;
    for (const PageText &item : items) {
        QVERIFY(item.pos.x() >= 2000);
        QVERIFY2(item.pos.x() + 1 < right, qPrintable(item.text));
    }
    // The text went on behind "Anfang " on the first line, and every wrapped line starts at the margin.
    QCOMPARE(items.at(1).pos.x(), afterFirst);
    QCOMPARE(items.at(2).pos.x(), 2000.0);
    QCOMPARE(items.constLast().text, QStringLiteral("Dritte"));
    QCOMPARE(items.at(items.size() - 2).text, QStringLiteral("Zweite Zeile"));
    // Wrapping must neither lose nor repeat a word. The blank at which a line wraps need not be
    // part of its text, so one is put back after each line and simplified() evens out the doubles
    // on both sides.
    QString joined;
    for (int i = 1; i < items.size() - 2; ++i)
        joined += items.at(i).text + QLatin1Char(' ');
    QCOMPARE(joined.simplified(), words.simplified());
}

void ReportPrinterTest::wrap_breaksAtBlanksAndHyphensBeforeCuttingWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fits"); // the widest piece the column holds
    QTest::addColumn<QStringList>("lines");
    // The column is as wide as the text in "fits", so each row shows which break is taken when the
    // whole text does not fit. Here the break comes after the first hyphen, which stays at the end
    // of its line.
    QTest::newRow("serial number") << "SN-0001-3"
                                   << "0001-3" << QStringList { "SN-", "0001-3" };
    QTest::newRow("blank and hyphen") << "Platte SN-0001-3"
                                      << "SN-0001-3" << QStringList { "Platte SN-", "0001-3" };
    // A hyphen after a blank belongs to the number behind it. Were it a break, the first line
    // would be "x -" and the number would lose its sign.
    QTest::newRow("leading minus is no break") << "x -1234"
                                               << "-1234" << QStringList { "x", "-1234" };
    QTest::newRow("no break at all: cut") << "AAAAAAAA"
                                          << "AAAA" << QStringList { "AAAA", "AAAA" };
    QTest::newRow("path at its slashes") << "//nas/archiv/daten/2024"
                                         << "//nas/archiv/" << QStringList { "//nas/archiv/", "daten/2024" };
    QTest::newRow("backslashes too") << "\\\\nas\\archiv\\daten"
                                     << "\\\\nas\\archiv\\" << QStringList { "\\\\nas\\archiv\\", "daten" };
    // "am 01/" would fit the column, but slashes between digits are no place to break, so the line
    // ends at the blank.
    QTest::newRow("a date stays whole") << "am 01/02/2024"
                                        << "01/02/2024" << QStringList { "am", "01/02/2024" };
    // Four letters fit, but cutting after every fourth would leave the hyphen alone on the last
    // line. One letter is therefore carried over: "AAA" and then "A-".
    QTest::newRow("a hyphen never begins a line") << "AAAAAAAA-"
                                                  << "AAAA" << QStringList { "AAAA", "AAA", "A-" };
}

void ReportPrinterTest::wrap_breaksAtBlanksAndHyphensBeforeCuttingWords()
{
    QFETCH(QString, text);
    QFETCH(QString, fits);
    QFETCH(QStringList, lines);
    FontSpec font;
    // The extra twip keeps rounding from pushing out the very piece the column is meant to hold.
    const double width = TextMeasure::width(fits, font) + 1;
    QCOMPARE(TextMeasure::wrap(text, font, width, width), lines);
}

void ReportPrinterTest::textHeight_equalsTheHeightPrinted()
{
    ReportPrinter vp;
    vp.setFontSize(12);
    const double line = vp.textHeight(QStringLiteral("W"));
    QVERIFY(line > 200 && line < 400);
    // A break ends a line and does not begin another: "\r\n" alone is one line high, and
    // "a\r\n\r\n" is two, the "a" and one empty line. An empty string has no height.
    QCOMPARE(vp.textHeight(QStringLiteral("\r\n")), line);
    QCOMPARE(vp.textHeight(QString()), 0.0);
    QCOMPARE(vp.textHeight(QStringLiteral("a\r\n\r\n")), 2 * line);
    QVERIFY(vp.textHeight(QStringLiteral("W"), 0) < vp.textHeight(QStringLiteral("Wort Wort Wort"), 300));
    // The width of a text with several lines is that of its widest line, not their sum.
    QCOMPARE(vp.textWidth(QStringLiteral("WW\r\nW")), vp.textWidth(QStringLiteral("WW")));

    QString text;
    for (int i = 0; i < 80; ++i)
        text += QStringLiteral("Zeile %1 ").arg(i);
    // The closing break moves the pen below the last line. Without it the pen would stay on that
    // line, and the distance measured below would be one line short.
    text += QStringLiteral("\r\n");
    const double height = vp.textHeight(text);
    QVERIFY(height > 3 * line);
    vp.startDoc();
    const double y0 = vp.currentY();
    vp.print(text);
    QCOMPARE(vp.currentY() - y0, height);
    vp.endDoc();
}

void ReportPrinterTest::tableHeight_equalsTheHeightPrinted()
{
    ReportPrinter vp;
    vp.setMarginLeft(1250);
    const QString body = QStringLiteral("Name|Ein langer Wert, der in seiner Spalte über mehrere Zeilen umbrechen "
                                        "muss, weil die Spalte schmal ist;kurz|x;");
    // Both heights are asked for before startDoc, so a caller can plan a page without opening a
    // document.
    const double dry = vp.tableHeight(QStringLiteral("20%|20%"), QStringLiteral("A|B"), body);
    const QList<QStringList> rows = { { "1", "2" }, { "3", "4" } };
    const double dryRows = vp.tableHeight(QStringLiteral("80%|>20%"), QStringLiteral("Komponente|Seite"), rows);
    vp.startDoc();
    double y0 = vp.currentY();
    vp.addTable(QStringLiteral("20%|20%"), QStringLiteral("A|B"), body);
    // Row heights are read while the table is still waiting, before endTable prints it. Row 1
    // wraps in its narrow column and is therefore higher than row 2; row 0 is the header, and the
    // three together make up the whole height.
    QVERIFY(vp.tableRowHeight(1) > vp.tableRowHeight(2));
    QCOMPARE(vp.tableRowHeight(0) + vp.tableRowHeight(1) + vp.tableRowHeight(2), dry);
    vp.endTable();
    QCOMPARE(vp.currentY() - y0, dry);
    y0 = vp.currentY();
    vp.addTable(QStringLiteral("80%|>20%"), QStringLiteral("Komponente|Seite"), rows);
    vp.endTable();
    QCOMPARE(vp.currentY() - y0, dryRows);
    // A row height set for a row stretches it.
    vp.addTable(QStringLiteral("100%"), QStringLiteral("Notiz"), QStringLiteral("kurz"));
    vp.setTableCell(ReportPrinter::RowHeight, 1, ReportPrinter::All, 3000);
    QCOMPARE(vp.tableRowHeight(1), 3000.0);
    vp.endTable();
    vp.endDoc();
}

void ReportPrinterTest::pagination_moveRowsWholeAndSignalEveryPage()
{
    ReportPrinter vp;
    // The spy has to be connected before startDoc, as page 1 is signalled too; otherwise the count
    // would be one short of pageCount.
    QSignalSpy started(&vp, &ReportPrinter::pageStarted);
    vp.startDoc();
    QList<QStringList> rows;
    // The second cell of each row has two lines, recorded as separate texts. A row broken between
    // them would show up as "Zeile" and "Zeilen" with the same number on different pages.
    for (int i = 0; i < 150; ++i)
        rows.append({ QStringLiteral("Zeile %1").arg(i), QStringLiteral("zwei\nZeilen %1").arg(i) });
    vp.addTable(QStringLiteral("50%|50%"), QString(), rows);
    vp.endTable();
    vp.endDoc();
    QVERIFY(vp.pageCount() >= 3);
    QCOMPARE(started.count(), vp.pageCount());
    for (int i = 0; i < started.count(); ++i)
        QCOMPARE(started.at(i).at(0).toInt(), i + 1);
    for (int i = 0; i < 150; ++i) {
        // Both lines of a row stand on the page of the row.
        const QList<int> pages = pagesOf(vp, QStringLiteral("Zeile %1").arg(i));
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pagesOf(vp, QStringLiteral("Zeilen %1").arg(i)), pages);
    }
    for (int p = 1; p <= vp.pageCount(); ++p)
        for (const PageFill &fill : fills(vp, p))
            QVERIFY(fill.rect.bottom() <= vp.pageHeight() - vp.marginBottom() + 0.01);
    for (int p = 1; p <= vp.pageCount(); ++p) {
        for (const PageText &item : textItems(vp, p)) {
            QVERIFY(item.pos.y() >= vp.marginTop());
            QVERIFY(item.pos.y() < vp.pageHeight() - vp.marginBottom());
        }
    }
}

void ReportPrinterTest::pagination_keepsAHeadingWithItsFirstLine_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("one-line note") << 1;
    // 80 lines are more than a page holds, so this row must be split. It shows that the heading
    // rule also covers a row that cannot move whole to the next page.
    QTest::newRow("note of many lines") << 80;
}

void ReportPrinterTest::pagination_keepsAHeadingWithItsFirstLine()
{
    QFETCH(int, lines);
    ReportPrinter vp;
    vp.startDoc();
    QStringList note;
    for (int i = 1; i <= lines; ++i)
        note.append(QStringLiteral("Notizzeile %1").arg(i));
    // Room for the heading row alone at the foot of the page, not for a line below it.
    const double heading = vp.tableHeight(QStringLiteral("100%"), QStringLiteral("Notiz"), QString());
    vp.setCurrentY(vp.pageHeight() - vp.marginBottom() - heading - 10);
    vp.addTable(QStringLiteral("100%"), QStringLiteral("Notiz"), QList<QStringList> { { note.join(u'\n') } });
    vp.endTable();
    vp.endDoc();
    QCOMPARE(pagesOf(vp, QStringLiteral("Notiz")), QList<int> { 2 });
    QCOMPARE(pagesOf(vp, QStringLiteral("Notizzeile 1")), QList<int> { 2 });

    // With room for its first line the heading stays where it is.
    ReportPrinter roomy;
    roomy.startDoc();
    // Three heading heights leave two below the heading, enough for the first line with its
    // spacing. The heading must then not be moved, whether the note has one line or 80.
    roomy.setCurrentY(roomy.pageHeight() - roomy.marginBottom() - 3 * heading);
    roomy.addTable(QStringLiteral("100%"), QStringLiteral("Notiz"), QList<QStringList> { { note.join(u'\n') } });
    roomy.endTable();
    roomy.endDoc();
    QCOMPARE(pagesOf(roomy, QStringLiteral("Notiz")), QList<int> { 1 });
}

void ReportPrinterTest::pagination_splitsARowTallerThanAPage()
{
    ReportPrinter vp;
    vp.startDoc();
    // The line before the table keeps the row from starting at the top of a page. A tall row that
    // was first moved whole would then begin on page 2, and the check for "Notizzeile 1" would
    // fail.
    vp.print(QStringLiteral("Davor\r\n"));
    QStringList note;
    for (int i = 1; i <= 120; ++i)
        note.append(QStringLiteral("Notizzeile %1").arg(i));
    vp.addTable(QStringLiteral("100%"), QStringLiteral("Notiz"), QList<QStringList> { { note.join(u'\n') } });
    vp.setTableCell(ReportPrinter::CellBackColor, 1, ReportPrinter::All, 15329769);
    vp.endTable();
    vp.endDoc();
    QVERIFY(vp.pageCount() >= 3);
    // The row began on the first page (where room was left) and every line is printed exactly once.
    QCOMPARE(pagesOf(vp, QStringLiteral("Notizzeile 1")), QList<int> { 1 });
    // The page of each line may stay the same or grow but never go back, which proves that the
    // parts follow in order. After the loop it must equal the page count, so no empty page comes
    // after the last part.
    int previous = 1;
    for (int i = 1; i <= 120; ++i) {
        const QList<int> pages = pagesOf(vp, QStringLiteral("Notizzeile %1").arg(i));
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages.at(0) >= previous);
        previous = pages.at(0);
    }
    QCOMPARE(previous, vp.pageCount());
    for (int p = 1; p <= vp.pageCount(); ++p)
        for (const PageText &item : textItems(vp, p))
            QVERIFY(item.pos.y() < vp.pageHeight() - vp.marginBottom());

    // Rows over four and five pages, ending with one line or a few on their last page: every line is
    // printed, the last part's shading holds its last line with the spacing below, and what follows
    // the table starts below it.
    for (int count = 225; count <= 250; ++count) {
        ReportPrinter long_;
        long_.startDoc();
        QStringList lines;
        for (int i = 1; i <= count; ++i)
            lines.append(QStringLiteral("Zeile %1").arg(i));
        long_.addTable(QStringLiteral("100%"), QString(), QList<QStringList> { { lines.join(u'\n') } });
        long_.setTableCell(ReportPrinter::CellBackColor, 1, ReportPrinter::All, 15329769);
        long_.endTable();
        long_.print(QStringLiteral("Danach\r\n"));
        long_.endDoc();
        const QString name = QString::number(count);
        const QList<int> pages = pagesOf(long_, QStringLiteral("Zeile %1").arg(count));
        // This has to hold before the lines below: they take the first page of the list and use
        // the text found on it without a check for null.
        QVERIFY2(pages.size() == 1, qPrintable(name));
        const QList<PageText> texts = textItems(long_, pages.first());
        const PageText *lastLine = findText(texts, QStringLiteral("Zeile %1").arg(count));
        const double lineBottom = lastLine->pos.y() + long_.textHeight(QStringLiteral("W"));
        QCOMPARE(fills(long_, pages.first()).size(), 1);
        const double shadeBottom = fills(long_, pages.first()).first().rect.bottom();
        // The spacing below the last line is 30; one twip is allowed for rounding. Shading that
        // ended at the text itself would fail.
        QVERIFY2(shadeBottom >= lineBottom + 29, qPrintable(name));
        // When the table ends close to the foot of the page there may be no room for "Danach", and
        // it then has to be on the very next page.
        if (const PageText *after = findText(texts, QStringLiteral("Danach")))
            QVERIFY2(after->pos.y() >= shadeBottom - 0.01, qPrintable(name));
        else
            QCOMPARE(pagesOf(long_, QStringLiteral("Danach")), QList<int> { pages.first() + 1 });
    }
}

void ReportPrinterTest::runningHeaderAndFooter_numberEveryPage()
{
    ReportPrinter vp;
    vp.setMarginLeft(1750);
    // "|" divides the running texts into parts, and the empty middle part adds no text to the
    // page. "%d" in the footer stands for the page number.
    vp.setHeaderText(QStringLiteral("Tabulo||v 1.0"));
    vp.setFooterText(QStringLiteral("12.12.2026||Seite %d"));
    double saved = 0;
    // A handler may change the margin for the header alone, as long as headerFinished puts it
    // back. The checks below find the header at 1000 and the body text at 1750, so the restored
    // margin is in force before the body prints. The variable is captured by reference and must
    // live as long as pages can start.
    connect(&vp, &ReportPrinter::headerStarting, this, [&] {
        saved = vp.marginLeft();
        vp.setMarginLeft(1000);
    });
    connect(&vp, &ReportPrinter::headerFinished, this, [&] { vp.setMarginLeft(saved); });
    // The page handler draws on the page that begins.
    connect(&vp, &ReportPrinter::pageStarted, this, [&] { vp.drawLine(1000, 1340, vp.pageWidth() - 1000, 1340); });
    vp.startDoc();
    for (int i = 0; i < 3; ++i) {
        vp.print(QStringLiteral("Inhalt %1").arg(i + 1));
        if (i < 2)
            vp.newPage();
    }
    vp.endDoc();
    QCOMPARE(vp.pageCount(), 3);
    for (int p = 1; p <= 3; ++p) {
        // pageTexts lists the body first, then the header and then the footer, whatever their
        // places on the paper.
        QCOMPARE(vp.pageTexts(p),
            (QStringList { QStringLiteral("Inhalt %1").arg(p), "Tabulo", "v 1.0", "12.12.2026",
                QStringLiteral("Seite %1").arg(p) }));
        QCOMPARE(vp.pageModel(p).headerLeft, 1000.0);
        QCOMPARE(lines(vp, p).size(), 1);
        QCOMPARE(textItems(vp, p).at(0).pos.x(), 1750.0);
    }
    QCOMPARE(vp.marginLeft(), 1750.0);
    // "%d" is the number a page has when it is printed: after a move it follows the page.
    QVERIFY(vp.movePagesToFront(3, 3));
    QCOMPARE(vp.pageTexts(1).first(), QStringLiteral("Inhalt 3"));
    QCOMPARE(vp.pageTexts(1).last(), QStringLiteral("Seite 1"));
}

void ReportPrinterTest::pageMoves_andDrawingOverFinishedPages()
{
    ReportPrinter vp;
    vp.startDoc();
    for (int p = 1; p <= 5; ++p) {
        if (p > 1)
            vp.newPage();
        vp.print(QStringLiteral("P%1").arg(p));
    }
    QVERIFY(!vp.openPage(1)); // not while the document is open
    QVERIFY(!vp.movePagesToFront(4, 5));
    QVERIFY(vp.endDoc());
    // The range moves as a block and keeps its own order. Traced: moving 4 to 5 gives P4 P5 P1 P2
    // P3, and moving page 3, now P1, to the front gives P1 P4 P5 P2 P3.
    QVERIFY(vp.movePagesToFront(4, 5));
    QVERIFY(vp.movePagesToFront(3, 3));
    QStringList order;
    for (int p = 1; p <= 5; ++p)
        order.append(bodyTexts(vp, p).join(QString()));
    QCOMPARE(order, (QStringList { "P1", "P4", "P5", "P2", "P3" }));
    // Ranges that begin before page 1, end after the last page or run backwards are refused.
    QVERIFY(!vp.movePagesToFront(0, 1));
    QVERIFY(!vp.movePagesToFront(5, 6));
    QVERIFY(!vp.movePagesToFront(3, 2));

    QVERIFY(!vp.openPage(6));
    QVERIFY(vp.openPage(2));
    QCOMPARE(vp.currentPage(), 2);
    // The position is 200 below the bottom margin, where running text would go to a new page. On a
    // reopened page the text must stay where it is put, and the page count below has to remain 5.
    const double bottom = vp.pageHeight() - vp.marginBottom() + 200;
    // The text is set to end 1000 from the right edge by taking off its measured width, so this
    // also checks that textWidth agrees with where print puts the text.
    vp.setCurrentX(vp.pageWidth() - 1000 - vp.textWidth(QStringLiteral("Seite 2 von 5")));
    vp.setCurrentY(bottom);
    vp.print(QStringLiteral("Seite 2 von 5"));
    vp.drawLine(1000, bottom, 2000, bottom);
    vp.closePage();
    QCOMPARE(vp.pageCount(), 5);
    QCOMPARE(bodyTexts(vp, 2), (QStringList { "P4", "Seite 2 von 5" }));
    // What is drawn on a reopened page is added after its old items, so the new text comes last
    // and "P4" is still there. Page 3 is read as well, to show that nothing spilled over.
    const PageText overlay = textItems(vp, 2).constLast();
    QCOMPARE(overlay.pos.y(), bottom);
    QVERIFY(qAbs(overlay.pos.x() + vp.textWidth(overlay.text) - (vp.pageWidth() - 1000)) < 0.5);
    QCOMPARE(lines(vp, 2).size(), 1);
    QCOMPARE(bodyTexts(vp, 3), QStringList { "P5" });
}

// Supplies main() with an application object, which Qt needs for measuring fonts. The class has
// Q_OBJECT in a source file and not in a header, so the moc output must be included here, below
// its declaration.
QTEST_MAIN(ReportPrinterTest)
#include "ReportPrinterTest.moc"
