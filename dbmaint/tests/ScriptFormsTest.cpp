/*
 * Checks that update scripts leave the same data on the engines TestDatabase offers. A test writes
 * its statements to a script file, runs them with runScript and then reads the result back with
 * rowsOf, which turns rows into one text that can be compared. One test draws many short cases
 * from a table of forms, one follows a generated schema through several scripts that build on each
 * other, and one sends random LIKE patterns through the engines and compares the hits with
 * Db::ServerValues::like. The last test needs no database and checks the rounding of
 * Db::ServerValues::date directly. A run that succeeds gives 1, a refused one -6.
 */
#include "ScriptFile.h"
#include "cDaskrel.h"

#include <TestDatabase.h>
#include <db/Connection.h>
#include <db/Recordset.h>
#include <db/ServerValues.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The table the forms work on, as Management Studio writes it.
const QString formsTable = QStringLiteral(
    "CREATE TABLE [dbo].[Formen]([id] [int] IDENTITY(1,1) NOT NULL, [Name] [nvarchar](100) NULL, "
    "[Kurz] [nvarchar](5) NULL, [Num] [int] NULL, [Betrag] [decimal](18, 2) NULL, [Wann] [datetime] NULL, "
    "[Klein] [smalldatetime] NULL, [Tag] [date] NULL, "
    "CONSTRAINT [PK_Formen] PRIMARY KEY CLUSTERED ([id] ASC)) ON [PRIMARY]");

// A value as a text both engines give alike: points in time with milliseconds, days without a time.
QString shown(const QVariant &value)
{
    // Null has to be asked for first: a null QVariant turns into an empty string further down, and
    // a missing value could then not be told from an empty text.
    if (value.isNull())
        return QStringLiteral("NULL");
    // The fixed pattern matters because the expected texts are written in it, with a blank between
    // day and time and three digits of milliseconds, such as "2024-03-01 10:00:01.000"; QVariant's
    // own conversion would give the ISO form with a "T".
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Numbers and texts pass through as QVariant writes them, so an expected number has to be
    // given in that form, for example "10|-10" for two int rows.
    return value.toString();
}

// Runs a query and joins its values with "|", one per row. The query has to name its column
// "Ergebnis", and it needs an ORDER BY when it can give several rows, as the order becomes part of
// the text compared. A query without rows gives an empty string, which is why cases that must
// leave the table empty expect QString(). A single row holding an empty text would look the same.
QString rowsOf(const TestDatabase &db, const QString &query)
{
    // A connection is opened for each call, so the values are read from the database itself after
    // the script's run has ended. It is declared before the recordset, and so outlives it when
    // both are destroyed.
    Db::Connection connection;
    connection.open(db.server(), db.databaseName(), db.user(), db.password());
    Db::Recordset rows;
    rows.open(query, connection);
    QStringList found;
    // An empty result is at its end at once and the body never runs. Without moveNext() the loop
    // would stay on the first row for ever.
    for (; !rows.eof(); rows.moveNext())
        found.append(shown(rows.value(QStringLiteral("Ergebnis"))));
    return found.join(QLatin1Char('|'));
}

} // namespace

/**
 * Forms of update scripts whose meaning differs between SQL Server and the engines: each stores SQL
 * Server's value, or is refused in German with nothing changed.
 */
class ScriptFormsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name ending in "_data": that one runs first
    // and fills the table, then the test runs once per row. Renaming one of the two without the
    // other breaks the pair, and QFETCH would find no data.
    void forms_storeServersValuesOrAreRefused_data();
    void forms_storeServersValuesOrAreRefused();
    void generatedScript_withDefaultsKeysAndChecks_runsWhole_data()
    {
        // The column has to exist before rows are added, as Qt Test refuses rows in a table
        // without columns. The test reads it back under the name "engine".
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void generatedScript_withDefaultsKeysAndChecks_runsWhole();
    void like_generatedPatterns_matchAsServerOnBothEngines_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void like_generatedPatterns_matchAsServerOnBothEngines();
    // There is no "_data" slot for this one, so it runs a single time and loops over its inputs
    // itself.
    void datetime_everyMillisecond_landsOnTheNearestStep();
};

// Builds the product of engines and cases: every case becomes one row per engine, with the refusal
// special to an engine already worked into "expected" and "refusal". The test itself therefore
// needs no knowledge of which engine it is on.
void ScriptFormsTest::forms_storeServersValuesOrAreRefused_data()
{
    // The order of the columns is a contract with the << chain at the end of this method: engine,
    // setup, statements, check, expected, refusal. Qt Test checks the types as the row is filled,
    // but two QString columns swapped by mistake would go unnoticed.
    TestDatabase::addEngineColumn();
    QTest::addColumn<QStringList>("setup"); // run first, after the table is made
    QTest::addColumn<QStringList>("statements"); // the form under test
    QTest::addColumn<QString>("check"); // rows of "Ergebnis", joined by "|"
    QTest::addColumn<QString>("expected"); // after the statement, or unchanged after its refusal
    QTest::addColumn<QString>("refusal"); // a pattern of the German refusal; empty: the statement runs
    // An aggregate, so the cases below can be written as plain brace lists in the order of these
    // fields. The two last fields have default values and may be left off. A case that needs just
    // the last one has to fill the places before it with {}, as "distinct without case" does.
    struct Case
    {
        const char *name;
        QStringList setup;
        QStringList statements;
        QString check;
        // For a refused case this is what the check gives after the setup alone. "int overflow in
        // arithmetic" sets Num to 5, the update is refused, and 5 is expected still.
        QString expected;
        QString refusal;
        QString sqliteRefusal = QString(); // where SQLite cannot carry what PostgreSQL can
        QString postgresRefusal = QString(); // and the other way round
    };
    // The values come with their own parentheses, so one call can insert several rows: "(7), (-7)"
    // makes two. Both texts go in through one arg() call, which replaces the markers in a single
    // pass; a percent sign inside the values, as in N'10% Rabatt', is not searched for markers
    // again.
    const auto insert = [](const QString &columns, const QString &values) {
        return QStringLiteral("INSERT [dbo].[Formen] (%1) VALUES %2").arg(columns, values);
    };
    // The queries shared by the cases order by id, which the identity column hands out in the
    // order of insertion, so the expected texts list rows as the setup wrote them.
    const QString names = QStringLiteral("SELECT Name AS Ergebnis FROM Formen ORDER BY id");
    const QString numbers = QStringLiteral("SELECT Num AS Ergebnis FROM Formen ORDER BY id");
    // COALESCE is needed because joining a text with NULL gives NULL and would lose the name. -1
    // stands for a row the update did not touch: "Adler:1|birke:1|C:1|Zeder:-1" says that three
    // rows were hit.
    const QString named = QStringLiteral("SELECT Name || ':' || COALESCE(Num, -1) AS Ergebnis FROM Formen ORDER BY id");
    const QString amounts = QStringLiteral("SELECT Betrag AS Ergebnis FROM Formen ORDER BY id");
    const QString times = QStringLiteral("SELECT Wann AS Ergebnis FROM Formen ORDER BY id");
    const QString smallTimes = QStringLiteral("SELECT Klein AS Ergebnis FROM Formen ORDER BY id");
    const QString days = QStringLiteral("SELECT Tag AS Ergebnis FROM Formen ORDER BY id");
    const QString shorts = QStringLiteral("SELECT Kurz AS Ergebnis FROM Formen ORDER BY id");
    // Upper and lower case are mixed on purpose of the comparison: by character codes "birke"
    // sorts after "Zeder", and BETWEEN N'a' AND N'c' would hit "birke" alone. Compared without
    // case it hits Adler, birke and C, so an engine that falls back to codes gives another result.
    const QString birds
        = insert(QStringLiteral("[Name]"), QStringLiteral("(N'Adler'), (N'birke'), (N'C'), (N'Zeder')"));
    // The "^" ties the pattern to the start of the refusal, while the next one, "zu lang", may
    // match anywhere in it.
    const QString overflow = QStringLiteral("^Ein Wert ist zu groß oder zu klein für seinen Typ");
    const QString tooLong = QStringLiteral("zu lang");
    // Some results worked out: 7 * 1.5 is 10.5 and is cut to 10, and -10.5 to -10, towards zero
    // rather than down. 7 / 2 + 7 % 4 is 3 + 3, so 6. LIKE N'[a-c]%' together with N'[^B]%' hits
    // Adler and C, and leaves birke and Zeder. For smalldatetime, 10:00:30 goes up to 10:01 while
    // 10:00:29.998 stays at 10:00. In the REPLACE case "$1" and the backslashes must arrive as
    // plain text, not as references into a match.
    const QList<Case> cases = {
        // text without case, wherever SQL Server compares it
        { "replace without case", { insert(QStringLiteral("[Name]"), QStringLiteral("(N'Adler und ADLER')")) },
            { QStringLiteral("UPDATE [dbo].[Formen] SET [Name] = REPLACE([Name], N'adler', N'Falke')") }, names,
            QStringLiteral("Falke und Falke"), {} },
        { "replace of signs a pattern knows", { insert(QStringLiteral("[Name]"), QStringLiteral("(N'a.b*c\\\\d')")) },
            { QStringLiteral(
                "UPDATE [dbo].[Formen] SET [Name] = REPLACE(REPLACE([Name], N'.', N'$1'), N'*', N'\\\\')") },
            names, QStringLiteral("a$1b\\\\c\\\\d"), {} },
        { "view compares without case", { birds },
            { QStringLiteral("CREATE VIEW [dbo].[Auswahl] AS SELECT [Name] FROM [dbo].[Formen] WHERE [Name] = "
                             "N'adler' OR [Name] IN (N'BIRKE')") },
            QStringLiteral("SELECT Name AS Ergebnis FROM Auswahl ORDER BY Name"), QStringLiteral("Adler|birke"), {} },
        { "like with a class of letters", { birds },
            { QStringLiteral("DELETE FROM [dbo].[Formen] WHERE [Name] LIKE N'[ab]%'") }, names,
            QStringLiteral("C|Zeder"), {} },
        { "like with a range and a negated class", { birds },
            { QStringLiteral("DELETE FROM [dbo].[Formen] WHERE [Name] LIKE N'[a-c]%' AND [Name] LIKE N'[^B]%'") },
            names, QStringLiteral("birke|Zeder"), {} },
        { "like with one letter and an escaped percent",
            { insert(QStringLiteral("[Name]"), QStringLiteral("(N'10% Rabatt'), (N'100 Rabatt'), (N'1x')")) },
            { QStringLiteral("DELETE FROM [dbo].[Formen] WHERE [Name] LIKE N'10[%]%' OR [Name] LIKE N'1_'") }, names,
            QStringLiteral("100 Rabatt"), {} },
        { "like with a pattern from a column and a backslash",
            { insert(QStringLiteral("[Name], [Kurz]"), QStringLiteral("(N'a\\b', N'A\\%'), (N'ab', N'A\\%')")) },
            { QStringLiteral("DELETE FROM [dbo].[Formen] WHERE [Name] LIKE [Kurz]") }, names, QStringLiteral("ab"),
            {} },
        { "like with an escape sign", { insert(QStringLiteral("[Name]"), QStringLiteral("(N'10% Rabatt'), (N'100')")) },
            { QStringLiteral("DELETE FROM [dbo].[Formen] WHERE [Name] LIKE N'10!%%' ESCAPE N'!'") }, names,
            QStringLiteral("10% Rabatt|100"), QStringLiteral("\"ESCAPE\"") },
        { "between without case", { birds },
            { QStringLiteral("UPDATE [dbo].[Formen] SET [Num] = 1 WHERE [Name] BETWEEN N'a' AND N'c'") }, named,
            QStringLiteral("Adler:1|birke:1|C:1|Zeder:-1"), {} },
        { "less than without case and umlauts beside their letter",
            { insert(QStringLiteral("[Name]"), QStringLiteral("(N'apfel'), (N'Äpfel'), (N'Birne'), (N'zeder')")) },
            { QStringLiteral("UPDATE [dbo].[Formen] SET [Num] = 1 WHERE [Name] < N'B'") }, named,
            QStringLiteral("apfel:1|Äpfel:1|Birne:-1|zeder:-1"), {} },
        { "greater or equal without case", { birds },
            { QStringLiteral("DELETE FROM [dbo].[Formen] WHERE [Name] >= N'c'") }, names, QStringLiteral("Adler|birke"),
            {} },
        { "ordered copy without case",
            { insert(QStringLiteral("[Name]"), QStringLiteral("(N'Birne'), (N'apfel'), (N'Äpfel')")) },
            { QStringLiteral("INSERT INTO [dbo].[Formen] ([Name]) SELECT TOP (3) [Name] + N'!' FROM [dbo].[Formen] "
                             "ORDER BY [Name]") },
            names, QStringLiteral("Birne|apfel|Äpfel|apfel!|Äpfel!|Birne!"), {} },
        { "groups without case",
            { insert(QStringLiteral("[Name]"), QStringLiteral("(N'weg'), (N'WEG'), (N'Weg '), (N'Wag')")) },
            { QStringLiteral("INSERT INTO [dbo].[Formen] ([Kurz], [Num]) SELECT N'n', COUNT(*) FROM [dbo].[Formen] "
                             "GROUP BY [Name]") },
            QStringLiteral("SELECT Num AS Ergebnis FROM Formen WHERE Kurz = 'n' ORDER BY Num"), QStringLiteral("1|3"),
            {} },
        { "distinct without case", { insert(QStringLiteral("[Name]"), QStringLiteral("(N'weg'), (N'WEG'), (N'Wag')")) },
            { QStringLiteral("INSERT INTO [dbo].[Formen] ([Kurz], [Num]) SELECT N'n', COUNT(*) FROM (SELECT DISTINCT "
                             "[Name] FROM [dbo].[Formen]) AS d") },
            QStringLiteral("SELECT Num AS Ergebnis FROM Formen WHERE Kurz = 'n'"), QStringLiteral("2"), {}, {},
            QStringLiteral("\"SELECT DISTINCT über Texte\"") },
        { "unique index without case",
            { QStringLiteral("CREATE UNIQUE NONCLUSTERED INDEX [IX_Formen_Kurz] ON [dbo].[Formen]([Kurz] ASC)"),
                insert(QStringLiteral("[Kurz]"), QStringLiteral("(N'sku-1')")) },
            { insert(QStringLiteral("[Kurz]"), QStringLiteral("(N'SKU-1')")) }, shorts, QStringLiteral("sku-1"),
            QStringLiteral("Doppelter Schlüssel") },
        { "unique index over values that differ in case only",
            { insert(QStringLiteral("[Kurz]"), QStringLiteral("(N'sku-1'), (N'SKU-1')")) },
            { QStringLiteral("CREATE UNIQUE NONCLUSTERED INDEX [IX_Formen_Kurz] ON [dbo].[Formen]([Kurz] ASC)") },
            QStringLiteral("SELECT Count(*) AS Ergebnis FROM Formen"), QStringLiteral("2"),
            QStringLiteral("Doppelter Schlüssel") },
        { "unique index keeps accents apart",
            { QStringLiteral("CREATE UNIQUE NONCLUSTERED INDEX [IX_Formen_Kurz] ON [dbo].[Formen]([Kurz] ASC)"),
                insert(QStringLiteral("[Kurz]"), QStringLiteral("(N'Bar')")) },
            { insert(QStringLiteral("[Kurz]"), QStringLiteral("(N'Bär')")) }, shorts, QStringLiteral("Bar|Bär"), {} },

        // values of their types
        { "fraction stored in an int cut", { insert(QStringLiteral("[Num]"), QStringLiteral("(7), (-7)")) },
            { QStringLiteral("UPDATE [dbo].[Formen] SET [Num] = [Num] * 1.5") }, numbers, QStringLiteral("10|-10"),
            {} },
        { "whole numbers divided as whole numbers", { insert(QStringLiteral("[Num]"), QStringLiteral("(7)")) },
            { QStringLiteral("UPDATE [dbo].[Formen] SET [Num] = [Num] / 2 + [Num] % 4") }, numbers, QStringLiteral("6"),
            {} },
        { "datetime in steps of 1/300 second", {},
            { insert(QStringLiteral("[Wann]"),
                QStringLiteral("(CAST(N'2024-03-01T10:00:00.999' AS DateTime)), (CAST(N'2024-03-01T10:00:00.002' AS "
                               "DateTime)), (CAST(N'2024-03-01T10:00:00.005' AS DateTime)), "
                               "(CAST(N'2024-12-31T23:59:59.999' AS DateTime))")) },
            times,
            QStringLiteral("2024-03-01 10:00:01.000|2024-03-01 10:00:00.003|2024-03-01 10:00:00.007|"
                           "2025-01-01 00:00:00.000"),
            {} },
        { "smalldatetime in minutes", {},
            { insert(QStringLiteral("[Klein]"),
                QStringLiteral("(CAST(N'2024-03-01T10:00:30' AS SmallDateTime)), (CAST(N'2024-03-01T10:00:29.998' AS "
                               "SmallDateTime))")) },
            smallTimes, QStringLiteral("2024-03-01 10:01:00.000|2024-03-01 10:00:00.000"), {} },
        { "cast to date drops the time", {},
            { insert(QStringLiteral("[Wann]"), QStringLiteral("(N'2024-01-31T10:00:00')")),
                QStringLiteral("UPDATE [dbo].[Formen] SET [Tag] = CAST([Wann] AS date)") },
            QStringLiteral("SELECT Count(*) AS Ergebnis FROM Formen WHERE Tag = CAST('2024-01-31' AS date)"),
            QStringLiteral("1"), {} },
        { "date stored as a date", {},
            { insert(QStringLiteral("[Tag]"), QStringLiteral("(CAST(N'2024-01-31T10:00:00' AS date))")) }, days,
            QStringLiteral("2024-01-31"), {} },
        { "date column keeps the day only", {},
            { insert(QStringLiteral("[Tag]"),
                QStringLiteral("(GETDATE()), (CAST(N'2024-01-31T23:59:59.997' AS DateTime)), "
                               "(N'20240131 10:00:00')")) },
            QStringLiteral("SELECT Count(*) AS Ergebnis FROM Formen WHERE Tag = CAST('2024-01-31' AS date) OR Tag = "
                           "CAST(GETDATE() AS date)"),
            QStringLiteral("3"), {} },
        { "date column compared with a day as text",
            { insert(QStringLiteral("[Tag], [Num]"), QStringLiteral("(N'2024-01-31', 1), (N'2024-02-01', 2)")) },
            { QStringLiteral("DELETE FROM [dbo].[Formen] WHERE [Tag] = N'20240131' OR N'01.02.2024' < [Tag]") },
            numbers, QStringLiteral("2"), {} },
        { "word into a date column refused", {}, { insert(QStringLiteral("[Tag]"), QStringLiteral("(N'morgen')")) },
            days, QString(), QStringLiteral("\"morgen\" ist kein Datum") },
        { "decimal keeps its digits", {},
            { insert(QStringLiteral("[Betrag]"), QStringLiteral("(CAST(1234567890123456.78 AS Decimal(18, 2)))")) },
            QStringLiteral("SELECT CAST(Betrag AS varchar(30)) AS Ergebnis FROM Formen"),
            QStringLiteral("1234567890123456.78"), {}, QStringLiteral("mehr Stellen|genau") },
        { "decimal rounds", {},
            { insert(QStringLiteral("[Betrag]"), QStringLiteral("(CAST(2.675 AS Decimal(18, 2)))")) }, amounts,
            QStringLiteral("2.68"), {} },
        { "added column with a default stays empty in old rows",
            { insert(QStringLiteral("[Num]"), QStringLiteral("(1)")) },
            { QStringLiteral("ALTER TABLE [dbo].[Formen] ADD [Kat] nvarchar(10) NULL CONSTRAINT [DF_Formen_Kat] "
                             "DEFAULT (N'x')"),
                insert(QStringLiteral("[Num]"), QStringLiteral("(2)")) },
            QStringLiteral("SELECT COALESCE(Kat, 'NULL') AS Ergebnis FROM Formen ORDER BY id"),
            QStringLiteral("NULL|x"), {} },
        { "added column with values fills old rows", { insert(QStringLiteral("[Num]"), QStringLiteral("(1)")) },
            { QStringLiteral("ALTER TABLE [dbo].[Formen] ADD [Kat] nvarchar(10) NULL CONSTRAINT [DF_Formen_Kat] "
                             "DEFAULT (N'x') WITH VALUES") },
            QStringLiteral("SELECT COALESCE(Kat, 'NULL') AS Ergebnis FROM Formen ORDER BY id"), QStringLiteral("x"),
            {} },
        { "added column not null takes its default", { insert(QStringLiteral("[Num]"), QStringLiteral("(1)")) },
            { QStringLiteral("ALTER TABLE [dbo].[Formen] ADD [Kat] int NOT NULL CONSTRAINT [DF_Formen_Kat] "
                             "DEFAULT ((5))") },
            QStringLiteral("SELECT Kat AS Ergebnis FROM Formen ORDER BY id"), QStringLiteral("5"), {} },

        // errors of SQL Server refused, nothing changed
        { "int overflow in arithmetic", { insert(QStringLiteral("[Num]"), QStringLiteral("(5)")) },
            { QStringLiteral("UPDATE [dbo].[Formen] SET [Num] = [Num] + 2147483647") }, numbers, QStringLiteral("5"),
            overflow },
        { "too large a number for an int", {}, { insert(QStringLiteral("[Num]"), QStringLiteral("(3000000000)")) },
            numbers, QString(), overflow },
        { "too small a number for an int", {}, { insert(QStringLiteral("[Num]"), QStringLiteral("(-2147483649)")) },
            numbers, QString(), overflow },
        { "division by zero", { insert(QStringLiteral("[Num]"), QStringLiteral("(5)")) },
            { QStringLiteral("UPDATE [dbo].[Formen] SET [Num] = [Num] / 0") }, numbers, QStringLiteral("5"),
            QStringLiteral("^Die Anweisung teilt durch null") },
        { "modulo by zero", { insert(QStringLiteral("[Num]"), QStringLiteral("(5)")) },
            { QStringLiteral("UPDATE [dbo].[Formen] SET [Num] = [Num] % ([Num] - 5)") }, numbers, QStringLiteral("5"),
            QStringLiteral("^Die Anweisung teilt durch null") },
        { "word cast to int", {}, { insert(QStringLiteral("[Num]"), QStringLiteral("(CAST(N'eins' AS int))")) },
            numbers, QString(), QStringLiteral("\"eins\" kann nicht in den Typ") },
        { "decimal overflow", {},
            { insert(QStringLiteral("[Betrag]"), QStringLiteral("(CAST(12345678901234567.5 AS Decimal(18, 2)))")) },
            amounts, QString(), overflow },
        { "decimal column overflow", {},
            { insert(QStringLiteral("[Betrag]"), QStringLiteral("(1234567890123456789)")) }, amounts, QString(),
            overflow },
        { "text longer than its column", {}, { insert(QStringLiteral("[Kurz]"), QStringLiteral("(N'sechs!')")) },
            shorts, QString(), tooLong },
        { "text longer than its column by an update",
            { insert(QStringLiteral("[Kurz]"), QStringLiteral("(N'fünf!')")) },
            { QStringLiteral("UPDATE [dbo].[Formen] SET [Kurz] = [Kurz] + N'x'") }, shorts, QStringLiteral("fünf!"),
            tooLong },
        { "text as long as its column", {}, { insert(QStringLiteral("[Kurz]"), QStringLiteral("(N'fünf!')")) }, shorts,
            QStringLiteral("fünf!"), {} },
        { "101 characters into 100", {},
            { insert(QStringLiteral("[Name]"), QStringLiteral("(N'%1')").arg(QString(101, QLatin1Char('x')))) }, names,
            QString(), tooLong },
        { "column shortened below its texts", { insert(QStringLiteral("[Name]"), QStringLiteral("(N'Adler')")) },
            { QStringLiteral("ALTER TABLE [dbo].[Formen] ALTER COLUMN [Name] nvarchar(3) NULL") }, names,
            QStringLiteral("Adler"), tooLong },
        { "column shortened to its texts", { insert(QStringLiteral("[Name]"), QStringLiteral("(N'Ad')")) },
            { QStringLiteral("ALTER TABLE [dbo].[Formen] ALTER COLUMN [Name] nvarchar(3) NULL"),
                insert(QStringLiteral("[Name]"), QStringLiteral("(N'Adle')")) },
            names, QStringLiteral("Ad"), tooLong },
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const Case &c : cases) {
            // Any engine with another name is handled as PostgreSQL below, so a third engine would
            // take over postgresRefusal as well.
            const bool sqlite = engine == QLatin1String("sqlite");
            QString expected = c.expected;
            QString refusal = c.refusal;
            // Example: "decimal keeps its digits" stores 1234567890123456.78, which has 18 digits,
            // more than a double can hold exactly. The case has no general refusal, so the value
            // is expected back on PostgreSQL, whereas on SQLite this branch turns the same row
            // into a refusal.
            if (sqlite && !c.sqliteRefusal.isEmpty()) {
                // An empty expectation fits as long as the check finds no row after the setup.
                // That holds for the cases that use these two fields: one has no setup rows, the
                // other looks for Kurz = 'n', which the refused statement would have written. A
                // new case whose setup rows show up in its check would need a value of its own
                // here.
                expected.clear();
                refusal = c.sqliteRefusal;
            }
            if (!sqlite && !c.postgresRefusal.isEmpty()) {
                expected.clear();
                refusal = c.postgresRefusal;
            }
            // The engine is put before the name because the same case comes once per engine, and
            // the row's name is what a failure is reported under, such as "sqlite: decimal
            // rounds".
            QTest::addRow("%s: %s", qPrintable(engine), c.name)
                << engine << c.setup << c.statements << c.check << expected << refusal;
        }
    }
}

// Runs two scripts on one database, the preparation and then the form under test, and looks at the
// table afterwards. Preparation has to succeed on its own, so that a refusal seen later can come
// from the tested statements and not from the setup.
void ScriptFormsTest::forms_storeServersValuesOrAreRefused()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, setup);
    QFETCH(QStringList, statements);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    QFETCH(QString, refusal);
    // The preparation creates the table Formen, so each row of the data needs a database that does
    // not hold it yet.
    TestDatabase db(engine);
    // A failed QVERIFY2 leaves the method at once, so nothing below runs against a database that
    // could not be set up; the error text is kept for the report.
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Both scripts use this one path. writeScript truncates the file, so the second run does not
    // see statements of the first. The folder and the file are removed when the QTemporaryDir goes
    // out of scope.
    const QString file = QDir(folder.path()).filePath(QStringLiteral("1.01.0093.sql"));

    // The table is put in front of the setup because the setup's statements already insert into it
    // or build indexes on it.
    const ScriptOutcome prepared = runScript(db, file, QStringList { formsTable } + setup);
    QVERIFY2(prepared.refusal.isEmpty(), qPrintable(prepared.refusal));
    QCOMPARE(prepared.result, 1);
    const ScriptOutcome outcome = runScript(db, file, statements);
    if (refusal.isEmpty()) {
        QVERIFY2(outcome.refusal.isEmpty(), qPrintable(outcome.refusal));
        QCOMPARE(outcome.result, 1);
    } else {
        QCOMPARE(outcome.result, -6);
        // contains() accepts a match anywhere unless the pattern starts with "^", so the opening
        // word is checked separately in the next line.
        QVERIFY2(outcome.refusal.contains(QRegularExpression(refusal)), qPrintable(outcome.refusal));
        QVERIFY2(!outcome.refusal.startsWith(QLatin1String("Ursache")), qPrintable(outcome.refusal));
        // The refusal has to name a statement exactly as it was handed in. With two statements
        // either would satisfy this. In "column shortened to its texts" the first one fits, as
        // "Ad" has two characters, and the second fails, as "Adle" has four and the column now
        // takes three.
        QVERIFY(statements.contains(outcome.statement));
    }
    // Reached by both branches: after a run it proves the stored value, after a refusal that the
    // rows the check reads are as the setup left them.
    QCOMPARE(rowsOf(db, check), expected);
}

// Takes one database through the life of a schema: create and fill, use the defaults and keys,
// break the rules, drop the rules, drop the tables. The stages depend on the rows left by the one
// before, so a statement added or moved changes the expected texts further down.
void ScriptFormsTest::generatedScript_withDefaultsKeysAndChecks_runsWhole()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = QDir(folder.path()).filePath(QStringLiteral("1.01.0094.sql"));
    // As Management Studio writes a schema and its data: tables, then defaults without names, keys and
    // checks, each key or check switched on by a line of its own.
    const QStringList script = {
        QStringLiteral("SET ANSI_NULLS ON"),
        QStringLiteral("CREATE TABLE [dbo].[Customers]([CustomerID] [int] IDENTITY(1,1) NOT NULL, [Name] "
                       "[nvarchar](50) NOT NULL, [RowGuid] [uniqueidentifier] NOT NULL, [Rating] [int] NULL, "
                       "CONSTRAINT [PK_Customers] PRIMARY KEY CLUSTERED ([CustomerID] ASC)) ON [PRIMARY]"),
        QStringLiteral("CREATE TABLE [dbo].[Orders]([OrderID] [int] IDENTITY(1,1) NOT NULL, [CustomerID] [int] NOT "
                       "NULL, [Amount] [money] NULL, [Placed] [datetime] NULL, CONSTRAINT [PK_Orders] PRIMARY KEY "
                       "CLUSTERED ([OrderID] ASC)) ON [PRIMARY]"),
        QStringLiteral("CREATE TABLE [dbo].[Notes]([NoteID] [int] IDENTITY(1,1) NOT NULL, [OrderID] [int] NULL, "
                       "[Body] [nvarchar](max) NULL, CONSTRAINT [PK_Notes] PRIMARY KEY CLUSTERED ([NoteID] ASC)) ON "
                       "[PRIMARY] TEXTIMAGE_ON [PRIMARY]"),
        QStringLiteral("SET IDENTITY_INSERT [dbo].[Customers] ON"),
        QStringLiteral("INSERT [dbo].[Customers] ([CustomerID], [Name], [RowGuid], [Rating]) VALUES (1, N'Adler', "
                       "N'6f9619ff-8b86-d011-b42d-00c04fc964ff', 3)"),
        QStringLiteral("INSERT [dbo].[Customers] ([CustomerID], [Name], [RowGuid], [Rating]) VALUES (2, N'Birke', "
                       "N'6f9619ff-8b86-d011-b42d-00c04fc964fe', 9)"),
        QStringLiteral("SET IDENTITY_INSERT [dbo].[Customers] OFF"),
        QStringLiteral("INSERT [dbo].[Orders] ([CustomerID], [Amount], [Placed]) VALUES (1, 10.5000, "
                       "CAST(N'2024-03-01T10:00:00.000' AS DateTime)), (2, 20.0000, NULL)"),
        QStringLiteral("INSERT [dbo].[Notes] ([OrderID], [Body]) VALUES (1, N'erste'), (2, N'zweite')"),
        QStringLiteral("ALTER TABLE [dbo].[Customers] ADD  DEFAULT (newid()) FOR [RowGuid]"),
        QStringLiteral("ALTER TABLE [dbo].[Customers] ADD  CONSTRAINT [DF_Customers_Rating]  DEFAULT ((0)) FOR "
                       "[Rating]"),
        QStringLiteral("ALTER TABLE [dbo].[Orders]  WITH CHECK ADD  CONSTRAINT [FK_Orders_Customers] FOREIGN "
                       "KEY([CustomerID]) REFERENCES [dbo].[Customers] ([CustomerID]) ON DELETE CASCADE"),
        QStringLiteral("ALTER TABLE [dbo].[Orders] CHECK CONSTRAINT [FK_Orders_Customers]"),
        QStringLiteral("ALTER TABLE [dbo].[Notes]  WITH CHECK ADD  CONSTRAINT [FK_Notes_Orders] FOREIGN "
                       "KEY([OrderID]) REFERENCES [dbo].[Orders] ([OrderID]) ON DELETE SET NULL"),
        QStringLiteral("ALTER TABLE [dbo].[Notes] CHECK CONSTRAINT [FK_Notes_Orders]"),
        // old rows outside a check added WITH NOCHECK stay, new ones are checked
        QStringLiteral("ALTER TABLE [dbo].[Customers]  WITH NOCHECK ADD  CONSTRAINT [CK_Customers_Rating] CHECK  "
                       "(([Rating]>=(0) AND [Rating]<=(5)))"),
        QStringLiteral("ALTER TABLE [dbo].[Customers] CHECK CONSTRAINT [CK_Customers_Rating]"),
        QStringLiteral("ALTER TABLE [dbo].[Orders]  WITH CHECK ADD  CONSTRAINT [CK_Orders_Amount] CHECK  "
                       "(([Amount]>=(0)))"),
        QStringLiteral("ALTER TABLE [dbo].[Orders] CHECK CONSTRAINT [CK_Orders_Amount]"),
    };
    // The order inside the script counts. Identity insert is on so that the customers get the ids
    // 1 and 2 that the orders refer to, and the orders receive 1 and 2 from their own identity,
    // which the notes refer to. The rows are there before the keys, so the keys added WITH CHECK
    // must find them all fitting. Birke's rating of 9 lies outside the check of 0 to 5 and tests
    // WITH NOCHECK.
    const ScriptOutcome whole = runScript(db, file, script);
    QVERIFY2(whole.refusal.isEmpty(), qPrintable(whole.statement + QLatin1Char('\n') + whole.refusal));
    QCOMPARE(whole.result, 1);

    // The defaults fill a new row; the first customer's rows go with it, its notes stay without their order.
    const ScriptOutcome added = runScript(db, file,
        { QStringLiteral("INSERT [dbo].[Customers] ([Name]) VALUES (N'Zeder')"),
            QStringLiteral("DELETE FROM [dbo].[Customers] WHERE [Name] = N'adler'") });
    // The delete names N'adler' while the row holds "Adler", so it has an effect only when the
    // comparison ignores case.
    QVERIFY2(added.refusal.isEmpty(), qPrintable(added.refusal));
    // Zeder was inserted with a name alone: the rating 0 and the RowGuid come from the defaults.
    // As newid() gives a different value on every run, only its length is compared: 32 digits and
    // 4 hyphens make 36. Birke keeps 9, since a default does not touch rows that exist.
    QCOMPARE(rowsOf(db,
                 QStringLiteral("SELECT Name || ':' || Rating || ':' || length(RowGuid) AS Ergebnis FROM Customers "
                                "ORDER BY CustomerID")),
        QStringLiteral("Birke:9:36|Zeder:0:36"));
    // Order 1 belonged to the deleted customer 1 and went with it by ON DELETE CASCADE. Order 2 of
    // customer 2 is left.
    QCOMPARE(
        rowsOf(db, QStringLiteral("SELECT CustomerID AS Ergebnis FROM Orders ORDER BY OrderID")), QStringLiteral("2"));
    // The delete reaches the notes through two keys: customer 1 takes order 1 along, and ON DELETE
    // SET NULL then empties the OrderID of "erste". COALESCE shows that as 0, which cannot be
    // mistaken for an order because the ids start at 1.
    QCOMPARE(
        rowsOf(db, QStringLiteral("SELECT Body || ':' || COALESCE(OrderID, 0) AS Ergebnis FROM Notes ORDER BY NoteID")),
        QStringLiteral("erste:0|zweite:2"));

    // What the keys and checks refuse, in German and with nothing changed.
    const QList<std::pair<QString, QString>> refused = {
        { QStringLiteral("INSERT [dbo].[Orders] ([CustomerID], [Amount]) VALUES (7, 1)"), QStringLiteral("verweist") },
        { QStringLiteral("INSERT [dbo].[Orders] ([CustomerID], [Amount]) VALUES (2, -1)"),
            QStringLiteral("Prüfbedingung") },
        { QStringLiteral("UPDATE [dbo].[Customers] SET [Rating] = 9 WHERE [Name] = N'Zeder'"),
            QStringLiteral("Prüfbedingung") },
        { QStringLiteral("UPDATE [dbo].[Notes] SET [OrderID] = 99"), QStringLiteral("verweist") },
    };
    // Each statement is a script of its own, so a refusal does not keep the next one from being
    // tried. There is no customer 7 and no order 99; -1 is below the lowest amount of 0, and 9 is
    // above the highest rating of 5.
    for (const auto &[statement, words] : refused) {
        const ScriptOutcome outcome = runScript(db, file, { statement });
        QCOMPARE(outcome.result, -6);
        QVERIFY2(outcome.refusal.contains(words), qPrintable(statement + QLatin1Char('\n') + outcome.refusal));
    }
    // One order is what the cascade had left, so neither refused insert added a row. In the
    // ratings Birke's 9 is the old value let in by WITH NOCHECK, and Zeder's 0 shows that the
    // refused update to 9 left no trace.
    QCOMPARE(rowsOf(db, QStringLiteral("SELECT Count(*) AS Ergebnis FROM Orders")), QStringLiteral("1"));
    QCOMPARE(rowsOf(db, QStringLiteral("SELECT Rating AS Ergebnis FROM Customers ORDER BY CustomerID")),
        QStringLiteral("9|0"));

    // Rules dropped by their names: the rows are free of them.
    const ScriptOutcome rulesDropped = runScript(db, file,
        { QStringLiteral("ALTER TABLE [dbo].[Customers] DROP CONSTRAINT [CK_Customers_Rating]"),
            QStringLiteral("UPDATE [dbo].[Customers] SET [Rating] = 7 WHERE [Name] = N'Zeder'"),
            QStringLiteral("ALTER TABLE [dbo].[Notes] DROP CONSTRAINT [FK_Notes_Orders]"),
            QStringLiteral("UPDATE [dbo].[Notes] SET [OrderID] = 99") });
    // Each dropped rule is followed by an update it would have refused: 7 is above the rating's
    // limit of 5, and 99 is no order. If a rule outlived its DROP CONSTRAINT, the script would be
    // refused here.
    QVERIFY2(
        rulesDropped.refusal.isEmpty(), qPrintable(rulesDropped.statement + QLatin1Char('\n') + rulesDropped.refusal));
    // The lengths are read again to show that dropping the check kept the other columns of the
    // rows: the RowGuid still has 36 characters, and Birke still has 9.
    QCOMPARE(rowsOf(db,
                 QStringLiteral("SELECT Rating || ':' || length(RowGuid) AS Ergebnis FROM Customers ORDER BY "
                                "CustomerID")),
        QStringLiteral("9:36|7:36"));
    QCOMPARE(
        rowsOf(db, QStringLiteral("SELECT OrderID AS Ergebnis FROM Notes ORDER BY NoteID")), QStringLiteral("99|99"));

    // A table a key points to stays; a table with keys goes with them, and its parents are free again.
    const ScriptOutcome parentDropped = runScript(db, file, { QStringLiteral("DROP TABLE [dbo].[Customers]") });
    // FK_Orders_Customers has not been dropped and still points to Customers, hence the refusal.
    // The next script needs the table to be there afterwards.
    QCOMPARE(parentDropped.result, -6);
    QVERIFY2(parentDropped.refusal.contains(QStringLiteral("kann nicht gelöscht werden")),
        qPrintable(parentDropped.refusal));
    const ScriptOutcome childDropped = runScript(db, file,
        { QStringLiteral("DROP TABLE [dbo].[Notes]"), QStringLiteral("DELETE FROM [dbo].[Orders]"),
            QStringLiteral("DROP TABLE [dbo].[Orders]"), QStringLiteral("DELETE FROM [dbo].[Customers]") });
    // Orders has to go before the customers are deleted in this script, which shows that its key
    // no longer gets in the way. Counting 0 rows below also proves that Customers itself still
    // exists, as the query would otherwise have no table to read.
    QVERIFY2(
        childDropped.refusal.isEmpty(), qPrintable(childDropped.statement + QLatin1Char('\n') + childDropped.refusal));
    QCOMPARE(rowsOf(db, QStringLiteral("SELECT Count(*) AS Ergebnis FROM Customers")), QStringLiteral("0"));
}

// Writes random pairs of value and pattern into one script, lets the engine mark the hits and
// compares them with Db::ServerValues::like. The expected side is computed by that function, so
// this test shows that the engine agrees with it; results set by hand stand in the table of forms.
void ScriptFormsTest::like_generatedPatterns_matchAsServerOnBothEngines()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = QDir(folder.path()).filePath(QStringLiteral("1.01.0095.sql"));
    // Texts and patterns of letters in both cases, umlauts, signs a regular expression knows, and the
    // pattern's own %, _ and classes; the same seed on both engines.
    QRandomGenerator random(4711);
    // The values are drawn from these. "%" and "_" appear here as ordinary characters, which the
    // pattern parts [%] and [_] are meant to find.
    const QStringList letters = { QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("B"),
        QStringLiteral("ä"), QStringLiteral("Ä"), QStringLiteral("c"), QStringLiteral("."), QStringLiteral(" "),
        QStringLiteral("$"), QStringLiteral("\\"), QStringLiteral("("), QStringLiteral("%"), QStringLiteral("_") };
    // Every part is complete in itself, so joining them in any order cannot leave a bracket open
    // or a class unfinished.
    const QStringList parts = { QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("ä"), QStringLiteral("."),
        QStringLiteral("$"), QStringLiteral("\\"), QStringLiteral("("), QStringLiteral("%"), QStringLiteral("_"),
        QStringLiteral("[ab]"), QStringLiteral("[a-c]"), QStringLiteral("[^a]"), QStringLiteral("[%]"),
        QStringLiteral("[_]"), QStringLiteral("[.$]"), QStringLiteral(" ") };
    // Joins between 0 and "most" randomly chosen pieces; bounded() excludes its upper limit, hence
    // the + 1. The limit counts pieces, not characters, so four parts may make a pattern like
    // "[a-c][^a]%_". The generator is captured by reference, because a copy would give the same
    // draws again on every call.
    const auto pick = [&random](const QStringList &from, int most) {
        QString text;
        for (int n = int(random.bounded(most + 1)); n > 0; --n)
            text += from.at(int(random.bounded(qsizetype(from.size()))));
        return text;
    };
    // The id is no identity column here, so the loop can set it itself and address the row again
    // in the update. Values have at most 5 characters and fit the 20 of Wert easily.
    QStringList script = { QStringLiteral(
        "CREATE TABLE [dbo].[Proben]([id] [int] NOT NULL, [Wert] [nvarchar](20) NULL, [Treffer] [int] NULL)") };
    QStringList expected;
    // Adds two statements per round, an insert and an update, which makes 301 in the script with
    // the table's own.
    for (int i = 0; i < 150; ++i) {
        const QString value = pick(letters, 5);
        // every third pattern is made to fit, so that matches and misses both come often
        QString pattern = pick(parts, 4);
        // Upper case makes the fitted pattern test the comparison without case: "ab" gets "%B". An
        // empty value has no last letter and takes "%", which fits an empty text too. The random
        // pattern is drawn before this choice, so the later draws do not depend on it.
        if (i % 3 == 0)
            pattern = value.isEmpty() ? QStringLiteral("%") : QStringLiteral("%") + value.right(1).toUpper();
        // Takes its text by value because replace() changes it in place. No letter or part holds a
        // quote at present; doubling it keeps the literal whole should one be added.
        const auto literal = [](QString text) -> QString {
            return QStringLiteral("N'") + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        };
        // The number goes in before the text on purpose. Chained arg() calls search the result of
        // the previous one, so a value with a percent sign has to come last, where nothing
        // searches it for markers any more.
        script.append(QStringLiteral("INSERT [dbo].[Proben] ([id], [Wert], [Treffer]) VALUES (%1, %2, 0)")
                          .arg(i)
                          .arg(literal(value)));
        // The condition on the id keeps a pattern to its own value. Treffer starts at 0, so a miss
        // needs no statement and can be read as 0 later.
        script.append(QStringLiteral("UPDATE [dbo].[Proben] SET [Treffer] = 1 WHERE [id] = %1 AND [Wert] LIKE %2")
                          .arg(i)
                          .arg(literal(pattern)));
        // Has the same form as the query below, "id:hit", so that both sides can be compared as
        // one text.
        expected.append(QStringLiteral("%1:%2").arg(i).arg(Db::ServerValues::like(value, pattern) ? 1 : 0));
    }
    const ScriptOutcome outcome = runScript(db, file, script);
    QVERIFY2(outcome.refusal.isEmpty(), qPrintable(outcome.statement + QLatin1Char('\n') + outcome.refusal));
    // Sorted by the number, the rows come in the order of the loop that filled "expected"; the
    // first pair to differ tells which round failed.
    QCOMPARE(rowsOf(db, QStringLiteral("SELECT id || ':' || Treffer AS Ergebnis FROM Proben ORDER BY id")),
        expected.join(QLatin1Char('|')));
}

// Works out the nearest step for all 1000 milliseconds of a second by trying the steps one by one,
// and compares it with what Db::ServerValues::date returns. The last second of a leap day is used
// so that rounding up also has to carry into the next day and month.
void ScriptFormsTest::datetime_everyMillisecond_landsOnTheNearestStep()
{
    // SQL Server keeps a datetime in steps of 1/300 second: .xx0, .xx3 and .xx7, the nearest one taken.
    for (int ms = 0; ms < 1000; ++ms) {
        // Padded to three digits: 7 has to become ".007", as ".7" would mean 700 milliseconds.
        const QString text = QStringLiteral("2024-02-29T23:59:59.%1").arg(ms, 3, 10, QLatin1Char('0'));
        const QString stored = Db::ServerValues::date(text, Db::ServerValues::DateForm::DateTime);
        const QDateTime point = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        // Parsing fails if the stored text has any other form than the pattern above, so this
        // checks the form as well as the value.
        QVERIFY2(point.isValid(), qPrintable(stored));
        // the nearest of the steps k * 10/3 ms (the upper one where two are as near), shown in whole ms
        int nearest = 0;
        // Step 300 is a full 1000 ms and belongs to the next second; without it 999 would land on
        // 996.67 instead of going up.
        for (int k = 0; k <= 300; ++k) {
            // "<=" lets the later step win a tie: 5 ms lies 1.67 from both 3.33 and 6.67 and goes
            // to 6.67, shown as .007. The 1e-9 covers the rounding of the doubles, which could
            // make one of two equal distances slightly larger. Real differences are at least a
            // third of a millisecond, so it joins no others.
            if (qAbs(k * 10.0 / 3 - ms) <= qAbs(nearest * 10.0 / 3 - ms) + 1e-9)
                nearest = k;
        }
        // addMSecs does the carrying: for 999 it adds 1000 and arrives at midnight of 1 March.
        const QDateTime expected
            = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)).addMSecs(qRound(nearest * 10.0 / 3));
        QVERIFY2(point == expected, qPrintable(text + QStringLiteral(" → ") + stored));
        // A second check that does not rest on the search above: the last digit of the
        // milliseconds is a single character and has to be 0, 3 or 7.
        QVERIFY2(QStringLiteral("037").contains(QString::number(point.time().msec() % 10)), qPrintable(stored));
    }
    // The carry once more, against a text written by hand rather than a computed one.
    QCOMPARE(Db::ServerValues::date(QStringLiteral("2024-02-29T23:59:59.999"), Db::ServerValues::DateForm::DateTime),
        QStringLiteral("2024-03-01 00:00:00.000"));
}

// Starts the test with a QCoreApplication and without a window system. The include after it is
// needed because the class with Q_OBJECT stands in a .cpp file, so moc's output has to be compiled
// together with it.
QTEST_GUILESS_MAIN(ScriptFormsTest)
#include "ScriptFormsTest.moc"
