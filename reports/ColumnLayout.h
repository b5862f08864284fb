#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

/**
 * The column widths of a list as the designer's width page shows them: one column per printed column
 * ("Total" first, then the ticked fields), each with a width in twips and a share of the usable width
 * written as text ("33%", ">25%" for a right-aligned column), and the one row of share texts the user
 * sees and edits. Dragging a column border spreads the difference over the other columns; typing a
 * share sets that column's width. The last column always shows what the others leave of 100 %.
 */
class ColumnLayout
{
public:
    /** One printed column: its name, its width in twips (not rounded) and its share text. */
    struct ColInfo
    {
        QString Name;
        double Width = 0;
        QString Percent;
    };

    /** A grid column: key (= caption = field name) and width in whole twips. */
    struct Column
    {
        QString Key;
        int Width = 0;
    };

    /** The width of the grid in twips; the usable width is 50 less. */
    void setGridWidth(int twips) { m_gridWidth = twips; }
    int gridWidth() const { return m_gridWidth; }
    double usableWidth() const { return m_gridWidth - 50; }

    /** The columns "Total" and the given fields at equal widths, without markers. */
    void setFields(const QStringList &fields);
    /** No columns but "Total"; the width entries become one blank entry (another table was chosen). */
    void clear();

    const QList<Column> &columns() const { return m_columns; }
    const QList<ColInfo> &colInfo() const { return m_colInfo; }
    int columnCount() const { return int(m_columns.size()); }
    void setColumnWidth(int index, int twips);

    // The width operations of the designer
    void SetColPercent(const QString &Name, const QString &Percent);
    void SetColWidth(const QString &Name, int NewWidth);
    double GetColWidth(const QString &Name);
    QString GetColPercent(const QString &Name) const;
    QString GetRestPercent() const;
    void InitColInfo(bool Reset);

    /** The row of share texts as the grid shows it. */
    const QStringList &cells() const { return m_cells; }
    /** The grid asks for its row again: every cell shows its column's share text. */
    void fetchRow();
    /** A cell edit ends: a missing "%" is appended to the text. */
    static QString finishCellEdit(const QString &text);
    /** The user changed the row: the typed shares become widths and the label shows their sum. */
    void applyTypedCells(const QStringList &cells);
    /** The user dragged column index (0-based) to a new width: the others take up the difference. */
    void dragColumn(int index, int newWidth);

    /** The layout value of the list file: the row's cell texts joined by "|". */
    QString layoutText() const;
    /** Applies a stored layout value to the existing columns. A value whose number of entries does
     *  not match the columns (a file edited by hand, a table whose fields changed) is left aside and
     *  the columns keep their equal shares. */
    void applyLayout(const QString &layout);

    QString labelText() const { return m_labelText; }
    QColor labelColor() const { return m_labelColor; }

    /** The numeric value of a share text: every ">" and "%" removed, the leading number taken. */
    static double shareValue(const QString &text);

private:
    QString shareText(double width) const;
    void showSum(int sum);
    ColInfo *entry(const QString &name);

    int m_gridWidth = 6050;
    QList<Column> m_columns;
    QList<ColInfo> m_colInfo { ColInfo() };
    QStringList m_cells;
    QString m_labelText;
    QColor m_labelColor = Qt::black;
};
