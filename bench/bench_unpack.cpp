// Times the unpacking of update archives of 1,000, 4,000 and 16,000 entries, as the update engine
// unpacks them (names matched without regard to case, nothing outside the folder, every file written
// under a temporary name): into an empty folder, and again over the files of the first unpack (a second
// update of the same tree). The floor beside it is libzip's own extraction of the same archive, with no
// checks. Every figure is the best of three runs; the last columns compare 4x the entries with the run
// before (the goal: at most 4.5x the time).

#include "BenchSize.h"

#include <ZipExtractor.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

/** An archive of count small files, spread over four folders and the top folder, in mixed case as
 *  archives made on Windows hold them. */
bool writeArchive(const QString &path, int count)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    static const char *const folders[] = { "", "Daten/", "daten/VORLAGEN/", "Hilfe/", "Bilder/" };
    std::vector<QByteArray> contents;
    contents.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        contents.push_back(QByteArray("Eintrag ") + QByteArray::number(i) + ' ' + QByteArray(200, char('a' + i % 26)));
        const QByteArray name
            = QByteArray(folders[i % 5]) + (i % 2 ? "Datei" : "DATEI") + QByteArray::number(i) + (i % 3 ? ".dat" : ".DAT");
        zip_source_t *source = zip_source_buffer(zip, contents.back().constData(), zip_uint64_t(contents.back().size()), 0);
        if (!source || zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

/** libzip's plain extraction: every entry read and written with no checks at all. */
bool rawExtract(const QString &archive, const QString &folder)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
    if (!zip)
        return false;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    char buffer[65536];
    bool good = true;
    for (zip_int64_t i = 0; i < count && good; ++i) {
        const QString path = folder + u'/' + QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0));
        QDir().mkpath(path.left(path.lastIndexOf(u'/')));
        zip_file_t *in = zip_fopen_index(zip, zip_uint64_t(i), 0);
        std::FILE *out = std::fopen(QFile::encodeName(path).constData(), "wb");
        zip_int64_t got = 0;
        while (in && out && (got = zip_fread(in, buffer, sizeof buffer)) > 0)
            std::fwrite(buffer, 1, size_t(got), out);
        good = in && out;
        if (in)
            zip_fclose(in);
        if (out)
            std::fclose(out);
    }
    zip_discard(zip);
    return good;
}

/** The best of three runs of work in milliseconds; prepare() runs before each, untimed. */
double bestOfThree(const std::function<void()> &prepare, const std::function<bool()> &work)
{
    double best = -1;
    for (int run = 0; run < 3; ++run) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        if (!work()) {
            std::fprintf(stderr, "  failed\n");
            return -1;
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (best < 0 || ms < best)
            best = ms;
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    std::printf("Unpack benchmark (best of three, milliseconds)\n");
    std::printf("  %8s %10s %12s %14s %10s %14s %14s\n", "entries", "libzip", "into empty", "over existing",
        "vs libzip", "4x entries", "4x (existing)");
    double previousEmpty = -1;
    double previousExisting = -1;
    for (const int count : BenchSize::sized(QList<int> { 1000, 4000, 16000 }, QList<int> { 100, 400 })) {
        const QString archive = scratch.filePath(QStringLiteral("paket%1.zip").arg(count));
        if (!writeArchive(archive, count)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(archive));
            return 1;
        }
        const QString target = scratch.filePath(QStringLiteral("ziel%1").arg(count));
        auto fresh = [&]() {
            QDir(target).removeRecursively();
            QDir().mkpath(target);
        };
        const double raw = bestOfThree(fresh, [&]() { return rawExtract(archive, target); });
        QString error;
        const double empty = bestOfThree(fresh, [&]() { return ZipExtractor::extractAll(archive, target, &error); });
        // The second update of the same tree: every name lands on an existing file.
        const double existing = bestOfThree([]() {}, [&]() { return ZipExtractor::extractAll(archive, target, &error); });
        if (!error.isEmpty())
            std::fprintf(stderr, "  %s\n", qPrintable(error));
        char growth[32] = "";
        char growthExisting[32] = "";
        if (previousEmpty > 0) {
            std::snprintf(growth, sizeof growth, "%.2fx", empty / previousEmpty);
            std::snprintf(growthExisting, sizeof growthExisting, "%.2fx", existing / previousExisting);
        }
        std::printf("  %8d %10.1f %12.1f %14.1f %9.1fx %14s %14s\n", count, raw, empty, existing, empty / raw, growth,
            growthExisting);
        std::fflush(stdout);
        previousEmpty = empty;
        previousExisting = existing;
        QDir(target).removeRecursively();
    }
    return 0;
}
