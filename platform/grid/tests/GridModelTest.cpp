/*
 * Checks how a GridModel presents a data source to Qt's views: its size and headers, its column
 * lookup, Null against empty text, and tick boxes. The tests fill a MemoryDataSource, bind it by
 * address with setDataSource and query the model by role, as a view would. Binding a new source
 * replaces the old one, and binding null empties the model.
 */
#include "GridModel.h"
#include "MemoryDataSource.h"

#include <QAbstractItemModelTester>
#include <QTest>

class GridModelTest : public QObject
{
    Q_OBJECT
private slots:
    void binding_passesModelTester();
    void columnOf_ignoresCase();
    void display_nullAndValues();
    void checkBox_tickedValues_data();
    void checkBox_tickedValues();
};

void GridModelTest::binding_passesModelTester()
{
    GridModel model;
    // The tester attaches before the first binding, so the model's signals are checked at each
    // change of source; in QtTest mode a broken rule fails the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    MemoryDataSource three({"id", "Name"}, {{1, "a"}, {2, "b"}, {3, "c"}});
    MemoryDataSource empty({"id", "Name", "KundenID"}, QList<QVariantList>{});
    model.setDataSource(&three);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    model.setDataSource(&empty);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 3);
    // Unbinding here also matters for lifetime: both sources are declared after the model and are
    // destroyed before it.
    model.setDataSource(nullptr);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    QVERIFY(!model.data(model.index(0, 0)).isValid());
}

void GridModelTest::columnOf_ignoresCase()
{
    MemoryDataSource source({"id", "Domäne", "NetzlaufwerkID"}, QList<QVariantList>{});
    GridModel model;
    model.setDataSource(&source);
    QCOMPARE(model.columnOf("ID"), 0);
    // Capital Ä must match ä, which a comparison that folds ASCII letters alone would miss.
    QCOMPARE(model.columnOf("DOMÄNE"), 1);
    QCOMPARE(model.columnOf("NetzLaufwerkID"), 2);
    QCOMPARE(model.columnOf("Kunde"), -1);
}

void GridModelTest::display_nullAndValues()
{
    MemoryDataSource source({"id", "Name", "Notiz"}, {{7, QString(""), QVariant()}});
    GridModel model;
    model.setDataSource(&source);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("7"));
    QCOMPARE(model.data(model.index(0, 1)).toString(), QString());
    // Null stays distinct from "" in the raw value, though both show as nothing.
    QVERIFY(model.data(model.index(0, 2), GridModel::RawValueRole).isNull());
    QVERIFY(!model.data(model.index(0, 1), GridModel::RawValueRole).isNull());
    // A column not set to CheckBox offers no check state, so a view draws no box in it.
    QVERIFY(!model.data(model.index(0, 1), Qt::CheckStateRole).isValid());
}

// Ticked are the numbers -1 and 1, the text "-1" and true; 0 as number or text, Null and empty
// text are not.
void GridModelTest::checkBox_tickedValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("-1 number") << QVariant(-1) << true;
    QTest::newRow("0 number") << QVariant(0) << false;
    QTest::newRow("-1 text") << QVariant(QStringLiteral("-1")) << true;
    QTest::newRow("0 text") << QVariant(QStringLiteral("0")) << false;
    QTest::newRow("1 number") << QVariant(1) << true;
    QTest::newRow("Null") << QVariant() << false;
    QTest::newRow("empty text") << QVariant(QString("")) << false;
    QTest::newRow("bool true") << QVariant(true) << true;
}

void GridModelTest::checkBox_tickedValues()
{
    QFETCH(QVariant, value);
    QFETCH(bool, ticked);
    MemoryDataSource source({"Name", "DHCP"}, {{"lan", value}});
    GridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDataSource(&source);
    model.setColumnType(1, GridColumnType::CheckBox);
    const QModelIndex cell = model.index(0, 1);
    QCOMPARE(model.data(cell, Qt::CheckStateRole).value<Qt::CheckState>(), ticked ? Qt::Checked : Qt::Unchecked);
    QVERIFY(model.flags(cell) & Qt::ItemIsUserCheckable);
    // A tick-box cell gives no display text, otherwise the raw value, such as -1, would be drawn
    // beside the box.
    QVERIFY(!model.data(cell, Qt::DisplayRole).isValid());
}

QTEST_MAIN(GridModelTest)
#include "GridModelTest.moc"
