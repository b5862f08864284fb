#include "RtfWriter.h"

#include "PageRenderer.h"
#include "ReportPrinter.h"
#include "TextMeasure.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QStringEncoder>

#include <optional>

namespace {

class Tables
{
public:
    int font(const QString &family)
    {
        qsizetype index = m_fonts.indexOf(family);
        if (index < 0) {
            m_fonts.append(family);
            index = m_fonts.size() - 1;
        }
        return int(index);
    }
    int color(int value)
    {
        qsizetype index = m_colors.indexOf(value);
        if (index < 0) {
            m_colors.append(value);
            index = m_colors.size() - 1;
        }
        return int(index) + 1; // entry 0 is the automatic colour
    }
    QByteArray header() const
    {
        QByteArray out = "{\\fonttbl";
        for (qsizetype i = 0; i < m_fonts.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fswiss " + RtfWriter::escape(m_fonts.at(i)) + ";}";
        out += "}\r\n{\\colortbl;";
        for (int value : m_colors)
            out += "\\red" + QByteArray::number(value & 0xff) + "\\green" + QByteArray::number((value >> 8) & 0xff)
                + "\\blue" + QByteArray::number((value >> 16) & 0xff) + ";";
        out += "}\r\n";
        return out;
    }

private:
    QStringList m_fonts;
    QList<int> m_colors;
};

QByteArray pictureGroup(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QSizeF size = ReportPrinter::pictureSize(image);
    QByteArray out = "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich"
        + QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(qRound(size.width())) + "\\pichgoal"
        + QByteArray::number(qRound(size.height())) + "\r\n";
    const QByteArray hex = png.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 128)
        out += hex.mid(i, 128) + "\r\n";
    out += "}";
    return out;
}

QByteArray fontCodes(Tables &tables, const FontSpec &font)
{
    return "\\f" + QByteArray::number(tables.font(font.family)) + "\\fs" + QByteArray::number(qRound(font.size * 2))
        + "\\cf" + QByteArray::number(tables.color(font.color)) + (font.bold ? "\\b" : "\\b0") + " ";
}

QByteArray multiline(const QString &text)
{
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return RtfWriter::escape(normal).replace("\n", "\\line ");
}


QByteArray twips(double value)
{
    return QByteArray::number(qRound(value));
}

/** Exact line spacing of a font as the print lays its lines. */
QByteArray lineSpacing(const FontSpec &font)
{
    return "\\sl-" + twips(TextMeasure::lineHeight(font)) + "\\slmult0";
}

QByteArray field(const char *name, int shown)
{
    return QByteArrayLiteral("{\\field{\\*\\fldinst ") + name + "}{\\fldrslt " + QByteArray::number(shown) + "}}";
}

/** One text of the print's header or footer: where it stands and its RTF (page numbers as fields). */
struct RunningText
{
    double x = 0;
    double y = 0;
    double width = 0;
    FontSpec font;
    QByteArray rtf;
};

/** What the print shows in the top or the bottom margin of a page. */
struct RunningZone
{
    QList<QList<RunningText>> lines; // top to bottom, each left to right
    std::optional<PageLine> rule;
    double left = 0;
    double right = 0; // from the page's left edge

    bool isEmpty() const { return lines.isEmpty(); }
    double top() const { return lines.constFirst().constFirst().y; }
    double bottom() const
    {
        double bottom = 0;
        for (const RunningText &text : lines.constLast())
            bottom = std::max(bottom, text.y + TextMeasure::lineHeight(text.font));
        return bottom;
    }
};

/** A text drawn on the page: the page's own number and the number of pages become fields. */
QByteArray drawnText(const QString &text, int number, int count)
{
    if (count < 2)
        return RtfWriter::escape(text);
    static const QRegularExpression numbers(QStringLiteral("(?<![\\w.,:/-])\\d+(?![\\w.,:/-])"));
    QByteArray out;
    qsizetype from = 0;
    for (auto it = numbers.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const int value = match.captured().toInt();
        if (value != number && value != count)
            continue;
        out += RtfWriter::escape(text.mid(from, match.capturedStart() - from));
        out += value == number ? field("PAGE", number) : field("NUMPAGES", count);
        from = match.capturedEnd();
    }
    return out + RtfWriter::escape(text.mid(from));
}

/** A running header or footer text: "%d" is the page number. */
QByteArray runningText(const QString &text, int number)
{
    const QStringList pieces = text.split(QStringLiteral("%d"));
    QByteArray out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out += field("PAGE", number);
        out += RtfWriter::escape(pieces.at(i));
    }
    return out;
}

RunningZone runningZone(const Page &page, bool top, int number, int count)
{
    QList<RunningText> texts;
    const QString &running = top ? page.header : page.footer;
    if (!running.isEmpty()) {
        QStringList raw = running.split(QLatin1Char('|'));
        while (raw.size() < 3)
            raw.append(QString());
        const QStringList shown = PageRenderer::runningParts(running, number);
        const double left = page.headerLeft;
        const double right = page.width - page.headerRight;
        const double y = top ? PageRenderer::headerTop(page) : PageRenderer::footerTop(page);
        for (int part = 0; part < 3; ++part) {
            if (shown.at(part).isEmpty())
                continue;
            const double width = TextMeasure::width(shown.at(part), page.headerFont);
            const double x = part == 0 ? left : part == 1 ? (left + right - width) / 2 : right - width;
            texts.append({ x, y, width, page.headerFont, runningText(raw.at(part), number) });
        }
    }
    RunningZone zone;
    for (const PageItem &item : page.items) {
        if (const auto *text = std::get_if<PageText>(&item)) {
            const double height = TextMeasure::lineHeight(text->font);
            const bool inZone = top ? text->pos.y() + height <= page.marginTop + 1
                                    : text->pos.y() >= page.height - page.marginBottom - 1;
            if (inZone && !text->text.trimmed().isEmpty())
                texts.append({ text->pos.x(), text->pos.y(), TextMeasure::width(text->text, text->font), text->font,
                               drawnText(text->text, number, count) });
        } else if (const auto *line = std::get_if<PageLine>(&item)) {
            const QLineF &l = line->line;
            if (std::abs(l.y1() - l.y2()) > 1 || std::abs(l.x1() - l.x2()) < 1)
                continue;
            const bool inZone = top ? l.y1() < page.marginTop - 1 : l.y1() > page.height - page.marginBottom + 1;
            if (inZone && !zone.rule)
                zone.rule = *line;
        }
    }
    if (texts.isEmpty())
        return {};
    std::stable_sort(texts.begin(), texts.end(), [](const RunningText &a, const RunningText &b) {
        return qRound(a.y) != qRound(b.y) ? a.y < b.y : a.x < b.x;
    });
    zone.left = texts.constFirst().x;
    zone.right = 0;
    for (const RunningText &text : std::as_const(texts)) {
        if (zone.lines.isEmpty() || std::abs(zone.lines.constLast().constFirst().y - text.y) > 20)
            zone.lines.append(QList<RunningText>());
        zone.lines.last().append(text);
        zone.left = std::min(zone.left, text.x);
        zone.right = std::max(zone.right, text.x + text.width);
    }
    if (zone.rule) {
        zone.left = std::min(zone.left, std::min(zone.rule->line.x1(), zone.rule->line.x2()));
        zone.right = std::max(zone.right, std::max(zone.rule->line.x1(), zone.rule->line.x2()));
    }
    return zone;
}

} // namespace

QByteArray RtfWriter::escape(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t code = ch.unicode();
        if (code == '\\' || code == '{' || code == '}') {
            out += '\\';
            out += char(code);
        } else if (code == '\t') {
            out += "\\tab ";
        } else if (code == '\n') {
            out += '\n';
        } else if (code >= 0x20 && code < 0x80) {
            out += char(code);
        } else if (code < 0x20) {
            continue;
        } else {
            QStringEncoder encoder("windows-1252");
            const QByteArray encoded = encoder.encode(QString(ch));
            const bool fits = !encoder.hasError() && encoded.size() == 1 && encoded != "?";
            if (fits) {
                out += "\\'" + QByteArray::number(uchar(encoded.at(0)), 16).rightJustified(2, '0');
            } else {
                // Characters beyond the code page as Unicode with a question mark for old readers.
                out += "\\u" + QByteArray::number(qint16(code)) + "?";
            }
        }
    }
    return out;
}

QByteArray RtfWriter::write(const FlowLog &flow, const QList<Page> &pages, const QSizeF &paper, int orientation,
                            const QMarginsF &margins)
{
    Tables tables;
    tables.font(QStringLiteral("Arial"));
    tables.color(0);
    const bool landscape = orientation == ReportPrinter::Landscape;
    const double pageWidth = landscape ? paper.height() : paper.width();
    const double pageHeight = landscape ? paper.width() : paper.height();

    // The header and footer as a regular page of the print shows them (the title page may be special).
    const int count = int(pages.size());
    const int reference = count >= 3 ? 2 : 1;
    RunningZone header;
    RunningZone footer;
    double marginTop = margins.top();
    double marginBottom = margins.bottom();
    if (count > 0) {
        const Page &page = pages.at(reference - 1);
        header = runningZone(page, true, reference, count);
        footer = runningZone(page, false, reference, count);
        marginTop = page.marginTop;
        marginBottom = page.marginBottom;
    }

    // The document's margins are the outermost the print uses; everything further in is indented.
    double marginLeft = margins.left();
    double marginRight = margins.right();
    for (const FlowItem &item : flow) {
        marginLeft = std::min(marginLeft, item.left);
        marginRight = std::min(marginRight, item.right);
    }
    for (const RunningZone *zone : { &header, &footer }) {
        if (zone->isEmpty())
            continue;
        marginLeft = std::min(marginLeft, zone->left);
        marginRight = std::min(marginRight, pageWidth - zone->right);
    }
    marginLeft = std::max(0.0, marginLeft);
    marginRight = std::max(0.0, marginRight);
    const auto indents = [&](const FlowItem &item) -> QByteArray {
        return "\\li" + twips(item.left - marginLeft) + "\\ri" + twips(item.right - marginRight);
    };

    QByteArray body;
    // A forced page break rides on the first paragraph or table row of the next page: it never makes a
    // paragraph, let alone a page, of its own.
    bool pendingBreak = false;
    const auto takeBreak = [&]() -> QByteArray {
        const bool taken = pendingBreak;
        pendingBreak = false;
        return taken ? "\\pagebb" : "";
    };
    bool paragraphOpen = false;
    bool paragraphEmpty = true;
    qsizetype paragraphStart = 0;
    // Where the borders of the paragraph closed last go, while nothing followed it.
    qsizetype lastParagraph = -1;
    // Where the empty lines at the end of what was written so far begin. The print lets empty lines at
    // the foot of a page run past its bottom margin unseen; a reader would push them onto a page of
    // their own, so they are left out before a break.
    qsizetype emptyTail = -1;
    bool pageStart = true;
    const auto openParagraph = [&](const FlowItem &item, const FontSpec &font) {
        paragraphStart = body.size();
        body += "\\pard\\plain";
        lastParagraph = body.size();
        // The page's first paragraph, empty or not, stays: it holds the page (and carries its break).
        paragraphEmpty = !pageStart;
        pageStart = false;
        body += takeBreak() + indents(item) + lineSpacing(font) + fontCodes(tables, font);
        paragraphOpen = true;
    };
    const auto closeParagraph = [&] {
        if (paragraphOpen) {
            body += "\\par\r\n";
            if (!paragraphEmpty)
                emptyTail = -1;
            else if (emptyTail < 0)
                emptyTail = paragraphStart;
        }
        paragraphOpen = false;
    };
    const auto dropEmptyTail = [&] {
        if (emptyTail >= 0) {
            body.truncate(emptyTail);
            lastParagraph = -1;
        }
        emptyTail = -1;
    };
    for (const FlowItem &item : flow) {
        if (const auto *text = std::get_if<FlowText>(&item.content)) {
            QString normal = text->text;
            normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            const QStringList parts = normal.split(QLatin1Char('\n'));
            // The paragraph mark takes the text's font, so an empty line is as high as in the print.
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (!paragraphOpen && (!parts.at(i).isEmpty() || i + 1 < parts.size()))
                    openParagraph(item, text->font);
                if (!parts.at(i).isEmpty()) {
                    body += "{" + fontCodes(tables, text->font) + escape(parts.at(i)) + "}";
                    paragraphEmpty = false;
                }
                if (i + 1 < parts.size())
                    closeParagraph();
            }
        } else if (const auto *table = std::get_if<FlowTable>(&item.content)) {
            closeParagraph();
            lastParagraph = -1;
            emptyTail = -1;
            pageStart = false;
            // Rows that follow rows are one table to a reader, which keeps no break inside a table: a
            // paragraph a point high at the foot of the page ends the table before the break.
            if (pendingBreak && body.endsWith("\\row\r\n\\pard\r\n"))
                body += "\\pard\\plain\\sl-20\\slmult0\\fs2\\par\r\n";
            const double left = item.left - marginLeft;
            const double width = pageWidth - item.left - item.right;
            const QByteArray line = "\\brdrs\\brdrw15\\brdrcf" + QByteArray::number(tables.color(table->borderColor));
            for (qsizetype r = 0; r < table->rows.size(); ++r) {
                const QList<FlowTableCell> &row = table->rows.at(r);
                const bool top = r == 0 && (table->border == 2 || table->border == 3);
                const bool bottom = r + 1 == table->rows.size() && (table->border == 1 || table->border == 3);
                const QByteArray pageBreak = takeBreak();
                // Cell spacing as in the print: 60 twips beside the text, 30 above and below it.
                body += "\\trowd\\trgaph60\\trleft" + twips(left)
                    + "\\trpaddl60\\trpaddr60\\trpaddt30\\trpaddb30\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3\r\n";
                double right = left;
                for (qsizetype c = 0; c < row.size(); ++c) {
                    const FlowTableCell &cell = row.at(c);
                    // A reader puts a border outside the cell's spacing: the spacing gives up the border's
                    // width, so the row is as high as printed.
                    if (top)
                        body += "\\clbrdrt" + line + "\\clpadt15\\clpadft3";
                    if (bottom)
                        body += "\\clbrdrb" + line + "\\clpadb15\\clpadfb3";
                    if (cell.background)
                        body += "\\clcbpat" + QByteArray::number(tables.color(*cell.background));
                    right += table->widths.value(c) / 100.0 * width;
                    body += "\\cellx" + twips(right) + "\r\n";
                }
                for (qsizetype c = 0; c < row.size(); ++c) {
                    const FlowTableCell &cell = row.at(c);
                    FontSpec font = table->font;
                    font.bold = cell.bold;
                    font.color = cell.color;
                    // The cell's paragraph mark takes the cell's font too: an empty cell is one line high.
                    // A cell with a picture grows with it; every other line is as high as printed.
                    body += "\\pard\\plain\\intbl" + pageBreak + (cell.picture.isNull() ? lineSpacing(font) : "")
                        + (table->rightAligned.value(c) ? "\\qr" : "\\ql") + fontCodes(tables, font) + "{";
                    if (!cell.picture.isNull())
                        body += pictureGroup(cell.picture);
                    body += fontCodes(tables, font) + multiline(cell.text) + "}\\cell\r\n";
                }
                body += "\\row\r\n";
            }
            body += "\\pard\r\n";
        } else if (const auto *picture = std::get_if<FlowPicture>(&item.content)) {
            closeParagraph();
            lastParagraph = -1;
            emptyTail = -1;
            pageStart = false;
            body += "\\pard\\plain" + takeBreak() + indents(item) + " " + pictureGroup(picture->image) + "\\par\r\n";
        } else if (std::holds_alternative<FlowPageBreak>(item.content)) {
            closeParagraph();
            dropEmptyTail();
            lastParagraph = -1;
            pendingBreak = true;
            pageStart = true;
        } else if (const auto *rule = std::get_if<FlowRule>(&item.content)) {
            // A rule across the text is drawn under the line above it: that paragraph's bottom border.
            const QByteArray border
                = "\\brdrs\\brdrw12\\brdrcf" + QByteArray::number(tables.color(rule->color)) + "\\brsp0 ";
            closeParagraph();
            emptyTail = -1;
            if (lastParagraph >= 0) {
                body.insert(lastParagraph, "\\brdrb" + border);
            } else {
                // Nothing above it on this page: a paragraph one point high carries it.
                body += "\\pard\\plain" + takeBreak() + indents(item) + "\\sl-20\\slmult0\\fs2\\brdrb" + border
                    + "\\par\r\n\\pard\r\n";
            }
            lastParagraph = -1;
        }
    }
    closeParagraph();
    dropEmptyTail();

    // The page: the print's margins, the header above the top and the footer below the bottom margin as
    // the print places them. The bottom margin gives up to a line of room more where the footer allows,
    // so a reader whose lines wrap a little differently keeps the page's content on the page.
    const double slack = 240;
    double bodyBottom = std::max(360.0, marginBottom - slack);
    QByteArray running;
    const auto zoneRtf = [&](const RunningZone &zone, bool top) -> QByteArray {
        QByteArray out = top ? "{\\header\r\n" : "{\\footer\r\n";
        for (qsizetype l = 0; l < zone.lines.size(); ++l) {
            const QList<RunningText> &line = zone.lines.at(l);
            double height = 0;
            FontSpec tallest = line.constFirst().font;
            for (const RunningText &text : line) {
                if (TextMeasure::lineHeight(text.font) > height) {
                    height = TextMeasure::lineHeight(text.font);
                    tallest = text.font;
                }
            }
            out += "\\pard\\plain\\li" + twips(zone.left - marginLeft) + "\\ri"
                + twips(pageWidth - zone.right - marginRight) + lineSpacing(tallest);
            if (zone.rule) {
                const double ruleY = zone.rule->line.y1();
                const QByteArray border = "\\brdrs\\brdrw12\\brdrcf" + QByteArray::number(tables.color(zone.rule->color));
                if (top && l + 1 == zone.lines.size())
                    out += "\\brdrb" + border + "\\brsp" + twips(std::max(0.0, ruleY - (line.constFirst().y + height)));
                else if (!top && l == 0)
                    out += "\\brdrt" + border + "\\brsp" + twips(std::max(0.0, line.constFirst().y - ruleY));
            }
            // Tab stops where the print put the texts: centred on the middle, flush with the right end,
            // or at the text's own start.
            const double middle = (zone.left + zone.right) / 2;
            QByteArray stops;
            QByteArray texts;
            for (qsizetype t = 0; t < line.size(); ++t) {
                const RunningText &text = line.at(t);
                if (t > 0 || text.x > zone.left + 20) {
                    if (text.x + text.width >= zone.right - 40 && text.x > middle)
                        stops += "\\tqr\\tx" + twips(zone.right - marginLeft);
                    else if (std::abs(text.x + text.width / 2 - middle) < 120)
                        stops += "\\tqc\\tx" + twips(middle - marginLeft);
                    else
                        stops += "\\tx" + twips(text.x - marginLeft);
                    texts += "\\tab ";
                }
                texts += "{" + fontCodes(tables, text.font) + text.rtf + "}";
            }
            out += stops + fontCodes(tables, tallest) + texts + "\\par\r\n";
        }
        return out + "}\r\n";
    };
    QByteArray placement;
    if (!header.isEmpty()) {
        placement += "\\headery" + twips(header.top());
        running += zoneRtf(header, true);
    }
    if (!footer.isEmpty()) {
        const double footerY = pageHeight - footer.bottom();
        placement += "\\footery" + twips(footerY);
        // The footer keeps its height below the body.
        bodyBottom = std::max(bodyBottom, pageHeight - footer.top() + (footer.rule ? 15 : 0));
        running += zoneRtf(footer, false);
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\r\n";
    out += tables.header();
    out += "\\paperw" + twips(pageWidth) + "\\paperh" + twips(pageHeight) + "\\margl" + twips(marginLeft) + "\\margr"
        + twips(marginRight) + "\\margt" + twips(marginTop) + "\\margb" + twips(bodyBottom) + placement
        + (landscape ? "\\landscape" : "") + "\r\n";
    out += running;
    out += body;
    out += "}\r\n";
    return out;
}
