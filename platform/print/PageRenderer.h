#pragma once

#include "PageModel.h"

#include <QStringList>

class QPainter;

/** Paints a laid-out page with QPainter, on any device: printer, PDF, preview image. */
class PageRenderer
{
public:
    /** Paints page (its number in the document is number) for a device of the given resolution. */
    static void render(QPainter *painter, const Page &page, int number, double dpiX, double dpiY);
    /** The three parts (left, centre, right) of a running header or footer, "%d" replaced by number. */
    static QStringList runningParts(const QString &text, int number);
    /** Top of the running header's line and of the footer's line on a page, in twips. */
    static double headerTop(const Page &page);
    static double footerTop(const Page &page);
};
