/*
 * Drives the bar from outside, through real Qt windows. The tests build a fresh window and bar,
 * change tools or bands by name, and then look at the menus, buttons, labels and tool bars that
 * result. Most of them start from one small layout, and their assertions depend on its names, ids
 * and order of insertion. The layout tests save from one window and load into another through
 * files in a temporary directory. The static popup handler outlives a single bar, so it is reset
 * after every test.
 */
#include <QtTest>

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include "Bar.h"
#include "Twips.h"

/** The bar stand-in: tools by name, identities across bands, clicks, popups and layout changes. */
class BarTest : public QObject
{
    Q_OBJECT

private:
    // A small layout: plain and drop-down variant of one command, its popup, a menu and a tool band.
    static void buildSmallLayout(Bar &bar)
    {
        // Two tools share id 1 and the name, so they form one identity. The order matters: the
        // plain one comes first and is what a lookup by name must yield, while the drop-down
        // variant is reached here only through its pointer.
        BarTool *plain = bar.addTool(1, QStringLiteral("btNewServer"));
        plain->setCaption(QStringLiteral("Neuer Server erfassen"));
        BarTool *dropDown = bar.addTool(1, QStringLiteral("btNewServer"));
        dropDown->setCaption(QStringLiteral("Neuer Server erfassen"));
        dropDown->setKind(ToolKind::DropDown);
        dropDown->setSubBand(QStringLiteral("ppServer"));
        bar.addTool(2, QStringLiteral("btEditServer"))->setCaption(QStringLiteral("Serverdaten bearbeiten"));
        BarTool *menu = bar.addTool(3, QStringLiteral("mnuFile"));
        menu->setCaption(QStringLiteral("Datei"));
        // Names a band that is added only further down: the link is kept as a name, not as a
        // pointer.
        menu->setSubBand(QStringLiteral("ppFile"));
        BarTool *separator = bar.addTool(4, QStringLiteral("Tool34"));
        separator->setKind(ToolKind::Separator);

        // Position -1 appends. In ppFile the drop-down therefore stands at 0 and the separator at
        // 1, which the sub-band test checks by index.
        bar.addBand(QStringLiteral("bdMenu"), QStringLiteral("Menus"), BandType::MenuBar)->insertTool(-1, menu);
        BarBand *file = bar.addBand(QStringLiteral("ppFile"), QStringLiteral("Datei"), BandType::Popup);
        file->insertTool(-1, dropDown);
        file->insertTool(-1, separator);
        BarBand *tools = bar.addBand(QStringLiteral("bndFile"), QStringLiteral("Datei"), BandType::Tool);
        // The same tool goes into a second band. The two bands then hold separate entries of
        // identity 1, which the tests on enabled state and captions compare.
        tools->insertTool(-1, dropDown);
        bar.addBand(QStringLiteral("ppServer"), QStringLiteral("Server"), BandType::Popup)
            ->insertTool(-1, bar.tool(QStringLiteral("btEditServer")));
    }

private slots:
    // Qt Test calls this after each test function, also after a failed one. A handler that
    // captures a test's locals by reference must not stay set once that test has returned.
    void cleanup() { Bar::setPopupHandler(nullptr); }

    void lookup_byNameYieldsFirstToolCaseSensitive()
    {
        QMainWindow window;
        Bar bar(&window);
        buildSmallLayout(bar);
        BarTool *found = bar.tool(QStringLiteral("btNewServer"));
        QVERIFY(found);
        // Both variants bear the name; the empty sub-band and the kind Button show that the plain
        // one, added first, was found.
        QCOMPARE(found->subBand(), QString());
        QCOMPARE(found->kind(), ToolKind::Button);
        QVERIFY(!bar.tool(QStringLiteral("btnewserver")));
        QVERIFY(!bar.tool(QStringLiteral("btMissing")));
    }

    void enabled_byNameReachesEveryEntryOfTheIdentity()
    {
        QMainWindow window;
        Bar bar(&window);
        buildSmallLayout(bar);
        // The change is made on the plain tool of the collection, while the bands were filled from
        // the drop-down variant. The checks below pass only if the state belongs to the identity
        // and not to the single entry.
        bar.tool(QStringLiteral("btNewServer"))->setEnabled(false);

        QMenu *fileMenu = bar.band(QStringLiteral("ppFile"))->menu();
        QAction *menuEntry = fileMenu->actions().first();
        QCOMPARE(menuEntry->text(), QStringLiteral("Neuer Server erfassen"));
        QVERIFY(!menuEntry->isEnabled());
        // The button is found by its object name, which has to equal the tool's name.
        auto *button = window.findChild<QToolButton *>(QStringLiteral("btNewServer"));
        QVERIFY(button);
        QVERIFY(!button->isEnabled());
        QVERIFY(!bar.band(QStringLiteral("bndFile"))->tool(0)->enabled());
        // Another identity is untouched.
        QVERIFY(bar.tool(QStringLiteral("btEditServer"))->enabled());

        // The action and button fetched before are checked again, so the existing widgets have to
        // follow the change in both directions.
        bar.tool(QStringLiteral("btNewServer"))->setEnabled(true);
        QVERIFY(menuEntry->isEnabled());
        QVERIFY(button->isEnabled());
    }

    void entries_keepTheirOwnCaption()
    {
        QMainWindow window;
        Bar bar(&window);
        buildSmallLayout(bar);
        BarBand *tools = bar.band(QStringLiteral("bndFile"));
        // Only the entry in bndFile is renamed. The collection's tool and the entry in ppFile have
        // the same identity and must keep the old caption.
        tools->tool(0)->setCaption(QStringLiteral("Neuer Benutzer erdassen"));
        QCOMPARE(bar.tool(QStringLiteral("btNewServer"))->caption(), QStringLiteral("Neuer Server erfassen"));
        QCOMPARE(bar.band(QStringLiteral("ppFile"))->tool(0)->caption(), QStringLiteral("Neuer Server erfassen"));
        QCOMPARE(tools->tool(0)->caption(), QStringLiteral("Neuer Benutzer erdassen"));
    }

    void subBands_openAsMenus()
    {
        QMainWindow window;
        Bar bar(&window);
        buildSmallLayout(bar);
        const QList<QAction *> menuBarEntries = window.menuBar()->actions();
        // The menu band holds one tool, mnuFile. Its action must open the very menu object of
        // ppFile, since the next line compares pointers.
        QCOMPARE(menuBarEntries.size(), 1);
        QCOMPARE(menuBarEntries.first()->menu(), bar.band(QStringLiteral("ppFile"))->menu());
        // ppServer was added after ppFile: the drop-down entry offers its entries all the same, after the
        // entry's own command.
        QMenu *sub = bar.band(QStringLiteral("ppFile"))->menu()->actions().first()->menu();
        QVERIFY(sub);
        // Stands in for the user opening the menu: a menu filled only on demand has its entries
        // after this signal.
        emit sub->aboutToShow();
        QCOMPARE(sub->actions().first()->objectName(), QStringLiteral("btNewServer"));
        // Skips the entry's own command at 0 and the action at 1. The rest must be the same
        // QAction objects as in the menu of ppServer, in the same order.
        QCOMPARE(sub->actions().mid(2), bar.band(QStringLiteral("ppServer"))->menu()->actions());
        QVERIFY(bar.band(QStringLiteral("ppFile"))->menu()->actions().at(1)->isSeparator());
    }

    void click_raisesToolClickWithTheEntry()
    {
        QMainWindow window;
        Bar bar(&window);
        buildSmallLayout(bar);
        QSignalSpy spy(&bar, &Bar::toolClick);
        // Triggering the action takes the path of a user's choice in the menu, without showing it.
        bar.band(QStringLiteral("ppServer"))->menu()->actions().first()->trigger();
        QCOMPARE(spy.size(), 1);
        auto *tool = spy.first().first().value<BarTool *>();
        QCOMPARE(tool->name(), QStringLiteral("btEditServer"));
        // The collection's tool of the same name has no band, so the band's name proves that the
        // signal carried the entry that was chosen.
        QCOMPARE(tool->band()->name(), QStringLiteral("ppServer"));
    }

    void bandTools_insertRemoveCountAndAddWithOwnIdentity()
    {
        QMainWindow window;
        Bar bar(&window);
        buildSmallLayout(bar);
        BarBand *temp = bar.addBand(QStringLiteral("temp"), QString(), BandType::Popup);
        temp->insertTool(0, bar.tool(QStringLiteral("btEditServer")));
        // Inserting at 0 pushes the earlier entry back. With the tool added next, the order is
        // Tool34, btEditServer, btRptItem.
        temp->insertTool(0, bar.tool(QStringLiteral("Tool34")));
        // Makes a tool directly in the band, with an id of its own. Disabling it must therefore
        // leave btEditServer beside it enabled.
        BarTool *item = temp->addTool(100000, QStringLiteral("btRptItem"));
        item->setCaption(QStringLiteral("Liste.lst"));
        item->setEnabled(false);
        QCOMPARE(temp->count(), 3);
        QCOMPARE(temp->tool(0)->name(), QStringLiteral("Tool34"));
        QCOMPARE(temp->tool(2)->id(), 100000);
        QVERIFY(!temp->menu()->actions().at(2)->isEnabled());
        QVERIFY(bar.tool(QStringLiteral("btEditServer"))->enabled());
        // Takes out Tool34. btEditServer moves up to 0, and the menu must shrink from three
        // actions to two along with the band.
        temp->removeTool(0);
        QCOMPARE(temp->count(), 2);
        QCOMPARE(temp->menu()->actions().size(), 2);
        // With two entries left, index 5 is out of range and must yield nullptr.
        QVERIFY(!temp->tool(5));

        bool shown = false;
        // The handler takes the place of the popup on screen, which would otherwise wait for a
        // user. Its click on entry 0 chooses btEditServer.
        Bar::setPopupHandler([&](BarBand *band) {
            shown = band->name() == QStringLiteral("temp");
            band->tool(0)->click();
        });
        QSignalSpy spy(&bar, &Bar::toolClick);
        // The checks follow at once, so the handler must have run before this call returns.
        temp->popupMenu(QPoint(10, 10));
        QVERIFY(shown);
        QCOMPARE(spy.size(), 1);
        // From here on the pointer temp is not used again; the band is looked up by name instead.
        bar.removeBand(QStringLiteral("temp"));
        QVERIFY(!bar.band(QStringLiteral("temp")));
    }

    void status_captionIsDrawnInTheStatusBar()
    {
        QMainWindow window;
        Bar bar(&window);
        BarTool *status = bar.addTool(9, QStringLiteral("btStatus"));
        status->setKind(ToolKind::StatusText);
        status->setCaption(QStringLiteral("Bereit ..."));
        BarBand *band = bar.addBand(QStringLiteral("bndStatus"), QStringLiteral("Status"), BandType::StatusBar);
        band->insertTool(-1, status);
        // The caption is set on the band's entry, after the band was filled. The label must show
        // the new text with its leading blank.
        band->tool(QStringLiteral("btStatus"))->setCaption(QStringLiteral(" Datenbank einlesen ..."));
        auto *label = window.statusBar()->findChild<QLabel *>(QStringLiteral("btStatus"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral(" Datenbank einlesen ..."));
    }

    void clientArea_reportsTwipsOnResize()
    {
        QMainWindow window;
        Bar bar(&window);
        buildSmallLayout(bar);
        // The spy is set up before the window is resized and shown, so that no report is missed.
        QSignalSpy spy(&bar, &Bar::clientAreaChanged);
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), 2000);
        // Several reports may arrive while the window is laid out; only the last one has to match
        // the final size.
        const QList<QVariant> last = spy.last();
        // Arguments 2 and 3 are the width and height in twips. At 96 dpi a width of 800 pixels
        // would be 800 * 1440 / 96 = 12000 twips.
        QCOMPARE(last.at(2).toDouble(), Twips::fromPixelsX(bar.clientArea()->width(), &window));
        QCOMPARE(last.at(3).toDouble(), bar.clientHeight());
        QVERIFY(bar.clientTop() > 0); // below the menu bar and the tool band
    }

    void layoutChanges_roundTripAndForeignFileRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("toolbar.chg"));
        {
            // The first window and bar end with this block, so the second bar can know of the
            // hidden band only through the file.
            QMainWindow window;
            Bar bar(&window);
            buildSmallLayout(bar);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.findChild<QToolBar *>(QStringLiteral("bndFile"))->hide();
            QVERIFY(bar.saveLayoutChanges(path));
        }
        QMainWindow window;
        Bar bar(&window);
        buildSmallLayout(bar);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(bar.loadLayoutChanges(path));
        // A freshly built layout does not hide this band, so the hidden state must come from the
        // loaded file.
        QVERIFY(window.findChild<QToolBar *>(QStringLiteral("bndFile"))->isHidden());

        const QString foreign = dir.filePath(QStringLiteral("other.chg"));
        QFile file(foreign);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a bar layout\n");
        // Closing writes the buffered text out; before that the bar could find the file empty.
        file.close();
        QVERIFY(!bar.loadLayoutChanges(foreign));
        QVERIFY(!bar.loadLayoutChanges(dir.filePath(QStringLiteral("missing.chg"))));

        // A file that cannot be written is a failure with its reason, and the file there stays.
        QString error;
        QVERIFY(!bar.saveLayoutChanges(dir.filePath(QStringLiteral("fehlt/toolbar.chg")), &error));
        QCOMPARE(error,
            QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: Der Ordner \"%2\" existiert nicht.")
                .arg(dir.filePath(QStringLiteral("fehlt/toolbar.chg")), dir.filePath(QStringLiteral("fehlt"))));
    }

    void layoutChanges_damagedOrHostileFileIsIgnoredAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("toolbar.chg"));
        QByteArray saved;
        {
            QMainWindow window;
            Bar bar(&window);
            buildSmallLayout(bar);
            // Moves the band away from the top, where the layout puts it, so that loading the file
            // has a visible effect.
            window.addToolBar(Qt::LeftToolBarArea, window.findChild<QToolBar *>(QStringLiteral("bndFile")));
            QVERIFY(bar.saveLayoutChanges(path));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            saved = file.readAll();
        }
        // Pins the written form of the band's line, because the damaged variants below are made by
        // cutting and searching this text.
        QVERIFY2(saved.contains("Band=bndFile\t1\t1\t0"), saved.constData());

        QByteArray oneByte = saved;
        // The match starts at the tab, so + 1 hits the digit after it: 1, 1, 0 becomes 9, 1, 0 and
        // the length stays the same.
        oneByte[oneByte.indexOf("\t1\t1\t0") + 1] = '9';
        QByteArray huge = saved;
        huge.append(QByteArray(8 * 1024 * 1024, 'x'));
        QByteArray manyLines = saved;
        // Each line has 19 bytes, so this adds about 1.9 MB: far less than the case before, but
        // with very many lines.
        for (int i = 0; i < 100000; ++i)
            manyLines.append("Band=bndFile\t4\t1\t1\n");
        // Most cases keep the saved text whole and add to it, so a reader that applied lines as it
        // went would already have moved the band. The repeated band is copied from the first band
        // line to the end, without the header.
        const struct
        {
            const char *name;
            QByteArray content;
        } cases[] = {
            { "one byte changed", oneByte },
            { "a band the bar does not have", saved + "Band=bndFremd\t4\t1\t0\n" },
            { "the same band twice", saved + saved.mid(saved.indexOf("Band=")) },
            { "eight megabytes", huge },
            { "a hundred thousand lines", manyLines },
            { "binary junk", QByteArray("TabuloBar 2\n") + QByteArray(4096, '\xff') },
            { "an old state dump", QByteArray("TabuloBar 1\nState=AAAA/wAAAAD9AAAAAA==\n") },
        };
        for (const auto &c : cases) {
            QFile file(path);
            // Truncating matters because the cases differ in length: 4096 bytes of junk follow a
            // file of several megabytes.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.content);
            file.close();
            // Each case gets a new window, so nothing an earlier case did can hide a failure.
            QMainWindow window;
            Bar bar(&window);
            buildSmallLayout(bar);
            auto *band = window.findChild<QToolBar *>(QStringLiteral("bndFile"));
            QVERIFY2(!bar.loadLayoutChanges(path), c.name);
            // A refusal must also leave the layout alone: the saved text asks for the left area,
            // so a band still at the top shows that nothing was applied. The case's name is
            // printed on failure.
            QVERIFY2(window.toolBarArea(band) == Qt::TopToolBarArea, c.name);
        }

        // The file as saved moves the band back where the user put it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The counterpart to the cases above: the same bytes undamaged are accepted, so the
        // refusals came from the damage.
        file.write(saved);
        file.close();
        QMainWindow window;
        Bar bar(&window);
        buildSmallLayout(bar);
        QVERIFY(bar.loadLayoutChanges(path));
        QCOMPARE(window.toolBarArea(window.findChild<QToolBar *>(QStringLiteral("bndFile"))), Qt::LeftToolBarArea);
    }

    void customizeEnd_reportsWhetherTheBandsChanged()
    {
        QMainWindow window;
        Bar bar(&window);
        buildSmallLayout(bar);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy spy(&bar, &Bar::customizeEnd);
        bar.endCustomization();
        QCOMPARE(spy.size(), 1);
        // Taking the signal out empties the spy, so the wait below can end only with a new one.
        QCOMPARE(spy.takeFirst().first().toBool(), false);
        // No call to endCustomization() follows: hiding the band must by itself lead to the
        // signal, now with true. The wait allows for a signal sent later from the event loop.
        window.findChild<QToolBar *>(QStringLiteral("bndFile"))->hide();
        QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), 2000);
        QCOMPARE(spy.takeFirst().first().toBool(), true);
    }

    void lifetime_barDiesWithItsWindow()
    {
        // In the program the bar is a child of its window and goes when the window goes.
        auto *window = new QMainWindow;
        // On the heap, because the window deletes its children. The other tests keep both on the
        // stack and declare the bar second, so it goes first.
        auto *bar = new Bar(window);
        buildSmallLayout(*bar);
        // The small layout already has a band of this name, so the teardown also covers a name
        // that was added twice.
        bar->addBand(QStringLiteral("bdMenu"), QStringLiteral("Menus"), BandType::MenuBar)
            ->insertTool(-1, bar->tool(QStringLiteral("btEditServer")));
        bar->addBand(QStringLiteral("bndStatus"), QStringLiteral("Status"), BandType::StatusBar)
            ->addTool(1, QStringLiteral("btStatus"));
        // QPointer turns null when its object is destroyed, so it can be asked after the delete,
        // unlike the plain pointer.
        QPointer<Bar> watch(bar);
        delete window;
        QVERIFY(watch.isNull());
    }
};

QTEST_MAIN(BarTest)
#include "BarTest.moc"
