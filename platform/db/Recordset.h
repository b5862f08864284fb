#pragma once

#include "Command.h"
#include "Connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class QSqlQuery;

namespace Db {

enum class CursorLocation { Server = 2, Client = 3 };
enum class CursorType { Unspecified = -1, ForwardOnly = 0, Keyset = 1, Dynamic = 2, Static = 3 };
enum class LockType { Unspecified = -1, ReadOnly = 1, Pessimistic = 2, Optimistic = 3, BatchOptimistic = 4 };
/** What is pending on the current row: nothing, changed fields, or a new row. */
enum class EditMode { None = 0, InProgress = 1, Add = 2 };

/**
 * The rows of one query as a client-side snapshot: every row is read when the set is opened, so
 * recordCount() is exact and any row can be read without moving the cursor.
 *
 * The cursor works like Tabulo always used it: bof() before the first row, eof() after the last, both
 * at once when the set is empty; absolutePosition() counts from 1. Fields are found by name without
 * regard to case, or by position; names come back in their real spelling. A Null value is an invalid
 * QVariant, distinct from an empty text.
 *
 * Changes: setValue() on the current row (or after addNew()) marks the field; update() or
 * updateBatch() writes only the marked fields of a set read from one table with an id column. A new
 * row gets its id read back into the field "id". An empty text given to an integer column is stored
 * as Null. An update whose row was changed or removed meanwhile is a DbError (RowChanged). Moving the
 * cursor while a change is pending writes it first.
 *
 * Cursor location, cursor type and lock type are kept as set (the grid uses client, keyset,
 * optimistic); every set behaves as the client-side snapshot described here.
 */
class Recordset
{
public:
    /** Value of absolutePosition() before the first and after the last row. */
    static constexpr int PositionBof = -2;
    static constexpr int PositionEof = -3;

    Recordset();
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;
    Recordset(Recordset &&other) noexcept;
    Recordset &operator=(Recordset &&other) noexcept;

    CursorLocation cursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(CursorLocation location) { m_cursorLocation = location; }
    CursorType cursorType() const { return m_cursorType; }
    void setCursorType(CursorType type) { m_cursorType = type; }
    LockType lockType() const { return m_lockType; }
    void setLockType(LockType type) { m_lockType = type; }

    /** Runs source on the connection and reads all its rows; a set that is open is closed first.
     *  Throws DbError; the set is then closed. */
    void open(const QString &source, const Connection &connection, const QVariantList &parameters = QVariantList());
    /** Opens the command's text with its parameters on its connection. */
    void open(const Command &command);
    /** Runs the same source again. */
    void requery();
    /** Drops the rows; pending changes are lost. Nothing happens when the set is closed. */
    void close();
    bool isOpen() const { return m_open; }
    /** 1 when open, 0 when closed. */
    int state() const { return m_open ? 1 : 0; }
    /** The statement as the caller gave it. */
    QString source() const { return m_source; }
    Connection activeConnection() const { return m_connection; }

    int recordCount() const;
    bool bof() const;
    bool eof() const;
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    /** 1-based position of the current row, PositionBof or PositionEof. */
    int absolutePosition() const;
    void setAbsolutePosition(int position);
    /** 0-based index of the current row: -1 at bof(), recordCount() at eof(). */
    int currentRow() const;

    int fieldCount() const;
    QString fieldName(int column) const;
    QStringList fieldNames() const;
    /** Index of a field matched without regard to case; -1 when there is none. */
    int fieldIndex(const QString &name) const;

    /** Value of the current row; DbError at bof()/eof() or for an unknown field. */
    QVariant value(const QString &field) const;
    QVariant value(int column) const;
    /** Value of any row (0-based) without moving the cursor; DbError when out of range. */
    QVariant value(int row, int column) const;

    /** Assigns a field of the current (or new) row; written by update(). */
    void setValue(const QString &field, const QVariant &value);
    void setValue(int column, const QVariant &value);
    /** Appends an empty row and makes it current; update() inserts it. */
    void addNew();
    /** Writes the pending change of the current row. Nothing happens when none is pending. */
    void update();
    /** Writes pending changes (the snapshot keeps at most one pending row, so this is update()). */
    void updateBatch();
    /** Drops the pending change; a new row disappears and the cursor returns where addNew() found it. */
    void cancelUpdate();
    EditMode editMode() const { return m_editMode; }

    /** The table that update() writes to (real spelling), or empty when the set cannot be updated. */
    QString baseTable() const { return m_baseTable; }

private:
    void ensureOpen() const;
    void ensureCurrent() const;
    void readRows(QSqlQuery &query);
    void flushPending();
    void insertRow();
    void writeNewRow();
    /** The parent key fields of the pending row that are set, with their values. */
    QList<QPair<QString, QVariant>> changedParentKeys() const;
    void updateRow();
    QVariant storedValue(int column, const QVariant &value) const;

    Connection m_connection;
    QString m_source;
    QVariantList m_parameters;
    CursorLocation m_cursorLocation = CursorLocation::Client;
    CursorType m_cursorType = CursorType::Unspecified;
    LockType m_lockType = LockType::Unspecified;
    bool m_open = false;
    QStringList m_fields;
    QList<bool> m_integerField;
    QList<QVariantList> m_rows;
    int m_row = -1;
    QString m_baseTable;
    int m_idColumn = -1;
    EditMode m_editMode = EditMode::None;
    QVariantList m_original;
    QList<bool> m_changed;
    int m_rowBeforeAdd = -1;
};

} // namespace Db
