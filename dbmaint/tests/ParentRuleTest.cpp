/*
 * Checks that the database itself keeps child rows and their parents together, whichever way a
 * statement arrives. Data functions combine engines, ways and statements into rows; a test fills a
 * fresh database, sends the statement through Connection::execute, an update script or straight to
 * the engine, and compares the German refusal with the rows that are left. run() turns the
 * different ways into one text, empty on success, so that one set of checks serves them. The
 * statements name fixed ids, so the order in which a test inserts its rows is part of the setup.
 */
#include "cDaskrel.h"

#include <TestDatabase.h>
#include <db/Connection.h>
#include <db/DbError.h>
#include <db/Recordset.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The name goes into brackets, which lets callers pass a table name that would otherwise be read
// as a keyword. A count gives one row even for an empty table, so there is a value to read.
int rowCount(const Db::Connection &c, const QString &table)
{
    Db::Recordset rs;
    rs.open(QStringLiteral("Select count(*) from [") + table + QLatin1Char(']'), c);
    return rs.value(0).toInt();
}

// Reads the first column of the first row, so it is meant for queries that are sure to return one,
// such as count(*) or max().
int firstInt(const Db::Connection &c, const QString &sql)
{
    Db::Recordset rs;
    rs.open(sql, c);
    return rs.value(0).toInt();
}

/** The ways a statement reaches the database. */
enum class Path { Execute, Script, Tool };

/**
 * Runs one statement: through Connection::execute, as the one line of an update script, or as a SQL tool
 * sends it (straight to the engine, past the program). Returns the German refusal, or an empty text when
 * the statement ran.
 */
QString run(const TestDatabase &db, Path path, const QString &statement)
{
    // A connection of its own, apart from the one the test holds. A test therefore refreshes its
    // own connection's catalog after calling run().
    Db::Connection c = db.connection();
    // Goes around Connection::execute, so the statement must be in the engine's own dialect and
    // nothing but rules inside the database can refuse it.
    if (path == Path::Tool) {
        QSqlQuery q(c.sqlDatabase());
        if (q.exec(statement))
            return QString();
        // As the tool shows it, without the severity in front.
        static const QRegularExpression severity(QStringLiteral("^(ERROR|FEHLER):\\s*"));
        // "ERROR:  Der Datensatz ..." becomes "Der Datensatz ...", so the same expected beginning
        // fits this way and the other two. The second word covers a server that reports in German.
        return q.lastError().databaseText().remove(severity);
    }
    if (path == Path::Execute) {
        try {
            c.execute(statement);
            return QString();
        } catch (const Db::DbError &error) {
            return error.description();
        }
    }
    // The folder is deleted with this object, so it has to live until UpdateDatabase() has read
    // the script.
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("1.01.0091.sql"));
    QFile out(file);
    // A text that matches no expected refusal, so the test fails instead of taking the missing
    // script for a success.
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("no script file");
    // The statement becomes the value of one script line and must therefore contain no line break.
    out.write(QByteArray("[SQL]\r\nCount=1\r\nSQL1=") + statement.toUtf8() + QByteArray("\r\n"));
    out.close();
    cDaskrel daskrel;
    QString refusal;
    // The refusal comes by signal and not as an exception. If several errors are reported, the
    // last one stays.
    QObject::connect(&daskrel, &cDaskrel::daskrelError,
        [&refusal](int, const QString &description, const QString &, const QString &) { refusal = description; });
    const qint32 result = daskrel.UpdateDatabase(db.server(), db.databaseName(), db.user(), db.password(), file);
    // Result and signal have to agree. A result of 1 with an error, or another result without one,
    // gives a text of its own, which then fails the caller's comparison instead of hiding the
    // contradiction.
    if (result == 1)
        return refusal.isEmpty() ? QString() : QStringLiteral("result 1 with an error: ") + refusal;
    return refusal.isEmpty() ? QStringLiteral("result %1 without a message").arg(result) : refusal;
}

/** Rows below a parent that does not exist, in the tables the fixtures fill. */
int orphans(const Db::Connection &c)
{
    int count = 0;
    // Each entry is the child table, its key column and the parent table. "Bios:ServerID:Server"
    // becomes a count of the Bios rows whose ServerID is set but is no id in Server. Null is left
    // out because such a row names no parent; Eigenschaften, for one, has two key columns and the
    // setup fills one of them per row.
    for (const char *pair : { "Bios:ServerID:Server", "Software:ServerID:Server", "Drucker:ServerID:Server",
             "Eigenschaften:ServerID:Server", "Eigenschaften:DiensteID:Dienste", "Dienste:ServerID:Server",
             "Server:KundenID:Kunden" }) {
        const QStringList p = QString::fromLatin1(pair).split(QLatin1Char(':'));
        count += firstInt(c,
            QStringLiteral("Select count(*) from [%1] where [%2] is not null and [%2] not in (Select id from [%3])")
                .arg(p.at(0), p.at(1), p.at(2)));
    }
    return count;
}

} // namespace

/**
 * A child row below a parent that does not exist is refused by the database, whatever the statement's
 * text and whichever way it comes: a statement of the program or a line of an update script.
 */
class ParentRuleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void childRow_refusedWhateverTheSpelling_data();
    void childRow_refusedWhateverTheSpelling();
    void parentRow_keptWhileRowsBelowNameIt_data();
    void parentRow_keptWhileRowsBelowNameIt();
    void parentKey_staysAWholeNumber_data();
    void parentKey_staysAWholeNumber();
};

void ParentRuleTest::childRow_refusedWhateverTheSpelling_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("script"); // through UpdateDatabase, else Connection::execute
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("parentTable"); // empty: the parent exists and the row is written
    struct Case
    {
        const char *name;
        const char *engine; // nullptr: both
        const char *statement;
        const char *table;
        const char *parentTable;
        bool executeOnly = false; // no form of SQL Server: an update script refuses it unread (see ScriptReadingTest)
    };
    // Server 1 exists with its BIOS row; 4711 and above never did.
    const Case cases[] = {
        { "comment first", nullptr, "/* Nachtrag */ INSERT INTO [dbo].[Bios] ([ServerID]) VALUES (4711)", "Bios",
            "Server" },
        { "WITH before the insert", nullptr,
            "WITH neu AS (SELECT 4712 AS s) INSERT INTO [dbo].[Eigenschaften] ([ServerID], [Name]) SELECT s, N'x' FROM "
            "neu",
            "Eigenschaften", "Server", true },
        { "lower case over lines", nullptr, "\n  insert\n into bios (serverid) values (4713)", "Bios", "Server" },
        { "update moving a row", nullptr, "UPDATE [dbo].[Bios] SET [ServerID] = 4714 WHERE [ServerID] = 1", "Bios",
            "Server" },
        { "one good row and one without parent", nullptr, "INSERT INTO Software (ServerID) VALUES (1), (4715)",
            "Software", "Server" },
        { "second kind of parent", nullptr, "INSERT INTO NIC (DruckerID, Name) VALUES (4716, 'n')", "NIC", "Drucker" },
        { "deep below", nullptr,
            "INSERT INTO DHCP_Bereichsoptionen (BereichID, [Option], Wert) VALUES (4717, 'o', 'w')",
            "DHCP_Bereichsoptionen", "DHCP_Bereiche" },
        { "schema-qualified", "sqlite", "INSERT INTO main.Bios (ServerID) VALUES (4718)", "Bios", "Server", true },
        { "schema-qualified", "postgres", "INSERT INTO public.\"Bios\" (\"ServerID\") VALUES (4718)", "Bios", "Server",
            true },
        { "blank text as key", "sqlite", "INSERT INTO Bios (ServerID) VALUES ('')", "Bios", "Server" },
        { "word as key", "sqlite", "UPDATE Bios SET ServerID = 'eins' WHERE ServerID = 1", "Bios", "Server" },
        { "existing parent, comment first", nullptr, "/* Nachtrag */ INSERT INTO [dbo].[Bios] ([ServerID]) VALUES (1)",
            "Bios", "" },
        { "existing parent, key as text", "sqlite", "INSERT INTO main.Bios (ServerID) VALUES ('1')", "Bios", "", true },
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const bool script : { false, true }) {
            for (const Case &c : cases) {
                // Leaves out cases written for the other engine and, for scripts, those marked
                // executeOnly. On SQLite twelve of the thirteen cases go through execute and nine
                // through UpdateDatabase.
                if ((c.engine && engine != QLatin1String(c.engine)) || (script && c.executeOnly))
                    continue;
                QTest::addRow("%s %s: %s", qPrintable(engine), script ? "UpdateDatabase" : "execute", c.name)
                    << engine << script << QString::fromUtf8(c.statement) << QString::fromUtf8(c.table)
                    << QString::fromUtf8(c.parentTable);
            }
        }
    }
}

void ParentRuleTest::childRow_refusedWhateverTheSpelling()
{
    QFETCH(QString, engine);
    QFETCH(bool, script);
    QFETCH(QString, statement);
    QFETCH(QString, table);
    QFETCH(QString, parentTable);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Db::Connection c = db.connection();
    // The first server of a fresh database gets id 1, which the BIOS row below and several cases
    // rely on.
    c.execute(QStringLiteral("Insert into Server (Name) Values ('S1')"));
    c.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));
    // 1 for Bios, because of the row just written, and 0 for the other tables the cases name.
    const int before = rowCount(c, table);

    QString refusal;
    if (script) {
        QTemporaryDir folder;
        const QString file = QDir(folder.path()).filePath(QStringLiteral("1.01.0091.sql"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // A script value ends with its line, so the breaks in the case "lower case over lines"
        // become blanks here. Through execute the statement keeps them.
        out.write(QByteArray("[SQL]\r\nCount=1\r\nSQL1=")
            + QString(statement).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8() + QByteArray("\r\n"));
        out.close();
        cDaskrel daskrel;
        QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
        const qint32 result = daskrel.UpdateDatabase(db.server(), db.databaseName(), db.user(), db.password(), file);
        if (parentTable.isEmpty()) {
            QCOMPARE(result, 1);
        } else {
            QCOMPARE(result, -6);
            QCOMPARE(spy.count(), 1);
            refusal = spy.at(0).at(1).toString();
            // An update script reads a word as no whole number, as the original server does: it is refused as
            // such before the rule sees it, and nothing of it is kept.
            if (statement.contains(QLatin1String("'eins'"))) {
                QVERIFY2(refusal.contains(QLatin1String("eins")), qPrintable(refusal));
                QCOMPARE(rowCount(c, table), before);
                Db::Recordset bios;
                bios.open(QStringLiteral("Select ServerID from Bios"), c);
                QCOMPARE(bios.recordCount(), 1);
                QCOMPARE(bios.value(0).toInt(), 1);
                // The checks further down expect the parent rule's message, which this case does
                // not get, so its own checks end here.
                return;
            }
            // Argument 0 is the error number. The script reports the same number that execute
            // throws below, so callers can treat both alike.
            QCOMPARE(spy.at(0).at(0).toInt(), int(Db::DbError::RowChanged));
        }
    } else {
        try {
            c.execute(statement);
            // Reached when execute threw nothing, which is right just for the cases with an
            // existing parent. The catch branch checks the opposite.
            QVERIFY2(parentTable.isEmpty(), "a row was written below a parent that does not exist");
        } catch (const Db::DbError &error) {
            QVERIFY2(!parentTable.isEmpty(), qPrintable(error.description()));
            QCOMPARE(error.number(), int(Db::DbError::RowChanged));
            refusal = error.description();
        }
    }

    if (parentTable.isEmpty()) {
        // Exactly one row more: for the Bios cases the count goes from 1 to 2.
        QCOMPARE(rowCount(c, table), before + 1);
        return;
    }
    // The German message as the program shows it, naming both tables; nothing of the statement is kept.
    const QString expected = QStringLiteral("Der Datensatz (Tabelle \"%1\") kann nicht gespeichert werden: Der "
                                            "übergeordnete Datensatz (Tabelle \"%2\"")
                                 .arg(table, parentTable);
    // Beginning and end are compared separately; the text between them is left open.
    QVERIFY2(refusal.startsWith(expected), qPrintable(refusal));
    QVERIFY2(refusal.endsWith(QStringLiteral(" ist nicht mehr vorhanden. Er wurde vermutlich von einem anderen "
                                             "Benutzer gelöscht.")),
        qPrintable(refusal));
    // In the case with the values (1) and (4715) the first row alone would be allowed. Software
    // must still stay at 0 rows, since the statement counts as a whole.
    QCOMPARE(rowCount(c, table), before);
    Db::Recordset bios;
    // The row count does not change when an UPDATE moves a row to another parent, so the key
    // itself is read: the one BIOS row must still belong to server 1.
    bios.open(QStringLiteral("Select ServerID from Bios"), c);
    QCOMPARE(bios.recordCount(), 1);
    QCOMPARE(bios.value(0).toInt(), 1);
}

void ParentRuleTest::parentRow_keptWhileRowsBelowNameIt_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("path");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("refusal"); // the beginning of the German refusal; empty: the statement runs
    struct Case
    {
        const char *name;
        const char *statement; // the program's dialect (execute, script)
        const char *sqlite; // as a tool sends it; nullptr: not sent that way
        const char *postgres;
        const char *refusal;
    };
    // Customer 1 owns server 1 with rows below it; customer 2 owns server 2 with a service that has a
    // property, and server 3 with nothing below it.
    const Case cases[] = {
        { "delete a server", "DELETE FROM [dbo].[Server] WHERE [id] = 1", "DELETE FROM Server WHERE id = 1",
            "DELETE FROM \"Server\" WHERE id = 1", "Der Datensatz (Tabelle \"Server\"" },
        { "new id for a server", "UPDATE [Server] SET [id] = 999 WHERE [id] = 1",
            "UPDATE Server SET id = 999 WHERE id = 1", "UPDATE \"Server\" SET id = 999 WHERE id = 1",
            "Die ID des Datensatzes (Tabelle \"Server\"" },
        { "delete a customer", "DELETE [dbo].[Kunden] WHERE [id] = 1", "DELETE FROM Kunden WHERE id = 1",
            "DELETE FROM \"Kunden\" WHERE id = 1", "Der Datensatz (Tabelle \"Kunden\"" },
        { "empty the servers", "TRUNCATE TABLE [dbo].[Server]", nullptr, "TRUNCATE TABLE \"Server\" RESTART IDENTITY",
            "Die Tabelle \"Server\" kann nicht geleert werden: Zu ihren Datensätzen gehören noch Datensätze" },
        { "delete every server", "DELETE FROM Server", "DELETE FROM Server", "DELETE FROM \"Server\"",
            "Der Datensatz (Tabelle \"Server\"" },
        { "delete a service with a property", "DELETE FROM Dienste WHERE ServerID = 2",
            "DELETE FROM Dienste WHERE ServerID = 2", "DELETE FROM \"Dienste\" WHERE \"ServerID\" = 2",
            "Der Datensatz (Tabelle \"Dienste\"" },
        { "delete a server with nothing below", "DELETE FROM [Server] WHERE [id] = 3",
            "DELETE FROM Server WHERE id = 3", "DELETE FROM \"Server\" WHERE id = 3", "" },
        { "new id for a server with nothing below", "UPDATE [Server] SET [id] = 998 WHERE [id] = 3",
            "UPDATE Server SET id = 998 WHERE id = 3", "UPDATE \"Server\" SET id = 998 WHERE id = 3", "" },
        { "other fields of a server", "UPDATE [Server] SET [Name] = N'neu' WHERE [id] = 1",
            "UPDATE Server SET Name = 'neu' WHERE id = 1", "UPDATE \"Server\" SET \"Name\" = 'neu' WHERE id = 1", "" },
        { "empty a table below", "TRUNCATE TABLE [dbo].[Bios]", nullptr, "TRUNCATE TABLE \"Bios\"", "" },
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const Path path : { Path::Execute, Path::Script, Path::Tool }) {
            for (const Case &c : cases) {
                // The two ways through the program take the program's dialect, whatever the
                // engine. A tool speaks the engine's own language, so its text is picked by
                // engine.
                const char *statement = path != Path::Tool ? c.statement
                    : engine == QLatin1String("sqlite")    ? c.sqlite
                                                           : c.postgres;
                // SQLite has no TRUNCATE statement, so those cases have no text for a tool there.
                if (!statement)
                    continue;
                // Indexed by the value of Path, so the order must stay that of the enum.
                static const char *const paths[] = { "execute", "UpdateDatabase", "tool" };
                QTest::addRow("%s %s: %s", qPrintable(engine), paths[int(path)], c.name)
                    << engine << int(path) << QString::fromUtf8(statement) << QString::fromUtf8(c.refusal);
            }
            // SQLite's id is the rowid as well.
            if (engine == QLatin1String("sqlite"))
                QTest::addRow("sqlite %s: new id for a server through the rowid",
                    path == Path::Execute      ? "execute"
                        : path == Path::Script ? "UpdateDatabase"
                                               : "tool")
                    << engine << int(path) << QStringLiteral("UPDATE [Server] SET [rowid] = 999 WHERE [id] = 1")
                    // An update script is read as SQL Server reads it, which knows no rowid.
                    << (path == Path::Script ? QStringLiteral("Die Spalte \"rowid\" gibt es in keiner Tabelle")
                                             : QStringLiteral("Die ID des Datensatzes (Tabelle \"Server\""));
        }
    }
}

/**
 * A parent row is not deleted, given a new id or emptied with its table while rows below name it, whichever
 * way the statement comes; a new server afterwards never finds another server's rows below it.
 */
void ParentRuleTest::parentRow_keptWhileRowsBelowNameIt()
{
    QFETCH(QString, engine);
    QFETCH(int, path);
    QFETCH(QString, statement);
    QFETCH(QString, refusal);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Db::Connection c = db.connection();
    // Parents come before the rows that name them, as the rule demands, and the order gives the
    // ids the cases use: customers 1 and 2, then servers 1 to 3, of which the first belongs to
    // customer 1. The only service gets id 1, and the last line hangs a property on it.
    for (const char *setup : { "Insert into Kunden (Kunde) Values ('K1')", "Insert into Kunden (Kunde) Values ('K2')",
             "Insert into Server (KundenID, Name) Values (1, 'S1')",
             "Insert into Server (KundenID, Name) Values (2, 'S2')",
             "Insert into Server (KundenID, Name) Values (2, 'S3')", "insert into BIOS (ServerID) values (1)",
             "Insert into Software (ServerID) Values (1)", "Insert into Drucker (ServerID, Name) Values (1, 'P')",
             "Insert into Eigenschaften (ServerID, Name) Values (1, 'E')",
             "Insert into Dienste (ServerID, Name) Values (2, 'D')",
             "Insert into Eigenschaften (DiensteID, Name) Values (1, 'E')" })
        c.execute(QString::fromUtf8(setup));
    // 3 servers and 1 BIOS row from the setup, kept to compare after a refusal.
    const int servers = rowCount(c, QStringLiteral("Server"));
    const int bios = rowCount(c, QStringLiteral("Bios"));

    const QString outcome = run(db, Path(path), statement);
    // The statement ran over another connection, so this one reads the catalog again before it is
    // used further.
    c.refreshCatalog();

    // PostgreSQL refuses a tool's TRUNCATE of a table its foreign keys name before any trigger runs, in
    // its own words.
    const bool engineWords = Path(path) == Path::Tool && engine == QLatin1String("postgres")
        && statement.startsWith(QLatin1String("TRUNCATE")) && !refusal.isEmpty();
    if (refusal.isEmpty()) {
        QVERIFY2(outcome.isEmpty(), qPrintable(outcome));
    } else if (engineWords) {
        QVERIFY2(outcome.startsWith(QStringLiteral("cannot truncate a table referenced in a foreign key constraint")),
            qPrintable(outcome));
    } else if (refusal.startsWith(QLatin1String("Die Spalte"))) {
        // The rowid sent through a script is refused for its unknown column before the parent rule
        // comes into play, so the message says nothing of rows below.
        QVERIFY2(outcome.startsWith(refusal), qPrintable(outcome));
    } else {
        QVERIFY2(outcome.startsWith(refusal), qPrintable(outcome));
        // The first wording speaks of a single parent row, the second of a whole table that was to
        // be emptied.
        QVERIFY2(outcome.contains(QStringLiteral("Zu ihm gehören noch Datensätze (Tabelle \""))
                || outcome.contains(QStringLiteral("Zu ihren Datensätzen gehören noch Datensätze (Tabelle \"")),
            qPrintable(outcome));
    }
    // The counts alone would miss a changed id, which leaves three servers as before. The third
    // check therefore asks for id 1 itself.
    if (!refusal.isEmpty()) {
        QCOMPARE(rowCount(c, QStringLiteral("Server")), servers);
        QCOMPARE(rowCount(c, QStringLiteral("Bios")), bios);
        QCOMPARE(firstInt(c, QStringLiteral("Select count(*) from Server where id = 1")), 1);
    }
    // Holds after refused and accepted statements alike: an accepted delete or new id must not
    // have cut rows off from their parent either.
    QCOMPARE(orphans(c), 0);
    // A server saved now gets an id of its own: nothing below it.
    c.execute(QStringLiteral("INSERT INTO [Server] ([KundenID],[Name]) VALUES (2, N'Neu bei K2')"));
    const int fresh = firstInt(c, QStringLiteral("Select max(id) from Server"));
    // The setup has used the ids 1 to 3. After server 3 or an id has been given up, the next
    // server must not get a used number again, or it could take over rows meant for its
    // predecessor.
    QVERIFY(fresh > 3);
    // These tables name a server by ServerID and were filled for server 1 in the setup, so a
    // reused id would show here.
    for (const char *below : { "Bios", "Software", "Drucker", "Eigenschaften" })
        QCOMPARE(firstInt(c, QStringLiteral("Select count(*) from [%1] where ServerID = %2").arg(below).arg(fresh)), 0);
}

void ParentRuleTest::parentKey_staysAWholeNumber_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("script");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("column");
    // Two child columns and one parent id, with and without the schema in front of the table. The
    // parent's id is covered because the keys below are compared with it and must keep its type.
    const struct
    {
        const char *statement;
        const char *column;
    } cases[] = {
        { "ALTER TABLE [Bios] ALTER COLUMN [ServerID] nvarchar(20) NULL", "ServerID" },
        { "ALTER TABLE [dbo].[Eigenschaften] ALTER COLUMN [DNSID] varchar(10)", "DNSID" },
        { "ALTER TABLE [Server] ALTER COLUMN [id] nvarchar(20) NOT NULL", "id" },
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const bool script : { false, true }) {
            // The statement itself serves as the row's name, since the cases have no other. Three
            // statements on two ways give six rows for an engine.
            for (const auto &c : cases)
                QTest::addRow("%s %s: %s", qPrintable(engine), script ? "UpdateDatabase" : "execute", c.statement)
                    << engine << script << QString::fromUtf8(c.statement) << QString::fromUtf8(c.column);
        }
    }
}

/** A key column that names a parent (or a parent's id) is not turned into text: the change is refused in
 *  German before anything changes, and saving a child row goes on as before. */
void ParentRuleTest::parentKey_staysAWholeNumber()
{
    QFETCH(QString, engine);
    QFETCH(bool, script);
    QFETCH(QString, statement);
    QFETCH(QString, column);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Db::Connection c = db.connection();
    c.execute(QStringLiteral("Insert into Server (Name) Values ('S1')"));

    const QString outcome = run(db, script ? Path::Script : Path::Execute, statement);
    // The message names the column first and the table after it. The reason is looked for
    // separately, so the test does not depend on the text between the two.
    QVERIFY2(outcome.startsWith(QStringLiteral("Die Spalte \"%1\" der Tabelle \"").arg(column))
            && outcome.contains(QStringLiteral("verweist auf übergeordnete Datensätze und bleibt eine ganze Zahl")),
        qPrintable(outcome));
    c.refreshCatalog();
    // Takes the table out of the statement by counting brackets from the end, so a schema in front
    // does not matter. For "[dbo].[Eigenschaften] ALTER COLUMN [DNSID]" the last but one piece
    // after a "[" is "Eigenschaften] ALTER COLUMN ", and what stands before its "]" is the table.
    const QString table = statement.section(QLatin1Char('['), -2, -2).section(QLatin1Char(']'), 0, 0);
    // Asks for the type after the catalog was read again, so it is the database's present state
    // and not one remembered from before the attempt.
    QVERIFY2(c.isIntegerColumn(table, column), qPrintable(table + QLatin1Char('.') + column));

    // The refused change must leave the tables usable: rows below the existing server 1 are still
    // accepted.
    c.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));
    c.execute(QStringLiteral("Insert into Eigenschaften (ServerID, Name) Values (1, 'E')"));
    try {
        // The rule must still be in force too. A change refused halfway could have left the column
        // intact but without its check.
        c.execute(QStringLiteral("insert into BIOS (ServerID) values (4711)"));
        QFAIL("a row was written below a parent that does not exist");
    } catch (const Db::DbError &error) {
        QVERIFY2(error.description().startsWith(QStringLiteral("Der Datensatz (Tabelle \"Bios\") kann nicht "
                                                               "gespeichert werden")),
            qPrintable(error.description()));
    }
    // Just the row for server 1 is there; the refused one has left nothing.
    QCOMPARE(rowCount(c, QStringLiteral("Bios")), 1);
}

QTEST_GUILESS_MAIN(ParentRuleTest)
#include "ParentRuleTest.moc"
