#pragma once

#include "FontSpec.h"

#include <QFont>
#include <QStringList>

/**
 * Measures text in twips on a fixed logical resolution of 1440 dots per inch, so one device unit is one
 * twip and the layout never depends on the printer or screen it is shown on.
 */
class TextMeasure
{
public:
    /** The font of a spec, without hinting so widths scale exactly with the resolution. */
    static QFont font(const FontSpec &spec);
    static double lineHeight(const FontSpec &spec);
    static double ascent(const FontSpec &spec);
    static double width(const QString &text, const FontSpec &spec);

    /** Splits text at CR LF, LF and CR; a break at the very end opens no further paragraph. */
    static QStringList paragraphs(const QString &text);
    /**
     * Wraps one paragraph (no breaks inside) into lines: the first line has firstWidth, the others
     * width. Words wrap at blanks; a word wider than a line is cut between characters. An empty
     * paragraph is one empty line.
     */
    static QStringList wrap(const QString &paragraph, const FontSpec &spec, double firstWidth, double width);
    /** Lines of a whole text, every paragraph wrapped to width. */
    static QStringList wrapText(const QString &text, const FontSpec &spec, double width);
};
