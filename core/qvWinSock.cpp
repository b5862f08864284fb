#include "qvWinSock.h"

#include <LegacyRuntime.h>

#include <QLocale>

#include <limits>
#include <optional>

namespace qvWinSock {

namespace {

/** Whether a key reads as a number, and which. */
std::optional<double> numericKey(const QString &Key)
{
    const QString t = Key.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.startsWith(u'&')) {
        // "&H1F4" and "&O764" are numbers too; val() reads them, the rest must be digits of the base.
        const QString digits = t.mid(2);
        const bool hex = t.size() > 2 && t.at(1).toUpper() == u'H';
        const bool oct = t.size() > 2 && t.at(1).toUpper() == u'O';
        if (!hex && !oct)
            return std::nullopt;
        bool good = false;
        digits.toULongLong(&good, hex ? 16 : 8);
        if (!good || digits.startsWith(u'+') || digits.startsWith(u'-'))
            return std::nullopt;
        return Legacy::val(t);
    }
    bool good = false;
    const double v = QLocale::c().toDouble(t, &good);
    if (!good)
        return std::nullopt;
    return v;
}

/** The code of a key's character; one Windows-1252 cannot hold counts as "?". */
int codeOf(QChar c)
{
    const int code = Legacy::ansiCode(c);
    return code < 0 ? int('?') : code;
}

// A character Windows-1252 cannot hold is written as two codes above that code page, 256 plus the high
// and 256 plus the low byte of its UTF-16 unit: every key number is at least 1000, so they always fit,
// and every character the code page holds keeps its one code, scrambled exactly as ever.
constexpr int wideBase = 256;
constexpr int wideTop = wideBase + 255;

/** The codes one character is written as. */
void appendCodes(QChar c, QList<int> &codes)
{
    const int code = Legacy::ansiCode(c);
    if (code >= 0) {
        codes.append(code);
        return;
    }
    codes.append(wideBase + (c.unicode() >> 8));
    codes.append(wideBase + (c.unicode() & 0xFF));
}

/** The key number N (at least 500, an even number of digits), or nothing for a key without any code. */
std::optional<qint32> ScrambleKeyNumber(const QString &Key)
{
    qint64 n = 0;
    const std::optional<double> number = numericKey(Key);
    // A numeric key too large for the 32-bit key number is taken as text, like any other key.
    if (number && *number >= 500 && *number < double(std::numeric_limits<qint32>::max()) / 10) {
        n = Legacy::roundToInteger(*number);
    } else {
        const QString key = Key.left(10000);
        qint64 pass = 0;
        for (QChar c : key)
            pass += codeOf(c);
        if (pass == 0)
            return std::nullopt;
        while (n < 500)
            n += pass;
    }
    if (QString::number(n).size() % 2 == 1)
        n *= 10;
    return static_cast<qint32>(n);
}

void ComplementDigitPairs(QString &Text)
{
    for (qsizetype i = 0; i + 1 < Text.size(); i += 2) {
        const int p = QStringView(Text).mid(i, 2).toInt();
        const int c = (100 - p) % 100;
        Text[i] = QChar(u'0' + c / 10);
        Text[i + 1] = QChar(u'0' + c % 10);
    }
}

int hexDigit(QChar c)
{
    const char16_t u = c.toUpper().unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QString ScrambleSetting(const QString &Text, const QString &Key, bool *ok)
{
    if (ok)
        *ok = true;
    if (Key.isEmpty())
        return Text;
    const std::optional<qint32> n = ScrambleKeyNumber(Key);
    if (!n) {
        if (ok)
            *ok = false;
        return QString();
    }
    const int width = int(QString::number(*n).size());
    QList<int> codes;
    codes.reserve(Text.size());
    for (QChar c : Text)
        appendCodes(c, codes);
    QString digits;
    digits.reserve(codes.size() * width);
    for (int code : std::as_const(codes))
        digits += QString::number(*n - code).rightJustified(width, u'0');
    ComplementDigitPairs(digits);

    QString result;
    result.reserve(digits.size());
    int counter = 0;
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        QString group = digits.mid(i, 2);
        if (counter == 2)
            std::swap(group[0], group[1]);
        result += QString::number(group.toInt(), 16).toUpper().rightJustified(2, u'0');
        counter = (counter + 1) % 3;
    }
    return result;
}

QString UnscrambleSetting(const QString &HexText, const QString &Key, bool *ok)
{
    if (ok)
        *ok = false;
    if (Key.isEmpty()) {
        if (ok)
            *ok = true;
        return HexText;
    }
    const std::optional<qint32> n = ScrambleKeyNumber(Key);
    if (!n)
        return QString();
    const int width = int(QString::number(*n).size());
    // Every character takes exactly W hex digits, two per group; anything else was not made here.
    if (HexText.size() % width != 0)
        return QString();

    QString digits;
    digits.reserve(HexText.size());
    int counter = 0;
    for (qsizetype i = 0; i < HexText.size(); i += 2) {
        const int high = hexDigit(HexText.at(i));
        const int low = hexDigit(HexText.at(i + 1));
        if (high < 0 || low < 0)
            return QString();
        const int value = high * 16 + low;
        if (value > 99)
            return QString();
        QString group = QString::number(value).rightJustified(2, u'0');
        if (counter == 2)
            std::swap(group[0], group[1]);
        digits += group;
        counter = (counter + 1) % 3;
    }
    ComplementDigitPairs(digits);

    QString result;
    result.reserve(digits.size() / width);
    int high = -1; // the first code of a character beyond Windows-1252, waiting for its second
    for (qsizetype i = 0; i < digits.size(); i += width) {
        const int code = *n - QStringView(digits).mid(i, width).toInt();
        if (code < 0 || code > wideTop || (high >= 0 && code < wideBase))
            return QString();
        if (code < wideBase) {
            result += Legacy::ansiChar(code);
        } else if (high < 0) {
            high = code - wideBase;
        } else {
            result += QChar(char16_t((high << 8) | (code - wideBase)));
            high = -1;
        }
    }
    if (high >= 0)
        return QString();
    if (ok)
        *ok = true;
    return result;
}

} // namespace qvWinSock
