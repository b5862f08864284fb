#pragma once

#include <QByteArray>
#include <QChar>
#include <QColor>
#include <QString>
#include <QStringView>

/**
 * Small helpers that keep the number, text and colour rules Tabulo's data and files were made with:
 * numeric reading of texts, banker's rounding, version texts, wildcard patterns, the Windows-1252
 * code page and OLE colour values.
 */
namespace Legacy {

/** The leading number of a text: blanks, tabs and line feeds are skipped, "." is the decimal point,
 *  "&H"/"&O" prefixes read hexadecimal/octal; a text without a leading number gives 0. */
double val(QStringView text);

/** Rounds to the given number of decimal places, halves to the even neighbour (2.5 -> 2, 3.5 -> 4). */
double roundHalfEven(double value, int digits = 0);

/** Rounds to a whole number, halves to the even neighbour; saturates at the qint64 limits, NaN gives 0. */
qint64 roundToInteger(double value);

/** The version text "1.01.0090": major as "0.", minor as "00.", revision as "0000", always with ".". */
QString versionText(int major, int minor, int revision);

/** The parts of a version text, split at "." (at "," when it holds no "."), each read with val(). */
QList<int> versionParts(QStringView text);

/** Pattern match: "?" one character, "*" any run, "#" one digit, "[a-z]" / "[!a-z]" character lists;
 *  letters compared without regard to case, character by character. */
bool like(const QString &text, const QString &pattern);

/** Windows-1252 bytes of a text; characters outside the code page become "?". */
QByteArray toCp1252(const QString &text);
/** Text of Windows-1252 bytes; the five unassigned bytes map to the C1 control of the same number. */
QString fromCp1252(const QByteArray &bytes);
/** Code (0..255) of a character in Windows-1252, or -1 when the code page lacks it. */
int ansiCode(QChar c);
/** Character of a Windows-1252 code; codes outside 0..255 give a null QChar. */
QChar ansiChar(int code);

/** Colour of an OLE colour value 0x00BBGGRR (the high byte is ignored). */
QColor fromOleColor(quint32 value);
/** OLE colour value 0x00BBGGRR of a colour. */
quint32 toOleColor(const QColor &color);
/** The text "&H00BBGGRR&" of an OLE colour value: "&H", eight upper-case hex digits, "&". */
QString oleColorText(quint32 value);
/** Reads "&H…&" (hex digits, closing "&" optional) or a decimal number; sets *ok accordingly. */
quint32 parseOleColorText(QStringView text, bool *ok = nullptr);

} // namespace Legacy
