/*
 * Paints a page whose positions are in twips by scaling the painter once and then drawing the
 * items in list order, so later items cover earlier ones. TextPainter carries font and pen from
 * one text to the next, which works only while drawing that changes the pen reports it through
 * invalidate. The running header and footer come last, over the page's items, split by
 * runningParts and placed by headerTop and footerTop.
 */
#include "PageRenderer.h"

#include "ReportPrinter.h"
#include "TextMeasure.h"

#include <QPainter>

namespace {

constexpr double kLineWidth = 12; // twips

/** Draws text, changing the painter's font and pen only when the wanted font or colour changes. */
class TextPainter
{
public:
    TextPainter(QPainter *painter, double deviceDpi)
        : m_painter(painter)
        , m_deviceDpi(deviceDpi)
    {
    }

    void draw(const QPointF &pos, const QString &text, const FontSpec &spec)
    {
        if (!m_valid || !(spec == m_spec)) {
            // Qt turns points into pixels with the device's logical resolution. At 96 dpi a 10
            // point font is therefore set to 150 points, which makes 200 units, and 200 twips are
            // 10 points.
            QFont font = TextMeasure::font(spec);
            // The painter is scaled to twips; the font size is given so that it comes out in twips too.
            font.setPointSizeF(spec.size * 1440.0 / m_deviceDpi);
            m_painter->setFont(font);
            m_painter->setPen(ReportPrinter::colorFromValue(spec.color));
            m_spec = spec;
            m_ascent = TextMeasure::ascent(spec);
            m_valid = true;
        }
        // pos is the top of the line box while drawText wants the baseline, hence the ascent.
        m_painter->drawText(QPointF(pos.x(), pos.y() + m_ascent), text);
    }
    void invalidate() { m_valid = false; }

private:
    QPainter *m_painter;
    double m_deviceDpi;
    FontSpec m_spec;
    double m_ascent = 0;
    bool m_valid = false;
};

} // namespace

QStringList PageRenderer::runningParts(const QString &text, int number)
{
    // Short texts are padded so that drawRunning can read three parts unchecked: "List||%d" with
    // number 3 gives "List", an empty part and "3". Parts past the third are dropped.
    QStringList parts = QString(text).replace(QLatin1String("%d"), QString::number(number)).split(QLatin1Char('|'));
    while (parts.size() < 3)
        parts.append(QString());
    return parts.mid(0, 3);
}

double PageRenderer::headerTop(const Page &page)
{
    return page.marginTop - 160 - TextMeasure::lineHeight(page.headerFont);
}

double PageRenderer::footerTop(const Page &page)
{
    return page.height - page.marginBottom + 260;
}

void PageRenderer::render(QPainter *painter, const Page &page, int number, double dpiX, double dpiY)
{
    const double deviceDpi = painter->device() ? painter->device()->logicalDpiY() : dpiY;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->scale(dpiX / 1440.0, dpiY / 1440.0);
    TextPainter texts(painter, deviceDpi);
    for (const PageItem &item : page.items) {
        if (const auto *text = std::get_if<PageText>(&item)) {
            texts.draw(text->pos, text->text, text->font);
        } else if (const auto *line = std::get_if<PageLine>(&item)) {
            painter->setPen(QPen(ReportPrinter::colorFromValue(line->color), kLineWidth));
            painter->drawLine(line->line);
            // The line's pen would otherwise colour the next text if its font equals the last one
            // used.
            texts.invalidate();
        } else if (const auto *fill = std::get_if<PageFill>(&item)) {
            painter->fillRect(fill->rect, ReportPrinter::colorFromValue(fill->color));
        } else if (const auto *picture = std::get_if<PagePicture>(&item)) {
            painter->drawImage(picture->rect, picture->image);
        }
    }
    const auto drawRunning = [&](const QString &text, double top) {
        if (text.isEmpty())
            return;
        const QStringList parts = runningParts(text, number);
        const double left = page.headerLeft;
        const double right = page.width - page.headerRight;
        const FontSpec &font = page.headerFont;
        texts.draw(QPointF(left, top), parts.at(0), font);
        texts.draw(QPointF((left + right - TextMeasure::width(parts.at(1), font)) / 2, top), parts.at(1), font);
        texts.draw(QPointF(right - TextMeasure::width(parts.at(2), font), top), parts.at(2), font);
    };
    drawRunning(page.header, headerTop(page));
    drawRunning(page.footer, footerTop(page));
    painter->restore();
}
