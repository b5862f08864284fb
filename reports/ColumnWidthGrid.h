#pragma once

#include "ColumnLayout.h"

#include <QTableWidget>

/**
 * The designer's width grid: one column per printed column with its share of the list's width in a
 * single editable row. Dragging a column border or typing a share goes to the ColumnLayout; the grid
 * shows what the layout then holds. Widths are in twips of this widget.
 */
class ColumnWidthGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit ColumnWidthGrid(QWidget *parent = nullptr);

    ColumnLayout &layout() { return m_layout; }
    const ColumnLayout &layout() const { return m_layout; }

    /** Shows the layout's columns, widths and share texts again. */
    void refresh();
    /** Drags column index (0-based) to a width in twips, as the user's mouse would. */
    void dragColumn(int index, int twips);

signals:
    /** The width label's text and colour changed. */
    void labelChanged(const QString &text, const QColor &color);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int toPixels(double twips) const;
    double toTwips(int pixels) const;
    void onSectionResized(int index, int oldSize, int newSize);
    void onItemChanged(QTableWidgetItem *item);

    ColumnLayout m_layout;
    bool m_updating = false;
};
