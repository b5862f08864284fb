#include "TextMeasure.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>

namespace {

constexpr int kDotsPerMeter = 56693; // 1440 dots per inch

const QPaintDevice *measureDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(kDotsPerMeter);
        image.setDotsPerMeterY(kDotsPerMeter);
        return image;
    }();
    return &device;
}

const QFontMetricsF &metrics(const FontSpec &spec)
{
    static QHash<QString, QFontMetricsF> cache;
    const QString key = spec.family + QLatin1Char('/') + QString::number(spec.size) + (spec.bold ? u"/b" : u"/n");
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, QFontMetricsF(TextMeasure::font(spec), measureDevice()));
    return it.value();
}

} // namespace

QFont TextMeasure::font(const FontSpec &spec)
{
    QFont font(spec.family);
    font.setPointSizeF(spec.size);
    font.setBold(spec.bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

double TextMeasure::lineHeight(const FontSpec &spec)
{
    return metrics(spec).lineSpacing();
}

double TextMeasure::ascent(const FontSpec &spec)
{
    return metrics(spec).ascent();
}

double TextMeasure::width(const QString &text, const FontSpec &spec)
{
    return metrics(spec).horizontalAdvance(text);
}

QStringList TextMeasure::paragraphs(const QString &text)
{
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList parts = normal.split(QLatin1Char('\n'));
    if (parts.size() > 1 && parts.constLast().isEmpty())
        parts.removeLast();
    if (parts.size() == 1 && parts.constFirst().isEmpty() && text.isEmpty())
        return {};
    return parts;
}

QStringList TextMeasure::wrap(const QString &paragraph, const FontSpec &spec, double firstWidth, double width)
{
    const QFontMetricsF &fm = metrics(spec);
    QStringList lines;
    QString line;
    double lineWidth = 0;
    double limit = firstWidth;
    const auto flush = [&] {
        lines.append(line);
        line.clear();
        lineWidth = 0;
        limit = width;
    };
    // Words keep the blanks in front of them; a wrapped line drops the blanks at its break. A hyphen
    // between two characters ends a word too ("SN-" "0001-" "3"), and so does a slash or backslash inside
    // a path or address ("//nas/" "archiv/" "2024"; not in "1/2"), so such values break there before they
    // are cut between characters.
    const auto isBlank = [](QChar ch) { return ch == QLatin1Char(' '); };
    const auto isHyphen = [](QChar ch) { return ch == QLatin1Char('-'); };
    const auto isSeparator
        = [](QChar ch) { return ch == QLatin1Char('-') || ch == QLatin1Char('/') || ch == QLatin1Char('\\'); };
    qsizetype pos = 0;
    while (pos < paragraph.size()) {
        qsizetype end = pos;
        while (end < paragraph.size() && isBlank(paragraph.at(end)))
            ++end;
        const qsizetype wordStart = end;
        while (end < paragraph.size() && !isBlank(paragraph.at(end))) {
            const QChar ch = paragraph.at(end++);
            if (isSeparator(ch) && end - 1 > wordStart && !isSeparator(paragraph.at(end - 2)) && end < paragraph.size()
                && !isBlank(paragraph.at(end)) && !isSeparator(paragraph.at(end))
                && (isHyphen(ch) || !paragraph.at(end).isDigit()))
                break;
        }
        QString word = paragraph.mid(pos, end - pos);
        pos = end;
        double wordWidth = fm.horizontalAdvance(word);
        if (lineWidth + wordWidth <= limit) {
            line += word;
            lineWidth += wordWidth;
            continue;
        }
        // A line started in the middle (short first line) moves on to a full line before cutting words.
        if (!line.isEmpty() || (lines.isEmpty() && limit < width)) {
            flush();
            while (word.startsWith(QLatin1Char(' ')))
                word.remove(0, 1);
            wordWidth = fm.horizontalAdvance(word);
            if (wordWidth <= limit) {
                line = word;
                lineWidth = wordWidth;
                continue;
            }
        }
        // A word wider than a whole line is cut between characters; a hyphen never begins a line, it takes
        // the character before it along.
        for (const QChar ch : std::as_const(word)) {
            const double w = fm.horizontalAdvance(ch);
            if (!line.isEmpty() && lineWidth + w > limit) {
                QString carried;
                if (isHyphen(ch) && line.size() > 1 && !isBlank(line.back()) && !isHyphen(line.back()))
                    carried = line.back();
                line.chop(carried.size());
                flush();
                line = carried;
                lineWidth = fm.horizontalAdvance(carried);
            }
            line += ch;
            lineWidth += w;
        }
    }
    lines.append(line);
    return lines;
}

QStringList TextMeasure::wrapText(const QString &text, const FontSpec &spec, double width)
{
    QStringList lines;
    for (const QString &paragraph : paragraphs(text))
        lines += wrap(paragraph, spec, width, width);
    return lines;
}
