#pragma once

#include "MorvaneExport.h"
#include "UpdateRecords.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class cDaskrel;
class cDownLoad;

/**
 * The update engine: fetches a program's update description, turns the commands not yet applied for the
 * installed version into work items, carries them out and logs the applied ones in "qvUpdate.ini".
 * Failures are reported through results and morvaneError; nothing that failed is ever logged.
 */
class MORVANE_EXPORT cExecute : public QObject
{
    Q_OBJECT

public:
    /** Title under which the component records itself in the installed-programs record. */
    static constexpr const char *title = "Morvane 1.0";

    explicit cExecute(QObject *parent = nullptr);
    ~cExecute() override;

    cDownLoad *DownLoader() const;
    void setDownLoader(cDownLoad *downLoader);

    /** Shows the history dialog of applied commands, modally. */
    void SelctCommand();
    /** Logs every read command whose verb completed and that is not logged yet (a run logs each command as
     *  it completes; this catches one whose entry could not be written then). */
    void AddUpdates();
    /** Carries out the work items; -1 when any item failed or the run was stopped, 0 for an empty list,
     *  else 1. LocalPath comes back with "/" separators and a trailing "/". */
    qint32 DownloadAndInstallFiles(QList<ToDo> &UpdateList, QString &LocalPath);
    /** Fetches Programm + ".ini" from the server folder Programm into LocalPath and returns that name;
     *  a description left from earlier is removed first. */
    QString DataDownload(
        const QString &Programm, const QString &VersInfo, const QString &RegInfo, const QString &LocalPath);
    /** Appends the commands of section Version of LocalPath + Datei + ".ini" that are not yet logged. The
     *  description is read whole first: a damaged one gives no work item and a morvaneError that names the
     *  description on the server and why it cannot be read. */
    void ReadProgrammIni(
        const QString &Datei, const QString &LocalPath, const QString &Version, QList<ToDo> &UpdateListe);

    /** The commands read and not yet logged, in the order read. */
    const QList<Update> &pendingUpdates() const;
    /** True once a database update failed: later sql items of this engine are passed over. */
    bool databaseFailed() const;
    /** True when the last DataDownload could not reach the update server (not: no description there). */
    bool serverUnreachable() const;
    /** True when the last DataDownload failed: the server could not be reached, or it lists the description
     *  but refused to send it. A description missing from the listing is no failure. */
    bool descriptionFailed() const;
    /** True when the last ReadProgrammIni found the description damaged (or the program's name unusable):
     *  the program's work could not be read. */
    bool readFailed() const;
    /** The folder of a placeholder target as the history dialog shows it. */
    static QString placeholderFolder(const QString &placeholder, const QString &program);
    /** The verb a command's action (the text before its first ":") runs as, in lower case: an addfile or
     *  delfile action loses its target; the verbs are found in any case, as Windows authors write them, and
     *  only as written ("nosql" is no "sql"). */
    static QString verbOf(const QString &action);
    /** True when text is a version string as the system writes it: major, minor of two and revision of four
     *  digits at least, joined by ".", without leading zeros beyond those (1.00.0004, 1.100.10000). */
    static bool isVersionString(const QString &text);

    /** Stops the running DownloadAndInstallFiles: an unpacking stops at once, a database script after the
     *  statement in progress (a later run resumes at the next one), an installer is waited for
     *  (stopping it midway would leave a program half installed); then the run ends with -1 and no further
     *  item is done. Meant for the window's events, which the engine processes during long steps. */
    void stopRun();
    /** True once stopRun() was called during the current run. */
    bool stopRequested() const;
    /** How long a run waits for an installer that an earlier run started and that still runs (the earlier
     *  wizard was killed) before it tells the user and ends; ten minutes unless set. */
    static void setEarlierInstallerWait(qint64 milliseconds);

Q_SIGNALS:
    void Action(const QString &Action);
    void WatIDo(const QString &IDo);
    void morvaneError(int Err_Nr, const QString &Err_Description, const QString &Err_Comment, const QString &SQL);
    void FileInUse(const QString &OldFileToReplace, const QString &NewFile);
    void UpdateNeedet();
    /** How far the running step is: done of total parts (the statements of a database script). */
    void StepProgress(qint64 done, qint64 total);

private:
    bool IsCommandApplied(const QString &FileName, const QString &Version, const QString &Command) const;
    void ShowErrorAndRaise(const QString &Text);
    void ClearWatIDo();
    /** Marks a command as completed and logs it at once, so that a run ended midway (killed, stopped)
     *  never repeats a step that finished. */
    void markApplied(quint64 updateId);
    void wm_daskrelError(int Err_Nr, const QString &Err_Discription, const QString &Err_Comment, const QString &SQl);

    class Private;
    std::unique_ptr<Private> d;
    friend class Private;
};
