/*
 * Passes the report's table and picture calls on to the base control and, while recording is on,
 * keeps a log of them. A table enters the log when it is added, collects its cell settings until
 * the next one is added, and gets its border and page when it is ended. The base call comes first
 * each time, so the log sees the control's state after it.
 */
#include "ReportControl.h"

ReportControl::ReportControl(QObject *parent)
    : ReportPrinter(parent)
{
}

QVariant ReportControl::Table::setting(int code, int row, int column) const
{
    // Searches backwards so that the latest setting wins. The target must match exactly: a setting
    // for All is not found when asking for a single cell.
    for (auto it = settings.crbegin(); it != settings.crend(); ++it) {
        if (it->setting == code && it->row == row && it->column == column)
            return it->value;
    }
    return QVariant();
}

QString ReportControl::Table::cell(int row, int column) const
{
    QString text;
    if (row == 0) {
        // Columns count from 1; one outside the row gives an empty text.
        text = header.split(QLatin1Char('|')).value(column - 1);
    } else if (row - 1 < rows.size()) {
        text = rows.at(row - 1).value(column - 1);
    }
    // Runs forwards, so the last text given to this cell replaces the original and any earlier
    // one.
    for (const Setting &s : settings) {
        if (s.setting == CellText && s.row == row && s.column == column)
            text = s.value.toString();
    }
    return text;
}

void ReportControl::copySetupFrom(const ReportPrinter &other)
{
    setPrinterName(other.printerName());
    setOrientation(other.orientation());
    setFontName(other.fontName());
    setFontSize(other.fontSize());
    setFontBold(other.fontBold());
    setTextColor(other.textColor());
    setHeaderFontName(other.headerFontName());
    setHeaderFontSize(other.headerFontSize());
    setHeaderTextColor(other.headerTextColor());
    setBorderColor(other.borderColor());
    setMarginLeft(other.marginLeft());
    setMarginRight(other.marginRight());
    setMarginTop(other.marginTop());
    setMarginBottom(other.marginBottom());
    setHeaderText(other.headerText());
    setFooterText(other.footerText());
    setTableBorder(other.tableBorder());
}

void ReportControl::beginTable()
{
    ReportPrinter::beginTable();
}

void ReportControl::addTable(const QString &format, const QString &header, const QString &body)
{
    ReportPrinter::addTable(format, header, body);
    if (!m_recording)
        return;
    QList<QStringList> rows;
    if (!body.isEmpty()) {
        QStringList parts = body.split(QLatin1Char(';'));
        // A closing ";" ends the last row and does not start another: "a|b;c|d;" gives two rows.
        if (parts.last().isEmpty())
            parts.removeLast();
        for (const QString &row : parts)
            rows.append(row.split(QLatin1Char('|')));
    }
    m_tables.append({format, header, rows, {}, -1, 0, marginLeft(), false});
}

void ReportControl::addTable(const QString &format, const QString &header, const QList<QStringList> &rows)
{
    ReportPrinter::addTable(format, header, rows);
    if (m_recording)
        m_tables.append({format, header, rows, {}, -1, 0, marginLeft(), false});
}

void ReportControl::endTable()
{
    ReportPrinter::endTable();
    if (!m_recording)
        return;
    // One endTable can finish several added tables, so this walks back until it meets one that was
    // already printed.
    for (auto it = m_tables.rbegin(); it != m_tables.rend() && !it->printed; ++it) {
        it->printed = true;
        it->border = tableBorder();
        it->page = currentPage();
    }
}

void ReportControl::setTableCell(int setting, int row, int column, const QVariant &value)
{
    ReportPrinter::setTableCell(setting, row, column, value);
    // Settings go to the table added last; one given before any table is logged is only forwarded.
    if (m_recording && !m_tables.isEmpty())
        m_tables.last().settings.append({setting, row, column, value});
}

void ReportControl::drawPicture(const QImage &picture, double x, double y)
{
    ReportPrinter::drawPicture(picture, x, y);
    if (m_recording)
        m_pictures.append({pictureSize(picture), x, y, currentPage()});
}
