#pragma once

#include "GridDataSource.h"

#include <QSet>
#include <QStringList>
#include <QVariantList>

#include <functional>

/** Rows held in memory, or made up on demand, that note which rows the grid reads. */
class MemoryDataSource : public GridDataSource
{
public:
    MemoryDataSource(QStringList fields, QList<QVariantList> rows)
        : m_fields(std::move(fields))
        , m_rows(std::move(rows))
        , m_count(int(m_rows.size()))
    {
    }
    /** A large table whose cells are computed, so that only reads cost anything. */
    MemoryDataSource(QStringList fields, int rowCount, std::function<QVariant(int, int)> cell)
        : m_fields(std::move(fields))
        , m_count(rowCount)
        , m_cell(std::move(cell))
    {
    }

    int rowCount() const override { return m_count; }
    int fieldCount() const override { return int(m_fields.size()); }
    QString fieldName(int field) const override { return m_fields.value(field); }
    QVariant value(int row, int field) const override
    {
        m_read.insert(row);
        return m_cell ? m_cell(row, field) : m_rows.value(row).value(field);
    }
    int currentRow() const override { return m_current; }
    void setCurrentRow(int row) override { m_current = row; }

    const QSet<int> &rowsRead() const { return m_read; }
    void forgetReads() { m_read.clear(); }

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
    int m_count = 0;
    std::function<QVariant(int, int)> m_cell;
    int m_current = 0;
    mutable QSet<int> m_read;
};
