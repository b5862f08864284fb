#include <FtpTestServer.h>
#include <IniFile.h>
#include <InstalledPrograms.h>
#include <LegacyRuntime.h>
#include <ScriptedPrompts.h>
#include <UpdateLog.h>
#include <cDownLoad.h>
#include <cExecute.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The version whose section the tests ask for. The expected messages spell it out as [1.00.0004],
// so a change here has to be made in those texts too.
const QString version = QStringLiteral("1.00.0004");

/** An update description of one section, written as Windows writes it (CRLF). */
QByteArray description(const QString &section, const QStringList &lines)
{
    // The closing line break lets two descriptions be joined with + so that the second header
    // starts on a line of its own. The texts passed in are plain ASCII, for which UTF-8 and
    // Windows-1252 give the same bytes; tests about encodings with umlauts build their bytes
    // themselves.
    return (u'[' + section + QStringLiteral("]\r\n") + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))
        .toUtf8();
}

// Gives the helper of the FTP test server a short name. Callers also pass paths in folders that
// nothing here creates, such as the one named after a program on the server, and rely on the
// helper for these.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    return FtpTestServer::writeFile(path, bytes);
}

// Picks one argument out of each recorded emission, in the order of emission, so that a whole
// sequence of signals can be compared with one string list.
QStringList texts(const QSignalSpy &spy, int argument = 0)
{
    QStringList list;
    for (const QList<QVariant> &args : spy)
        list << args.at(argument).toString();
    return list;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot named like a test with
// "_data" added is not run as a test: it supplies the rows, and the test runs once for each row. A
// new test therefore has to be declared among these slots, or it won't run.
class cExecuteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void creation_recordsTheEngine();
    void readProgrammIni_splitsCommands_data();
    void readProgrammIni_splitsCommands();
    void readProgrammIni_damagedDescriptionIsTold_data();
    void readProgrammIni_damagedDescriptionIsTold();
    void readProgrammIni_skipsCommandsLoggedForThisVersion();
    void readProgrammIni_withoutSectionReadsNothing();
    void readProgrammIni_readsWindowsFiles_data();
    void readProgrammIni_readsWindowsFiles();
    void readProgrammIni_capsAnAbsurdLogCount();
    void readProgrammIni_twiceAppendsTwice();
    void addUpdates_numbersOnAndNeverTwice();
    void run_logsEachStepAsItFinishes();
    void updateLog_numbersAcrossVersions();
    void dataDownload_fetchesTheDescription();
    void dataDownload_unreachableServerIsAnError();
    void dataDownload_findsTheDescriptionInAnyCase();
    void dataDownload_listedButRefusedIsAnError();
    void updateLog_newFileIsWindows1252WithCrlf();
    void updateLog_entryWithoutItsCountStaysApplied();

private:
    // One folder for the whole test object, not one per test. It stands for the place where the
    // engine keeps downloaded descriptions.
    QTemporaryDir m_local;
    // Ends in a slash because the tests append file names to it directly.
    QString path() const { return m_local.path() + u'/'; }
};

// Qt Test calls this before each test function and before each data row, so no row sees the files
// or log entries of the row before.
void cExecuteTest::init()
{
    // This removes the folder itself along with its contents, so it has to be made again before a
    // test can write into it.
    QDir(m_local.path()).removeRecursively();
    QDir().mkpath(m_local.path());
    // The log is kept under its own path, not in m_local, and would otherwise carry its entries
    // into the next test, where commands would be skipped as already applied.
    QFile::remove(UpdateLog::filePath());
}

void cExecuteTest::creation_recordsTheEngine()
{
    // Constructing the engine is the whole action here: the constructor writes the two version
    // records checked below, and no other method is called.
    cExecute engine;
    QCOMPARE(InstalledPrograms::version(QStringLiteral("Morvane 1.0")), InstalledPrograms::buildVersion());
    QCOMPARE(InstalledPrograms::version(QStringLiteral("Ivrenta 1.0")), InstalledPrograms::buildVersion());
    // init() deletes the file at this path, so the path has to lie in the base directory given by
    // the environment, not in that of an installed program.
    QVERIFY(UpdateLog::filePath().startsWith(qEnvironmentVariable("TABULO_BASE_DIR")));
}

// Each row is one command and the three parts it has to be split into. The action is everything
// before the separating colon, target included. What follows is cut at its last slash into folder
// and file, except for verbs that carry text, where it stays whole in the file column.
void cExecuteTest::readProgrammIni_splitsCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::newRow("replace") << "replace:/prog/bin/main.exe"
                             << "replace"
                             << "/prog/bin/"
                             << "main.exe";
    QTest::newRow("no folder") << "install:setup.exe"
                               << "install"
                               << ""
                               << "setup.exe";
    QTest::newRow("target") << "addfile[%System%]:/lib/x.dll"
                            << "addfile[%System%]"
                            << "/lib/"
                            << "x.dll";
    QTest::newRow("target with sub-folder") << "addfile[%AppPath%]\\Daten:/prog/daten.mdb"
                                            << "addfile[%AppPath%]\\Daten"
                                            << "/prog/"
                                            << "daten.mdb";
    // The slash before the colon belongs to the target. A split that looked for slashes in the
    // whole command would cut "a/b" apart; the folder has to start after the colon, giving
    // "/lib/".
    QTest::newRow("slash in target") << "addfile[%AppPath%]\\a/b:/lib/x.dll"
                                     << "addfile[%AppPath%]\\a/b"
                                     << "/lib/"
                                     << "x.dll";
    // Only the first colon separates: "message:Achtung: neu" gives the action "message" and the
    // text "Achtung: neu", with its own colon kept.
    QTest::newRow("colon in message") << "message:Achtung: neu"
                                      << "message"
                                      << ""
                                      << "Achtung: neu";
    // Text is not a path. Cut at the slash, this message would become the folder "Bitte a/" and
    // the file "b lesen", and the user would see just half of it.
    QTest::newRow("slash in message") << "message:Bitte a/b lesen"
                                      << "message"
                                      << ""
                                      << "Bitte a/b lesen";
    QTest::newRow("slash in question") << "askyesno:Weiter mit 1/2?"
                                       << "askyesno"
                                       << ""
                                       << "Weiter mit 1/2?";
    // The program and version of the next step stay together in File, semicolon included; reading
    // checks that both are there but does not divide them.
    QTest::newRow("next version") << "nextversion:Tabulo 1.0;1.00.0005"
                                  << "nextversion"
                                  << ""
                                  << "Tabulo 1.0;1.00.0005";
    QTest::newRow("hostile name") << "addfile[%AppPath%]:../x"
                                  << "addfile[%AppPath%]"
                                  << "../"
                                  << "x";
}

void cExecuteTest::readProgrammIni_splitsCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, action);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    // The engine builds the file name from the program name plus ".ini" in the folder it is given,
    // so the name written here has to match the first argument of ReadProgrammIni().
    QVERIFY(writeFile(path() + QStringLiteral("Prog 1.0.ini"),
        description(version, { QStringLiteral("Count=1"), QStringLiteral("Command1=") + command })));
    cExecute engine;
    // A spy records only what is emitted after it was made, so it has to exist before the reading
    // starts.
    QSignalSpy errors(&engine, &cExecute::morvaneError);
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("Prog 1.0"), path(), version, items);
    QCOMPARE(errors.size(), 0);
    // The size is checked before at(0) is used: a failed QCOMPARE leaves the test function,
    // whereas at() on an empty list would abort the whole program.
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0).Action, action);
    QCOMPARE(items.at(0).DownLoadPath, folder);
    QCOMPARE(items.at(0).File, file);
    QCOMPARE(items.at(0).ProgrammName, QStringLiteral("Prog 1.0"));
    // Reading has a second result besides the list: each item is also noted in the engine as a
    // pending update. That one keeps the command unsplit, since the log stores and compares the
    // full text.
    QCOMPARE(engine.pendingUpdates().size(), 1);
    QCOMPARE(engine.pendingUpdates().at(0).Command, command);
    QCOMPARE(engine.pendingUpdates().at(0).Version, version);
}

// Each row is a damaged file and the sentence that has to name the damage. The sentences are shown
// to a person, so they are compared word for word, including the entry and section they point to.
void cExecuteTest::readProgrammIni_damagedDescriptionIsTold_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    // Puts the lines under the version's own section. Rows that need two sections, no section or
    // another encoding are built by hand further down. The reasons hold umlauts, hence the
    // explicit decoding from UTF-8.
    const auto row = [](const char *name, const QStringList &lines, const char *why) {
        QTest::newRow(name) << description(version, lines) << QString::fromUtf8(why);
    };
    // Every one of these would have run part of its commands, or none, without a word.
    row("count above the commands",
        { QStringLiteral("Count=5"), QStringLiteral("Command1=install:a.exe"),
            QStringLiteral("Command2=install:b.exe") },
        "Im Abschnitt [1.00.0004] fehlt der Eintrag 'Command3' ('Count' nennt 5 Befehle).");
    // The first gap is the one reported, although Command3 is present: numbers have to run from 1
    // to Count without a hole.
    row("command missing in between",
        { QStringLiteral("Count=3"), QStringLiteral("Command1=install:a.exe"),
            QStringLiteral("Command3=install:c.exe") },
        "Im Abschnitt [1.00.0004] fehlt der Eintrag 'Command2' ('Count' nennt 3 Befehle).");
    row("empty command",
        { QStringLiteral("Count=2"), QStringLiteral("Command1=install:a.exe"), QStringLiteral("Command2=") },
        "Der Eintrag 'Command2' im Abschnitt [1.00.0004] ist leer.");
    row("no colon", { QStringLiteral("Count=1"), QStringLiteral("Command1=install setup.exe") },
        "Der Eintrag 'Command1' im Abschnitt [1.00.0004] ist kein Befehl: 'install setup.exe' (der Doppelpunkt nach "
        "dem Befehlswort fehlt).");
    // Counterpart of the "slash in target" row above. The slash in "a/b" does not count as a
    // server folder, and unlike install, addfile isn't accepted with a bare file name.
    row("slash only before the colon",
        { QStringLiteral("Count=1"), QStringLiteral("Command1=addfile[%AppPath%]\\a/b:x.dll") },
        "Der Eintrag 'Command1' im Abschnitt [1.00.0004] ist kein Befehl: 'addfile[%AppPath%]\\a/b:x.dll' (nach dem "
        "Doppelpunkt steht kein Ordner auf dem Server).");
    row("no file", { QStringLiteral("Count=1"), QStringLiteral("Command1=replace:/prog/bin/") },
        "Der Eintrag 'Command1' im Abschnitt [1.00.0004] nennt keine Datei: 'replace:/prog/bin/'.");
    // A target belongs only to verbs that take one. With install the bracket is not stripped off,
    // so the message quotes "install[%System%]" as a whole as the unknown command.
    row("target on a verb without one",
        { QStringLiteral("Count=1"), QStringLiteral("Command1=install[%System%]:a.exe") },
        "Der Eintrag 'Command1' im Abschnitt [1.00.0004] nennt den unbekannten Befehl 'install[%System%]'.");
    // Found before anything runs, not when the run reaches them.
    row("add without a target", { QStringLiteral("Count=1"), QStringLiteral("Command1=addfile:/p/x.dll") },
        "Der Eintrag 'Command1' im Abschnitt [1.00.0004] nennt kein Ziel: 'addfile:/p/x.dll' (etwa "
        "addfile[%AppPath%]:/Ordner/Datei).");
    row("delete without a target", { QStringLiteral("Count=1"), QStringLiteral("Command1=delfile:alt.dat") },
        "Der Eintrag 'Command1' im Abschnitt [1.00.0004] nennt kein Ziel: 'delfile:alt.dat' (etwa "
        "delfile[%AppPath%]:/Ordner/Datei).");
    // Placeholders are compared with case, so %APPPATH% is not taken for %AppPath%, and the
    // message lists the accepted spellings.
    row("placeholder in upper case",
        { QStringLiteral("Count=1"), QStringLiteral("Command1=addfile[%APPPATH%]:/p/x.dll") },
        "Der Eintrag 'Command1' im Abschnitt [1.00.0004] ist nicht ausführbar: Das Ziel '[%APPPATH%]' nennt kein "
        "bekanntes Verzeichnis (bekannt sind [%AppPath%], [%System%], [%Windows%] und [%Root%], so geschrieben).");
    row("target without a placeholder",
        { QStringLiteral("Count=1"), QStringLiteral("Command1=addfile[/tmp]:/p/x.dll") },
        "Der Eintrag 'Command1' im Abschnitt [1.00.0004] ist nicht ausführbar: Das Ziel '[/tmp]' nennt kein "
        "bekanntes Verzeichnis (bekannt sind [%AppPath%], [%System%], [%Windows%] und [%Root%], so geschrieben).");
    // The placeholder itself is known here; it is the steps to the parent folder after it that
    // make the target inadmissible, hence a different message from the two rows above.
    row("parent in the target",
        { QStringLiteral("Count=1"), QStringLiteral("Command1=addfile[%AppPath%]\\..\\..:/p/x.dll") },
        "Der Eintrag 'Command1' im Abschnitt [1.00.0004] ist nicht ausführbar: Das Ziel '[%AppPath%]\\..\\..' ist "
        "nicht zulässig.");
    // A placeholder counts only at the start of a target. Further on it is neither replaced nor
    // kept as a folder name: the target is refused.
    row("second placeholder further on",
        { QStringLiteral("Count=1"), QStringLiteral("Command1=addfile[%Root%]/x/%System%:/p/x.dll") },
        "Der Eintrag 'Command1' im Abschnitt [1.00.0004] ist nicht ausführbar: Das Ziel '[%Root%]/x/%System%' ist "
        "nicht zulässig.");
    // A verb has to match as a whole. This row and the next hold "sql" at the end of a longer
    // word, which a search for a part of the word would accept.
    row("verb holding sql", { QStringLiteral("Count=1"), QStringLiteral("Command1=nosql:/db/1.00.0005.sql") },
        "Der Eintrag 'Command1' im Abschnitt [1.00.0004] nennt den unbekannten Befehl 'nosql'.");
    row("verb ending in sql", { QStringLiteral("Count=1"), QStringLiteral("Command1=install_sql:/db/1.00.0005.sql") },
        "Der Eintrag 'Command1' im Abschnitt [1.00.0004] nennt den unbekannten Befehl 'install_sql'.");
    // Without a semicolon the text can't be divided into program and version, so the step is
    // refused while reading instead of during the run.
    row("version step without its program",
        { QStringLiteral("Count=1"), QStringLiteral("Command1=nextversion:1.00.0005") },
        "Der Eintrag 'Command1' im Abschnitt [1.00.0004] nennt kein Programm und keine Version: "
        "'nextversion:1.00.0005' (erwartet: nextversion:Programm;Version, etwa 1.00.0005).");
    // Ctrl-Z ends a file only at its end.
    row("control character",
        { QStringLiteral("Count=1"), QStringLiteral("\x1A"), QStringLiteral("Command1=install:a.exe") },
        "Die Zeile '<Steuerzeichen 001A>' im Abschnitt [1.00.0004] ist kein Eintrag.");
    // "Command01" is not another spelling of "Command1". The message names this stray entry rather
    // than the missing Command1, which points straight at the line to mend.
    row("number with a leading zero", { QStringLiteral("Count=1"), QStringLiteral("Command01=install:a.exe") },
        "Im Abschnitt [1.00.0004] steht der Eintrag 'Command01', der keinen Befehl nach seiner Nummer nennt.");
    row("count with words",
        { QStringLiteral("Count=2 Befehle"), QStringLiteral("Command1=install:a.exe"),
            QStringLiteral("Command2=install:b.exe") },
        "Der Eintrag 'Count' im Abschnitt [1.00.0004] ist keine Anzahl: '2 Befehle'.");
    // The count is a valid number, the largest of a signed 32-bit integer, so it is reported as
    // given. The check has to stop at the first missing entry, Command2, and must not reserve
    // space or loop for the full count.
    row("absurd count", { QStringLiteral("Count=2147483647"), QStringLiteral("Command1=install:a.exe") },
        "Im Abschnitt [1.00.0004] fehlt der Eintrag 'Command2' ('Count' nennt 2147483647 Befehle).");
    // Twenty nines exceed even an unsigned 64-bit integer, which ends at 18446744073709551615. The
    // conversion has to fail and be told, not wrap around to some smaller count.
    row("count beyond any number",
        { QStringLiteral("Count=99999999999999999999"), QStringLiteral("Command1=install:a.exe") },
        "Der Eintrag 'Count' im Abschnitt [1.00.0004] ist keine Anzahl: '99999999999999999999'.");
    row("stray line",
        { QStringLiteral("Count=1"), QStringLiteral("Command1=install:/setup/"), QStringLiteral("a.exe") },
        "Die Zeile 'a.exe' im Abschnitt [1.00.0004] ist kein Eintrag.");
    // A damaged section of another version is a damaged description all the same.
    QTest::newRow("other version's section damaged")
        << description(version, { QStringLiteral("Count=1"), QStringLiteral("Command1=install:a.exe") })
            + description(
                QStringLiteral("1.00.0005"), { QStringLiteral("Count=2"), QStringLiteral("Command1=install:b.exe") })
        << QStringLiteral("Im Abschnitt [1.00.0005] fehlt der Eintrag 'Command2' ('Count' nennt 2 Befehle).");
    // Two sections of the same name are refused, not merged and not settled by taking the first or
    // the last: a.exe and b.exe both claim to be Command1.
    QTest::newRow("section twice") << description(version,
                                          { QStringLiteral("Count=1"), QStringLiteral("Command1=install:a.exe") })
            + description(version, { QStringLiteral("Count=1"), QStringLiteral("Command1=install:b.exe") })
                                   << QStringLiteral("Der Abschnitt [1.00.0004] steht zweimal in der Datei.");
    // A file without any section is damaged. This differs from a file whose sections belong to
    // other versions, which is read quietly as having nothing to do.
    QTest::newRow("only comments") << QByteArray("; nichts\r\n")
                                   << QStringLiteral("Die Datei enthält keinen Abschnitt einer Version.");
    // Cut inside a character of a UTF-16 command: the cut is told, not a file "da2." with a stray character.
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    // UTF-16 has two bytes per character here. Chopping 7 takes the six bytes of "exe" and the
    // second byte of the dot, so the file ends on half a character. An even number would cut
    // between characters and leave a shorter but well-formed text. The encoder writes no byte
    // order mark by default, so it is put in front.
    QTest::newRow("UTF-16 cut inside a character")
        << QByteArray("\xFF\xFE")
            + QByteArray(utf16.encode(u"[1.00.0004]\r\nCount=1\r\nCommand1=install:/p/da2.exe")).chopped(7)
        << QStringLiteral("Die Datei endet mitten in einem Zeichen: sie ist abgeschnitten.");
}

void cExecuteTest::readProgrammIni_damagedDescriptionIsTold()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    QVERIFY(writeFile(path() + QStringLiteral("P.ini"), bytes));
    cExecute engine;
    QSignalSpy errors(&engine, &cExecute::morvaneError);
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    // Nothing of a damaged description is done: not even the commands before the damage.
    QVERIFY(items.isEmpty());
    QVERIFY(engine.pendingUpdates().isEmpty());
    // The empty list alone would not tell damage from a version with nothing to do; this flag
    // does.
    QVERIFY(engine.readFailed());
    // One damaged file gives exactly one error. Its arguments are read by position: 1 is the text
    // for the user, 2 the method and the file concerned, 3 stays empty here.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(1).toString(), QStringLiteral("Die Update-Beschreibung von P ist beschädigt. ") + why);
    // The message names the description on the server, which the administrator mends, not the local copy.
    QCOMPARE(
        errors.at(0).at(2).toString(), QStringLiteral("ReadProgrammIni: Auswertung der Datei /P/P.ini fehlgeschlagen"));
    QCOMPARE(errors.at(0).at(3).toString(), QString());
}

// A command is skipped only if the log holds the same text for the same program and the same
// version. Of the three commands the first is logged exactly so, the second differs in the case of
// one letter, and the third is logged under 1.00.0003, so two items remain.
void cExecuteTest::readProgrammIni_skipsCommandsLoggedForThisVersion()
{
    QVERIFY(writeFile(path() + QStringLiteral("P.ini"),
        description(version,
            { QStringLiteral("Count=3"), QStringLiteral("Command1=install:setup.exe"),
                QStringLiteral("Command2=Install:setup.exe"), QStringLiteral("Command3=sql:/db/1.00.0005.sql") })));
    QVERIFY(UpdateLog::append(QStringLiteral("P"), version, QStringLiteral("install:setup.exe")));
    QVERIFY(
        UpdateLog::append(QStringLiteral("P"), QStringLiteral("1.00.0003"), QStringLiteral("sql:/db/1.00.0005.sql")));
    cExecute engine;
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    QCOMPARE(items.size(), 2);
    // The verb itself is recognised in either case, as "Install" is no unknown command, but the
    // item keeps the spelling of the file.
    QCOMPARE(items.at(0).Action, QStringLiteral("Install")); // the log compares case-sensitively
    QCOMPARE(items.at(1).Action, QStringLiteral("sql")); // logged under another version only
    QVERIFY(UpdateLog::isCommandApplied(QStringLiteral("P"), version, QStringLiteral("install:setup.exe")));
    QVERIFY(!UpdateLog::isCommandApplied(QStringLiteral("P"), version, QStringLiteral("Install:setup.exe")));
}

// Covers two ordinary situations that must stay silent: a description that has no section for the
// version asked for, and a description that isn't there at all. Neither may raise an error or
// announce any work.
void cExecuteTest::readProgrammIni_withoutSectionReadsNothing()
{
    QVERIFY(writeFile(path() + QStringLiteral("P.ini"),
        description(
            QStringLiteral("1.00.0003"), { QStringLiteral("Count=1"), QStringLiteral("Command1=install:a.exe") })));
    cExecute engine;
    QSignalSpy errors(&engine, &cExecute::morvaneError);
    QSignalSpy actions(&engine, &cExecute::Action);
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    engine.ReadProgrammIni(QStringLiteral("Missing"), path(), version, items);
    QVERIFY(items.isEmpty());
    QCOMPARE(errors.size(), 0);
    QCOMPARE(actions.size(), 0);
}

// The same text in several encodings, with umlauts in both a message and a file name, so that a
// wrongly chosen encoding shows up in the compared values.
void cExecuteTest::readProgrammIni_readsWindowsFiles_data()
{
    // Made on Windows: CRLF, blanks around the values.
    const QString text = QStringLiteral("[1.00.0004]\r\nCount = 2 \r\nCommand1=message:Größe "
                                        "prüfen\r\nCommand2=addfile[%AppPath%]\\Daten:/p/ä.dat\r\n");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Windows-1252") << Legacy::toCp1252(text);
    QStringEncoder littleEndian(QStringEncoder::Utf16LE);
    QTest::newRow("Notepad's Unicode (UTF-16 LE)") << QByteArray("\xFF\xFE") + QByteArray(littleEndian.encode(text));
    QStringEncoder bigEndian(QStringEncoder::Utf16BE);
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF") + QByteArray(bigEndian.encode(text));
    // An old editor's end mark after the last line.
    QTest::newRow("ended with Ctrl-Z") << Legacy::toCp1252(text) + QByteArray("\x1A");
    // Read whole, however far down the section stands.
    QTest::newRow("5 MB of comments above")
        << QByteArray("; Änderungen der letzten Jahre " + QByteArray(90, '-') + "\r\n").repeated(50000)
            + Legacy::toCp1252(text);
}

void cExecuteTest::readProgrammIni_readsWindowsFiles()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writeFile(path() + QStringLiteral("P.ini"), bytes));
    cExecute engine;
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    // Two items also prove that the blanks in "Count = 2 " were dropped around both the key and
    // the value; otherwise the count would be missing or no number.
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).File, QStringLiteral("Größe prüfen"));
    QCOMPARE(items.at(1).File, QStringLiteral("ä.dat"));
    QCOMPARE(items.at(1).Action, QStringLiteral("addfile[%AppPath%]\\Daten"));
}

void cExecuteTest::readProgrammIni_capsAnAbsurdLogCount()
{
    // Keys missing from a log with holes read as empty: only the cap ends the loop over the log.
    QVERIFY(writeFile(path() + QStringLiteral("P.ini"),
        description(version, { QStringLiteral("Count=1"), QStringLiteral("Command1=install:a.exe") })));
    // Only the count is written, without a single entry. The value is also beyond a 32-bit
    // integer, so it has to be limited to maxCount, not cut down to some other number by a
    // conversion.
    QVERIFY(IniFile::writeValue(
        UpdateLog::filePath(), QStringLiteral("P"), QStringLiteral("CommandCount"), QStringLiteral("99999999999")));
    QCOMPARE(UpdateLog::commandCount(QStringLiteral("P")), UpdateLog::maxCount);
    cExecute engine;
    QSignalSpy errors(&engine, &cExecute::morvaneError);
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    QCOMPARE(items.size(), 1);
    QCOMPARE(errors.size(), 0);
}

// ReadProgrammIni() adds to the list it is given and does not clear it, which lets one list
// collect several programs. The command isn't logged between the two calls, so nothing holds back
// the second copy; a caller who wants a fresh list has to empty it first.
void cExecuteTest::readProgrammIni_twiceAppendsTwice()
{
    QVERIFY(writeFile(path() + QStringLiteral("P.ini"),
        description(version, { QStringLiteral("Count=1"), QStringLiteral("Command1=install:a.exe") })));
    cExecute engine;
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    QCOMPARE(items.size(), 2);
    QCOMPARE(engine.pendingUpdates().size(), 2);
}

// The log starts with two entries and the run finishes two of four commands. These have to become
// numbers 3 and 4, and calling AddUpdates() again must not write them a second time.
void cExecuteTest::addUpdates_numbersOnAndNeverTwice()
{
    const QString log = UpdateLog::filePath();
    QVERIFY(UpdateLog::append(QStringLiteral("P"), version, QStringLiteral("install:old1.exe")));
    QVERIFY(UpdateLog::append(QStringLiteral("P"), version, QStringLiteral("install:old2.exe")));
    QVERIFY(writeFile(path() + QStringLiteral("P.ini"),
        description(version,
            { QStringLiteral("Count=4"), QStringLiteral("Command1=message:eins"),
                QStringLiteral("Command2=message:zwei"), QStringLiteral("Command3=askyesno:drei?"),
                QStringLiteral("Command4=message:vier") })));
    cExecute engine;
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    QCOMPARE(items.size(), 4);

    // Nothing ran yet: nothing is logged.
    engine.AddUpdates();
    QCOMPARE(UpdateLog::commandCount(QStringLiteral("P")), 2);

    // The prompts object isn't passed to the engine, so it has to exist before the run. Its
    // answers are used up in order: Ok for "eins", Ok for "zwei", No for the question "drei?".
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Ok);
    prompts.answerMessage(UiPrompts::Result::Ok);
    prompts.answerMessage(UiPrompts::Result::No);
    QString local = path();
    // The result is -1 because of the "No". The fourth command is not reached: no answer was
    // prepared for it, and none is asked for.
    QCOMPARE(engine.DownloadAndInstallFiles(items, local), -1);
    QCOMPARE(prompts.prompts().size(), 3); // the run ends at the "No"
    QCOMPARE(prompts.prompts().at(0).title, QStringLiteral("Lumvex"));

    // The run has already logged both finished steps by itself, so these calls find nothing left
    // to write and the count stays at 4.
    engine.AddUpdates();
    engine.AddUpdates();
    QCOMPARE(UpdateLog::commandCount(QStringLiteral("P")), 4);
    // Numbering goes on from the count found in the log: 2 entries before, so the first new one
    // gets .3.
    QCOMPARE(IniFile::readValue(log, QStringLiteral("P"), version + QStringLiteral(".3"), QString()),
        QStringLiteral("message:eins"));
    QCOMPARE(IniFile::readValue(log, QStringLiteral("P"), version + QStringLiteral(".4"), QString()),
        QStringLiteral("message:zwei"));
    QVERIFY(!IniFile::hasKey(log, QStringLiteral("P"), version + QStringLiteral(".5")));
    QCOMPARE(engine.pendingUpdates().size(), 2); // the question answered No and the message after it
}

// Checks when the log is written: after each single step, not at the end of the run. It also
// checks that an item with an unknown verb is reported but neither logged nor allowed to stop the
// items after it.
void cExecuteTest::run_logsEachStepAsItFinishes()
{
    QVERIFY(writeFile(path() + QStringLiteral("P.ini"),
        description(version,
            { QStringLiteral("Count=2"), QStringLiteral("Command1=message:eins"),
                QStringLiteral("Command2=message:zwei") })));
    cExecute engine;
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    QCOMPARE(items.size(), 2);
    // A verb nobody knows (only a caller that builds its own items can hand one over) is no step done.
    ToDo unknown = items.at(0);
    unknown.Action = QStringLiteral("addfiel[%AppPath%]");
    // The copy brought along the id that ties the first item to its pending update. Left in place,
    // the unknown item would stand for "message:eins" as well.
    unknown.updateId = 0;
    // Placed between the two messages, so that the step after it shows whether the run goes on.
    items.insert(1, unknown);
    // What the log holds when each item starts: a program killed then must not repeat what finished.
    QList<qint64> loggedAtStart;
    // Reads the log inside the signal handler, at the moment an item is announced; a check after
    // the run could not tell early writing from late. Empty texts announce no item and are passed
    // over.
    connect(&engine, &cExecute::WatIDo, this, [&](const QString &text) {
        if (!text.isEmpty())
            loggedAtStart << UpdateLog::commandCount(QStringLiteral("P"));
    });
    QSignalSpy errors(&engine, &cExecute::morvaneError);
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Ok);
    prompts.answerMessage(UiPrompts::Result::Ok);
    QString local = path();
    QCOMPARE(engine.DownloadAndInstallFiles(items, local), -1);
    // Traced: nothing is logged when "eins" starts, one entry when the unknown item starts, and
    // still one when "zwei" starts, since the unknown item added none. The second entry follows
    // when "zwei" is done.
    QCOMPARE(loggedAtStart, (QList<qint64> { 0, 1, 1 }));
    QCOMPARE(UpdateLog::commandCount(QStringLiteral("P")), 2);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(1).toString(), QStringLiteral("Der Befehl 'addfiel[%AppPath%]' ist unbekannt."));
    // Nothing is pending although the run returned -1: both read commands finished, and the
    // unknown item never had a pending update.
    QVERIFY(engine.pendingUpdates().isEmpty());
}

// The number at the end of a key counts the entries of the whole program, not those of one
// version. After three entries for 1.00.0004, the first one for 1.00.0005 gets .4. Looking up a
// command still regards the version, so b.exe counts as applied only under 1.00.0004.
void cExecuteTest::updateLog_numbersAcrossVersions()
{
    for (const QString &command :
        { QStringLiteral("install:a.exe"), QStringLiteral("install:b.exe"), QStringLiteral("install:c.exe") })
        QVERIFY(UpdateLog::append(QStringLiteral("P"), version, command));
    QVERIFY(UpdateLog::append(QStringLiteral("P"), QStringLiteral("1.00.0005"), QStringLiteral("install:a.exe")));
    QCOMPARE(IniFile::readValue(UpdateLog::filePath(), QStringLiteral("P"), QStringLiteral("1.00.0005.4"), QString()),
        QStringLiteral("install:a.exe"));
    QCOMPARE(UpdateLog::commandCount(QStringLiteral("P")), 4);
    QVERIFY(
        UpdateLog::isCommandApplied(QStringLiteral("P"), QStringLiteral("1.00.0005"), QStringLiteral("install:a.exe")));
    QVERIFY(!UpdateLog::isCommandApplied(
        QStringLiteral("P"), QStringLiteral("1.00.0005"), QStringLiteral("install:b.exe")));
    QVERIFY(!UpdateLog::isCommandApplied(QStringLiteral("Q"), version, QStringLiteral("install:a.exe")));
}

void cExecuteTest::dataDownload_fetchesTheDescription()
{
    TABULO_NEED_SHARED_FTP();
    FtpTestServer::use(FtpTestServer::sharedAccount());
    // The server is shared, so the program gets a name of its own and can't meet files left by
    // other tests or runs.
    const QString title = FtpTestServer::uniqueName(QStringLiteral("Morvane Test"));
    const QByteArray text
        = description(version, { QStringLiteral("Count=1"), QStringLiteral("Command1=message:hallo") });
    // The server keeps a description in a folder named after the program, under that same name
    // plus ".ini".
    QVERIFY(writeFile(FtpTestServer::sharedRoot() + u'/' + title + u'/' + title + QStringLiteral(".ini"), text));

    // The account has to be chosen before connecting, and the engine gets a downloader that is
    // already connected.
    cDownLoad downLoad;
    QVERIFY(downLoad.Connect());
    cExecute engine;
    engine.setDownLoader(&downLoad);
    QSignalSpy actions(&engine, &cExecute::Action);
    QSignalSpy errors(&engine, &cExecute::morvaneError);
    // The folder is passed without a closing slash here and with one further down; both forms have
    // to lead to the same file.
    QCOMPARE(engine.DataDownload(title, version, QString(), m_local.path()), title + QStringLiteral(".ini"));
    QCOMPARE(texts(actions),
        (QStringList {
            title + QStringLiteral(".ini wird heruntergeladen"), title + QStringLiteral(".ini wird ausgewertet") }));
    QFile fetched(path() + title + QStringLiteral(".ini"));
    QVERIFY(fetched.open(QIODevice::ReadOnly));
    QCOMPARE(fetched.readAll(), text);
    fetched.close();

    // A program the server has no folder for: no description, no error, and no stale one left to read.
    QVERIFY(writeFile(path() + QStringLiteral("Unbekannt 1.0.ini"), text));
    // The file name is returned even though nothing was fetched, so it says nothing about success.
    // Callers have to go by the file itself, serverUnreachable() and descriptionFailed().
    QCOMPARE(engine.DataDownload(QStringLiteral("Unbekannt 1.0"), version, QString(), path()),
        QStringLiteral("Unbekannt 1.0.ini"));
    QVERIFY(!QFile::exists(path() + QStringLiteral("Unbekannt 1.0.ini")));
    QVERIFY(!engine.serverUnreachable());
    QCOMPARE(errors.size(), 0);
}

// Needs no FTP server: the account points to a free port on this machine, where nothing is
// expected to answer. The engine still gets the unconnected downloader and has to report the
// failure itself.
void cExecuteTest::dataDownload_unreachableServerIsAnError()
{
    UpdateServer server { QStringLiteral("127.0.0.1"), FtpTestServer::freePort(), QStringLiteral("x"),
        QStringLiteral("y") };
    FtpTestServer::use(server);
    cDownLoad downLoad;
    QVERIFY(!downLoad.Connect());
    cExecute engine;
    engine.setDownLoader(&downLoad);
    QSignalSpy errors(&engine, &cExecute::morvaneError);
    engine.DataDownload(QStringLiteral("Tabulo 1.0"), version, QString(), path());
    QVERIFY(engine.serverUnreachable());
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(2).toString(),
        QStringLiteral("DataDownload: Datei Tabulo 1.0.ini konnte nicht heruntergeladen werden"));
}

void cExecuteTest::dataDownload_findsTheDescriptionInAnyCase()
{
    TABULO_NEED_SHARED_FTP();
    FtpTestServer::use(FtpTestServer::sharedAccount());
    // Made on Windows: the folder and the file in other case than the program's title.
    const QString title = FtpTestServer::uniqueName(QStringLiteral("Morvane Test"));
    const QByteArray text
        = description(version, { QStringLiteral("Count=1"), QStringLiteral("Command1=message:hallo") });
    // Folder in lower case, file and extension in upper case: both levels of the path have to be
    // found without regard to case.
    QVERIFY(writeFile(
        FtpTestServer::sharedRoot() + u'/' + title.toLower() + u'/' + title.toUpper() + QStringLiteral(".INI"), text));
    cDownLoad downLoad;
    QVERIFY(downLoad.Connect());
    cExecute engine;
    engine.setDownLoader(&downLoad);
    QSignalSpy errors(&engine, &cExecute::morvaneError);
    QCOMPARE(engine.DataDownload(title, version, QString(), path()), title + QStringLiteral(".ini"));
    QCOMPARE(errors.size(), 0);
    QVERIFY(!engine.descriptionFailed());
    QList<ToDo> items;
    // Reading builds the name from the title, so the download has to be stored under the title's
    // spelling and not the server's. On a file system that regards case, the file would otherwise
    // not be found.
    engine.ReadProgrammIni(title, path(), version, items);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0).File, QStringLiteral("hallo"));
    QCOMPARE(QDir(path()).entryList(QDir::Files), QStringList { title + QStringLiteral(".ini") });
}

// The third way a download can end. A missing folder is no error, a silent server sets
// serverUnreachable(), and a file that exists but is refused sets descriptionFailed() alone, so
// that a refusal isn't mistaken for a program without updates.
void cExecuteTest::dataDownload_listedButRefusedIsAnError()
{
    // Declared before the server, so it is destroyed after it: the folder stays in place for as
    // long as it is served.
    QTemporaryDir served;
    QVERIFY(writeFile(served.path() + QStringLiteral("/Geheim 1.0/Geheim 1.0.ini"),
        description(version, { QStringLiteral("Count=1"), QStringLiteral("Command1=message:hallo") })));
    FtpTestServer server;
    QVERIFY(server.start(served.path(), { { QStringLiteral("Geheim 1.0") }, 0 }));
    FtpTestServer::use(server.account());
    cDownLoad downLoad;
    QVERIFY(downLoad.Connect());
    cExecute engine;
    engine.setDownLoader(&downLoad);
    QSignalSpy errors(&engine, &cExecute::morvaneError);
    engine.DataDownload(QStringLiteral("Geheim 1.0"), version, QString(), path());
    QVERIFY(engine.descriptionFailed());
    QVERIFY(!engine.serverUnreachable());
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(2).toString(),
        QStringLiteral("DataDownload: Datei Geheim 1.0.ini konnte nicht heruntergeladen werden"));
    QVERIFY(errors.at(0).at(1).toString().startsWith(QStringLiteral("Der Update-Server verweigert")));
}

void cExecuteTest::updateLog_newFileIsWindows1252WithCrlf()
{
    // The log is a Windows file: a new one is written in Windows-1252 with CRLF.
    QVERIFY(!QFile::exists(UpdateLog::filePath()));
    QVERIFY(UpdateLog::append(QStringLiteral("Prüfprogramm 1.0"), version, QStringLiteral("message:Grüße, 5 €")));
    QVERIFY(
        UpdateLog::append(QStringLiteral("Prüfprogramm 1.0"), version, QStringLiteral("delfile[%AppPath%]:alt.dat")));
    QFile log(UpdateLog::filePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The literals are broken after \xfc and \xdf because a hex escape takes in all hex digits
    // that follow, and the next letters, "f" and "e", are such digits. The euro sign is the single
    // byte 0x80 in Windows-1252. CommandCount stands between the entries because it was created
    // with the first one and then changed in place, while the second entry was added at the end.
    QCOMPARE(log.readAll(),
        QByteArray("[Pr\xfc"
                   "fprogramm 1.0]\r\n"
                   "1.00.0004.1=message:Gr\xfc\xdf"
                   "e, 5 \x80\r\n"
                   "CommandCount=2\r\n"
                   "1.00.0004.2=delfile[%AppPath%]:alt.dat\r\n"));
    log.close();
    // Reads the entry back through the log's own interface, which shows that section name and
    // value are decoded with the same encoding they were written in.
    QCOMPARE(UpdateLog::value(QStringLiteral("Prüfprogramm 1.0"), version + QStringLiteral(".1")),
        QStringLiteral("message:Grüße, 5 €"));
}

void cExecuteTest::updateLog_entryWithoutItsCountStaysApplied()
{
    // A log left by a run that ended between writing an entry and its count (as earlier versions wrote them):
    // the entry is what was done.
    QVERIFY(writeFile(
        UpdateLog::filePath(), "[P]\r\nCommandCount=1\r\n1.00.0004.1=install:a.exe\r\n1.00.0004.2=install:b.exe\r\n"));
    QVERIFY(writeFile(path() + QStringLiteral("P.ini"),
        description(version,
            { QStringLiteral("Count=3"), QStringLiteral("Command1=install:a.exe"),
                QStringLiteral("Command2=install:b.exe"), QStringLiteral("Command3=install:c.exe") })));
    cExecute engine;
    QList<ToDo> items;
    engine.ReadProgrammIni(QStringLiteral("P"), path(), version, items);
    // The count says 1, yet b.exe under number 2 is recognised as done too, so only c.exe is left.
    // The lookup must not stop at CommandCount, or b.exe would be installed again.
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0).File, QStringLiteral("c.exe"));
    // The next entry goes past every number in use: none is overwritten.
    QVERIFY(UpdateLog::append(QStringLiteral("P"), version, QStringLiteral("install:c.exe")));
    QCOMPARE(UpdateLog::value(QStringLiteral("P"), version + QStringLiteral(".2")), QStringLiteral("install:b.exe"));
    QCOMPARE(UpdateLog::value(QStringLiteral("P"), version + QStringLiteral(".3")), QStringLiteral("install:c.exe"));
    QCOMPARE(UpdateLog::commandCount(QStringLiteral("P")), 3);
}

// Supplies main() and runs the slots of the class. As the class with Q_OBJECT is defined in this
// source file and not in a header, its generated moc code has to be included after it.
QTEST_MAIN(cExecuteTest)
#include "cExecuteTest.moc"
