#pragma once

#include "GridColumnType.h"

#include <QAbstractTableModel>
#include <QList>

class GridDataSource;

/**
 * A column per field of a GridDataSource and a row per record. Cells are read from the
 * source only when a view asks for them, so a large table costs what is on screen.
 */
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        /** The cell's value as the source holds it (null for Null), for sorting and tests. */
        RawValueRole = Qt::UserRole + 1,
    };

    explicit GridModel(QObject *parent = nullptr);

    /** Binds the model to a source (not owned); nullptr leaves it empty. Resets the model. */
    void setDataSource(GridDataSource *source);
    GridDataSource *dataSource() const { return m_source; }

    void setColumnType(int column, GridColumnType type);
    GridColumnType columnType(int column) const;

    /** The column of a field name, matched without regard to case; -1 when there is none. */
    int columnOf(const QString &name) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    /** True when a flag value counts as ticked. */
    static bool isTicked(const QVariant &value);
    /** The text the grid shows for a value. */
    static QString displayText(const QVariant &value);
    /** A text of several lines as one: its first line that is not blank, and " …" when more follow. */
    static QString oneLine(const QString &text);

private:
    GridDataSource *m_source = nullptr;
    int m_rows = 0;
    int m_columns = 0;
    QStringList m_names;
    QList<GridColumnType> m_types;
};
