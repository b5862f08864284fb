/*
 * Opens record sets for the report sections and turns their values into cell texts in German form.
 * Database failures come back as false or as an invalid variant, so a section can carry on; only a
 * lost connection leaves openSet() as an exception. openSet() also adds to the one QueryStats
 * object behind queryStats(), which the whole program shares.
 */
#include "ReportSupport.h"

#include <Globals.h>

#include <QDate>
#include <QElapsedTimer>
#include <QDateTime>
#include <QLocale>

namespace ReportSupport {

QueryStats &queryStats()
{
    static QueryStats stats;
    return stats;
}

bool openSet(Db::Recordset &set, const QString &sql)
{
    set.setCursorType(Db::CursorType::Keyset);
    set.setCursorLocation(Db::CursorLocation::Client);
    QElapsedTimer timer;
    timer.start();
    QueryStats &stats = queryStats();
    try {
        set.open(sql, modGeneral::DbConnection);
    } catch (const Db::DbError &error) {
        // The failed statement still counts, but its time is not added, because the throw leaves
        // before the timer is read.
        if (error.isConnectionLost()) {
            ++stats.statements;
            throw;
        }
    } catch (...) {
    }
    ++stats.statements;
    stats.nanoseconds += timer.nsecsElapsed();
    // Errors dropped above end here as well, so isOpen() is what tells the caller of a failure.
    return set.isOpen();
}

QLocale reportLocale()
{
    const QLocale system;
    if (system.language() == QLocale::German)
        return system;
    return QLocale(QLocale::German, QLocale::Germany);
}

QString today()
{
    return reportLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
}

QString cellText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return reportLocale().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return reportLocale().toString(value.toDateTime(), QLocale::ShortFormat);
    default:
        return value.toString();
    }
}

bool isBlank(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.toString().isEmpty();
}

QVariant fieldValue(const Db::Recordset &set, const QString &field)
{
    try {
        return set.value(field);
    } catch (...) {
        return QVariant();
    }
}

QVariant fieldValue(const Db::Recordset &set, int column)
{
    try {
        return set.value(column);
    } catch (...) {
        return QVariant();
    }
}

} // namespace ReportSupport
