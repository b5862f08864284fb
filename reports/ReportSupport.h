#pragma once

#include <db/DbError.h>
#include <db/Recordset.h>

#include <QLocale>
#include <QString>
#include <QVariant>

#include <exception>

/** Small helpers the section printers share: steps run with their errors ignored, record sets. */
namespace ReportSupport {

/**
 * Runs one step of a section; whatever it throws is dropped, so the section goes on. A lost connection
 * to the database server is the exception: it ends the whole report (see openSet()).
 */
template<typename Step>
void ignoreErrors(Step &&step)
{
    try {
        step();
    } catch (const Db::DbError &error) {
        if (error.isConnectionLost())
            throw;
    } catch (...) {
    }
}

/**
 * Opens sql on the program's connection (client-side, keyset); false when the query failed. A lost
 * connection that could not be restored is thrown on (Db::DbError, isConnectionLost()): a report
 * that went on would lack whole sections and still look complete.
 */
bool openSet(Db::Recordset &set, const QString &sql);

/** Statements the sections ran and the time they took, for the report benchmark. */
struct QueryStats
{
    qint64 statements = 0;
    qint64 nanoseconds = 0;
};
QueryStats &queryStats();

/** True when the set is open and holds no rows. */
inline bool isEmpty(const Db::Recordset &set) { return set.bof() && set.eof(); }

/** The locale of dates in reports: the user's when it is German-speaking, else German (Germany), as
 *  every other text of a report is German. */
QLocale reportLocale();

/** Today in the short date form of the report locale, as the page footers show it. */
QString today();

/** A database value as a cell text: Null gives the empty text, dates the short date form. */
QString cellText(const QVariant &value);

/** Null and the empty text count as empty. */
bool isBlank(const QVariant &value);

/** The field's value of the current row, or an invalid variant when it cannot be read. */
QVariant fieldValue(const Db::Recordset &set, const QString &field);
QVariant fieldValue(const Db::Recordset &set, int column);

} // namespace ReportSupport
