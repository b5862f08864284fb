/*
 * Puts a ColumnLayout on screen and feeds the user's edits back into it. A resized header section
 * or a changed cell goes to the layout first, and refresh then redraws everything from what the
 * layout holds. Because redrawing raises the same signals as the user does, m_updating marks the
 * grid's own changes and both handlers ignore them.
 */
#include "ColumnWidthGrid.h"

#include <QHeaderView>

#include <cmath>

ColumnWidthGrid::ColumnWidthGrid(QWidget *parent)
    : QTableWidget(1, 0, parent)
{
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &ColumnWidthGrid::onSectionResized);
    connect(this, &QTableWidget::itemChanged, this, &ColumnWidthGrid::onItemChanged);
}

// Whole pixels lose precision: at 96 dpi 2000 twips become 133 pixels, which convert back to 1995.
// The layout's twips therefore stay the master value.
int ColumnWidthGrid::toPixels(double twips) const
{
    return int(std::lround(twips * logicalDpiX() / 1440.0));
}

double ColumnWidthGrid::toTwips(int pixels) const
{
    return pixels * 1440.0 / logicalDpiX();
}

void ColumnWidthGrid::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    // The 50 added here cancels the 50 that usableWidth takes off, so the shares refer to the full
    // visible width. Existing column widths are not recalculated.
    m_layout.setGridWidth(int(std::lround(toTwips(viewport()->width()))) + 50);
}

void ColumnWidthGrid::refresh()
{
    // Without this flag each setColumnWidth below would count as a drag and each setText as a
    // typed share, changing the layout while it is being shown.
    m_updating = true;
    const QList<ColumnLayout::Column> &columns = m_layout.columns();
    setColumnCount(int(columns.size()));
    QStringList captions;
    for (const ColumnLayout::Column &column : columns)
        captions << column.Key;
    setHorizontalHeaderLabels(captions);
    const QStringList &cells = m_layout.cells();
    for (int c = 0; c < columns.size(); ++c) {
        setColumnWidth(c, toPixels(columns[c].Width));
        const QString text = c < cells.size() ? cells[c] : QString();
        if (QTableWidgetItem *cell = item(0, c))
            cell->setText(text);
        else
            setItem(0, c, new QTableWidgetItem(text));
    }
    m_updating = false;
    emit labelChanged(m_layout.labelText(), m_layout.labelColor());
}

void ColumnWidthGrid::dragColumn(int index, int twips)
{
    m_layout.dragColumn(index, twips);
    refresh();
}

void ColumnWidthGrid::onSectionResized(int index, int, int newSize)
{
    if (m_updating)
        return;
    dragColumn(index, int(std::lround(toTwips(newSize))));
}

void ColumnWidthGrid::onItemChanged(QTableWidgetItem *changed)
{
    if (m_updating || !changed)
        return;
    // setText raises itemChanged again, so the flag keeps this handler from re-entering itself
    // while "25" becomes "25%".
    m_updating = true;
    changed->setText(ColumnLayout::finishCellEdit(changed->text()));
    m_updating = false;
    QStringList cells;
    for (int c = 0; c < columnCount(); ++c)
        cells << (item(0, c) ? item(0, c)->text() : QString());
    m_layout.applyTypedCells(cells);
    refresh();
}
