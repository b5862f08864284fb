/*
 * Runs real exports in temporary folders and on small mounted disks, then compares the resulting
 * trees byte for byte with what they should hold. Several tests first record the steps of one
 * export through the step hook, then repeat it once per step on a fresh layout and kill, pause or
 * disturb it there. Killed and paused exports run in forked children, so the test process survives
 * them and can look at what they left. Tests of missing rights give up root's file rights first,
 * also in a child, because root would otherwise never meet the failure.
 */
#include <OutputFile.h>
#include <SmallDisk.h>
#include <WriteFailure.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <grp.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Stat = struct stat;

// A file that is missing or cannot be read gives "<fehlt>" rather than empty bytes, so it can be
// told from an empty file. pairFault() recognises the old picture set by this text, since that set
// has no bild2.png.
QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// Makes the missing folders first, so a test can lay out a deep path with one call. An existing
// file is truncated and keeps its inode, owner and mode; with a link, the file it leads to is
// written.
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
    // Hidden brings in dot files and System brings in links that lead nowhere. Without these
    // flags, leftovers of an export or broken links would be missing from the map and a comparison
    // would pass by mistake.
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString name = QDir(folder).relativeFilePath(path);
        // Links are asked about first because isDir() follows them and would record a link to a
        // folder as a folder. Folders get a trailing "/", so a folder that was turned into an
        // empty file shows up as a different entry.
        if (info.isSymLink())
            found.insert(name, "-> " + QFile::encodeName(QFile::symLinkTarget(path)));
        else if (info.isDir())
            found.insert(name + QLatin1Char('/'), QByteArray());
        else
            found.insert(name, bytesOf(path));
    }
    return found;
}

// The two names cover both cases: makeOldExport() leaves an old bild1.png to be replaced, while
// bild2.png is new there. In an OldExport a link stands under bild2.png instead.
const QList<OutputFile::Companion> newPictures {
    { QStringLiteral("bild1.png"), "neues Bild 1" },
    { QStringLiteral("bild2.png"), "neues Bild 2" },
};

/** The user's own files in the picture folder, beside the old export's picture. */
void makeOldExport(const QString &doku, const QString &pictures)
{
    // A failing QVERIFY leaves only this helper, not the test that called it; the test is marked
    // as failed but runs on with a partial layout.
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
    // The user's own files are checked before page and pictures, as their loss is a fault whatever
    // state the export reached.
    if (bytesOf(folder + QStringLiteral("/Fotos/serverraum.jpg")) != "Foto"
        || bytesOf(folder + QStringLiteral("/notiz.txt")) != "Notiz")
        return QStringLiteral("Dateien des Benutzers fehlen");
    const bool newPictureSet = picture1 == "neues Bild 1" && picture2 == "neues Bild 2";
    const bool oldPictureSet = picture1 == "altes Bild 1" && picture2 == "<fehlt>";
    // Pictures are put in place one by one, so a kill in between can leave a new bild1.png while
    // bild2.png is still missing. Each picture is therefore judged alone here, and half-written
    // bytes match neither value.
    const bool eachOldOrNew = (picture1 == "altes Bild 1" || picture1 == "neues Bild 1")
        && (picture2 == "<fehlt>" || picture2 == "neues Bild 2");
    // The new page is accepted with the complete new set only, whatever the caller allows; a new
    // page beside old or missing pictures is always a fault.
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
    // The child must end through _exit() and never return into the test, where its copies of the
    // QTemporaryDir objects would delete the folders the parent still examines. The alarm ends a
    // child that hangs.
    if (child == 0) {
        ::alarm(30);
        // The hook is set after the fork and so exists in the child alone. It is called before a
        // step changes the disk: with stop 3, two steps are done and the third has not begun.
        int count = 0;
        OutputFile::setStepHook([&](const char *) {
            if (++count == stop)
                ::raise(SIGKILL);
        });
        ::_exit(exportNew(doku) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by the alarm, or one that finished because stop lies beyond its last step,
    // does not count as killed; the caller then fails instead of examining the wrong state.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

/** Takes from a process of root the rights to write and search where the file modes say no. */
bool dropFileRights()
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    // Version 3 of the capability call takes two blocks of 32 bits each. The three rights have the
    // numbers 1, 2 and 3, so the mask is 2 + 4 + 8 = 14 and only data[0] needs changing.
    __user_cap_data_struct data[2] {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const quint32 rights = 1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH | 1u << CAP_FOWNER;
    // Clearing the permitted set as well makes this final: the process cannot raise the rights
    // again. Call it only in a child that ends afterwards, or later tests in the same process
    // would run without them.
    data[0].effective &= ~rights;
    data[0].permitted &= ~rights;
    data[0].inheritable &= ~rights;
    return ::syscall(SYS_capset, &header, data) == 0;
}

/** Pictures bild1.png … of one export, their bytes marked with the export's name. */
QList<OutputFile::Companion> picturesOf(int count, const QByteArray &mark)
{
    // picturesOf(2, "A") gives bild1.png with "A Bild 1" and bild2.png with "A Bild 2", so the
    // bytes on disk tell which export wrote them. A count of 0 gives an empty list, an export
    // without companions.
    QList<OutputFile::Companion> pictures;
    for (int i = 1; i <= count; ++i)
        pictures.append({ QStringLiteral("bild%1.png").arg(i), mark + " Bild " + QByteArray::number(i) });
    return pictures;
}

/**
 * An earlier export of doku/kunde.htm. Its picture folder doku/kunde-Dateien is a folder or a link to the
 * user's folder bilder/kundeA, and holds besides the old pictures the user's own files: a subfolder, a
 * note, a link to a file outside, and in bild2.png's place a link to the user's wichtig.jpg. The old
 * bild1.png is also the user's original.png under a second name.
 */
struct OldExport
{
    // folder is the name the page uses, pictures the place where the files really lie; they differ
    // only when linked is true. Tests that change or list the files use pictures, and those that
    // check what the page sees use folder.
    explicit OldExport(bool linked)
        : doku(base.filePath(QStringLiteral("doku")))
        , page(doku + QStringLiteral("/kunde.htm"))
        , folder(doku + QStringLiteral("/kunde-Dateien"))
        , pictures(linked ? base.filePath(QStringLiteral("bilder/kundeA")) : folder)
    {
        put(page, "alte Seite");
        // original.png and bild1.png become two names of one inode. An export that wrote into
        // bild1.png instead of renaming a new file over it would change original.png too, and
        // all() would show it.
        put(base.filePath(QStringLiteral("original.png")), "altes Bild 1");
        QDir().mkpath(pictures);
        ::link(QFile::encodeName(base.filePath(QStringLiteral("original.png"))).constData(),
            QFile::encodeName(pictures + QStringLiteral("/bild1.png")).constData());
        put(pictures + QStringLiteral("/Geheim/vertrag.txt"), "Vertrag");
        put(pictures + QStringLiteral("/Geheim/Anlagen/anlage.pdf"), "Anlage");
        put(pictures + QStringLiteral("/notiz.txt"), "Notiz");
        put(base.filePath(QStringLiteral("wichtig.jpg")), "wichtig");
        // The same relative text works in both layouts, because doku/kunde-Dateien and
        // bilder/kundeA each lie two levels below the base folder.
        QFile::link(QStringLiteral("../../wichtig.jpg"), pictures + QStringLiteral("/bild2.png"));
        QFile::link(QStringLiteral("../../wichtig.jpg"), pictures + QStringLiteral("/verweis.jpg"));
        // The link's text is read from doku, so "../bilder/kundeA" leads to the pictures. doku
        // already exists here because put() made it for the page.
        if (linked)
            QFile::link(QStringLiteral("../bilder/kundeA"), folder);
    }
    /** Everything below the temporary folder, links as links. */
    QMap<QString, QByteArray> all() const { return tree(base.path()); }
    /** The name of a file of the picture folder as all() has it. */
    QString inPictures(const QString &name) const
    {
        // Gives "bilder/kundeA/bild1.png" when linked and "doku/kunde-Dateien/bild1.png"
        // otherwise. tree() does not walk through links, so in the linked layout the files appear
        // under the first name only.
        return QDir(base.path()).relativeFilePath(pictures + QLatin1Char('/') + name);
    }

    // Has to stay the first member: members are initialised in the order of declaration, and the
    // paths below are built from this folder.
    QTemporaryDir base;
    QString doku;
    QString page;
    QString folder;
    QString pictures;
};

/** Runs an export as a user without root's rights over files: when the tests run as root, in a child process
 *  that gave them up. Returns "OK" or the export's error. */
QString asUser(const std::function<bool(QString *)> &exportRun)
{
    const auto run = [&] {
        QString error;
        return exportRun(&error) ? QStringLiteral("OK") : error;
    };
    // Without root the file modes already apply, so the export can run right here and no child is
    // needed.
    if (::geteuid() != 0)
        return run();
    // An exit code carries only a small number; the pipe brings the whole error text back from the
    // child.
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("<keine Pipe>");
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(30);
        ::close(channel[0]);
        // When the rights cannot be given up, this text comes back in place of "OK". The caller's
        // comparison then fails with the reason, instead of passing or failing on a run that still
        // had root's rights.
        const QByteArray said = dropFileRights() ? run().toUtf8() : QByteArray("<Rechte nicht abgegeben>");
        ::_exit(::write(channel[1], said.constData(), size_t(said.size())) == said.size() ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray said;
    char buffer[4096];
    // Reads until the end of the pipe, which comes only because the parent has closed its own
    // write end above. Reading goes before waitpid(): a child with more text than the pipe holds
    // would block in write() while the parent waited for it. A read interrupted by a signal is
    // repeated.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        said.append(buffer, n);
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? QString::fromUtf8(said) : QStringLiteral("<Kind beendet>");
}

/** An export running in a child process that stands still before its step'th step until let go. */
class PausedExport
{
public:
    // The child announces its stop through m_ready and waits for a byte on m_go, so the parent can
    // look at the disk while the export stands in the middle. exportRun is run in the child only,
    // and its result becomes the exit code: 0 for true, 1 for false.
    PausedExport(const std::function<bool()> &exportRun, int stop)
    {
        // When a pipe or the fork fails, m_child stays -1 and standsStill() returns false, which
        // the test reports.
        if (::pipe(m_ready) != 0 || ::pipe(m_go) != 0)
            return;
        m_child = ::fork();
        // The alarm also bounds the pause. The child keeps its own copy of the write end of m_go,
        // so its read() would not end by itself if the parent disappeared.
        if (m_child == 0) {
            ::alarm(30);
            int count = 0;
            OutputFile::setStepHook([&](const char *) {
                if (++count != stop)
                    return;
                char byte = 'x';
                // The blocking read() is the pause. If either end fails, the child leaves with 3,
                // which finish() tells apart from a refused export (1).
                if (::write(m_ready[1], &byte, 1) != 1 || ::read(m_go[0], &byte, 1) != 1)
                    ::_exit(3);
            });
            ::_exit(exportRun() ? 0 : 1);
        }
        ::close(m_ready[1]);
        ::close(m_go[0]);
    }
    ~PausedExport()
    {
        // A check that fails between standsStill() and finish() leaves the test early. The paused
        // child is then let go and waited for here, so it neither lingers nor works on in a folder
        // that is being removed.
        if (m_child > 0)
            finish();
        ::close(m_ready[0]);
        ::close(m_go[1]);
    }
    // A copy would close the same descriptors twice and wait for the same child twice.
    PausedExport(const PausedExport &) = delete;
    PausedExport &operator=(const PausedExport &) = delete;

    /** True once the child stands at its step (waits at most ten seconds). */
    bool standsStill()
    {
        pollfd ready { m_ready[0], POLLIN, 0 };
        char byte = 0;
        // A child that ends before its step closes the pipe: poll() still reports it, but read()
        // gives 0 bytes and the answer is false. The ten seconds lie well below the child's alarm
        // of thirty.
        return m_child > 0 && ::poll(&ready, 1, 10000) == 1 && ::read(m_ready[0], &byte, 1) == 1;
    }
    /** Lets the child go on; its exit code, or -1 when it did not end by itself. */
    int finish()
    {
        const char byte = 'x';
        (void)!::write(m_go[1], &byte, 1);
        int status = 0;
        ::waitpid(m_child, &status, 0);
        // Marks the child as waited for, so the destructor does not call finish() again.
        m_child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int m_ready[2] { -1, -1 };
    int m_go[2] { -1, -1 };
    pid_t m_child = -1;
};

/** The names of the steps an export goes through, each as often as it comes. */
QStringList stepsOf(const std::function<bool()> &exportRun)
{
    QStringList steps;
    OutputFile::setStepHook([&](const char *name) { steps << QString::fromLatin1(name); });
    exportRun();
    // The hook refers to the local list steps and must be gone before this function returns; a
    // later export would otherwise write into a dead object.
    OutputFile::setStepHook({});
    return steps;
}
} // namespace

// Qt Test calls each private slot as a test and runs it once for every row of the slot with the
// same name plus "_data". Every row builds its own temporary folders, so rows and tests do not
// depend on each other's files.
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
    void usersFoldersAndLinks_stayAsTheyAre_data();
    void usersFoldersAndLinks_stayAsTheyAre();
    void usersSave_duringTheExport_isKept_data();
    void usersSave_duringTheExport_isKept();
    void secondExport_whileTheFirstRuns_isRefused_data();
    void secondExport_whileTheFirstRuns_isRefused();
    void killedExport_itsHiddenPicturesAreCleared_data();
    void killedExport_itsHiddenPicturesAreCleared();
    void failure_isToldInGermanNamingThePlace_data();
    void failure_isToldInGermanNamingThePlace();
};

void OutputFileTest::linkedPictureFolder_keepsTheUsersFilesWhereTheyAre_data()
{
    // The write-protected case needs otherDisk as well, because only the mounted SmallDisk can be
    // made read-only; the test uses disk without a further check when readOnly is set.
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
    // On the same disk the link is relative and read from doku; to the other disk it is absolute.
    // Both forms have to survive the export unchanged.
    const QString pointsTo = otherDisk ? target : QStringLiteral("../bilder/kundeA");
    QVERIFY(QFile::link(pointsTo, link));
    // Comes after makeOldExport(), which still has to write the old pictures to this disk.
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
        // The page is written after the pictures, so a failure in the picture folder has to leave
        // the old page too, with no hidden copy beside it.
        QCOMPARE(tree(doku), page);
        return;
    }
    QVERIFY2(written, qPrintable(error));
    // Starts from the snapshot and changes only the two pictures. A lost user file or a leftover
    // hidden picture would each make the maps differ.
    QMap<QString, QByteArray> expected = pictures;
    expected.insert(QStringLiteral("bild1.png"), "neues Bild 1");
    expected.insert(QStringLiteral("bild2.png"), "neues Bild 2");
    QCOMPARE(tree(target), expected);
    // The name without a trailing "/" shows that tree() saw a link and not a folder. Map keys are
    // sorted, and "-" comes before ".", hence this order.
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
        // A first, undisturbed run collects the step names. They set the number of rounds below
        // and name the step in a failure message.
        OutputFile::setStepHook([&](const char *name) { steps << QString::fromLatin1(name); });
        QVERIFY(exportNew(base.filePath(QStringLiteral("doku"))));
        OutputFile::setStepHook({});
    }
    // Guards against an empty or very short list, with which the loop below would test next to
    // nothing and still pass.
    QVERIFY(steps.size() >= 5);

    // A kill leaves its traces behind, so each round starts from a new layout. stop counts from 1
    // and the list from 0, hence steps.at(stop - 1).
    for (int stop = 1; stop <= steps.size(); ++stop) {
        QTemporaryDir base;
        makeLayout(base);
        const QString doku = base.filePath(QStringLiteral("doku"));
        const QString pictures
            = linked ? base.filePath(QStringLiteral("bilder/kundeA")) : doku + QStringLiteral("/kunde-Dateien");
        QVERIFY2(exportKilledAt(doku, stop), qPrintable(steps.at(stop - 1)));
        // Only from the first picture put in place to the page's rename do the old page and new pictures
        // meet; the page never lacks a picture it shows.
        const bool window
            = steps.at(stop - 1) == QLatin1String("page") || steps.at(stop - 1) == QLatin1String("picture");
        // Inside the window a mix such as a new bild1.png without bild2.png passes under the old
        // page. Outside it, the old page needs exactly its old pictures.
        const QString fault = pairFault(doku, window);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1 (%2): %3").arg(stop).arg(steps.at(stop - 1), fault)));

        // The next export clears what the killed one left.
        QString error;
        QVERIFY2(exportNew(doku, &error), qPrintable(error));
        // After a complete export no mix is allowed any more; only the new page with both new
        // pictures passes here, since exportNew() has reported success.
        QCOMPARE(pairFault(doku, false), QString());
        const auto entries = [](const QString &folder) {
            return QDir(folder).entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        };
        // entryList() gives folders and links the same plain name, so this line cannot tell
        // whether the link survived; the check of isSymLink() below does. Hidden leftovers would
        // appear as extra names.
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
    // The null check stands first because the group may not exist on the system, and users is used
    // in the same condition.
    if (!users || ::chown(probe.constData(), ::geteuid(), users->gr_gid) != 0)
        QSKIP("needs the group \"users\" and the rights to give a file to it");
    const QString file = dir.filePath(QStringLiteral("liste.ini"));
    const QString page = dir.filePath(QStringLiteral("kunde.htm"));
    const QString picture = dir.filePath(QStringLiteral("kunde-Dateien/bild1.png"));
    for (const QString &path : { file, page, picture }) {
        QVERIFY(put(path, "alt"));
        QVERIFY(::chown(QFile::encodeName(path).constData(), ::geteuid(), users->gr_gid) == 0);
        // 0640 is neither the 0600 common for temporary files nor the 0644 common for new ones. A
        // replacement that kept its own mode instead of taking over the old one is therefore
        // noticed.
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
        // The mask drops the bits for the file type, which st_mode holds beside the rights.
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
    // Set only after the file has been made, as the folder takes no new entries from then on. No
    // hidden copy can be made beside liste.ini, so the write has to go into the file itself.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    // The outcome must fit into a child's exit code: 1 means the writable file was not written, 2
    // that a new file was reported as written in the locked folder, 3 a wrong message. The
    // branches below add 4 for rights that could not be dropped and 5 for a child ended by a
    // signal.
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
    // The child's write is visible here because both processes share the file system; only its
    // variables were copies.
    QCOMPARE(bytesOf(file), QByteArray("neu"));
    QCOMPARE(
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList { "liste.ini" });
}

void OutputFileTest::readOnlyPlace_onANearlyFullDisk_isToldAsReadOnly()
{
    // 512 KiB is less than the 1 MiB of nearlyFull, so the disk counts as full whatever lies on
    // it. Both causes then apply at once, and the messages show which of them is told.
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
    // The existing file above is reported as protected itself; for a name that does not exist yet,
    // cause() names the folder instead. Both checks come before the one for free space.
    QVERIFY(!OutputFile::write(disk.filePath(QStringLiteral("neu.ini")), "neu", &error));
    QCOMPARE(error,
        QStringLiteral("Die Datei \"%1/neu.ini\" konnte nicht geschrieben werden: Der Ordner \"%1\" ist "
                       "schreibgeschützt.")
            .arg(disk.path()));
    // The picture folder does not exist, so the export already fails at making it. The message is
    // therefore that of folderMessage(), naming the folder to be made and the one that refused it.
    QVERIFY(!OutputFile::writeWithFolder(
        disk.filePath(QStringLiteral("kunde.htm")), "neu", QStringLiteral("kunde-Dateien"), newPictures, &error));
    QCOMPARE(error,
        QStringLiteral("Der Ordner \"%1/kunde-Dateien\" konnte nicht angelegt werden: Der Ordner \"%1\" ist "
                       "schreibgeschützt.")
            .arg(disk.path()));
    QCOMPARE(bytesOf(file), QByteArray("alt"));
}

void OutputFileTest::usersFoldersAndLinks_stayAsTheyAre_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("othersFolder");
    QTest::addColumn<int>("mode");
    // Two kinds of picture folder with two kinds of subfolder give four rows. Mode 0700 shuts out
    // everyone but the owner; 0311 lets the owner enter and write but not list, so an export that
    // tried to copy or walk the subfolder would fail.
    for (const bool linked : { false, true }) {
        const char *kind = linked ? "picture folder as a link" : "picture folder";
        QTest::addRow("%s, another user's subfolder (0700)", kind) << linked << true << 0700;
        QTest::addRow("%s, own subfolder without reading (0311)", kind) << linked << false << 0311;
    }
}

void OutputFileTest::usersFoldersAndLinks_stayAsTheyAre()
{
    QFETCH(bool, linked);
    QFETCH(bool, othersFolder);
    QFETCH(int, mode);
    OldExport old(linked);
    const QString secret = old.pictures + QStringLiteral("/Geheim");
    const QByteArray secretName = QFile::encodeName(secret);
    // Taken while the subfolder can still be read, so its files are part of the expected state.
    const QMap<QString, QByteArray> before = old.all();
    // A folder of another user's that the exporting user may not list; where the test may not give a folder
    // away (no root, or a namespace that knows one user only), one of the user's own that nobody may list
    // stands in for it.
    const bool givenAway = othersFolder && ::chown(secretName.constData(), 65534, 65534) == 0;
    // A folder that was given away keeps 0700, which already shuts out the exporting user. One
    // that stayed with the user gets 0 instead, as 0700 would leave it open to that user.
    QVERIFY(::chmod(secretName.constData(), othersFolder && !givenAway ? 0 : mode_t(mode)) == 0);

    const QString result = asUser([&](QString *error) {
        return OutputFile::writeWithFolder(old.page, "neue Seite", QStringLiteral("kunde-Dateien"), newPictures, error);
    });
    // Opened again before any comparison: all() has to list the subfolder, and a failed check
    // would leave the function with the folder still locked.
    QVERIFY(::chmod(secretName.constData(), 0755) == 0);
    QCOMPARE(result, QStringLiteral("OK"));

    // The pictures take their names, the link in bild2.png's place included, which is replaced and not
    // written through; everything else is there byte for byte, the subfolder with all it holds.
    QMap<QString, QByteArray> expected = before;
    expected.insert(QStringLiteral("doku/kunde.htm"), "neue Seite");
    expected.insert(old.inPictures(QStringLiteral("bild1.png")), "neues Bild 1");
    expected.insert(old.inPictures(QStringLiteral("bild2.png")), "neues Bild 2");
    QCOMPARE(old.all(), expected);
    QCOMPARE(bytesOf(old.base.filePath(QStringLiteral("wichtig.jpg"))), QByteArray("wichtig"));
    Stat info {};
    // The bytes alone would not reveal a subfolder that was copied and made anew; such a copy
    // would belong to the exporting user, so the owner is compared too.
    QVERIFY(::lstat(secretName.constData(), &info) == 0);
    QCOMPARE(info.st_uid, givenAway ? uid_t(65534) : ::geteuid());
}

void OutputFileTest::usersSave_duringTheExport_isKept_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("picture folder") << false;
    QTest::newRow("picture folder as a link") << true;
}

void OutputFileTest::usersSave_duringTheExport_isKept()
{
    QFETCH(bool, linked);
    const auto exportTo = [](const OldExport &old) {
        QString error;
        const bool written
            = OutputFile::writeWithFolder(old.page, "neue Seite", QStringLiteral("kunde-Dateien"), newPictures, &error);
        return written ? QStringLiteral("OK") : error;
    };
    QStringList steps;
    {
        const OldExport old(linked);
        OutputFile::setStepHook([&](const char *name) { steps << QString::fromLatin1(name); });
        QCOMPARE(exportTo(old), QStringLiteral("OK"));
        OutputFile::setStepHook({});
    }
    QVERIFY(steps.size() >= 5);

    // At each step of the export the user saves a note as editors do (a new file renamed over the old one),
    // adds a file and removes one.
    for (int stop = 1; stop <= steps.size(); ++stop) {
        const OldExport old(linked);
        // Put there before the snapshot, so that its removal during the export can be told from a
        // file that never existed.
        QVERIFY(put(old.pictures + QStringLiteral("/alt.txt"), "alt"));
        const QMap<QString, QByteArray> before = old.all();
        int count = 0;
        OutputFile::setStepHook([&](const char *) {
            // The hook runs inside the export itself, so the save falls exactly between two steps
            // and needs no timing. It acts once, at the chosen step, and lets the others pass.
            if (++count != stop)
                return;
            // The new text arrives as a new inode under the old name. An export that worked on a
            // copy of the folder, or moved it aside and back, would bring back the old note or
            // lose neu.txt.
            put(old.pictures + QStringLiteral("/.notiz.txt.swp"), "Notiz, gespeichert");
            ::rename(QFile::encodeName(old.pictures + QStringLiteral("/.notiz.txt.swp")).constData(),
                QFile::encodeName(old.pictures + QStringLiteral("/notiz.txt")).constData());
            put(old.pictures + QStringLiteral("/neu.txt"), "neu");
            QFile::remove(old.pictures + QStringLiteral("/alt.txt"));
        });
        const QString result = exportTo(old);
        OutputFile::setStepHook({});
        // Makes sure the chosen step was reached. If this run had fewer steps than the recorded
        // one, the failure would otherwise look like a lost save.
        QVERIFY2(count >= stop, qPrintable(steps.at(stop - 1)));
        QCOMPARE(result, QStringLiteral("OK"));

        // Expected is the old state plus the export's page and pictures plus the user's three
        // changes: neither side may undo the other.
        QMap<QString, QByteArray> expected = before;
        expected.insert(QStringLiteral("doku/kunde.htm"), "neue Seite");
        expected.insert(old.inPictures(QStringLiteral("bild1.png")), "neues Bild 1");
        expected.insert(old.inPictures(QStringLiteral("bild2.png")), "neues Bild 2");
        expected.insert(old.inPictures(QStringLiteral("notiz.txt")), "Notiz, gespeichert");
        expected.insert(old.inPictures(QStringLiteral("neu.txt")), "neu");
        expected.remove(old.inPictures(QStringLiteral("alt.txt")));
        const QMap<QString, QByteArray> after = old.all();
        QVERIFY2(after == expected,
            qPrintable(QStringLiteral("%1 (%2): %3")
                           .arg(stop)
                           .arg(steps.at(stop - 1), QStringList(after.keys()).join(QLatin1Char(' ')))));
    }
}

void OutputFileTest::secondExport_whileTheFirstRuns_isRefused_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("secondPage");
    QTest::addColumn<int>("secondPictures");
    QTest::newRow("same page") << false << QStringLiteral("kunde.htm") << 2;
    QTest::newRow("same page, picture folder as a link") << true << QStringLiteral("kunde.htm") << 2;
    QTest::newRow("same page, the second without pictures") << false << QStringLiteral("kunde.htm") << 0;
    // "kunde.html" keeps its pictures in the same folder "kunde-Dateien".
    QTest::newRow("page with the same picture folder") << false << QStringLiteral("kunde.html") << 2;
}

void OutputFileTest::secondExport_whileTheFirstRuns_isRefused()
{
    QFETCH(bool, linked);
    QFETCH(QString, secondPage);
    QFETCH(int, secondPictures);
    const auto exportAs = [&](const QString &page, const QByteArray &mark, QString *error) {
        // The first export, marked "A", always has two pictures; the row's count applies to the
        // second one only. With 0 it writes the page alone and has to be refused all the same.
        return OutputFile::writeWithFolder(page, mark + " Seite", QStringLiteral("kunde-Dateien"),
            picturesOf(mark == "A" ? 2 : secondPictures, mark), error);
    };
    const QStringList steps = stepsOf([&] {
        const OldExport old(linked);
        return exportAs(old.page, "A", nullptr);
    });
    QVERIFY(steps.size() >= 5);

    for (int stop = 1; stop <= steps.size(); ++stop) {
        const OldExport old(linked);
        const QString second = old.doku + QLatin1Char('/') + secondPage;
        // Declared after old and so destroyed before it: the child has ended before its temporary
        // folder is removed, even when a check fails in between.
        PausedExport first([&] { return exportAs(old.page, "A", nullptr); }, stop);
        QVERIFY2(first.standsStill(), qPrintable(steps.at(stop - 1)));
        // Taken while the child stands still, so it includes whatever the first export has on disk
        // at this step, hidden files too.
        const QMap<QString, QByteArray> meanwhile = old.all();

        // The second export is told in German and changes nothing; the first ends as if alone.
        QString error;
        // The refusal has to come at once. A second export that waited for the first would wait in
        // vain, since the first goes on only when finish() is called below.
        QVERIFY(!exportAs(second, "B", &error));
        // The message names the page of the refused export: with "kunde.html" as the second page
        // that name is told, although the running export writes "kunde.htm".
        QCOMPARE(error,
            QStringLiteral("Die Datei \"%1\" wird gerade von einem anderen Export geschrieben. Bitte versuchen Sie "
                           "es erneut, wenn dieser fertig ist.")
                .arg(second));
        QCOMPARE(old.all(), meanwhile);
        QVERIFY2(first.finish() == 0, qPrintable(steps.at(stop - 1)));
        QCOMPARE(bytesOf(old.page), QByteArray("A Seite"));
        QCOMPARE(bytesOf(old.folder + QStringLiteral("/bild1.png")), QByteArray("A Bild 1"));
        QCOMPARE(bytesOf(old.folder + QStringLiteral("/bild2.png")), QByteArray("A Bild 2"));
        QCOMPARE(bytesOf(old.pictures + QStringLiteral("/Geheim/vertrag.txt")), QByteArray("Vertrag"));
        QCOMPARE(bytesOf(old.pictures + QStringLiteral("/notiz.txt")), QByteArray("Notiz"));

        // Once the first is done, the second goes through.
        QVERIFY2(exportAs(second, "B", &error), qPrintable(error));
        QCOMPARE(bytesOf(second), QByteArray("B Seite"));
        // Without pictures the second export leaves the folder alone, so the picture of the first
        // one is still there.
        QCOMPARE(bytesOf(old.folder + QStringLiteral("/bild2.png")), secondPictures ? "B Bild 2" : "A Bild 2");
        // With the same page twice the list shrinks to two names, with "kunde.html" it stays at
        // three. The listing includes hidden files, so nothing used to keep the exports apart may
        // be left in doku.
        QStringList pages { QStringLiteral("kunde-Dateien"), QStringLiteral("kunde.htm"), secondPage };
        pages.removeDuplicates();
        QCOMPARE(QDir(old.doku).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), pages);
    }
}

void OutputFileTest::killedExport_itsHiddenPicturesAreCleared_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("picture folder") << false;
    QTest::newRow("picture folder as a link") << true;
}

void OutputFileTest::killedExport_itsHiddenPicturesAreCleared()
{
    QFETCH(bool, linked);
    const auto exportOf = [](const OldExport &old, int pictures, const QByteArray &mark) {
        QString error;
        const bool written = OutputFile::writeWithFolder(
            old.page, mark + " Seite", QStringLiteral("kunde-Dateien"), picturesOf(pictures, mark), &error);
        return written ? QStringLiteral("OK") : error;
    };
    const QStringList steps = stepsOf([&] {
        const OldExport old(linked);
        return exportOf(old, 8, "A") == QLatin1String("OK");
    });
    // Ties the step's name to the number of pictures: each one is staged under a hidden name once,
    // so the kills below leave anything from no hidden picture to several.
    QCOMPARE(steps.count(QStringLiteral("staged picture")), 8);

    // An export of eight pictures is killed at each of its steps; two exports of three pictures follow.
    for (int stop = 1; stop <= steps.size(); ++stop) {
        const OldExport old(linked);
        // The user's own hidden files, named much like the export's.
        QVERIFY(put(old.pictures + QStringLiteral("/.bild4.png.sicherung"), "Sicherung"));
        // Has the form of the hidden copies of write(), but without "export-"; the next name has
        // that word but not the eight characters after it. Clearing by too loose a pattern would
        // delete one of these.
        QVERIFY(put(old.pictures + QStringLiteral("/.urlaub.jpg.1a2b3c4d"), "Urlaub"));
        QVERIFY(put(old.pictures + QStringLiteral("/.notiz.txt.export-alt"), "alte Notiz"));
        const QMap<QString, QByteArray> before = old.all();
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(30);
            int count = 0;
            OutputFile::setStepHook([&](const char *) {
                if (++count == stop)
                    ::raise(SIGKILL);
            });
            ::_exit(exportOf(old, 8, "A") == QLatin1String("OK") ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, qPrintable(steps.at(stop - 1)));

        // Three pictures follow eight on purpose: the hidden copies of bild4.png to bild8.png
        // match no picture of the new export. Clearing only the names about to be written would
        // leave them behind.
        QCOMPARE(exportOf(old, 3, "B"), QStringLiteral("OK"));
        QCOMPARE(exportOf(old, 3, "C"), QStringLiteral("OK"));
        // What the killed export put in place may stay (pictures it had renamed); nothing hidden of its own.
        QMap<QString, QByteArray> expected = before;
        expected.insert(QStringLiteral("doku/kunde.htm"), "C Seite");
        for (int i = 1; i <= 3; ++i)
            expected.insert(old.inPictures(QStringLiteral("bild%1.png").arg(i)), "C Bild " + QByteArray::number(i));
        QMap<QString, QByteArray> after = old.all();
        for (int i = 4; i <= 8; ++i) {
            const QString name = old.inPictures(QStringLiteral("bild%1.png").arg(i));
            // bild4.png to bild8.png are accepted only with the complete bytes of export "A". A
            // picture cut short is not added to expected and makes the comparison fail.
            if (after.value(name) == "A Bild " + QByteArray::number(i))
                expected.insert(name, after.value(name));
        }
        QVERIFY2(after == expected,
            qPrintable(QStringLiteral("%1 (%2): %3")
                           .arg(stop)
                           .arg(steps.at(stop - 1), QStringList(after.keys()).join(QLatin1Char(' ')))));
    }
}

void OutputFileTest::failure_isToldInGermanNamingThePlace_data()
{
    // situation selects the layout built in the test; message is the full expected text, in which
    // "@" stands for the temporary folder, whose name is known only at run time.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::newRow("write-protected picture folder (0555)")
        << "protected folder"
        << "Die Datei \"@/doku/kunde-Dateien/bild1.png\" konnte nicht geschrieben werden: Der Ordner "
           "\"@/doku/kunde-Dateien\" ist schreibgeschützt.";
    QTest::newRow("write-protected picture") << "protected picture"
                                             << "Die Datei \"@/doku/kunde-Dateien/bild1.png\" konnte nicht "
                                                "geschrieben werden: Die Datei ist schreibgeschützt.";
    QTest::newRow("a folder under a picture's name")
        << "folder as picture"
        << "Die Datei \"@/doku/kunde-Dateien/bild1.png\" konnte nicht geschrieben werden: Unter diesem Namen gibt "
           "es einen Ordner.";
    QTest::newRow("picture folder a chain of links into nothing")
        << "dangling folder"
        << "Der Ordner \"@/doku/kunde-Dateien\" konnte nicht beschrieben werden: Er ist eine Verknüpfung auf "
           "\"@/fehlt\", und diesen Ordner gibt es nicht.";
    QTest::newRow("picture folder links in a circle")
        << "circling folder"
        << "Der Ordner \"@/doku/kunde-Dateien\" konnte nicht beschrieben werden: Er ist eine Verknüpfung, die im "
           "Kreis führt.";
    QTest::newRow("page a chain of links into a missing folder")
        << "dangling page"
        << "Die Datei \"@/doku/kunde.htm\" konnte nicht geschrieben werden: Der Ordner \"@/fehlt\" existiert "
           "nicht.";
    QTest::newRow("page links in a circle") << "circling page"
                                            << "Die Datei \"@/doku/kunde.htm\" konnte nicht geschrieben werden: "
                                               "Die Verknüpfung führt im Kreis.";
}

void OutputFileTest::failure_isToldInGermanNamingThePlace()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);
    OldExport old(false);
    const QString here = old.base.path();
    // Paths are given relative to the base folder, while the target is stored as it stands and so
    // is read from the folder the link lies in.
    const auto link = [&](const char *target, const char *name) {
        QVERIFY(QFile::link(QString::fromUtf8(target), here + QLatin1Char('/') + QString::fromUtf8(name)));
    };
    if (situation == QLatin1String("protected picture")) {
        QVERIFY(::chmod(QFile::encodeName(old.folder + QStringLiteral("/bild1.png")).constData(), 0444) == 0);
    } else if (situation == QLatin1String("folder as picture")) {
        QVERIFY(QFile::remove(old.folder + QStringLiteral("/bild1.png")));
        // The folder holds a file, so it cannot be swept away as an empty one, and the final
        // comparison would show its loss.
        QVERIFY(put(old.folder + QStringLiteral("/bild1.png/urlaub.jpg"), "Urlaub"));
    } else if (situation == QLatin1String("dangling folder") || situation == QLatin1String("circling folder")) {
        QVERIFY(QDir(old.folder).removeRecursively());
        // Two links in a row: kunde-Dateien leads to weiter, and weiter to "../fehlt", which is
        // the missing folder "fehlt" in the base folder. In the circling case weiter leads back to
        // kunde-Dateien. The message has to name the end of the chain, not the first link.
        link("weiter", "doku/kunde-Dateien");
        link(situation == QLatin1String("dangling folder") ? "../fehlt" : "kunde-Dateien", "doku/weiter");
    } else if (situation == QLatin1String("dangling page") || situation == QLatin1String("circling page")) {
        QVERIFY(QFile::remove(old.page));
        // The same chain for the page. The expected text names kunde.htm as the file but "@/fehlt"
        // as the cause, so the cause has to be looked for where the links lead.
        link("weiter.htm", "doku/kunde.htm");
        link(situation == QLatin1String("dangling page") ? "../fehlt/kunde.htm" : "kunde.htm", "doku/weiter.htm");
    }
    const QMap<QString, QByteArray> before = old.all();
    if (situation == QLatin1String("protected folder"))
        QVERIFY(::chmod(QFile::encodeName(old.folder).constData(), 0555) == 0);

    // Root could write into the 0555 folder and the 0444 picture alike, so the protected cases
    // would not fail without asUser().
    const QString result = asUser([&](QString *error) {
        return OutputFile::writeWithFolder(old.page, "neue Seite", QStringLiteral("kunde-Dateien"), newPictures, error);
    });
    ::chmod(QFile::encodeName(old.folder).constData(), 0755);
    QCOMPARE(result, QString(message).replace(QLatin1Char('@'), here));
    // Holds for the faulty page links too: although the page goes last, such a fault has to be
    // found before the first picture is put in place, or new pictures would stay behind.
    QCOMPARE(old.all(), before);
}

// Starts the tests with a QCoreApplication, so they need no display. The .moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(OutputFileTest)
#include "OutputFileTest.moc"
