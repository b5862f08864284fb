/*
 * Reads or deletes rows of a table by one integer column on the shared connection. Each public
 * function first builds its statement, has checkNames match the table and column against the
 * database, and only then runs it. The statement is built first because every error raised here
 * carries it.
 */
#include "Lookups.h"

#include "Globals.h"

namespace modGeneral {

namespace {

// Table and column names are spliced into the statements; only names the database knows get there.
void checkNames(const QString &table, const QString &field, const QString &statement)
{
    // Comes first because the name checks below ask the open connection.
    if (!DbConnection.isOpen())
        throw Db::DbError(Db::DbError::ObjectClosed, QStringLiteral("Die Verbindung ist geschlossen."), statement);
    if (DbConnection.tableSpelling(table).isEmpty())
        throw Db::DbError(Db::DbError::StatementFailed, QStringLiteral("Unbekannte Tabelle \"%1\".").arg(table),
                          statement);
    if (DbConnection.columnSpelling(table, field).isEmpty())
        throw Db::DbError(Db::DbError::StatementFailed,
                          QStringLiteral("Unbekannte Spalte \"%1\" in Tabelle \"%2\".").arg(field, table), statement);
}

// Reads only the first row: the engine stops there instead of handing over every match. A failure names
// the statement as the caller wrote it.
QVariant firstValue(const QString &statement, const QString &column)
{
    // Every statement here begins with "Select ".
    const QString firstRow = QStringLiteral("Select TOP 1 ") + statement.mid(7);
    Db::Recordset rs;
    try {
        rs.open(Db::Command(DbConnection, firstRow));
    } catch (const Db::DbError &error) {
        // Keeps the number and description but swaps in the caller's statement, without the added
        // TOP 1.
        throw Db::DbError(error.number(), error.description(), statement);
    }
    // No matching row is not an error: the invalid value becomes 0 or an empty name in the
    // callers.
    if (rs.eof() && rs.bof())
        return QVariant();
    const QVariant v = rs.value(column);
    // A row whose column is Null does throw; machineName in the deletion code catches this very
    // number.
    if (!v.isValid())
        throw Db::DbError(Db::DbError::TypeMismatch, QStringLiteral("Ungültige Verwendung von Null"), statement);
    return v;
}

} // namespace

qint32 LookupId(const QString &Table, const QString &Field, qint32 Value)
{
    // For NIC, id and 7 this is "Select id from [NIC] where id=7", sent as "Select TOP 1 id from
    // [NIC] where id=7".
    const QString statement = QStringLiteral("Select id from [") + Table + QStringLiteral("] where ") + Field
        + QStringLiteral("=") + QString::number(Value);
    checkNames(Table, Field, statement);
    const QVariant v = firstValue(statement, QStringLiteral("ID"));
    // deleteEveryService repeats until it sees this 0.
    return v.isValid() ? v.toInt() : 0;
}

QString LookupName(const QString &Table, const QString &Field, qint32 Value)
{
    const QString statement = QStringLiteral("Select Name from ") + Table + QStringLiteral(" where ") + Field
        + QStringLiteral("=") + QString::number(Value);
    checkNames(Table, Field, statement);
    const QVariant v = firstValue(statement, QStringLiteral("Name"));
    return v.isValid() ? v.toString() : QString();
}

// Removes every matching row, but not what those rows own; the result is 0 however many went.
qint32 DeleteWhere(const QString &Table, const QString &Field, qint32 Value)
{
    const QString statement = QStringLiteral("Delete from [") + Table + QStringLiteral("] where [") + Field
        + QStringLiteral("] = ") + QString::number(Value);
    checkNames(Table, Field, statement);
    DbConnection.execute(statement);
    return 0;
}

} // namespace modGeneral
