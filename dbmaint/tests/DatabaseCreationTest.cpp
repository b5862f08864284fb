/*
 * Checks how cDaskrel::DatabaseExist makes a missing database: a build runs under a hidden name
 * next to the final one, and afterwards the server must hold the finished database or nothing. A
 * test puts a table script into the program's system folder, starts the creation in this process
 * or in helper processes, then compares the result code, the reported error and the names
 * databasesLike() finds. The script path is shared by the tests, so cleanup() removes the file
 * between them. OtherStart holds a second program still in mid-build, so that a running or killed
 * build is met at a known point.
 */
#include "cDaskrel.h"

#include <IniFile.h>
#include <PlatformFolders.h>
#include <SmallDisk.h>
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
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tableScriptPath()
{
    return QDir(PlatformFolders::systemFolder()).filePath(QStringLiteral("tables.sql"));
}

// Puts the section header and the Windows line ends around the lines. "Count" comes from the
// caller like any other line, so a test can give one that does not fit the statements.
void writeScript(const QStringList &lines)
{
    QDir().mkpath(PlatformFolders::systemFolder());
    QFile file(tableScriptPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray("[SQL]\r\n") + lines.join(QStringLiteral("\r\n")).toUtf8() + QByteArray("\r\n"));
}

// A missing file and an empty one both give an empty array. The tests use this to compare a
// script's bytes before and after a call.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Connects to the server without naming the test database, so it also works while that database
// does not exist yet.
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
    // On SQLite the result holds file names with their suffix, on PostgreSQL plain database names.
    // Tests that expect one finished database therefore add ".sqlite" for SQLite.
    if (db.engine() == QLatin1String("sqlite")) {
        const QString folder = Db::Connection::sqliteFolder(db.server());
        // The hidden builds begin with a dot, so without QDir::Hidden they would be missing here
        // and a check for an empty list would pass although a build was left. Journal, -wal and
        // -shm files carry the name too and are listed as well.
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        for (const QString &file : files) {
            // The lock file that builds hold is no database.
            if (file.contains(db.databaseName()) && !file.endsWith(QStringLiteral("~neu.lock")))
                found.append(file);
        }
        return found;
    }
    Db::Connection connection = master(db);
    QSqlQuery q(connection.sqlDatabase());
    // strpos finds the name at any position, so a build with a dot in front counts too. Unlike
    // LIKE it takes an underscore or percent sign in the name literally.
    q.prepare(QStringLiteral("SELECT datname FROM pg_database WHERE strpos(datname, ?) > 0"));
    q.addBindValue(db.databaseName());
    q.exec();
    while (q.next())
        found.append(q.value(0).toString());
    return found;
}

// Drops each PostgreSQL database that carries the test database's name, a finished one included.
// FORCE ends sessions that are still connected, which would otherwise make the server refuse the
// drop. For SQLite there is nothing to do here.
void dropBuildsLeftBehind(const TestDatabase &db)
{
    if (db.engine() != QLatin1String("postgres"))
        return;
    Db::Connection connection = master(db);
    QSqlQuery q(connection.sqlDatabase());
    for (const QString &name : databasesLike(db))
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
}

/** The sessions that hold a build's lock (PostgreSQL), or none: a killed program's go when the server notices. */
QList<qint64> buildSessions(const TestDatabase &db)
{
    QList<qint64> found;
    if (db.engine() != QLatin1String("postgres"))
        return found;
    Db::Connection connection = master(db);
    QSqlQuery q(connection.sqlDatabase());
    // Advisory locks are read for the whole server, without a filter on the database. The second
    // query adds the sessions connected to a database of the test's name. A pid found by both
    // appears twice, which does not matter to waitUntilGone(), since it just asks whether a pid is
    // in the list.
    q.exec(QStringLiteral("SELECT pid FROM pg_locks WHERE locktype = 'advisory'"));
    while (q.next())
        found.append(q.value(0).toLongLong());
    q.prepare(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE strpos(datname, ?) > 0"));
    q.addBindValue(db.databaseName());
    q.exec();
    while (q.next())
        found.append(q.value(0).toLongLong());
    return found;
}

// Asks the server every 20 ms until none of the given sessions is listed any more. After 30
// seconds it returns as well, without telling the caller, so a session that stays shows up in the
// checks that follow.
void waitUntilGone(const TestDatabase &db, const QList<qint64> &sessions)
{
    if (sessions.isEmpty())
        return;
    Db::Connection connection = master(db);
    QDeadlineTimer deadline(30000);
    for (;;) {
        QSqlQuery q(connection.sqlDatabase());
        q.exec(QStringLiteral("SELECT pid FROM pg_stat_activity"));
        bool left = false;
        while (q.next())
            left = left || sessions.contains(q.value(0).toLongLong());
        if (!left || deadline.hasExpired())
            return;
        QThread::msleep(20);
    }
}

// Counts the sessions connected to one database. SQLite has no server sessions and reports 0, so a
// check for "nobody connected" holds there by itself.
int sessionsOn(const TestDatabase &db, const QString &database)
{
    if (db.engine() != QLatin1String("postgres"))
        return 0;
    Db::Connection connection = master(db);
    QSqlQuery q(connection.sqlDatabase());
    q.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ?"));
    q.addBindValue(database);
    q.exec();
    // A query that fails yields no row and gives -1, which cannot be mistaken for "no session".
    return q.next() ? q.value(0).toInt() : -1;
}

/**
 * Another program's start on the same database, with a table script of its own, held still right before
 * it opens its hidden build (see CreateDatabaseHelper).
 */
class OtherStart
{
public:
    explicit OtherStart(const TestDatabase &db)
        : m_db(db)
    {
        QDir().mkpath(m_base.filePath(QStringLiteral("system")));
        QFile script(m_base.filePath(QStringLiteral("system/tables.sql")));
        // Two statements are enough for a build that ends with result 1: they make and fill
        // VersionsInfo, the table whose absence has a script refused in
        // shortScript_isRefusedBeforeTheRename.
        if (script.open(QIODevice::WriteOnly))
            script.write("[SQL]\r\nCount=2\r\nSQL1=Create Table VersionsInfo (Version varchar(20))\r\n"
                         "SQL2=Insert into VersionsInfo (Version) Values ('1.01.0090')\r\n");
        // The variables go into a copy of the environment that is handed to the child alone. With
        // a base folder of its own the child reads the script above, and the test may meanwhile
        // put a different or broken one into this program's system folder.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TABULO_BASE_DIR"), m_base.path());
        environment.insert(QStringLiteral("TABULO_HOLD_BUILD"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        m_process.start(
            QStringLiteral(TABULO_CREATE_HELPER), { db.server(), db.databaseName(), db.user(), db.password() });
    }
    // A failed check returns from the test at once, possibly while the child still holds still. It
    // is stopped and waited for here, before the members go, so that its base folder is not
    // removed under a running program.
    ~OtherStart()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    /** Waits until it holds still before its build; false when it ended or did not get there. */
    bool holdsStill()
    {
        // One deadline covers the whole wait, and each read gets what is left of it: after 10
        // seconds of other output the next wait may last 50. The lower bound of 1 keeps the wait
        // from being called with 0.
        QDeadlineTimer deadline(60000);
        while (!m_output.contains("angehalten\n") && !deadline.hasExpired()) {
            if (!m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                break;
            // Output can arrive in pieces, so it is collected and the marker is looked for in the
            // whole, even when one read ends in the middle of the word.
            m_output += m_process.readAllStandardOutput();
        }
        return m_output.contains("angehalten\n");
    }

    /** Lets it go on and returns its result. */
    QString goOn()
    {
        // Call this after holdsStill() has returned true. No event loop runs in the test, so the
        // written line goes out to the child during waitForFinished().
        m_process.write("weiter\n");
        m_process.waitForFinished(120000);
        m_output += m_process.readAllStandardOutput();
        // The marker is 11 bytes long, ten letters and the line feed, so the text from there on is
        // what the child printed after it was let go. With "angehalten", a line feed, "1" and
        // another line feed this gives "1".
        return QString::fromUtf8(m_output.mid(m_output.indexOf("angehalten\n") + 11)).trimmed();
    }

    /** Kills it and waits until the server has ended its sessions. */
    void kill(const QList<qint64> &sessions)
    {
        // The caller collects the sessions while the child is alive; after the kill they may be
        // gone from the server's lists at any moment. The wait matters because a lock lasts as
        // long as its session, and the next start would still take the build for a running one.
        m_process.kill();
        m_process.waitForFinished(30000);
        waitUntilGone(m_db, sessions);
    }

    /** What it reported, for a failure's message. */
    QString errors()
    {
        // What was read earlier is no longer in the process's own buffer, so m_output is put in
        // front of the rest.
        return QString::fromUtf8(m_output + m_process.readAllStandardOutput() + m_process.readAllStandardError());
    }

private:
    // Held by reference: the test declares its TestDatabase before the OtherStart, so it is
    // destroyed after it.
    const TestDatabase &m_db;
    // Declared before m_process and so destroyed after it.
    QTemporaryDir m_base;
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

/** A new database exists whole or not at all, whatever happens while it is made. */
class DatabaseCreationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test row, a failed one included. A script left behind would
    // make the next QFile::copy() to the same path fail, because copy() does not overwrite.
    void cleanup() { QFile::remove(tableScriptPath()); }

    void failingStatement_leavesNothing_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void failingStatement_leavesNothing()
    {
        QFETCH(QString, engine);
        TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        // The first statement is sound and leaves a table in the build before the second one
        // fails, so there is something to clear away. The third would run if the creation went on
        // after the error.
        writeScript({ QStringLiteral("Count=3"), QStringLiteral("SQL1=Create Table Eins (Name varchar(20))"),
            QStringLiteral("SQL2=Kein SQL"), QStringLiteral("SQL3=Create Table Drei (Name varchar(20))") });

        cDaskrel daskrel;
        // The code names the statement that failed: -42 for SQL2 here, as -41 stands for SQL1 in
        // runningBuild_isLeftAlone.
        QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), -42);
        QCOMPARE(databasesLike(db), QStringList());

        // The next start finds no half-made database and builds it whole from a sound script.
        QVERIFY(QFile::remove(tableScriptPath()));
        // copy() does not replace an existing file, hence the removal just before.
        QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScriptPath()));
        QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), 1);
        Db::Connection connection;
        connection.open(db.server(), db.databaseName(), db.user(), db.password());
        Db::Recordset version;
        version.open(QStringLiteral("Select Version from VersionsInfo"), connection);
        QCOMPARE(version.recordCount(), 1);
        QVERIFY(!connection.tableSpelling(QStringLiteral("Kunden")).isEmpty());
        // Closed before the names are counted: on SQLite an open connection keeps -wal and -shm
        // files next to the database, and databasesLike() would list them too.
        connection.close();
        QCOMPARE(databasesLike(db).size(), 1);
    }

    void diskFull_isToldPlainlyAndLeavesNothing_data()
    {
        // Each row fills one of the two columns. An empty text leaves that restriction out.
        QTest::addColumn<QString>("disk");
        QTest::addColumn<QString>("fileLimit");
        // A disk that fills while the tables are committed, and one that fills while they are written into
        // the file; and a program that may write no file larger than 64 KiB.
        QTest::newRow("full while committing") << QStringLiteral("200k") << QString();
        QTest::newRow("full while writing the file") << QStringLiteral("600k") << QString();
        QTest::newRow("file size limit") << QString() << QStringLiteral("65536");
    }
    void diskFull_isToldPlainlyAndLeavesNothing()
    {
        QFETCH(QString, disk);
        QFETCH(QString, fileLimit);
        // SQLite alone, since its database is a file in a folder of the test's choice and that
        // folder can lie on a small disk. This object supplies the name and, for the row without a
        // disk, the folder.
        TestDatabase db(QStringLiteral("sqlite"), TestDatabase::Setup::NoDatabase);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScriptPath()));
        QString folder = db.server();
        // Declared outside the branch so that the disk lives until the folder has been listed. In
        // the row with the file limit none is made.
        std::optional<SmallDisk> small;
        if (!disk.isEmpty()) {
            small.emplace(disk);
            if (!small->isMounted())
                QSKIP("needs the rights to mount a small file system");
            folder = small->path();
        }
        // The creation runs in the helper program, so that a limit on the size of its files does
        // not bind the test itself.
        QProcess helper;
        QStringList arguments { folder, db.databaseName(), db.user(), db.password() };
        if (!fileLimit.isEmpty())
            arguments << fileLimit;
        helper.start(QStringLiteral(TABULO_CREATE_HELPER), arguments);
        QVERIFY(helper.waitForFinished(120000));
        const QString output = QString::fromUtf8(helper.readAllStandardOutput()).trimmed();
        const QString events = QString::fromUtf8(helper.readAllStandardError());
        // The pattern also matches journals and the hidden builds, but not the builds' lock file,
        // which ends in ".lock". The list is taken now and compared last, so a wrong result code
        // or message is reported first.
        QStringList left = QDir(folder).entryList({ QStringLiteral("*.sqlite*") }, QDir::Files | QDir::Hidden);

        // Never "-40": there is no statement 0. What failed is the creation as a whole, or one statement.
        QVERIFY2(output == QStringLiteral("-3")
                || (output.startsWith(QStringLiteral("-4")) && output != QStringLiteral("-40")),
            qPrintable(output + QLatin1Char(' ') + events));
        if (!disk.isEmpty()) {
            // On a full disk the creation fails as a whole. A statement's number, which the check
            // above still allows for the file limit, is not accepted here.
            QCOMPARE(output, QStringLiteral("-3"));
            QVERIFY2(events.startsWith(QStringLiteral("CreateDatabase: Datenbank ") + db.databaseName()
                         + QStringLiteral(" konnte nicht erstellt werden")),
                qPrintable(events));
            QVERIFY2(events.contains(QStringLiteral("voll")), qPrintable(events));
        } else {
            // A write beyond the file limit may be reported as a full disk or as a read or write
            // error, so either message will do.
            QVERIFY2(events.contains(QStringLiteral("Der Datenträger oder die Datenbank ist voll."))
                    || events.contains(QStringLiteral("Beim Lesen oder Schreiben der Datenbankdatei")),
                qPrintable(events));
        }
        QCOMPARE(left, QStringList());
    }

    void absurdCount_isRefusedBeforeAnyStatement_data()
    {
        TestDatabase::addEngineColumn();
        QTest::addColumn<QString>("count");
        for (const QString &engine : TestDatabase::engines()) {
            // The three counts stand for three kinds of bad input: a number far beyond the
            // statements present, a text that is no number, and a number below zero.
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
        // SQL1 is sound, so nothing but the count can cause the refusal.
        writeScript({ QStringLiteral("Count=") + count, QStringLiteral("SQL1=Create Table Eins (Name varchar(20))") });
        const QByteArray before = readFile(tableScriptPath());

        cDaskrel daskrel;
        QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
        QCOMPARE(
            daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), cDaskrel::ScriptInvalid);

        QCOMPARE(spy.size(), 1);
        // Argument 1 of the signal is the description. It has to quote the count as the script
        // gives it, so that the user finds the place.
        QVERIFY2(spy.at(0).at(1).toString().contains(count), qPrintable(spy.at(0).at(1).toString()));
        // The refusal must leave the script as it is, byte for byte.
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
        // The file is buffered, so it is closed before its bytes are read for the comparison and
        // before UpdateDatabase() opens it.
        script.close();
        const QByteArray before = readFile(file);

        cDaskrel daskrel;
        QCOMPARE(daskrel.UpdateDatabase(db.server(), db.databaseName(), db.user(), db.password(), file),
            cDaskrel::UpdateFailed);
        QCOMPARE(readFile(file), before);
        // cleanup() removes tables.sql and nothing else, so this script is removed here.
        QFile::remove(file);
    }

    void shortScript_isRefusedBeforeTheRename_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void shortScript_isRefusedBeforeTheRename()
    {
        QFETCH(QString, engine);
        TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        // The script runs without a failing statement, but its "Count" stops before the version table.
        QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScriptPath()));
        // The copy takes over the permissions of its source, which may be read-only, and
        // writeValue() has to change the file.
        QFile::setPermissions(tableScriptPath(), QFile::ReadOwner | QFile::WriteOwner);
        // With a count of 30 the statements after the thirtieth are not run, VersionsInfo among
        // them. The repair below raises it to 96, which covers that table; the number has to
        // follow when tables.sql changes.
        QVERIFY(IniFile::writeValue(
            tableScriptPath(), QStringLiteral("SQL"), QStringLiteral("Count"), QStringLiteral("30")));

        cDaskrel daskrel;
        QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
        QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()),
            cDaskrel::ScriptIncomplete);
        QCOMPARE(spy.size(), 1);
        QVERIFY2(spy.at(0).at(1).toString().contains(QStringLiteral("VersionsInfo")),
            qPrintable(spy.at(0).at(1).toString()));
        QVERIFY2(spy.at(0).at(2).toString().startsWith(QStringLiteral("CreateTables: Datei ")),
            qPrintable(spy.at(0).at(2).toString()));
        QCOMPARE(databasesLike(db), QStringList());

        // Repaired, the script makes the database on the next start.
        QVERIFY(IniFile::writeValue(
            tableScriptPath(), QStringLiteral("SQL"), QStringLiteral("Count"), QStringLiteral("96")));
        QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), 1);
        QCOMPARE(databasesLike(db).size(), 1);
    }

    void staleBuilds_areRemovedAtEveryStart_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void staleBuilds_areRemovedAtEveryStart()
    {
        QFETCH(QString, engine);
        TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScriptPath()));
        cDaskrel daskrel;
        // The finished database comes first, so that the second start below has nothing to create
        // and can only clear away.
        QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), 1);

        // Killed programs left builds behind: one long ago, one a minute ago, one of an earlier version.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QString prefix = QStringLiteral(".") + db.databaseName() + QStringLiteral("~neu-");
        // With a current time of 1700000000 the first name ends in "~neu-1699992800-aaaa1111" and
        // the second in "~neu-1699999940-bbbb2222". The third carries no time, so its age cannot
        // be read from the name and it has to go all the same.
        const QStringList builds { prefix + QString::number(now - 7200) + QStringLiteral("-aaaa1111"),
            prefix + QString::number(now - 60) + QStringLiteral("-bbbb2222"), prefix + QStringLiteral("0123456789ab") };
        Db::Connection connection = master(db);
        for (const QString &name : builds)
            connection.execute(QStringLiteral("Create Database [") + name + QLatin1Char(']'));
        connection.close();
        // A program killed while writing leaves a journal beside its SQLite build. It is a file of
        // its own and has to disappear together with the build.
        if (engine == QLatin1String("sqlite")) {
            QFile journal(QDir(db.server()).filePath(builds.at(1) + QStringLiteral(".sqlite-journal")));
            QVERIFY(journal.open(QIODevice::WriteOnly));
        }

        // The database exists: the start removes them all the same, since no build runs now.
        QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), 1);
        const QString suffix = engine == QLatin1String("sqlite") ? QStringLiteral(".sqlite") : QString();
        // The single expected entry covers the three builds, the journal and the kept database in
        // one comparison.
        QCOMPARE(databasesLike(db), QStringList { db.databaseName() + suffix });
    }

    void concurrentFirstStarts_allOpenTheOneDatabase_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void concurrentFirstStarts_allOpenTheOneDatabase()
    {
        // Colleagues start the program on a new database at the same moment: each builds a copy, one takes
        // the name, and the others drop theirs and open that one.
        QFETCH(QString, engine);
        TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScriptPath()));
        // A QProcess can be neither copied nor moved, so the vector holds pointers.
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int n = 0; n < 6; ++n) {
            starts.push_back(std::make_unique<QProcess>());
            starts.back()->start(
                QStringLiteral(TABULO_CREATE_HELPER), { db.server(), db.databaseName(), db.user(), db.password() });
        }
        const QString suffix = engine == QLatin1String("sqlite") ? QStringLiteral(".sqlite") : QString();
        qsizetype buildsAtOnce = 0;
        QDeadlineTimer deadline(180000);
        // Samples the names while the starts run and keeps the highest number of builds seen at
        // once. The finished database is taken out of the list first, since it is no build.
        for (;;) {
            // A process's end is noticed while it is waited for.
            const auto running = std::find_if(
                starts.begin(), starts.end(), [](const auto &start) { return start->state() != QProcess::NotRunning; });
            if (running == starts.end() || deadline.hasExpired())
                break;
            QStringList builds = databasesLike(db);
            builds.removeAll(db.databaseName() + suffix);
            buildsAtOnce = qMax(buildsAtOnce, builds.size());
            (*running)->waitForFinished(10);
        }
        for (const auto &start : starts) {
            // waitForFinished() returns false for a process that has already ended, hence the look
            // at the state first.
            QVERIFY(start->state() == QProcess::NotRunning || start->waitForFinished(60000));
            const QString result = QString::fromUtf8(start->readAllStandardOutput()).trimmed();
            QVERIFY2(result == QLatin1String("1"),
                qPrintable(result + QLatin1Char(' ') + QString::fromUtf8(start->readAllStandardError())));
        }
        // Guards the test itself: had the starts run one after the other, the results above would
        // say nothing about a race for the name.
        QVERIFY2(buildsAtOnce >= 2, "the starts never built at the same time");
        QCOMPARE(databasesLike(db), QStringList { db.databaseName() + suffix });
    }

    void runningBuild_isLeftAlone_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void runningBuild_isLeftAlone()
    {
        QFETCH(QString, engine);
        TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        // Another program is building the database right now, held still where nothing but the build's
        // lock keeps it: the hidden database exists, and no session is connected to it.
        OtherStart other(db);
        QVERIFY2(other.holdsStill(), qPrintable(other.errors()));
        // The names are kept to be compared after this program's own attempt, so that a build
        // swapped for another would be noticed as well as a missing one.
        const QStringList running = databasesLike(db);
        QCOMPARE(running.size(), 1);
        QCOMPARE(sessionsOn(db, running.first()), 0);

        // This program's own build fails at once; the other's stays.
        writeScript({ QStringLiteral("Count=1"), QStringLiteral("SQL1=Kein SQL") });
        cDaskrel daskrel;
        // -41 shows that a build of this program was begun and failed at its first statement. Its
        // remains must be gone while the list stays as it was.
        QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), -41);
        QCOMPARE(databasesLike(db), running);

        QVERIFY2(other.goOn() == QLatin1String("1"), qPrintable(other.errors()));
        const QString suffix = engine == QLatin1String("sqlite") ? QStringLiteral(".sqlite") : QString();
        QCOMPARE(databasesLike(db), QStringList { db.databaseName() + suffix });
    }

    void killedBuild_goesAtTheNextStart_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void killedBuild_goesAtTheNextStart()
    {
        QFETCH(QString, engine);
        TestDatabase db(engine, TestDatabase::Setup::NoDatabase);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        OtherStart other(db);
        QVERIFY2(other.holdsStill(), qPrintable(other.errors()));
        QCOMPARE(databasesLike(db).size(), 1);
        // The argument is evaluated before kill() is entered, so the sessions are listed while the
        // child still lives.
        other.kill(buildSessions(db));

        QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScriptPath()));
        cDaskrel daskrel;
        QCOMPARE(daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password()), 1);
        const QString suffix = engine == QLatin1String("sqlite") ? QStringLiteral(".sqlite") : QString();
        QCOMPARE(databasesLike(db), QStringList { db.databaseName() + suffix });
    }

    void databaseInAFolder_followsTheFoldersRules()
    {
        // A team's folder: its group, handed on to new files (setgid), and a umask that lets the group write.
        TestDatabase db(QStringLiteral("sqlite"), TestDatabase::Setup::NoDatabase);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScriptPath()));
        const QByteArray folder = QFile::encodeName(db.server());
        const gid_t team = 100;
        // The user id -1 leaves the owner unchanged; just the group is set.
        if (::chown(folder.constData(), uid_t(-1), team) != 0)
            QSKIP("needs the rights to give the folder another group");
        QVERIFY(::chmod(folder.constData(), 02775) == 0);
        // The umask belongs to the whole process. It is put back before the first check, because a
        // failing check returns from the test; that is why the result is stored and compared
        // later.
        const mode_t umask = ::umask(002);
        cDaskrel daskrel;
        const qint32 result = daskrel.DatabaseExist(db.server(), db.databaseName(), db.user(), db.password());
        Db::Connection connection;
        connection.open(db.server(), db.databaseName(), db.user(), db.password());
        connection.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Müller')"));
        ::umask(umask);
        QCOMPARE(result, 1);

        const QString file = QDir(db.server()).filePath(db.databaseName() + QStringLiteral(".sqlite"));
        // SQLite deletes the -wal and -shm files when the last connection closes, so the modes are
        // read while this one is open. The insert above makes sure that both files exist.
        for (const QString &path : QStringList { file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm") }) {
            struct stat info = {};
            QVERIFY2(::stat(QFile::encodeName(path).constData(), &info) == 0, qPrintable(path));
            // 07777 masks out the file type. 0664 is what 0666 leaves under a umask of 002.
            QCOMPARE(info.st_mode & 07777, mode_t(0664));
            QCOMPARE(info.st_gid, team);
        }
        connection.close();
        struct stat info = {};
        QVERIFY(::stat(folder.constData(), &info) == 0);
        // A shared folder keeps its mode, unlike the per-user data folder in
        // databaseFiles_arePrivateToTheAccount, which is tightened.
        QCOMPARE(info.st_mode & 07777, mode_t(02775));
    }

    void databaseFiles_arePrivateToTheAccount()
    {
        // The per-user data folder holds customers' passwords.
        const QString folder = PlatformFolders::userDataFolder();
        QVERIFY(!folder.isEmpty());
        // The data folder is not a temporary one of the test, so the process id keeps the file
        // apart from other databases there.
        const QString name = QStringLiteral("Modus%1").arg(QCoreApplication::applicationPid());
        const QString file = QDir(folder).filePath(name + QStringLiteral(".sqlite"));
        QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScriptPath()));
        // Opened to group and others beforehand, so that the check after the creation shows that
        // the mode was changed and not private from the start.
        QVERIFY(QFile::setPermissions(folder,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                | QFile::ReadOther | QFile::ExeOther));
        // A missing file does not count as private, so the check cannot pass because a path is
        // wrong or a file was not made.
        const auto isPrivate = [](const QString &path) {
            const QFileInfo info(path);
            return info.exists()
                && !(info.permissions()
                    & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                        | QFile::ExeOther));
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
        // The loose file mode is 0644. With the three execute bits the folder gets 0755, the state
        // that an opening must tighten.
        QVERIFY(QFile::setPermissions(folder, loose | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
        connection.open(Db::Connection::localServer(), name, QString(), QString());
        QVERIFY(isPrivate(folder));
        QVERIFY(isPrivate(file));
        connection.close();
        // No TestDatabase stands behind this name, so the test removes the file itself.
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
        // Both places of %1 get the same number: n = 2 gives "SQL2=Insert into Eins (Name) Values
        // ('Zeile 2')". With the Create Table in front that makes the 4000 lines announced by
        // "Count".
        for (int n = 2; n <= 4000; ++n)
            lines << QStringLiteral("SQL%1=Insert into Eins (Name) Values ('Zeile %1')").arg(n);
        writeScript(lines);

        QProcess helper;
        helper.start(
            QStringLiteral(TABULO_CREATE_HELPER), { db.server(), db.databaseName(), db.user(), db.password() });
        QVERIFY(helper.waitForStarted(30000));
        // Killed once its build has begun under the hidden name.
        QDeadlineTimer deadline(60000);
        // Ends when a build appears, the time is up or the helper is gone. The wait of 20 ms is
        // the pause between two looks and also lets the process's end be noticed.
        while (databasesLike(db).isEmpty() && !deadline.hasExpired() && helper.state() == QProcess::Running)
            helper.waitForFinished(20);
        // These two checks make sure that the kill falls into a build; a helper that had already
        // finished would prove nothing.
        QCOMPARE(helper.state(), QProcess::Running);
        QVERIFY(!databasesLike(db).isEmpty());
        helper.kill();
        QVERIFY(helper.waitForFinished(30000));

        Db::Connection connection = master(db);
        // The hidden build may still be there, since no later start has cleared it away. What must
        // not exist is the plain name.
        QVERIFY(!connection.databaseNames().contains(db.databaseName()));
        connection.close();
        // No further start follows in this test, so the build is dropped by hand.
        dropBuildsLeftBehind(db);
    }
};

QTEST_GUILESS_MAIN(DatabaseCreationTest)
#include "DatabaseCreationTest.moc"
