/*
 * Checks the about box's version text, its labels, how it reads registry values and how it looks
 * for a system information tool. The search runs against replaced surroundings: registry entries
 * set by the test, a PATH holding only a temporary folder, and a program starter that records the
 * path instead of running it. These are shared by the whole process, so init and cleanup reset
 * them around every data row.
 */
#include "Registry.h"
#include "frmAbout.h"

#include <ProgramInfo.h>
#include <ScriptedPrompts.h>

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

/** The about box: its version line, the registry reading and the system information tool. */
class frmAboutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void versionCaption_padsMinorAndRevision_data();
    void versionCaption_padsMinorAndRevision();
    void labels_showProgramIdentity();
    void getKeyValue_readsTextsAndNumbers_data();
    void getKeyValue_readsTextsAndNumbers();
    void startSysInfo_findsToolOrSaysUnavailable_data();
    void startSysInfo_findsToolOrSaysUnavailable();

private:
    static void makeExecutable(const QString &path);
    // PATH as it was before the running test, kept so that cleanup can put it back.
    QByteArray m_path;
};

void frmAboutTest::init()
{
    m_path = qgetenv("PATH");
    Registry::clear();
}

// Qt Test calls this after a failed check too, so PATH is restored even when a test returns early.
// Dropping the starter matters because its lambda refers to local variables of a test that has
// ended.
void frmAboutTest::cleanup()
{
    qputenv("PATH", m_path);
    Registry::clear();
    frmAbout::setProgramStarter({});
}

// The file's content is never run, since the starter is replaced; what counts is that it exists
// and its owner may execute it. A failed QVERIFY leaves only this helper, so the calling test goes
// on, though marked as failed.
void frmAboutTest::makeExecutable(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

void frmAboutTest::versionCaption_padsMinorAndRevision_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("caption");
    // The minor number is filled to two digits and the revision to three, while the major number
    // stays as it is: 1, 1, 90 gives "1.01.090".
    QTest::newRow("1.1.90") << 1 << 1 << 90 << "Version 1.01.090";
    QTest::newRow("2.0.5") << 2 << 0 << 5 << "Version 2.00.005";
    // The widths are minimums, so longer numbers are not cut.
    QTest::newRow("wide parts kept whole") << 10 << 123 << 4567 << "Version 10.123.4567";
}

void frmAboutTest::versionCaption_padsMinorAndRevision()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, revision);
    QFETCH(QString, caption);
    QCOMPARE(frmAbout::versionCaption(major, minor, revision), caption);
}

void frmAboutTest::labels_showProgramIdentity()
{
    frmAbout about;
    // The labels are found by object name at run time, so renaming one in the dialog breaks this
    // test without a compile error.
    QCOMPARE(about.findChild<QLabel *>("lblTitle")->text(), QString::fromUtf8(ProgramInfo::title));
    QCOMPARE(about.findChild<QLabel *>("lblVersion")->text(),
             frmAbout::versionCaption(ProgramInfo::major, ProgramInfo::minor, ProgramInfo::revision));
    QCOMPARE(about.findChild<QLabel *>("lblCopyright")->text(), QString::fromUtf8(ProgramInfo::legalCopyright));
    // family() gives the requested name, not the font picked as its match, so Arial need not be
    // installed.
    QCOMPARE(about.findChild<QLabel *>("lblTitle")->font().family(), QStringLiteral("Arial"));
}

void frmAboutTest::getKeyValue_readsTextsAndNumbers_data()
{
    QTest::addColumn<bool>("storeKey");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("valueName");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("keyVal");

    // The explicit length of 18 keeps the zero byte after the 17 characters; without it the array
    // would stop before that byte.
    const QByteArray text("/usr/bin/hardinfo\0", 18);
    // Type 1 marks text and type 4 a number here. The key stays unwritten in this row, so the type
    // and data go unused.
    QTest::newRow("missing key") << false << 1 << text << "PATH" << false << "";
    QTest::newRow("missing value") << true << 1 << text << "OTHER" << false << "";
    QTest::newRow("text without its end mark") << true << 1 << text << "PATH" << true << "/usr/bin/hardinfo";
    QTest::newRow("value name without case") << true << 1 << text << "path" << true << "/usr/bin/hardinfo";
    // The bytes 78 56 34 12 are read from the last to the first, which gives 12345678.
    QTest::newRow("number, last byte first") << true << 4 << QByteArray("\x78\x56\x34\x12", 4) << "PATH" << true
                                             << "&h12345678";
    // Each byte is written without its own leading zero: 07, F0, 01, 0A become 7, F0, 1, A, joined
    // to 7F01A.
    QTest::newRow("number bytes without leading zeros")
        << true << 4 << QByteArray("\x0A\x01\xF0\x07", 4) << "PATH" << true << "&h7F01A";
}

void frmAboutTest::getKeyValue_readsTextsAndNumbers()
{
    QFETCH(bool, storeKey);
    QFETCH(int, type);
    QFETCH(QByteArray, data);
    QFETCH(QString, valueName);
    QFETCH(bool, found);
    QFETCH(QString, keyVal);

    const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
    if (storeKey)
        Registry::setValue(Registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("PATH"), {type, data});

    // Filled beforehand, so the rows that find nothing also show that the result is emptied.
    QString value = QStringLiteral("left over");
    QCOMPARE(frmAbout::GetKeyValue(Registry::HKEY_LOCAL_MACHINE, key, valueName, value), found);
    QCOMPARE(value, keyVal);
}

void frmAboutTest::startSysInfo_findsToolOrSaysUnavailable_data()
{
    // Tools put on the search path, registry values ("<dir>" is the temporary folder) and whether
    // starting works; the program started, or "" for the message.
    QTest::addColumn<QStringList>("toolsOnPath");
    QTest::addColumn<QString>("registryPath");
    QTest::addColumn<QString>("registryFolder");
    QTest::addColumn<bool>("folderHasTool");
    QTest::addColumn<bool>("startWorks");
    QTest::addColumn<QString>("started");

    QTest::newRow("nothing anywhere") << QStringList() << "" << "" << false << true << "";
    QTest::newRow("desktop tool on the path") << QStringList {"hardinfo"} << "" << "" << false << true
                                              << "<dir>/hardinfo";
    // The dialog's own order decides, not the order in this row: hardinfo comes before
    // kinfocenter.
    QTest::newRow("first of the list wins") << QStringList {"kinfocenter", "hardinfo"} << "" << "" << false << true
                                            << "<dir>/hardinfo";
    QTest::newRow("second of the list") << QStringList {"kinfocenter"} << "" << "" << false << true
                                        << "<dir>/kinfocenter";
    // The registry path goes before the tool on the search path and is started without a check
    // that it exists, as no file msinfo is created.
    QTest::newRow("registry path") << QStringList {"hardinfo"} << "<dir>/msinfo" << "" << false << true
                                   << "<dir>/msinfo";
    QTest::newRow("registry folder with the tool") << QStringList() << "" << "<dir>" << true << true
                                                   << "<dir>/MSINFO32.EXE";
    // A registry folder ends the search even when the tool is not in it: hardinfo on the path is
    // not tried.
    QTest::newRow("registry folder without the tool") << QStringList {"hardinfo"} << "" << "<dir>" << false << true
                                                      << "";
    QTest::newRow("tool fails to start") << QStringList {"hardinfo"} << "" << "" << false << false << "";
}

void frmAboutTest::startSysInfo_findsToolOrSaysUnavailable()
{
    QFETCH(QStringList, toolsOnPath);
    QFETCH(QString, registryPath);
    QFETCH(QString, registryFolder);
    QFETCH(bool, folderHasTool);
    QFETCH(bool, startWorks);
    QFETCH(QString, started);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder's name is known only at run time, so the rows carry "<dir>" instead. The text is
    // taken by value because replace changes it in place.
    const auto expand = [&dir](QString text) { return text.replace(QStringLiteral("<dir>"), dir.path()); };
    for (const QString &tool : toolsOnPath)
        makeExecutable(dir.filePath(tool));
    if (folderHasTool)
        makeExecutable(dir.filePath(QStringLiteral("MSINFO32.EXE")));
    // Replaces the whole search path, so that tools installed on the machine cannot be found.
    qputenv("PATH", QFile::encodeName(dir.path()));
    // An empty column means that no value is written, not that an empty one is stored.
    if (!registryPath.isEmpty())
        Registry::setString(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                            QStringLiteral("PATH"), expand(registryPath));
    if (!registryFolder.isEmpty())
        Registry::setString(Registry::HKEY_LOCAL_MACHINE,
                            QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"), QStringLiteral("MSINFO"),
                            expand(registryFolder));

    QStringList startedPrograms;
    frmAbout::setProgramStarter([&](const QString &program) {
        startedPrograms << program;
        return startWorks;
    });
    ScriptedPrompts prompts;
    // Queued for every row, even those that expect no message; there the list of prompts must stay
    // empty.
    prompts.answerMessage(UiPrompts::Result::Ok);

    frmAbout about;
    about.StartSysInfo();

    if (started.isEmpty() || !startWorks) {
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.prompts().first().text, QStringLiteral("System Information Is Unavailable At This Time"));
        QCOMPARE(prompts.prompts().first().icon, UiPrompts::Icon::None);
        QCOMPARE(prompts.prompts().first().buttons, UiPrompts::Buttons::Ok);
    } else {
        QVERIFY(prompts.prompts().isEmpty());
    }
    // When starting fails, the dialog still tries a program, so the recorded list is compared only
    // where starting works.
    if (startWorks)
        QCOMPARE(startedPrograms, started.isEmpty() ? QStringList() : QStringList {expand(started)});
}

QTEST_MAIN(frmAboutTest)
#include "frmAboutTest.moc"
