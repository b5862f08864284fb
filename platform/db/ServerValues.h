#pragma once

#include <QString>

class QSqlDatabase;

namespace Db {

/**
 * Values converted as SQL Server converts them: texts read as dates, numbers rounded to a scale, texts
 * and numbers read as bit. SQLite gets these conversions as functions of its connections, together
 * with upper() and lower() for every letter (its own change only A to Z).
 */
namespace ServerValues {

/** How many digits after the second a point in time keeps: 0 is a date without time. */
enum class DateForm { Date = 0, DateTime = 3, DateTime2 = 7 };

/**
 * The point in time a text names, in the form SQLite keeps dates in ("2024-03-01 12:30:00.000", with
 * seven digits for DateTime2); empty when it is none. Texts are ISO dates ("2024-03-01T00:00:00.000",
 * "20240301") or German ones ("01.03.2024 12:30").
 */
QString date(const QString &text, DateForm form);
/** The text of a decimal number rounded half away from zero to scale digits; empty when text is no
 *  number. */
QString rounded(const QString &text, int scale);
/** 1 or 0 for a number, "True" or "False"; -1 for any other text. */
int bit(const QString &text);

/** The message for a text that is no value of the type. */
QString notConvertible(const QString &value, const QString &type);

/** Registers the functions on an open SQLite connection; false when the driver gives no handle. */
bool registerOn(const QSqlDatabase &db);

/** The SQLite functions the dialect's casts call. */
inline constexpr char dateFunction[] = "tabulo_datetime";
inline constexpr char decimalFunction[] = "tabulo_decimal";
inline constexpr char bitFunction[] = "tabulo_bit";

} // namespace ServerValues

} // namespace Db
