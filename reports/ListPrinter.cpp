#include "ListPrinter.h"

#include "ListStatement.h"

#include <MousePointer.h>
#include <ReportPrinter.h>
#include <UiPrompts.h>
#include <db/DbError.h>
#include <db/Recordset.h>

#include <QDate>
#include <QLocale>

namespace {

/** Table settings of the list's heading row and result rows; the printer control keeps them. */
constexpr int HeadingSetting34 = 34;
constexpr int HeadingSetting35 = 35;
constexpr int HeadingSetting19 = 19;
constexpr int RowSetting3 = 3;

void showError(const QString &text)
{
    UiPrompts::message(text, UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
}

/** Restores the normal pointer however the list ends. */
struct HourglassGuard
{
    HourglassGuard() { modGeneral::SetMousePointer(modGeneral::vbHourglass); }
    ~HourglassGuard() { modGeneral::SetMousePointer(modGeneral::vbDefault); }
};

QString cellText(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

} // namespace

void ListPrinter::generate(const Report &report, const Db::Connection &connection, const Arguments &list)
{
    if (list.Fields.isEmpty() || list.Table.isEmpty() || list.Sort.isEmpty() || list.Layout.isEmpty()
        || list.CustomerId == 0 || !report.vp)
        return;
    ReportPrinter &vp = *report.vp;

    // A list file is plain text: only names the database knows reach the statement.
    const QString refused = ListStatement::check(connection, list.Fields, list.Table, list.Sort);
    if (!refused.isEmpty()) {
        showError(refused);
        return;
    }

    HourglassGuard hourglass;
    Db::Recordset rs;
    const QStringList fields = ListStatement::names(list.Fields);
    try {
        rs.setCursorLocation(Db::CursorLocation::Client);
        rs.setCursorType(Db::CursorType::Keyset);
        rs.open(ListStatement::build(list.Fields, list.Table, list.Sort, list.CustomerId), connection);
        vp.setOrientation(list.Orientation);
        if (!rs.isOpen() || (rs.bof() && rs.eof()))
            return;
        rs.moveFirst();
        vp.setHeaderText(QStringLiteral("Tabulo||v 1.0"));
        vp.setFooterText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat) + QStringLiteral("||Seite %d"));
        vp.startDoc();

        if (report.PrintEmptyLines)
            report.PrintEmptyLines(1);
        if (!list.Title.isEmpty() && report.PrintSectionTitle)
            report.PrintSectionTitle(list.Title, true);

        vp.setTableBorder(ReportPrinter::BorderNone);
        vp.beginTable();
        vp.setTableCell(HeadingSetting34, ReportPrinter::All, ReportPrinter::All, 30);
        vp.setTableCell(HeadingSetting35, ReportPrinter::All, ReportPrinter::All, 30);
        vp.setTableCell(HeadingSetting19, ReportPrinter::All, ReportPrinter::All, 0);
    } catch (const Db::DbError &error) {
        showError(error.description());
        return;
    } catch (const std::exception &error) {
        showError(QString::fromUtf8(error.what()));
        return;
    }

    QString header = QStringLiteral("Total|") + QString(list.Fields).replace(QStringLiteral(", "), QStringLiteral("|"));
    header.remove(u'[').remove(u']');
    vp.addTable(list.Layout, header, QString());
    vp.endTable();

    const int count = rs.recordCount();
    for (; !rs.eof(); rs.moveNext()) {
        vp.addTable(list.Layout, QString(), QString());
        const int position = rs.absolutePosition();
        if (position == 1)
            vp.setTableBorder(ReportPrinter::BorderTop);
        else if (position == count)
            vp.setTableBorder(ReportPrinter::BorderBottom);
        else
            vp.setTableBorder(ReportPrinter::BorderNone);
        vp.setTableCell(RowSetting3, 1, ReportPrinter::All, 1);
        if (report.BackColor1)
            vp.setTableCell(ReportPrinter::CellBackColor, 1, ReportPrinter::All, *report.BackColor1);
        try {
            vp.setTableCell(ReportPrinter::CellText, 1, 1, cellText(rs.value(QStringLiteral("Total"))));
        } catch (const Db::DbError &) {
        }
        for (int k = 0; k < fields.size(); ++k) {
            // A value that is Null or a field the result lacks leaves its cell empty.
            try {
                vp.setTableCell(ReportPrinter::CellText, 1, k + 2, cellText(rs.value(fields.at(k))));
            } catch (const Db::DbError &) {
            }
        }
        vp.endTable();
    }
    vp.endDoc();
}
