/*
 * Pins down the arithmetic of ColumnLayout: how the usable width is shared out, how widths become
 * percent texts, and how typed or stored texts become widths again. The cases start from
 * layoutWith with two fields, which makes three columns because the count column comes first. With
 * 6000 usable twips each column starts at 2000.
 */
#include "ColumnLayout.h"

#include <QTest>

namespace {

/** A layout on a grid 6050 twips wide (6000 usable) with the count column and the given fields. */
ColumnLayout layoutWith(const QStringList &fields)
{
    ColumnLayout layout;
    layout.setGridWidth(6050);
    layout.setFields(fields);
    return layout;
}

QList<int> widths(const ColumnLayout &layout)
{
    QList<int> result;
    for (const ColumnLayout::Column &column : layout.columns())
        result << column.Width;
    return result;
}

} // namespace

class ColumnLayoutTest : public QObject
{
    Q_OBJECT
private slots:
    void ticking_givesEqualSharesLastTakesRest();
    void dragging_spreadsDifferenceOverOthers();
    void dragging_belowZeroShowsZero();
    void typing_showsSumAndDifference_data();
    void typing_showsSumAndDifference();
    void layout_roundTripsWithMarkers();
    void layout_thatDoesNotFitKeepsEqualShares();
    void getColWidth_unsetEntryTakesEqualShare();
};

void ColumnLayoutTest::ticking_givesEqualSharesLastTakesRest()
{
    ColumnLayout layout = layoutWith({ QStringLiteral("Name"), QStringLiteral("Typ") });
    QCOMPARE(widths(layout), (QList<int> { 2000, 2000, 2000 }));
    // 2000 of 6000 is 33.3 percent, shown as 33; the last column shows 100 - 33 - 33 = 34, so the
    // texts add up to 100.
    QCOMPARE(layout.cells(), (QStringList { "33%", "33%", "34%" }));
    QCOMPARE(layout.layoutText(), QStringLiteral("33%|33%|34%"));
    // Index 0 is the count column, so the first field is found at index 1.
    QCOMPARE(layout.colInfo().at(1).Name, QStringLiteral("Name"));
    QCOMPARE(layout.colInfo().at(1).Width, 2000.0);
}

void ColumnLayoutTest::dragging_spreadsDifferenceOverOthers()
{
    ColumnLayout layout = layoutWith({ QStringLiteral("Name"), QStringLiteral("Typ") });
    // The count column grows by 1000, and the other two give up 500 each.
    layout.dragColumn(0, 3000);
    QCOMPARE(widths(layout), (QList<int> { 3000, 1500, 1500 }));
    QCOMPARE(layout.cells(), (QStringList { "50%", "25%", "25%" }));
    QCOMPARE(layout.labelText(), QStringLiteral("Aktuelle Breite: 100 %"));
    QCOMPARE(layout.labelColor(), QColor(Qt::black));

    // A marker typed in front of a share stays through a drag; a new tick returns to equal shares.
    layout.applyTypedCells({ "50%", ">25%", "25%" });
    // The last column shrinks from 1500 to 1000, so the others gain 250 each: 3250 is 54 percent,
    // 1750 is 29, and 17 is left.
    layout.dragColumn(2, 1000);
    QCOMPARE(layout.cells(), (QStringList { "54%", ">29%", "17%" }));
    layout.setFields({ QStringLiteral("Name"), QStringLiteral("Typ"), QStringLiteral("Pfad") });
    QCOMPARE(layout.cells(), (QStringList { "25%", "25%", "25%", "25%" }));
}

void ColumnLayoutTest::dragging_belowZeroShowsZero()
{
    ColumnLayout layout = layoutWith({ QStringLiteral("Name"), QStringLiteral("Typ") });
    layout.dragColumn(1, 5000);
    // 3000 more for Name: 1500 taken from each other column leaves 500 each.
    QCOMPARE(layout.cells(), (QStringList { "8%", "83%", "9%" }));
    // Another 1600 would take 800 from columns that have only 500, so both stop at 0. The dragged
    // column keeps its full 6600, which is 110 percent.
    layout.dragColumn(1, 6600);
    QCOMPARE(layout.colInfo().at(0).Width, 0.0);
    QCOMPARE(layout.colInfo().at(2).Width, 0.0);
    QCOMPARE(layout.cells(), (QStringList { "0%", "110%", "0%" }));
}

// Typed shares are taken of 6000 and are not forced to fit. The difference is 100 less the sum,
// hence -10 for 110. A sum of 100 ends in a space here, unlike the label after a drag.
void ColumnLayoutTest::typing_showsSumAndDifference_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("adds up") << QStringList { "20%", ">40%", "40%" } << "Aktuelle Breite: 100 % " << QColor(Qt::black)
                             << QList<int> { 1200, 2400, 2400 };
    QTest::newRow("90") << QStringList { "20%", "30%", "40%" } << "Aktuelle Breite: 90 % (Differenz = 10%)"
                        << QColor(Qt::red) << QList<int> { 1200, 1800, 2400 };
    QTest::newRow("too much") << QStringList { "50%", "50%", "10%" } << "Aktuelle Breite: 110 % (Differenz = -10%)"
                              << QColor(Qt::red) << QList<int> { 3000, 3000, 600 };
    // A text that is no number changes no width, and counts as nothing.
    QTest::newRow("not a number") << QStringList { "abc%", "50%", "50%" } << "Aktuelle Breite: 100 % "
                                  << QColor(Qt::black) << QList<int> { 2000, 3000, 3000 };
}

void ColumnLayoutTest::typing_showsSumAndDifference()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, label);
    QFETCH(QColor, color);
    QFETCH(QList<int>, widths);
    ColumnLayout layout = layoutWith({ QStringLiteral("Name"), QStringLiteral("Typ") });
    layout.applyTypedCells(typed);
    QCOMPARE(layout.labelText(), label);
    QCOMPARE(layout.labelColor(), color);
    // The fetched variable hides the helper of the same name, so the function needs the leading
    // colons.
    QCOMPARE(::widths(layout), widths);
    // Typed text comes back unchanged, even "abc%", which sets no width.
    QCOMPARE(layout.layoutText(), typed.join(u'|'));
    QCOMPARE(ColumnLayout::finishCellEdit(QStringLiteral("40")), QStringLiteral("40%"));
    QCOMPARE(ColumnLayout::finishCellEdit(QStringLiteral(">40%")), QStringLiteral(">40%"));
}

void ColumnLayoutTest::layout_roundTripsWithMarkers()
{
    ColumnLayout layout = layoutWith({ QStringLiteral("Name"), QStringLiteral("Typ") });
    layout.applyLayout(QStringLiteral("10%|>45%|45%"));
    QCOMPARE(widths(layout), (QList<int> { 600, 2700, 2700 }));
    QCOMPARE(layout.layoutText(), QStringLiteral("10%|>45%|45%"));
    // Widths are whole twips, so on a narrow grid a share can come back a point or more off.
    layout.setGridWidth(100);
    // Of 100 twips 50 are usable: 33 percent is 16.5, cut to 16, and 16 of 50 reads back as 32
    // percent. The last column shows the remaining 36.
    layout.applyLayout(QStringLiteral("33%|>33%|34%"));
    QCOMPARE(widths(layout), (QList<int> { 16, 16, 17 }));
    QCOMPARE(layout.layoutText(), QStringLiteral("32%|>32%|36%"));
}

void ColumnLayoutTest::layout_thatDoesNotFitKeepsEqualShares()
{
    ColumnLayout layout = layoutWith({ QStringLiteral("Name"), QStringLiteral("Typ") });
    // Two shares do not match three columns, so the layout is ignored as a whole; an empty text is
    // treated the same way.
    layout.applyLayout(QStringLiteral("10%|90%"));
    QCOMPARE(layout.layoutText(), QStringLiteral("33%|33%|34%"));
    layout.applyLayout(QString());
    QCOMPARE(layout.layoutText(), QStringLiteral("33%|33%|34%"));
}

void ColumnLayoutTest::getColWidth_unsetEntryTakesEqualShare()
{
    ColumnLayout layout = layoutWith({ QStringLiteral("Name"), QStringLiteral("Typ") });
    // "x" is no number, so Typ keeps its 2000 while the other two drop to 0.
    layout.applyTypedCells({ "0%", "0%", "x" });
    // Name and Total have width 0 now: asking for them gives the equal share and sets it.
    QCOMPARE(layout.GetColWidth(QStringLiteral("Name")), 2000.0);
    QCOMPARE(layout.GetColPercent(QStringLiteral("Name")), QStringLiteral("33%"));
    // An unknown name still gets the equal share as its width, but an empty percent text.
    QCOMPARE(layout.GetColWidth(QStringLiteral("Gibtsnicht")), 2000.0);
    QCOMPARE(layout.GetColPercent(QStringLiteral("Gibtsnicht")), QString());
    QCOMPARE(layout.GetRestPercent(), QStringLiteral("67%"));
}

// Needs no window system, as only values and texts are checked. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(ColumnLayoutTest)
#include "ColumnLayoutTest.moc"
