#include "OpenAddress.h"

#include <ScriptedPrompts.h>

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

QTEST_MAIN(OpenAddressTest)
#include "OpenAddressTest.moc"
