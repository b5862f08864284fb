/*
 * Puts TreeView through its public interface with Qt Test. Each test function builds its own tree
 * on the stack and loads it through fill(), so the tests share no state and can run alone or in
 * any order. The expected counts (4 nodes, 2 children of the root) rest on what fill() adds, so a
 * change there moves them too. Tests that need painting or geometry show the widget and wait until
 * it is exposed; the others work on a tree that is never shown.
 */
#include <QtTest>
#include <QScrollBar>

#include "TreeView.h"

/** The tree stand-in: nodes by key, errors the main window branches on, selection and mouse. */
class TreeViewTest : public QObject
{
    Q_OBJECT

private:
    // One red pixmap serves all keys, because the tests compare image keys and not pixels.
    // "nosuchimage" must stay out of the list: a row of the refusal test depends on its absence.
    static QHash<QString, QIcon> images()
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        QHash<QString, QIcon> list;
        for (const char *key : {"router", "user", "folder", "openfolder", "unknown", "property"})
            list.insert(QString::fromLatin1(key), QIcon(pixmap));
        return list;
    }

    // Builds root > (Kunden:ID=1 > Eigenschaften:KundenID=1, Kunden:ID=2). The order counts: the
    // image list comes first so that the image keys are checked against it, and a parent must be
    // added before its children, since a missing relative throws.
    static void fill(TreeView &tree)
    {
        tree.setImageList(images());
        tree.addNode(QString(), TreeRelation::First, QStringLiteral("root"), QStringLiteral("Netzwerke"),
                     QStringLiteral("router"));
        tree.addNode(QStringLiteral("root"), TreeRelation::Child, QStringLiteral("Kunden:ID=1"), QStringLiteral("Alpha"),
                     QStringLiteral("user"));
        tree.addNode(QStringLiteral("root"), TreeRelation::Child, QStringLiteral("Kunden:ID=2"), QStringLiteral("Beta"),
                     QStringLiteral("user"));
        // The only node given its own selected image; the others leave it empty, which is why the
        // root later reports "router" for both.
        tree.addNode(QStringLiteral("Kunden:ID=1"), TreeRelation::Child, QStringLiteral("Eigenschaften:KundenID=1"),
                     QStringLiteral("Eigenschaften"), QStringLiteral("folder"), QStringLiteral("openfolder"));
    }

private slots:
    void add_appendsAsLastChildWithParentAndPath()
    {
        TreeView tree;
        fill(tree);
        TreeNode *root = tree.node(QStringLiteral("root"));
        // Only direct children count: of the four nodes, "Eigenschaften" hangs below Alpha, so the
        // root has two.
        QCOMPARE(root->children(), 2);
        QCOMPARE(root->childNode(0)->text(), QStringLiteral("Alpha"));
        QCOMPARE(root->lastChildNode()->key(), QStringLiteral("Kunden:ID=2"));
        TreeNode *props = tree.node(QStringLiteral("Eigenschaften:KundenID=1"));
        QCOMPARE(props->parentNode()->key(), QStringLiteral("Kunden:ID=1"));
        // The path joins the texts, not the keys, from the root down; the separator is a single
        // backslash, doubled only in the literal.
        QCOMPARE(props->fullPath(), QStringLiteral("Netzwerke\\Alpha\\Eigenschaften"));
        QCOMPARE(props->image(), QStringLiteral("folder"));
        QCOMPARE(props->selectedImage(), QStringLiteral("openfolder"));
        QCOMPARE(root->selectedImage(), QStringLiteral("router"));
        QCOMPARE(tree.nodeCount(), 4);
    }

    void throttledPaints_treeIsPaintedOnceItsWindowIsUp()
    {
        // A long fill began before the window was shown: the tree comes up painted with it, not only
        // when the fill ends.
        TreeView tree;
        fill(tree);
        tree.setPaintThrottled(true);
        struct PaintCount : QObject
        {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                paints += event->type() == QEvent::Paint ? 1 : 0;
                // Returning false passes the event on, so the viewport still paints while it is
                // being counted.
                return false;
            }
        } count;
        // Item views paint on their viewport, so a filter on the tree itself would miss these
        // events. It is installed before show() so that the first paint is counted.
        tree.viewport()->installEventFilter(&count);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTRY_VERIFY(count.paints > 0);
        // Shows that the counted paint came while throttling was still on, not because it had
        // ended.
        QVERIFY(tree.paintThrottled());
        tree.setPaintThrottled(false);
    }

    void add_refusesWithNumber_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("number");
        // Each row breaks one rule and keeps the other two values valid, so the number can come
        // from that rule alone.
        QTest::newRow("duplicate key") << "root" << "Kunden:ID=1" << "user" << 35602;
        QTest::newRow("missing relative") << "Kunden:ID=9" << "Server:ID=1" << "user" << 35601;
        QTest::newRow("image not in list") << "root" << "Kunden:ID=3" << "nosuchimage" << 35601;
    }

    void add_refusesWithNumber()
    {
        QFETCH(QString, relative);
        QFETCH(QString, key);
        QFETCH(QString, image);
        QFETCH(int, number);
        TreeView tree;
        fill(tree);
        try {
            tree.addNode(relative, TreeRelation::Child, key, QStringLiteral("x"), image);
            // Reached only when nothing was thrown; QFAIL returns from the function, so the checks
            // below run only after a refusal.
            QFAIL("the tree accepted the node");
        } catch (const TreeError &error) {
            QCOMPARE(error.number(), number);
            QVERIFY(!error.description().isEmpty());
        }
        // A refused node must leave no trace, neither in the key index (still 4) nor among the
        // root's children (still 2).
        QCOMPARE(tree.nodeCount(), 4);
        QCOMPARE(tree.node(QStringLiteral("root"))->children(), 2);
    }

    void lookup_missingKeyThrowsOrGivesNull()
    {
        TreeView tree;
        fill(tree);
        QVERIFY(!tree.findNode(QStringLiteral("Kunden:ID=7")));
        QVERIFY_THROWS_EXCEPTION(TreeError, tree.node(QStringLiteral("Kunden:ID=7")));
    }

    void remove_dropsTheSubtreeKeys()
    {
        TreeView tree;
        fill(tree);
        tree.removeNode(QStringLiteral("Kunden:ID=1"));
        QVERIFY(!tree.findNode(QStringLiteral("Eigenschaften:KundenID=1")));
        // Of 4 nodes, Alpha and its "Eigenschaften" child are gone; the root and Beta remain.
        QCOMPARE(tree.nodeCount(), 2);
        // The key is free again.
        tree.addNode(QStringLiteral("root"), TreeRelation::Child, QStringLiteral("Kunden:ID=1"), QStringLiteral("A"),
                     QStringLiteral("user"));
        tree.clearNodes();
        // The key index and the widget's own items are separate stores, so both are checked for
        // being empty.
        QCOMPARE(tree.nodeCount(), 0);
        QCOMPARE(tree.topLevelItemCount(), 0);
    }

    void longNames_scrollHorizontallyInsteadOfBeingCut()
    {
        TreeView tree;
        fill(tree);
        tree.resize(160, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        // The column follows only the nodes that are shown, so the long name's parent has to be
        // open before the name is added.
        tree.expandAll();
        const QString name = QStringLiteral("Ingenieurbüro Müller-Lüdenscheidt und Partner, Niederlassung Süd");
        tree.addNode(QStringLiteral("Kunden:ID=1"), TreeRelation::Child, QStringLiteral("Server:ID=7"), name,
                     QStringLiteral("unknown"));
        // A lower bound: text plus icon, without indentation or margins, so the column may be
        // wider than this but not narrower.
        const int needed = tree.fontMetrics().horizontalAdvance(name) + tree.iconSize().width();
        // Guards the test itself: if the name fitted into the viewport, the scroll checks would
        // prove nothing.
        QVERIFY(needed > tree.viewport()->width());
        // Polls, because the column may be fitted only once the event loop runs again.
        QTRY_VERIFY(tree.columnWidth(0) >= needed);
        QVERIFY(tree.horizontalScrollBar()->maximum() > 0);
        QCOMPARE(tree.textElideMode(), Qt::ElideNone);

        // Without the long name the column narrows again, never below the tree's width.
        const int scrollRange = tree.horizontalScrollBar()->maximum();
        tree.removeNode(QStringLiteral("Server:ID=7"));
        QTRY_VERIFY(tree.columnWidth(0) < needed);
        QVERIFY(tree.columnWidth(0) >= tree.viewport()->width());
        QVERIFY(tree.horizontalScrollBar()->maximum() < scrollRange);
    }

    void mouse_clickRaisesNodeClickRightButtonLeavesSelection()
    {
        TreeView tree;
        fill(tree);
        // Beta has a row on the screen, and so a usable rectangle, only while the root is open.
        tree.node(QStringLiteral("root"))->setExpanded(true);
        tree.resize(300, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QSignalSpy clicks(&tree, &TreeView::nodeClick);
        QSignalSpy ups(&tree, &TreeView::mouseUp);

        tree.setSelectedNode(tree.node(QStringLiteral("root")));
        // Selecting from code must stay silent; the counts of clicks below start from this zero.
        QCOMPARE(clicks.size(), 0);

        TreeNode *beta = tree.node(QStringLiteral("Kunden:ID=2"));
        // visualItemRect() gives viewport coordinates, so the same point fits hitTest(), the
        // simulated clicks and the position in mouseUp.
        const QPoint betaPos = tree.visualItemRect(beta).center();
        QCOMPARE(tree.hitTest(betaPos), beta);
        // Three rows are shown at the top of a tree 300 pixels high, so y = 290 lies in the empty
        // area below them.
        QVERIFY(!tree.hitTest(QPoint(5, 290)));

        // The right button must report its release through mouseUp but leave the root selected and
        // raise no nodeClick.
        QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, betaPos);
        QCOMPARE(tree.selectedNode()->key(), QStringLiteral("root"));
        QCOMPARE(clicks.size(), 0);
        QCOMPARE(ups.size(), 1);
        QCOMPARE(ups.first().at(0).value<Qt::MouseButton>(), Qt::RightButton);
        QCOMPARE(ups.first().at(2).toPoint(), betaPos);

        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, betaPos);
        QCOMPARE(tree.selectedNode(), beta);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.first().first().value<TreeNode *>(), beta);
    }
};

// Creates a full QApplication, which the widgets and the pixmaps in images() need.
QTEST_MAIN(TreeViewTest)
#include "TreeViewTest.moc"
