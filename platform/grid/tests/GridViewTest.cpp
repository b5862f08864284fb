/*
 * Drives the real grid widget over rows held in memory and checks what the user and the calling
 * code get from it. A test binds a source by address, then acts through GridView or sends mouse
 * and key events to the table, its header or the card view inside it. A choice of row shows in
 * three places that must agree: the grid's current row, the source's current row and the view's
 * selection. Signal spies tell a user's actions from changes made by code. Tests that click on
 * rows first show the window and wait for it, because the click positions come from the laid-out
 * view.
 */
#include "GridCardDelegate.h"
#include "GridModel.h"
#include "GridView.h"
#include "MemoryDataSource.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Builds a fresh source on each call, so two grids never share a current row. It starts on row 0.
// The gaps are deliberate: Notiz is Null for "alpha" and empty text for "gamma", and Domäne is
// Null for "beta".
MemoryDataSource serverRows()
{
    return MemoryDataSource({"id", "KundenID", "Name", "Domäne", "Notiz"},
                            {{1, 3, "alpha", "firma.local", QVariant()},
                             {2, 3, "beta", QVariant(), "Keller"},
                             {3, 3, "gamma", "firma.local", ""}});
}

// Sends a lone press or release to the table header, so that a test can change a section while the
// left button counts as held. The event goes straight to the viewport and needs no shown window.
void pressHeader(GridView &grid, QEvent::Type type)
{
    QWidget *viewport = grid.tableView()->horizontalHeader()->viewport();
    // The button argument names the button that changed, the next one those still held; after a
    // release that is none.
    QMouseEvent event(type, QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}
} // namespace

// Qt Test runs the private slots in their declared order. A slot whose name ends in _data is not a
// test itself: it fills the table for the slot of the same name, which then runs once per table
// row.
class GridViewTest : public QObject
{
    Q_OBJECT
private slots:
    void columns_fitCaptionAndFirstRowsWithoutLayout();
    void layout_roundTripsOrderAndWidths();
    void layout_skipsUnknownColumnsAndRejectsForeignText_data();
    void layout_skipsUnknownColumnsAndRejectsForeignText();
    void codeChanges_raiseNoLayoutSignals();
    void userResize_raisesColumnResized();
    void currentRow_followsSelectionAndFeedsSource();
    void cards_oneCaptionAndFieldsDecideSize();
    void mouse_clickDoubleClickAndRightRelease();
    void doubleClick_rowsListedAgainKeepTheChosenRow();
    void release_onRowsListedAgainChoosesNothing_data();
    void release_onRowsListedAgainChoosesNothing();
    void choice_onlyAHighlightedRowIsChosen_data();
    void choice_onlyAHighlightedRowIsChosen();
    void largeTable_readsOnlyWhatIsDrawn_data();
    void largeTable_readsOnlyWhatIsDrawn();
};

// Without a saved layout, column widths come from the captions and the cell texts. The sample has
// a short column, a long name, notes with line breaks and a text of 2000 characters, one for each
// rule checked below.
void GridViewTest::columns_fitCaptionAndFirstRowsWithoutLayout()
{
    const QString longName = QStringLiteral("dc01.zentrale.mueller.local");
    MemoryDataSource rows({"id", "Name", "Notiz", "Bemerkung"},
                          {{1, "db", "Keller\r\nRack 2, oben\r\n", QStringLiteral("x").repeated(2000)},
                           {2, longName, "\n\nnur die dritte Zeile", QVariant()}});
    GridView grid;
    grid.resize(600, 300);
    grid.setDataSource(&rows);
    const QFontMetrics cells(grid.tableView()->font());
    const QFontMetrics header(grid.tableView()->horizontalHeader()->font());
    const int id = grid.tableView()->columnWidth(grid.columnIndex("id"));
    QVERIFY2(id < 80, qPrintable(QString::number(id))); // not a fixed width: a short column stays short
    QVERIFY(id >= header.horizontalAdvance(QStringLiteral("id")));
    // The column must be wider than the bare text, since a cell needs some margin; at exactly the
    // text's width the name would be cut off.
    QVERIFY(grid.tableView()->columnWidth(grid.columnIndex("Name")) > cells.horizontalAdvance(longName));
    // A very long text is bounded: the other columns stay in sight.
    QVERIFY(grid.tableView()->columnWidth(grid.columnIndex("Bemerkung")) < grid.width());

    // A note of several lines shows in one line, its whole text as a tip.
    const QModelIndex note = grid.model()->index(0, grid.columnIndex("Notiz"));
    // The display text is the first line that holds anything, with an ellipsis if more text
    // follows. "Keller" has "Rack 2, oben" after it and gets one. The next note starts with two
    // empty lines, which are skipped, and ends with its only text, so it gets none.
    QCOMPARE(note.data(Qt::DisplayRole).toString(), QStringLiteral("Keller \u2026"));
    QCOMPARE(note.data(Qt::ToolTipRole).toString(), QStringLiteral("Keller\r\nRack 2, oben\r\n"));
    const QModelIndex third = grid.model()->index(1, grid.columnIndex("Notiz"));
    QCOMPARE(third.data(Qt::DisplayRole).toString(), QStringLiteral("nur die dritte Zeile"));
    // A value of one line has nothing folded away and offers no tip.
    QVERIFY(!grid.model()->index(1, grid.columnIndex("Name")).data(Qt::ToolTipRole).isValid());
}

// Writes one grid's arrangement to text and applies it to a second grid over equal rows. The
// second grid must then produce the very same text, so saving and loading again causes no drift in
// order or widths.
void GridViewTest::layout_roundTripsOrderAndWidths()
{
    MemoryDataSource rows = serverRows();
    GridView grid;
    grid.setDataSource(&rows);
    grid.setColumnVisible("id", false);
    grid.moveColumn(grid.columnIndex("Notiz"), 0);
    grid.setColumnWidth(grid.columnIndex("Name"), 3000);
    const QString text = grid.layoutText();

    // Another node of the same table gets the same arrangement back.
    MemoryDataSource other = serverRows();
    GridView second;
    second.setDataSource(&other);
    QVERIFY(second.applyLayoutText(text));
    second.setColumnVisible("id", false);
    QCOMPARE(second.visualColumns(), grid.visualColumns());
    QCOMPARE(second.columnWidth(second.columnIndex("Name")), grid.columnWidth(grid.columnIndex("Name")));
    QCOMPARE(second.layoutText(), text);
    // The two grids must agree exactly, but the width may differ from the 3000 asked for by less
    // than 30 units.
    QVERIFY(std::abs(second.columnWidth(second.columnIndex("Name")) - 3000) < 30);
}

void GridViewTest::layout_skipsUnknownColumnsAndRejectsForeignText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("order");
    const QStringList unchanged{"id", "KundenID", "Name", "Domäne", "Notiz"};
    // Names match without regard to case, so "NOTIZ" and "name" find their columns, while "Fehlt"
    // is passed over. Listed columns come first in the order of the text; the others follow in
    // their former order, here id, KundenID, Domäne.
    QTest::newRow("unknown and missing columns")
        << R"({"format":"tabulo-grid-layout","version":1,"columns":[{"name":"Fehlt"},{"name":"NOTIZ","width":900},{"name":"name"}]})"
        << true << QStringList{"Notiz", "Name", "id", "KundenID", "Domäne"};
    QTest::newRow("empty text") << QString() << false << unchanged;
    QTest::newRow("another program's layout") << "[Layout]\nColumns=3" << false << unchanged;
    // Well-formed JSON with a known column is still refused when it lacks the format and version
    // entries.
    QTest::newRow("other json") << R"({"columns":[{"name":"Notiz"}]})" << false << unchanged;
}

void GridViewTest::layout_skipsUnknownColumnsAndRejectsForeignText()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QStringList, order);
    MemoryDataSource rows = serverRows();
    GridView grid;
    grid.setDataSource(&rows);
    QCOMPARE(grid.applyLayoutText(text), accepted);
    QStringList names;
    for (int column : grid.visualColumns())
        names << grid.columnName(column);
    // The order is compared for refused texts as well: a refusal must leave the columns untouched,
    // not half rearranged.
    QCOMPARE(names, order);
}

// Code that listens to these signals can treat them as the user's doing. So each way for code to
// change the grid is tried here: binding, hiding, resizing, moving, applying a layout and
// switching the view, and none may raise one.
void GridViewTest::codeChanges_raiseNoLayoutSignals()
{
    MemoryDataSource rows = serverRows();
    GridView grid;
    grid.resize(500, 300);
    grid.show();
    QSignalSpy resized(&grid, &GridView::columnResized);
    QSignalSpy changed(&grid, &GridView::layoutChanged);
    QSignalSpy rowChanged(&grid, &GridView::currentRowChanged);
    grid.setDataSource(&rows);
    grid.setColumnVisible("id", false);
    grid.setColumnVisible("KundenID", false);
    grid.setColumnWidth(grid.columnIndex("Name"), 2500);
    grid.moveColumn(grid.columnIndex("Notiz"), 0);
    QVERIFY(grid.applyLayoutText(grid.layoutText()));
    grid.setViewMode(GridView::ViewMode::Card);
    grid.setViewMode(GridView::ViewMode::Table);
    grid.resize(700, 400);
    MemoryDataSource again = serverRows();
    grid.setDataSource(&again);
    // Handles events still queued from showing and resizing, so that a signal raised late is
    // counted too.
    QCoreApplication::processEvents();
    QCOMPARE(resized.count(), 0);
    QCOMPARE(changed.count(), 0);
    // Binding takes over the source's own current row, here row 0 both times, and does not report
    // it as a change.
    QCOMPARE(rowChanged.count(), 0);
}

void GridViewTest::userResize_raisesColumnResized()
{
    MemoryDataSource rows = serverRows();
    GridView grid;
    grid.setDataSource(&rows);
    QSignalSpy resized(&grid, &GridView::columnResized);
    QSignalSpy changed(&grid, &GridView::layoutChanged);
    // The section is resized between press and release, as in a drag of its edge. One signal is
    // expected for it, carrying the column and its new width in pixels.
    pressHeader(grid, QEvent::MouseButtonPress);
    grid.tableView()->horizontalHeader()->resizeSection(2, 211);
    pressHeader(grid, QEvent::MouseButtonRelease);
    QCOMPARE(resized.count(), 1);
    QCOMPARE(resized.at(0).at(0).toInt(), 2);
    QCOMPARE(resized.at(0).at(1).toInt(), 211);
    // A column moved by the user is a change already in force.
    grid.tableView()->horizontalHeader()->moveSection(0, 3);
    // One layoutChanged is the total for the whole test, so the resize and the move together raise
    // it just once.
    QCOMPARE(changed.count(), 1);
}

void GridViewTest::currentRow_followsSelectionAndFeedsSource()
{
    MemoryDataSource rows = serverRows();
    // The row is set before binding: the grid must adopt the source's row 2 instead of pushing a
    // row of its own into the source.
    rows.setCurrentRow(2);
    GridView grid;
    QSignalSpy rowChanged(&grid, &GridView::currentRowChanged);
    grid.setDataSource(&rows);
    QCOMPARE(grid.currentRow(), 2);
    QCOMPARE(grid.value("NAME").toString(), QStringLiteral("gamma"));
    grid.setCurrentRow(1);
    QCOMPARE(rows.currentRow(), 1);
    QCOMPARE(grid.value("Name").toString(), QStringLiteral("beta"));
    QVERIFY(grid.value("Domäne").isNull());
    QVERIFY(!grid.value("Fehlt").isValid());
    // Only setCurrentRow(1) is reported, with the new row first and the old one second: 1, then 2.
    // Unlike the layout signals, this one also reports a change made by code.
    QCOMPARE(rowChanged.count(), 1);
    QCOMPARE(rowChanged.at(0).at(0).toInt(), 1);
    QCOMPARE(rowChanged.at(0).at(1).toInt(), 2);
    // The card view shows the same current row.
    grid.setViewMode(GridView::ViewMode::Card);
    QCOMPARE(grid.cardView()->currentIndex().row(), 1);

    MemoryDataSource none({"id"}, QList<QVariantList>{});
    // This source still says its current row is 0 although it has no rows. The grid must check
    // that against the row count and answer -1.
    grid.setDataSource(&none);
    QCOMPARE(grid.currentRow(), -1);
    QVERIFY(!grid.value("id").isValid());

    // Rows without a current one (the chosen record has gone) show none chosen, not the first.
    MemoryDataSource unchosen = serverRows();
    unchosen.setCurrentRow(-1);
    grid.setDataSource(&unchosen);
    QCOMPARE(grid.currentRow(), -1);
    QVERIFY(!grid.value("Name").isValid());
    QVERIFY(grid.tableView()->selectionModel()->selectedRows().isEmpty());
    // The source keeps its -1 as well: binding must not write a first row back into it.
    QCOMPARE(unchosen.currentRow(), -1);
}

// At most one field is the card's caption. Setting a new one replaces the old, and clearing a
// field that is not the caption changes nothing: after the first two calls "Modell" still holds
// it.
void GridViewTest::cards_oneCaptionAndFieldsDecideSize()
{
    MemoryDataSource rows({"id", "Bezeichnung", "Modell", "Zuordnung"}, {{1, "C:", "WD", "x"}});
    GridView grid;
    grid.setDataSource(&rows);
    grid.setViewMode(GridView::ViewMode::Card);
    QVERIFY(grid.setCardCaption("Modell", true));
    QVERIFY(grid.setCardCaption("Bezeichnung", false));
    QVERIFY(grid.isCardCaption("modell"));
    QVERIFY(grid.setCardCaption("Zuordnung", true));
    QVERIFY(grid.isCardCaption("Zuordnung"));
    QVERIFY(!grid.isCardCaption("Modell"));
    // An unknown field returns false and leaves the present caption in place.
    QVERIFY(!grid.setCardCaption("Kunde", true));
    QVERIFY(grid.isCardCaption("Zuordnung"));

    auto *delegate = qobject_cast<GridCardDelegate *>(grid.cardView()->itemDelegate());
    QVERIFY(delegate);
    const int tall = delegate->cardSize().height();
    grid.setColumnVisible("id", false);
    grid.setColumnVisible("Zuordnung", false);
    // A card is as tall as its visible fields need, so hiding two of the four must shrink it at
    // once, with no new binding.
    QVERIFY(delegate->cardSize().height() < tall);
    grid.setCardWidth(2880);
    // A twip is 1/1440 inch, so 2880 make 2 inches, or 192 pixels at 96 dpi. The view's grid step
    // is 4 pixels wider than the card, here 196, which leaves a gap between neighbours.
    QCOMPARE(delegate->cardSize().width(), grid.twipsToPixels(2880));
    QCOMPARE(grid.cardView()->gridSize().width(), grid.twipsToPixels(2880) + 4);
}

void GridViewTest::mouse_clickDoubleClickAndRightRelease()
{
    MemoryDataSource rows = serverRows();
    GridView grid;
    grid.resize(400, 300);
    grid.setDataSource(&rows);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy clicked(&grid, &GridView::clicked);
    QSignalSpy doubleClicked(&grid, &GridView::doubleClicked);
    QSignalSpy mouseUp(&grid, &GridView::mouseUp);
    QWidget *viewport = grid.tableView()->viewport();
    // Model row 1, column 2 is the Name cell of "beta". The point is in viewport coordinates,
    // which the mouse helpers expect.
    const QPoint at = grid.tableView()->visualRect(grid.model()->index(1, 2)).center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(grid.currentRow(), 1);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QCOMPARE(doubleClicked.count(), 1);
    // The left clicks have filled these spies too; they are emptied so that the counts below
    // belong to the right button alone.
    mouseUp.clear();
    clicked.clear();
    QTest::mouseClick(viewport, Qt::RightButton, {}, at);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(mouseUp.count(), 1);
    QCOMPARE(mouseUp.at(0).at(0).value<Qt::MouseButton>(), Qt::RightButton);
    // The signal gives positions relative to the whole grid, not to the viewport, whose origin is
    // shifted by the header above the rows.
    QCOMPARE(mouseUp.at(0).at(2).toInt(), viewport->mapTo(&grid, at).x());
}

void GridViewTest::doubleClick_rowsListedAgainKeepTheChosenRow()
{
    // The double-click's command saves a renamed record and lists the rows again, sorted anew: "beta"
    // became "zeta", now the last row, and is the row chosen.
    MemoryDataSource rows = serverRows();
    MemoryDataSource sorted({"id", "KundenID", "Name", "Domäne", "Notiz"},
                            {{1, 3, "alpha", "firma.local", QVariant()},
                             {3, 3, "gamma", "firma.local", ""},
                             {2, 3, "zeta", QVariant(), "Keller"}});
    sorted.setCurrentRow(2);
    GridView grid;
    grid.resize(400, 300);
    grid.setDataSource(&rows);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The source is swapped inside the signal, while the double-click is still being handled.
    // Whatever the grid or Qt does afterwards, the release included, meets the new rows under an
    // unmoved pointer.
    connect(&grid, &GridView::doubleClicked, &grid, [&grid, &sorted] { grid.setDataSource(&sorted); });
    QWidget *viewport = grid.tableView()->viewport();
    const QPoint at = grid.tableView()->visualRect(grid.model()->index(1, 2)).center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QCOMPARE(grid.currentRow(), 1);

    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    // The pointer still lies on the second row, "gamma"; the chosen record is "zeta".
    QCOMPARE(grid.currentRow(), 2);
    QCOMPARE(grid.value("Name").toString(), QStringLiteral("zeta"));
    // The highlight must follow the record as well. If the rest of the double-click chose by
    // position, row 1 would be selected here.
    QCOMPARE(grid.tableView()->selectionModel()->selectedRows(), QModelIndexList({ grid.model()->index(2, 0) }));
    QCOMPARE(sorted.currentRow(), 2);
}

void GridViewTest::release_onRowsListedAgainChoosesNothing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("onTheRelease"); // the rows are read again by the release's own command (a context menu's)
    QTest::newRow("table, command on the release") << int(GridView::ViewMode::Table) << true;
    QTest::newRow("cards, command on the release") << int(GridView::ViewMode::Card) << true;
    QTest::newRow("table, read between press and release") << int(GridView::ViewMode::Table) << false;
}

void GridViewTest::release_onRowsListedAgainChoosesNothing()
{
    QFETCH(int, mode);
    QFETCH(bool, onTheRelease);
    // "beta" is chosen and right-clicked; its delete lists the rows again without it, and "gamma" moves up
    // under the pointer. The release that follows the command is nobody's choice of "gamma".
    MemoryDataSource rows = serverRows();
    MemoryDataSource left({ "id", "KundenID", "Name", "Domäne", "Notiz" },
        { { 1, 3, "alpha", "firma.local", QVariant() }, { 3, 3, "gamma", "firma.local", "" } });
    // The deleted record was the chosen one, so the new list starts with no current row.
    left.setCurrentRow(-1);
    GridView grid;
    grid.resize(400, 300);
    grid.setDataSource(&rows);
    grid.setViewMode(GridView::ViewMode(mode));
    QAbstractItemView *view
        = mode == int(GridView::ViewMode::Card) ? static_cast<QAbstractItemView *>(grid.cardView()) : grid.tableView();
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy mouseUp(&grid, &GridView::mouseUp);
    if (onTheRelease) {
        // The left click that first chooses "beta" also raises mouseUp. Testing for the right
        // button keeps the rows in place until the release meant to replace them.
        connect(&grid, &GridView::mouseUp, &grid, [&](Qt::MouseButton button) {
            if (button == Qt::RightButton)
                grid.setDataSource(&left);
        });
    }
    // A card stands for a whole row and is addressed by column 0; the table is clicked in its Name
    // column.
    const QPoint at = view->visualRect(grid.model()->index(1, mode == int(GridView::ViewMode::Card) ? 0 : 2)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(grid.value("Name").toString(), QStringLiteral("beta"));

    QTest::mousePress(view->viewport(), Qt::RightButton, {}, at);
    // In this case the press falls on the old rows and the release on the new ones.
    if (!onTheRelease)
        grid.setDataSource(&left);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, at);
    // One release from the left click and one from the right button: replacing the rows must not
    // swallow the signal.
    QCOMPARE(mouseUp.count(), 2);
    // Guards the test itself: with no row under the pointer, the -1 checks below would pass
    // without proving anything.
    QCOMPARE(view->indexAt(at).row(), 1); // "gamma" lies under the pointer now
    QCOMPARE(grid.currentRow(), -1);
    QCOMPARE(left.currentRow(), -1);
    QVERIFY(view->selectionModel()->selectedIndexes().isEmpty());

    // The next click is a choice again.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(grid.value("Name").toString(), QStringLiteral("gamma"));
}

void GridViewTest::choice_onlyAHighlightedRowIsChosen_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("table") << int(GridView::ViewMode::Table);
    QTest::newRow("cards") << int(GridView::ViewMode::Card);
}

void GridViewTest::choice_onlyAHighlightedRowIsChosen()
{
    QFETCH(int, mode);
    // The rows are listed again after their chosen record went: none is highlighted, none is chosen.
    MemoryDataSource rows = serverRows();
    rows.setCurrentRow(-1);
    QWidget window;
    // The line edit gives the focus somewhere else to go, so that it can come back to the grid.
    auto *other = new QLineEdit(&window);
    auto *grid = new GridView(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(other);
    layout->addWidget(grid);
    window.resize(500, 500);
    grid->setDataSource(&rows);
    grid->setViewMode(GridView::ViewMode(mode));
    QAbstractItemView *view = mode == int(GridView::ViewMode::Card) ? static_cast<QAbstractItemView *>(grid->cardView())
                                                                     : grid->tableView();
    window.show();
    // Waiting for exposure is not enough here: a widget has keyboard focus only in the active
    // window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy rowChanged(grid, &GridView::currentRowChanged);
    QSignalSpy doubleClicked(grid, &GridView::doubleClicked);
    // Gathers all signs of a choice, so that no step can leave one behind. A failed check inside
    // the lambda returns from the lambda only; the failure is recorded, but the test goes on.
    const auto nothingChosen = [&] {
        QCOMPARE(grid->currentRow(), -1);
        QCOMPARE(rows.currentRow(), -1);
        QVERIFY(!grid->value("Name").isValid());
        QVERIFY(view->selectionModel()->selectedIndexes().isEmpty());
        QCOMPARE(rowChanged.count(), 0);
    };

    // The focus coming back to the grid (as after a message box) puts Qt's cursor on no row.
    other->setFocus(Qt::OtherFocusReason);
    grid->setFocus(Qt::ActiveWindowFocusReason);
    QVERIFY(view->hasFocus());
    nothingChosen();
    // Qt keeps its current index apart from the selection, and gaining focus can set it. The check
    // is repeated while events run, which leaves the grid time to clear it.
    QTRY_VERIFY(!view->currentIndex().isValid());

    // A click or double-click beside the rows chooses nothing.
    const QRect last = view->visualRect(grid->model()->index(2, 0));
    // A point 40 pixels under the last row. The two checks after it make sure that it lies inside
    // the viewport and on no row, in both views.
    const QPoint below(4, last.bottom() + 40);
    QVERIFY(below.y() < view->viewport()->height());
    QVERIFY(!view->indexAt(below).isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, below);
    nothingChosen();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, below);
    nothingChosen();
    QCOMPARE(doubleClicked.count(), 0);

    // The first arrow key chooses the first row, highlighted.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(grid->currentRow(), 0);
    QCOMPARE(rows.currentRow(), 0);
    QVERIFY(view->selectionModel()->isSelected(grid->model()->index(0, 0)));
    QCOMPARE(rowChanged.count(), 1);

    // A click on a row chooses it; Ctrl and a click takes the highlight away, and with it the choice.
    const QPoint second = view->visualRect(grid->model()->index(1, mode == int(GridView::ViewMode::Card) ? 0 : 2)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(grid->value("Name").toString(), QStringLiteral("beta"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, second);
    QCOMPARE(grid->currentRow(), -1);
    QCOMPARE(rows.currentRow(), -1);
    QVERIFY(!grid->value("Name").isValid());
    // Three changes so far: to row 0 by the arrow key, to row 1 by the click and to -1 by Ctrl and
    // the click.
    QCOMPARE(rowChanged.count(), 3);
    QCOMPARE(rowChanged.last().at(0).toInt(), -1);

    // With nothing highlighted, the arrow key starts at the first row again, as on a fresh list: it does not
    // go on from the row that lost its highlight.
    QTRY_VERIFY(!view->currentIndex().isValid());
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(grid->currentRow(), 0);
    QVERIFY(view->selectionModel()->isSelected(grid->model()->index(0, 0)));
}

void GridViewTest::largeTable_readsOnlyWhatIsDrawn_data()
{
    QTest::addColumn<GridView::ViewMode>("mode");
    QTest::newRow("table") << GridView::ViewMode::Table;
    QTest::newRow("cards") << GridView::ViewMode::Card;
}

// Counts the distinct rows the grid asks for out of 200000. A grid that walked the whole table to
// measure, lay out or select would show up here as a large set of rows read.
void GridViewTest::largeTable_readsOnlyWhatIsDrawn()
{
    QFETCH(GridView::ViewMode, mode);
    // Cells are computed when asked for, so the rows take no memory: row 0 has id 1 and the texts
    // "0".
    MemoryDataSource rows({"id", "Name", "Wert"}, 200000,
                          [](int row, int field) { return field == 0 ? QVariant(row + 1) : QVariant(QString::number(row)); });
    GridView grid;
    grid.resize(600, 400);
    // The mode is set before binding, so the card case never lays out these rows in the table
    // first.
    grid.setViewMode(mode);
    grid.setDataSource(&rows);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCoreApplication::processEvents();
    // Some rows must have been read, otherwise nothing was drawn and the upper limit would hold
    // for no reason.
    QVERIFY(!rows.rowsRead().isEmpty());
    QVERIFY2(rows.rowsRead().size() < 60, qPrintable(QString::number(rows.rowsRead().size())));

    // Repainting reads the drawn rows again from the snapshot, never more of them.
    const auto firstRead = rows.rowsRead();
    grid.update();
    // Both viewports are repainted at once, whichever is shown. The set only grows, so equality
    // means that no further row was touched.
    grid.tableView()->viewport()->repaint();
    grid.cardView()->viewport()->repaint();
    QCOMPARE(rows.rowsRead(), firstRead);

    // Jumping to the last row reads around it only.
    rows.forgetReads();
    grid.setCurrentRow(199999);
    if (mode == GridView::ViewMode::Table)
        grid.tableView()->scrollTo(grid.model()->index(199999, 0));
    else
        grid.cardView()->scrollTo(grid.model()->index(199999, 0));
    QCoreApplication::processEvents();
    grid.repaint();
    // Rows count from 0, so 199999 is the last of 200000; reading it proves that the jump got
    // there.
    QVERIFY(rows.rowsRead().contains(199999));
    QVERIFY(rows.rowsRead().size() < 60);
}

// Supplies main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(GridViewTest)
#include "GridViewTest.moc"
