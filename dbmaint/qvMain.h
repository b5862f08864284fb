#pragma once

#include "DaskrelExport.h"

#include <QString>

/**
 * File and ini helpers of the maintenance component. Script files are ini files read and written with the
 * profile rules of IniFile.
 */
namespace qvMain {

/** Why a file could not be opened: the error's number and description as the platform reports them. */
struct FileError
{
    int number = 0;
    QString description;
};

/** True when the file can be opened for reading. When it cannot, *error (if given) says why. */
DASKREL_EXPORT bool FileExists(const QString &Path, FileError *error = nullptr);

/**
 * The value of Key in Section of the ini file, read whole. A missing key gives Default, and Default is
 * written to the file under that key, so reading a script adds every key it asks for.
 */
DASKREL_EXPORT QString ReadIniValue(
    const QString &FileName, const QString &Section, const QString &Key, const QString &Default);

/** Writes Value to Key in Section of the ini file; a failed write is ignored. */
DASKREL_EXPORT void WriteIniValue(
    const QString &FileName, const QString &Section, const QString &Key, const QString &Value);

} // namespace qvMain
