/*
 * Holds a table's cell texts, and its other settings as a list of entries in the order they were
 * made. Row 0 is the header and body rows and columns count from 1, while the lists behind them
 * count from 0. Each row is fitted to the number of columns in the format, so a valid column
 * number is valid in every row. Lookups search the entries backwards, which lets a later setting
 * win.
 */
#include "PrintTable.h"

#include "ReportPrinter.h"

#include <QPixmap>

namespace {

QStringList fitted(QStringList cells, qsizetype count)
{
    while (cells.size() < count)
        cells.append(QString());
    if (cells.size() > count)
        cells.resize(count);
    return cells;
}

bool matches(int target, int index)
{
    return target == ReportPrinter::All || target == index;
}

} // namespace

PrintTable::PrintTable(const QString &format, const QString &header, const QString &body, const FontSpec &font)
    : PrintTable(format, header, parseBody(body), font)
{
}

PrintTable::PrintTable(
    const QString &format, const QString &header, const QList<QStringList> &rows, const FontSpec &font)
    : m_columns(parseFormat(format))
    , m_hasHeader(!header.isEmpty())
    , m_font(font)
{
    const qsizetype count = m_columns.size();
    // An absent header still gets its blank cells, so setText can fill row 0 later.
    m_header = fitted(m_hasHeader ? header.split(QLatin1Char('|')) : QStringList(), count);
    for (const QStringList &row : rows)
        m_rows.append(fitted(row, count));
}

QList<PrintTable::Column> PrintTable::parseFormat(const QString &format)
{
    QList<Column> columns;
    if (format.isEmpty())
        return columns;
    for (QString entry : format.split(QLatin1Char('|'))) {
        Column column;
        entry = entry.trimmed();
        if (entry.startsWith(QLatin1Char('>'))) {
            column.rightAligned = true;
            entry.remove(0, 1);
        }
        if (entry.endsWith(QLatin1Char('%')))
            entry.chop(1);
        bool ok = false;
        const double percent = entry.trimmed().toDouble(&ok);
        // ">30%" gives a right-aligned column of 30; an entry that is no number or not above zero
        // keeps its place with 0.
        column.percent = ok && percent > 0 ? percent : 0;
        columns.append(column);
    }
    return columns;
}

QList<QStringList> PrintTable::parseBody(const QString &body)
{
    QList<QStringList> rows;
    if (body.isEmpty())
        return rows;
    QStringList texts = body.split(QLatin1Char(';'));
    // A closing semicolon ends the last row instead of starting another: "a|b;c|d;" has two rows.
    // Only one empty piece is taken off, so "a;;" keeps an empty second row.
    if (texts.constLast().isEmpty())
        texts.removeLast();
    for (const QString &text : std::as_const(texts))
        rows.append(text.split(QLatin1Char('|')));
    return rows;
}

void PrintTable::setRowCount(int count)
{
    count = std::max(count, 0);
    while (m_rows.size() < count)
        m_rows.append(fitted({}, m_columns.size()));
    // Shrinking drops the texts of the rows cut off, but their entries in m_entries stay and apply
    // again if the table grows.
    m_rows.resize(count);
}

QString PrintTable::text(int row, int column) const
{
    if (column < 1 || column > m_columns.size())
        return {};
    if (row == 0)
        return m_hasHeader ? m_header.at(column - 1) : QString();
    if (row < 1 || row > m_rows.size())
        return {};
    return m_rows.at(row - 1).at(column - 1);
}

void PrintTable::setText(int row, int column, const QString &text)
{
    if (column < 1 || column > m_columns.size())
        return;
    if (row == 0) {
        m_hasHeader = true;
        m_header[column - 1] = text;
        return;
    }
    // Writing to row 5 of a two-row table adds rows 3 to 5, with 3 and 4 left blank.
    if (row > m_rows.size())
        setRowCount(row);
    m_rows[row - 1][column - 1] = text;
}

void PrintTable::set(int setting, int row, int column, const QVariant &value)
{
    switch (setting) {
    case ReportPrinter::TableRows:
        setRowCount(value.toInt());
        return;
    case ReportPrinter::CellText: {
        const QString text = value.toString();
        const int columns = int(m_columns.size());
        if (row == ReportPrinter::All) {
            // Text for all rows goes into the body rows that exist now and leaves the header
            // alone, whereas an entry kept for All also matches row 0 and rows added later.
            for (int r = 1; r <= rowCount(); ++r)
                for (int c = 1; c <= columns; ++c)
                    if (matches(column, c))
                        setText(r, c, text);
        } else if (row >= 0) {
            for (int c = 1; c <= columns; ++c)
                if (matches(column, c))
                    setText(row, c, text);
        }
        return;
    }
    default:
        if (row > rowCount())
            setRowCount(row);
        m_entries.append({ setting, row, column, value });
    }
}

QVariant PrintTable::lookup(int setting, int row, int column) const
{
    // With bold set for All and then cleared for row 2, row 2 is plain; in the reverse order the
    // All entry decides for row 2 too.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it)
        if (it->setting == setting && matches(it->row, row) && matches(it->column, column))
            return it->value;
    return {};
}

QVariant PrintTable::setting(int setting, int row, int column) const
{
    if (setting == ReportPrinter::TableRows)
        return rowCount();
    if (setting == ReportPrinter::CellText)
        return text(row, column);
    // An entry made for exactly this row and column goes first, even before a later one for All.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it)
        if (it->setting == setting && it->row == row && it->column == column)
            return it->value;
    return lookup(setting, row, column);
}

std::optional<int> PrintTable::background(int row, int column) const
{
    // A colour given as text that is no number (an unconverted setting) leaves the default background.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (it->setting != ReportPrinter::CellBackColor || !matches(it->row, row) || !matches(it->column, column))
            continue;
        if (it->value.typeId() == QMetaType::QColor)
            return ReportPrinter::colorValue(it->value.value<QColor>());
        bool ok = false;
        const double value = it->value.toString().trimmed().toDouble(&ok);
        // A number outside the 24-bit range is passed over, and the search goes on to earlier
        // entries.
        if (ok && value >= 0 && value <= 0xFFFFFF)
            return int(value);
    }
    return std::nullopt;
}

bool PrintTable::bold(int row, int column) const
{
    return lookup(ReportPrinter::CellFontBold, row, column).toBool();
}

QImage PrintTable::picture(int row, int column) const
{
    const QVariant value = lookup(ReportPrinter::CellPicture, row, column);
    if (value.canConvert<QImage>())
        return value.value<QImage>();
    if (value.canConvert<QPixmap>())
        return value.value<QPixmap>().toImage();
    return {};
}

double PrintTable::minimumHeight(int row) const
{
    double height = 0;
    // Runs forwards and keeps overwriting, so the last matching entry wins as in lookup; the
    // entry's column is ignored.
    for (const Entry &entry : m_entries)
        if (entry.setting == ReportPrinter::RowHeight && matches(entry.row, row))
            height = entry.value.toDouble();
    return height;
}
