/*
 * Turns a table into measured rows in one pass in the constructor; later calls only read the
 * result. Column widths come first, then each row, header first, gets its cells placed left to
 * right, their text wrapped, and its height taken from the tallest cell.
 */
#include "TableLayout.h"

#include "ReportPrinter.h"
#include "TextMeasure.h"

TableLayout::TableLayout(const PrintTable &table, double left, double printableWidth)
    : m_left(left)
{
    QList<double> widths;
    for (const PrintTable::Column &column : table.columns()) {
        // Shares are of the printable width and are not scaled to add up to 100: 25 percent of
        // 9000 gives 2250, and 2130 for text after padding.
        widths.append(column.percent / 100.0 * printableWidth);
        m_width += widths.constLast();
    }
    const auto layoutRow = [&](int index) {
        Row row;
        row.index = index;
        double x = left;
        double content = 0;
        for (int c = 1; c <= widths.size(); ++c) {
            Cell cell;
            cell.x = x;
            cell.width = widths.at(c - 1);
            x += cell.width;
            cell.rightAligned = table.columns().at(c - 1).rightAligned;
            cell.background = table.background(index, c);
            // An unset background does not equal 0, so such a cell keeps the table's colour. Bold
            // must be settled before wrapping, which measures with this font.
            cell.font = table.font();
            // A black cell shows its text white and bold, so it stands apart from the rows under it.
            if (cell.background == 0) {
                cell.font.color = 0xFFFFFF;
                cell.font.bold = true;
            }
            if (table.bold(index, c))
                cell.font.bold = true;
            cell.picture = table.picture(index, c);
            double textWidth = cell.width - 2 * paddingX;
            if (!cell.picture.isNull()) {
                cell.pictureSize = ReportPrinter::pictureSize(cell.picture);
                textWidth -= cell.pictureSize.width();
            }
            const QString text = table.text(index, c);
            // With no width left beside a picture, the text wraps to one character per line.
            if (!text.isEmpty())
                cell.lines = TextMeasure::wrapText(text, cell.font, std::max(textWidth, 0.0));
            row.lineHeight = std::max(row.lineHeight, TextMeasure::lineHeight(cell.font));
            content = std::max(
                { content, cell.lines.size() * TextMeasure::lineHeight(cell.font), cell.pictureSize.height() });
            row.cells.append(cell);
        }
        // Only a row without cells gets here with no line height.
        if (row.lineHeight == 0)
            row.lineHeight = TextMeasure::lineHeight(table.font());
        row.height = std::max({ content, row.lineHeight, 0.0 }) + 2 * paddingY;
        // The minimum includes the padding: two lines of 240 give 540, which a minimum of 600
        // raises to 600.
        row.height = std::max(row.height, table.minimumHeight(index));
        m_rows.append(row);
    };
    if (table.hasHeader())
        layoutRow(0);
    for (int r = 1; r <= table.rowCount(); ++r)
        layoutRow(r);
}

double TableLayout::height() const
{
    double total = 0;
    for (const Row &row : m_rows)
        total += row.height;
    return total;
}

double TableLayout::rowHeight(int index) const
{
    // Searches by index because without a header row 1 sits at position 0.
    for (const Row &row : m_rows)
        if (row.index == index)
            return row.height;
    return 0;
}
