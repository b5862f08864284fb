/*
 * Gives the update tests an FTP server to talk to and the content it serves. The static functions
 * read the shared server's account and folder from environment variables at each call and write
 * straight into that folder, so nothing is uploaded. An installed sample program needs both sides:
 * the served tree and a matching local folder with its records. An instance owns at most one
 * private server process, which start() replaces and the destructor ends.
 */
#include "FtpTestServer.h"

#include <InstalledPrograms.h>
#include <SettingsStore.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>

FtpTestServer::~FtpTestServer()
{
    kill();
}

bool FtpTestServer::sharedAvailable()
{
    return !qEnvironmentVariable("TABULO_TEST_FTP").isEmpty() && !sharedRoot().isEmpty();
}

bool FtpTestServer::sharedRequired()
{
    return qEnvironmentVariable("TABULO_REQUIRE_FTP") == QLatin1String("1");
}

UpdateServer FtpTestServer::sharedAccount()
{
    const QStringList parts = qEnvironmentVariable("TABULO_TEST_FTP").split(u' ', Qt::SkipEmptyParts);
    UpdateServer server;
    // Fewer than three parts give a default-constructed account, so a caller checks
    // sharedAvailable() first.
    if (parts.size() < 3)
        return server;
    // The last colon separates the port, so a host may hold colons itself: "::1:2121" gives host
    // "::1" and port 2121.
    const qsizetype colon = parts.at(0).lastIndexOf(u':');
    server.host = parts.at(0).left(colon);
    server.port = parts.at(0).mid(colon + 1).toInt();
    server.user = parts.at(1);
    server.password = parts.at(2);
    return server;
}

QString FtpTestServer::sharedRoot()
{
    return qEnvironmentVariable("TABULO_TEST_FTP_ROOT");
}

void FtpTestServer::use(const UpdateServer &server)
{
    UpdateServer::save(server);
}

int FtpTestServer::freePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose. The probe closes on return, which frees the number for the
    // server to bind.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool FtpTestServer::writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure too, so true means that write() accepted all the bytes.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString FtpTestServer::uniqueName(const QString &prefix)
{
    return prefix + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
}

bool FtpTestServer::serveSampleTree(const QString &root, const QString &title)
{
    const QString tree = QStringLiteral(UPDATE_SAMPLE_TREE);
    const QString target = root + u'/' + title + u'/';
    QDirIterator it(tree, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = QDir(tree).relativeFilePath(source);
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QByteArray bytes = file.readAll();
        // Only the description at the top of the tree is renamed and filled in: for the title
        // "Foo" it becomes Foo/Foo.ini. Other files are copied byte for byte.
        if (relative == QLatin1String("Beispiel.ini")) {
            if (!writeFile(target + title + QStringLiteral(".ini"),
                    QString::fromUtf8(bytes).replace(QStringLiteral("@TITLE@"), title).toUtf8()))
                return false;
            continue;
        }
        // The permissions are copied as well, so a script in the tree stays executable.
        if (!writeFile(target + relative, bytes) || !QFile::setPermissions(target + relative, file.permissions()))
            return false;
    }
    return true;
}

QString FtpTestServer::installSampleProgram(const QString &title, const QString &version)
{
    const QString folder = qEnvironmentVariable("TABULO_BASE_DIR") + QStringLiteral("/programme/") + title;
    // Any failure gives an empty string, but what was written up to then stays on disk.
    if (!serveSampleTree(sharedRoot(), title) || !QDir().mkpath(folder)
        || !writeFile(folder + QStringLiteral("/programm.bin"), "alte Fassung")
        || !writeFile(folder + QStringLiteral("/alt.dat"), "weg damit"))
        return QString();
    SettingsStore::save(QStringLiteral("Quorvel"), QStringLiteral("Path"), title, folder);
    return InstalledPrograms::setVersion(title, version) ? folder : QString();
}

bool FtpTestServer::serveDescription(const QString &title, const QStringList &lines)
{
    return writeFile(sharedRoot() + u'/' + title + u'/' + title + QStringLiteral(".ini"),
        lines.join(QStringLiteral("\r\n")).toUtf8());
}

bool FtpTestServer::serveCommands(const QString &title, const QString &version, const QStringList &commands)
{
    QStringList lines { u'[' + version + u']', QStringLiteral("Count=") + QString::number(commands.size()) };
    // The keys count from 1: two commands give Count=2, Command1 and Command2.
    for (qsizetype i = 0; i < commands.size(); ++i)
        lines << QStringLiteral("Command") + QString::number(i + 1) + u'='
                + QString(commands.at(i)).replace(QStringLiteral("@TITLE@"), title);
    return serveDescription(title, lines);
}

bool FtpTestServer::start(const QString &folder, const Faults &faults)
{
    // Ends a server from an earlier start() before its account is overwritten.
    kill();
    m_account
        = UpdateServer { QStringLiteral("127.0.0.1"), freePort(), QStringLiteral("tabulo"), QStringLiteral("tabulo") };
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments { QStringLiteral(UPDATE_FTP_SERVER_SCRIPT), QStringLiteral("--host"), m_account.host,
        QStringLiteral("--port"), QString::number(m_account.port), QStringLiteral("--root"), folder,
        QStringLiteral("--user"), m_account.user, QStringLiteral("--password"), m_account.password };
    for (const QString &refused : faults.noRetrieve)
        arguments << QStringLiteral("--no-retrieve") << refused;
    if (faults.sendLimit > 0)
        arguments << QStringLiteral("--send-limit") << QString::number(faults.sendLimit);
    m_process->start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_process->waitForStarted(10000))
        return false;
    // A started process may not listen yet, so success means an accepted connection. On a timeout
    // the process stays owned and ends with the next start(), kill() or the destructor.
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(m_account.host, quint16(m_account.port));
        if (socket.waitForConnected(500))
            return true;
        // A script that has already ended fails here at once instead of using up the 20 seconds.
        if (m_process->state() != QProcess::Running)
            return false;
        m_process->waitForFinished(100); // a bounded pause while the server starts
    }
    return false;
}

void FtpTestServer::kill()
{
    // Does nothing without a running process, so repeated calls are harmless. m_account keeps its
    // values, so account() still names the stopped server.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(10000);
    }
    m_process.reset();
}
