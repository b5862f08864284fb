/*
 * Checks one fixed list of German words against two sorters: the comparison function in memory,
 * and the order by of a recordset on each engine the harness lists. germanOrder() is the single
 * expected result, and both tests bring its words into another order first, so that a sort which
 * leaves its input alone fails. The database test reads whole columns back through column() and
 * compares lists.
 */
#include <TestDatabase.h>
#include <db/GermanCollation.h>
#include <db/Recordset.h>

#include <QtTest>

/** Customers and machines are listed in German order, without regard to case, on both engines. */
class GermanCollationTest : public QObject
{
    Q_OBJECT

private:
    // In German order; a byte-value sort puts "alpha", the umlauts and "ober" after "Zeta".
    static QStringList germanOrder()
    {
        // Neighbours are chosen to differ in one point: "alpha" and "Alpha" in case, "Apfel" and
        // "Äpfel" in the umlaut.
        return {QStringLiteral("Ähre"), QStringLiteral("alpha"), QStringLiteral("Alpha"), QStringLiteral("Apfel"),
                QStringLiteral("Äpfel"), QStringLiteral("Bär"), QStringLiteral("Baum"), QStringLiteral("ober"),
                QStringLiteral("Öl"), QStringLiteral("Straße"), QStringLiteral("Strasse2"), QStringLiteral("Zeta")};
    }

    // Starts at the first row whatever was read before, and leaves the recordset at its end.
    // Values come back as text, numbers too.
    static QStringList column(Db::Recordset &rs, const char *field)
    {
        QStringList values;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            values << rs.value(QString::fromLatin1(field)).toString();
        return values;
    }

private slots:
    void compare_followsGermanRules()
    {
        QStringList shuffled = germanOrder();
        std::reverse(shuffled.begin(), shuffled.end());
        // std::sort is not stable, so compare() has to tell "alpha" from "Alpha": a result of 0
        // would leave their order open.
        std::sort(shuffled.begin(), shuffled.end(),
                  [](const QString &a, const QString &b) { return Db::GermanCollation::compare(a, b) < 0; });
        QCOMPARE(shuffled, germanOrder());
    }

    void orderBy_sortsTextColumnsInGermanOrder_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void orderBy_sortsTextColumnsInGermanOrder()
    {
        QFETCH(QString, engine);
        TestDatabase db(engine);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        Db::Connection c = db.connection();
        // Inserted in byte order, numbered against it.
        QStringList bytewise = germanOrder();
        // QString's own less-than goes by code unit, which puts "Ähre" behind "Zeta".
        std::sort(bytewise.begin(), bytewise.end());
        for (int i = 0; i < bytewise.size(); ++i)
            c.execute(QStringLiteral("insert into Kunden (Kunde, Kundennummer) values (?, ?)"),
                      {bytewise.at(i), QString::number(100 - i)});

        Db::Recordset customers;
        customers.open(QStringLiteral("Select * from Kunden ORDER BY Kunde"), c);
        QCOMPARE(column(customers, "Kunde"), germanOrder());
        Db::Recordset descending;
        // The sort column is bracketed and qualified here, runs downwards and is followed by a
        // second key.
        descending.open(QStringLiteral("Select Kunde, ID from [Kunden] order by [Kunden].[Kunde] DESC, ID"), c);
        QStringList reversed = germanOrder();
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(column(descending, "Kunde"), reversed);

        // Numbers stay numbers; equality is the engine's own.
        Db::Recordset byId;
        byId.open(QStringLiteral("Select ID from Kunden ORDER BY ID DESC"), c);
        QStringList ids = column(byId, "ID");
        QCOMPARE(ids.size(), germanOrder().size());
        // toInt() matters: as text "12" is less than "9".
        QVERIFY(ids.first().toInt() > ids.last().toInt());
        Db::Recordset exact;
        // "alpha" is in the table as well, so a single hit shows that the comparison heeds case
        // although the sort does not.
        exact.open(QStringLiteral("Select Kunde from Kunden where Kunde = 'Alpha' ORDER BY Kunde"), c);
        QCOMPARE(column(exact, "Kunde"), QStringList{QStringLiteral("Alpha")});
    }
};

QTEST_MAIN(GermanCollationTest)
#include "GermanCollationTest.moc"
