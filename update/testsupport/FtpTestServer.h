#pragma once

#include <UpdateServer.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

/** For a test function that needs the shared server: skips without it, or fails when the test command
 *  demands it (TABULO_REQUIRE_FTP=1, as scripts/test.sh sets it). */
#define TABULO_NEED_SHARED_FTP()                                                                                       \
    do {                                                                                                               \
        if (!FtpTestServer::sharedAvailable()) {                                                                       \
            if (FtpTestServer::sharedRequired())                                                                       \
                QFAIL("the FTP test server is required (TABULO_REQUIRE_FTP=1) but TABULO_TEST_FTP is not set");        \
            QSKIP("the test command starts the FTP server (TABULO_TEST_FTP)");                                         \
        }                                                                                                              \
    } while (false)

/**
 * The FTP servers of the update suite's tests. The test command starts one shared server
 * (TABULO_TEST_FTP = "host:port user password", served folder TABULO_TEST_FTP_ROOT); a test that must
 * stop a server midway starts a private one on a free port.
 */
class FtpTestServer
{
public:
    FtpTestServer() = default;
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer &) = delete;
    FtpTestServer &operator=(const FtpTestServer &) = delete;

    /** True when the test command started the shared server. */
    static bool sharedAvailable();
    /** True when the test command demands the shared server (TABULO_REQUIRE_FTP=1): a test that needs it
     *  then fails without it instead of skipping. */
    static bool sharedRequired();
    /** The shared server's account. */
    static UpdateServer sharedAccount();
    /** The shared server's folder. */
    static QString sharedRoot();
    /** Stores an account as the update server in the suite's settings. */
    static void use(const UpdateServer &server);
    /** A port on 127.0.0.1 nobody listens on. */
    static int freePort();
    /** Writes a file, creating its folders. */
    static bool writeFile(const QString &path, const QByteArray &bytes);
    /** A folder name unique to this test run. */
    static QString uniqueName(const QString &prefix);

    /** Lays the sample update tree out on a served folder for the program title: the folder "title"
     *  with "title.ini" (the description with @TITLE@ put in) and its files. */
    static bool serveSampleTree(const QString &root, const QString &title);
    /** Installs a program for a test under title at version: a folder of its own below the base folder
     *  holding "programm.bin" ("alte Fassung") and "alt.dat", recorded in the installed-programs record,
     *  with the sample update tree served for it on the shared server. Its folder; empty when that failed. */
    static QString installSampleProgram(const QString &title, const QString &version);
    /** Serves the update description of title on the shared server: the lines as they stand, with CRLF. */
    static bool serveDescription(const QString &title, const QStringList &lines);
    /** Serves a description of title whose section version lists commands in order ("@TITLE@" in a
     *  command stands for title). */
    static bool serveCommands(const QString &title, const QString &version, const QStringList &commands);
    /** Faults a private server can show. */
    struct Faults
    {
        QStringList noRetrieve; ///< folders below the served folder whose files are listed but refused (550)
        int sendLimit = 0; ///< bytes per second the server sends at most (0: no limit)
    };

    /** Starts a private server serving folder; false when it did not come up. */
    bool start(const QString &folder) { return start(folder, Faults()); }
    bool start(const QString &folder, const Faults &faults);
    /** Kills the private server at once. */
    void kill();
    UpdateServer account() const { return m_account; }

private:
    std::unique_ptr<QProcess> m_process;
    UpdateServer m_account;
};
