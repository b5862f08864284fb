#pragma once

#include <QString>
#include <QtGlobal>

/** Look-ups and deletes by one key column, on DbConnection. */
namespace modGeneral {

/**
 * The id of the first row of Table whose Field equals Value, or 0 when there is none.
 * Table and Field must name a table and column of the database (checked before anything runs);
 * failures throw Db::DbError, a Null id included.
 */
qint32 LookupId(const QString &Table, const QString &Field, qint32 Value);
/** The Name of the first row of Table whose Field equals Value, or "" when there is none. */
QString LookupName(const QString &Table, const QString &Field, qint32 Value);
/** Deletes every row of Table whose Field equals Value; always returns 0. */
qint32 DeleteWhere(const QString &Table, const QString &Field, qint32 Value);

} // namespace modGeneral
