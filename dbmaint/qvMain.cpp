/*
 * Probes a file by really opening it, and hands ini access to IniFile, where a read that misses
 * its key turns into a write.
 */
#include "qvMain.h"

#include <IniFile.h>

#include <QFile>
#include <QUuid>

namespace qvMain {

bool FileExists(const QString &Path, FileError *error)
{
    QFile file(Path);
    if (file.open(QIODevice::ReadOnly)) {
        file.close();
        return true;
    }
    // Filled on failure only; after a true result *error still holds whatever the caller had in
    // it.
    if (error) {
        error->number = int(file.error());
        error->description = file.errorString();
    }
    return false;
}

QString ReadIniValue(const QString &FileName, const QString &Section, const QString &Key, const QString &Default)
{
    // A fresh marker as the default tells a missing key from one that is present but empty.
    const QString marker = QUuid::createUuid().toString(QUuid::WithBraces);
    const QString text = IniFile::readValue(FileName, Section, Key, marker);
    if (text == marker) {
        WriteIniValue(FileName, Section, Key, Default);
        // Not read back from the file, so the caller gets Default even when the write failed.
        return Default;
    }
    return text;
}

void WriteIniValue(const QString &FileName, const QString &Section, const QString &Key, const QString &Value)
{
    IniFile::writeValue(FileName, Section, Key, Value);
}

} // namespace qvMain
