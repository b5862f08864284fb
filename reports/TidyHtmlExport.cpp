#include "TidyHtmlExport.h"

#include <HtmlWriter.h>
#include <OutputFile.h>

#include <QFile>
#include <QRegularExpression>

#include <optional>

namespace {

void replaceWhilePresent(QString &text, const QString &what, const QString &with)
{
    // A replacement can join the pieces of a new occurrence, so repeat until none is left. The
    // replacement never holds the searched text itself, so this ends.
    while (text.contains(what))
        text.replace(what, with);
}

QString closingBlock()
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("<p>") + crlf + QStringLiteral("<HR noshade style=\"height:1\">") + crlf
        + QStringLiteral("<FONT FACE=\"Arial\" SIZE=2 COLOR=#000000 STYLE=\"font:9.8pt Arial\"")
        + QStringLiteral(">Erstellt mit Tabulo 1.01 von <a href=\"https://www.tabulo-dokumentation.de\">Tabulo</a></FONT>")
        + crlf + QStringLiteral("</p>") + crlf + QStringLiteral("</BODY>");
}

/** One cell of an exported table: its width in per cent, its other attributes and its content. */
struct Cell
{
    double width = 0;
    QString attributes;
    QString content;
};

struct Table
{
    QString width; // the table's WIDTH value
    QString borderTop;
    QString borderBottom;
    QList<QList<Cell>> rows;
};

/** The tables the printer control writes: one line per cell, borders in the table's style. */
std::optional<Table> parseTable(const QRegularExpressionMatch &match)
{
    Table table;
    table.width = match.captured(1);
    static const QRegularExpression border(QStringLiteral(";border-(top|bottom):([^;]*)"));
    for (auto it = border.globalMatch(match.captured(2)); it.hasNext();) {
        const QRegularExpressionMatch b = it.next();
        (b.captured(1) == QLatin1String("top") ? table.borderTop : table.borderBottom) = b.captured(2);
    }
    static const QRegularExpression row(QStringLiteral("<TR>\r\n((?:<TD [^\r\n]*</TD>\r\n)+)</TR>\r\n"));
    static const QRegularExpression cell(QStringLiteral("<TD WIDTH=([0-9.]+)%([^>]*)>([^\r\n]*)</TD>\r\n"));
    const QString rows = match.captured(3);
    qsizetype expected = 0;
    for (auto it = row.globalMatch(rows); it.hasNext();) {
        const QRegularExpressionMatch r = it.next();
        if (r.capturedStart() != expected)
            return std::nullopt;
        expected = r.capturedEnd();
        QList<Cell> cells;
        qsizetype at = 0;
        const QString line = r.captured(1);
        for (auto c = cell.globalMatch(line); c.hasNext();) {
            const QRegularExpressionMatch m = c.next();
            if (m.capturedStart() != at)
                return std::nullopt;
            at = m.capturedEnd();
            cells.append({ m.captured(1).toDouble(), m.captured(2), m.captured(3) });
        }
        if (at != line.size() || cells.isEmpty())
            return std::nullopt;
        table.rows.append(cells);
    }
    if (expected != rows.size() || table.rows.isEmpty())
        return std::nullopt;
    return table;
}

/** Where the columns of a row end, in hundredths of a per cent. */
QList<qint64> rowEdges(const QList<Cell> &row)
{
    QList<qint64> edges;
    double right = 0;
    for (const Cell &cell : row) {
        right += cell.width;
        edges.append(qRound64(right * 100));
    }
    return edges;
}

QString percent(qint64 hundredths)
{
    return QString::number(hundredths / 100.0) + QLatin1Char('%');
}

/** Adjacent tables as one: the columns of all of them, each cell spanning the columns it covers, and
 *  each table's top and bottom rule on the cells of its first and last row. */
QString joinedTable(const QList<Table> &tables)
{
    QList<qint64> grid;
    for (const Table &table : tables)
        for (const QList<Cell> &row : table.rows)
            for (const qint64 edge : rowEdges(row))
                if (!grid.contains(edge))
                    grid.append(edge);
    std::sort(grid.begin(), grid.end());
    const QString crlf = QStringLiteral("\r\n");
    QString out = QStringLiteral("<TABLE BORDER=0 CELLSPACING=0 CELLPADDING=3 WIDTH=%1% STYLE=\"border-collapse:collapse;%2\">")
                      .arg(tables.constFirst().width, HtmlWriter::fixedColumns())
        + crlf;
    qint64 left = 0;
    for (const qint64 edge : std::as_const(grid)) {
        out += QStringLiteral("<COL WIDTH=") + percent(edge - left) + QLatin1Char('>');
        left = edge;
    }
    out += crlf;
    for (const Table &table : tables) {
        for (qsizetype r = 0; r < table.rows.size(); ++r) {
            QString style;
            if (r == 0 && !table.borderTop.isEmpty())
                style += QStringLiteral("border-top:") + table.borderTop;
            if (r + 1 == table.rows.size() && !table.borderBottom.isEmpty())
                style += (style.isEmpty() ? QString() : QStringLiteral(";")) + QStringLiteral("border-bottom:") + table.borderBottom;
            out += QStringLiteral("<TR>") + crlf;
            const QList<Cell> &row = table.rows.at(r);
            const QList<qint64> edges = rowEdges(row);
            qsizetype column = 0;
            for (qsizetype c = 0; c < row.size(); ++c) {
                qsizetype span = 0;
                while (column < grid.size() && grid.at(column) <= edges.at(c)) {
                    ++column;
                    ++span;
                }
                out += QStringLiteral("<TD");
                if (span > 1)
                    out += QStringLiteral(" COLSPAN=") + QString::number(span);
                out += row.at(c).attributes;
                if (!style.isEmpty())
                    out += QStringLiteral(" STYLE=\"") + style + QLatin1Char('"');
                out += QLatin1Char('>') + row.at(c).content + QStringLiteral("</TD>") + crlf;
            }
            out += QStringLiteral("</TR>") + crlf;
        }
    }
    return out + QStringLiteral("</TABLE>") + crlf;
}

/**
 * Tables that follow each other with nothing between them become one table. A word processor's import
 * spends time on every table of a page, more the more tables it already holds: a large customer's page
 * of ten thousand small tables took it longer than anyone waits. A browser shows the joined table as
 * it showed the tables, rules included.
 */
QString joinAdjacentTables(const QString &text)
{
    static const QRegularExpression tablePattern(
        QStringLiteral("<TABLE BORDER=0 CELLSPACING=0 CELLPADDING=3 WIDTH=([0-9.]+)% STYLE=\"border-collapse:collapse([^\"]*)\">\r\n"
                       "((?:<TR>\r\n(?:<TD [^\r\n]*</TD>\r\n)+</TR>\r\n)+)</TABLE>\r\n"));
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    QList<Table> run;
    qsizetype runStart = 0;
    qsizetype runEnd = 0;
    const auto flush = [&] {
        if (run.size() > 1) {
            out += QStringView(text).mid(copied, runStart - copied);
            out += joinedTable(run);
            copied = runEnd;
        }
        run.clear();
    };
    for (auto it = tablePattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const std::optional<Table> table = parseTable(match);
        const bool adjacent = !run.isEmpty() && QStringView(text).mid(runEnd, match.capturedStart() - runEnd).trimmed().isEmpty()
            && table && table->width == run.constFirst().width;
        if (!adjacent)
            flush();
        if (!table)
            continue;
        if (run.isEmpty())
            runStart = match.capturedStart();
        run.append(*table);
        runEnd = match.capturedEnd();
    }
    flush();
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace

QString tidyHtmlText(QString text)
{
    replaceWhilePresent(text, QStringLiteral("<P>&nbsp;&nbsp;</P>"), QString());
    replaceWhilePresent(text, QStringLiteral("<P>&nbsp;</P>"), QString());
    replaceWhilePresent(text, QStringLiteral("<TABLE BORDER "), QStringLiteral("<TABLE BORDER=0 "));
    replaceWhilePresent(text, QStringLiteral("<HR>"), QString());
    text = joinAdjacentTables(text);
    text.replace(QStringLiteral("<TITLE>Document</TITLE>"), QStringLiteral("<TITLE>Dokumentation by Tabulo 1.01</TITLE>"));
    text.replace(QStringLiteral("</BODY>"), closingBlock());
    return text;
}

QByteArray tidyHtmlPage(const QByteArray &page)
{
    return tidyHtmlText(QString::fromUtf8(page)).toUtf8();
}

bool TidyHtmlExport(const QString &fileName, QString *error)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Die Datei '%1' konnte nicht gelesen werden.").arg(fileName);
        return false;
    }
    const QByteArray page = in.readAll();
    in.close();
    return OutputFile::write(fileName, tidyHtmlPage(page), error);
}
