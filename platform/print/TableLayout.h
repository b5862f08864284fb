#pragma once

#include "PrintTable.h"

#include <QImage>
#include <QList>
#include <QStringList>

#include <optional>

/** The rows of a table measured for a width: the one layout that printing and dry runs share. */
class TableLayout
{
public:
    /** Inner spacing of a cell in twips. */
    static constexpr double paddingX = 60;
    static constexpr double paddingY = 30;

    struct Cell
    {
        double x = 0;
        double width = 0;
        QStringList lines;
        FontSpec font;
        bool rightAligned = false;
        std::optional<int> background;
        QImage picture;
        QSizeF pictureSize;
    };
    struct Row
    {
        int index = 0; // 0 = header
        double height = 0;
        double lineHeight = 0;
        QList<Cell> cells;
    };

    /** Lays the table out with its left edge at left over printableWidth (the width between the margins). */
    TableLayout(const PrintTable &table, double left, double printableWidth);

    const QList<Row> &rows() const { return m_rows; }
    double width() const { return m_width; }
    double left() const { return m_left; }
    double height() const;
    /** Height of a row by its table index (0 = header); 0 when the table has no such row. */
    double rowHeight(int index) const;

private:
    QList<Row> m_rows;
    double m_left = 0;
    double m_width = 0;
};
