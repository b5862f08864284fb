#pragma once

#include "FontSpec.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

/** Text appended to the document, line breaks included. */
struct FlowText
{
    QString text;
    FontSpec font;
};

struct FlowTableCell
{
    QString text;
    bool bold = false;
    int color = 0;
    std::optional<int> background;
    QImage picture;
    /** The lines of this part of the cell as the print wrapped them. */
    QStringList lines;
    /** A mark whose page number the cell shows (see ReportPrinter::CellPageRef); empty for none. */
    QString pageRef;
};

/** A printed table with what export keeps of it. */
struct FlowTable
{
    QList<double> widths; // per cent
    QList<bool> rightAligned;
    bool hasHeader = false;
    QList<QList<FlowTableCell>> rows; // the header first when there is one
    /** Per row: true when the row goes on from the page before (a row taller than a page is split); its
     *  text stands whole in the row's first part. */
    QList<bool> continued;
    FontSpec font;
    int border = 0;
    int borderColor = 0;
};

/** A picture drawn on the page, with its top left corner on the page in twips. */
struct FlowPicture
{
    QImage image;
    QPointF pos;
};

/** A horizontal rule drawn across the text. */
struct FlowRule
{
    int color = 0;
};

struct FlowPageBreak
{
};

/** A named place in the document, for page references. */
struct FlowBookmark
{
    QString name;
};

/** One piece of the document's flow, with the page it was laid out on (by page id) and the left and
 *  right margins (twips from the page's edges) it was laid out between, which indent it. */
struct FlowItem
{
    int pageId = 0;
    std::variant<FlowText, FlowTable, FlowPicture, FlowRule, FlowPageBreak, FlowBookmark> content;
    double left = 1440;
    double right = 1440;
};

using FlowLog = QList<FlowItem>;
