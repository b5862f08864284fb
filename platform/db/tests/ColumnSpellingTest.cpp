/*
 * Checks on every test engine that a column written in any case comes out in the spelling of the
 * table it belongs to, and that a FORCESEEK deletion goes through an index. The first test
 * compares the translated text with a table of cases and then runs most statements to count their
 * rows; the second fills a table, has it analysed and reads the engine's plan. Each data row gets
 * its own TestDatabase, so a case that changes or deletes rows does not disturb the next.
 */
#include <TestDatabase.h>
#include <db/IndexSeeks.h>
#include <db/Recordset.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using Db::Connection;

/**
 * Columns written without their table in a database whose tables spell one name differently: the
 * program's tables "id", a supplier table added by an update script "ID" and "KUNDENID".
 */
class ColumnSpellingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columnWithoutTable_spelledAsTheStatementsTable_data();
    void columnWithoutTable_spelledAsTheStatementsTable();
    // Qt Test calls the slot ending in _data first and runs the test once for each row it adds.
    // The test fetches only the engine from them.
    void forceSeek_readsThroughTheKeyIndexOnceAnalysed_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void forceSeek_readsThroughTheKeyIndexOnceAnalysed();
};

namespace {

// The supplier table as an update script of SQL Server's Management Studio writes it, with one row
// under customer 1 and one under customer 2.
void addSupplierTable(Connection &c)
{
    // IDENTITY(1,1) numbers the two suppliers 1 and 2 in the order they are inserted; the cases
    // below rely on these values.
    c.execute(QStringLiteral("CREATE TABLE [dbo].[Lieferant]([ID] [int] IDENTITY(1,1) NOT NULL, [KUNDENID] [int] NULL, "
                             "[Name] [nvarchar](50) NULL)"));
    // The customer goes in first, as the supplier row refers to its number. No id is given, so the
    // table has to number the customers 1 and 2 as well.
    for (int customer : { 1, 2 }) {
        c.execute(QStringLiteral("insert into Kunden (Kunde) values ('K%1')").arg(customer));
        c.execute(QStringLiteral("insert into Lieferant (KundenID, Name) values (%1, 'L%1')").arg(customer));
    }
}

} // namespace

void ColumnSpellingTest::columnWithoutTable_spelledAsTheStatementsTable_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<int>("rows"); // rows read or changed; -1: only the translation is compared
    struct Case
    {
        const char *name;
        QString statement;
        QString translation;
        int rows;
    };
    // The expected text is the same for every engine. The union gives 2 rows because both tables
    // hold the ids 1 and 2 and UNION drops the repeats. In the last two cases no table is named,
    // so the whole database decides: "ID" is found as written in Lieferant, while "Id" is spelled
    // so nowhere and becomes the more frequent "id".
    const QList<Case> cases = {
        { "program's table", QStringLiteral("Select * from Kunden where id = 1"),
            QStringLiteral("Select * from \"Kunden\" where \"id\" = 1"), 1 },
        { "script's table", QStringLiteral("Select * from [dbo].[Lieferant] where id = 1"),
            QStringLiteral("Select * from \"Lieferant\" where \"ID\" = 1"), 1 },
        { "update", QStringLiteral("update Kunden set Kunde = 'K' where id = 1"),
            QStringLiteral("update \"Kunden\" set \"Kunde\" = 'K' where \"id\" = 1"), 1 },
        { "short delete", QStringLiteral("DELETE [dbo].[Lieferant] WHERE [id] = 2"),
            QStringLiteral("DELETE FROM \"Lieferant\" WHERE \"ID\" = 2"), 1 },
        { "insert: the list its table's, the select its own",
            QStringLiteral("insert into Lieferant (kundenid, name) select id, Kunde from Kunden where id = 1"),
            QStringLiteral(
                "insert into \"Lieferant\" (\"KUNDENID\", \"Name\") select \"id\", \"Kunde\" from \"Kunden\" "
                "where \"id\" = 1"),
            1 },
        { "aliases in any case",
            QStringLiteral("select K.Kunde, l.id from Kunden k join Lieferant L on l.kundenid = K.id where k.id = 1"),
            QStringLiteral("select \"k\".\"Kunde\", \"L\".\"ID\" from \"Kunden\" \"k\" join \"Lieferant\" \"L\" on "
                           "\"L\".\"KUNDENID\" = \"k\".\"id\" where \"k\".\"id\" = 1"),
            1 },
        { "subquery reads its own table",
            QStringLiteral("select * from Lieferant where kundenid in (select id from Kunden where id = 2)"),
            QStringLiteral("select * from \"Lieferant\" where \"KUNDENID\" in (select \"id\" from \"Kunden\" where "
                           "\"id\" = 2)"),
            1 },
        { "correlated subquery",
            QStringLiteral("select Kunde from Kunden where exists (select * from Lieferant where kundenid = Kunden.id "
                           "and id = 1)"),
            QStringLiteral("select \"Kunde\" from \"Kunden\" where exists (select * from \"Lieferant\" where "
                           "\"KUNDENID\" = \"Kunden\".\"id\" and \"ID\" = 1)"),
            1 },
        { "union", QStringLiteral("select id from Kunden union select id from Lieferant"),
            QStringLiteral("select \"id\" from \"Kunden\" union select \"ID\" from \"Lieferant\""), 2 },
        { "two tables, the spelling written", QStringLiteral("select Kunde from Kunden, Lieferant where ID = 1"),
            QStringLiteral("select \"Kunde\" from \"Kunden\", \"Lieferant\" where \"ID\" = 1"), -1 },
        { "no table: the spelling written where a table has it", QStringLiteral("select 1 as ID"),
            QStringLiteral("select 1 as \"ID\""), 1 },
        { "no table: else as most tables spell it", QStringLiteral("select 1 as Id"),
            QStringLiteral("select 1 as \"id\""), 1 },
    };
    // The engine's name leads the row's name, so a failure shows which engine it belongs to and
    // the names stay distinct.
    for (const QString &engine : TestDatabase::engines()) {
        for (const Case &c : cases)
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(c.name)))
                << engine << c.statement << c.translation << c.rows;
    }
}

void ColumnSpellingTest::columnWithoutTable_spelledAsTheStatementsTable()
{
    QFETCH(QString, engine);
    QFETCH(QString, statement);
    QFETCH(QString, translation);
    QFETCH(int, rows);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    // Must come before the translation: the spellings "ID" and "KUNDENID" are only known once the
    // table is there.
    addSupplierTable(c);
    QCOMPARE(c.translate(statement), translation);
    // With two tables the text is all that is compared. SQLite matches even quoted column names
    // without regard to case, so "ID" would be ambiguous there between Kunden and Lieferant.
    if (rows < 0)
        return;
    // A SELECT is counted by the rows it reads, other statements by the rows they change. The
    // insert that takes its values from a select begins with "insert" and so belongs to the second
    // kind.
    if (statement.startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
        Db::Recordset rs;
        rs.open(statement, c);
        QCOMPARE(rs.recordCount(), rows);
    } else {
        QCOMPARE(c.execute(statement), rows);
    }
}

void ColumnSpellingTest::forceSeek_readsThroughTheKeyIndexOnceAnalysed()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    // Many properties, one of them on a service: once analysed, the engines see the service column as one
    // value in every row, and a plain statement would read the whole table.
    c.execute(QStringLiteral("insert into Server (id, Name) values (1, 'S1')"));
    // Service 1 belongs to server 1, which is what the subquery of the deletion looks for; the
    // property below is the one row it must find.
    c.execute(QStringLiteral("insert into Dienste (id, ServerID, Name) values (1, 1, 'D1')"));
    c.execute(QStringLiteral("insert into Eigenschaften (DiensteID, Name) values (1, 'Start')"));
    // Runs on the same connection but past the translation, so its statements are written in each
    // engine's own SQL.
    QSqlQuery raw(c.sqlDatabase());
    // Adds 20000 rows that leave DiensteID null. The recursive query starts at 1 and goes on while
    // x is below 20000, so it gives as many rows as generate_series.
    QVERIFY(raw.exec(c.engine() == Db::Engine::Sqlite
            ? QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20000) "
                             "INSERT INTO \"Eigenschaften\" (\"ServerID\", \"Name\") SELECT 1, 'p' FROM n")
            : QStringLiteral("INSERT INTO \"Eigenschaften\" (\"ServerID\", \"Name\") SELECT 1, 'p' FROM "
                             "generate_series(1, 20000)")));
    // Only after the filling, so that the statistics describe the full table and the planner has
    // its reason to prefer a scan.
    QVERIFY(raw.exec(QStringLiteral("ANALYZE")));

    const QString statement = QStringLiteral("Delete from [Eigenschaften] WITH (FORCESEEK) where [DiensteID] IN "
                                             "(Select id from [Dienste] WITH (FORCESEEK) where [ServerID] = 1)");
    const QString translated = c.translate(statement);
    // Neither engine knows the hint, so it must be gone from the text they get.
    QVERIFY2(!translated.contains(QLatin1String("FORCESEEK")), qPrintable(translated));
    c.beginTransaction();
    // PostgreSQL takes no hint in the statement: the deletion's settings stand for it.
    const Db::IndexSeeks seeks(c);
    // EXPLAIN only plans the deletion and removes nothing, so the row is still there for the count
    // at the end.
    QVERIFY(raw.exec(QStringLiteral("EXPLAIN ")
        + (c.engine() == Db::Engine::Sqlite ? QStringLiteral("QUERY PLAN ") : QString()) + translated));
    QStringList plan;
    // The last column holds the plan's text in both engines: SQLite puts numbers before it,
    // PostgreSQL gives that one column only.
    while (raw.next())
        plan.append(raw.value(raw.record().count() - 1).toString());
    // Ends the read of the plan, so no result is left open on the connection when the deletion
    // runs.
    raw.finish();
    const QString text = plan.join(QLatin1Char('\n'));
    QVERIFY2(text.contains(QLatin1String("IX_Eigenschaften_DiensteID"), Qt::CaseInsensitive), qPrintable(text));
    // "Seq Scan" is looked for without a table's name, so on PostgreSQL the subquery on Dienste
    // may not read its whole table either.
    QVERIFY2(!text.contains(QLatin1String("SCAN Eigenschaften")) && !text.contains(QLatin1String("Seq Scan")),
        qPrintable(text));
    // Of the 20001 properties only the first has a DiensteID; a null is never matched by IN.
    QCOMPARE(c.execute(statement), 1);
    c.rollbackTransaction();
}

// Supplies a main() with a QCoreApplication, so no display is needed. The .moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(ColumnSpellingTest)
#include "ColumnSpellingTest.moc"
