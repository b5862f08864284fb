/*
 * Paints one grid row as a card: a caption bar on top, then one line for each visible column.
 * cardFields picks the columns and lineHeight sets the step; both the size calculation and paint
 * rely on them, so a change to the layout in one must be matched in the other. Settings are read
 * from the grid at each call, nothing is cached.
 */
#include "GridCardDelegate.h"

#include "GridModel.h"
#include "GridView.h"

#include <QApplication>
#include <QPainter>

namespace {
constexpr int padding = 4;
}

// The grid is kept as a plain pointer and used without a null check, so it must outlive the
// delegate.
GridCardDelegate::GridCardDelegate(const GridView *grid, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_grid(grid)
{
}

// Keeps the visual order and drops hidden columns: order 2, 0, 1 with column 0 hidden gives 2, 1.
QList<int> GridCardDelegate::cardFields() const
{
    QList<int> fields;
    for (int column : m_grid->visualColumns()) {
        if (m_grid->isColumnVisible(column))
            fields.append(column);
    }
    return fields;
}

int GridCardDelegate::lineHeight() const
{
    return m_grid->fontMetrics().height() + 2;
}

QSize GridCardDelegate::cardSize() const
{
    const int width = std::max(60, m_grid->twipsToPixels(m_grid->cardWidth()));
    const int lines = 1 + int(cardFields().size());
    // The extra line is the caption. With a line height of 18 and three fields this is 8 + 4 * 18
    // + 1 = 81 pixels.
    return { width, 2 * padding + lines * lineHeight() + 1 };
}

QSize GridCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return cardSize();
}

void GridCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const GridModel *model = m_grid->model();
    // drawRect with a thin pen reaches one pixel past the rectangle's width and height. An item
    // 100 wide gives a card 97 wide whose frame covers pixels 1 to 98, leaving one free on either
    // side.
    const QRect card = option.rect.adjusted(1, 1, -2, -2);
    const QPalette &pal = option.palette;
    const bool selected = option.state & QStyle::State_Selected;

    painter->save();
    painter->setPen(pal.color(QPalette::Mid));
    painter->setBrush(pal.color(QPalette::Base));
    painter->drawRect(card);

    const int line = lineHeight();
    QRect captionRect(card.left() + 1, card.top() + 1, card.width() - 1, line + padding);
    painter->fillRect(captionRect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button));
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText));
    const int caption = m_grid->cardCaptionColumn();
    // A negative column means no caption text; the bar is still painted, so the fields start at
    // the same height.
    if (caption >= 0) {
        const QString text = GridModel::displayText(model->index(index.row(), caption).data(GridModel::RawValueRole));
        // The bold font is already set, so the text is shortened by bold widths.
        painter->drawText(captionRect.adjusted(padding, 0, -padding, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, captionRect.width() - 2 * padding));
    }

    painter->setFont(option.font);
    painter->setPen(pal.color(QPalette::Text));
    // Labels get two fifths of the card: 97 pixels give 38, of which 4 stay free as a gap before
    // the value.
    const int labelWidth = card.width() * 2 / 5;
    int y = captionRect.bottom() + 1;
    for (int column : cardFields()) {
        const QRect row(card.left() + padding, y, card.width() - 2 * padding, line);
        int valueLeft = row.left();
        if (m_grid->columnCardLabel(column)) {
            const QString label = m_grid->columnName(column) + QLatin1Char(':');
            painter->drawText(QRect(row.left(), y, labelWidth - padding, line), Qt::AlignVCenter | Qt::AlignLeft,
                              painter->fontMetrics().elidedText(label, Qt::ElideRight, labelWidth - padding));
            valueLeft = row.left() + labelWidth;
        }
        const QRect valueRect(valueLeft, y, row.right() - valueLeft, line);
        const QVariant value = model->index(index.row(), column).data(GridModel::RawValueRole);
        if (model->columnType(column) == GridColumnType::CheckBox) {
            QStyleOptionButton box;
            box.rect = QRect(valueRect.left(), y + (line - 13) / 2, 13, 13);
            box.state = QStyle::State_Enabled | (GridModel::isTicked(value) ? QStyle::State_On : QStyle::State_Off);
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
        } else {
            painter->drawText(valueRect, Qt::AlignVCenter | Qt::AlignLeft,
                              painter->fontMetrics().elidedText(GridModel::displayText(value), Qt::ElideRight,
                                                                valueRect.width()));
        }
        y += line;
    }
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
        // Without this the brush set for the card background would fill the focus rectangle and
        // cover the text.
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(card.adjusted(2, 2, -2, -2));
    }
    painter->restore();
}
