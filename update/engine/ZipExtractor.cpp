#include "ZipExtractor.h"

#include "UpdateTarget.h"

#include <cDownLoad.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>

#include <zip.h>

#include <sys/stat.h>

#include <cerrno>

#include <limits>
#include <memory>

namespace {

struct ZipCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

/** The entry's path as parts below the folder; empty when it would leave the folder. */
QStringList safeParts(const QString &name)
{
    QString path = name;
    path.replace(u'\\', u'/');
    if (path.startsWith(u'/') || (path.size() > 1 && path.at(1) == u':'))
        return {};
    QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (!UpdateTarget::isPlainName(part))
            return {};
    }
    return parts;
}

bool isLink(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

/**
 * The entries of the folders an archive unpacks into, each folder listed once and kept up to date with
 * what the archive itself writes, so that every name is matched without regard to case without listing
 * its folder again.
 */
class FolderNames
{
public:
    /** As UpdateTarget::entryName: the one existing entry of folder that matches name without regard to
     *  case, else name; empty with *error set when several match. */
    QString entryName(const QString &folder, const QString &name, QString *error)
    {
        const QStringList matches = names(folder).value(name.toCaseFolded());
        if (matches.size() > 1)
            return UpdateTarget::entryName(folder, name, error);
        return matches.isEmpty() ? name : matches.constFirst();
    }
    /** Records that folder now holds name. */
    void add(const QString &folder, const QString &name)
    {
        QStringList &same = names(folder)[name.toCaseFolded()];
        if (!same.contains(name))
            same.append(name);
    }

private:
    QHash<QString, QStringList> &names(const QString &folder)
    {
        auto it = m_folders.find(folder);
        if (it != m_folders.end())
            return *it;
        QHash<QString, QStringList> listed;
        const QFileInfo info(folder);
        // A link is never followed (the entry is then refused on the way in); a missing folder is empty.
        if (info.isDir() && !info.isSymLink()) {
            const QStringList entries
                = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString &entry : entries)
                listed[entry.toCaseFolded()].append(entry);
        }
        return *m_folders.insert(folder, listed);
    }

    QHash<QString, QHash<QString, QStringList>> m_folders;
};

qint64 s_freeBytesForTests = -1;

QString megabytes(qint64 bytes)
{
    const qint64 mega = 1024 * 1024;
    return QString::number((qMax<qint64>(bytes, 0) + mega - 1) / mega) + QStringLiteral(" MB");
}

} // namespace

void ZipExtractor::setFreeBytesForTests(qint64 bytes)
{
    s_freeBytesForTests = bytes;
}

QString ZipExtractor::stoppedText()
{
    return QStringLiteral("Das Entpacken wurde abgebrochen.");
}

qint64 ZipExtractor::freeBytes(const QString &path)
{
    if (s_freeBytesForTests >= 0)
        return s_freeBytesForTests;
    QString existing = QDir::cleanPath(path);
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    const QStorageInfo storage(existing);
    return storage.isValid() ? storage.bytesAvailable() : 0;
}

bool ZipExtractor::extractAll(const QString &archive, const QString &folder, QString *error,
    const QStringList &copyTargets, const std::function<bool()> &keepGoing)
{
    QStringList createdFiles;
    QStringList createdFolders;
    // Nothing of a refused or failed archive stays: the files and folders it made go again.
    auto fail = [&](const QString &why) {
        for (const QString &file : std::as_const(createdFiles))
            QFile::remove(file);
        for (auto it = createdFolders.crbegin(); it != createdFolders.crend(); ++it)
            QDir().rmdir(*it);
        if (error)
            *error = why;
        return false;
    };
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code));
    if (!zip)
        return fail(QStringLiteral("Das Archiv '") + archive + QStringLiteral("' kann nicht geöffnet werden."));
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    struct Entry
    {
        zip_uint64_t index;
        QStringList parts;
        bool folder;
        qint64 size;
    };
    QList<Entry> entries;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        const QStringList parts = safeParts(name);
        if (parts.isEmpty() || isLink(zip.get(), zip_uint64_t(i)))
            return fail(QStringLiteral("Das Archiv '") + archive
                + QStringLiteral("' enthält den unzulässigen Eintrag '") + name + QStringLiteral("'."));
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
            || stat.size > zip_uint64_t(maxSize))
            stat.size = zip_uint64_t(maxSize) + 1;
        total = qMin(total + qint64(stat.size), std::numeric_limits<qint64>::max() / 4);
        entries.append({ zip_uint64_t(i), parts, name.endsWith(u'/') || name.endsWith(u'\\'), qint64(stat.size) });
    }

    // An archive that unpacks to more than the disks can take (with room to spare), or to more than any
    // update holds, is refused before anything is written. How well it compresses does not matter: a
    // database template of zeros is as welcome as any file, and a forged size is caught while writing.
    QString fullest = folder;
    qint64 free = freeBytes(folder);
    for (const QString &target : copyTargets) {
        const qint64 there = freeBytes(target);
        if (there < free) {
            free = there;
            fullest = target;
        }
    }
    const qint64 allowed = qMax<qint64>(0, qMin(maxSize, free - spaceMargin));
    auto tooLarge = [&](qint64 size) {
        const QString start = QStringLiteral("Das Archiv '") + QFileInfo(archive).fileName()
            + QStringLiteral("' würde entpackt ") + megabytes(size) + QStringLiteral(" belegen; ");
        if (allowed >= maxSize)
            return fail(start + QStringLiteral("ein Update-Archiv darf höchstens ") + megabytes(maxSize)
                + QStringLiteral(" belegen. Das Archiv wird nicht entpackt."));
        return fail(start + QStringLiteral("auf dem Datenträger von '") + QDir::toNativeSeparators(fullest)
            + QStringLiteral("' sind nur ") + megabytes(free < 0 ? 0 : free - (free % (1024 * 1024)))
            + QStringLiteral(" frei, und ") + megabytes(spaceMargin)
            + QStringLiteral(
                " davon müssen frei bleiben. Der Datenträger ist zu voll; das Archiv wird nicht entpackt."));
    };
    if (total > allowed)
        return tooLarge(total);
    auto stopped = [&]() { return keepGoing && !keepGoing(); };

    const QString base = QDir::cleanPath(folder);
    qint64 written = 0;
    FolderNames names;
    for (const Entry &entry : entries) {
        if (stopped())
            return fail(stoppedText());
        // Each part lands on an existing entry that differs from it only in case, as on Windows.
        QString target = base;
        for (const QString &part : entry.parts) {
            QString why;
            const QString existing = names.entryName(target, part, &why);
            if (existing.isEmpty())
                return fail(why);
            target += u'/' + existing;
        }
        const QString parent = entry.folder ? target : QFileInfo(target).path();
        QStringList missing;
        for (QString path = parent; path.size() > base.size() && !QFileInfo::exists(path);
             path = QFileInfo(path).path())
            missing.prepend(path);
        errno = 0;
        if (!UpdateTarget::makeFolders(base, parent)) {
            // A disk out of room or out of file entries (inodes) is named: the user can free it and run again.
            const QString cannot
                = QStringLiteral("Das Verzeichnis '") + parent + QStringLiteral("' kann nicht angelegt werden");
            if (cDownLoad::isDiskFull(base, errno))
                return fail(cannot + QStringLiteral(": ") + cDownLoad::diskFullText(QDir::toNativeSeparators(base)));
            return fail(cannot + u'.');
        }
        createdFolders << missing;
        for (const QString &made : std::as_const(missing))
            names.add(QFileInfo(made).path(), QFileInfo(made).fileName());
        if (entry.folder)
            continue;
        zip_file_t *file = zip_fopen_index(zip.get(), entry.index, 0);
        if (!file)
            return fail(QStringLiteral("Der Eintrag '") + entry.parts.join(u'/')
                + QStringLiteral("' kann nicht gelesen werden."));
        // A file or link of that name goes first: a save file would write through a link.
        const QFileInfo existing(target);
        if ((existing.exists() || existing.isSymLink()) && !QFile::remove(target)) {
            zip_fclose(file);
            return fail(QStringLiteral("Die Datei '") + target + QStringLiteral("' kann nicht ersetzt werden."));
        }
        // The file is new (NewOnly: never through a link that appeared meanwhile) and not forced to disk
        // entry by entry: that alone made a large archive take minutes. A part written is removed again.
        QFile out(target);
        errno = 0;
        bool good = out.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        int writeError = good ? 0 : errno; // why the entry could not be written (errno)
        auto discard = [&out]() {
            out.close();
            out.remove();
        };
        char buffer[65536];
        zip_int64_t got = 0;
        qint64 entryWritten = 0;
        bool overSize = false;
        bool interrupted = false;
        int chunks = 0;
        while (good && (got = zip_fread(file, buffer, sizeof buffer)) > 0) {
            // A large entry takes a while: the user may stop the unpacking meanwhile.
            if (++chunks % 64 == 0 && stopped()) {
                interrupted = true;
                break;
            }
            // An entry larger than the archive says is a forged archive: stop before it fills the disk.
            entryWritten += got;
            written += got;
            if (entryWritten > entry.size || written > allowed) {
                overSize = true;
                break;
            }
            errno = 0;
            good = out.write(buffer, got) == got;
            if (!good)
                writeError = errno;
        }
        zip_fclose(file);
        if (interrupted) {
            discard();
            return fail(stoppedText());
        }
        if (overSize) {
            discard();
            if (written > allowed)
                return tooLarge(written);
            return fail(QStringLiteral("Das Archiv '") + QFileInfo(archive).fileName()
                + QStringLiteral("' ist beschädigt: der Eintrag '") + entry.parts.join(u'/')
                + QStringLiteral("' ist größer, als das Archiv angibt. Das Archiv wird nicht entpackt."));
        }
        if (good && got >= 0) {
            errno = 0;
            good = out.flush();
            if (!good)
                writeError = errno;
        }
        out.close();
        if (!good || got < 0 || out.error() != QFileDevice::NoError) {
            if (out.exists())
                out.remove();
            const QString cannot = QStringLiteral("Der Eintrag '") + entry.parts.join(u'/')
                + QStringLiteral("' kann nicht entpackt werden");
            // As when a download fills the disk, the full disk is named: the user can free it and run again.
            if (got >= 0 && cDownLoad::isDiskFull(base, writeError))
                return fail(cannot + QStringLiteral(": ") + cDownLoad::diskFullText(QDir::toNativeSeparators(base)));
            return fail(cannot + u'.');
        }
        createdFiles << target;
        names.add(QFileInfo(target).path(), QFileInfo(target).fileName());
    }
    return true;
}
