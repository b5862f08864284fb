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
 * its file name and the statement by its number and the checksum of its text. The rows of a script
 * go when it has run to the end.
 */
class ScriptJournal
{
public:
    ScriptJournal(const Db::Connection &connection, const QString &script);

    /**
     * Reads what ran of the script before. statements holds statement n at n - 1, as the file has it
     * now (a statement blanked in the file is empty). Rows that do not fit these statements were left
     * by an unfinished run of another script of the same name: they are forgotten. Throws DbError.
     */
    void load(const QStringList &statements);

    /** True when statement n with this text committed in an earlier run. */
    bool hasRun(qint64 n, const QString &statement) const;

    /**
     * Runs statement n through execute() and records it, in one transaction. A statement that the
     * engine runs only outside a transaction (creating a database on PostgreSQL) runs alone and is
     * recorded right after. Throws what execute() throws, or DbError.
     */
    void run(qint64 n, const QString &statement, const std::function<void()> &execute);

    /** Forgets the script: it ran to the end. Throws DbError. */
    void clear();

    static QString tableName() { return QStringLiteral("sysupdate_sql"); }

private:
    bool tableExists() const;
    void createTable();
    void record(qint64 n, const QString &statement);
    static QString checksum(const QString &statement);

    Db::Connection m_connection;
    QString m_script;
    QHash<qint64, QString> m_ran; // statement number -> checksum of its text
};
