/*
 * Runs LookupId, LookupName and DeleteWhere against real databases and checks their results, the
 * rows they leave behind and the statement carried by their errors. All three work on the global
 * DbConnection, so a test first points it at a new database from emptyDatabase, then fills the
 * tables, and cleanup lets go of both afterwards. The data functions repeat their cases for each
 * engine that TestDatabase offers, so a difference between engines shows up as a failing row with
 * the engine's name in front. Rows are inserted parents first, since child rows refer to them.
 */
#include "Lookups.h"
#include "Globals.h"

#include <TestDatabase.h>
#include <db/SchemaRelations.h>

#include <QtTest>

#include <memory>

using namespace modGeneral;

/** Look-ups and deletes by one key column on the program's connection, on every engine. */
class LookupsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void lookups_firstMatchOrNothing_data();
    void lookups_firstMatchOrNothing();
    void lookupName_nullNameIsAnError_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void lookupName_nullNameIsAnError();
    void lookupName_tableWrittenWithoutBrackets_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void lookupName_tableWrittenWithoutBrackets();
    void deleteWhere_removesEveryMatchAndNothingElse_data();
    void deleteWhere_removesEveryMatchAndNothingElse();
    void statements_reportedWithTheError_data();
    void statements_reportedWithTheError();
    void unknownNames_refusedBeforeAnythingRuns_data();
    void unknownNames_refusedBeforeAnythingRuns();
    void closedConnection_isAnError();

private:
    /** A new database with the empty tables on the engine, kept until the case ends. */
    Db::Connection emptyDatabase(const QString &engine)
    {
        // The TestDatabase is kept in a member because the returned connection is used long after
        // this function ends.
        m_db = std::make_unique<TestDatabase>(engine);
        // A database that could not be set up gives a closed connection. Callers therefore check
        // isOpen() first and show databaseError() as the reason.
        return m_db->isReady() ? m_db->connection() : Db::Connection();
    }

    QString databaseError(const QString &) const { return m_db ? m_db->errorText() : QString(); }

    std::unique_ptr<TestDatabase> m_db;

    // Puts the brackets round the table name itself, so it takes the bare name, hyphens included.
    // The condition is added as written and must bring its own brackets.
    static int count(const QString &table, const QString &where = QString())
    {
        Db::Recordset rs;
        rs.open(QStringLiteral("Select count(*) AS n from [") + table + QStringLiteral("]")
                + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where),
            DbConnection);
        return rs.value(0).toInt();
    }
};

void LookupsTest::cleanup()
{
    // The global connection lets go before the database behind it is destroyed; the other order
    // would leave it pointing at a database that is gone.
    DbConnection = Db::Connection();
    m_db.reset();
}

void LookupsTest::lookups_firstMatchOrNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    // Plain literals, so the cases are written once and combined with the engines in the loop
    // below.
    struct Case
    {
        const char *name, *routine, *table, *field;
        int value;
        const char *expected;
    };
    // Ids and names share one expected column as text; "0" and "" stand for no match. Servers 1
    // and 2 both belong to customer 5, so the first gives 1 and "Alpha". Server 4 has no customer:
    // asking for KundenID 0 must give 0, not 4, because Null is not zero. Bios row 3 belongs to
    // workstation 2 and row 4 to server 2, so the same number 2 must lead to different rows.
    // Several names differ in case from the tables they mean.
    const Case cases[] = {
        { "id of the first of two", "LookupId", "Server", "KundenID", 5, "1" },
        { "id by a negative key", "LookupId", "server", "kundenid", -1, "3" },
        { "id without a row", "LookupId", "Server", "KundenID", 6, "0" },
        { "id where the key is Null", "LookupId", "Server", "KundenID", 0, "0" },
        { "BIOS of workstation 2, not of server 2", "LookupId", "Bios", "ArbeitstationID", 2, "3" },
        { "id from BIOS", "LookupId", "BIOS", "ServerID", 2, "4" },
        { "id by NetzLaufwerkID", "LookupId", "Eigenschaften", "NetzLaufwerkID", 2, "3" },
        { "id from the hyphenated table", "LookupId", "Netzwerk-Laufwerke", "ServerID", 1, "2" },
        { "id from dfü", "LookupId", "dfü", "serverid", 1, "5" },
        { "name by id", "LookupName", "Server", "id", 2, "Beta" },
        { "name of the first of two", "LookupName", "SERVER", "KUNDENID", 5, "Alpha" },
        { "name with umlauts", "LookupName", "Arbeitstation", "id", 2, "Büro 'Süd'" },
        { "name without a row", "LookupName", "Router", "id", 1, "" },
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const Case &c : cases) {
            // The engine leads the row name, which keeps names unique across engines. Table and
            // expected text are read as UTF-8 because of names such as "dfü" and "Büro 'Süd'"; the
            // other columns are plain ASCII.
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(c.name)))
                << engine << QString::fromLatin1(c.routine) << QString::fromUtf8(c.table)
                << QString::fromLatin1(c.field) << c.value << QString::fromUtf8(c.expected);
        }
    }
}

void LookupsTest::lookups_firstMatchOrNothing()
{
    QFETCH(QString, engine);
    QFETCH(QString, routine);
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(int, value);
    QFETCH(QString, expected);
    DbConnection = emptyDatabase(engine);
    QVERIFY2(DbConnection.isOpen(), qPrintable(databaseError(engine)));
    // Every row hangs under a parent that exists, customer -1 included.
    const QString rows[] = {
        QStringLiteral("insert into Kunden (id, Kunde) values (5, 'K5')"),
        QStringLiteral("insert into Kunden (id, Kunde) values (-1, 'K-1')"),
        QStringLiteral("insert into Arbeitstation (id, Name) values (1, 'ohne Kunde')"),
        QStringLiteral("insert into Server (id, KundenID, Name) values (1, 5, 'Alpha')"),
        QStringLiteral("insert into Server (id, KundenID, Name) values (2, 5, 'Beta')"),
        QStringLiteral("insert into Server (id, KundenID, Name) values (3, -1, 'Minus')"),
        QStringLiteral("insert into Server (id, Name) values (4, 'ohne Kunde')"),
        QStringLiteral("insert into Arbeitstation (id, KundenID, Name) values (2, 5, 'Büro ''Süd''')"),
        QStringLiteral("insert into Bios (id, ArbeitstationID) values (3, 2)"),
        QStringLiteral("insert into Bios (id, ServerID) values (4, 2)"),
        QStringLiteral("insert into Eigenschaften (id, ServerID) values (2, 2)"),
        QStringLiteral("insert into [Netzwerk-Laufwerke] (id, ServerID) values (2, 1)"),
        QStringLiteral("insert into Eigenschaften (id, NetzlaufwerkID) values (3, 2)"),
        QStringLiteral("insert into [DFÜ] (id, ArbeitstationID) values (4, 1)"),
        QStringLiteral("insert into [DFÜ] (id, ServerID) values (5, 1)"),
    };
    // Run in the order of the list, which puts customers before servers, servers before their
    // parts, and network drive 2 before the property that names it.
    for (const QString &sql : rows)
        DbConnection.execute(sql);

    // An id is turned into text so that both routines can be compared with the same column.
    if (routine == QLatin1String("LookupId"))
        QCOMPARE(QString::number(LookupId(table, field, value)), expected);
    else
        QCOMPARE(LookupName(table, field, value), expected);
}

void LookupsTest::lookupName_nullNameIsAnError()
{
    QFETCH(QString, engine);
    DbConnection = emptyDatabase(engine);
    QVERIFY2(DbConnection.isOpen(), qPrintable(databaseError(engine)));
    // The customer comes first because the server row refers to it; the server's Name is left out
    // and so stays Null.
    DbConnection.execute(QStringLiteral("insert into Kunden (id) values (1)"));
    DbConnection.execute(QStringLiteral("insert into Server (id, KundenID) values (3, 1)"));

    // Proves that the row is found by this key. The error below is then due to the Null name and
    // not to a missing row, which would give an empty text.
    QCOMPARE(LookupId(QStringLiteral("Server"), QStringLiteral("KundenID"), 1), 3);
    try {
        LookupName(QStringLiteral("Server"), QStringLiteral("KundenID"), 1);
        QFAIL("a Null name was read as a text");
    } catch (const Db::DbError &error) {
        // The error comes from reading the value after the statement itself has succeeded, yet it
        // still has to name that statement.
        QCOMPARE(error.number(), int(Db::DbError::TypeMismatch));
        QCOMPARE(error.statement(), QStringLiteral("Select Name from Server where KundenID=1"));
    }
}

void LookupsTest::lookupName_tableWrittenWithoutBrackets()
{
    // LookupName writes the table as given, so a hyphenated table fails there while LookupId finds it.
    QFETCH(QString, engine);
    DbConnection = emptyDatabase(engine);
    QVERIFY2(DbConnection.isOpen(), qPrintable(databaseError(engine)));
    DbConnection.execute(QStringLiteral("insert into Server (id) values (1)"));
    DbConnection.execute(QStringLiteral("insert into [Netzwerk-Laufwerke] (id, ServerID) values (4, 1)"));

    // Without brackets SQL reads the hyphen as a minus between two names, so the statement cannot
    // find the table.
    const QString table = QStringLiteral("Netzwerk-Laufwerke");
    QCOMPARE(LookupId(table, QStringLiteral("ServerID"), 1), 4);
    QVERIFY_THROWS_EXCEPTION(Db::DbError, LookupName(table, QStringLiteral("ServerID"), 1));
    // The failed look-up must leave no transaction open, or the delete that follows would run
    // inside it.
    QVERIFY(!DbConnection.inTransaction());
    // The result 0 means success and is no count of rows: one row matches here and is gone
    // afterwards, as the next line shows.
    QCOMPARE(DeleteWhere(table, QStringLiteral("ServerID"), 1), 0);
    QCOMPARE(count(table), 0);
}

void LookupsTest::deleteWhere_removesEveryMatchAndNothingElse_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("otherField");
    struct Case
    {
        const char *name, *table, *field, *otherField;
    };
    // otherField is a second column of the same table, used for a row that holds the searched
    // number in the wrong place. The last case has no such column and names id twice.
    const Case cases[] = {
        { "software of a server", "Software", "ServerID", "ArbeitstationID" },
        { "BIOS in capitals", "BIOS", "serverid", "RouterID" },
        { "hyphenated table", "Netzwerk-Laufwerke", "ArbeitstationID", "ServerID" },
        { "NetzLaufwerkID", "Eigenschaften", "NetzLaufwerkID", "NICID" },
        { "dfü", "dfü", "RouterID", "ServerID" },
        { "by id", "Kunden", "ID", "id" },
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const Case &c : cases) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(c.name)))
                << engine << QString::fromUtf8(c.table) << QString::fromLatin1(c.field)
                << QString::fromLatin1(c.otherField);
        }
    }
}

void LookupsTest::deleteWhere_removesEveryMatchAndNothingElse()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, otherField);
    DbConnection = emptyDatabase(engine);
    QVERIFY2(DbConnection.isOpen(), qPrintable(databaseError(engine)));
    // The cases spell names freely, such as "BIOS" or "serverid". The test builds its own SQL with
    // the database's spelling, but passes the free spelling on to DeleteWhere.
    const QString real = DbConnection.tableSpelling(table);
    const QString key = DbConnection.columnSpelling(table, field);
    const QString other = DbConnection.columnSpelling(table, otherField);
    QVERIFY(!real.isEmpty() && !key.isEmpty() && !other.isEmpty());
    // Compared with the database's spelling, so the case written "ID" counts as well. An id is
    // unique, so that case can have just one matching row and needs its own set of rows.
    const bool byId = key == QLatin1String("id");
    // Rows 7 and 8 match, the others hold 7 in another column, another number, or nothing.
    const QList<QPair<QString, int>> rows = byId
        ? QList<QPair<QString, int>> { { key, 7 }, { key, 9 } }
        : QList<QPair<QString, int>> { { key, 7 }, { key, 7 }, { key, 70 }, { other, 7 }, { QString(), 0 } };
    // The parents the rows name (ids 7 and 70 of each parent table).
    for (const QString &column : { key, other }) {
        // A column that refers to no other table, such as id, has no parent and needs no rows
        // there.
        const QString parent = Db::SchemaRelations::parentOf(real, column);
        if (parent.isEmpty())
            continue;
        // Key and other column must have different parents in any new case; with the same parent,
        // ids 7 and 70 would be inserted into one table twice.
        for (const int parentId : { 7, 70 })
            DbConnection.execute(QStringLiteral("insert into [") + parent + QStringLiteral("] ([id]) values (?)"),
                { parentId });
    }
    int id = 1;
    for (const auto &row : rows) {
        // A row without a column name gets nothing but its id, so its key stays Null. In the case
        // by id the number itself becomes the id: 7 and 9 instead of a running number.
        if (row.first.isEmpty() || row.first == QLatin1String("id"))
            DbConnection.execute(QStringLiteral("insert into [") + real + QStringLiteral("] ([id]) values (?)"),
                { byId ? row.second : id });
        else
            DbConnection.execute(QStringLiteral("insert into [") + real + QStringLiteral("] ([id], [") + row.first
                    + QStringLiteral("]) values (?, ?)"),
                { id, row.second });
        // Numbers the rows 1 to 5, so that no id is 7 and a delete that looked at the wrong column
        // would show in the count.
        ++id;
    }

    // Here too 0 reports success, although one or two rows are removed.
    QCOMPARE(DeleteWhere(table, field, 7), 0);
    QCOMPARE(count(real, QLatin1Char('[') + key + QStringLiteral("] = 7")), 0);
    // Of five rows the two with key 7 go and 3 remain: key 70, the 7 in the other column, and the
    // Null. In the case by id, 1 of 2 remains.
    QCOMPARE(count(real), int(rows.size()) - (byId ? 1 : 2));

    // a value that matches nothing changes nothing
    QCOMPARE(DeleteWhere(table, field, -7), 0);
    QCOMPARE(count(real), int(rows.size()) - (byId ? 1 : 2));
}

void LookupsTest::statements_reportedWithTheError_data()
{
    // The statement a failure names, as the user sees it in the error: a table the database does not know.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("statement");
    for (const QString &engine : TestDatabase::engines()) {
        // Starts a row with its engine and returns it, so that each use below can stream the
        // remaining four columns onto it.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name))) << engine;
        };
        // The texts differ by routine: LookupId puts brackets round the table alone, LookupName
        // round nothing, DeleteWhere round table and column. A change to how a routine builds its
        // statement has to be repeated here.
        row("LookupId") << QStringLiteral("LookupId") << QStringLiteral("KundenID") << 7
                        << QStringLiteral("Select id from [Alt Daten] where KundenID=7");
        row("LookupId negative") << QStringLiteral("LookupId") << QStringLiteral("id") << -12
                                 << QStringLiteral("Select id from [Alt Daten] where id=-12");
        // The smallest 32-bit number has no positive counterpart, so code that wrote the sign
        // apart from the digits would overflow on it.
        row("LookupName") << QStringLiteral("LookupName") << QStringLiteral("ServerID")
                          << std::numeric_limits<qint32>::min()
                          << QStringLiteral("Select Name from Alt Daten where ServerID=-2147483648");
        row("DeleteWhere") << QStringLiteral("DeleteWhere") << QStringLiteral("NICID") << 0
                           << QStringLiteral("Delete from [Alt Daten] where [NICID] = 0");
    }
}

void LookupsTest::statements_reportedWithTheError()
{
    QFETCH(QString, engine);
    QFETCH(QString, routine);
    QFETCH(QString, field);
    QFETCH(int, value);
    QFETCH(QString, statement);
    DbConnection = emptyDatabase(engine);
    QVERIFY2(DbConnection.isOpen(), qPrintable(databaseError(engine)));
    // The space makes the missing brackets of LookupName visible in the expected statement.
    const QString table = QStringLiteral("Alt Daten");
    try {
        if (routine == QLatin1String("LookupId"))
            LookupId(table, field, value);
        else if (routine == QLatin1String("LookupName"))
            LookupName(table, field, value);
        else
            DeleteWhere(table, field, value);
        // Reached when no error was thrown; without it such a run would pass with nothing
        // compared.
        QFAIL("a table the database does not know was accepted");
    } catch (const Db::DbError &error) {
        QCOMPARE(error.statement(), statement);
        QVERIFY(!error.description().isEmpty());
    }
}

void LookupsTest::unknownNames_refusedBeforeAnythingRuns_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    struct Case
    {
        const char *name, *routine, *table, *field;
    };
    // Each name would change the statement if it were pasted in. With the value 2 the first case
    // would read "where [id] = 1 or [id] = 2" and empty the table below, and "1=1 or id" would
    // match every row. The delete by ArbeitstationID uses a well-formed name that Server does not
    // have, so being a valid column elsewhere is not enough.
    const Case cases[] = {
        { "delete with a condition in the field", "DeleteWhere", "Server", "id] = 1 or [id" },
        { "delete with a second statement in the table", "DeleteWhere", "Server] where 1=1; Delete from [Server",
            "id" },
        { "delete by a column of another table", "DeleteWhere", "Server", "ArbeitstationID" },
        { "look-up with a condition in the field", "LookupId", "Server", "1=1 or id" },
        { "name with a second statement in the table", "LookupName", "Server; Delete from Server --", "id" },
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const Case &c : cases) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(c.name)))
                << engine << QString::fromLatin1(c.routine) << QString::fromLatin1(c.table)
                << QString::fromLatin1(c.field);
        }
    }
}

void LookupsTest::unknownNames_refusedBeforeAnythingRuns()
{
    QFETCH(QString, engine);
    QFETCH(QString, routine);
    QFETCH(QString, table);
    QFETCH(QString, field);
    DbConnection = emptyDatabase(engine);
    QVERIFY2(DbConnection.isOpen(), qPrintable(databaseError(engine)));
    DbConnection.execute(QStringLiteral("insert into Kunden (id) values (1)"));
    DbConnection.execute(QStringLiteral("insert into Server (id, KundenID, Name) values (1, 1, 'A')"));
    // Two rows with ids 1 and 2, while the routines are called with 2: a delete that ran as
    // intended would leave one row, a widened one none, and a refused one both.
    DbConnection.execute(QStringLiteral("insert into Server (id, KundenID, Name) values (2, 1, 'B')"));

    if (routine == QLatin1String("DeleteWhere"))
        QVERIFY_THROWS_EXCEPTION(Db::DbError, DeleteWhere(table, field, 2));
    else if (routine == QLatin1String("LookupId"))
        QVERIFY_THROWS_EXCEPTION(Db::DbError, LookupId(table, field, 2));
    else
        QVERIFY_THROWS_EXCEPTION(Db::DbError, LookupName(table, field, 2));
    // Checked after look-ups as well, since a second statement hidden in a table name could delete
    // rows there.
    QCOMPARE(count(QStringLiteral("Server")), 2);
}

void LookupsTest::closedConnection_isAnError()
{
    // A default-made connection is not open. This test needs no engine and therefore has no data
    // function.
    DbConnection = Db::Connection();
    try {
        LookupId(QStringLiteral("Server"), QStringLiteral("id"), 1);
        QFAIL("a look-up ran without a connection");
    } catch (const Db::DbError &error) {
        // The number tells a closed connection apart from a failed statement, so the message can
        // name the real cause.
        QCOMPARE(error.number(), int(Db::DbError::ObjectClosed));
    }
    QVERIFY_THROWS_EXCEPTION(Db::DbError, DeleteWhere(QStringLiteral("Server"), QStringLiteral("id"), 1));
}

// The tests show no windows, so they run without a graphical application.
QTEST_GUILESS_MAIN(LookupsTest)
#include "LookupsTest.moc"
