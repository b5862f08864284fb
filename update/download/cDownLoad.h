#pragma once

#include "FennotExport.h"

#include <QObject>
#include <QString>

#include <memory>

/**
 * The download engine: logs in to the update server over FTP and fetches one file at a time from a
 * folder of the server into a local folder, reporting what it does through its signals. One object
 * is shared by the wizard and the update engine, so both work through one FTP connection.
 *
 * Results keep their contract (Connect true/false, ProcessLumvex 1/0); lastFailure() tells a lost or
 * refused connection apart from a server's "no such file", and lastFetchedFile() says whether the
 * last call really wrote the wanted file. Files arrive under a temporary name and are renamed into
 * place once complete, so an interrupted transfer never leaves a partial file under the wanted name.
 * Folder and file names are found on the server without regard to case, as the authors of the
 * descriptions write them on Windows. Transfers keep the caller's window live: its events are processed
 * while a transfer waits for the server.
 */
class FENNOT_EXPORT cDownLoad : public QObject
{
    Q_OBJECT

public:
    /** Title under which the component records itself in the installed-programs record. */
    static constexpr const char *title = "Oskarel 1.0";

    enum class Failure {
        None,
        NotFound, ///< the folder is not in its parent's listing on the server
        Refused, ///< the server refused a listed folder or file, a name was ambiguous or not allowed, or the
                 ///< local file could not be written
        Connection, ///< no connection, login refused, time-out or connection lost
        Aborted, ///< the transfer was stopped through abortTransfer()
    };

    explicit cDownLoad(QObject *parent = nullptr);
    ~cDownLoad() override;

    /**
     * Fetches the first entry of the remote folder "/" + SubDirectory whose name matches RemoteFile as a
     * pattern (upper-cased on both sides: "?", "*", "#", "[a-z]", "[!a-z]") into LocalPath; a plain name is
     * taken as written when listed so, else the one listed name that differs from it only in case (several
     * such names are an error). LocalPath comes back with "/" separators and one trailing "/". Returns 0 when
     * an error stopped the operation, else 1 (also when nothing matched).
     */
    qint32 ProcessLumvex(const QString &RemoteFile, QString &LocalPath, const QString &SubDirectory);
    /** Logs in to the update server; true when logged in. */
    bool Connect();
    /** Ends the connection; during a transfer the transfer is aborted and the connection ends after it. */
    void Disconnect();

    /** True when name holds a character of the pattern language ("?", "*", "#", "["): it may match
     *  several files. */
    static bool isPattern(const QString &name);
    /** Why file could not be written, with the errno of the failed write (0 when unknown); a full disk
     *  is named with its folder. */
    static QString saveFailureText(const QString &file, int error);
    /** True when a write into folder failed for want of space: errno says so (error), or the disk of
     *  folder has next to nothing left. */
    static bool isDiskFull(const QString &folder, int error);
    /** The end of a text that names the full disk of folder: "der Datenträger von '…' ist voll." */
    static QString diskFullText(const QString &folder);

    bool isConnected() const;
    Failure lastFailure() const;
    /** A German description of the last failure (empty after a success). */
    QString lastErrorText() const;
    /** The full local path the last ProcessLumvex call wrote, empty when it wrote nothing. */
    QString lastFetchedFile() const;
    /** Stops a running transfer at its next progress report. */
    void abortTransfer();
    bool isBusy() const;

Q_SIGNALS:
    void DownloadProgress(qint64 Progress, qint64 Size);
    void DownloadAction(const QString &Action);
    void StatusChange(bool Connected, const QString &Message);

private:
    class Private;
    std::unique_ptr<Private> d;
};
