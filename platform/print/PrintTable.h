#pragma once

#include "FontSpec.h"

#include <QImage>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <optional>

/** A table as the reports describe it: columns from a format string, a header row, body rows and settings. */
class PrintTable
{
public:
    struct Column
    {
        double percent = 0;
        bool rightAligned = false;
    };

    PrintTable(const QString &format, const QString &header, const QString &body, const FontSpec &font);
    PrintTable(const QString &format, const QString &header, const QList<QStringList> &rows, const FontSpec &font);

    /** Columns of a format string "40%|>60%"; an entry that is no number gives width 0. */
    static QList<Column> parseFormat(const QString &format);
    /** Rows of a body text: ";" separates rows, "|" cells; a trailing ";" adds no empty row. */
    static QList<QStringList> parseBody(const QString &body);

    const QList<Column> &columns() const { return m_columns; }
    bool hasHeader() const { return m_hasHeader; }
    int rowCount() const { return int(m_rows.size()); }
    void setRowCount(int count);
    /** Text of a cell; row 0 is the header, columns count from 1. */
    QString text(int row, int column) const;
    const FontSpec &font() const { return m_font; }

    /** Applies a setting; see ReportPrinter::setTableCell. */
    void set(int setting, int row, int column, const QVariant &value);
    /** A setting as set for exactly this target, or as it applies to it. */
    QVariant setting(int setting, int row, int column) const;

    /** Background colour number of a cell, when one is set that can be read as a number. */
    std::optional<int> background(int row, int column) const;
    bool bold(int row, int column) const;
    QImage picture(int row, int column) const;
    double minimumHeight(int row) const;

private:
    struct Entry
    {
        int setting;
        int row;
        int column;
        QVariant value;
    };
    QVariant lookup(int setting, int row, int column) const;
    void setText(int row, int column, const QString &text);

    QList<Column> m_columns;
    bool m_hasHeader = false;
    QStringList m_header;
    QList<QStringList> m_rows;
    QList<Entry> m_entries;
    FontSpec m_font;
};
