#include "ScriptJournal.h"

#include <db/DbError.h>

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The engine refuses to run the statement inside a transaction (PostgreSQL's "active SQL transaction").
bool needsOwnTransaction(const Db::DbError &error)
{
    return error.number() == 25001 || error.description().contains(QStringLiteral("within a transaction"));
}

// Runs the query as prepared, or the text itself when nothing is bound (PostgreSQL prepares no table).
void exec(QSqlQuery &query, const QString &text, bool prepared = true)
{
    if (!(prepared ? query.exec() : query.exec(text)))
        throw Db::DbError(Db::DbError::StatementFailed,
            QStringLiteral("Das Protokoll der Aktualisierung in der Tabelle \"%1\" kann nicht geführt werden.\n"
                           "Ursache: %2")
                .arg(ScriptJournal::tableName(), query.lastError().text().trimmed()),
            text);
}

} // namespace

ScriptJournal::ScriptJournal(const Db::Connection &connection, const QString &script)
    : m_connection(connection)
    , m_script(script)
{
}

void ScriptJournal::load(const QStringList &statements)
{
    m_ran.clear();
    if (!tableExists())
        return;
    QSqlQuery rows(m_connection.sqlDatabase());
    const QString select
        = QStringLiteral("SELECT \"Nummer\", \"Pruefsumme\" FROM \"%1\" WHERE \"Skript\" = ?").arg(tableName());
    rows.prepare(select);
    rows.addBindValue(m_script);
    exec(rows, select);
    bool fits = true;
    while (rows.next()) {
        const qint64 n = rows.value(0).toLongLong();
        const QString sum = rows.value(1).toString();
        m_ran.insert(n, sum);
        if (n < 1 || n > statements.size())
            fits = false;
        else if (!statements.at(n - 1).isEmpty() && checksum(statements.at(n - 1)) != sum)
            fits = false;
    }
    rows.finish();
    if (!fits) {
        clear();
        m_ran.clear();
    }
}

bool ScriptJournal::hasRun(qint64 n, const QString &statement) const
{
    const auto found = m_ran.constFind(n);
    return found != m_ran.constEnd() && *found == checksum(statement);
}

void ScriptJournal::run(qint64 n, const QString &statement, const std::function<void()> &execute)
{
    createTable();
    m_connection.beginTransaction();
    try {
        execute();
        record(n, statement);
        m_connection.commitTransaction();
    } catch (const Db::DbError &error) {
        m_connection.rollbackTransaction();
        if (!needsOwnTransaction(error))
            throw;
        execute();
        m_connection.beginTransaction();
        try {
            record(n, statement);
            m_connection.commitTransaction();
        } catch (...) {
            m_connection.rollbackTransaction();
            throw;
        }
    } catch (...) {
        m_connection.rollbackTransaction();
        throw;
    }
    m_ran.insert(n, checksum(statement));
}

void ScriptJournal::clear()
{
    if (!tableExists())
        return;
    QSqlQuery forget(m_connection.sqlDatabase());
    const QString remove = QStringLiteral("DELETE FROM \"%1\" WHERE \"Skript\" = ?").arg(tableName());
    forget.prepare(remove);
    forget.addBindValue(m_script);
    exec(forget, remove);
}

bool ScriptJournal::tableExists() const
{
    return !m_connection.tableSpelling(tableName()).isEmpty();
}

void ScriptJournal::createTable()
{
    if (tableExists())
        return;
    QSqlQuery create(m_connection.sqlDatabase());
    const QString text = QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (\"Skript\" varchar(255) NOT NULL, "
                                        "\"Nummer\" integer NOT NULL, \"Pruefsumme\" varchar(40) NOT NULL, "
                                        "PRIMARY KEY (\"Skript\", \"Nummer\"))")
                             .arg(tableName());
    exec(create, text, false);
    m_connection.refreshCatalog();
}

void ScriptJournal::record(qint64 n, const QString &statement)
{
    QSqlQuery insert(m_connection.sqlDatabase());
    const QString text = QStringLiteral("INSERT INTO \"%1\" (\"Skript\", \"Nummer\", \"Pruefsumme\") VALUES (?, ?, ?)")
                             .arg(tableName());
    insert.prepare(text);
    insert.addBindValue(m_script);
    insert.addBindValue(n);
    insert.addBindValue(checksum(statement));
    exec(insert, text);
}

QString ScriptJournal::checksum(const QString &statement)
{
    return QString::fromLatin1(QCryptographicHash::hash(statement.toUtf8(), QCryptographicHash::Sha1).toHex());
}
