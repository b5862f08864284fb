#include <OutputFile.h>
#include <SmallDisk.h>
#include <WriteFailure.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <grp.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Stat = struct stat;

QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

bool put(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

/** Every entry below folder (links not followed) with the bytes of its files; links as "-> target". */
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString name = QDir(folder).relativeFilePath(path);
        if (info.isSymLink())
            found.insert(name, "-> " + QFile::encodeName(QFile::symLinkTarget(path)));
        else if (info.isDir())
            found.insert(name + QLatin1Char('/'), QByteArray());
        else
            found.insert(name, bytesOf(path));
    }
    return found;
}

const QList<OutputFile::Companion> newPictures {
    { QStringLiteral("bild1.png"), "neues Bild 1" },
    { QStringLiteral("bild2.png"), "neues Bild 2" },
};

/** The user's own files in the picture folder, beside the old export's picture. */
void makeOldExport(const QString &doku, const QString &pictures)
{
    QVERIFY(put(doku + QStringLiteral("/kunde.htm"), "alte Seite"));
    QVERIFY(put(pictures + QStringLiteral("/bild1.png"), "altes Bild 1"));
    QVERIFY(put(pictures + QStringLiteral("/Fotos/serverraum.jpg"), "Foto"));
    QVERIFY(put(pictures + QStringLiteral("/notiz.txt"), "Notiz"));
}

bool exportNew(const QString &doku, QString *error = nullptr)
{
    return OutputFile::writeWithFolder(
        doku + QStringLiteral("/kunde.htm"), "neue Seite", QStringLiteral("kunde-Dateien"), newPictures, error);
}

/** The page and the pictures beside it belong together; the user's files are there as they were. */
QString pairFault(const QString &doku, bool allowOldPageWithNewPictures)
{
    const QString folder = doku + QStringLiteral("/kunde-Dateien");
    const QByteArray page = bytesOf(doku + QStringLiteral("/kunde.htm"));
    const QByteArray picture1 = bytesOf(folder + QStringLiteral("/bild1.png"));
    const QByteArray picture2 = bytesOf(folder + QStringLiteral("/bild2.png"));
    if (bytesOf(folder + QStringLiteral("/Fotos/serverraum.jpg")) != "Foto"
        || bytesOf(folder + QStringLiteral("/notiz.txt")) != "Notiz")
        return QStringLiteral("Dateien des Benutzers fehlen");
    const bool newPictureSet = picture1 == "neues Bild 1" && picture2 == "neues Bild 2";
    const bool oldPictureSet = picture1 == "altes Bild 1" && picture2 == "<fehlt>";
    const bool eachOldOrNew = (picture1 == "altes Bild 1" || picture1 == "neues Bild 1")
        && (picture2 == "<fehlt>" || picture2 == "neues Bild 2");
    if (page == "neue Seite" && newPictureSet)
        return QString();
    if (page == "alte Seite" && (oldPictureSet || (allowOldPageWithNewPictures && eachOldOrNew)))
        return QString();
    return QStringLiteral("Seite \"%1\" mit Bildern \"%2\", \"%3\"")
        .arg(QString::fromUtf8(page), QString::fromUtf8(picture1), QString::fromUtf8(picture2));
}

/** Runs the export in a child process that is killed at its step'th step; true when it was killed. */
bool exportKilledAt(const QString &doku, int stop)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(30);
        int count = 0;
        OutputFile::setStepHook([&](const char *) {
            if (++count == stop)
                ::raise(SIGKILL);
        });
        ::_exit(exportNew(doku) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

/** Takes from a process of root the rights to write and search where the file modes say no. */
bool dropFileRights()
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const quint32 rights = 1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH | 1u << CAP_FOWNER;
    data[0].effective &= ~rights;
    data[0].permitted &= ~rights;
    data[0].inheritable &= ~rights;
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

class OutputFileTest : public QObject
{
    Q_OBJECT

private slots:
    void linkedPictureFolder_keepsTheUsersFilesWhereTheyAre_data();
    void linkedPictureFolder_keepsTheUsersFilesWhereTheyAre();
    void killedExport_leavesPageAndPicturesTogether_data();
    void killedExport_leavesPageAndPicturesTogether();
    void replacedFile_keepsGroupAndRights();
    void unwritableFolder_writesAWritableFileInPlace();
    void readOnlyPlace_onANearlyFullDisk_isToldAsReadOnly();
};

void OutputFileTest::linkedPictureFolder_keepsTheUsersFilesWhereTheyAre_data()
{
    QTest::addColumn<bool>("otherDisk");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("link on the same disk") << false << false;
    QTest::newRow("link to another disk") << true << false;
    QTest::newRow("link to a write-protected disk") << true << true;
}

void OutputFileTest::linkedPictureFolder_keepsTheUsersFilesWhereTheyAre()
{
    QFETCH(bool, otherDisk);
    QFETCH(bool, readOnly);
    QTemporaryDir base;
    std::unique_ptr<SmallDisk> disk;
    QString bilder = base.filePath(QStringLiteral("bilder"));
    if (otherDisk) {
        disk = std::make_unique<SmallDisk>(QStringLiteral("1m"));
        if (!disk->isMounted())
            QSKIP("needs the rights to mount a small file system");
        bilder = disk->filePath(QStringLiteral("bilder"));
    }
    const QString doku = base.filePath(QStringLiteral("doku"));
    const QString target = bilder + QStringLiteral("/kundeA");
    makeOldExport(doku, target);
    const QString link = doku + QStringLiteral("/kunde-Dateien");
    const QString pointsTo = otherDisk ? target : QStringLiteral("../bilder/kundeA");
    QVERIFY(QFile::link(pointsTo, link));
    if (readOnly)
        QVERIFY(disk->makeReadOnly());
    const QMap<QString, QByteArray> pictures = tree(target);
    const QMap<QString, QByteArray> page = tree(doku);

    QString error;
    const bool written = exportNew(doku, &error);

    // The link stays a link to the user's folder, and nothing of that folder moves or goes.
    QCOMPARE(QFile::symLinkTarget(link), QFileInfo(target).absoluteFilePath());
    QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(target).canonicalFilePath());
    if (readOnly) {
        QVERIFY(!written);
        QVERIFY2(error.contains(QStringLiteral("schreibgeschützt")), qPrintable(error));
        QCOMPARE(tree(target), pictures);
        QCOMPARE(tree(doku), page);
        return;
    }
    QVERIFY2(written, qPrintable(error));
    QMap<QString, QByteArray> expected = pictures;
    expected.insert(QStringLiteral("bild1.png"), "neues Bild 1");
    expected.insert(QStringLiteral("bild2.png"), "neues Bild 2");
    QCOMPARE(tree(target), expected);
    QCOMPARE(tree(doku).keys(), (QStringList { "kunde-Dateien", "kunde.htm" }));
    QCOMPARE(bytesOf(doku + QStringLiteral("/kunde.htm")), QByteArray("neue Seite"));
}

void OutputFileTest::killedExport_leavesPageAndPicturesTogether_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("picture folder") << false;
    QTest::newRow("picture folder as a link") << true;
}

void OutputFileTest::killedExport_leavesPageAndPicturesTogether()
{
    QFETCH(bool, linked);
    // The steps of one export, in order, as the code names them.
    const auto makeLayout = [&](const QTemporaryDir &base) {
        const QString doku = base.filePath(QStringLiteral("doku"));
        makeOldExport(
            doku, linked ? base.filePath(QStringLiteral("bilder/kundeA")) : doku + QStringLiteral("/kunde-Dateien"));
        if (linked)
            QVERIFY(QFile::link(QStringLiteral("../bilder/kundeA"), doku + QStringLiteral("/kunde-Dateien")));
    };
    QStringList steps;
    {
        QTemporaryDir base;
        makeLayout(base);
        OutputFile::setStepHook([&](const char *name) { steps << QString::fromLatin1(name); });
        QVERIFY(exportNew(base.filePath(QStringLiteral("doku"))));
        OutputFile::setStepHook({});
    }
    QVERIFY(steps.size() >= 5);

    for (int stop = 1; stop <= steps.size(); ++stop) {
        QTemporaryDir base;
        makeLayout(base);
        const QString doku = base.filePath(QStringLiteral("doku"));
        const QString pictures
            = linked ? base.filePath(QStringLiteral("bilder/kundeA")) : doku + QStringLiteral("/kunde-Dateien");
        QVERIFY2(exportKilledAt(doku, stop), qPrintable(steps.at(stop - 1)));
        // Only between the exchange of the folders and the page's rename do the old page and the new
        // pictures meet; in a linked folder, from the first picture put in place on.
        const bool window
            = steps.at(stop - 1) == QLatin1String("page") || steps.at(stop - 1) == QLatin1String("picture");
        const QString fault = pairFault(doku, window);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1 (%2): %3").arg(stop).arg(steps.at(stop - 1), fault)));

        // The next export clears what the killed one left.
        QString error;
        QVERIFY2(exportNew(doku, &error), qPrintable(error));
        QCOMPARE(pairFault(doku, false), QString());
        const auto entries = [](const QString &folder) {
            return QDir(folder).entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        };
        QCOMPARE(entries(doku), (QStringList { "kunde-Dateien", "kunde.htm" }));
        QCOMPARE(entries(pictures), (QStringList { "Fotos", "bild1.png", "bild2.png", "notiz.txt" }));
        if (linked)
            QVERIFY(QFileInfo(doku + QStringLiteral("/kunde-Dateien")).isSymLink());
        else
            QCOMPARE(entries(base.path()), QStringList { "doku" });
    }
}

void OutputFileTest::replacedFile_keepsGroupAndRights()
{
    // A file of the group "users" that the group may read; the writer belongs to that group. Whether this
    // process may give a file to that group is asked of the system itself: who the process seems to be says
    // nothing in a user namespace, where it is "root" without the rights of one.
    const group *users = ::getgrnam("users");
    QTemporaryDir dir;
    const QByteArray probe = QFile::encodeName(dir.filePath(QStringLiteral("probe")));
    QVERIFY(put(QFile::decodeName(probe), "probe"));
    if (!users || ::chown(probe.constData(), ::geteuid(), users->gr_gid) != 0)
        QSKIP("needs the group \"users\" and the rights to give a file to it");
    const QString file = dir.filePath(QStringLiteral("liste.ini"));
    const QString page = dir.filePath(QStringLiteral("kunde.htm"));
    const QString picture = dir.filePath(QStringLiteral("kunde-Dateien/bild1.png"));
    for (const QString &path : { file, page, picture }) {
        QVERIFY(put(path, "alt"));
        QVERIFY(::chown(QFile::encodeName(path).constData(), ::geteuid(), users->gr_gid) == 0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    }
    QVERIFY(OutputFile::write(file, "neu", nullptr));
    QVERIFY(OutputFile::writeWithFolder(
        page, "neu", QStringLiteral("kunde-Dateien"), { { QStringLiteral("bild1.png"), "neu" } }, nullptr));
    for (const QString &path : { file, page, picture }) {
        Stat info {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
        QCOMPARE(bytesOf(path), QByteArray("neu"));
        QCOMPARE(info.st_gid, users->gr_gid);
        QCOMPARE(info.st_uid, ::geteuid());
        QCOMPARE(int(info.st_mode & 0777), 0640);
    }
}

void OutputFileTest::unwritableFolder_writesAWritableFileInPlace()
{
    // A folder the user may not add to, holding a file the user may write. Root may write anywhere: the
    // test then writes without the rights that let it.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("gesperrt"));
    const QString file = folder + QStringLiteral("/liste.ini");
    QVERIFY(put(file, "alt"));
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0666) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    const auto attempt = [&] {
        QString error;
        if (!OutputFile::write(file, "neu", &error))
            return 1;
        if (OutputFile::write(folder + QStringLiteral("/neu.ini"), "neu", &error))
            return 2;
        return error
                == QStringLiteral("Die Datei \"%1/neu.ini\" konnte nicht geschrieben werden: Der Ordner \"%1\" ist "
                                  "schreibgeschützt.")
                       .arg(folder)
            ? 0
            : 3;
    };
    int result = 0;
    if (::geteuid() == 0) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(30);
            if (!dropFileRights())
                ::_exit(4);
            ::_exit(attempt());
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 5;
    } else {
        result = attempt();
    }
    QCOMPARE(result, 0);
    QCOMPARE(bytesOf(file), QByteArray("neu"));
    QCOMPARE(
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList { "liste.ini" });
}

void OutputFileTest::readOnlyPlace_onANearlyFullDisk_isToldAsReadOnly()
{
    SmallDisk disk(QStringLiteral("512k"));
    if (!disk.isMounted())
        QSKIP("needs the rights to mount a small file system");
    const QString file = disk.filePath(QStringLiteral("liste.ini"));
    QVERIFY(put(file, "alt"));
    QVERIFY(disk.makeReadOnly());
    QVERIFY(WriteFailure::isFull(disk.path()));
    QString error;
    QVERIFY(!OutputFile::write(file, "neu", &error));
    QCOMPARE(error,
        QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: Die Datei ist schreibgeschützt.").arg(file));
    QVERIFY(!OutputFile::write(disk.filePath(QStringLiteral("neu.ini")), "neu", &error));
    QCOMPARE(error,
        QStringLiteral("Die Datei \"%1/neu.ini\" konnte nicht geschrieben werden: Der Ordner \"%1\" ist "
                       "schreibgeschützt.")
            .arg(disk.path()));
    QVERIFY(!OutputFile::writeWithFolder(
        disk.filePath(QStringLiteral("kunde.htm")), "neu", QStringLiteral("kunde-Dateien"), newPictures, &error));
    QCOMPARE(error,
        QStringLiteral("Der Ordner \"%1/kunde-Dateien\" konnte nicht angelegt werden: Der Ordner \"%1\" ist "
                       "schreibgeschützt.")
            .arg(disk.path()));
    QCOMPARE(bytesOf(file), QByteArray("alt"));
}

QTEST_GUILESS_MAIN(OutputFileTest)
#include "OutputFileTest.moc"
