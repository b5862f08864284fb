#include "PlatformFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

thread_local QString t_lastError;

QString clean(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

/** The cleaned path when it may be used, else an empty text with the reason in lastError(). */
QString accepted(const QString &path)
{
    if (path.isEmpty()) {
        t_lastError = QStringLiteral("Kein Ordner angegeben");
        return QString();
    }
    const QString p = clean(path);
    if (PlatformFolders::isRefusedPath(p)) {
        t_lastError = QStringLiteral("Der Ordner %1 wird nicht verwendet").arg(p);
        return QString();
    }
    return p;
}

/** Creates a folder when missing; the path, or empty when it cannot be made. */
QString ensured(const QString &path)
{
    if (path.isEmpty())
        return path;
    if (!QDir().mkpath(path)) {
        t_lastError = QStringLiteral("Der Ordner %1 kann nicht angelegt werden").arg(path);
        return QString();
    }
    return path;
}

bool baseFromEnvironment()
{
    return !qEnvironmentVariable("TABULO_BASE_DIR").isEmpty();
}

QString below(const QString &base, const QString &name)
{
    return base.isEmpty() ? QString() : ensured(accepted(base + u'/' + name));
}

} // namespace

QString PlatformFolders::baseFolder()
{
    t_lastError.clear();
    QString base = qEnvironmentVariable("TABULO_BASE_DIR");
    if (base.isEmpty()) {
        if (qEnvironmentVariableIsEmpty("XDG_DATA_HOME") && !hasHomeFolder()) {
            t_lastError = QStringLiteral("Die Umgebungsvariable HOME ist nicht gesetzt");
            return QString();
        }
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (data.isEmpty()) {
            t_lastError = QStringLiteral("Kein Datenordner");
            return QString();
        }
        base = data + QLatin1String("/tabulo");
    }
    return ensured(accepted(base));
}

QString PlatformFolders::programFolder()
{
    t_lastError.clear();
    if (!QCoreApplication::instance()) {
        t_lastError = QStringLiteral("Das Programm läuft noch nicht");
        return QString();
    }
    return clean(QCoreApplication::applicationDirPath());
}

QString PlatformFolders::userDataFolder()
{
    return below(baseFolder(), QStringLiteral("data"));
}

QString PlatformFolders::systemFolder()
{
    if (baseFromEnvironment())
        return below(baseFolder(), QStringLiteral("system"));
    const QString program = programFolder();
    if (program.isEmpty())
        return QString();
    const QString path = accepted(program + QLatin1String("/../share/tabulo"));
    // Made when missing; an installed program's share folder may be read-only, which is fine for reading.
    if (!path.isEmpty() && !QFileInfo(path).isDir())
        QDir().mkpath(path);
    return path;
}

QString PlatformFolders::windowsFolder()
{
    return below(baseFolder(), QStringLiteral("windows"));
}

QString PlatformFolders::tempFolder()
{
    t_lastError.clear();
    struct Holder
    {
        std::unique_ptr<QTemporaryDir> dir;
        QString path;
        QString error;
    };
    // Made once, kept for the life of the process and removed with it; QTemporaryDir makes it 0700.
    static const Holder holder = [] {
        Holder h;
        h.dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1String("/tabulo-XXXXXX"));
        if (h.dir->isValid())
            h.path = clean(h.dir->path());
        else
            h.error = h.dir->errorString();
        return h;
    }();
    if (holder.path.isEmpty())
        t_lastError = holder.error;
    return holder.path;
}

bool PlatformFolders::hasHomeFolder()
{
    // Without HOME the platform takes "/" for the home folder: "/.local/share" and "/.config" belong to
    // no user, and only root could even write there.
    return clean(QDir::homePath()) != QLatin1String("/");
}

QString PlatformFolders::lastError()
{
    return t_lastError;
}

QString PlatformFolders::fromWindowsPath(const QString &path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

bool PlatformFolders::isRefusedPath(const QString &path)
{
    if (path.trimmed().isEmpty())
        return true;
    const QString p = clean(path);
    if (p == QLatin1String("/"))
        return true;
    const QString home = QDir::homePath();
    return !home.isEmpty() && (p == clean(home) || p == QFileInfo(home).canonicalFilePath());
}
