/*
 * Checks how OpenAddress hands an address to an opener and tells the user when that fails, and how
 * openWithDesktop derives its answer from the program it starts. The first test replaces the
 * opener with a function that answers at once. The later ones keep the desktop opener and change
 * PATH instead, so that a small script or nothing at all is found in its place. There the answer
 * comes later through a callback, and the tests wait for it with the event loop running.
 */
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
    // An empty opener brings back the desktop's own, which the last test relies on. It also drops
    // the function that captured another test's local variables.
    void cleanup() { setAddressOpener({}); }
    void openAddress_reportsOnlyFailures_data();
    void openAddress_reportsOnlyFailures();
    void desktopOpener_answersByItsExitCode_data();
    void desktopOpener_answersByItsExitCode();
    void desktopOpener_missingIsAFailure();
    void openAddress_returnsAtOnceAndTellsTheFailureWhenItComes();
};

void OpenAddressTest::openAddress_reportsOnlyFailures_data()
{
    QTest::addColumn<QString>("address");
    // "opens" is what the replaced opener answers, "reaches" whether it should be asked at all. An
    // empty address is not passed on, so its "opens" has no effect.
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

    // The address must arrive unchanged, backslashes included.
    QCOMPARE(asked, reaches ? QStringList{address} : QStringList());
    // The message is due both when the opener refuses and when there was nothing to open.
    if (opens && reaches) {
        QVERIFY(prompts.prompts().isEmpty());
    } else {
        QCOMPARE(prompts.prompts().size(), 1);
        QCOMPARE(prompts.prompts().at(0).text,
                 QStringLiteral("Die Adresse '") + address + QStringLiteral("' konnte nicht geöffnet werden !"));
        QCOMPARE(prompts.prompts().at(0).icon, UiPrompts::Icon::Exclamation);
    }
}

namespace {

/** A stand-in for the desktop's opener in a folder put first on PATH while it lives: it notes its
 *  argument in "asked", then ends with the given code, once the file "go" exists when it is told to wait. */
class FakeOpener
{
public:
    FakeOpener(int exitCode, bool waitForGo)
    {
        // printf writes the argument without a line end, so the file equals the address exactly.
        // Waiting ends after 400 rounds of 0.05 seconds, about 20 seconds, so a script that is
        // never told to go still finishes.
        const QString script = QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(file("asked"))
            + (waitForGo ? QStringLiteral("i=0\nwhile [ ! -e '%1' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n")
                               .arg(file("go"))
                         : QString())
            + QStringLiteral("exit %1\n").arg(exitCode);
        // The folder comes first on PATH, so a search for xdg-open finds this script before an
        // installed one.
        QFile opener(file("xdg-open"));
        m_ready = opener.open(QIODevice::WriteOnly) && opener.write(script.toUtf8()) > 0;
        // Closed before anything starts it: the text has to be on disk, and Linux refuses to run a
        // file that is still open for writing.
        opener.close();
        m_ready = m_ready && opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
        // The old PATH stays behind the new folder because the script itself needs sleep from it.
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_path);
    }
    ~FakeOpener() { qputenv("PATH", m_path); }

    bool isReady() const { return m_ready && m_bin.isValid(); }
    QString file(const char *name) const { return m_bin.filePath(QString::fromLatin1(name)); }
    // Empty until the script has started and written, so callers that do not yet know it has run
    // must poll.
    QString asked() const
    {
        QFile log(file("asked"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    // Creates an empty file; its existence alone is the signal.
    void go() const
    {
        if (QFile marker(file("go")); marker.open(QIODevice::WriteOnly))
            marker.close();
    }

private:
    QTemporaryDir m_bin;
    // Read while the members are set up, before the constructor's body changes PATH, so the
    // destructor can restore the original value.
    QByteArray m_path = qgetenv("PATH");
    bool m_ready = false;
};

} // namespace

void OpenAddressTest::desktopOpener_answersByItsExitCode_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("passed"); // what the opener was given
    QTest::newRow("opened") << 0 << "https://example.org/hilfe" << "https://example.org/hilfe";
    // "no method available": a desktop without a browser
    QTest::newRow("no program for it") << 3 << "https://example.org/" << "https://example.org/";
    // A plain path is handed over as a file URL, whereas web addresses pass as they are.
    QTest::newRow("file not found") << 2 << "/daten/fehlt/Logo.bmp" << "file:///daten/fehlt/Logo.bmp";
}

void OpenAddressTest::desktopOpener_answersByItsExitCode()
{
    QFETCH(int, exitCode);
    QFETCH(QString, address);
    QFETCH(QString, passed);
    FakeOpener opener(exitCode, false);
    QVERIFY(opener.isReady());

    QList<bool> answers;
    // Collected in a list so that a callback made twice would be noticed as well as a missing one.
    openWithDesktop(address, [&answers](bool opened) { answers << opened; });
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 5000);
    // Exit code 0 alone counts as opened; 2 and 3 both give false.
    QCOMPARE(answers.at(0), exitCode == 0);
    QCOMPARE(opener.asked(), passed);
}

void OpenAddressTest::desktopOpener_missingIsAFailure()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(empty.path()));
    QList<bool> answers;
    openWithDesktop(QStringLiteral("https://example.org/"), [&answers](bool opened) { answers << opened; });
    // Put back before the wait, so the test depends on the program being searched for during the
    // call itself.
    qputenv("PATH", path);
    QTRY_COMPARE_WITH_TIMEOUT(answers, QList<bool>({ false }), 5000);
}

void OpenAddressTest::openAddress_returnsAtOnceAndTellsTheFailureWhenItComes()
{
    // The opener holds on until told to go: a call that waited for it would come back with the message.
    FakeOpener opener(3, true);
    QVERIFY(opener.isReady());
    ScriptedPrompts prompts;
    const QString address = QStringLiteral("https://example.org/handbuch");
    OpenAddress(nullptr, address);
    // No events have been handled since the call, so a message here could only come from waiting
    // inside it.
    QVERIFY(prompts.prompts().isEmpty());

    // Once the address is noted the script is running and held back; the wait also lets events
    // through, and still no message may appear.
    QTRY_COMPARE_WITH_TIMEOUT(opener.asked(), address, 5000);
    QVERIFY(prompts.prompts().isEmpty());
    opener.go();
    // The exit code 3 arrives only after go(), and the message follows from the event loop, long
    // after OpenAddress has returned.
    QTRY_COMPARE_WITH_TIMEOUT(prompts.prompts().size(), 1, 5000);
    QCOMPARE(prompts.prompts().at(0).text,
             QStringLiteral("Die Adresse '") + address + QStringLiteral("' konnte nicht geöffnet werden !"));
    QCOMPARE(prompts.prompts().at(0).icon, UiPrompts::Icon::Exclamation);
}

QTEST_MAIN(OpenAddressTest)
#include "OpenAddressTest.moc"
