/*
 * Lets the user tick which report sections to print and passes the ticks on to the section flags
 * in modGeneral. ShowFor is the way in: it builds the dialog, whose constructor fills the list
 * from the stored settings, drops the rows the node kind does not use, then either runs the
 * Execute handler directly or enters the modal loop. The handlers report back through Tag, which
 * ShowFor reads before it destroys the dialog. Rows are tied to sections and settings by caption
 * text, because their positions shift once rows are removed.
 */
#include "frmReportOptions.h"

#include <ReportSections.h>
#include <SettingsAccess.h>

#include <ProgramInfo.h>

#include <prompts/UiPrompts.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString disableKey = QStringLiteral("DisablePrintOptions");
// Joined with an entry's caption to form its key, so changing a caption also changes the key its
// stored tick is looked up under.
const QString defaultPrefix = QStringLiteral("Print_");

/** A stored tick: the platform's texts for true and false, or a number; anything else is no tick. */
bool readsTrue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("wahr"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double number = t.toDouble(&ok);
    return ok && number != 0.0;
}

// The words are fixed rather than localized; readsTrue ignores case, so it reads "True" back as a
// tick.
QString booleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

frmReportOptions::frmReportOptions(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReportOptions"));
    setWindowTitle(QStringLiteral("Druck- und Exportoptionen"));
    setModal(true);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(font().pointSizeF());
    setFont(tahoma);

    auto *heading = new QLabel(QStringLiteral("Was soll ausgewertet werden?"), this);
    lstPrintItems = new QListWidget(this);
    lstPrintItems->setObjectName(QStringLiteral("lstPrintItems"));
    chkDisableOptions = new QCheckBox(QStringLiteral("Fenster nicht mehr anzeigen."), this);
    chkDisableOptions->setObjectName(QStringLiteral("chkDisableOptions"));
    cmdExecute = new QPushButton(QStringLiteral("Ausführen"), this);
    cmdExecute->setObjectName(QStringLiteral("cmdExecute"));
    cmdCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdSelectAll = new QPushButton(QStringLiteral("Alle auswählen"), this);
    cmdSelectAll->setObjectName(QStringLiteral("cmdSelectAll"));
    cmdSelectNone = new QPushButton(QStringLiteral("Alle abwählen"), this);
    cmdSelectNone->setObjectName(QStringLiteral("cmdSelectNone"));
    cmdSetAsDefault = new QPushButton(QStringLiteral("Auswahl speichern"), this);
    cmdSetAsDefault->setObjectName(QStringLiteral("cmdSetAsDefault"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press one
    // of them. Switched off, Enter neither starts nor cancels the report.
    for (QPushButton *button : {cmdExecute, cmdCancel, cmdSelectAll, cmdSelectNone, cmdSetAsDefault})
        button->setAutoDefault(false);

    auto *side = new QVBoxLayout;
    side->addWidget(cmdSelectAll);
    side->addWidget(cmdSelectNone);
    side->addWidget(cmdSetAsDefault);
    // The stretch takes up the spare height, which keeps Execute and Cancel at the bottom, apart
    // from the selection buttons.
    side->addStretch();
    side->addWidget(cmdExecute);
    side->addWidget(cmdCancel);
    auto *body = new QHBoxLayout;
    body->addWidget(lstPrintItems, 1);
    body->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(body);
    layout->addWidget(chkDisableOptions);

    connect(cmdExecute, &QPushButton::clicked, this, &frmReportOptions::cmdExecute_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmReportOptions::cmdCancel_Click);
    connect(cmdSelectAll, &QPushButton::clicked, this, &frmReportOptions::cmdSelectAll_Click);
    connect(cmdSelectNone, &QPushButton::clicked, this, &frmReportOptions::cmdSelectNone_Click);
    connect(cmdSetAsDefault, &QPushButton::clicked, this, &frmReportOptions::cmdSetAsDefault_Click);

    // Must come last, since it fills the list and sets the check box created above.
    Form_Load();
}

// The child widgets are deleted only after this body, so the check box can still be read here. The
// box is therefore stored however the dialog ended, Cancel included.
frmReportOptions::~frmReportOptions()
{
    Form_Unload();
}

void frmReportOptions::Form_Load()
{
    bool ok = false;
    const int state = modGeneral::GetSettingValue(disableKey, QStringLiteral("1")).trimmed().toInt(&ok);
    // 2 is the box's third, greyed state; only 1 skips the dialog.
    chkDisableOptions->setTristate(ok && state == 2);
    // Text that is no whole number leaves the box clear, as does a number other than 1 or 2.
    chkDisableOptions->setCheckState(!ok ? Qt::Unchecked
                                     : state == 1 ? Qt::Checked
                                     : state == 2 ? Qt::PartiallyChecked
                                                  : Qt::Unchecked);

    for (int i = 0; i < modGeneral::ReportSectionCount; ++i) {
        auto *item = new QListWidgetItem(modGeneral::reportSectionCaption(modGeneral::ReportSection(i)), lstPrintItems);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Replaces the unticked state from the first loop with the stored one. An entry with the text
    // "Software" is looked up as "Print_Software".
    for (int i = 0; i < lstPrintItems->count(); ++i) {
        QListWidgetItem *item = lstPrintItems->item(i);
        const bool ticked = readsTrue(modGeneral::GetSettingValue(defaultPrefix + item->text(), booleanText(true)));
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    // NoUpdate makes the first row current for the keyboard without selecting it.
    lstPrintItems->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

void frmReportOptions::Form_Unload()
{
    // Stored as the box's value: 0 clear, 1 ticked, 2 greyed.
    const Qt::CheckState box = chkDisableOptions->checkState();
    // Spelled out because Qt numbers these states differently: Qt::Checked is 2 and
    // Qt::PartiallyChecked is 1, so a plain cast would swap the two stored values.
    const int value = box == Qt::Checked ? 1 : box == Qt::PartiallyChecked ? 2 : 0;
    modGeneral::SaveSettingValue(disableKey, QString::number(value));
}

// Also called by ShowFor on a dialog that was never shown. Sections whose rows were removed keep
// the flag they had before.
void frmReportOptions::cmdExecute_Click()
{
    for (int i = 0; i < lstPrintItems->count(); ++i) {
        const QListWidgetItem *item = lstPrintItems->item(i);
        // The row number cannot serve as the section number, because ShowFor may have removed rows
        // above this one. The caption is searched instead, and the first match ends the search.
        for (int s = 0; s < modGeneral::ReportSectionCount; ++s) {
            const auto section = modGeneral::ReportSection(s);
            if (modGeneral::reportSectionCaption(section) == item->text()) {
                modGeneral::ReportSections[section] = item->checkState() == Qt::Checked;
                break;
            }
        }
    }
    Tag = QStringLiteral("1");
    // Hiding a modal dialog ends its exec(), which returns control to ShowFor.
    hide();
}

// Leaves the section flags as they were. ShowFor treats "0" and an empty Tag alike: both count as
// not executed.
void frmReportOptions::cmdCancel_Click()
{
    Tag = QStringLiteral("0");
    hide();
}

void frmReportOptions::keyPressEvent(QKeyEvent *event)
{
    // Escape clicks Cancel; the window's close box only hides the dialog and leaves Tag as it is.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Going through the button runs cmdCancel_Click and so sets Tag; the base class would only
        // reject the dialog.
        cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmReportOptions::cmdSelectAll_Click()
{
    for (int i = 0; i < lstPrintItems->count(); ++i)
        lstPrintItems->item(i)->setCheckState(Qt::Checked);
}

void frmReportOptions::cmdSelectNone_Click()
{
    for (int i = 0; i < lstPrintItems->count(); ++i)
        lstPrintItems->item(i)->setCheckState(Qt::Unchecked);
}

// Stores the listed rows only, and the keys carry no node kind. Unticking "Drucker" for a server
// therefore also unticks it for a workstation next time. The dialog stays open.
void frmReportOptions::cmdSetAsDefault_Click()
{
    for (int i = 0; i < lstPrintItems->count(); ++i) {
        const QListWidgetItem *item = lstPrintItems->item(i);
        modGeneral::SaveSettingValue(defaultPrefix + item->text(), booleanText(item->checkState() == Qt::Checked));
    }
    UiPrompts::message(QStringLiteral("Auswahl wurde gespeichert."), UiPrompts::Buttons::Ok,
                       UiPrompts::Icon::Information, ProgramInfo::title);
}

// Keys are matched exactly, including case. An unknown kind yields an empty list, which ShowFor
// takes as "remove nothing".
QStringList frmReportOptions::keptEntries(const QString &kind)
{
    const QString properties = QStringLiteral("Eigenschaften (zu ausgewählte Komponente)");
    // Built once, on the first call. The texts must equal the section captions letter for letter,
    // or ShowFor removes the row.
    static const QHash<QString, QStringList> kept{
        {"server",
         {"Server", "Laufwerke", "Freigaben", "Netzlaufwerke", "Drucker", "Grafikkarten", "Netzwerkkarten",
          "DNS-Serverdaten", "DHCP-Serverdaten", "Dienste", "Globale Gruppen", "Lokale Gruppen", "Benutzer", "Software",
          "DFÜ-Verbindungen", "Systemkomponente", "Bios", "Routingtabelle", "Umgebungsvariablen", properties}},
        {"arbeitstation",
         {"Arbeitstationen", "Laufwerke", "Freigaben", "Netzlaufwerke", "Drucker", "Grafikkarten", "Netzwerkkarten",
          "DNS-Serverdaten", "DHCP-Serverdaten", "Dienste", "Lokale Gruppen", "Benutzer", "Software", "DFÜ-Verbindungen",
          "Systemkomponente", "Bios", "Routingtabelle", "Umgebungsvariablen", properties}},
        {"router",
         {"Router", "Laufwerke", "Netzlaufwerke", "Drucker", "Grafikkarten", "Netzwerkkarten", "DNS-Serverdaten",
          "DHCP-Serverdaten", "Dienste", "Benutzer", "Software", "DFÜ-Verbindungen", "Systemkomponente", "Bios",
          "Routingtabelle", "Umgebungsvariablen", properties}},
        {"laufwerke", {"Laufwerke", properties}},
        {"netzwerk-laufwerke", {"Netzlaufwerke", properties}},
        {"drucker", {"Drucker", "Netzwerkkarten", properties}},
        {"netzwerk", {"Netzwerkkarten", properties}},
        {"dns_zonen", {"DNS-Serverdaten", properties}},
        {"dhcp_bereiche", {"DHCP-Serverdaten", properties}},
    };
    return kept.value(kind);
}

bool frmReportOptions::ShowFor(const QString &kind, QWidget *parent, const std::function<void()> &cancelled)
{
    auto dialog = std::make_unique<frmReportOptions>(parent);
    const QStringList kept = keptEntries(kind);
    if (!kept.isEmpty()) {
        // Runs backwards because taking row 3 moves row 4 into its place, where a forward loop
        // would skip it. takeItem hands over ownership, hence the delete.
        for (int i = dialog->lstPrintItems->count() - 1; i >= 0; --i) {
            if (!kept.contains(dialog->lstPrintItems->item(i)->text()))
                delete dialog->lstPrintItems->takeItem(i);
        }
    }
    if (dialog->chkDisableOptions->checkState() == Qt::Checked)
        dialog->cmdExecute_Click();
    else
        dialog->exec();
    // Copied out now, since Tag is gone once the dialog is destroyed.
    const bool result = dialog->Tag == QLatin1String("1");
    // The callback is optional, and calling an empty std::function would throw. It runs while the
    // dialog still exists.
    if (!result && cancelled)
        cancelled();
    // Runs the destructor, so the state of the check box is stored before the caller goes on.
    dialog.reset();
    return result;
}
