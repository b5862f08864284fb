#pragma once

#include <ReportPrinter.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

/**
 * The report form's printer control `vp`: the printing layer's control with a log of the tables the
 * report hands to it (format, header, rows, cell settings, border, page), kept when switched on, so the
 * report's sections can be checked table by table. The table calls are forwarded unchanged.
 */
class ReportControl : public ReportPrinter
{
    Q_OBJECT
public:
    /** One cell setting as the report gave it (row and column ReportPrinter::All for every one). */
    struct Setting
    {
        int setting;
        int row;
        int column;
        QVariant value;
    };
    /** One table as the report defined it. */
    struct Table
    {
        QString format;
        QString header;
        QList<QStringList> rows;
        QList<Setting> settings;
        int border = -1;
        int page = 0;
        double marginLeft = 0;
        bool printed = false;
        /** The value last given to exactly this target; invalid when none. */
        QVariant setting(int setting, int row = All, int column = All) const;
        /** The text of a cell (row 0 the header) after every setting. */
        QString cell(int row, int column) const;
    };

    /** One picture drawn outside a table. */
    struct Picture
    {
        QSizeF size;
        double x;
        double y;
        int page;
    };

    explicit ReportControl(QObject *parent = nullptr);

    void setRecording(bool on) { m_recording = on; }
    const QList<Table> &tables() const { return m_tables; }
    const QList<Picture> &pictures() const { return m_pictures; }
    void clearTables() { m_tables.clear(); m_pictures.clear(); }

    /** Takes over page set-up and fonts of another control (for laying out on a scratch control). */
    void copySetupFrom(const ReportPrinter &other);

    void beginTable();
    void addTable(const QString &format, const QString &header, const QString &body);
    void addTable(const QString &format, const QString &header, const QList<QStringList> &rows);
    void endTable();
    void setTableCell(int setting, int row, int column, const QVariant &value);
    void drawPicture(const QImage &picture, double x, double y);

private:
    QList<Picture> m_pictures;
    bool m_recording = false;
    QList<Table> m_tables;
};
