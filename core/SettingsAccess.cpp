#include "SettingsAccess.h"

#include "Globals.h"

#include <IniFile.h>
#include <PlatformFolders.h>
#include <ProgramInfo.h>
#include <SettingsStore.h>
#include <WriteFailure.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace modGeneral {

namespace {

const QString mainSection = QStringLiteral("Main");

QString programTitle()
{
    return QString::fromUtf8(ProgramInfo::title);
}

QString reportFile(const QString &FileName)
{
    return ReportPath + FileName;
}

} // namespace

QString GetSettingValue(const QString &Key, const QString &Default)
{
    return SettingsStore::get(programTitle(), mainSection, Key, Default);
}

bool SaveSettingValue(const QString &Key, const QString &Value)
{
    return SettingsStore::save(programTitle(), mainSection, Key, Value);
}

QString SettingsFileProblem()
{
    const QString file = SettingsStore::filePath(programTitle());
    if (file.isEmpty())
        return QStringLiteral("Der Ordner für die Einstellungen ist unbekannt: Die Umgebungsvariable HOME ist nicht "
                              "gesetzt.");
    return WriteFailure::message(file, QString());
}

QString ReadIniValue(const QString &FileName, const QString &Key, const QString &Default)
{
    // Read whole: a list definition's field list or layout is longer than 254 characters soon enough.
    return IniFile::readValue(reportFile(FileName), mainSection, Key, Default);
}

void WriteIniValue(const QString &FileName, const QString &Key, const QString &Value)
{
    IniFile::writeValue(reportFile(FileName), mainSection, Key, Value);
}

namespace {

bool isReadableFile(const QString &path)
{
    QFile file(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
}

bool isEnterableDir(const QString &path)
{
    // Entering a folder needs it to be a folder we may search; the process's folder stays as it is.
    const QFileInfo info(path);
    return info.isDir() && info.isExecutable();
}

/** Paths stored on Windows use "\" as separator; a path that exists as written is taken as written. */
template<typename Test>
bool testPath(const QString &Path, Test test)
{
    if (Path.isEmpty())
        return false;
    if (test(Path))
        return true;
    return Path.contains(u'\\') && test(PlatformFolders::fromWindowsPath(Path));
}

} // namespace

bool FileExists(const QString &Path)
{
    return testPath(Path, isReadableFile);
}

bool DirExists(const QString &Path)
{
    return testPath(Path, isEnterableDir);
}

} // namespace modGeneral
