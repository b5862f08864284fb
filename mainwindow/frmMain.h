#pragma once

#include "CommandAvailability.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class ActiveTimer;
class Bar;
class BarTool;
class GridView;
class QLabel;
class TreeNode;
class TreeView;

/**
 * The program's main window: the tool and menu bar, the navigation tree of customers and their
 * machines on the left, the record grid on the right, the splitter between them and the timer
 * that fills the customers' subtrees and defers saving grid layouts. Positions are in twips.
 */
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    /** Loads the window: bar layout changes, placement, tree, splitter, root rows, reports menu, caption. */
    void Form_Load();
    /** Closing: sets IsExiting, stores placement and splitter, unloads every form. Never cancelled. */
    void Form_QueryUnload();

    // Controls
    Bar *abMain = nullptr;
    TreeView *tvMain = nullptr;
    QWidget *grdMain = nullptr; // the record grid
    GridView *gridView = nullptr; // the grid control filling grdMain
    QLabel *imgSplitter = nullptr;
    QWidget *picSplitter = nullptr;
    ActiveTimer *tmrLayout = nullptr;

    // Frame and splitter
    /** Places tree, splitter and grid for the wanted splitter position; X receives the applied one. */
    void ResizeControls(double &X);
    /** The bar's free area changed; Height is the free height in twips. */
    void abMain_ClientAreaChange(double Left, double Top, double Width, double Height);
    void abMain_CustomizeEnd(bool Changed);
    void imgSplitter_MouseDown();
    /** X is the pointer's position relative to the handle, in twips. */
    void imgSplitter_MouseMove(double X);
    void imgSplitter_MouseUp();
    double SplitterPos = 0;
    bool SplitterMoving = false;
    /** The layout last applied, in twips of the window. */
    struct ControlLayout
    {
        double treeLeft = 0, treeTop = 0, treeWidth = 0, treeHeight = 0;
        double handleLeft = 0, gridLeft = 0, gridTop = 0, gridWidth = 0, gridHeight = 0;
        double barLeft = 0; // the drag bar picSplitter
        int cardWidth = 0;
    };
    const ControlLayout &currentLayout() const { return m_layout; }
    /** Moves the splitter handle as the stored setting or a test puts it. */
    void setSplitterHandleLeft(double left);

    // Tree
    Q_INVOKABLE void LoadTreeView();
    /**
     * Rebuilds the tree and binds the grid to the root, selected, exactly as the window's load does:
     * after a login change and on "Datenbank neu einlesen" the grid never lists another database's rows.
     */
    Q_INVOKABLE void ReloadTree();
    /** Shows a failure of a command, a click or a timer event as the program's critical message. */
    static void ShowError(const std::exception &error);
    /** Tells the user that a column layout could not be stored (it is stored again with the next change). */
    static void ReportLayoutNotSaved(const std::exception &error);
    void TreeViewAddItem(const QString &Relative, const QString &Key, const QString &Text, const QString &Image,
                         const QString &PropertyKeyField);
    void LoadCustomerItems(const QString &Key);
    bool FindNode(const QString &Key);
    void tmrLayout_OnEvent(const QString &EventName, qint32 EventID);
    /** Keys of customers whose subtrees are still to be filled, in order. */
    QStringList PendingCustomerKeys;

    /**
     * Builds the subtree of one server or workstation (Table in any case, Id its id). The machine
     * is marked as loading before any event is processed, so a second click meanwhile loads
     * nothing; returns false when it loaded nothing for that reason or the machine has gone.
     */
    bool LoadComponentNodes(const QString &Table, const QString &Id);
    /** True while the subtree of the machine with this key is being built. */
    bool IsLoadingComponents(const QString &Key) const { return m_loadingComponents.contains(Key); }

    // DHCP and DNS services of the selected machine
    void AddDHCPServer();
    void AddDNSServer();

    // Help
    static void ShowHelpContents(QString &HelpFile);
    static void ShowHelpSearch();
    /** Opens a page of the program's help, optionally with an anchor ("page.html#anchor"). */
    static void ShowHelpPage(const QString &Page);

    // Grid, layouts, command availability, dispatcher and menus (mainwindow/frmMainGrid.cpp, commands/)
    void tvMain_NodeClick(TreeNode *Node);
    /** Reads the selected node's rows again when the grid lost them with the server connection (a reload
     *  that failed); nothing happens while the grid holds its rows. */
    void RereadGridAfterReconnect();
    void abMain_ToolClick(BarTool *Tool);
    void ShowPopup(QString &Key);
    void LoadUserReports();
    void HiddeSystemFields();
    /** Applies the layout stored for the layout key of Key (a node key or kind), found whatever its case. */
    void LoadGridLayout(const QString &Key);
    /** Stores the grid's layout under the layout key of Key; nothing in card view. */
    void SaveGridLayout(const QString &Key);
    void tmrLayout_OnTimer(const QString &TimerName, qint32 TimerID);
    void grdMain_Click();
    void grdMain_RowColChange();
    void grdMain_DblClick();
    void grdMain_MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, double X, double Y);
    bool ShowReportOptions(const QString &kind);
    /** X and Y are the pointer's position in pixels of the tree's viewport (what TreeView::hitTest takes). */
    void tvMain_MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, double X, double Y);
    /** Connects the grid's own events to their handlers; called once from the constructor. */
    void ConnectGridEvents();
    /** Shows GridRecordset's rows in the grid in the given view mode (0 table, 1 card). */
    void BindGridToRecordset(int ViewMode);
    void SetGridCardWidth(int Twips);

    /** Ends the program after a refused tree node; tests put a recorder in its place. */
    using ExitHandler = std::function<void()>;
    static void setExitHandler(ExitHandler handler);

    /** Opens a help page; tests put a recorder in its place. Empty handler: the desktop's browser. */
    using HelpOpener = std::function<void(const QString &file, const QString &page)>;
    static void setHelpOpener(HelpOpener opener);
    /** The folder of the HTML help shipped with the program. */
    static QString helpFolder();

    /** The record the grid's next listing chooses, if it lists it (a record just added). */
    void ChooseGridRecord(const QString &Table, const QVariant &Id);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LoadServers(const QString &CustomerKey);
    void LoadWorkstations(const QString &CustomerKey);
    void LoadRouterNodes(const QString &CustomerKey);
    void LoadServerNodes(const QString &CustomerKey);
    void LoadWorkstationNodes(const QString &CustomerKey);
    void LoadMachineList(const QString &CustomerKey, const QString &Table, bool full);
    void AddComponentRows(const QString &Table, const QString &M, bool fullMode);
    void AddService(bool dhcp);
    bool ScheduleNextCustomer();
    /**
     * While the customers' subtrees fill one by one, the tree repaints on a time slice and the status
     * field says that the database is being read, where it would say "Bereit ..."; off when the fill ends.
     */
    void SetFilling(bool on);
    /** Shows a caption of the status text in the bar's status field. */
    void ShowStatusCaption(const QString &caption);
    /**
     * Lets pending events run once a time slice of work is over (else returns true at once); false when
     * the tree was rebuilt meanwhile or the node has gone. Held-back nodes go into the tree first.
     */
    bool ProcessEvents(const QString &nodeKey);
    /** As ProcessEvents, whatever the time slice. */
    bool ProcessEventsNow(const QString &nodeKey);
    /** The setting "QuickLoad": true unless its number is 0. */
    bool QuickLoad();
    /** Puts the controls where m_layout says, converting twips to pixels of the client area. */
    void ApplyLayout();
    void AddNodeOrEnd(const QString &Relative, const QString &Key, const QString &Text, const QString &Image,
                      const QString &SelectedImage);
    /** Reports a refused tree node and ends the program (silently while closing). */
    [[noreturn]] void EndAfterTreeError(const QString &description);
    /** Notes the record chosen in the grid (none when no row is chosen), kept when rows are listed again. */
    void RememberGridChoice();
    void ApplyToolStates(const QList<CommandAvailability::ToolState> &states);
    /** The facts the command rules take for a node, its rows counted in the database. */
    CommandAvailability::NodeFacts NodeFactsOf(TreeNode *Node);
    /** Sets the commands for the grid's chosen row of a list of that kind, as a click on the row does. */
    void applyRowChoiceStates(const QString &kind);

    QSet<QString> m_loadingComponents;
    /** Fills under way whose reads share one read snapshot between event runs. */
    int m_readSlices = 0;
    quint64 m_treeGeneration = 0;
    QElapsedTimer m_eventSlice;
    bool m_quickLoadKnown = false;
    bool m_quickLoad = true;
    quint64 m_settingsStamp = 0;
    QString m_queueHead;
    bool m_filling = false;
    ControlLayout m_layout;
    // The splitter as stored and whether the user has moved it since: an unmoved splitter keeps the stored
    // value, so starts at other scales do not wander it (the window's placement follows the same rule).
    QString m_storedGroupsLeft;
    bool m_splitterMoved = false;
    bool m_closing = false;
    /** The table and id of the record chosen in the grid's rows. */
    QString m_gridChoiceTable;
    QVariant m_gridChoiceId;
    /** Whether the selected node offers the user lists of the reports menu. */
    bool m_reportEntriesEnabled = false;
    /** The node a context menu was opened on while another node is selected; empty otherwise. */
    QString m_menuNodeKey;
};
