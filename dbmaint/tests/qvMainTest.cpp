/*
 * Checks two qvMain helpers against real files in a temporary folder. Each _data method fills a
 * table of rows, and Qt Test runs the method of the same name once per row. The folder outlives
 * the single row, so both tests write their input afresh before they call the helper.
 */
#include "qvMain.h"

#include <IniFile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class qvMainTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileExists_data();
    void fileExists();
    void readIniValue_data();
    void readIniValue();

private:
    // Shared by the rows of both tests; the folder and its contents are deleted with the test
    // object.
    QTemporaryDir m_dir;
};

void qvMainTest::fileExists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::newRow("file") << QStringLiteral("tables.sql") << true;
    QTest::newRow("missing file") << QStringLiteral("fehlt.sql") << false;
    // The folder exists on disk, yet false is expected: the check is for files, not for paths.
    QTest::newRow("folder") << QStringLiteral("ordner") << false;
}

void qvMainTest::fileExists()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QDir dir(m_dir.path());
    QFile file(dir.filePath(QStringLiteral("tables.sql")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // mkpath also succeeds when the folder is already there, as it is from the second row on.
    QVERIFY(dir.mkpath(QStringLiteral("ordner")));

    qvMain::FileError error;
    QCOMPARE(qvMain::FileExists(dir.filePath(name), &error), exists);
    // A failure says why, as the error event passes it on.
    QCOMPARE(error.description.isEmpty(), exists);
}

void qvMainTest::readIniValue_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("writtenBack");

    const QByteArray script("[SQL]\r\nCount=2\r\nSQL1=\r\nSQL2=Select 1\r\n");
    // The key is asked for in lower case and stored as SQL2, so the lookup has to ignore case.
    QTest::newRow("value") << script << QStringLiteral("sql2") << QStringLiteral("d") << QStringLiteral("Select 1")
                           << false;
    QTest::newRow("empty value is no missing key")
        << script << QStringLiteral("SQL1") << QStringLiteral("d") << QString() << false;
    QTest::newRow("missing key") << script << QStringLiteral("SQL3") << QString() << QString() << true;
    QTest::newRow("missing key with default")
        << script << QStringLiteral("SQL3") << QStringLiteral("d") << QStringLiteral("d") << true;
    QTest::newRow("missing section") << QByteArray("[Main]\r\nCount=2\r\n") << QStringLiteral("Count") << QString()
                                     << QString() << true;
    // The statement around the placeholder has 38 characters, which makes a value of 2538.
    const QString longValue
        = QStringLiteral("Insert into Notizen (Name) Values ('%1')").arg(QString(2500, QLatin1Char('y')));
    QTest::newRow("value longer than 2000 characters") << QByteArray("[SQL]\r\nSQL1=" + longValue.toUtf8() + "\r\n")
                                                       << QStringLiteral("SQL1") << QString() << longValue << false;
}

void qvMainTest::readIniValue()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, defaultValue);
    QFETCH(QString, expected);
    QFETCH(bool, writtenBack);
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("script.sql"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();

    QCOMPARE(qvMain::ReadIniValue(path, QStringLiteral("SQL"), key, defaultValue), expected);

    if (writtenBack) {
        QVERIFY(IniFile::hasKey(path, QStringLiteral("SQL"), key));
        // The fallback "-" tells a key stored with an empty value from one that was not written at
        // all.
        QCOMPARE(IniFile::readValue(path, QStringLiteral("SQL"), key, QStringLiteral("-")), defaultValue);
    } else {
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A key that was found must leave the file unchanged byte for byte.
        QCOMPARE(file.readAll(), content);
    }
}

QTEST_GUILESS_MAIN(qvMainTest)
#include "qvMainTest.moc"
