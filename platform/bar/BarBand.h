#pragma once

#include <QHash>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

class Bar;
class BarTool;
class QAction;
class QPoint;
class QStatusBar;
class QToolBar;

/** Band types, numbered as the bar's layout numbers them. */
enum class BandType { Tool = 0, MenuBar = 1, Popup = 2, StatusBar = 3 };

/**
 * A band of the bar: the menu bar, a tool bar, a popup menu or the status bar, holding an
 * ordered list of tool entries.
 */
class BarBand : public QObject
{
    Q_OBJECT
public:
    ~BarBand() override;

    QString name() const { return m_name; }
    QString caption() const { return m_caption; }
    BandType type() const { return m_type; }

    int count() const { return int(m_entries.size()); }
    /** The entry at a position; nullptr outside the list. */
    BarTool *tool(int index) const;
    /** The first entry with this name; nullptr when none. */
    BarTool *tool(const QString &name) const;
    /** Inserts an entry of an existing tool (same identity, its own copy of the texts); -1 appends. */
    BarTool *insertTool(int position, const BarTool *tool);
    /** Adds a new tool with its own identity at the end of the band. */
    BarTool *addTool(int id, const QString &name);
    void removeTool(int index);
    void clear();

    /** The menu of a popup band (nullptr for other bands); menu-bar entries and drop-downs open it. */
    QMenu *menu() const { return m_menu; }
    /** Shows a popup band as a context menu at a global position and returns when it has closed. */
    void popupMenu(const QPoint &globalPos);

private:
    friend class Bar;
    BarBand(Bar *bar, const QString &name, const QString &caption, BandType type);
    void rebuild();
    void updateEntry(BarTool *entry);
    void updateIdentity(int id);
    QAction *makeAction(BarTool *entry);
    QMenu *dropDownMenu(BarTool *entry, QMenu *subMenu);
    bool refersTo(const QString &bandName) const;

    Bar *m_bar;
    QString m_name;
    QString m_caption;
    BandType m_type;
    QList<BarTool *> m_entries;
    QHash<BarTool *, QPointer<QAction>> m_actions;
    QHash<BarTool *, QPointer<QWidget>> m_widgets;
    QHash<BarTool *, QPointer<QAction>> m_commands; // the own command at the head of a drop-down's submenu
    QPointer<QMenu> m_menu;
    QPointer<QToolBar> m_toolBar;
};
