/*
 * Computes conversions, division, LIKE, REPLACE and text comparison by SQL Server's rules and
 * makes them available inside SQLite. registerOn ties the functions and the collation to one
 * connection, so each connection needs its own call before a statement uses them. SQLite then
 * calls the small functions at the top, which give Null for a Null value, read the other arguments
 * and hand the computing to the helpers further down. A value that cannot be converted becomes an
 * SQLite error with a German text, which makes the statement fail instead of storing a wrong
 * value.
 */
#include "ServerValues.h"

#include "SqliteLibrary.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTime>
#include <QVariant>

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace Db::ServerValues {

namespace {

// Groups: 1 sign, 2 digits before the point, 3 digits after it, 4 exponent. Either digit group may
// be missing, so a blank text or a lone "-" matches as well; callers have to check that groups 2
// and 3 are not both empty. The exponent is held to four digits, which limits the zeros rounded()
// may have to add.
const QRegularExpression &numberPattern()
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*([-+]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([-+]?\\d{1,4}))?\\s*$"));
    return number;
}

QString text(sqlite3_value *value)
{
    // The text has to be fetched before its length: sqlite3_value_text may convert the value, and
    // sqlite3_value_bytes then counts the bytes of the converted form.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return bytes ? QString::fromUtf8(bytes, sqlite3_value_bytes(value)) : QString();
}

void resultText(sqlite3_context *context, const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which are gone when this function returns.
    sqlite3_result_text(context, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context *context, const QString &message)
{
    const QByteArray bytes = message.toUtf8();
    sqlite3_result_error(context, bytes.constData(), int(bytes.size()));
}

// upper() and lower() for every letter, as SQL Server changes them.
void upperCase(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL)
        sqlite3_result_null(context);
    else
        resultText(context, text(arguments[0]).toUpper());
}

void lowerCase(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL)
        sqlite3_result_null(context);
    else
        resultText(context, text(arguments[0]).toLower());
}

// CAST(value AS datetime): a value that is no date is an error, as on SQL Server, never Null.
void toDate(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QString value = text(arguments[0]);
    // Qualified because the local variable of the same name already hides the function here. The
    // second argument is the number of a DateForm.
    const QString date = ServerValues::date(value, DateForm(sqlite3_value_int(arguments[1])));
    if (date.isEmpty())
        resultError(context,
            QStringLiteral("Der Text \"%1\" ist kein Datum, das die Datenbank lesen kann.").arg(value.left(100)));
    else
        resultText(context, date);
}

// CAST(value AS decimal(p, s)) and money: rounded to the scale; with the precision p as a third
// argument, a number with more whole digits than p - s is an overflow, as on SQL Server.
void toDecimal(sqlite3_context *context, int count, sqlite3_value **arguments)
{
    const int scale = sqlite3_value_int(arguments[1]);
    // 0 stands for the call without a precision, where the count of whole digits is not checked.
    const int precision = count > 2 ? sqlite3_value_int(arguments[2]) : 0;
    QString value;
    switch (sqlite3_value_type(arguments[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(context);
        return;
    case SQLITE_INTEGER:
        value = QString::number(sqlite3_value_int64(arguments[0]));
        break;
    // Large numbers come out with an exponent, such as 1e+20; rounded() reads that and writes the
    // digits out.
    case SQLITE_FLOAT:
        // A binary fraction as the shortest decimal that reads back as it (12.555, not 12.55499...).
        value = QString::number(sqlite3_value_double(arguments[0]), 'g', 15);
        break;
    default:
        value = text(arguments[0]);
        break;
    }
    // Empty means the value is no number. A blank text counts as none here, while whole() reads it
    // as 0.
    const QString result = rounded(value, scale);
    if (result.isEmpty()) {
        resultError(context, notConvertible(value, QStringLiteral("decimal")));
        return;
    }
    QString digits = result;
    digits.remove(QLatin1Char('-'));
    const QString wholeDigits = digits.section(QLatin1Char('.'), 0, 0);
    // Checked after rounding, since rounding can add a digit: 99.995 as decimal(4, 2) becomes
    // 100.00, whose three whole digits exceed 4 - 2. A whole part of "0" takes no digit, so 0.5
    // fits decimal(2, 2).
    if (precision > 0 && wholeDigits != QLatin1String("0") && wholeDigits.size() > precision - scale) {
        resultError(context, overflow(value, QStringLiteral("decimal(%1, %2)").arg(precision).arg(scale)));
        return;
    }
    bool whole = false;
    // Succeeds for a result without a decimal point that fits 64 bits, which is then stored as an
    // exact integer. With a scale above 0 the text has a point, so even 5.00 goes on to the
    // floating-point result.
    const qint64 number = result.toLongLong(&whole);
    if (whole) {
        sqlite3_result_int64(context, number);
        return;
    }
    // SQLite holds a fraction as a binary number of 15 to 17 digits: more are not kept exactly.
    QString significant = digits;
    // Zeros at both ends cost no accuracy and are not counted: 0.00120 has the two digits "12",
    // 1200.50 the five digits "12005".
    significant.remove(QLatin1Char('.'));
    while (significant.startsWith(QLatin1Char('0')))
        significant.remove(0, 1);
    while (significant.endsWith(QLatin1Char('0')))
        significant.chop(1);
    if (significant.size() > 15) {
        resultError(context,
            QStringLiteral("Die Zahl \"%1\" hat mehr Stellen, als diese Datenbank in einer Zahl mit Nachkommastellen "
                           "genau speichern kann (15).")
                .arg(result));
        return;
    }
    sqlite3_result_double(context, result.toDouble());
}

void toBit(sqlite3_context *context, int, sqlite3_value **arguments)
{
    switch (sqlite3_value_type(arguments[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(context);
        return;
    case SQLITE_INTEGER:
        sqlite3_result_int(context, sqlite3_value_int64(arguments[0]) != 0 ? 1 : 0);
        return;
    // Tested as a fraction and not cut first, so 0.4 gives 1.
    case SQLITE_FLOAT:
        sqlite3_result_int(context, sqlite3_value_double(arguments[0]) != 0 ? 1 : 0);
        return;
    default:
        break;
    }
    const QString value = text(arguments[0]);
    const int result = bit(value);
    if (result < 0)
        resultError(context, notConvertible(value, QStringLiteral("bit")));
    else
        sqlite3_result_int(context, result);
}

// CAST(value AS int) and a value stored in a whole-number column: cut, range checked, never 0 for a word.
void toInteger(sqlite3_context *context, int, sqlite3_value **arguments)
{
    // 1, 2 or 4 bytes select tinyint, smallint or int; any other number is treated as bigint.
    const int bytes = sqlite3_value_int(arguments[1]);
    QString error;
    qint64 result = 0;
    switch (sqlite3_value_type(arguments[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(context);
        return;
    case SQLITE_INTEGER:
        // Goes through text to share the range check; the overload for double could not hold every
        // 64-bit number exactly.
        result = whole(QString::number(sqlite3_value_int64(arguments[0])), bytes, &error);
        break;
    case SQLITE_FLOAT:
        result = whole(sqlite3_value_double(arguments[0]), bytes, &error);
        break;
    default:
        result = whole(text(arguments[0]), bytes, &error);
        break;
    }
    // The error text alone tells failure from success, because a failed conversion also returns 0.
    if (!error.isEmpty())
        resultError(context, error);
    else
        sqlite3_result_int64(context, result);
}

// a / b and a % b as SQL Server computes them: whole numbers stay whole, a division by zero is an error.
void divideOrModulo(sqlite3_context *context, sqlite3_value **arguments, bool modulo)
{
    sqlite3_value *a = arguments[0];
    sqlite3_value *b = arguments[1];
    // The numeric type turns a text that reads as a number into one: '12' counts as an integer,
    // while 'abc' stays text and is refused below.
    const int typeA = sqlite3_value_numeric_type(a);
    const int typeB = sqlite3_value_numeric_type(b);
    // Null is tested before zero, so Null divided by 0 is Null and no error.
    if (typeA == SQLITE_NULL || typeB == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // Both results are cut toward zero: -7 / 2 gives -3 and -7 % 2 gives -1.
    if (typeA == SQLITE_INTEGER && typeB == SQLITE_INTEGER) {
        const qint64 x = sqlite3_value_int64(a);
        const qint64 y = sqlite3_value_int64(b);
        if (y == 0) {
            resultError(context, divisionByZero());
            return;
        }
        // The quotient would be 2^63, one more than a qint64 holds. C++ leaves both / and %
        // undefined for this pair, so the remainder is refused too.
        if (x == std::numeric_limits<qint64>::min() && y == -1) {
            resultError(context, overflow(QString::number(x), QStringLiteral("bigint")));
            return;
        }
        sqlite3_result_int64(context, modulo ? x % y : x / y);
        return;
    }
    if (typeA == SQLITE_TEXT || typeA == SQLITE_BLOB || typeB == SQLITE_TEXT || typeB == SQLITE_BLOB) {
        // When both sides are words, the message names the left one.
        const QString word = text(typeA == SQLITE_TEXT || typeA == SQLITE_BLOB ? a : b);
        resultError(context, notConvertible(word, QStringLiteral("float")));
        return;
    }
    const double x = sqlite3_value_double(a);
    const double y = sqlite3_value_double(b);
    if (y == 0) {
        resultError(context, divisionByZero());
        return;
    }
    // fmod keeps the sign of the dividend, like % on whole numbers: -7.5 and 2 give -1.5.
    sqlite3_result_double(context, modulo ? std::fmod(x, y) : x / y);
}

void divide(sqlite3_context *context, int, sqlite3_value **arguments)
{
    divideOrModulo(context, arguments, false);
}

void remainder(sqlite3_context *context, int, sqlite3_value **arguments)
{
    divideOrModulo(context, arguments, true);
}

// replace() finds what it replaces without regard to case, as SQL Server's REPLACE does.
void replaceWithoutCase(sqlite3_context *context, int, sqlite3_value **arguments)
{
    for (int i = 0; i < 3; ++i) {
        if (sqlite3_value_type(arguments[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    QString value = text(arguments[0]);
    const QString from = text(arguments[1]);
    const QString to = text(arguments[2]);
    // An empty search text would be found at every position and the loop would not end; the value
    // stays as it is.
    if (!from.isEmpty()) {
        // The search goes on behind the inserted text, so a replacement that contains the searched
        // text is not replaced again: "aXbx" with "x" to "xx" becomes "axxbxx".
        for (qsizetype at = value.indexOf(from, 0, Qt::CaseInsensitive); at >= 0;
             at = value.indexOf(from, at + to.size(), Qt::CaseInsensitive))
            value.replace(at, from.size(), to);
    }
    resultText(context, value);
}

void likeWithoutCase(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The value comes first and the pattern second.
    sqlite3_result_int(context, like(text(arguments[0]), text(arguments[1])) ? 1 : 0);
}

// SQL Server's default collation: German order without regard to case, accents apart, trailing blanks
// ignored.
QCollator caseFreeCollator()
{
    QCollator collator(QLocale(QLocale::German, QLocale::Germany));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits are compared one by one, so "10" sorts before "9", and punctuation counts, so "a-b"
    // and "ab" differ.
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

// Shared by the collation and compareWithoutCase, so both call the same texts equal. Only the
// views are shortened, not the texts; blanks at the start still count.
int compareTrimmed(const QCollator &collator, QStringView a, QStringView b)
{
    while (a.endsWith(QLatin1Char(' ')))
        a.chop(1);
    while (b.endsWith(QLatin1Char(' ')))
        b.chop(1);
    return collator.compare(a, b);
}

int caseFreeCompare(void *context, int lengthA, const void *a, int lengthB, const void *b)
{
    // SQLite gives the lengths in bytes and a QChar has two. The context is the collator handed
    // over in registerOn.
    return compareTrimmed(*static_cast<const QCollator *>(context),
        QStringView(static_cast<const QChar *>(a), lengthA / 2),
        QStringView(static_cast<const QChar *>(b), lengthB / 2));
}

// SQLite calls this when it gives up the collation, for instance as the connection closes.
void destroyCollator(void *context)
{
    delete static_cast<QCollator *>(context);
}

// The range of a whole number of so many bytes (tinyint has no sign).
std::pair<qint64, qint64> range(int bytes)
{
    switch (bytes) {
    case 1:
        return { 0, 255 };
    case 2:
        return { -32768, 32767 };
    case 4:
        return { -2147483648LL, 2147483647LL };
    default:
        return { std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max() };
    }
}

// The cases have to match those of range(), or a message would name another type than the one
// checked.
QString typeOfBytes(int bytes)
{
    return bytes == 1 ? QStringLiteral("tinyint")
        : bytes == 2  ? QStringLiteral("smallint")
        : bytes == 4  ? QStringLiteral("int")
                      : QStringLiteral("bigint");
}

// One position of a LIKE pattern against one letter; *length receives how many signs of the pattern it took.
bool matchesSign(QStringView pattern, qsizetype at, QChar letter, qsizetype *length)
{
    const QChar upper = letter.toUpper();
    if (pattern.at(at) == QLatin1Char('_')) {
        *length = 1;
        return true;
    }
    if (pattern.at(at) == QLatin1Char('[')) {
        // The search starts two signs on, so the first sign after "[" is a member even if it is
        // "]": "[]]" matches "]". Without a closing bracket, "[" is compared as an ordinary letter
        // below.
        const qsizetype close = pattern.indexOf(QLatin1Char(']'), at + 2);
        if (close > at) {
            *length = close - at + 1;
            qsizetype i = at + 1;
            // In "[^]" nothing follows the "^", so it is a member of the set and no negation.
            const bool negated = pattern.at(i) == QLatin1Char('^') && i + 1 < close;
            if (negated)
                ++i;
            bool found = false;
            for (; i < close && !found; ++i) {
                const QChar from = pattern.at(i).toUpper();
                // A "-" forms a range only with a sign on both sides inside the brackets; in
                // "[a-]" it stands for itself. For "[a-c5]" and the letter b, B lies between A and
                // C and all six signs of the pattern are taken.
                if (i + 2 < close && pattern.at(i + 1) == QLatin1Char('-')) {
                    const QChar to = pattern.at(i + 2).toUpper();
                    found = upper >= from && upper <= to;
                    i += 2;
                } else {
                    found = upper == from;
                }
            }
            return found != negated;
        }
    }
    *length = 1;
    return pattern.at(at).toUpper() == upper;
}

// Walks value and pattern together and, at a "%", tries each later place in the value by calling
// itself. "Meier" against "m%r": M matches, then the rest "r" fails at e, i and e and matches at
// the last letter, where both texts end.
bool likeFrom(QStringView value, qsizetype v, QStringView pattern, qsizetype p)
{
    while (p < pattern.size()) {
        if (pattern.at(p) == QLatin1Char('%')) {
            while (p < pattern.size() && pattern.at(p) == QLatin1Char('%'))
                ++p;
            if (p == pattern.size())
                return true;
            // What follows "%" needs at least one letter here, so the empty rest at the end of the
            // value need not be tried.
            for (qsizetype k = v; k < value.size(); ++k) {
                if (likeFrom(value, k, pattern, p))
                    return true;
            }
            return false;
        }
        qsizetype length = 1;
        // Letters are left in the pattern but none in the value, or the two differ.
        if (v >= value.size() || !matchesSign(pattern, p, value.at(v), &length))
            return false;
        ++v;
        p += length;
    }
    // The pattern is used up; leftover letters of the value mean no match.
    return v == value.size();
}

} // namespace

// *error is written only on failure and never cleared, so the caller has to pass it in empty. A
// text with a decimal point, such as "12.5", is refused, while the overload for double cuts the
// number 12.5 to 12.
qint64 whole(const QString &text, int bytes, QString *error)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?\\d+\\s*$"));
    const QString value = text.trimmed();
    if (value.isEmpty())
        return 0; // SQL Server reads a blank text as 0
    if (!number.match(value).hasMatch()) {
        *error = notConvertible(text, typeOfBytes(bytes));
        return 0;
    }
    bool ok = false;
    const qint64 result = value.toLongLong(&ok);
    const auto [lowest, highest] = range(bytes);
    // The pattern has already ruled out anything but sign and digits, so a failed toLongLong means
    // more than 64 bits: an overflow and no wrong text.
    if (!ok || result < lowest || result > highest) {
        *error = overflow(value, typeOfBytes(bytes));
        return 0;
    }
    return result;
}

qint64 whole(double value, int bytes, QString *error)
{
    // Cut before the range check, so 2147483647.9 still fits an int, and -1.9 becomes -1.
    const double cut = std::trunc(value);
    const auto [lowest, highest] = range(bytes);
    // 2^63 is the first double above bigint's range
    const bool above = bytes == 8 ? cut >= 9223372036854775808.0 : cut > double(highest);
    // Not-a-number passes every comparison as false and infinity has no whole value, so both are
    // caught by isfinite. Converting a double outside the range of qint64 would be undefined in
    // C++.
    if (!std::isfinite(cut) || cut < double(lowest) || above) {
        *error = overflow(QString::number(value, 'g', 17), typeOfBytes(bytes));
        return 0;
    }
    return qint64(cut);
}

bool like(QStringView value, QStringView pattern)
{
    return likeFrom(value, 0, pattern, 0);
}

// Negative, zero or positive, by the same rules as the collation registered for SQLite.
int compareWithoutCase(QStringView a, QStringView b)
{
    static const QCollator collator = caseFreeCollator();
    return compareTrimmed(collator, a, b);
}

QString overflow(const QString &value, const QString &type)
{
    // Both values go into one arg() call, so a "%2" inside the value is not taken for a
    // placeholder. This only builds the text; raising the error is up to the caller.
    return QStringLiteral("Ein Wert ist zu groß oder zu klein für seinen Typ: Die Zahl \"%1\" liegt außerhalb des "
                          "Bereichs des Typs \"%2\" (arithmetischer Überlauf).")
        .arg(value.left(100), type);
}

QString divisionByZero()
{
    return QStringLiteral("Die Anweisung teilt durch null; SQL Server bricht sie hier ab, diese Datenbank auch.");
}

QString date(const QString &text, DateForm form)
{
    // The hyphens are optional, so 20240131 reads like 2024-01-31. In both patterns the groups 4
    // to 7 hold hour, minute, second and fraction, which lets the time be read in one place below.
    static const QRegularExpression iso(QStringLiteral(
        "^\\s*(\\d{4})-?(\\d{2})-?(\\d{2})(?:[T ](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,7}))?)?)?\\s*$"));
    static const QRegularExpression german(QStringLiteral(
        "^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})(?: (\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,7}))?)?)?\\s*$"));
    int year = 0;
    int month = 0;
    int day = 0;
    QRegularExpressionMatch m = iso.match(text);
    if (m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    } else {
        m = german.match(text);
        if (!m.hasMatch())
            return QString();
        day = m.captured(1).toInt();
        month = m.captured(2).toInt();
        year = m.captured(3).toInt();
    }
    const QDate date(year, month, day);
    // Missing parts of the time are empty captures and read as 0, so a date alone means midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The patterns check only the count of digits; a 31.02.2024 or an hour of 25 is turned away
    // here.
    if (!date.isValid() || !time.isValid())
        return QString();
    if (form == DateForm::Date)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    // Filled up to seven digits, so the number counts steps of 100 nanoseconds: ".5" becomes
    // 5000000.
    const QString fraction = m.captured(7).leftJustified(7, QLatin1Char('0'));
    if (form == DateForm::DateTime || form == DateForm::SmallDateTime) {
        // DateTime counts in 1/300 second, rounded (.999 is the next second); SmallDateTime in minutes,
        // from 29.999 seconds on the next one.
        const qint64 tenthsOfMicroseconds = fraction.toLongLong();
        QDateTime point(date, time);
        if (form == DateForm::DateTime) {
            // Adding half the divisor rounds to the nearest tick, and the next line does the same
            // from ticks to milliseconds. .005 gives 40000000 / 20000000 = 2 ticks and 43 / 6 = 7
            // milliseconds; .999 gives 300 ticks and 1000 milliseconds, which carries into the
            // next second and, at midnight, the next day.
            const qint64 ticks = (tenthsOfMicroseconds * 600 + 10000000) / 20000000;
            point = point.addMSecs((ticks * 20 + 3) / 6);
            return point.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        }
        const qint64 milliseconds = time.second() * 1000 + tenthsOfMicroseconds / 10000;
        // The seconds are taken off first, so the added minute lands on a full one: 12:30:29.999
        // becomes 12:31, while 12:30:29.998 stays at 12:30.
        point = point.addSecs(-time.second());
        if (milliseconds >= 29999)
            point = point.addSecs(60);
        return point.toString(QStringLiteral("yyyy-MM-dd HH:mm:00.000"));
    }
    // DateTime2 keeps all seven digits it can hold.
    const int digits = int(form);
    // The number of the form is the count of digits after the point: with 7, a fraction of .25 is
    // written as .2500000.
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"))
        + QLatin1Char('.') + m.captured(7).left(digits).leftJustified(digits, QLatin1Char('0'));
}

// Rounds on the decimal digits themselves, halves away from zero, so no binary fraction can tip
// the result. "12.555" with scale 2: digits "12555", point 2, keep 4; the fifth digit is 5, so
// "1255" becomes "1256" and the result "12.56". Returns an empty text when the input is no number.
QString rounded(const QString &text, int scale)
{
    const QRegularExpressionMatch m = numberPattern().match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return QString();
    QString digits = m.captured(2) + m.captured(3);
    // The place of the decimal point within digits, moved by the exponent: "1.5e3" gives 1 + 3 =
    // 4, and "15" is filled up to "1500". "5e-3" gives -2, so two zeros go in front and the point
    // moves to 0.
    int point = int(m.captured(2).size()) + m.captured(4).toInt();
    if (point < 0) {
        digits.prepend(QString(-point, QLatin1Char('0')));
        point = 0;
    }
    if (point > digits.size())
        digits.append(QString(point - digits.size(), QLatin1Char('0')));
    const int keep = point + qMax(scale, 0);
    // Filled up so that the result has exactly as many decimals as the scale: "3" with scale 2
    // becomes "3.00".
    if (digits.size() < keep)
        digits.append(QString(keep - digits.size(), QLatin1Char('0')));
    const bool up = digits.size() > keep && digits.at(keep) >= QLatin1Char('5');
    digits.truncate(keep);
    if (up) {
        // The carry runs left through the nines. "99.99" with scale 1 keeps "999", which turns
        // into "000"; i drops below 0, a 1 goes in front and the point moves along, giving
        // "100.0".
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (digits.at(i) != QLatin1Char('9')) {
                digits[i] = QChar(digits.at(i).unicode() + 1);
                break;
            }
            digits[i] = QLatin1Char('0');
        }
        if (i < 0) {
            digits.prepend(QLatin1Char('1'));
            ++point;
        }
    }
    QString whole = digits.left(point);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    QString result = scale > 0 ? whole + QLatin1Char('.') + digits.mid(point) : whole;
    // A result of zero gets no sign: "-0.004" with scale 2 is "0.00".
    const bool zero = !result.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (m.captured(1) == QLatin1String("-") && !zero)
        result.prepend(QLatin1Char('-'));
    return result;
}

// 1 or 0, and -1 for a text that is neither a number nor true or false.
int bit(const QString &text)
{
    const QString value = text.trimmed();
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return 1;
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return 0;
    const QRegularExpressionMatch m = numberPattern().match(value);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return -1;
    // The exponent does not matter, since it cannot make a number zero or nonzero: "1e-5" is 1 and
    // "0e5" is 0.
    return QString(m.captured(2) + m.captured(3)).contains(QRegularExpression(QStringLiteral("[1-9]"))) ? 1 : 0;
}

QString notConvertible(const QString &value, const QString &type)
{
    return QStringLiteral("Der Wert \"%1\" kann nicht in den Typ \"%2\" umgewandelt werden.")
        .arg(value.left(100), type);
}

bool registerOn(const QSqlDatabase &db)
{
    sqlite3 *connection = SqliteLibrary::handle(db);
    if (!connection)
        return false;
    // Registered in SQLite's own encoding with the same number of arguments, so they take the place
    // of the built-in upper() and lower().
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // The entry for replace takes the place of SQLite's built-in function in the same way as upper
    // and lower.
    const struct
    {
        const char *name;
        // SQLite tells functions apart by name and number of arguments, so the decimal conversion
        // needs an entry for each of its two forms.
        int arguments;
        void (*function)(sqlite3_context *, int, sqlite3_value **);
    } functions[] = {
        { "upper", 1, upperCase },
        { "lower", 1, lowerCase },
        { dateFunction, 2, toDate },
        { decimalFunction, 2, toDecimal },
        { decimalFunction, 3, toDecimal },
        { bitFunction, 1, toBit },
        { integerFunction, 2, toInteger },
        { divideFunction, 2, divide },
        { moduloFunction, 2, remainder },
        { likeFunction, 2, likeWithoutCase },
        { "replace", 3, replaceWithoutCase },
    };
    bool all = true;
    // `all` stands last in the condition, so the remaining functions are still registered after
    // one has failed.
    for (const auto &f : functions)
        all = sqlite3_create_function_v2(
                  connection, f.name, f.arguments, flags, nullptr, f.function, nullptr, nullptr, nullptr)
                == SQLITE_OK
            && all;
    // one collator per connection: a connection is used by one thread at a time
    auto *collator = new QCollator(caseFreeCollator());
    // On success the connection owns the collator and frees it through destroyCollator.
    if (sqlite3_create_collation_v2(
            connection, caseFreeCollation, SQLITE_UTF16_ALIGNED, collator, caseFreeCompare, destroyCollator)
        != SQLITE_OK) {
        // SQLite does not call the destroy function when registering a collation fails, so the
        // collator has to be freed here.
        delete collator;
        all = false;
    }
    return all;
}

} // namespace Db::ServerValues
