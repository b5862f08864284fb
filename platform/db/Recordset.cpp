/*
 * Reads the result of a query fully into memory and lets the caller move through the rows, change
 * them and write them back one at a time. Opening translates the text, runs it and copies the
 * rows; from then on, reading and moving work on that copy. One row at most has an unsaved edit,
 * and the move, add and update calls write it through flushPending before they go on. Writing back
 * needs a single source table and an "id" field; otherwise the rows can still be read, but saving
 * is refused. An update finds its row by id and by the old values of the changed columns, so a
 * conflicting change by another user is noticed.
 */
#include "Recordset.h"

#include "ConnectionPrivate.h"
#include "ParentRows.h"
#include "SchemaRelations.h"

#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>

#include <limits>

namespace Db {

namespace {

// Null becomes an invalid QVariant whatever the column's type, so the rest of the class meets one
// form of Null. A 64-bit number that fits an int becomes an int: 5 arrives as int 5, while
// 3000000000 stays a qlonglong.
QVariant normalized(const QSqlQuery &query, int column)
{
    if (query.isNull(column))
        return QVariant();
    QVariant v = query.value(column);
    if (v.typeId() == QMetaType::LongLong) {
        const qlonglong n = v.toLongLong();
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return QVariant(int(n));
    }
    return v;
}

bool isIntegerType(int typeId)
{
    return typeId == QMetaType::Int || typeId == QMetaType::LongLong || typeId == QMetaType::UInt
        || typeId == QMetaType::ULongLong || typeId == QMetaType::Short;
}

/** The fields of a read, which of them hold whole numbers, and the table its rows are written back to. */
std::shared_ptr<const ConnectionPrivate::ReadColumns> describeColumns(
    const QSqlQuery &query, const QString &source, const Connection &connection)
{
    auto columns = std::make_shared<ConnectionPrivate::ReadColumns>();
    const QSqlRecord record = query.record();
    const int count = record.count();
    for (int i = 0; i < count; ++i)
        columns->fields.append(record.fieldName(i));

    const QString table = SqlDialect::singleSourceTable(source);
    if (!table.isEmpty())
        columns->baseTable = connection.tableSpelling(table);
    // The first field called "id" in any case is taken; a later one of the same name is an
    // ordinary field.
    for (int i = 0; i < count && columns->idColumn < 0; ++i) {
        if (columns->fields.at(i).compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
            columns->idColumn = i;
    }
    // Without a key no single row could be addressed, so the table is forgotten. flushPending then
    // refuses to save, and the loop below goes by the driver's types alone.
    if (columns->idColumn < 0)
        columns->baseTable.clear();
    // The catalog's type wins over the one the driver reports. A field that is no column of the
    // table, such as a count, keeps the driver's answer.
    for (int i = 0; i < count; ++i) {
        bool integer = isIntegerType(record.field(i).metaType().id());
        if (!columns->baseTable.isEmpty()) {
            const QString column = connection.columnSpelling(columns->baseTable, columns->fields.at(i));
            if (!column.isEmpty())
                integer = connection.isIntegerColumn(columns->baseTable, column);
        }
        columns->integer.append(integer);
    }
    return columns;
}

} // namespace

Recordset::Recordset() = default;

Recordset::~Recordset() = default;

Recordset::Recordset(Recordset &&other) noexcept = default;

Recordset &Recordset::operator=(Recordset &&other) noexcept = default;

// Every check and the whole read come before m_open is set, so a failure at any step leaves the
// recordset closed. The connection, source and parameters are kept for requery, for later writes
// and for error messages.
void Recordset::open(const QString &source, const Connection &connection, const QVariantList &parameters)
{
    close();
    m_connection = connection;
    m_source = source;
    m_parameters = parameters;
    m_connection.ensureOpen(source);
    ConnectionPrivate *d = m_connection.d.get();
    // Ids in the text become bound values, so the next read of the same kind reuses the prepared text.
    const SqlDialect::Translation t = d->translation(source, parameters.isEmpty());
    if (t.kind != SqlDialect::Translation::Kind::Statement)
        throw DbError(DbError::StatementFailed, QStringLiteral("Die Anweisung liefert keine Datensätze."), source);
    // The statement reads this catalog, so it has to be filled before the run.
    if (t.usesDatabaseCatalog && d->engine == Engine::Sqlite)
        d->fillDatabaseCatalog();
    // Values taken out of the text come first, else the caller's parameters are bound. With
    // neither there is nothing to bind, and a fresh query is used instead of a prepared one.
    const QVariantList &values = t.values.isEmpty() ? parameters : t.values;
    const std::shared_ptr<QSqlQuery> query
        = values.isEmpty() ? std::make_shared<QSqlQuery>(d->db) : d->preparedRead(t.text);
    query->setForwardOnly(true);
    d->run(*query, t.text, values, source);
    // A kept read has the same columns each time: they are looked up in the catalog once.
    std::shared_ptr<const ConnectionPrivate::ReadColumns> columns = d->keptColumns(t.text);
    if (!columns) {
        columns = describeColumns(*query, m_source, m_connection);
        d->keepColumns(t.text, columns);
    }
    m_fields = columns->fields;
    m_integerField = columns->integer;
    m_baseTable = columns->baseTable;
    m_idColumn = columns->idColumn;
    readRows(*query);
    // next() returns false at the end of the rows and on an error alike, so the read is checked
    // once the loop is over, before the rows count as complete.
    d->checkRead(*query, m_source);
    // A kept statement lets go of its rows: on SQLite an unfinished read would hold back every writer.
    query->finish();
    m_open = true;
}

void Recordset::open(const Command &command)
{
    open(command.commandText(), command.activeConnection(), command.parameters());
}

// Reads again from the database and puts the position on the first row. An unsaved edit is
// dropped, because open closes first. The copies keep open's reference parameters apart from the
// members it assigns.
void Recordset::requery()
{
    ensureOpen();
    const QString source = m_source;
    const Connection connection = m_connection;
    const QVariantList parameters = m_parameters;
    open(source, connection, parameters);
}

// Expects m_fields to be set and m_rows to be empty. The position becomes 0 even without rows; bof
// and eof look at the row count and are then both true.
void Recordset::readRows(QSqlQuery &query)
{
    const int count = int(m_fields.size());
    while (query.next()) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row.append(normalized(query, i));
        m_rows.append(std::move(row));
    }
    m_row = 0;
}

// Drops an unsaved edit without writing it. The connection, source and parameters stay, so the
// error for a closed recordset can still name the source.
void Recordset::close()
{
    m_open = false;
    m_fields.clear();
    m_integerField.clear();
    m_rows.clear();
    m_row = -1;
    m_baseTable.clear();
    m_idColumn = -1;
    m_editMode = EditMode::None;
    m_original.clear();
    m_changed.clear();
    m_rowBeforeAdd = -1;
}

void Recordset::ensureOpen() const
{
    if (!m_open)
        throw DbError(DbError::ObjectClosed,
            QStringLiteral("Der Vorgang ist bei einem geschlossenen Objekt nicht zulässig."), m_source);
}

// Stands before each read or change of the current row: m_row may be -1 or equal to the row count,
// and neither is an index into m_rows.
void Recordset::ensureCurrent() const
{
    ensureOpen();
    if (bof() || eof())
        throw DbError(DbError::BofOrEof,
            QStringLiteral("BOF oder EOF ist True, oder der aktuelle Datensatz wurde gelöscht."), m_source);
}

int Recordset::recordCount() const
{
    ensureOpen();
    return int(m_rows.size());
}

// True for a closed or empty recordset as well, without throwing, so a loop that tests eof ends at
// once.
bool Recordset::bof() const
{
    return !m_open || m_rows.isEmpty() || m_row < 0;
}

bool Recordset::eof() const
{
    return !m_open || m_rows.isEmpty() || m_row >= m_rows.size();
}

void Recordset::moveFirst()
{
    ensureOpen();
    // The edit is written while m_row still points at its row. If the save throws, position and
    // edit are unchanged.
    flushPending();
    m_row = 0;
}

void Recordset::moveLast()
{
    ensureOpen();
    flushPending();
    m_row = m_rows.isEmpty() ? 0 : int(m_rows.size()) - 1;
}

void Recordset::moveNext()
{
    ensureOpen();
    if (eof())
        throw DbError(DbError::BofOrEof, QStringLiteral("EOF ist True."), m_source);
    flushPending();
    // May step one past the last row: with 3 rows, m_row goes from 2 to 3 and eof is true. The
    // next call throws.
    ++m_row;
}

void Recordset::movePrevious()
{
    ensureOpen();
    if (bof())
        throw DbError(DbError::BofOrEof, QStringLiteral("BOF ist True."), m_source);
    flushPending();
    // From the first row this gives -1, which is the state bof reports. From behind the last row
    // it leads back to the last one.
    --m_row;
}

// Counts from 1. An empty recordset gives PositionBof, since bof is asked first.
int Recordset::absolutePosition() const
{
    ensureOpen();
    if (bof())
        return PositionBof;
    if (eof())
        return PositionEof;
    return m_row + 1;
}

void Recordset::setAbsolutePosition(int position)
{
    ensureOpen();
    // Checked before the flush, so an invalid position does not write the pending edit.
    if (position < 1 || position > m_rows.size())
        throw DbError(DbError::BofOrEof,
            QStringLiteral("Die Position %1 liegt außerhalb der Datensätze.").arg(position), m_source);
    flushPending();
    m_row = position - 1;
}

// Counts from 0 and does not throw. Without rows it gives 0; otherwise it is -1 before the first
// row and the row count behind the last.
int Recordset::currentRow() const
{
    if (!m_open || m_rows.isEmpty())
        return m_rows.isEmpty() ? 0 : -1;
    return m_row;
}

int Recordset::fieldCount() const
{
    return int(m_fields.size());
}

QString Recordset::fieldName(int column) const
{
    if (column < 0 || column >= m_fields.size())
        throw DbError(DbError::ItemNotFound, QStringLiteral("Das Feld %1 gibt es nicht.").arg(column), m_source);
    return m_fields.at(column);
}

QStringList Recordset::fieldNames() const
{
    return m_fields;
}

// Gives -1 for an unknown name; with duplicate names the first field wins. The second pass folds
// whole strings, for names the plain comparison does not match, and runs only when the first found
// nothing.
int Recordset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    const QString folded = name.toCaseFolded();
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).toCaseFolded() == folded)
            return i;
    }
    return -1;
}

QVariant Recordset::value(const QString &field) const
{
    const int column = fieldIndex(field);
    if (column < 0)
        throw DbError(DbError::ItemNotFound,
            QStringLiteral("Das Feld \"%1\" ist in dieser Auflistung nicht enthalten.").arg(field), m_source);
    return value(column);
}

QVariant Recordset::value(int column) const
{
    ensureCurrent();
    return value(m_row, column);
}

// Reads the copy in memory, so an unsaved change is already visible here.
QVariant Recordset::value(int row, int column) const
{
    ensureOpen();
    if (row < 0 || row >= m_rows.size())
        throw DbError(DbError::BofOrEof, QStringLiteral("Die Zeile %1 gibt es nicht.").arg(row), m_source);
    if (column < 0 || column >= m_fields.size())
        throw DbError(DbError::ItemNotFound, QStringLiteral("Das Feld %1 gibt es nicht.").arg(column), m_source);
    return m_rows.at(row).at(column);
}

// Brings a value into the form its column keeps, or throws TypeMismatch. In an integer field True
// becomes -1, " 12 " becomes 12, blank text becomes Null and "abc" is refused.
QVariant Recordset::storedValue(int column, const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    if (m_integerField.at(column)) {
        if (value.typeId() == QMetaType::Bool)
            return QVariant(value.toBool() ? -1 : 0);
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return QVariant();
            bool ok = false;
            const int n = text.toInt(&ok);
            if (!ok)
                throw DbError(DbError::TypeMismatch,
                    QStringLiteral("Der Wert \"%1\" passt nicht in das Zahlenfeld \"%2\".")
                        .arg(value.toString(), m_fields.at(column)),
                    m_source);
            return QVariant(n);
        }
        bool ok = false;
        // Converted in 64 bits and then compared with the int range, so a number that is too large
        // is refused and not cut off.
        const qlonglong n = value.toLongLong(&ok);
        if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            throw DbError(DbError::TypeMismatch,
                QStringLiteral("Der Wert passt nicht in das Zahlenfeld \"%1\".").arg(m_fields.at(column)), m_source);
        return QVariant(int(n));
    }
    // In the other columns of a base table, numbers, dates and booleans are kept as text; strings
    // and byte arrays pass unchanged. Without a base table the value stays as given.
    if (!m_baseTable.isEmpty() && value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray)
        return QVariant(value.toString());
    return value;
}

void Recordset::setValue(const QString &field, const QVariant &value)
{
    const int column = fieldIndex(field);
    if (column < 0)
        throw DbError(DbError::ItemNotFound,
            QStringLiteral("Das Feld \"%1\" ist in dieser Auflistung nicht enthalten.").arg(field), m_source);
    setValue(column, value);
}

// The value is converted before the edit begins, so a refused value leaves the row untouched.
void Recordset::setValue(int column, const QVariant &value)
{
    ensureCurrent();
    if (column < 0 || column >= m_fields.size())
        throw DbError(DbError::ItemNotFound, QStringLiteral("Das Feld %1 gibt es nicht.").arg(column), m_source);
    const QVariant stored = storedValue(column, value);
    // The first change keeps a copy of the row, which cancelUpdate restores and updateRow compares
    // with. In Add mode addNew has already prepared both lists.
    if (m_editMode == EditMode::None) {
        m_editMode = EditMode::InProgress;
        m_original = m_rows.at(m_row);
        m_changed = QList<bool>(m_fields.size(), false);
    }
    m_rows[m_row][column] = stored;
    m_changed[column] = true;
}

// Saves a pending edit first, then appends a row of Nulls and makes it current. Nothing reaches
// the database until the next flush.
void Recordset::addNew()
{
    ensureOpen();
    flushPending();
    m_rowBeforeAdd = m_rows.isEmpty() ? 0 : m_row;
    QVariantList row;
    for (int i = 0; i < m_fields.size(); ++i)
        row.append(QVariant());
    m_rows.append(row);
    m_row = int(m_rows.size()) - 1;
    m_editMode = EditMode::Add;
    m_original = row;
    m_changed = QList<bool>(m_fields.size(), false);
}

void Recordset::update()
{
    ensureOpen();
    flushPending();
}

// The same as update: moving away from a row saves it, so there is never more than one to write.
void Recordset::updateBatch()
{
    update();
}

void Recordset::cancelUpdate()
{
    ensureOpen();
    if (m_editMode == EditMode::Add) {
        m_rows.removeAt(m_row);
        // Back to the row that was current before addNew. Started on row 2 of 5, the new row is 5;
        // after its removal m_row is 2 again.
        m_row = qBound(0, m_rowBeforeAdd, int(m_rows.size()));
    } else if (m_editMode == EditMode::InProgress) {
        m_rows[m_row] = m_original;
    }
    m_editMode = EditMode::None;
    m_original.clear();
    m_changed.clear();
}

// Writes the one pending edit, if there is one.
void Recordset::flushPending()
{
    if (m_editMode == EditMode::None)
        return;
    if (m_baseTable.isEmpty() || m_idColumn < 0)
        throw DbError(DbError::NotUpdatable,
            QStringLiteral("Die Datensätze stammen nicht aus genau einer Tabelle mit Schlüssel \"id\"."), m_source);
    if (m_editMode == EditMode::Add)
        insertRow();
    else
        updateRow();
    // Reached only after a successful write. After a failure the edit stays, to be corrected and
    // saved again or cancelled. The next setValue takes the saved row as its new original.
    m_editMode = EditMode::None;
    m_original.clear();
    m_changed.clear();
}

// The changed fields that point to a parent table, with their new values. Null names no parent and
// is left out. Needs a pending edit, as m_changed is empty otherwise.
QList<QPair<QString, QVariant>> Recordset::changedParentKeys() const
{
    QList<QPair<QString, QVariant>> keys;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!m_changed.at(i))
            continue;
        const QVariant &value = m_rows.at(m_row).at(i);
        if (!value.isValid() || value.isNull())
            continue;
        if (!SchemaRelations::parentOf(m_baseTable, m_fields.at(i)).isEmpty())
            keys.append({ m_fields.at(i), value });
    }
    return keys;
}

void Recordset::insertRow()
{
    m_connection.ensureOpen(m_source);
    // A row is added only below a parent that exists at the commit: the parent is held before the row is
    // written, so a delete of the parent by another user either waits for the new row (and deletes it
    // too) or has gone first (and the save is refused). The database's own rule refuses it as well.
    const QList<QPair<QString, QVariant>> parents = changedParentKeys();
    if (parents.isEmpty()) {
        writeNewRow();
        return;
    }
    // Hold and insert share one transaction, so the parent is still held when the row is written.
    m_connection.transaction([&] {
        ParentRows::hold(*m_connection.d, m_baseTable, parents, m_source);
        writeNewRow();
    });
}

// Names only the fields that were set, so the database fills in its defaults for the others. Of
// the stored row only the id is read back.
void Recordset::writeNewRow()
{
    ConnectionPrivate *d = m_connection.d.get();
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!m_changed.at(i))
            continue;
        const QString column = m_connection.columnSpelling(m_baseTable, m_fields.at(i));
        if (column.isEmpty())
            throw DbError(DbError::NotUpdatable,
                QStringLiteral("Das Feld \"%1\" gehört nicht zur Tabelle \"%2\".").arg(m_fields.at(i), m_baseTable),
                m_source);
        columns.append(SqlDialect::quote(column));
        marks.append(QStringLiteral("?"));
        values.append(m_rows.at(m_row).at(i));
    }
    QString sql = QStringLiteral("INSERT INTO ") + SqlDialect::quote(m_baseTable);
    // Reached when addNew is followed by a save without any setValue.
    if (columns.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
            + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    // Postgres hands the new id back as a result row of the insert; for the other engine the
    // driver is asked for the last inserted id.
    const QString idColumn = m_connection.columnSpelling(m_baseTable, m_fields.at(m_idColumn));
    if (d->engine == Engine::Postgres)
        sql += QStringLiteral(" RETURNING ") + SqlDialect::quote(idColumn);
    QSqlQuery query(d->db);
    ParentRows::runWrite(*d, query, sql, values, sql);
    QVariant id;
    if (d->engine == Engine::Postgres) {
        if (query.next())
            id = query.value(0);
    } else {
        id = query.lastInsertId();
    }
    // With its id in place, the new row can be changed and saved again without a requery.
    if (id.isValid())
        m_rows[m_row][m_idColumn] = QVariant(id.toInt());
}

// With id 7 and a name changed from A to B, this sets name to B where id is 7 and name is still A.
// Only changed columns are compared, so another user's change to a different column does not block
// the save.
void Recordset::updateRow()
{
    m_connection.ensureOpen(m_source);
    ConnectionPrivate *d = m_connection.d.get();
    // Taken from the row as it was read, so the row is found even if the id field itself was
    // edited.
    const QVariant id = m_original.at(m_idColumn);
    if (!id.isValid())
        throw DbError(DbError::NotUpdatable, QStringLiteral("Der Datensatz hat keinen Schlüssel."), m_source);
    QStringList assignments;
    QStringList conditions;
    QVariantList values;
    QVariantList originals;
    // A plain "=" is never true for Null, so a column that was Null when read would never match;
    // these operators treat two Nulls as equal.
    const QString same
        = d->engine == Engine::Postgres ? QStringLiteral(" IS NOT DISTINCT FROM ?") : QStringLiteral(" IS ?");
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!m_changed.at(i))
            continue;
        const QString column = m_connection.columnSpelling(m_baseTable, m_fields.at(i));
        if (column.isEmpty())
            throw DbError(DbError::NotUpdatable,
                QStringLiteral("Das Feld \"%1\" gehört nicht zur Tabelle \"%2\".").arg(m_fields.at(i), m_baseTable),
                m_source);
        assignments.append(SqlDialect::quote(column) + QStringLiteral("=?"));
        values.append(m_rows.at(m_row).at(i));
        conditions.append(SqlDialect::quote(column) + same);
        originals.append(m_original.at(i));
    }
    if (assignments.isEmpty())
        return;
    const QString idColumn = m_connection.columnSpelling(m_baseTable, m_fields.at(m_idColumn));
    // A row moved to another parent: that parent is held first, as for a new row.
    const QList<QPair<QString, QVariant>> parents = changedParentKeys();
    QString sql = QStringLiteral("UPDATE ") + SqlDialect::quote(m_baseTable) + QStringLiteral(" SET ")
        + assignments.join(QLatin1Char(',')) + QStringLiteral(" WHERE ") + SqlDialect::quote(idColumn)
        + QStringLiteral("=?");
    for (const QString &condition : std::as_const(conditions))
        sql += QStringLiteral(" AND ") + condition;
    // The bound values must follow the order of the marks in the text: new values, then the id,
    // then the old values.
    values.append(id);
    values += originals;
    const auto write = [&] {
        QSqlQuery query(d->db);
        ParentRows::runWrite(*d, query, sql, values, sql);
        // No row matched: it was deleted, or one of the changed columns no longer holds the value
        // that was read.
        if (query.numRowsAffected() == 0)
            throw DbError(DbError::RowChanged,
                QStringLiteral("Der Datensatz wurde seit dem Lesen geändert oder gelöscht und kann nicht "
                               "gespeichert werden."),
                m_source);
    };
    if (parents.isEmpty()) {
        write();
        return;
    }
    m_connection.transaction([&] {
        ParentRows::hold(*d, m_baseTable, parents, m_source);
        write();
    });
}

} // namespace Db
