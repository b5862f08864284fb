#pragma once

#include "FontSpec.h"

#include <QImage>
#include <QList>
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
};

/** A printed table with what export keeps of it. */
struct FlowTable
{
    QList<double> widths; // per cent
    QList<bool> rightAligned;
    bool hasHeader = false;
    QList<QList<FlowTableCell>> rows; // the header first when there is one
    FontSpec font;
    int border = 0;
    int borderColor = 0;
};

struct FlowPicture
{
    QImage image;
};

/** A horizontal rule drawn across the text. */
struct FlowRule
{
    int color = 0;
};

struct FlowPageBreak
{
};

/** One piece of the document's flow, with the page it was laid out on (by page id) and the left and
 *  right margins (twips from the page's edges) it was laid out between, which indent it. */
struct FlowItem
{
    int pageId = 0;
    std::variant<FlowText, FlowTable, FlowPicture, FlowRule, FlowPageBreak> content;
    double left = 1440;
    double right = 1440;
};

using FlowLog = QList<FlowItem>;
