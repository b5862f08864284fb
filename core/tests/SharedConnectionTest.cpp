/*
 * Starts a helper program as a child process on each test engine and judges how it ends. A process
 * of its own is needed because the shared objects are destroyed at its exit, which a test cannot
 * watch from inside.
 */
#include <TestDatabase.h>

#include <QProcess>
#include <QtTest>

/** The main program's shared connection, command and record set at the end of a program. */
class SharedConnectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void programEndingWithItOpen_exitsCleanly_data() { TestDatabase::addEngineColumn(); TestDatabase::addEngineRows(); }
    void programEndingWithItOpen_exitsCleanly()
    {
        QFETCH(QString, engine);
        TestDatabase db(engine);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        QProcess program;
        program.start(QStringLiteral(TABULO_OPEN_CONNECTION_HELPER),
                      { db.server(), db.databaseName(), db.user(), db.password() });
        QVERIFY(program.waitForFinished(60000));
        const QByteArray output = program.readAllStandardError();
        // Compared first, since an exit code means nothing after a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, output.constData());
        QVERIFY2(!output.contains("Unable to free statement"), output.constData());
    }
};

QTEST_GUILESS_MAIN(SharedConnectionTest)
#include "SharedConnectionTest.moc"
