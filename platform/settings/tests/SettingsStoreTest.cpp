/*
 * Saves, reads, lists and removes settings through the static functions of SettingsStore, against
 * real ini files below XDG_CONFIG_HOME. QtTest runs the slots in the order they are declared, and
 * they share those files: what one test saves is still there for the next. The tests therefore
 * keep to keys of their own or allow for what is left over, and the case test has to run before
 * the two writers fill the same section.
 */
#include <SettingsStore.h>

#include <QtTest>

#include <thread>

class SettingsStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void get_missingGivesDefault_storedEmptyGivesEmpty();
    void save_keepsValuesExactly_data();
    void save_keepsValuesExactly();
    void save_refusesLineBreaks();
    void names_ignoreCase();
    void listSection_keepsInsertionOrder();
    void save_fileReadableByOwnerOnly();
    void save_twoWriters_loseNoKeys();
};

// QtTest runs this first and skips the other tests when it fails, so a wrong folder stops the run
// before anything is saved.
void SettingsStoreTest::initTestCase()
{
    // The test runner gives every test its own configuration folder.
    QVERIFY(SettingsStore::folder().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    // Every text starts with an empty one, so the check above proves something only when the
    // variable is set.
    QVERIFY(!qEnvironmentVariable("XDG_CONFIG_HOME").isEmpty());
}

void SettingsStoreTest::get_missingGivesDefault_storedEmptyGivesEmpty()
{
    QCOMPARE(SettingsStore::get("Nobody", "Main", "Server", "dflt"), QStringLiteral("dflt"));
    QVERIFY(SettingsStore::save("Tabulo 1.0", "Main", "Catalog", ""));
    // The stored empty text has to win over "dflt"; the lines around show the default for a
    // missing application, key and section.
    QCOMPARE(SettingsStore::get("Tabulo 1.0", "Main", "Catalog", "dflt"), QString(""));
    QCOMPARE(SettingsStore::get("Tabulo 1.0", "Main", "Missing", "dflt"), QStringLiteral("dflt"));
    QCOMPARE(SettingsStore::get("Tabulo 1.0", "Other", "Catalog", "dflt"), QStringLiteral("dflt"));
}

void SettingsStoreTest::save_keepsValuesExactly_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "2500";
    QTest::newRow("blanks around") << "  Kennwort mit Leerzeichen ";
    QTest::newRow("enclosing quotes") << "\"zitiert\"";
    QTest::newRow("enclosing single quotes") << "'geheim'";
    // Stripping one pair of quotes on reading would turn this into an empty text.
    QTest::newRow("two quotes") << "\"\"";
    // QString::trimmed() also takes away Unicode blanks such as this one and U+3000, not just the
    // ASCII ones.
    QTest::newRow("no-break space at the end") << "Kennwort\u00a0";
    QTest::newRow("ideographic space in front") << "\u3000Kennwort";
    QTest::newRow("Greek") << "Widerstand 10kΩ";
    QTest::newRow("quote inside") << "a\"b";
    // Could pass for an ini comment and holds the sign between key and value; the next row could
    // pass for a section header.
    QTest::newRow("equals and semicolon") << ";x=y";
    QTest::newRow("brackets") << "[Main]";
    QTest::newRow("umlauts and euro") << "Grüße €";
    QTest::newRow("backslash path") << "C:\\Programme\\Tabulo\\";
    QTest::newRow("scrambled hex") << "1D2C5C391D551D4D5C441D11";
}

// Runs once per row. The rows write the same key, so each replaces the value of the row before; no
// row holds "dflt", so a failed read cannot pass.
void SettingsStoreTest::save_keepsValuesExactly()
{
    QFETCH(QString, value);
    QVERIFY(SettingsStore::save("Tabulo 1.0", "Main", "Value", value));
    QCOMPARE(SettingsStore::get("Tabulo 1.0", "Main", "Value", "dflt"), value);
}

void SettingsStoreTest::save_refusesLineBreaks()
{
    // No line of the file can hold it: refused, the value stored before stays.
    QVERIFY(SettingsStore::save("Tabulo 1.0", "Main", "Note", "alt"));
    // Written raw, this would add a section header and a key line of its own; the last check looks
    // for that key.
    QVERIFY(!SettingsStore::save("Tabulo 1.0", "Main", "Note", "neu\n[Main]\nEingeschmuggelt=x"));
    QCOMPARE(SettingsStore::get("Tabulo 1.0", "Main", "Note", "dflt"), QStringLiteral("alt"));
    QCOMPARE(SettingsStore::get("Tabulo 1.0", "Main", "Eingeschmuggelt", "dflt"), QStringLiteral("dflt"));
}

void SettingsStoreTest::names_ignoreCase()
{
    QVERIFY(SettingsStore::save("Quorvel", "Path", "Tabulo 1.0", "/opt/tabulo"));
    QVERIFY(SettingsStore::save("QUORVEL", "PATH", "tabulo 1.0", "/usr/bin"));
    QCOMPARE(SettingsStore::get("quorvel", "path", "TABULO 1.0", QString()), QStringLiteral("/usr/bin"));
    // The second save must replace the first. The count of one holds because the two writers,
    // which use this section too, run later.
    QCOMPARE(SettingsStore::listSection("Quorvel", "Path").size(), 1);
    QCOMPARE(SettingsStore::filePath("QUORVEL"), SettingsStore::filePath("Quorvel"));
}

void SettingsStoreTest::listSection_keepsInsertionOrder()
{
    QVERIFY(SettingsStore::save("Quorvel", "Version", "Tabulo 1.0", "1.01.0090"));
    QVERIFY(SettingsStore::save("Quorvel", "Version", "Morvane 1.0", "1.00.0004"));
    QVERIFY(SettingsStore::save("Quorvel", "Version", "Ivrenta 1.0", "1.00.0002"));
    // Updating keeps the place of the first save.
    QVERIFY(SettingsStore::save("Quorvel", "Version", "tabulo 1.0", "1.01.0091"));
    // The key keeps the spelling of its first save, "Tabulo 1.0", but has the value saved under
    // "tabulo 1.0".
    const QList<SettingsStore::Entry> expected = {
        {"Tabulo 1.0", "1.01.0091"}, {"Morvane 1.0", "1.00.0004"}, {"Ivrenta 1.0", "1.00.0002"}};
    QCOMPARE(SettingsStore::listSection("Quorvel", "Version"), expected);
    QVERIFY(SettingsStore::listSection("Quorvel", "Nothing").isEmpty());
    QVERIFY(SettingsStore::remove("Quorvel", "Version", "MORVANE 1.0"));
    QCOMPARE(SettingsStore::listSection("Quorvel", "Version").size(), 2);
}

void SettingsStoreTest::save_fileReadableByOwnerOnly()
{
    QVERIFY(SettingsStore::save("Tabulo 1.0", "Main", "Password", "1D39"));
    const QString file = SettingsStore::filePath("Tabulo 1.0");
    QVERIFY(file.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/tabulo/")));
    // Qt's permission flags are hexadecimal digits that look like octal modes. The mask keeps the
    // digits for user, group and others and drops the separate owner digit.
    QCOMPARE(int(QFile::permissions(file) & 0x0777), 0x0600); // rw for the owner, nothing for others
    QCOMPARE(int(QFile::permissions(SettingsStore::folder()) & 0x0777), 0x0700);
    // Later writes replace the file atomically and keep its mode.
    QVERIFY(SettingsStore::save("Tabulo 1.0", "Main", "User", "1D2C"));
    // save() sets the mode before the ini layer writes, so this shows the mode that the write
    // leaves behind.
    QCOMPARE(int(QFile::permissions(file) & 0x0777), 0x0600); // rw for the owner, nothing for others
}

void SettingsStoreTest::save_twoWriters_loseNoKeys()
{
    // Tabulo and the update suite record themselves in the same file at the same time.
    const int perWriter = 30;
    auto writer = [](const QString &title) {
        for (int i = 0; i < perWriter; ++i)
            SettingsStore::save("Quorvel", "Path", title + QString::number(i), "/opt/" + title);
    };
    std::thread first(writer, QStringLiteral("Tabulo "));
    std::thread second(writer, QStringLiteral("Skarvu "));
    // Both threads are joined before the first check: a failing QVERIFY returns at once, and
    // destroying a thread not yet joined ends the program.
    first.join();
    second.join();
    // At least 60, not exactly: names_ignoreCase leaves "Tabulo 1.0" in this section, which makes
    // 61 in a full run.
    QVERIFY(SettingsStore::listSection("Quorvel", "Path").size() >= 2 * perWriter);
    // The title ends in a blank, so the stored path does too.
    QCOMPARE(SettingsStore::get("Quorvel", "Path", "Skarvu 29", QString()), QStringLiteral("/opt/Skarvu "));
    QCOMPARE(SettingsStore::get("Quorvel", "Path", "Tabulo 29", QString()), QStringLiteral("/opt/Tabulo "));
    for (int i = 0; i < perWriter; ++i) {
        QVERIFY(!SettingsStore::get("Quorvel", "Path", "Tabulo " + QString::number(i), QString()).isEmpty());
        QVERIFY(!SettingsStore::get("Quorvel", "Path", "Skarvu " + QString::number(i), QString()).isEmpty());
    }
}

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
