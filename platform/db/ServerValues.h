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

/**
 * How many digits after the second a point in time keeps: 0 is a date without time. DateTime steps in
 * 1/300 second (.000, .003, .007), SmallDateTime in whole minutes.
 */
enum class DateForm { Date = 0, SmallDateTime = 1, DateTime = 3, DateTime2 = 7 };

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
/**
 * The whole number a value gives as SQL Server converts it to a whole number of bytes (1, 2, 4 or 8)
 * bytes: a fraction is cut, a number text read. Sets *error to the German message when it is none or
 * out of the type's range.
 */
qint64 whole(const QString &text, int bytes, QString *error);
/** Like whole(), for a number SQLite holds as a fraction. */
qint64 whole(double value, int bytes, QString *error);
/** SQL Server's text-comparison rules: LIKE with %, _ and [classes], without regard to case. */
bool like(QStringView value, QStringView pattern);
/** Texts compared without regard to case and trailing blanks, accents apart (0 when equal). */
int compareWithoutCase(QStringView a, QStringView b);

/** The message for a text that is no value of the type. */
QString notConvertible(const QString &value, const QString &type);
/** The message for a number too large for its type. */
QString overflow(const QString &value, const QString &type);
/** The message for a division by zero. */
QString divisionByZero();

/** Registers the functions on an open SQLite connection; false when the driver gives no handle. */
bool registerOn(const QSqlDatabase &db);

/** The SQLite functions the dialect's casts call. */
inline constexpr char dateFunction[] = "tabulo_datetime";
inline constexpr char decimalFunction[] = "tabulo_decimal";
inline constexpr char bitFunction[] = "tabulo_bit";
inline constexpr char integerFunction[] = "tabulo_integer";
inline constexpr char divideFunction[] = "tabulo_divide";
inline constexpr char moduloFunction[] = "tabulo_modulo";
inline constexpr char likeFunction[] = "tabulo_like";
/** The collation of texts without regard to case (unique indexes of text columns). */
inline constexpr char caseFreeCollation[] = "TABULO_CI";

} // namespace ServerValues

} // namespace Db
