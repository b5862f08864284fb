#pragma once

#include <QString>

/** Settings, ini files of the report folder and file tests of the main program. */
namespace modGeneral {

/** Value of Key in the program's settings section "Main", or Default when missing. */
QString GetSettingValue(const QString &Key, const QString &Default);
/** Stores Value under Key in the program's settings section "Main"; false when it could not be stored
 *  (callers that may ignore it do). */
bool SaveSettingValue(const QString &Key, const QString &Value);
/** Why the program's settings file cannot be written, as a German sentence naming the file. */
QString SettingsFileProblem();
/** Value of Key in section "Main" of the file ReportPath + FileName (read whole), or Default. */
QString ReadIniValue(const QString &FileName, const QString &Key, const QString &Default);
/** Writes Value under Key in section "Main" of ReportPath + FileName, creating file and section;
 *  failures are ignored. */
void WriteIniValue(const QString &FileName, const QString &Key, const QString &Value);
/** True when Path names a file that can be opened for reading (a folder or "" gives false). */
bool FileExists(const QString &Path);
/** True when Path names a folder that could be entered; the current folder is not changed. */
bool DirExists(const QString &Path);

} // namespace modGeneral
