#include "GridView.h"

#include "GridCardDelegate.h"
#include "GridDataSource.h"
#include "GridModel.h"

#ifdef TABULO_GRID_HAS_RECORDSET
#include "RecordsetDataSource.h"
#endif

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {
constexpr int twipsPerInch = 1440;
const QLatin1String layoutFormat("tabulo-grid-layout");
constexpr int layoutVersion = 1;

/**
 * A presentation of the grid's rows that hands each button release to the grid, which lets the view
 * handle it before it tells its own listeners: a context menu opened on the release then opens after
 * the view is done with the gesture, not in the middle of it.
 */
template <class View> class ReleasingView : public View
{
public:
    using Handler = std::function<void(QAbstractItemView *, QMouseEvent *, const std::function<void()> &)>;
    ReleasingView(QWidget *parent, Handler handler)
        : View(parent)
        , m_handler(std::move(handler))
    {
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        m_handler(this, event, [this, event] { View::mouseReleaseEvent(event); });
    }

private:
    Handler m_handler;
};

} // namespace

GridView::GridView(QWidget *parent)
    : QWidget(parent)
    , m_model(new GridModel(this))
    , m_stack(new QStackedWidget(this))
{
    const auto released = [this](QAbstractItemView *view, QMouseEvent *event,
                              const std::function<void()> &viewRelease) { viewReleased(view, event, viewRelease); };
    m_table = new ReleasingView<QTableView>(m_stack, released);
    m_cards = new ReleasingView<QListView>(m_stack, released);

    m_table->setObjectName(QStringLiteral("tableView"));
    m_cards->setObjectName(QStringLiteral("cardView"));

    m_table->setModel(m_model);
    m_cards->setModel(m_model);
    // One selection for both presentations: switching keeps the current row.
    m_selection = new QItemSelectionModel(m_model, this);
    m_table->setSelectionModel(m_selection);
    m_cards->setSelectionModel(m_selection);

    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_table->horizontalHeader()->setSectionsMovable(true);
    m_table->horizontalHeader()->setHighlightSections(false);

    m_cardDelegate = new GridCardDelegate(this, this);
    m_cards->setItemDelegate(m_cardDelegate);
    m_cards->setSelectionMode(QAbstractItemView::SingleSelection);
    m_cards->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_cards->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_cards->setUniformItemSizes(true);
    m_cards->setViewMode(QListView::ListMode);
    m_cards->setFlow(QListView::TopToBottom);
    m_cards->setResizeMode(QListView::Adjust);
    m_cards->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    m_stack->addWidget(m_table);
    m_stack->addWidget(m_cards);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    setFocusProxy(m_table);

    for (QWidget *viewport : {m_table->viewport(), m_cards->viewport()})
        viewport->installEventFilter(this);
    m_table->horizontalHeader()->viewport()->installEventFilter(this);

    // The highlighted row is the chosen one. Qt's views also set a current row without highlighting it
    // (the focus entering an item view puts its cursor on the first row): that chooses nothing.
    // A cursor left on a row that is not highlighted (Ctrl-click took the highlight away) is dropped too.
    // A click selects its row in the same press; the check waits until it is done.
    const auto checkCurrent = [this] {
        const QModelIndex current = m_selection->currentIndex();
        if (current.isValid() && !m_selection->isSelected(current))
            QMetaObject::invokeMethod(this, &GridView::dropUnchosenCurrent, Qt::QueuedConnection);
        updateChoice();
    };
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, checkCurrent);
    connect(m_selection, &QItemSelectionModel::currentChanged, this, checkCurrent);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int newSize) {
                if (m_quiet == 0 && m_userResizing)
                    emit columnResized(logical, newSize);
            });
    connect(m_table->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        if (m_quiet == 0)
            emit layoutChanged();
        if (m_viewMode == ViewMode::Card)
            m_cards->viewport()->update();
    });
    updateCardGeometry();
}

GridView::~GridView() = default;

void GridView::setRecordset(Db::Recordset *recordset)
{
#ifdef TABULO_GRID_HAS_RECORDSET
    auto source = recordset ? std::make_unique<RecordsetDataSource>(recordset) : nullptr;
    setDataSource(source.get());
    m_ownSource = std::move(source);
    m_recordset = recordset;
#else
    Q_UNUSED(recordset);
    setDataSource(nullptr);
#endif
}

Db::Recordset *GridView::recordset() const
{
    return m_recordset;
}

void GridView::setDataSource(GridDataSource *source)
{
    // The previous adapter may still be bound until the model lets go of it.
    std::unique_ptr<GridDataSource> previous = std::move(m_ownSource);
    m_recordset = nullptr;
    ++m_quiet;
    auto done = qScopeGuard([this] { --m_quiet; });
    ++m_listing;
    m_model->setDataSource(source);
    m_captionColumn = -1;
    m_columns = QList<ColumnSettings>(m_model->columnCount());
    // Without a stored layout each column fits its caption and the first rows (those shown first),
    // within bounds: a long note must not push every other column out of sight.
    QHeaderView *header = m_table->horizontalHeader();
    const QFontMetrics cells(m_table->font());
    const int sampleRows = std::min(m_model->rowCount(), 25);
    const int widest = std::max(200, cells.averageCharWidth() * 40);
    for (int c = 0; c < m_columns.size(); ++c) {
        m_table->setColumnHidden(c, false);
        int wanted = header->fontMetrics().horizontalAdvance(columnName(c)) + 24;
        if (m_model->columnType(c) == GridColumnType::CheckBox)
            wanted = std::max(wanted, m_table->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 16);
        else {
            for (int r = 0; r < sampleRows; ++r) {
                const QString text = m_model->data(m_model->index(r, c), Qt::DisplayRole).toString();
                wanted = std::max(wanted, std::min(cells.horizontalAdvance(text) + 16, widest));
            }
        }
        m_table->setColumnWidth(c, std::max(wanted, 32));
    }
    updateCardGeometry();
    // The source's current row is the chosen one; a source without one shows no row chosen, so that
    // nothing the user did not choose looks chosen.
    m_chosen = -1;
    if (const int row = source ? source->currentRow() : -1; row >= 0 && row < m_model->rowCount())
        m_selection->setCurrentIndex(m_model->index(row, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    updateChoice();
}

GridDataSource *GridView::dataSource() const
{
    return m_model->dataSource();
}

void GridView::setViewMode(ViewMode mode)
{
    m_viewMode = mode;
    QAbstractItemView *view = mode == ViewMode::Card ? static_cast<QAbstractItemView *>(m_cards) : m_table;
    const bool hadFocus = m_stack->currentWidget() && m_stack->currentWidget()->hasFocus();
    m_stack->setCurrentWidget(view);
    setFocusProxy(view);
    if (hadFocus)
        view->setFocus();
    updateCardGeometry();
}

void GridView::setCardWidth(int twips)
{
    m_cardWidth = twips;
    updateCardGeometry();
}

int GridView::widthInTwips() const
{
    return pixelsToTwips(width());
}

int GridView::columnCount() const
{
    return m_model->columnCount();
}

int GridView::columnIndex(const QString &name) const
{
    return m_model->columnOf(name);
}

QString GridView::columnName(int column) const
{
    return m_model->headerData(column, Qt::Horizontal).toString();
}

bool GridView::setColumnVisible(const QString &name, bool visible)
{
    const int column = columnIndex(name);
    if (column < 0)
        return false;
    m_columns[column].visible = visible;
    applyVisibility(column);
    return true;
}

void GridView::applyVisibility(int column)
{
    ++m_quiet;
    m_table->setColumnHidden(column, !m_columns[column].visible);
    --m_quiet;
    updateCardGeometry();
}

bool GridView::isColumnVisible(const QString &name) const
{
    return isColumnVisible(columnIndex(name));
}

bool GridView::isColumnVisible(int column) const
{
    return column >= 0 && column < m_columns.size() && m_columns[column].visible;
}

bool GridView::setCardCaption(const QString &name, bool caption)
{
    const int column = columnIndex(name);
    if (column < 0)
        return false;
    if (caption)
        m_captionColumn = column;
    else if (m_captionColumn == column)
        m_captionColumn = -1;
    m_cards->viewport()->update();
    return true;
}

bool GridView::isCardCaption(const QString &name) const
{
    const int column = columnIndex(name);
    return column >= 0 && column == m_captionColumn;
}

bool GridView::setColumnType(const QString &name, GridColumnType type)
{
    const int column = columnIndex(name);
    if (column < 0)
        return false;
    m_columns[column].type = type;
    m_model->setColumnType(column, type);
    return true;
}

GridColumnType GridView::columnType(const QString &name) const
{
    return m_model->columnType(columnIndex(name));
}

bool GridView::setColumnMinimumWidth(int column, int pixels)
{
    if (column < 0 || column >= m_columns.size())
        return false;
    m_columns[column].minimumWidth = std::max(0, pixels);
    return true;
}

int GridView::columnMinimumWidth(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column].minimumWidth : 0;
}

bool GridView::setColumnCardLabel(int column, bool label)
{
    if (column < 0 || column >= m_columns.size())
        return false;
    m_columns[column].cardLabel = label;
    m_cards->viewport()->update();
    return true;
}

bool GridView::columnCardLabel(int column) const
{
    return column >= 0 && column < m_columns.size() && m_columns[column].cardLabel;
}

int GridView::columnWidth(int column) const
{
    return pixelsToTwips(m_table->columnWidth(column));
}

void GridView::setColumnWidth(int column, int twips)
{
    if (column < 0 || column >= m_columns.size())
        return;
    ++m_quiet;
    m_table->setColumnWidth(column, std::max(twipsToPixels(twips), m_columns[column].minimumWidth));
    --m_quiet;
}

QList<int> GridView::visualColumns() const
{
    const QHeaderView *header = m_table->horizontalHeader();
    QList<int> columns;
    columns.reserve(m_columns.size());
    for (int visual = 0; visual < header->count(); ++visual)
        columns.append(header->logicalIndex(visual));
    return columns;
}

void GridView::moveColumn(int column, int toVisualIndex)
{
    QHeaderView *header = m_table->horizontalHeader();
    if (column < 0 || column >= header->count())
        return;
    ++m_quiet;
    header->moveSection(header->visualIndex(column), std::clamp(toVisualIndex, 0, header->count() - 1));
    --m_quiet;
    m_cards->viewport()->update();
}

int GridView::currentRow() const
{
    return m_chosen;
}

void GridView::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int column = std::max(0, m_selection->currentIndex().column());
    m_selection->setCurrentIndex(m_model->index(row, column),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QVariant GridView::value(const QString &column) const
{
    const int c = columnIndex(column);
    const int row = currentRow();
    if (c < 0 || row < 0 || !dataSource())
        return {};
    return dataSource()->value(row, c);
}

QString GridView::layoutText() const
{
    QJsonArray columns;
    for (int column : visualColumns()) {
        QJsonObject entry{{QStringLiteral("name"), columnName(column)}};
        if (!m_table->isColumnHidden(column))
            entry.insert(QStringLiteral("width"), columnWidth(column));
        columns.append(entry);
    }
    const QJsonObject root{{QStringLiteral("format"), layoutFormat},
                           {QStringLiteral("version"), layoutVersion},
                           {QStringLiteral("columns"), columns}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

bool GridView::applyLayoutText(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != layoutFormat || !root.value(QStringLiteral("columns")).isArray())
        return false;

    ++m_quiet;
    auto done = qScopeGuard([this] { --m_quiet; });
    QHeaderView *header = m_table->horizontalHeader();
    int nextVisual = 0;
    for (const QJsonValue &value : root.value(QStringLiteral("columns")).toArray()) {
        const QJsonObject entry = value.toObject();
        const int column = columnIndex(entry.value(QStringLiteral("name")).toString());
        if (column < 0 || header->visualIndex(column) < nextVisual)
            continue;
        header->moveSection(header->visualIndex(column), nextVisual++);
        const QJsonValue width = entry.value(QStringLiteral("width"));
        if (width.isDouble() && !m_table->isColumnHidden(column) && width.toInt() > 0)
            m_table->setColumnWidth(column, std::max(twipsToPixels(width.toInt()), m_columns[column].minimumWidth));
    }
    m_cards->viewport()->update();
    return true;
}

int GridView::twipsToPixels(int twips) const
{
    return qRound(double(twips) * logicalDpiX() / twipsPerInch);
}

int GridView::pixelsToTwips(int pixels) const
{
    return qRound(double(pixels) * twipsPerInch / logicalDpiX());
}

bool GridView::eventFilter(QObject *watched, QEvent *event)
{
    QHeaderView *header = m_table->horizontalHeader();
    if (watched == header->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_userResizing = true;
            break;
        case QEvent::MouseButtonRelease: {
            m_userResizing = false;
            // Keep a column the user dragged narrow at its minimum.
            for (int c = 0; c < m_columns.size(); ++c) {
                if (!m_table->isColumnHidden(c) && m_table->columnWidth(c) < m_columns[c].minimumWidth)
                    m_table->setColumnWidth(c, m_columns[c].minimumWidth);
            }
            break;
        }
        default:
            break;
        }
        return false;
    }
    if (watched == m_table->viewport() || watched == m_cards->viewport()) {
        auto *viewport = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressListing = qint64(m_listing);
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            m_pressListing = qint64(m_listing);
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                auto *view = static_cast<QAbstractItemView *>(viewport->parentWidget());
                if (view->indexAt(mouse->position().toPoint()).isValid())
                    emit doubleClicked();
                // The double-click was the command's (an editor that saved, a list read again): the view
                // must not take it as a press on whatever row now lies under the pointer.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GridView::viewReleased(QAbstractItemView *view, QMouseEvent *event, const std::function<void()> &viewRelease)
{
    // A view chooses the row under the pointer on a release that ends a press on a chosen row. When the
    // rows were read again since the press (a command run from the context menu, a double-click's
    // editor), the row under the pointer now is another record, which nobody chose: the view does not
    // see that release.
    if (m_pressListing == qint64(m_listing))
        viewRelease();
    m_pressListing = -1;
    const QPoint at = view->viewport()->mapTo(this, event->position().toPoint());
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (button == Qt::LeftButton)
        emit clicked();
    emit mouseUp(button, modifiers, at.x(), at.y());
}

void GridView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateCardGeometry();
}

void GridView::updateCardGeometry()
{
    const QSize size = m_cardDelegate->cardSize();
    // A grid size makes the list lay its cards out again whenever their size changes.
    m_cards->setGridSize(QSize(size.width() + 4, size.height() + 4));
    m_cards->viewport()->update();
}

int GridView::selectedRow() const
{
    const QModelIndexList selected = m_selection->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void GridView::updateChoice()
{
    const int row = selectedRow();
    GridDataSource *source = dataSource();
    // The source follows the highlight, also off every row: a command then finds no record to act on.
    if (source && source->currentRow() != row)
        source->setCurrentRow(row);
    if (row == m_chosen)
        return;
    const int before = m_chosen;
    m_chosen = row;
    if (m_quiet == 0)
        emit currentRowChanged(row, before);
}

void GridView::dropUnchosenCurrent()
{
    // A cursor on a row that is not highlighted would make the first arrow key skip that row.
    const QModelIndex current = m_selection->currentIndex();
    if (current.isValid() && !m_selection->isSelected(current))
        m_selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}
