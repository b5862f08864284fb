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

Db::DbError failure(const QSqlQuery &query, const QString &text)
{
    return Db::DbError(Db::DbError::StatementFailed,
        QStringLiteral("Das Protokoll der Aktualisierung in der Tabelle \"%1\" kann nicht geführt werden.\n"
                       "Ursache: %2")
            .arg(ScriptJournal::tableName(), query.lastError().text().trimmed()),
        text);
}

// Runs the query as prepared, or the text itself when nothing is bound (PostgreSQL prepares no table).
void exec(QSqlQuery &query, const QString &text, bool prepared = true)
{
    if (!(prepared ? query.exec() : query.exec(text)))
        throw failure(query, text);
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

// Rows another script left behind become this script's when it is this script: a script of this name
// whose file is gone, or holds this script still (the same script, fetched again into another folder as the
// update wizard gives each run a folder of its own, or kept by an earlier version of the program under its
// file name alone); or, under any name and in any folder, a script that ran one of this file's statements
// as the same statement of the same number and whose file is gone or holds this script (renamed or moved
// after part of it ran). That nothing runs twice rests on this: a statement changed since is then refused
// by load(). A script whose file holds other statements is another script, and its rows stay its own.
void ScriptJournal::adoptRowsOfGoneScript(const QStringList &statements)
{
    if (!rowsOf(m_script).isEmpty())
        return;
    const QString name = QFileInfo(m_path).fileName();
    QSqlQuery scripts(m_connection.sqlDatabase());
    const QString select
        = QStringLiteral("SELECT \"Skript\", \"Nummer\", \"Pruefsumme\" FROM \"%1\"").arg(tableName());
    exec(scripts, select, false);
    struct Candidate
    {
        qint64 rows = 0;
        qint64 same = 0; // rows that are one of this file's statements, unchanged
    };
    QHash<QString, Candidate> candidates;
    while (scripts.next()) {
        const QString script = scripts.value(0).toString();
        const qint64 n = scripts.value(1).toLongLong();
        Candidate &candidate = candidates[script];
        ++candidate.rows;
        if (n >= 1 && n <= statements.size() && !statements.at(n - 1).isEmpty()
            && checksum(statements.at(n - 1)) == scripts.value(2).toString())
            ++candidate.same;
    }
    scripts.finish();
    QString earlier;
    qint64 best = 0;
    for (auto candidate = candidates.constBegin(); candidate != candidates.constEnd(); ++candidate) {
        const QString &script = candidate.key();
        if (script == m_script)
            continue;
        // A path longer than the column keeps only its end: where that script lay cannot be looked at.
        const bool path = script.startsWith(QLatin1Char('/'));
        const bool gone = !path || !QFileInfo::exists(script) || isCopy(script, statements);
        const bool sameName = script == name || (path && QFileInfo(script).fileName() == name);
        const bool named = sameName && (script == name || gone);
        const bool ranHere = candidate->same > 0 && gone;
        // The script whose statements this file holds comes first, then the one of this name.
        const qint64 weight = ranHere ? (candidate->same << 32) + candidate->rows : named ? candidate->rows : 0;
        if (weight > best) {
            earlier = script;
            best = weight;
        }
    }
    if (earlier.isEmpty())
        return;
    QSqlQuery adopt(m_connection.sqlDatabase());
    const QString update = QStringLiteral("UPDATE \"%1\" SET \"Skript\" = ? WHERE \"Skript\" = ?").arg(tableName());
    adopt.prepare(update);
    adopt.addBindValue(m_script);
    adopt.addBindValue(earlier);
    exec(adopt, update);
    // A key of a path longer than the column keeps its end after the checksum of the whole.
    m_earlier = earlier.startsWith(QLatin1Char('/')) || !earlier.contains(QLatin1String(":/"))
        ? earlier
        : QStringLiteral("…") + earlier.mid(earlier.indexOf(QLatin1String(":/")) + 1);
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
    // Not prepared: a prepared statement is freed when the query goes, and after a failure that is in a
    // transaction the engine refuses every command of until it is rolled back.
    QSqlQuery insert(m_connection.sqlDatabase());
    QString script = m_script;
    script.replace(QLatin1Char('\''), QLatin1String("''"));
    const QString text
        = QStringLiteral("INSERT INTO \"%1\" (\"Skript\", \"Nummer\", \"Pruefsumme\") VALUES ('%2', %3, '%4')")
              .arg(tableName(), script)
              .arg(n)
              .arg(checksum(statement));
    if (insert.exec(text))
        return;
    // The row is there already: another run of this script ran the statement meanwhile and is still going
    // (or has just ended); this run's statement is rolled back with the row.
    const QString code = insert.lastError().nativeErrorCode();
    if (code == QLatin1String("23505") || code == QLatin1String("19") || code == QLatin1String("1555")
        || code == QLatin1String("2067"))
        throw Db::DbError(Db::DbError::StatementFailed,
            QStringLiteral("Das Skript wird gerade schon ausgeführt: Ein anderer Lauf hat die Anweisung SQL%1 eben "
                           "ausgeführt. Warten Sie, bis er beendet ist; ein neuer Lauf danach setzt dort fort, wo er "
                           "aufgehört hat.")
                .arg(n),
            text);
    throw failure(insert, text);
}

QString ScriptJournal::checksum(const QString &statement)
{
    return QString::fromLatin1(QCryptographicHash::hash(statement.toUtf8(), QCryptographicHash::Sha1).toHex());
}
