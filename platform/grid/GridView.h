#pragma once

#include "GridColumnType.h"

#include <QList>
#include <QWidget>

#include <functional>

#include <memory>

class GridCardDelegate;
class GridDataSource;
class GridModel;
class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QMouseEvent;
class QStackedWidget;
class QTableView;
namespace Db {
class Recordset;
}

/**
 * The record grid of the main window: the rows of a GridDataSource either as a table (one line
 * per row) or as cards (one card per row, headed by the caption column's value). Columns are
 * addressed by field name without regard to case; a name the rows do not have is passed over.
 *
 * Signals report what the user does: click, double-click, button release, a change of the current
 * row, a column resized or moved. Binding rows, applying a layout or changing column settings in
 * code never raises columnResized or layoutChanged, so none of them can start a layout save.
 */
class GridView : public QWidget
{
    Q_OBJECT
public:
    enum class ViewMode {
        Table = 0,
        Card = 1,
    };

    explicit GridView(QWidget *parent = nullptr);
    ~GridView() override;

    /** Shows the rows of source (not owned; nullptr empties the grid), with the source's current row
     *  chosen (none when it has none). Column settings start afresh. */
    void setDataSource(GridDataSource *source);
    GridDataSource *dataSource() const;
    /** Shows the rows of a database record set (not owned), as setDataSource does. Needs the database layer. */
    void setRecordset(Db::Recordset *recordset);
    /** The record set bound by setRecordset, or nullptr. */
    Db::Recordset *recordset() const;
    GridModel *model() const { return m_model; }

    ViewMode viewMode() const { return m_viewMode; }
    void setViewMode(ViewMode mode);
    /** The width of one card in twips. */
    int cardWidth() const { return m_cardWidth; }
    void setCardWidth(int twips);
    /** The grid's own width in twips. */
    int widthInTwips() const;

    int columnCount() const;
    /** The column of a field, -1 when the rows have no such field. */
    int columnIndex(const QString &name) const;
    QString columnName(int column) const;

    /** Each setter returns false, changing nothing, when the rows have no such column. */
    bool setColumnVisible(const QString &name, bool visible);
    bool isColumnVisible(const QString &name) const;
    bool isColumnVisible(int column) const;
    /** One column at a time heads the cards; making another the caption replaces it. */
    bool setCardCaption(const QString &name, bool caption);
    bool isCardCaption(const QString &name) const;
    int cardCaptionColumn() const { return m_captionColumn; }
    bool setColumnType(const QString &name, GridColumnType type);
    GridColumnType columnType(const QString &name) const;
    /** The narrowest a user can make the column in table view, in pixels. */
    bool setColumnMinimumWidth(int column, int pixels);
    int columnMinimumWidth(int column) const;
    /** Whether a card shows the field's name before its value. */
    bool setColumnCardLabel(int column, bool label);
    bool columnCardLabel(int column) const;

    /** Width of a column in table view, in twips (0 while hidden). */
    int columnWidth(int column) const;
    void setColumnWidth(int column, int twips);
    /** The columns from left to right as the user arranged them. */
    QList<int> visualColumns() const;
    void moveColumn(int column, int toVisualIndex);

    /** The chosen row: the one shown highlighted, -1 when none is. The rows' source stands on it
     *  (off every row when none is chosen). Only a click on a row, a key that moves to a row or
     *  setCurrentRow chooses one; the focus entering the grid or a click beside the rows does not. */
    int currentRow() const;
    void setCurrentRow(int row);
    /** The value of a column of the current row; invalid when there is no current row or column. */
    QVariant value(const QString &column) const;

    /** The column order and widths as text of the grid's own. */
    QString layoutText() const;
    /** Applies a text from layoutText(); columns it does not name keep their place after those it
     *  does. Returns false and changes nothing when the text is not a grid layout. */
    bool applyLayoutText(const QString &text);

    QTableView *tableView() const { return m_table; }
    QListView *cardView() const { return m_cards; }

    int twipsToPixels(int twips) const;
    int pixelsToTwips(int pixels) const;

signals:
    void clicked();
    /** A row was double-clicked with the left button (a double-click beside the rows is none). */
    void doubleClicked();
    /** A mouse button was released over the rows; x and y are in the grid's coordinates. */
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void currentRowChanged(int current, int previous);
    /** The user dragged a column to a new width (pixels). */
    void columnResized(int column, int width);
    /** The user moved a column; the new order is already in force. */
    void layoutChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct ColumnSettings
    {
        bool visible = true;
        GridColumnType type = GridColumnType::Text;
        int minimumWidth = 0;
        bool cardLabel = true;
    };

    void updateCardGeometry();
    void applyVisibility(int column);
    void updateChoice();
    void dropUnchosenCurrent();
    int selectedRow() const;
    /** A button was released over a view's rows; viewRelease lets the view handle it. */
    void viewReleased(QAbstractItemView *view, QMouseEvent *event, const std::function<void()> &viewRelease);

    std::unique_ptr<GridDataSource> m_ownSource;
    Db::Recordset *m_recordset = nullptr;
    GridModel *m_model = nullptr;
    QItemSelectionModel *m_selection = nullptr;
    QStackedWidget *m_stack = nullptr;
    QTableView *m_table = nullptr;
    QListView *m_cards = nullptr;
    GridCardDelegate *m_cardDelegate = nullptr;

    ViewMode m_viewMode = ViewMode::Table;
    int m_cardWidth = 4000;
    int m_captionColumn = -1;
    int m_chosen = -1;
    QList<ColumnSettings> m_columns;
    int m_quiet = 0;
    bool m_userResizing = false;
    /** Counts the listings of rows; a press notes the listing it landed on (-1: none). */
    quint64 m_listing = 0;
    qint64 m_pressListing = -1;
};
