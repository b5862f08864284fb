#pragma once

#include <db/Connection.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

/**
 * What ran of an update script, kept in the database it changes (table "sysupdate_sql"): a statement
 * and the row that records it commit together, so a run after a kill, a crash or a power cut skips
 * exactly the statements that committed, whatever the script file shows. A row names the script by
 * its full path and the statement by its number and the checksum of its text. Two scripts of one name
 * in different folders are two scripts; the rows of one whose file is gone, or holds the same
 * statements, pass to the next of its name (the update wizard fetches a script anew into a folder of
 * each run). The rows of a script go when it has run to the end; the rows of other scripts stay.
 */
class ScriptJournal
{
public:
    /** path: the script file's full path, which identifies the script. */
    ScriptJournal(const Db::Connection &connection, const QString &path);

    /**
     * Reads what ran of the script before. statements holds statement n at n - 1, as the file has it
     * now (a statement blanked in the file is empty). Returns the number of the first statement that
     * ran with another text than the file holds now (a script changed after it ran in part), else 0.
     * Throws DbError.
     */
    qint64 load(const QStringList &statements);

    /** Where the script lay when what ran of it ran, when that was another place; else empty. */
    QString earlierPlace() const { return m_earlier; }

    /** True when statement n with this text committed in an earlier run. */
    bool hasRun(qint64 n, const QString &statement) const;

    /**
     * Makes sure the table is there before a statement runs; a login that may not create it is told in
     * German, before anything is changed. Throws DbError.
     */
    void prepare();

    /**
     * Runs statement n through execute() and records it, in one transaction. A statement that the
     * engine runs only outside a transaction (creating a database on PostgreSQL) runs alone and is
     * recorded right after, unless it runs inside a transaction of the script. Throws what execute()
     * throws, or DbError.
     */
    void run(qint64 n, const QString &statement, const std::function<void()> &execute);

    /** Records statement n as done, in the caller's transaction. Throws DbError. */
    void record(qint64 n, const QString &statement);

    /** Forgets the script: it ran to the end. Throws DbError. */
    void clear();

    /** Creates the table where it is missing, as part of the database's structure. Throws DbError. */
    static void createTable(const Db::Connection &connection);

    static QString tableName() { return QStringLiteral("sysupdate_sql"); }

private:
    bool tableExists() const;
    QHash<qint64, QString> rowsOf(const QString &script) const;
    void adoptRowsOfGoneScript(const QStringList &statements);
    static bool isCopy(const QString &path, const QStringList &statements);
    static QString checksum(const QString &statement);

    Db::Connection m_connection;
    QString m_path;
    QString m_earlier; // where the script lay when its rows were written, when elsewhere
    QString m_script; // the path as the table keeps it
    QHash<qint64, QString> m_ran; // statement number -> checksum of its text
};
