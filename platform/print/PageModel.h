#pragma once

#include "FontSpec.h"

#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>

#include <variant>

/** One line of text; pos is the top left corner of its line box, in twips. */
struct PageText
{
    QPointF pos;
    QString text;
    FontSpec font;
};

struct PageLine
{
    QLineF line;
    int color = 0;
};

/** A filled rectangle (a cell background). */
struct PageFill
{
    QRectF rect;
    int color = 0;
};

struct PagePicture
{
    QRectF rect;
    QImage image;
};

using PageItem = std::variant<PageText, PageLine, PageFill, PagePicture>;

/** One laid-out page: its items in drawing order and its running header and footer. */
struct Page
{
    int id = 0;
    double width = 0;
    double height = 0;
    QList<PageItem> items;
    QString header;
    QString footer;
    FontSpec headerFont;
    double headerLeft = 1440;
    double headerRight = 1440;
    double marginTop = 1440;
    double marginBottom = 1440;
};
