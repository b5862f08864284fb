/*
 * Prints one user-defined list by checking its definition, running its grouped query and laying
 * each result row out as a table of its own. The checks run in a chain: the first message that is
 * not empty is shown and ends the run before a statement is built. After that the recordset drives
 * the printer control: one table carries the headings, then one follows per record. They share the
 * Layout text, which keeps the columns aligned, and the document is closed after the last row.
 */
#include "ListPrinter.h"

#include "ListStatement.h"
#include "ReportSupport.h"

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

QString ListPrinter::missingEntry(const Arguments &list)
{
    // The order decides which entry is named when several are empty: Table comes before Fields,
    // Sort and Layout. A text of blanks counts as empty.
    const std::pair<const char *, const QString *> required[] = {
        {"Table", &list.Table}, {"Fields", &list.Fields}, {"Sort", &list.Sort}, {"Layout", &list.Layout}};
    for (const auto &[key, value] : required) {
        if (value->trimmed().isEmpty())
            return QStringLiteral("Die Liste ist unvollständig: der Eintrag \"%1\" fehlt oder ist leer.").arg(QLatin1String(key))
                + QStringLiteral(" Die Liste wird nicht gedruckt.");
    }
    return QString();
}

QString ListPrinter::layoutMismatch(const Arguments &list)
{
    const QString ending = QStringLiteral(" Die Liste wird nicht gedruckt.");
    // One width for the count column and one for each field, each a share of the line in per cent.
    const QStringList widths = list.Layout.split(u'|');
    // The fields "Name, Typ" need 2 + 1 = 3 widths, so "10%|45%|45%" fits and "50%|50%" is
    // refused.
    const qsizetype columns = ListStatement::names(list.Fields).size() + 1;
    if (widths.size() != columns)
        return QStringLiteral("Der Eintrag \"Layout\" der Liste passt nicht zu ihren Feldern: er nennt %1, die Liste hat "
                              "%2 Spalten (\"Total\" und jedes Feld).")
                   .arg(widths.size() == 1 ? QStringLiteral("1 Spaltenbreite")
                                           : QStringLiteral("%1 Spaltenbreiten").arg(widths.size()))
                   .arg(columns)
            + ending;
    for (const QString &width : widths) {
        // One leading ">" and one trailing "%" are optional and are cut off before the number is
        // read: ">25%", "25 %" and "25" all become 25. The decimal sign is a point whatever the
        // locale, so "12.5%" passes and "12,5%" is refused.
        QString number = width.trimmed();
        if (number.startsWith(u'>'))
            number.remove(0, 1);
        if (number.endsWith(u'%'))
            number.chop(1);
        bool ok = false;
        const double percent = number.trimmed().toDouble(&ok);
        // 100 is still accepted and 0 is not.
        if (!ok || percent <= 0 || percent > 100)
            return QStringLiteral("Der Eintrag \"Layout\" der Liste enthält die Spaltenbreite \"%1\"; erwartet wird eine "
                                  "Breite in Prozent wie \"25%\" oder \">25%\".")
                       .arg(width)
                + ending;
    }
    return QString();
}

bool ListPrinter::generate(const Report &report, const Db::Connection &connection, const Arguments &list)
{
    if (list.CustomerId == 0 || !report.vp)
        return false;
    ReportPrinter &vp = *report.vp;

    // A definition that is incomplete, names what the database does not know or has widths that do not
    // fit its fields is refused with its reason. A list file is plain text: only names the database
    // knows reach the statement.
    QString refused = missingEntry(list);
    // Each later check runs only while no reason has been found. The entry check has to come
    // first, so that the name check and the column count work on texts that are not blank.
    if (refused.isEmpty())
        refused = ListStatement::check(connection, list.Fields, list.Table, list.Sort);
    if (refused.isEmpty())
        refused = layoutMismatch(list);
    if (!refused.isEmpty()) {
        showError(refused);
        return false;
    }

    // Created only after the checks, so a refusal is shown with the normal pointer. It is declared
    // before the recordset and therefore outlives it: the pointer changes back once the recordset
    // is gone.
    HourglassGuard hourglass;
    Db::Recordset rs;
    const QStringList fields = ListStatement::names(list.Fields);
    try {
        // The cursor is set up before the recordset is opened; the row loop below needs a total
        // count and the position of the current row.
        rs.setCursorLocation(Db::CursorLocation::Client);
        rs.setCursorType(Db::CursorType::Keyset);
        rs.open(ListStatement::build(list.Fields, list.Table, list.Sort, list.CustomerId), connection);
        vp.setOrientation(list.Orientation);
        // Leaving before startDoc is what keeps the document without pages when the customer has
        // no rows.
        if (!rs.isOpen() || (rs.bof() && rs.eof()))
            return true;
        rs.moveFirst();
        vp.setHeaderText(QStringLiteral("Tabulo||v 1.0"));
        vp.setFooterText(ReportSupport::today() + QStringLiteral("||Seite %d"));
        vp.startDoc();

        // Both callbacks are optional; an empty std::function would throw if it were called.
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
        return false;
    } catch (const std::exception &error) {
        showError(QString::fromUtf8(error.what()));
        return false;
    }

    // The heading texts follow the order of the widths: "Name, Typ" becomes "Total|Name|Typ".
    // Brackets are dropped from the headings only.
    QString header = QStringLiteral("Total|") + QString(list.Fields).replace(QStringLiteral(", "), QStringLiteral("|"));
    header.remove(u'[').remove(u']');
    vp.addTable(list.Layout, header, QString());
    vp.endTable();

    const int count = rs.recordCount();
    for (; !rs.eof(); rs.moveNext()) {
        // The row starts without text and its cells are filled one by one below, so a "|" or ";"
        // inside a value is not taken for a separator.
        vp.addTable(list.Layout, QString(), QString());
        const int position = rs.absolutePosition();
        // Positions count from 1. Three rows get a top border, none and a bottom border; a single
        // row is first and last at once and gets the top border, because that test comes first.
        // The border has to be set before endTable prints the row.
        if (position == 1)
            vp.setTableBorder(ReportPrinter::BorderTop);
        else if (position == count)
            vp.setTableBorder(ReportPrinter::BorderBottom);
        else
            vp.setTableBorder(ReportPrinter::BorderNone);
        vp.setTableCell(RowSetting3, 1, ReportPrinter::All, 1);
        // Tested through the optional and not by its value, since 0 is a colour number too.
        if (report.BackColor1)
            vp.setTableCell(ReportPrinter::CellBackColor, 1, ReportPrinter::All, *report.BackColor1);
        try {
            vp.setTableCell(ReportPrinter::CellText, 1, 1, cellText(rs.value(QStringLiteral("Total"))));
        } catch (const Db::DbError &) {
        }
        for (int k = 0; k < fields.size(); ++k) {
            // A value that is Null or a field the result lacks leaves its cell empty.
            try {
                // Column 1 holds the count and k starts at 0, so the first field goes to column 2.
                vp.setTableCell(ReportPrinter::CellText, 1, k + 2, cellText(rs.value(fields.at(k))));
            } catch (const Db::DbError &) {
            }
        }
        vp.endTable();
    }
    vp.endDoc();
    return true;
}
