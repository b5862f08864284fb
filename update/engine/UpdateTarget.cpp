/*
 * Turns a target such as "[%AppPath%]\Data" into a local folder and offers the checks for working
 * below it. formError judges the text alone; resolve applies the same rules, then looks up the
 * base folder and matches each sub-folder against the disk. The base that resolve hands out
 * through root has the form makeFolders and noLinkBelow expect as their boundary. Nothing is kept
 * between calls, so a result reflects the disk only as it was at that moment.
 */
#include "UpdateTarget.h"

#include <InstalledPrograms.h>
#include <PlatformFolders.h>

#include <QDir>
#include <QFileInfo>

namespace {
// The order is a precedence for decidingPlaceholder, and placeholderFolder picks entries by index,
// so both depend on it.
const QString placeholders[] = { QStringLiteral("%AppPath%"), QStringLiteral("%System%"), QStringLiteral("%Windows%"),
    QStringLiteral("%Root%") };

/** The sub-folders a target names after its placeholder, a backslash read as "/". */
QStringList subFolders(QString rest)
{
    // Empty parts vanish, so "\Data\\Sub\" gives "Data" and "Sub".
    return rest.replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
}

/** True when a sub-folder of a target is a plain name, and no placeholder's bracket stands in it. */
bool isFolderName(const QString &part)
{
    return UpdateTarget::isPlainName(part) && !part.contains(u'[') && !part.contains(u']');
}

/** The placeholder that decides where a target points: the first of the list that the target holds. */
const QString *decidingPlaceholder(const QString &target)
{
    // List order decides, not the position in the text: "[%Root%]/%AppPath%" is decided by
    // %AppPath% and then refused, as it does not start with that bracket. The result points into
    // the array, which lets formError compare addresses.
    for (const QString &placeholder : placeholders) {
        if (target.contains(placeholder))
            return &placeholder;
    }
    return nullptr;
}

QString usable(const QString &folder)
{
    // Cleaning comes first, so that isRefusedPath judges the path with its ".." steps already
    // folded.
    const QString local = QDir::cleanPath(PlatformFolders::fromWindowsPath(folder.trimmed()));
    if (local.isEmpty() || !QDir::isAbsolutePath(local) || PlatformFolders::isRefusedPath(local))
        return QString();
    return local;
}
} // namespace

QString UpdateTarget::placeholderFolder(const QString &placeholder, const QString &program)
{
    if (placeholder == placeholders[0])
        return usable(InstalledPrograms::path(program));
    if (placeholder == placeholders[1])
        return usable(PlatformFolders::systemFolder());
    if (placeholder == placeholders[2])
        return usable(PlatformFolders::windowsFolder());
    if (placeholder == placeholders[3])
        return usable(PlatformFolders::baseFolder());
    return QString();
}

// Returns the folder with a closing "/", or an empty string with the reason in error. With the
// base "/opt/p" holding a folder "data", "[%AppPath%]\Data\New" becomes "/opt/p/data/New/".
// Folders need not exist yet, and root is set only on success.
QString UpdateTarget::resolve(const QString &target, const QString &program, QString *error, QString *root)
{
    auto refuse = [&](const QString &why) {
        if (error)
            *error = why;
        return QString();
    };
    if (const QString *deciding = decidingPlaceholder(target)) {
        const QString &placeholder = *deciding;
        // It must stand in brackets at the start.
        const QString bracketed = u'[' + placeholder + u']';
        if (!target.startsWith(bracketed))
            return refuse(QStringLiteral("Das Ziel '") + target + QStringLiteral("' ist nicht zulässig."));
        const QString base = placeholderFolder(placeholder, program);
        if (base.isEmpty())
            return refuse(QStringLiteral("Für ") + placeholder + QStringLiteral(" ist kein Verzeichnis bekannt."));
        QString folder = base;
        const QString rest = target.mid(bracketed.size());
        for (const QString &part : subFolders(rest)) {
            if (!isFolderName(part))
                return refuse(QStringLiteral("Das Ziel '") + target + QStringLiteral("' ist nicht zulässig."));
            QString why;
            // Each part is looked up in the folder built so far, so the spelling found on disk
            // carries into the next lookup.
            const QString existing = entryName(folder, part, &why);
            if (existing.isEmpty())
                return refuse(why);
            folder += u'/' + existing;
        }
        if (root)
            *root = base;
        return folder + u'/';
    }
    return refuse(QStringLiteral("Das Ziel '") + target + QStringLiteral("' nennt kein bekanntes Verzeichnis."));
}

// Returns an empty string when the form is acceptable. The disk is not consulted, so resolve can
// still refuse the target for an unknown base or ambiguous entries.
QString UpdateTarget::formError(const QString &target)
{
    for (const QString &placeholder : placeholders) {
        const QString bracketed = u'[' + placeholder + u']';
        if (!target.startsWith(bracketed))
            continue;
        // Another placeholder further on would decide where the target points when it runs.
        if (decidingPlaceholder(target) != &placeholder)
            return QStringLiteral("Das Ziel '") + target + QStringLiteral("' ist nicht zulässig.");
        for (const QString &part : subFolders(target.mid(bracketed.size()))) {
            if (!isFolderName(part))
                return QStringLiteral("Das Ziel '") + target + QStringLiteral("' ist nicht zulässig.");
        }
        return QString();
    }
    return QStringLiteral("Das Ziel '") + target
        + QStringLiteral("' nennt kein bekanntes Verzeichnis (bekannt sind [%AppPath%], [%System%], [%Windows%] und "
                         "[%Root%], so geschrieben).");
}

// Finds the entry that Windows would mean by name, ignoring case. Without a match the name comes
// back unchanged, ready for a new entry; an empty result means several entries match, even if one
// of them is spelled exactly like name.
QString UpdateTarget::entryName(const QString &folder, const QString &name, QString *error)
{
    const QFileInfo info(folder);
    // A missing folder has nothing to match, and a linked one is not listed.
    if (!info.isDir() || info.isSymLink())
        return name;
    QStringList matches;
    // Hidden and System widen the listing to dot files and to links whose target is missing, so
    // these count as matches too.
    const QStringList entries
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            matches << entry;
    }
    if (matches.size() > 1) {
        QStringList quoted;
        for (const QString &match : std::as_const(matches))
            quoted << u'\'' + match + u'\'';
        if (error)
            *error = QStringLiteral("Im Verzeichnis '") + folder + QStringLiteral("' passen mehrere Einträge auf '")
                + name + QStringLiteral("', die sich nur in der Groß-/Kleinschreibung unterscheiden: ")
                + quoted.join(QStringLiteral(", ")) + QStringLiteral(". Unter Windows wäre das ein und derselbe Name; ")
                + QStringLiteral("es bleibt offen, welcher Eintrag gemeint ist.");
        return QString();
    }
    return matches.isEmpty() ? name : matches.constFirst();
}

QString UpdateTarget::unpackedName(const QString &file)
{
    // The ending is matched case-sensitively: "setup.zip" gives "setup", while "setup.ZIP" stays
    // as it is.
    return file.endsWith(QLatin1String(".zip")) ? QString(file).remove(QStringLiteral(".zip")) : file;
}

bool UpdateTarget::isPlainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != QLatin1String(".")
        && name != QLatin1String("..");
}

bool UpdateTarget::noLinkBelow(const QString &root, const QString &folder)
{
    const QString base = QDir::cleanPath(root);
    QString path = QDir::cleanPath(folder);
    // Climbs from folder towards root one parent at a time; root itself is not tested, so it may
    // be a link.
    while (path.size() > base.size() && path.startsWith(base)) {
        if (QFileInfo(path).isSymLink())
            return false;
        path = QFileInfo(path).path();
    }
    return true;
}

bool UpdateTarget::makeFolders(const QString &root, const QString &folder)
{
    const QString base = QDir::cleanPath(root);
    const QString wanted = QDir::cleanPath(folder);
    // The added "/" keeps a sibling out: "/opt/prog2" does not count as below "/opt/prog".
    if (wanted != base && !wanted.startsWith(base + u'/'))
        return false;
    QString path = base;
    if (!QFileInfo(base).isDir() && !QDir().mkpath(base))
        return false;
    for (const QString &part : wanted.mid(base.size()).split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + part;
        const QFileInfo info(path);
        // This must precede the isDir test, which follows links and would accept a link to a
        // folder. Creating one level at a time lets every part be tested before the next is made
        // below it; after a failure, the folders already made remain.
        if (info.isSymLink())
            return false;
        if (!info.isDir() && !QDir().mkdir(path))
            return false;
    }
    return true;
}
