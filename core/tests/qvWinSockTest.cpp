/*
 * Checks the scrambling of settings in both directions: ScrambleSetting to upper-case hexadecimal
 * digits, UnscrambleSetting back to the text. Fixed answers come first, so a change that stays
 * reversible but alters the stored form still fails. Round trips then cover the codes 0 to 255 and
 * characters outside Windows-1252, and the last tests cover empty input and damaged input, where
 * the ok flag must turn false and the text come back empty. The table-driven tests fetch their
 * columns by name from the slot with the same name plus _data, which QtTest runs before them.
 */
#include "qvWinSock.h"

#include <LegacyRuntime.h>

#include <QRegularExpression>
#include <QTest>

using namespace qvWinSock;

/** The scrambled form of stored settings: the update suite reads the same values, digit for digit. */
class qvWinSockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scramble_knownAnswers_data();
    void scramble_knownAnswers();
    void roundTrip_everyCharacterCode_data();
    void roundTrip_everyCharacterCode();
    void beyondWindows1252_roundTripsWithoutLoss();
    void emptyTextOrKey_passThrough();
    void unscramble_corruptText_isReportedNotCrashing_data();
    void unscramble_corruptText_isReportedNotCrashing();
};

void qvWinSockTest::scramble_knownAnswers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("scrambled");

    // The program's key: two passes over its codes give 724, an odd width, so 7240.
    QTest::newRow("a") << "a" << SettingsKey << "1D39";
    // A character's place counts too: "a" gives 1D39 as the first letter above, but 5C39 as the
    // second letter here.
    QTest::newRow("Tabulo") << "Tabulo" << SettingsKey << "1D2C5C391D551D4D5C441D11";
    QTest::newRow("password with separators") << QStringLiteral("Passwört;='") << SettingsKey
                                              << "1D285C391D391D4B5C4F1F3C1D4A5C4C1D5B1D155263";
    // A numeric key of 500 or more is its own number, widened to an even count of digits.
    QTest::newRow("numeric key") << "x" << "1234" << "5956";
    // One character gives six digits here, because the five digits of the key are widened to six.
    QTest::newRow("numeric key, odd width") << "x" << "12345" << "584307";
    // Below 500 a number is only text.
    QTest::newRow("numeric key below 500") << "x" << "499" << "2350";
    QTest::newRow("codes 255 and 0") << QStringLiteral("ÿ") + QChar(0) << "ab" << "2D051832";
}

void qvWinSockTest::scramble_knownAnswers()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, scrambled);
    bool ok = false;
    QCOMPARE(ScrambleSetting(text, key, &ok), scrambled);
    QVERIFY(ok);
    // The same row is read backwards, so each fixed answer also proves the way back.
    QCOMPARE(UnscrambleSetting(scrambled, key, &ok), text);
    QVERIFY(ok);
}

void qvWinSockTest::roundTrip_everyCharacterCode_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("width");
    QTest::newRow("program key") << SettingsKey << 4;
    // Four passes would give only 488, still below 500; the fifth reaches 610.
    QTest::newRow("one letter") << "z" << 4;       // 122 * 5 = 610 -> 6100
    QTest::newRow("large number") << "123456" << 6;
    QTest::newRow("long text") << QString(300, QLatin1Char('Q')) << 6; // 300 * 81 = 24300 -> 243000
}

void qvWinSockTest::roundTrip_everyCharacterCode()
{
    QFETCH(QString, key);
    QFETCH(int, width);
    // Every character Windows-1252 holds; its codes 128-159 stand for other characters than their
    // Latin-1 namesakes ("€" is 128).
    QString all;
    for (int code = 0; code < 256; ++code)
        all += Legacy::ansiChar(code);
    bool ok = false;
    const QString scrambled = ScrambleSetting(all, key, &ok);
    QVERIFY(ok);
    // Each character takes as many digits as the widened key: 256 characters at width 4 make 1024.
    QCOMPARE(scrambled.size(), width * all.size());
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]*$")).match(scrambled).hasMatch());
    // every group stands for two decimal digits
    for (int i = 0; i < scrambled.size(); i += 2)
        QVERIFY2(scrambled.mid(i, 2).toInt(nullptr, 16) <= 99, qPrintable(scrambled.mid(i, 2)));

    const QString back = UnscrambleSetting(scrambled, key, &ok);
    QVERIFY(ok);
    QCOMPARE(back, all);
    const QString euro = QStringLiteral("€ŠŸ");
    // Written as literals, these three do not depend on Legacy::ansiChar, which built the text
    // above.
    QCOMPARE(UnscrambleSetting(ScrambleSetting(euro, key), key), euro);
}

void qvWinSockTest::beyondWindows1252_roundTripsWithoutLoss()
{
    // Some texts mix both kinds, such as "á" inside and "ő" outside Windows-1252. The emoji is a
    // surrogate pair, two QChars, and 0x81 is a code to which Windows-1252 assigns no character.
    const QStringList texts { QStringLiteral("Данные"), QStringLiteral("Kőbánya"), QStringLiteral("Passwort→ä€😀"),
        QString(QChar(0x0081)) + QStringLiteral("x") };
    // 500 is the smallest number that counts as a numeric key; 123456 brings groups of six digits.
    for (const QString &key : { QString::fromLatin1(SettingsKey), QStringLiteral("500"), QStringLiteral("123456") }) {
        for (const QString &text : texts) {
            bool ok = false;
            const QString scrambled = ScrambleSetting(text, key, &ok);
            QVERIFY(ok);
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]*$")).match(scrambled).hasMatch());
            QCOMPARE(UnscrambleSetting(scrambled, key, &ok), text);
            QVERIFY(ok);
        }
    }
    // The Windows-1252 part of a text keeps its old form: "K", "b", "á" ... scramble as alone.
    const QString key = QString::fromLatin1(SettingsKey);
    const QString mixed = ScrambleSetting(QStringLiteral("Kőb"), key);
    const QString plain = ScrambleSetting(QStringLiteral("Kb"), key);
    // "Kb" takes 8 digits and "Kőb" 16, so "ő" accounts for the other 8.
    QCOMPARE(mixed.size(), plain.size() * 2);
    // Only "K" is compared, as it stands first in both texts; "b" has moved, and the place changes
    // the digits.
    QCOMPARE(mixed.left(4), plain.left(4));
}

void qvWinSockTest::emptyTextOrKey_passThrough()
{
    QCOMPARE(ScrambleSetting(QString(), SettingsKey), QString());
    QCOMPARE(UnscrambleSetting(QString(), SettingsKey), QString());
    QCOMPARE(ScrambleSetting(QStringLiteral("Klartext"), QString()), QStringLiteral("Klartext"));
    // "ZZ" is not hexadecimal, yet without a key it must come back unchanged.
    QCOMPARE(UnscrambleSetting(QStringLiteral("ZZ"), QString()), QStringLiteral("ZZ"));
}

void qvWinSockTest::unscramble_corruptText_isReportedNotCrashing_data()
{
    QTest::addColumn<QString>("hex");
    QTest::newRow("not hexadecimal") << "1D3G";
    QTest::newRow("odd length") << "1D3";
    // Six digits are one whole group of four and half of the next.
    QTest::newRow("cut character") << "1D391D";
    // Length and digits are valid here, so only the decoded code can give the damage away.
    QTest::newRow("code outside 0-255") << "0000";
    QTest::newRow("blanks") << "1D 39";
}

void qvWinSockTest::unscramble_corruptText_isReportedNotCrashing()
{
    QFETCH(QString, hex);
    // Starts as true, so the check below passes only if UnscrambleSetting itself clears it.
    bool ok = true;
    const QString plain = UnscrambleSetting(hex, SettingsKey, &ok);
    QVERIFY(!ok);
    QVERIFY(plain.isEmpty());
}

QTEST_GUILESS_MAIN(qvWinSockTest)
#include "qvWinSockTest.moc"
