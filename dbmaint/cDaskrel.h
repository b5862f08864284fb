#pragma once

#include "DaskrelExport.h"

#include <QObject>
#include <QString>

#include <memory>

/**
 * Database maintenance component: makes sure a database exists (creating it with the tables of "tables.sql")
 * and runs update scripts against it. No error ever reaches the caller: each operation returns a result code,
 * and every failure it recognises is also reported once through daskrelError() before the operation returns.
 *
 * "Server" names the engine the way the database layer reads it: a folder or "(lokal)" for SQLite,
 * host[:port] for PostgreSQL.
 */
class DASKREL_EXPORT cDaskrel : public QObject
{
    Q_OBJECT

public:
    /** Result codes of the operations. A failing table-script statement n gives -4 followed by n (-41, -412). */
    static constexpr qint32 Success = 1;
    static constexpr qint32 ConnectionFailed = -1;
    static constexpr qint32 DatabaseMissing = -2; // internal, never returned
    static constexpr qint32 CreateDatabaseFailed = -3;
    static constexpr qint32 ScriptMissing = -5;
    static constexpr qint32 UpdateFailed = -6;
    static constexpr qint32 CheckFailed = -7; // the catalog query itself failed
    static constexpr qint32 ScriptInvalid = -8; // the table script's "Count" is no sane number of statements
    static constexpr qint32 ScriptIncomplete = -9; // the table script ran but left tables or the version out
    static constexpr qint32 Stopped = -10; // UpdateDatabase stopped between two statements, as asked

    /** Title under which the component records itself in the installed-programs record. */
    static constexpr const char *title = "Ivrenta 1.0";

    /** Creating an object records the component's folder and version in the installed-programs record. */
    explicit cDaskrel(QObject *parent = nullptr);
    ~cDaskrel() override;

    /**
     * Returns 1 when Database exists on Server or was created there with the tables of "tables.sql" from the
     * system folder; -1 when the server cannot be reached, -3 when the creation failed, -4n when statement n of
     * the table script failed and -5 when the script is missing (in both cases the new database is dropped
     * again); -7 when the existence check itself fails (never taken for "exists"); -8 when the script's
     * "Count" is no sane number; -9 when the script ran but its database lacks a table it creates, the table
     * "VersionsInfo" or its version row (the database is dropped again). A new database is built under a hidden name
     * and renamed at the end, so it exists whole or not at all; the hidden builds a killed program left behind are
     * removed at every call, the one another program runs at that moment excepted. A build that fails as a whole
     * (committing it, or writing it into its file on a full disk, or holding the lock that keeps that removal away)
     * gives -3. A start that finds the name taken when its build is done (a colleague's start made the database
     * meanwhile) drops its copy and gives 1 when that database holds the tables of the script. A new database,
     * and an existing one opened by a login that may change its structure, holds the (empty) journal table of
     * update scripts, so that a login with rights on rows only can run a script later.
     */
    qint32 DatabaseExist(const QString &Server, const QString &Database, const QString &User, const QString &Password);

    /**
     * Runs the statements of the script file FileName (full path) against Database, blanking each executed
     * statement in the file and deleting the file after a complete run. Returns 1, -1 (no connection),
     * -5 (no such file) or -6 (a statement failed; the file stays, so a second run resumes there).
     * Each statement commits together with a row in the database's table "sysupdate_sql" that records it,
     * so a run after a killed one never repeats a statement that committed, whatever the file shows; a
     * statement that ran and has been changed since is refused, not run again. A line may hold several
     * statements (separated by ";" or GO); comments, GO, PRINT and USE of this database do nothing, and a
     * transaction of the script (BEGIN TRANSACTION … COMMIT or ROLLBACK, across lines) commits or rolls back
     * as written. Leftovers of a program killed while it wrote the file are removed first.
     */
    qint32 UpdateDatabase(const QString &Server, const QString &Database, const QString &User, const QString &Password,
        const QString &FileName);

    /** Asks the running UpdateDatabase to stop after the statement it has just run: it returns Stopped, and a
     *  later run resumes at the next statement. Meant for a handler of statementDone(). */
    void stopUpdate();

Q_SIGNALS:
    /** Raised by UpdateDatabase after each statement of the script that ran (or had run before): its number
     *  and the script's count, so that a caller can show the progress and keep its window live. */
    void statementDone(qint64 statement, qint64 count);
    /**
     * Raised before an operation returns a failure it recognises: the error's number and description, a German
     * comment that begins with the failing step ("CreateTables: ..."), and the failing statement or "".
     */
    void daskrelError(int Err_Nr, const QString &Err_Discription, const QString &Err_Comment, const QString &SQl);

private:
    class Private;
    std::unique_ptr<Private> d;
};
