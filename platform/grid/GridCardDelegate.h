#pragma once

#include <QStyledItemDelegate>

class GridView;

/** Paints one row of the grid as a card: the caption column's value, then a line per shown field. */
class GridCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridCardDelegate(const GridView *grid, QObject *parent = nullptr);

    /** The size of every card for the grid's current columns and card width. */
    QSize cardSize() const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QList<int> cardFields() const;
    int lineHeight() const;

    const GridView *m_grid;
};
