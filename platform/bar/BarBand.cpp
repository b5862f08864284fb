/*
 * Turns an ordered list of entries into one part of the main window, its kind fixed by the band
 * type. Changes to the list go through rebuild, which discards the actions and widgets made
 * earlier and creates new ones, while changes to an entry's texts, enabled state or picture go
 * through updateEntry on the existing ones. Entries link to a popup band by name, looked up on
 * each rebuild, so Bar rebuilds the referring bands when a band is added or removed. A chosen
 * action raises toolClick on the bar with this band's entry.
 */
#include "BarBand.h"

#include "Bar.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

BarBand::BarBand(Bar *bar, const QString &name, const QString &caption, BandType type)
    : QObject(nullptr)
    , m_bar(bar)
    , m_name(name)
    , m_caption(caption)
    , m_type(type)
{
    setObjectName(name);
    QMainWindow *window = bar->window();
    switch (type) {
    case BandType::Popup:
        m_menu = new QMenu(caption, window);
        m_menu->setObjectName(name);
        break;
    case BandType::Tool:
        m_toolBar = new QToolBar(caption, window);
        // QMainWindow::saveState and the layout file both identify a tool bar by its object name.
        m_toolBar->setObjectName(name);
        m_toolBar->setIconSize(QSize(16, 16));
        window->addToolBar(m_toolBar);
        connect(m_toolBar, &QToolBar::topLevelChanged, bar, &Bar::bandsChanged);
        connect(m_toolBar, &QToolBar::visibilityChanged, bar, &Bar::bandsChanged);
        connect(m_toolBar, &QToolBar::orientationChanged, bar, &Bar::bandsChanged);
        break;
    case BandType::MenuBar:
        // The menu bar and status bar belong to the window; the band only names and fills them, so
        // the destructor leaves them alone.
        window->menuBar()->setObjectName(name);
        break;
    case BandType::StatusBar:
        window->statusBar()->setObjectName(name);
        break;
    }
}

BarBand::~BarBand()
{
    // The window may be half gone (the bar dies with it), so nothing is rebuilt here: the entries and
    // their actions are children of the band, and menus or tool bars the window already took are gone.
    delete m_menu;
    delete m_toolBar;
}

BarTool *BarBand::tool(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index) : nullptr;
}

BarTool *BarBand::tool(const QString &name) const
{
    for (BarTool *entry : m_entries) {
        if (entry->name() == name)
            return entry;
    }
    return nullptr;
}

BarTool *BarBand::insertTool(int position, const BarTool *tool)
{
    auto *entry = new BarTool(m_bar, this, tool->id(), tool->name(), this);
    // Enabled state and picture need no copying, because they are looked up by the id the two
    // tools share.
    entry->copyTextsFrom(*tool);
    connect(entry, &BarTool::changed, this, [this, entry] { updateEntry(entry); });
    // With three entries, -1 and 9 both become 3, the end of the list.
    if (position < 0 || position > m_entries.size())
        position = int(m_entries.size());
    m_entries.insert(position, entry);
    rebuild();
    return entry;
}

BarTool *BarBand::addTool(int id, const QString &name)
{
    m_bar->identity(id);
    auto *entry = new BarTool(m_bar, this, id, name, this);
    connect(entry, &BarTool::changed, this, [this, entry] { updateEntry(entry); });
    m_entries.append(entry);
    rebuild();
    return entry;
}

void BarBand::removeTool(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    // Taken out before the rebuild so that no action is made for it; the deferred deletion keeps
    // the pointer valid until control is back in the event loop.
    BarTool *entry = m_entries.takeAt(index);
    rebuild();
    entry->deleteLater();
}

void BarBand::clear()
{
    const QList<BarTool *> entries = m_entries;
    m_entries.clear();
    rebuild();
    for (BarTool *entry : entries)
        entry->deleteLater();
}

void BarBand::popupMenu(const QPoint &globalPos)
{
    if (!m_menu)
        return;
    if (Bar::popupHandler()) {
        Bar::popupHandler()(this);
        return;
    }
    m_menu->exec(globalPos);
}

bool BarBand::refersTo(const QString &bandName) const
{
    for (const BarTool *entry : m_entries) {
        if (entry->subBand() == bandName)
            return true;
    }
    return false;
}

QAction *BarBand::makeAction(BarTool *entry)
{
    auto *action = new QAction(this);
    action->setObjectName(entry->name());
    if (entry->kind() == ToolKind::Separator)
        action->setSeparator(true);
    connect(action, &QAction::triggered, m_bar, [this, entry] { emit m_bar->toolClick(entry); });
    // Must be in the map before updateEntry, which finds the action there to give it text, icon
    // and state.
    m_actions.insert(entry, action);
    updateEntry(entry);
    return action;
}

void BarBand::rebuild()
{
    // The maps hold guarded pointers, so whatever Qt has already destroyed reads as null and
    // deleting it does nothing.
    for (const auto &action : std::as_const(m_actions))
        delete action.data();
    for (const auto &widget : std::as_const(m_widgets))
        delete widget.data();
    for (const auto &command : std::as_const(m_commands))
        delete command.data();
    m_actions.clear();
    m_widgets.clear();
    m_commands.clear();

    QMainWindow *window = m_bar->window();
    QMenuBar *menuBar = m_type == BandType::MenuBar ? window->menuBar() : nullptr;
    // The menu object itself survives the rebuild, so bands that use it as a submenu keep a valid
    // link.
    if (m_menu)
        m_menu->clear();
    if (m_toolBar)
        m_toolBar->clear();
    if (menuBar)
        menuBar->clear();

    for (BarTool *entry : std::as_const(m_entries)) {
        switch (m_type) {
        case BandType::StatusBar: {
            auto *label = new QLabel(entry->caption());
            label->setObjectName(entry->name());
            window->statusBar()->addWidget(label, 1);
            m_widgets.insert(entry, label);
            break;
        }
        case BandType::Tool: {
            QAction *action = makeAction(entry);
            const BarBand *sub = m_bar->band(entry->subBand());
            // Only popup bands have a menu, so a link to another kind of band, or to none, ends as
            // a plain action.
            if (sub && sub->menu() && entry->kind() != ToolKind::Separator) {
                auto *button = new QToolButton(m_toolBar);
                button->setObjectName(entry->name());
                button->setDefaultAction(action);
                button->setMenu(sub->menu());
                // A drop-down gets a separate arrow, so its face still raises toolClick; with
                // other kinds a press opens the menu.
                button->setPopupMode(entry->kind() == ToolKind::DropDown ? QToolButton::MenuButtonPopup
                                                                          : QToolButton::InstantPopup);
                m_toolBar->addWidget(button);
            } else {
                m_toolBar->addAction(action);
            }
            break;
        }
        case BandType::MenuBar:
        case BandType::Popup: {
            QAction *action = makeAction(entry);
            const BarBand *sub = m_bar->band(entry->subBand());
            // A popup band whose entry names the band itself gets no submenu there, otherwise its
            // menu would contain itself.
            if (sub && sub->menu() && sub != this && entry->kind() == ToolKind::DropDown)
                action->setMenu(dropDownMenu(entry, sub->menu()));
            else if (sub && sub->menu() && sub != this && entry->kind() != ToolKind::Separator)
                action->setMenu(sub->menu());
            if (menuBar)
                menuBar->addAction(action);
            else
                m_menu->addAction(action);
            break;
        }
        }
    }
}

QMenu *BarBand::dropDownMenu(BarTool *entry, QMenu *subMenu)
{
    // In a menu an entry that opens a submenu cannot be chosen itself, so a drop-down entry's
    // submenu starts with its own command, followed by the entries of its band.
    auto *command = new QAction(this);
    command->setObjectName(entry->name());
    connect(command, &QAction::triggered, m_bar, [this, entry] { emit m_bar->toolClick(entry); });
    m_commands.insert(entry, command);
    updateEntry(entry);
    QWidget *owner = m_menu ? static_cast<QWidget *>(m_menu.data()) : m_bar->window()->menuBar();
    auto *menu = new QMenu(entry->caption(), owner);
    menu->setObjectName(entry->name());
    // Kept in the map so that the next rebuild deletes it; updateEntry passes over it because it
    // is not a label.
    m_widgets.insert(entry, menu);
    // The band's own entries are taken each time it opens: that band may have been rebuilt since.
    connect(menu, &QMenu::aboutToShow, menu, [menu, command, subMenu = QPointer<QMenu>(subMenu)] {
        menu->clear();
        menu->addAction(command);
        // The guarded pointer turns null once the linked band is removed; the menu then offers
        // just its own command.
        if (subMenu && !subMenu->actions().isEmpty()) {
            menu->addSeparator();
            menu->addActions(subMenu->actions());
        }
    });
    // Fills the menu once now, so that it is not empty before its first opening.
    emit menu->aboutToShow();
    return menu;
}

void BarBand::updateEntry(BarTool *entry)
{
    const bool enabled = entry->enabled();
    // A drop-down entry linked inside a menu has both an action and a command, while a status bar
    // entry has neither.
    for (QAction *action : {m_actions.value(entry).data(), m_commands.value(entry).data()}) {
        if (!action)
            continue;
        action->setText(entry->caption());
        action->setToolTip(entry->helpText().isEmpty() ? entry->caption() : entry->helpText());
        action->setStatusTip(entry->helpText());
        action->setIcon(entry->picture());
        action->setEnabled(enabled);
    }
    if (auto *label = qobject_cast<QLabel *>(m_widgets.value(entry).data())) {
        label->setText(entry->caption());
        // Paints at once, so the new text shows even while the caller keeps the event loop
        // waiting.
        label->repaint();
    }
}

void BarBand::updateIdentity(int id)
{
    for (BarTool *entry : std::as_const(m_entries)) {
        // The loop goes on after a match, since several entries of one band may share an id.
        if (entry->id() == id)
            updateEntry(entry);
    }
}
