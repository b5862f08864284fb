/*
 * Owns the bands and the tool collection of a main window and keeps what they share. Enabled state
 * and pictures are stored per id, so a change to one reaches every band entry carrying that id.
 * Tool bar signals arrive in bandsChanged, which queues one comparison of the window's state with
 * m_knownState and ends in customizeEnd. Saving writes the tool bars' places to a text file;
 * loading checks such a file in full, applies it and makes the result the new m_knownState.
 */
#include "Bar.h"

#include "Twips.h"

#include <OutputFile.h>

#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <tuple>

namespace {
// Written as the first line of a layout file and compared on loading, so changing it makes files
// saved earlier be refused.
const QByteArray fileHeader = QByteArrayLiteral("TabuloBar 2");
}

Bar::Bar(QMainWindow *window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("abMain"));
    m_clientArea = new QWidget(window);
    m_clientArea->setObjectName(QStringLiteral("clientArea"));
    window->setCentralWidget(m_clientArea);
    m_clientArea->installEventFilter(this);
}

Bar::~Bar()
{
    // Bands are created without a QObject parent, so they must be deleted here; the collection's
    // tools are children of the bar.
    qDeleteAll(m_bands);
    m_bands.clear();
}

BarTool *Bar::addTool(int id, const QString &name)
{
    auto *tool = new BarTool(this, nullptr, id, name, this);
    identity(id);
    m_tools.append(tool);
    return tool;
}

BarTool *Bar::tool(const QString &name) const
{
    for (BarTool *t : m_tools) {
        if (t->name() == name)
            return t;
    }
    return nullptr;
}

BarBand *Bar::addBand(const QString &name, const QString &caption, BandType type)
{
    // A known name returns the band as it stands; the caption and type passed in are then ignored.
    if (BarBand *existing = band(name))
        return existing;
    auto *b = new BarBand(this, name, caption, type);
    m_bands.append(b);
    // Entries that open this band could not link to it before it existed.
    for (BarBand *other : std::as_const(m_bands)) {
        if (other != b && other->refersTo(name))
            other->rebuild();
    }
    return b;
}

BarBand *Bar::band(const QString &name) const
{
    for (BarBand *b : m_bands) {
        if (b->name() == name)
            return b;
    }
    return nullptr;
}

void Bar::removeBand(const QString &name)
{
    BarBand *b = band(name);
    if (!b)
        return;
    // The band leaves the list before the others rebuild, so their lookup by name finds nothing
    // and their entries become plain actions.
    m_bands.removeOne(b);
    delete b;
    for (BarBand *other : std::as_const(m_bands)) {
        if (other->refersTo(name))
            other->rebuild();
    }
}

double Bar::clientLeft() const
{
    return Twips::fromPixelsX(m_clientArea->x(), m_window);
}

double Bar::clientTop() const
{
    return Twips::fromPixelsY(m_clientArea->y(), m_window);
}

double Bar::clientWidth() const
{
    return Twips::fromPixelsX(m_clientArea->width(), m_window);
}

double Bar::clientHeight() const
{
    return Twips::fromPixelsY(m_clientArea->height(), m_window);
}

namespace {

// A layout file is a few hundred bytes; anything far larger is not one of ours.
constexpr qint64 maxLayoutFileSize = 64 * 1024;
// Counts the pieces of the split, not the bands: the header and the empty piece after the last
// newline take two, which leaves room for 254 bands.
constexpr int maxLayoutLines = 256;

bool validArea(int area)
{
    return area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea || area == Qt::TopToolBarArea
        || area == Qt::BottomToolBarArea;
}

} // namespace

bool Bar::saveLayoutChanges(const QString &path, QString *error) const
{
    // One line per band in the order the window shows them: area, line by line, left to right.
    QList<QToolBar *> bars = m_window->findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly);
    // The key is area, then line, then position within the line; side areas swap x and y because
    // their lines run downwards. Top bars (area 4) at x 0 and 200 with y 0 give (4, 0, 0) and (4,
    // 0, 200).
    const auto place = [this](QToolBar *bar) {
        const Qt::ToolBarArea area = m_window->toolBarArea(bar);
        const QRect g = bar->geometry();
        const bool vertical = area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea;
        return std::tuple(int(area), vertical ? g.x() : g.y(), vertical ? g.y() : g.x());
    };
    std::stable_sort(bars.begin(), bars.end(), [&place](QToolBar *a, QToolBar *b) { return place(a) < place(b); });
    QByteArray content = fileHeader + '\n';
    for (QToolBar *bar : std::as_const(bars)) {
        // Loading needs an object name and one of the four areas, and a single bad line would make
        // it refuse the whole file.
        if (bar->objectName().isEmpty() || !validArea(m_window->toolBarArea(bar)))
            continue;
        content += "Band=" + bar->objectName().toUtf8() + '\t' + QByteArray::number(int(m_window->toolBarArea(bar)))
            + '\t' + (bar->isHidden() ? "0" : "1") + '\t' + (m_window->toolBarBreak(bar) ? "1" : "0") + '\n';
    }
    return OutputFile::write(path, content, error);
}

bool Bar::loadLayoutChanges(const QString &path)
{
    // The file is read with limits and checked whole before anything is applied: a damaged or foreign
    // file leaves the bar as designed.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxLayoutFileSize)
        return false;
    const QList<QByteArray> lines = file.read(maxLayoutFileSize).split('\n');
    if (lines.isEmpty() || lines.size() > maxLayoutLines || lines.first().trimmed() != fileHeader)
        return false;
    struct Placement
    {
        QToolBar *bar;
        Qt::ToolBarArea area;
        bool visible;
        bool lineBreak;
    };
    QList<Placement> placements;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        if (!line.startsWith("Band="))
            return false;
        // A line holding Band=Main, 4, 1 and 0 separated by tabs means top area, visible, no line
        // break before the bar.
        const QList<QByteArray> fields = line.mid(5).split('\t');
        if (fields.size() != 4)
            return false;
        bool areaOk = false;
        const int area = fields.at(1).toInt(&areaOk);
        auto *bar = m_window->findChild<QToolBar *>(QString::fromUtf8(fields.at(0)), Qt::FindDirectChildrenOnly);
        const auto flag = [](const QByteArray &text) { return text == "0" || text == "1"; };
        if (!bar || !areaOk || !validArea(area) || !flag(fields.at(2)) || !flag(fields.at(3)))
            return false;
        for (const Placement &p : std::as_const(placements)) {
            if (p.bar == bar)
                return false;
        }
        placements.append({ bar, Qt::ToolBarArea(area), fields.at(2) == "1", fields.at(3) == "1" });
    }
    m_restoring = true;
    for (const Placement &p : std::as_const(placements)) {
        // addToolBar moves a bar to the end of its area, so file order becomes screen order. The
        // new break has to be added before the bar, so that the bar opens the new line.
        m_window->removeToolBarBreak(p.bar);
        if (p.lineBreak)
            m_window->addToolBarBreak(p.area);
        m_window->addToolBar(p.area, p.bar);
        p.bar->setVisible(p.visible);
    }
    m_restoring = false;
    // The loaded layout becomes the state to compare with, so it does not count as a change by the
    // user.
    m_knownState = m_window->saveState();
    return true;
}

void Bar::endCustomization()
{
    // Clearing the flag makes a check still queued by bandsChanged do nothing. If no earlier state
    // was recorded, the signal reports no change.
    m_checkPending = false;
    const QByteArray state = m_window->saveState();
    const bool changed = !m_knownState.isNull() && state != m_knownState;
    m_knownState = state;
    emit customizeEnd(changed);
}

void Bar::setPopupHandler(PopupHandler handler)
{
    popupHandler() = std::move(handler);
}

Bar::PopupHandler &Bar::popupHandler()
{
    static PopupHandler s_handler;
    return s_handler;
}

bool Bar::identityEnabled(int id) const
{
    // An id without a record counts as enabled, matching the default in Identity, and the lookup
    // adds no record.
    const auto it = m_identities.constFind(id);
    return it == m_identities.cend() || it->enabled;
}

void Bar::setIdentityEnabled(int id, bool enabled)
{
    Identity &ident = identity(id);
    if (ident.enabled == enabled)
        return;
    ident.enabled = enabled;
    for (BarBand *b : std::as_const(m_bands))
        b->updateIdentity(id);
}

QIcon Bar::identityPicture(int id) const
{
    return m_identities.value(id).picture;
}

void Bar::setIdentityPicture(int id, const QIcon &picture)
{
    identity(id).picture = picture;
    for (BarBand *b : std::as_const(m_bands))
        b->updateIdentity(id);
}

// Creates a default record for a new id and leaves a known one as it is. Use the reference at
// once, since a later insertion into the hash can invalidate it.
Bar::Identity &Bar::identity(int id)
{
    return m_identities[id];
}

void Bar::bandsChanged()
{
    // The user moved, docked or hid a tool bar: one check once the event has settled.
    if (m_restoring || m_checkPending)
        return;
    if (m_knownState.isNull()) {
        m_knownState = m_window->saveState();
        return;
    }
    m_checkPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_checkPending)
            endCustomization();
    });
}

bool Bar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_clientArea && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        // The first move or resize of the client area records the state that later tool bar
        // changes are compared with.
        if (m_knownState.isNull())
            m_knownState = m_window->saveState();
        emit clientAreaChanged(clientLeft(), clientTop(), clientWidth(), clientHeight());
    }
    return QObject::eventFilter(watched, event);
}
