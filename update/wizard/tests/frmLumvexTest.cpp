/*
 * These tests drive the real wizard window against an FTP server run for the tests and judge a run
 * by what it leaves behind: the page on view, the texts shown, the update log, the program folder
 * and the recorded version. Each test gets a freshly named program from init(), puts a description
 * for it on the server, scripts the answers to the message boxes and then clicks Start. That click
 * returns only when the run is over, so whatever must happen during a run is hung on signals or
 * timers before the click. Runs that have to be killed take place in a separate helper process,
 * and a second wizard in this process then shows what a rerun makes of the remains.
 */
#include <FtpTestServer.h>
#include <InstalledPrograms.h>
#include <ProgramInfo.h>
#include <ScriptedPrompts.h>
#include <SettingsStore.h>
#include <SmallDisk.h>
#include <StatusPicture.h>
#include <TestDatabase.h>
#include <UpdateLog.h>
#include <cDownLoad.h>
#include <cExecute.h>
#include <db/Recordset.h>
#include <frmLumvex.h>
#include <qvWinSock.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The version the sample program is installed with. It is also the section under which
// serveCommands() puts its commands and the first part of the keys in the update log, so the three
// have to agree.
const QString version = QStringLiteral("1.00.0004");

// Stores the test database's login where the program's own settings are kept, each value scrambled
// with the shared settings key. Tests whose run reaches an "sql:" command call this before the
// wizard starts.
void storeLogin(const TestDatabase &db)
{
    const QString key = QString::fromLatin1(qvWinSock::SettingsKey);
    const QString app = QString::fromUtf8(ProgramInfo::title);
    SettingsStore::save(
        app, QStringLiteral("Main"), QStringLiteral("Server"), qvWinSock::ScrambleSetting(db.server(), key));
    SettingsStore::save(
        app, QStringLiteral("Main"), QStringLiteral("Catalog"), qvWinSock::ScrambleSetting(db.databaseName(), key));
    SettingsStore::save(
        app, QStringLiteral("Main"), QStringLiteral("User"), qvWinSock::ScrambleSetting(db.user(), key));
    SettingsStore::save(
        app, QStringLiteral("Main"), QStringLiteral("Password"), qvWinSock::ScrambleSetting(db.password(), key));
}

/** An archive "name" on the served tree whose first entry is file (the one the command names) and then
 *  count more small files. */
bool serveLargeArchive(const QString &path, const QString &file, int count)
{
    // Creating the archive does not create missing folders, so the parent folder is made first.
    QDir().mkpath(QFileInfo(path).path());
    int code = 0;
    // With both flags a missing archive is created and an existing one is emptied, so no entries
    // of an earlier archive remain.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    // The buffer is handed over without a copy and is read only when the archive is closed. It is
    // static so that it is still there then.
    static const char content[] = "Inhalt einer Vorlage";
    // Index -1 stands for the named file, which therefore becomes the first entry; a count of 2000
    // gives 2001 entries in all.
    for (int i = -1; i < count; ++i) {
        const QByteArray name = i < 0 ? file.toUtf8() : "Vorlagen/Vorlage" + QByteArray::number(i) + ".dot";
        // One byte less than the array, so that the terminating null does not end up in the
        // unpacked file. The 0 at the end keeps libzip from freeing the buffer.
        zip_source_t *source = zip_source_buffer(zip, content, sizeof content - 1, 0);
        // A source belongs to the archive only once it has been added. When adding fails it is
        // still ours and must be freed, and the half-built archive is discarded without writing
        // anything.
        if (!source || zip_file_add(zip, name.constData(), source, 0) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    // Entries are only collected until here; this call writes the file, so an error such as a full
    // disk shows up in its result.
    return zip_close(zip) == 0;
}

// A file that is missing or cannot be opened reads as empty. Comparing with a non-empty text
// therefore also proves that the file exists, while an empty result does not tell the two cases
// apart.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/** Counts the paint events of a widget. */
class PaintCounter : public QObject
{
public:
    // The filter sees the widget's events before the widget does. Tests create the counter after
    // the window, so it goes away first and drops its filter with it.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False passes the event on. Returning true would swallow the paint event, and the widget
        // would be counted but not drawn.
        return false;
    }
};

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data fills the table for the test of
// the same name, and init() and cleanup() run around each row of it, not just around each
// function. A row can therefore rely on a fresh program and an empty log.
class frmLumvexTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void statusPicture_percent_data();
    void statusPicture_percent();
    void statusPicture_drawsOnlyChanges();
    void start_enablesStartAfterTheLogin();
    void start_refusedLoginKeepsStartDisabled();
    void run_updatesRestartsAndEndsOnTheEndPage();
    void run_lostServerIsAnErrorNotNoUpdate();
    void run_failedItemIsNoSuccess();
    void run_manyErrorsScrollInAWindowOfSensibleSize();
    void close_duringADownloadAbortsCleanly();
    void run_versionStepsStopAtTheCap();
    void run_listedButRefusedDescriptionIsAnError();
    void run_damagedDescriptionIsTold_data();
    void run_damagedDescriptionIsTold();
    void run_descriptionWithoutTheVersionNeedsNoUpdate();
    void run_slowDownloadKeepsTheWindowLive();
    void start_silentServerKeepsTheWindowLiveAndClosable();
    void run_killedRunRepeatsNoFinishedStep();
    void run_killedAtALogWriteRepeatsNoFinishedStep_data();
    void run_killedAtALogWriteRepeatsNoFinishedStep();
    void run_installerOfAKilledRunIsWaitedFor_data();
    void run_installerOfAKilledRunIsWaitedFor();
    // The table is filled with the database engines to test against; the test fetches the "engine"
    // column and runs once for each row.
    void run_changedScriptIsToldByItsPlaceOnTheServer_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void run_changedScriptIsToldByItsPlaceOnTheServer();
    void run_identicalErrorsAreEachListed();
    void run_replaceOnAFullDiskTellsTheFullDisk();
    void stop_duringUnpackingIsAnsweredAndStopsTheRun();
    void stop_duringAnInstallerIsAnsweredAndStopsAfterIt();
    void stop_duringADatabaseScriptKeepsTheWindowLiveAndStopsBetweenStatements_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void stop_duringADatabaseScriptKeepsTheWindowLiveAndStopsBetweenStatements();

private:
    // Puts the commands on the shared server as the description of the installed version. The
    // marker @TITLE@ in a command stands for this test's program, which is why the log is later
    // expected to hold m_title in its place.
    void serveCommands(const QStringList &commands);

    // Name of the sample program of the current test, made anew by init(). It serves as the folder
    // name on the server, as the key of the installed version and as the key of the log.
    QString m_title;
    // Folder the sample program is installed in, the target that %AppPath% stands for in the
    // commands.
    QString m_appFolder;
};

void frmLumvexTest::initTestCase()
{
    TABULO_NEED_SHARED_FTP();
}

void frmLumvexTest::init()
{
    // Some tests point the wizard at a wrong password, a dead port or a server of their own.
    // Setting the shared account before each test keeps that from reaching the next one.
    FtpTestServer::use(FtpTestServer::sharedAccount());
    // Only this test's program is installed besides the suite itself.
    for (const InstalledPrograms::Entry &entry : InstalledPrograms::versions())
        SettingsStore::remove(QStringLiteral("Quorvel"), QStringLiteral("Version"), entry.first);
    // The unique name keeps files that earlier tests left on the shared server from being taken
    // for this program's updates.
    m_title = FtpTestServer::uniqueName(QStringLiteral("Beispiel")) + QStringLiteral(" 1.0");
    m_appFolder = FtpTestServer::installSampleProgram(m_title, version);
    // An empty folder name means the sample program could not be installed; no test could say
    // anything useful after that.
    QVERIFY(!m_appFolder.isEmpty());
}

void frmLumvexTest::cleanup()
{
    // The log decides which commands count as done. Without deleting it, the counts that tests
    // compare would include entries of earlier tests.
    QFile::remove(UpdateLog::filePath());
}

void frmLumvexTest::serveCommands(const QStringList &commands)
{
    QVERIFY(FtpTestServer::serveCommands(m_title, version, commands));
}

void frmLumvexTest::statusPicture_percent_data()
{
    QTest::addColumn<qint64>("current");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<qint64>("percent");
    // With nothing known yet, neither value nor size, 0 is expected instead of a division by zero.
    QTest::newRow("nothing known") << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("a quarter") << qint64(250) << qint64(1000) << qint64(25);
    // 1500 of 1000 would be 150 percent; the result is capped at 100.
    QTest::newRow("above the size") << qint64(1500) << qint64(1000) << qint64(100);
    // 30000000 times 100 is 3000000000, more than a signed 32-bit number holds, so this row fails
    // if the product is formed in 32 bits.
    QTest::newRow("large file") << qint64(30000000) << qint64(60000000) << qint64(50);
    // The first factor is already 64 bits wide, so the whole product is computed in 64 bits: 3 GiB
    // of 6 GiB, both beyond the signed 32-bit range.
    QTest::newRow("beyond 32 bits") << qint64(3) * 1024 * 1024 * 1024 << qint64(6) * 1024 * 1024 * 1024 << qint64(50);
    // 1 of 8 is 12.5 percent. Rounding a half to the even neighbour gives 12, where rounding up
    // would give 13.
    QTest::newRow("half to even") << qint64(1) << qint64(8) << qint64(12);
    // With a size of 0 no share can be formed, and the value itself is expected back: 7 stays 7.
    QTest::newRow("no size") << qint64(7) << qint64(0) << qint64(7);
}

void frmLumvexTest::statusPicture_percent()
{
    QFETCH(qint64, current);
    QFETCH(qint64, maximum);
    QFETCH(qint64, percent);
    QCOMPARE(StatusPicture::percentOf(current, maximum), percent);
}

// setValue() tells by its result whether it drew. Progress signals come far more often than the
// whole percentage changes, so equal percentages above zero must not draw again.
void frmLumvexTest::statusPicture_drawsOnlyChanges()
{
    StatusPicture picture;
    picture.setMaxValue(0);
    QVERIFY(picture.setValue(0));
    QVERIFY(picture.setValue(0)); // 0 % is always drawn again
    picture.setMaxValue(1000);
    QVERIFY(picture.setValue(250));
    // 251 of 1000 is 25.1 percent, which is still 25 as a whole number, so there is nothing new to
    // draw.
    QVERIFY(!picture.setValue(251));
    QCOMPARE(picture.lastPercent(), qint64(25));
}

void frmLumvexTest::start_enablesStartAfterTheLogin()
{
    frmLumvex window;
    QVERIFY(window.Form_Load());
    QCOMPARE(window.windowTitle(), QStringLiteral("Quorvel Lumvex 1.0"));
    QCOMPARE(window.currentPage(), QStringLiteral("fraWellcom"));
    QVERIFY(window.cmdExecute->isEnabled());
    QCOMPARE(window.cmdExecute->text(), QStringLiteral("S&tart"));
    QCOMPARE(window.lblWelcom3->text(),
        QStringLiteral("Wählen Sie 'Start' um die Verfügbarkeit der Updates zu ermitteln und deren Installation(en) zu "
                       "verarbeiten."));
    // Form_Load() has entered the wizard itself among the installed programs, with the version of
    // the running build.
    QCOMPARE(InstalledPrograms::version(QStringLiteral("Lumvex 1.0")), InstalledPrograms::buildVersion());
    window.close();
    // Closing the window also ends the session on the server; the object survives the close and
    // can still be asked.
    QVERIFY(!window.DownLoader()->isConnected());
}

void frmLumvexTest::start_refusedLoginKeepsStartDisabled()
{
    UpdateServer server = FtpTestServer::sharedAccount();
    server.password = QStringLiteral("falsch");
    FtpTestServer::use(server);
    frmLumvex window;
    // A refused login is no reason to end the program: Form_Load() still returns true, because the
    // window has to stay open and show the refusal.
    QVERIFY(window.Form_Load());
    QVERIFY(!window.cmdExecute->isEnabled());
    // 530 is the FTP reply for "not logged in". The label is expected to begin with the server's
    // own reply, not with a general text.
    QVERIFY2(window.lblWelcom3->text().startsWith(QLatin1String("530")), qPrintable(window.lblWelcom3->text()));
    window.close();
}

// Walks through a complete run with a version step: the first cycle takes the program from
// 1.00.0004 to 1.00.0005, and the second carries out the commands of the new version. A second
// wizard must then find everything done.
void frmLumvexTest::run_updatesRestartsAndEndsOnTheEndPage()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    storeLogin(db);
    {
        ScriptedPrompts prompts;
        // The answers are used up in the order in which they are queued here, so they must match
        // the order of the message boxes in the sample description.
        prompts.answerMessage(UiPrompts::Result::Ok);
        prompts.answerMessage(UiPrompts::Result::Yes);
        frmLumvex window;
        QVERIFY(window.Form_Load());
        QVERIFY(window.cmdExecute->isEnabled());
        QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
        QCOMPARE(window.currentPage(), QStringLiteral("fraEnd"));
        QCOMPARE(window.cmdExecute->text(), QStringLiteral("&Beenden"));
        QVERIFY(window.cmdExecute->isEnabled());
        QVERIFY(!window.cmdExit->isEnabled());
        QCOMPARE(prompts.unanswered().size(), 0);
        // The second cycle ran the new version's command; its list shows the program once.
        QCOMPARE(InstalledPrograms::version(m_title), QStringLiteral("1.00.0005"));
        QCOMPARE(readAll(m_appFolder + QStringLiteral("/version5.txt")), QByteArray("Version 5\n"));
        QCOMPARE(window.lstToDo->count(), 1);
        QCOMPARE(window.lstToDo->item(0)->text(), m_title);
        // The log counts the commands of both versions together.
        QCOMPARE(UpdateLog::commandCount(m_title), 10);
        // The number after the version is the entry's place in the program's whole log, not the
        // command's number in its section: the last of ten entries has number 10 although it
        // belongs to the second version.
        QCOMPARE(UpdateLog::value(m_title, QStringLiteral("1.00.0005.10")),
            QStringLiteral("addfile[%AppPath%]:/") + m_title + QStringLiteral("/dateien/version5.txt"));
        // The button has changed its role: it now reads "&Beenden", and the same click that
        // started the run closes the window.
        QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }
    // A second run finds nothing to do.
    ScriptedPrompts prompts;
    // The first window is gone by now, so this one knows about the earlier run only from the log
    // and the recorded versions.
    frmLumvex window;
    QVERIFY(window.Form_Load());
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    QCOMPARE(window.currentPage(), QStringLiteral("fraNoUpdate"));
    QCOMPARE(prompts.prompts().size(), 0);
    QCOMPARE(UpdateLog::commandCount(m_title), 10);
    window.close();
}

void frmLumvexTest::run_lostServerIsAnErrorNotNoUpdate()
{
    frmLumvex window;
    QVERIFY(window.Form_Load());
    QVERIFY(window.cmdExecute->isEnabled());
    // The server goes away after the login.
    UpdateServer server = FtpTestServer::sharedAccount();
    // The changed account takes effect at the next login only, to a port taken from freePort()
    // where the connection is expected to fail.
    server.port = FtpTestServer::freePort();
    FtpTestServer::use(server);
    // The session from Form_Load() would still work. Ending it forces the run to connect again and
    // so to meet the lost server.
    window.DownLoader()->Disconnect();
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    // Without a connection the wizard cannot know whether updates exist, so the page "fraNoUpdate"
    // would be a false statement here.
    QCOMPARE(window.currentPage(), QStringLiteral("fraError"));
    QCOMPARE(window.lblErrorHeading->text(), QStringLiteral("Keine Verbindung zum Update-Server"));
    QCOMPARE(window.cmdExecute->text(), QStringLiteral("&Beenden"));
    window.close();
}

void frmLumvexTest::run_failedItemIsNoSuccess()
{
    // The first command fails and the second would succeed. The order matters: the test shows that
    // a failure does not keep later commands from running, yet still decides the final page.
    serveCommands({ QStringLiteral("install:/@TITLE@/setup/fehler.sh"),
        QStringLiteral("replace:/@TITLE@/dateien/programm.bin") });
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Ok);
    frmLumvex window;
    QVERIFY(window.Form_Load());
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    QCOMPARE(window.currentPage(), QStringLiteral("fraError"));
    QCOMPARE(window.lblErrorHeading->text(), QStringLiteral("Update wurde nicht vollständig ausgeführt"));
    QVERIFY(window.lblError->text().contains(QLatin1String("fehler.sh")));
    // The replace after the failed installer ran and is logged; the installer is not.
    QCOMPARE(UpdateLog::commandCount(m_title), 1);
    // The replace is the second command of its section but the first one logged, so its key ends
    // in .1. Failed commands take up no number.
    QCOMPARE(UpdateLog::value(m_title, version + QStringLiteral(".1")),
        QStringLiteral("replace:/") + m_title + QStringLiteral("/dateien/programm.bin"));
    window.close();
}

void frmLumvexTest::run_manyErrorsScrollInAWindowOfSensibleSize()
{
    QStringList commands;
    // Each of the 22 files is missing on the server under a name of its own, so the last one can
    // be looked for in the text.
    for (int i = 1; i <= 22; ++i)
        commands << QStringLiteral("addfile[%AppPath%]:/@TITLE@/dateien/fehlt%1.dat").arg(i);
    serveCommands(commands);
    ScriptedPrompts prompts;
    frmLumvex window;
    QVERIFY(window.Form_Load());
    // Taken after Form_Load(), which shows the window; before that the size would not be the one
    // the user sees.
    const QSize before = window.size();
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    QCOMPARE(window.currentPage(), QStringLiteral("fraError"));
    QVERIFY(window.lblError->text().contains(QLatin1String("fehlt22.dat")));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window stays as it was; the 22 lines scroll.
    QCOMPARE(window.size(), before);
    // A label that is not in a scroll area would raise the smallest possible height with every
    // line, until the window no longer fits on a small screen.
    QVERIFY2(window.minimumSizeHint().height() < 500, qPrintable(QString::number(window.minimumSizeHint().height())));
    auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("scrError"));
    QVERIFY(scroll);
    QVERIFY(scroll->isVisible());
    // A maximum above 0 means that the text is higher than the visible part, so there really is
    // something to scroll.
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    window.close();
}

void frmLumvexTest::close_duringADownloadAbortsCleanly()
{
    // 32 MiB are large enough for progress to be reported while most of the file is still to come.
    QVERIFY(FtpTestServer::writeFile(FtpTestServer::sharedRoot() + u'/' + m_title + QStringLiteral("/gross.bin"),
        QByteArray(32 * 1024 * 1024, 'g')));
    // The message after the download is a trap: if the run went on after the close, a second
    // message box would appear and the count of prompts below would be 2.
    serveCommands({ QStringLiteral("addfile[%AppPath%]:/@TITLE@/gross.bin"), QStringLiteral("message:danach") });
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Yes);
    frmLumvex window;
    QVERIFY(window.Form_Load());
    bool asked = false;
    // The signal comes from the middle of the running transfer, so close() is called with the run
    // still on the stack. The wizard has to unwind from there before the click below returns.
    connect(window.DownLoader(), &cDownLoad::DownloadProgress, this, [&](qint64 progress, qint64) {
        // Progress is reported many times. The flag keeps later signals from closing the window
        // again, which could ask the user a second time.
        if (progress > 0 && !asked) {
            asked = true;
            window.close();
        }
    });
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    QVERIFY(asked);
    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(prompts.prompts().at(0).text, QStringLiteral("Lumvex ist noch aktiv, dennoch beenden?"));
    // Return pressed by mistake answers "Nein".
    QCOMPARE(prompts.prompts().at(0).buttons, UiPrompts::Buttons::YesNo);
    QCOMPARE(prompts.prompts().at(0).defaultButton, UiPrompts::DefaultButton::Second);
    QVERIFY(!window.isVisible());
    QVERIFY(!QFile::exists(m_appFolder + QStringLiteral("/gross.bin")));
    // An aborted download is not a finished command. If it were logged, the next run would skip
    // the file.
    QCOMPARE(UpdateLog::commandCount(m_title), 0);
}

void frmLumvexTest::run_versionStepsStopAtTheCap()
{
    // Every version moves on to the next one: the run stops after its last allowed cycle and says so.
    QStringList lines;
    // Twenty sections, twice the cap: the run must stop because of the cap and not because the
    // description has nothing more to offer.
    for (int v = 4; v < 4 + 2 * frmLumvex::maxCycles; ++v) {
        // The last part is padded to four digits: for v = 4 the section [1.00.0004] leads to
        // 1.00.0005, and so on up to v = 23.
        lines << QStringLiteral("[1.00.%1]").arg(v, 4, 10, QLatin1Char('0')) << QStringLiteral("Count=1")
              << QStringLiteral("Command1=nextversion:%1;1.00.%2").arg(m_title).arg(v + 1, 4, 10, QLatin1Char('0'));
    }
    QVERIFY(FtpTestServer::serveDescription(m_title, lines));
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Ok);
    frmLumvex window;
    QVERIFY(window.Form_Load());
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    // Reaching the cap is no failure. The steps taken are valid, so the end page is shown and the
    // message box alone tells that more may be waiting.
    QCOMPARE(window.currentPage(), QStringLiteral("fraEnd"));
    // Ten cycles of one step each lead from 1.00.0004 to 1.00.0014.
    QCOMPARE(InstalledPrograms::version(m_title),
        QStringLiteral("1.00.%1").arg(4 + frmLumvex::maxCycles, 4, 10, QLatin1Char('0')));
    QCOMPARE(prompts.prompts().size(), 1);
    QVERIFY(prompts.prompts().at(0).text.startsWith(QStringLiteral("Lumvex hat nach 10 Durchläufen aufgehört.")));
    QCOMPARE(UpdateLog::commandCount(m_title), frmLumvex::maxCycles);
    window.close();
}

void frmLumvexTest::run_listedButRefusedDescriptionIsAnError()
{
    // The server lists the program's description but refuses to send it (550).
    QTemporaryDir served;
    // The refusal is set when a server starts, so this test uses a server and a tree of its own
    // and leaves the shared one alone. The folder is declared before the server and is therefore
    // removed after it.
    QVERIFY(FtpTestServer::serveSampleTree(served.path(), m_title));
    FtpTestServer server;
    // The list names what the server refuses to send, while the file still appears in its
    // listings. A file that is not listed would mean no updates for the program; one that is
    // listed but refused must not be taken for that.
    QVERIFY(server.start(served.path(), { { m_title }, 0 }));
    FtpTestServer::use(server.account());
    ScriptedPrompts prompts;
    frmLumvex window;
    QVERIFY(window.Form_Load());
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    QCOMPARE(window.currentPage(), QStringLiteral("fraError"));
    QCOMPARE(window.lblErrorHeading->text(), QStringLiteral("Die Updates konnten nicht vollständig ermittelt werden"));
    QVERIFY2(window.lblError->text().contains(QStringLiteral("Der Update-Server verweigert die Datei '") + m_title),
        qPrintable(window.lblError->text()));
    QCOMPARE(window.cmdExecute->text(), QStringLiteral("&Beenden"));
    QCOMPARE(UpdateLog::commandCount(m_title), 0);
    window.close();
}

void frmLumvexTest::run_damagedDescriptionIsTold_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("why");
    // Each description lists commands for the installed version 1.00.0004, but damaged. Lines are separated
    // by "|" and written with CRLF.
    const auto row = [](const char *name, const char *text, const char *why) {
        // Splitting at "|" lets a row show a whole file on one line. A description text in these
        // rows therefore cannot contain that character itself.
        QTest::newRow(name) << QString::fromUtf8(text).split(u'|').join(QStringLiteral("\r\n")).toUtf8()
                            << QString::fromUtf8(why);
    };
    row("count is a word", "[1.00.0004]|Count=drei|Command1=message:Neu",
        "Der Eintrag 'Count' im Abschnitt [1.00.0004] ist keine Anzahl: 'drei'.");
    row("count is negative", "[1.00.0004]|Count=-1|Command1=message:Neu",
        "Der Eintrag 'Count' im Abschnitt [1.00.0004] ist keine Anzahl: '-1'.");
    // A key with an empty value is reported like a missing key, unlike a value that is present but
    // no number.
    row("count is empty", "[1.00.0004]|Count=|Command1=message:Neu",
        "Im Abschnitt [1.00.0004] fehlt die Anzahl der Befehle (Eintrag 'Count').");
    // The misspelt key is not reported itself; what shows is that the section has no Count.
    row("count key garbled", "[1.00.0004]|Cuont=1|Command1=message:Neu",
        "Im Abschnitt [1.00.0004] fehlt die Anzahl der Befehle (Eintrag 'Count').");
    // A count that reads as a number only by its leading digit.
    row("count is 0", "[1.00.0004]|Count=0|Command1=message:Neu",
        "Im Abschnitt [1.00.0004] steht der Eintrag 'Command1', 'Count' nennt aber 0 Befehle.");
    // Count=0 in the row above is a valid number and fails only because Command1 contradicts it.
    // Here the value itself is refused, although reading it loosely could also give 0.
    row("count is .5", "[1.00.0004]|Count=.5|Command1=message:Neu",
        "Der Eintrag 'Count' im Abschnitt [1.00.0004] ist keine Anzahl: '.5'.");
    // Read as hexadecimal, 0x2 would match the two commands exactly. Only a check of the notation
    // catches it, since the count would not contradict anything.
    row("count is 0x2", "[1.00.0004]|Count=0x2|Command1=message:Neu|Command2=message:Auch",
        "Der Eintrag 'Count' im Abschnitt [1.00.0004] ist keine Anzahl: '0x2'.");
    row("count is 0,2", "[1.00.0004]|Count=0,2|Command1=message:Neu|Command2=message:Auch",
        "Der Eintrag 'Count' im Abschnitt [1.00.0004] ist keine Anzahl: '0,2'.");
    // Commands that would be passed over, or a command that would do nothing, logged as done.
    row("count below the commands",
        "[1.00.0004]|Count=1|Command1=message:Eins|Command2=message:Zwei|Command3=message:Drei",
        "Im Abschnitt [1.00.0004] steht der Eintrag 'Command2', 'Count' nennt aber nur einen Befehl.");
    // Reading by key would find just one of the two lines, and the other would be lost although
    // Count=1 seems to fit.
    row("command written twice", "[1.00.0004]|Count=1|Command1=message:Eins|Command1=message:Zwei",
        "Im Abschnitt [1.00.0004] steht der Eintrag 'Command1' zweimal; nur einer davon würde ausgeführt.");
    // The message quotes the command up to the colon, with its target in brackets, so that the
    // administrator finds the line again.
    row("verb misspelt", "[1.00.0004]|Count=1|Command1=addfiel[%AppPath%]:/x/neu.dat",
        "Der Eintrag 'Command1' im Abschnitt [1.00.0004] nennt den unbekannten Befehl 'addfiel[%AppPath%]'.");
    // Headers cut or lost.
    row("version garbled", "[1.0O.0004]|Count=1|Command1=message:Neu",
        "Der Abschnitt '[1.0O.0004]' ist nach keiner Version benannt.");
    row("version cut short", "[1.00.000]|Count=1|Command1=message:Neu",
        "Der Abschnitt '[1.00.000]' ist nach keiner Version benannt.");
    row("header cut at the end", "[1.00.0004|Count=1|Command1=message:Neu",
        "Die Zeile '[1.00.0004' ist keine vollständige Abschnittsüberschrift.");
    // The damaged line stands inside the section for 1.00.0003. Without an error, the commands for
    // the installed version would count as part of the old one, and the wizard would report that
    // no update is needed.
    row("header cut at the start", "[1.00.0003]|Count=1|Command1=message:Alt|1.00.0004]|Count=1|Command1=message:Neu",
        "Die Zeile '1.00.0004]' ist keine vollständige Abschnittsüberschrift.");
    // The next version's commands would be read as this version's.
    row("next header cut", "[1.00.0004]|Count=2|Command1=message:Neu|[1.00.0005|Count=1|Command2=message:Später",
        "Die Zeile '[1.00.0005' ist keine vollständige Abschnittsüberschrift.");
    // Nothing is left of the header here, so only the second Count gives it away. Command2 would
    // otherwise complete Count=2 and run one version too early.
    row("next header lost", "[1.00.0004]|Count=2|Command1=message:Neu|Count=1|Command2=message:Später",
        "Im Abschnitt [1.00.0004] steht der Eintrag 'Count' zweimal: eine Abschnittsüberschrift fehlt.");
    row("header lost", "Count=1|Command1=message:Neu",
        "Die Zeile 'Count=1' steht vor der ersten Abschnittsüberschrift: die Überschrift der Version fehlt.");
    // Curly brackets do not make a header, so the line counts as text before the first section and
    // is quoted as the first such line.
    row("no section at all", "{1.00.0004}|Count=1|Command1=message:Neu",
        "Die Zeile '{1.00.0004}' steht vor der ersten Abschnittsüberschrift: die Überschrift der Version fehlt.");
    // Headers that are no version as the system writes it: none could ever be an installed version.
    for (const char *header : { "1.00.00004", "01.00.0004", "1.000.0004", "1,00,0004", "1.00.0004.", "+1.00.0004" }) {
        // Each of these comes close to the form of one, two and four digits with points between
        // them: 1.00.00004 has five digits at the end, 01.00.0004 two at the start, others have
        // commas, a trailing point or a sign.
        QTest::addRow("header %s", header) << (QByteArray("[") + header + "]\r\nCount=1\r\nCommand1=message:Neu")
                                           << QStringLiteral("Der Abschnitt '[") + QString::fromLatin1(header)
                + QStringLiteral("]' ist nach keiner Version benannt.");
    }
    // Cut after a header: the section's entries are lost, for the installed version or the next one.
    row("cut after the header", "[1.00.0003]|Count=1|Command1=message:Alt|[1.00.0004]",
        "Im Abschnitt [1.00.0004] fehlt die Anzahl der Befehle (Eintrag 'Count').");
    // The commands for the installed version are complete, yet the whole description is refused.
    // Carrying them out would step to 1.00.0005, whose commands were lost with the rest of the
    // file.
    row("cut after the next header",
        "[1.00.0004]|Count=2|Command1=addfile[%AppPath%]:/x/neu.dat|Command2=nextversion:Beispiel 1.0;1.00.0005|"
        "[1.00.0005]",
        "Im Abschnitt [1.00.0005] fehlt die Anzahl der Befehle (Eintrag 'Count').");
    // A version step cut inside its version would record a version no section can ever match.
    for (const char *cut : { "1", "1.", "1.0", "1.00", "1.00.", "1.00.0", "1.00.00", "1.00.000" }) {
        // The list holds each beginning of 1.00.0005 from its first character to the one before
        // the last, as a transfer that breaks off would leave it.
        QTest::addRow("next version cut to %s", cut)
            << (QByteArray("[1.00.0004]\r\nCount=2\r\nCommand1=addfile[%AppPath%]:/x/neu.dat\r\n"
                           "Command2=nextversion:Beispiel 1.0;")
                   + cut)
            << QStringLiteral("Der Eintrag 'Command2' im Abschnitt [1.00.0004] nennt keine vollständige Version: "
                              "'nextversion:Beispiel 1.0;")
                + QString::fromLatin1(cut) + QStringLiteral("' (nach dem Semikolon steht eine Version wie 1.00.0005).");
    }
    // Without a semicolon the program and the version cannot be told apart, so the message names
    // both as missing and shows the expected form.
    row("next version cut before the semicolon",
        "[1.00.0004]|Count=2|Command1=addfile[%AppPath%]:/x/neu.dat|Command2=nextversion:Beispiel 1.0",
        "Der Eintrag 'Command2' im Abschnitt [1.00.0004] nennt kein Programm und keine Version: 'nextversion:Beispiel "
        "1.0' (erwartet: nextversion:Programm;Version, etwa 1.00.0005).");
    // Files that hold no text at all.
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("Die Datei ist leer.");
    // These files are not empty by size: the byte order mark takes three bytes in UTF-8 and two in
    // UTF-16. What counts is the text after it, and there is none.
    QTest::newRow("only a UTF-8 BOM") << QByteArray("\xEF\xBB\xBF") << QStringLiteral("Die Datei ist leer.");
    QTest::newRow("only a UTF-16 BOM") << QByteArray("\xFF\xFE") << QStringLiteral("Die Datei ist leer.");
}

void frmLumvexTest::run_damagedDescriptionIsTold()
{
    QFETCH(QByteArray, description);
    QFETCH(QString, why);
    // The path as seen from the server's root. It serves both to write the file and to build the
    // expected message, which names the place on the server rather than the local copy.
    const QString served = u'/' + m_title + u'/' + m_title + QStringLiteral(".ini");
    // The bytes are written as they are, because line ends and byte order marks are part of what
    // is tested.
    QVERIFY(FtpTestServer::writeFile(FtpTestServer::sharedRoot() + served, description));
    ScriptedPrompts prompts;
    frmLumvex window;
    QVERIFY(window.Form_Load());
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    // Never "Kein Update notwendig" nor success while an update waits on the server: the administrator reads
    // which description on the server could not be read, and why.
    QCOMPARE(window.currentPage(), QStringLiteral("fraError"));
    QCOMPARE(window.lblErrorHeading->text(), QStringLiteral("Die Updates konnten nicht vollständig ermittelt werden"));
    // The whole text is compared, not just a part of it, so a second message or a follow-up error
    // would fail the test too.
    QCOMPARE(window.lblError->text(),
        QStringLiteral("Auswertung der Datei ") + served
            + QStringLiteral(" fehlgeschlagen: Die Update-Beschreibung von ") + m_title
            + QStringLiteral(" ist beschädigt. ") + why);
    // Nothing of it ran, nothing is logged as done.
    QCOMPARE(prompts.prompts().size(), 0);
    QVERIFY(!QFile::exists(m_appFolder + QStringLiteral("/neu.dat")));
    QCOMPARE(UpdateLog::commandCount(m_title), 0);
    // Even a description with a version step must leave the recorded version alone when it is
    // refused.
    QCOMPARE(InstalledPrograms::version(m_title), version);
    window.close();
}

// The counterpart to the damaged descriptions: the installed 1.00.0004 simply has no section.
// Count=0 for 1.00.0005 is valid as well, because no command contradicts it.
void frmLumvexTest::run_descriptionWithoutTheVersionNeedsNoUpdate()
{
    // Well-formed, with work for other versions only.
    QVERIFY(FtpTestServer::serveDescription(m_title,
        { QStringLiteral("[1.00.0003]"), QStringLiteral("Count=1"), QStringLiteral("Command1=message:Alt"),
            QStringLiteral("[1.00.0005]"), QStringLiteral("Count=0") }));
    ScriptedPrompts prompts;
    frmLumvex window;
    QVERIFY(window.Form_Load());
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    QCOMPARE(window.currentPage(), QStringLiteral("fraNoUpdate"));
    QCOMPARE(prompts.prompts().size(), 0);
    window.close();
}

void frmLumvexTest::run_slowDownloadKeepsTheWindowLive()
{
    QTemporaryDir served;
    QVERIFY(FtpTestServer::serveSampleTree(served.path(), m_title));
    QVERIFY(FtpTestServer::writeFile(
        served.path() + u'/' + m_title + QStringLiteral("/langsam.bin"), QByteArray(2 * 1024 * 1024, 'l')));
    // Written by hand because the file belongs in this test's own tree, while serveCommands()
    // writes to the shared server.
    QVERIFY(FtpTestServer::writeFile(served.path() + u'/' + m_title + u'/' + m_title + QStringLiteral(".ini"),
        (u'[' + version + QStringLiteral("]\r\nCount=1\r\nCommand1=addfile[%AppPath%]:/") + m_title
            + QStringLiteral("/langsam.bin\r\n"))
            .toUtf8()));
    FtpTestServer server;
    // No file is refused, but sending is limited. With 2 MiB to send, the transfer lasts long
    // enough for several ticks of the timer below.
    QVERIFY(server.start(served.path(), { {}, 64 * 1024 }));
    FtpTestServer::use(server.account());
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Yes);
    frmLumvex window;
    QVERIFY(window.Form_Load());
    // The label is chosen because the test can ask for its repainting itself and then see whether
    // that request is met.
    PaintCounter paints(window.lblWatIDo);

    // While the slow download runs, the window repaints what is asked of it and shows the progress;
    // then the user closes it.
    int paintsWhileBusy = -1;
    bool closedWhileBusy = false;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [&] {
        // Between transfers there is nothing to measure; the test is about the time in which one
        // is running.
        if (!window.DownLoader()->isBusy())
            return;
        // The first busy tick notes the count and asks for a repaint. update() only queues that
        // request, so a higher count on a later tick proves that the window handled its events
        // during the transfer.
        if (paintsWhileBusy < 0) {
            paintsWhileBusy = paints.count;
            window.lblWatIDo->update();
        } else if (paints.count > paintsWhileBusy && window.picStatus->lastPercent() > 0) {
            // The click brings up the closing question. Stopping the timer first keeps another
            // tick from clicking again while the question is being answered.
            timer.stop();
            closedWhileBusy = true;
            QTest::mouseClick(window.cmdExit, Qt::LeftButton);
        }
    });
    // The description is downloaded too and would make the downloader busy. Starting the timer
    // with this action ties the measurement to the large file.
    connect(window.DownLoader(), &cDownLoad::DownloadAction, this, [&](const QString &action) {
        if (action == QLatin1String("Datei langsam.bin herunterladen ..."))
            timer.start();
    });
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    QVERIFY(closedWhileBusy);
    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(prompts.prompts().at(0).text, QStringLiteral("Lumvex ist noch aktiv, dennoch beenden?"));
    QVERIFY(!window.isVisible());
    QVERIFY(!QFile::exists(m_appFolder + QStringLiteral("/langsam.bin")));
    QCOMPARE(UpdateLog::commandCount(m_title), 0);
}

void frmLumvexTest::start_silentServerKeepsTheWindowLiveAndClosable()
{
    // A server that takes the connection and never answers: the login waits, the window does not.
    QTcpServer silent;
    // The system accepts connections for a listening socket on its own. Nothing here ever sends
    // the greeting an FTP client waits for, so the login hangs after a successful connect.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    FtpTestServer::use(
        UpdateServer { QStringLiteral("127.0.0.1"), silent.serverPort(), QStringLiteral("u"), QStringLiteral("p") });
    ScriptedPrompts prompts;
    frmLumvex window;
    PaintCounter paints(window.lblWelcom3);
    int paintsWhileBusy = -1;
    bool closedWhileBusy = false;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [&] {
        if (!window.DownLoader() || !window.DownLoader()->isBusy())
            return;
        // The same two steps as for the slow download: ask for a repaint, then wait until it has
        // happened. There is no progress to check, because no data arrives.
        if (paintsWhileBusy < 0) {
            paintsWhileBusy = paints.count;
            window.lblWelcom3->update();
        } else if (paints.count > paintsWhileBusy) {
            timer.stop();
            closedWhileBusy = true;
            QCOMPARE(window.lblWelcom3->text(), QStringLiteral("Mit Update-Server verbinden ..."));
            QVERIFY(!window.cmdExecute->isEnabled());
            QTest::mouseClick(window.cmdExit, Qt::LeftButton);
        }
    });
    // Started before Form_Load(), since the login happens inside that call. The ticks arrive only
    // if the wizard keeps handling events while it waits.
    timer.start();
    // False tells the caller to end the program at once: the user closed the window while the
    // login was still under way.
    QVERIFY(!window.Form_Load());
    QVERIFY(closedWhileBusy);
    QVERIFY(!window.isVisible());
    QVERIFY(!window.DownLoader()->isConnected());
    QCOMPARE(prompts.prompts().size(), 0); // no run was going: closing asks nothing
}

// Covers the gap between carrying out a step and a clean end: three steps finish, the fourth kills
// the wizard, and a rerun must begin with the fourth.
void frmLumvexTest::run_killedRunRepeatsNoFinishedStep()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    storeLogin(db);
    serveCommands({ QStringLiteral("install:/@TITLE@/setup/setup.sh"), QStringLiteral("sql:/@TITLE@/db/1.01.0091.sql"),
        QStringLiteral("replace:/@TITLE@/dateien/programm.bin"), QStringLiteral("install:/@TITLE@/setup/abbruch.sh") });
    const QString base = qEnvironmentVariable("TABULO_BASE_DIR");
    // The result of an earlier test would look like a run of the installer in this one.
    QFile::remove(base + QStringLiteral("/installer-ran.txt"));
    const QString runs = base + QStringLiteral("/Lumvex");
    const QStringList before = QDir(runs).entryList({ QStringLiteral("run-*") }, QDir::Dirs);

    // A wizard whose run is killed (SIGKILL) by its last installer, after the steps before it finished.
    QProcess killed;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the helper process gets this variable. The wizard that runs later in this process
    // starts the same installer without it and is not killed.
    environment.insert(QStringLiteral("LUMVEX_KILL_PARENT"), QStringLiteral("1"));
    killed.setProcessEnvironment(environment);
    // The helper's output goes straight to the test's output, where it helps when the helper fails
    // for another reason.
    killed.setProcessChannelMode(QProcess::ForwardedChannels);
    killed.start(QStringLiteral(LUMVEX_KILLED_RUN), QStringList());
    QVERIFY(killed.waitForFinished(120000));
    // Death by a signal counts as a crash exit. The helper's own return codes, 2 for a start that
    // failed and 3 for a run that was not killed, would be normal exits and fail here.
    QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
    QCOMPARE(readAll(base + QStringLiteral("/installer-ran.txt")), QByteArray("lief\n"));
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/programm.bin")), QByteArray("Programm, neue Fassung\n"));
    // The replaced file is kept under the added ending ".old". Its content becomes important after
    // the rerun.
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/programm.bin.old")), QByteArray("alte Fassung"));
    // Each step is logged as it finished; the one the program was killed in is not.
    QCOMPARE(UpdateLog::commandCount(m_title), 3);
    QCOMPARE(UpdateLog::value(m_title, version + QStringLiteral(".3")),
        QStringLiteral("replace:/") + m_title + QStringLiteral("/dateien/programm.bin"));
    const QStringList left = QDir(runs).entryList({ QStringLiteral("run-*") }, QDir::Dirs);
    // A killed process cannot clean up, so its download folder is still there.
    QCOMPARE(left.size(), before.size() + 1);

    // The next start removes the killed run's folder; the rerun starts at the step that did not finish.
    ScriptedPrompts prompts;
    frmLumvex window;
    QVERIFY(window.Form_Load());
    const QStringList now = QDir(runs).entryList({ QStringLiteral("run-*") }, QDir::Dirs);
    // One folder is left, and by the next check it is a new one: Form_Load() has removed the old
    // folder and made one for this run.
    QCOMPARE(now.size(), 1);
    QVERIFY(!left.contains(now.constFirst()));
    // The wizard's engine exists only after Form_Load(), so the spy cannot be attached earlier.
    QSignalSpy actions(window.Trevask(), &cExecute::Action);
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    QCOMPARE(window.currentPage(), QStringLiteral("fraEnd"));
    QCOMPARE(readAll(base + QStringLiteral("/installer-ran.txt")), QByteArray("lief\n"));
    // The database step announces itself with this text. Its absence shows that the script was
    // skipped and not merely repeated without an error.
    QVERIFY(!actions.contains({ QStringLiteral("Datenbank wird aktuallisiert ...") }));
    // A second replace would have moved the new file to ".old" and lost the user's old version.
    // That is why the log must record each step as it finishes and not at the end of the run.
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/programm.bin.old")), QByteArray("alte Fassung"));
    QCOMPARE(UpdateLog::commandCount(m_title), 4);
    QCOMPARE(UpdateLog::value(m_title, version + QStringLiteral(".4")),
        QStringLiteral("install:/") + m_title + QStringLiteral("/setup/abbruch.sh"));
    window.close();
}

void frmLumvexTest::run_killedAtALogWriteRepeatsNoFinishedStep_data()
{
    QTest::addColumn<int>("write");
    // The wizard ends hard right after one of its writes of the log, whatever that write held.
    for (int write = 1; write <= 3; ++write)
        QTest::addRow("after write %d", write) << write;
}

void frmLumvexTest::run_killedAtALogWriteRepeatsNoFinishedStep()
{
    QFETCH(int, write);
    serveCommands(
        { QStringLiteral("install:/@TITLE@/setup/setup.sh"), QStringLiteral("replace:/@TITLE@/dateien/programm.bin") });
    const QString base = qEnvironmentVariable("TABULO_BASE_DIR");
    const QString ran = base + QStringLiteral("/installer-ran.txt");
    QFile::remove(ran);

    QProcess killed;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The helper reads this variable and counts the writes of the log through a hook. With 2, for
    // example, it survives the first write and dies right after the second.
    environment.insert(QStringLiteral("KILL_AT_LOG_WRITE"), QString::number(write));
    killed.setProcessEnvironment(environment);
    killed.setProcessChannelMode(QProcess::ForwardedChannels);
    killed.start(QStringLiteral(LUMVEX_KILLED_RUN), QStringList());
    QVERIFY(killed.waitForFinished(120000));
    // The kill comes after the installer has run. From here on, a second run of it would be a
    // repeated step.
    QCOMPARE(readAll(ran), QByteArray("lief\n"));

    // The rerun does what was not logged, and nothing that was: every step ran once, each is logged once.
    ScriptedPrompts prompts;
    frmLumvex window;
    QVERIFY(window.Form_Load());
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    // Both pages are right, depending on the moment of the kill: if every command was already
    // logged, the rerun finds nothing to do; otherwise it finishes the rest.
    QVERIFY2(window.currentPage() == QStringLiteral("fraEnd") || window.currentPage() == QStringLiteral("fraNoUpdate"),
        qPrintable(window.currentPage() + u' ' + window.lblError->text()));
    QCOMPARE(readAll(ran), QByteArray("lief\n"));
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/programm.bin")), QByteArray("Programm, neue Fassung\n"));
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/programm.bin.old")), QByteArray("alte Fassung"));
    // Two commands, two entries: a step that was interrupted around its log write is neither
    // missing nor entered twice.
    QCOMPARE(UpdateLog::commandCount(m_title), 2);
    QCOMPARE(UpdateLog::value(m_title, version + QStringLiteral(".1")),
        QStringLiteral("install:/") + m_title + QStringLiteral("/setup/setup.sh"));
    QCOMPARE(UpdateLog::value(m_title, version + QStringLiteral(".2")),
        QStringLiteral("replace:/") + m_title + QStringLiteral("/dateien/programm.bin"));
    window.close();
}

void frmLumvexTest::run_installerOfAKilledRunIsWaitedFor_data()
{
    QTest::addColumn<qint64>("wait");
    // Milliseconds. A minute is plenty for an installer that the test lets end; 200 runs out while
    // it is still held back. The test tells the two cases apart by whether the value is above
    // 1000.
    QTest::newRow("waited for") << qint64(60000);
    QTest::newRow("still running after the wait") << qint64(200);
}

void frmLumvexTest::run_installerOfAKilledRunIsWaitedFor()
{
    QFETCH(qint64, wait);
    serveCommands({ QStringLiteral("install:/@TITLE@/setup/lange.sh") });
    const QString base = qEnvironmentVariable("TABULO_BASE_DIR");
    const QString marks = base + QStringLiteral("/lange.txt");
    QFile::remove(marks);
    // This folder is the sign that the installer is still running, and the test later waits for it
    // to disappear. One left by an earlier test would make that wait fail.
    QDir(base + QStringLiteral("/lange.lauf")).removeRecursively();
    const QByteArray release = QFile::encodeName(base + QStringLiteral("/lange.weiter"));
    // mkfifo() fails when the name already exists, so an old pipe must go first.
    QFile::remove(QFile::decodeName(release));
    QVERIFY(::mkfifo(release.constData(), 0600) == 0);
    // Lets the installer left by the killed wizard end (when it waits for that).
    const auto letItEnd = [&release]() {
        // Opening a pipe for writing normally blocks until someone reads. With O_NONBLOCK it fails
        // at once when there is no reader, so the call does nothing if the installer has already
        // ended.
        const int fd = ::open(release.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(fd, "weiter\n", 7);
            ::close(fd);
        }
    };
    // The setting belongs to the class and not to one wizard, so it applies to the whole process
    // until the guard below sets it back.
    cExecute::setEarlierInstallerWait(wait);
    // Runs on every way out, also after a failed check. It restores the wait of ten minutes, lets
    // the installer go and waits until it has ended, so that no process lives on into the next
    // test.
    const auto finishInstallers = qScopeGuard([&]() {
        cExecute::setEarlierInstallerWait(10 * 60 * 1000);
        letItEnd();
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(base + QStringLiteral("/lange.lauf")), 20000);
    });

    // The installer kills the wizard that started it and goes on alone until the test lets it end.
    QProcess killed;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMVEX_KILL_PARENT"), QStringLiteral("1"));
    // Only the first installer is told about the pipe. The one started by the rerun in this
    // process does not get the variable and runs through without waiting.
    environment.insert(QStringLiteral("LUMVEX_RELEASE"), QFile::decodeName(release));
    killed.setProcessEnvironment(environment);
    killed.setProcessChannelMode(QProcess::ForwardedChannels);
    killed.start(QStringLiteral(LUMVEX_KILLED_RUN), QStringList());
    QVERIFY(killed.waitForFinished(120000));
    QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
    // A beginning without an end: the wizard is dead, but its installer is still at work.
    QCOMPARE(readAll(marks), QByteArray("beginn\n"));
    QCOMPARE(UpdateLog::commandCount(m_title), 0);

    // Started again, the wizard waits for that installer before it runs the step again; one that outlasts the
    // wait is told, and the step is left for a later run.
    const QString waiting
        = QStringLiteral("Die Installation von lange.sh aus einem früheren Lauf ist noch nicht beendet, warten ...");
    ScriptedPrompts prompts;
    frmLumvex window;
    QVERIFY(window.Form_Load());
    QSignalSpy actions(window.Trevask(), &cExecute::Action);
    // The installer is let go only when the wizard says that it is waiting. Releasing it earlier
    // could let it end unnoticed, and the test would pass without any waiting.
    if (wait > 1000) {
        connect(window.Trevask(), &cExecute::Action, this, [&](const QString &action) {
            if (action == waiting)
                letItEnd();
        });
    }
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    if (wait > 1000) {
        // The order is the proof: the first installer ends before the second begins, so the two
        // did not run side by side.
        QCOMPARE(readAll(marks), QByteArray("beginn\nende\nbeginn\nende\n"));
        QVERIFY(actions.contains({ waiting }));
        QCOMPARE(window.currentPage(), QStringLiteral("fraEnd"));
        QCOMPARE(UpdateLog::commandCount(m_title), 1);
    } else {
        QVERIFY(actions.contains({ waiting }));
        QCOMPARE(window.currentPage(), QStringLiteral("fraError"));
        // Only the beginning is compared, because the process number that follows differs from run
        // to run.
        QVERIFY2(window.lblError->text().startsWith(
                     QStringLiteral("Datei lange.sh wurde nicht gestartet: Die Installation von lange.sh aus einem "
                                    "früheren Lauf (Prozess ")),
            qPrintable(window.lblError->text()));
        // No second "beginn": after the wait ran out, the step was not started. Not being logged,
        // it is still due in a later run.
        QCOMPARE(readAll(marks), QByteArray("beginn\n"));
        QCOMPARE(UpdateLog::commandCount(m_title), 0);
    }
    window.close();
}

// A script that was interrupted may have statements behind it that cannot be taken back. If their
// text changes before the rerun, neither skipping nor repeating them is right, so the wizard must
// refuse and say where.
void frmLumvexTest::run_changedScriptIsToldByItsPlaceOnTheServer()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    storeLogin(db);
    const QString served = u'/' + m_title + QStringLiteral("/db/1.01.0094.sql");
    // Writes a script of two statements of which only the first varies. The second stays the same,
    // so the change lies in the statement that has already run.
    const auto serveScript = [&](const char *first) {
        return FtpTestServer::writeFile(FtpTestServer::sharedRoot() + served,
            QByteArray("[SQL]\r\nCount=2\r\nSQL1=") + first + "\r\nSQL2=CREATE TABLE [Zwei] ([ID] int NULL)\r\n");
    };
    QVERIFY(serveScript("CREATE TABLE [Eins] ([ID] int NULL)"));
    serveCommands({ QStringLiteral("sql:/@TITLE@/db/1.01.0094.sql") });
    {
        // The first run stops after the script's first statement.
        ScriptedPrompts prompts;
        frmLumvex window;
        QVERIFY(window.Form_Load());
        // Progress is reported after a statement, so the first report stops the run between SQL1
        // and SQL2.
        connect(window.Trevask(), &cExecute::StepProgress, window.Trevask(), &cExecute::stopRun);
        QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
        // The script as a whole is unfinished and therefore not in the log, although SQL1 has
        // taken effect in the database.
        QCOMPARE(UpdateLog::commandCount(m_title), 0);
        window.close();
    }
    // The administrator changes the statement that ran; the next run refuses the script.
    QVERIFY(serveScript("CREATE TABLE [Anders] ([ID] int NULL)"));
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Ok);
    frmLumvex window;
    QVERIFY(window.Form_Load());
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    QCOMPARE(window.currentPage(), QStringLiteral("fraError"));
    // Told by the script's place on the server and its statement; neither the download's copy (gone by now)
    // nor a guess at users connected to the database.
    const QString told = window.lblError->text();
    QVERIFY2(told.startsWith(QStringLiteral("Skript ") + served
                 + QStringLiteral(", Anweisung SQL1 konnte nicht ausgeführt werden: Die Anweisung SQL1 dieses Skripts "
                                  "ist schon ausgeführt, aber mit einem anderen Text")),
        qPrintable(told));
    QVERIFY2(!told.contains(QStringLiteral("Ivrenta")), qPrintable(told));
    // The download folders have names that begin with "run-"; such a name in the text would point
    // to a local copy that no longer exists.
    QVERIFY2(!told.contains(QStringLiteral("run-")), qPrintable(told));
    QCOMPARE(prompts.prompts().size(), 1);
    QVERIFY2(prompts.prompts().at(0).text.startsWith(
                 QStringLiteral("Die Datenbank konnte nicht vollständig aktuallisiert werden. Skript ") + served),
        qPrintable(prompts.prompts().at(0).text));
    QVERIFY2(
        !prompts.prompts().at(0).text.contains(QStringLiteral("Benutzer")), qPrintable(prompts.prompts().at(0).text));
    QCOMPARE(UpdateLog::commandCount(m_title), 0);
    window.close();
}

void frmLumvexTest::run_replaceOnAFullDiskTellsTheFullDisk()
{
    const SmallDisk small(QStringLiteral("1m"));
    // Mounting needs rights that not every machine grants. Skipping keeps their lack from looking
    // like an error of the wizard.
    if (!small.isMounted())
        QSKIP("needs the rights to mount a small file system");
    const QString folder = small.filePath(QStringLiteral("Programm"));
    QVERIFY(FtpTestServer::writeFile(folder + QStringLiteral("/programm.bin"), "alte Fassung"));
    QFile filler(small.filePath(QStringLiteral("voll")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'v');
    // write() may only fill the file's buffer, so a full disk can show itself at the flush. The
    // loop runs until one of the two fails.
    while (filler.write(block) == block.size() && filler.flush()) { }
    filler.close();
    // Moves the program's recorded folder to the small disk. Only the target is full; the download
    // itself still has room.
    SettingsStore::save(QStringLiteral("Quorvel"), QStringLiteral("Path"), m_title, folder);
    serveCommands({ QStringLiteral("replace:/@TITLE@/dateien/programm.bin") });
    ScriptedPrompts prompts;
    frmLumvex window;
    QVERIFY(window.Form_Load());
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    QCOMPARE(window.currentPage(), QStringLiteral("fraError"));
    // The full disk is the cause, and the only one told: the file is not in use.
    const QString text = window.lblError->text();
    QVERIFY2(text.endsWith(QStringLiteral("konnte nicht gespeichert werden: der Datenträger von '") + folder
                 + QStringLiteral("' ist voll.")),
        qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("in Verwendung")), qPrintable(text));
    // One line for one cause: a second line about the same file would send the user looking for a
    // problem that does not exist.
    QCOMPARE(text.split(u'\n').size(), 1);
    // The replace must not give up the old file before the new one is stored, or a full disk would
    // leave the user without the program.
    QCOMPARE(readAll(folder + QStringLiteral("/programm.bin")), QByteArray("alte Fassung"));
    QCOMPARE(UpdateLog::commandCount(m_title), 0);
    window.close();
}

void frmLumvexTest::run_identicalErrorsAreEachListed()
{
    // Two items refused alike are two lines: the user sees that both failed.
    serveCommands({ QStringLiteral("addfile[%AppPath%]:/@TITLE@/dateien/fehlt.dat"),
        QStringLiteral("addfile[%AppPath%]\\Daten:/@TITLE@/dateien/fehlt.dat") });
    ScriptedPrompts prompts;
    frmLumvex window;
    QVERIFY(window.Form_Load());
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    QCOMPARE(window.currentPage(), QStringLiteral("fraError"));
    // Both commands fetch the same missing file and differ only in the target folder, which the
    // message does not mention. The texts are therefore equal, and removing duplicates would hide
    // one failure.
    const QStringList lines = window.lblError->text().split(u'\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), lines.at(1));
    // The line names the step that failed, without the engine's name for it.
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("Datei fehlt.dat konnte nicht heruntergeladen werden: ")),
        qPrintable(lines.at(0)));
    window.close();
}

void frmLumvexTest::stop_duringUnpackingIsAnsweredAndStopsTheRun()
{
    const QString served = FtpTestServer::sharedRoot() + u'/' + m_title + QStringLiteral("/archive/vorlagen.dat.zip");
    // 2000 further entries make the unpacking last long enough for a click to arrive in the middle
    // of it.
    QVERIFY(serveLargeArchive(served, QStringLiteral("vorlagen.dat"), 2000));
    serveCommands({ QStringLiteral("addfile[%AppPath%]:/@TITLE@/archive/vorlagen.dat.zip"),
        QStringLiteral("replace:/@TITLE@/dateien/programm.bin") });
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Yes);
    frmLumvex window;
    QVERIFY(window.Form_Load());
    // "Abbrechen" is pressed as soon as the unpacking has begun; the press waits among the window's events.
    bool unpacking = false;
    connect(window.Trevask(), &cExecute::Action, this, [&](const QString &action) {
        if (action == QLatin1String("vorlagen.dat.zip wird entpackt ...")) {
            unpacking = true;
            // A click made directly in this slot would be handled before the first entry is
            // unpacked. Queued, it is handled only when the wizard lets events through, which it
            // must do during the unpacking.
            QTimer::singleShot(0, window.cmdExit, [&] { QTest::mouseClick(window.cmdExit, Qt::LeftButton); });
        }
    });
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    QVERIFY(unpacking);
    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(prompts.prompts().at(0).text, QStringLiteral("Lumvex ist noch aktiv, dennoch beenden?"));
    // The run stopped inside the unpacking: nothing was added, the next item was not done, nothing is logged,
    // and the window closed without ever showing success.
    QVERIFY(!window.isVisible());
    // The window is hidden by now, but its page can still be read: a success page shown briefly
    // before closing would be noticed here.
    QVERIFY(window.currentPage() != QLatin1String("fraEnd"));
    QVERIFY(!QFile::exists(m_appFolder + QStringLiteral("/vorlagen.dat")));
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/programm.bin")), QByteArray("alte Fassung"));
    QCOMPARE(UpdateLog::commandCount(m_title), 0);
}

void frmLumvexTest::stop_duringAnInstallerIsAnsweredAndStopsAfterIt()
{
    // The installer runs until the test writes to its pipe, after the question was answered.
    QTemporaryDir pipeDir;
    const QString pipe = pipeDir.filePath(QStringLiteral("release"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The installer inherits the environment of this process and finds the pipe through it.
    qputenv("LUMVEX_RELEASE", QFile::encodeName(pipe));
    // Held open for reading and writing, the pipe keeps the line until the installer reads it, whenever
    // it gets there.
    int releaseFd = -1;
    // Opening for both reading and writing succeeds on Linux even without a reader. The descriptor
    // stays open and is reused, so a line written before the installer opens the pipe is not lost.
    auto release = [&] {
        if (releaseFd < 0)
            releaseFd = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK);
        [[maybe_unused]] const ssize_t written = ::write(releaseFd, "\n", 1);
    };
    // If a check fails before the release, the installer would wait forever; the guard then lets
    // it go. The variable is removed so that installers of later tests do not wait for a pipe that
    // is gone.
    const auto cleanup = qScopeGuard([&] {
        if (releaseFd < 0)
            release();
        qunsetenv("LUMVEX_RELEASE");
    });
    serveCommands({ QStringLiteral("install:/@TITLE@/setup/warten.sh"),
        QStringLiteral("replace:/@TITLE@/dateien/programm.bin") });
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Yes);
    frmLumvex window;
    QVERIFY(window.Form_Load());
    bool asked = false;
    connect(window.Trevask(), &cExecute::Action, this, [&](const QString &action) {
        if (action != QStringLiteral("warten.sh wird ausgeführt, warten ..."))
            return;
        // Pressed while the installer runs: answered at once, and the window says that it ends after the step.
        QTimer::singleShot(0, window.cmdExit, [&] {
            QTest::mouseClick(window.cmdExit, Qt::LeftButton);
            asked = prompts.prompts().size() == 1;
            QCOMPARE(window.lblAction->text(), QStringLiteral("Lumvex wird nach dem laufenden Schritt beendet ..."));
            // An installer is not broken off halfway. The window stays until it has finished, and
            // only the release below makes that possible, so the question was answered while it
            // was still running.
            QVERIFY(window.isVisible());
            release();
        });
    });
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    QVERIFY(asked);
    QCOMPARE(prompts.prompts().size(), 1);
    QVERIFY(!window.isVisible());
    QVERIFY(window.currentPage() != QLatin1String("fraEnd"));
    // The installer ran to its end and is logged; the item after it was not done.
    QCOMPARE(readAll(qEnvironmentVariable("TABULO_BASE_DIR") + QStringLiteral("/gewartet.txt")),
        QByteArray("installiert\n"));
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/programm.bin")), QByteArray("alte Fassung"));
    // The installer finished although the user had asked to stop, so it must be logged; otherwise
    // the next run would install it again.
    QCOMPARE(UpdateLog::commandCount(m_title), 1);
    QCOMPARE(UpdateLog::value(m_title, version + QStringLiteral(".1")),
        QStringLiteral("install:/") + m_title + QStringLiteral("/setup/warten.sh"));
    ::close(releaseFd);
}

void frmLumvexTest::stop_duringADatabaseScriptKeepsTheWindowLiveAndStopsBetweenStatements()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    storeLogin(db);
    // Enough statements for a repaint, some progress and a click to fit in before the script ends.
    const int statements = 200;
    QStringList script { QStringLiteral("[SQL]"), QStringLiteral("Count=%1").arg(statements),
        QStringLiteral("SQL1=CREATE TABLE [Langsam] ([ID] int NULL)") };
    // SQL1 creates the table and SQL2 to SQL200 each insert their own number, 199 rows with
    // different values. That makes a missing or repeated statement countable.
    for (int i = 2; i <= statements; ++i)
        script << QStringLiteral("SQL%1=INSERT INTO [Langsam] ([ID]) VALUES (%1)").arg(i);
    QVERIFY(FtpTestServer::writeFile(FtpTestServer::sharedRoot() + u'/' + m_title + QStringLiteral("/db/1.01.0093.sql"),
        script.join(QStringLiteral("\r\n")).toUtf8()));
    serveCommands({ QStringLiteral("sql:/@TITLE@/db/1.01.0093.sql"), QStringLiteral("message:danach") });
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Yes);
    frmLumvex window;
    QVERIFY(window.Form_Load());
    PaintCounter paints(window.lblAction);

    // While the script runs, the window repaints what is asked of it and shows the script's progress; then
    // the user presses "Abbrechen".
    int paintsAtFirst = -1;
    qint64 pressedAt = 0;
    connect(window.Trevask(), &cExecute::StepProgress, this, [&](qint64 done, qint64 total) {
        QCOMPARE(total, qint64(statements));
        // The first report asks for a repaint. The click waits for a later report that finds it
        // done and the progress above 0 percent, and it happens once because pressedAt is then
        // set.
        if (paintsAtFirst < 0) {
            paintsAtFirst = paints.count;
            window.lblAction->update();
        } else if (pressedAt == 0 && paints.count > paintsAtFirst && window.picStatus->lastPercent() > 0) {
            // Notes how many statements were finished at the press; this is the lower limit for
            // the rows counted below.
            pressedAt = done;
            QTimer::singleShot(0, window.cmdExit, [&] { QTest::mouseClick(window.cmdExit, Qt::LeftButton); });
        }
    });
    QTest::mouseClick(window.cmdExecute, Qt::LeftButton);
    QVERIFY(pressedAt > 0);
    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(prompts.prompts().at(0).text, QStringLiteral("Lumvex ist noch aktiv, dennoch beenden?"));
    QVERIFY(!window.isVisible());
    QVERIFY(window.currentPage() != QLatin1String("fraEnd"));
    // The script stopped between two statements: what ran is kept, the rest did not run, nothing is logged.
    Db::Connection check = db.connection();
    // The table was created by the wizard after this test database was set up, so the connection's
    // view of the tables is brought up to date before the query.
    check.refreshCatalog();
    Db::Recordset rows;
    rows.open(QStringLiteral("SELECT COUNT(*) FROM [Langsam]"), check);
    const qint64 inserted = rows.value(0).toLongLong();
    // The first statement inserts nothing, so a press after 5 statements means at least 4 rows; a
    // few more may have run before the click was handled. Fewer than 199 shows that the script did
    // not run to its end.
    QVERIFY2(inserted >= pressedAt - 1 && inserted < statements - 1, qPrintable(QString::number(inserted)));
    QCOMPARE(UpdateLog::commandCount(m_title), 0);

    // The next run finishes the script from where it stopped: every row once.
    ScriptedPrompts rerunPrompts;
    // For the message command after the script, which the first run did not reach.
    rerunPrompts.answerMessage(UiPrompts::Result::Ok);
    frmLumvex rerun;
    QVERIFY(rerun.Form_Load());
    QTest::mouseClick(rerun.cmdExecute, Qt::LeftButton);
    QCOMPARE(rerun.currentPage(), QStringLiteral("fraEnd"));
    // Both counts are needed: 199 rows show that nothing is missing, and 199 different values show
    // that no insert was repeated.
    rows.open(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT [ID]) FROM [Langsam]"), check);
    QCOMPARE(rows.value(0).toLongLong(), qint64(statements - 1));
    QCOMPARE(rows.value(1).toLongLong(), qint64(statements - 1));
    // The script counts as one command however many runs it took; the message is the second.
    QCOMPARE(UpdateLog::commandCount(m_title), 2);
    rerun.close();
}

// Supplies main() with the application object that widgets need. Since the test class is declared
// in a .cpp file, the generated code for its slots has to be included after it.
QTEST_MAIN(frmLumvexTest)
#include "frmLumvexTest.moc"
