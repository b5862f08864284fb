/*
 * Reads numbers, versions, patterns, code page bytes and colours by fixed rules that do not follow
 * the locale. val() strips blanks and then reads either an "&" radix number or a decimal one;
 * versionParts() feeds each part through val() and roundToInteger(), which itself builds on
 * roundHalfEven(). like() first turns its pattern into tokens and then walks text and tokens
 * together, while both code page directions share one table for 0x80..0x9F. The functions keep
 * nothing between calls and may be called in any order, but system colours also depend on the
 * palette of the running application.
 */
#include "LegacyRuntime.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>
#include <cfenv>
#include <cmath>
#include <limits>

namespace Legacy {

namespace {

bool isValBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Windows-1252 characters of the codes 0x80..0x9F; 0 marks the five unassigned codes, which
// Windows maps to the C1 control characters of the same number.
constexpr std::array<char16_t, 32> cp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

double val(QStringView text)
{
    // Blanks may stand anywhere, even between the digits ("1 2" is 12).
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (!isValBlank(c))
            s.append(c);
    }
    // Two characters are needed because the second selects the base. A lone "&" falls through to
    // the decimal part, finds no digit there and gives 0.
    if (s.size() >= 2 && s.at(0) == u'&') {
        const QChar kind = s.at(1).toUpper();
        int base = 0;
        int pos = 2;
        if (kind == u'H')
            base = 16;
        else if (kind == u'O')
            base = 8;
        else if (s.at(1).isDigit()) {
            // A digit directly after "&" also means octal, and the scan starts at that digit
            // instead of behind a letter: "&17" gives 15.
            base = 8;
            pos = 1;
        }
        if (base == 0)
            return 0;
        quint64 v = 0;
        int digits = 0;
        for (; pos < s.size(); ++pos) {
            const char16_t c = s.at(pos).toUpper().unicode();
            int d = -1;
            if (c >= u'0' && c <= u'9')
                d = c - u'0';
            else if (c >= u'A' && c <= u'F')
                d = c - u'A' + 10;
            // The first character that is no digit of the base ends the number, so "&O18" gives 1.
            // The counter comes last in the condition, so such a character is not counted as a
            // digit.
            if (d < 0 || d >= base || ++digits > 22)
                break;
            v = v * base + d;
        }
        // Up to four hex digits are a 16-bit number, longer ones a 32-bit one, both signed.
        if (base == 16 && digits <= 4 && v <= 0xFFFF)
            return static_cast<qint16>(static_cast<quint16>(v));
        // "&HFFFFFFFF" gives -1 here; a larger value is returned as a positive number.
        if (v <= 0xFFFFFFFFull)
            return static_cast<qint32>(static_cast<quint32>(v));
        return static_cast<double>(v);
    }

    int pos = 0;
    const int n = s.size();
    QString number;
    if (pos < n && (s.at(pos) == u'+' || s.at(pos) == u'-'))
        number.append(s.at(pos++));
    bool mantissaDigits = false;
    // isDigit() also accepts the digits of other scripts, so the limit of 128 keeps the copied
    // number plain ASCII.
    while (pos < n && s.at(pos).isDigit() && s.at(pos).unicode() < 128) {
        number.append(s.at(pos++));
        mantissaDigits = true;
    }
    if (pos < n && s.at(pos) == u'.') {
        number.append(s.at(pos++));
        while (pos < n && s.at(pos).isDigit() && s.at(pos).unicode() < 128) {
            number.append(s.at(pos++));
            mantissaDigits = true;
        }
    }
    if (!mantissaDigits)
        return 0;
    if (pos < n && (s.at(pos).toUpper() == u'E' || s.at(pos).toUpper() == u'D')) {
        int e = pos + 1;
        QString exponent = QStringLiteral("e");
        if (e < n && (s.at(e) == u'+' || s.at(e) == u'-'))
            exponent.append(s.at(e++));
        bool expDigits = false;
        while (e < n && s.at(e).isDigit() && s.at(e).unicode() < 128) {
            exponent.append(s.at(e++));
            expDigits = true;
        }
        // The exponent is collected apart so that it can be dropped when no digit follows: "1e+"
        // is read as 1.
        if (expDigits)
            number.append(exponent);
    }
    bool ok = false;
    const double v = number.toDouble(&ok);
    if (!ok)
        return number.startsWith(u'-') ? -std::numeric_limits<double>::infinity()
                                       : std::numeric_limits<double>::infinity();
    return v;
}

double roundHalfEven(double value, int digits)
{
    if (!std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, digits);
    const double x = value * scale;
    // When the scaling overflows, dividing back could not restore the number, so the value is
    // returned unrounded.
    if (!std::isfinite(x))
        return value;
    const double lower = std::floor(x);
    const double fraction = x - lower;
    // A scaled value that misses an exact half only by the error of the scaling counts as a half.
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(x));
    // floor() goes towards negative infinity, so the even test also holds below zero: -2.5 has the
    // odd lower neighbour -3 and gives -2, while -3.5 has the even -4 and stays there.
    double r;
    if (std::fabs(fraction - 0.5) <= tolerance)
        r = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
    else
        r = std::round(x);
    return r / scale;
}

qint64 roundToInteger(double value)
{
    // NaN fails both limit comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    const double r = roundHalfEven(value, 0);
    // The literal becomes 2^63 as a double, one more than the largest qint64. The comparison must
    // therefore include equality, or 2^63 itself would reach the cast.
    if (r >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (r <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(r);
}

// The widths are minimums, so a longer part is written in full and never cut.
QString versionText(int major, int minor, int revision)
{
    // QString::arg without "L" never uses the locale: the separator is always ".".
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor, 2, 10, QLatin1Char('0')).arg(revision, 4, 10, QLatin1Char('0'));
}

QList<int> versionParts(QStringView text)
{
    // One separator is chosen for the whole text. In "1,5.2" the point wins, and val() then ends
    // the part "1,5" at the comma.
    const QChar separator = text.contains(u'.') ? QChar(u'.') : QChar(u',');
    QList<int> parts;
    // Splitting an empty text would yield one empty part and so a version of {0}; blank text gives
    // an empty list instead.
    if (text.trimmed().isEmpty())
        return parts;
    for (QStringView part : text.split(separator)) {
        const double v = val(part);
        // The limits are applied while the number is still 64 bits wide, since narrowing first
        // could turn a huge part into an unrelated small one.
        parts.append(static_cast<int>(std::clamp(roundToInteger(v), qint64(std::numeric_limits<int>::min()),
                                                 qint64(std::numeric_limits<int>::max()))));
    }
    return parts;
}

namespace {

// One element of a pattern. literal counts only for Literal, ranges and negated only for Set; a
// single listed character is stored as a range from itself to itself.
struct LikeToken
{
    enum class Type { Literal, AnyChar, AnyRun, Digit, Set };
    Type type = Type::Literal;
    QChar literal;
    QList<std::pair<QChar, QChar>> ranges;
    bool negated = false;
};

// Both mappings are tried because some characters meet in only one of them: U+017F and "s" share
// the capital "S" but have different lower-case forms.
bool sameLetter(QChar a, QChar b)
{
    return a == b || a.toLower() == b.toLower() || a.toUpper() == b.toUpper();
}

// The unfolded test is needed for ranges whose ends differ in case: "_" lies in "[Z-a]", but
// folding both ends gives a reversed range that holds nothing.
bool inRange(QChar c, QChar from, QChar to)
{
    auto within = [](QChar x, QChar lo, QChar hi) { return x >= lo && x <= hi; };
    return within(c, from, to) || within(c.toLower(), from.toLower(), to.toLower())
        || within(c.toUpper(), from.toUpper(), to.toUpper());
}

bool tokenMatches(const LikeToken &t, QChar c)
{
    switch (t.type) {
    case LikeToken::Type::Literal:
        return sameLetter(t.literal, c);
    case LikeToken::Type::AnyChar:
        return true;
    case LikeToken::Type::Digit:
        return c >= u'0' && c <= u'9';
    case LikeToken::Type::Set: {
        bool found = false;
        for (const auto &[from, to] : t.ranges) {
            if (inRange(c, from, to)) {
                found = true;
                break;
            }
        }
        // A set matches when exactly one of the two is true: found in a plain list, or not found
        // in a negated one.
        return found != t.negated;
    }
    // A run has no single character to test; like() handles it before calling this function.
    case LikeToken::Type::AnyRun:
        break;
    }
    return false;
}

/** Splits a pattern into tokens; false for a "[" without its "]" or a reversed range. */
bool tokenize(const QString &pattern, QList<LikeToken> &tokens)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        LikeToken t;
        if (c == u'?') {
            t.type = LikeToken::Type::AnyChar;
        } else if (c == u'*') {
            t.type = LikeToken::Type::AnyRun;
        } else if (c == u'#') {
            t.type = LikeToken::Type::Digit;
        } else if (c == u'[') {
            // The first "]" closes the list, so a "]" cannot be listed, whereas "[[]" lists "[".
            const qsizetype close = pattern.indexOf(u']', i + 1);
            if (close < 0)
                return false;
            QStringView list = QStringView(pattern).mid(i + 1, close - i - 1);
            // Set before the empty check, so that the continue also resumes behind the "]".
            i = close;
            if (list.isEmpty())
                continue; // "[]" stands for no character at all
            t.type = LikeToken::Type::Set;
            // A "!" negates only when something follows it; "[!]" lists the exclamation mark
            // itself.
            if (list.at(0) == u'!' && list.size() > 1) {
                t.negated = true;
                list = list.mid(1);
            }
            for (qsizetype k = 0; k < list.size(); ++k) {
                // A hyphen forms a range only between two characters. At the start or end it is an
                // ordinary entry, so "[a-]" lists "a" and "-".
                if (k + 2 < list.size() && list.at(k + 1) == u'-') {
                    if (list.at(k + 2) < list.at(k))
                        return false;
                    t.ranges.append({list.at(k), list.at(k + 2)});
                    k += 2;
                } else {
                    t.ranges.append({list.at(k), list.at(k)});
                }
            }
        } else {
            t.literal = c;
        }
        tokens.append(t);
    }
    return true;
}

} // namespace

bool like(const QString &text, const QString &pattern)
{
    QList<LikeToken> tokens;
    // A malformed pattern matches no text, not even one spelled the same.
    if (!tokenize(pattern, tokens))
        return false;
    // Greedy match with backtracking to the last "*".
    qsizetype ti = 0;
    qsizetype pi = 0;
    // starToken is the last "*" passed, -1 for none; starText is where the text behind its run
    // begins.
    qsizetype starToken = -1;
    qsizetype starText = 0;
    while (ti < text.size()) {
        if (pi < tokens.size() && tokens.at(pi).type == LikeToken::Type::AnyRun) {
            // The run starts out empty and grows only when the tokens behind it fail.
            starToken = pi++;
            starText = ti;
        } else if (pi < tokens.size() && tokenMatches(tokens.at(pi), text.at(ti))) {
            ++pi;
            ++ti;
        } else if (starToken >= 0) {
            // The run takes one more character and matching restarts behind it. For "aXbXc" and
            // "a*X*c" the second run starts at "b" and grows over "bX" until "c" fits. Only the
            // last "*" is retried, since a later run can absorb what an earlier one would have
            // taken.
            pi = starToken + 1;
            ti = ++starText;
        } else {
            return false;
        }
    }
    // With the text used up, leftover "*" tokens stand for empty runs; any other leftover token
    // means no match.
    while (pi < tokens.size() && tokens.at(pi).type == LikeToken::Type::AnyRun)
        ++pi;
    return pi == tokens.size();
}

int ansiCode(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i) {
        // A zero entry accepts only the control character of its own code. U+0080 gives -1,
        // because its slot holds another character.
        if (cp1252High[i] == u || (cp1252High[i] == 0 && u == 0x80 + i))
            return 0x80 + i;
    }
    return -1;
}

QChar ansiChar(int code)
{
    // The null QChar is U+0000, so this result cannot be told from that of code 0.
    if (code < 0 || code > 255)
        return QChar();
    if (code >= 0x80 && code < 0xA0) {
        const char16_t u = cp1252High[code - 0x80];
        return QChar(u ? u : char16_t(code));
    }
    return QChar(char16_t(code));
}

QByteArray toCp1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        const int code = ansiCode(c);
        bytes.append(code < 0 ? '?' : static_cast<char>(code));
    }
    return bytes;
}

QString fromCp1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    // Where char is signed, byte 0x80 would arrive as -128 and give a null character without this
    // cast.
    for (char b : bytes)
        text.append(ansiChar(static_cast<unsigned char>(b)));
    return text;
}

namespace {

/** The colour of a system colour index (0x80000000 + index), from the running palette when there is one. */
QColor systemColor(quint32 index)
{
    // Classic Windows defaults, used when no application palette exists.
    static const std::array<QRgb, 31> defaults = {
        0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000,
        0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000,
        0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF,
        0xF0F0F0,
    };
    // An index beyond the table gives black.
    if (index >= defaults.size())
        return QColor(Qt::black);
    // A palette needs a QGuiApplication. With a plain QCoreApplication, or with no application,
    // the cast gives null and the table is used.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QPalette p = QGuiApplication::palette();
        switch (index) {
        case 5: return p.color(QPalette::Base);                       // window background
        case 8: return p.color(QPalette::Text);                       // window text
        case 15: return p.color(QPalette::Button);                    // button face
        case 17: return p.color(QPalette::Disabled, QPalette::Text);  // grey text
        case 18: return p.color(QPalette::ButtonText);                // button text
        default: break;
        }
    }
    // The table entries are 0xRRGGBB, the reverse of the OLE byte order.
    return QColor(defaults[index]);
}

} // namespace

QColor fromOleColor(quint32 value)
{
    // A high byte of exactly 0x80 marks a system colour, so 0x8000000F is index 15; other high
    // bytes are dropped below.
    if ((value & 0xFF000000u) == 0x80000000u)
        return systemColor(value & 0x00FFFFFFu);
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

quint32 toOleColor(const QColor &color)
{
    // red(), green() and blue() are read from an RGB copy, whatever model the colour uses. Alpha
    // is lost, and a resolved system colour comes back as plain RGB, not as its index.
    const QColor rgb = color.toRgb();
    return quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16);
}

QString oleColorText(quint32 value)
{
    return QStringLiteral("&H%1&").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

quint32 parseOleColorText(QStringView text, bool *ok)
{
    // Cleared first, so each failing return needs only its 0. As 0 is also black, only *ok tells
    // the two apart.
    if (ok)
        *ok = false;
    QStringView t = text.trimmed();
    if (t.startsWith(u"&H", Qt::CaseInsensitive)) {
        t = t.mid(2);
        if (t.endsWith(u'&'))
            t.chop(1);
        if (t.isEmpty() || t.size() > 8)
            return 0;
        bool good = false;
        const quint32 v = t.toUInt(&good, 16);
        // toUInt() accepts a leading sign, which is not part of the hex form.
        if (!good || t.startsWith(u'+') || t.startsWith(u'-'))
            return 0;
        if (ok)
            *ok = true;
        return v;
    }
    bool good = false;
    // 64 bits hold both the signed and the unsigned 32-bit range, so both spellings pass one
    // check.
    const qint64 v = t.toLongLong(&good, 10);
    // A negative number is how a system colour looks as a signed 32-bit value.
    if (!good || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<quint32>::max())
        return 0;
    if (ok)
        *ok = true;
    // The conversion wraps modulo 2^32, so -1 becomes 0xFFFFFFFF.
    return static_cast<quint32>(v);
}

} // namespace Legacy
