#include "ZipExtractor.h"

#include "UpdateTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

bool ZipExtractor::extractAll(const QString &archive, const QString &folder, QString *error)
{
    auto fail = [&](const QString &why) {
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
    };
    QList<Entry> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        const QStringList parts = safeParts(name);
        if (parts.isEmpty() || isLink(zip.get(), zip_uint64_t(i)))
            return fail(QStringLiteral("Das Archiv '") + archive
                + QStringLiteral("' enthält den unzulässigen Eintrag '") + name + QStringLiteral("'."));
        entries.append({ zip_uint64_t(i), parts, name.endsWith(u'/') || name.endsWith(u'\\') });
    }
    const QString base = QDir::cleanPath(folder);
    for (const Entry &entry : entries) {
        const QString target = base + u'/' + entry.parts.join(u'/');
        const QString parent = entry.folder ? target : QFileInfo(target).path();
        if (!UpdateTarget::makeFolders(base, parent))
            return fail(QStringLiteral("Das Verzeichnis '") + parent + QStringLiteral("' kann nicht angelegt werden."));
        if (entry.folder)
            continue;
        zip_file_t *file = zip_fopen_index(zip.get(), entry.index, 0);
        if (!file)
            return fail(QStringLiteral("Der Eintrag '") + entry.parts.join(u'/')
                + QStringLiteral("' kann nicht gelesen werden."));
        // A file or link of that name goes first: a save file would write through a link.
        const QFileInfo existing(target);
        if ((existing.exists() || existing.isSymLink()) && !QFile::remove(target))
            return fail(QStringLiteral("Die Datei '") + target + QStringLiteral("' kann nicht ersetzt werden."));
        QSaveFile out(target);
        bool good = out.open(QIODevice::WriteOnly);
        char buffer[65536];
        zip_int64_t got = 0;
        while (good && (got = zip_fread(file, buffer, sizeof buffer)) > 0)
            good = out.write(buffer, got) == got;
        zip_fclose(file);
        if (!good || got < 0 || !out.commit())
            return fail(QStringLiteral("Der Eintrag '") + entry.parts.join(u'/')
                + QStringLiteral("' kann nicht entpackt werden."));
    }
    return true;
}
