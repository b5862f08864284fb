#pragma once

#include <db/Recordset.h>

#include <QString>
#include <QVariant>

#include <exception>

/** Small helpers the section printers share: steps run with their errors ignored, record sets. */
namespace ReportSupport {

/** Runs one step of a section; whatever it throws is dropped, so the section goes on. */
template<typename Step>
void ignoreErrors(Step &&step)
{
    try {
        step();
    } catch (...) {
    }
}

/** Opens sql on the program's connection (client-side, keyset); false when the query failed. */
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

/** A database value as a cell text: Null gives the empty text, dates the short date form. */
QString cellText(const QVariant &value);

/** Null and the empty text count as empty. */
bool isBlank(const QVariant &value);

/** The field's value of the current row, or an invalid variant when it cannot be read. */
QVariant fieldValue(const Db::Recordset &set, const QString &field);
QVariant fieldValue(const Db::Recordset &set, int column);

} // namespace ReportSupport
