#include "RtfWriter.h"

#include "PageRenderer.h"
#include "ReportPrinter.h"
#include "TextMeasure.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QStringEncoder>

#include <cctype>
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
    std::stable_sort(texts.begin(), texts.end(),
        [](const RunningText &a, const RunningText &b) { return qRound(a.y) != qRound(b.y) ? a.y < b.y : a.x < b.x; });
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

/** The width of a rule across the text, in twips. */
constexpr int kRuleWidth = 12;

/** Half the gap between table cells as a reader places it (trgaph). */
constexpr double kCellGap = 60;

/** A bookmark with its name, as a reader's page references find it. */
QByteArray bookmarkRtf(const QString &name)
{
    const QByteArray escaped = RtfWriter::escape(name);
    return "{\\*\\bkmkstart " + escaped + "}{\\*\\bkmkend " + escaped + "}";
}

/**
 * The body of the document as it is written, item by item of the flow: paragraphs, tables, pictures, rules,
 * page breaks and bookmarks, with the paragraph and break state they share.
 *
 * A forced page break rides on the first paragraph or table row of the next page: it never makes a
 * paragraph, let alone a page, of its own. Empty lines at the end of a page are left out before a break:
 * the print lets them run past the page's bottom margin unseen, a reader would push them onto a page of
 * their own. A bookmark goes with the next content on its page, or with the page's last content when
 * nothing follows on that page, so a reader lays it out on the page the print put it on.
 */
class RtfBody
{
public:
    RtfBody(Tables &tables, double marginTop, double marginLeft, double marginRight, double pageWidth)
        : m_tables(tables)
        , m_marginTop(marginTop)
        , m_marginLeft(marginLeft)
        , m_marginRight(marginRight)
        , m_pageWidth(pageWidth)
    {
    }

    void add(const FlowItem &item)
    {
        if (const auto *picture = std::get_if<FlowPicture>(&item.content);
            picture && (m_pageStart || !m_pagePictures.isEmpty())) {
            m_pagePictures.append({ item, *picture });
            return;
        }
        placePagePictures();
        if (const auto *text = std::get_if<FlowText>(&item.content))
            addText(item, *text);
        else if (const auto *table = std::get_if<FlowTable>(&item.content))
            addTable(item, *table);
        else if (const auto *picture = std::get_if<FlowPicture>(&item.content))
            addPicture(item, *picture);
        else if (const auto *rule = std::get_if<FlowRule>(&item.content))
            addRule(item, *rule);
        else if (const auto *bookmark = std::get_if<FlowBookmark>(&item.content))
            m_bookmarks.append(bookmark->name);
        else if (std::holds_alternative<FlowPageBreak>(item.content))
            addPageBreak();
    }

    QByteArray finish()
    {
        placePagePictures();
        closeParagraph();
        placeBookmarksOnPage();
        dropEmptyTail();
        return m_body;
    }

private:
    void addText(const FlowItem &item, const FlowText &text)
    {
        QString normal = text.text;
        normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList parts = normal.split(QLatin1Char('\n'));
        // The paragraph mark takes the text's font, so an empty line is as high as in the print.
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (!m_paragraphOpen && (!parts.at(i).isEmpty() || i + 1 < parts.size()))
                openParagraph(item, text.font);
            if (!parts.at(i).isEmpty()) {
                m_body += "{" + fontCodes(m_tables, text.font) + takeBookmarks() + RtfWriter::escape(parts.at(i));
                m_contentEnd = m_body.size();
                m_body += "}";
                m_paragraphEmpty = false;
            }
            if (i + 1 < parts.size())
                closeParagraph();
        }
    }

    void addTable(const FlowItem &item, const FlowTable &table)
    {
        closeParagraph();
        m_lastParagraph = -1;
        m_emptyTail = -1;
        m_pageStart = false;
        // Rows that follow rows are one table to a reader, which keeps no break inside a table: a
        // paragraph a point high at the foot of the page ends the table before the break.
        if (m_pendingBreak && m_body.endsWith("\\row\r\n\\pard\r\n"))
            m_body += "\\pard\\plain\\sl-20\\slmult0\\fs2\\par\r\n";
        const double left = item.left - m_marginLeft;
        const double width = m_pageWidth - item.left - item.right;
        const QByteArray line = "\\brdrs\\brdrw15\\brdrcf" + QByteArray::number(m_tables.color(table.borderColor));
        for (qsizetype r = 0; r < table.rows.size(); ++r) {
            const QList<FlowTableCell> &row = table.rows.at(r);
            const bool top = r == 0 && (table.border == 2 || table.border == 3);
            const bool bottom = r + 1 == table.rows.size() && (table.border == 1 || table.border == 3);
            // A reader puts a border outside the cell's spacing: the spacing gives up the border's width, so
            // the row is as high as printed. Where the row above ends in a border, a reader draws the two as
            // one, which then takes no room of this row.
            const bool sharedTop = top && m_rowBorderBelow && m_body.endsWith("\\row\r\n\\pard\r\n");
            const QByteArray padTop = top && !sharedTop ? "15" : "30";
            const QByteArray padBottom = bottom ? "15" : "30";
            m_rowBorderBelow = bottom;
            const QByteArray pageBreak = takeBreak();
            // Cell spacing as in the print: 60 twips beside the text, 30 above and below it. A reader puts
            // the table's edge and every cell's bounds the gap between cells (60) to the left of the
            // positions given: they are given that much further right, so the text stands where printed.
            m_body += "\\trowd\\trgaph60\\trleft" + twips(left + kCellGap) + "\\trpaddl60\\trpaddr60\\trpaddt" + padTop
                + "\\trpaddb" + padBottom + "\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3\r\n";
            double right = left + kCellGap;
            for (qsizetype c = 0; c < row.size(); ++c) {
                const FlowTableCell &cell = row.at(c);
                // The print's lines are given with their breaks; the spacing on the side the text does not
                // start from is room for a reader that measures a line a little wider than the print.
                m_body += table.rightAligned.value(c) ? "\\clpadl0\\clpadfl3" : "\\clpadr0\\clpadfr3";
                if (top)
                    m_body += "\\clbrdrt" + line + "\\clpadt" + padTop + "\\clpadft3";
                if (bottom)
                    m_body += "\\clbrdrb" + line + "\\clpadb" + padBottom + "\\clpadfb3";
                if (cell.background)
                    m_body += "\\clcbpat" + QByteArray::number(m_tables.color(*cell.background));
                right += table.widths.value(c) / 100.0 * width;
                m_body += "\\cellx" + twips(right) + "\r\n";
            }
            for (qsizetype c = 0; c < row.size(); ++c) {
                const FlowTableCell &cell = row.at(c);
                FontSpec font = table.font;
                font.bold = cell.bold;
                font.color = cell.color;
                // The cell's paragraph mark takes the cell's font too: an empty cell is one line high.
                // A cell with a picture grows with it; every other line is as high as printed.
                m_body += "\\pard\\plain\\intbl" + pageBreak + (cell.picture.isNull() ? lineSpacing(font) : "")
                    + (table.rightAligned.value(c) ? "\\qr" : "\\ql") + fontCodes(m_tables, font) + "{";
                if (c == 0)
                    m_body += takeBookmarks();
                if (!cell.picture.isNull())
                    m_body += pictureGroup(cell.picture);
                m_body += fontCodes(m_tables, font) + cellText(cell, table.continued.value(r));
                m_contentEnd = m_body.size();
                m_body += "}\\cell\r\n";
            }
            m_body += "\\row\r\n";
        }
        m_body += "\\pard\r\n";
    }

    /** A cell's text with the print's line breaks, so a reader's lines are the print's (a row that goes on
     *  from the page before has only its lines); a page number field when the cell shows a bookmark's page. */
    static QByteArray cellText(const FlowTableCell &cell, bool continued)
    {
        QByteArray text;
        if (cell.lines.isEmpty() && !continued) {
            text = multiline(cell.text);
        } else {
            for (qsizetype i = 0; i < cell.lines.size(); ++i)
                text += (i > 0 ? "\\line " : "") + RtfWriter::escape(cell.lines.at(i));
        }
        if (cell.pageRef.isEmpty())
            return text;
        return "{\\field{\\*\\fldinst PAGEREF " + RtfWriter::escape(cell.pageRef) + "}{\\fldrslt " + text + "}}";
    }

    void addPicture(const FlowItem &item, const FlowPicture &picture, const QByteArray &placement = QByteArray())
    {
        closeParagraph();
        m_lastParagraph = -1;
        m_emptyTail = -1;
        m_pageStart = false;
        m_body += "\\pard\\plain" + takeBreak() + (placement.isEmpty() ? indents(item) : placement) + " "
            + takeBookmarks() + pictureGroup(picture.image);
        m_contentEnd = m_body.size();
        m_body += "\\par\r\n";
    }

    /** The pictures a page begins with (the title page's logos) stand where the print drew them: from top
     *  to bottom, each with the room above it and its indent. */
    void placePagePictures()
    {
        if (m_pagePictures.isEmpty())
            return;
        std::stable_sort(m_pagePictures.begin(), m_pagePictures.end(),
            [](const PagePicture &a, const PagePicture &b) { return a.picture.pos.y() < b.picture.pos.y(); });
        double y = m_marginTop;
        const QList<PagePicture> pictures = std::exchange(m_pagePictures, {});
        for (const PagePicture &placed : pictures) {
            const QSizeF size = ReportPrinter::pictureSize(placed.picture.image);
            const QByteArray placement = "\\li" + twips(std::max(0.0, placed.picture.pos.x() - m_marginLeft)) + "\\sb"
                + twips(std::max(0.0, placed.picture.pos.y() - y));
            addPicture(placed.item, placed.picture, placement);
            y = std::max(y, placed.picture.pos.y()) + size.height();
        }
    }

    void addPageBreak()
    {
        closeParagraph();
        placeBookmarksOnPage();
        dropEmptyTail();
        m_lastParagraph = -1;
        m_contentEnd = -1;
        m_pendingBreak = true;
        m_pageStart = true;
    }

    void addRule(const FlowItem &item, const FlowRule &rule)
    {
        // A rule across the text is drawn under the line above it: that paragraph's bottom border.
        const QByteArray border = "\\brdrs\\brdrw" + QByteArray::number(kRuleWidth) + "\\brdrcf"
            + QByteArray::number(m_tables.color(rule.color)) + "\\brsp0 ";
        closeParagraph();
        m_emptyTail = -1;
        if (m_lastParagraph >= 0) {
            insert(m_lastParagraph, "\\brdrb" + border);
            // A reader adds the rule's width below the line, the print draws it over the line's foot: the
            // line gives up that much, so the page is as high as printed.
            const qsizetype spacing = m_body.indexOf("\\sl-", m_lastParagraph);
            qsizetype end = spacing + 4;
            while (spacing >= 0 && end < m_body.size() && std::isdigit(uchar(m_body.at(end))))
                ++end;
            if (spacing >= 0 && end > spacing + 4) {
                const int height = m_body.mid(spacing + 4, end - spacing - 4).toInt();
                replace(spacing + 4, end - spacing - 4, QByteArray::number(std::max(20, height - kRuleWidth)));
            }
        } else {
            // Nothing above it on this page: a paragraph one point high carries it.
            m_body += "\\pard\\plain" + takeBreak() + indents(item) + "\\sl-20\\slmult0\\fs2\\brdrb" + border
                + "\\par\r\n\\pard\r\n";
        }
        m_lastParagraph = -1;
    }

    void openParagraph(const FlowItem &item, const FontSpec &font)
    {
        m_paragraphStart = m_body.size();
        m_body += "\\pard\\plain";
        m_lastParagraph = m_body.size();
        // The page's first paragraph, empty or not, stays: it holds the page (and carries its break).
        m_paragraphEmpty = !m_pageStart;
        m_pageStart = false;
        m_body += takeBreak() + indents(item) + lineSpacing(font) + fontCodes(m_tables, font);
        m_paragraphOpen = true;
    }

    void closeParagraph()
    {
        if (m_paragraphOpen) {
            m_body += "\\par\r\n";
            if (!m_paragraphEmpty)
                m_emptyTail = -1;
            else if (m_emptyTail < 0)
                m_emptyTail = m_paragraphStart;
        }
        m_paragraphOpen = false;
    }

    void dropEmptyTail()
    {
        if (m_emptyTail >= 0) {
            m_body.truncate(m_emptyTail);
            m_lastParagraph = -1;
        }
        m_emptyTail = -1;
    }

    QByteArray takeBreak()
    {
        const bool taken = m_pendingBreak;
        m_pendingBreak = false;
        return taken ? "\\pagebb" : "";
    }

    QByteArray takeBookmarks()
    {
        QByteArray out;
        for (const QString &name : std::as_const(m_bookmarks))
            out += bookmarkRtf(name);
        m_bookmarks.clear();
        return out;
    }

    /** Bookmarks that no content followed on their page go with the page's last content. */
    void placeBookmarksOnPage()
    {
        if (m_bookmarks.isEmpty())
            return;
        if (m_contentEnd >= 0) {
            insert(m_contentEnd, takeBookmarks());
            return;
        }
        // A page without content: a paragraph a point high holds them (and the page's break).
        m_body += "\\pard\\plain" + takeBreak() + "\\sl-20\\slmult0\\fs2 " + takeBookmarks() + "\\par\r\n";
        m_emptyTail = -1;
        m_pageStart = false;
    }

    void insert(qsizetype at, const QByteArray &bytes) { replace(at, 0, bytes); }

    void replace(qsizetype at, qsizetype length, const QByteArray &bytes)
    {
        m_body.replace(at, length, bytes);
        for (qsizetype *offset : { &m_paragraphStart, &m_lastParagraph, &m_emptyTail, &m_contentEnd })
            if (*offset > at)
                *offset += bytes.size() - length;
    }

    QByteArray indents(const FlowItem &item) const
    {
        return "\\li" + twips(item.left - m_marginLeft) + "\\ri" + twips(item.right - m_marginRight);
    }

    struct PagePicture
    {
        FlowItem item;
        FlowPicture picture;
    };

    Tables &m_tables;
    const double m_marginTop;
    const double m_marginLeft;
    const double m_marginRight;
    const double m_pageWidth;
    QByteArray m_body;
    bool m_pendingBreak = false;
    // The row written last ends in a border.
    bool m_rowBorderBelow = false;
    bool m_paragraphOpen = false;
    bool m_paragraphEmpty = true;
    bool m_pageStart = true;
    qsizetype m_paragraphStart = 0;
    // Where the borders of the paragraph closed last go, while nothing followed it.
    qsizetype m_lastParagraph = -1;
    // Where the empty paragraphs at the end of what was written so far begin.
    qsizetype m_emptyTail = -1;
    // Where the last content of the page being written ends (inside its group).
    qsizetype m_contentEnd = -1;
    QStringList m_bookmarks;
    QList<PagePicture> m_pagePictures;
};

/** A running header or footer as the print places it: lines with tab stops where the texts stand, and the
 *  print's rule as the paragraph's border. */
QByteArray runningRtf(
    const RunningZone &zone, bool top, Tables &tables, double marginLeft, double marginRight, double pageWidth)
{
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
        // Tab stops where the print put the texts: centred on the middle, flush with the right end, or at
        // the text's own start.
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

QByteArray RtfWriter::write(
    const FlowLog &flow, const QList<Page> &pages, const QSizeF &paper, int orientation, const QMarginsF &margins)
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

    RtfBody body(tables, marginTop, marginLeft, marginRight, pageWidth);
    for (const FlowItem &item : flow)
        body.add(item);
    const QByteArray bodyRtf = body.finish();

    // The page: the print's margins, the header above the top and the footer below the bottom margin as
    // the print places them. The bottom margin gives up to a line of room more where the footer allows,
    // so a reader whose lines wrap a little differently keeps the page's content on the page.
    const double slack = 240;
    double bodyBottom = std::max(360.0, marginBottom - slack);
    QByteArray running;
    QByteArray placement;
    if (!header.isEmpty()) {
        placement += "\\headery" + twips(header.top());
        running += runningRtf(header, true, tables, marginLeft, marginRight, pageWidth);
    }
    if (!footer.isEmpty()) {
        const double footerY = pageHeight - footer.bottom();
        placement += "\\footery" + twips(footerY);
        // The footer keeps its height below the body.
        bodyBottom = std::max(bodyBottom, pageHeight - footer.top() + (footer.rule ? 15 : 0));
        running += runningRtf(footer, false, tables, marginLeft, marginRight, pageWidth);
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\r\n";
    out += tables.header();
    out += "\\paperw" + twips(pageWidth) + "\\paperh" + twips(pageHeight) + "\\margl" + twips(marginLeft) + "\\margr"
        + twips(marginRight) + "\\margt" + twips(marginTop) + "\\margb" + twips(bodyBottom) + placement
        + (landscape ? "\\landscape" : "") + "\r\n";
    out += running;
    out += bodyRtf;
    out += "}\r\n";
    return out;
}
