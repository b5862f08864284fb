#pragma once

// What the start-up and options tests share: a stand-in for the main window, the stored login, and a
// clean program between test functions.

#include "Globals.h"
#include "SettingsAccess.h"
#include "Startup.h"
#include "frmSplash.h"
#include "qvWinSock.h"

#include <PlatformFolders.h>
#include <ProgramInfo.h>
#include <SettingsStore.h>
#include <TestDatabase.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>

/** The main window as start-up sees it: a top-level "frmMain" whose tree can be loaded again. */
class FakeMainWindow : public QWidget
{
    Q_OBJECT

public:
    FakeMainWindow()
    {
        setObjectName(QStringLiteral("frmMain"));
        // What the window finds when it loads.
        splashInfo = modGeneral::splashForm() ? modGeneral::splashForm()->info() : QString();
        commandText = modGeneral::DbCommand.commandText();
    }

    Q_INVOKABLE void LoadTreeView() { ++treeLoads; }

    QString splashInfo;
    QString commandText;
    int treeLoads = 0;
};

namespace ProgramFixture {

inline QString settingsKey()
{
    return QString::fromLatin1(qvWinSock::SettingsKey);
}

inline void storeScrambled(const QString &key, const QString &value)
{
    modGeneral::SaveSettingValue(key, qvWinSock::ScrambleSetting(value, settingsKey()));
}

/** A stored scrambled setting read back in plain text. */
inline QString storedPlain(const QString &key)
{
    return qvWinSock::UnscrambleSetting(modGeneral::GetSettingValue(key, QString()), settingsKey());
}

inline void storeLogin(const QString &server, const QString &catalog, const QString &user, const QString &password)
{
    storeScrambled(QStringLiteral("Server"), server);
    storeScrambled(QStringLiteral("Catalog"), catalog);
    storeScrambled(QStringLiteral("User"), user);
    storeScrambled(QStringLiteral("Password"), password);
}

inline QString installedRecord(const QString &section)
{
    return SettingsStore::get(QStringLiteral("Quorvel"), section, QString::fromUtf8(ProgramInfo::title), QString());
}

/** The file of a database on the "(lokal)" server. */
inline QString localDatabaseFile(const QString &database)
{
    return QDir(PlatformFolders::userDataFolder()).filePath(database + QStringLiteral(".sqlite"));
}

/** The table script where the maintenance component looks for it. */
inline bool provideTableScript()
{
    const QString target = QDir(PlatformFolders::systemFolder()).filePath(QStringLiteral("tables.sql"));
    QFile::remove(target);
    return QFile::copy(TestDatabase::tablesScript(), target);
}

/** The program as it was before it started: no windows, no connection, no settings, no "(lokal)" data. */
inline void reset()
{
    using namespace modGeneral;
    delete mainWindow();
    delete splashForm();
    if (GridRecordset.isOpen())
        GridRecordset.close();
    DbCommand = Db::Command();
    DbConnection.close();
    DbConnection = Db::Connection();
    setMainWindowFactory({});
    setHostedServerNames({});
    // The real dialog would wait for a user.
    setOptionsDialogRunner([] { QTest::qFail("the options dialog was not expected here", __FILE__, __LINE__); });
    for (const char *app : { ProgramInfo::title, "Quorvel" })
        QFile::remove(SettingsStore::filePath(QString::fromUtf8(app)));
    QDir data(PlatformFolders::userDataFolder());
    const QStringList files = data.entryList({ QStringLiteral("*.sqlite*") }, QDir::Files);
    for (const QString &file : files)
        data.remove(file);
}

inline QStringList commandLine(bool debug = false)
{
    QStringList arguments { QCoreApplication::applicationFilePath() };
    if (debug)
        arguments << QStringLiteral("/debug");
    return arguments;
}

} // namespace ProgramFixture
