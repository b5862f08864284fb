#pragma once

#include "GridDataSource.h"

namespace Db {
class Recordset;
}

/**
 * Shows a database record set in the grid: rows are read from its snapshot by position, and the
 * grid's current row moves the set's cursor, so that code reading the set's current row sees the
 * row the user picked. A row or field the set no longer has reads as Null.
 */
class RecordsetDataSource : public GridDataSource
{
public:
    explicit RecordsetDataSource(Db::Recordset *recordset);

    Db::Recordset *recordset() const { return m_recordset; }

    int rowCount() const override;
    int fieldCount() const override;
    QString fieldName(int field) const override;
    QVariant value(int row, int field) const override;
    int currentRow() const override;
    void setCurrentRow(int row) override;

private:
    Db::Recordset *m_recordset;
};
