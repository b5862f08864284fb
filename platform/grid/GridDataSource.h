#pragma once

#include <QString>
#include <QVariant>

/**
 * What the grid needs of the rows it shows: a snapshot of rows and named fields, read by
 * position without moving anything, and a current row that follows the grid's selection.
 * The main window's record set is shown through this; tests use small in-memory tables.
 */
class GridDataSource
{
public:
    virtual ~GridDataSource() = default;

    virtual int rowCount() const = 0;
    virtual int fieldCount() const = 0;
    /** The field's name in its real spelling. */
    virtual QString fieldName(int field) const = 0;
    /** The value of one cell; a null QVariant stands for Null. */
    virtual QVariant value(int row, int field) const = 0;
    /** The current row, -1 when there is none. */
    virtual int currentRow() const = 0;
    /** Moves to a row; -1 leaves every row (no current row). */
    virtual void setCurrentRow(int row) = 0;
};
