#include <TestDatabase.h>
#include <db/Recordset.h>

#include <QtTest>

using Db::Connection;
using Db::Recordset;

/** What users type reaches the database and comes back unchanged, through a record set, on every engine. */
class RecordsetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_roundTripsThroughAddNewAndUpdate_data();
    void text_roundTripsThroughAddNewAndUpdate();
};

void RecordsetTest::text_roundTripsThroughAddNewAndUpdate_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    struct Case
    {
        const char *name, *table, *field;
        QString text;
    };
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

void RecordsetTest::text_roundTripsThroughAddNewAndUpdate()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, text);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Connection c = db.connection();
    const QString select = QStringLiteral("Select * from [") + table + QStringLiteral("] where id=");
    const QStringList tablesBefore = c.tableNames();

    // a new row, as an editor saves it
    Recordset rs;
    rs.open(select + QStringLiteral("-1"), c);
    rs.addNew();
    rs.setValue(field, text);
    rs.update();
    const int id = rs.value(QStringLiteral("id")).toInt();
    QVERIFY(id > 0);

    Recordset back;
    back.open(select + QString::number(id), c);
    QCOMPARE(back.recordCount(), 1);
    QVERIFY(back.value(field).isValid());
    QCOMPARE(back.value(field).toString(), text);

    // written again over another value, then changed once more: the second update finds its row by the text
    c.execute(QStringLiteral("update [") + table + QStringLiteral("] set [") + field
            + QStringLiteral("] = 'alt' where id = ?"),
        { id });
    back.requery();
    back.setValue(field, text);
    back.update();
    const QString changed = text + QLatin1Char('\'');
    back.setValue(field, changed);
    back.update();
    Recordset again;
    again.open(select + QString::number(id), c);
    QCOMPARE(again.value(field).toString(), changed);

    QCOMPARE(c.tableNames(), tablesBefore);
    Recordset all;
    all.open(QStringLiteral("Select * from [") + table + QLatin1Char(']'), c);
    QCOMPARE(all.recordCount(), 1);
}

QTEST_GUILESS_MAIN(RecordsetTest)
#include "RecordsetTest.moc"
