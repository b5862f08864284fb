#pragma once

#include <QList>
#include <QString>

/**
 * The statements of one line of an update script, as Management Studio writes a batch: separated by
 * ";" or "GO", or following each other where a transaction begins or ends. Comments, "GO" and PRINT do
 * nothing; the control of transactions and the choice of database are the script run's own business.
 */
class ScriptBatch
{
public:
    struct Statement
    {
        enum class Kind { Sql, BeginTransaction, CommitTransaction, RollbackTransaction, UseDatabase };
        Kind kind = Kind::Sql;
        QString text;
        QString database; // Kind::UseDatabase
    };

    /**
     * The statements of text in their order, nothing for a text of comments only. A form the run cannot
     * carry with its meaning (a batch repeated by "GO 5", a savepoint, a transaction of several servers)
     * is refused with a DbError in German, before anything runs.
     */
    static QList<Statement> split(const QString &text);
};
