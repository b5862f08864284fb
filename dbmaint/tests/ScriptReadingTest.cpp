/*
 * Runs SQL Server statements as update scripts against test databases and checks both what is told
 * and which rows are left. Most tests are fed by a table of cases, repeated for the engines that
 * TestDatabase names, so one expectation has to hold for different engines. A script goes through
 * runScript or cDaskrel::UpdateDatabase, where 1 means it ran and -6 means it was refused; the
 * refusal's text and place arrive through the signal daskrelError. Afterwards the rows are read
 * back and compared as one joined string. The last two tests leave scripts aside and check the
 * connection itself: the wording of engine errors and the meaning of double quotes.
 */
#include "ScriptFile.h"
#include "cDaskrel.h"

#include <TestDatabase.h>
#include <db/Connection.h>
#include <db/Recordset.h>

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Three people, as a data script finds them.
const QStringList peopleTable = {
    QStringLiteral("CREATE TABLE [dbo].[Leute]([id] [int] IDENTITY(1,1) NOT NULL, [Name] [nvarchar](50) NULL, "
                   "[Num] [int] NULL, CONSTRAINT [PK_Leute] PRIMARY KEY CLUSTERED ([id] ASC)) ON [PRIMARY]"),
    QStringLiteral("INSERT [dbo].[Leute] ([Name], [Num]) VALUES (N'Adler', 3), (N'Birke', 7), (N'Zeder', 10)"),
};
// This is the insert of peopleTable in the format of rowsOf, so a change to the inserted people or
// to that format has to be made here too. It also serves as a marker:
// columnSpellings_readAsTheCatalogHasThem takes an expectation equal to this string to mean that
// the statement is refused.
const QString unchanged = QStringLiteral("Adler/3|Birke/7|Zeder/10");

// Every row of a table, its columns after the id joined by "/", the rows by "|".
QString rowsOf(const Db::Connection &connection, const QString &table)
{
    Db::Recordset rows;
    // The table name is pasted into the query as it stands, so callers pass a plain name. The
    // order by id is needed because a query without one may return rows in any order, and the
    // expectations are compared as one string; the table must therefore have a column id.
    rows.open(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY id"), connection);
    QStringList found;
    // An empty table never enters the loop and gives an empty string.
    for (; !rows.eof(); rows.moveNext()) {
        QStringList values;
        // Column 0 is the id and is left out, so expectations name just the data; a copied row
        // reads "Birke2/14" whatever id it was given. Counting up to fieldCount lets a column
        // added by the statement appear by itself, as in "Adler/3/NULL". Null is written out as a
        // word to keep it apart from an empty text.
        for (int i = 1; i < rows.fieldCount(); ++i)
            values.append(rows.value(i).isNull() ? QStringLiteral("NULL") : rows.value(i).toString());
        found.append(values.join(QLatin1Char('/')));
    }
    return found.join(QLatin1Char('|'));
}

int rowCount(const Db::Connection &connection, const QString &table)
{
    Db::Recordset rows;
    rows.open(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table, connection);
    // A COUNT(*) without grouping gives exactly one row, even for an empty table, so the value is
    // read without asking for eof first.
    return rows.value(0).toInt();
}

} // namespace

/**
 * An update script's statement runs only when the reading carries every part of it with SQL Server's
 * meaning; anything else is refused in German, naming the part, with nothing changed.
 */
class ScriptReadingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs the slots by name: the one ending in _data runs first and fills the table,
    // then its partner runs once for each row. Renaming one of a pair without the other leaves the
    // test without its rows, and QFETCH then finds no data.
    void forms_carriedOrRefusedWithNothingChanged_data();
    void forms_carriedOrRefusedWithNothingChanged();
    void parentTableDropped_refusedBeforeAnythingRuns_data();
    void parentTableDropped_refusedBeforeAnythingRuns();
    void managementStudioLayout_runsWhole_data();
    void managementStudioLayout_runsWhole();
    void columnSpellings_readAsTheCatalogHasThem_data();
    void columnSpellings_readAsTheCatalogHasThem();
    void engineRefusal_beginsWithAGermanLine_data();
    void engineRefusal_beginsWithAGermanLine();
    void doubleQuotedName_neverAText_data();
    void doubleQuotedName_neverAText();
};

// Pairs single statements with either the rows they leave or the refusal they meet. An empty
// refusal means the statement must run, so a new case states its kind by that field alone.
void ScriptReadingTest::forms_carriedOrRefusedWithNothingChanged_data()
{
    // The engine column comes first, and the values streamed into a row further down must follow
    // the same order: engine, statement, expected, refusal.
    TestDatabase::addEngineColumn();
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected"); // the rows of Leute afterwards
    QTest::addColumn<QString>("refusal"); // a pattern of the German refusal; empty: the statement runs
    // The cases are written as brace lists in the order of these members. The engine stands last
    // because it has a default, so a case meant for both engines simply leaves it out.
    struct Case
    {
        const char *name;
        QString statement;
        QString expected; // empty: unchanged (and refused)
        // This is a regular expression, so signs with a meaning there are escaped: the operator +=
        // is written as \\+= in the source. A pattern starting with ^ fixes the beginning of the
        // message, one without it may match anywhere in the text.
        QString refusal;
        const char *engine = nullptr; // nullptr: both
    };
    const QList<Case> cases = {
        // names the database does not have: SQL Server's "Invalid column name"
        { "unknown column in WHERE", QStringLiteral("DELETE FROM [dbo].[Leute] WHERE [Nmae] = N'Nmae'"), {},
            QStringLiteral("^Die Spalte \"Nmae\" gibt es in keiner Tabelle der Anweisung") },
        { "unknown column as value", QStringLiteral("UPDATE [dbo].[Leute] SET [Name] = [Vorname]"), {},
            QStringLiteral("^Die Spalte \"Vorname\"") },
        { "unknown column compared", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = 0 WHERE [Nmu] > 5"), {},
            QStringLiteral("^Die Spalte \"Nmu\"") },
        { "unknown column set", QStringLiteral("UPDATE [dbo].[Leute] SET [Nmu] = 0"), {},
            QStringLiteral("^Die Spalte \"Nmu\"") },
        { "unknown column in the list of an insert", QStringLiteral("INSERT INTO [dbo].[Leute] ([Nmae]) VALUES (N'x')"),
            {}, QStringLiteral("^Die Spalte \"Nmae\"") },
        { "unknown column bare and lower case", QStringLiteral("delete from leute where nmae = 'x'"), {},
            QStringLiteral("^Die Spalte \"nmae\"") },
        { "unknown column in double quotes", QStringLiteral("UPDATE [dbo].[Leute] SET [Name] = \"Vorname\""), {},
            QStringLiteral("^Die Spalte \"Vorname\"") },
        { "unknown column of a named table",
            QStringLiteral("DELETE FROM [dbo].[Leute] WHERE [dbo].[Leute].[Nmae] = N'x'"), {},
            QStringLiteral("^Die Spalte \"Nmae\" gibt es in der Tabelle \"Leute\" nicht") },
        { "unknown column of an alias",
            QStringLiteral(
                "DELETE FROM [dbo].[Leute] WHERE EXISTS (SELECT 1 FROM [dbo].[Leute] AS x WHERE x.[Nmu] = 1)"),
            {}, QStringLiteral("^Die Spalte \"Nmu\" gibt es in der Tabelle \"Leute\" nicht") },
        { "unknown column in a subquery",
            QStringLiteral("DELETE FROM [dbo].[Leute] WHERE [id] IN (SELECT [Nmu] FROM [dbo].[Leute])"), {},
            QStringLiteral("^Die Spalte \"Nmu\"") },
        { "unknown qualifier", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = y.[Num]"), {},
            QStringLiteral("^Der Name \"y\" vor \"y.Num\" ist keine Tabelle") },
        { "unknown table", QStringLiteral("DELETE FROM [dbo].[Lute] WHERE [id] = 1"), {},
            QStringLiteral("^Die Tabelle \"Lute\" gibt es in der Datenbank nicht") },
        { "identity variable", QStringLiteral("INSERT [dbo].[Leute] ([Name]) VALUES (@@IDENTITY)"), {},
            QStringLiteral("^Die Anweisung verwendet die Variable \"@@IDENTITY\" von SQL Server") },
        { "variable", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = @n"), {},
            QStringLiteral("die Variable \"@n\"") },
        { "declared variable", QStringLiteral("DECLARE @n int"), {}, QStringLiteral("\"DECLARE @n\"") },
        { "temporary table", QStringLiteral("SELECT * INTO #Kopie FROM [dbo].[Leute]"), {},
            QStringLiteral("die temporäre Tabelle \"#Kopie\"") },
        // functions, operators and words that are not carried
        { "ROUND cutting", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = ROUND([Num], 0, 1)"), {},
            QStringLiteral("^Die Anweisung verwendet die Funktion \"ROUND\" mit 3 Argumenten von SQL Server") },
        { "DATEADD", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = DATEADD(day, 1, [Num])"), {},
            QStringLiteral("^Die Anweisung verwendet die Funktion \"DATEADD\" von SQL Server") },
        { "DATEDIFF", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = DATEDIFF(day, GETDATE(), GETDATE())"), {},
            QStringLiteral("die Funktion \"DATEDIFF\"") },
        { "DATEPART", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = DATEPART(year, GETDATE())"), {},
            QStringLiteral("die Funktion \"DATEPART\"") },
        { "CHARINDEX", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = CHARINDEX(N'e', [Name])"), {},
            QStringLiteral("die Funktion \"CHARINDEX\"") },
        { "STUFF", QStringLiteral("UPDATE [dbo].[Leute] SET [Name] = STUFF([Name], 1, 1, N'x')"), {},
            QStringLiteral("die Funktion \"STUFF\"") },
        { "IIF", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = IIF([Num] > 5, 1, 0)"), {},
            QStringLiteral("die Funktion \"IIF\"") },
        { "AVG of whole numbers",
            QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = (SELECT AVG([Num]) FROM [dbo].[Leute])"), {},
            QStringLiteral("die Funktion \"AVG\"") },
        { "LEFT with one argument", QStringLiteral("UPDATE [dbo].[Leute] SET [Name] = LEFT([Name])"), {},
            QStringLiteral("die Funktion \"LEFT\" mit 1 Argument ") },
        { "COLLATE",
            QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = 0 WHERE [Name] COLLATE Latin1_General_CS_AS = N'adler'"),
            {}, QStringLiteral("^Die Anweisung verwendet \"COLLATE Latin1_General_CS_AS\"") },
        { "added to itself", QStringLiteral("UPDATE [dbo].[Leute] SET [Name] += N'!'"), {},
            QStringLiteral("^Die Anweisung verwendet den Operator \"\\+=\"") },
        { "subtracted from itself", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] -= 1"), {},
            QStringLiteral("den Operator \"-=\"") },
        { "caret", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = [Num] ^ 1"), {},
            QStringLiteral("den Operator \"\\^\"") },
        { "bar", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = [Num] | 1"), {},
            QStringLiteral("den Operator \"\\|\"") },
        { "texts joined by bars", QStringLiteral("UPDATE [dbo].[Leute] SET [Name] = [Name] || N'!'"), {},
            QStringLiteral("den Operator \"\\|\\|\"") },
        { "cast of PostgreSQL", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = [Num]::int"), {},
            QStringLiteral("den Operator \"::\"") },
        { "REPLACE INTO", QStringLiteral("REPLACE INTO [dbo].[Leute] ([id], [Name]) VALUES (1, N'x')"), {},
            QStringLiteral("^Die Anweisung verwendet \"REPLACE") },
        { "UPDATE OR REPLACE", QStringLiteral("UPDATE OR REPLACE [dbo].[Leute] SET [id] = 2 WHERE [id] = 1"), {},
            QStringLiteral("^Die Anweisung verwendet \"REPLACE\"") },
        { "INSERT OR REPLACE", QStringLiteral("INSERT OR REPLACE INTO [dbo].[Leute] ([id], [Name]) VALUES (1, N'x')"),
            {}, QStringLiteral("^Die Anweisung verwendet \"REPLACE\"") },
        { "LIMIT", QStringLiteral("DELETE FROM [dbo].[Leute] WHERE [id] IN (SELECT [id] FROM [dbo].[Leute] LIMIT 1)"),
            {}, QStringLiteral("\"LIMIT\"") },
        { "TRUE", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = 0 WHERE TRUE"), {}, QStringLiteral("\"TRUE\"") },
        { "ILIKE", QStringLiteral("DELETE FROM [dbo].[Leute] WHERE [Name] ILIKE N'a%'"), {},
            QStringLiteral("\"ILIKE\"") },
        { "DEFAULT as a value", QStringLiteral("INSERT [dbo].[Leute] ([Name], [Num]) VALUES (N'x', DEFAULT)"), {},
            QStringLiteral("\"DEFAULT\"") },
        { "TOP PERCENT",
            QStringLiteral("INSERT INTO [dbo].[Leute] ([Name]) SELECT TOP 50 PERCENT [Name] FROM [dbo].[Leute]"), {},
            QStringLiteral("\"PERCENT\"") },
        { "UPDATE TOP", QStringLiteral("UPDATE TOP (1) [dbo].[Leute] SET [Num] = 0"), {},
            QStringLiteral("\"UPDATE TOP\"") },
        { "DELETE TOP", QStringLiteral("DELETE TOP (1) FROM [dbo].[Leute]"), {}, QStringLiteral("\"DELETE TOP\"") },
        { "WITH", QStringLiteral("WITH x AS (SELECT [id] FROM [dbo].[Leute]) DELETE FROM [dbo].[Leute]"), {},
            QStringLiteral("\"WITH\"") },
        { "table hint", QStringLiteral("DELETE FROM [dbo].[Leute] WITH (ROWLOCK) WHERE [id] = 1"), {},
            QStringLiteral("\"WITH\"") },
        { "OUTPUT", QStringLiteral("DELETE FROM [dbo].[Leute] OUTPUT deleted.[id] WHERE [id] = 1"), {},
            QStringLiteral("\"OUTPUT deleted\"") },
        { "RIGHT JOIN",
            QStringLiteral("DELETE FROM [dbo].[Leute] WHERE [id] IN (SELECT a.[id] FROM [dbo].[Leute] a RIGHT JOIN "
                           "[dbo].[Leute] b ON a.[id] = b.[id])"),
            {}, QStringLiteral("\"RIGHT\"") },
        { "PRAGMA", QStringLiteral("PRAGMA foreign_keys = OFF"), {}, QStringLiteral("\"PRAGMA foreign_keys\"") },
        { "SET of another setting", QStringLiteral("SET DATEFORMAT dmy"), {}, QStringLiteral("\"SET DATEFORMAT\"") },
        { "comment never closed", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = 0 /* bis hier"), {},
            QStringLiteral("^Der Kommentar \"/\\* bis hier\" wird in der Anweisung nicht mit \"\\*/\" geschlossen") },
        { "unknown column in a view", QStringLiteral("CREATE VIEW [dbo].[Namen] AS SELECT [Nmae] FROM [dbo].[Leute]"),
            {}, QStringLiteral("^Die Spalte \"Nmae\"") },
        { "function in a default",
            QStringLiteral("ALTER TABLE [dbo].[Leute] ADD [Seit] [datetime] NULL DEFAULT (DATEADD(day, 1, GETDATE()))"),
            {}, QStringLiteral("die Funktion \"DATEADD\"") },
        { "function in a check",
            QStringLiteral(
                "ALTER TABLE [dbo].[Leute] WITH CHECK ADD CONSTRAINT [CK_Leute] CHECK (CHARINDEX(N'x', [Name]) = 0)"),
            {}, QStringLiteral("die Funktion \"CHARINDEX\"") },
        { "collation with case",
            QStringLiteral("ALTER TABLE [dbo].[Leute] ADD [Kurz] [nvarchar](10) COLLATE Latin1_General_CS_AS NULL"), {},
            QStringLiteral("\"COLLATE Latin1_General_CS_AS\"") },
        { "table renamed", QStringLiteral("ALTER TABLE [dbo].[Leute] RENAME TO [Personen]"), {},
            QStringLiteral("\"ALTER TABLE … RENAME\"") },
        { "column dropped without its word", QStringLiteral("ALTER TABLE [dbo].[Leute] DROP [Num]"), {},
            QStringLiteral("\"ALTER TABLE … DROP\"") },
        { "table made from a query", QStringLiteral("CREATE TABLE [dbo].[Kopie] AS SELECT * FROM [dbo].[Leute]"), {},
            QStringLiteral("\"CREATE TABLE … AS\"") },
        { "trigger dropped", QStringLiteral("DROP TRIGGER [dbo].[Leute_neu]"), {}, QStringLiteral("\"DROP TRIGGER\"") },
        { "procedure", QStringLiteral("CREATE PROCEDURE [dbo].[Eins] AS SELECT 1"), {},
            QStringLiteral("\"CREATE PROCEDURE\"") },
        { "rows of a view read",
            QStringLiteral("CREATE VIEW [dbo].[Namen] AS SELECT [Name] FROM [dbo].[Leute] AS l WHERE l.[Num] > 5"),
            unchanged, {} },
        { "text of any length cast",
            QStringLiteral(
                "UPDATE [dbo].[Leute] SET [Name] = CAST([Num] AS nvarchar(max)) + CONVERT(nvarchar(max), N'.') "
                "WHERE [id] = 1"),
            QStringLiteral("3./3|Birke/7|Zeder/10"), {} },
        // names of a table's definition
        { "unknown column changed", QStringLiteral("ALTER TABLE [dbo].[Leute] ALTER COLUMN [Nmae] nvarchar(20) NULL"),
            {}, QStringLiteral("Nmae") },
        { "unknown column dropped", QStringLiteral("ALTER TABLE [dbo].[Leute] DROP COLUMN [Nmae]"), {},
            QStringLiteral("Nmae") },
        { "unknown table changed", QStringLiteral("ALTER TABLE [dbo].[Lute] ADD [x] int NULL"), {},
            QStringLiteral("Lute") },
        { "unknown column indexed", QStringLiteral("CREATE INDEX [IX] ON [dbo].[Leute] ([Nmae])"), {},
            QStringLiteral("Nmae") },
        { "unknown table indexed", QStringLiteral("CREATE INDEX [IX] ON [dbo].[Lute] ([Name])"), {},
            QStringLiteral("Lute") },
        { "default for an unknown column",
            QStringLiteral("ALTER TABLE [dbo].[Leute] ADD CONSTRAINT [DF] DEFAULT (0) FOR [Nmu]"), {},
            QStringLiteral("Nmu") },
        { "unknown table emptied", QStringLiteral("TRUNCATE TABLE [dbo].[Lute]"), {}, QStringLiteral("Lute") },
        { "unknown table dropped", QStringLiteral("DROP TABLE [dbo].[Lute]"), {}, QStringLiteral("Lute") },
        { "unknown index dropped", QStringLiteral("DROP INDEX [IX_Gibtsnicht] ON [dbo].[Leute]"), {},
            QStringLiteral("IX_Gibtsnicht") },
        { "unknown column checked", QStringLiteral("ALTER TABLE [dbo].[Leute] ADD [Zwei] int NULL CHECK ([Nmu] > 0)"),
            {}, QStringLiteral("^Die Spalte \"Nmu\" gibt es in der Tabelle \"Leute\" nicht") },
        { "unknown table referenced",
            QStringLiteral("CREATE TABLE [dbo].[Neu] ([id] int NULL, CONSTRAINT [FK] FOREIGN KEY ([id]) REFERENCES "
                           "[dbo].[Lute] ([id]))"),
            {}, QStringLiteral("^Die Tabelle \"Lute\" gibt es in der Datenbank nicht") },
        { "unknown column referenced",
            QStringLiteral("ALTER TABLE [dbo].[Leute] ADD [Chef] int NULL REFERENCES [dbo].[Leute] ([Nr])"), {},
            QStringLiteral("^Die Spalte \"Nr\" gibt es in der Tabelle \"Leute\" nicht") },
        { "column checked and referenced",
            QStringLiteral("ALTER TABLE [dbo].[Leute] ADD [Zwei] int NULL CHECK ([Zwei] > 0 OR [Num] IS NULL)"),
            QStringLiteral("Adler/3/NULL|Birke/7/NULL|Zeder/10/NULL"), {} },
        // the engines' own refusals, told in German first
        { "division by zero", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = [Num] / 0"), {},
            QStringLiteral("^Die Anweisung teilt durch null.\nUrsache: "), "postgres" },
        { "whole number overflow", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = [Num] + 2147483647"), {},
            QStringLiteral("^Ein Wert ist zu groß oder zu klein für seinen Typ.\nUrsache: "), "postgres" },
        // carried, checked by the stored value
        { "nested comment", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = 1 /* a /* b */ c */ WHERE [id] = 1"),
            QStringLiteral("Adler/1|Birke/7|Zeder/10"), {} },
        { "comment first and last",
            QStringLiteral("/* Nachtrag */ UPDATE [dbo].[Leute] SET [Num] = 2 WHERE [id] = 2 -- Ende"),
            QStringLiteral("Adler/3|Birke/2|Zeder/10"), {} },
        { "text compared without case",
            QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = [Num] + 1 WHERE [Name] = N'adler'"),
            QStringLiteral("Adler/4|Birke/7|Zeder/10"), {} },
        { "list compared without case", QStringLiteral("DELETE FROM [dbo].[Leute] WHERE [Name] IN (N'BIRKE', N'x')"),
            QStringLiteral("Adler/3|Zeder/10"), {} },
        { "texts joined", QStringLiteral("UPDATE [dbo].[Leute] SET [Name] = [Name] + N'!' WHERE [id] = 1"),
            QStringLiteral("Adler!/3|Birke/7|Zeder/10"), {} },
        { "update through an alias",
            QStringLiteral("UPDATE l SET l.[Num] = 0 FROM [dbo].[Leute] AS l WHERE l.[Name] = N'Zeder'"),
            QStringLiteral("Adler/3|Birke/7|Zeder/0"), {} },
        { "rows copied",
            QStringLiteral("INSERT INTO [dbo].[Leute] ([Name], [Num]) SELECT [Name] + N'2', [Num] * 2 FROM "
                           "[dbo].[Leute] WHERE [Num] > 5"),
            QStringLiteral("Adler/3|Birke/7|Zeder/10|Birke2/14|Zeder2/20"), {} },
        { "named table and alias in a subquery",
            QStringLiteral("DELETE FROM [dbo].[Leute] WHERE EXISTS (SELECT 1 FROM [dbo].[Leute] AS x WHERE x.[id] = "
                           "[dbo].[Leute].[id] AND x.[Num] > 5)"),
            QStringLiteral("Adler/3"), {} },
        { "CASE", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = CASE WHEN [Num] > 5 THEN 1 ELSE 0 END"),
            QStringLiteral("Adler/0|Birke/1|Zeder/1"), {} },
        { "whole numbers divided", QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = 7 / 2 + 7 % 4 WHERE [id] = 1"),
            QStringLiteral("Adler/6|Birke/7|Zeder/10"), {} },
        { "functions",
            QStringLiteral("UPDATE [dbo].[Leute] SET [Name] = UPPER(LEFT([Name], 2)) + RIGHT([Name], 1), "
                           "[Num] = ABS(-4) + LEN(N'ab  ') WHERE [id] = 1"),
            QStringLiteral("ADr/6|Birke/7|Zeder/10"), {} },
        { "ISNULL and COALESCE",
            QStringLiteral("UPDATE [dbo].[Leute] SET [Num] = ISNULL(NULL, 5) + COALESCE(NULL, NULL, 1) WHERE [id] = 1"),
            QStringLiteral("Adler/6|Birke/7|Zeder/10"), {} },
        { "TOP in a subquery",
            QStringLiteral("DELETE FROM [dbo].[Leute] WHERE [id] IN (SELECT TOP (1) [id] FROM [dbo].[Leute] ORDER BY "
                           "[Num] DESC)"),
            {}, QStringLiteral("\"TOP in einer Unterabfrage\"") },
        { "TOP of the rows copied",
            QStringLiteral("INSERT INTO [dbo].[Leute] ([Name], [Num]) SELECT TOP (2) [Name], [Num] FROM [dbo].[Leute] "
                           "ORDER BY [Num] DESC"),
            QStringLiteral("Adler/3|Birke/7|Zeder/10|Zeder/10|Birke/7"), {} },
        { "quote in a text and Null", QStringLiteral("INSERT [dbo].[Leute] ([Name], [Num]) VALUES (N'O''Brien', NULL)"),
            QStringLiteral("Adler/3|Birke/7|Zeder/10|O'Brien/NULL"), {} },
        { "name of a column alias",
            QStringLiteral("INSERT INTO [dbo].[Leute] ([Name]) SELECT MIN_Name FROM (SELECT [Name] AS MIN_Name FROM "
                           "[dbo].[Leute] WHERE [id] = 3) AS t"),
            QStringLiteral("Adler/3|Birke/7|Zeder/10|Zeder/NULL"), {} },
        { "a query changes nothing", QStringLiteral("SELECT [Name] AS Ergebnis FROM [dbo].[Leute] WHERE [Num] > 5"),
            unchanged, {} },
        { "setting held", QStringLiteral("SET ANSI_NULLS ON"), unchanged, {} },
        { "table that is not there dropped", QStringLiteral("DROP TABLE IF EXISTS [dbo].[Gibtsnicht]"), unchanged, {} },
    };
    // Each case is repeated for each engine with the same expectation, which is how the test shows
    // that the engines agree.
    for (const QString &engine : TestDatabase::engines()) {
        for (const Case &c : cases) {
            // The cases tied to one engine expect a refusal raised by that engine while it works
            // on the statement, such as a division by zero, so they are left out elsewhere. The
            // name is wrapped in QLatin1String to compare characters with the QString.
            if (c.engine && engine != QLatin1String(c.engine))
                continue;
            // The engine becomes part of the row name, which keeps the names apart, for example
            // "postgres: CASE". An empty expectation is replaced by the unchanged rows, so refused
            // cases need not repeat them. For the same reason a statement that deletes every row
            // cannot be described by an empty string here; the existing DELETE cases leave at
            // least one person.
            QTest::addRow("%s: %s", qPrintable(engine), c.name)
                << engine << c.statement << (c.expected.isEmpty() ? unchanged : c.expected) << c.refusal;
        }
    }
}

// Runs two scripts one after the other: the first makes the table of people, the second holds
// nothing but the statement under test. A refusal seen in the second run can therefore come from
// that statement alone. The rows are compared in either case, so a refusal that had already
// changed something would fail as well.
void ScriptReadingTest::forms_carriedOrRefusedWithNothingChanged()
{
    // The types and names given to QFETCH must match the columns added by the _data slot exactly,
    // because Qt Test looks them up by name and checks the type.
    QFETCH(QString, engine);
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    QFETCH(QString, refusal);
    // The database is made anew for each row, so the statements cannot disturb one another and
    // CREATE TABLE finds no Leute left over from an earlier case.
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    // The folder and the script in it are removed when this object goes out of scope, so it has to
    // outlive both runs.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = QDir(folder.path()).filePath(QStringLiteral("1.01.0093.sql"));
    // The preparation has to succeed before anything is concluded: without Leute, many statements
    // would be refused for the missing table and not for the part being tested.
    const ScriptOutcome prepared = runScript(db, file, peopleTable);
    QVERIFY2(prepared.refusal.isEmpty(), qPrintable(prepared.refusal));
    QCOMPARE(prepared.result, 1);

    // The same path is used again, now with the one statement as the whole script.
    const ScriptOutcome outcome = runScript(db, file, { statement });
    // The refusal is looked at before the number, so a failing case prints the German message; a
    // failed comparison of the result alone would show nothing but the two numbers.
    if (refusal.isEmpty()) {
        QVERIFY2(outcome.refusal.isEmpty(), qPrintable(outcome.refusal));
        QCOMPARE(outcome.result, 1);
    } else {
        // Both the result and the message are required: -6 says that the script was refused, the
        // pattern says that it was refused for the expected part.
        QCOMPARE(outcome.result, -6);
        QVERIFY2(outcome.refusal.contains(QRegularExpression(refusal)), qPrintable(outcome.refusal));
    }
    // The rows are read through a connection that is opened after the run and took no part in it,
    // so the comparison rests on what the script left in the database.
    Db::Connection connection;
    connection.open(db.server(), db.databaseName(), db.user(), db.password());
    // For a refused statement this proves that nothing was changed. For a statement that ran it
    // checks its meaning, since a wrongly translated comparison or division could run without an
    // error and still store other values.
    QCOMPARE(rowsOf(connection, QStringLiteral("Leute")), expected);
}

// Scripts that drop a table to which rows of other tables belong. Some first copy the table or
// make it again afterwards, a common way to change a table's layout, yet the drop in the middle is
// refused all the same.
void ScriptReadingTest::parentTableDropped_refusedBeforeAnythingRuns_data()
{
    TestDatabase::addEngineColumn();
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("refusal"); // empty: the script runs
    // The number counts the entries of the script from 1. In the case "copied, dropped and
    // renamed" the copy is entry 1 and the drop is entry 2, so 2 is expected. It is a qint64
    // because the test fetches it as one, and Qt Test does not convert between the types.
    QTest::addColumn<qint64>("line"); // of the refusal
    // The patterns respect case, which shows whose spelling the message uses: a script that says
    // "drop table if exists server" is answered with "server" in lower case. In the last case the
    // copy Server_neu stands first in the list of the drop, but the message must name Server, the
    // table with dependent rows.
    const QList<std::tuple<const char *, QStringList, QString, qint64>> cases = {
        { "copied, dropped and renamed",
            { QStringLiteral("SELECT * INTO [Server_neu] FROM [Server]"), QStringLiteral("DROP TABLE [Server]"),
                QStringLiteral("EXEC sp_rename 'Server_neu', 'Server'") },
            QStringLiteral("^Die Tabelle \"Server\" kann nicht gelöscht werden: Zeilen der Tabellen \"[^\"]+\""), 2 },
        { "dropped and made again",
            { QStringLiteral("DROP TABLE [dbo].[Kunden]"),
                QStringLiteral(
                    "CREATE TABLE [dbo].[Kunden]([id] [int] IDENTITY(1,1) NOT NULL, [Kunde] [nvarchar](50))") },
            QStringLiteral("^Die Tabelle \"Kunden\" kann nicht gelöscht werden"), 1 },
        { "dropped alone, lower case", { QStringLiteral("drop table if exists server") },
            QStringLiteral("^Die Tabelle \"server\" kann nicht gelöscht werden"), 1 },
        { "dropped after a copy",
            { QStringLiteral("SELECT * INTO [Server_neu] FROM [Server]"),
                QStringLiteral("DROP TABLE [Server_neu], [Server]") },
            QStringLiteral("^Die Tabelle \"Server\" kann nicht gelöscht werden"), 2 },
    };
    // Engines and scripts are multiplied here as well; the four scripts carry the same pattern and
    // place for each engine.
    for (const QString &engine : TestDatabase::engines()) {
        for (const auto &[name, script, refusal, line] : cases)
            QTest::addRow("%s: %s", qPrintable(engine), name) << engine << script << refusal << line;
    }
}

// Fills a parent, its child and a grandchild with one row each, notes the tables, runs the script
// and then looks for any trace of it. Comparing the list of tables matters as much as counting
// rows, because a copy made by SELECT INTO before the refused drop would appear there.
void ScriptReadingTest::parentTableDropped_refusedBeforeAnythingRuns()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, script);
    QFETCH(QString, refusal);
    QFETCH(qint64, line);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Db::Connection c = db.connection();
    // The rows are inserted from parent to child: the Server row refers to KundenID 1 and the BIOS
    // row to ServerID 1, the ids given to the first row of each table. In another order a row
    // would refer to a parent that does not exist yet.
    c.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('K1')"));
    c.execute(QStringLiteral("Insert into Server (KundenID, Name) Values (1, 'S1')"));
    c.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));
    // Taken before the script runs, to be compared with the list afterwards.
    const QStringList tables = c.tableNames();

    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("1.01.0094.sql"));
    // Each entry of the list counts as one line of the script, which is what the expected line
    // numbers rely on.
    writeScript(file, script);
    cDaskrel daskrel;
    // The spy has to be connected before UpdateDatabase is called, because it records just the
    // signals sent after it was made.
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.UpdateDatabase(db.server(), db.databaseName(), db.user(), db.password(), file), -6);
    // The refusal is told exactly once. The check also guards the lines below, since first() on an
    // empty spy would read an entry that is not there.
    QCOMPARE(spy.count(), 1);
    // Argument 1 of the signal carries the message.
    QVERIFY2(
        spy.first().at(1).toString().contains(QRegularExpression(refusal)), qPrintable(spy.first().at(1).toString()));
    // Argument 2 carries the place. Its ending is compared, so whatever stands before the line
    // number is left open.
    QVERIFY2(spy.first().at(2).toString().endsWith(QStringLiteral("SqLZeile %1").arg(line)),
        qPrintable(spy.first().at(2).toString()));

    // nothing ran: no copy, every table and row where it was
    c.refreshCatalog();
    // Both lists are compared entry by entry, so an additional Server_neu, a missing table or a
    // renamed one would all be noticed.
    QCOMPARE(c.tableNames(), tables);
    QCOMPARE(rowCount(c, QStringLiteral("Server")), 1);
    // The insert above writes BIOS and this query writes Bios; both reach the same table because
    // unquoted names are matched without regard to case.
    QCOMPARE(rowCount(c, QStringLiteral("Bios")), 1);
    QCOMPARE(rowCount(c, QStringLiteral("Kunden")), 1);
}

// The script is fixed and written out in the test, so the engine is all that varies.
void ScriptReadingTest::managementStudioLayout_runsWhole_data()
{
    TestDatabase::addEngineColumn();
    TestDatabase::addEngineRows();
}

// The forms of a schema-and-data script as Management Studio writes it all pass the reading.
void ScriptReadingTest::managementStudioLayout_runsWhole()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("1.01.0096.sql"));
    // The order of the entries carries the expected result. IDENTITY_INSERT is on while ids 1 and
    // 2 are given explicitly and off again before "drei" is inserted without one, which must then
    // continue with 3. The default for Seit is added after the first two rows, so row 2 keeps its
    // Null and only the later row receives the current time. The update comes last and touches row
    // 1 alone, the one row with a Kennung.
    writeScript(file,
        { QStringLiteral("/****** Object:  Table [dbo].[Posten]    Script Date: 01.03.2024 10:00:00 ******/"),
            QStringLiteral("SET ANSI_NULLS ON"), QStringLiteral("SET QUOTED_IDENTIFIER ON"),
            QStringLiteral(
                "CREATE TABLE [dbo].[Posten]([id] [int] IDENTITY(1,1) NOT NULL, [Name] [nvarchar](50) NOT "
                "NULL, [Seit] [datetime] NULL, [Daten] [varbinary](max) NULL, [Betrag] [decimal](18, 2) NULL, "
                "[Kennung] [uniqueidentifier] NULL, CONSTRAINT [PK_Posten] PRIMARY KEY CLUSTERED ([id] ASC) "
                "WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS "
                "= ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]"),
            QStringLiteral("SET IDENTITY_INSERT [dbo].[Posten] ON"),
            QStringLiteral("INSERT [dbo].[Posten] ([id], [Name], [Seit], [Daten], [Betrag], [Kennung]) VALUES (1, "
                           "N'Müller & Söhne', CAST(N'2024-03-01T10:00:00.000' AS DateTime), 0x48656C6C6F, "
                           "CAST(12.50 AS Decimal(18, 2)), N'6F9619FF-8B86-D011-B42D-00C04FC964FF')"),
            QStringLiteral("INSERT [dbo].[Posten] ([id], [Name], [Seit], [Daten], [Betrag], [Kennung]) VALUES (2, "
                           "N'O''Brien', NULL, NULL, NULL, NULL)"),
            QStringLiteral("SET IDENTITY_INSERT [dbo].[Posten] OFF"),
            QStringLiteral(
                "ALTER TABLE [dbo].[Posten] ADD  CONSTRAINT [DF_Posten_Seit]  DEFAULT (getdate()) FOR [Seit]"),
            QStringLiteral("CREATE NONCLUSTERED INDEX [IX_Posten_Name] ON [dbo].[Posten] ([Name] ASC) INCLUDE ([Seit]) "
                           "WITH (PAD_INDEX "
                           "= OFF, STATISTICS_NORECOMPUTE = OFF, SORT_IN_TEMPDB = OFF, DROP_EXISTING = OFF, ONLINE = "
                           "OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON) ON [PRIMARY]"),
            QStringLiteral("INSERT [dbo].[Posten] ([Name]) VALUES (N'drei')"),
            QStringLiteral("UPDATE p SET p.[Betrag] = p.[Betrag] * 2 FROM [dbo].[Posten] AS p WHERE p.[Kennung] IS "
                           "NOT NULL") });
    cDaskrel daskrel;
    // Made before the run so that a refusal is caught and can be printed if the script does not go
    // through.
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    QCOMPARE(daskrel.UpdateDatabase(db.server(), db.databaseName(), db.user(), db.password(), file), 1);
    // The message is built from the spy only if it holds something: the second argument of
    // QVERIFY2 may be evaluated even when the check passes, and first() must not be called on an
    // empty list.
    QVERIFY2(spy.isEmpty(), qPrintable(spy.isEmpty() ? QString() : spy.first().at(1).toString()));
    Db::Connection connection;
    connection.open(db.server(), db.databaseName(), db.user(), db.password());
    Db::Recordset rows;
    // The columns are named in a fixed order because they are read by position below: 0 is id, 1
    // Name, 2 Betrag and 3 Seit.
    rows.open(QStringLiteral("SELECT id, Name, Betrag, Seit FROM Posten ORDER BY id"), connection);
    QStringList found;
    for (; !rows.eof(); rows.moveNext())
        found.append(rows.value(0).toString() + QLatin1Char('/') + rows.value(1).toString() + QLatin1Char('/')
            + QString::number(rows.value(2).toDouble()) + QLatin1Char('/') + (rows.value(3).isNull() ? "-" : "+"));
    // Row 1 started with 12.50 and was doubled to 25. Row 2 shows the doubled quote stored as a
    // single one and no date. Row 3 has the id that follows the explicit ones and a date from the
    // default. The umlauts show that the script's text survives writing, reading and storing.
    QCOMPARE(found.join(QLatin1Char('|')), QStringLiteral("1/Müller & Söhne/25/+|2/O'Brien/0/-|3/drei/0/+"));
}

// Multiplies ten spellings of the column and eleven wrong names with five statements, 105 rows for
// each engine. The statements put the name into a comparison, a function, a pattern match in a
// subquery, a select list and a correlated EXISTS, so a name is looked up in each of these
// positions.
void ScriptReadingTest::columnSpellings_readAsTheCatalogHasThem_data()
{
    TestDatabase::addEngineColumn();
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected"); // the rows of Leute afterwards; unchanged: refused
    // Every way a script names the column Name, and names that are no column of it. A name is matched
    // without regard to case, as SQL Server's default collation matches it; the table may be named by the
    // owner, its name or an alias.
    const QStringList known = { QStringLiteral("[Name]"), QStringLiteral("Name"), QStringLiteral("NAME"),
        QStringLiteral("name"), QStringLiteral("[nAmE]"), QStringLiteral("\"Name\""), QStringLiteral("\"NAME\""),
        QStringLiteral("l.[Name]"), QStringLiteral("L.name"), QStringLiteral("[l].[NAME]") };
    // These are near misses: swapped letters, a blank inside the brackets, one letter too many,
    // the name of the table instead of a column, and a real column followed by a stray letter.
    // With x.[Name] the column exists but the qualifier does not, so it is refused with a
    // different message than the others. The spelling "Nmae" in double quotes must be refused too
    // and not be taken for a text.
    const QStringList unknown = { QStringLiteral("[Nmae]"), QStringLiteral("Nmae"), QStringLiteral("\"Nmae\""),
        QStringLiteral("[Name ]"), QStringLiteral("[Na me]"), QStringLiteral("[Namen]"), QStringLiteral("l.[Nmae]"),
        QStringLiteral("x.[Name]"), QStringLiteral("[Leute]"), QStringLiteral("[Num2]"), QStringLiteral("[id]x") };
    // a statement with %1 where a column stands, and the rows it leaves
    const QList<std::pair<QString, QString>> templates = {
        { QStringLiteral("UPDATE l SET [Num] = 0 FROM [dbo].[Leute] AS l WHERE %1 = N'Adler'"),
            QStringLiteral("Adler/0|Birke/7|Zeder/10") },
        { QStringLiteral("UPDATE l SET [Num] = LEN(%1) FROM [dbo].[Leute] l WHERE l.[id] = 1"),
            QStringLiteral("Adler/5|Birke/7|Zeder/10") },
        { QStringLiteral("DELETE FROM [dbo].[Leute] WHERE [id] IN (SELECT l.[id] FROM [dbo].[Leute] AS l WHERE %1 "
                         "LIKE N'B%')"),
            QStringLiteral("Adler/3|Zeder/10") },
        { QStringLiteral("INSERT INTO [dbo].[Leute] ([Name], [Num]) SELECT UPPER(%1), 1 FROM [dbo].[Leute] AS l "
                         "WHERE l.[Num] > 9"),
            QStringLiteral("Adler/3|Birke/7|Zeder/10|ZEDER/1") },
        { QStringLiteral("DELETE FROM [dbo].[Leute] WHERE EXISTS (SELECT 1 FROM [dbo].[Leute] AS l WHERE l.[id] = "
                         "[Leute].[id] AND %1 = N'zeder')"),
            QStringLiteral("Adler/3|Birke/7") },
    };
    // The counter runs on over statements and engines. The same spelling comes up once in each
    // statement, so without the number several rows would bear the same name.
    int row = 0;
    for (const QString &engine : TestDatabase::engines()) {
        // Each statement gives the table the alias l, which the qualified spellings need. The rows
        // it leaves must differ from the unchanged ones, because the test tells success from
        // refusal by that difference; LEN of Adler, for instance, turns 3 into 5.
        for (const auto &[statement, changed] : templates) {
            // QString::arg puts the name in place of %1. The percent sign in LIKE N'B%' stays as
            // it is, because no digit follows it.
            for (const QString &name : known)
                QTest::addRow("%s %d: %s", qPrintable(engine), ++row, qPrintable(name))
                    << engine << statement.arg(name) << changed;
            for (const QString &name : unknown)
                QTest::addRow("%s %d: %s", qPrintable(engine), ++row, qPrintable(name))
                    << engine << statement.arg(name) << unchanged;
        }
    }
}

// Sends the table, its people and the statement as a single script, then branches on whether the
// rows are expected to change.
void ScriptReadingTest::columnSpellings_readAsTheCatalogHasThem()
{
    QFETCH(QString, engine);
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("1.01.0095.sql"));
    writeScript(file, peopleTable + QStringList { statement });
    cDaskrel daskrel;
    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
    const qint32 result = daskrel.UpdateDatabase(db.server(), db.databaseName(), db.user(), db.password(), file);
    // Equality with the marker string selects the refusal branch, so no separate column for it is
    // needed.
    if (expected == unchanged) {
        QCOMPARE(result, -6);
        QCOMPARE(spy.count(), 1);
        const QString told = spy.first().at(1).toString();
        // An unknown column begins with "Die Spalte", an unknown qualifier such as x with "Der
        // Name". Either is accepted, since the table of cases does not record which one a name
        // should give.
        QVERIFY2(told.startsWith(QStringLiteral("Die Spalte \"")) || told.startsWith(QStringLiteral("Der Name \"")),
            qPrintable(told));
        // The place shows that the statement was refused and not one of the two lines that prepare
        // the table.
        QVERIFY2(spy.first().at(2).toString().endsWith(QStringLiteral("SqLZeile 3")), qPrintable(told));
    } else {
        // The spy is checked before the result, so a spelling that is wrongly refused fails with
        // the message and not just with a number.
        QVERIFY2(spy.isEmpty(), qPrintable(spy.isEmpty() ? QString() : spy.first().at(1).toString()));
        QCOMPARE(result, 1);
    }
    Db::Connection connection;
    connection.open(db.server(), db.databaseName(), db.user(), db.password());
    // Compared after both branches: a refused name must have touched no row, an accepted one must
    // have reached exactly the rows that the column Name selects.
    QCOMPARE(rowsOf(connection, QStringLiteral("Leute")), expected);
}

// Queries that the engine itself turns down, each with the German sentence that must come first.
// The first member names the one engine a case is meant for; a null pointer means each engine. The
// UNION of one column with two stands for errors that have no sentence of their own and fall back
// to the general one.
void ScriptReadingTest::engineRefusal_beginsWithAGermanLine_data()
{
    TestDatabase::addEngineColumn();
    QTest::addColumn<QString>("statement");
    // Compared as a whole line and not as a pattern, so punctuation counts too.
    QTest::addColumn<QString>("german"); // the first line
    const QList<std::tuple<const char *, const char *, QString, QString>> cases = {
        // PostgreSQL puts a HINT after its words
        { "postgres", "column with a hint", QStringLiteral("SELECT Kund FROM Kunden"),
            QStringLiteral("Die Spalte gibt es in der Tabelle nicht.") },
        { "postgres", "division by zero", QStringLiteral("SELECT 1 / 0 AS n FROM Kunden"),
            QStringLiteral("Die Anweisung teilt durch null.") },
        { "postgres", "overflow", QStringLiteral("SELECT 2147483647 + id AS n FROM Kunden"),
            QStringLiteral("Ein Wert ist zu groß oder zu klein für seinen Typ.") },
        { nullptr, "syntax error", QStringLiteral("SELECT id FROM Kunden WHERE"),
            QStringLiteral("Die Datenbank kann die Anweisung nicht lesen.") },
        { nullptr, "any other refusal", QStringLiteral("SELECT id FROM Kunden UNION SELECT id, id FROM Kunden"),
            QStringLiteral("Die Datenbank hat die Anweisung abgelehnt.") },
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const auto &[only, name, statement, german] : cases) {
            // The null check comes first, so a case without an engine is added for each one.
            if (!only || engine == QLatin1String(only))
                QTest::addRow("%s: %s", qPrintable(engine), name) << engine << statement << german;
        }
    }
}

// The engine's own words stand below a German line that says what was refused.
void ScriptReadingTest::engineRefusal_beginsWithAGermanLine()
{
    QFETCH(QString, engine);
    QFETCH(QString, statement);
    QFETCH(QString, german);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Db::Connection c = db.connection();
    // The overflow needs a row to work on: with id 1 the sum is 2147483647 + 1 = 2147483648, one
    // more than a 32-bit whole number can hold. With an empty table nothing would be added and the
    // query would pass.
    c.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('K1')"));
    try {
        Db::Recordset rows;
        // The statement goes straight to the connection and not through a script, so what is
        // checked is the error that Db::Recordset throws.
        rows.open(statement, c);
        // Reached only if open did not throw; QFAIL then ends the test as failed.
        QFAIL("the statement ran");
    } catch (const Db::DbError &error) {
        // The description is taken apart at its line breaks, the German sentence first and the
        // engine's words after it.
        const QStringList lines = error.description().split(QLatin1Char('\n'));
        QVERIFY2(lines.first() == german, qPrintable(error.description()));
        // Exactly two lines are allowed. If the engine adds a hint on a line of its own, it must
        // not appear as a third line, which is what the case with the misspelt column Kund looks
        // at on PostgreSQL.
        QVERIFY2(
            lines.size() == 2 && lines.at(1).startsWith(QStringLiteral("Ursache: ")), qPrintable(error.description()));
    }
}

void ScriptReadingTest::doubleQuotedName_neverAText_data()
{
    TestDatabase::addEngineColumn();
    for (const QString &engine : TestDatabase::engines())
        QTest::newRow(qPrintable(engine)) << engine;
}

// The program's own connection reads "Nmae" as a name that must exist, never as the text between the quotes.
void ScriptReadingTest::doubleQuotedName_neverAText()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Db::Connection c = db.connection();
    c.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('K1')"));
    // A plain QSqlQuery on the same database handle sends the text as it is, so the outcome
    // depends on how the open connection is set up and not on any reading of the statement
    // beforehand.
    QSqlQuery raw(c.sqlDatabase());
    // If "Nmae" were taken for a text, the comparison would be 'K1' <> 'Nmae', which is true, and
    // the delete would succeed. As a name it belongs to no column, so exec has to return false; it
    // reports the error that way and does not throw.
    QVERIFY(!raw.exec(QStringLiteral("DELETE FROM \"Kunden\" WHERE \"Kunde\" <> \"Nmae\"")));
    // The row being there still confirms that the refused delete removed nothing.
    QCOMPARE(rowCount(c, QStringLiteral("Kunden")), 1);
}

// Supplies a main that runs the tests with a QCoreApplication, so no display is needed. The moc
// output is included below because the class with Q_OBJECT is defined in this source and not in a
// header.
QTEST_GUILESS_MAIN(ScriptReadingTest)
#include "ScriptReadingTest.moc"
