/*
 * Starts the real program as a child process and judges it from outside, by its exit status, exit
 * code, error output and the files it leaves. Test and child meet in the same settings store and
 * folders, so the tests cannot run side by side. init() resets the database and the table script
 * before each test but not the stored login, so each test stores or removes the login itself
 * before it calls runProgram().
 */
#include <PlatformFolders.h>
#include <ProgramInfo.h>
#include <SettingsStore.h>
#include <TestDatabase.h>
#include <qvWinSock.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// Every value is scrambled before it is saved, the empty ones too. An empty server name counts as
// no stored login, even though the entries exist.
void storeLogin(const QString &server)
{
    const QString app = QString::fromUtf8(ProgramInfo::title);
    const QString key = QString::fromLatin1(qvWinSock::SettingsKey);
    const auto store = [&](const char *name, const QString &value) {
        SettingsStore::save(
            app, QStringLiteral("Main"), QString::fromLatin1(name), qvWinSock::ScrambleSetting(value, key));
    };
    store("Server", server);
    store("Catalog", QStringLiteral("Tabulo"));
    store("User", QString());
    store("Password", QString());
}

struct Run
{
    // The defaults stand for a run that did not start or did not finish in time, so such a run
    // fails the first check on the status.
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString messages;
};

// Starts the program unattended: it answers every question safely and closes its main window itself.
// Without a display: no platform named, no X11 or Wayland display.
Run runProgram(bool display = true)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TABULO_UNATTENDED"), QStringLiteral("1"));
    // Lets the child run on a machine without a screen; the block below takes it out again for the
    // run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!display) {
        for (const char *name : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
            env.remove(QString::fromLatin1(name));
    }
    program.setProcessEnvironment(env);
    // No arguments are passed, since a "-platform" option would also count as a display.
    program.start(QStringLiteral(TABULO_PROGRAM), {});
    Run run;
    // Allows 30 seconds to start and 120 to finish, so a program that hangs on a dialog fails the
    // test instead of blocking it.
    if (!program.waitForStarted(30000) || !program.waitForFinished(120000)) {
        program.kill();
        // Reaps the killed process before the QProcess goes out of scope.
        program.waitForFinished(5000);
        return run;
    }
    run.status = program.exitStatus();
    run.code = program.exitCode();
    // The child writes each question it was asked here as "Meldung [title]: text" when its run
    // ends, encoded as UTF-8.
    run.messages = QString::fromUtf8(program.readAllStandardError());
    return run;
}

QString localDatabase()
{
    return QDir(PlatformFolders::userDataFolder()).filePath(QStringLiteral("Tabulo.sqlite"));
}

QString tableScript()
{
    return QDir(PlatformFolders::systemFolder()).filePath(QStringLiteral("tables.sql"));
}

} // namespace

class ProgramExitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QDir().mkpath(PlatformFolders::systemFolder());
        QDir().mkpath(PlatformFolders::userDataFolder());
        QFile::remove(localDatabase());
        // QFile::copy() does not overwrite, so a script left by an earlier test would make the
        // next copy fail. Removing a file that is absent only returns false, which is ignored.
        QFile::remove(tableScript());
    }

    void freshDatabase_startsAndEndsCleanly()
    {
        QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScript()));
        storeLogin(QStringLiteral("(lokal)"));

        const Run run = runProgram();

        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.code == 0, qPrintable(run.messages));
        // Each reported question starts with this word, so its absence means that the start and
        // the end asked nothing.
        QVERIFY2(!run.messages.contains(QStringLiteral("Meldung")), qPrintable(run.messages));
        QVERIFY(QFile::exists(localDatabase()));
        // The window's own closing code ran: it stores the window's placement.
        const QString app = QString::fromUtf8(ProgramInfo::title);
        QVERIFY(!SettingsStore::get(app, QStringLiteral("Main"), QStringLiteral("frmMain_WindowState")).isEmpty());

        // The lock a build holds goes with the build: nothing hidden stays beside the database.
        QCOMPARE(QDir(PlatformFolders::userDataFolder()).entryList(QDir::Files | QDir::Hidden).filter(u".lock"),
            QStringList());

        // A second start on the database the first one made.
        const Run again = runProgram();
        // init() does not run between the two starts, so this one opens the existing database
        // instead of making one.
        QCOMPARE(again.status, QProcess::NormalExit);
        QVERIFY2(again.code == 0, qPrintable(again.messages));
    }

    void noStoredLogin_endsWithTheReason_data()
    {
        QTest::addColumn<bool>("emptyServer");
        QTest::newRow("nothing stored") << false;
        QTest::newRow("no server") << true;
    }
    void noStoredLogin_endsWithTheReason()
    {
        QFETCH(bool, emptyServer);
        const QString app = QString::fromUtf8(ProgramInfo::title);
        // A login stored by an earlier test survives init(), so it has to be removed here for
        // "nothing stored" to be true.
        for (const char *key : { "Server", "Catalog", "User", "Password" })
            SettingsStore::remove(app, QStringLiteral("Main"), QString::fromLatin1(key));
        if (emptyServer)
            storeLogin(QString());

        const Run run = runProgram();

        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.code == 1, qPrintable(run.messages));
        // Told once, as the program's own message, and nothing else.
        QVERIFY2(run.messages.count(QStringLiteral("Es ist keine Anmeldung an einer Datenbank gespeichert.")) == 1,
            qPrintable(run.messages));
        QVERIFY2(run.messages.contains(QStringLiteral("Meldung [")), qPrintable(run.messages));
        QVERIFY2(!run.messages.contains(QStringLiteral("ScriptedPrompts")), qPrintable(run.messages));
        QVERIFY(!QFile::exists(localDatabase()));
    }

    void noDisplay_endsWithTheReason()
    {
        // Script and login are both in place, which leaves the missing display as the only reason
        // for the start to fail.
        QVERIFY(QFile::copy(TestDatabase::tablesScript(), tableScript()));
        storeLogin(QStringLiteral("(lokal)"));

        const Run run = runProgram(false);

        // The program has to notice this before it creates its application object; an abort inside
        // Qt would show up as CrashExit.
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.code == 1, qPrintable(run.messages));
        QVERIFY2(run.messages.contains(QStringLiteral("Es ist keine Anzeige vorhanden")), qPrintable(run.messages));
        QVERIFY2(run.messages.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen")), qPrintable(run.messages));
        QVERIFY(!QFile::exists(localDatabase()));
    }

    void failedLogin_endsCleanlyWithTheReason()
    {
        // Nothing listens on port 1 of this machine.
        storeLogin(QStringLiteral("127.0.0.1:1"));

        const Run run = runProgram();

        // A start that fails says so by its exit code too.
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.code == 1, qPrintable(run.messages));
        QVERIFY2(
            run.messages.contains(QStringLiteral("Die Anmeldung am Server ist misslungen.")), qPrintable(run.messages));
        QVERIFY2(run.messages.contains(QStringLiteral("127.0.0.1")), qPrintable(run.messages));
        // The title in brackets shows that the reason came as a message of the program and not as
        // stray error output.
        QVERIFY2(run.messages.contains(QStringLiteral("Meldung [") + QString::fromUtf8(ProgramInfo::title) + u']'),
            qPrintable(run.messages));
    }

    void missingTableScript_failedStartEndsWithErrorCode()
    {
        // A new database without "tables.sql" in the system folder cannot be made.
        storeLogin(QStringLiteral("(lokal)"));

        // No script is copied in this test and init() removed any older one, so the file is
        // certain to be missing.
        const Run run = runProgram();

        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.code == 1, qPrintable(run.messages));
        QVERIFY2(run.messages.contains(QStringLiteral("-5")), qPrintable(run.messages));
        QVERIFY2(run.messages.contains(QStringLiteral("tables.sql")), qPrintable(run.messages));
        QVERIFY(!QFile::exists(localDatabase()));
    }

    void brokenTableScript_leavesNoDatabase()
    {
        QFile script(tableScript());
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("[SQL]\r\nCount=3\r\nSQL1=Create Table Eins (Name varchar(20))\r\nSQL2=Das ist kein SQL\r\n"
                     "SQL3=Create Table Drei (Name varchar(20))\r\n");
        script.close();
        storeLogin(QStringLiteral("(lokal)"));

        // The second start must fail in just the same way: a half-made database left by the first
        // would change its result.
        for (int start = 0; start < 2; ++start) {
            const Run run = runProgram();
            QCOMPARE(run.status, QProcess::NormalExit);
            QVERIFY2(run.code == 1, qPrintable(run.messages));
            QVERIFY2(run.messages.contains(QStringLiteral("Rückgabewert: -42")), qPrintable(run.messages));
            QVERIFY2(run.messages.contains(QStringLiteral("SqLZeile 2")), qPrintable(run.messages));
            QVERIFY(!QFile::exists(localDatabase()));
        }
        // Matches the suffix anywhere in a name, hidden files included, so a database under a
        // temporary name such as "x.sqlite.tmp" would be found too.
        QCOMPARE(QDir(PlatformFolders::userDataFolder()).entryList(QDir::Files | QDir::Hidden).filter(u".sqlite"),
            QStringList());
    }
};

// A QCoreApplication is enough here, because the windows belong to the child process.
QTEST_GUILESS_MAIN(ProgramExitTest)
#include "ProgramExitTest.moc"
