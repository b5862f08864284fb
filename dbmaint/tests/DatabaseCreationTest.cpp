#include "cDaskrel.h"

#include <IniFile.h>
#include <PlatformFolders.h>
#include <TestDatabase.h>
#include <db/Connection.h>
#include <db/DbError.h>
#include <db/Recordset.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

namespace {

QString tableScriptPath()
{
    return QDir(PlatformFolders::systemFolder()).filePath(QStringLiteral("tables.sql"));
}

void writeScript(const QStringList &lines)
{
    QDir().mkpath(PlatformFolders::systemFolder());
    QFile file(tableScriptPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray("[SQL]\r\n") + lines.join(QStringLiteral("\r\n")).toUtf8() + QByteArray("\r\n"));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Db::Connection master(const TestDatabase &db)
{
    Db::Connection connection;
    connection.openMaster(db.server(), db.user(), db.password());
    return connection;
}

/** Every database of the server whose name begins with the test database's name, hidden builds included. */
QStringList databasesLike(const TestDatabase &db)
{
    QStringList found;
    if (db.engine() == QLatin1String("sqlite")) {
        const QString folder = Db::Connection::sqliteFolder(db.server());
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        for (const QString &file : files) {
            if (file.contains(db.databaseName()))
                found.append(file);
        }
        return found;
    }
    Db::Connection connection = master(db);
    QSqlQuery q(connection.sqlDatabase());
    q.prepare(QStringLiteral("SELECT datname FROM pg_database WHERE strpos(datname, ?) > 0"));
    q.addBindValue(db.databaseName());
    q.exec();
    while (q.next())
        found.append(q.value(0).toString());
    return found;
}

void dropBuildsLeftBehind(const TestDatabase &db)
{
    if (db.engine() != QLatin1String("postgres"))
        return;
    Db::Connection connection = master(db);
    QSqlQuery q(connection.sqlDatabase());
    for (const QString &name : databasesLike(db))
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
}

} // namespace

/** A new database exists whole or not at all, whatever happens while it is made. */
class DatabaseCreationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QFile::remove(tableScriptPath()); }

    void failingStatement_leavesNothing_data() { TestDatabase::addEngineColumn(); TestDatabase::addEngineRows(); }
    void failingStatement_leavesNothing()
    {
        QFETCH(QString, engine);
        TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        writeScript({ QStringLiteral("Count=3"), QStringLiteral("SQL1=Create Table Eins (Name varchar(20))"),
            QStringLiteral("SQL2=Kein SQL"), QStringLiteral("SQL3=Create Table Drei (Name varchar(20))") });

        cDaskrel daskrel;
        QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), -42);
        QCOMPARE(databasesLike(db), QStringList());

        // The next start finds no half-made database and builds it whole from a sound script.
        QVERIFY(QFile::remove(tableScriptPath()));
        QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScriptPath()));
        QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), 1);
        Db::Connection connection;
        connection.open(db.server(), db.databaseName(), db.user(), db.password());
        Db::Recordset version;
        version.open(QStringLiteral("Select Version from VersionsInfo"), connection);
        QCOMPARE(version.recordCount(), 1);
        QVERIFY(!connection.tableSpelling(QStringLiteral("Kunden")).isEmpty());
        connection.close();
        QCOMPARE(databasesLike(db).size(), 1);
    }

    void diskFull_leavesNothing()
    {
        // The program may write no file larger than 64 KiB: the disk is full long before the tables are made.
        TestDatabase db(QStringLiteral("sqlite"), TestDatabase::Setup::NoDatabase);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScriptPath()));

        QProcess helper;
        helper.start(QStringLiteral(TABULO_CREATE_HELPER),
            { db.server(), db.databaseName(), db.user(), db.password(), QStringLiteral("65536") });
        QVERIFY(helper.waitForFinished(120000));
        const QString output = QString::fromUtf8(helper.readAllStandardOutput()).trimmed();
        const QString events = QString::fromUtf8(helper.readAllStandardError());

        QVERIFY2(output.startsWith(QStringLiteral("-4")), qPrintable(output + QLatin1Char(' ') + events));
        QVERIFY2(events.contains(QStringLiteral("Der Datenträger oder die Datenbank ist voll."))
                     || events.contains(QStringLiteral("Beim Lesen oder Schreiben der Datenbankdatei")),
            qPrintable(events));
        QCOMPARE(databasesLike(db), QStringList());
    }

    void absurdCount_isRefusedBeforeAnyStatement_data()
    {
        TestDatabase::addEngineColumn();
        QTest::addColumn<QString>("count");
        for (const QString &engine : TestDatabase::engines()) {
            QTest::newRow(qPrintable(engine + QStringLiteral(" a billion"))) << engine << QStringLiteral("1000000000");
            QTest::newRow(qPrintable(engine + QStringLiteral(" junk"))) << engine << QStringLiteral("abc");
            QTest::newRow(qPrintable(engine + QStringLiteral(" negative"))) << engine << QStringLiteral("-3");
        }
    }
    void absurdCount_isRefusedBeforeAnyStatement()
    {
        QFETCH(QString, engine);
        QFETCH(QString, count);
        TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        writeScript({ QStringLiteral("Count=") + count, QStringLiteral("SQL1=Create Table Eins (Name varchar(20))") });
        const QByteArray before = readFile(tableScriptPath());

        cDaskrel daskrel;
        QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
        QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), cDaskrel::ScriptInvalid);

        QCOMPARE(spy.size(), 1);
        QVERIFY2(spy.at(0).at(1).toString().contains(count), qPrintable(spy.at(0).at(1).toString()));
        QCOMPARE(readFile(tableScriptPath()), before);
        QCOMPARE(databasesLike(db), QStringList());
    }

    void updateScript_absurdCountIsRefused()
    {
        TestDatabase db(QStringLiteral("sqlite"), TestDatabase::Setup::Empty);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        const QString file = QDir(PlatformFolders::systemFolder()).filePath(QStringLiteral("update.sql"));
        QFile script(file);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("[SQL]\r\nCount=1000000000\r\nSQL1=Create Table Eins (Name varchar(20))\r\n");
        script.close();
        const QByteArray before = readFile(file);

        cDaskrel daskrel;
        QCOMPARE(daskrel.UpdateDatabase(db.server(), db.databaseName(), db.user(), db.password(), file),
            cDaskrel::UpdateFailed);
        QCOMPARE(readFile(file), before);
        QFile::remove(file);
    }

    void shortScript_isRefusedBeforeTheRename_data() { TestDatabase::addEngineColumn(); TestDatabase::addEngineRows(); }
    void shortScript_isRefusedBeforeTheRename()
    {
        QFETCH(QString, engine);
        TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        // The script runs without a failing statement, but its "Count" stops before the version table.
        QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScriptPath()));
        QFile::setPermissions(tableScriptPath(), QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(IniFile::writeValue(tableScriptPath(), QStringLiteral("SQL"), QStringLiteral("Count"), QStringLiteral("30")));

        cDaskrel daskrel;
        QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
        QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), cDaskrel::ScriptIncomplete);
        QCOMPARE(spy.size(), 1);
        QVERIFY2(spy.at(0).at(1).toString().contains(QStringLiteral("VersionsInfo")), qPrintable(spy.at(0).at(1).toString()));
        QVERIFY2(spy.at(0).at(2).toString().startsWith(QStringLiteral("CreateTables: Datei ")), qPrintable(spy.at(0).at(2).toString()));
        QCOMPARE(databasesLike(db), QStringList());

        // Repaired, the script makes the database on the next start.
        QVERIFY(IniFile::writeValue(tableScriptPath(), QStringLiteral("SQL"), QStringLiteral("Count"), QStringLiteral("96")));
        QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), 1);
        QCOMPARE(databasesLike(db).size(), 1);
    }

    void staleBuilds_areRemoved_data() { TestDatabase::addEngineColumn(); TestDatabase::addEngineRows(); }
    void staleBuilds_areRemoved()
    {
        QFETCH(QString, engine);
        TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScriptPath()));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QString prefix = QStringLiteral(".") + db.databaseName() + QStringLiteral("~neu-");
        const QString old = prefix + QString::number(now - 7200) + QStringLiteral("-aaaa1111");
        const QString fresh = prefix + QString::number(now - 60) + QStringLiteral("-bbbb2222");
        const QString undated = prefix + QStringLiteral("0123456789ab"); // an earlier version's name
        Db::Connection connection = master(db);
        for (const QString &name : { old, fresh, undated })
            connection.execute(QStringLiteral("Create Database [") + name + QLatin1Char(']'));
        connection.close();
        if (engine == QLatin1String("sqlite")) {
            // SQLite's folder tells the age of each file.
            const QString folder = Db::Connection::sqliteFolder(db.server());
            for (const QString &name : { old, undated }) {
                QFile file(QDir(folder).filePath(name + QStringLiteral(".sqlite")));
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
            }
        }

        cDaskrel daskrel;
        QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), 1);
        QStringList left = databasesLike(db);
        left.sort();
        const QString suffix = engine == QLatin1String("sqlite") ? QStringLiteral(".sqlite") : QString();
        // A build begun a minute ago may be another program's, still at work.
        QCOMPARE(left, QStringList({ fresh + suffix, db.databaseName() + suffix }));
        dropBuildsLeftBehind(db);
    }

    void databaseFiles_arePrivateToTheAccount()
    {
        // The per-user data folder holds customers' passwords.
        const QString folder = PlatformFolders::userDataFolder();
        QVERIFY(!folder.isEmpty());
        const QString name = QStringLiteral("Modus%1").arg(QCoreApplication::applicationPid());
        const QString file = QDir(folder).filePath(name + QStringLiteral(".sqlite"));
        QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScriptPath()));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        const auto isPrivate = [](const QString &path) {
            const QFileInfo info(path);
            return info.exists() && !(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                                            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
        };

        cDaskrel daskrel;
        QCOMPARE(daskrel.DatabaseExist(Db::Connection::localServer(), name, QString(), QString()), 1);
        QVERIFY(isPrivate(folder));
        QVERIFY(isPrivate(file));
        Db::Connection connection;
        connection.open(Db::Connection::localServer(), name, QString(), QString());
        connection.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Müller')"));
        QVERIFY(isPrivate(file + QStringLiteral("-wal")));
        QVERIFY(isPrivate(file + QStringLiteral("-shm")));
        connection.close();

        // Made by an earlier version with the usual modes: tightened when the program opens them.
        const auto loose = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(file, loose));
        QVERIFY(QFile::setPermissions(folder, loose | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
        connection.open(Db::Connection::localServer(), name, QString(), QString());
        QVERIFY(isPrivate(folder));
        QVERIFY(isPrivate(file));
        connection.close();
        QFile::remove(file);
    }

    void killedDuringCreation_leavesNoDatabaseOfTheName_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void killedDuringCreation_leavesNoDatabaseOfTheName()
    {
        QFETCH(QString, engine);
        TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        // A long script: the program is killed while it runs.
        QStringList lines { QStringLiteral("Count=4000"), QStringLiteral("SQL1=Create Table Eins (Name varchar(20))") };
        for (int n = 2; n <= 4000; ++n)
            lines << QStringLiteral("SQL%1=Insert into Eins (Name) Values ('Zeile %1')").arg(n);
        writeScript(lines);

        QProcess helper;
        helper.start(QStringLiteral(TABULO_CREATE_HELPER),
            { db.server(), db.databaseName(), db.user(), db.password() });
        QVERIFY(helper.waitForStarted(30000));
        // Killed once its build has begun under the hidden name.
        QDeadlineTimer deadline(60000);
        while (databasesLike(db).isEmpty() && !deadline.hasExpired() && helper.state() == QProcess::Running)
            helper.waitForFinished(20);
        QCOMPARE(helper.state(), QProcess::Running);
        QVERIFY(!databasesLike(db).isEmpty());
        helper.kill();
        QVERIFY(helper.waitForFinished(30000));

        Db::Connection connection = master(db);
        QVERIFY(!connection.databaseNames().contains(db.databaseName()));
        connection.close();
        dropBuildsLeftBehind(db);
    }
};

QTEST_GUILESS_MAIN(DatabaseCreationTest)
#include "DatabaseCreationTest.moc"
