#include "ServerValues.h"

#include "SqliteLibrary.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTime>
#include <QVariant>

#include <sqlite3.h>

namespace Db::ServerValues {

namespace {

const QRegularExpression &numberPattern()
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*([-+]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([-+]?\\d{1,4}))?\\s*$"));
    return number;
}

QString text(sqlite3_value *value)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return bytes ? QString::fromUtf8(bytes, sqlite3_value_bytes(value)) : QString();
}

void resultText(sqlite3_context *context, const QString &value)
{
    const QByteArray bytes = value.toUtf8();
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
    const QString date = ServerValues::date(value, DateForm(sqlite3_value_int(arguments[1])));
    if (date.isEmpty())
        resultError(context,
            QStringLiteral("Der Text \"%1\" ist kein Datum, das die Datenbank lesen kann.").arg(value.left(100)));
    else
        resultText(context, date);
}

// CAST(value AS decimal(p, s)) and money: rounded to the scale.
void toDecimal(sqlite3_context *context, int, sqlite3_value **arguments)
{
    const int scale = sqlite3_value_int(arguments[1]);
    switch (sqlite3_value_type(arguments[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(context);
        return;
    case SQLITE_INTEGER:
        sqlite3_result_value(context, arguments[0]);
        return;
    default:
        break;
    }
    // A binary fraction as the shortest decimal that reads back as it (12.555, not 12.55499...).
    const QString value = sqlite3_value_type(arguments[0]) == SQLITE_FLOAT
        ? QString::number(sqlite3_value_double(arguments[0]), 'g', 15)
        : text(arguments[0]);
    const QString result = rounded(value, scale);
    if (result.isEmpty()) {
        resultError(context, notConvertible(value, QStringLiteral("decimal")));
        return;
    }
    bool whole = false;
    const qint64 number = result.toLongLong(&whole);
    if (whole)
        sqlite3_result_int64(context, number);
    else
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

} // namespace

QString date(const QString &text, DateForm form)
{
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
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return QString();
    if (form == DateForm::Date)
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    // DateTime keeps milliseconds, DateTime2 all seven digits it can hold.
    const int digits = int(form);
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"))
        + QLatin1Char('.') + m.captured(7).left(digits).leftJustified(digits, QLatin1Char('0'));
}

QString rounded(const QString &text, int scale)
{
    const QRegularExpressionMatch m = numberPattern().match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return QString();
    QString digits = m.captured(2) + m.captured(3);
    int point = int(m.captured(2).size()) + m.captured(4).toInt();
    if (point < 0) {
        digits.prepend(QString(-point, QLatin1Char('0')));
        point = 0;
    }
    if (point > digits.size())
        digits.append(QString(point - digits.size(), QLatin1Char('0')));
    const int keep = point + qMax(scale, 0);
    if (digits.size() < keep)
        digits.append(QString(keep - digits.size(), QLatin1Char('0')));
    const bool up = digits.size() > keep && digits.at(keep) >= QLatin1Char('5');
    digits.truncate(keep);
    if (up) {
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
    const bool zero = !result.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (m.captured(1) == QLatin1String("-") && !zero)
        result.prepend(QLatin1Char('-'));
    return result;
}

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
    const struct
    {
        const char *name;
        int arguments;
        void (*function)(sqlite3_context *, int, sqlite3_value **);
    } functions[] = {
        { "upper", 1, upperCase },
        { "lower", 1, lowerCase },
        { dateFunction, 2, toDate },
        { decimalFunction, 2, toDecimal },
        { bitFunction, 1, toBit },
    };
    bool all = true;
    for (const auto &f : functions)
        all = sqlite3_create_function_v2(
                  connection, f.name, f.arguments, flags, nullptr, f.function, nullptr, nullptr, nullptr)
                == SQLITE_OK
            && all;
    return all;
}

} // namespace Db::ServerValues
