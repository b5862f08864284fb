/*
 * Keeps a title's folder and version text as two settings entries under the same key in separate
 * sections, so either can be read without the other.
 */
#include "InstalledPrograms.h"

#include <LegacyRuntime.h>
#include <ProgramInfo.h>
#include <SettingsStore.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace {
const QString app = QStringLiteral("Quorvel");
const QString pathSection = QStringLiteral("Path");
const QString versionSection = QStringLiteral("Version");
} // namespace

void InstalledPrograms::record(const QString &title, const QString &folder)
{
    SettingsStore::save(app, pathSection, title, folder);
    SettingsStore::save(app, versionSection, title, buildVersion());
}

QString InstalledPrograms::folderOf(const void *address)
{
    Dl_info info {};
    // dladdr returns 0 on failure, and it gives the file name as raw bytes, which decodeName turns
    // into a QString before the file part is cut off.
    if (dladdr(address, &info) != 0 && info.dli_fname)
        return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    // Fallback for an address that lies in no loaded object.
    return QDir::currentPath();
}

QString InstalledPrograms::path(const QString &title)
{
    return SettingsStore::get(app, pathSection, title);
}

QString InstalledPrograms::version(const QString &title)
{
    return SettingsStore::get(app, versionSection, title);
}

bool InstalledPrograms::setVersion(const QString &title, const QString &version)
{
    // Overwrites the text record() stored and leaves the folder entry alone.
    return SettingsStore::save(app, versionSection, title, version);
}

QList<InstalledPrograms::Entry> InstalledPrograms::versions()
{
    return SettingsStore::listSection(app, versionSection);
}

QString InstalledPrograms::buildVersion()
{
    return Legacy::versionText(ProgramInfo::major, ProgramInfo::minor, ProgramInfo::revision);
}
