/*
 * Sends statements written in SQL Server's dialect through Db::Connection to each engine that
 * TestDatabase offers, and checks that translation, catalog and results agree between them. A
 * _data function multiplies its cases by the engines; the body builds a TestDatabase for the
 * engine, runs the statements and compares rows, column names or the German refusal. Results are
 * read back through a Recordset, but indexes, foreign keys and the server's clock are asked of the
 * engine directly with QSqlQuery, past the translation under test. Only
 * comparedWholeNumbers_areBoundValues() needs no database: it works on SqlDialect and its cache
 * alone. Many expected ids, such as 1 for the first customer, hold only because each row of a test
 * starts on a new database.
 */
#include <TestDatabase.h>
#include <db/Catalog.h>
#include <db/Recordset.h>
#include <db/SchemaRelations.h>
#include <db/SqlDialect.h>

#include <QScopeGuard>
#include <QSqlQuery>
#include <QtTest>

#include <array>
#include <ctime>
#include <functional>

using Db::Connection;
using Db::DbError;
using Db::Recordset;

/** The program's own statements, run unchanged on every engine. */
class DbDialectTest : public QObject
{
    Q_OBJECT

private:
    // Crosses a list of named cases with every engine, giving row names such as "sqlite BIOS". The
    // caller must have added exactly two text columns before, the engine first and the statement
    // second, because the values are filled in by position.
    static void addEngineRowsWith(const QList<QPair<QByteArray, QString>> &cases)
    {
        for (const QString &engine : TestDatabase::engines()) {
            for (const auto &c : cases)
                QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QString::fromUtf8(c.first))) << engine << c.second;
        }
    }

private Q_SLOTS:
    // Where a _data slot is only declared here, its rows go beyond the engine and are filled in
    // below; the ones written out in place give one row for each engine.
    void gridQuery_everyNodeKindLowerCased_data();
    void gridQuery_everyNodeKindLowerCased();
    void legacySpellings_reachRealNames_data();
    void legacySpellings_reachRealNames();
    void hyphenatedTable_failsUnbracketed_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void hyphenatedTable_failsUnbracketed();
    void unknownIdentifier_neverReachesEngineUnquoted_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void unknownIdentifier_neverReachesEngineUnquoted();
    void top_limitsRows_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void top_limitsRows();
    void sameShape_keepsEachStatementsValues_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void sameShape_keepsEachStatementsValues();
    void comparedWholeNumbers_areBoundValues_data();
    void comparedWholeNumbers_areBoundValues();
    void listQueries_countDistinctRows_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void listQueries_countDistinctRows();
    void databaseCatalog_createQueryDrop_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void databaseCatalog_createQueryDrop();
    void tableScript_translatedPerEngine_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void tableScript_translatedPerEngine();
    void updateScriptStatements_translatedPerEngine_data();
    void updateScriptStatements_translatedPerEngine();
    void scriptForms_withoutCounterpart_refusedBeforeAnyChange_data();
    void scriptForms_withoutCounterpart_refusedBeforeAnyChange();
    void getdate_givesLocalTime_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void getdate_givesLocalTime();
    void alterColumn_keepsViewsAndOwnConstraints_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void alterColumn_keepsViewsAndOwnConstraints();
    void loneSurrogate_refusedNotChanged_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void loneSurrogate_refusedNotChanged();
    void indexes_createdAndDroppedPerTable_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void indexes_createdAndDroppedPerTable();
    void tableRebuild_keepsIdCounter_data();
    void tableRebuild_keepsIdCounter();
    void alterColumnToNumber_overOtherText_refused_data();
    void alterColumnToNumber_overOtherText_refused();
    void dropColumn_indexed_refusedNamingIndex_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void dropColumn_indexed_refusedNamingIndex();
    void nullAndEmpty_sortFirst_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void nullAndEmpty_sortFirst();
};

namespace {

// The indexes of a table as the engine keeps them.
QStringList engineIndexes(const Connection &c, const QString &table)
{
    // Asks the engine's own catalog without Connection's translation, so a mistake in the
    // translation cannot hide itself in the check.
    QSqlQuery q(c.sqlDatabase());
    // Both queries leave out what the engine makes for a key by itself. In SQLite such an index
    // has no SQL text; in PostgreSQL the index of a primary key usually ends in "pkey". The
    // sorting lets a list from before a change be compared directly with one from after it.
    if (c.engine() == Db::Engine::Sqlite)
        q.prepare(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL "
                           "ORDER BY name"));
    else
        q.prepare(
            QStringLiteral("SELECT indexname FROM pg_indexes WHERE tablename = ? AND schemaname = current_schema() "
                           "AND indexname NOT LIKE '%pkey' ORDER BY indexname"));
    q.addBindValue(table);
    q.exec();
    QStringList names;
    while (q.next())
        names.append(q.value(0).toString());
    return names;
}

// The values of the first column of a query, Null shown as "<null>".
QStringList column(Connection &c, const QString &query)
{
    Recordset rs;
    rs.open(query, c);
    QStringList values;
    // The marker keeps Null apart from an empty text, which toString() would make look alike. The
    // sorting and refusal tests depend on that difference.
    for (; !rs.eof(); rs.moveNext())
        values.append(rs.value(0).isNull() ? QStringLiteral("<null>") : rs.value(0).toString());
    return values;
}

} // namespace

void DbDialectTest::gridQuery_everyNodeKindLowerCased_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    // Pairs of a table and the field that ties its rows to a parent, all in lower case, which is
    // not how the catalog spells them. "kunden" has no parent and is looked up by its own id.
    const QList<QPair<QString, QString>> kinds = { { "kunden", "id" }, { "server", "kundenid" },
        { "arbeitstation", "kundenid" }, { "router", "kundenid" }, { "drucker", "serverid" }, { "nic", "druckerid" },
        { "netzwerk", "nicid" }, { "laufwerke", "arbeitstationid" }, { "netzwerk-laufwerke", "serverid" },
        { "freigaben", "serverid" }, { "dienste", "serverid" }, { "benutzer", "serverid" },
        { "globale_gruppen", "serverid" }, { "lokale_gruppen", "arbeitstationid" }, { "software", "serverid" },
        { "grafikkarten", "serverid" }, { "systemkomponente", "serverid" }, { "umgebungsvariablen", "serverid" },
        { "bios", "routerid" }, { "routing", "routerid" }, { "dfü", "serverid" }, { "dhcp", "routerid" },
        { "dhcp_bereiche", "dhcpid" }, { "dhcp_bereichsoptionen", "bereichid" }, { "dns", "arbeitstationid" },
        { "dns_zonen", "dnsid" }, { "dns_zoneninfo", "zonenid" }, { "eigenschaften", "netzlaufwerkid" } };
    for (const QString &engine : TestDatabase::engines()) {
        for (const auto &k : kinds)
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + k.first)) << engine << k.first << k.second;
    }
}

void DbDialectTest::gridQuery_everyNodeKindLowerCased()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(QString, field);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    // SchemaRelations gets the real spelling, so the lower-case name is resolved first. An empty
    // result would mean that the catalog does not know the table.
    const QString real = c.tableSpelling(table);
    QVERIFY(!real.isEmpty());

    // a row under parent 7 and one under 8; the grid query finds exactly the first
    const QString parent = Db::SchemaRelations::parentOf(real, field);
    // The parents 7 and 8 come first, so that the rows inserted below have something to refer to.
    // For "kunden" by "id" there is no parent and the loop does nothing.
    for (const int id : { 7, 8 }) {
        if (!parent.isEmpty())
            c.execute(QStringLiteral("insert into [") + parent + QStringLiteral("] ([id]) values (?)"), { id });
    }
    // For "kunden" the field is the id itself, so this stores a customer with the given id 7; for
    // the other tables it stores a child of parent 7 and leaves the id to the engine.
    c.execute(
        QStringLiteral("insert into [") + table + QStringLiteral("] ([") + field + QStringLiteral("]) values (7)"));
    c.execute(
        QStringLiteral("insert into [") + table + QStringLiteral("] ([") + field + QStringLiteral("]) values (8)"));
    Recordset rs;
    rs.open(
        QStringLiteral("Select * from [") + table + QStringLiteral("] where [") + field + QStringLiteral("] = 7"), c);
    // The row under 8 is the counter-check: a condition lost in translation would give 2.
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.value(field).toInt(), 7);
    QCOMPARE(rs.fieldNames(), c.columnNames(table)); // real spelling on every engine
    QCOMPARE(rs.fieldName(0), QStringLiteral("id"));
}

// Statements in the mixed spellings the program uses for tables and columns, with and without
// brackets. [Option] is bracketed because the word is also an SQL keyword.
void DbDialectTest::legacySpellings_reachRealNames_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("statement");
    addEngineRowsWith({
        { "BIOS", QStringLiteral("insert into BIOS (ServerID) values (7)") },
        { "NetzLaufwerkID", QStringLiteral("Insert into Eigenschaften (NetzLaufwerkID, Name) values (7, 'x')") },
        { "bereichID", QStringLiteral("insert into DHCP_Bereichsoptionen (bereichID, [Option]) values (7, 'o')") },
        { "DNS_ZonenInfo", QStringLiteral("INSERT INTO [DNS_ZonenInfo] ([ZonenID], [Typ]) VALUES (7, 'Host')") },
        { "dfü", QStringLiteral("Insert into [dfü] ([serverid], [NAME]) values (7, 'ISDN')") },
        { "DHCP service", QStringLiteral("Insert into DHCP (RouterID) VALUES (7)") },
    });
}

void DbDialectTest::legacySpellings_reachRealNames()
{
    QFETCH(QString, engine);
    QFETCH(QString, statement);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    // the parents the rows hang under
    for (const char *parent : { "Server", "Router", "Netzwerk-Laufwerke", "DHCP_Bereiche", "DNS_Zonen" })
        c.execute(QStringLiteral("insert into [%1] ([id]) values (7)").arg(QString::fromUtf8(parent)));
    // execute() gives the number of rows touched, so 1 shows that the insert reached a real table
    // and stored one row.
    QCOMPARE(c.execute(statement), 1);

    Recordset version;
    version.open(QStringLiteral("Select [Version] From VersionsInfo"), c);
    // The field name comes back as "Version" although the value is then asked for as "version":
    // names keep their spelling and are found in any case.
    QCOMPARE(version.fieldName(0), QStringLiteral("Version"));
    QCOMPARE(version.value(QStringLiteral("version")).toString(), QStringLiteral("1.01.0090"));
}

// Without brackets the hyphen reads as a minus sign between two names, so the statement has to
// fail on both engines. With brackets the same name is one table.
void DbDialectTest::hyphenatedTable_failsUnbracketed()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    Recordset rs;
    QVERIFY_THROWS_EXCEPTION(
        DbError, rs.open(QStringLiteral("Select * from Netzwerk-Laufwerke where ServerID = 1"), c));
    // A failed open() must leave the recordset closed, since the same object is used again in the
    // next line.
    QVERIFY(!rs.isOpen());
    rs.open(QStringLiteral("Select * from [Netzwerk-Laufwerke] where ServerID = 1"), c);
    // bof() and eof() are both true only for a result without rows, which is right here, as
    // nothing was inserted.
    QVERIFY(rs.bof() && rs.eof());
}

void DbDialectTest::unknownIdentifier_neverReachesEngineUnquoted()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    // a table name taken from a node key, written into the grid's statement
    const QString evil = QStringLiteral("Select * from [Kunden; DROP TABLE Server] where [id] = 1");
    // Everything between the brackets becomes one quoted name, the semicolon included. The engine
    // then looks for a table with that odd name and finds none, and no second statement comes into
    // being.
    QVERIFY(c.translate(evil).contains(QStringLiteral("\"Kunden; DROP TABLE Server\"")));
    Recordset rs;
    try {
        rs.open(evil, c);
        QFAIL("an unknown table was found");
    } catch (const DbError &error) {
        QVERIFY(!error.description().isEmpty());
        // The error carries the statement as the program wrote it, not its translation, so a
        // report can be matched with the calling code.
        QCOMPARE(error.statement(), evil);
    }
    // The table named in the text after the semicolon is still there.
    QVERIFY(!c.tableSpelling(QStringLiteral("Server")).isEmpty());
    // a bare unknown word is quoted as written
    QVERIFY(c.translate(QStringLiteral("Select Bogus from Server")).contains(QStringLiteral("\"Bogus\"")));
    // values inside texts are never touched
    QCOMPARE(c.translate(QStringLiteral("Select * from Grid where Selection = 'server'")),
        QStringLiteral("Select * from \"Grid\" where \"Selection\" = 'server'"));
}

void DbDialectTest::sameShape_keepsEachStatementsValues()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    // Pairs of statements that differ only in their values: the second is translated from what the first
    // left behind, and must come out as if it had been translated on its own.
    const QList<QPair<QString, QString>> pairs = {
        { QStringLiteral("Select id from [server] where KundenID = 5"),
            QStringLiteral("Select id from [server] where KundenID = -12") },
        { QStringLiteral("Select * from Grid where Selection = 'a''b' and id = 1"),
            QStringLiteral("Select * from Grid where Selection = 'x 5 [Server] -- y' and id = 22") },
        { QStringLiteral("Select TOP 2 Kunde from Kunden where id > 1"),
            QStringLiteral("Select TOP 3 Kunde from Kunden where id > 7") },
        { QStringLiteral("Select * from Grid where Selection = N'ä'"),
            QStringLiteral("Select * from Grid where Selection = N'b'") },
        { QStringLiteral("Select id from Server1 where id=1.5"), QStringLiteral("Select id from Server2 where id=2") },
    };
    // The pairs aim at places where a value could be cut out wrongly: 5 against -12 brings a sign,
    // 'x 5 [Server] -- y' holds a number, a name and a comment inside a text, and 'a''b' a doubled
    // quote. In Server1 and Server2 the digit belongs to the name, so these must not be taken for
    // one statement with two values.
    for (const auto &[first, second] : pairs) {
        // The test relies on refreshCatalog() to drop the translations kept so far. Without the
        // first call "alone" could stem from an earlier pair, and without the second the statement
        // would meet its own earlier translation.
        c.refreshCatalog();
        const QString alone = c.translate(second);
        c.refreshCatalog();
        c.translate(first);
        QCOMPARE(c.translate(second), alone);
    }
    // and the statement the engine runs holds the second statement's values
    c.execute(QStringLiteral("insert into Kunden (id, Kunde) values (41, 'x')"));
    c.execute(QStringLiteral("insert into Kunden (id, Kunde) values (42, 'y')"));
    Recordset rs;
    // Both reads have one shape and run on the same recordset. Getting 'x' from the second would
    // mean that the value 41 of the first was used again.
    rs.open(QStringLiteral("Select Kunde from Kunden where id = 41"), c);
    rs.open(QStringLiteral("Select Kunde from Kunden where id = 42"), c);
    QCOMPARE(rs.value(0).toString(), QStringLiteral("y"));
}

void DbDialectTest::comparedWholeNumbers_areBoundValues_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QVariantList>("bound"); // the second statement's values taken out
    // Takes plain literals and turns them into QString, so that a case fits on a line or two. The
    // order of the values is that of the three columns above.
    const auto row = [](const char *name, const char *first, const char *second, const QVariantList &bound) {
        QTest::newRow(name) << QString::fromUtf8(first) << QString::fromUtf8(second) << bound;
    };
    // The second statement must yield its own 7, not the 12 from the first, whose translation is
    // already kept when it arrives.
    row("tree read", "Select id, Name from Server where KundenID = 12 ORDER BY Name",
        "Select id, Name from Server where KundenID = 7 ORDER BY Name", { 7 });
    row("no spaces", "Select * from NIC where DruckerID=1", "Select * from NIC where DruckerID=20", { 20 });
    // Values are listed in the order of their appearance, 4, 5, 6, since they are bound to the
    // placeholders by position.
    row("several comparisons", "Select * from Kunden where id >= 1 and id <> 2 and id < 3",
        "Select * from Kunden where id >= 4 and id <> 5 and id < 6", { 4, 5, 6 });
    // Only the compared 9 is taken out. The 2 after TOP is not the operand of a comparison, so it
    // stays part of the text.
    row("TOP stays in the text", "Select TOP 1 id from Kunden where id > 4", "Select TOP 2 id from Kunden where id > 9",
        { 9 });
    // From here on nothing may be bound. A fraction, a text, a list, a negative number and a
    // column position stay in the statement, even where the first one of the pair had a value that
    // can be taken out.
    row("fraction", "Select id from Kunden where id = 1", "Select id from Kunden where id = 1.5", {});
    row("text", "Select id from Kunden where Kunde = 'a'", "Select id from Kunden where Kunde = '5'", {});
    row("list", "Select id from Kunden where id in (1, 2)", "Select id from Kunden where id in (3, 4)", {});
    row("negative", "Select id from Kunden where id = 1", "Select id from Kunden where id = -3", {});
    row("column number", "Select id, Kunde from Kunden ORDER BY 2", "Select id, Kunde from Kunden ORDER BY 1", {});
    // The caller binds a value for its own "?" by position. A second placeholder for the 2 would
    // add one the caller does not know of, so the number stays in the text.
    row("own placeholders", "Select id from Kunden where id = ? and Kunde = 1",
        "Select id from Kunden where id = ? and Kunde = 2", {});
    row("beyond an integer", "Select id from Kunden where id = 1", "Select id from Kunden where id = 1234567890", {});
}

void DbDialectTest::comparedWholeNumbers_areBoundValues()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QVariantList, bound);
    // An empty catalog is enough here: only the treatment of values is looked at, and no statement
    // reaches an engine.
    Db::Catalog catalog;
    Db::SqlDialect::Cache cache;
    const auto placeholders = [](const QString &text) { return text.count(QLatin1Char('?')); };
    // Counts the question marks the statement brings along, 1 in the row "own placeholders" and 0
    // in the others, so that they are not mistaken for new ones.
    const qsizetype own = placeholders(second);
    // The result is dropped on purpose. The call fills the cache, so that the next one meets a
    // translation kept for a statement of the same or a similar shape.
    cache.translation(first, Db::Engine::Sqlite, catalog, true);
    const Db::SqlDialect::Translation t = cache.translation(second, Db::Engine::Sqlite, catalog, true);
    QCOMPARE(t.values, bound);
    // For "several comparisons" this is 0 + 3 placeholders, for "own placeholders" 1 + 0. Text and
    // value list must agree, or binding would go wrong.
    QCOMPARE(placeholders(t.text), own + bound.size());
    // Unasked, every value stays in the text.
    const Db::SqlDialect::Translation spliced = cache.translation(second, Db::Engine::Sqlite, catalog, false);
    QVERIFY(spliced.values.isEmpty());
    // The cache has just handled the same statement with values taken out. Asked without that, it
    // must not return the kept form, but the very text the uncached translation gives.
    QCOMPARE(spliced.text, Db::SqlDialect::translate(second, Db::Engine::Sqlite, catalog).text);
}

void DbDialectTest::top_limitsRows()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    // Five customers, K0 to K4. Sorted downwards the first two are K4 and K3, so finding K4 first
    // shows that the limit is applied after the sorting and not to the first rows stored.
    for (int i = 0; i < 5; ++i)
        c.execute(QStringLiteral("insert into Kunden (Kunde) values (?)"), { QStringLiteral("K%1").arg(i) });
    Recordset rs;
    rs.open(QStringLiteral("Select TOP 2 * from Kunden ORDER BY Kunde DESC"), c);
    QCOMPARE(rs.recordCount(), 2);
    QCOMPARE(rs.value(QStringLiteral("Kunde")).toString(), QStringLiteral("K4"));
}

void DbDialectTest::listQueries_countDistinctRows()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    c.execute(QStringLiteral("insert into Kunden (Kunde) values ('A')"));
    // The first customer of a new database gets the id 1. The inserts below write this 1 out, and
    // likewise count on 1 for the first server and the first workstation.
    const int customer = 1;
    c.execute(QStringLiteral("insert into Server (KundenID, Name) values (1, 'S1')"));
    c.execute(QStringLiteral("insert into Arbeitstation (KundenID, Name) values (1, 'W1')"));
    // The customer owns a drive C of type Festplatte on the server and another on the workstation;
    // these two must fall into one group.
    c.execute(QStringLiteral("insert into Laufwerke (ServerID, Bezeichnung, Typ) values (1, 'C', 'Festplatte')"));
    c.execute(
        QStringLiteral("insert into Laufwerke (ArbeitstationID, Bezeichnung, Typ) values (1, 'C', 'Festplatte')"));
    c.execute(QStringLiteral("insert into Laufwerke (ArbeitstationID, Bezeichnung, Typ) values (1, 'D', 'CD-Rom')"));
    // a workstation and a router of no customer, with a drive and a card
    c.execute(QStringLiteral("insert into Arbeitstation (id, Name) values (99, 'W99')"));
    c.execute(QStringLiteral("insert into Router (id, Name) values (5, 'R5')"));
    c.execute(QStringLiteral("insert into Laufwerke (ArbeitstationID, Bezeichnung, Typ) values (99, 'X', 'Floppy')"));
    // The order of the two cards decides their ids: the foreign router's card is 1 and the
    // server's card is 2. The properties below refer to them by these numbers.
    c.execute(QStringLiteral("insert into NIC (RouterID, Name) values (5, 'fremd')"));
    c.execute(QStringLiteral("insert into NIC (ServerID, Name) values (1, 'eth0')"));
    c.execute(QStringLiteral("insert into Eigenschaften (KundenID, Name, Wert) values (1, 'Vertrag', 'ja')"));
    c.execute(QStringLiteral("insert into Eigenschaften (NICID, Name, Wert) values (2, 'Vertrag', 'ja')"));
    c.execute(QStringLiteral("insert into Eigenschaften (NICID, Name, Wert) values (1, 'Vertrag', 'ja')"));

    const QString id = QString::number(customer);
    Recordset drives;
    // Collects drives over both ways to the customer, by workstation and by server, and groups
    // equal ones. This is the form in which a list counts equal entries.
    drives.open(QStringLiteral("SELECT DISTINCT COUNT(id) AS Total, [Bezeichnung], [Typ] FROM [Laufwerke] WHERE "
                               "(ArbeitstationID IN (SELECT id FROM Arbeitstation WHERE Arbeitstation.KundenID = ")
            + id + QStringLiteral(")) OR (ServerID IN (SELECT id FROM Server WHERE Server.KundenID = ") + id
            + QStringLiteral(")) GROUP BY [Bezeichnung], [Typ] ORDER BY [Bezeichnung]"),
        c);
    QCOMPARE(drives.fieldNames(), QStringList({ "Total", "Bezeichnung", "Typ" }));
    // Two groups remain: C with Festplatte and D with CD-Rom. The drive X belongs to workstation
    // 99, which has no customer, and must not appear.
    QCOMPARE(drives.recordCount(), 2);
    // The first group by name is C, with one drive from the server and one from the workstation.
    QCOMPARE(drives.value(QStringLiteral("Total")).toInt(), 2);
    QCOMPARE(drives.value(1, 1).toString(), QStringLiteral("D"));

    // properties of the customer and of a server's card; the card of a foreign router is not listed
    Recordset props;
    // The longest of the list queries: subqueries nested two deep, a table with a hyphen as a
    // qualifier, and the same column tested several times. It shows that translation keeps
    // brackets and aliases right over a long text.
    props.open(
        QStringLiteral("SELECT DISTINCT COUNT(id) AS Total, [Name], [Wert] FROM [Eigenschaften] WHERE (KundenID = ")
            + id + QStringLiteral(") OR (ServerID IN (SELECT id FROM Server WHERE Server.KundenID = ") + id
            + QStringLiteral(")) OR (NetzlaufwerkID IN (SELECT id FROM [Netzwerk-Laufwerke] WHERE "
                             "([Netzwerk-Laufwerke].ServerID IN (SELECT id FROM Server WHERE Server.KundenID = ")
            + id
            + QStringLiteral(")))) OR (NICID IN (SELECT id FROM NIC WHERE (NIC.ArbeitstationID IN  (SELECT id "
                             "FROM Arbeitstation WHERE Arbeitstation.KundenID = ")
            + id
            + QStringLiteral(")))) OR (NICID IN (SELECT id FROM NIC WHERE (NIC.ServerID IN (SELECT id FROM "
                             "Server WHERE Server.KundenID = ")
            + id + QStringLiteral(")))) GROUP BY [Name], [Wert] ORDER BY [Name]"),
        c);
    QCOMPARE(props.recordCount(), 1);
    // The customer's own property and that of card 2 count together. A 3 would mean that the
    // property of card 1, on the foreign router, had slipped in.
    QCOMPARE(props.value(QStringLiteral("total")).toInt(), 2);

    // a sort field that is not grouped is refused by the server; SQLite accepts it, so the list printer checks it
    // itself
    if (engine == QLatin1String("sqlite"))
        return;
    // Stands at the end because the return above leaves the function for SQLite. [Notiz] is
    // neither grouped nor counted, so its value within a group would not be defined.
    Recordset bad;
    QVERIFY_THROWS_EXCEPTION(DbError,
        bad.open(QStringLiteral("SELECT DISTINCT COUNT(id) AS Total, [Typ] FROM [Laufwerke] "
                                "WHERE (ServerID = 1) GROUP BY [Typ] ORDER BY [Notiz]"),
            c));
}

void DbDialectTest::databaseCatalog_createQueryDrop()
{
    QFETCH(QString, engine);
    // Only the name and the access data are needed here; the test itself creates the database of
    // that name and drops it again.
    TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection master;
    master.openMaster(db.server(), db.user(), db.password());
    QVERIFY(master.isMaster());

    // The question is put in SQL Server's terms, to its table of databases. The translation has to
    // answer it from what each engine has in its place.
    const QString query = QStringLiteral("Select Name From sysdatabases Where Name = ?");
    Recordset rs;
    rs.open(query, master, { db.databaseName() });
    QVERIFY(rs.bof() && rs.eof());

    Connection missing;
    // Opening must fail for a database that is not there. SQLite by default makes an empty file in
    // that case, which would turn a mistyped name into a new, empty database.
    QVERIFY_THROWS_EXCEPTION(DbError, missing.open(db.server(), db.databaseName(), db.user(), db.password()));

    master.execute(QStringLiteral("Create Database [") + db.databaseName() + QLatin1Char(']'));
    rs.open(query, master, { db.databaseName() });
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.value(QStringLiteral("name")).toString(), db.databaseName());
    // Creating the same name again has to fail and must not replace the database that exists.
    QVERIFY_THROWS_EXCEPTION(
        DbError, master.execute(QStringLiteral("Create Database [") + db.databaseName() + QLatin1Char(']')));

    Connection created;
    created.open(db.server(), db.databaseName(), db.user(), db.password());
    // A new database starts without tables; anything the engine keeps for itself must not be
    // listed as one.
    QVERIFY(created.tableNames().isEmpty());
    // Closed before the drop, because PostgreSQL refuses to drop a database while another session
    // is connected to it.
    created.close();

    // Written without brackets, unlike the creation above, so both spellings of the name are
    // covered.
    master.execute(QStringLiteral("DROP Database ") + db.databaseName());
    QVERIFY(!master.databaseNames().contains(db.databaseName()));
    // a database name cannot leave the server's folder
    QVERIFY_THROWS_EXCEPTION(DbError, master.execute(QStringLiteral("Create Database [../outside]")));
}

void DbDialectTest::tableScript_translatedPerEngine()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    // columns in their listed order: reports print machines by position
    const QStringList server = c.columnNames(QStringLiteral("Server"));
    // Checks the beginning here and the end in the next line; the names between them are left
    // open, so columns may be added in the middle of the table without touching this test.
    QCOMPARE(server.mid(0, 3), QStringList({ "id", "KundenID", "Domäne" }));
    QCOMPARE(server.last(), QStringLiteral("Notiz"));
    QCOMPARE(c.columnNames(QStringLiteral("Router")).mid(0, 2), QStringList({ "id", "KundenID" }));
    // These six tables can hang under a server or under a workstation, and both keys must stand
    // directly behind the id.
    for (const char *table :
        { "Drucker", "Grafikkarten", "Benutzer", "Lokale_Gruppen", "Globale_Gruppen", "Freigaben" })
        QCOMPARE(
            c.columnNames(QString::fromLatin1(table)).mid(0, 3), QStringList({ "id", "ServerID", "ArbeitstationID" }));
    // a trailing note column no editor fills: the report leaves out a table's last column, never the refresh rate
    QCOMPARE(c.columnNames(QStringLiteral("Grafikkarten")).mid(8), QStringList({ "Bildschirmfrequenz", "Notiz" }));
    QVERIFY(c.columnNames(QStringLiteral("Eigenschaften")).contains(QStringLiteral("BenutzerID")));
    QCOMPARE(c.columnNames(QStringLiteral("Grid")).mid(1), QStringList({ "Selection", "Layout" }));
    QCOMPARE(c.columnNames(QStringLiteral("sysupdate")), QStringList({ "Programm", "Version", "Command" }));
    // One column that holds numbers and one that does not, so the test would catch an answer that
    // is the same for every column.
    QVERIFY(c.isIntegerColumn(QStringLiteral("Dienste"), QStringLiteral("Status")));
    QVERIFY(!c.isIntegerColumn(QStringLiteral("Netzwerk"), QStringLiteral("DHCP")));

    // identity columns on both engines
    const QString create
        = QStringLiteral("CREATE TABLE [Extra Tabelle] ([id] int IDENTITY (1, 1) NOT NULL PRIMARY KEY, "
                         "[Größe] nvarchar(50) NULL, [Anzahl] int NULL)");
    c.execute(create);
    // Asked directly after the creation and in lower case: the catalog must know the new table
    // without being refreshed by hand.
    QCOMPARE(c.tableSpelling(QStringLiteral("extra tabelle")), QStringLiteral("Extra Tabelle"));
    QCOMPARE(c.columnNames(QStringLiteral("Extra Tabelle")), QStringList({ "id", "Größe", "Anzahl" }));
    // The replacement puts [größe] into the statement, so the column Größe is reached through a
    // spelling in lower case and the table through one as well. The ö makes it more than a
    // comparison of ASCII letters.
    c.execute(QStringLiteral("insert into [extra tabelle] ([GRÖSSE]) values ('x')")
                  .replace(QStringLiteral("GRÖSSE"), QStringLiteral("größe")));
    Recordset rs;
    rs.open(QStringLiteral("Select * from [Extra Tabelle]"), c);
    // The insert gave no id, so the 1 comes from the translated IDENTITY (1, 1).
    QCOMPARE(rs.value(QStringLiteral("ID")).toInt(), 1);
}

void DbDialectTest::updateScriptStatements_translatedPerEngine_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    // A query that returns one row with a column called Ergebnis; the test body reads only that
    // field and compares it as text with the expected value.
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");
    const QStringList grid = { "id", "Selection", "Layout" };
    const QStringList dienste = { "id", "ServerID", "ArbeitstationID", "Name", "Notiz", "Service", "Status" };
    // Takes the columns of Kunden from a new SQLite database, so that the cases below can add
    // their own column to the list. The temporary database lasts until the end of this statement,
    // and only the list of names is kept.
    const QStringList kunden
        = TestDatabase(QStringLiteral("sqlite")).connection().columnNames(QStringLiteral("Kunden"));
    // One update script: its statements run in the order given, then the columns of the table are
    // compared and the check query is read. An error in any statement ends the case.
    struct Case
    {
        const char *name;
        QStringList statements;
        QString table;
        // The complete list in order, not just the new names. A rebuilt table that lost a column
        // or changed the order would show up here.
        QStringList columns;
        QString check;
        QString expected;
    };
    // The checks are built so that a wrong path gives another number. After TRUNCATE one row with
    // id 1 remains: 1 * 10 + 1 = 11, while a counter that went on would give 13. A given id 5 must
    // be followed by 6. NeuA + 1 gives 6 only if 5 was stored as a number. The computed columns
    // give 7 * 3 = 21 and 4 * 2 + 1 = 9.
    const QList<Case> cases = {
        { "add nvarchar(max)",
            { "ALTER TABLE [Grid] ADD [NeuC] nvarchar(max) NULL",
                "INSERT INTO Grid (Selection, neuc) VALUES ('x', 'Wert')" },
            "Grid", grid + QStringList { "NeuC" }, "Select NeuC AS Ergebnis from Grid where Selection = 'x'", "Wert" },
        { "add nvarchar(255), table in other case",
            { "ALTER TABLE [grid] ADD [NeuC] nvarchar(255) NULL",
                "INSERT INTO Grid (Selection, NeuC) VALUES ('x', 'Wert')" },
            "Grid", grid + QStringList { "NeuC" }, "Select NeuC AS Ergebnis from Grid where Selection = 'x'", "Wert" },
        { "add column ntext",
            { "ALTER TABLE Grid ADD COLUMN [NeuC] ntext", "INSERT INTO Grid (Selection, NeuC) VALUES ('x', 'Wert')" },
            "Grid", grid + QStringList { "NeuC" }, "Select NeuC AS Ergebnis from Grid where Selection = 'x'", "Wert" },
        { "add two columns",
            { "ALTER TABLE [Grid] ADD [NeuA] int NULL, [NeuB] ntext NULL",
                "INSERT INTO Grid (Selection, NeuA) VALUES ('x', 5)" },
            "Grid", grid + QStringList { "NeuA", "NeuB" },
            "Select NeuA + 1 AS Ergebnis from Grid where Selection = 'x'", "6" },
        { "add with default, owner named",
            { "INSERT INTO Grid (Selection) VALUES ('x')",
                "ALTER TABLE [dbo].[Grid] ADD [NeuC] nvarchar(50) NOT NULL CONSTRAINT [DF_Grid_NeuC] DEFAULT N'leer'" },
            "Grid", grid + QStringList { "NeuC" }, "Select NeuC AS Ergebnis from Grid where Selection = 'x'", "leer" },
        { "add identity to a table with rows",
            { "INSERT INTO sysupdate (Programm) VALUES ('a')", "INSERT INTO sysupdate (Programm) VALUES ('b')",
                "ALTER TABLE [sysupdate] ADD [id] int IDENTITY (1, 1) NOT NULL PRIMARY KEY",
                "INSERT INTO sysupdate (Programm) VALUES ('c')" },
            "sysupdate", { "Programm", "Version", "Command", "id" },
            "Select Count(Distinct id) AS Ergebnis from sysupdate where id > 0", "3" },
        { "alter column type and null",
            { "INSERT INTO Dienste (Name, Status) VALUES ('x', -1)",
                "ALTER TABLE [Dienste] ALTER COLUMN [status] nvarchar(20) NULL",
                "INSERT INTO Dienste (Name, Status) VALUES ('y', 'aktiv')" },
            "Dienste", dienste, "Select Count(*) AS Ergebnis from Dienste where Status = '-1' or Status = 'aktiv'",
            "2" },
        { "alter column not null",
            { "INSERT INTO Grid (Selection) VALUES ('x')",
                "ALTER TABLE [Grid] ALTER COLUMN [Selection] nvarchar(100) NOT NULL" },
            "Grid", grid, "Select Selection AS Ergebnis from Grid", "x" },
        { "drop column", { "INSERT INTO Grid (Selection) VALUES ('x')", "ALTER TABLE [Grid] DROP COLUMN [layout]" },
            "Grid", { "id", "Selection" }, "Select Selection AS Ergebnis from Grid", "x" },
        { "drop two columns", { "ALTER TABLE [Router] DROP COLUMN [Notiz], [Installationsdatum]" }, "Router",
            { "id", "KundenID", "Name" }, "Select Count(*) AS Ergebnis from Router", "0" },
        { "create table with defaults",
            { "CREATE TABLE [Lizenzen] ([id] int IDENTITY (1, 1) NOT NULL PRIMARY KEY, [ServerID] int NULL, "
              "[Schlüssel] nvarchar(255) NULL, [Anzahl] int NOT NULL DEFAULT (1), [Erfasst] datetime NULL DEFAULT "
              "getdate())",
                "INSERT INTO Lizenzen (ServerID) VALUES (7)" },
            "lizenzen", { "id", "ServerID", "Schlüssel", "Anzahl", "Erfasst" },
            "Select Anzahl AS Ergebnis from Lizenzen where Erfasst is not null", "1" },
        // the settings of Management Studio's scripts, and the short forms of its data scripts
        { "settings on, insert and delete without INTO and FROM",
            { "SET ANSI_NULLS ON", "SET QUOTED_IDENTIFIER ON;", "SET ANSI_PADDING ON", "SET NOCOUNT ON",
                "INSERT [dbo].[Grid] ([Selection], [Layout]) VALUES (N'x', N'a')",
                "INSERT [dbo].[Grid] ([Selection], [Layout]) VALUES (N'y', N'b')",
                "DELETE [dbo].[Grid] WHERE [Selection] = N'y'" },
            "Grid", grid, "Select TOP (1) Layout AS Ergebnis from Grid ORDER BY id DESC", "a" },
        { "truncate begins the identity again",
            { "INSERT INTO Grid (Selection) VALUES ('x')", "INSERT INTO Grid (Selection) VALUES ('y')",
                "TRUNCATE TABLE [dbo].[Grid]", "INSERT INTO Grid (Selection) VALUES ('z')" },
            "Grid", grid, "Select Count(*) * 10 + Max(id) AS Ergebnis from Grid", "11" },
        { "explicit id, then a new record",
            { "INSERT INTO Grid (id, Selection) VALUES (5, 'x')", "INSERT INTO Grid (Selection) VALUES ('y')" }, "Grid",
            grid, "Select id AS Ergebnis from Grid where Selection = 'y'", "6" },
        { "dates of data scripts",
            { "ALTER TABLE [dbo].[Kunden] ADD [Vertrag] [datetime] NULL",
                "INSERT [dbo].[Kunden] ([Kunde], [Vertrag]) VALUES (N'A', CAST(N'2024-03-01T00:00:00.000' AS "
                "DateTime))",
                "INSERT [dbo].[Kunden] ([Kunde], [Vertrag]) VALUES (N'B', CAST('20240302 13:45' AS datetime))",
                "INSERT [dbo].[Kunden] ([Kunde], [Vertrag]) VALUES (N'C', CAST('02.03.2024' AS datetime))" },
            "Kunden", kunden + QStringList { "Vertrag" },
            "Select Count(*) AS Ergebnis from Kunden where Vertrag = CAST('2024-03-01' AS datetime) or "
            "(Vertrag > CAST(N'2024-03-02T13:00:00' AS DateTime) and Vertrag < CAST('2024-03-03' AS datetime))",
            "2" },
        { "new id as default of every new customer",
            { "ALTER TABLE [dbo].[Kunden] ADD [Schlüssel] [uniqueidentifier] NULL",
                "ALTER TABLE [dbo].[Kunden] ADD CONSTRAINT [DF_Kunden_Schluessel] DEFAULT (newid()) FOR [Schlüssel]",
                "INSERT INTO Kunden (Kunde) VALUES ('A')", "INSERT INTO Kunden (Kunde) VALUES ('B')" },
            "Kunden", kunden + QStringList { "Schlüssel" },
            "Select Count(Distinct Schlüssel) AS Ergebnis from Kunden where Schlüssel like "
            "'________-____-____-____-____________'",
            "2" },
        { "computed column in a new table",
            { "CREATE TABLE [dbo].[Posten] ([id] [int] IDENTITY(1,1) NOT NULL, [Preis] [int] NULL, [Anzahl] [int] "
              "NULL, "
              "[Summe] AS ([Preis]*[Anzahl]))",
                "INSERT [dbo].[Posten] ([Preis], [Anzahl]) VALUES (7, 3)" },
            "Posten", { "id", "Preis", "Anzahl", "Summe" }, "Select Summe AS Ergebnis from Posten", "21" },
        { "computed column added",
            { "INSERT INTO Dienste (Name, Status) VALUES ('x', 4)",
                "ALTER TABLE [dbo].[Dienste] ADD [Doppelt] AS ([Status]*2) PERSISTED" },
            "Dienste", dienste + QStringList { "Doppelt" }, "Select Doppelt + 1 AS Ergebnis from Dienste", "9" },
    };
    // Every case runs on every engine with the same expectation; there is no separate result for
    // SQLite or PostgreSQL.
    for (const QString &engine : TestDatabase::engines()) {
        for (const Case &c : cases)
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QString::fromUtf8(c.name)))
                << engine << c.statements << c.table << c.columns << c.check << c.expected;
    }
}

// Two expected values need a closer look. Of the three contract dates only A, at midnight on 1
// March, and B, at 13:45 on 2 March, meet the check, which gives 2; C has no time of day and falls
// outside. For newid(), two customers must have two different values in the 8-4-4-4-12 pattern, so
// the default has to be worked out for each row and not once for the table.
void DbDialectTest::updateScriptStatements_translatedPerEngine()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, statements);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    for (const QString &statement : std::as_const(statements)) {
        // Catches the error here so that the message can show the statement, its translation and
        // the engine's complaint together; without that, a failing case with several statements
        // would be hard to place.
        try {
            c.execute(statement);
        } catch (const DbError &error) {
            QFAIL(qPrintable(statement + QStringLiteral(" -> ") + c.translate(statement) + QStringLiteral(": ")
                + error.description()));
        }
    }
    // The table name is taken in the spelling of the case, such as "lizenzen" for a table created
    // as Lizenzen, so the lookup must not depend on case.
    QCOMPARE(c.columnNames(table), columns);
    Recordset rs;
    rs.open(check, c);
    QCOMPARE(rs.value(QStringLiteral("Ergebnis")).toString(), expected);
}

void DbDialectTest::scriptForms_withoutCounterpart_refusedBeforeAnyChange_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("named"); // what the German refusal names
    // Each case holds a name, a statement and the piece of text the refusal must contain, so that
    // the user learns which part was not accepted. 31.02.2024 is refused because February has no
    // such day.
    const QList<std::array<const char *, 3>> cases = {
        { "setting off", "SET ANSI_NULLS OFF", "\"SET ANSI_NULLS OFF\"" },
        { "count off", "SET NOCOUNT OFF", "\"SET NOCOUNT OFF\"" },
        { "unknown function as named default",
            "ALTER TABLE [dbo].[Kunden] ADD CONSTRAINT [DF_Kunden_Notiz] DEFAULT (suser_sname()) FOR [Notiz]",
            "suser_sname()" },
        { "unknown function in a new column", "ALTER TABLE [Kunden] ADD [Wer] nvarchar(50) NULL DEFAULT (host_name())",
            "host_name()" },
        { "unknown function in a computed column", "ALTER TABLE [Kunden] ADD [Wer] AS (suser_sname())",
            "suser_sname()" },
        { "no date", "INSERT [dbo].[Kunden] ([Kunde], [Notiz]) VALUES (N'B', CAST(N'31.02.2024' AS datetime))",
            "\"31.02.2024\" ist kein Datum" },
        { "top percent", "INSERT INTO Kunden (Kunde) SELECT TOP (50) PERCENT Kunde FROM Kunden", "PERCENT" },
        { "update top", "UPDATE TOP (1) [Kunden] SET [Notiz] = N'x'", "\"UPDATE TOP\"" },
        { "not null over Null", "ALTER TABLE [dbo].[Kunden] ALTER COLUMN [Notiz] nvarchar(100) NOT NULL",
            "Die Spalte \"Notiz\" der Tabelle \"Kunden\" enthält leere Werte (Null)" },
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const auto &[name, statement, named] : cases)
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QString::fromUtf8(name)))
                << engine << QString::fromUtf8(statement) << QString::fromUtf8(named);
    }
}

void DbDialectTest::scriptForms_withoutCounterpart_refusedBeforeAnyChange()
{
    QFETCH(QString, engine);
    QFETCH(QString, statement);
    QFETCH(QString, named);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    // This row gives a failed change something to damage. It also leaves Notiz as Null, which is
    // what the case "not null over Null" needs to be refused.
    c.execute(QStringLiteral("insert into Kunden (Kunde) values ('A')"));
    // Noted before the attempt, for the comparison after it.
    const QStringList columns = c.columnNames(QStringLiteral("Kunden"));
    try {
        c.execute(statement);
        QFAIL(qPrintable(statement + QStringLiteral(" ran as ") + c.translate(statement)));
    } catch (const DbError &error) {
        QVERIFY2(error.description().contains(named), qPrintable(error.description()));
        // The message has to name the table as the user knows it; a name with "~neu" in it would
        // mean nothing to them.
        QVERIFY2(!error.description().contains(QLatin1String("~neu")), qPrintable(error.description()));
        QCOMPARE(error.statement(), statement);
    }
    // nothing changed, and the next new customer is saved as before
    QCOMPARE(c.columnNames(QStringLiteral("Kunden")), columns);
    // A default that was half set, or a column left behind, could make this ordinary insert fail
    // or fill in a value.
    QCOMPARE(c.execute(QStringLiteral("insert into Kunden (Kunde) values ('C')")), 1);
    // "A" and "C" in this order show that the refused statements, among them the insert of 'B',
    // left no row.
    QCOMPARE(column(c, QStringLiteral("Select Kunde from Kunden order by id")), QStringList({ "A", "C" }));
    // Both notes are still Null: the update did not write its 'x', and no default was put on the
    // column.
    QCOMPARE(column(c, QStringLiteral("Select Notiz from Kunden order by id")), QStringList({ "<null>", "<null>" }));
}

// Checks both ways to the current time, as a column's default and as a value in an UPDATE. Kolkata
// is 5 hours 30 minutes ahead of UTC, which is 19,800 seconds against the 120 allowed, so a time
// in UTC is sure to fail where this process keeps the clock.
void DbDialectTest::getdate_givesLocalTime()
{
    QFETCH(QString, engine);
    // A zone far from UTC, so that UTC cannot pass for local time.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Asia/Kolkata");
    // Makes the C library read the changed variable. It comes before the database is opened,
    // because SQLite works inside this process and takes local time from that library.
    tzset();
    // The guard runs on every way out, also when a QVERIFY returns early, so the zone does not
    // leak into later tests.
    const auto restore = qScopeGuard([&zone] {
        // qgetenv() gives a null array for a variable that was not set, and isNull() tells that
        // from one set to nothing. An unset variable is removed again, not left behind empty.
        zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
        tzset();
    });
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    c.execute(
        QStringLiteral("ALTER TABLE [dbo].[Kunden] ADD [Angelegt] [datetime] NULL CONSTRAINT [DF_Kunden_Angelegt] "
                       "DEFAULT (getdate())"));
    // Has no default, so its value can come only from the UPDATE below.
    c.execute(QStringLiteral("ALTER TABLE [dbo].[Kunden] ADD [Geändert] [datetime] NULL"));
    c.execute(QStringLiteral("insert into Kunden (Kunde) values ('A')"));
    QCOMPARE(c.execute(QStringLiteral("UPDATE [dbo].[Kunden] SET [Geändert] = getdate() WHERE [Kunde] = N'A'")), 1);

    // the local time of the machine that keeps the database: this one, or the server
    QDateTime now = QDateTime::currentDateTime();
    // The PostgreSQL server keeps its own zone and does not see this process's TZ, so its own
    // local time is the one to compare with.
    if (c.engine() == Db::Engine::Postgres) {
        QSqlQuery q(c.sqlDatabase());
        QVERIFY(q.exec(QStringLiteral("SELECT LOCALTIMESTAMP")) && q.next());
        now = q.value(0).toDateTime();
    }
    Recordset rs;
    rs.open(QStringLiteral("Select Angelegt, Geändert from Kunden"), c);
    for (const QString &field : { QStringLiteral("Angelegt"), QStringLiteral("Geändert") }) {
        const QVariant value = rs.value(field);
        QDateTime stored = value.toDateTime();
        // SQLite has no type for dates, so the value can arrive as text. The blank between date
        // and time becomes a T to give the ISO form that Qt parses; a real date value skips this.
        if (value.typeId() == QMetaType::QString)
            stored = QDateTime::fromString(
                value.toString().replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
        QVERIFY2(stored.isValid(), qPrintable(value.toString()));
        // The difference is taken without its sign, because now is read after the insert, possibly
        // from another clock. Two minutes leave room for a slow machine.
        QVERIFY2(qAbs(stored.secsTo(now)) < 120,
            qPrintable(
                field + QLatin1Char(' ') + value.toString() + QStringLiteral(" / ") + now.toString(Qt::ISODate)));
    }
}

void DbDialectTest::alterColumn_keepsViewsAndOwnConstraints()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    // The id is given outright, since the row in Lizenz refers to customer 1 further down.
    c.execute(QStringLiteral("insert into Kunden (id, Kunde) values (1, 'A')"));
    c.execute(QStringLiteral("CREATE VIEW [Kundenliste] AS SELECT [Kunde] FROM [dbo].[Kunden]"));
    // Puts a different constraint on each column: a named UNIQUE, a CHECK and a reference to
    // Kunden. All three stand in the column definitions, which is where a rebuild could drop them
    // or attach them to the wrong column.
    c.execute(QStringLiteral("CREATE TABLE [Lizenz] ([id] int IDENTITY(1,1) NOT NULL, "
                             "[Code] nvarchar(10) NULL CONSTRAINT [UQ_Lizenz_Code] UNIQUE, "
                             "[Menge] int NULL CHECK ([Menge] > 0), [KundenID] int NULL REFERENCES [Kunden] ([id]))"));
    c.execute(QStringLiteral("CREATE VIEW [Lizenzliste] AS SELECT [Code], [Menge] FROM [Lizenz]"));
    // columns a view does not read, on tables that views read
    c.execute(QStringLiteral("ALTER TABLE [dbo].[Kunden] ALTER COLUMN [Notiz] nvarchar(200) NULL"));
    // Changes the column that carries the reference, so its foreign key has to survive the new
    // type.
    c.execute(QStringLiteral("ALTER TABLE [dbo].[Lizenz] ALTER COLUMN [KundenID] bigint NULL"));
    // PostgreSQL refuses to change the type of a column that a view reads, so these two changes
    // are tried on SQLite only.
    if (c.engine() == Db::Engine::Sqlite) {
        // SQLite rebuilds the table for each of these; the view reads them after
        c.execute(QStringLiteral("ALTER TABLE [dbo].[Lizenz] ALTER COLUMN [Code] nvarchar(20) NULL"));
        c.execute(QStringLiteral("ALTER TABLE [dbo].[Lizenz] ALTER COLUMN [Menge] bigint NULL"));
    }
    // Inserted after all the changes, so the constraints checked below are those of the altered
    // table.
    c.execute(QStringLiteral("insert into Lizenz (Code, Menge, KundenID) values ('X-1', 2, 1)"));
    // Both views must still answer, and with the current rows: a view that pointed to a table
    // replaced during the rebuild would fail here.
    QCOMPARE(column(c, QStringLiteral("Select Kunde from Kundenliste")), QStringList { "A" });
    QCOMPARE(column(c, QStringLiteral("Select Code from Lizenzliste")), QStringList { "X-1" });

    // each column keeps its own constraint
    QVERIFY_THROWS_EXCEPTION(DbError, c.execute(QStringLiteral("insert into Lizenz (Code, Menge) values ('X-1', 1)")));
    // The code X-2 is new, so only the CHECK on Menge can refuse this row. In the statement before
    // it is the other way round: 1 is an allowed amount, and only the repeated code is wrong.
    QVERIFY_THROWS_EXCEPTION(DbError, c.execute(QStringLiteral("insert into Lizenz (Code, Menge) values ('X-2', 0)")));
    QSqlQuery keys(c.sqlDatabase());
    // Looks at the target of the foreign key in the engine's own catalog. It must still be Kunden
    // and not some name used while a table was being rebuilt.
    QVERIFY(keys.exec(c.engine() == Db::Engine::Sqlite
            ? QStringLiteral("SELECT \"table\" FROM pragma_foreign_key_list('Lizenz')")
            : QStringLiteral("SELECT ccu.table_name FROM information_schema.constraint_column_usage ccu "
                             "JOIN information_schema.table_constraints tc USING (constraint_name) "
                             "WHERE tc.table_name = 'Lizenz' AND tc.constraint_type = 'FOREIGN KEY'")));
    QVERIFY(keys.next());
    QCOMPARE(keys.value(0).toString(), QStringLiteral("Kunden"));
    // The two refused inserts left nothing; only the first licence counts.
    QCOMPARE(column(c, QStringLiteral("Select Count(*) from Lizenz")), QStringList { "1" });
}

void DbDialectTest::loneSurrogate_refusedNotChanged()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    // 0xD83D is the first half of a surrogate pair, but a plain b follows it. UTF-8 has no form
    // for a lone half, so a conversion would replace it without a word and store a different text.
    const QString broken = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("bc");
    // The same letters around a complete character of four bytes, to show that the refusal is
    // aimed at broken pairs and not at characters of this kind in general.
    const QString whole = QStringLiteral("a") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("bc");
    // The three ways a text gets into a table: as a bound value, written into the statement, and
    // through a new record of a Recordset. Each has to check for itself or share the check.
    const QList<std::function<void()>> writes = {
        [&] { c.execute(QStringLiteral("insert into Kunden (Kunde) values (?)"), { broken }); },
        [&] { c.execute(QStringLiteral("insert into Kunden (Kunde) values ('") + broken + QStringLiteral("')")); },
        [&] {
            Recordset rs;
            // No row has the id -1. The query is there only to give the recordset its columns, so
            // that addNew() can work on them.
            rs.open(QStringLiteral("Select * from Kunden where id = -1"), c);
            rs.addNew();
            rs.setValue(QStringLiteral("Kunde"), broken);
            rs.update();
        },
    };
    for (const auto &write : writes) {
        try {
            write();
            QFAIL("a lone surrogate was stored");
        } catch (const DbError &error) {
            QVERIFY2(error.description().contains(QLatin1String("Ersatzzeichen")), qPrintable(error.description()));
        }
    }
    c.execute(QStringLiteral("insert into Kunden (Kunde) values (?)"), { whole });
    // A single row, equal to what was sent: the character came back unchanged, and none of the
    // three refused writes stored anything.
    QCOMPARE(column(c, QStringLiteral("Select Kunde from Kunden")), QStringList { whole });
}

void DbDialectTest::indexes_createdAndDroppedPerTable()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    // The tables already have indexes of their own, so the test compares with what it finds here
    // and not with an empty list.
    const QStringList kunden = engineIndexes(c, QStringLiteral("Kunden"));
    const QStringList server = engineIndexes(c, QStringLiteral("Server"));
    const QStringList router = engineIndexes(c, QStringLiteral("Router"));
    // Options that SQL Server's tools write out at length. They concern its storage and have to be
    // accepted without stopping the statement.
    const QString options
        = QStringLiteral(" WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, SORT_IN_TEMPDB = OFF, "
                         "DROP_EXISTING = OFF, ONLINE = OFF, ALLOW_ROW_LOCKS = ON, "
                         "ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]");
    c.execute(QStringLiteral("CREATE NONCLUSTERED INDEX [IX_Kunden_Kunde] ON [dbo].[Kunden] ([Kunde] ASC)") + options);
    // SQL Server names an index once per table: one name on two tables
    c.execute(QStringLiteral("CREATE UNIQUE NONCLUSTERED INDEX [IX_Name] ON [dbo].[Server] ([Name] ASC)") + options);
    // SQLite and PostgreSQL do not allow one index name twice in a schema, so the second one has
    // to be kept under a different name. That is why the checks below count the indexes and do not
    // look for IX_Name.
    c.execute(QStringLiteral("CREATE INDEX [IX_Name] ON [Router] ([Name])"));
    QCOMPARE(engineIndexes(c, QStringLiteral("Kunden")).size(), kunden.size() + 1);
    QCOMPARE(engineIndexes(c, QStringLiteral("Server")).size(), server.size() + 1);
    QCOMPARE(engineIndexes(c, QStringLiteral("Router")).size(), router.size() + 1);
    c.execute(QStringLiteral("insert into Server (Name) values ('S1')"));
    // The second S1 must be refused, which shows that UNIQUE survived the translation; the two R1
    // below are allowed, because the index on Router was made without it.
    QVERIFY_THROWS_EXCEPTION(DbError, c.execute(QStringLiteral("insert into Server (Name) values ('S1')")));
    c.execute(QStringLiteral("insert into Router (Name) values ('R1')"));
    c.execute(QStringLiteral("insert into Router (Name) values ('R1')"));

    // each table's own index goes, by every form of DROP INDEX
    c.execute(QStringLiteral("DROP INDEX [dbo].[Server].[IX_Name]"));
    // Server has exactly its old list again, while Router keeps its extra index. Dropping by the
    // bare name could have hit the wrong one of the two.
    QCOMPARE(engineIndexes(c, QStringLiteral("Server")), server);
    QCOMPARE(engineIndexes(c, QStringLiteral("Router")).size(), router.size() + 1);
    // The same insert that failed before now succeeds, so the index is really gone and not only
    // out of the list.
    c.execute(QStringLiteral("insert into Server (Name) values ('S1')"));
    // The newer form of the statement, with ON and an option list, next to the two older ones that
    // put the table before the index name.
    c.execute(QStringLiteral("DROP INDEX [IX_Name] ON [dbo].[Router] WITH ( ONLINE = OFF )"));
    QCOMPARE(engineIndexes(c, QStringLiteral("Router")), router);
    c.execute(QStringLiteral("DROP INDEX [Kunden].[IX_Kunden_Kunde]"));
    QCOMPARE(engineIndexes(c, QStringLiteral("Kunden")), kunden);

    try {
        c.execute(QStringLiteral("DROP INDEX [Kunden].[IX_Fehlt]"));
        QFAIL("a missing index was dropped");
    } catch (const DbError &error) {
        // Compared in full: the message uses the names from the statement, not the name under
        // which the engine would keep the index.
        QCOMPARE(error.description(), QStringLiteral("Den Index \"IX_Fehlt\" der Tabelle \"Kunden\" gibt es nicht."));
    }
}

void DbDialectTest::tableRebuild_keepsIdCounter_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("statement");
    // Four changes for which SQLite's own ALTER TABLE has no direct form, so the table may have to
    // be built anew and its rows copied. The second one touches the very column that counts.
    addEngineRowsWith({
        { "alter column", QStringLiteral("ALTER TABLE [dbo].[Kunden] ALTER COLUMN [Kunde] [nvarchar](100) NOT NULL") },
        { "alter identity column", QStringLiteral("ALTER TABLE [dbo].[Kunden] ALTER COLUMN [id] [int] NOT NULL") },
        { "add with computed default",
            QStringLiteral("ALTER TABLE [Kunden] ADD [Angelegt] datetime NULL DEFAULT getdate()") },
        { "add default constraint",
            QStringLiteral(
                "ALTER TABLE [dbo].[Kunden] ADD CONSTRAINT [DF_Kunden_Notiz] DEFAULT (N'keine') FOR [Notiz]") },
    });
}

// Shows that the counter for new ids is carried over as well as the rows. A, B and C get 1, 2 and
// 3, C is deleted, and D must get 4. A counter set from the highest id still present, which is 2,
// would give 3 again.
void DbDialectTest::tableRebuild_keepsIdCounter()
{
    QFETCH(QString, engine);
    QFETCH(QString, statement);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    for (const char *name : { "A", "B", "C" })
        c.execute(QStringLiteral("insert into Kunden (Kunde) values (?)"), { QString::fromLatin1(name) });
    // Deleting the highest id matters: with C still there, a counter taken from the rows would
    // also arrive at 4, and the test could not tell the difference.
    c.execute(QStringLiteral("delete from Kunden where Kunde = 'C'"));

    c.execute(statement);
    c.execute(QStringLiteral("insert into Kunden (Kunde) values ('D')"));

    // the deleted record's id is never handed out again, and the others keep theirs
    QCOMPARE(column(c, QStringLiteral("Select id from Kunden order by id")), QStringList({ "1", "2", "4" }));
    QCOMPARE(column(c, QStringLiteral("Select Kunde from Kunden order by id")), QStringList({ "A", "B", "D" }));
}

void DbDialectTest::alterColumnToNumber_overOtherText_refused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("refused");
    for (const QString &engine : TestDatabase::engines()) {
        const auto row = [&](const char *name, const char *type, const QStringList &values, bool refused) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QString::fromLatin1(name)))
                << engine << QString::fromLatin1(type) << values << refused;
        };
        // The refused cases each need a decision the engines could make differently: a word has no
        // number, 3.5 would lose its fraction, an empty text is not 0, and 3,5 has a comma for its
        // decimal point. Refusing is the one answer that changes no value.
        row("int over a word", "int", { "12", "abc" }, true);
        row("int over a fraction", "[int]", { "12", "3.5" }, true);
        row("int over an empty text", "int", { "12", "" }, true);
        row("decimal over a comma", "decimal(18, 2)", { "1.5", "3,5" }, true);
        // The counterpart: a sign and a whole number among decimals are fine, so the check must
        // not be stricter than the type.
        row("int over numbers", "[int]", { "12", "-3" }, false);
        row("decimal over numbers", "[decimal](18, 2)", { "1.5", "7" }, false);
    }
}

void DbDialectTest::alterColumnToNumber_overOtherText_refused()
{
    QFETCH(QString, engine);
    QFETCH(QString, type);
    QFETCH(QStringList, values);
    QFETCH(bool, refused);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    // The values go into Notiz, a text column, in the order given; the comparison at the end
    // relies on that order through the id.
    for (const QString &value : values)
        c.execute(QStringLiteral("insert into Dienste (Name, Notiz) values ('x', ?)"), { value });
    // A row without a note. Null fits any type, so it must neither hinder an allowed change nor be
    // turned into 0 or an empty text.
    c.execute(QStringLiteral("insert into Dienste (Name) values ('ohne')"));
    const QString alter
        = QStringLiteral("ALTER TABLE [dbo].[Dienste] ALTER COLUMN [Notiz] ") + type + QStringLiteral(" NULL");
    if (!refused) {
        c.execute(alter);
        Recordset rs;
        // Adding up works only on true numbers in PostgreSQL, so the sum also shows that the type
        // has changed. For 12 and -3 it is 9 over 3 rows, for 1.5 and 7 it is 8.5.
        rs.open(QStringLiteral("Select Sum(Notiz) AS Summe, Count(*) AS Anzahl from Dienste"), c);
        double sum = 0;
        for (const QString &value : values)
            sum += value.toDouble();
        QCOMPARE(rs.value(QStringLiteral("Summe")).toDouble(), sum);
        // The additional 1 is the row without a note, which counts as a row but adds nothing to
        // the sum.
        QCOMPARE(rs.value(QStringLiteral("Anzahl")).toInt(), values.size() + 1);
        return;
    }
    try {
        c.execute(alter);
        QFAIL("a column was changed over values of another type");
    } catch (const DbError &error) {
        QVERIFY2(error.description().startsWith(QLatin1String("Die Spalte \"Notiz\" kann nicht in den Typ")),
            qPrintable(error.description()));
    }
    // the table is as it was: a text column with every value
    QVERIFY(!c.isIntegerColumn(QStringLiteral("Dienste"), QStringLiteral("Notiz")));
    // Each value is compared as text, so "12" next to "abc" shows that the change did not stop
    // halfway with some rows already converted.
    QCOMPARE(column(c, QStringLiteral("Select Notiz from Dienste order by id")), values + QStringList { "<null>" });
}

void DbDialectTest::dropColumn_indexed_refusedNamingIndex()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    c.execute(QStringLiteral("CREATE INDEX [IX_Name] ON [Router] ([Name])"));
    c.execute(QStringLiteral("CREATE INDEX [IX_Name] ON [dbo].[Server] ([Name], [Notiz])")); // the name once more
    // Each statement is paired with the index that stands in its way. The first index comes with
    // the table itself. In the second case Funktion is free and only notiz, written in lower case,
    // is held by an index over two columns. The last two share the name IX_Name, so the message
    // must use the name from the script and not the engine's.
    const QList<QPair<QString, QString>> cases = {
        { QStringLiteral("ALTER TABLE [dbo].[Server] DROP COLUMN [KundenID]"), QStringLiteral("IX_Server_KundenID") },
        { QStringLiteral("ALTER TABLE Server DROP COLUMN [Funktion], [notiz]"), QStringLiteral("IX_Name") },
        { QStringLiteral("ALTER TABLE [Router] DROP COLUMN [Name]"), QStringLiteral("IX_Name") },
    };
    for (const auto &[statement, index] : cases) {
        try {
            c.execute(statement);
            QFAIL(qPrintable(statement + QStringLiteral(" dropped an indexed column")));
        } catch (const DbError &error) {
            QVERIFY2(error.description().contains(QStringLiteral("Der Index \"") + index + QLatin1Char('"')),
                qPrintable(error.description()));
        }
    }
    // Still all 13 columns: the statement with two columns was refused as a whole, and Funktion
    // was not dropped before notiz failed.
    QCOMPARE(c.columnNames(QStringLiteral("Server")).size(), 13);
    QCOMPARE(c.columnNames(QStringLiteral("Router")).size(), 5);
    // once its index is gone, the column goes
    c.execute(QStringLiteral("DROP INDEX [IX_Name] ON [Router]"));
    // The same statement that was refused above. Only the index of Router was dropped, so the
    // index of the same name on Server must not stand in the way.
    c.execute(QStringLiteral("ALTER TABLE [Router] DROP COLUMN [Name]"));
    QVERIFY(!c.columnNames(QStringLiteral("Router")).contains(QStringLiteral("Name")));
}

void DbDialectTest::nullAndEmpty_sortFirst()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    // Stored in no useful order, so that a result in the right order cannot come from the order of
    // insertion.
    c.execute(QStringLiteral("insert into Kunden (Kunde) values ('b')"));
    c.execute(QStringLiteral("insert into Kunden (Kunde) values (NULL)"));
    c.execute(QStringLiteral("insert into Kunden (Kunde) values ('Äpfel')"));
    c.execute(QStringLiteral("insert into Kunden (Kunde) values ('')"));
    c.execute(QStringLiteral("insert into Server (KundenID, Name, Notiz) values (1, 'S', 'x')"));
    c.execute(QStringLiteral("insert into Server (KundenID, Name) values (2, 'S')"));
    c.execute(QStringLiteral("insert into Server (KundenID, Name, Notiz) values (NULL, '', '')"));
    // SQL Server's order: Null first, then the empty text, then the words by alphabet. Äpfel has
    // to come before b, though its first letter has a higher character code than every plain one.
    // PostgreSQL by itself would put Null last when sorting upwards.
    const QStringList ascending = { "<null>", "", "Äpfel", "b" };
    QStringList descending = ascending;
    // Downwards is the exact reverse, so Null has to move to the end. A translation that puts Null
    // first in both directions would fail.
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(column(c, QStringLiteral("Select Kunde from Kunden ORDER BY Kunde")), ascending);
    QCOMPARE(column(c, QStringLiteral("Select [Kunde] from [Kunden] ORDER BY [Kunde] ASC, id")), ascending);
    QCOMPARE(column(c, QStringLiteral("Select Kunde from Kunden ORDER BY Kunde DESC")), descending);
    // The limit has to work on the sorted rows: Null and the empty text are the first two,
    // although they were stored second and fourth. The sort column is written with its table name
    // here.
    QCOMPARE(
        column(c, QStringLiteral("Select TOP 2 Kunden.Kunde from Kunden ORDER BY Kunden.Kunde")), ascending.mid(0, 2));
    // a list's grouped query and a number column
    QCOMPARE(column(c,
                 QStringLiteral("SELECT DISTINCT [Notiz], COUNT(id) AS Total FROM [Server] GROUP BY [Notiz] "
                                "ORDER BY [Notiz]")),
        QStringList({ "<null>", "", "x" }));
    // Rows come back as 1, 2 and Null in the order of storing; the number column follows the same
    // rule as the texts, with a second sort field behind it.
    QCOMPARE(column(c, QStringLiteral("Select KundenID from Server ORDER BY KundenID, Name")),
        QStringList({ "<null>", "1", "2" }));
    // Here the 1 is the position of a column and not a value. It must be recognised as such, and
    // Null must still go to the end when sorting downwards.
    QCOMPARE(
        column(c, QStringLiteral("Select KundenID from Server ORDER BY 1 DESC")), QStringList({ "2", "1", "<null>" }));
}

// Needs no display, only a QCoreApplication. The .moc include has to follow the class, since its
// Q_OBJECT declaration stands in this .cpp file.
QTEST_GUILESS_MAIN(DbDialectTest)
#include "DbDialectTest.moc"
