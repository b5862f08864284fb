/*
 * Feeds the grid from a record set and moves its cursor. A null or closed set counts as 0 rows and
 * 0 fields. The methods value, currentRow and setCurrentRow test the row count first, so they stop
 * before touching such a set.
 */
#include "RecordsetDataSource.h"

#include <db/DbError.h>
#include <db/Recordset.h>

RecordsetDataSource::RecordsetDataSource(Db::Recordset *recordset)
    : m_recordset(recordset)
{
}

int RecordsetDataSource::rowCount() const
{
    return m_recordset && m_recordset->isOpen() ? m_recordset->recordCount() : 0;
}

int RecordsetDataSource::fieldCount() const
{
    return m_recordset && m_recordset->isOpen() ? m_recordset->fieldCount() : 0;
}

QString RecordsetDataSource::fieldName(int field) const
{
    return fieldCount() > field ? m_recordset->fieldName(field) : QString();
}

QVariant RecordsetDataSource::value(int row, int field) const
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount())
        return {};
    try {
        return m_recordset->value(row, field);
    } catch (const Db::DbError &) {
        return {};
    }
}

int RecordsetDataSource::currentRow() const
{
    if (rowCount() == 0)
        return -1;
    const int row = m_recordset->currentRow();
    // A cursor before the first row or past the last one is reported as -1, no current row.
    return row >= 0 && row < m_recordset->recordCount() ? row : -1;
}

void RecordsetDataSource::setCurrentRow(int row)
{
    if (row >= rowCount() || rowCount() == 0)
        return;
    try {
        if (row < 0) {
            // No row chosen: the set stands before its first row, on no record.
            m_recordset->moveFirst();
            m_recordset->movePrevious();
            return;
        }
        // Grid rows count from 0 and absolute positions from 1, so row 0 goes to position 1.
        m_recordset->setAbsolutePosition(row + 1);
    } catch (const Db::DbError &) {
        // A pending change that cannot be written keeps the cursor where it was.
    }
}
