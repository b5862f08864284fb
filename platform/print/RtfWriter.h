#pragma once

#include "FlowLog.h"
#include "PageModel.h"

#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>

/**
 * Writes a document's flow as a word-processor document (RTF 1): font and colour tables, bold and sizes,
 * tables with widths, alignment, shading and borders, page breaks, PNG pictures; characters outside
 * ASCII escaped.
 */
class RtfWriter
{
public:
    /**
     * paper is the portrait paper size in twips; the margins are the print layout's, so a page of the
     * document holds what the printed page holds. The laid-out pages give the running header and footer:
     * what the print shows above the top and below the bottom margin becomes the document's own header
     * and footer, page numbers as page fields.
     */
    static QByteArray write(const FlowLog &flow, const QList<Page> &pages, const QSizeF &paper, int orientation,
                            const QMarginsF &margins);
    /** Text escaped for RTF: "\", "{", "}" and every character beyond ASCII. */
    static QByteArray escape(const QString &text);
};
