#include "SettingsStore.h"

#include <IniFile.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

/** Creates the settings folder and an empty settings file, both for the user only. */
bool prepareFile(const QString &path)
{
    const QString dir = SettingsStore::folder();
    if (dir.isEmpty() || path.isEmpty() || !QDir().mkpath(dir))
        return false;
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QFile::exists(path);
        file.close();
    }
    // The file holds the (only scrambled) database login.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

quint64 s_changes = 0;

} // namespace

quint64 SettingsStore::changeCount()
{
    return s_changes;
}

QString SettingsStore::folder()
{
    // Without HOME the platform takes "/" for the home folder: the settings would go to "/.config", which
    // belongs to no user (and only root could write). There is no settings folder then.
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME") && QDir::cleanPath(QDir::homePath()) == QLatin1String("/"))
        return QString();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/tabulo");
}

QString SettingsStore::filePath(const QString &app)
{
    // Application names, like all names of the store, do not depend on case.
    const QString settings = folder();
    if (settings.isEmpty())
        return QString();
    QString name = app.trimmed().toCaseFolded();
    name.replace(u'/', u'_');
    name.replace(u'\\', u'_');
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(u'_');
    return settings + u'/' + name + QLatin1String(".ini");
}

QString SettingsStore::get(const QString &app, const QString &section, const QString &key,
                           const QString &defaultValue)
{
    return IniFile::readValue(filePath(app), section, key, defaultValue);
}

bool SettingsStore::save(const QString &app, const QString &section, const QString &key, const QString &value)
{
    ++s_changes;
    const QString path = filePath(app);
    if (!prepareFile(path))
        return false;
    // The ini layer quotes what its reader would trim or unquote, so the value reads back as given.
    return IniFile::writeValue(path, section, key, value);
}

QList<SettingsStore::Entry> SettingsStore::listSection(const QString &app, const QString &section)
{
    return IniFile::entries(filePath(app), section);
}

bool SettingsStore::remove(const QString &app, const QString &section, const QString &key)
{
    ++s_changes;
    return IniFile::deleteKey(filePath(app), section, key);
}
