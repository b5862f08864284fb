/*
 * Turns a document's flow items into HTML text and collects the picture files that text refers to.
 * HtmlWriter::write walks the flow once, in order, and hands text and tables to a Writer, which
 * appends to one growing string. Text gathers as runs in an open paragraph until a line break or a
 * block such as a table, picture or rule closes it, so closePending has to come before another
 * block is appended. One PictureFiles serves table cells and standalone pictures alike, so
 * numbering and the check for repeated pictures span the whole page.
 */
#include "HtmlWriter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The lowest byte of the number is red and the third is blue, so the bytes come out in reverse:
// 0x336699 gives #996633. Bits above the lowest 24 are masked off.
QString colorText(int value)
{
    return QStringLiteral("#%1%2%3")
        .arg(value & 0xff, 2, 16, QLatin1Char('0'))
        .arg((value >> 8) & 0xff, 2, 16, QLatin1Char('0'))
        .arg((value >> 16) & 0xff, 2, 16, QLatin1Char('0'))
        .toUpper();
}

/** Escapes text; runs of blanks and a leading blank keep their width as non-breaking spaces. */
QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    // A blank turns non-breaking at the start, at the end or after another blank; of two blanks
    // between words the first stays ordinary, so the line can still wrap there. Each run is
    // escaped by itself, so a blank at a run's edge counts as start or end too.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (ch == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (ch == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else if (ch == QLatin1Char('"'))
            out += QLatin1String("&quot;");
        else if (ch == QLatin1Char(' ') && (i == 0 || text.at(i - 1) == QLatin1Char(' ') || i + 1 == text.size()))
            out += QLatin1String("&nbsp;");
        else
            out += ch;
    }
    return out;
}

QString fontOpen(const FontSpec &font)
{
    return QStringLiteral("<FONT FACE=\"%1\" COLOR=%2 STYLE=\"font-size:%3pt\">%4")
        .arg(escaped(font.family), colorText(font.color), QString::number(font.size),
            font.bold ? QStringLiteral("<B>") : QString());
}

// Needs the same font as fontOpen, since both write the bold tag only when bold is set.
QString fontClose(const FontSpec &font)
{
    return (font.bold ? QStringLiteral("</B>") : QString()) + QStringLiteral("</FONT>");
}

/** The pictures of one page: each different picture becomes one file of the folder. */
class PictureFiles
{
public:
    PictureFiles(const QString &folder, QList<HtmlWriter::Picture> *pictures)
        : m_folder(folder)
        , m_pictures(pictures)
    {
    }

    QString tag(const QImage &image)
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The encoded bytes are the key, so equal pictures share one file even when they are
        // separate QImage objects. An empty result marks the picture as new.
        QString name = m_byContent.value(png);
        if (name.isEmpty()) {
            // The size is read before the insert, so names start at bild1.png and rise by one for
            // each new picture.
            name = QStringLiteral("bild%1.png").arg(m_byContent.size() + 1);
            m_byContent.insert(png, name);
            if (m_pictures)
                m_pictures->append({ name, png });
        }
        // Only the folder is encoded; the slash is added afterwards, as encoding it would make the
        // separator part of the name.
        const QString source = QString::fromLatin1(QUrl::toPercentEncoding(m_folder)) + QLatin1Char('/') + name;
        return QStringLiteral("<IMG SRC=\"%1\" WIDTH=%2 HEIGHT=%3>").arg(source).arg(image.width()).arg(image.height());
    }

private:
    QString m_folder;
    QList<HtmlWriter::Picture> *m_pictures;
    QHash<QByteArray, QString> m_byContent;
};

struct Run
{
    QString text;
    FontSpec font;
};

class Writer
{
public:
    explicit Writer(PictureFiles &files)
        : pictureFiles(files)
    {
    }

    PictureFiles &pictureFiles;
    QString html;
    QList<Run> paragraph;
    // True while paragraph holds runs that are not in html yet.
    bool paragraphOpen = false;

    // Writes a paragraph even when no runs are waiting, which is how an empty line comes out;
    // closePending does nothing in that case.
    void flushParagraph()
    {
        QString body;
        bool blank = true;
        for (const Run &run : std::as_const(paragraph)) {
            if (run.text.isEmpty())
                continue;
            if (!run.text.trimmed().isEmpty())
                blank = false;
            body += fontOpen(run.font) + escaped(run.text) + fontClose(run.font);
        }
        // An empty line is written as the one non-breaking space an empty paragraph needs to show.
        if (blank) {
            // A line of three blanks keeps three non-breaking spaces, while a line without runs
            // gets one.
            qsizetype blanks = 0;
            for (const Run &run : std::as_const(paragraph))
                blanks += run.text.size();
            body = QStringLiteral("&nbsp;").repeated(std::max<qsizetype>(blanks, 1));
        }
        html += QStringLiteral("<P>") + body + QStringLiteral("</P>") + kCrLf;
        paragraph.clear();
        paragraphOpen = false;
    }

    void closePending()
    {
        if (paragraphOpen)
            flushParagraph();
    }

    void text(const FlowText &item)
    {
        QString normal = item.text;
        // The pairs go first; replacing lone returns earlier would turn one CR LF into two line
        // breaks.
        normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList parts = normal.split(QLatin1Char('\n'));
        // Only the parts before the last end in a line break. "a\nb" writes a and leaves b open,
        // so a following item, perhaps in another font, continues the same paragraph; "a\n" leaves
        // nothing open.
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (!parts.at(i).isEmpty()) {
                paragraph.append({ parts.at(i), item.font });
                paragraphOpen = true;
            }
            if (i + 1 < parts.size())
                flushParagraph();
        }
    }

    void table(const FlowTable &table)
    {
        // The part of a row that goes on from the page before is in the row's first part already.
        if (std::all_of(table.continued.cbegin(), table.continued.cend(), [](bool continued) { return continued; })
            && !table.continued.isEmpty())
            return;
        // Comes after the check above, so a table part that adds nothing leaves the open paragraph
        // unbroken.
        closePending();
        double total = 0;
        for (double width : table.widths)
            total += width;
        QString style = QStringLiteral("border-collapse:collapse;") + HtmlWriter::fixedColumns();
        const QString line = QStringLiteral("1px solid ") + colorText(table.borderColor);
        // Border 1 adds the bottom line, 2 the top and 3 both.
        if (table.border == 2 || table.border == 3)
            style += QStringLiteral(";border-top:") + line;
        if (table.border == 1 || table.border == 3)
            style += QStringLiteral(";border-bottom:") + line;
        html += QStringLiteral("<TABLE BORDER CELLSPACING=0 CELLPADDING=3 WIDTH=%1% STYLE=\"%2\">")
                    .arg(QString::number(std::min(total, 100.0)), style)
            + kCrLf;
        for (qsizetype r = 0; r < table.rows.size(); ++r) {
            // value gives false past the end of the list, so rows without an entry are written.
            if (table.continued.value(r))
                continue;
            const QList<FlowTableCell> &row = table.rows.at(r);
            html += QStringLiteral("<TR>") + kCrLf;
            for (qsizetype c = 0; c < row.size(); ++c) {
                const FlowTableCell &cell = row.at(c);
                QString open = QStringLiteral("<TD WIDTH=%1%").arg(QString::number(table.widths.value(c)));
                if (table.rightAligned.value(c))
                    open += QStringLiteral(" ALIGN=RIGHT");
                if (cell.background)
                    open += QStringLiteral(" BGCOLOR=") + colorText(*cell.background);
                FontSpec font = table.font;
                font.bold = cell.bold;
                font.color = cell.color;
                QString content;
                if (!cell.picture.isNull())
                    content += pictureFiles.tag(cell.picture);
                if (!cell.text.isEmpty()) {
                    QString text = escaped(cell.text);
                    // Line breaks are put in after escaping, which would otherwise turn their tags
                    // into visible text.
                    text.replace(QLatin1String("\r\n"), QLatin1String("<BR>"))
                        .replace(QLatin1Char('\n'), QLatin1String("<BR>"));
                    content += fontOpen(font) + text + fontClose(font);
                }
                if (content.isEmpty())
                    content = QStringLiteral("&nbsp;");
                html += open + QLatin1Char('>') + content + QStringLiteral("</TD>") + kCrLf;
            }
            html += QStringLiteral("</TR>") + kCrLf;
        }
        html += QStringLiteral("</TABLE>") + kCrLf;
    }
};

} // namespace

QString HtmlWriter::pictureFolderName(const QString &pageFile)
{
    // Drops the path and only the last suffix: out/list.v2.html gives list.v2-Dateien.
    return QFileInfo(pageFile).completeBaseName() + QStringLiteral("-Dateien");
}

// An item's page id and margins and a picture's position have no effect on the result.
QByteArray HtmlWriter::write(const FlowLog &flow, const QString &pictureFolder, QList<Picture> *pictures)
{
    PictureFiles files(pictureFolder, pictures);
    Writer writer(files);
    writer.html = QStringLiteral("<HTML>") + kCrLf + QStringLiteral("<HEAD>") + kCrLf
        + QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">") + kCrLf
        + QStringLiteral("<TITLE>Document</TITLE>") + kCrLf + QStringLiteral("</HEAD>") + kCrLf
        + QStringLiteral("<BODY>") + kCrLf;
    for (const FlowItem &item : flow) {
        if (const auto *text = std::get_if<FlowText>(&item.content)) {
            writer.text(*text);
        } else if (const auto *table = std::get_if<FlowTable>(&item.content)) {
            writer.table(*table);
        } else if (const auto *picture = std::get_if<FlowPicture>(&item.content)) {
            writer.closePending();
            writer.html += QStringLiteral("<P>") + files.tag(picture->image) + QStringLiteral("</P>") + kCrLf;
        } else if (std::holds_alternative<FlowBookmark>(item.content)) {
            // A web page has no pages to refer to.
        } else {
            // Rules and page breaks both show as a rule in a web page.
            writer.closePending();
            writer.html += QStringLiteral("<HR>") + kCrLf;
        }
    }
    // Text after the last line break is still waiting and would be lost without this.
    writer.closePending();
    writer.html += QStringLiteral("</BODY>") + kCrLf + QStringLiteral("</HTML>") + kCrLf;
    // Has to agree with the charset declared in the head.
    return writer.html.toUtf8();
}
