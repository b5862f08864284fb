/*
 * Tests the dialog in which the user picks the sections of a report, and the static ShowFor call
 * around it. Each test starts from the settings init writes: "True" under the "Print_" key of each
 * section, "1" for skipping the dialog, and cleared global flags. A test then changes settings,
 * builds the dialog or calls ShowFor, and compares the outcome in the list widget, the
 * ReportSections flags and the stored settings. When the dialog is going to block, its answer has
 * to be queued before ShowFor is called.
 */
#include "frmReportOptions.h"

#include <ReportSections.h>
#include <SettingsAccess.h>

#include <prompts/ScriptedPrompts.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using modGeneral::ReportSection;
using modGeneral::ReportSections;

namespace {

void setAllFlags(bool value)
{
    for (int i = 0; i < modGeneral::ReportSectionCount; ++i)
        ReportSections[i] = value;
}

// Captions come out in index order of the flags, so a test can compare the result with a list
// written in that order.
QStringList flagsSet()
{
    QStringList captions;
    for (int i = 0; i < modGeneral::ReportSectionCount; ++i) {
        if (ReportSections[i])
            captions << modGeneral::reportSectionCaption(ReportSection(i));
    }
    return captions;
}

/** Runs answer on the chooser once it is shown modally. */
void whenShown(std::function<void(frmReportOptions *)> answer)
{
    // The zero timer cannot fire until an event loop runs, and that loop is the modal dialog's
    // own, so this has to be queued before ShowFor blocks. QVERIFY leaves just the lambda here,
    // but the failure still counts for the running test.
    QTimer::singleShot(0, [answer] {
        auto *dialog = qobject_cast<frmReportOptions *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        answer(dialog);
    });
}

QStringList listed(const frmReportOptions *dialog)
{
    QStringList captions;
    for (int i = 0; i < dialog->lstPrintItems->count(); ++i)
        captions << dialog->lstPrintItems->item(i)->text();
    return captions;
}

} // namespace

class frmReportOptionsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void load_nothingStored_allTickedAndDialogSkipped();
    void showFor_skippedDialogSetsOnlyTheKindsSections_data();
    void showFor_skippedDialogSetsOnlyTheKindsSections();
    void showFor_shownDialogConfirmCancelOrClose_data();
    void showFor_shownDialogConfirmCancelOrClose();
    void setAsDefault_writesListedEntriesAndTellsTheUser();
    void storedValues_oddTextsReadSafely();
};

void frmReportOptionsTest::init()
{
    // QTest calls init before each data row as well, so values left by an earlier row or test are
    // overwritten here.
    for (int i = 0; i < modGeneral::ReportSectionCount; ++i)
        modGeneral::SaveSettingValue("Print_" + modGeneral::reportSectionCaption(ReportSection(i)), "True");
    modGeneral::SaveSettingValue("DisablePrintOptions", "1");
    // With the flags cleared, whatever flagsSet reports later was set by the test itself or by
    // ShowFor.
    setAllFlags(false);
}

void frmReportOptionsTest::load_nothingStored_allTickedAndDialogSkipped()
{
    // A fresh settings file: no "Print_" key and no "DisablePrintOptions" under other names.
    modGeneral::SaveSettingValue("DisablePrintOptions", "1");
    {
        // The inner block matters: the state of the box is stored when the dialog is destroyed, so
        // the "0" can be read back after the closing brace.
        frmReportOptions dialog;
        QCOMPARE(dialog.lstPrintItems->count(), 25);
        QCOMPARE(dialog.lstPrintItems->item(0)->text(), QStringLiteral("Erste Seite (Begrüssung)"));
        QCOMPARE(dialog.lstPrintItems->item(24)->text(), QStringLiteral("Eigenschaften (zu ausgewählte Komponente)"));
        for (int i = 0; i < 25; ++i)
            QCOMPARE(dialog.lstPrintItems->item(i)->checkState(), Qt::Checked);
        QCOMPARE(dialog.chkDisableOptions->checkState(), Qt::Checked);
        QCOMPARE(dialog.lstPrintItems->currentRow(), 0);
        dialog.chkDisableOptions->setCheckState(Qt::Unchecked);
    }
    // Unloading stores the box.
    QCOMPARE(modGeneral::GetSettingValue("DisablePrintOptions", "x"), QStringLiteral("0"));
}

// The count is the number of flags expected, and "some" names a few that must be among them. The
// kind is matched with its case: "server" keeps 20 entries, while "Server" keeps all 25, as
// "kunden" does.
void frmReportOptionsTest::showFor_skippedDialogSetsOnlyTheKindsSections_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("some");
    const QString props = "Eigenschaften (zu ausgewählte Komponente)";
    QTest::newRow("laufwerke") << "laufwerke" << 2 << QStringList{"Laufwerke", props};
    QTest::newRow("netzwerk-laufwerke") << "netzwerk-laufwerke" << 2 << QStringList{"Netzlaufwerke", props};
    QTest::newRow("drucker") << "drucker" << 3 << QStringList{"Drucker", "Netzwerkkarten", props};
    QTest::newRow("dhcp_bereiche") << "dhcp_bereiche" << 2 << QStringList{"DHCP-Serverdaten", props};
    QTest::newRow("server") << "server" << 20 << QStringList{"Server", "Globale Gruppen", "DFÜ-Verbindungen", props};
    QTest::newRow("arbeitstation") << "arbeitstation" << 19 << QStringList{"Arbeitstationen", "Lokale Gruppen"};
    QTest::newRow("router") << "router" << 17 << QStringList{"Router", "Bios"};
    QTest::newRow("kunden keeps all") << "kunden" << 25 << QStringList{"Erste Seite (Begrüssung)", "Kundendaten"};
    QTest::newRow("upper-case kind keeps all") << "Server" << 25 << QStringList{"Inhaltsverzeichnis"};
}

void frmReportOptionsTest::showFor_skippedDialogSetsOnlyTheKindsSections()
{
    QFETCH(QString, kind);
    QFETCH(int, count);
    QFETCH(QStringList, some);
    bool cancelled = false;
    // The stored "1" from init makes ShowFor return true without waiting for an answer. As all
    // entries are stored as "True", the number of flags set equals the number of entries kept for
    // the kind.
    QVERIFY(frmReportOptions::ShowFor(kind, nullptr, [&] { cancelled = true; }));
    QVERIFY(!cancelled);
    const QStringList set = flagsSet();
    QCOMPARE(set.size(), count);
    for (const QString &caption : some)
        QVERIFY2(set.contains(caption), qPrintable(caption));
    if (count < 25)
        QVERIFY(!set.contains("Kundendaten"));
    QCOMPARE(modGeneral::GetSettingValue("DisablePrintOptions", "x"), QStringLiteral("1"));
}

// Stored texts that bring up the dialog: "0", the greyed state "2" and a text that is no number.
// The last three answers that end in false reach the same result by button, key and window close.
void frmReportOptionsTest::showFor_shownDialogConfirmCancelOrClose_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("result");
    QTest::newRow("0, execute") << "0" << "execute" << true;
    QTest::newRow("0, none then execute") << "0" << "none" << true;
    QTest::newRow("0, cancel") << "0" << "cancel" << false;
    QTest::newRow("0, escape") << "0" << "escape" << false;
    QTest::newRow("0, close box") << "0" << "close" << false;
    QTest::newRow("2 greyed, execute") << "2" << "execute" << true;
    QTest::newRow("not a number, execute") << "ja" << "execute" << true;
}

void frmReportOptionsTest::showFor_shownDialogConfirmCancelOrClose()
{
    QFETCH(QString, stored);
    QFETCH(QString, answer);
    QFETCH(bool, result);
    modGeneral::SaveSettingValue("DisablePrintOptions", stored);
    // The list for "drucker" has no entry for this section, so its flag shows that ShowFor leaves
    // flags outside the list alone, whether the dialog is confirmed or cancelled.
    ReportSections[ReportSection::Kundendaten] = true;
    QStringList shownEntries;
    // The lambda captures locals by reference, which holds because ShowFor returns inside this
    // function. It reads the list first, while the dialog is still open.
    whenShown([&](frmReportOptions *dialog) {
        shownEntries = listed(dialog);
        if (answer == "execute") {
            dialog->cmdExecute->click();
        } else if (answer == "none") {
            dialog->cmdSelectNone->click();
            dialog->cmdExecute->click();
        } else if (answer == "cancel") {
            dialog->cmdCancel->click();
        } else if (answer == "escape") {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            dialog->close();
        }
    });
    bool cancelled = false;
    QCOMPARE(frmReportOptions::ShowFor("drucker", nullptr, [&] { cancelled = true; }), result);
    QCOMPARE(cancelled, !result);
    QCOMPARE(shownEntries, QStringList({"Drucker", "Netzwerkkarten", "Eigenschaften (zu ausgewählte Komponente)"}));
    if (!result) {
        QCOMPARE(flagsSet(), QStringList{"Kundendaten"});
    } else if (answer == "none") {
        // Listed entries unticked, the removed ones keep their flags.
        QCOMPARE(flagsSet(), QStringList{"Kundendaten"});
    } else {
        QCOMPARE(flagsSet(), QStringList({"Kundendaten", "Drucker", "Netzwerkkarten",
                                          "Eigenschaften (zu ausgewählte Komponente)"}));
    }
}

void frmReportOptionsTest::setAsDefault_writesListedEntriesAndTellsTheUser()
{
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Ok);
    {
        frmReportOptions dialog;
        // Counting down keeps the remaining indexes valid while rows are taken out. takeItem hands
        // the item to the caller, so it has to be deleted here.
        for (int i = dialog.lstPrintItems->count() - 1; i >= 0; --i) {
            if (!frmReportOptions::keptEntries("laufwerke").contains(dialog.lstPrintItems->item(i)->text()))
                delete dialog.lstPrintItems->takeItem(i);
        }
        // Row 0 is now "Laufwerke" and the other kept row is the properties entry, so one "False"
        // and one "True" are due in the settings.
        dialog.lstPrintItems->item(0)->setCheckState(Qt::Unchecked);
        dialog.cmdSetAsDefault->click();
        QVERIFY(dialog.Tag.isEmpty());
    }
    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(prompts.prompts().at(0).text, QStringLiteral("Auswahl wurde gespeichert."));
    QCOMPARE(prompts.prompts().at(0).icon, UiPrompts::Icon::Information);
    QCOMPARE(modGeneral::GetSettingValue("Print_Laufwerke", "x"), QStringLiteral("False"));
    QCOMPARE(modGeneral::GetSettingValue("Print_Eigenschaften (zu ausgewählte Komponente)", "x"), QStringLiteral("True"));

    // A new dialog reads the stored values: row 6 comes back unticked, while row 5 is still ticked
    // from the "True" of init.
    frmReportOptions again;
    QCOMPARE(again.lstPrintItems->item(6)->text(), QStringLiteral("Laufwerke"));
    QCOMPARE(again.lstPrintItems->item(6)->checkState(), Qt::Unchecked);
    QCOMPARE(again.lstPrintItems->item(5)->checkState(), Qt::Checked);
}

void frmReportOptionsTest::storedValues_oddTextsReadSafely()
{
    // A text that is neither yes nor no reads as unticked, "Wahr" as ticked and "0" as unticked.
    modGeneral::SaveSettingValue("Print_Server", "vielleicht");
    modGeneral::SaveSettingValue("Print_Router", "Wahr");
    modGeneral::SaveSettingValue("Print_Bios", "0");
    modGeneral::SaveSettingValue("DisablePrintOptions", "2");
    frmReportOptions dialog;
    QCOMPARE(dialog.lstPrintItems->item(3)->checkState(), Qt::Unchecked);
    QCOMPARE(dialog.lstPrintItems->item(5)->checkState(), Qt::Checked);
    QCOMPARE(dialog.lstPrintItems->item(21)->checkState(), Qt::Unchecked);
    // The stored number is not Qt's enum value: "2" gives Qt::PartiallyChecked, which is 1 in Qt,
    // and "1" gives Qt::Checked, which is 2.
    QCOMPARE(dialog.chkDisableOptions->checkState(), Qt::PartiallyChecked);
}

// QTEST_MAIN creates the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(frmReportOptionsTest)
#include "frmReportOptionsTest.moc"
