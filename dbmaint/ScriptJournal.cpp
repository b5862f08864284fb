#include "ScriptJournal.h"

#include <IniFile.h>
#include <db/DbError.h>

#include <QCryptographicHash>
#include <QFileInfo>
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

// The column holds 255 characters: a longer path keeps its end, made unique by the checksum of the whole.
QString scriptKey(const QString &path)
{
    if (path.size() <= 255)
        return path;
    const QString sum
        = QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    return sum + QLatin1Char(':') + path.right(255 - sum.size() - 1);
}

} // namespace

ScriptJournal::ScriptJournal(const Db::Connection &connection, const QString &path)
    : m_connection(connection)
    , m_path(path)
    , m_script(scriptKey(path))
{
}

qint64 ScriptJournal::load(const QStringList &statements)
{
    m_ran.clear();
    if (!tableExists())
        return 0;
    adoptRowsOfGoneScript(statements);
    m_ran = rowsOf(m_script);
    qint64 changed = 0;
    for (auto row = m_ran.constBegin(); row != m_ran.constEnd(); ++row) {
        const qint64 n = row.key();
        // A statement that ran is never run again in another version: the administrator decides.
        if (n >= 1 && n <= statements.size() && !statements.at(n - 1).isEmpty()
            && checksum(statements.at(n - 1)) != row.value() && (changed == 0 || n < changed))
            changed = n;
    }
    return changed;
}

QHash<qint64, QString> ScriptJournal::rowsOf(const QString &script) const
{
    QSqlQuery rows(m_connection.sqlDatabase());
    const QString select
        = QStringLiteral("SELECT \"Nummer\", \"Pruefsumme\" FROM \"%1\" WHERE \"Skript\" = ?").arg(tableName());
    rows.prepare(select);
    rows.addBindValue(script);
    exec(rows, select);
    QHash<qint64, QString> found;
    while (rows.next())
        found.insert(rows.value(0).toLongLong(), rows.value(1).toString());
    return found;
}

// A script of this name whose file is gone, or holds this script still, left rows behind: the same script,
// fetched again into another folder (the update wizard gives each run a folder of its own), or kept by an
// earlier version of the program under its file name alone. Its rows become this script's, so that nothing runs twice;
// a statement changed since is then refused by load(). A script of this name whose file holds other statements is
// another script, and its rows stay its own.
void ScriptJournal::adoptRowsOfGoneScript(const QStringList &statements)
{
    const QString name = QFileInfo(m_path).fileName();
    if (name.isEmpty() || !rowsOf(m_script).isEmpty())
        return;
    QSqlQuery scripts(m_connection.sqlDatabase());
    const QString select
        = QStringLiteral("SELECT \"Skript\", COUNT(*) FROM \"%1\" GROUP BY \"Skript\"").arg(tableName());
    exec(scripts, select, false);
    QString earlier;
    qint64 most = 0;
    while (scripts.next()) {
        const QString script = scripts.value(0).toString();
        const bool gone = script == name
            || (script.startsWith(QLatin1Char('/')) && QFileInfo(script).fileName() == name
                && (!QFileInfo::exists(script) || isCopy(script, statements)));
        if (gone && scripts.value(1).toLongLong() > most) {
            earlier = script;
            most = scripts.value(1).toLongLong();
        }
    }
    scripts.finish();
    if (earlier.isEmpty())
        return;
    QSqlQuery adopt(m_connection.sqlDatabase());
    const QString update = QStringLiteral("UPDATE \"%1\" SET \"Skript\" = ? WHERE \"Skript\" = ?").arg(tableName());
    adopt.prepare(update);
    adopt.addBindValue(m_script);
    adopt.addBindValue(earlier);
    exec(adopt, update);
    m_earlier = earlier;
}

// The file holds this script (what is not blanked in it reads as here): a copy left by a run that stopped.
bool ScriptJournal::isCopy(const QString &path, const QStringList &statements)
{
    const QString section = QStringLiteral("SQL");
    if (IniFile::readValue(path, section, QStringLiteral("Count"), QString()).trimmed().toLongLong()
        != statements.size())
        return false;
    for (qsizetype n = 1; n <= statements.size(); ++n) {
        const QString text = IniFile::readValue(path, section, QStringLiteral("SQL") + QString::number(n), QString());
        if (!text.isEmpty() && text != statements.at(n - 1))
            return false;
    }
    return true;
}

bool ScriptJournal::hasRun(qint64 n, const QString &statement) const
{
    const auto found = m_ran.constFind(n);
    return found != m_ran.constEnd() && *found == checksum(statement);
}

void ScriptJournal::prepare()
{
    if (tableExists())
        return;
    try {
        createTable(m_connection);
    } catch (const Db::DbError &error) {
        throw Db::DbError(error.number(),
            QStringLiteral("Die Tabelle \"%1\", in der die Datenbank festhält, welche Anweisungen eines "
                           "Skripts schon ausgeführt sind, fehlt, und die Anmeldung \"%2\" darf sie nicht anlegen. "
                           "Öffnen Sie die Datenbank einmal mit einer Anmeldung, die ihre Struktur ändern darf; "
                           "danach können Sie das Skript ausführen.\n%3")
                .arg(tableName(), m_connection.user(), error.description()),
            error.statement());
    }
}

void ScriptJournal::run(qint64 n, const QString &statement, const std::function<void()> &execute)
{
    // Inside the script's own transaction the statement cannot run alone.
    const bool joined = m_connection.inTransaction();
    m_connection.beginTransaction();
    try {
        execute();
        record(n, statement);
        m_connection.commitTransaction();
    } catch (const Db::DbError &error) {
        m_connection.rollbackTransaction();
        if (joined || !needsOwnTransaction(error))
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

void ScriptJournal::createTable(const Db::Connection &connection)
{
    if (!connection.tableSpelling(tableName()).isEmpty())
        return;
    QSqlQuery create(connection.sqlDatabase());
    const QString text = QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (\"Skript\" varchar(255) NOT NULL, "
                                        "\"Nummer\" integer NOT NULL, \"Pruefsumme\" varchar(40) NOT NULL, "
                                        "PRIMARY KEY (\"Skript\", \"Nummer\"))")
                             .arg(tableName());
    exec(create, text, false);
    Db::Connection(connection).refreshCatalog();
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
