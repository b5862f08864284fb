/*
 * Drives frmMain without a user and compares its layout numbers, widgets, stored settings and
 * files with expected values. The layout cases call the window's handlers directly on a hidden
 * window of known size, while the start, close and bar file cases show real windows and wait for
 * the event loop. Windows work through the global connection, command, recordset and exit flag, so
 * init and cleanup reset these around each case. Positions in the data rows are twips, and the
 * matching test feeds them through ResizeControls, abMain_ClientAreaChange or the splitter's mouse
 * handlers.
 */
#include "frmMain.h"

#include <Bar.h>
#include <Globals.h>
#include <PlatformFolders.h>
#include <ProgramInfo.h>
#include <ScriptedPrompts.h>
#include <SettingsAccess.h>
#include <SettingsStore.h>
#include <StatusText.h>
#include <TestDatabase.h>
#include <TreeView.h>
#include <Twips.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QToolBar>
#include <QtTest>

#include <list>

using namespace modGeneral;

namespace {

QString toolbarFile()
{
    return QDir(PlatformFolders::userDataFolder()).filePath(QStringLiteral("toolbar.chg"));
}

// Removes the stored splitter position and window placement, so a case starts as on a first start
// and cannot inherit what an earlier case stored on closing.
void forgetSettings()
{
    const QString app = QString::fromUtf8(ProgramInfo::title);
    for (const char *key :
        { "GroupsLeft", "frmMain_WindowState", "frmMain_Top", "frmMain_Left", "frmMain_Width", "frmMain_Height" })
        SettingsStore::remove(app, QStringLiteral("Main"), QString::fromLatin1(key));
}

} // namespace

/** The main window's frame: splitter layout in twips, the splitter drag, what closing stores, the bar file, help. */
class frmMainLayoutTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;
    // Owns the windows until cleanup, so the raw pointers handed to a test stay valid for the
    // whole case, also when it creates a second window.
    std::list<std::unique_ptr<frmMain>> m_windows;

    frmMain *window()
    {
        m_windows.push_back(std::make_unique<frmMain>());
        return m_windows.back().get();
    }

    /** A hidden window whose free area is width by height twips (whole pixels at 96 dpi). */
    frmMain *sizedWindow(double width, double height)
    {
        frmMain *w = window();
        // At 15 twips per pixel a width of 10005 becomes exactly 667 pixels. On another scale the
        // division can leave a fraction that int() cuts off, hence the warning.
        const double perPixel = Twips::fromPixelsX(1, w);
        if (perPixel != 15)
            qWarning("The rows assume 15 twips per pixel, this screen has %g", perPixel);
        w->resize(int(width / perPixel), int(height / perPixel) + 100);
        // The free area gets its size directly, because the window is not shown and the expected
        // values need an exact width, not whatever the frame and bars would leave.
        w->abMain->clientArea()->resize(int(width / perPixel), int(height / perPixel));
        return w;
    }

    /** Opens the database the window's load reads its customers from. */
    void openDatabase()
    {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("sqlite"));
        QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
        DbConnection = m_db->connection();
        DbCommand = Db::Command(DbConnection, QStringLiteral("Select * from Kunden ORDER BY Kunde"));
    }

private slots:
    // Runs before each data row, not just once per test function, so every row meets cleared
    // settings and no bar file.
    void init()
    {
        IsExiting = false;
        forgetSettings();
        QFile::remove(toolbarFile());
    }

    void cleanup()
    {
        // Windows go before the recordset, command and connection they work with, and the database
        // object goes last, once nothing here refers to it.
        m_windows.clear();
        if (GridRecordset.isOpen())
            GridRecordset.close();
        DbCommand = Db::Command();
        DbConnection = Db::Connection();
        m_db.reset();
        // The help case installs an opener that refers to a local list. That list is gone when the
        // test returns, so the opener must not outlive the case.
        frmMain::setHelpOpener(nullptr);
        IsExiting = false;
    }

    // The rows follow one sum: the position is raised to 2500, then cut to width - 2500. The tree
    // is 60 narrower than that position, the grid starts 60 after it and ends 120 before the right
    // edge, and the card is 500 narrower than the grid. For width 15000 and position 6000 this
    // gives tree 5940, grid left 6060, grid width 15000 - 120 - 6060 = 8820 and card 8320.
    void resize_appliesTheClampedLayout_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("wanted");
        QTest::addColumn<double>("applied");
        QTest::addColumn<double>("treeWidth");
        QTest::addColumn<double>("gridLeft");
        QTest::addColumn<double>("gridWidth");
        QTest::addColumn<int>("cardWidth");
        QTest::newRow("at the lower limit") << 10005.0 << 2500.0 << 2500.0 << 2440.0 << 2560.0 << 7325.0 << 6825;
        QTest::newRow("below the lower limit") << 10005.0 << 1000.0 << 2500.0 << 2440.0 << 2560.0 << 7325.0 << 6825;
        QTest::newRow("in between") << 15000.0 << 6000.0 << 6000.0 << 5940.0 << 6060.0 << 8820.0 << 8320;
        QTest::newRow("beyond the upper limit") << 10005.0 << 9000.0 << 7505.0 << 7445.0 << 7565.0 << 2320.0 << 1820;
        // The two limits cross in windows narrower than 5000 twips. Here 4005 - 2500 = 1505 lies
        // below the lower limit of 2500 and still applies, which keeps the grid at 2320.
        QTest::newRow("narrow: the upper limit wins")
            << 4005.0 << 2500.0 << 1505.0 << 1445.0 << 1565.0 << 2320.0 << 1820;
        // 1500 - 2500 gives -1000, so the computed tree width is negative too. The layout record
        // keeps such values as they are.
        QTest::newRow("tiny window") << 1500.0 << 3000.0 << -1000.0 << -1060.0 << -940.0 << 2320.0 << 1820;
    }
    void resize_appliesTheClampedLayout()
    {
        QFETCH(double, width);
        QFETCH(double, wanted);
        QFETCH(double, applied);
        QFETCH(double, treeWidth);
        QFETCH(double, gridLeft);
        QFETCH(double, gridWidth);
        QFETCH(int, cardWidth);
        frmMain *w = sizedWindow(width, 6000);
        // Checks the setup first: if the width did not survive the trip through pixels, the
        // expected numbers below would mean nothing.
        QCOMPARE(w->abMain->clientWidth(), width);

        // ResizeControls takes the wanted position by reference and writes the clamped one back,
        // so x is both input and result.
        double x = wanted;
        w->ResizeControls(x);
        QCOMPARE(x, applied);
        const frmMain::ControlLayout &layout = w->currentLayout();
        QCOMPARE(layout.treeLeft, w->abMain->clientLeft() + 60);
        QCOMPARE(layout.treeTop, w->abMain->clientTop());
        QCOMPARE(layout.gridTop, layout.treeTop);
        QCOMPARE(layout.treeWidth, treeWidth);
        QCOMPARE(layout.handleLeft, applied);
        QCOMPARE(layout.gridLeft, gridLeft);
        QCOMPARE(layout.gridWidth, gridWidth);
        QCOMPARE(layout.cardWidth, cardWidth);
        // The grid ends 120 twips before the right edge, also on screen.
        QCOMPARE(layout.gridLeft + layout.gridWidth, width - 120);
        const QRect grid = w->grdMain->geometry();
        // Left edge and width are whole pixels while the layout is in twips, so rounding may shift
        // the right edge by one pixel.
        QVERIFY(qAbs(grid.x() + grid.width() - Twips::toPixelsX(width - 120, w)) <= 1);
        QVERIFY(w->tvMain->width() >= 0);
    }

    // A SplitterPos of 0 stands for no position taken yet, and the handle is then just clamped.
    // With a position already taken, a handle lying at the lower limit is sent back to it, and a
    // handle elsewhere becomes the new position.
    void clientArea_followsOrSpringsBack_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("handle");
        QTest::addColumn<double>("splitterPos");
        QTest::addColumn<double>("expected");
        QTest::newRow("first start") << 10005.0 << 2500.0 << 0.0 << 2500.0;
        QTest::newRow("stored beyond the right limit") << 10005.0 << 9000.0 << 0.0 << 7505.0;
        // The handle is at 0 in this row, and the lower limit lifts it to 2500.
        QTest::newRow("stored value not a number") << 10005.0 << 0.0 << 0.0 << 2500.0;
        QTest::newRow("narrow window") << 4005.0 << 2500.0 << 0.0 << 1505.0;
        // Same handle as in the first row, but 6000 was taken before, so the result is 6000 and
        // not 2500.
        QTest::newRow("dropped at the limit springs back") << 10005.0 << 2500.0 << 6000.0 << 6000.0;
        QTest::newRow("moved handle is taken") << 10005.0 << 4000.0 << 6000.0 << 4000.0;
    }
    void clientArea_followsOrSpringsBack()
    {
        QFETCH(double, width);
        QFETCH(double, handle);
        QFETCH(double, splitterPos);
        QFETCH(double, expected);
        frmMain *w = sizedWindow(width, 6000);
        w->SplitterPos = splitterPos;
        w->setSplitterHandleLeft(handle);

        w->abMain_ClientAreaChange(0, 0, width, 6000);
        QCOMPARE(w->SplitterPos, expected);
        QCOMPARE(w->currentLayout().handleLeft, expected);
        // Tree and grid are 50 twips lower than the area: 6000 - 50 = 5950.
        QCOMPARE(w->currentLayout().treeHeight, 5950.0);
        QCOMPARE(w->currentLayout().gridHeight, 5950.0);
        QCOMPARE(w->imgSplitter->height(), w->grdMain->height());
    }

    // Moves are relative to the handle. From 6000, a move of -4000 asks for 2000 and the bar stops
    // at 2500; a move of 5000 asks for 11000 and it stops at 10005 - 2500 = 7505.
    void drag_clampsTheBarAndLaysOutOnDrop_data()
    {
        QTest::addColumn<double>("move");
        QTest::addColumn<double>("bar");
        QTest::addColumn<double>("afterNextLayout");
        // From the handle at 6000 in a window 10005 twips wide.
        QTest::newRow("below the lower limit springs back") << -4000.0 << 2500.0 << 6000.0;
        QTest::newRow("in between") << -1000.0 << 5000.0 << 5000.0;
        QTest::newRow("past the right limit") << 5000.0 << 7505.0 << 7505.0;
    }
    void drag_clampsTheBarAndLaysOutOnDrop()
    {
        QFETCH(double, move);
        QFETCH(double, bar);
        QFETCH(double, afterNextLayout);
        frmMain *w = sizedWindow(10005, 6000);
        w->setSplitterHandleLeft(6000);
        // This first layout turns the handle position into SplitterPos, the value a later spring
        // back returns to.
        w->abMain_ClientAreaChange(0, 0, 10005, 6000);
        QCOMPARE(w->SplitterPos, 6000.0);

        w->imgSplitter_MouseDown();
        QVERIFY(w->SplitterMoving);
        QVERIFY(!w->picSplitter->isHidden());
        w->imgSplitter_MouseMove(move);
        QCOMPARE(w->currentLayout().barLeft, bar);
        QCOMPARE(w->currentLayout().handleLeft, 6000.0); // tree and grid wait for the drop
        w->imgSplitter_MouseUp();
        QVERIFY(!w->SplitterMoving);
        QVERIFY(w->picSplitter->isHidden());
        QCOMPARE(w->currentLayout().handleLeft, bar);
        // Dropping lays out the controls but leaves SplitterPos alone. The next change of the
        // client area decides whether the new place is taken or given up.
        QCOMPARE(w->SplitterPos, 6000.0);

        // Closing stores where the handle is, even when a drag put it there.
        w->Form_QueryUnload();
        QVERIFY(IsExiting);
        QCOMPARE(GetSettingValue("GroupsLeft", QString()), QString::number(bar));

        // For the first row the handle at 2500 counts as dropped at the limit and returns to 6000,
        // although 2500 was just stored.
        w->abMain_ClientAreaChange(0, 0, 10005, 6000);
        QCOMPARE(w->currentLayout().handleLeft, afterNextLayout);
        QCOMPARE(w->SplitterPos, afterNextLayout);
    }

    void firstStart_splitterAtTheLowerLimit()
    {
        openDatabase();
        frmMain *w = window();
        w->Form_Load();
        QCOMPARE(w->currentLayout().handleLeft, 2500.0);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // SplitterPos is set by a layout that may arrive only after the window is exposed, so the
        // check polls for up to five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(w->SplitterPos, 2500.0, 5000);
        QCOMPARE(w->currentLayout().treeWidth, 2440.0);
        QCOMPARE(w->tvMain->x(), Twips::toPixelsX(60, w));
        QCOMPARE(w->windowTitle(), QString::fromUtf8(ProgramInfo::title));
        QCOMPARE(w->tvMain->selectedNode()->key(), QStringLiteral("root"));
    }

    void close_placementAndSplitterComeBack_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal") << false;
        QTest::newRow("maximized") << true;
    }
    void close_placementAndSplitterComeBack()
    {
        QFETCH(bool, maximized);
        openDatabase();
        frmMain *first = window();
        first->Form_Load();
        first->setGeometry(40, 30, 700, 500);
        if (maximized)
            first->showMaximized();
        else
            first->show();
        QVERIFY(QTest::qWaitForWindowExposed(first));
        QTRY_VERIFY_WITH_TIMEOUT(first->SplitterPos >= 2500, 5000);
        // Taken before closing, since the second window has to reproduce exactly this placement
        // from the stored settings.
        const QRect placed = first->geometry();
        const QPoint corner = first->pos(); // the outer corner, frame included
        first->imgSplitter_MouseDown();
        // The mouse handler expects a distance, so the difference puts the handle at 5000 wherever
        // the first layout left it.
        first->imgSplitter_MouseMove(5000 - first->currentLayout().handleLeft);
        first->imgSplitter_MouseUp();
        QVERIFY(first->close());
        QVERIFY(IsExiting);
        QCOMPARE(GetSettingValue("GroupsLeft", QString()), QStringLiteral("5000"));

        // Closing the first window set the global flag. It is cleared so that the second window
        // starts as in a new run of the program.
        IsExiting = false;
        frmMain *second = window();
        second->Form_Load();
        QCOMPARE(second->currentLayout().handleLeft, 5000.0);
        if (maximized) {
            QVERIFY(second->windowState() & Qt::WindowMaximized);
        } else {
            // The outer corner is compared before showing and the inner geometry after it, because
            // the frame's size is known only once the window is on screen.
            QCOMPARE(second->pos(), corner);
            QCOMPARE(second->size(), placed.size());
        }
        second->show();
        QVERIFY(QTest::qWaitForWindowExposed(second));
        if (!maximized)
            QCOMPARE(second->geometry(), placed);
        QTRY_COMPARE_WITH_TIMEOUT(second->SplitterPos, 5000.0, 5000);
    }

    void toolbarFile_writtenOnlyOnChangeAndLoadedAtStart()
    {
        openDatabase();
        frmMain *first = window();
        first->Form_Load();
        first->show();
        QVERIFY(QTest::qWaitForWindowExposed(first));
        // False reports that nothing was changed. Events are processed afterwards so that a
        // delayed write would also be noticed.
        first->abMain_CustomizeEnd(false);
        QCoreApplication::processEvents();
        QVERIFY(!QFile::exists(toolbarFile()));

        auto *band = first->findChild<QToolBar *>(QStringLiteral("bndFile"));
        QVERIFY(band);
        band->hide();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(toolbarFile()), 5000);

        frmMain *second = window();
        // The band is still there before Form_Load, which proves that loading the file hides it
        // and not the constructor. isHidden also works here, as the window has not been shown.
        QVERIFY(!second->findChild<QToolBar *>(QStringLiteral("bndFile"))->isHidden());
        second->Form_Load();
        QVERIFY(second->findChild<QToolBar *>(QStringLiteral("bndFile"))->isHidden());
    }

    void toolbarFile_failedWriteIsTold()
    {
        // A folder under the file's name: the bar's layout cannot be written, and the user is told why.
        QVERIFY(QDir().mkpath(toolbarFile()));
        ScriptedPrompts prompts;
        frmMain *w = window();
        w->abMain_CustomizeEnd(true);
        // Removed before the comparisons, because a failed one leaves the test at once and the
        // folder would then block the bar file in later cases.
        QVERIFY(QDir().rmdir(toolbarFile()));
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.prompts().first().text,
            QStringLiteral("Die Anordnung der Symbolleisten konnte nicht gespeichert werden.\n\nDie Datei \"%1\" "
                           "konnte nicht geschrieben werden: Unter diesem Namen gibt es einen Ordner.")
                .arg(toolbarFile()));
        QCOMPARE(prompts.prompts().first().icon, UiPrompts::Icon::Exclamation);
    }

    void status_drawnIntoTheStatusBand()
    {
        frmMain *w = window();
        auto *label = w->findChild<QLabel *>(QStringLiteral("btStatus"));
        QVERIFY(label);
        // The text gets a leading blank and a trailing " ...", and must reach both the band's tool
        // and the label that draws it. An empty text falls back to "Bereit".
        SetStatus(QStringLiteral("Datenbank einlesen"));
        QCOMPARE(w->abMain->band(QStringLiteral("bndStatus"))->tool(QStringLiteral("btStatus"))->caption(),
            QStringLiteral(" Datenbank einlesen ..."));
        QCOMPARE(label->text(), QStringLiteral(" Datenbank einlesen ..."));
        SetStatus(QString());
        QCOMPARE(label->text(), QStringLiteral(" Bereit ..."));
    }

    void help_opensContentsAndSearchOfTheHelpFile()
    {
        QStringList opened;
        // Replaces the real help viewer by one that records file and page, so no outside program
        // starts.
        frmMain::setHelpOpener(
            [&opened](const QString &file, const QString &page) { opened << file + QLatin1Char('|') + page; });
        QString file;
        // The name of the help file comes back through the argument, which is passed in empty.
        frmMain::ShowHelpContents(file);
        QCOMPARE(file, QStringLiteral("TABULO.HLP"));
        frmMain::ShowHelpSearch();
        QCOMPARE(opened, QStringList({ "TABULO.HLP|index.html", "TABULO.HLP|search.html" }));
    }
};

QTEST_MAIN(frmMainLayoutTest)
#include "frmMainLayoutTest.moc"
