/*
 * Runs complete updates with cExecute against a sample program on an FTP test server and checks
 * what they leave behind: program folder, download folder, database, update log, prompts and
 * signals. init lays out a freshly named program and connects a cDownLoad, serveCommands can
 * replace the program's description, and runOnce takes the engine through fetching, reading,
 * carrying out and AddUpdates. The engine borrows the test's cDownLoad, which therefore has to
 * outlive it. Server account, settings, update log and the pretended free disk space are shared by
 * the whole process, so init and cleanup set them up or back around the tests.
 */
#include <FtpTestServer.h>
#include <IniFile.h>
#include <InstalledPrograms.h>
#include <ProgramInfo.h>
#include <ScriptedPrompts.h>
#include <SettingsStore.h>
#include <TestDatabase.h>
#include <UpdateLog.h>
#include <cDownLoad.h>
#include <cExecute.h>
#include <db/Recordset.h>
#include <qvWinSock.h>

#include <ZipExtractor.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

namespace {

// The version the sample program is installed with. It is also the section of the description the
// commands stand in and the first part of their keys in the update log.
const QString version = QStringLiteral("1.00.0004");

// Stores the login scrambled under the program's title, where the engine looks for it when a
// command needs the database. It has to be called before the run.
void storeLogin(const QString &server, const QString &catalog, const QString &user, const QString &password)
{
    const QString key = QString::fromLatin1(qvWinSock::SettingsKey);
    const QString app = QString::fromUtf8(ProgramInfo::title);
    SettingsStore::save(app, QStringLiteral("Main"), QStringLiteral("Server"), qvWinSock::ScrambleSetting(server, key));
    SettingsStore::save(
        app, QStringLiteral("Main"), QStringLiteral("Catalog"), qvWinSock::ScrambleSetting(catalog, key));
    SettingsStore::save(app, QStringLiteral("Main"), QStringLiteral("User"), qvWinSock::ScrambleSetting(user, key));
    SettingsStore::save(
        app, QStringLiteral("Main"), QStringLiteral("Password"), qvWinSock::ScrambleSetting(password, key));
}

// A file that is missing or cannot be opened gives an empty array, the same as an empty file.
// Comparing with a text that is not empty therefore also proves that the file exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/** Every file below a folder with a hash of its content; the update log, the settings, lock files and
 *  the download folder left out. */
QMap<QString, QByteArray> snapshot(const QString &folder, const QString &downloads)
{
    QMap<QString, QByteArray> files;
    // May be unset. The test for an empty value further down matters then: without it the prefix
    // would be "/" alone, every absolute path would match, and the snapshot would always be empty.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // These are files a run may change even when it refuses its commands. The slash added to
        // the folder names keeps a neighbour such as "downloads2" from being skipped along with
        // "downloads".
        if (path.contains(QLatin1String("qvUpdate.ini")) || path.endsWith(QLatin1String(".lock"))
            || path.startsWith(downloads + u'/') || (!config.isEmpty() && path.startsWith(config + u'/')))
            continue;
        // The path is the key, so two snapshots are equal only when the same files exist with the
        // same content. Folders are not listed, so a new empty one goes unnoticed.
        files.insert(path, QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha1));
    }
    return files;
}

/** A zip archive holding entry: size bytes of zeros, as small as deflate makes them (about a thousandth). */
bool writeZipOfZeros(const QString &archive, const QString &entry, qint64 size)
{
    // Has to live until zip_close has returned: libzip reads a file source only when it writes the
    // archive, and the folder is deleted with this object.
    QTemporaryDir scratch;
    QFile zeros(scratch.path() + QStringLiteral("/zeros"));
    // A sparse file: nothing is written to disk for the zeros.
    if (!zeros.open(QIODevice::WriteOnly) || !zeros.resize(size))
        return false;
    zeros.close();
    // zip_open creates the archive file but not the folders above it.
    QDir().mkpath(QFileInfo(archive).path());
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    zip_source_t *source = zip_source_file(zip, QFile::encodeName(zeros.fileName()).constData(), 0, -1);
    // Becomes -1 both when there is no source and when the entry cannot be added, so a single
    // check covers the two.
    const zip_int64_t index = source ? zip_file_add(zip, entry.toUtf8().constData(), source, 0) : -1;
    if (index < 0 || zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0) {
        zip_discard(zip);
        return false;
    }
    return zip_close(zip) == 0;
}

// Names in a folder, hidden ones included. The sort compares character codes, so upper case comes
// before lower case ("PAKET.DAT" before "programm.bin"), and expected lists have to be written in
// that order.
QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Collects the log entries of a program in the order they were written. Their keys are the version
// and a number counted from 1, such as "1.00.0004.1", so this works as long as all logged commands
// belong to the installed version.
QStringList loggedCommands(const QString &program)
{
    QStringList commands;
    for (qint64 n = 1; n <= UpdateLog::commandCount(program); ++n)
        commands << UpdateLog::value(program, version + u'.' + QString::number(n));
    return commands;
}

} // namespace

// Qt Test calls init and cleanup around each data row, not just around each function, so every row
// gets its own program, download folder and connection.
class cExecuteInstallTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void run_appliesEveryVerb_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void run_appliesEveryVerb();
    void run_emptyListDoesNothing();
    void run_failuresAreNeverLogged_data();
    void run_failuresAreNeverLogged();
    void run_failedDatabaseUpdatePassesLaterScriptsOver();
    void run_failingScriptRelaysTheMaintenanceError();
    void run_serverStoppedMidDownload();
    void run_windowsTreeMatchesNamesWithoutRegardToCase();
    void run_rerunAfterAStopKeepsTheOriginal();
    void run_errorsNameTheFailedStep_data();
    void run_errorsNameTheFailedStep();

private:
    /** Lays the sample tree out for m_title with a description of these commands for the installed version. */
    void serveCommands(const QStringList &commands);
    /** Fetches and reads the description, then carries it out; returns the run's result. */
    qint32 runOnce(cExecute &engine);

    // Unique for each test, which keeps the sample trees and settings of different tests apart.
    // Expected texts are therefore put together with it.
    QString m_title;
    QString m_appFolder;
    // Replaced in init and not in cleanup: the folder of the previous test disappears when the new
    // one is assigned.
    std::unique_ptr<QTemporaryDir> m_downloadDir;
    // Owned here and passed to the engine as a plain pointer. The engines are local to the test
    // functions, so they are gone before cleanup resets it.
    std::unique_ptr<cDownLoad> m_downLoad;
    QString downloadPath() const { return m_downloadDir->path(); }
};

void cExecuteInstallTest::initTestCase()
{
    TABULO_NEED_SHARED_FTP();
}

// The order counts: the account must be chosen before the sample is laid out and before Connect,
// which uses it. A failed check in here keeps the test function from running.
void cExecuteInstallTest::init()
{
    FtpTestServer::use(FtpTestServer::sharedAccount());
    m_title = FtpTestServer::uniqueName(QStringLiteral("Beispiel")) + QStringLiteral(" 1.0");
    m_appFolder = FtpTestServer::installSampleProgram(m_title, version);
    QVERIFY(!m_appFolder.isEmpty());
    m_downloadDir = std::make_unique<QTemporaryDir>();
    m_downLoad = std::make_unique<cDownLoad>();
    QVERIFY(m_downLoad->Connect());
}

// Runs after failed tests as well. -1 gives the disk's real free space back after the "zip bomb"
// row, and without the log file the next test starts with no commands carried out.
void cExecuteInstallTest::cleanup()
{
    ZipExtractor::setFreeBytesForTests(-1);
    m_downLoad.reset();
    QFile::remove(UpdateLog::filePath());
}

// A QVERIFY in a helper returns from the helper alone: the failure is recorded, but the calling
// test carries on.
void cExecuteInstallTest::serveCommands(const QStringList &commands)
{
    QVERIFY(FtpTestServer::serveCommands(m_title, version, commands));
}

// The whole path of an update: fetch the description, read the open commands of the installed
// version into items, carry them out, then call AddUpdates. The result is 1 when the run succeeds
// and -1 when a command failed or the run was stopped.
qint32 cExecuteInstallTest::runOnce(cExecute &engine)
{
    engine.setDownLoader(m_downLoad.get());
    QList<ToDo> items;
    engine.DataDownload(m_title, QString(), QString(), downloadPath());
    // Asks for the version installed at this moment. A run that raises it makes a second call look
    // for the commands of the new version.
    engine.ReadProgrammIni(m_title, downloadPath(), InstalledPrograms::version(m_title), items);
    QString local = downloadPath();
    const qint32 result = engine.DownloadAndInstallFiles(items, local);
    // Called whatever the result was, because a failed run may still have carried out some
    // commands, and those belong in the log.
    engine.AddUpdates();
    return result;
}

// Uses the description that comes with the sample program, since serveCommands is not called. Its
// nine commands cover files, archive, setup, script and prompts, and the test runs once for each
// database engine.
void cExecuteInstallTest::run_appliesEveryVerb()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    storeLogin(db.server(), db.databaseName(), db.user(), db.password());
    // The answers are used up in the order they are given: Ok for the message, Yes for the
    // question. The checks below look at the prompts in the same order.
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Ok);
    prompts.answerMessage(UiPrompts::Result::Yes);

    cExecute execute;
    // A spy records only what is emitted after its creation, so the spies have to be set up before
    // the run.
    QSignalSpy needed(&execute, &cExecute::UpdateNeedet);
    QSignalSpy errors(&execute, &cExecute::morvaneError);
    QSignalSpy watIDo(&execute, &cExecute::WatIDo);
    QCOMPARE(runOnce(execute), 1);
    QCOMPARE(errors.size(), 0);
    QCOMPARE(prompts.unanswered().size(), 0);
    QCOMPARE(prompts.prompts().at(0).text,
        QStringLiteral("Das Update für ") + m_title + QStringLiteral(" wird eingespielt."));
    QCOMPARE(prompts.prompts().at(1).buttons, UiPrompts::Buttons::YesNo);
    QCOMPARE(watIDo.first().at(0).toString(),
        QStringLiteral("Updates für ") + m_title + QStringLiteral(" werden ausgeführt"));

    // The CRLF must arrive as it is, which shows that the download does not convert line ends.
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/Daten/neu.dat")), QByteArray("neue Daten\r\n"));
    // A file kept with the owner-only rights of a temporary file would fail here: other users of
    // the computer must be able to read it too.
    QVERIFY(QFileInfo(m_appFolder + QStringLiteral("/Daten/neu.dat")).permissions() & QFile::ReadOther);
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/programm.bin")), QByteArray("Programm, neue Fassung\n"));
    // A replaced file is kept beside the new one with ".old" added to its name.
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/programm.bin.old")), QByteArray("alte Fassung"));
    QVERIFY(!QFile::exists(m_appFolder + QStringLiteral("/alt.dat")));
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/paket.dat")), QByteArray("Paketinhalt\n"));
    // The archive is only the means of transport: its content goes into the program folder, the
    // .zip itself does not.
    QVERIFY(!QFile::exists(m_appFolder + QStringLiteral("/paket.dat.zip")));
    QCOMPARE(readAll(qEnvironmentVariable("TABULO_BASE_DIR") + QStringLiteral("/installiert.txt")),
        QByteArray("installiert\n"));
    Db::Recordset rs;
    rs.open(QStringLiteral("SELECT [Version] FROM [VersionsInfo]"), db.connection());
    QCOMPARE(rs.value(QStringLiteral("Version")).toString(), QStringLiteral("1.01.0091"));
    // The engine made the table on a connection of its own: this one reads the tables anew.
    Db::Connection check = db.connection();
    check.refreshCatalog();
    QVERIFY(!check.tableSpelling(QStringLiteral("Beispieltabelle")).isEmpty());
    QCOMPARE(InstalledPrograms::version(m_title), QStringLiteral("1.00.0005"));
    QCOMPARE(needed.size(), 1);
    // One file may remain, the description itself; the files fetched for the commands have to be
    // gone.
    QVERIFY2(QDir(downloadPath()).entryList(QDir::Files | QDir::Hidden).size() <= 1, "downloaded copies are deleted");

    // Every command is logged once, in order; the version's commands are never run again.
    QCOMPARE(loggedCommands(m_title).size(), 9);
    QCOMPARE(
        loggedCommands(m_title).at(3), QStringLiteral("replace:/") + m_title + QStringLiteral("/dateien/programm.bin"));
    QVERIFY(execute.pendingUpdates().isEmpty());
    QList<ToDo> again;
    // Asks for the old version on purpose, although 1.00.0005 is installed by now. The section
    // still holds its commands, so an empty list can only come from the log.
    execute.ReadProgrammIni(m_title, downloadPath(), version, again);
    QVERIFY(again.isEmpty());
}

// An empty list gives 0, apart from the 1 and -1 of a real run. No downloader is set here, so the
// engine has to return before it needs one.
void cExecuteInstallTest::run_emptyListDoesNothing()
{
    cExecute execute;
    QSignalSpy watIDo(&execute, &cExecute::WatIDo);
    QList<ToDo> none;
    QString local = downloadPath();
    QCOMPARE(execute.DownloadAndInstallFiles(none, local), 0);
    QCOMPARE(watIDo.size(), 0);
}

// Each row gives the commands served, the commands that may be logged afterwards and the number of
// prompts shown. All of them have to end with -1.
void cExecuteInstallTest::run_failuresAreNeverLogged_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<int>("prompts");
    // Placed behind a failing command, this shows whether the run went on: if it did, the message
    // is logged and adds one prompt.
    const QString after = QStringLiteral("message:danach");
    QTest::newRow("missing file") << QStringList { QStringLiteral("addfile[%AppPath%]:/@TITLE@/dateien/fehlt.dat"),
        after } << QStringList { after }
                                  << 1;
    QTest::newRow("parent as name") << QStringList { QStringLiteral("install:/@TITLE@/setup/..") } << QStringList()
                                    << 0;
    QTest::newRow("zip entry with parent")
        << QStringList { QStringLiteral("addfile[%AppPath%]:/@TITLE@/archive/boese.dat.zip") } << QStringList() << 0;
    QTest::newRow("zip entry absolute") << QStringList {
        QStringLiteral("addfile[%AppPath%]:/@TITLE@/archive/absolut.dat.zip")
    } << QStringList() << 0;
    QTest::newRow("zip entry link") << QStringList {
        QStringLiteral("addfile[%AppPath%]:/@TITLE@/archive/link.dat.zip")
    } << QStringList() << 0;
    // Two prompts: one is the message that follows, the other reports the failed installer.
    QTest::newRow("installer exits 1") << QStringList { QStringLiteral("install:/@TITLE@/setup/fehler.sh"), after }
                                       << QStringList { after } << 2;
    // This failure ends the run: the message behind it is neither shown nor logged.
    QTest::newRow("replace whose copy fails")
        << QStringList { QStringLiteral("replace:/@TITLE@/dateien/neu.dat"), after } << QStringList() << 0;
    // The one prompt is the question itself. Answering No stops the run, and the question is not
    // logged either, so the next run asks it again.
    QTest::newRow("question answered no")
        << QStringList { QStringLiteral("askyesno:Weiter?"), after } << QStringList() << 1;
    // Both commands depend on the program folder. With an empty path they must be refused instead
    // of working on a folder made up from what is left of the path.
    QTest::newRow("empty AppPath") << QStringList { QStringLiteral("addfile[%AppPath%]:/@TITLE@/dateien/neu.dat"),
        QStringLiteral("replace:/@TITLE@/dateien/programm.bin") }
                                   << QStringList() << 0;
    // Names that Windows takes for one: the item is refused, the run goes on.
    QTest::newRow("replace, two files differing in case")
        << QStringList { QStringLiteral("replace:/@TITLE@/dateien/programm.bin"), after } << QStringList { after } << 1;
    QTest::newRow("delete, two files differing in case")
        << QStringList { QStringLiteral("delfile[%AppPath%]:ALT.DAT"), after } << QStringList { after } << 1;
    QTest::newRow("add, two folders differing in case")
        << QStringList { QStringLiteral("addfile[%AppPath%]\\daten:/@TITLE@/dateien/neu.dat"), after }
        << QStringList { after } << 1;
    // 256 MB of zeros in a quarter of a megabyte, on a disk with 300 MB free: refused before anything is
    // unpacked.
    QTest::newRow("zip bomb") << QStringList { QStringLiteral("addfile[%AppPath%]:/@TITLE@/archive/bombe.dat.zip"),
        after } << QStringList { after }
                              << 1;
    // The size stated in the archive cannot be relied on, so it has to be checked again while the
    // entry is being unpacked.
    QTest::newRow("zip with forged sizes")
        << QStringList { QStringLiteral("addfile[%AppPath%]:/@TITLE@/archive/falsch.dat.zip"), after }
        << QStringList { after } << 1;
}

void cExecuteInstallTest::run_failuresAreNeverLogged()
{
    QFETCH(QStringList, commands);
    QFETCH(QStringList, logged);
    QFETCH(int, prompts);
    serveCommands(commands);
    // A folder that is not empty now has the name of the file to be written, so the copy cannot
    // take its place.
    if (QTest::currentDataTag() == QLatin1String("replace whose copy fails"))
        QVERIFY(QDir().mkpath(m_appFolder + QStringLiteral("/neu.dat/belegt")));
    if (QTest::currentDataTag() == QLatin1String("empty AppPath"))
        SettingsStore::save(QStringLiteral("Quorvel"), QStringLiteral("Path"), m_title, QString());
    QString reason;
    // The rows need different preparations, so they are told apart by their tag. reason holds the
    // texts the first error must contain, separated by '|', because the order in which the two
    // names are listed is not fixed.
    if (QTest::currentDataTag() == QLatin1String("replace, two files differing in case")) {
        // The command spells the name exactly like one of the two files, and it must be refused
        // all the same.
        QVERIFY(FtpTestServer::writeFile(m_appFolder + QStringLiteral("/PROGRAMM.BIN"), "die andere"));
        reason = QStringLiteral("'PROGRAMM.BIN'|'programm.bin'");
    } else if (QTest::currentDataTag() == QLatin1String("delete, two files differing in case")) {
        // The sample already has "alt.dat"; the command says "ALT.DAT", which matches neither file
        // exactly and both without regard to case.
        QVERIFY(FtpTestServer::writeFile(m_appFolder + QStringLiteral("/Alt.Dat"), "auch weg?"));
        reason = QStringLiteral("'Alt.Dat'|'alt.dat'");
    } else if (QTest::currentDataTag() == QLatin1String("add, two folders differing in case")) {
        QVERIFY(QDir().mkpath(m_appFolder + QStringLiteral("/Daten")));
        QVERIFY(QDir().mkpath(m_appFolder + QStringLiteral("/DATEN")));
        reason = QStringLiteral("'Daten'|'DATEN'");
    } else if (QTest::currentDataTag() == QLatin1String("zip bomb")) {
        QVERIFY(writeZipOfZeros(FtpTestServer::sharedRoot() + u'/' + m_title + QStringLiteral("/archive/bombe.dat.zip"),
            QStringLiteral("bombe.dat"), 256ll * 1024 * 1024));
        // ZipExtractor keeps 64 MB free, so of these 300 MB it may use 236. The 256 MB of the
        // archive are too much, although they would fit without that margin.
        ZipExtractor::setFreeBytesForTests(300ll * 1024 * 1024);
        reason = QStringLiteral("Das Archiv 'bombe.dat.zip' würde entpackt 256 MB belegen; auf dem Datenträger von");
    } else if (QTest::currentDataTag() == QLatin1String("zip with forged sizes")) {
        // It says 1000 bytes and holds 8 MB: the unpacking stops at the first byte too many.
        reason = QStringLiteral("Das Archiv 'falsch.dat.zip' ist beschädigt: der Eintrag 'falsch.dat' ist größer");
    }
    const QString base = qEnvironmentVariable("TABULO_BASE_DIR");
    // Taken after the preparations and before the run, so the files the test itself added count as
    // the old state.
    const QMap<QString, QByteArray> before = snapshot(base, downloadPath());
    const QMap<QString, QByteArray> parentBefore = snapshot(QFileInfo(base).path(), downloadPath());

    // Two answers are enough for the row with the most prompts. Other rows leave some unused,
    // which is why the number of prompts is compared below.
    ScriptedPrompts scripted;
    scripted.answerMessage(UiPrompts::Result::Ok);
    scripted.answerMessage(UiPrompts::Result::Ok);
    if (QTest::currentDataTag() == QLatin1String("question answered no")) {
        // The answers are taken in order, so the two Ok have to go before No can be the first.
        scripted.clear();
        scripted.answerMessage(UiPrompts::Result::No);
    }
    cExecute execute;
    QSignalSpy errors(&execute, &cExecute::morvaneError);
    QSignalSpy inUse(&execute, &cExecute::FileInUse);
    QCOMPARE(runOnce(execute), -1);
    QCOMPARE(loggedCommands(m_title), logged);
    QCOMPARE(scripted.prompts().size(), prompts);
    // Answering No is a decision of the user, so that row does not have to report an error.
    if (QTest::currentDataTag() != QLatin1String("question answered no"))
        QVERIFY(!errors.isEmpty());
    // Only a replace whose target cannot be written is reported as a file in use.
    QCOMPARE(inUse.size(), QTest::currentDataTag() == QLatin1String("replace whose copy fails") ? 1 : 0);
    // Argument 1 of the signal is the description. Reading the first error is possible because the
    // rows with a reason have just been checked to have one.
    for (const QString &part : reason.split(u'|', Qt::SkipEmptyParts))
        QVERIFY2(errors.at(0).at(1).toString().contains(part), qPrintable(errors.at(0).at(1).toString()));
    // Of the download folder only the description stays: nothing of a refused item is left there.
    if (!reason.isEmpty())
        QCOMPARE(entries(downloadPath()), QStringList { m_title + QStringLiteral(".ini") });

    // Old files stay; nothing is written in the base folder or beside it.
    QCOMPARE(snapshot(base, downloadPath()), before);
    // Beside the base folder only the names are compared, so a file there may change its content
    // but none may appear or vanish.
    QCOMPARE(snapshot(QFileInfo(base).path(), downloadPath()).keys(), parentBefore.keys());
    // Here and beside the download folder the refused entries would land if their absolute path or
    // their ".." were followed.
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/tabulo-absolut.dat")));
    QVERIFY(!QFile::exists(QFileInfo(downloadPath()).path() + QStringLiteral("/boese.dat")));
}

// The login names an empty folder, so there is no database. The first script fails, the message is
// still carried out, and the last command, which differs from the first by its final dot, is not
// tried.
void cExecuteInstallTest::run_failedDatabaseUpdatePassesLaterScriptsOver()
{
    QTemporaryDir empty;
    storeLogin(empty.path(), QStringLiteral("Tabulo"), QString(), QString());
    serveCommands({ QStringLiteral("sql:/@TITLE@/db/1.01.0091.sql"), QStringLiteral("message:danach"),
        QStringLiteral("sql:/@TITLE@/db/1.01.0091.sql.") });
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Ok);
    prompts.answerMessage(UiPrompts::Result::Ok);
    cExecute execute;
    QSignalSpy errors(&execute, &cExecute::morvaneError);
    QCOMPARE(runOnce(execute), -1);
    QVERIFY(execute.databaseFailed());
    QCOMPARE(loggedCommands(m_title), QStringList { QStringLiteral("message:danach") });
    // One failure message for the database, then the message item; the second script is passed over.
    QCOMPARE(prompts.prompts().size(), 2);
    QVERIFY(prompts.prompts().at(0).text.startsWith(
        QStringLiteral("Die Datenbank konnte nicht vollständig aktuallisiert werden")));
    QCOMPARE(prompts.prompts().at(0).title, QStringLiteral("Morvane 1.0"));
    // The first error comes from the version check in cDataBase, passed on with the comment set
    // there; the last one is the engine's own.
    QVERIFY(errors.at(0).at(2).toString().startsWith(QLatin1String("IsDatabaseAtVersion: ")));
    QCOMPARE(errors.last().at(0).toInt(), -3825);

    // The same engine passes every later script over as well.
    QCOMPARE(runOnce(execute), 1);
    // The second run returned 1 although both scripts are still undone: passing over does not
    // count as a failure. They stay out of the log, so a new engine finds them again, while the
    // logged message is not shown a second time.
    QCOMPARE(loggedCommands(m_title), QStringList { QStringLiteral("message:danach") });
}

// The database is reachable here and the script itself is wrong, so the first error must carry the
// failing statement and not just the name of the script.
void cExecuteInstallTest::run_failingScriptRelaysTheMaintenanceError()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    storeLogin(db.server(), db.databaseName(), db.user(), db.password());
    serveCommands({ QStringLiteral("sql:/@TITLE@/db/1.01.0092.sql") });
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Ok);
    cExecute execute;
    QSignalSpy errors(&execute, &cExecute::morvaneError);
    QCOMPARE(runOnce(execute), -1);
    QVERIFY(loggedCommands(m_title).isEmpty());
    QVERIFY(errors.size() >= 2);
    // Named by the script on the server and its statement, which the administrator mends.
    QCOMPARE(errors.at(0).at(2).toString(),
        QStringLiteral("DownloadAndInstalltd.files: Skript /") + m_title
            + QStringLiteral("/db/1.01.0092.sql, Anweisung SQL1 konnte nicht ausgeführt werden"));
    // Argument 3 holds the text of the statement that failed; 0 is the number, 1 the description
    // and 2 the comment.
    QCOMPARE(errors.at(0).at(3).toString(), QStringLiteral("UPDATE [GibtEsNicht] SET [X] = 1"));
    QCOMPARE(errors.last().at(0).toInt(), -3825);
}

// Uses a server of its own because it gets killed; the shared one has to stay up for the other
// tests. init selects the shared account again for the next test.
void cExecuteInstallTest::run_serverStoppedMidDownload()
{
    QTemporaryDir served;
    // Large enough that the transfer is still going on when the first progress signal arrives and
    // the server is killed.
    QVERIFY(FtpTestServer::writeFile(served.path() + QStringLiteral("/P/groß.bin"), QByteArray(40 * 1024 * 1024, 'x')));
    QVERIFY(FtpTestServer::writeFile(served.path() + QStringLiteral("/P/klein.bin"), "klein"));
    FtpTestServer server;
    QVERIFY(server.start(served.path()));
    FtpTestServer::use(server.account());
    cDownLoad downLoad;
    QVERIFY(downLoad.Connect());
    // Kills the server from inside the download, once the first bytes have arrived. The lambda
    // refers to server, which is declared before downLoad and so outlives the object that emits
    // the signal.
    connect(&downLoad, &cDownLoad::DownloadProgress, this, [&](qint64 progress, qint64) {
        if (progress > 0)
            server.kill();
    });
    cExecute execute;
    execute.setDownLoader(&downLoad);
    // Built by hand instead of read from a description, since this server has none. The small
    // second file shows whether the engine goes on after the loss.
    QList<ToDo> items { ToDo { QStringLiteral("addfile[%AppPath%]"), QStringLiteral("/P/"), QStringLiteral("groß.bin"),
                            m_title, 0 },
        ToDo { QStringLiteral("addfile[%AppPath%]"), QStringLiteral("/P/"), QStringLiteral("klein.bin"), m_title, 0 } };
    QString local = downloadPath();
    QSignalSpy errors(&execute, &cExecute::morvaneError);
    QCOMPARE(execute.DownloadAndInstallFiles(items, local), -1);
    QCOMPARE(errors.size(), 1); // the run ends at the lost connection
    QVERIFY(!QFile::exists(m_appFolder + QStringLiteral("/groß.bin")));
    QVERIFY(!QFile::exists(m_appFolder + QStringLiteral("/klein.bin")));
    // The part of the large file that had already arrived must be deleted too.
    QVERIFY(QDir(local).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Server, description, commands and program folder each spell the names in their own way, as
// Windows allows. Every command must still find its file, and files already there must keep the
// spelling they have.
void cExecuteInstallTest::run_windowsTreeMatchesNamesWithoutRegardToCase()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    storeLogin(db.server(), db.databaseName(), db.user(), db.password());

    // The tree as an author made it on Windows: folders and files in any case, the description in
    // Windows-1252 with CRLF; the commands write the names otherwise again.
    const QString sample = FtpTestServer::sharedRoot() + u'/' + m_title;
    const QString served = FtpTestServer::sharedRoot() + u'/' + m_title.toUpper();
    // From here on the sample lies under the upper-case title, while commands, settings and log
    // keep using m_title. On a file system that distinguishes case, these are two different names.
    QVERIFY(QDir(sample).rename(sample, served));
    QVERIFY(QDir(served).rename(QStringLiteral("dateien"), QStringLiteral("DATEIEN")));
    QVERIFY(QDir(served).rename(QStringLiteral("DATEIEN/programm.bin"), QStringLiteral("DATEIEN/PROGRAMM.BIN")));
    QVERIFY(QDir(served).rename(QStringLiteral("DATEIEN/neu.dat"), QStringLiteral("DATEIEN/Neu.Dat")));
    QVERIFY(QDir(served).rename(QStringLiteral("archive/paket.dat.zip"), QStringLiteral("archive/PAKET.DAT.ZIP")));
    QVERIFY(QDir(served).rename(QStringLiteral("setup/setup.sh"), QStringLiteral("setup/SETUP.SH")));
    QVERIFY(QDir(served).rename(QStringLiteral("db/1.01.0091.sql"), QStringLiteral("db/1.01.0091.SQL")));
    // The sample's own description would otherwise stand beside the upper-case one written below,
    // and two names differing only in case are ambiguous.
    QVERIFY(QFile::remove(served + u'/' + m_title + QStringLiteral(".ini")));
    const QStringList commands { QStringLiteral("replace:/@TITLE@/dateien/Programm.bin"),
        QStringLiteral("addfile[%AppPath%]\\daten:/@TITLE@/Dateien/neu.dat"),
        QStringLiteral("delfile[%AppPath%]:ALT.DAT"),
        QStringLiteral("addfile[%AppPath%]:/@TITLE@/Archive/Paket.Dat.zip"),
        QStringLiteral("install:/@TITLE@/Setup/setup.sh"), QStringLiteral("sql:/@TITLE@/DB/1.01.0091.sql"),
        QStringLiteral("addfile[%AppPath%]:/@TITLE@/dateien/NEU.DAT") };
    QStringList lines { QStringLiteral("; Beschreibung für Windows"), u'[' + version + u']',
        QStringLiteral("Count=") + QString::number(commands.size()) };
    // The commands are counted from 1, so the list gives Command1 to Command7 to go with Count=7.
    // Each one is copied first, because replace changes the string it is called on.
    for (qsizetype i = 0; i < commands.size(); ++i)
        lines << QStringLiteral("Command") + QString::number(i + 1) + u'='
                + QString(commands.at(i)).replace(QStringLiteral("@TITLE@"), m_title);
    // Latin-1 and Windows-1252 use the same byte for the "ü" in the comment line, so toLatin1
    // gives the file a Windows editor would write.
    QVERIFY(FtpTestServer::writeFile(served + u'/' + m_title.toUpper() + QStringLiteral(".INI"),
        lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n"));

    // The program folder holds the files in yet another case.
    QVERIFY(FtpTestServer::writeFile(m_appFolder + QStringLiteral("/Daten/NEU.DAT"), "alte Daten"));
    QVERIFY(FtpTestServer::writeFile(m_appFolder + QStringLiteral("/PAKET.DAT"), "altes Paket"));

    cExecute execute;
    QSignalSpy errors(&execute, &cExecute::morvaneError);
    QCOMPARE(runOnce(execute), 1);
    // The condition in the message keeps errors.at(0) from being called on an empty list.
    QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.at(0).at(1).toString()));

    // Every existing entry was used under its own name; the one new file has the name as written.
    QCOMPARE(entries(m_appFolder),
        (QStringList { QStringLiteral("Daten"), QStringLiteral("NEU.DAT"), QStringLiteral("PAKET.DAT"),
            QStringLiteral("programm.bin"), QStringLiteral("programm.bin.old") }));
    // The command writes "\daten" and "neu.dat", yet there is still one file under its old name:
    // the new content went into it, and no second spelling appeared beside it.
    QCOMPARE(entries(m_appFolder + QStringLiteral("/Daten")), QStringList { QStringLiteral("NEU.DAT") });
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/programm.bin")), QByteArray("Programm, neue Fassung\n"));
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/programm.bin.old")), QByteArray("alte Fassung"));
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/Daten/NEU.DAT")), QByteArray("neue Daten\r\n"));
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/PAKET.DAT")), QByteArray("Paketinhalt\n"));
    // The one file that did not exist before. It takes the command's spelling "NEU.DAT", not the
    // server's "Neu.Dat".
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/NEU.DAT")), QByteArray("neue Daten\r\n"));
    QCOMPARE(readAll(qEnvironmentVariable("TABULO_BASE_DIR") + QStringLiteral("/installiert.txt")),
        QByteArray("installiert\n"));
    Db::Recordset rs;
    rs.open(QStringLiteral("SELECT [Version] FROM [VersionsInfo]"), db.connection());
    QCOMPARE(rs.value(QStringLiteral("Version")).toString(), QStringLiteral("1.01.0091"));
    QCOMPARE(loggedCommands(m_title).size(), commands.size());
}

// Without a check for this case, the second run would move the new file to ".old" and so overwrite
// the one copy of the original.
void cExecuteInstallTest::run_rerunAfterAStopKeepsTheOriginal()
{
    serveCommands({ QStringLiteral("replace:/@TITLE@/dateien/programm.bin") });
    {
        // The program is killed after the file was replaced and before its log entry was written.
        cExecute stopped;
        // The same steps as in runOnce, but without AddUpdates, as if the program had ended right
        // after the files were installed.
        stopped.setDownLoader(m_downLoad.get());
        QList<ToDo> items;
        stopped.DataDownload(m_title, QString(), QString(), downloadPath());
        stopped.ReadProgrammIni(m_title, downloadPath(), version, items);
        QString local = downloadPath();
        QCOMPARE(stopped.DownloadAndInstallFiles(items, local), 1);
    }
    // With the log removed, nothing tells the next run that the command was carried out, so it is
    // read and tried again.
    QVERIFY(QFile::remove(UpdateLog::filePath()));
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/programm.bin.old")), QByteArray("alte Fassung"));

    // The rerun finds the file already new: it keeps the original in ".old" and logs the command.
    cExecute rerun;
    QSignalSpy actions(&rerun, &cExecute::Action);
    QCOMPARE(runOnce(rerun), 1);
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/programm.bin")), QByteArray("Programm, neue Fassung\n"));
    QCOMPARE(readAll(m_appFolder + QStringLiteral("/programm.bin.old")), QByteArray("alte Fassung"));
    // The engine recognizes the new file and says so instead of replacing it. The command still
    // counts as done and is logged, so it does not come up a third time.
    QCOMPARE(actions.last().at(0).toString(), QStringLiteral("programm.bin ist bereits aktuell."));
    QCOMPARE(loggedCommands(m_title),
        QStringList { QStringLiteral("replace:/") + m_title + QStringLiteral("/dateien/programm.bin") });
}

// The comment has to match as a whole, while of the description a part is enough, because it can
// contain paths that change from run to run.
void cExecuteInstallTest::run_errorsNameTheFailedStep_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("description");
    const QString step = QStringLiteral("DownloadAndInstalltd.files: Datei ");
    QTest::newRow("not on the server") << "addfile[%AppPath%]:/@TITLE@/dateien/fehlt.dat"
                                       << step + "fehlt.dat konnte nicht heruntergeladen werden"
                                       << "Die Datei 'fehlt.dat' liegt nicht auf dem Update-Server.";
    // The server spells it "neu.dat"; a folder of the command's spelling stands in the download folder.
    QTest::newRow("local name clash") << "addfile[%AppPath%]:/@TITLE@/dateien/NEU.DAT"
                                      << step
            + "NEU.DAT wurde heruntergeladen, konnte aber im Download-Verzeichnis "
              "nicht umbenannt werden"
                                      << "' kann nicht in 'NEU.DAT' umbenannt werden.";
    QTest::newRow("archive refused") << "addfile[%AppPath%]:/@TITLE@/archive/boese.dat.zip"
                                     << step + "boese.dat.zip konnte nicht entpackt werden"
                                     << "enthält den unzulässigen Eintrag";
    // The archive is a copy of paket.dat.zip under another name, so it can be unpacked but does
    // not hold the file its name promises.
    QTest::newRow("file missing from the archive")
        << "addfile[%AppPath%]:/@TITLE@/archive/anders.dat.zip" << step + "anders.dat fehlt im Archiv"
        << "Das Archiv enthält die Datei 'anders.dat' nicht.";
}

void cExecuteInstallTest::run_errorsNameTheFailedStep()
{
    QFETCH(QString, command);
    QFETCH(QString, comment);
    QFETCH(QString, description);
    serveCommands({ command });
    const QString served = FtpTestServer::sharedRoot() + u'/' + m_title + QStringLiteral("/archive/");
    QVERIFY(QFile::copy(served + QStringLiteral("paket.dat.zip"), served + QStringLiteral("anders.dat.zip")));
    // Stands in the way of the row "local name clash": the file arrives as "neu.dat" and cannot be
    // renamed to "NEU.DAT", because a folder that is not empty has that name. The other rows are
    // not affected by it.
    QVERIFY(QDir().mkpath(downloadPath() + QStringLiteral("/NEU.DAT/belegt")));
    // No answers are given, because none of these failures may ask the user anything.
    ScriptedPrompts prompts;
    cExecute execute;
    QSignalSpy errors(&execute, &cExecute::morvaneError);
    QCOMPARE(runOnce(execute), -1);
    // One failed step must give exactly one error, not a chain of follow-up errors that hides the
    // cause.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(2).toString(), comment);
    QVERIFY2(errors.at(0).at(1).toString().contains(description), qPrintable(errors.at(0).at(1).toString()));
    QCOMPARE(loggedCommands(m_title), QStringList());
}

QTEST_MAIN(cExecuteInstallTest)
#include "cExecuteInstallTest.moc"
