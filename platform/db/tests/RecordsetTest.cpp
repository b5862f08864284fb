/*
 * Runs the record set, connection and parent-key code against real databases, one run per engine
 * and data row. A test body first creates its own TestDatabase, checks isReady() and takes a
 * connection from it, so the literal ids 1 and 2 used later rest on tables that start empty. Rows
 * are then written through a Recordset or a plain statement and read back through a freshly opened
 * or requeried Recordset, so that the comparison is with the stored state, not with values still
 * held in memory. Where visibility between programs matters, a second Connection to the same
 * database does the other program's part.
 */
#include <TestDatabase.h>
#include <db/Recordset.h>
#include <db/SchemaRelations.h>

#include <QtTest>

using Db::Connection;
using Db::Recordset;

namespace {

/** A second connection to the test database, as another program working on the same data has one. */
Connection secondProgram(const TestDatabase &db)
{
    // Opened with the same server, name and login as the test's own connection but separate from
    // it, so a transaction or read snapshot on one is not shared by the other.
    Connection other;
    other.open(db.server(), db.databaseName(), db.user(), db.password(), 20);
    return other;
}

/** The names of a customer's routers in order, read as the tree reads them. */
QStringList routerNames(const Connection &c, int customer)
{
    // A new record set on each call means that the statement is sent again; calling this twice is
    // therefore a real second read, which the visibility tests depend on.
    Recordset rs;
    // The order by name lets callers compare with a fixed list: 'b' stored before 'a' still comes
    // back as a, b.
    rs.open(QStringLiteral("Select id, Name from Router where KundenID = %1 ORDER BY Name").arg(customer), c);
    QStringList list;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        list << rs.value(QStringLiteral("Name")).toString();
    return list;
}

} // namespace

/** What users type reaches the database and comes back unchanged, through a record set, on every engine. */
class RecordsetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name plus "_data" and runs the test once for
    // each row that it adds. Renaming one of the two breaks the pair.
    void text_roundTripsThroughAddNewAndUpdate_data();
    void text_roundTripsThroughAddNewAndUpdate();
    void cursor_movesLikeTheEditorsExpect_data() { engines(); }
    void cursor_movesLikeTheEditorsExpect();
    void newRows_getFreshIdsAndNullParentKeys_data() { engines(); }
    void newRows_getFreshIdsAndNullParentKeys();
    void update_rowChangedOrGoneMeanwhile_isAnError_data() { engines(); }
    void update_rowChangedOrGoneMeanwhile_isAnError();
    void repeatedReads_seeWhatAnotherProgramChanged_data() { engines(); }
    void repeatedReads_seeWhatAnotherProgramChanged();
    void readSnapshot_oneStateUntilItEndsAndWritesStillCommit_data() { engines(); }
    void readSnapshot_oneStateUntilItEndsAndWritesStillCommit();
    // Has no data slot and so runs once; it names its engine itself.
    void relations_nameEveryParentKeyOfTheSchema();
    void childRows_writtenOnlyBelowAParentThatExists_data();
    void childRows_writtenOnlyBelowAParentThatExists();

private:
    // Shared by the tests whose only variable is the engine. The column name has to match the
    // QFETCH(QString, engine) in their bodies, because Qt looks the value up by that name at run
    // time.
    static void engines()
    {
        QTest::addColumn<QString>("engine");
        for (const QString &engine : TestDatabase::engines())
            QTest::newRow(qPrintable(engine)) << engine;
    }
};

// Combines each engine with each case. The engine at the front of the row name keeps the names
// distinct and lets a single combination be picked on the command line.
void RecordsetTest::text_roundTripsThroughAddNewAndUpdate_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    struct Case
    {
        // The table and field names are decoded as UTF-8 below, since some contain umlauts, such
        // as DOMÄNE and DFÜ. The case name is read as Latin-1 and should stay plain ASCII.
        const char *name, *table, *field;
        QString text;
    };
    // Each text has characters that mean something to SQL, to a placeholder syntax or to an
    // encoding. It would come back altered, or fail, if it were pasted into a statement unquoted
    // or converted to a narrower character set.
    const Case cases[] = {
        { "apostrophes", "Kunden", "Kunde", QStringLiteral("O'Brien's ''Büro''") },
        { "statement after a semicolon", "Kunden", "Notiz", QStringLiteral("x'); DROP TABLE Kunden; --") },
        { "brackets and quotes", "Server", "Name", QStringLiteral("[Server] ]\"id\"[ `x`") },
        { "placeholders", "Router", "Notiz", QStringLiteral("? ?1 :id $1 @p %s") },
        { "umlauts in text and column", "Server", "DOMÄNE", QStringLiteral("Müller & Söhne, Größe ÄÖÜß € ÿ 中文") },
        { "backslashes and line breaks", "Netzwerk-Laufwerke", "Pfad", QStringLiteral("\\\\srv\\d$\r\n\tzeile 2\\") },
        { "hyphenated column", "NIC", "mac-adresse", QStringLiteral("00-1A-2B'; --") },
        { "10,000 characters", "DFÜ", "Notiz", QStringLiteral("Ä'b;[c]").repeated(1250) },
        { "empty text, not Null", "Kunden", "Telefon1", QString(QLatin1String("")) },
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const Case &c : cases) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(c.name)))
                << engine << QString::fromUtf8(c.table) << QString::fromUtf8(c.field) << c.text;
        }
    }
}

// Takes one text through insert, read, update and a second update, then checks that nothing
// besides the one row was touched.
void RecordsetTest::text_roundTripsThroughAddNewAndUpdate()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, text);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    // The brackets are needed for names such as Netzwerk-Laufwerke, whose hyphen would otherwise
    // be read as a minus sign.
    const QString select = QStringLiteral("Select * from [") + table + QStringLiteral("] where id=");
    // Kept for the comparison at the end: if "DROP TABLE Kunden" inside a text were executed, the
    // list would be shorter.
    const QStringList tablesBefore = c.tableNames();

    // a new row, as an editor saves it
    Recordset rs;
    // No row has the id -1, so this yields the table's fields without any rows, ready for
    // addNew().
    rs.open(select + QStringLiteral("-1"), c);
    rs.addNew();
    rs.setValue(field, text);
    rs.update();
    // After update() the record set itself knows the id that the database gave the new row; no
    // second query is needed to learn it.
    const int id = rs.value(QStringLiteral("id")).toInt();
    QVERIFY(id > 0);

    // A separate record set, because rs would still hold the text that was assigned to it even if
    // something else had been stored.
    Recordset back;
    back.open(select + QString::number(id), c);
    QCOMPARE(back.recordCount(), 1);
    // Checked before the text, since an invalid QVariant also turns into "" and would pass the
    // comparison in the empty text case.
    QVERIFY(back.value(field).isValid());
    QCOMPARE(back.value(field).toString(), text);

    // written again over another value, then changed once more: the second update finds its row by the text
    c.execute(QStringLiteral("update [") + table + QStringLiteral("] set [") + field
            + QStringLiteral("] = 'alt' where id = ?"),
        { id });
    // Loads 'alt' as the value last read. Without it the record set would still expect the earlier
    // text in the row, and its update could be refused as made over a changed row.
    back.requery();
    back.setValue(field, text);
    back.update();
    // One more apostrophe makes the new value differ from the old one: the text ending in ''Büro''
    // now ends in three apostrophes, and the empty text becomes a single one.
    const QString changed = text + QLatin1Char('\'');
    back.setValue(field, changed);
    back.update();
    Recordset again;
    again.open(select + QString::number(id), c);
    QCOMPARE(again.value(field).toString(), changed);

    // Reached only if the texts were stored as data; the table list and the single row show that
    // no statement hidden in them ran and that the updates added no row.
    QCOMPARE(c.tableNames(), tablesBefore);
    Recordset all;
    all.open(QStringLiteral("Select * from [") + table + QLatin1Char(']'), c);
    QCOMPARE(all.recordCount(), 1);
}

// Pins down the cursor rules at both ends of a result, with no rows and with three.
void RecordsetTest::cursor_movesLikeTheEditorsExpect()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();

    Recordset empty;
    empty.open(QStringLiteral("Select * from Kunden where id=-1"), c);
    QCOMPARE(empty.recordCount(), 0);
    // With no rows both ends are true at once, so a loop that tests eof() after moveFirst() does
    // not enter its body.
    QVERIFY(empty.bof() && empty.eof());
    // Without a current row, reading a field is an error and not a Null value.
    QVERIFY_THROWS_EXCEPTION(Db::DbError, empty.value(QStringLiteral("Kunde")));

    for (const char *name : {"Alpha", "Beta", "Gamma"})
        c.execute(QStringLiteral("Insert into Kunden (Kunde) values (?)"), {QString::fromLatin1(name)});
    Recordset rs;
    rs.open(QStringLiteral("Select * from Kunden ORDER BY Kunde"), c);
    QCOMPARE(rs.recordCount(), 3);
    // Positions count from 1, and open() already stands on the first row.
    QCOMPARE(rs.absolutePosition(), 1);
    // names without regard to case, real spelling reported, Null apart from ""
    QCOMPARE(rs.value(QStringLiteral("KUNDE")).toString(), QStringLiteral("Alpha"));
    QVERIFY(rs.fieldNames().contains(QStringLiteral("Kundennummer")));
    QVERIFY(rs.value(QStringLiteral("notiz")).isNull());
    rs.moveLast();
    QCOMPARE(rs.value(QStringLiteral("Kunde")).toString(), QStringLiteral("Gamma"));
    // One step past Gamma is the end position, which is not a row. Stepping back from there lands
    // on row 3, not on row 2.
    rs.moveNext();
    QVERIFY(rs.eof() && !rs.bof());
    rs.movePrevious();
    QCOMPARE(rs.absolutePosition(), 3);
    rs.setAbsolutePosition(2);
    QCOMPARE(rs.value(QStringLiteral("Kunde")).toString(), QStringLiteral("Beta"));
    rs.moveFirst();
    // The mirror case: one step before the first row sets bof().
    rs.movePrevious();
    QVERIFY(rs.bof());
    QCOMPARE(rs.source(), QStringLiteral("Select * from Kunden ORDER BY Kunde"));

    // a new row that is given up leaves the cursor where it was
    rs.setAbsolutePosition(2);
    // The new row counts as soon as it is added, before it is saved: 3 becomes 4, and
    // cancelUpdate() brings back 3 with Beta, at position 2, current again.
    rs.addNew();
    QCOMPARE(rs.recordCount(), 4);
    rs.cancelUpdate();
    QCOMPARE(rs.recordCount(), 3);
    QCOMPARE(rs.value(QStringLiteral("Kunde")).toString(), QStringLiteral("Beta"));
}

// Checks how ids are handed out and when a parent key is stored as Null, using printers below one
// server.
void RecordsetTest::newRows_getFreshIdsAndNullParentKeys()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();

    // Saves one printer through updateBatch() and returns its new id. The key comes as a QVariant
    // so that the same path can take a number or an empty text.
    auto addPrinter = [&](const QVariant &serverId) {
        Recordset rs;
        rs.open(QStringLiteral("Select * from Drucker where id=-1"), c);
        rs.addNew();
        rs.setValue(QStringLiteral("Name"), QStringLiteral("Laser"));
        rs.setValue(QStringLiteral("ServerID"), serverId);
        rs.updateBatch();
        return rs.value(QStringLiteral("ID")).toInt();
    };
    // the printers' server: a row is added only below a parent that exists
    c.execute(QStringLiteral("Insert into Server (Name) Values ('S')"));
    // The server's id is read back instead of assumed, as the later comparisons use it.
    Recordset servers;
    servers.open(QStringLiteral("Select id from Server"), c);
    const int server = servers.value(QStringLiteral("id")).toInt();
    const int first = addPrinter(server);
    const int second = addPrinter(server);
    QVERIFY(first > 0);
    QCOMPARE(second, first + 1);
    // Deletes the highest id on purpose. With ids 1 and 2, an engine that takes the largest
    // existing id plus one would give 2 again; the test wants something above 2 and accepts gaps.
    c.execute(QStringLiteral("Delete from [Drucker] where [id] = ") + QString::number(second));
    // a deleted id is never handed out again: editors and the tree keep ids in their keys
    const int third = addPrinter(server);
    QVERIFY2(third > second, qPrintable(QString::number(third)));
    // an empty text in a key column is Null, and a key not assigned stays Null
    const int fourth = addPrinter(QString(QLatin1String("")));

    Recordset back;
    back.open(QStringLiteral("Select * from Drucker where id=") + QString::number(third), c);
    QCOMPARE(back.value(QStringLiteral("ServerID")).toInt(), server);
    QVERIFY(back.value(QStringLiteral("ArbeitstationID")).isNull());
    back.open(QStringLiteral("Select * from Drucker where id=") + QString::number(fourth), c);
    QVERIFY(back.value(QStringLiteral("ServerID")).isNull());
    // Two of the four printers remain below the server: the first and the third. The second was
    // deleted and the fourth has a Null key. The lower-case names also show that spelling does not
    // matter to the engine here.
    Recordset byParent;
    byParent.open(QStringLiteral("Select * from [drucker] where [serverid] = ") + QString::number(server), c);
    QCOMPARE(byParent.recordCount(), 2);
}

// Covers the two ways in which a row can slip away between reading and saving: another record set
// changes it, or it is deleted.
void RecordsetTest::update_rowChangedOrGoneMeanwhile_isAnError()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    c.execute(QStringLiteral("Insert into Kunden (Kunde) values ('K1')"));
    // The literal key 1 is the id of the customer just inserted, the first in a new database.
    c.execute(QStringLiteral("Insert into Router (KundenID, Name) values (1, ?)"), {QStringLiteral("alt")});
    const QString select = QStringLiteral("Select * from Router where KundenID = 1");

    // Both record sets must be open before either saves; only then does mine hold the old name
    // 'alt' while the row already says 'von anderen'.
    Recordset mine;
    mine.open(select, c);
    Recordset theirs;
    theirs.open(select, c);
    theirs.setValue(QStringLiteral("Name"), QStringLiteral("von anderen"));
    theirs.update();

    mine.setValue(QStringLiteral("Name"), QStringLiteral("meins"));
    try {
        mine.update();
        QFAIL("an update over a changed row went through");
    } catch (const Db::DbError &error) {
        // Callers can tell this conflict from other database errors by its number.
        QCOMPARE(error.number(), int(Db::DbError::RowChanged));
        QVERIFY(!error.description().isEmpty());
    }
    // The refused update must leave the other side's value in place, so the row is read afresh.
    Recordset check;
    check.open(select, c);
    QCOMPARE(check.value(QStringLiteral("Name")).toString(), QStringLiteral("von anderen"));

    // and over a row that is gone
    theirs.requery();
    c.execute(QStringLiteral("Delete from [Router] where [KundenID] = 1"));
    theirs.setValue(QStringLiteral("Notiz"), QStringLiteral("zu spät"));
    QVERIFY_THROWS_EXCEPTION(Db::DbError, theirs.update());
    // A failed update must not bring the deleted row back as a new one.
    check.requery();
    QCOMPARE(check.recordCount(), 0);
}

// Guards against stale results when the same statement text is read repeatedly on one connection,
// first for changed rows and then for a changed table.
void RecordsetTest::repeatedReads_seeWhatAnotherProgramChanged()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection mine = db.connection();
    Connection other = secondProgram(db);
    mine.execute(QStringLiteral("Insert into Kunden (Kunde) values ('K1')"));
    mine.execute(QStringLiteral("Insert into Kunden (Kunde) values ('K2')"));
    mine.execute(QStringLiteral("Insert into Router (KundenID, Name) values (1, 'b')"));
    mine.execute(QStringLiteral("Insert into Router (KundenID, Name) values (2, 'x')"));
    const auto names = [&mine](int customer) { return routerNames(mine, customer); };
    // The tree reads the same kind of statement for one customer after another.
    QCOMPARE(names(1), QStringList { QStringLiteral("b") });
    QCOMPARE(names(2), QStringList { QStringLiteral("x") });
    // A customer without routers gives an empty list, not an error.
    QCOMPARE(names(3), QStringList());

    // Another program writes meanwhile: no read holds it back, and the next read shows its rows.
    other.execute(QStringLiteral("Insert into Router (KundenID, Name) values (1, 'a')"));
    other.execute(QStringLiteral("Delete from Router where KundenID = 2"));
    // Customer 1 gained a row and customer 2 lost its only one, so both an addition and a removal
    // have to show.
    QCOMPARE(names(1), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    QCOMPARE(names(2), QStringList());

    // It even adds a column: a read of every field shows it.
    Recordset all;
    all.open(QStringLiteral("Select * from Router where KundenID = 1"), mine);
    // The index -1 stands for a field that the result does not have. This read also takes place
    // before the table changes, so that a remembered field list would be noticed below.
    QCOMPARE(all.fieldIndex(QStringLiteral("Extra")), -1);
    other.execute(QStringLiteral("ALTER TABLE Router ADD Extra INTEGER"));
    // An added column is Null in existing rows, and Null read as a number is 0; the 5 proves that
    // the value was really fetched.
    other.execute(QStringLiteral("Update Router set Extra = 5"));
    all.open(QStringLiteral("Select * from Router where KundenID = 1"), mine);
    QCOMPARE(all.recordCount(), 2);
    QVERIFY(all.fieldIndex(QStringLiteral("Extra")) >= 0);
    QCOMPARE(all.value(QStringLiteral("Extra")).toInt(), 5);
    other.close();
}

// Follows read snapshots through four situations: a foreign write, a transaction begun inside, a
// plain write inside, and a snapshot begun within a transaction.
void RecordsetTest::readSnapshot_oneStateUntilItEndsAndWritesStillCommit()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection mine = db.connection();
    Connection other = secondProgram(db);
    const auto names = [](const Connection &c) { return routerNames(c, 1); };
    mine.execute(QStringLiteral("Insert into Kunden (Kunde) values ('K1')"));
    mine.execute(QStringLiteral("Insert into Router (KundenID, Name) values (1, 'a')"));

    // Another program writes while the burst of reads runs: on SQLite the burst goes on seeing the state
    // of its first read, and the next read after it sees the new row.
    mine.beginReadSnapshot();
    // This read matters beyond its result: on SQLite it fixes the state that the snapshot shows,
    // so it has to come before the other program's insert.
    QCOMPARE(names(mine), QStringList { QStringLiteral("a") });
    other.execute(QStringLiteral("Insert into Router (KundenID, Name) values (1, 'b')"));
    // Stored now and compared after the snapshot has ended, because the expected list depends on
    // the engine: SQLite still gives only a, the others give a and b.
    const QStringList during = names(mine);
    mine.endReadSnapshot();
    QCOMPARE(during, engine == QLatin1String("sqlite") ? QStringList { QStringLiteral("a") }
                                                       : (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    QCOMPARE(names(mine), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));

    // A transaction begun inside a burst ends it first: its rows are written and reach other programs.
    mine.beginReadSnapshot();
    QCOMPARE(names(mine).size(), 2);
    mine.beginTransaction();
    mine.execute(QStringLiteral("Insert into Router (KundenID, Name) values (1, 'c')"));
    mine.commitTransaction();
    // The transaction has already ended the snapshot, so this call finds none and must do no harm.
    // Callers can thus keep begin and end paired whatever happens in between.
    mine.endReadSnapshot();
    // Read through the other connection, since mine would see its own row even if it were not
    // committed.
    QCOMPARE(names(other), (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));

    // A write without a transaction inside a burst is committed at once.
    mine.beginReadSnapshot();
    QCOMPARE(names(mine).size(), 3);
    mine.execute(QStringLiteral("Update Router set Name = 'z' where Name = 'c'"));
    // Compared before endReadSnapshot(), which shows that the write did not wait for the end of
    // the snapshot to become visible.
    QCOMPARE(names(other), (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("z") }));
    mine.endReadSnapshot();

    // Inside a transaction a burst changes nothing, and ending it does not end the transaction.
    mine.beginTransaction();
    mine.beginReadSnapshot();
    mine.execute(QStringLiteral("Insert into Router (KundenID, Name) values (1, 'd')"));
    mine.endReadSnapshot();
    QVERIFY(mine.inTransaction());
    // Undoes the insert of 'd'. Had the snapshot calls committed or ended the transaction, the
    // other program would count 4 routers instead of 3.
    mine.rollbackTransaction();
    QCOMPARE(names(other).size(), 3);
    other.close();
}

// Compares the described relations with the real schema in both directions, so a key column
// missing from the description fails just as one that the schema does not have.
void RecordsetTest::relations_nameEveryParentKeyOfTheSchema()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    // Every whole-number column called "...ID" is a parent key, and every pair names real tables and columns.
    QSet<QString> inSchema;
    for (const QString &table : c.tableNames()) {
        for (const QString &column : c.columnNames(table)) {
            // The suffix test respects case, and the length test leaves out a column called just
            // "ID". ServerID passes if its type is a whole number; a text column with such an
            // ending does not count.
            if (column.endsWith(QLatin1String("ID")) && column.size() > 2 && c.isIntegerColumn(table, column))
                inSchema << table + QLatin1Char('.') + column;
        }
    }
    QSet<QString> described;
    for (const Db::SchemaRelations::Relation &r : Db::SchemaRelations::all()) {
        // Uses the database's own spelling of both names, giving for example "Drucker.ServerID",
        // so that a description differing only in case still matches.
        described << c.columnSpelling(r.child, r.key).prepend(c.tableSpelling(r.child) + QLatin1Char('.'));
        // An empty spelling means that the parent table or its id column was not found.
        QVERIFY2(!c.columnSpelling(r.parent, QStringLiteral("id")).isEmpty(), qPrintable(r.parent));
    }
    // The sets swallow duplicates, so the plain count is what reveals a pair listed twice. Adding
    // a parent key to the schema means changing this number as well.
    QCOMPARE(Db::SchemaRelations::all().size(), 63);
    QCOMPARE(described, inSchema);
    QCOMPARE(Db::SchemaRelations::parentsOf(QStringLiteral("Eigenschaften")).size(), 13);
    // The spellings the program writes find their parent.
    QCOMPARE(Db::SchemaRelations::parentOf(QStringLiteral("BIOS"), QStringLiteral("serverid")), QStringLiteral("Server"));
    QCOMPARE(Db::SchemaRelations::parentOf(QStringLiteral("Eigenschaften"), QStringLiteral("NetzLaufwerkID")),
             QStringLiteral("Netzwerk-Laufwerke"));
    QCOMPARE(Db::SchemaRelations::parentOf(QStringLiteral("DHCP_Bereichsoptionen"), QStringLiteral("bereichID")),
             QStringLiteral("DHCP_Bereiche"));
    // An empty result tells the caller that the column is not a parent key and needs no parent
    // row.
    QVERIFY(Db::SchemaRelations::parentOf(QStringLiteral("Software"), QStringLiteral("ProduktID")).isEmpty());
}

// Describes writes by record set and by statement, each with a parent that exists or one that does
// not.
void RecordsetTest::childRows_writtenOnlyBelowAParentThatExists_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("write"); // a statement, or "recordset" / "move" for a record set's save
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("parentThere");
    QTest::addColumn<QString>("parentTable"); // named by the refusal
    struct Case
    {
        const char *name, *write, *table, *key;
        bool there;
        const char *parentTable;
    };
    // %1 is the parent's id: the server's, or one that never existed.
    const Case cases[] = {
        { "new row below its server", "recordset", "Drucker", "ServerID", true, "" },
        { "new row below no server", "recordset", "Drucker", "ServerID", false, "Server" },
        { "row moved below no workstation", "move", "Drucker", "ArbeitstationID", false, "Arbeitstation" },
        { "BIOS row by statement", "insert into BIOS (ServerID) values (%1)", "Bios", "ServerID", true, "" },
        { "BIOS row by statement, no server", "insert into BIOS (ServerID) values (%1)", "Bios", "ServerID", false,
            "Server" },
        { "DHCP service, no router", "Insert into DHCP (RouterID) VALUES (%1)", "DHCP", "RouterID", false, "Router" },
        { "property of a network drive, no drive", "insert into Eigenschaften (NetzLaufwerkID, Name) values (%1, 'E')",
            "Eigenschaften", "NetzlaufwerkID", false, "Netzwerk-Laufwerke" },
        { "two rows, one below no server", "insert into Software (ServerID) values (1), (%1)", "Software", "ServerID",
            false, "Server" },
        { "row moved by statement below no server", "update Software set ServerID = %1", "Software", "ServerID", false,
            "Server" },
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const Case &c : cases)
            QTest::addRow("%s: %s", qPrintable(engine), c.name)
                << engine << QString::fromUtf8(c.write) << QString::fromUtf8(c.table) << QString::fromUtf8(c.key)
                << c.there << QString::fromUtf8(c.parentTable);
    }
}

// Performs one write and expects either a stored row or a refusal that leaves the table as it was.
void RecordsetTest::childRows_writtenOnlyBelowAParentThatExists()
{
    QFETCH(QString, engine);
    QFETCH(QString, write);
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(bool, parentThere);
    QFETCH(QString, parentTable);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    // Server 1 with a printer and a software row; a second server that is deleted before the write.
    c.execute(QStringLiteral("Insert into Server (Name) Values ('S1')"));
    c.execute(QStringLiteral("Insert into Server (Name) Values ('S2')"));
    c.execute(QStringLiteral("Insert into Drucker (ServerID, Name) Values (1, 'alt')"));
    c.execute(QStringLiteral("Insert into Software (ServerID, Produkt) Values (1, 'alt')"));
    // Id 2 is thus one that was valid once. For the other parent tables no row is inserted at all,
    // so 2 is missing there too.
    c.execute(QStringLiteral("Delete from Server where id = 2"));
    const int parent = parentThere ? 1 : 2;
    // Copies every field of every row, ordered by id so that two copies can be compared directly.
    // Rows and fields count from 0 here, unlike absolutePosition().
    const auto snapshot = [&] {
        Recordset rs;
        rs.open(QStringLiteral("Select * from [") + table + QStringLiteral("] order by id"), c);
        QList<QVariantList> rows;
        for (int r = 0; r < rs.recordCount(); ++r) {
            QVariantList row;
            for (int f = 0; f < rs.fieldCount(); ++f)
                row << rs.value(r, f);
            rows << row;
        }
        return rows;
    };
    const QList<QVariantList> before = snapshot();

    // Turns the case into an actual write. "recordset" opens no row and adds one; "move" opens
    // printer 1, clears its server and gives it the key under test, so that the missing
    // workstation is the only parent left to object to.
    const auto run = [&] {
        if (write == QLatin1String("recordset") || write == QLatin1String("move")) {
            Recordset rs;
            rs.open(QStringLiteral("Select * from [") + table + QStringLiteral("] where id=")
                        + (write == QLatin1String("move") ? QStringLiteral("1") : QStringLiteral("-1")),
                    c);
            if (write == QLatin1String("recordset"))
                rs.addNew();
            else
                rs.setValue(QStringLiteral("ServerID"), QVariant());
            rs.setValue(key, parent);
            rs.update();
        } else {
            // Fills in the parent's id: "values (1), (%1)" becomes "values (1), (2)".
            c.execute(write.arg(parent));
        }
    };
    if (parentThere) {
        run();
        Recordset rs;
        rs.open(QStringLiteral("Select count(*) from [%1] where [%2] = %3").arg(table, key).arg(parent), c);
        QVERIFY(rs.value(0).toInt() > 0);
        return;
    }
    try {
        run();
        QFAIL("a row was written below a parent that does not exist");
    } catch (const Db::DbError &error) {
        // The refusal shares its number with the changed-row conflict, so the text has to tell
        // them apart: it must say that saving failed and name the parent table in quotation marks,
        // for example "Netzwerk-Laufwerke".
        QCOMPARE(error.number(), int(Db::DbError::RowChanged));
        QVERIFY2(error.description().contains(QStringLiteral("kann nicht gespeichert werden"))
                     && error.description().contains(QLatin1Char('"') + parentTable + QLatin1Char('"')),
                 qPrintable(error.description()));
    }
    // Also covers the valid half of the statement with two rows: the row below server 1 must not
    // remain.
    QCOMPARE(snapshot(), before);
    // A refusal must not leave a transaction open, or later writes on this connection would stay
    // uncommitted.
    QVERIFY(!c.inTransaction());
}

// Supplies a main() with an application object but no GUI, so the tests run without a display. The
// moc include is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(RecordsetTest)
#include "RecordsetTest.moc"
