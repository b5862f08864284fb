/*
 * Checks the number, version, pattern, code page and colour functions against fixed expectations.
 * Most checks are table driven: a function ending in "_data" fills named rows, and Qt Test runs
 * the slot of the same name without that ending once per row. The code page checks and the first
 * colour check have no table and compare directly. The rows do not depend on each other, and the
 * one test that changes the default locale puts it back. The program runs without a GUI
 * application, which decides the colour expected for a system colour.
 */
#include <LegacyRuntime.h>

#include <QtTest>

#include <cmath>
#include <limits>

class LegacyRuntimeTest : public QObject
{
    Q_OBJECT

private slots:
    void val_readsLeadingNumber_data();
    void val_readsLeadingNumber();
    void roundHalfEven_roundsHalvesToEven_data();
    void roundHalfEven_roundsHalvesToEven();
    void roundToInteger_roundsAndSaturates_data();
    void roundToInteger_roundsAndSaturates();
    void versionText_usesPointInEveryLocale_data();
    void versionText_usesPointInEveryLocale();
    void versionParts_acceptsPointOrComma_data();
    void versionParts_acceptsPointOrComma();
    void like_matchesPatterns_data();
    void like_matchesPatterns();
    void cp1252_mapsEveryCodeBothWays();
    void cp1252_convertsTextAndMarksMissingCharacters();
    void oleColor_convertsValuesAndTexts();
    void parseOleColorText_readsTexts_data();
    void parseOleColorText_readsTexts();
};

void LegacyRuntimeTest::val_readsLeadingNumber_data()
{
    // Column names and types must agree with the QFETCH lines of the test slot, or the fetch fails
    // at run time. Qt Test converts the plain string literals of the rows to QString.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("no number") << "abc" << 0.0;
    QTest::newRow("leading blanks") << "   12" << 12.0;
    // All blanks go before reading starts, so the tab and the line feed do not end the number.
    QTest::newRow("blanks inside") << "1 2\t3\n4" << 1234.0;
    QTest::newRow("trailing text") << "12abc" << 12.0;
    QTest::newRow("decimal point") << "3.75 kg" << 3.75;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("second point ends") << "1.2.3" << 1.2;
    QTest::newRow("comma is no decimal") << "1,5" << 1.0;
    QTest::newRow("signs") << "-7" << -7.0;
    QTest::newRow("plus") << "+7" << 7.0;
    // The exponent takes the "2" and ends at "a", giving -1.5 * 100.
    QTest::newRow("exponent") << "-1.5e2abc" << -150.0;
    QTest::newRow("D exponent") << "1D2" << 100.0;
    QTest::newRow("lone exponent letter") << "1e" << 1.0;
    QTest::newRow("sign only") << "-" << 0.0;
    QTest::newRow("hex") << "&H1F" << 31.0;
    QTest::newRow("hex lower case") << "&hff" << 255.0;
    // Together with the next row this fixes the sign rule: four digits are read as 16 bits, while
    // the fifth digit of "&H10000" makes the number 32 bits wide.
    QTest::newRow("hex 16-bit is signed") << "&HFFFF" << -1.0;
    QTest::newRow("hex 32-bit") << "&H10000" << 65536.0;
    QTest::newRow("hex stops at non-digit") << "&H1G" << 1.0;
    QTest::newRow("octal") << "&O17" << 15.0;
    QTest::newRow("unknown prefix") << "&X1" << 0.0;
    // Reading ends at the second point, so a whole version text needs versionParts(), which splits
    // first.
    QTest::newRow("version text") << "1.01.0090" << 1.01;
}

void LegacyRuntimeTest::val_readsLeadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    // QCOMPARE compares doubles with a small relative tolerance, so the last binary digit does not
    // matter.
    QCOMPARE(Legacy::val(text), expected);
}

void LegacyRuntimeTest::roundHalfEven_roundsHalvesToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<double>("expected");
    // The four halves from 0.5 to 3.5 have even and odd lower neighbours in turn; rounding halves
    // up would fail for 0.5 and 2.5.
    QTest::newRow("0.5") << 0.5 << 0 << 0.0;
    QTest::newRow("1.5") << 1.5 << 0 << 2.0;
    QTest::newRow("2.5") << 2.5 << 0 << 2.0;
    QTest::newRow("3.5") << 3.5 << 0 << 4.0;
    QTest::newRow("-2.5") << -2.5 << 0 << -2.0;
    QTest::newRow("-3.5") << -3.5 << 0 << -4.0;
    // This row and the next lie 0.0001 from the half, far outside the tolerance, and must go to
    // the nearer number.
    QTest::newRow("2.4999") << 2.4999 << 0 << 2.0;
    QTest::newRow("2.5001") << 2.5001 << 0 << 3.0;
    // Scaled to 12.5, whose lower neighbour 12 is even, so the result is 0.12. The next row scales
    // to 13.5 with the odd neighbour 13 and goes up to 14.
    QTest::newRow("0.125 to 2") << 0.125 << 2 << 0.12;
    QTest::newRow("0.135 to 2") << 0.135 << 2 << 0.14;
    // The double nearest to 2.675 is slightly smaller. It must still count as the half 267.5,
    // whose lower neighbour 267 is odd, so 268 and then 2.68 result.
    QTest::newRow("2.675 to 2 (binary just below)") << 2.675 << 2 << 2.68;
    // A half at 1234.5 stays at the even 1234; the next row scales to 1234.56, which is no half,
    // and goes to 1235.
    QTest::newRow("1.2345 to 3") << 1.2345 << 3 << 1.234;
    QTest::newRow("1.23456 to 3") << 1.23456 << 3 << 1.235;
}

void LegacyRuntimeTest::roundHalfEven_roundsHalvesToEven()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(double, expected);
    QCOMPARE(Legacy::roundHalfEven(value, digits), expected);
}

void LegacyRuntimeTest::roundToInteger_roundsAndSaturates_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("2.5") << 2.5 << qint64(2);
    QTest::newRow("3.5") << 3.5 << qint64(4);
    // The lower neighbour is -1, which is odd, so the result goes up to 0.
    QTest::newRow("-0.5") << -0.5 << qint64(0);
    QTest::newRow("-1.5") << -1.5 << qint64(-2);
    QTest::newRow("2500.4") << 2500.4 << qint64(2500);
    // Neither this value nor the next fits into a qint64, so both must be caught before the cast.
    QTest::newRow("huge") << 1e30 << std::numeric_limits<qint64>::max();
    QTest::newRow("huge negative") << -1e30 << std::numeric_limits<qint64>::min();
    QTest::newRow("NaN") << std::nan("") << qint64(0);
}

void LegacyRuntimeTest::roundToInteger_roundsAndSaturates()
{
    QFETCH(double, value);
    QFETCH(qint64, expected);
    QCOMPARE(Legacy::roundToInteger(value), expected);
}

void LegacyRuntimeTest::versionText_usesPointInEveryLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("expected");
    // The two locales use point and comma in opposite roles, so output that followed the locale
    // would differ between them.
    for (const char *locale : {"de_DE", "en_US"}) {
        QTest::addRow("%s 1.1.90", locale) << locale << 1 << 1 << 90 << "1.01.0090";
        QTest::addRow("%s 10.0.5", locale) << locale << 10 << 0 << 5 << "10.00.0005";
        // Parts wider than their padding stay whole, and 12345 is long enough to show a group
        // separator if one were inserted.
        QTest::addRow("%s wide parts", locale) << locale << 1 << 123 << 12345 << "1.123.12345";
    }
}

void LegacyRuntimeTest::versionText_usesPointInEveryLocale()
{
    QFETCH(QString, locale);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, revision);
    QFETCH(QString, expected);
    // A default-constructed QLocale is a copy of the current default, kept here to be restored.
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    const QString text = Legacy::versionText(major, minor, revision);
    // Restored before the comparison, because a failing QCOMPARE leaves the function at once and
    // later tests would run in the changed locale.
    QLocale::setDefault(previous);
    QCOMPARE(text, expected);
}

void LegacyRuntimeTest::versionParts_acceptsPointOrComma_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");
    // Leading zeros are only padding: "0090" is decimal 90.
    QTest::newRow("point") << "1.01.0090" << QList<int> {1, 1, 90};
    QTest::newRow("comma") << "1,01,0090" << QList<int> {1, 1, 90};
    // The parts are "1,5" and "2"; the comma ends the first number at 1.
    QTest::newRow("point wins over comma") << "1,5.2" << QList<int> {1, 2};
    QTest::newRow("two parts") << "2.0" << QList<int> {2, 0};
    // A part without a number becomes 0 instead of vanishing, so the later parts keep their
    // positions.
    QTest::newRow("text part") << "1.x.3" << QList<int> {1, 0, 3};
    QTest::newRow("empty") << "" << QList<int> {};
}

void LegacyRuntimeTest::versionParts_acceptsPointOrComma()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    QCOMPARE(Legacy::versionParts(text), expected);
}

void LegacyRuntimeTest::like_matchesPatterns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("expected");
    QTest::newRow("literal") << "Server" << "Server" << true;
    QTest::newRow("case folded") << "SERVER" << "server" << true;
    // Case folding covers letters beyond ASCII.
    QTest::newRow("umlaut case folded") << "DFÜ" << "dfü" << true;
    QTest::newRow("literal differs") << "Server" << "Serve" << false;
    QTest::newRow("question mark") << "abc" << "a?c" << true;
    QTest::newRow("question mark needs a character") << "ac" << "a?c" << false;
    QTest::newRow("star any run") << "Dokumentation erstellen" << "Dokumentation *" << true;
    // The blank before the "*" is a literal that the text must contain; only what follows it is
    // free.
    QTest::newRow("star needs the blank") << "Dokumentationen" << "Dokumentation *" << false;
    QTest::newRow("star empty run") << "abc" << "abc*" << true;
    QTest::newRow("star backtracks") << "aXbXc" << "a*X*c" << true;
    // The first "*" grows to the end of the text without meeting an "x", so tokens are left over
    // and the match fails.
    QTest::newRow("star in the middle fails") << "abcd" << "a*x*d" << false;
    // With an empty text the matching loop never runs; the leftover stars are skipped afterwards.
    QTest::newRow("only stars") << "" << "**" << true;
    QTest::newRow("empty pattern") << "x" << "" << false;
    QTest::newRow("digit") << "A7" << "A#" << true;
    QTest::newRow("digit rejects letter") << "AB" << "A#" << false;
    QTest::newRow("range") << "m" << "[a-z]" << true;
    QTest::newRow("range case folded") << "M" << "[a-z]" << true;
    QTest::newRow("range outside") << "5" << "[a-z]" << false;
    QTest::newRow("negated range") << "5" << "[!a-z]" << true;
    QTest::newRow("negated range rejects") << "q" << "[!a-z]" << false;
    QTest::newRow("list") << "b" << "[abc]" << true;
    // Inside brackets "*", "?" and "#" lose their special meaning and match only themselves.
    QTest::newRow("special characters in brackets") << "a*?#" << "a[*][?][#]" << true;
    QTest::newRow("bracket literal") << "[x" << "[[]x" << true;
    QTest::newRow("exclamation alone is literal") << "!" << "[!]" << true;
    // The empty list adds no token, so the pattern is the same as "ab".
    QTest::newRow("empty brackets match nothing") << "ab" << "a[]b" << true;
    // Text and pattern are the same, yet the result is false, because a "[" without "]" makes the
    // whole pattern invalid.
    QTest::newRow("unclosed bracket") << "a[" << "a[" << false;
    QTest::newRow("reversed range") << "m" << "[z-a]" << false;
    QTest::newRow("server wildcard key") << "Server:ID=12" << "Server:ID=*" << true;
}

void LegacyRuntimeTest::like_matchesPatterns()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, expected);
    QCOMPARE(Legacy::like(text, pattern), expected);
}

void LegacyRuntimeTest::cp1252_mapsEveryCodeBothWays()
{
    // Going from code to character and back must return each of the 256 codes, including the five
    // unassigned ones. The other direction holds only for characters the code page has.
    for (int code = 0; code < 256; ++code) {
        const QChar c = Legacy::ansiChar(code);
        QCOMPARE(Legacy::ansiCode(c), code);
    }
    // This code and the next are the two ends of the special range 0x80..0x9F, where a shifted
    // table would show.
    QCOMPARE(Legacy::ansiChar(0x80), QChar(0x20AC));
    QCOMPARE(Legacy::ansiChar(0x9F), QChar(0x0178));
    QCOMPARE(Legacy::ansiChar(0xFC), QChar(u'ü'));
    QCOMPARE(Legacy::ansiChar(0x81), QChar(0x81)); // unassigned: the C1 control of that number
    QVERIFY(Legacy::ansiChar(256).isNull());
    QVERIFY(Legacy::ansiChar(-1).isNull());
    QCOMPARE(Legacy::ansiCode(QChar(0x80)), -1); // a C1 control whose code carries "€"
    QCOMPARE(Legacy::ansiCode(QChar(0x03A9)), -1);
    // A lookup from the middle of the table: entry 23, so 0x80 + 23 = 0x97.
    QCOMPARE(Legacy::ansiCode(QChar(0x2014)), 0x97);
}

void LegacyRuntimeTest::cp1252_convertsTextAndMarksMissingCharacters()
{
    const QString text = QStringLiteral("Grüße € – Ω");
    const QByteArray bytes = Legacy::toCp1252(text);
    // The literal is split before the "e", because a hex escape takes all hex digits that follow
    // and would otherwise read "\xDFe" as one character.
    QCOMPARE(bytes, QByteArray("Gr\xFC\xDF" "e \x80 \x96 ?"));
    // The way back restores all but the omega, which had already become "?" in the bytes.
    QCOMPARE(Legacy::fromCp1252(bytes), QStringLiteral("Grüße € – ?"));
}

void LegacyRuntimeTest::oleColor_convertsValuesAndTexts()
{
    // Three different byte values, so swapped channels cannot go unnoticed: the lowest byte 0xFF
    // is red and 0xE9 is blue.
    const QColor c = Legacy::fromOleColor(0x00E9C8FFu);
    QCOMPARE(c.red(), 0xFF);
    QCOMPARE(c.green(), 0xC8);
    QCOMPARE(c.blue(), 0xE9);
    QCOMPARE(Legacy::toOleColor(QColor(0x11, 0x22, 0x33)), 0x00332211u);
    QCOMPARE(Legacy::oleColorText(0x00E9C8FFu), QStringLiteral("&H00E9C8FF&"));
    QCOMPARE(Legacy::oleColorText(0), QStringLiteral("&H00000000&"));
    // System colours (high bit set) give a real colour, not their index as red.
    QVERIFY(Legacy::fromOleColor(0x80000005u).isValid());
    // No QGuiApplication exists here, so index 5 comes from the built-in table, which holds white.
    // With a GUI application the palette would decide.
    QCOMPARE(Legacy::fromOleColor(0x80000005u), QColor(Qt::white));
}

void LegacyRuntimeTest::parseOleColorText_readsTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("expected");
    QTest::newRow("default text") << "&H00E9E9E9&" << true << 0x00E9E9E9u;
    // The text comes from oleColorText(), so writer and reader are checked against each other.
    QTest::newRow("round trip") << Legacy::oleColorText(0x00123456u) << true << 0x00123456u;
    QTest::newRow("short hex, no closing") << "&hff" << true << 0xFFu;
    // The parser returns the number as it stands; turning a system index into a colour is left to
    // fromOleColor().
    QTest::newRow("system colour") << "&H8000000F&" << true << 0x8000000Fu;
    QTest::newRow("decimal") << "15329769" << true << 15329769u;
    // Adding 2^32 to -2147483643 gives 2147483653, which is 0x80000005.
    QTest::newRow("negative decimal is a system colour") << "-2147483643" << true << 0x80000005u;
    QTest::newRow("blanks around") << "  255 " << true << 255u;
    // Removing "&H" and the closing "&" leaves nothing to read.
    QTest::newRow("hex without digits") << "&H&" << false << 0u;
    // Nine digits exceed 32 bits and are refused instead of being cut to eight.
    QTest::newRow("too many hex digits") << "&H123456789&" << false << 0u;
    QTest::newRow("bad hex digit") << "&H00GG0000&" << false << 0u;
    QTest::newRow("text") << "rot" << false << 0u;
    QTest::newRow("empty") << "" << false << 0u;
}

void LegacyRuntimeTest::parseOleColorText_readsTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(quint32, expected);
    // Starts as the opposite of the expected flag, so the test fails if the function never writes
    // it.
    bool parsed = !ok;
    QCOMPARE(Legacy::parseOleColorText(text, &parsed), expected);
    QCOMPARE(parsed, ok);
}

// This main creates a QCoreApplication, so the tests run without a display. The moc include after
// it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(LegacyRuntimeTest)
#include "LegacyRuntimeTest.moc"
