/*
 * Runs the start-up routine Main() inside the test process and checks its result, the messages
 * shown, the stored records and the windows left behind. Windows, connection, settings and local
 * databases are shared by the whole program, so reset() runs before and after each test function.
 * A typical test stores a login, creates a ScriptedPrompts that answers and records the messages,
 * sets a factory for the main window and, where needed, a runner for the options dialog, and then
 * calls Main(). A few tests check the helpers for version, debug switch and report folder
 * directly.
 */
#include "ProgramFixture.h"

#include "Globals.h"
#include "Startup.h"
#include "frmOption.h"
#include "frmSplash.h"

#include <PlatformFolders.h>
#include <ScriptedPrompts.h>
#include <TestDatabase.h>
#include <cDaskrel.h>
#include <db/DbError.h>
#include <db/Recordset.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>
#include <QTest>

#include <sys/stat.h>

using namespace modGeneral;
using namespace ProgramFixture;

namespace {

// The blanks after "falsch" are part of the message; the tests compare it character by character.
const QString loginFailure = QStringLiteral("Die Anmeldung am Server ist misslungen.\n"
                                            "\n"
                                            "Mögliche Ursachen sind:\n"
                                            "\n"
                                            "- SQL-Servername existiert nicht.\n"
                                            "- Benutzername oder Passwort falsch                         \n"
                                            "- Ungenügend Rechte (auf den SQL-Server)\n"
                                            "\n");

} // namespace

/** Start of the main program: the installed-programs record, the database, the version check, the hand-over. */
class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstStart_requestsOptionsDialogBeforeAnything();
    void firstStart_optionsDialogCoversTheSplash();
    void firstStart_oneConfirmationOpensLocalDatabase();
    void localServer_createsDatabaseAndShowsMainWindow();
    void refusedLogin_showsLoginFailureTwiceAndEnds_data();
    void refusedLogin_showsLoginFailureTwiceAndEnds();
    void failedCheck_showsResultAndClosesSplash();
    void mainWindowLoadFails_endsWithMessage();
    void versionCheck_decidesStart_data();
    void versionCheck_decidesStart();
    void isVersionCompatible_data();
    void isVersionCompatible();
    void hostedServer_keepsCatalogOnlyWhenExact_data();
    void hostedServer_keepsCatalogOnlyWhenExact();
    void debugSwitch_data();
    void debugSwitch();
    void unwritableFolders_areReported();
    void withoutHome_nothingIsWrittenBelowRoot();
    void protectedLocalDatabase_staysProtectedAndOpensForReading_data();
    void protectedLocalDatabase_staysProtectedAndOpensForReading();
    void olderDatabase_parentRuleToldAtStart_data();
    void olderDatabase_parentRuleToldAtStart();
    void reportFolder_data();
    void reportFolder();

private:
    // A member, because QTemporaryDir deletes its folder on destruction while TABULO_DEV_DIR goes
    // on pointing to it between the tests.
    QTemporaryDir m_developmentFolder;
};

void StartupTest::initTestCase()
{
    QVERIFY(m_developmentFolder.isValid());
    // "/debug" works in the development folder; here it is one of the test's own.
    qputenv("TABULO_DEV_DIR", QFile::encodeName(m_developmentFolder.path()));
    // firstStart_oneConfirmationOpensLocalDatabase() expects this name as the stored user.
    qputenv("USER", "anna");
    // The tests that create a database need the table script in the system folder. An earlier copy
    // is removed first, as QFile::copy() does not overwrite.
    QVERIFY(provideTableScript());
}

void StartupTest::init()
{
    // Removes settings and database files that an aborted earlier run may have left, and installs
    // a dialog runner that fails the test when the options dialog is requested without the test
    // expecting it.
    reset();
}

void StartupTest::cleanup()
{
    // Runs even when a check has returned early. It also replaces the runner and the factory,
    // whose lambdas may hold references to locals of the finished test.
    reset();
}

// With no stored login, Main() has to ask for the options before it shows a message or loads the
// main window. The runner notes the state at the moment it is called and stores nothing, so the
// start ends there.
void StartupTest::firstStart_requestsOptionsDialogBeforeAnything()
{
    ScriptedPrompts prompts;
    int dialogs = 0;
    // With -1 as the start value, a runner that was not called differs from one that found 0
    // prompts.
    qsizetype promptsBefore = -1;
    bool splashShown = false;
    setOptionsDialogRunner([&] {
        ++dialogs;
        promptsBefore = prompts.prompts().size();
        // Taken inside the runner, because the splash no longer exists once Main() has returned.
        splashShown = splashForm() && splashForm()->isVisible();
    });
    bool mainWindowLoaded = false;
    setMainWindowFactory([&] {
        mainWindowLoaded = true;
        return new FakeMainWindow;
    });

    QVERIFY(!Main(commandLine()));

    QCOMPARE(dialogs, 1);
    QCOMPARE(promptsBefore, 0);
    QVERIFY(splashShown);
    // The user left the server empty: the program ends without a word.
    QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.prompts().value(0).text));
    QVERIFY(!mainWindowLoaded);
    QVERIFY(!splashForm());
    // Recorded although the program ends.
    QCOMPARE(installedRecord(QStringLiteral("Path")), QCoreApplication::applicationDirPath());
    // The minor number is written with two digits and the revision with four, so version 1.1.90 is
    // recorded as 1.01.0090.
    QCOMPARE(installedRecord(QStringLiteral("Version")), QStringLiteral("1.01.0090"));
}

void StartupTest::firstStart_optionsDialogCoversTheSplash()
{
    ScriptedPrompts prompts;
    // The options dialog the start-up itself opens, looked at once it is up and then closed.
    setOptionsDialogRunner(nullptr);
    QRect dialogFrame;
    QRect splashFrame;
    bool splashShown = false;
    // The dialog runs its own event loop inside Main(), so the test gets a look at it through a
    // timer that fires in that loop.
    QTimer look;
    look.setInterval(10);
    connect(&look, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<frmOption *>(QApplication::activeModalWidget());
        // An early tick may find no modal widget, one of another type, for which the cast gives
        // null, or a dialog not yet visible. The timer then tries again 10 ms later.
        if (!dialog || !dialog->isVisible())
            return;
        look.stop();
        splashShown = splashForm() && splashForm()->isVisible();
        // Without a visible splash the rectangle stays empty and the checks after Main() fail,
        // instead of a null pointer being used here.
        if (splashShown)
            splashFrame = splashForm()->frameGeometry();
        dialogFrame = dialog->frameGeometry();
        // Ends the dialog's event loop without saving a login, so Main() can go on and return
        // false.
        dialog->reject();
    });
    look.start();
    setMainWindowFactory([] { return new FakeMainWindow; });

    QVERIFY(!Main(commandLine()));

    QVERIFY(splashShown);
    QVERIFY(!splashFrame.isEmpty());
    // No strip of the splash shows beside the dialog, whichever of the two is wider.
    const auto text = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QVERIFY2(dialogFrame.contains(splashFrame),
             qPrintable(QStringLiteral("dialog %1, splash %2").arg(text(dialogFrame), text(splashFrame))));
    const QPoint offset = dialogFrame.center() - splashFrame.center();
    // manhattanLength() adds the horizontal and vertical distance of the two centres: an offset of
    // 12 and 18 gives 30 and passes, 20 and 11 gives 31 and fails.
    QVERIFY2(offset.manhattanLength() <= 30, qPrintable(text(dialogFrame)));
}

// Plays a user who accepts what the options dialog offers: the runner builds the real dialog and
// presses its save button, after which the start continues with the login stored by it.
void StartupTest::firstStart_oneConfirmationOpensLocalDatabase()
{
    ScriptedPrompts prompts;
    // The answers have to be queued in the order of the prompts: Yes for the question, then Ok for
    // the report of the connection test.
    prompts.answerMessage(UiPrompts::Result::Yes);
    prompts.answerMessage(UiPrompts::Result::Ok);
    QString offeredServer;
    setOptionsDialogRunner([&] {
        frmOption dialog;
        SetFormTopmost(&dialog);
        offeredServer = dialog.findChild<QLineEdit *>(QStringLiteral("txtServer"))->text();
        // click() runs directly connected slots before it returns, so the dialog needs no event
        // loop of its own here.
        dialog.findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
    });
    setMainWindowFactory([] { return new FakeMainWindow; });

    QVERIFY(Main(commandLine()));

    QCOMPARE(offeredServer, QStringLiteral("(lokal)"));
    QCOMPARE(prompts.prompts().size(), 2);
    QCOMPARE(prompts.prompts().at(0).icon, UiPrompts::Icon::Question);
    QCOMPARE(prompts.prompts().at(1).text, QStringLiteral("Verbindung-Test erfolgreich abgeschlossen."));
    QCOMPARE(storedPlain(QStringLiteral("Server")), QStringLiteral("(lokal)"));
    // The test types no user name; this is the value of USER from initTestCase().
    QCOMPARE(storedPlain(QStringLiteral("User")), QStringLiteral("anna"));
    QVERIFY(QFileInfo(localDatabaseFile(QStringLiteral("Tabulo"))).isFile());
    QVERIFY(mainWindow() && mainWindow()->isVisible());
    QVERIFY(!splashForm());
}

// The plain successful start: the database file does not exist yet, as reset() has removed it, and
// Main() has to create it, connect and hand over to the main window without a single message.
void StartupTest::localServer_createsDatabaseAndShowsMainWindow()
{
    ScriptedPrompts prompts;
    storeLogin(QStringLiteral("(lokal)"), QStringLiteral("Tabulo"), QStringLiteral("anna"), QString());
    FakeMainWindow *created = nullptr;
    setMainWindowFactory([&] {
        // The factory may return a bare pointer: reset() deletes the window through mainWindow().
        created = new FakeMainWindow;
        return created;
    });

    QVERIFY(Main(commandLine()));

    QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.prompts().value(0).text));
    QVERIFY(created);
    QCOMPARE(mainWindow(), created);
    QVERIFY(created->isVisible());
    // FakeMainWindow copies the splash text and the command text in its constructor, so these two
    // checks show the state at the hand-over: the splash still there and the customer query
    // already set.
    QCOMPARE(created->splashInfo, QStringLiteral("Verbunden ... Datensätze lesen ..."));
    QCOMPARE(created->commandText, QStringLiteral("Select * from Kunden ORDER BY Kunde"));
    QVERIFY(!splashForm());

    QVERIFY(QFileInfo(localDatabaseFile(QStringLiteral("Tabulo"))).isFile());
    QVERIFY(DbConnection.isOpen());
    QCOMPARE(DbConnection.database(), QStringLiteral("Tabulo"));
    const QStringList tables = DbConnection.tableNames();
    // A sample of the tables the script creates, not the whole schema.
    for (const char *table : { "Kunden", "Server", "Eigenschaften", "Grid", "VersionsInfo", "sysupdate" })
        QVERIFY2(tables.contains(QString::fromUtf8(table)), table);

    QCOMPARE(installedRecord(QStringLiteral("Path")), QCoreApplication::applicationDirPath());
    QCOMPARE(installedRecord(QStringLiteral("Version")), QStringLiteral("1.01.0090"));
    QCOMPARE(ReportPath, PlatformFolders::userDataFolder() + QStringLiteral("/Rpt/"));
    QVERIFY(QFileInfo(ReportPath).isDir());
}

void StartupTest::refusedLogin_showsLoginFailureTwiceAndEnds_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("user");

    // The folder in this path does not exist, so no database file can be opened in it.
    QTest::newRow("sqlite: no such folder") << "sqlite"
                                            << "/nicht/vorhanden/tabulo"
                                            << "anna";
    // An empty user below stands for the test server's own user, with a wrong password.
    if (TestDatabase::engines().contains(QStringLiteral("postgres"))) {
        // Server and user stay empty because they are known only after the test has set up its
        // TestDatabase; the test then fills them in.
        QTest::newRow("postgres: wrong password") << "postgres" << QString() << QString();
        QTest::newRow("postgres: unknown user") << "postgres" << QString() << "kein_solcher_benutzer";
    }
}

// The runner leaves the stored login as it is, so the second attempt meets the same refusal: a
// message, the dialog, and a second message, after which the program ends.
void StartupTest::refusedLogin_showsLoginFailureTwiceAndEnds()
{
    QFETCH(QString, engine);
    QFETCH(QString, server);
    QFETCH(QString, user);

    // Declared outside the block so that it lives through Main(), which logs in to the server it
    // describes.
    std::unique_ptr<TestDatabase> database;
    if (server.isEmpty()) {
        // An empty server marks the rows that use the PostgreSQL test server. An empty user is
        // replaced by that server's own, so the stored password is then what causes the refusal.
        database = std::make_unique<TestDatabase>(engine, TestDatabase::Setup::NoDatabase);
        QVERIFY2(database->isReady(), qPrintable(database->errorText()));
        server = database->server();
        if (user.isEmpty())
            user = database->user();
    }
    storeLogin(server, QStringLiteral("Tabulo"), user, QStringLiteral("falsch"));
    ScriptedPrompts prompts;
    int dialogs = 0;
    bool splashBack = false;
    setOptionsDialogRunner([&] {
        ++dialogs;
        // The dialog is requested between the two messages, which makes this the place to see
        // whether the splash has returned.
        splashBack = splashForm() && splashForm()->isVisible();
    });
    setMainWindowFactory([] { return new FakeMainWindow; });

    QVERIFY(!Main(commandLine()));

    QCOMPARE(dialogs, 1);
    // The splash steps aside for the message and comes back.
    QVERIFY(splashBack);
    QCOMPARE(prompts.prompts().size(), 2);
    for (const ScriptedPrompts::Prompt &prompt : prompts.prompts()) {
        // The message names the reason the driver gave beneath the usual text.
        QVERIFY2(prompt.text.startsWith(loginFailure + QStringLiteral("Grund:\n")), qPrintable(prompt.text));
        // "Grund:" and its line break take 7 characters, so more than 8 leaves at least 2 for the
        // reason itself.
        QVERIFY2(prompt.text.size() > loginFailure.size() + 8, qPrintable(prompt.text));
        QCOMPARE(prompt.icon, UiPrompts::Icon::Exclamation);
        QCOMPARE(prompt.buttons, UiPrompts::Buttons::Ok);
    }
    QVERIFY(!DbConnection.isOpen());
    QVERIFY(!mainWindow());
    QVERIFY(!splashForm());
}

// A database check that fails for another reason than the login leads to a different message with
// the result code. As in the refused login, the dialog changes nothing, so the check fails a
// second time and a second message follows.
void StartupTest::failedCheck_showsResultAndClosesSplash()
{
    // A folder where the database file belongs: the database can be neither found nor created (-3).
    QTemporaryDir server;
    QVERIFY(server.isValid());
    // A folder at the file's own path stops the creation for root too, whom missing write
    // permission would not hold back.
    QVERIFY(QDir(server.path()).mkdir(QStringLiteral("Tabulo.sqlite")));
    storeLogin(server.path(), QStringLiteral("Tabulo"), QStringLiteral("anna"), QString());
    ScriptedPrompts prompts;
    bool splashClosed = false;
    // Unlike after a refused login, no splash may exist by the time the options dialog is
    // requested.
    setOptionsDialogRunner([&] { splashClosed = !splashForm(); });
    setMainWindowFactory([] { return new FakeMainWindow; });

    QVERIFY(!Main(commandLine()));

    QVERIFY(splashClosed);
    QCOMPARE(prompts.prompts().size(), 2);
    const ScriptedPrompts::Prompt first = prompts.prompts().first();
    const QString expected = QStringLiteral("Bei der Überprüfung der Datenbank ist ein Fehler aufgetreten.\n\n"
                                            "Rückgabewert: -3\n\n"
                                            "Kontaktieren Sie den Support (")
        + supportAddress() + QStringLiteral(")\n\nGrund:\nCreateDatabase: Datenbank Tabulo konnte nicht erstellt werden\n");
    // Compares just the beginning, so further text from the engine may follow.
    QVERIFY2(first.text.startsWith(expected), qPrintable(first.text));
    QCOMPARE(first.icon, UiPrompts::Icon::Critical);
    QCOMPARE(first.buttons, UiPrompts::Buttons::Ok);
    QVERIFY(!mainWindow());
}

// An exception from the window factory has to be caught inside Main() and turned into one message.
// The database itself opens normally, so the options dialog is not requested; the runner from
// reset() would fail the test.
void StartupTest::mainWindowLoadFails_endsWithMessage()
{
    ScriptedPrompts prompts;
    storeLogin(QStringLiteral("(lokal)"), QStringLiteral("Tabulo"), QStringLiteral("anna"), QString());
    // The return type is written out because a lambda that only throws is deduced as returning
    // void and would not fit the factory.
    setMainWindowFactory([]() -> QWidget * {
        throw Db::DbError(Db::DbError::StatementFailed, QStringLiteral("Die Tabelle \"Kunden\" fehlt."));
    });

    QVERIFY(!Main(commandLine()));

    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(prompts.prompts().first().text,
        QStringLiteral("Es ist ein unerwarteter Fehler aufgetreten.\n\nDie Tabelle \"Kunden\" fehlt."));
    QCOMPARE(prompts.prompts().first().icon, UiPrompts::Icon::Critical);
    QVERIFY(!mainWindow());
    // The splash has to go on the error path as well, although no main window took over from it.
    QVERIFY(!splashForm());
}

// Each row says how the version table is prepared, whether "/debug" is given, and what is
// expected: the start goes on or ends, with or without a message.
void StartupTest::versionCheck_decidesStart_data()
{
    QTest::addColumn<QString>("table"); // what the version table holds
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("message"); // the message, or its beginning for an engine's error text
    QTest::addColumn<int>("icon");

    const QString none;
    const QString mismatch
        = QStringLiteral("Die Datenbankversion (2.00.0000) und die Programmversion (1.01.0090) "
                         "sind nicht identisch.\n\nStarten Sie Lumvex um diesen Fehler zu korrigieren.");
    const QString unreadable = QStringLiteral("Die Version der Datenbank konnte nicht gelesen werden.\n\n");
    // Expected as the icon of the mismatch message. In the rows without a message it is a filler,
    // as the test returns before it compares icons.
    const int noIcon = int(UiPrompts::Icon::None);
    const int critical = int(UiPrompts::Icon::Critical);

    QTest::newRow("same version") << "row"
                                  << "1.01.0090" << false << true << none << noIcon;
    QTest::newRow("same version, comma") << "row"
                                         << "1,01,0090" << false << true << none << noIcon;
    // Parts missing at the end are not compared, so "1" agrees with 1.01.0090 on the major number
    // alone.
    QTest::newRow("major only") << "row"
                                << "1" << false << true << none << noIcon;
    QTest::newRow("other version ends") << "row"
                                        << "2.00.0000" << false << false << mismatch << noIcon;
    // The switch does not suppress the message; it lets the start go on after it.
    QTest::newRow("other version, /debug goes on") << "row"
                                                   << "2.00.0000" << true << true << mismatch << noIcon;
    // With no version to compare, the start goes on without a message. This differs from a missing
    // table, which is an error.
    QTest::newRow("empty table") << "empty" << QString() << false << true << none << noIcon;
    QTest::newRow("null version") << "null" << QString() << false << true << none << noIcon;
    QTest::newRow("no version table ends") << "dropped" << QString() << false << false << unreadable << critical;
    QTest::newRow("no version table, /debug goes on")
        << "dropped" << QString() << true << true << unreadable << critical;
}

// Prepares a database with the wanted version table in a folder of its own, closes it, and then
// lets Main() open it through the stored login.
void StartupTest::versionCheck_decidesStart()
{
    QFETCH(QString, table);
    QFETCH(QString, version);
    QFETCH(bool, debug);
    QFETCH(bool, started);
    QFETCH(QString, message);
    QFETCH(int, icon);

    QTemporaryDir server;
    QVERIFY(server.isValid());
    {
        cDaskrel daskrel;
        // DatabaseExist() creates a missing database as well: the folder is empty before this
        // call, and the connection opened next finds the version table in it.
        QCOMPARE(daskrel.DatabaseExist(server.path(), QStringLiteral("Tabulo"), QString(), QString()), 1);
        Db::Connection connection;
        connection.open(server.path(), QStringLiteral("Tabulo"), QString(), QString());
        if (table == QLatin1String("dropped")) {
            connection.execute(QStringLiteral("DROP TABLE [VersionsInfo]"));
        } else {
            // Clears any version already there. "empty" stays at 0 rows, "row" gets one with the
            // text under test and "null" gets one without a value.
            connection.execute(QStringLiteral("Delete from VersionsInfo"));
            if (table == QLatin1String("row"))
                connection.execute(QStringLiteral("Insert into VersionsInfo (Version) values (?)"), { version });
            else if (table == QLatin1String("null"))
                connection.execute(QStringLiteral("Insert into VersionsInfo (Version) values (NULL)"));
        }
        // Closed before Main() opens the same file through the shared connection.
        connection.close();
    }
    storeLogin(server.path(), QStringLiteral("Tabulo"), QStringLiteral("anna"), QString());
    ScriptedPrompts prompts;
    setMainWindowFactory([] { return new FakeMainWindow; });

    QCOMPARE(Main(commandLine(debug)), started);

    QCOMPARE(mainWindow() != nullptr, started);
    QVERIFY(!splashForm());
    QVERIFY(!GridRecordset.isOpen());
    if (message.isEmpty()) {
        QVERIFY2(prompts.prompts().isEmpty(), qPrintable(prompts.prompts().value(0).text));
        return;
    }
    QCOMPARE(prompts.prompts().size(), 1);
    const ScriptedPrompts::Prompt prompt = prompts.prompts().first();
    // The mismatch text is wholly the program's own and is compared in full. The text after an
    // unreadable version differs between engines, so there it has to begin as expected and then go
    // on.
    if (icon == int(UiPrompts::Icon::Critical)) {
        // The engine's own words follow.
        QVERIFY2(prompt.text.startsWith(message) && prompt.text.size() > message.size(), qPrintable(prompt.text));
    } else {
        QCOMPARE(prompt.text, message);
    }
    QCOMPARE(int(prompt.icon), icon);
    QCOMPARE(prompt.buttons, UiPrompts::Buttons::Ok);
}

void StartupTest::isVersionCompatible_data()
{
    // The program is version 1.1.90.
    QTest::addColumn<QString>("dbVersion");
    QTest::addColumn<bool>("compatible");

    QTest::newRow("written by the program") << "1.01.0090" << true;
    QTest::newRow("comma separators") << "1,01,0090" << true;
    // The parts are compared as numbers, so 01 equals 1 and 0090 equals 90.
    QTest::newRow("without leading zeros") << "1.1.90" << true;
    QTest::newRow("blanks ignored") << " 1 . 01 . 0090" << true;
    // Reading a part stops at the first character that is no digit: "90a" counts as 90.
    QTest::newRow("digits then letters") << "1.01.90a" << true;
    QTest::newRow("next revision") << "1.01.0091" << false;
    QTest::newRow("earlier revision") << "1.01.0089" << false;
    QTest::newRow("other minor") << "1.02.0090" << false;
    QTest::newRow("other major") << "2.00.0000" << false;
    QTest::newRow("major only") << "1" << true;
    QTest::newRow("major and minor only") << "1.01" << true;
    QTest::newRow("other major only") << "2" << false;
    // An empty text has nothing to compare and is accepted, in line with the empty table and the
    // null version in versionCheck_decidesStart_data().
    QTest::newRow("empty") << "" << true;
    QTest::newRow("fourth part ignored") << "1.01.0090.5" << true;
    // "x" is read as 0, which is not the program's minor number 1.
    QTest::newRow("no digits counts as 0") << "1.x.0090" << false;
    // The minor part is present but empty and counts as 0, so it is compared and differs from 1. A
    // part missing at the end, as in "1.01", is left out of the comparison.
    QTest::newRow("empty minor counts as 0") << "1..0090" << false;
}

void StartupTest::isVersionCompatible()
{
    QFETCH(QString, dbVersion);
    QFETCH(bool, compatible);
    QCOMPARE(IsVersionCompatible(dbVersion), compatible);
}

void StartupTest::hostedServer_keepsCatalogOnlyWhenExact_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("checked"); // the database "Tabulo" was checked for, and so created

    QTest::newRow("hosted: stored catalog, no check") << "(lokal)"
                                                      << "Eigene" << false;
    // The list of hosted names holds "(lokal)" and is matched with regard to case. "(LOKAL)" is
    // therefore an ordinary server, for which the stored catalog "Eigene" gives way to "Tabulo".
    QTest::newRow("other case: ordinary server") << "(LOKAL)"
                                                 << "Tabulo" << true;
}

void StartupTest::hostedServer_keepsCatalogOnlyWhenExact()
{
    QFETCH(QString, server);
    QFETCH(QString, opened);
    QFETCH(bool, checked);

    {
        cDaskrel daskrel;
        // "Eigene" has to exist beforehand, because a hosted server is opened without the check
        // that would create it.
        QCOMPARE(daskrel.DatabaseExist(QStringLiteral("(lokal)"), QStringLiteral("Eigene"), QString(), QString()), 1);
    }
    setHostedServerNames({ QStringLiteral("(lokal)") });
    storeLogin(server, QStringLiteral("Eigene"), QStringLiteral("anna"), QString());
    ScriptedPrompts prompts;

    QVERIFY(OpenDatabase());

    QCOMPARE(DbConnection.database(), opened);
    // The file is the trace of the check: reset() has removed the local databases, so "Tabulo"
    // exists here just when the check has created it.
    QCOMPARE(QFileInfo::exists(localDatabaseFile(QStringLiteral("Tabulo"))), checked);
    QVERIFY(prompts.prompts().isEmpty());
    // Open stays open: a second call does not reconnect.
    const Db::Connection first = DbConnection;
    QVERIFY(OpenDatabase());
    QVERIFY(DbConnection.isSameAs(first));
}

void StartupTest::debugSwitch_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("debug");

    QTest::newRow("alone") << QStringList { "tabulo", "/debug" } << true;
    // The switch is searched for within each argument, so "x/debugging" counts because it contains
    // "/debug".
    QTest::newRow("inside a longer word") << QStringList { "tabulo", "x/debugging" } << true;
    QTest::newRow("after other arguments") << QStringList { "tabulo", "-a", "/debug" } << true;
    QTest::newRow("upper case") << QStringList { "tabulo", "/DEBUG" } << false;
    QTest::newRow("none") << QStringList { "tabulo" } << false;
    // The first argument is the program's path and is skipped, although this one contains
    // "/debug".
    QTest::newRow("only in the program's path") << QStringList { "/opt/debug/tabulo" } << false;
}

void StartupTest::debugSwitch()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, debug);
    QCOMPARE(hasDebugSwitch(arguments), debug);
}

// Points the settings folder and the base folder below a regular file. Main() has to report both
// problems and end without a start.
void StartupTest::unwritableFolders_areReported()
{
    // A file where the settings and data folders belong: neither can be made, not even by root.
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("Datei"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    const QByteArray base = qgetenv("TABULO_BASE_DIR");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker + QStringLiteral("/config")));
    qputenv("TABULO_BASE_DIR", QFile::encodeName(blocker + QStringLiteral("/base")));
    ScriptedPrompts prompts;
    // Stands for a user who closes the dialog without entering a login; the runner from reset()
    // would fail the test.
    setOptionsDialogRunner([] {});
    setMainWindowFactory([] { return new FakeMainWindow; });

    const bool started = Main(commandLine());

    // Put back before the first check, since a failing QVERIFY returns at once and would leave the
    // blocked folders to the following tests.
    qputenv("XDG_CONFIG_HOME", config);
    qputenv("TABULO_BASE_DIR", base);
    QVERIFY(!started);
    QStringList texts;
    for (const ScriptedPrompts::Prompt &prompt : prompts.prompts())
        texts << prompt.text;
    // filter() keeps the messages containing the text, so a size of 1 means the problem is told,
    // and told once.
    QVERIFY2(texts.filter(QStringLiteral("Die Einstellungen können nicht gespeichert werden.")).size() == 1,
        qPrintable(texts.join(QStringLiteral(" | "))));
    QVERIFY2(texts.filter(QStringLiteral("Die Daten des Programms")).size() == 1, qPrintable(texts.join(QStringLiteral(" | "))));
    // The message on the settings has to come first and name the folder that could not be made.
    QVERIFY(texts.first().contains(blocker + QStringLiteral("/config")));
}

// Removes the variables that lead to the settings and data folders, runs the start and puts them
// back. Both folders then have to be empty texts rather than paths below "/".
void StartupTest::withoutHome_nothingIsWrittenBelowRoot()
{
    // Without HOME the platform takes "/" for the home folder; root could write "/.config" and "/.local".
    const char *names[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TABULO_BASE_DIR" };
    QByteArray saved[4];
    for (int i = 0; i < 4; ++i) {
        saved[i] = qgetenv(names[i]);
        qunsetenv(names[i]);
    }
    // These folders may exist already on the test machine, so the test compares before and after
    // instead of expecting them to be absent.
    const bool configBefore = QFileInfo::exists(QStringLiteral("/.config/tabulo"));
    const bool dataBefore = QFileInfo::exists(QStringLiteral("/.local/share/tabulo"));
    ScriptedPrompts prompts;
    setOptionsDialogRunner([] {});
    setMainWindowFactory([] { return new FakeMainWindow; });

    const bool started = Main(commandLine());
    // Both folders are read while the variables are still missing; after the loop that restores
    // them they could be real paths again.
    const QString settingsFolder = SettingsStore::folder();
    const QString baseFolder = PlatformFolders::baseFolder();

    for (int i = 0; i < 4; ++i) {
        // qgetenv() gives a null array for a variable that was not set. Such a variable stays
        // unset instead of coming back as an empty one.
        if (!saved[i].isNull())
            qputenv(names[i], saved[i]);
    }
    QVERIFY(!started);
    QCOMPARE(settingsFolder, QString());
    QCOMPARE(baseFolder, QString());
    QCOMPARE(QFileInfo::exists(QStringLiteral("/.config/tabulo")), configBefore);
    QCOMPARE(QFileInfo::exists(QStringLiteral("/.local/share/tabulo")), dataBefore);
    QStringList texts;
    for (const ScriptedPrompts::Prompt &prompt : prompts.prompts())
        texts << prompt.text;
    QCOMPARE(texts.filter(QStringLiteral("Die Umgebungsvariable HOME ist nicht gesetzt.")).size(), 2);
    QVERIFY2(texts.filter(QStringLiteral("Die Einstellungen können nicht gespeichert werden.")).size() == 1,
        qPrintable(texts.join(QStringLiteral(" | "))));
    // A double slash in a message would reveal a path put together from "/" and a folder that
    // itself begins with a slash.
    QVERIFY2(texts.filter(QStringLiteral("//")).isEmpty(), qPrintable(texts.join(QStringLiteral(" | "))));
}

void StartupTest::protectedLocalDatabase_staysProtectedAndOpensForReading_data()
{
    QTest::addColumn<bool>("protectFolder");
    QTest::addColumn<int>("mode");
    // The rights the start leaves behind. It takes those of group and others away and adds none
    // for the owner: 0444 becomes 0400, 0440 becomes 0400 and 0555 becomes 0500.
    QTest::addColumn<int>("tightened");
    QTest::newRow("file 0444") << false << 0444 << 0400;
    QTest::newRow("file 0440") << false << 0440 << 0400;
    QTest::newRow("folder 0555") << true << 0555 << 0500;
}

// Starts the program twice on the same local database. The first start creates it and adds a
// customer; then the file or its folder loses the right to write, and the second start has to open
// it for reading and say so.
void StartupTest::protectedLocalDatabase_staysProtectedAndOpensForReading()
{
    QFETCH(bool, protectFolder);
    QFETCH(int, mode);
    QFETCH(int, tightened);
    storeLogin(QStringLiteral("(lokal)"), QStringLiteral("Tabulo"), QStringLiteral("anna"), QString());
    {
        // The block ends this recorder before the second start, so the count of messages at the
        // end covers that start alone.
        ScriptedPrompts first;
        setMainWindowFactory([] { return new FakeMainWindow; });
        QVERIFY(Main(commandLine()));
        DbConnection.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Müller')"));
        // The program ends; its database stays.
        delete mainWindow();
        // The record set and the command are let go first, then the connection they work on, so
        // the second start has to open the file anew.
        GridRecordset.close();
        DbCommand = Db::Command();
        DbConnection.close();
        DbConnection = Db::Connection();
    }
    // The user takes away the right to write, for every account.
    const QString file = localDatabaseFile(QStringLiteral("Tabulo"));
    const QString protectedPath = protectFolder ? PlatformFolders::userDataFolder() : file;
    // With the folder protected, the file itself stays writable, but SQLite cannot create the
    // journal beside it that a change needs.
    QVERIFY(::chmod(QFile::encodeName(protectedPath).constData(), mode_t(mode)) == 0);

    ScriptedPrompts prompts;
    setMainWindowFactory([] { return new FakeMainWindow; });
    // From here to reset() the outcomes are kept in variables and no check is made: a failing one
    // would return while the rights are still taken away.
    const bool started = Main(commandLine());
    struct stat info {};
    ::stat(QFile::encodeName(protectedPath).constData(), &info);
    const bool readOnly = DbConnection.isReadOnly();
    bool refused = false;
    try {
        DbConnection.execute(QStringLiteral("Insert into Kunden (Kunde) Values ('Meier')"));
    } catch (const Db::DbError &) {
        refused = true;
    }
    Db::Recordset customers;
    customers.open(QStringLiteral("Select * from Kunden"), DbConnection);
    const int rows = customers.recordCount();
    customers.close();
    ::chmod(QFile::encodeName(protectedPath).constData(), protectFolder ? 0700 : 0600);
    // Has to follow the restored rights, because it deletes the database files, which a folder
    // without write permission does not allow.
    reset();

    QVERIFY(started);
    // The mask removes the bits for the file type from st_mode and keeps the permission bits.
    QCOMPARE(int(info.st_mode & 07777), tightened);
    QVERIFY(readOnly);
    QVERIFY(refused);
    // The one row is "Müller" from the first start; had "Meier" been stored, there would be two.
    QCOMPARE(rows, 1);
    QCOMPARE(prompts.prompts().size(), 1);
    QVERIFY2(prompts.prompts().at(0).text.startsWith(QStringLiteral("Die Datenbank ist schreibgeschützt (die Datei oder ihr Ordner).")),
        qPrintable(prompts.prompts().at(0).text));
}

void StartupTest::olderDatabase_parentRuleToldAtStart_data()
{
    QTest::addColumn<bool>("held"); // another program writes in the database while this one starts
    QTest::newRow("rule put in, rows below a missing parent kept") << false;
    QTest::newRow("rule cannot be put in, nothing written") << true;
}

/**
 * A database left by an older program: without the parent rule, with a BIOS row below a server that is
 * gone. The start puts the rule in and tells of the row once, or, when it cannot put the rule in, tells why
 * the database opens for reading only.
 */
void StartupTest::olderDatabase_parentRuleToldAtStart()
{
    QFETCH(bool, held);
    storeLogin(QStringLiteral("(lokal)"), QStringLiteral("Tabulo"), QStringLiteral("anna"), QString());
    {
        ScriptedPrompts first;
        setMainWindowFactory([] { return new FakeMainWindow; });
        QVERIFY(Main(commandLine()));
        DbConnection.execute(QStringLiteral("Insert into Server (Name) Values ('S1')"));
        delete mainWindow();
        GridRecordset.close();
        DbCommand = Db::Command();
        DbConnection.close();
        DbConnection = Db::Connection();
    }
    const QString older = QStringLiteral("older program");
    {
        // A connection under its own name, straight through Qt's driver, so the program's own
        // database layer takes no part in these changes.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), older);
        raw.setDatabaseName(localDatabaseFile(QStringLiteral("Tabulo")));
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        QStringList triggers;
        QVERIFY(q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'")));
        // The names are collected before any trigger is dropped, because the same query object
        // runs the DROP statements and exec() discards the result being read.
        while (q.next())
            triggers.append(q.value(0).toString());
        // Without this check the test would also pass on a database that had no rule to begin
        // with.
        QVERIFY(!triggers.isEmpty());
        for (const QString &trigger : std::as_const(triggers))
            QVERIFY(q.exec(QStringLiteral("DROP TRIGGER \"%1\"").arg(trigger)));
        // No server has this id, as the first start added just "S1". The row is accepted because
        // the triggers are gone.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO Bios (ServerID) VALUES (4711)")));
        // BEGIN IMMEDIATE takes SQLite's write lock at once. The transaction stays open through
        // Main(), which can therefore read the database but not add the triggers.
        if (held)
            QVERIFY(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
    }

    ScriptedPrompts prompts;
    setMainWindowFactory([] { return new FakeMainWindow; });
    const bool started = Main(commandLine());
    const bool readOnly = DbConnection.isReadOnly();
    bool refused = false;
    try {
        DbConnection.execute(QStringLiteral("Insert into Server (Name) Values ('S2')"));
    } catch (const Db::DbError &) {
        refused = true;
    }
    {
        // Fetched again by name, because the handle above ended with its block. This one has a
        // block too, so that no handle is left when the connection is removed.
        QSqlDatabase raw = QSqlDatabase::database(older);
        // When no transaction was begun this statement fails, which does no harm, so its result is
        // not looked at.
        QSqlQuery(raw).exec(QStringLiteral("ROLLBACK"));
        raw.close();
    }
    // Qt requires that no database or query object still uses the connection when it is removed.
    QSqlDatabase::removeDatabase(older);
    Db::Recordset bios;
    bios.open(QStringLiteral("Select ServerID from Bios"), DbConnection);
    const int biosRows = bios.recordCount();
    bios.close();
    reset();

    QVERIFY(started);
    QCOMPARE(readOnly, held);
    QCOMPARE(refused, held);
    // The row below the missing server stays in both cases: the start tells of it but does not
    // delete it.
    QCOMPARE(biosRows, 1);
    // One message in either case: the found row when the rule was put in, the reading mode when it
    // was not.
    QCOMPARE(prompts.prompts().size(), 1);
    const QString text = prompts.prompts().at(0).text;
    if (held) {
        QVERIFY2(text.contains(QStringLiteral("Die Datenbank wird nur zum Lesen geöffnet: Änderungen können nicht "
                                              "gespeichert werden.")),
            qPrintable(text));
    } else {
        QVERIFY2(text.startsWith(QStringLiteral("Die Datenbank enthält Datensätze, deren übergeordneter Datensatz "
                                                "nicht mehr vorhanden ist.")),
            qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral(
                     "- Tabelle \"Bios\", Spalte \"ServerID\" (übergeordnete Tabelle \"Server\"): 1 Datensatz")),
            qPrintable(text));
    }
}

void StartupTest::reportFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("reports");

    QTest::newRow("folder") << "/home/anna/.local/share/tabulo/data"
                            << "/home/anna/.local/share/tabulo/data/Rpt/";
    // The root folder already ends with a slash, so no second one may be added: the result is
    // "/Rpt/", not "//Rpt/".
    QTest::newRow("root") << "/"
                          << "/Rpt/";
}

void StartupTest::reportFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, reports);
    QCOMPARE(reportFolderFor(folder), reports);
}

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
#include "moc_ProgramFixture.cpp"
