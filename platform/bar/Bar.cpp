#include "Bar.h"

#include "Twips.h"

#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QSaveFile>
#include <QTimer>
#include <QToolBar>

namespace {
const QByteArray fileHeader = QByteArrayLiteral("TabuloBar 1");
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

bool Bar::saveLayoutChanges(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(fileHeader + '\n');
    file.write("State=" + m_window->saveState().toBase64() + '\n');
    return file.commit();
}

bool Bar::loadLayoutChanges(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != fileHeader)
        return false;
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("State=")) {
            m_restoring = true;
            const bool ok = m_window->restoreState(QByteArray::fromBase64(line.mid(6)));
            m_restoring = false;
            m_knownState = m_window->saveState();
            return ok;
        }
    }
    return false;
}

void Bar::endCustomization()
{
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
        if (m_knownState.isNull())
            m_knownState = m_window->saveState();
        emit clientAreaChanged(clientLeft(), clientTop(), clientWidth(), clientHeight());
    }
    return QObject::eventFilter(watched, event);
}
