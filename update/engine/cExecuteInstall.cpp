#include "CShell.h"
#include "UpdateLog.h"
#include "UpdateTarget.h"
#include "ZipExtractor.h"
#include "cDataBase.h"
#include "cExecute.h"
#include "cExecutePrivate.h"

#include <InstalledPrograms.h>
#include <UiPrompts.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

qint64 earlierInstallerWait = 10 * 60 * 1000;

/** The installer a run has started, recorded while it runs: a wizard killed meanwhile leaves its installer
 *  running, and the next run must not start that step again beside it. */
struct RunningInstaller
{
    qint64 pid = 0;
    /** The process's start time as the system counts it: a later process under the same id is not it. */
    QByteArray startTime;
    QString file;
};

QString installerMarkPath()
{
    const QString log = UpdateLog::filePath();
    return log.isEmpty() ? QString() : QFileInfo(log).path() + QStringLiteral("/qvInstall.pid");
}

/** The start time in a line of /proc/<pid>/stat, empty when the line shows none or a process that has ended
 *  and waits to be reaped. */
QByteArray startTimeIn(const QByteArray &line)
{
    // The program's name in parentheses may hold blanks; the fields after it are plain.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = line.mid(close + 2).trimmed().split(' ');
    // Field 3 (the state) and field 22 (the start time), counted from the process id as field 1.
    if (fields.size() < 20 || fields.at(0) == "Z" || fields.at(0) == "X")
        return {};
    return fields.at(19);
}

/** The start time of a live process (empty when there is none). */
QByteArray processStartTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/") + QString::number(pid) + QStringLiteral("/stat"));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return {};
    return startTimeIn(stat.readAll());
}

/** Waits until the earlier installer has ended, keepGoing says to stop or the time is up (keepGoing is
 *  called every few milliseconds meanwhile). It waits on the process itself, through a handle that becomes
 *  readable when the process ends; where the system gives none, it reads the process's state as often. */
void waitForEarlier(const RunningInstaller &earlier, const std::function<bool()> &keepGoing)
{
    const auto running = [&earlier]() { return processStartTime(earlier.pid) == earlier.startTime; };
    // The handle is taken before the start time is compared: it stands for the process compared, not a later one.
    int handle = -1;
#ifdef SYS_pidfd_open
    handle = int(::syscall(SYS_pidfd_open, pid_t(earlier.pid), 0));
#endif
    QElapsedTimer waited;
    waited.start();
    for (bool going = running(); going && keepGoing() && waited.elapsed() < earlierInstallerWait;) {
        if (handle >= 0) {
            pollfd ended { handle, POLLIN, 0 };
            const int woken = ::poll(&ended, 1, 20);
            going = woken == 0 || (woken < 0 && errno == EINTR);
        } else {
            QThread::msleep(20);
            going = running();
        }
    }
    if (handle >= 0)
        ::close(handle);
}

/** What the installer's own process writes as its mark before the installer starts in it, so that the mark
 *  stands before the installer can do anything, whenever the wizard is killed: the file's name, then the
 *  process's line of /proc/self/stat (its id and start time). Written beside the mark and renamed onto it.
 *  It runs between fork and exec, on the small stack of the new process: plain system calls on memory
 *  prepared before, through pointers taken in the wizard (a first call through the library's lazy binding
 *  would run the dynamic linker on that stack). */
struct InstallerMark
{
    QByteArray path;
    QByteArray partPath;
    QByteArray file;
    int (*openFile)(const char *, int, ...) = ::open;
    ssize_t (*readFile)(int, void *, size_t) = ::read;
    ssize_t (*writeFile)(int, const void *, size_t) = ::write;
    int (*closeFile)(int) = ::close;
    int (*renameFile)(const char *, const char *) = std::rename;
    mutable char stat[1024] {};

    void writeFromChild() const
    {
        const int in = openFile("/proc/self/stat", O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return;
        const ssize_t got = readFile(in, stat, sizeof stat);
        closeFile(in);
        if (got <= 0)
            return;
        const int out = openFile(partPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0)
            return;
        const bool whole = writeFile(out, file.constData(), size_t(file.size())) == file.size()
            && writeFile(out, "\n", 1) == 1 && writeFile(out, stat, size_t(got)) == got;
        closeFile(out);
        if (whole)
            renameFile(partPath.constData(), path.constData());
    }
};

void forgetInstaller()
{
    if (const QString path = installerMarkPath(); !path.isEmpty())
        QFile::remove(path);
}

/** The installer an earlier run started and that still runs, if any. */
std::optional<RunningInstaller> earlierInstaller()
{
    const QString path = installerMarkPath();
    QFile mark(path);
    if (path.isEmpty() || !mark.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = mark.readAll();
    mark.close();
    const qsizetype newline = data.indexOf('\n');
    const QByteArray stat = data.mid(newline + 1);
    RunningInstaller running { stat.left(stat.indexOf(' ')).toLongLong(), startTimeIn(stat),
        QString::fromUtf8(data.left(newline)) };
    if (newline < 0 || running.startTime.isEmpty() || processStartTime(running.pid) != running.startTime) {
        QFile::remove(path);
        return std::nullopt;
    }
    return running;
}

/** The comment of an error: the step that failed, for the file of the item. */
QString stepComment(const QString &file, const QString &step)
{
    return QStringLiteral("DownloadAndInstalltd.files: Datei ") + file + u' ' + step;
}

/** Copies source into folder under name: written beside the target under a temporary name and renamed over
 *  it, so the target is either the old file or the complete new one. */
bool replaceAtomically(const QString &source, const QString &folder, const QString &name, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Die Datei '") + source + QStringLiteral("' kann nicht gelesen werden.");
        return false;
    }
    QTemporaryFile out(folder + u'.' + name + QStringLiteral(".XXXXXX"));
    if (!out.open()) {
        *error = QStringLiteral("In das Verzeichnis '") + folder + QStringLiteral("' kann nicht geschrieben werden.");
        return false;
    }
    char buffer[65536];
    qint64 got = 0;
    while ((got = in.read(buffer, sizeof buffer)) > 0) {
        errno = 0;
        if (out.write(buffer, got) != got) {
            *error = cDownLoad::saveFailureText(folder + name, errno);
            return false;
        }
    }
    errno = 0;
    if (!out.flush()) {
        *error = cDownLoad::saveFailureText(folder + name, errno);
        return false;
    }
    const QFileInfo old(folder + name);
    // A replaced file keeps its permissions; a new one gets those of an ordinary file.
    out.setPermissions(old.exists() && !old.isSymLink()
            ? old.permissions()
            : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (got < 0
        || std::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(folder + name).constData())
            != 0) {
        *error = QStringLiteral("Die Datei '") + folder + name + QStringLiteral("' kann nicht ersetzt werden.");
        return false;
    }
    out.setAutoRemove(false);
    return true;
}

/** True when both files hold the same bytes. */
bool sameContent(const QString &first, const QString &second)
{
    QFile a(first);
    QFile b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    while (!a.atEnd()) {
        const QByteArray chunk = a.read(65536);
        if (chunk.isEmpty() || chunk != b.read(chunk.size()))
            return false;
    }
    return true;
}

} // namespace

void cExecute::setEarlierInstallerWait(qint64 milliseconds)
{
    earlierInstallerWait = milliseconds;
}

qint32 cExecute::DownloadAndInstallFiles(QList<ToDo> &UpdateList, QString &LocalPath)
{
    LocalPath.replace(u'\\', u'/');
    if (!LocalPath.endsWith(u'/'))
        LocalPath += u'/';
    qint32 result = 0;
    bool failed = false;
    std::unique_ptr<cDataBase> database;
    CShell shell;
    d->stopRequested = false;

    // Unpacking and installers take their time: the window paints meanwhile and the user can stop the run.
    // Events are taken in every few milliseconds, and at least every 64 calls (entries of an archive).
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    int calls = 0;
    const auto keepGoing = [&]() {
        if (QCoreApplication::instance() && (++calls % 64 == 0 || sinceEvents.elapsed() >= 15)) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        return !d->stopRequested;
    };

    // A failure of an item: the run's result stays -1 from here on, whatever follows.
    auto fail = [&]() {
        failed = true;
        result = -1;
    };
    auto stepError = [&](int number, const QString &description, const QString &comment) {
        Q_EMIT morvaneError(number, description, comment, QString());
        fail();
    };

    const qsizetype count = UpdateList.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (d->stopRequested) {
            fail();
            break;
        }
        ToDo item = UpdateList.at(i);
        Q_EMIT WatIDo(QStringLiteral("Updates für ") + item.ProgrammName + QStringLiteral(" werden ausgeführt"));

        QString target;
        QString targetRoot;
        QString targetError;
        const QString verb = verbOf(item.Action);
        const bool targetVerb = verb == QLatin1String("addfile") || verb == QLatin1String("delfile");
        if (targetVerb) {
            const qsizetype bracket = item.Action.indexOf(u'[');
            if (bracket >= 0) {
                target = UpdateTarget::resolve(item.Action.mid(bracket), item.ProgrammName, &targetError, &targetRoot);
                item.Action = item.Action.left(bracket);
            } else {
                targetError = QStringLiteral("Der Befehl '") + item.Action + QStringLiteral("' nennt kein Ziel.");
            }
        }
        if (targetVerb && target.isEmpty()) {
            stepError(76, targetError, stepComment(item.File, QStringLiteral("hat kein zulässiges Ziel")));
            continue;
        }

        // Only the verbs that work on a file fetch one; a message, question or version step uses its text.
        // A database update after a failed one is passed over, so its script is not fetched either.
        const bool fetches = verb == QLatin1String("install") || (verb == QLatin1String("sql") && !d->databaseFailed)
            || verb == QLatin1String("replace") || verb == QLatin1String("addfile");
        if (fetches) {
            QString remoteFolder = item.DownLoadPath;
            const QString notFetched = QStringLiteral("konnte nicht heruntergeladen werden");
            if (!UpdateTarget::isPlainName(item.File)) {
                stepError(52, QStringLiteral("Der Dateiname '") + item.File + QStringLiteral("' ist nicht zulässig."),
                    stepComment(item.File, notFetched));
                continue;
            }
            if (!d->downLoader) {
                stepError(91, QStringLiteral("Es ist keine Verbindung zum Update-Server vorhanden."),
                    stepComment(item.File, notFetched));
                break;
            }
            const qint32 fetched = d->downLoader->ProcessLumvex(item.File, LocalPath, remoteFolder);
            if (fetched == 0 || d->downLoader->lastFetchedFile().isEmpty()) {
                const cDownLoad::Failure why = d->downLoader->lastFailure();
                stepError(53,
                    fetched == 0 ? d->downLoader->lastErrorText()
                                 : QStringLiteral("Die Datei '") + item.File
                            + QStringLiteral("' liegt nicht auf dem Update-Server."),
                    stepComment(item.File, notFetched));
                // Without a connection, or once the user stopped it, the run ends here.
                if (why == cDownLoad::Failure::Connection || why == cDownLoad::Failure::Aborted)
                    break;
                continue;
            }
            // A name keeps the command's spelling, as on Windows, where the server's spelling of the same name
            // makes no difference (a new file gets the name as written); a pattern takes the file that arrived.
            const QString arrived = QFileInfo(d->downLoader->lastFetchedFile()).fileName();
            if (cDownLoad::isPattern(item.File)) {
                item.File = arrived;
            } else if (arrived != item.File) {
                QFile::remove(LocalPath + item.File);
                if (!QFile::rename(LocalPath + arrived, LocalPath + item.File)) {
                    stepError(75,
                        QStringLiteral("Die Datei '") + LocalPath + arrived + QStringLiteral("' kann nicht in '")
                            + item.File + QStringLiteral("' umbenannt werden."),
                        stepComment(item.File,
                            QStringLiteral("wurde heruntergeladen, konnte aber im Download-Verzeichnis nicht "
                                           "umbenannt werden")));
                    continue;
                }
            }
            if (item.File.endsWith(QLatin1String(".zip"))) {
                // The unpacked files must fit where they are unpacked and where they are copied to next.
                QStringList copyTargets;
                if (verb == QLatin1String("replace"))
                    copyTargets << UpdateTarget::placeholderFolder(QStringLiteral("%AppPath%"), item.ProgrammName);
                else if (verb == QLatin1String("addfile"))
                    copyTargets << target;
                copyTargets.removeAll(QString());
                QString zipError;
                Q_EMIT Action(item.File + QStringLiteral(" wird entpackt ..."));
                const bool unpacked
                    = ZipExtractor::extractAll(LocalPath + item.File, LocalPath, &zipError, copyTargets, keepGoing);
                QFile::remove(LocalPath + item.File);
                if (!unpacked) {
                    stepError(75, zipError, stepComment(item.File, QStringLiteral("konnte nicht entpackt werden")));
                    if (d->stopRequested)
                        break;
                    continue;
                }
                item.File = UpdateTarget::unpackedName(item.File);
                // The archive may hold the file in another case than the command writes it.
                QString caseError;
                const QString inArchive = UpdateTarget::isPlainName(item.File)
                    ? UpdateTarget::entryName(LocalPath, item.File, &caseError)
                    : item.File;
                const QString notInArchive = QStringLiteral("ist im Archiv nicht eindeutig zu finden");
                if (inArchive.isEmpty()) {
                    stepError(58, caseError, stepComment(item.File, notInArchive));
                    continue;
                }
                if (inArchive != item.File && !QFile::rename(LocalPath + inArchive, LocalPath + item.File)) {
                    stepError(75,
                        QStringLiteral("Die Datei '") + LocalPath + inArchive + QStringLiteral("' kann nicht in '")
                            + item.File + QStringLiteral("' umbenannt werden."),
                        stepComment(item.File,
                            QStringLiteral("wurde entpackt, konnte aber im Download-Verzeichnis nicht "
                                           "umbenannt werden")));
                    continue;
                }
                const QFileInfo unpackedFile(LocalPath + item.File);
                if (!UpdateTarget::isPlainName(item.File) || !unpackedFile.isFile() || unpackedFile.isSymLink()) {
                    stepError(53,
                        QStringLiteral("Das Archiv enthält die Datei '") + item.File + QStringLiteral("' nicht."),
                        stepComment(item.File, QStringLiteral("fehlt im Archiv")));
                    continue;
                }
            }
        }

        if (!failed)
            result = 1;
        bool completed = false;
        bool endRun = false;
        const QString downloaded = LocalPath + item.File;

        if (verb == QLatin1String("install")) {
            // An installer of an earlier run that was ended midway may still be going: two installers at
            // once would spoil each other's work, so this one waits for it.
            if (const std::optional<RunningInstaller> earlier = earlierInstaller()) {
                Q_EMIT Action(QStringLiteral("Die Installation von ") + earlier->file
                    + QStringLiteral(" aus einem früheren Lauf ist noch nicht beendet, warten ..."));
                waitForEarlier(*earlier, keepGoing);
                if (d->stopRequested) {
                    fail();
                    break;
                }
                if (processStartTime(earlier->pid) == earlier->startTime) {
                    stepError(75,
                        QStringLiteral("Die Installation von ") + earlier->file
                            + QStringLiteral(" aus einem früheren Lauf (Prozess ") + QString::number(earlier->pid)
                            + QStringLiteral(") läuft noch. Warten Sie, bis sie beendet ist, und starten Sie "
                                             "Lumvex dann erneut."),
                        stepComment(item.File, QStringLiteral("wurde nicht gestartet")));
                    break;
                }
                forgetInstaller();
            }
            Q_EMIT Action(item.File + QStringLiteral(" wird ausgeführt, warten ..."));
            QFile::setPermissions(downloaded, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // The user may stop the run meanwhile; the installer itself is waited for. While it runs it is
            // recorded, so that a run started after this one was killed does not start it beside itself.
            const QString markPath = installerMarkPath();
            const InstallerMark mark { QFile::encodeName(markPath),
                QFile::encodeName(markPath + QStringLiteral(".neu")), item.File.toUtf8() };
            if (!markPath.isEmpty())
                QDir().mkpath(QFileInfo(markPath).path());
            const CShell::Outcome outcome = shell.RunAndWait(
                downloaded, [&]() { keepGoing(); },
                markPath.isEmpty() ? std::function<void()>() : [&mark]() { mark.writeFromChild(); });
            forgetInstaller();
            if (!outcome.started) {
                ShowErrorAndRaise(QStringLiteral("Die Installation von '") + downloaded
                    + QStringLiteral("' konnte nicht initiallisiert werden."));
                fail();
            } else if (outcome.crashed || outcome.exitCode != 0) {
                ShowErrorAndRaise(QStringLiteral("Die Installation von '") + downloaded
                    + QStringLiteral("' wurde mit dem Fehlercode ") + QString::number(outcome.exitCode)
                    + QStringLiteral(" beendet."));
                fail();
            } else {
                completed = true;
            }
        } else if (verb == QLatin1String("sql")) {
            if (!d->databaseFailed) {
                Q_EMIT Action(QStringLiteral("Datenbank wird aktuallisiert ..."));
                if (!database)
                    database = std::make_unique<cDataBase>();
                const QString version = item.File.left(item.File.size() - 4);
                const cDataBase::VersionCheck check = database->IsDatabaseAtVersion(version);
                if (check == cDataBase::VersionCheck::AtVersion) {
                    completed = true;
                } else {
                    if (check == cDataBase::VersionCheck::Error) {
                        const cDataBase::Error &error = database->lastError();
                        Q_EMIT morvaneError(error.number, error.description, error.comment, error.sql);
                    }
                    qint32 updated = 0;
                    if (check == cDataBase::VersionCheck::NotAtVersion) {
                        // The window paints and shows the script's progress meanwhile; a stop asked for
                        // takes effect between two statements.
                        const QMetaObject::Connection progress = connect(
                            d->wm.get(), &cDaskrel::statementDone, this, [&](qint64 statement, qint64 statements) {
                                Q_EMIT StepProgress(statement, statements);
                                if (!keepGoing())
                                    d->wm->stopUpdate();
                            });
                        d->runningScript = item.DownLoadPath + item.File;
                        d->runningCopy = downloaded;
                        d->scriptFailure.clear();
                        updated = d->wm->UpdateDatabase(database->GetServer(), database->GetCatalog(),
                            database->GetUser(), database->GetPassword(), downloaded);
                        d->runningScript.clear();
                        d->runningCopy.clear();
                        disconnect(progress);
                    }
                    if (updated == cDaskrel::Success) {
                        completed = true;
                    } else if (updated == cDaskrel::Stopped) {
                        // Stopped by the user: the statements that ran are kept, a later run resumes there.
                        fail();
                    } else if (!d->scriptFailure.isEmpty()) {
                        // The maintenance component told why: that reason, not a guess, is what the user reads (the
                        // error list holds it already, told by the component).
                        const QString notUpdated
                            = QStringLiteral("Die Datenbank konnte nicht vollständig aktuallisiert werden.");
                        UiPrompts::message(notUpdated + u' ' + d->scriptFailure, UiPrompts::Buttons::Ok,
                            UiPrompts::Icon::Exclamation, QString::fromLatin1(title));
                        Q_EMIT morvaneError(-3825, notUpdated, QString(), QString());
                        fail();
                        d->databaseFailed = true;
                    } else {
                        ShowErrorAndRaise(
                            QStringLiteral("Die Datenbank konnte nicht vollständig aktuallisiert werden, ")
                            + QStringLiteral("stellen Sie sicher, dass keine Benutzer mit der Datenbank verbunden ")
                            + QStringLiteral("sind und starten Sie Lumvex neu."));
                        fail();
                        d->databaseFailed = true;
                    }
                }
            }
        } else if (verb == QLatin1String("replace")) {
            Q_EMIT Action(item.File + QStringLiteral(" wird aktuallisiert ..."));
            const QString appFolder = UpdateTarget::placeholderFolder(QStringLiteral("%AppPath%"), item.ProgrammName);
            QString error;
            const QString folder = appFolder + u'/';
            QString name = item.File;
            bool ambiguous = false;
            if (appFolder.isEmpty() || !QFileInfo(appFolder).isDir()) {
                error = QStringLiteral("Für ") + item.ProgrammName
                    + QStringLiteral(" ist kein Programmverzeichnis bekannt.");
            } else if (name = UpdateTarget::entryName(appFolder, item.File, &error); name.isEmpty()) {
                ambiguous = true;
            } else if (QFileInfo(folder + name).isFile() && sameContent(downloaded, folder + name)) {
                // The file is already the new one (a run that was stopped after it replaced the file): the
                // ".old" copy keeps the original it holds, so the original is never lost.
                Q_EMIT Action(name + QStringLiteral(" ist bereits aktuell."));
                completed = true;
            } else if (const QString oldName
                       = UpdateTarget::entryName(appFolder, name + QStringLiteral(".old"), &error);
                       oldName.isEmpty()) {
                ambiguous = true;
            } else {
                // The previous version stays beside the new one as ".old"; the file itself is replaced in one step.
                const QString old = folder + oldName;
                const QFileInfo oldInfo(old);
                if (oldInfo.exists() || oldInfo.isSymLink())
                    QFile::remove(old);
                if (QFileInfo(folder + name).isFile() && !QFileInfo(folder + name).isSymLink())
                    ::link(QFile::encodeName(folder + name).constData(), QFile::encodeName(old).constData());
                if (replaceAtomically(downloaded, folder, name, &error))
                    completed = true;
            }
            if (!completed) {
                Q_EMIT morvaneError(ambiguous ? 58 : 70, error,
                    QStringLiteral("DownloadAndInstalltd.files: Datei ") + item.File
                        + QStringLiteral(" konnte nicht ersetzt werden"),
                    QString());
                fail();
                // A file in use ends the run; a name that is ambiguous only refuses this item.
                if (!ambiguous) {
                    if (!appFolder.isEmpty())
                        Q_EMIT FileInUse(folder + name, downloaded);
                    endRun = true;
                }
            }
        } else if (verb == QLatin1String("addfile")) {
            QString error;
            QString name;
            if (!UpdateTarget::makeFolders(targetRoot, target))
                error = QStringLiteral("Das Verzeichnis '") + target + QStringLiteral("' kann nicht angelegt werden.");
            else if (name = UpdateTarget::entryName(target, item.File, &error); !name.isEmpty())
                completed = replaceAtomically(downloaded, target, name, &error);
            if (!completed) {
                Q_EMIT morvaneError(75, error,
                    QStringLiteral("DownloadAndInstalltd.files: Datei ") + item.File
                        + QStringLiteral(" konnte nicht hinzugefügt werden"),
                    QString());
                fail();
            }
        } else if (verb == QLatin1String("delfile")) {
            QString caseError;
            const QString name = UpdateTarget::isPlainName(item.File)
                ? UpdateTarget::entryName(target, item.File, &caseError)
                : item.File;
            const QFileInfo victim(target + name);
            if (name.isEmpty()) {
                Q_EMIT morvaneError(58, caseError,
                    QStringLiteral("DownloadAndInstalltd.files: Datei ") + item.File
                        + QStringLiteral(" konnte nicht gelöscht werden"),
                    QString());
                fail();
            } else if (!UpdateTarget::isPlainName(item.File) || !UpdateTarget::noLinkBelow(targetRoot, target)) {
                Q_EMIT morvaneError(52,
                    QStringLiteral("Die Datei '") + target + item.File + QStringLiteral("' ist nicht zulässig."),
                    QStringLiteral("DownloadAndInstalltd.files: Datei ") + item.File
                        + QStringLiteral(" konnte nicht gelöscht werden"),
                    QString());
                fail();
            } else if ((victim.exists() || victim.isSymLink()) && !QFile::remove(target + name)) {
                Q_EMIT morvaneError(75,
                    QStringLiteral("Die Datei '") + target + name + QStringLiteral("' kann nicht gelöscht werden."),
                    QStringLiteral("DownloadAndInstalltd.files: Datei ") + item.File
                        + QStringLiteral(" konnte nicht gelöscht werden"),
                    QString());
                fail();
            } else {
                completed = true;
            }
        } else if (verb == QLatin1String("message")) {
            UiPrompts::message(
                item.File, UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation, QStringLiteral("Lumvex"));
            completed = true;
        } else if (verb == QLatin1String("askyesno")) {
            if (UiPrompts::message(
                    item.File, UiPrompts::Buttons::YesNo, UiPrompts::Icon::Question, QStringLiteral("Lumvex"))
                == UiPrompts::Result::Yes) {
                completed = true;
            } else {
                fail();
                endRun = true;
            }
        } else if (verb == QLatin1String("nextversion")) {
            const qsizetype semicolon = item.File.indexOf(u';');
            const QString program = semicolon < 0 ? QString() : item.File.left(semicolon);
            const QString version = semicolon < 0 ? QString() : item.File.mid(semicolon + 1);
            if (program.isEmpty() || !isVersionString(version) || !InstalledPrograms::setVersion(program, version)) {
                Q_EMIT morvaneError(5,
                    QStringLiteral("Die Versionsangabe '") + item.File + QStringLiteral("' ist ungültig."),
                    QStringLiteral("DownloadAndInstalltd.files: Version ") + item.File
                        + QStringLiteral(" konnte nicht gesetzt werden"),
                    QString());
                fail();
            } else {
                completed = true;
                Q_EMIT UpdateNeedet();
            }
        } else {
            // A verb the engine does not know does nothing: that is never a step done.
            stepError(5, QStringLiteral("Der Befehl '") + item.Action + QStringLiteral("' ist unbekannt."),
                stepComment(item.File, QStringLiteral("wurde nicht ausgeführt")));
        }

        if (completed)
            markApplied(item.updateId);
        if (endRun || d->stopRequested) {
            if (d->stopRequested)
                fail();
            break;
        }
        if (fetches)
            QFile::remove(downloaded);
    }
    return result;
}
