/*
 * Builds the main window with its bar, tree, grid area and splitter, routes their signals to
 * handlers, and stores and restores what the user arranged. Positions live in m_layout in twips:
 * ResizeControls computes them and ApplyLayout turns them into pixels. A splitter drag moves the
 * bar picSplitter, and the release hands its position to ResizeControls. Form_Load runs after
 * construction and reads bar layout, placement, tree and splitter in that order. A refused tree
 * node goes through EndAfterTreeError, whose TreeLoadAbandoned the callers here swallow because
 * the error has been dealt with by then.
 */
#include "frmMain.h"

#include "BarLayout.h"
#include "TreeImages.h"
#include "TreeLoadAbandoned.h"

#include <ActiveTimer.h>
#include <GuardedApplication.h>
#include <Bar.h>
#include <Globals.h>
#include <LegacyRuntime.h>
#include <ProgramInfo.h>
#include <SettingsAccess.h>
#include <StatusText.h>
#include <TreeView.h>
#include <Twips.h>
#include <UiPrompts.h>
#include <WindowHandles.h>
#include <WindowPlacement.h>
#include <db/DbError.h>
#include <PlatformFolders.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <OpenAddress.h>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

using namespace modGeneral;

namespace {

// Fixed layout values, in twips.
constexpr double splitterLimit = 2500;
constexpr double treeMargin = 60;
constexpr double splitterWidth = 60;
constexpr double gridGap = 60;
constexpr double gridAllowance = 240;
constexpr double heightAllowance = 50;
constexpr double cardAllowance = 500;

// Returns a reference to a function-local static, so the setter and the callers share one handler
// and it exists on first use, whatever the initialization order of other globals. An empty handler
// means the built-in behaviour.
frmMain::ExitHandler &exitHandler()
{
    static frmMain::ExitHandler s_handler;
    return s_handler;
}

frmMain::HelpOpener &helpOpener()
{
    static frmMain::HelpOpener s_opener;
    return s_opener;
}

// Loading and saving the bar layout both take the path from here, so they cannot drift apart.
QString toolbarFile()
{
    return QDir(PlatformFolders::userDataFolder()).filePath(QStringLiteral("toolbar.chg"));
}

} // namespace

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    // The size of a first start; a stored placement replaces it when the form loads.
    resize(1024, 720);
    abMain = new Bar(this);
    BarLayout::apply(abMain);

    // Tree, grid and both splitter widgets are children of the bar's client area, not of the
    // window. ApplyLayout therefore subtracts the area's offset from each position.
    QWidget *area = abMain->clientArea();
    tvMain = new TreeView(area);
    tvMain->setImageList(TreeImages::imageList());
    grdMain = new QWidget(area);
    grdMain->setObjectName(QStringLiteral("grdMain"));
    imgSplitter = new QLabel(area);
    imgSplitter->setObjectName(QStringLiteral("imgSplitter"));
    imgSplitter->setCursor(Qt::SplitHCursor);
    // The label's mouse events reach the window through eventFilter, which turns them into the
    // imgSplitter_ calls.
    imgSplitter->installEventFilter(this);
    picSplitter = new QWidget(area);
    picSplitter->setObjectName(QStringLiteral("picSplitter"));
    // A plain QWidget paints no background of its own accord; without the fill the drag bar would
    // be invisible.
    picSplitter->setAutoFillBackground(true);
    picSplitter->setBackgroundRole(QPalette::Dark);
    picSplitter->hide();
    tmrLayout = new ActiveTimer(this);
    tmrLayout->setObjectName(QStringLiteral("tmrLayout"));

    // Exceptions must not travel through Qt's signal delivery, so they end in this lambda.
    // TreeLoadAbandoned comes first and is dropped silently, which keeps ShowError from adding a
    // second message.
    connect(abMain, &Bar::toolClick, this, [this](BarTool *tool) {
        try {
            abMain_ToolClick(tool);
        } catch (const TreeLoadAbandoned &) {
        } catch (const std::exception &error) {
            ShowError(error);
        }
    });
    connect(abMain, &Bar::customizeEnd, this, &frmMain::abMain_CustomizeEnd);
    connect(abMain, &Bar::clientAreaChanged, this, &frmMain::abMain_ClientAreaChange);
    connect(tvMain, &TreeView::nodeClick, this, [this](TreeNode *node) {
        try {
            tvMain_NodeClick(node);
        } catch (const TreeLoadAbandoned &) {
        } catch (const std::exception &error) {
            ShowError(error);
        }
    });
    // A server or workstation whose parts are not read yet shows an expand arrow; opening it reads
    // the parts as a click on the node does.
    connect(tvMain, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        const QString key = static_cast<TreeNode *>(item)->key();
        // The key carries both arguments of the load: "Server:ID=12" yields the table "Server" and
        // the id "12". Keys of other kinds do not match and expand normally.
        static const QRegularExpression machine(QStringLiteral("^(Server|Arbeitstation):ID=(\\d+)$"));
        const QRegularExpressionMatch match = machine.match(key);
        if (!match.hasMatch() || item->childCount() > 0)
            return;
        try {
            LoadComponentNodes(match.captured(1), match.captured(2));
        } catch (const TreeLoadAbandoned &) {
        } catch (const std::exception &error) {
            ShowError(error);
        }
        // The node is looked up again by its key because the load can let events run, and a tree
        // rebuilt meanwhile would leave item dangling. A machine that turns out to have no parts
        // is collapsed again. Expanding one with children cannot start another load, since the
        // child count check above returns first.
        if (TreeNode *node = tvMain->findNode(key))
            node->setExpanded(node->childCount() > 0);
    });
    connect(tvMain, &TreeView::mouseUp, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos) {
                tvMain_MouseUp(button, modifiers, pos.x(), pos.y());
            });
    connect(tmrLayout, &ActiveTimer::OnEvent, this, &frmMain::tmrLayout_OnEvent);
    ConnectGridEvents();

    // The sink captures this, so the destructor has to clear it.
    setStatusSink([this](const QString &caption) { ShowStatusCaption(caption); });
}

void frmMain::ShowStatusCaption(const QString &caption)
{
    BarBand *band = abMain->band(QStringLiteral("bndStatus"));
    BarTool *status = band ? band->tool(QStringLiteral("btStatus")) : nullptr;
    if (!status)
        return;
    // With no other text up, a fill still running says so instead of "Bereit ...".
    const bool resting = caption == QLatin1String(" Bereit ...");
    // The comparison is exact, leading space included, so a sender of the resting text must keep
    // that spelling. Other captions pass through unchanged even during a fill.
    status->setCaption(m_filling && resting ? QStringLiteral(" Datenbank einlesen ...") : caption);
}

frmMain::~frmMain()
{
    // Without this, a status text set after the window is gone would call into a destroyed object.
    setStatusSink(nullptr);
}

void frmMain::Form_Load()
{
    const QString layoutFile = toolbarFile();
    if (FileExists(layoutFile))
        abMain->loadLayoutChanges(layoutFile);
    RestoreFormPosition(this);
    try {
        LoadTreeView();
    } catch (const TreeLoadAbandoned &) {
    }
    // The stored position counts the screen's pixels, as the window's placement does.
    const QString groupsLeft = GetSettingValue(QStringLiteral("GroupsLeft"), QString());
    // The raw text is kept so that an unmoved splitter is written back unchanged, without rounding
    // through twips and pixels.
    m_storedGroupsLeft = groupsLeft;
    m_splitterMoved = false;
    // Dividing by the pixel ratio reverses the multiplication in Form_QueryUnload: a handle at
    // 4000 with ratio 1.5 is stored as 6000 and read back as 4000.
    setSplitterHandleLeft(groupsLeft.isEmpty() ? 2500.0 : Legacy::val(groupsLeft) / screenPixelRatio(this));
    // After an abandoned load the root may not exist, so the lookup is checked before the grid is
    // bound to it.
    if (TreeNode *root = tvMain->findNode(QStringLiteral("root"))) {
        tvMain_NodeClick(root);
        tvMain->setSelectedNode(root);
    }
    LoadUserReports();
    setWindowTitle(QString::fromUtf8(ProgramInfo::title));
}

void frmMain::ReloadTree()
{
    try {
        LoadTreeView();
    } catch (const TreeLoadAbandoned &) {
    }
    if (TreeNode *root = tvMain->findNode(QStringLiteral("root"))) {
        tvMain->setSelectedNode(root);
        tvMain_NodeClick(root);
    }
}

void frmMain::ShowError(const std::exception &error)
{
    UiPrompts::message(GuardedApplication::errorMessage(QString::fromUtf8(error.what())), UiPrompts::Buttons::Ok,
                       UiPrompts::Icon::Critical);
}

void frmMain::ReportLayoutNotSaved(const std::exception &error)
{
    UiPrompts::message(QStringLiteral("Die Spaltenanordnung der Liste konnte nicht gespeichert werden.\n\n")
                           + QString::fromUtf8(error.what()),
                       UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
}

void frmMain::Form_QueryUnload()
{
    // Set before anything else, because EndAfterTreeError reads it and shows no message while the
    // program is closing.
    IsExiting = true;
    SaveFormPosition(this);
    // A splitter left at its lower limit stays there at every scale: the limit is stored as it is, and
    // read at another scale it comes out at or below the limit, which puts the splitter on it again.
    if (m_splitterMoved && m_layout.handleLeft <= splitterLimit)
        SaveSettingValue(QStringLiteral("GroupsLeft"), QString::number(std::lround(splitterLimit)));
    else if (m_splitterMoved)
        SaveSettingValue(QStringLiteral("GroupsLeft"),
                         QString::number(std::lround(m_layout.handleLeft * screenPixelRatio(this))));
    else if (!m_storedGroupsLeft.isEmpty())
        SaveSettingValue(QStringLiteral("GroupsLeft"), m_storedGroupsLeft);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // The flag lets the shutdown work run once; a further close event goes straight to being
    // accepted. It is set before the other windows are closed, so a close that comes back here
    // does not store the settings again.
    if (!m_closing) {
        m_closing = true;
        Form_QueryUnload();
        // Every other form goes with the main window; the program ends with the last of them.
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (window != this && window->isVisible())
                window->close();
        }
    }
    event->accept();
    QMainWindow::closeEvent(event);
}

// Moves just the handle. Tree and grid keep their places until the next client area change passes
// the new position to ResizeControls.
void frmMain::setSplitterHandleLeft(double left)
{
    m_layout.handleLeft = left;
    ApplyLayout();
}

void frmMain::abMain_ClientAreaChange(double Left, double Top, double Width, double Height)
{
    Q_UNUSED(Left);
    Q_UNUSED(Top);
    Q_UNUSED(Width);
    // Heights are computed here and not in ResizeControls, so a splitter drag reuses those of the
    // last area change. A very low area can make them negative; ApplyLayout cuts that to 0.
    m_layout.treeHeight = Height - heightAllowance;
    m_layout.gridHeight = m_layout.treeHeight;
    // The handle may have been moved by a drag or from the stored setting without SplitterPos
    // knowing. A handle beyond the limit is taken over: handle 4000 with SplitterPos 2500 makes
    // SplitterPos 4000.
    const double handle = m_layout.handleLeft;
    if (handle < splitterLimit + 1 && SplitterPos > splitterLimit - 1)
        m_layout.handleLeft = SplitterPos;
    else if (handle > splitterLimit - 1)
        SplitterPos = handle;
    if (SplitterPos == 0)
        SplitterPos = m_layout.handleLeft;
    // SplitterPos is passed by reference and comes back clamped. On the very first call both
    // values are 0, and both leave as 2500 if the area is wide enough.
    ResizeControls(SplitterPos);
}

void frmMain::ResizeControls(double &X)
{
    const double width = abMain->clientWidth();
    if (X < splitterLimit)
        X = splitterLimit;
    // The right-hand limit is applied last and wins when both cannot hold: at a width of 4000, X
    // becomes 1500.
    if (X > width - splitterLimit)
        X = width - splitterLimit;
    m_layout.treeTop = abMain->clientTop();
    m_layout.gridTop = m_layout.treeTop;
    m_layout.treeLeft = abMain->clientLeft() + treeMargin;
    // With a width of 12000 and X at 4000, the tree is 3940 wide, the grid starts at 4060 and is
    // 12000 - 3940 - 240 = 7820 wide, and a card gets 7320.
    m_layout.treeWidth = X - treeMargin;
    m_layout.handleLeft = X;
    m_layout.gridLeft = X + gridGap;
    m_layout.gridWidth = width - m_layout.treeWidth - gridAllowance;
    m_layout.cardWidth = int(m_layout.gridWidth - cardAllowance);
    ApplyLayout();
    SetGridCardWidth(m_layout.cardWidth);
}

void frmMain::ApplyLayout()
{
    // Twips of the window become pixels of the client area only here.
    QWidget *area = abMain->clientArea();
    const auto x = [this, area](double twips) { return Twips::toPixelsX(twips, this) - area->x(); };
    const auto y = [this, area](double twips) { return Twips::toPixelsY(twips, this) - area->y(); };
    // Qt sizes must not go negative, so a width or height below zero becomes 0; positions are left
    // as they are.
    const auto w = [this](double twips) { return qMax(0, Twips::toPixelsX(twips, this)); };
    const auto h = [this](double twips) { return qMax(0, Twips::toPixelsY(twips, this)); };
    tvMain->setGeometry(x(m_layout.treeLeft), y(m_layout.treeTop), w(m_layout.treeWidth), h(m_layout.treeHeight));
    grdMain->setGeometry(x(m_layout.gridLeft), y(m_layout.gridTop), w(m_layout.gridWidth), h(m_layout.gridHeight));
    imgSplitter->setGeometry(x(m_layout.handleLeft), y(m_layout.gridTop), w(splitterWidth), h(m_layout.gridHeight));
    picSplitter->setGeometry(x(m_layout.barLeft), y(m_layout.gridTop), w(splitterWidth), h(m_layout.gridHeight));
}

void frmMain::imgSplitter_MouseDown()
{
    picSplitter->raise();
    // The drag bar starts on the handle, so a release without any movement applies the position
    // the splitter already had.
    m_layout.barLeft = m_layout.handleLeft;
    ApplyLayout();
    picSplitter->show();
    SplitterMoving = true;
}

void frmMain::imgSplitter_MouseMove(double X)
{
    if (!SplitterMoving)
        return;
    // X is relative to the handle, which stays put during the drag, so moves do not add up: handle
    // 4000 and X 500 give 4500 however many moves came before. Only barLeft changes, and tree and
    // grid wait for the release.
    const double pos = m_layout.handleLeft + X;
    const double outerWidth = Twips::fromPixelsX(frameGeometry().width(), this);
    if (pos < splitterLimit)
        m_layout.barLeft = splitterLimit;
    else if (pos <= outerWidth - splitterLimit)
        m_layout.barLeft = pos;
    else
        m_layout.barLeft = outerWidth - splitterLimit;
    ApplyLayout();
}

void frmMain::imgSplitter_MouseUp()
{
    // A local copy takes the clamped result, as ResizeControls writes to its argument. The limit
    // there uses the client width, not the outer width used while dragging, so the handle can land
    // slightly left of the bar.
    double x = m_layout.barLeft;
    ResizeControls(x);
    picSplitter->hide();
    SplitterMoving = false;
    m_splitterMoved = true;
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imgSplitter) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            imgSplitter_MouseDown();
            return true;
        case QEvent::MouseMove:
            imgSplitter_MouseMove(Twips::fromPixelsX(int(static_cast<QMouseEvent *>(event)->position().x()), this));
            return true;
        case QEvent::MouseButtonRelease:
            // The second press of a double click arrives as a different event type and starts no
            // drag, so its release must not apply a stale barLeft.
            if (SplitterMoving)
                imgSplitter_MouseUp();
            return true;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::abMain_CustomizeEnd(bool Changed)
{
    QString error;
    // An unchanged layout writes nothing, because the save is not evaluated when Changed is false.
    if (Changed && !abMain->saveLayoutChanges(toolbarFile(), &error))
        UiPrompts::message(
            QStringLiteral("Die Anordnung der Symbolleisten konnte nicht gespeichert werden.\n\n") + error,
            UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
}

void frmMain::setExitHandler(ExitHandler handler)
{
    exitHandler() = std::move(handler);
}

void frmMain::setHelpOpener(HelpOpener opener)
{
    helpOpener() = std::move(opener);
}

QString frmMain::helpFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/tabulo/help"));
}

namespace {

void openHelp(const QString &file, const QString &page)
{
    if (helpOpener()) {
        // An installed opener receives file and page untouched, anchor included, and neither path
        // building nor the desktop is involved.
        helpOpener()(file, page);
        return;
    }
    QString path;
    // A topic is a page and an anchor on it ("editoren.html#t240").
    const QString anchor = page.section(QLatin1Char('#'), 1);
    if (file.compare(QLatin1String("TABULO.HLP"), Qt::CaseInsensitive) == 0)
        path = QDir(frmMain::helpFolder()).filePath(page.section(QLatin1Char('#'), 0, 0));
    else
        path = QFileInfo(file).isDir() ? QDir(file).filePath(page) : file;
    QUrl url = QUrl::fromLocalFile(QDir::cleanPath(path));
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    // The window stays responsive while the desktop looks for a browser; a failure is told when known.
    modGeneral::openWithDesktop(url.toString(), [shown = QDir::cleanPath(path)](bool opened) {
        if (!opened)
            UiPrompts::message(QStringLiteral("Die Hilfe konnte nicht geöffnet werden:\n") + shown,
                               UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
    });
}

} // namespace

void frmMain::ShowHelpContents(QString &HelpFile)
{
    // HelpFile is the caller's variable, so an empty one also holds the default name afterwards.
    if (HelpFile.isEmpty())
        HelpFile = QStringLiteral("TABULO.HLP");
    openHelp(HelpFile, QStringLiteral("index.html"));
}

void frmMain::ShowHelpPage(const QString &Page)
{
    openHelp(QStringLiteral("TABULO.HLP"), Page);
}

void frmMain::ShowHelpSearch()
{
    openHelp(QStringLiteral("TABULO.HLP"), QStringLiteral("search.html"));
}

void frmMain::EndAfterTreeError(const QString &description)
{
    if (!IsExiting)
        UiPrompts::message(description + QStringLiteral("\n\nDas Programm wird beendet"), UiPrompts::Buttons::Ok,
                           UiPrompts::Icon::Critical);
    // A handler may return, whereas std::exit does not and skips the destructors of objects on the
    // stack.
    if (exitHandler())
        exitHandler()();
    else
        std::exit(EXIT_FAILURE);
    // Reached when a handler has returned. The function is declared noreturn, so it must leave by
    // exception, which also stops the load from going on with an incomplete tree.
    throw TreeLoadAbandoned();
}
