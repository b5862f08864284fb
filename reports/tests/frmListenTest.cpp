/*
 * Drives the list designer dialog through its own widgets and compares what its pages show with
 * the bytes that end up in the list file. Two program-wide values carry the surroundings: the
 * report folder, where one file stands for one list, and the database connection; both are set up
 * before a test builds its form. A typical test prepares lists through ListDefinition, builds the
 * form, chooses a list, walks the pages with the Next and Back buttons and then reads the file
 * again. Answers for message and input boxes have to be queued in ScriptedPrompts before the click
 * that opens the box, since the click returns only after the box is answered.
 */
#include "frmListen.h"
#include "ColumnWidthGrid.h"
#include "ListDefinition.h"

#include <Globals.h>
#include <ScriptedPrompts.h>
#include <SettingsAccess.h>
#include <SmallDisk.h>
#include <TestDatabase.h>
#include <WriteFailure.h>
#include <qvWinSock.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads without text mode, so CR LF and the code page bytes reach the comparison unchanged. A file
// that is missing or cannot be opened gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString &name)
{
    QFile file(modGeneral::ReportPath + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the texts in row order, which is how the tests see the effect of moving a field up or
// down. With onlyTicked the unticked rows are left out and the order of the others stays.
QStringList items(const QListWidget *list, bool onlyTicked = false)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        if (!onlyTicked || list->item(i)->checkState() == Qt::Checked)
            names << list->item(i)->text();
    return names;
}

QStringList items(const QComboBox *box)
{
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names << box->itemText(i);
    return names;
}

// Makes the list current and then calls the click handler directly, because setting the current
// item in code emits no click. A failed QVERIFY in this helper leaves only the helper: the test is
// marked as failed but its next lines still run.
void selectList(frmListen &form, const QString &name)
{
    const QList<QListWidgetItem *> found = form.lstRpt->findItems(name, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    form.lstRpt->setCurrentItem(found.first());
    form.lstRpt_Click();
}

// A selection set in code does not emit the combo box's activated signal, so the handler is called
// by hand. An unknown table name gives index -1, which clears the selection.
void chooseTable(frmListen &form, const QString &table)
{
    form.cmbTables->setCurrentIndex(form.cmbTables->findText(table));
    form.cmbTables_Click();
}

// The change of the check state is itself what the form reacts to, so no handler is called here.
// The field also becomes the current row, and a test that goes on to move a field has to set its
// own row first.
void tick(frmListen &form, const QString &field, bool on = true)
{
    const QList<QListWidgetItem *> found = form.lstFields->findItems(field, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    form.lstFields->setCurrentItem(found.first());
    found.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before and cleanup()
// after each test function, and once per row where a _data slot supplies rows. The tests therefore
// share no lists or tables with one another.
class frmListenTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tableChoice_listsRealColumnsWithoutKeys_data();
    void tableChoice_listsRealColumnsWithoutKeys();
    void newList_designedAndFinished_writesExactlyTheKeys();
    void newList_refusesDuplicateAndProposesRefusedName();
    void edit_loadsListAndSavesChanges();
    void fullDisk_listIsNotStoredAndTheOldFileStays();
    void titles_comeBackAsTyped_data();
    void titles_comeBackAsTyped();
    void delete_asksFirst();
    void arrowKeys_loadTheListLikeAClick();
    void ticks_rebuildSortAndEqualWidths();
    void backAndForward_rebuildsSummary();

private:
    // Owns the folder on disk and deletes it with its contents when it is destroyed. cleanup()
    // leaves it alone, so it goes when the next init() replaces it or when the test object ends.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Owns the database behind the global connection, which has to be replaced before this is
    // reset.
    std::unique_ptr<TestDatabase> m_db;
};

void frmListenTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Rpt")));
    // The path must end with a slash, because file names are appended to it without a separator.
    modGeneral::ReportPath = m_dir->path() + QStringLiteral("/Rpt/");
    m_db = std::make_unique<TestDatabase>(QStringLiteral("sqlite"));
    QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
    modGeneral::DbConnection = m_db->connection();
}

// The global connection is replaced by an empty one first, so that it does not outlive the
// database it came from. This also covers a test that returned early with the global still set to
// a database of its own.
void frmListenTest::cleanup()
{
    modGeneral::DbConnection = Db::Connection();
    m_db.reset();
}

void frmListenTest::tableChoice_listsRealColumnsWithoutKeys_data()
{
    TestDatabase::addEngineColumn();
    TestDatabase::addEngineRows();
}

// Runs once per engine row with a second database beside the one from init(). The global
// connection is switched before the form is built, so that the form works with the engine under
// test.
void frmListenTest::tableChoice_listsRealColumnsWithoutKeys()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    modGeneral::DbConnection = db.connection();
    frmListen form;
    QCOMPARE(form.cmbTables->count(), 26);
    QCOMPARE(form.cmbTables->itemText(8), QStringLiteral("DNS_ZonenInfo"));
    chooseTable(form, QStringLiteral("Server"));
    // The whole list is compared, not just searched, so an additional column such as a key would
    // fail the test, and so would a changed order.
    QCOMPARE(items(form.lstFields),
        (QStringList { "Domäne", "Name", "Funktion", "Betriebsystem", "Servicepack", "Seriennummer", "CPU",
            "Arbeitspeicher", "Installationsdatum", "Service", "Notiz" }));
    chooseTable(form, QStringLiteral("DFÜ"));
    QCOMPARE(items(form.lstFields), (QStringList { "Name", "Telefon", "Benutzer", "Passwort", "Notiz" }));
    // The local database ends with this function, so the global goes back to the one that
    // cleanup() expects.
    modGeneral::DbConnection = m_db->connection();
}

// Walks all seven pages: 0 list, 1 title, 2 table, 3 fields, 4 sorting and orientation, 5 column
// widths, 6 summary. Pages 0, 2, 3 and 4 hold the Next button disabled until their choice is made.
void frmListenTest::newList_designedAndFinished_writesExactlyTheKeys()
{
    ScriptedPrompts prompts;
    prompts.answerInput(QStringLiteral("Server Liste"));
    frmListen form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Listen Assistent"));
    QCOMPARE(form.CurrentPage(), 0);
    QVERIFY(!form.cmdNext->isEnabled() && !form.cmdBack->isEnabled() && !form.cmdDelRpt->isEnabled());
    QVERIFY(form.cmdNewRpt->isEnabled() && form.cmdCancel->isEnabled());

    form.cmdNewRpt->click();
    QCOMPARE(prompts.prompts().at(0).text, QStringLiteral("Geben Sie einen Namen für den neuen Report ein:"));
    QCOMPARE(prompts.prompts().at(0).defaultText, QStringLiteral("Neuer Report"));
    // The file exists as soon as the name is accepted, with nothing but its section header. The
    // design is added only when the last page is finished.
    QCOMPARE(fileBytes(QStringLiteral("Server Liste")), QByteArray("[Main]\r\n"));
    QCOMPARE(items(form.lstRpt), QStringList { "Server Liste" });
    selectList(form, QStringLiteral("Server Liste"));
    QVERIFY(form.cmdNext->isEnabled() && form.cmdDelRpt->isEnabled());

    form.cmdNext->click();
    QCOMPARE(form.CurrentPage(), 1);
    form.txtTitle->setText(QStringLiteral("Alle Server"));
    form.cmdNext->click();
    QCOMPARE(form.CurrentPage(), 2);
    QVERIFY(!form.cmdNext->isEnabled());
    chooseTable(form, QStringLiteral("Server"));
    QVERIFY(form.cmdNext->isEnabled());
    form.cmdNext->click();
    QCOMPARE(form.CurrentPage(), 3);
    QVERIFY(!form.cmdNext->isEnabled());
    // Ticking does not reorder the rows: whatever the order of the ticks, Domäne stays in row 0
    // and Name in row 1, as in the table. That is why row 1 is the one moved up below.
    tick(form, QStringLiteral("Name"));
    tick(form, QStringLiteral("Domäne"));
    tick(form, QStringLiteral("CPU"));
    QVERIFY(form.cmdNext->isEnabled());
    // Name before Domäne: move Name up one place.
    form.lstFields->setCurrentRow(1);
    form.lstFields_Click();
    QVERIFY(form.cmdUp->isEnabled());
    form.cmdUp->click();
    QCOMPARE(items(form.lstFields, true), (QStringList { "Name", "Domäne", "CPU" }));
    QCOMPARE(items(form.cmbSort), (QStringList { "Name", "Domäne", "CPU" }));
    form.cmdNext->click();
    QCOMPARE(form.CurrentPage(), 4);
    QVERIFY(!form.cmdNext->isEnabled());
    form.cmbSort->setCurrentIndex(1);
    // Setting the index in code emits no activated signal, which Qt reserves for a choice by the
    // user. It is sent by hand so that the form takes the sort field as chosen and enables Next.
    emit form.cmbSort->activated(1);
    QVERIFY(form.cmdNext->isEnabled());
    form.optLandscape->setChecked(true);
    form.cmdNext->click();
    QCOMPARE(form.CurrentPage(), 5);
    ColumnLayout &layout = form.grdLayout->layout();
    // A fixed width makes the percentages independent of the size the dialog happens to have.
    // Dragging column 0 to 600 of 6050 gives 10%, and the other 90% is shared by the three fields
    // at 30% each, 100% in all.
    layout.setGridWidth(6050);
    layout.setFields({ QStringLiteral("Name"), QStringLiteral("Domäne"), QStringLiteral("CPU") });
    form.grdLayout->dragColumn(0, 600);
    QCOMPARE(form.lblError->text(), QStringLiteral("Aktuelle Breite: 100 %"));
    // The missing percent sign is added and the leading ">" is kept without disturbing the sum: 10
    // + 40 + 30 + 30 = 110, so the difference to 100 is -10.
    form.grdLayout->item(0, 1)->setText(QStringLiteral(">40"));
    QCOMPARE(form.grdLayout->item(0, 1)->text(), QStringLiteral(">40%"));
    QCOMPARE(form.lblError->text(), QStringLiteral("Aktuelle Breite: 110 % (Differenz = -10%)"));
    QCOMPARE(form.lblError->palette().color(QPalette::WindowText), QColor(Qt::red));
    // A sum other than 100% is only a warning in red; Next still leads on to the summary.
    form.cmdNext->click();
    QCOMPARE(form.CurrentPage(), 6);
    QCOMPARE(form.cmdNext->text(), QStringLiteral("&Fertigstellen"));
    // The widths listed here are those of the three fields. The 10% of column 0 does not appear in
    // the summary, though it is the first entry of the Layout line in the file.
    QCOMPARE(form.overviewText(),
        QStringLiteral("Report:\r\n\tServer Liste\r\n\r\nReporttitel:\r\n\tAlle Server\r\n\r\nTabelle:\r\n\tServer"
                       "\r\n\r\nFelder:\r\n\tName\r\n\tDomäne\r\n\tCPU\r\n\r\nSortierung:\r\n\tDomäne\r\n\r\n"
                       "Feldbreite:\r\n\tName\r\n\t>40%\r\n\tDomäne\r\n\t30%\r\n\tCPU\r\n\t30%\r\n\r\n"));
    QCOMPARE(form.HelpContextID, 606);
    // The same button now stores the list. In the file, Fields holds the ticked fields separated
    // by a comma and a blank, while FieldsOrder holds all columns in their new order, separated by
    // a comma alone. Layout has one entry more than Fields, because column 0 comes first.
    form.cmdNext->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // In the Windows code page with CR LF, as the lists made on Windows are: "Domäne" is one byte longer
    // in UTF-8 and names a column there that does not exist.
    QCOMPARE(fileBytes(QStringLiteral("Server Liste")),
        QByteArray("[Main]\r\nTitle=Alle Server\r\nTable=Server\r\nFields=Name, Dom\xE4ne, CPU\r\n"
                   "FieldsOrder=Name,Dom\xE4ne,Funktion,Betriebsystem,Servicepack,Seriennummer,CPU,"
                   "Arbeitspeicher,Installationsdatum,Service,Notiz\r\n"
                   "Orientation=1\r\nSort=Dom\xE4ne\r\nLayout=10%|>40%|30%|30%\r\n"));
}

// Covers two ways a new name can fail: it is taken, which asks again, or it cannot be used as a
// file name, which ends with a message.
void frmListenTest::newList_refusesDuplicateAndProposesRefusedName()
{
    QCOMPARE(ListDefinition::create(QStringLiteral("A")), QString());
    ScriptedPrompts prompts;
    // The first "A" meets the existing list and brings up the second box with "A" proposed. The
    // second "A" is refused in the same way, and the empty answer to the third box ends the asking
    // without creating a list.
    prompts.answerInput(QStringLiteral("A"));
    prompts.answerInput(QStringLiteral("A"));
    prompts.answerInput(QString());
    frmListen form;
    form.cmdNewRpt->click();
    QCOMPARE(prompts.prompts().size(), 3);
    QCOMPARE(prompts.prompts().at(1).text,
        QStringLiteral("Der Name ist bereits vorhanden, wählen Sie einen anderen Namen für den Report:"));
    QCOMPARE(prompts.prompts().at(1).defaultText, QStringLiteral("A"));
    QCOMPARE(ListDefinition::names(), QStringList { "A" });

    // A name the file system refuses is reported and creates nothing.
    prompts.clear();
    prompts.answerInput(QStringLiteral("../B"));
    prompts.answerMessage(UiPrompts::Result::Ok);
    form.cmdNewRpt->click();
    // The input box is recorded as well, so the error message is the last entry and not the first.
    QCOMPARE(prompts.prompts().last().title, QStringLiteral("Fehler"));
    QCOMPARE(prompts.prompts().last().icon, UiPrompts::Icon::Exclamation);
    // Appended to the report folder, "../B" would lead one level up, so the file is looked for
    // there and not among the lists.
    QVERIFY(!QFile::exists(m_dir->path() + QStringLiteral("/B")));
}

// Loads a complete list, checks that it fills the pages, then changes the orientation alone and
// checks that the other values survive being saved again.
void frmListenTest::edit_loadsListAndSavesChanges()
{
    QCOMPARE(ListDefinition::create(QStringLiteral("Platten")), QString());
    ListDefinition d;
    d.Title = QStringLiteral("Platten");
    d.Table = QStringLiteral("Laufwerke");
    d.Fields = QStringLiteral("Typ, Bezeichnung");
    d.FieldsOrder = QStringLiteral("Typ,Bezeichnung,Seriennummer,Zuordnung,Grösse,Frei,Installationsdatum,Notiz");
    d.Sort = QStringLiteral("Bezeichnung");
    d.Layout = QStringLiteral("10%|>45%|45%");
    d.write(QStringLiteral("Platten"));
    // No orientation in the file: the program's print setting (landscape here) is taken.
    const QString key = QString::fromLatin1(qvWinSock::SettingsKey);
    // The value is stored in scrambled form with the program's key, and it must be in place before
    // the list is chosen, because loading the list is what falls back on it. "1" is landscape, as
    // in the list files.
    modGeneral::SaveSettingValue(QStringLiteral("Orientation"), qvWinSock::ScrambleSetting(QStringLiteral("1"), key));

    frmListen form;
    selectList(form, QStringLiteral("Platten"));
    QCOMPARE(form.txtTitle->text(), QStringLiteral("Platten"));
    QCOMPARE(form.cmbTables->currentText(), QStringLiteral("Laufwerke"));
    // The rows follow the stored FieldsOrder, so the two chosen fields come first; the unticked
    // ones after them are not compared here.
    QCOMPARE(items(form.lstFields).first(2), (QStringList { "Typ", "Bezeichnung" }));
    QCOMPARE(items(form.lstFields, true), (QStringList { "Typ", "Bezeichnung" }));
    QCOMPARE(form.cmbSort->currentText(), QStringLiteral("Bezeichnung"));
    QVERIFY(form.optLandscape->isChecked());
    QCOMPARE(form.grdLayout->layout().layoutText(), QStringLiteral("10%|>45%|45%"));

    // A complete list already meets the condition of each page, so six clicks lead from page 0 to
    // page 6 with nothing filled in.
    for (int i = 0; i < 6; ++i)
        form.cmdNext->click();
    QCOMPARE(form.CurrentPage(), 6);
    // Two steps back lead from page 6 to page 4, where the orientation is chosen. Of the three
    // Next clicks that follow, two return to page 6 and the third stores the list.
    form.cmdBack->click();
    form.cmdBack->click();
    form.optPortrait->setChecked(true);
    form.cmdNext->click();
    form.cmdNext->click();
    form.cmdNext->click();
    const QByteArray bytes = fileBytes(QStringLiteral("Platten"));
    QVERIFY(bytes.contains("\r\nOrientation=0\r\nSort=Bezeichnung\r\nLayout=10%|>45%|45%\r\n"));
    QVERIFY(bytes.contains("\r\nFields=Typ, Bezeichnung\r\n"));
}

// Checks that a failed write costs nothing: the old file keeps its bytes, no partial or temporary
// file is left, and the user is told the reason. It needs a real file system that can run full,
// and is skipped where none can be mounted.
void frmListenTest::fullDisk_listIsNotStoredAndTheOldFileStays()
{
    SmallDisk disk(QStringLiteral("1m"));
    if (!disk.isMounted())
        QSKIP("needs the rights to mount a small file system");
    // The other files on the disk lie outside the report folder, where they would count as lists.
    QVERIFY(QDir(disk.path()).mkdir(QStringLiteral("Rpt")));
    // Moves the report folder to the small disk for this test only; init() sets it afresh for the
    // next one.
    modGeneral::ReportPath = disk.filePath(QStringLiteral("Rpt/"));
    QCOMPARE(ListDefinition::create(QStringLiteral("Platten")), QString());
    ListDefinition d;
    d.Title = QStringLiteral("Platten");
    d.Table = QStringLiteral("Laufwerke");
    d.Fields = QStringLiteral("Typ, Bezeichnung");
    d.FieldsOrder = QStringLiteral("Typ,Bezeichnung");
    d.Orientation = QStringLiteral("0");
    d.Sort = QStringLiteral("Bezeichnung");
    d.Layout = QStringLiteral("10%|>45%|45%");
    // An empty string means success; otherwise the text is the reason for the failure.
    QCOMPARE(d.write(QStringLiteral("Platten")), QString());
    const QByteArray old = fileBytes(QStringLiteral("Platten"));
    // Writes a file that takes up the free space except for the given number of bytes; if less
    // than that is free, the file stays empty. The QFile closes at the end of the lambda, so the
    // space is taken before the next step.
    const auto fill = [&](const QString &name, qint64 leave) {
        QFile filler(disk.filePath(name));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        filler.write(QByteArray(int(std::max<qint64>(0, WriteFailure::bytesFree(disk.path()) - leave)), 'x'));
    };
    const QString full = QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: Der Datenträger ist voll.");

    // A few pages left, too few for the list with its long title: the designer says so and stays open.
    fill(QStringLiteral("anderes"), 8192);
    // Taken after the disk has been filled, so that any later difference comes from the designer.
    QStringList before = disk.entries();
    ScriptedPrompts prompts;
    {
        frmListen form;
        selectList(form, QStringLiteral("Platten"));
        // Even at one byte per character the title needs 30000 bytes, far more than the 8192 left
        // free.
        form.txtTitle->setText(QString(30000, u'ß'));
        for (int i = 0; i < 6; ++i)
            form.cmdNext->click();
        QCOMPARE(form.cmdNext->text(), QStringLiteral("&Fertigstellen"));
        prompts.answerMessage(UiPrompts::Result::Ok);
        form.cmdNext->click();
        QCOMPARE(prompts.prompts().last().text, full.arg(modGeneral::ReportPath + QStringLiteral("Platten")));
        QCOMPARE(prompts.prompts().last().icon, UiPrompts::Icon::Exclamation);
        // Rejected is also the result of a dialog that has not been finished, so this shows that
        // the failed save did not accept it. The page and the title checked next show that the
        // input is still there for another try.
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(form.CurrentPage(), 6);
        QCOMPARE(form.txtTitle->text(), QString(30000, u'ß'));
    }
    QCOMPARE(fileBytes(QStringLiteral("Platten")), old);
    QCOMPARE(disk.entries(), before);

    // No room at all: a new list is refused with the reason, and no empty file is left.
    fill(QStringLiteral("mehr"), 0);
    before = disk.entries();
    prompts.answerInput(QStringLiteral("Neu"));
    prompts.answerMessage(UiPrompts::Result::Ok);
    frmListen form;
    form.cmdNewRpt->click();
    QCOMPARE(prompts.prompts().last().text, full.arg(modGeneral::ReportPath + QStringLiteral("Neu")));
    QCOMPARE(disk.entries(), before);
    QCOMPARE(items(form.lstRpt), QStringList { "Platten" });
}

// The rows are titles that a settings file can easily alter: surrounding quotes and blanks may be
// stripped on reading, and some characters do not exist in the Windows code page. "Ã¼" is the
// opposite trap: its two code page bytes are also the UTF-8 form of "ü", so a reader that guesses
// the encoding would change it.
void frmListenTest::titles_comeBackAsTyped_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("stored"); // false: refused with a message, the file as it was
    QTest::newRow("double quotes") << QStringLiteral("\"Kunden\"") << true;
    QTest::newRow("single quotes") << QStringLiteral("'Server'") << true;
    QTest::newRow("blanks at the edges") << QStringLiteral(" Liste mit Leerzeichen ") << true;
    QTest::newRow("no-break space at the end") << QStringLiteral("Liste\u00a0") << true;
    QTest::newRow("ideographic space at the end") << QStringLiteral("一覧\u3000") << true;
    QTest::newRow("quote at one edge only") << QStringLiteral("\"Zitat") << true;
    QTest::newRow("Greek, Hebrew and mojibake") << QStringLiteral("10kΩ שלום Ã¼") << true;
    QTest::newRow("line break") << QStringLiteral("Zeile 1\nZeile 2") << false;
}

// Replaces the title of a complete list through the designer and reads it back twice, once
// directly from the file and once through a new form. A refused title must leave the file byte for
// byte as it was.
void frmListenTest::titles_comeBackAsTyped()
{
    QFETCH(QString, title);
    QFETCH(bool, stored);
    const QString name = QStringLiteral("Titel");
    QCOMPARE(ListDefinition::create(name), QString());
    ListDefinition d;
    d.Title = QStringLiteral("Alt");
    d.Table = QStringLiteral("Server");
    d.Fields = QStringLiteral("Name, Domäne");
    d.FieldsOrder = QStringLiteral("Name,Domäne");
    d.Orientation = QStringLiteral("0");
    d.Sort = QStringLiteral("Name");
    d.Layout = QStringLiteral("10%|45%|45%");
    QCOMPARE(d.write(name), QString());
    const QByteArray old = fileBytes(name);
    ScriptedPrompts prompts;
    {
        frmListen form;
        selectList(form, name);
        form.txtTitle->setText(title);
        // Confirms that the input field itself keeps the title, so a difference found later comes
        // from storing or reading.
        QCOMPARE(form.txtTitle->text(), title);
        for (int i = 0; i < 6; ++i)
            form.cmdNext->click();
        QCOMPARE(form.cmdNext->text(), QStringLiteral("&Fertigstellen"));
        // Only the refused title brings up a message, so only then is an answer queued.
        if (!stored)
            prompts.answerMessage(UiPrompts::Result::Ok);
        form.cmdNext->click();
        QCOMPARE(form.result(), int(stored ? QDialog::Accepted : QDialog::Rejected));
        if (!stored) {
            QVERIFY(prompts.prompts().last().text.contains(QStringLiteral("Zeilenumbruch")));
            QVERIFY(prompts.prompts().last().text.contains(modGeneral::ReportPath + name));
            // The old title was written before the form was opened, so equal bytes mean that the
            // refusal came without touching the file.
            QCOMPARE(fileBytes(name), old);
            return;
        }
    }
    // After a restart: the designer, the list command's reading and the summary see the title as typed.
    QCOMPARE(ListDefinition::read(name).Title, title);
    // An unusual title must not spill over into the entries that follow it.
    QCOMPARE(ListDefinition::read(name).Fields, d.Fields);
    // A second form has nothing in memory from the first and has to load the list from the file.
    frmListen again;
    selectList(again, name);
    QCOMPARE(again.txtTitle->text(), title);
    QCOMPARE(again.cmbSort->currentText(), QStringLiteral("Name"));
}

// The answers are used in the order they are queued: the first click meets No and keeps the list,
// the second meets Yes and deletes it.
void frmListenTest::delete_asksFirst()
{
    QCOMPARE(ListDefinition::create(QStringLiteral("Weg")), QString());
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::No);
    prompts.answerMessage(UiPrompts::Result::Yes);
    frmListen form;
    selectList(form, QStringLiteral("Weg"));
    form.cmdDelRpt->click();
    QCOMPARE(prompts.prompts().at(0).text, QStringLiteral("Report 'Weg' löschen?"));
    QCOMPARE(prompts.prompts().at(0).title, QStringLiteral("Listen Assistent"));
    QCOMPARE(prompts.prompts().at(0).buttons, UiPrompts::Buttons::YesNo);
    QCOMPARE(prompts.prompts().at(0).icon, UiPrompts::Icon::Question);
    // Enter alone keeps the list.
    QCOMPARE(prompts.prompts().at(0).defaultButton, UiPrompts::DefaultButton::Second);
    QVERIFY(ListDefinition::exists(QStringLiteral("Weg")));
    // The list is not chosen again before this click, so it also shows that answering No leaves
    // the selection and the button as they were.
    form.cmdDelRpt->click();
    QVERIFY(!ListDefinition::exists(QStringLiteral("Weg")));
    QCOMPARE(form.lstRpt->count(), 0);
    QVERIFY(!form.cmdDelRpt->isEnabled() && !form.cmdNext->isEnabled());
}

// Checks that moving through the lists by keyboard loads them too, and not just the click handler
// that the other tests call directly.
void frmListenTest::arrowKeys_loadTheListLikeAClick()
{
    for (const QString &name : QStringList { QStringLiteral("Erste"), QStringLiteral("Zweite") }) {
        QCOMPARE(ListDefinition::create(name), QString());
        ListDefinition d;
        d.Title = name + QStringLiteral(" Liste");
        d.Table = QStringLiteral("Laufwerke");
        d.Fields = QStringLiteral("Typ");
        d.Sort = QStringLiteral("Typ");
        d.Layout = QStringLiteral("20%|80%");
        d.write(name);
    }
    frmListen form;
    form.show();
    // Key events need a visible window, so the test waits until it is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The list takes the focus with its first entry current, not yet chosen.
    form.lstRpt->setFocus();
    form.lstRpt->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    QVERIFY(form.selectedList().isEmpty());
    // The current row is 0, so one step down reaches row 1, "Zweite", and loads its title with no
    // click involved.
    QTest::keyClick(form.lstRpt, Qt::Key_Down);
    QCOMPARE(form.selectedList(), QStringLiteral("Zweite"));
    QCOMPARE(form.txtTitle->text(), QStringLiteral("Zweite Liste"));
    QVERIFY(form.cmdNext->isEnabled() && form.cmdDelRpt->isEnabled());
    QTest::keyClick(form.lstRpt, Qt::Key_Up);
    QCOMPARE(form.selectedList(), QStringLiteral("Erste"));
    QCOMPARE(form.txtTitle->text(), QStringLiteral("Erste Liste"));
    // End goes to the last row, which with two lists is "Zweite" again.
    QTest::keyClick(form.lstRpt, Qt::Key_End);
    QCOMPARE(form.txtTitle->text(), QStringLiteral("Zweite Liste"));
}

// Follows one design through ticking, dragging, moving and unticking, to show which of these steps
// reset the column widths and the sort list and which leave them alone.
void frmListenTest::ticks_rebuildSortAndEqualWidths()
{
    frmListen form;
    chooseTable(form, QStringLiteral("Server"));
    ColumnLayout &layout = form.grdLayout->layout();
    layout.setGridWidth(6050);
    tick(form, QStringLiteral("Name"));
    tick(form, QStringLiteral("CPU"));
    form.cmbSort->setCurrentIndex(form.cmbSort->findText(QStringLiteral("CPU")));
    // 3000 of 6050 is 50% for column 0, and the two fields share the rest at 25% each. These
    // unequal widths make the reset after the third tick visible: four columns at 25%.
    form.grdLayout->dragColumn(0, 3000);
    QCOMPARE(layout.layoutText(), QStringLiteral("50%|25%|25%"));
    // A third tick returns all columns to equal widths and keeps the sort field.
    tick(form, QStringLiteral("Notiz"));
    QCOMPARE(layout.layoutText(), QStringLiteral("25%|25%|25%|25%"));
    QCOMPARE(form.cmbSort->currentText(), QStringLiteral("CPU"));
    // Moving an unticked field changes neither the layout nor the sort list.
    form.grdLayout->dragColumn(0, 3000);
    // The other 50% does not divide evenly among three fields, so the text is remembered and
    // compared instead of being written out.
    const QString dragged = layout.layoutText();
    // Row 0 is Domäne, which is not ticked. Moving it below Name leaves the ticked fields in the
    // same order among themselves.
    form.lstFields->setCurrentRow(0);
    form.cmdDown->click();
    QCOMPARE(layout.layoutText(), dragged);
    QCOMPARE(items(form.cmbSort), (QStringList { "Name", "CPU", "Notiz" }));
    // Unticking the sort field drops it; unticking every field leaves the count column alone.
    tick(form, QStringLiteral("CPU"), false);
    // With its field gone the sort list has no selection; it does not slip to a neighbouring
    // field.
    QCOMPARE(form.cmbSort->currentIndex(), -1);
    tick(form, QStringLiteral("Name"), false);
    tick(form, QStringLiteral("Notiz"), false);
    QCOMPARE(form.grdLayout->columnCount(), 1);
    QCOMPARE(form.cmbSort->count(), 0);
}

// Goes through the pages twice with a different title to show that the summary is built anew on
// each arrival. The list starts as a bare file and must still be one after Cancel.
void frmListenTest::backAndForward_rebuildsSummary()
{
    QCOMPARE(ListDefinition::create(QStringLiteral("L")), QString());
    frmListen form;
    selectList(form, QStringLiteral("L"));
    form.cmdNext->click();
    form.cmdNext->click();
    chooseTable(form, QStringLiteral("Router"));
    form.cmdNext->click();
    tick(form, QStringLiteral("Name"));
    form.cmdNext->click();
    form.cmbSort->setCurrentIndex(0);
    emit form.cmbSort->activated(0);
    form.cmdNext->click();
    form.cmdNext->click();
    // The title page was passed without an entry, and the summary says so instead of showing an
    // empty line.
    QVERIFY(form.overviewText().contains(QStringLiteral("Reporttitel:\r\n\t(wird nicht gedruckt)")));
    // Leaving the last page has to give the button its old text back, since the same button both
    // goes on and finishes.
    form.cmdBack->click();
    QCOMPARE(form.cmdNext->text(), QStringLiteral("&Weiter >"));
    // With the click above, these four steps lead from page 6 back to page 1, where the title is
    // entered. Five steps forward then reach the summary again.
    form.cmdBack->click();
    form.cmdBack->click();
    form.cmdBack->click();
    form.cmdBack->click();
    form.txtTitle->setText(QStringLiteral("Router"));
    for (int i = 0; i < 5; ++i)
        form.cmdNext->click();
    QVERIFY(form.overviewText().contains(QStringLiteral("Reporttitel:\r\n\tRouter\r\n")));
    form.cmdCancel->click();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    // Cancel drops the whole design, including the table and field chosen on the way; the file
    // keeps only its section header.
    QCOMPARE(fileBytes(QStringLiteral("L")), QByteArray("[Main]\r\n"));
}

// The test class with Q_OBJECT is defined in this source file and not in a header, so the
// generated meta-object code has to be included here, after the class.
QTEST_MAIN(frmListenTest)
#include "frmListenTest.moc"
