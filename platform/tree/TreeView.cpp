/*
 * Shows a tree of keyed nodes and reports which one the user chooses. Nodes enter through addNode,
 * which also records them in m_nodes; they must leave through removeNode or clearNodes, or that
 * hash keeps dead pointers. Within a batch, new children of nodes already in the tree are held
 * back and inserted together, one insertion per parent. Column fitting and, when throttled,
 * painting run on timers, so that a large load does not pay for them per node. Items are cast to
 * TreeNode unchecked, so no other kind may be added.
 */
#include "TreeView.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <utility>

TreeView::TreeView(QWidget *parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("tvMain"));
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    // Whole names with a horizontal scroll bar instead of names cut short with "...": the one
    // column is as wide as its widest shown node, at least as wide as the tree.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
    m_fitTimer = new QTimer(this);
    m_fitTimer->setSingleShot(true);
    m_fitTimer->setInterval(200); // a load adds thousands of nodes: fit now and then, not per node
    connect(m_fitTimer, &QTimer::timeout, this, &TreeView::fitColumn);
    const auto scheduleFit = [this] {
        // A running timer is not restarted; otherwise a steady stream of new nodes would keep
        // putting the fit off.
        if (!m_fitTimer->isActive())
            m_fitTimer->start();
    };
    connect(model(), &QAbstractItemModel::rowsInserted, this, scheduleFit);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, scheduleFit);
    connect(model(), &QAbstractItemModel::dataChanged, this, scheduleFit);
    connect(model(), &QAbstractItemModel::modelReset, this, scheduleFit);
    connect(this, &QTreeView::expanded, this, scheduleFit);
    connect(this, &QTreeView::collapsed, this, scheduleFit);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current, QTreeWidgetItem *previous) {
        // The pictures follow the current node whoever moved it; only the signal below depends on
        // who did.
        if (previous)
            static_cast<TreeNode *>(previous)->showSelected(false);
        if (current)
            static_cast<TreeNode *>(current)->showSelected(true);
        // A click raises nodeClick through itemClicked; arrow keys choose a node here.
        if (current && !m_programmatic && !m_mousePressed)
            emit nodeClick(static_cast<TreeNode *>(current));
    });
    connect(this, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { emit nodeClick(static_cast<TreeNode *>(item)); });
}

// Fits at once and cancels a fit still pending. In a viewport 250 wide, contents of 180 give a
// column of 250, while contents of 400 give 400 and a scroll bar.
void TreeView::fitColumn()
{
    m_fitTimer->stop();
    // The header measures the shown rows around the visible ones (a bounded number), not every node.
    const int contents = sizeHintForColumn(0);
    header()->resizeSection(0, qMax(contents, viewport()->width()));
}

void TreeView::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
    fitColumn();
}

void TreeView::setImageList(const QHash<QString, QIcon> &images)
{
    m_images = images;
    m_checkImages = true;
}

// Until setImageList has been called, every key passes; after that, even an empty list is
// enforced.
bool TreeView::hasImage(const QString &key) const
{
    return !m_checkImages || m_images.contains(key);
}

// Makes every check before the node is created, so a refused call throws and leaves the tree as it
// was. Without a relative the node goes to the top level: first for First, last for any other
// relation. A node without a key is not recorded, so it can be neither looked up nor named as a
// relative.
TreeNode *TreeView::addNode(const QString &relative, TreeRelation relation, const QString &key, const QString &text,
                            const QString &image, const QString &selectedImage)
{
    TreeNode *relativeNode = nullptr;
    if (!relative.isEmpty()) {
        relativeNode = m_nodes.value(relative);
        if (!relativeNode)
            throw TreeError(TreeError::ElementNotFound, QStringLiteral("Element not found"));
    }
    if (!key.isEmpty() && m_nodes.contains(key))
        throw TreeError(TreeError::KeyNotUnique, QStringLiteral("Key is not unique in collection"));
    const QString selected = selectedImage.isEmpty() ? image : selectedImage;
    if (!hasImage(image) || !hasImage(selected))
        throw TreeError(TreeError::ElementNotFound, QStringLiteral("Element not found"));

    auto *node = new TreeNode(key, text, image, selected);
    if (!relativeNode) {
        if (relation == TreeRelation::First)
            insertTopLevelItem(0, node);
        else
            addTopLevelItem(node);
    } else if (relation == TreeRelation::Child) {
        // A relative outside the tree is itself held, or lies below a held node. Adding to it
        // directly raises no model signal, and the whole branch enters the tree with it later.
        if (m_batchDepth == 0 || !relativeNode->treeWidget()) {
            relativeNode->addChild(node);
        } else {
            // Holds the position in m_held plus one, since a new hash entry starts at 0: the first
            // parent gets 1 and uses m_held[0]. The list keeps the parents in the order they first
            // came.
            qsizetype &at = m_heldIndex[relativeNode];
            if (at == 0) {
                m_held.append(qMakePair(relativeNode, QList<QTreeWidgetItem *>()));
                at = m_held.size();
            }
            m_held[at - 1].second.append(node);
        }
    } else {
        QTreeWidgetItem *parentItem = relativeNode->parent();
        const int index = parentItem ? parentItem->indexOfChild(relativeNode) : indexOfTopLevelItem(relativeNode);
        int at = index;
        const int count = parentItem ? parentItem->childCount() : topLevelItemCount();
        // For a relative at index 2 of 5 siblings, First gives 0, Last 5, Next 3 and Previous 2,
        // which moves the relative to 3.
        switch (relation) {
        case TreeRelation::First: at = 0; break;
        case TreeRelation::Last: at = count; break;
        case TreeRelation::Next: at = index + 1; break;
        case TreeRelation::Previous: at = index; break;
        case TreeRelation::Child: break;
        }
        if (parentItem)
            parentItem->insertChild(at, node);
        else
            insertTopLevelItem(at, node);
    }
    if (!key.isEmpty())
        m_nodes.insert(key, node);
    return node;
}

TreeNode *TreeView::node(const QString &key) const
{
    TreeNode *found = m_nodes.value(key);
    if (!found)
        throw TreeError(TreeError::ElementNotFound, QStringLiteral("Element not found"));
    return found;
}

// Removes the keys of a whole branch while its nodes still exist. For a node without a key the
// removal finds nothing, as empty keys are never recorded.
void TreeView::forgetSubtree(TreeNode *node)
{
    m_nodes.remove(node->key());
    for (int i = 0; i < node->childCount(); ++i)
        forgetSubtree(node->childNode(i));
}

void TreeView::removeNode(const QString &key)
{
    // Held children of the branch must be attached first: the deletion then takes them along, and
    // m_held keeps no pointer to a deleted parent.
    flushBatch();
    TreeNode *found = node(key);
    forgetSubtree(found);
    // Deleting the current node makes Qt move to another one, which must not count as the user's
    // choice.
    m_programmatic = true;
    delete found;
    m_programmatic = false;
}

void TreeView::clearNodes()
{
    // Held nodes do not belong to the tree yet, so clear() would not delete them.
    for (const auto &held : std::as_const(m_held))
        qDeleteAll(held.second);
    m_held.clear();
    m_heldIndex.clear();
    m_programmatic = true;
    m_nodes.clear();
    clear();
    m_programmatic = false;
}

void TreeView::reserveNodes(int count)
{
    if (count > m_nodes.capacity())
        m_nodes.reserve(count);
}

// Batches nest, and only the outermost endBatch inserts. Until then a held node can already be
// found by its key, but has no parent and is not in the model.
void TreeView::beginBatch()
{
    ++m_batchDepth;
}

void TreeView::flushBatch()
{
    // Taken first: an insertion lets the model's listeners run, and they may add nodes themselves.
    const auto held = std::exchange(m_held, {});
    m_heldIndex.clear();
    for (const auto &[parent, children] : held)
        parent->addChildren(children);
}

void TreeView::endBatch()
{
    // The depth is tested before it is lowered, so a surplus call does nothing.
    if (m_batchDepth > 0 && --m_batchDepth == 0)
        flushBatch();
}

// While throttled, the tree's updates are off and the timer lets through one paint per interval if
// something shown has changed. Asking for the present state returns at once, so a new interval
// takes effect only after switching off and on again.
void TreeView::setPaintThrottled(bool on, int intervalMs)
{
    if (on == paintThrottled())
        return;
    if (!on) {
        m_paintTimer->stop();
        // Qt schedules a full update when updates come back on, which brings the screen up to
        // date.
        setUpdatesEnabled(true);
        return;
    }
    // The timer is made once and kept, so that switching on again does not connect the signals
    // twice.
    if (!m_paintTimer) {
        m_paintTimer = new QTimer(this);
        // One paint per turn, of whatever changed meanwhile; the requests in between are dropped. Nodes
        // added below closed nodes change nothing on the screen and cost no paint at all.
        connect(m_paintTimer, &QTimer::timeout, this, [this] {
            if (!m_shownChanged)
                return;
            // A window not on the screen yet keeps nothing painted now, and when it comes up its first paint
            // leaves this tree out (its updates are off): the tree is painted once the window is there.
            const QWindow *screenWindow = window()->windowHandle();
            if (isVisible() && !(screenWindow && screenWindow->isExposed()))
                return;
            // Cleared before painting, so that a change made during the paint counts for the next
            // turn.
            m_shownChanged = false;
            setUpdatesEnabled(true);
            if (isVisible())
                repaint();
            setUpdatesEnabled(false);
        });
        const auto changed = [this] { m_shownChanged = true; };
        connect(model(), &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &parent, int first, int last) {
                    if (rowsShownBelow(parent, last - first + 1))
                        m_shownChanged = true;
                });
        connect(model(), &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &parent) {
            if (rowsShownBelow(parent, 0))
                m_shownChanged = true;
        });
        connect(model(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft) {
            if (rowShown(topLeft))
                m_shownChanged = true;
        });
        connect(model(), &QAbstractItemModel::layoutChanged, this, changed);
        connect(model(), &QAbstractItemModel::modelReset, this, changed);
        connect(this, &QTreeView::expanded, this, changed);
        connect(this, &QTreeView::collapsed, this, changed);
        connect(header(), &QHeaderView::sectionResized, this, changed);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, changed);
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, changed);
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, changed);
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, changed);
    }
    // Makes the first turn paint, whatever changed before the throttle began.
    m_shownChanged = true;
    setUpdatesEnabled(false);
    m_paintTimer->start(intervalMs);
}

// Only the nodes above count: a row below open nodes is shown even if it is closed itself or
// scrolled out of sight.
bool TreeView::rowShown(const QModelIndex &index) const
{
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent()) {
        if (!isExpanded(above))
            return false;
    }
    return true;
}

// Tells whether a change of rows below parent alters the picture; added is 0 for a removal.
bool TreeView::rowsShownBelow(const QModelIndex &parent, int added) const
{
    if (!parent.isValid())
        return true;
    if (!rowShown(parent))
        return false;
    if (isExpanded(parent))
        return true;
    // A closed node shows its arrow once it has children, unless it showed it already.
    const QTreeWidgetItem *item = itemFromIndex(parent);
    const int count = model()->rowCount(parent);
    // The count is taken after the change. Three children after adding three means the arrow is
    // new; ten after adding three means it was there before. After a removal only a count of 0
    // passes: the arrow goes.
    return item && item->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator && count <= added;
}

// Mouse and wheel events arrive here, keys and focus in event(), so both pass their events on to
// noteUserEvent.
bool TreeView::viewportEvent(QEvent *event)
{
    noteUserEvent(event);
    return QTreeWidget::viewportEvent(event);
}

bool TreeView::event(QEvent *event)
{
    noteUserEvent(event);
    return QTreeWidget::event(event);
}

// These events can change the look, such as hover or focus, without any model signal. Paint is not
// among them: each repaint would set the flag again, and the tree would be painted every turn.
void TreeView::noteUserEvent(const QEvent *event)
{
    if (!paintThrottled())
        return;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        m_shownChanged = true;
        break;
    default:
        break;
    }
}

TreeNode *TreeView::selectedNode() const
{
    return static_cast<TreeNode *>(currentItem());
}

// Changes the current node and its picture without raising nodeClick.
void TreeView::setSelectedNode(TreeNode *node)
{
    m_programmatic = true;
    setCurrentItem(node);
    m_programmatic = false;
}

void TreeView::setNodeImages(TreeNode *node, const QString &image, const QString &selectedImage)
{
    const QString selected = selectedImage.isEmpty() ? image : selectedImage;
    // Both keys are checked before either is stored, so a refusal leaves the node's pictures
    // unchanged.
    if (!hasImage(image) || !hasImage(selected))
        throw TreeError(TreeError::ElementNotFound, QStringLiteral("Element not found"));
    node->m_image = image;
    node->m_selectedImage = selected;
    node->emitDataChanged();
}

// Takes a point in viewport coordinates, as mouseUp reports it; null where there is no node.
TreeNode *TreeView::hitTest(const QPoint &pos) const
{
    return static_cast<TreeNode *>(itemAt(pos));
}

// An unknown key gives an empty icon rather than an error.
QIcon TreeView::image(const QString &key) const
{
    return m_images.value(key);
}

void TreeView::mousePressEvent(QMouseEvent *event)
{
    // The right button asks for a menu; it leaves the selection alone.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    // Set only while Qt handles the press: the change of current node stays silent there, and
    // itemClicked raises nodeClick once.
    m_mousePressed = true;
    QTreeWidget::mousePressEvent(event);
    m_mousePressed = false;
}

void TreeView::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt's handling comes first, so for a left click nodeClick is raised before mouseUp.
    QTreeWidget::mouseReleaseEvent(event);
    emit mouseUp(event->button(), event->modifiers(), event->position().toPoint());
}
