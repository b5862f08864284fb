/*
 * Checks the way from the login in the program's settings to the database it names: DecodeString
 * undoes the scrambling of qvWinSock, cDataBase picks up the four stored login values without the
 * test handing them over, and then compares or writes versions in that database. Tests that need a
 * login call storeLogin first and create the cDataBase afterwards. No cleanup runs between the
 * tests, so a login stored by one is still there for the next unless that one overwrites or
 * removes it.
 */
#include <DecodeString.h>
#include <LegacyRuntime.h>
#include <ProgramInfo.h>
#include <SettingsStore.h>
#include <TestDatabase.h>
#include <cDataBase.h>
#include <db/Connection.h>
#include <db/Recordset.h>
#include <qvWinSock.h>

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString settingsKey = QString::fromLatin1(qvWinSock::SettingsKey);

// Puts the login where cDataBase looks for it: four scrambled values in the section "Main" under
// the program's title. Keys and values are paired by index, so both lists must keep the same order
// and the loop bound must match their length.
void storeLogin(const QString &server, const QString &catalog, const QString &user, const QString &password)
{
    const QString app = QString::fromUtf8(ProgramInfo::title);
    const QStringList keys { QStringLiteral("Server"), QStringLiteral("Catalog"), QStringLiteral("User"),
        QStringLiteral("Password") };
    const QStringList values { server, catalog, user, password };
    for (int i = 0; i < 4; ++i)
        SettingsStore::save(
            app, QStringLiteral("Main"), keys.at(i), qvWinSock::ScrambleSetting(values.at(i), settingsKey));
}

// Points the engine at the test's own database, so that what cDataBase does can be checked through
// db.connection().
void storeLogin(const TestDatabase &db)
{
    storeLogin(db.server(), db.databaseName(), db.user(), db.password());
}

} // namespace

class cDataBaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodeString_equalsTheProgramsUnscrambling();
    void compareVersions_data();
    void compareVersions();
    void loadSettings_readsTheProgramsLogin();
    void isDatabaseAtVersion_data();
    void isDatabaseAtVersion();
    void isDatabaseAtVersion_errors_data();
    void isDatabaseAtVersion_errors();
    void insertSysUpdate_bindsItsValues_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void insertSysUpdate_bindsItsValues();
};

// Compares DecodeString with the program's own unscrambling and with the text that went in, so an
// error shared by both decoders would still show.
void cDataBaseTest::decodeString_equalsTheProgramsUnscrambling()
{
    QString all;
    for (int code = 0; code < 256; ++code) {
        // Puts each of the 256 ANSI values once at the start and once at the end of a text: code 0
        // gives 0, 'x', 255, and code 65 gives 65, 'x', 190.
        const QString text
            = QString(Legacy::ansiChar(code)) + QStringLiteral("x") + QString(Legacy::ansiChar(255 - code));
        all += Legacy::ansiChar(code);
        const QString scrambled = qvWinSock::ScrambleSetting(text, settingsKey);
        bool ok = false;
        QCOMPARE(DecodeString(scrambled, settingsKey, &ok), qvWinSock::UnscrambleSetting(scrambled, settingsKey));
        QVERIFY(ok);
        QCOMPARE(DecodeString(scrambled, settingsKey), text);
    }
    // The same 256 characters in one long text. It begins with the character 0, which must not be
    // taken for the end of the text.
    const QString scrambled = qvWinSock::ScrambleSetting(all, settingsKey);
    QCOMPARE(DecodeString(scrambled, settingsKey), all);
    // Other keys, numeric ones among them.
    for (const QString &key : { QStringLiteral("a"), QStringLiteral("12345"), QStringLiteral("Quorvel-Schlüssel") })
        QCOMPARE(DecodeString(qvWinSock::ScrambleSetting(QStringLiteral("Passwort 1"), key), key),
            QStringLiteral("Passwort 1"));
    // An empty key leaves the text; a shorter last piece is dropped.
    QCOMPARE(DecodeString(QStringLiteral("abc"), QString()), QStringLiteral("abc"));
    // The two digits "1F" appended below are too few for a further character, so the result stays
    // "Q" instead of becoming an error.
    const QString one = qvWinSock::ScrambleSetting(QStringLiteral("Q"), settingsKey);
    QCOMPARE(DecodeString(one + QStringLiteral("1F"), settingsKey), QStringLiteral("Q"));
    // Starts as true so that the check below proves DecodeString itself set it to false; the loop
    // above starts from false for the same reason. 'Z' is no hex digit, and the text returned on
    // such input is empty.
    bool ok = true;
    QCOMPARE(DecodeString(QStringLiteral("ZZZZZZZZ"), settingsKey, &ok), QString());
    QVERIFY(!ok);
}

void cDataBaseTest::compareVersions_data()
{
    QTest::addColumn<QString>("db");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("expected"); // 1 equal, 0 different, -1 error
    // The pieces count as numbers, not as text: both sides are read as 1, 0 and 5.
    QTest::newRow("same value, other digits") << "1.00.0005"
                                              << "1.0.5" << 1;
    QTest::newRow("newer") << "1.00.0006"
                           << "1.00.0005" << 0;
    QTest::newRow("older") << "1.00.0004"
                           << "1.00.0005" << 0;
    QTest::newRow("fourth piece ignored") << "1.00.0005.7"
                                          << "1.00.0005" << 1;
    // Without a third piece there is nothing to compare with 0005, and that is an error, not
    // "different".
    QTest::newRow("two pieces") << "1.00"
                                << "1.00.0005" << -1;
    QTest::newRow("empty") << ""
                           << "1.00.0005" << -1;
}

void cDataBaseTest::compareVersions()
{
    QFETCH(QString, db);
    QFETCH(QString, wanted);
    QFETCH(int, expected);
    // CompareVersions returns an empty optional when a version cannot be read. The column holds an
    // int, so empty becomes -1, false 0 and true 1.
    const std::optional<bool> same = cDataBase::CompareVersions(db, wanted);
    QCOMPARE(same ? int(*same) : -1, expected);
}

void cDataBaseTest::loadSettings_readsTheProgramsLogin()
{
    // The quote in the password must come back unchanged, as must the port that is part of the
    // server value.
    storeLogin(
        QStringLiteral("db.example:5432"), QStringLiteral("Tabulo"), QStringLiteral("sa"), QStringLiteral("ge'heim"));
    cDataBase database;
    QVERIFY(database.loginReadable());
    QCOMPARE(database.GetServer(), QStringLiteral("db.example:5432"));
    QCOMPARE(database.GetCatalog(), QStringLiteral("Tabulo"));
    QCOMPARE(database.GetUser(), QStringLiteral("sa"));
    QCOMPARE(database.GetPassword(), QStringLiteral("ge'heim"));
}

void cDataBaseTest::isDatabaseAtVersion_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("expected");
    // Four cases for each engine. The expected values are cast to int because the column is
    // declared as int, and an empty stored version stands for a table without rows.
    for (const QString &engine : TestDatabase::engines()) {
        QTest::addRow("%s at", qPrintable(engine)) << engine << "1.01.0090"
                                                   << "1.1.90" << int(cDataBase::VersionCheck::AtVersion);
        QTest::addRow("%s not at", qPrintable(engine)) << engine << "1.01.0090"
                                                       << "1.01.0091" << int(cDataBase::VersionCheck::NotAtVersion);
        QTest::addRow("%s short version", qPrintable(engine)) << engine << "1.01"
                                                              << "1.01.0090" << int(cDataBase::VersionCheck::Error);
        QTest::addRow("%s empty table", qPrintable(engine)) << engine << ""
                                                            << "1.01.0090" << int(cDataBase::VersionCheck::Error);
    }
}

void cDataBaseTest::isDatabaseAtVersion()
{
    QFETCH(QString, engine);
    QFETCH(QString, stored);
    QFETCH(QString, wanted);
    QFETCH(int, expected);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    Db::Connection connection = db.connection();
    // Clears whatever version the test database came with, so that the row inserted next is the
    // only one, or the table stays empty when stored is empty.
    connection.execute(QStringLiteral("DELETE FROM [VersionsInfo]"));
    if (!stored.isEmpty())
        connection.execute(QStringLiteral("INSERT INTO [VersionsInfo] ([Version]) VALUES (?)"), { stored });
    storeLogin(db);
    cDataBase database;
    QCOMPARE(int(database.IsDatabaseAtVersion(wanted)), expected);
    // An error must also leave its trace in lastError: the comment names the failing method, and
    // the description says what went wrong.
    if (expected == int(cDataBase::VersionCheck::Error)) {
        QVERIFY(database.lastError().comment.startsWith(QLatin1String("IsDatabaseAtVersion: ")));
        QVERIFY(!database.lastError().description.isEmpty());
    }
}

void cDataBaseTest::isDatabaseAtVersion_errors_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("failure");
    for (const QString &engine : TestDatabase::engines()) {
        QTest::addRow("%s unreachable", qPrintable(engine)) << engine << "unreachable";
        QTest::addRow("%s unreadable login", qPrintable(engine)) << engine << "unreadable";
    }
    // Here the login is removed altogether, so the result does not depend on an engine and one row
    // is enough.
    QTest::addRow("never stored") << "sqlite"
                                  << "none";
}

void cDataBaseTest::isDatabaseAtVersion_errors()
{
    QFETCH(QString, engine);
    QFETCH(QString, failure);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    QTemporaryDir empty;
    if (failure == QLatin1String("unreachable")) {
        // A database of that name is not there (SQLite: an empty folder; PostgreSQL: another name).
        storeLogin(engine == QLatin1String("sqlite") ? empty.path() : db.server(),
            db.databaseName() + QStringLiteral("_fehlt"), db.user(), db.password());
    } else if (failure == QLatin1String("unreadable")) {
        // Stores a good login first and then spoils the server value alone, so the other three
        // stay readable and the failure can come only from that one.
        storeLogin(db);
        SettingsStore::save(QString::fromUtf8(ProgramInfo::title), QStringLiteral("Main"), QStringLiteral("Server"),
            QStringLiteral("kein Hex"));
    } else {
        // The values have to be removed, not merely left unset, because an earlier test may have
        // stored them.
        for (const QString &key :
            { QStringLiteral("Server"), QStringLiteral("Catalog"), QStringLiteral("User"), QStringLiteral("Password") })
            SettingsStore::remove(QString::fromUtf8(ProgramInfo::title), QStringLiteral("Main"), key);
    }
    cDataBase database;
    QCOMPARE(database.IsDatabaseAtVersion(QStringLiteral("1.01.0090")), cDataBase::VersionCheck::Error);
    QVERIFY(database.lastError().comment.startsWith(QLatin1String("IsDatabaseAtVersion: ")));
    // Writing must fail on the same object too: without a usable login InsertSysUpdate returns
    // false.
    QVERIFY(!database.InsertSysUpdate(QStringLiteral("P"), QStringLiteral("1.00.0001"), QStringLiteral("x")));
}

void cDataBaseTest::insertSysUpdate_bindsItsValues()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    storeLogin(db);
    cDataBase database;
    // If this text were pasted into the INSERT statement, its quotes would end the literal and the
    // DROP TABLE could run as a statement of its own. Bound as a value, it is stored character for
    // character.
    const QString command = QStringLiteral("message:Bitte 'Tabulo' neu starten'); DROP TABLE [Kunden]; --");
    QVERIFY2(database.InsertSysUpdate(QStringLiteral("Tabulo 1.0"), QStringLiteral("1.01.0090"), command),
        qPrintable(database.lastError().description));
    Db::Recordset rs;
    rs.open(QStringLiteral("SELECT [Programm], [Version], [Command] FROM [sysupdate]"), db.connection());
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.value(QStringLiteral("Command")).toString(), command);
    QCOMPARE(rs.value(QStringLiteral("Programm")).toString(), QStringLiteral("Tabulo 1.0"));
    // tableSpelling gives an empty text for a table that does not exist, so this shows that
    // [Kunden] is still there.
    QVERIFY(!db.connection().tableSpelling(QStringLiteral("Kunden")).isEmpty());
}

// The test class is declared in a .cpp file, so the moc output has to be included below for its
// meta object to be compiled in.
QTEST_MAIN(cDataBaseTest)
#include "cDataBaseTest.moc"
