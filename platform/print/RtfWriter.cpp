#include "RtfWriter.h"

#include "ReportPrinter.h"

#include <QBuffer>
#include <QStringEncoder>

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

QByteArray RtfWriter::write(const FlowLog &flow, const QSizeF &paper, int orientation, const QMarginsF &margins)
{
    const double marginLeft = margins.left();
    const double marginRight = margins.right();
    // Every page of the print ends in a page break, so what a page holds is fixed; a reader whose lines
    // come out a little higher gets half an inch more at the foot instead of spilling onto a page of
    // its own.
    const double footMargin = std::max(360.0, margins.bottom() - 720);
    Tables tables;
    tables.font(QStringLiteral("Arial"));
    tables.color(0);
    const bool landscape = orientation == ReportPrinter::Landscape;
    const double pageWidth = landscape ? paper.height() : paper.width();
    const double pageHeight = landscape ? paper.width() : paper.height();
    const double printable = pageWidth - marginLeft - marginRight;

    QByteArray body;
    bool paragraphOpen = false;
    const auto closeParagraph = [&] {
        if (paragraphOpen)
            body += "\\par\r\n";
        paragraphOpen = false;
    };
    for (const FlowItem &item : flow) {
        if (const auto *text = std::get_if<FlowText>(&item.content)) {
            QString normal = text->text;
            normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            const QStringList parts = normal.split(QLatin1Char('\n'));
            // The paragraph mark takes the text's font, so an empty line is as high as in the print.
            const QByteArray open = "\\pard\\plain\\sl0" + fontCodes(tables, text->font);
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (!paragraphOpen && (!parts.at(i).isEmpty() || i + 1 < parts.size())) {
                    body += open;
                    paragraphOpen = true;
                }
                if (!parts.at(i).isEmpty())
                    body += "{" + fontCodes(tables, text->font) + escape(parts.at(i)) + "}";
                if (i + 1 < parts.size()) {
                    if (!paragraphOpen)
                        body += open;
                    paragraphOpen = true;
                    closeParagraph();
                }
            }
        } else if (const auto *table = std::get_if<FlowTable>(&item.content)) {
            closeParagraph();
            const QByteArray line = "\\brdrs\\brdrw15\\brdrcf" + QByteArray::number(tables.color(table->borderColor));
            for (qsizetype r = 0; r < table->rows.size(); ++r) {
                const QList<FlowTableCell> &row = table->rows.at(r);
                const bool top = r == 0 && (table->border == 2 || table->border == 3);
                const bool bottom = r + 1 == table->rows.size() && (table->border == 1 || table->border == 3);
                // Cell spacing as in the print: 60 twips beside the text, 30 above and below it.
                body += "\\trowd\\trgaph60\\trleft0\\trpaddl60\\trpaddr60\\trpaddt30\\trpaddb30\\trpaddfl3\\trpaddfr3"
                        "\\trpaddft3\\trpaddfb3\r\n";
                double right = 0;
                for (qsizetype c = 0; c < row.size(); ++c) {
                    const FlowTableCell &cell = row.at(c);
                    if (top)
                        body += "\\clbrdrt" + line;
                    if (bottom)
                        body += "\\clbrdrb" + line;
                    if (cell.background)
                        body += "\\clcbpat" + QByteArray::number(tables.color(*cell.background));
                    right += table->widths.value(c) / 100.0 * printable;
                    body += "\\cellx" + QByteArray::number(qRound(right)) + "\r\n";
                }
                for (qsizetype c = 0; c < row.size(); ++c) {
                    const FlowTableCell &cell = row.at(c);
                    FontSpec font = table->font;
                    font.bold = cell.bold;
                    font.color = cell.color;
                    // The cell's paragraph mark takes the cell's font too: an empty cell is one line high.
                    body += QByteArray("\\pard\\plain\\intbl\\sl0") + (table->rightAligned.value(c) ? "\\qr" : "\\ql")
                        + fontCodes(tables, font) + "{";
                    if (!cell.picture.isNull())
                        body += pictureGroup(cell.picture);
                    body += fontCodes(tables, font) + multiline(cell.text) + "}\\cell\r\n";
                }
                body += "\\row\r\n";
            }
            body += "\\pard\r\n";
        } else if (const auto *picture = std::get_if<FlowPicture>(&item.content)) {
            closeParagraph();
            body += "\\pard\\plain " + pictureGroup(picture->image) + "\\par\r\n";
        } else if (std::holds_alternative<FlowPageBreak>(item.content)) {
            // The break is a paragraph of its own that begins a page (a bare \page after a table row
            // is dropped by some readers); one point high, so the page holds what the print layout put on it.
            closeParagraph();
            body += "\\pard\\plain\\pagebb\\sl-20\\slmult0\\fs2\\par\r\n";
        } else {
            // A rule across the text: an empty paragraph with a bottom border.
            closeParagraph();
            // One point high, as the print draws the rule under the line above without a line of its own.
            body += "\\pard\\plain\\sl-20\\slmult0\\fs2\\brdrb\\brdrs\\brdrw10\\brsp0 \\par\r\n\\pard\r\n";
        }
    }
    closeParagraph();

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\r\n";
    out += tables.header();
    out += "\\paperw" + QByteArray::number(qRound(pageWidth)) + "\\paperh" + QByteArray::number(qRound(pageHeight))
        + "\\margl" + QByteArray::number(qRound(marginLeft)) + "\\margr" + QByteArray::number(qRound(marginRight))
        + "\\margt" + QByteArray::number(qRound(margins.top())) + "\\margb" + QByteArray::number(qRound(footMargin))
        + (landscape ? "\\landscape" : "") + "\r\n";
    out += body;
    out += "}\r\n";
    return out;
}
