#pragma once

#include <QString>

#include <functional>
#include <optional>

class ReportPrinter;
namespace Db {
class Connection;
}

/**
 * Prints a user-defined list into the report form's printer control: the distinct combinations of the
 * list's fields among one customer's rows of its table, each with its count in the column "Total",
 * under the page header "Tabulo | v 1.0", a footer with the date and the page number and the list's
 * title. Names a list file gives that the database does not know print nothing and are reported.
 */
class ListPrinter
{
public:
    /** What list printing uses of the report form. */
    struct Report
    {
        ReportPrinter *vp = nullptr;
        /** Prints Count empty lines unless they would start a page. */
        std::function<void(int Count)> PrintEmptyLines;
        /** Prints a section heading. */
        std::function<void(const QString &Title, bool Flag)> PrintSectionTitle;
        /** The background of the result rows, as a colour number; none: no background. */
        std::optional<int> BackColor1;
    };

    /** The arguments of one list, as the list file or the designer hold them. */
    struct Arguments
    {
        QString Title;
        QString Fields;
        QString Table;
        QString Sort;
        QString Layout;
        qint16 Orientation = 0;
        qint32 CustomerId = 0;
    };

    /**
     * Runs the list's query on the connection and lays it out on report.vp; the document stays there
     * for the caller to show. False when there is nothing to show: no customer, or a definition that
     * was refused (the user has been told why). A customer without rows gives true and no pages.
     */
    static bool generate(const Report &report, const Db::Connection &connection, const Arguments &list);
    /** The message for a list whose Table, Fields, Sort or Layout is empty; empty when none is. */
    static QString missingEntry(const Arguments &list);
    /** The message for a Layout that does not give one width in per cent for "Total" and each field;
     *  empty when it does. */
    static QString layoutMismatch(const Arguments &list);
};
