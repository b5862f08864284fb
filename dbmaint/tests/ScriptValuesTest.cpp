/*
 * Runs SQL Server statements through runScript against a test database of each engine and checks
 * the values that end up in the tables. The data method pairs every engine with every case and
 * adjusts the outcome where an engine differs. The test method then prepares the table, runs the
 * statements under test and compares result code and refusal text. Last it reads the rows back
 * over its own connection, after a refusal too, so a refused script must also leave the data as
 * the set-up made it.
 */
#include "ScriptFile.h"
#include "cDaskrel.h"

#include <TestDatabase.h>
#include <db/Connection.h>
#include <db/Recordset.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A table of the types a data script stores into, as Management Studio writes it.
const QString valuesTable = QStringLiteral(
    "CREATE TABLE [dbo].[Werte]([id] [int] IDENTITY(1,1) NOT NULL, [Name] [nvarchar](50) NULL, "
    "[Betrag] [decimal](18, 2) NULL, [Preis] [money] NULL, [Aktiv] [bit] NULL, [Anzahl] [int] NULL, "
    "[Zeit] [datetime2](7) NULL, [Wann] [datetime] NULL, [Daten] [varbinary](max) NULL, [Wert] [float] NULL, "
    "CONSTRAINT [PK_Werte] PRIMARY KEY CLUSTERED ([id] ASC)) ON [PRIMARY]");

} // namespace

/** The values an update script stores are those SQL Server stores, or the statement is refused in German. */
class ScriptValuesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds this method by its name: the test's own name plus "_data". Renaming one
    // without the other leaves the test without its rows.
    void expressionForms_storeServersValues_data();
    void expressionForms_storeServersValues();
};

// Builds one row for each pair of engine and case. The statements are the same for all engines;
// only the expected text and the refusal may be replaced for one of them.
void ScriptValuesTest::expressionForms_storeServersValues_data()
{
    // Must stay the first column, because the rows below stream the engine first. The test fetches
    // it under the name "engine".
    TestDatabase::addEngineColumn();
    QTest::addColumn<QStringList>("setup"); // run first, after the table is made
    QTest::addColumn<QStringList>("statements"); // the form under test
    QTest::addColumn<QString>("check"); // rows of "Ergebnis", joined by "|"
    QTest::addColumn<QString>("expected"); // after the statement, or unchanged after its refusal
    QTest::addColumn<QString>("refusal"); // a pattern of the German refusal; empty: the statement runs
    // One form under test, filled by position in the list below, so a new member belongs at the
    // end and needs a default value, or the existing entries shift.
    struct Case
    {
        // A plain C string, since addRow formats it with %s. It is also compared by content
        // further down to pick out one case.
        const char *name;
        QStringList setup;
        QStringList statements;
        QString check;
        QString expected;
        QString refusal;
        // A pattern like refusal, used in its place on SQLite. The default lets a case leave it
        // out; only the identity with a step sets it.
        QString sqliteRefusal = QString(); // where SQLite cannot carry what PostgreSQL can
    };
    // The three shared checks order by id, so the joined text follows the order of insertion. Each
    // names its column "Ergebnis", the only column the test reads.
    const QString names = QStringLiteral("SELECT Name AS Ergebnis FROM Werte ORDER BY id");
    const QString amounts = QStringLiteral("SELECT Betrag AS Ergebnis FROM Werte ORDER BY id");
    const QString counts = QStringLiteral("SELECT Anzahl AS Ergebnis FROM Werte ORDER BY id");
    // An empty refusal means the statements must run. A refused INSERT leaves no row, so its
    // expected text is empty; a refused UPDATE leaves the row from the set-up, so counting rows
    // with Wann NULL still gives 1. Storing into decimal rounds (12.5 becomes 13 at scale 0),
    // while storing into int cuts toward zero (-2.7 becomes -2). In the case with ISNULL, Name is
    // NULL, so "Tab" and "lo" give "Tablo"; LEN ignores the two trailing blanks and counts 2, the
    // empty RIGHT adds 0, hence "Tablo:2".
    const QList<Case> cases = {
        // + joins texts
        { "texts and line break joined", {},
            { QStringLiteral("INSERT [dbo].[Werte] ([Name]) VALUES (N'Zeile1' + CHAR(13) + CHAR(10) + N'Zeile2')") },
            names, QStringLiteral("Zeile1\r\nZeile2"), {} },
        { "two texts joined", {}, { QStringLiteral("INSERT [dbo].[Werte] ([Name]) VALUES (N'a' + N'b')") }, names,
            QStringLiteral("ab"), {} },
        { "text and cast number joined", {},
            { QStringLiteral("INSERT [dbo].[Werte] ([Name]) VALUES (N'x' + CAST(5 AS nvarchar(10)))") }, names,
            QStringLiteral("x5"), {} },
        { "column and text joined", { QStringLiteral("INSERT [dbo].[Werte] ([Name]) VALUES (N'Kunde')") },
            { QStringLiteral("UPDATE [dbo].[Werte] SET [Name] = [Name] + N' neu' WHERE [id] = 1") }, names,
            QStringLiteral("Kunde neu"), {} },
        { "computed column of texts", { QStringLiteral("INSERT [dbo].[Werte] ([Name], [Anzahl]) VALUES (N'A', 3)") },
            { QStringLiteral("ALTER TABLE [dbo].[Werte] ADD [Anzeige] AS ([Name] + N' (' + CAST([Anzahl] AS "
                             "nvarchar(10)) + N')')") },
            QStringLiteral("SELECT Anzeige AS Ergebnis FROM Werte"), QStringLiteral("A (3)"), {} },
        { "copied rows through a table's other name",
            { QStringLiteral("INSERT [dbo].[Werte] ([Name]) VALUES (N'Adler'), (N'Zeder')") },
            { QStringLiteral("INSERT INTO [dbo].[Werte] ([Name]) SELECT w.[Name] + N'!' FROM [dbo].[Werte] AS w "
                             "WHERE w.[Name] = N'ADLER'") },
            names, QStringLiteral("Adler|Zeder|Adler!"), {} },
        { "numbers still added", {}, { QStringLiteral("INSERT [dbo].[Werte] ([Anzahl]) VALUES (2 + 3 * 4)") }, counts,
            QStringLiteral("14"), {} },
        { "text with a number refused", {}, { QStringLiteral("INSERT [dbo].[Werte] ([Name]) VALUES (N'Nr. ' + 5)") },
            names, QString(), QStringLiteral("verbindet einen Text mit einer Zahl") },
        // numbers rounded and cut as SQL Server stores them
        { "cast to decimal rounded", {},
            { QStringLiteral("INSERT [dbo].[Werte] ([Wert]) VALUES (CAST(12.555 AS Decimal(18, 2)))") },
            QStringLiteral("SELECT Wert AS Ergebnis FROM Werte"), QStringLiteral("12.56"), {} },
        { "decimal column rounds", {}, { QStringLiteral("INSERT [dbo].[Werte] ([Betrag]) VALUES (12.555)") }, amounts,
            QStringLiteral("12.56"), {} },
        { "money keeps four digits", {}, { QStringLiteral("INSERT [dbo].[Werte] ([Preis]) VALUES (1.23456)") },
            QStringLiteral("SELECT Preis AS Ergebnis FROM Werte"), QStringLiteral("1.2346"), {} },
        { "decimal scale lowered rounds the rows", { QStringLiteral("INSERT [dbo].[Werte] ([Betrag]) VALUES (12.5)") },
            { QStringLiteral("ALTER TABLE [dbo].[Werte] ALTER COLUMN [Betrag] [decimal](18, 0) NULL") }, amounts,
            QStringLiteral("13"), {} },
        { "cast to int cuts", {}, { QStringLiteral("INSERT [dbo].[Werte] ([Anzahl]) VALUES (CAST(2.7 AS int))") },
            counts, QStringLiteral("2"), {} },
        { "fraction stored in int cut", {}, { QStringLiteral("INSERT [dbo].[Werte] ([Anzahl]) VALUES (-2.7)") }, counts,
            QStringLiteral("-2"), {} },
        { "word in a number column refused", {},
            { QStringLiteral("INSERT [dbo].[Werte] ([Betrag]) VALUES (N'zwölf')") }, amounts, QString(),
            QStringLiteral("\"zwölf\" kann nicht in den Typ") },
        // bit
        { "True in a bit column", {}, { QStringLiteral("INSERT [dbo].[Werte] ([Aktiv]) VALUES (N'True')") },
            QStringLiteral("SELECT Aktiv AS Ergebnis FROM Werte"), QStringLiteral("1"), {} },
        { "bit of 2 and 0", {}, { QStringLiteral("INSERT [dbo].[Werte] ([Aktiv]) VALUES (2), (0)") },
            QStringLiteral("SELECT Aktiv AS Ergebnis FROM Werte ORDER BY id"), QStringLiteral("1|0"), {} },
        { "bit set from a column", { QStringLiteral("INSERT [dbo].[Werte] ([Anzahl]) VALUES (-3)") },
            { QStringLiteral("UPDATE [dbo].[Werte] SET [Aktiv] = [Anzahl]") },
            QStringLiteral("SELECT Aktiv AS Ergebnis FROM Werte"), QStringLiteral("1"), {} },
        { "word in a bit column refused", {}, { QStringLiteral("INSERT [dbo].[Werte] ([Aktiv]) VALUES (N'ja')") },
            QStringLiteral("SELECT Aktiv AS Ergebnis FROM Werte"), QString(),
            QStringLiteral("\"ja\" kann nicht in den Typ \"bit\"") },
        // texts
        { "upper case of umlauts", {}, { QStringLiteral("INSERT [dbo].[Werte] ([Name]) VALUES (UPPER(N'müller'))") },
            names, QStringLiteral("MÜLLER"), {} },
        { "text compared without case and trailing blanks",
            { QStringLiteral("INSERT [dbo].[Werte] ([Name]) VALUES (N'Adler'), (N'Zeder')") },
            { QStringLiteral("UPDATE [dbo].[Werte] SET [Anzahl] = 1 WHERE [Name] = N'adler  '") },
            QStringLiteral("SELECT Name || ':' || COALESCE(Anzahl, 0) AS Ergebnis FROM Werte ORDER BY id"),
            QStringLiteral("Adler:1|Zeder:0"), {} },
        { "text in a list compared without case",
            { QStringLiteral("INSERT [dbo].[Werte] ([Name]) VALUES (N'Adler'), (N'Zeder'), (N'Birke')") },
            { QStringLiteral("DELETE FROM [dbo].[Werte] WHERE [Name] IN (N'adler', N'BIRKE ')") }, names,
            QStringLiteral("Zeder"), {} },
        { "id in other letter case found",
            { QStringLiteral("INSERT [dbo].[Werte] ([Name]) VALUES (N'6F9619FF-8B86-D011-B42D-00C04FC964FF')") },
            { QStringLiteral("DELETE FROM [dbo].[Werte] WHERE [Name] <> N'x' AND [Name] = "
                             "N'6f9619ff-8b86-d011-b42d-00c04fc964ff'") },
            names, QString(), {} },
        { "isnull, left, right and len", { QStringLiteral("INSERT [dbo].[Werte] ([Anzahl]) VALUES (0)") },
            { QStringLiteral(
                "UPDATE [dbo].[Werte] SET [Name] = ISNULL([Name], LEFT(N'Tabulo', 3) + RIGHT(N'Tabulo', 2)), "
                "[Anzahl] = LEN(N'ab  ') + LEN(RIGHT(N'ab', 0))") },
            QStringLiteral("SELECT Name || ':' || Anzahl AS Ergebnis FROM Werte"), QStringLiteral("Tablo:2"), {} },
        // dates
        { "no date in a cast refused", { QStringLiteral("INSERT [dbo].[Werte] ([Name]) VALUES (N'eins')") },
            { QStringLiteral("UPDATE [dbo].[Werte] SET [Wann] = CAST([Name] AS datetime)") },
            QStringLiteral("SELECT Count(*) AS Ergebnis FROM Werte WHERE Wann IS NULL"), QStringLiteral("1"),
            QStringLiteral("\"eins\" ist kein Datum|passt nicht zum Typ") },
        { "convert with German style", {},
            { QStringLiteral("INSERT [dbo].[Werte] ([Wann]) VALUES (CONVERT(datetime, N'01.03.2024', 104))") },
            QStringLiteral("SELECT Count(*) AS Ergebnis FROM Werte WHERE Wann = CAST('2024-03-01' AS datetime)"),
            QStringLiteral("1"), {} },
        { "convert of a column with a style refused", { QStringLiteral("INSERT [dbo].[Werte] ([Name]) VALUES (N'x')") },
            { QStringLiteral("UPDATE [dbo].[Werte] SET [Wann] = CONVERT(datetime, [Name], 104)") },
            QStringLiteral("SELECT Count(*) AS Ergebnis FROM Werte WHERE Wann IS NULL"), QStringLiteral("1"),
            QStringLiteral("\"CONVERT\\(datetime, …, 104\\)\" von SQL Server") },
        { "convert without style", {},
            { QStringLiteral("INSERT [dbo].[Werte] ([Name]) VALUES (CONVERT(nvarchar(10), 42))") }, names,
            QStringLiteral("42"), {} },
        { "seven digits of a second kept or refused", {},
            { QStringLiteral(
                "INSERT [dbo].[Werte] ([Zeit]) VALUES (CAST(N'2024-03-01T10:00:00.1234567' AS DateTime2))") },
            QStringLiteral("SELECT Zeit AS Ergebnis FROM Werte"), QStringLiteral("2024-03-01 10:00:00.1234567"), {} },
        // literals of generated data scripts
        { "binary value", {}, { QStringLiteral("INSERT [dbo].[Werte] ([Daten]) VALUES (0x48656C6C6F)") },
            QStringLiteral("SELECT Daten AS Ergebnis FROM Werte"), QStringLiteral("Hello"), {} },
        { "floats with exponent", {}, { QStringLiteral("INSERT [dbo].[Werte] ([Wert]) VALUES (1.5E+300), (1E-05)") },
            QStringLiteral("SELECT Wert AS Ergebnis FROM Werte ORDER BY id"), QStringLiteral("1.5e+300|1e-05"), {} },
        // identity seeds
        { "identity from a seed",
            { QStringLiteral("CREATE TABLE [dbo].[Posten]([id] [int] IDENTITY(1000,1) NOT NULL, [Name] "
                             "[nvarchar](50) NULL)") },
            { QStringLiteral("INSERT [dbo].[Posten] ([Name]) VALUES (N'a'), (N'b')") },
            QStringLiteral("SELECT id AS Ergebnis FROM Posten ORDER BY id"), QStringLiteral("1000|1001"), {} },
        { "identity begun again at its seed",
            { QStringLiteral("CREATE TABLE [dbo].[Posten]([id] [int] IDENTITY(1000,1) NOT NULL, [Name] "
                             "[nvarchar](50) NULL)"),
                QStringLiteral("INSERT [dbo].[Posten] ([Name]) VALUES (N'a'), (N'b')") },
            { QStringLiteral("TRUNCATE TABLE [dbo].[Posten]"),
                QStringLiteral("INSERT [dbo].[Posten] ([Name]) VALUES (N'c')") },
            QStringLiteral("SELECT id AS Ergebnis FROM Posten ORDER BY id"), QStringLiteral("1000"), {} },
        { "identity with a step", {},
            { QStringLiteral("CREATE TABLE [dbo].[Posten]([id] [int] IDENTITY(1000,5) NOT NULL, [Name] "
                             "[nvarchar](50) NULL)"),
                QStringLiteral("INSERT [dbo].[Posten] ([Name]) VALUES (N'a'), (N'b')"),
                QStringLiteral("INSERT INTO [dbo].[Werte] ([Anzahl]) SELECT [id] FROM [dbo].[Posten]") },
            counts, QStringLiteral("1000|1005"), {}, QStringLiteral("\"IDENTITY\\(1000, 5\\)\" von SQL Server") },
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const Case &c : cases) {
            const bool sqlite = engine == QLatin1String("sqlite");
            // Copies, because the case itself is used again for the next engine and must keep its
            // own values.
            QString expected = c.expected;
            QString refusal = c.refusal;
            // The refused statement leaves the checked table empty, so the expected text is
            // cleared together with setting the pattern. For IDENTITY(1000,5) the other engines
            // expect "1000|1005", while SQLite expects the refusal and no rows in Werte.
            if (sqlite && !c.sqliteRefusal.isEmpty()) {
                expected.clear();
                refusal = c.sqliteRefusal;
            }
            // The case is recognised by its text, so this literal has to change along with the
            // name in the list. The conversion to QByteArray makes it a comparison of content; two
            // bare C strings would compare addresses.
            if (!sqlite && QByteArray(c.name) == "seven digits of a second kept or refused") {
                // PostgreSQL keeps six digits: the seventh is not cut silently
                expected.clear();
                // On SQLite the same case keeps its list entry and expects all seven digits,
                // "10:00:00.1234567", to come back.
                refusal = QStringLiteral("mehr Stellen nach der Sekunde");
            }
            // The values must follow the order and the exact types of the columns added above, as
            // Qt Test matches them by position. The engine in the row name, as in "sqlite: two
            // texts joined", keeps names distinct and shows in a failure which database was used.
            QTest::addRow("%s: %s", qPrintable(engine), c.name)
                << engine << c.setup << c.statements << c.check << expected << refusal;
        }
    }
}

// Runs once for each row. The set-up and the statements under test go through runScript
// separately, so a failure while preparing is not taken for the outcome of the tested form.
void ScriptValuesTest::expressionForms_storeServersValues()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, setup);
    QFETCH(QStringList, statements);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    QFETCH(QString, refusal);
    // Made anew for each row. The set-up creates Werte every time, and some cases rely on the
    // first row having id 1.
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    // Holds the script path for this row; the folder and its contents are removed when the test
    // method returns.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = QDir(folder.path()).filePath(QStringLiteral("1.01.0092.sql"));
    // The table comes first, because the set-up statements of most cases insert into it. They are
    // SQL Server statements as well and take the same way as the tested ones.
    const ScriptOutcome prepared = runScript(db, file, QStringList { valuesTable } + setup);
    // Checked before the result code, so that a failure prints the refusal text and not just a
    // wrong number.
    QVERIFY2(prepared.refusal.isEmpty(), qPrintable(prepared.refusal));
    QCOMPARE(prepared.result, 1);
    // All statements of a case go in one call, such as TRUNCATE followed by the INSERT that must
    // start again at 1000.
    const ScriptOutcome outcome = runScript(db, file, statements);
    if (refusal.isEmpty()) {
        QVERIFY2(outcome.refusal.isEmpty(), qPrintable(outcome.refusal));
        QCOMPARE(outcome.result, 1);
    } else {
        // A refusal has to come back with this result code as well as a text; either alone does
        // not pass.
        QCOMPARE(outcome.result, -6);
        // The pattern may match anywhere in the text, so a case gives only the telling part. It is
        // a regular expression: parentheses of the SQL are escaped, and "|" accepts either of two
        // wordings.
        QVERIFY2(outcome.refusal.contains(QRegularExpression(refusal)), qPrintable(outcome.refusal));
        // The statement reported must be, letter for letter, one of those passed in, so a
        // rewritten form of it would fail here.
        QVERIFY(statements.contains(outcome.statement));
    }

    // Reached by both branches. After a refusal this shows that nothing of the script was stored.
    Db::Connection connection;
    connection.open(db.server(), db.databaseName(), db.user(), db.password());
    Db::Recordset rows;
    rows.open(check, connection);
    QStringList found;
    // Without rows the list stays empty and joins to an empty text, which is what the refused
    // inserts expect. Two rows give, for example, "1000|1001".
    for (; !rows.eof(); rows.moveNext())
        found.append(rows.value(QStringLiteral("Ergebnis")).toString());
    QCOMPARE(found.join(QLatin1Char('|')), expected);
}

// Supplies main() with an application object that needs no display. The moc include below is
// required because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(ScriptValuesTest)
#include "ScriptValuesTest.moc"
