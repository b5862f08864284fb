#include "ZipExtractor.h"

#include "UpdateTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <zip.h>

#include <sys/stat.h>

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

} // namespace

qint64 ZipExtractor::allowedSize(qint64 archiveSize, qint64 freeBytes)
{
    const qint64 byRatio = archiveSize > (maxSize - freeSize) / maxRatio ? maxSize : freeSize + archiveSize * maxRatio;
    const qint64 bySpace = freeBytes - spaceMargin;
    return qMax<qint64>(0, qMin(qMin(byRatio, maxSize), bySpace));
}

qint64 ZipExtractor::freeBytes(const QString &path)
{
    QString existing = QDir::cleanPath(path);
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    const QStorageInfo storage(existing);
    return storage.isValid() ? storage.bytesAvailable() : 0;
}

bool ZipExtractor::extractAll(
    const QString &archive, const QString &folder, QString *error, const QStringList &copyTargets)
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
        total = qMin(total + qint64(stat.size), maxSize + 1);
        entries.append({ zip_uint64_t(i), parts, name.endsWith(u'/') || name.endsWith(u'\\'), qint64(stat.size) });
    }

    // An archive that unpacks to more than a real update ever holds, or than the disks can take, is refused
    // before anything is written.
    qint64 free = freeBytes(folder);
    for (const QString &target : copyTargets)
        free = qMin(free, freeBytes(target));
    const qint64 allowed = allowedSize(QFileInfo(archive).size(), free);
    auto tooLarge = [&](qint64 size) {
        const qint64 mega = 1024 * 1024;
        return fail(QStringLiteral("Das Archiv '") + QFileInfo(archive).fileName() + QStringLiteral("' würde entpackt ")
            + QString::number((size + mega - 1) / mega) + QStringLiteral(" MB belegen; erlaubt sind höchstens ")
            + QString::number(allowed / mega)
            + QStringLiteral(" MB (gemessen an der Größe des Archivs und am freien Speicherplatz). ")
            + QStringLiteral("Das Archiv wird nicht entpackt."));
    };
    if (total > allowed)
        return tooLarge(total);

    const QString base = QDir::cleanPath(folder);
    qint64 written = 0;
    for (const Entry &entry : entries) {
        // Each part lands on an existing entry that differs from it only in case, as on Windows.
        QString target = base;
        for (const QString &part : entry.parts) {
            QString why;
            const QString existing = UpdateTarget::entryName(target, part, &why);
            if (existing.isEmpty())
                return fail(why);
            target += u'/' + existing;
        }
        const QString parent = entry.folder ? target : QFileInfo(target).path();
        QStringList missing;
        for (QString path = parent; path.size() > base.size() && !QFileInfo::exists(path);
             path = QFileInfo(path).path())
            missing.prepend(path);
        if (!UpdateTarget::makeFolders(base, parent))
            return fail(QStringLiteral("Das Verzeichnis '") + parent + QStringLiteral("' kann nicht angelegt werden."));
        createdFolders << missing;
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
        QSaveFile out(target);
        bool good = out.open(QIODevice::WriteOnly);
        char buffer[65536];
        zip_int64_t got = 0;
        qint64 entryWritten = 0;
        bool overSize = false;
        while (good && (got = zip_fread(file, buffer, sizeof buffer)) > 0) {
            // An entry larger than the archive says is a forged archive: stop before it fills the disk.
            entryWritten += got;
            written += got;
            if (entryWritten > entry.size || written > allowed) {
                overSize = true;
                break;
            }
            good = out.write(buffer, got) == got;
        }
        zip_fclose(file);
        if (overSize) {
            out.cancelWriting();
            if (written > allowed)
                return tooLarge(written);
            return fail(QStringLiteral("Das Archiv '") + QFileInfo(archive).fileName()
                + QStringLiteral("' ist beschädigt: der Eintrag '") + entry.parts.join(u'/')
                + QStringLiteral("' ist größer, als das Archiv angibt. Das Archiv wird nicht entpackt."));
        }
        if (!good || got < 0 || !out.commit())
            return fail(QStringLiteral("Der Eintrag '") + entry.parts.join(u'/')
                + QStringLiteral("' kann nicht entpackt werden."));
        createdFiles << target;
    }
    return true;
}
