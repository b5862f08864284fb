#include "OpenAddress.h"

#include <ScriptedPrompts.h>

#include <QTemporaryDir>
#include <QTest>

using namespace modGeneral;

/** Opening documents and web addresses from the program, and the message when it cannot be done. */
class OpenAddressTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { setAddressOpener({}); }
    void openAddress_reportsOnlyFailures_data();
    void openAddress_reportsOnlyFailures();
    void desktopOpener_failureIsShown_data();
    void desktopOpener_failureIsShown();
};

void OpenAddressTest::openAddress_reportsOnlyFailures_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("reaches");
    QTest::newRow("web address") << "https://example.org/" << true << true;
    QTest::newRow("document with backslashes") << "C:\\Daten\\Logo.bmp" << true << true;
    QTest::newRow("refused") << "mailto:info@example.org" << false << true;
    // nothing to open: the desktop is not asked at all
    QTest::newRow("empty") << "" << true << false;
}

void OpenAddressTest::openAddress_reportsOnlyFailures()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    QFETCH(bool, reaches);
    QStringList asked;
    setAddressOpener([&](const QString &a) {
        asked << a;
        return opens;
    });
    ScriptedPrompts prompts;
    OpenAddress(nullptr, address);

    QCOMPARE(asked, reaches ? QStringList{address} : QStringList());
    if (opens && reaches) {
        QVERIFY(prompts.prompts().isEmpty());
    } else {
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.prompts().at(0).text,
                 QStringLiteral("Die Adresse '") + address + QStringLiteral("' konnte nicht geöffnet werden !"));
        QCOMPARE(prompts.prompts().at(0).icon, UiPrompts::Icon::Exclamation);
    }
}

void OpenAddressTest::desktopOpener_failureIsShown_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("passed"); // what the opener was given
    QTest::newRow("opened") << 0 << "https://example.org/hilfe" << "https://example.org/hilfe";
    // "no method available": a desktop without a browser
    QTest::newRow("no program for it") << 3 << "https://example.org/" << "https://example.org/";
    QTest::newRow("file not found") << 2 << "/daten/fehlt/Logo.bmp" << "file:///daten/fehlt/Logo.bmp";
}

void OpenAddressTest::desktopOpener_failureIsShown()
{
    QFETCH(int, exitCode);
    QFETCH(QString, address);
    QFETCH(QString, passed);
    // A stand-in for the desktop's opener that notes its argument and ends with the given code.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString log = bin.filePath(QStringLiteral("asked"));
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n").arg(log).arg(exitCode).toUtf8());
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);

    ScriptedPrompts prompts;
    OpenAddress(nullptr, address);
    qputenv("PATH", path);

    QFile asked(log);
    QVERIFY(asked.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(asked.readAll()), passed);
    QCOMPARE(prompts.prompts().size(), exitCode == 0 ? 0 : 1);
    if (exitCode != 0)
        QCOMPARE(prompts.prompts().at(0).text,
                 QStringLiteral("Die Adresse '") + address + QStringLiteral("' konnte nicht geöffnet werden !"));
}

QTEST_MAIN(OpenAddressTest)
#include "OpenAddressTest.moc"
