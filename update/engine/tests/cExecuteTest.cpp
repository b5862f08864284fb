#include <FtpTestServer.h>
#include <IniFile.h>
#include <InstalledPrograms.h>
#include <LegacyRuntime.h>
#include <ScriptedPrompts.h>
#include <UpdateLog.h>
#include <cDownLoad.h>
#include <cExecute.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QStringEncoder>
#include <QTest>

namespace {

const QString version = QStringLiteral("1.00.0004");

/** An update description of one section, written as Windows writes it (CRLF). */
QByteArray description(const QString &section, const QStringList &lines)
{
    return (u'[' + section + QStringLiteral("]\r\n") + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))
        .toUtf8();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    return FtpTestServer::writeFile(path, bytes);
}

QStringList texts(const QSignalSpy &spy, int argument = 0)
{
    QStringList list;
    for (const QList<QVariant> &args : spy)
        list << args.at(argument).toString();
    return list;
}

} // namespace

class cExecuteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void creation_recordsTheEngine();
    void readProgrammIni_splitsCommands_data();
    void readProgrammIni_splitsCommands();
    void readProgrammIni_stopsAtABrokenCommand_data();
    void readProgrammIni_stopsAtABrokenCommand();
    void readProgrammIni_skipsCommandsLoggedForThisVersion();
    void readProgrammIni_withoutSectionReadsNothing();
    void readProgrammIni_readsWindowsFiles_data();
    void readProgrammIni_readsWindowsFiles();
    void readProgrammIni_capsAnAbsurdCount();
    void readProgrammIni_twiceAppendsTwice();
    void addUpdates_numbersOnAndNeverTwice();
    void updateLog_numbersAcrossVersions();
    void dataDownload_fetchesTheDescription();
    void dataDownload_unreachableServerIsAnError();
    void dataDownload_findsTheDescriptionInAnyCase();
    void dataDownload_listedButRefusedIsAnError();
    void updateLog_newFileIsWindows1252WithCrlf();

private:
    QTemporaryDir m_local;
    QString path() const { return m_local.path() + u'/'; }
};

void cExecuteTest::init()
{
    QDir(m_local.path()).removeRecursively();
    QDir().mkpath(m_local.path());
    QFile::remove(UpdateLog::filePath());
}

void cExecuteTest::creation_recordsTheEngine()
{
    cExecute engine;
    QCOMPARE(InstalledPrograms::version(QStringLiteral("Morvane 1.0")), InstalledPrograms::buildVersion());
    QCOMPARE(InstalledPrograms::version(QStringLiteral("Ivrenta 1.0")), InstalledPrograms::buildVersion());
    QVERIFY(UpdateLog::filePath().startsWith(qEnvironmentVariable("TABULO_BASE_DIR")));
}

void cExecuteTest::readProgrammIni_splitsCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::newRow("replace") << "replace:/prog/bin/main.exe"
                             << "replace"
                             << "/prog/bin/"
                             << "main.exe";
    QTest::newRow("no folder") << "install:setup.exe"
                               << "install"
                               << ""
                               << "setup.exe";
    QTest::newRow("target") << "addfile[%System%]:/lib/x.dll"
                            << "addfile[%System%]"
                            << "/lib/"
                            << "x.dll";
    QTest::newRow("target with sub-folder") << "addfile[%AppPath%]\\Daten:/prog/daten.mdb"
                                            << "addfile[%AppPath%]\\Daten"
                                            << "/prog/"
                                            << "daten.mdb";
    QTest::newRow("slash in target") << "addfile[%AppPath%]\\a/b:/lib/x.dll"
                                     << "addfile[%AppPath%]\\a/b"
                                     << "/lib/"
                                     << "x.dll";
    QTest::newRow("colon in message") << "message:Achtung: neu"
                                      << "message"
                                      << ""
                                      << "Achtung: neu";
    QTest::newRow("slash in message") << "message:Bitte a/b lesen"
                                      << "message"
                                      << ""
                                      << "Bitte a/b lesen";
    QTest::newRow("slash in question") << "askyesno:Weiter mit 1/2?"
                                       << "askyesno"
                                       << ""
                                       << "Weiter mit 1/2?";
    QTest::newRow("next version") << "nextversion:Tabulo 1.0;1.00.0005"
                                  << "nextversion"
                                  << ""
                                  << "Tabulo 1.0;1.00.0005";
    QTest::newRow("hostile name") << "addfile[%AppPath%]:../x"
                                  << "addfile[%AppPath%]"
                                  << "../"
                                  << "x";
}

void cExecuteTest::readProgrammIni_splitsCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, action);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QVERIFY(writeFile(path() + QStringLiteral("Prog 1.0.ini"),
        description(version, { QStringLiteral("Count=1"), QStringLiteral("Command1=") + command })));
    cExecute engine;
    QSignalSpy errors(&engine, &cExecute::morvaneError);
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("Prog 1.0"), path(), version, items);
    QCOMPARE(errors.size(), 0);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0).Action, action);
    QCOMPARE(items.at(0).DownLoadPath, folder);
    QCOMPARE(items.at(0).File, file);
    QCOMPARE(items.at(0).ProgrammName, QStringLiteral("Prog 1.0"));
    QCOMPARE(engine.pendingUpdates().size(), 1);
    QCOMPARE(engine.pendingUpdates().at(0).Command, command);
    QCOMPARE(engine.pendingUpdates().at(0).Version, version);
}

void cExecuteTest::readProgrammIni_stopsAtABrokenCommand_data()
{
    QTest::addColumn<QString>("broken");
    QTest::newRow("missing key") << QString();
    QTest::newRow("no colon") << "install setup.exe";
    QTest::newRow("slash only before the colon") << "addfile[%AppPath%]\\a/b:x.dll";
}

void cExecuteTest::readProgrammIni_stopsAtABrokenCommand()
{
    QFETCH(QString, broken);
    QStringList lines { QStringLiteral("Count=3"), QStringLiteral("Command1=install:a.exe"),
        QStringLiteral("Command3=install:c.exe") };
    if (!broken.isEmpty())
        lines << QStringLiteral("Command2=") + broken;
    QVERIFY(writeFile(path() + QStringLiteral("P.ini"), description(version, lines)));
    cExecute engine;
    QSignalSpy errors(&engine, &cExecute::morvaneError);
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0).File, QStringLiteral("a.exe"));
    QCOMPARE(engine.pendingUpdates().size(), 1);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(2).toString(),
        QStringLiteral("ReadProgrammIni: Auswertung der Datei ") + path() + QStringLiteral("P.ini fehlgeschlagen"));
    QCOMPARE(errors.at(0).at(3).toString(), QString());
}

void cExecuteTest::readProgrammIni_skipsCommandsLoggedForThisVersion()
{
    QVERIFY(writeFile(path() + QStringLiteral("P.ini"),
        description(version,
            { QStringLiteral("Count=3"), QStringLiteral("Command1=install:setup.exe"),
                QStringLiteral("Command2=Install:setup.exe"), QStringLiteral("Command3=sql:/db/1.00.0005.sql") })));
    QVERIFY(UpdateLog::append(QStringLiteral("P"), version, QStringLiteral("install:setup.exe")));
    QVERIFY(
        UpdateLog::append(QStringLiteral("P"), QStringLiteral("1.00.0003"), QStringLiteral("sql:/db/1.00.0005.sql")));
    cExecute engine;
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).Action, QStringLiteral("Install")); // the log compares case-sensitively
    QCOMPARE(items.at(1).Action, QStringLiteral("sql")); // logged under another version only
    QVERIFY(UpdateLog::isCommandApplied(QStringLiteral("P"), version, QStringLiteral("install:setup.exe")));
    QVERIFY(!UpdateLog::isCommandApplied(QStringLiteral("P"), version, QStringLiteral("Install:setup.exe")));
}

void cExecuteTest::readProgrammIni_withoutSectionReadsNothing()
{
    QVERIFY(writeFile(path() + QStringLiteral("P.ini"),
        description(
            QStringLiteral("1.00.0003"), { QStringLiteral("Count=1"), QStringLiteral("Command1=install:a.exe") })));
    cExecute engine;
    QSignalSpy errors(&engine, &cExecute::morvaneError);
    QSignalSpy actions(&engine, &cExecute::Action);
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    engine.ReadProgrammIni(QStringLiteral("Missing"), path(), version, items);
    QVERIFY(items.isEmpty());
    QCOMPARE(errors.size(), 0);
    QCOMPARE(actions.size(), 0);
}

void cExecuteTest::readProgrammIni_readsWindowsFiles_data()
{
    // Made on Windows: CRLF, a "Count" with trailing text.
    const QString text = QStringLiteral("[1.00.0004]\r\nCount=2 Befehle\r\nCommand1=message:Größe "
                                        "prüfen\r\nCommand2=addfile[%AppPath%]\\Daten:/p/ä.dat\r\n");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Windows-1252") << Legacy::toCp1252(text);
    QStringEncoder littleEndian(QStringEncoder::Utf16LE);
    QTest::newRow("Notepad's Unicode (UTF-16 LE)") << QByteArray("\xFF\xFE") + QByteArray(littleEndian.encode(text));
    QStringEncoder bigEndian(QStringEncoder::Utf16BE);
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF") + QByteArray(bigEndian.encode(text));
}

void cExecuteTest::readProgrammIni_readsWindowsFiles()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writeFile(path() + QStringLiteral("P.ini"), bytes));
    cExecute engine;
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).File, QStringLiteral("Größe prüfen"));
    QCOMPARE(items.at(1).File, QStringLiteral("ä.dat"));
    QCOMPARE(items.at(1).Action, QStringLiteral("addfile[%AppPath%]\\Daten"));
}

void cExecuteTest::readProgrammIni_capsAnAbsurdCount()
{
    // Keys missing from a log with holes read as empty and count as applied: only the cap ends the loop.
    QVERIFY(writeFile(path() + QStringLiteral("P.ini"),
        description(version, { QStringLiteral("Count=2147483647"), QStringLiteral("Command1=install:a.exe") })));
    QVERIFY(IniFile::writeValue(
        UpdateLog::filePath(), QStringLiteral("P"), QStringLiteral("CommandCount"), QStringLiteral("99999999999")));
    QCOMPARE(UpdateLog::commandCount(QStringLiteral("P")), UpdateLog::maxCount);
    cExecute engine;
    QSignalSpy errors(&engine, &cExecute::morvaneError);
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    QCOMPARE(items.size(), 1);
    QCOMPARE(errors.size(), 0);
}

void cExecuteTest::readProgrammIni_twiceAppendsTwice()
{
    QVERIFY(writeFile(path() + QStringLiteral("P.ini"),
        description(version, { QStringLiteral("Count=1"), QStringLiteral("Command1=install:a.exe") })));
    cExecute engine;
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    QCOMPARE(items.size(), 2);
    QCOMPARE(engine.pendingUpdates().size(), 2);
}

void cExecuteTest::addUpdates_numbersOnAndNeverTwice()
{
    const QString log = UpdateLog::filePath();
    QVERIFY(UpdateLog::append(QStringLiteral("P"), version, QStringLiteral("install:old1.exe")));
    QVERIFY(UpdateLog::append(QStringLiteral("P"), version, QStringLiteral("install:old2.exe")));
    QVERIFY(writeFile(path() + QStringLiteral("P.ini"),
        description(version,
            { QStringLiteral("Count=4"), QStringLiteral("Command1=message:eins"),
                QStringLiteral("Command2=message:zwei"), QStringLiteral("Command3=askyesno:drei?"),
                QStringLiteral("Command4=message:vier") })));
    cExecute engine;
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    QCOMPARE(items.size(), 4);

    // Nothing ran yet: nothing is logged.
    engine.AddUpdates();
    QCOMPARE(UpdateLog::commandCount(QStringLiteral("P")), 2);

    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Ok);
    prompts.answerMessage(UiPrompts::Result::Ok);
    prompts.answerMessage(UiPrompts::Result::No);
    QString local = path();
    QCOMPARE(engine.DownloadAndInstallFiles(items, local), -1);
    QCOMPARE(prompts.prompts().size(), 3); // the run ends at the "No"
    QCOMPARE(prompts.prompts().at(0).title, QStringLiteral("Lumvex"));

    engine.AddUpdates();
    engine.AddUpdates();
    QCOMPARE(UpdateLog::commandCount(QStringLiteral("P")), 4);
    QCOMPARE(IniFile::readValue(log, QStringLiteral("P"), version + QStringLiteral(".3"), QString()),
        QStringLiteral("message:eins"));
    QCOMPARE(IniFile::readValue(log, QStringLiteral("P"), version + QStringLiteral(".4"), QString()),
        QStringLiteral("message:zwei"));
    QVERIFY(!IniFile::hasKey(log, QStringLiteral("P"), version + QStringLiteral(".5")));
    QCOMPARE(engine.pendingUpdates().size(), 2); // the question answered No and the message after it
}

void cExecuteTest::updateLog_numbersAcrossVersions()
{
    for (const QString &command :
        { QStringLiteral("install:a.exe"), QStringLiteral("install:b.exe"), QStringLiteral("install:c.exe") })
        QVERIFY(UpdateLog::append(QStringLiteral("P"), version, command));
    QVERIFY(UpdateLog::append(QStringLiteral("P"), QStringLiteral("1.00.0005"), QStringLiteral("install:a.exe")));
    QCOMPARE(IniFile::readValue(UpdateLog::filePath(), QStringLiteral("P"), QStringLiteral("1.00.0005.4"), QString()),
        QStringLiteral("install:a.exe"));
    QCOMPARE(UpdateLog::commandCount(QStringLiteral("P")), 4);
    QVERIFY(
        UpdateLog::isCommandApplied(QStringLiteral("P"), QStringLiteral("1.00.0005"), QStringLiteral("install:a.exe")));
    QVERIFY(!UpdateLog::isCommandApplied(
        QStringLiteral("P"), QStringLiteral("1.00.0005"), QStringLiteral("install:b.exe")));
    QVERIFY(!UpdateLog::isCommandApplied(QStringLiteral("Q"), version, QStringLiteral("install:a.exe")));
}

void cExecuteTest::dataDownload_fetchesTheDescription()
{
    TABULO_NEED_SHARED_FTP();
    FtpTestServer::use(FtpTestServer::sharedAccount());
    const QString title = FtpTestServer::uniqueName(QStringLiteral("Morvane Test"));
    const QByteArray text
        = description(version, { QStringLiteral("Count=1"), QStringLiteral("Command1=message:hallo") });
    QVERIFY(writeFile(FtpTestServer::sharedRoot() + u'/' + title + u'/' + title + QStringLiteral(".ini"), text));

    cDownLoad downLoad;
    QVERIFY(downLoad.Connect());
    cExecute engine;
    engine.setDownLoader(&downLoad);
    QSignalSpy actions(&engine, &cExecute::Action);
    QSignalSpy errors(&engine, &cExecute::morvaneError);
    QCOMPARE(engine.DataDownload(title, version, QString(), m_local.path()), title + QStringLiteral(".ini"));
    QCOMPARE(texts(actions),
        (QStringList {
            title + QStringLiteral(".ini wird heruntergeladen"), title + QStringLiteral(".ini wird ausgewertet") }));
    QFile fetched(path() + title + QStringLiteral(".ini"));
    QVERIFY(fetched.open(QIODevice::ReadOnly));
    QCOMPARE(fetched.readAll(), text);
    fetched.close();

    // A program the server has no folder for: no description, no error, and no stale one left to read.
    QVERIFY(writeFile(path() + QStringLiteral("Unbekannt 1.0.ini"), text));
    QCOMPARE(engine.DataDownload(QStringLiteral("Unbekannt 1.0"), version, QString(), path()),
        QStringLiteral("Unbekannt 1.0.ini"));
    QVERIFY(!QFile::exists(path() + QStringLiteral("Unbekannt 1.0.ini")));
    QVERIFY(!engine.serverUnreachable());
    QCOMPARE(errors.size(), 0);
}

void cExecuteTest::dataDownload_unreachableServerIsAnError()
{
    UpdateServer server { QStringLiteral("127.0.0.1"), FtpTestServer::freePort(), QStringLiteral("x"),
        QStringLiteral("y") };
    FtpTestServer::use(server);
    cDownLoad downLoad;
    QVERIFY(!downLoad.Connect());
    cExecute engine;
    engine.setDownLoader(&downLoad);
    QSignalSpy errors(&engine, &cExecute::morvaneError);
    engine.DataDownload(QStringLiteral("Tabulo 1.0"), version, QString(), path());
    QVERIFY(engine.serverUnreachable());
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(2).toString(),
        QStringLiteral("DataDownload: Datei Tabulo 1.0.ini konnte nicht heruntergeladen werden"));
}

void cExecuteTest::dataDownload_findsTheDescriptionInAnyCase()
{
    TABULO_NEED_SHARED_FTP();
    FtpTestServer::use(FtpTestServer::sharedAccount());
    // Made on Windows: the folder and the file in other case than the program's title.
    const QString title = FtpTestServer::uniqueName(QStringLiteral("Morvane Test"));
    const QByteArray text
        = description(version, { QStringLiteral("Count=1"), QStringLiteral("Command1=message:hallo") });
    QVERIFY(writeFile(
        FtpTestServer::sharedRoot() + u'/' + title.toLower() + u'/' + title.toUpper() + QStringLiteral(".INI"), text));
    cDownLoad downLoad;
    QVERIFY(downLoad.Connect());
    cExecute engine;
    engine.setDownLoader(&downLoad);
    QSignalSpy errors(&engine, &cExecute::morvaneError);
    QCOMPARE(engine.DataDownload(title, version, QString(), path()), title + QStringLiteral(".ini"));
    QCOMPARE(errors.size(), 0);
    QVERIFY(!engine.descriptionFailed());
    QList<ToDo> items;
    engine.ReadProgrammIni(title, path(), version, items);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0).File, QStringLiteral("hallo"));
    QCOMPARE(QDir(path()).entryList(QDir::Files), QStringList { title + QStringLiteral(".ini") });
}

void cExecuteTest::dataDownload_listedButRefusedIsAnError()
{
    QTemporaryDir served;
    QVERIFY(writeFile(served.path() + QStringLiteral("/Geheim 1.0/Geheim 1.0.ini"),
        description(version, { QStringLiteral("Count=1"), QStringLiteral("Command1=message:hallo") })));
    FtpTestServer server;
    QVERIFY(server.start(served.path(), { { QStringLiteral("Geheim 1.0") }, 0 }));
    FtpTestServer::use(server.account());
    cDownLoad downLoad;
    QVERIFY(downLoad.Connect());
    cExecute engine;
    engine.setDownLoader(&downLoad);
    QSignalSpy errors(&engine, &cExecute::morvaneError);
    engine.DataDownload(QStringLiteral("Geheim 1.0"), version, QString(), path());
    QVERIFY(engine.descriptionFailed());
    QVERIFY(!engine.serverUnreachable());
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(2).toString(),
        QStringLiteral("DataDownload: Datei Geheim 1.0.ini konnte nicht heruntergeladen werden"));
    QVERIFY(errors.at(0).at(1).toString().startsWith(QStringLiteral("Der Update-Server verweigert")));
}

void cExecuteTest::updateLog_newFileIsWindows1252WithCrlf()
{
    // The log is a Windows file: a new one is written in Windows-1252 with CRLF.
    QVERIFY(!QFile::exists(UpdateLog::filePath()));
    QVERIFY(UpdateLog::append(QStringLiteral("Prüfprogramm 1.0"), version, QStringLiteral("message:Grüße, 5 €")));
    QVERIFY(
        UpdateLog::append(QStringLiteral("Prüfprogramm 1.0"), version, QStringLiteral("delfile[%AppPath%]:alt.dat")));
    QFile log(UpdateLog::filePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(),
        QByteArray("[Pr\xfc"
                   "fprogramm 1.0]\r\n"
                   "1.00.0004.1=message:Gr\xfc\xdf"
                   "e, 5 \x80\r\n"
                   "CommandCount=2\r\n"
                   "1.00.0004.2=delfile[%AppPath%]:alt.dat\r\n"));
    log.close();
    QCOMPARE(UpdateLog::value(QStringLiteral("Prüfprogramm 1.0"), version + QStringLiteral(".1")),
        QStringLiteral("message:Grüße, 5 €"));
}

QTEST_MAIN(cExecuteTest)
#include "cExecuteTest.moc"
