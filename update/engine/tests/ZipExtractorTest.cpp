#include <SmallDisk.h>
#include <ZipExtractor.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

namespace {

const qint64 mega = 1024 * 1024;

using Entries = QList<std::pair<QString, QByteArray>>;

bool writeZip(const QString &path, const Entries &entries)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    for (const auto &[name, content] : entries) {
        zip_source_t *source = zip_source_buffer(zip, content.constData(), zip_uint64_t(content.size()), 0);
        if (!source || zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

/** A well-formed archive of copies entries "teilN.dat", each size bytes of zeros; the zeros are deflated
 *  once and copied into the archive as they are. */
bool writeZipOfZeros(const QString &path, qint64 size, int copies = 1)
{
    QTemporaryDir scratch;
    QFile zeros(scratch.filePath(QStringLiteral("zeros")));
    // A sparse file: nothing is written to disk for the zeros.
    if (!zeros.open(QIODevice::WriteOnly) || !zeros.resize(size))
        return false;
    zeros.close();
    const QByteArray once = QFile::encodeName(scratch.filePath(QStringLiteral("once.zip")));
    int code = 0;
    zip_t *single = zip_open(once.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    zip_source_t *source
        = single ? zip_source_file(single, QFile::encodeName(zeros.fileName()).constData(), 0, -1) : nullptr;
    if (!source || zip_file_add(single, "teil.dat", source, 0) < 0
        || zip_set_file_compression(single, 0, ZIP_CM_DEFLATE, 1) != 0 || zip_close(single) != 0)
        return false;
    zip_t *from = zip_open(once.constData(), ZIP_RDONLY, &code);
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    bool good = from && zip;
    for (int i = 0; good && i < copies; ++i) {
        zip_source_t *copy = zip_source_zip(zip, from, 0, 0, 0, -1);
        good = copy && zip_file_add(zip, QByteArray("teil" + QByteArray::number(i) + ".dat").constData(), copy, 0) >= 0;
    }
    good = good && zip_close(zip) == 0;
    if (!good && zip)
        zip_discard(zip);
    if (from)
        zip_discard(from);
    return good;
}

/** Every file and folder below folder, relative, sorted; files with their content. */
QStringList tree(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString line = QDir(folder).relativeFilePath(path);
        QFile file(path);
        if (it.fileInfo().isFile() && file.open(QIODevice::ReadOnly))
            line += u'=' + QString::fromUtf8(file.readAll());
        found << line;
    }
    found.sort();
    return found;
}

} // namespace

class ZipExtractorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void extract_matchesNamesWithoutCase();
    void extract_refusesNamesThatDifferOnlyInCase();
    void extract_stopsWhenTheUserStops();
    void extract_diskFillingMeanwhileIsNamed();
    void extract_diskOutOfFileEntriesIsNamed_data();
    void extract_diskOutOfFileEntriesIsNamed();
    void bound_data();
    void bound();
};

void ZipExtractorTest::cleanup()
{
    ZipExtractor::setFreeBytesForTests(-1);
}

void ZipExtractorTest::extract_matchesNamesWithoutCase()
{
    // A tree made on Windows, and an archive that spells its names otherwise, and its own names otherwise
    // from one entry to the next: each name lands where Windows would put it.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ziel"));
    QVERIFY(QDir().mkpath(target + QStringLiteral("/Daten/Vorlagen")));
    QFile old(target + QStringLiteral("/Daten/Alt.DAT"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("alt") == 3);
    old.close();
    const QString archive = dir.filePath(QStringLiteral("paket.zip"));
    QVERIFY(writeZip(archive,
        { { QStringLiteral("DATEN/alt.dat"), "neu" }, { QStringLiteral("daten/VORLAGEN/brief.dot"), "Brief" },
            { QStringLiteral("Neu/Eins.txt"), "1" }, { QStringLiteral("NEU/zwei.txt"), "2" },
            { QStringLiteral("Bild.PNG"), "erstes" }, { QStringLiteral("bild.png"), "zweites" } }));
    QString error;
    QVERIFY2(ZipExtractor::extractAll(archive, target, &error), qPrintable(error));
    QCOMPARE(tree(target),
        QStringList({ QStringLiteral("Bild.PNG=zweites"), QStringLiteral("Daten"), QStringLiteral("Daten/Alt.DAT=neu"),
            QStringLiteral("Daten/Vorlagen"), QStringLiteral("Daten/Vorlagen/brief.dot=Brief"), QStringLiteral("Neu"),
            QStringLiteral("Neu/Eins.txt=1"), QStringLiteral("Neu/zwei.txt=2") }));
}

void ZipExtractorTest::extract_refusesNamesThatDifferOnlyInCase()
{
    // Two folders Windows takes for one: which one is meant stays open, so nothing is unpacked.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ziel"));
    QVERIFY(QDir().mkpath(target + QStringLiteral("/Daten")));
    QVERIFY(QDir().mkpath(target + QStringLiteral("/DATEN")));
    const QString archive = dir.filePath(QStringLiteral("paket.zip"));
    QVERIFY(writeZip(archive, { { QStringLiteral("erst.txt"), "1" }, { QStringLiteral("daten/x.txt"), "x" } }));
    QString error;
    QVERIFY(!ZipExtractor::extractAll(archive, target, &error));
    QVERIFY2(error.contains(QLatin1String("'DATEN', 'Daten'")) || error.contains(QLatin1String("'Daten', 'DATEN'")),
        qPrintable(error));
    QCOMPARE(tree(target), QStringList({ QStringLiteral("DATEN"), QStringLiteral("Daten") }));
}

void ZipExtractorTest::extract_stopsWhenTheUserStops()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ziel"));
    QVERIFY(QDir().mkpath(target));
    Entries entries;
    for (int i = 0; i < 50; ++i)
        entries.append({ QStringLiteral("teil/datei%1.txt").arg(i), QByteArray::number(i) });
    const QString archive = dir.filePath(QStringLiteral("paket.zip"));
    QVERIFY(writeZip(archive, entries));
    // The user stops while the tenth entry is due: what was unpacked goes again.
    int asked = 0;
    QString error;
    QVERIFY(!ZipExtractor::extractAll(archive, target, &error, {}, [&]() { return ++asked < 10; }));
    QCOMPARE(asked, 10);
    QCOMPARE(error, ZipExtractor::stoppedText());
    QCOMPARE(tree(target), QStringList());
}

void ZipExtractorTest::extract_diskFillingMeanwhileIsNamed()
{
    // The disk looked roomy when the unpacking began (another program fills it meanwhile): three entries of
    // half a megabyte do not fit on the one megabyte that is really there.
    const SmallDisk small(QStringLiteral("1m"));
    if (!small.isMounted())
        QSKIP("needs the rights to mount a small file system");
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("paket.zip"));
    QVERIFY(writeZipOfZeros(archive, mega / 2, 3));
    const QString target = small.filePath(QStringLiteral("ziel"));
    QVERIFY(QDir().mkpath(target));
    ZipExtractor::setFreeBytesForTests(1024 * mega);
    QString error;
    QVERIFY(!ZipExtractor::extractAll(archive, target, &error));
    QVERIFY2(error.startsWith(QStringLiteral("Der Eintrag 'teil")), qPrintable(error));
    QVERIFY2(error.endsWith(QStringLiteral("' kann nicht entpackt werden: der Datenträger von '") + target
                 + QStringLiteral("' ist voll.")),
        qPrintable(error));
    // What was unpacked before the disk was full is removed again.
    QCOMPARE(small.entries(), QStringList { QStringLiteral("ziel") });
}

void ZipExtractorTest::extract_diskOutOfFileEntriesIsNamed_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("start");
    QTest::newRow("file") << QStringLiteral("neu.dat")
                          << QStringLiteral("Der Eintrag 'neu.dat' kann nicht entpackt werden");
    QTest::newRow("file in a new folder")
        << QStringLiteral("Daten/neu.dat") << QStringLiteral("Das Verzeichnis '%1/Daten' kann nicht angelegt werden");
}

void ZipExtractorTest::extract_diskOutOfFileEntriesIsNamed()
{
    // Room on the disk, but no file entry (inode) left for the unpacked file or its folder.
    QFETCH(QString, entry);
    QFETCH(QString, start);
    const SmallDisk small(QStringLiteral("1m,nr_inodes=16"));
    if (!small.isMounted())
        QSKIP("needs the rights to mount a small file system");
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("paket.zip"));
    QVERIFY(writeZip(archive, { { entry, QByteArray("neu") } }));
    const QString target = small.filePath(QStringLiteral("ziel"));
    QVERIFY(QDir().mkpath(target));
    for (int i = 0; i < 32; ++i) {
        QFile filler(small.filePath(QStringLiteral("f%1").arg(i)));
        if (!filler.open(QIODevice::WriteOnly))
            break;
    }
    QVERIFY(!QFile(small.filePath(QStringLiteral("eine.mehr"))).open(QIODevice::WriteOnly));
    ZipExtractor::setFreeBytesForTests(1024 * mega);
    QString error;
    QVERIFY(!ZipExtractor::extractAll(archive, target, &error));
    QCOMPARE(
        error, start.arg(target) + QStringLiteral(": der Datenträger von '") + target + QStringLiteral("' ist voll."));
}

void ZipExtractorTest::bound_data()
{
    QTest::addColumn<qint64>("free"); // -1: the disk's own free space
    QTest::addColumn<qint64>("entrySize");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("refusal"); // empty: unpacked
    const qint64 margin = ZipExtractor::spaceMargin;
    // The bound is the free space less the margin: an archive just under it unpacks, one just over does not.
    QTest::newRow("just under the free space") << margin + 2 * mega << 2 * mega - 1 << 1 << QString();
    QTest::newRow("just over the free space")
        << margin + 2 * mega << 2 * mega + 1 << 1
        << QStringLiteral("würde entpackt 3 MB belegen; auf dem Datenträger von '%1' sind nur 66 MB frei, und 64 MB "
                          "davon müssen frei bleiben. Der Datenträger ist zu voll");
    // A mostly empty database template of 100 MB, a few hundred kilobytes packed, on this disk.
    QTest::newRow("database template") << qint64(-1) << 100 * mega << 1 << QString();
    // A gigabyte bomb on a small disk, and five gigabytes on a roomy one (above any update).
    QTest::newRow("bomb on a small disk")
        << 500 * mega << 256 * mega << 4 << QStringLiteral("würde entpackt 1024 MB belegen; auf dem Datenträger");
    QTest::newRow("above the ceiling") << 100 * 1024 * mega << 256 * mega << 20
                                       << QStringLiteral("würde entpackt 5120 MB belegen; ein Update-Archiv darf "
                                                         "höchstens 4096 MB belegen.");
}

void ZipExtractorTest::bound()
{
    QFETCH(qint64, free);
    QFETCH(qint64, entrySize);
    QFETCH(int, copies);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("paket.zip"));
    QVERIFY(writeZipOfZeros(archive, entrySize, copies));
    const QString target = dir.filePath(QStringLiteral("ziel"));
    QVERIFY(QDir().mkpath(target));
    if (free < 0)
        QVERIFY2(ZipExtractor::freeBytes(target) > entrySize + ZipExtractor::spaceMargin, "the test needs the room");
    ZipExtractor::setFreeBytesForTests(free);
    QString error;
    const bool unpacked = ZipExtractor::extractAll(archive, target, &error);
    if (refusal.isEmpty()) {
        QVERIFY2(unpacked, qPrintable(error));
        QCOMPARE(QFileInfo(target + QStringLiteral("/teil0.dat")).size(), entrySize);
    } else {
        QVERIFY(!unpacked);
        QVERIFY2(error.contains(refusal.arg(QDir::toNativeSeparators(target))), qPrintable(error));
        // Refused before anything was written.
        QCOMPARE(tree(target), QStringList());
    }
}

QTEST_MAIN(ZipExtractorTest)
#include "ZipExtractorTest.moc"
