/*
 * Checks that an SQL update script goes on where it stopped, whatever ended the run before. The
 * cases write a script file of numbered statements, let cDaskrel::UpdateDatabase run it against a
 * database made for that case, and read back the result code, the caught daskrelError signals and
 * the rows the statements left. Two records must agree: the file, where a finished statement's
 * line is blanked, and the table sysupdate_sql, which keeps script, number and SHA-1 of what
 * committed until the script is done. Where a run has to die half-way, a helper program runs it
 * and kills itself at a chosen write of the file.
 */
#include "ScriptFile.h"
#include "cDaskrel.h"

#include <IniFile.h>
#include <TestDatabase.h>
#include <db/Connection.h>
#include <db/DbError.h>
#include <db/Recordset.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
// "Name:Anzahl" of every row, by name; an empty Anzahl is "-".
QStringList notes(Db::Connection &connection)
{
    // The table must already have the column Anzahl, or the query fails; scripts that add it are
    // therefore read back only after that statement ran. Sorting by name makes the list
    // independent of the order of insertion, and a statement that ran twice shows as a doubled
    // entry, such as "eins:-" twice.
    Db::Recordset rows;
    rows.open(QStringLiteral("Select Name, Anzahl from Notizen order by Name"), connection);
    QStringList found;
    for (; !rows.eof(); rows.moveNext()) {
        const QVariant count = rows.value(QStringLiteral("Anzahl"));
        found.append(rows.value(QStringLiteral("Name")).toString() + QLatin1Char(':')
            + (count.isNull() ? QStringLiteral("-") : QString::number(count.toInt())));
    }
    return found;
}

int journalRows(Db::Connection &connection)
{
    // A database without the table counts as one without rows, so the 0 expected after a finished
    // script holds whether or not the table was ever made. The count covers the rows of all
    // scripts together, which sameNameInAnotherFolder_keepsItsOwnJournal relies on.
    if (connection.tableSpelling(QStringLiteral("sysupdate_sql")).isEmpty())
        return 0;
    Db::Recordset rows;
    rows.open(QStringLiteral("Select Count(*) AS Anzahl from sysupdate_sql"), connection);
    return rows.value(QStringLiteral("Anzahl")).toInt();
}

// Only login data and the path are handed over, not the test's own connection, so the update works
// beside that connection and what it reads back has been committed. The tests expect 1 for a
// script that ran to its end and -6 for one that failed or was refused.
qint32 update(cDaskrel &daskrel, const TestDatabase &db, const QString &file)
{
    return daskrel.UpdateDatabase(db.server(), db.databaseName(), db.user(), db.password(), file);
}

// The signal carries number, description, comment and SQL text in this order, so index 2 is the
// comment, which tells file and line, and index 1 the description. An empty result means that no
// error was reported.
QString describe(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &args : spy)
        texts.append(args.at(2).toString() + QStringLiteral(": ") + args.at(1).toString());
    return texts.join(QLatin1Char('\n'));
}

} // namespace

/** An update never repeats a statement that ran, however the program running it ends. */
class UpdateInterruptionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedAtEveryWrite_repeatsNothing_data()
    {
        // The engine column has to be added first: the rows below stream their values in the order
        // of the columns, engine, then statements, then kills.
        TestDatabase::addEngineColumn();
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<int>("kills"); // before and after each blanking and the deletion
        // Each statement shows when it runs twice: a second row, a count of 3, or a column that is
        // there already, which would stop every later run.
        const QString first = QStringLiteral("Insert into Notizen (Name) Values ('eins')");
        const QString add = QStringLiteral("ALTER TABLE [dbo].[Notizen] ADD [Anzahl] [int] NULL");
        // Traced once through: the new column starts as NULL, this sets "eins" to 1, the next
        // statement makes it 2, and "zwei" is inserted afterwards and keeps NULL. That gives
        // "eins:2" and "zwei:-", the end state asked for in every row of this test.
        const QString set = QStringLiteral("UPDATE [dbo].[Notizen] SET [Anzahl] = 1");
        const QString increase = QStringLiteral("UPDATE [dbo].[Notizen] SET [Anzahl] = [Anzahl] + 1");
        const QString last = QStringLiteral("INSERT INTO [dbo].[Notizen] ([Name]) VALUES (N'zwei')");
        // The number of kills is (lines + 1) * 2: one write of the file for each line, one for its
        // deletion, and a kill before and after each. Five lines give 12, the seven lines of the
        // committed transaction 16 and the eight of the rolled back one 18. BEGIN, COMMIT and
        // ROLLBACK count as lines too, so a changed list of statements needs a new number here.
        for (const QString &engine : TestDatabase::engines()) {
            QTest::addRow("%s: statements one by one", qPrintable(engine))
                << engine << QStringList { first, add, set, increase, last } << 12;
            // The lines of a transaction are blanked together when it ends.
            QTest::addRow("%s: transaction committed", qPrintable(engine))
                << engine
                << QStringList { first, QStringLiteral("BEGIN TRANSACTION"), add, set, QStringLiteral("COMMIT"),
                       increase, last }
                << 16;
            // The row "nie" must not appear in the end. It would if the insert were run without
            // its BEGIN TRAN, for example by a run that resumes inside the transaction instead of
            // at its start.
            QTest::addRow("%s: transaction rolled back", qPrintable(engine))
                << engine
                << QStringList { first, QStringLiteral("BEGIN TRAN"),
                       QStringLiteral("Insert into Notizen (Name) Values ('nie')"), QStringLiteral("ROLLBACK TRAN"),
                       add, set, increase, last }
                << 18;
        }
    }
    // Tries write 1 before, 1 after, 2 before and so on, and stops at the first helper that ends
    // by itself, because then the script has fewer writes than the number asked for. With five
    // statements that is write 7, after 12 kills.
    void killedAtEveryWrite_repeatsNothing()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, statements);
        QFETCH(int, kills);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("1.01.0091.sql"));
        int killed = 0;
        for (int write = 1;; ++write) {
            for (const QString &when : { QStringLiteral("before"), QStringLiteral("after") }) {
                const QString point = QStringLiteral("write %1 %2").arg(write).arg(when);
                // Every kill point starts from a new database and a script written anew, so
                // nothing a former kill left in the tables or in the file's lines can hide a
                // repeated statement.
                TestDatabase db(engine, TestDatabase::Setup::Empty);
                QVERIFY2(db.isReady(), qPrintable(db.errorText()));
                Db::Connection connection = db.connection();
                connection.execute(QStringLiteral("Create Table Notizen (Name varchar(20))"));
                writeScript(file, statements);

                QProcess helper;
                // A separate process is needed because SIGKILL ends it with no destructor and no
                // rollback of its own, and would otherwise take the test along. The seven
                // arguments and the program's name make the eight the helper expects when it is to
                // kill itself; the last two are the number of the write and the side of it.
                helper.start(QStringLiteral(TABULO_UPDATE_HELPER),
                    { db.server(), db.databaseName(), db.user(), db.password(), file, QString::number(write), when });
                QVERIFY(helper.waitForFinished(60000));
                const QString errors = QString::fromUtf8(helper.readAllStandardError());
                // A process ended by SIGKILL is reported as CrashExit, so a normal exit means that
                // the chosen write never came. The exit code still has to be looked at: the helper
                // returns 1 when the update failed and 2 when its arguments are wrong, and neither
                // may pass for a finished run.
                if (helper.exitStatus() == QProcess::NormalExit) {
                    // Past the last write: the run ended by itself, every statement once.
                    QVERIFY2(helper.exitCode() == 0, qPrintable(point + QLatin1Char(' ') + errors));
                    QCOMPARE(notes(connection), QStringList({ QStringLiteral("eins:2"), QStringLiteral("zwei:-") }));
                    // Five blankings and the deletion, each before and after.
                    QCOMPARE(killed, kills);
                    return;
                }
                ++killed;

                // The next run finishes the script; a run that was done when it ended left no file.
                if (QFile::exists(file)) {
                    // The run is finished in the test's own process, with a new object that knows
                    // nothing of the killed run. What it may skip it can learn only from the file
                    // and the database. After a kill just before a blanking, the file still shows
                    // a statement that has committed, and the journal alone tells.
                    cDaskrel daskrel;
                    QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
                    const qint32 result = update(daskrel, db, file);
                    QVERIFY2(spy.isEmpty(), qPrintable(point + QStringLiteral(": ") + describe(spy)));
                    QCOMPARE(result, 1);
                    QVERIFY(!QFile::exists(file));
                }
                // The tables were changed over other connections, by the helper and by the second
                // run, so the catalog is read anew before journalRows asks it for the journal
                // table.
                connection.refreshCatalog();
                const QStringList rows = notes(connection);
                QVERIFY2(rows == QStringList({ QStringLiteral("eins:2"), QStringLiteral("zwei:-") }),
                    qPrintable(point + QStringLiteral(": ") + rows.join(QLatin1Char(' '))));
                // This also holds for the kill after the deletion, where no further run follows:
                // the script's rows must be gone from the journal before the file is deleted. In
                // the other order, a kill between the two would leave rows that no later run
                // clears away.
                QVERIFY2(journalRows(connection) == 0, qPrintable(point));
            }
            // Keeps a helper that is killed at every number from looping for ever. The longest
            // script here needs nine writes and ends by itself at the tenth, so a script of 19 or
            // more lines would need a higher limit.
            QVERIFY2(write < 20, "the helper was never let finish");
        }
    }

    void freshCopyAfterFailure_resumesAtTheFailedStatement_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    // The first run commits "eins" and stops at statement 2, since the table Fehlt does not exist.
    // The second run gets a file in which statement 1 is no longer blanked, so only the journal
    // can keep it from running again.
    void freshCopyAfterFailure_resumesAtTheFailedStatement()
    {
        QFETCH(QString, engine);
        TestDatabase db(engine, TestDatabase::Setup::Empty);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        Db::Connection connection = db.connection();
        connection.execute(QStringLiteral("Create Table Notizen (Name varchar(20), Anzahl int)"));
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("1.01.0091.sql"));
        const QStringList statements { QStringLiteral("Insert into Notizen (Name) Values ('eins')"),
            QStringLiteral("Insert into Fehlt (Name) Values ('zwei')"),
            QStringLiteral("Insert into Notizen (Name) Values ('drei')") };
        writeScript(file, statements);
        cDaskrel daskrel;
        QCOMPARE(update(daskrel, db, file), -6);

        // The script is fetched again whole into a new folder, and the old one goes, as the update wizard
        // does on its next run: what ran stays done.
        connection.execute(QStringLiteral("Create Table Fehlt (Name varchar(20))"));
        QTemporaryDir next;
        const QString again = next.filePath(QStringLiteral("1.01.0091.sql"));
        // The old script is gone before the second run, and its journal rows must be found for the
        // copy at the new path. In sameNameInAnotherFolder_keepsItsOwnJournal the first file stays
        // where it is, and there the rows must remain its own.
        QVERIFY(QDir(folder.path()).removeRecursively());
        writeScript(again, statements);
        QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
        QCOMPARE(update(daskrel, db, again), 1);
        QVERIFY2(spy.isEmpty(), qPrintable(describe(spy)));
        // A repeated first statement would show as "eins:-" twice. "zwei" goes to the table Fehlt
        // and is not seen here; that it ran follows from the result 1.
        QCOMPARE(notes(connection), QStringList({ QStringLiteral("drei:-"), QStringLiteral("eins:-") }));
        QCOMPARE(journalRows(connection), 0);
    }

    void changedAfterPartOfItRan_refusedNamingTheStatement_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    // The journal keeps a checksum of each statement that ran. Statement 1 comes back with another
    // text under the same number, so the update can neither skip it as done nor run it: the column
    // is already there. It has to stop and leave the decision to a person.
    void changedAfterPartOfItRan_refusedNamingTheStatement()
    {
        QFETCH(QString, engine);
        TestDatabase db(engine, TestDatabase::Setup::Empty);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        Db::Connection connection = db.connection();
        connection.execute(QStringLiteral("Create Table Notizen (Name varchar(20))"));
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("1.01.0091.sql"));
        // line 2 names a column that is not there: refused when its turn comes, after line 1 ran
        writeScript(file,
            { QStringLiteral("ALTER TABLE [dbo].[Notizen] ADD [Anzahl] [int] NULL"),
                QStringLiteral("Insert into Notizen (Name, Nix) Values ('eins', 1)") });
        cDaskrel daskrel;
        QCOMPARE(update(daskrel, db, file), -6);

        // A new version mends line 2 and also changes line 1, which ran: that line is not run again.
        const QString changed = QStringLiteral("ALTER TABLE [dbo].[Notizen] ADD [Anzahl] [int] NULL DEFAULT ((0))");
        writeScript(file, { changed, QStringLiteral("Insert into Notizen (Name, Anzahl) Values ('eins', 1)") });
        QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
        QCOMPARE(update(daskrel, db, file), -6);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(2).toString(), QStringLiteral("UpdateDatabase: Datei 1.01.0091.sql SqLZeile 1"));
        QCOMPARE(spy.at(0).at(3).toString(), changed);
        const QString told = spy.at(0).at(1).toString();
        QVERIFY2(told.contains(QStringLiteral("SQL1")) && told.contains(QStringLiteral("schon ausgeführt")),
            qPrintable(told));
        QVERIFY(notes(connection).isEmpty());

        // The administrator blanks it, as the message says: the script goes on after it.
        IniFile::writeValue(file, QStringLiteral("SQL"), QStringLiteral("SQL1"), QString());
        spy.clear();
        QCOMPARE(update(daskrel, db, file), 1);
        QVERIFY2(spy.isEmpty(), qPrintable(describe(spy)));
        connection.refreshCatalog();
        QCOMPARE(notes(connection), QStringList({ QStringLiteral("eins:1") }));
        QCOMPARE(journalRows(connection), 0);
    }

    void sameNameInAnotherFolder_keepsItsOwnJournal_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void sameNameInAnotherFolder_keepsItsOwnJournal()
    {
        QFETCH(QString, engine);
        TestDatabase db(engine, TestDatabase::Setup::Empty);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        Db::Connection connection = db.connection();
        connection.execute(QStringLiteral("Create Table Notizen (Name varchar(20), Anzahl int)"));
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("A")) && QDir(folder.path()).mkpath(QStringLiteral("B")));
        const QString first = folder.filePath(QStringLiteral("A/update.sql"));
        const QString second = folder.filePath(QStringLiteral("B/update.sql"));
        const QStringList statements { QStringLiteral("Insert into Notizen (Name) Values ('a1')"),
            QStringLiteral("Insert into Notizen (Name) Values ('a2')"),
            QStringLiteral("Insert into Fehlt (Name) Values ('a3')") };
        writeScript(first, statements);
        cDaskrel daskrel;
        // a1 and a2 commit and a3 fails for want of the table Fehlt, which leaves two journal rows
        // for A/update.sql, numbers 1 and 2.
        QCOMPARE(update(daskrel, db, first), -6);

        // Another script of that name runs whole and forgets only its own rows.
        writeScript(second, { QStringLiteral("Insert into Notizen (Name) Values ('b1')") });
        // If the rows were kept under the file name alone, b1 would meet the checksum of a1 under
        // number 1 and be refused as a changed statement, as in
        // changedAfterPartOfItRan_refusedNamingTheStatement.
        QCOMPARE(update(daskrel, db, second), 1);
        connection.refreshCatalog();
        // Two rows, not three and not none: those of B/update.sql went when it finished, those of
        // A/update.sql are still needed for its next run.
        QCOMPARE(journalRows(connection), 2);

        // The first comes again whole (as the wizard fetches it anew), mended: what ran stays done.
        connection.execute(QStringLiteral("Create Table Fehlt (Name varchar(20))"));
        writeScript(first, statements);
        QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
        QCOMPARE(update(daskrel, db, first), 1);
        QVERIFY2(spy.isEmpty(), qPrintable(describe(spy)));
        QCOMPARE(
            notes(connection), QStringList({ QStringLiteral("a1:-"), QStringLiteral("a2:-"), QStringLiteral("b1:-") }));
        QCOMPARE(journalRows(connection), 0);
    }

    void journalOfAnEarlierVersion_isTakenOver_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void journalOfAnEarlierVersion_isTakenOver()
    {
        // The program kept a script's rows under its file name alone before: a run it left unfinished
        // goes on without repeating what committed.
        QFETCH(QString, engine);
        TestDatabase db(engine, TestDatabase::Setup::Empty);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        Db::Connection connection = db.connection();
        connection.execute(QStringLiteral("Create Table Notizen (Name varchar(20), Anzahl int)"));
        // The test runs this statement itself and then writes the journal row by hand, which gives
        // the state of a run that ended after the commit and before the file was blanked.
        const QString ran = QStringLiteral("Insert into Notizen (Name) Values ('eins')");
        connection.execute(ran);
        QSqlQuery earlier(connection.sqlDatabase());
        // The quoted names keep their capitals in PostgreSQL, which folds unquoted ones to lower
        // case. The primary key allows one row per script and number, and 40 characters are just
        // what a SHA-1 takes as hex digits, two for each of its 20 bytes.
        QVERIFY(earlier.exec(QStringLiteral("CREATE TABLE sysupdate_sql (\"Skript\" varchar(255) NOT NULL, \"Nummer\" "
                                            "integer NOT NULL, \"Pruefsumme\" varchar(40) NOT NULL, PRIMARY KEY "
                                            "(\"Skript\", \"Nummer\"))")));
        QVERIFY(earlier.exec(
            QStringLiteral("INSERT INTO sysupdate_sql VALUES ('1.01.0091.sql', 1, '%1')")
                .arg(QString::fromLatin1(QCryptographicHash::hash(ran.toUtf8(), QCryptographicHash::Sha1).toHex()))));
        // The table was made through a plain QSqlQuery, past Db::Connection; the catalog is read
        // again so that journalRows finds the table and does not answer 0 merely because it is
        // unknown.
        connection.refreshCatalog();
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("1.01.0091.sql"));
        writeScript(file, { ran, QStringLiteral("Insert into Notizen (Name) Values ('zwei')") });

        cDaskrel daskrel;
        QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
        QCOMPARE(update(daskrel, db, file), 1);
        QVERIFY2(spy.isEmpty(), qPrintable(describe(spy)));
        QCOMPARE(notes(connection), QStringList({ QStringLiteral("eins:-"), QStringLiteral("zwei:-") }));
        QCOMPARE(journalRows(connection), 0);
    }

    void renamedOrMovedAfterAStatementRan_runsItNeverAgain_data()
    {
        TestDatabase::addEngineColumn();
        QTest::addColumn<QString>("from"); // below the test's folder
        QTest::addColumn<QString>("to");
        // A path longer than the journal's column keeps only its end there.
        const QString deep = QStringList(12, QStringLiteral("Unterordner-mit-langem-Namen")).join(QLatin1Char('/'));
        for (const QString &engine : TestDatabase::engines()) {
            // The apostrophe in the new name would end an SQL string early if the path were put
            // into a statement without being quoted.
            QTest::addRow("%s: renamed in its folder", qPrintable(engine))
                << engine << QStringLiteral("update.sql") << QStringLiteral("update-neu (O'Brien).sql");
            QTest::addRow("%s: moved to another folder", qPrintable(engine))
                << engine << QStringLiteral("A/update.sql") << QStringLiteral("B/update.sql");
            // The folder part alone is 12 names of 28 characters and 11 slashes, 347 in all, and
            // so more than the 255 of the journal's column Skript.
            QTest::addRow("%s: long path moved", qPrintable(engine))
                << engine << deep + QStringLiteral("/update.sql") << QStringLiteral("B/update.sql");
            QTest::addRow("%s: moved into a long path", qPrintable(engine))
                << engine << QStringLiteral("A/1.01.0091.sql") << deep + QStringLiteral("/Kopie.sql");
            // Both paths are too long for the column, and their last 255 characters differ in a
            // single letter, A or B.
            QTest::addRow("%s: long path moved to another long path", qPrintable(engine))
                << engine << deep + QStringLiteral("/A/update.sql") << deep + QStringLiteral("/B/update.sql");
        }
    }
    void renamedOrMovedAfterAStatementRan_runsItNeverAgain()
    {
        QFETCH(QString, engine);
        QFETCH(QString, from);
        QFETCH(QString, to);
        TestDatabase db(engine, TestDatabase::Setup::Empty);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        Db::Connection connection = db.connection();
        connection.execute(QStringLiteral("Create Table Notizen (Name varchar(20), Anzahl int)"));
        QTemporaryDir folder;
        const QString first = folder.filePath(from);
        const QString second = folder.filePath(to);
        QVERIFY(QDir().mkpath(QFileInfo(first).absolutePath()) && QDir().mkpath(QFileInfo(second).absolutePath()));
        writeScript(first,
            { QStringLiteral("Insert into Notizen (Name) Values ('eins')"),
                QStringLiteral("Insert into Notizen (Name) Values ('zwei')") });

        // The first statement committed; the program ended before the file showed it.
        QProcess helper;
        // The helper dies at write 1, before the file changes: "eins" is committed while the file
        // still lists both statements. After the move neither the file's content nor its path
        // tells that statement 1 is done, so the update has to find the journal row that was
        // written under the old path.
        helper.start(QStringLiteral(TABULO_UPDATE_HELPER),
            { db.server(), db.databaseName(), db.user(), db.password(), first, QStringLiteral("1"),
                QStringLiteral("before") });
        QVERIFY(helper.waitForFinished(60000));
        // Makes sure that the kill really struck. A helper that ended by itself would have
        // finished the script and deleted the file, and there would be nothing left to move.
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        QCOMPARE(notes(connection), QStringList({ QStringLiteral("eins:-") }));

        QVERIFY(QFile::rename(first, second));
        cDaskrel daskrel;
        QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
        QCOMPARE(update(daskrel, db, second), 1);
        QVERIFY2(spy.isEmpty(), qPrintable(describe(spy)));
        QCOMPARE(notes(connection), QStringList({ QStringLiteral("eins:-"), QStringLiteral("zwei:-") }));
        QCOMPARE(journalRows(connection), 0);
    }

    void keysDisagreeingWithCount_refusedBeforeAnythingRuns_data()
    {
        TestDatabase::addEngineColumn();
        QTest::addColumn<QStringList>("lines"); // of section "SQL"
        QTest::addColumn<QString>("told"); // a word of the German refusal; empty: the script runs
        QTest::addColumn<QStringList>("rows"); // after the run
        const QString one = QStringLiteral("Insert into Notizen (Name) Values ('eins')");
        const QString two = QStringLiteral("Insert into Notizen (Name) Values ('zwei')");
        const QString three = QStringLiteral("Insert into Notizen (Name) Values ('drei')");
        const QStringList none;
        const QStringList both { QStringLiteral("eins:-"), QStringLiteral("zwei:-") };
        for (const QString &engine : TestDatabase::engines()) {
            const auto row = [&](const char *name, const QStringList &lines, const QString &told,
                                 const QStringList &rows) {
                QTest::addRow("%s: %s", qPrintable(engine), name) << engine << lines << told << rows;
            };
            row("statement beyond the count",
                { QStringLiteral("Count=2"), QStringLiteral("SQL1=") + one, QStringLiteral("SQL2=") + two,
                    QStringLiteral("SQL3=") + three },
                QStringLiteral("nie ausgeführt"), none);
            // Run by its count alone, this script would be finished at once and the statement lost
            // without a word; refusing it is the point of all the rows that expect "nie
            // ausgeführt".
            row("statement under a count of 0",
                { QStringLiteral("Count=0"), QStringLiteral("SQL1=") + one }, QStringLiteral("nie ausgeführt"), none);
            row("statement under a count that is a word",
                { QStringLiteral("Count=zwei"), QStringLiteral("SQL1=") + one }, QStringLiteral("nie ausgeführt"),
                none);
            row("statement without a count", { QStringLiteral("SQL1=") + one }, QStringLiteral("nie ausgeführt"),
                none);
            // Keys are compared without regard to case, so "sql2" is SQL2 a second time. The two
            // texts differ, and whichever were taken, the other would be lost.
            row("key given twice with two statements",
                { QStringLiteral("Count=2"), QStringLiteral("SQL1=") + one, QStringLiteral("SQL2=") + two,
                    QStringLiteral("sql2=") + three },
                QStringLiteral("zweimal"), none);
            // A reader that takes the first of two equal keys would see a blank SQL2, hold it for
            // done and pass over the statement behind it.
            row("blanked key followed by a statement of that key",
                { QStringLiteral("Count=2"), QStringLiteral("SQL1=") + one, QStringLiteral("SQL2="),
                    QStringLiteral("SQL2=") + two },
                QStringLiteral("zweimal"), none);
            row("key missing under the count",
                { QStringLiteral("Count=3"), QStringLiteral("SQL1=") + one, QStringLiteral("SQL2=") + two },
                QStringLiteral("fehlt"), none);
            row("key missing in the middle",
                { QStringLiteral("Count=3"), QStringLiteral("SQL1=") + one, QStringLiteral("SQL3=") + two },
                QStringLiteral("\"SQL2\" fehlt"), none);
            // "SQL02" does not count as SQL2. The key SQL2 is there and blank, so the count is
            // met, yet a statement would be left out; the message has to name the odd key.
            row("key with a leading zero",
                { QStringLiteral("Count=2"), QStringLiteral("SQL1=") + one, QStringLiteral("SQL2="),
                    QStringLiteral("SQL02=") + two },
                QStringLiteral("\"SQL02\""), none);
            row("key that is no statement's",
                { QStringLiteral("Count=1"), QStringLiteral("SQL1=") + one, QStringLiteral("SQL 2=") + two },
                QStringLiteral("\"SQL 2\""), none);
            // The first count applies: with Count=1, SQL2 lies beyond it, and the later Count=2
            // does not bring it in.
            row("a second count",
                { QStringLiteral("Count=1"), QStringLiteral("SQL1=") + one, QStringLiteral("SQL2=") + two,
                    QStringLiteral("Count=2") },
                QStringLiteral("nie ausgeführt"), none);
            row("statement in a second section of the script",
                { QStringLiteral("Count=1"), QStringLiteral("SQL1=") + one, QStringLiteral("[Info]"),
                    QStringLiteral("Autor=Admin"), QStringLiteral("[SQL]"), QStringLiteral("SQL2=") + two },
                QStringLiteral("nie ausgeführt"), none);
            // A CR alone ends a line, so SQL5 is a key of its own and not part of the text of
            // SQL1. It lies beyond the count of 1.
            row("statement behind a CR alone, beyond the count",
                { QStringLiteral("Count=1"), QStringLiteral("SQL1=") + one + QStringLiteral("\rSQL5=") + two },
                QStringLiteral("nie ausgeführt"), none);
            // What loses nothing runs as ever.
            row("lines ended by a CR alone",
                { QStringLiteral("Count=2\rSQL1=") + one + QStringLiteral("\rSQL2=") + two }, QString(), both);
            row("blanked key beyond the count",
                { QStringLiteral("Count=2"), QStringLiteral("SQL1=") + one, QStringLiteral("SQL2=") + two,
                    QStringLiteral("SQL3=") },
                QString(), both);
            // The same text under the same key leaves no doubt what to run, so it is accepted and
            // runs once; a second run would show as "zwei:-" twice.
            row("key given twice with one statement",
                { QStringLiteral("Count=2"), QStringLiteral("SQL1=") + one, QStringLiteral("SQL2=") + two,
                    QStringLiteral("SQL2=") + two },
                QString(), both);
            // SQL3 stands under [Info] and is no statement of the script. If it were taken for
            // one, the row "drei" would turn up in the result.
            row("keys in another order, other case, comments and other sections",
                { QStringLiteral("; Skript für 1.01.0091"), QStringLiteral("sql2=") + two, QStringLiteral("COUNT=2"),
                    QStringLiteral("Sql1=") + one, QStringLiteral("[Info]"), QStringLiteral("SQL3=") + three },
                QString(), both);
        }
    }
    void keysDisagreeingWithCount_refusedBeforeAnythingRuns()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, lines);
        QFETCH(QString, told);
        QFETCH(QStringList, rows);
        TestDatabase db(engine, TestDatabase::Setup::Empty);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        Db::Connection connection = db.connection();
        connection.execute(QStringLiteral("Create Table Notizen (Name varchar(20), Anzahl int)"));
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("1.01.0091.sql"));
        // The lines go into the file as they stand, so that wrong counts, doubled keys and lone
        // CRs reach the update unchanged. The bytes are kept for the comparison at the end.
        const QByteArray content = QByteArray("[SQL]\r\n") + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }

        cDaskrel daskrel;
        QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
        const qint32 result = update(daskrel, db, file);
        connection.refreshCatalog();
        // Compared before the two outcomes part: a refused script must not have run even the
        // statements in front of the faulty key, such as SQL1 when SQL3 is the one too many.
        QCOMPARE(notes(connection), rows);
        if (told.isEmpty()) {
            QVERIFY2(spy.isEmpty(), qPrintable(describe(spy)));
            QCOMPARE(result, 1);
            QVERIFY(!QFile::exists(file));
            return;
        }
        QCOMPARE(result, -6);
        QCOMPARE(spy.size(), 1);
        const QString text = spy.at(0).at(1).toString();
        QVERIFY2(text.contains(told) && text.contains(QStringLiteral("Das Skript wird nicht ausgeführt")),
            qPrintable(text));
        QCOMPARE(journalRows(connection), 0);
        // A refusal leaves the file byte for byte as it was, with nothing blanked and no line
        // ending changed, so that it can be mended by hand.
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
    }

    void startedTwiceAtOnce_secondIsToldTheScriptRuns_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void startedTwiceAtOnce_secondIsToldTheScriptRuns()
    {
        // The other run records the statement while this one runs it: here a trigger of the test does so
        // inside this run's statement, as the other run's commit would before this run records it.
        QFETCH(QString, engine);
        TestDatabase db(engine, TestDatabase::Setup::Empty);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        Db::Connection connection = db.connection();
        connection.execute(QStringLiteral("Create Table Notizen (Name varchar(20), Anzahl int)"));
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("1.01.0091.sql"));
        const QString statement = QStringLiteral("Insert into Notizen (Name) Values ('eins')");
        writeScript(file, { statement, QStringLiteral("Insert into Notizen (Name) Values ('zwei')") });
        const QString sum
            = QString::fromLatin1(QCryptographicHash::hash(statement.toUtf8(), QCryptographicHash::Sha1).toHex());
        QSqlQuery setup(connection.sqlDatabase());
        QVERIFY(setup.exec(QStringLiteral("CREATE TABLE sysupdate_sql (\"Skript\" varchar(255) NOT NULL, \"Nummer\" "
                                          "integer NOT NULL, \"Pruefsumme\" varchar(40) NOT NULL, PRIMARY KEY "
                                          "(\"Skript\", \"Nummer\"))")));
        // Number 1 and this path must be exactly the key this run will use, or the two records
        // would not collide. The canonical path has symbolic links resolved, and Qt returns it
        // empty for a file that does not exist, so the script has to be written before this line.
        const QString record = QStringLiteral("INSERT INTO sysupdate_sql VALUES ('%1', 1, '%2')")
                                   .arg(QFileInfo(file).canonicalFilePath(), sum);
        // SQLite takes the statement in the trigger's own body, while PostgreSQL needs a function
        // that the trigger calls, made first. The $$ quoting there lets the single quotes of the
        // record stand as they are.
        if (engine == QLatin1String("sqlite")) {
            QVERIFY2(setup.exec(QStringLiteral("CREATE TRIGGER andererLauf AFTER INSERT ON Notizen BEGIN %1; END")
                                    .arg(record)),
                qPrintable(setup.lastError().text()));
        } else {
            QVERIFY2(setup.exec(QStringLiteral("CREATE FUNCTION anderer_lauf() RETURNS trigger LANGUAGE plpgsql AS "
                                               "$$ BEGIN %1; RETURN NEW; END $$")
                                    .arg(record)),
                qPrintable(setup.lastError().text()));
            // A quoted name must match the stored spelling exactly in PostgreSQL, so the table's
            // name is taken from the catalog and not written as "Notizen".
            QVERIFY2(setup.exec(QStringLiteral("CREATE TRIGGER anderer_lauf AFTER INSERT ON \"%1\" FOR EACH ROW "
                                               "EXECUTE FUNCTION anderer_lauf()")
                                    .arg(connection.tableSpelling(QStringLiteral("Notizen")))),
                qPrintable(setup.lastError().text()));
        }
        connection.refreshCatalog();

        cDaskrel daskrel;
        QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
        // The insert of "eins" fires the trigger, which stores the row for number 1; this run's
        // own row for number 1 then breaks the primary key. The update has to read that as another
        // run at work and report it once, not as a failure of the statement.
        QCOMPARE(update(daskrel, db, file), -6);
        QCOMPARE(spy.size(), 1);
        const QString told = spy.at(0).at(1).toString();
        QVERIFY2(told.startsWith(QStringLiteral("Das Skript wird gerade schon ausgeführt")), qPrintable(told));
        QVERIFY(notes(connection).isEmpty()); // this run's statement went back with its record
    }

    void leftoversOfAKilledWrite_goAtTheNextRun()
    {
        TestDatabase db(QStringLiteral("sqlite"), TestDatabase::Setup::Empty);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        db.connection().execute(QStringLiteral("Create Table Notizen (Name varchar(20), Anzahl int)"));
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("update.sql"));
        writeScript(file, { QStringLiteral("Insert into Notizen (Name) Values ('eins')") });
        // The copy a write left half-made, and the lock of a program that is gone (its own id, now ended).
        QProcess ended;
        ended.start(QStringLiteral("sleep"), { QStringLiteral("0.2") });
        QVERIFY(ended.waitForStarted(10000));
        // The id is fetched while the process lives, because QProcess gives 0 once it has ended.
        // After the wait below it belongs to a program that is gone, as the lock file needs.
        const qint64 endedId = ended.processId();
        QVERIFY(ended.waitForFinished(10000));
        const auto make = [](const QString &path, const QByteArray &content, QFileDevice::Permissions permissions) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
            out.close();
            QVERIFY(out.setPermissions(permissions));
        };
        const QFileDevice::Permissions own = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        make(file + QStringLiteral(".k3XbQ9"), QByteArray("[SQL]\r\nCou"), own);
        // The lines are process id, program name and host name, as QLockFile writes them. The host
        // must be this machine, since a process id says nothing about programs on another one.
        make(file + QStringLiteral(".lock.rmlock"),
            QByteArray::number(endedId) + "\nUpdateDatabaseHelper\n" + QSysInfo::machineHostName().toUtf8() + "\n",
            own);
        make(folder.filePath(QStringLiteral(".update.sql.0c4f9a1e")), QByteArray("[SQL]\r\nCount=1\r\nSQ"), own);
        // "backup" has six letters, as many as the random ending "k3XbQ9" above, so length alone
        // must not decide what is deleted. All five files get the same permissions, which
        // therefore tell nothing either.
        make(file + QStringLiteral(".backup"), QByteArray("[SQL]\r\n"), own); // the user's own copies
        make(folder.filePath(QStringLiteral(".update.sql.alt")), QByteArray("[SQL]\r\n"), own);

        cDaskrel daskrel;
        QCOMPARE(update(daskrel, db, file), 1);
        // QDir::Hidden is needed because names with a leading dot are left out of the list
        // otherwise, and a leftover of that kind would go unnoticed. The script itself is missing
        // from the list because it ran to its end.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(QLatin1Char(' ')),
            QStringLiteral(".update.sql.alt update.sql.backup"));
    }

    void statementOutsideATransaction_runs_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void statementOutsideATransaction_runs()
    {
        // PostgreSQL creates a database only outside a transaction.
        QFETCH(QString, engine);
        TestDatabase db(engine, TestDatabase::Setup::Empty);
        QVERIFY2(db.isReady(), qPrintable(db.errorText()));
        // Supplies a name for the database the script is to create; it must not exist yet, or the
        // statement would fail.
        TestDatabase other(engine, TestDatabase::Setup::NoDatabase);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("archiv.sql"));
        writeScript(file, { QStringLiteral("Create Database [") + other.databaseName() + QLatin1Char(']') });

        cDaskrel daskrel;
        QSignalSpy spy(&daskrel, &cDaskrel::daskrelError);
        // A statement and its journal row normally commit together, but this statement cannot run
        // inside a transaction on PostgreSQL. The update must run it on its own and still end with
        // 1 and no error.
        QCOMPARE(update(daskrel, db, file), 1);
        QVERIFY2(spy.isEmpty(), qPrintable(describe(spy)));
        Db::Connection created;
        created.open(db.server(), other.databaseName(), db.user(), db.password());
        QVERIFY(created.isOpen());
    }
};

QTEST_GUILESS_MAIN(UpdateInterruptionTest)
#include "UpdateInterruptionTest.moc"
