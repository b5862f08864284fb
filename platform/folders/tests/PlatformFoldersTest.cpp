/*
 * Checks that PlatformFolders derives its folders from TABULO_BASE_DIR when that is set and
 * otherwise from the user's data folder, and that a refused base yields empty strings and an
 * error. The tests set process-wide variables, call PlatformFolders and compare. init and cleanup
 * look after TABULO_BASE_DIR; tests that touch HOME or XDG_DATA_HOME handle those themselves,
 * before their first check.
 */
#include <PlatformFolders.h>

#include <QtTest>

class PlatformFoldersTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after each test function, and around each row of a
    // data-driven one.
    void init();
    void cleanup();
    void folders_liveBelowBaseFromEnvironment();
    void folders_withoutEnvironment_useDataFolderAndProgramShare();
    void baseFolder_refusesRootAndHome_data();
    void baseFolder_refusesRootAndHome();
    void baseFolder_withoutHome_isRefused();
    void tempFolder_isPrivateAndStable();
    void fromWindowsPath_readsBackslashAsSeparator();

private:
    QTemporaryDir m_base;
    QByteArray m_savedBase;
};

void PlatformFoldersTest::init()
{
    m_savedBase = qgetenv("TABULO_BASE_DIR");
    QVERIFY(m_base.isValid());
    qputenv("TABULO_BASE_DIR", QFile::encodeName(m_base.path() + QStringLiteral("/base")));
}

void PlatformFoldersTest::cleanup()
{
    // A null array means the variable was unset; writing it back with qputenv would leave it set
    // but empty.
    if (m_savedBase.isNull())
        qunsetenv("TABULO_BASE_DIR");
    else
        qputenv("TABULO_BASE_DIR", m_savedBase);
}

void PlatformFoldersTest::folders_liveBelowBaseFromEnvironment()
{
    const QString base = m_base.path() + QStringLiteral("/base");
    QCOMPARE(PlatformFolders::baseFolder(), base);
    QCOMPARE(PlatformFolders::userDataFolder(), base + QStringLiteral("/data"));
    QCOMPARE(PlatformFolders::systemFolder(), base + QStringLiteral("/system"));
    QCOMPARE(PlatformFolders::windowsFolder(), base + QStringLiteral("/windows"));
    // Made on demand.
    QVERIFY(QFileInfo(base + QStringLiteral("/data")).isDir());
    QVERIFY(QFileInfo(base + QStringLiteral("/windows")).isDir());
    QVERIFY(PlatformFolders::lastError().isEmpty());
    QCOMPARE(PlatformFolders::programFolder(), QCoreApplication::applicationDirPath());

    // A relative or untidy setting is made absolute and clean.
    qputenv("TABULO_BASE_DIR", QFile::encodeName(base + QStringLiteral("//x/../")));
    // The doubled slash collapses, "x/.." cancels out and the trailing slash goes, which leaves
    // base.
    QCOMPARE(PlatformFolders::baseFolder(), base);
}

void PlatformFoldersTest::folders_withoutEnvironment_useDataFolderAndProgramShare()
{
    qunsetenv("TABULO_BASE_DIR");
    // Pointing XDG_DATA_HOME into the temporary directory keeps the folders made here out of the
    // real user's data.
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_base.path() + QStringLiteral("/xdg")));
    const QString base = PlatformFolders::baseFolder();
    const QString data = PlatformFolders::userDataFolder();
    const QString system = PlatformFolders::systemFolder();
    qputenv("XDG_DATA_HOME", savedData);
    QCOMPARE(base, m_base.path() + QStringLiteral("/xdg/tabulo"));
    QCOMPARE(data, base + QStringLiteral("/data"));
    // The system folder does not follow the base here but sits beside the program: a program in
    // /opt/t/bin gets /opt/t/share/tabulo.
    QCOMPARE(system, QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tabulo")));
}

void PlatformFoldersTest::baseFolder_refusesRootAndHome_data()
{
    QTest::addColumn<QString>("base");
    QTest::newRow("root") << "/";
    // Cleaned, this is "/" again; comparing the raw text with "/" would miss it.
    QTest::newRow("root in disguise") << "/tmp/../";
    QTest::newRow("home") << QDir::homePath();
    QTest::newRow("home with slash") << QDir::homePath() + QStringLiteral("/");
    QTest::newRow("home via dot-dot") << QDir::homePath() + QStringLiteral("/x/..");
}

void PlatformFoldersTest::baseFolder_refusesRootAndHome()
{
    QFETCH(QString, base);
    qputenv("TABULO_BASE_DIR", QFile::encodeName(base));
    QCOMPARE(PlatformFolders::baseFolder(), QString());
    QVERIFY(!PlatformFolders::lastError().isEmpty());
    // Nothing is made below a refused base: no "/data", no "~/windows".
    QCOMPARE(PlatformFolders::userDataFolder(), QString());
    QCOMPARE(PlatformFolders::windowsFolder(), QString());
    QCOMPARE(PlatformFolders::systemFolder(), QString());
    // isRefusedPath gets the raw setting, so it must see through the same spellings as baseFolder.
    QVERIFY(PlatformFolders::isRefusedPath(base));
}

void PlatformFoldersTest::baseFolder_withoutHome_isRefused()
{
    // Without HOME the platform's data folder would be "/.local/share", writable for root alone.
    qunsetenv("TABULO_BASE_DIR");
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qunsetenv("HOME");
    qunsetenv("XDG_DATA_HOME");
    // Results are gathered first and checked only after the variables are restored: a failing
    // check returns at once and would leave later tests without HOME.
    const bool hasHome = PlatformFolders::hasHomeFolder();
    const QString base = PlatformFolders::baseFolder();
    const QString error = PlatformFolders::lastError();
    const QString data = PlatformFolders::userDataFolder();
    // A data folder of its own is used as ever.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_base.path() + QStringLiteral("/xdg")));
    const QString named = PlatformFolders::baseFolder();
    qputenv("HOME", savedHome);
    if (savedData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedData);

    QVERIFY(!hasHome);
    QCOMPARE(base, QString());
    QCOMPARE(data, QString());
    QVERIFY2(error.contains(QStringLiteral("HOME")), qPrintable(error));
    QCOMPARE(named, m_base.path() + QStringLiteral("/xdg/tabulo"));
    QVERIFY(PlatformFolders::hasHomeFolder());
}

void PlatformFoldersTest::tempFolder_isPrivateAndStable()
{
    const QString temp = PlatformFolders::tempFolder();
    QVERIFY(!temp.isEmpty());
    QVERIFY(QFileInfo(temp).isDir());
    QVERIFY(temp.startsWith(QDir::cleanPath(QDir::tempPath())));
    // Qt's permission flags are hex digits, here for user, group and others; the mask drops the
    // separate owner digit. 0x0700 is full access for the user alone, while a folder with mode
    // 0750 would give 0x0750 and fail.
    QCOMPARE(int(QFile::permissions(temp) & 0x0777), 0x0700);
    QCOMPARE(PlatformFolders::tempFolder(), temp);
}

void PlatformFoldersTest::fromWindowsPath_readsBackslashAsSeparator()
{
    QCOMPARE(PlatformFolders::fromWindowsPath(QStringLiteral("Rpt\\Serverliste")), QStringLiteral("Rpt/Serverliste"));
    QCOMPARE(PlatformFolders::fromWindowsPath(QStringLiteral("/opt/tabulo/")), QStringLiteral("/opt/tabulo/"));
    QVERIFY(!PlatformFolders::isRefusedPath(QStringLiteral("/opt/tabulo")));
    // Refused bases come back as empty strings, so an empty path has to count as refused too.
    QVERIFY(PlatformFolders::isRefusedPath(QString()));
}

QTEST_GUILESS_MAIN(PlatformFoldersTest)
#include "PlatformFoldersTest.moc"
