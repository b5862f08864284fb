/*
 * Turns the rows and fields of a data source into what Qt's item views ask for. Binding a source
 * fixes the row and column counts and the field names, while cell values are fetched from the
 * source on each request. A column's type then decides whether a cell answers with text or with a
 * check state. The static helpers hold the rules for both answers and need no bound source.
 */
#include "GridModel.h"

#include <QRegularExpression>

#include "GridDataSource.h"

#include <QDate>
#include <QDateTime>

GridModel::GridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void GridModel::setDataSource(GridDataSource *source)
{
    beginResetModel();
    // The pointer is kept, so the source must live until another one, or nullptr, is bound.
    m_source = source;
    // The counts are taken once, with a negative one read as 0. Rows the source gains later show
    // only after binding again.
    m_rows = source ? std::max(0, source->rowCount()) : 0;
    m_columns = source ? std::max(0, source->fieldCount()) : 0;
    m_names.clear();
    m_names.reserve(m_columns);
    for (int c = 0; c < m_columns; ++c)
        m_names.append(source->fieldName(c));
    // Every bind puts all columns back to Text, so types have to be set after the source.
    m_types = QList<GridColumnType>(m_columns, GridColumnType::Text);
    endResetModel();
}

void GridModel::setColumnType(int column, GridColumnType type)
{
    if (column < 0 || column >= m_columns || m_types[column] == type)
        return;
    m_types[column] = type;
    // With no rows there is no valid last index to name, and no cell to repaint.
    if (m_rows > 0)
        emit dataChanged(index(0, column), index(m_rows - 1, column));
}

GridColumnType GridModel::columnType(int column) const
{
    return column >= 0 && column < m_columns ? m_types[column] : GridColumnType::Text;
}

int GridModel::columnOf(const QString &name) const
{
    // If two fields differ only in case, the leftmost one is found.
    for (int c = 0; c < m_names.size(); ++c) {
        if (m_names[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    // The check also keeps the column within m_types, which is read next without a test of its
    // own.
    if (!m_source || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const bool checkBox = m_types[index.column()] == GridColumnType::CheckBox;
    switch (role) {
    case Qt::DisplayRole:
        if (checkBox)
            return {};
        return displayText(m_source->value(index.row(), index.column()));
    case Qt::CheckStateRole:
        if (!checkBox)
            return {};
        return isTicked(m_source->value(index.row(), index.column())) ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole: {
        // A note of several lines shows its first line; the whole text comes as a tip.
        if (checkBox)
            return {};
        const QVariant value = m_source->value(index.row(), index.column());
        if (value.typeId() != QMetaType::QString)
            return {};
        const QString text = value.toString();
        return text.contains(u'\n') || text.contains(u'\r') ? QVariant(text) : QVariant();
    }
    case RawValueRole:
        return m_source->value(index.row(), index.column());
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns ? QVariant(m_names[section]) : QVariant();
    return section + 1;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The grid only shows rows; records are changed in their editors.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // The model overrides no setData, so clicking the box leaves the value as it is.
    if (m_types[index.column()] == GridColumnType::CheckBox)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool GridModel::isTicked(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    if (ok)
        return number != 0.0;
    const QString text = value.toString().trimmed();
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("wahr"), Qt::CaseInsensitive) == 0;
}

QString GridModel::oneLine(const QString &text)
{
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    // For "\r\n \r\nCall \r\nMonday" the lines are "", " ", "Call " and "Monday": first stops at
    // 2, more becomes true, and the result is "Call …".
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    qsizetype first = 0;
    while (first < lines.size() && lines.at(first).trimmed().isEmpty())
        ++first;
    if (first == lines.size())
        return QString();
    bool more = false;
    for (qsizetype i = first + 1; i < lines.size() && !more; ++i)
        more = !lines.at(i).trimmed().isEmpty();
    QString line = lines.at(first);
    // Only the end is trimmed; an indent at the start of the line stays.
    while (line.endsWith(u' ') || line.endsWith(u'\t'))
        line.chop(1);
    return more ? line + QStringLiteral(" \u2026") : line;
}

QString GridModel::displayText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return QLocale().toString(value.toDateTime(), QLocale::ShortFormat);
    case QMetaType::Double:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, with the
        // locale's decimal sign.
        return QLocale().toString(value.toDouble(), 'g', 15);
    default:
        return oneLine(value.toString());
    }
}
