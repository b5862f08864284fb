/*
 * Runs the download engine against FTP test servers and checks results, error texts, signals and
 * the files left on disk. initTestCase() fills one folder on a shared server, and init() selects
 * that server's account before each test. cDownLoad reads the account when it connects, so a test
 * that needs another one calls FtpTestServer::use() before its first request. Tests that stop,
 * slow down or restrict a server start one of their own. Functions ending in _data supply the rows
 * that their namesakes fetch with QFETCH.
 */
#include <FtpTestServer.h>
#include <InstalledPrograms.h>
#include <SmallDisk.h>
#include <cDownLoad.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The fixed seed gives the same bytes in each run. The size is rounded up to whole words: 3145745
// bytes need 786437 words, which hold 3145748 bytes, and the last three are cut off.
QByteArray randomBytes(qsizetype size)
{
    QList<quint32> words((size + 3) / 4);
    QRandomGenerator(4711).generate(words.begin(), words.end());
    return QByteArray(reinterpret_cast<const char *>(words.constData()), size);
}

// A missing file and an empty one both give an empty array, so a test for an empty file must also
// check that the file exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the first argument of each recorded signal, in the order of emission.
QStringList actions(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &args : spy)
        texts << args.at(0).toString();
    return texts;
}

} // namespace

// Tests create their own cDownLoad, so no connection or failure carries over from one to the next.
// What they share is the served folder and m_local.
class cDownLoadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void creation_recordsTheComponent();
    void connect_logsInWithTheLastReply();
    void connect_wrongPasswordIsRefused();
    void connect_unreachableServerIsAnError();
    void connect_failureIsToldInGerman_data();
    void connect_failureIsToldInGerman();
    void processLumvex_fetchesTheMatchingFile_data();
    void processLumvex_fetchesTheMatchingFile();
    void processLumvex_noMatchFetchesNothing();
    void processLumvex_normalisesTheLocalPath_data();
    void processLumvex_normalisesTheLocalPath();
    void processLumvex_createsOneFolderLevelOnly();
    void processLumvex_replacesStaleFilesAndLinks();
    void processLumvex_missingRemoteFolderIsNotFound();
    void processLumvex_refusesNamesLeavingTheirFolder_data();
    void processLumvex_refusesNamesLeavingTheirFolder();
    void processLumvex_serverStoppedMidDownload();
    void processLumvex_abortedTransferLeavesNoFile();
    void processLumvex_findsNamesWithoutRegardToCase_data();
    void processLumvex_findsNamesWithoutRegardToCase();
    void processLumvex_listedButRefusedFileIsAnError();
    void processLumvex_fullDiskIsNamed();
    void transfers_keepEventsFlowingAndStopAtOnce_data();
    void transfers_keepEventsFlowingAndStopAtOnce();

private:
    QString m_folder; // the served folder of this test run, below the server's root
    QByteArray m_big;
    // For tests that do not check what else lies in the folder; the others create their own.
    QTemporaryDir m_local;
};

void cDownLoadTest::initTestCase()
{
    TABULO_NEED_SHARED_FTP();
    m_folder = FtpTestServer::uniqueName(QStringLiteral("Fennot Test"));
    const QString root = FtpTestServer::sharedRoot() + u'/' + m_folder + u'/';
    // 3145745 bytes: large enough to arrive in many pieces, and the odd 17 bytes leave an
    // incomplete last block.
    m_big = randomBytes(3 * 1024 * 1024 + 17);
    QVERIFY(FtpTestServer::writeFile(root + QStringLiteral("Update Info.TXT"), "info"));
    QVERIFY(FtpTestServer::writeFile(root + QStringLiteral("SETUP.EXE"), "setup"));
    QVERIFY(FtpTestServer::writeFile(root + QStringLiteral("daten.mdb"), "daten"));
    QVERIFY(FtpTestServer::writeFile(root + QStringLiteral("big.bin"), m_big));
    // An empty file brings no data to write, yet it must still appear locally and be reported.
    QVERIFY(FtpTestServer::writeFile(root + QStringLiteral("empty.dat"), QByteArray()));
    QVERIFY(FtpTestServer::writeFile(root + QStringLiteral("Sub/inner.txt"), "inner"));
    // These two names differ only in case, so the served folder must lie on a file system that
    // keeps them apart.
    QVERIFY(FtpTestServer::writeFile(root + QStringLiteral("Zwei/Doppelt.txt"), "gemischt"));
    QVERIFY(FtpTestServer::writeFile(root + QStringLiteral("Zwei/DOPPELT.TXT"), "gross"));
}

// Qt Test calls this before each test function and each data row, so an account changed by the
// test before, such as one with a wrong password, does not last.
void cDownLoadTest::init()
{
    FtpTestServer::use(FtpTestServer::sharedAccount());
}

void cDownLoadTest::processLumvex_fullDiskIsNamed()
{
    // A download folder on a disk of one megabyte: the three-megabyte file does not fit.
    const SmallDisk small(QStringLiteral("1m"));
    // QSKIP returns from the function, so the rest runs only with the small disk in place.
    if (!small.isMounted())
        QSKIP("needs the rights to mount a small file system");
    const QString disk = small.path();
    cDownLoad downLoad;
    QVERIFY(downLoad.Connect());
    // ProcessLumvex() changes its argument to end in "/", so disk keeps the plain path for the
    // expected text.
    QString local = disk;
    QCOMPARE(downLoad.ProcessLumvex(QStringLiteral("big.bin"), local, m_folder), 0);
    QCOMPARE(downLoad.lastFailure(), cDownLoad::Failure::Refused);
    // The folder is named without a slash at the end, and the temporary file's name must not
    // appear: the user is told about the file that was wanted.
    QCOMPARE(downLoad.lastErrorText(),
        QStringLiteral("Die Datei '") + disk
            + QStringLiteral("/big.bin' konnte nicht gespeichert werden: der Datenträger von '") + disk
            + QStringLiteral("' ist voll."));
    // Nothing of the transfer is left on the disk.
    QCOMPARE(QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// Constructing the object is enough for the record; no connection is made.
void cDownLoadTest::creation_recordsTheComponent()
{
    cDownLoad downLoad;
    QCOMPARE(InstalledPrograms::version(QStringLiteral("Oskarel 1.0")), InstalledPrograms::buildVersion());
    QVERIFY(QFileInfo(InstalledPrograms::path(QStringLiteral("Oskarel 1.0"))).isDir());
    QVERIFY(InstalledPrograms::buildVersion().contains(u'.'));
}

// The spies are attached before Connect(), so they record the whole login from the greeting on.
void cDownLoadTest::connect_logsInWithTheLastReply()
{
    cDownLoad downLoad;
    QSignalSpy status(&downLoad, &cDownLoad::StatusChange);
    QSignalSpy action(&downLoad, &cDownLoad::DownloadAction);
    QVERIFY(downLoad.Connect());
    QVERIFY(downLoad.isConnected());
    QCOMPARE(actions(action), QStringList { QStringLiteral("Verbinden ...") });
    // At least the greeting and the 230 reply. The replies after 230 are held back during
    // Connect(), which is why the last one recorded is the login's answer.
    QVERIFY(status.size() >= 2);
    QCOMPARE(status.last().at(0).toBool(), true);
    QVERIFY(status.last().at(1).toString().startsWith(QLatin1String("230")));
    QCOMPARE(status.first().at(0).toBool(), false); // the greeting
    for (const QList<QVariant> &args : status)
        QVERIFY(!args.at(1).toString().contains(FtpTestServer::sharedAccount().password + u'\n'));
    downLoad.Disconnect();
    QVERIFY(!downLoad.isConnected());
    downLoad.Disconnect(); // without a live connection nothing happens
}

// The account is right except for its password, so the server answers and refuses the login.
void cDownLoadTest::connect_wrongPasswordIsRefused()
{
    UpdateServer server = FtpTestServer::sharedAccount();
    server.password = QStringLiteral("falsch");
    FtpTestServer::use(server);
    cDownLoad downLoad;
    QSignalSpy status(&downLoad, &cDownLoad::StatusChange);
    QVERIFY(!downLoad.Connect());
    // A refused login counts as Connection, the same value as a server that cannot be reached.
    QCOMPARE(downLoad.lastFailure(), cDownLoad::Failure::Connection);
    QVERIFY(!status.isEmpty());
    QCOMPARE(status.last().at(0).toBool(), false);
    // The 530 is the server's own line. As it counts as the login's answer, Connect() adds no
    // message of its own after it.
    QVERIFY2(
        status.last().at(1).toString().startsWith(QLatin1String("530")), qPrintable(status.last().at(1).toString()));
    // What the user gets to see must not repeat the password that was tried.
    for (const QList<QVariant> &args : status)
        QVERIFY(!args.at(1).toString().contains(QLatin1String("falsch")));
}

void cDownLoadTest::connect_unreachableServerIsAnError()
{
    UpdateServer server = FtpTestServer::sharedAccount();
    // A port on which nobody listens, so the connection attempt is turned down at once.
    server.port = FtpTestServer::freePort();
    FtpTestServer::use(server);
    cDownLoad downLoad;
    QSignalSpy status(&downLoad, &cDownLoad::StatusChange);
    QVERIFY(!downLoad.Connect());
    QCOMPARE(downLoad.lastFailure(), cDownLoad::Failure::Connection);
    // Without a reply from a server the single message is the one Connect() sends itself.
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.last().at(0).toBool(), false);
    QVERIFY(status.last().at(1).toString().startsWith(QLatin1String("Die Verbindung zum Update-Server")));

    // A fetch on a dead server is an error too, never "nothing to fetch".
    QString local = m_local.path();
    // No connection stands, so this call reads the settings again and tries to log in by itself.
    // Failing to connect is not a denied folder, so no search without regard to case follows.
    QCOMPARE(downLoad.ProcessLumvex(QStringLiteral("x.ini"), local, QStringLiteral("x")), 0);
    QCOMPARE(downLoad.lastFailure(), cDownLoad::Failure::Connection);
}

void cDownLoadTest::connect_failureIsToldInGerman_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("why"); // %P: the port
    // The top-level name "invalid" is reserved and never resolves, so the row does not depend on
    // the network it runs in.
    QTest::newRow("unknown host") << "rechner.invalid"
                                  << "der Rechnername 'rechner.invalid' ist nicht bekannt";
    QTest::newRow("nobody listens") << "127.0.0.1"
                                    << "der Rechner 127.0.0.1:%P nimmt keine Verbindung an";
}

void cDownLoadTest::connect_failureIsToldInGerman()
{
    QFETCH(QString, host);
    QFETCH(QString, why);
    UpdateServer server = FtpTestServer::sharedAccount();
    server.host = host;
    // Chosen at run time, which is why the rows hold the placeholder %P.
    server.port = FtpTestServer::freePort();
    FtpTestServer::use(server);
    cDownLoad downLoad;
    QVERIFY(!downLoad.Connect());
    // The frame comes from classify() and the reason from failureDetail(). No server answered, so
    // no reply code is added.
    QCOMPARE(downLoad.lastErrorText(),
        QStringLiteral("Die Verbindung zum Update-Server ist fehlgeschlagen (")
            + why.replace(QStringLiteral("%P"), QString::number(server.port)) + QStringLiteral(")."));
}

void cDownLoadTest::processLumvex_fetchesTheMatchingFile_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("listed");
    // Rows without pattern characters are compared as names without regard to case; those with
    // "*", "?" or "[" go through the pattern match.
    QTest::newRow("blanks, lower case") << "update info.txt"
                                        << "Update Info.TXT";
    QTest::newRow("lower case of upper") << "setup.exe"
                                         << "SETUP.EXE";
    QTest::newRow("asterisk and extension") << "*.MDB"
                                            << "daten.mdb";
    // Compared in upper case: "S?TUP.*" against "SETUP.EXE", where "?" stands for the E.
    QTest::newRow("question mark") << "s?tup.*"
                                   << "SETUP.EXE";
    // The range becomes "[A-C]" in the comparison, and the B of "BIG.BIN" lies within it.
    QTest::newRow("list") << "[a-c]ig.bin"
                          << "big.bin";
    QTest::newRow("binary of some MB") << "big.bin"
                                       << "big.bin";
    QTest::newRow("empty file") << "EMPTY.DAT"
                                << "empty.dat";
}

void cDownLoadTest::processLumvex_fetchesTheMatchingFile()
{
    QFETCH(QString, remote);
    QFETCH(QString, listed);
    cDownLoad downLoad;
    QVERIFY(downLoad.Connect());
    // Attached after Connect(), so "Verbinden ..." is not among the recorded actions.
    QSignalSpy progress(&downLoad, &cDownLoad::DownloadProgress);
    QSignalSpy action(&downLoad, &cDownLoad::DownloadAction);
    QTemporaryDir local;
    QString path = local.path();
    QCOMPARE(downLoad.ProcessLumvex(remote, path, m_folder), 1);
    QCOMPARE(downLoad.lastFailure(), cDownLoad::Failure::None);
    // The file takes the server's spelling, not the requested one. path already ends in "/"
    // because the call has normalised it.
    QCOMPARE(downLoad.lastFetchedFile(), path + listed);
    // Read from the served folder itself, so the comparison covers the whole way through FTP.
    const QByteArray expected = readAll(FtpTestServer::sharedRoot() + u'/' + m_folder + u'/' + listed);
    QCOMPARE(readAll(path + listed), expected);
    // The temporary file's name starts with a dot; listing hidden files as well shows that none
    // was left behind.
    QCOMPARE(QDir(path).entryList(QDir::Files | QDir::Hidden), QStringList { listed });
    QCOMPARE(actions(action),
        (QStringList { QStringLiteral("Dateiliste einlesen ..."),
            QStringLiteral("Datei ") + listed + QStringLiteral(" herunterladen ...") }));
    QVERIFY(!progress.isEmpty());
    // The last report must be the full size on both sides, which for the empty file is 0 of 0.
    QCOMPARE(progress.last().at(0).toLongLong(), qint64(expected.size()));
    QCOMPARE(progress.last().at(1).toLongLong(), qint64(expected.size()));
}

void cDownLoadTest::processLumvex_noMatchFetchesNothing()
{
    cDownLoad downLoad;
    QVERIFY(downLoad.Connect());
    QSignalSpy action(&downLoad, &cDownLoad::DownloadAction);
    QTemporaryDir local;
    QString path = local.path();
    // "[!b]" excludes the very letter big.bin starts with, "big#.bin" asks for one more character
    // before the dot, and nix.ini is not on the server. Finding nothing is a success, so each call
    // returns 1.
    for (const QString &pattern :
        { QStringLiteral("[!b]ig.bin"), QStringLiteral("big#.bin"), QStringLiteral("nix.ini") })
        QCOMPARE(downLoad.ProcessLumvex(pattern, path, m_folder), 1);
    // One listing for each call and no download message: the work stops after the names were
    // compared.
    QCOMPARE(actions(action), QStringList(3, QStringLiteral("Dateiliste einlesen ...")));
    QVERIFY(downLoad.lastFetchedFile().isEmpty());
    QVERIFY(QDir(path).isEmpty());

    // An empty sub-folder lists the server's root: our folder is listed there, and is no file to us.
    QCOMPARE(downLoad.ProcessLumvex(QStringLiteral("inner.txt"), path, QString()), 1);
    // The same name is found once the sub-folder is given, which also shows that SubDirectory may
    // hold several parts.
    QCOMPARE(downLoad.ProcessLumvex(QStringLiteral("inner.txt"), path, m_folder + QStringLiteral("/Sub")), 1);
    QCOMPARE(readAll(path + QStringLiteral("inner.txt")), QByteArray("inner"));
}

// The suffix is added to a fresh temporary folder, in which "a" does not exist yet.
void cDownLoadTest::processLumvex_normalisesTheLocalPath_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");
    QTest::newRow("forward, no trailing") << "/a"
                                          << "/a/";
    QTest::newRow("backslashes") << "\\a\\"
                                 << "/a/";
    QTest::newRow("trailing kept single") << "/a/"
                                          << "/a/";
}

// There is no Connect() here: ProcessLumvex() logs in by itself.
void cDownLoadTest::processLumvex_normalisesTheLocalPath()
{
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    cDownLoad downLoad;
    QTemporaryDir local;
    QString path = local.path() + suffix;
    QCOMPARE(downLoad.ProcessLumvex(QStringLiteral("SETUP.EXE"), path, m_folder), 1);
    // The caller's own variable must come back changed, since callers build file paths by adding a
    // name to it.
    QCOMPARE(path, local.path() + expected);
    QCOMPARE(readAll(path + QStringLiteral("SETUP.EXE")), QByteArray("setup"));
}

void cDownLoadTest::processLumvex_createsOneFolderLevelOnly()
{
    cDownLoad downLoad;
    QTemporaryDir local;
    // Two levels are missing. Creating "deeper" fails because its parent does not exist, and that
    // parent must not be created either.
    QString path = local.path() + QStringLiteral("/missing/deeper");
    QCOMPARE(downLoad.ProcessLumvex(QStringLiteral("setup.exe"), path, m_folder), 0);
    QCOMPARE(downLoad.lastFailure(), cDownLoad::Failure::Refused);
    QVERIFY(!QFileInfo::exists(local.path() + QStringLiteral("/missing")));
    // Set anew, because the failed call has already changed path to end in "/".
    path = local.path() + QStringLiteral("/missing");
    QCOMPARE(downLoad.ProcessLumvex(QStringLiteral("setup.exe"), path, m_folder), 1);
    // The mask picks the rights the group and others must not have; an empty result means that
    // none of these three is set.
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
        QFile::Permissions());
    QVERIFY(QFileInfo::exists(path + QStringLiteral("SETUP.EXE")));
}

void cDownLoadTest::processLumvex_replacesStaleFilesAndLinks()
{
    cDownLoad downLoad;
    QTemporaryDir local;
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.path() + QStringLiteral("/keep.txt");
    QVERIFY(FtpTestServer::writeFile(outside, "keep"));
    QString path = local.path() + u'/';
    // Longer than the new content: had the old file been overwritten in place, the rest of it
    // would still follow "daten".
    QVERIFY(FtpTestServer::writeFile(path + QStringLiteral("daten.mdb"), "stale and longer than the new one"));
    // The link has the server's spelling, which is the name the download will use, although the
    // call below asks for "setup.exe".
    QVERIFY(QFile::link(outside, path + QStringLiteral("SETUP.EXE")));

    QCOMPARE(downLoad.ProcessLumvex(QStringLiteral("daten.mdb"), path, m_folder), 1);
    QCOMPARE(readAll(path + QStringLiteral("daten.mdb")), QByteArray("daten"));
    QCOMPARE(downLoad.ProcessLumvex(QStringLiteral("setup.exe"), path, m_folder), 1);
    QVERIFY(!QFileInfo(path + QStringLiteral("SETUP.EXE")).isSymLink());
    QCOMPARE(readAll(path + QStringLiteral("SETUP.EXE")), QByteArray("setup"));
    // Had the download been written through the link, this file would now hold "setup".
    QCOMPARE(readAll(outside), QByteArray("keep"));

    // A stale file whose name the server no longer lists is no fetched file.
    QVERIFY(FtpTestServer::writeFile(path + QStringLiteral("gone.txt"), "old"));
    // The old file lies where a fetched one would, so a caller must ask lastFetchedFile() and not
    // look for the file on disk.
    QCOMPARE(downLoad.ProcessLumvex(QStringLiteral("gone.txt"), path, m_folder), 1);
    QVERIFY(downLoad.lastFetchedFile().isEmpty());

    // A download folder that is a link is never written through.
    const QString linked = local.path() + QStringLiteral("/linked");
    QVERIFY(QFile::link(elsewhere.path(), linked));
    QString linkedPath = linked;
    // Refused before the download begins, so nothing reaches the folder behind the link.
    QCOMPARE(downLoad.ProcessLumvex(QStringLiteral("setup.exe"), linkedPath, m_folder), 0);
    QVERIFY(!QFileInfo::exists(elsewhere.path() + QStringLiteral("/SETUP.EXE")));
}

void cDownLoadTest::processLumvex_missingRemoteFolderIsNotFound()
{
    cDownLoad downLoad;
    QVERIFY(downLoad.Connect());
    QString path = m_local.path();
    // The folder is first tried as written and then looked for in the root's listing; its absence
    // there makes this NotFound.
    QCOMPARE(downLoad.ProcessLumvex(QStringLiteral("x.ini"), path, QStringLiteral("Gibt es nicht 1.0")), 0);
    QCOMPARE(downLoad.lastFailure(), cDownLoad::Failure::NotFound);
    // A folder that does not exist is an answer of the server, so the connection still counts as
    // up.
    QVERIFY(downLoad.isConnected());
    // The connection goes on serving.
    QCOMPARE(downLoad.ProcessLumvex(QStringLiteral("setup.exe"), path, m_folder), 1);
    QVERIFY(!downLoad.lastFetchedFile().isEmpty());
}

// An empty folder means the server's root, so in those rows the file name alone is what gets
// refused.
void cDownLoadTest::processLumvex_refusesNamesLeavingTheirFolder_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("folder");
    QTest::newRow("parent in name") << "../x"
                                    << "";
    QTest::newRow("separator in name") << "a/b"
                                       << "";
    QTest::newRow("backslash in name") << "a\\b"
                                       << "";
    QTest::newRow("dot dot") << ".."
                             << "";
    QTest::newRow("dot") << "."
                         << "";
    // "a" passes the check and the first ".." after it fails, so each part is checked, not just
    // the first.
    QTest::newRow("parent folder") << "x"
                                   << "a/../..";
}

void cDownLoadTest::processLumvex_refusesNamesLeavingTheirFolder()
{
    QFETCH(QString, remote);
    QFETCH(QString, folder);
    cDownLoad downLoad;
    QTemporaryDir local;
    // "dl" does not exist. The names are checked before the folder is created, so the temporary
    // folder must stay empty.
    QString path = local.path() + QStringLiteral("/dl");
    QCOMPARE(downLoad.ProcessLumvex(remote, path, folder), 0);
    QCOMPARE(downLoad.lastFailure(), cDownLoad::Failure::Refused);
    QVERIFY(QDir(local.path()).isEmpty());
}

void cDownLoadTest::processLumvex_serverStoppedMidDownload()
{
    QTemporaryDir served;
    // 40 MB, so that much of the file is still to come when the first progress report arrives.
    QVERIFY(FtpTestServer::writeFile(served.path() + QStringLiteral("/P/huge.bin"), QByteArray(40 * 1024 * 1024, 'x')));
    FtpTestServer server;
    QVERIFY(server.start(served.path()));
    FtpTestServer::use(server.account());

    cDownLoad downLoad;
    QVERIFY(downLoad.Connect());
    connect(&downLoad, &cDownLoad::DownloadProgress, this, [&](qint64 progress, qint64) {
        // Reports may start at 0 before data has arrived; waiting for more makes sure that the
        // server stops in the middle of the file.
        if (progress > 0)
            server.kill();
    });
    QTemporaryDir local;
    QString path = local.path();
    QCOMPARE(downLoad.ProcessLumvex(QStringLiteral("huge.bin"), path, QStringLiteral("P")), 0);
    // The loss is a connection failure, not a refusal, and it clears the connected state without a
    // call to Disconnect().
    QCOMPARE(downLoad.lastFailure(), cDownLoad::Failure::Connection);
    QVERIFY(!downLoad.isConnected());
    QVERIFY(downLoad.lastFetchedFile().isEmpty());
    QVERIFY2(QDir(path).entryList(QDir::Files | QDir::Hidden).isEmpty(), "no partial file is left");
}

void cDownLoadTest::processLumvex_abortedTransferLeavesNoFile()
{
    cDownLoad downLoad;
    QVERIFY(downLoad.Connect());
    connect(&downLoad, &cDownLoad::DownloadProgress, &downLoad, [&](qint64 progress, qint64) {
        // Called from within curl's progress callback. As the transfer is busy, this just sets
        // flags; the callback then stops the transfer, and the connection is closed after it.
        if (progress > 0)
            downLoad.Disconnect(); // as closing the wizard during a download does
    });
    QTemporaryDir local;
    QString path = local.path();
    QCOMPARE(downLoad.ProcessLumvex(QStringLiteral("big.bin"), path, m_folder), 0);
    // Aborted, although the connection is gone as well: the reason is recorded before the
    // postponed close.
    QCOMPARE(downLoad.lastFailure(), cDownLoad::Failure::Aborted);
    QVERIFY(!downLoad.isConnected());
    QVERIFY(QDir(path).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void cDownLoadTest::processLumvex_findsNamesWithoutRegardToCase_data()
{
    QTest::addColumn<QString>("folder"); // below the test's folder; %F stands for the test's folder itself
    QTest::addColumn<QString>("remote");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("fetched"); // the listed name that arrives; empty when none
    QTest::addColumn<QString>("error"); // parts of the error text, separated by "|"
    // Both folder parts and the file differ in case, so each level has to be looked up in its
    // parent's listing.
    QTest::newRow("folders in other case") << "%F_UPPER/SUB"
                                           << "INNER.TXT" << 1 << "inner.txt"
                                           << "";
    QTest::newRow("file in other case") << "%F/Sub"
                                        << "Inner.Txt" << 1 << "inner.txt"
                                        << "";
    // "zwei" must be resolved to "Zwei", while the file is taken as written although DOPPELT.TXT
    // stands beside it.
    QTest::newRow("the written name first") << "%F/zwei"
                                            << "Doppelt.txt" << 1 << "Doppelt.txt"
                                            << "";
    // Neither listed name is spelled this way, so the call fails and its text must name both.
    QTest::newRow("several in other case") << "%F/Zwei"
                                           << "doppelt.txt" << 0 << ""
                                           << "'Doppelt.txt'|'DOPPELT.TXT'";
    QTest::newRow("folder not listed") << "%F/Fehlt"
                                       << "inner.txt" << 0 << ""
                                       << "'Fehlt'";
}

void cDownLoadTest::processLumvex_findsNamesWithoutRegardToCase()
{
    QFETCH(QString, folder);
    QFETCH(QString, remote);
    QFETCH(int, result);
    QFETCH(QString, fetched);
    QFETCH(QString, error);
    // The longer placeholder goes first. Replacing %F first would turn "%F_UPPER" into the
    // folder's name followed by "_UPPER".
    folder.replace(QStringLiteral("%F_UPPER"), m_folder.toUpper()).replace(QStringLiteral("%F"), m_folder);
    cDownLoad downLoad;
    QVERIFY(downLoad.Connect());
    QTemporaryDir local;
    QString path = local.path();
    QCOMPARE(downLoad.ProcessLumvex(remote, path, folder), result);
    // An empty error splits into one empty part, which every text contains, so the successful rows
    // pass this loop.
    for (const QString &part : error.split(u'|'))
        QVERIFY2(downLoad.lastErrorText().contains(part), qPrintable(downLoad.lastErrorText()));
    if (fetched.isEmpty()) {
        QVERIFY(QDir(path).isEmpty());
        // Only a folder missing from the listing means that there is nothing; several names are an error.
        QCOMPARE(downLoad.lastFailure(),
            QTest::currentDataTag() == QLatin1String("folder not listed") ? cDownLoad::Failure::NotFound
                                                                          : cDownLoad::Failure::Refused);
    } else {
        QCOMPARE(downLoad.lastFetchedFile(), path + fetched);
        QCOMPARE(QDir(path).entryList(QDir::Files | QDir::Hidden), QStringList { fetched });
    }
}

void cDownLoadTest::processLumvex_listedButRefusedFileIsAnError()
{
    QTemporaryDir served;
    QVERIFY(FtpTestServer::writeFile(served.path() + QStringLiteral("/Geheim 1.0/Geheim 1.0.ini"), "[1.00.0004]"));
    FtpTestServer server;
    QVERIFY(server.start(served.path(), { { QStringLiteral("Geheim 1.0") }, 0 }));
    FtpTestServer::use(server.account());
    cDownLoad downLoad;
    QVERIFY(downLoad.Connect());
    QTemporaryDir local;
    QString path = local.path();
    QCOMPARE(downLoad.ProcessLumvex(QStringLiteral("Geheim 1.0.ini"), path, QStringLiteral("Geheim 1.0")), 0);
    // The server lists the file but will not send it (550): that is no "no such file".
    QCOMPARE(downLoad.lastFailure(), cDownLoad::Failure::Refused);
    // Said in German, with the server's code.
    QCOMPARE(downLoad.lastErrorText(),
        QStringLiteral("Der Update-Server verweigert die Datei 'Geheim 1.0.ini' (der Server sendet die Datei nicht, "
                       "Antwort des Servers: 550)."));
    QVERIFY(QDir(path).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void cDownLoadTest::transfers_keepEventsFlowingAndStopAtOnce_data()
{
    QTest::addColumn<bool>("silent"); // a server that accepts and never answers, or one that sends slowly
    QTest::newRow("silent server, login") << true;
    QTest::newRow("slow server, download") << false;
}

void cDownLoadTest::transfers_keepEventsFlowingAndStopAtOnce()
{
    QFETCH(bool, silent);
    // It listens but nothing here ever writes to it, so a client can connect and then waits in
    // vain for the greeting.
    QTcpServer mute;
    QTemporaryDir served;
    FtpTestServer server;
    if (silent) {
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        FtpTestServer::use(
            UpdateServer { QStringLiteral("127.0.0.1"), mute.serverPort(), QStringLiteral("u"), QStringLiteral("p") });
    } else {
        QVERIFY(FtpTestServer::writeFile(
            served.path() + QStringLiteral("/P/langsam.bin"), QByteArray(4 * 1024 * 1024, 'l')));
        QVERIFY(server.start(served.path(), { {}, 64 * 1024 }));
        FtpTestServer::use(server.account());
    }
    cDownLoad downLoad;
    // A timer of the caller fires while the server keeps the transfer waiting, and stops it.
    bool firedWhileBusy = false;
    QTimer timer;
    // An interval of 0 makes the timer due whenever events are processed, so it fires at the first
    // chance a transfer gives it.
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, this, [&] {
        // Events can also be handled outside a transfer; those do not count and must not end the
        // test early.
        if (!downLoad.isBusy())
            return;
        firedWhileBusy = true;
        timer.stop();
        downLoad.Disconnect();
    });
    QTemporaryDir local;
    QString path = local.path();
    if (silent) {
        // Started before Connect(), which does not return until the login is over. If the timer
        // did not fire during the wait, the login would end by its time-out and firedWhileBusy
        // would stay false.
        timer.start();
        QVERIFY(!downLoad.Connect());
    } else {
        QVERIFY(downLoad.Connect());
        // The timer starts with the download message and not earlier, so that the file transfer is
        // stopped and not the listing before it.
        connect(&downLoad, &cDownLoad::DownloadAction, this, [&](const QString &action) {
            if (action.startsWith(QLatin1String("Datei ")))
                timer.start();
        });
        QCOMPARE(downLoad.ProcessLumvex(QStringLiteral("langsam.bin"), path, QStringLiteral("P")), 0);
        QCOMPARE(downLoad.lastFailure(), cDownLoad::Failure::Aborted);
        QVERIFY(QDir(path).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    // Shows that the caller's events were handled while the transfer was waiting.
    QVERIFY(firedWhileBusy);
    QVERIFY(!downLoad.isBusy());
    // The close that Disconnect() put off has taken place by the time the call returns.
    QVERIFY(!downLoad.isConnected());
}

// Creates a QCoreApplication without a window system. perform() handles events only when an
// application object exists, so the event tests depend on it.
QTEST_GUILESS_MAIN(cDownLoadTest)
#include "cDownLoadTest.moc"
