#include "cDaskrel.h"

#include <TestDatabase.h>
#include <db/Connection.h>
#include <db/DbError.h>
#include <db/Recordset.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

int rowCount(const Db::Connection &c, const QString &table)
{
    Db::Recordset rs;
    rs.open(QStringLiteral("Select count(*) from [") + table + QLatin1Char(']'), c);
    return rs.value(0).toInt();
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
    };
    // Server 1 exists with its BIOS row; 4711 and above never did.
    const Case cases[] = {
        { "comment first", nullptr, "/* Nachtrag */ INSERT INTO [dbo].[Bios] ([ServerID]) VALUES (4711)", "Bios",
            "Server" },
        { "WITH before the insert", nullptr,
            "WITH neu AS (SELECT 4712 AS s) INSERT INTO [dbo].[Eigenschaften] ([ServerID], [Name]) SELECT s, N'x' FROM "
            "neu",
            "Eigenschaften", "Server" },
        { "lower case over lines", nullptr, "\n  insert\n into bios (serverid) values (4713)", "Bios", "Server" },
        { "update moving a row", nullptr, "UPDATE [dbo].[Bios] SET [ServerID] = 4714 WHERE [ServerID] = 1", "Bios",
            "Server" },
        { "one good row and one without parent", nullptr, "INSERT INTO Software (ServerID) VALUES (1), (4715)",
            "Software", "Server" },
        { "second kind of parent", nullptr, "INSERT INTO NIC (DruckerID, Name) VALUES (4716, 'n')", "NIC", "Drucker" },
        { "deep below", nullptr,
            "INSERT INTO DHCP_Bereichsoptionen (BereichID, [Option], Wert) VALUES (4717, 'o', 'w')",
            "DHCP_Bereichsoptionen", "DHCP_Bereiche" },
        { "schema-qualified", "sqlite", "INSERT INTO main.Bios (ServerID) VALUES (4718)", "Bios", "Server" },
        { "schema-qualified", "postgres", "INSERT INTO public.\"Bios\" (\"ServerID\") VALUES (4718)", "Bios",
            "Server" },
        { "blank text as key", "sqlite", "INSERT INTO Bios (ServerID) VALUES ('')", "Bios", "Server" },
        { "word as key", "sqlite", "UPDATE Bios SET ServerID = 'eins' WHERE ServerID = 1", "Bios", "Server" },
        { "existing parent, comment first", nullptr, "/* Nachtrag */ INSERT INTO [dbo].[Bios] ([ServerID]) VALUES (1)",
            "Bios", "" },
        { "existing parent, key as text", "sqlite", "INSERT INTO main.Bios (ServerID) VALUES ('1')", "Bios", "" },
    };
    for (const QString &engine : TestDatabase::engines()) {
        for (const bool script : { false, true }) {
            for (const Case &c : cases) {
                if (c.engine && engine != QLatin1String(c.engine))
                    continue;
                // An update script's word is no whole number: refused before it reaches the rule.
                if (script && QByteArray(c.name) == "word as key")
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
    c.execute(QStringLiteral("Insert into Server (Name) Values ('S1')"));
    c.execute(QStringLiteral("insert into BIOS (ServerID) values (1)"));
    const int before = rowCount(c, table);

    QString refusal;
    if (script) {
        QTemporaryDir folder;
        const QString file = QDir(folder.path()).filePath(QStringLiteral("1.01.0091.sql"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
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
            QCOMPARE(spy.at(0).at(0).toInt(), int(Db::DbError::RowChanged));
            refusal = spy.at(0).at(1).toString();
        }
    } else {
        try {
            c.execute(statement);
            QVERIFY2(parentTable.isEmpty(), "a row was written below a parent that does not exist");
        } catch (const Db::DbError &error) {
            QVERIFY2(!parentTable.isEmpty(), qPrintable(error.description()));
            QCOMPARE(error.number(), int(Db::DbError::RowChanged));
            refusal = error.description();
        }
    }

    if (parentTable.isEmpty()) {
        QCOMPARE(rowCount(c, table), before + 1);
        return;
    }
    // The German message as the program shows it, naming both tables; nothing of the statement is kept.
    const QString expected = QStringLiteral("Der Datensatz (Tabelle \"%1\") kann nicht gespeichert werden: Der "
                                            "übergeordnete Datensatz (Tabelle \"%2\"")
                                 .arg(table, parentTable);
    QVERIFY2(refusal.startsWith(expected), qPrintable(refusal));
    QVERIFY2(refusal.endsWith(QStringLiteral(" ist nicht mehr vorhanden. Er wurde vermutlich von einem anderen "
                                             "Benutzer gelöscht.")),
        qPrintable(refusal));
    QCOMPARE(rowCount(c, table), before);
    Db::Recordset bios;
    bios.open(QStringLiteral("Select ServerID from Bios"), c);
    QCOMPARE(bios.recordCount(), 1);
    QCOMPARE(bios.value(0).toInt(), 1);
}

QTEST_GUILESS_MAIN(ParentRuleTest)
#include "ParentRuleTest.moc"
