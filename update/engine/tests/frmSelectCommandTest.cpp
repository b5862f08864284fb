/*
 * Qt Test cases for a dialog that shows logged update commands as German sentences and writes the
 * chosen ones back to the log. The table-driven tests call the static text function directly,
 * first with a fixed program folder and then with a real temporary one, where spelling on disk
 * matters. The other tests fill the log, open the dialog, pick a program and look at the list or
 * at the log after a click. Log file, settings and installed version live outside the test object,
 * so init() puts them back to a known state before each run.
 */
#include <IniFile.h>
#include <InstalledPrograms.h>
#include <PlatformFolders.h>
#include <SettingsStore.h>
#include <UpdateLog.h>
#include <frmSelectCommand.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Serves both as the settings key for the program's folder and as the section name in the log, so
// the two must stay the same text.
const QString program = QStringLiteral("Tabulo 1.0");
const QString version = QStringLiteral("1.01.0090");

// Collects the texts from top to bottom, so a comparison with the result checks the order of the
// rows as well as their content.
QStringList listed(const frmSelectCommand &dialog)
{
    QStringList texts;
    for (int row = 0; row < dialog.lstCommands->count(); ++row)
        texts << dialog.lstCommands->item(row)->text();
    return texts;
}
} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class frmSelectCommandTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void commandListText_data();
    void commandListText();
    void commandListText_namesWhatTheEngineTouched_data();
    void commandListText_namesWhatTheEngineTouched();
    void load_listsTheLogOfTheInstalledVersion();
    void apply_keepsOnlyTheSelectedCommands();
    void apply_withNothingSelectedEmptiesTheSection();
};

// Qt Test calls this before each test function and, for table-driven ones, before each row.
void frmSelectCommandTest::init()
{
    // Entries left by an earlier test would change counts and numbering. The result is ignored
    // because the file may not exist yet.
    QFile::remove(UpdateLog::filePath());
    // This is the folder that %AppPath% stands for in the expected texts of the first table.
    SettingsStore::save(QStringLiteral("Quorvel"), QStringLiteral("Path"), program, QStringLiteral("/opt/tabulo"));
    InstalledPrograms::setVersion(program, version);
}

void frmSelectCommandTest::commandListText_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");
    // Asked for at run time, since the folder differs between platforms.
    const QString system = PlatformFolders::systemFolder();
    QTest::newRow("install") << "install:/setup/setup.exe"
                             << "Installation von setup.exe";
    QTest::newRow("replace") << "replace:/prog/main.exe"
                             << "Datei main.exe ersetzen";
    // The sentence for sql is fixed and leaves out the file name.
    QTest::newRow("sql") << "sql:/db/1.01.0091.sql"
                         << "Aktuallisierung der Datenbank";
    QTest::newRow("nextversion") << "nextversion:Tabulo 1.0;1.01.0091"
                                 << "Auf neue Version überprüfen";
    QTest::newRow("addfile system") << "addfile[%System%]:/lib/x.dll"
                                    << "Datei x.dll nach " + system + " hinzugefügt";
    QTest::newRow("addfile app path") << "addfile[%AppPath%]:/lib/x.dll"
                                      << "Datei x.dll nach /opt/tabulo hinzugefügt";
    QTest::newRow("delfile") << "delfile[%AppPath%]:alt.dat"
                             << "Datei alt.dat im Verzeichnis /opt/tabulo gelöscht";
    // After C++ escaping the command holds two backslashes, C:\\Temp, and the expected text only
    // one, C:\Temp. The a/ before the file name is dropped, leaving b.dat.
    QTest::newRow("other bracket") << "delfile[C:\\\\Temp]:a/b.dat"
                                   << "Datei b.dat im Verzeichnis C:\\Temp gelöscht";
    // The engine runs verbs in any case, and puts the file into the sub-folder after the bracket.
    QTest::newRow("AddFile with sub-folder") << "AddFile[%AppPath%]\\daten\\VORLAGEN:/prog/vorlagen/neu.dat"
                                             << "Datei neu.dat nach /opt/tabulo/daten/VORLAGEN hinzugefügt";
    // The part after the bracket is joined to the folder with forward slashes: \alt becomes
    // /opt/tabulo/alt.
    QTest::newRow("DelFile") << "DelFile[%AppPath%]\\alt:/alt.dat"
                             << "Datei alt.dat im Verzeichnis /opt/tabulo/alt gelöscht";
    QTest::newRow("Replace") << "Replace:/prog/main.exe"
                             << "Datei main.exe ersetzen";
    QTest::newRow("Install") << "Install:/setup/setup.exe"
                             << "Installation von setup.exe";
    QTest::newRow("SQL") << "SQL:/db/1.01.0091.sql"
                         << "Aktuallisierung der Datenbank";
    QTest::newRow("NextVersion") << "NextVersion:Tabulo 1.0;1.01.0091"
                                 << "Auf neue Version überprüfen";
    QTest::newRow("Message") << "Message:Bitte neu starten"
                             << "Meldung: Bitte neu starten";
    // A slash in the target is no part of the file name.
    QTest::newRow("slash only in the target") << "delfile[%AppPath%]/alt:x.dat"
                                              << "Datei x.dat im Verzeichnis /opt/tabulo/alt gelöscht";
    // A verb the engine does not know is shown as it stands, also with a target.
    QTest::newRow("unknown verb with a target") << "movefile[%AppPath%]:/a/b.dat"
                                                << "movefile[%AppPath%]:/a/b.dat";
    QTest::newRow("message") << "message:Bitte neu starten"
                             << "Meldung: Bitte neu starten";
    QTest::newRow("question") << "askyesno:Weiter?"
                              << "Frage: Weiter?";
    // Without a colon there is no verb to split off, and the text is empty rather than the raw
    // command.
    QTest::newRow("no colon") << "kaputt"
                              << "";
}

void frmSelectCommandTest::commandListText()
{
    QFETCH(QString, command);
    QFETCH(QString, expected);
    QCOMPARE(frmSelectCommand::commandListText(command, program), expected);
}

void frmSelectCommandTest::commandListText_namesWhatTheEngineTouched_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected"); // @APP@: the program's folder
    // The engine found folders and files on disk without regard to case, and worked on the file an archive held.
    QTest::newRow("sub-folders spelled otherwise") << "addfile[%AppPath%]\\daten\\VORLAGEN:/prog/vorlagen/brief.dot"
                                                   << "Datei Brief.dot nach @APP@/Daten/Vorlagen hinzugefügt";
    // The test creates programm.bin, so the spelling on disk wins over the one in the command.
    QTest::newRow("replaced file spelled otherwise") << "replace:/prog/PROGRAMM.BIN"
                                                     << "Datei programm.bin ersetzen";
    QTest::newRow("archive into a folder") << "addfile[%AppPath%]\\Hilfe:/prog/hilfe.htm.zip"
                                           << "Datei hilfe.htm nach @APP@/hilfe hinzugefügt";
    // Two steps meet here: .zip is cut off, giving Programm.bin, and that name is then matched to
    // programm.bin on disk.
    QTest::newRow("replaced from an archive") << "Replace:/prog/Programm.bin.zip"
                                              << "Datei programm.bin ersetzen";
    QTest::newRow("installer from an archive") << "install:/setup/setup.exe.zip"
                                               << "Installation von setup.exe";
    // Only the folder takes its spelling from disk, DATEN becoming Daten. The test creates no
    // alt.dat, so the file name stays as the command has it.
    QTest::newRow("deleted from a folder") << "delfile[%AppPath%]\\DATEN:alt.dat"
                                           << "Datei alt.dat im Verzeichnis @APP@/Daten gelöscht";
    // A deleted archive is the archive itself; a folder that is not there is shown as written.
    QTest::newRow("deleted archive") << "delfile[%AppPath%]:paket.zip"
                                     << "Datei paket.zip im Verzeichnis @APP@ gelöscht";
    QTest::newRow("missing folder") << "addfile[%AppPath%]\\Neu\\Unter:/prog/x.dat"
                                    << "Datei x.dat nach @APP@/Neu/Unter hinzugefügt";
}

void frmSelectCommandTest::commandListText_namesWhatTheEngineTouched()
{
    QFETCH(QString, command);
    QFETCH(QString, expected);
    // A new folder for each row, removed with its content when the function ends.
    QTemporaryDir app;
    for (const QString &file : { QStringLiteral("programm.bin"), QStringLiteral("Daten/Vorlagen/Brief.dot"),
             QStringLiteral("hilfe/hilfe.htm") }) {
        // QFile does not create missing parent folders, so opening Daten/Vorlagen/Brief.dot would
        // fail without this.
        QVERIFY(QDir().mkpath(QFileInfo(app.filePath(file)).path()));
        QFile written(app.filePath(file));
        QVERIFY(written.open(QIODevice::WriteOnly));
    }
    // Replaces the folder stored by init(), which sets it back before the next row.
    SettingsStore::save(QStringLiteral("Quorvel"), QStringLiteral("Path"), program, app.path());
    // The rows are built before the temporary folder exists, so its path can only be filled in
    // here.
    QCOMPARE(
        frmSelectCommand::commandListText(command, program), expected.replace(QStringLiteral("@APP@"), app.path()));
}

void frmSelectCommandTest::load_listsTheLogOfTheInstalledVersion()
{
    // An entry of an older version, which must not turn up in the list below.
    QVERIFY(UpdateLog::append(program, QStringLiteral("1.01.0089"), QStringLiteral("install:/setup/alt.exe")));
    QVERIFY(UpdateLog::append(program, version, QStringLiteral("install:/setup/setup.exe")));
    QVERIFY(UpdateLog::append(program, version, QStringLiteral("message:Hallo")));
    QVERIFY(UpdateLog::append(program, version, QStringLiteral("sql:/db/x.sql")));
    frmSelectCommand dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Ausgeführte Updates"));
    // The ampersand marks the shortcut letter and is part of the text that QPushButton returns.
    QCOMPARE(dialog.cmdExecute->text(), QStringLiteral("Über&nehmen"));
    const int index = dialog.cmbProgramms->findText(program);
    QVERIFY(index >= 0);
    QVERIFY(dialog.cmbProgramms->findText(QStringLiteral("Morvane 1.0")) >= 0);
    dialog.cmbProgramms->setCurrentIndex(index);
    // QComboBox emits activated only when a user chooses an item, not on setCurrentIndex, so the
    // signal is sent by hand.
    Q_EMIT dialog.cmbProgramms->activated(index);
    QCOMPARE(listed(dialog),
        (QStringList { QStringLiteral("Installation von setup.exe"), QStringLiteral("Meldung: Hallo"),
            QStringLiteral("Aktuallisierung der Datenbank") }));
    // Loaded entries start out selected, so dropping a command means deselecting it.
    QCOMPARE(dialog.lstCommands->selectedItems().size(), 3);

    // A program without entries shows an empty list.
    const int other = dialog.cmbProgramms->findText(QStringLiteral("Morvane 1.0"));
    dialog.cmbProgramms->setCurrentIndex(other);
    Q_EMIT dialog.cmbProgramms->activated(other);
    QCOMPARE(dialog.lstCommands->count(), 0);
}

void frmSelectCommandTest::apply_keepsOnlyTheSelectedCommands()
{
    const QStringList commands { QStringLiteral("install:/a/eins.exe"), QStringLiteral("message:zwei"),
        QStringLiteral("askyesno:drei?"), QStringLiteral("replace:/b/vier.exe") };
    QVERIFY(UpdateLog::append(program, QStringLiteral("1.01.0089"), QStringLiteral("install:/setup/alt.exe")));
    for (const QString &command : commands)
        QVERIFY(UpdateLog::append(program, version, command));
    frmSelectCommand dialog;
    const int index = dialog.cmbProgramms->findText(program);
    dialog.cmbProgramms->setCurrentIndex(index);
    Q_EMIT dialog.cmbProgramms->activated(index);
    // Five commands were logged, but the one for 1.01.0089 is not listed.
    QCOMPARE(dialog.lstCommands->count(), 4);
    dialog.lstCommands->item(0)->setSelected(false);
    QTest::mouseClick(dialog.cmdExecute, Qt::LeftButton);

    QCOMPARE(UpdateLog::commandCount(program), 3);
    // The kept commands are numbered again from 1: "message:zwei" was logged second and now sits
    // under 1.01.0090.1.
    QCOMPARE(UpdateLog::value(program, version + QStringLiteral(".1")), commands.at(1));
    QCOMPARE(UpdateLog::value(program, version + QStringLiteral(".2")), commands.at(2));
    QCOMPARE(UpdateLog::value(program, version + QStringLiteral(".3")), commands.at(3));
    // With three commands left, the former fourth key must be gone and not remain as a leftover.
    QVERIFY(!IniFile::hasKey(UpdateLog::filePath(), program, version + QStringLiteral(".4")));
    // Applying also drops the older version's entry, although the list never offered it.
    QVERIFY(!IniFile::hasKey(UpdateLog::filePath(), program, QStringLiteral("1.01.0089.1")));
    QVERIFY(!UpdateLog::isCommandApplied(program, version, commands.at(0)));
    QCOMPARE(dialog.lstCommands->count(), 3); // the list shows the log as it now stands
}

void frmSelectCommandTest::apply_withNothingSelectedEmptiesTheSection()
{
    QVERIFY(UpdateLog::append(program, version, QStringLiteral("install:/a/eins.exe")));
    frmSelectCommand dialog;
    const int index = dialog.cmbProgramms->findText(program);
    dialog.cmbProgramms->setCurrentIndex(index);
    Q_EMIT dialog.cmbProgramms->activated(index);
    dialog.lstCommands->clearSelection();
    QTest::mouseClick(dialog.cmdExecute, Qt::LeftButton);
    QCOMPARE(UpdateLog::commandCount(program), 0);
    // Stricter than the count of zero: no key of any kind may remain in the section.
    QVERIFY(IniFile::keys(UpdateLog::filePath(), program).isEmpty());
}

// Creates the application object that the widgets need. The .moc include below is required because
// a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(frmSelectCommandTest)
#include "frmSelectCommandTest.moc"
