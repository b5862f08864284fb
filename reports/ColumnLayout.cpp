/*
 * Keeps two lists in step, the whole-twip widths the grid draws (m_columns) and the unrounded
 * widths with their share texts (m_colInfo), and holds a separate row of cell texts for display.
 * setFields or clear comes first, since the other operations work on the columns these create.
 * Typed shares flow from text to width through SetColPercent, dragged borders from width to text
 * through SetColWidth. A rebuild or a drag gives the last column what GetRestPercent finds left,
 * so rounding gaps land there.
 */
#include "ColumnLayout.h"

#include <LegacyRuntime.h>

#include <QLocale>

namespace {

QString withoutMarks(QString text)
{
    return text.remove(u'>').remove(u'%');
}

/** The alignment marker of a share text: its first character when that is not a digit. A minus sign
 *  belongs to the number (a last column can be left with less than nothing), so it is no marker. */
QString markerOf(const QString &percent)
{
    if (percent.isEmpty() || percent.at(0).isDigit() || percent.at(0) == u'-')
        return QString();
    return percent.left(1);
}

} // namespace

double ColumnLayout::shareValue(const QString &text)
{
    return Legacy::val(withoutMarks(text));
}

QString ColumnLayout::shareText(double width) const
{
    return QString::number(Legacy::roundToInteger(width * 100 / usableWidth())) + QLatin1Char('%');
}

// The pointer reaches into m_colInfo and is good only until that list is replaced, as InitColInfo
// and clear do. A name without an entry gives null; of duplicate names the first wins.
ColumnLayout::ColInfo *ColumnLayout::entry(const QString &name)
{
    for (ColInfo &info : m_colInfo) {
        if (info.Name == name)
            return &info;
    }
    return nullptr;
}

void ColumnLayout::setFields(const QStringList &fields)
{
    m_columns.clear();
    m_columns.append({ QStringLiteral("Total"), 0 });
    for (const QString &field : fields)
        m_columns.append({ field, 0 });
    // The entries must exist before fetchRow can read their texts. With two fields and 6000 usable
    // twips the three columns get 2000 each, shown as 33%, 33% and 34%, so the sum is 100.
    InitColInfo(true);
    fetchRow();
    int sum = 0;
    for (const QString &cell : std::as_const(m_cells))
        sum = int(Legacy::roundToInteger(sum + shareValue(cell)));
    showSum(sum);
}

void ColumnLayout::clear()
{
    m_columns.clear();
    m_columns.append({ QStringLiteral("Total"), 0 });
    m_colInfo = { ColInfo() };
    m_cells.clear();
}

// Changes only the drawn width. The entry in m_colInfo keeps its old width and share until
// InitColInfo(false) takes the new width over.
void ColumnLayout::setColumnWidth(int index, int twips)
{
    if (index >= 0 && index < m_columns.size())
        m_columns[index].Width = twips;
}

void ColumnLayout::SetColPercent(const QString &Name, const QString &Percent)
{
    ColInfo *info = entry(Name);
    if (!info)
        return;
    // The text is kept as typed even when no number can be read from it; the width then stays as
    // it was.
    info->Percent = Percent;
    const QString number = withoutMarks(Percent).trimmed();
    bool ok = false;
    // The user's own number format is tried first, then the one with a decimal point, so under a
    // German locale both "33,5" and "33.5" give 33.5.
    double value = QLocale().toDouble(number, &ok);
    if (!ok)
        value = QLocale::c().toDouble(number, &ok);
    if (!ok)
        return;
    info->Width = usableWidth() * value / 100;
    for (Column &column : m_columns) {
        if (column.Key == Name) {
            column.Width = int(Legacy::roundToInteger(info->Width));
            break;
        }
    }
}

void ColumnLayout::SetColWidth(const QString &Name, int NewWidth)
{
    const double oldWidth = GetColWidth(Name);
    if (m_columns.size() < 2)
        return;
    // The difference is split evenly over the other columns. With three columns of 2000 twips,
    // widening the first to 3000 gives a share of -500, so the others shrink to 1500 and the texts
    // become 50%, 25% and 25%.
    const double share = -(NewWidth - oldWidth) / (m_columns.size() - 1);
    for (int i = 0; i < m_colInfo.size(); ++i) {
        ColInfo &info = m_colInfo[i];
        if (info.Name.isEmpty())
            break;
        // The marker has to be taken from the old text before that text is replaced below, or a
        // drag would lose the column's alignment.
        const QString marker = markerOf(info.Percent);
        if (info.Name == Name)
            info.Width = NewWidth;
        else
            info.Width += share;
        // The last entry is handled after the others have their new texts, because GetRestPercent
        // adds those up.
        if (i == m_colInfo.size() - 1)
            info.Percent = marker + GetRestPercent();
        else
            info.Percent = marker + shareText(info.Width);
        if (info.Width < 0) {
            info.Width = 0;
            info.Percent = QStringLiteral("0%");
        }
    }
}

// Not a plain getter: a width of 0 counts as not set, and the entry is then filled with an equal
// part of the usable width and a matching text. Seven columns on 6000 twips give 857.14. The lower
// bound of 1 on the count avoids a division by zero when there are no columns.
double ColumnLayout::GetColWidth(const QString &Name)
{
    const int printed = std::max(1, int(m_columns.size()));
    const double defaultWidth = Legacy::roundHalfEven(usableWidth() * (100.0 / printed) / 100, 2);
    ColInfo *info = entry(Name);
    if (!info)
        return defaultWidth;
    if (info->Width != 0)
        return info->Width;
    info->Width = defaultWidth;
    if (m_columns.isEmpty() || m_columns.last().Key != Name)
        info->Percent = shareText(info->Width);
    else
        info->Percent = GetRestPercent();
    return defaultWidth;
}

QString ColumnLayout::GetColPercent(const QString &Name) const
{
    for (const ColInfo &info : m_colInfo) {
        if (info.Name == Name)
            return info.Percent;
    }
    return QString();
}

// Leaves the last entry's own text out of the sum, so callers can use it to fill that entry. The
// result turns negative when the others exceed 100, as in "-5%" for a sum of 105.
QString ColumnLayout::GetRestPercent() const
{
    qint64 sum = 0;
    for (int i = 0; i + 1 < m_colInfo.size(); ++i)
        sum = Legacy::roundToInteger(sum + shareValue(m_colInfo[i].Percent));
    return QString::number(100 - sum) + QLatin1Char('%');
}

// Rebuilds every entry from m_columns and writes bare shares, so alignment markers are gone
// afterwards. With Reset the columns are first set to equal widths: seven columns on 6000 twips
// get 857 each, six of them show 14% and the last 16%.
void ColumnLayout::InitColInfo(bool Reset)
{
    m_colInfo = QList<ColInfo>(m_columns.size());
    if (Reset && !m_columns.isEmpty()) {
        const int width = int(Legacy::roundToInteger(usableWidth() / m_columns.size()));
        for (Column &column : m_columns)
            column.Width = width;
    }
    for (int c = 0; c < m_columns.size(); ++c) {
        ColInfo &info = m_colInfo[c];
        info.Width = m_columns[c].Width;
        info.Name = m_columns[c].Key;
        info.Percent = c == m_columns.size() - 1 ? GetRestPercent() : shareText(info.Width);
    }
}

void ColumnLayout::fetchRow()
{
    m_cells.clear();
    for (int i = 0; i < m_colInfo.size() && i < m_columns.size(); ++i)
        m_cells << GetColPercent(m_columns[i].Key);
}

QString ColumnLayout::finishCellEdit(const QString &text)
{
    return text.endsWith(u'%') ? text : text + QLatin1Char('%');
}

void ColumnLayout::applyTypedCells(const QStringList &cells)
{
    // The row stays exactly as typed, because a share that cannot be read must remain visible for
    // correction.
    m_cells = cells;
    qint64 sum = 0;
    for (int c = 0; c < m_columns.size() && c < cells.size(); ++c) {
        SetColPercent(m_columns[c].Key, cells[c]);
        sum = Legacy::roundToInteger(sum + shareValue(cells[c]));
    }
    showSum(int(sum));
}

void ColumnLayout::dragColumn(int index, int newWidth)
{
    if (index < 0 || index >= m_columns.size())
        return;
    m_columns[index].Width = newWidth;
    // SetColWidth takes the old width from m_colInfo, not from m_columns, so the assignment above
    // does not disturb the difference it spreads.
    SetColWidth(m_columns[index].Key, newWidth);
    for (int c = 0; c < m_columns.size() && c < m_colInfo.size(); ++c) {
        if (c != index)
            m_columns[c].Width = int(Legacy::roundToInteger(m_colInfo[c].Width));
    }
    m_labelText = QStringLiteral("Aktuelle Breite: 100 %");
    m_labelColor = Qt::black;
    fetchRow();
}

QString ColumnLayout::layoutText() const
{
    return m_cells.join(u'|');
}

void ColumnLayout::applyLayout(const QString &layout)
{
    const QStringList entries = layout.split(u'|');
    // Splitting an empty text still yields one entry, which would match a lone "Total" column,
    // hence the separate test for empty.
    if (!layout.isEmpty() && entries.size() == m_columns.size()) {
        for (int c = 0; c < m_columns.size(); ++c)
            m_columns[c].Width = int(Legacy::roundToInteger(usableWidth() * shareValue(entries[c]) / 100));
        // False keeps the widths just computed; true would level them again. "10%|>45%|45%" on
        // 6000 twips has given 600, 2700 and 2700.
        InitColInfo(false);
        for (int i = 0; i < entries.size() && i < m_colInfo.size(); ++i) {
            if (!entries[i].isEmpty() && !entries[i].at(0).isDigit())
                m_colInfo[i].Percent.prepend(entries[i].at(0));
        }
    }
    fetchRow();
}

// A sum of 90 shows "Aktuelle Breite: 90 % (Differenz = 10%)" in red; exactly 100 shows no
// difference and is black.
void ColumnLayout::showSum(int sum)
{
    m_labelText = QStringLiteral("Aktuelle Breite: ") + QString::number(sum) + QStringLiteral(" % ");
    if (sum != 100)
        m_labelText += QStringLiteral("(Differenz = ") + QString::number(100 - sum) + QStringLiteral("%)");
    m_labelColor = sum != 100 ? QColor(Qt::red) : QColor(Qt::black);
}
