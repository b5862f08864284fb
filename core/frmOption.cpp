/*
 * Builds the options dialog, fills it from the stored settings and writes them back when the user
 * confirms. Most values are stored scrambled, and reading and writing them go through a pair of
 * helpers with the same key. A change in a login field sets a flag; with it set, saving first
 * tests the login against the database and only then stores the print options and closes. Without
 * it the print options are saved directly. Filling the fields from code raises the same signals as
 * typing, so the order of the loading steps matters.
 */
#include "frmOption.h"

#include "FontSubstitute.h"
#include "FormRegistry.h"
#include "Globals.h"
#include "SettingsAccess.h"
#include "Startup.h"
#include "qvWinSock.h"

#include <LegacyRuntime.h>
#include <UiPrompts.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

#include <pwd.h>
#include <unistd.h>

namespace {

using modGeneral::GetSettingValue;
using modGeneral::SaveSettingValue;
using modGeneral::SettingsFileProblem;

QString settingsKey()
{
    return QString::fromLatin1(qvWinSock::SettingsKey);
}

QString scrambled(const QString &text)
{
    return qvWinSock::ScrambleSetting(text, settingsKey());
}

/** A scrambled setting read back; its default is passed scrambled so that reading always unscrambles. */
std::optional<QString> readScrambled(const QString &key, const QString &defaultValue)
{
    // Nothing is different from an empty text here: an unreadable server stays blank with no offer
    // made, whereas an empty one makes loadSettings offer the embedded database.
    bool ok = true;
    const QString value = qvWinSock::UnscrambleSetting(GetSettingValue(key, scrambled(defaultValue)), settingsKey(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool saveScrambled(const QString &key, const QString &value)
{
    return SaveSettingValue(key, scrambled(value));
}

void setCheckValue(QCheckBox *box, const QString &text)
{
    const double value = Legacy::val(text);
    if (value == 0)
        box->setChecked(false);
    else if (value == 1)
        box->setChecked(true);
}

QString checkValue(const QCheckBox *box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

/** The name of the person at the desktop, offered as the user of a new embedded database. */
QString desktopUser()
{
    // The first non-empty variable wins; the account database and then the home folder's name are
    // used only when both are empty or unset.
    for (const char *variable : {"USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    // The account's login name; its home folder may be named otherwise.
    if (const passwd *account = ::getpwuid(::geteuid()); account && account->pw_name && *account->pw_name)
        return QString::fromLocal8Bit(account->pw_name);
    return QDir::home().dirName();
}

QPushButton *colorButton(const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    // A push button in a dialog is an auto-default button unless told otherwise, and Enter could
    // then click it. It is switched off on every button of this dialog, since Enter moves between
    // the login fields.
    button->setAutoDefault(false);
    button->setFixedSize(48, 22);
    return button;
}

} // namespace

// Qt deletes the widgets with the dialog through their parents. The signals are connected before
// loadSettings runs, so they fire while it fills the login fields, and it clears the change flag
// afterwards. The order in which the fields are created is also the tab order that Enter follows.
frmOption::frmOption(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("Optionen"));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));

    auto *databaseTab = new QWidget(SSTab1);
    txtServer = new QLineEdit(databaseTab);
    txtServer->setObjectName(QStringLiteral("txtServer"));
    txtDB = new QLineEdit(databaseTab);
    txtDB->setObjectName(QStringLiteral("txtDB"));
    txtUser = new QLineEdit(databaseTab);
    txtUser->setObjectName(QStringLiteral("txtUser"));
    txtPassword = new QLineEdit(databaseTab);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    auto *loginForm = new QFormLayout;
    loginForm->addRow(QStringLiteral("Server:"), txtServer);
    loginForm->addRow(QStringLiteral("Datenbank:"), txtDB);
    loginForm->addRow(QStringLiteral("Benutzer:"), txtUser);
    loginForm->addRow(QStringLiteral("Passwort:"), txtPassword);

    auto *logoFrame = new QGroupBox(QStringLiteral("Eigenes Logo für Dokumentation:"), databaseTab);
    txtLogo = new QLineEdit(logoFrame);
    txtLogo->setObjectName(QStringLiteral("txtLogo"));
    cmdBrowse = new QPushButton(QStringLiteral(".."), logoFrame);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setAutoDefault(false);
    cmdDelete = new QPushButton(logoFrame);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    cmdDelete->setAutoDefault(false);
    cmdDelete->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    auto *logoRow = new QHBoxLayout(logoFrame);
    logoRow->addWidget(txtLogo, 1);
    logoRow->addWidget(cmdBrowse);
    logoRow->addWidget(cmdDelete);

    chkQuickLoad = new QCheckBox(QStringLiteral("Komponente nur bei Bedarf laden."), databaseTab);
    chkQuickLoad->setObjectName(QStringLiteral("chkQuickLoad"));
    auto *databaseLayout = new QVBoxLayout(databaseTab);
    databaseLayout->addLayout(loginForm);
    databaseLayout->addWidget(logoFrame);
    databaseLayout->addWidget(chkQuickLoad);
    databaseLayout->addStretch();
    SSTab1->addTab(databaseTab, QStringLiteral("Datenbank, Logo"));

    auto *printTab = new QWidget(SSTab1);
    cmbPrinter = new QComboBox(printTab);
    cmbPrinter->setObjectName(QStringLiteral("cmbPrinter"));
    cmbOrientation = new QComboBox(printTab);
    cmbOrientation->setObjectName(QStringLiteral("cmbOrientation"));
    // The position in the list is what gets stored, 0 for Hochformat and 1 for Breitformat, so
    // reordering the entries would change the meaning of saved settings.
    cmbOrientation->addItems({QStringLiteral("Hochformat"), QStringLiteral("Breitformat")});
    cmbFontName = new QComboBox(printTab);
    cmbFontName->setObjectName(QStringLiteral("cmbFontName"));
    cmbFontSize = new QComboBox(printTab);
    cmbFontSize->setObjectName(QStringLiteral("cmbFontSize"));
    cmbPrintQuality = new QComboBox(printTab);
    cmbPrintQuality->setObjectName(QStringLiteral("cmbPrintQuality"));
    // The stored number is the position minus 4, so Hoch is -4, Mittel -3, Niedrig -2 and Entwurf
    // -1. Another order or more entries in front would shift the meaning of stored values.
    cmbPrintQuality->addItems(
        {QStringLiteral("Hoch"), QStringLiteral("Mittel"), QStringLiteral("Niedrig"), QStringLiteral("Entwurf")});
    cmbPrintQuality->setCurrentIndex(1);
    auto *printForm = new QFormLayout;
    printForm->addRow(QStringLiteral("Drucker:"), cmbPrinter);
    printForm->addRow(QStringLiteral("Ausrichtung:"), cmbOrientation);
    printForm->addRow(QStringLiteral("Schriftfart:"), cmbFontName);
    printForm->addRow(QStringLiteral("Schriftgrösse:"), cmbFontSize);
    printForm->addRow(QStringLiteral("Druck-Qualität:"), cmbPrintQuality);

    auto *tableFrame = new QGroupBox(QStringLiteral("Tabellen:"), printTab);
    cmdFontColor = colorButton(QStringLiteral("cmdFontColor"), tableFrame);
    cmdBorderColor = colorButton(QStringLiteral("cmdBorderColor"), tableFrame);
    cmdBackColor1 = colorButton(QStringLiteral("cmdBackColor1"), tableFrame);
    cmdBackColor2 = colorButton(QStringLiteral("cmdBackColor2"), tableFrame);
    auto *colorForm = new QFormLayout(tableFrame);
    colorForm->addRow(QStringLiteral("Schriftfarbe:"), cmdFontColor);
    colorForm->addRow(QStringLiteral("Rahmenfarbe:"), cmdBorderColor);
    colorForm->addRow(QStringLiteral("Hintergrundfarbe1:"), cmdBackColor1);
    colorForm->addRow(QStringLiteral("Hintergrundfarbe2:"), cmdBackColor2);

    chkDisableOptions =
        new QCheckBox(QStringLiteral("Fenster zur Auswahl der Druckoptionen nicht anzeigen."), printTab);
    chkDisableOptions->setObjectName(QStringLiteral("chkDisableOptions"));
    auto *printLayout = new QVBoxLayout(printTab);
    printLayout->addLayout(printForm);
    printLayout->addWidget(tableFrame);
    printLayout->addWidget(chkDisableOptions);
    printLayout->addStretch();
    SSTab1->addTab(printTab, QStringLiteral("Drucken"));

    cmdSave = new QPushButton(QStringLiteral("&Übernehmen"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setAutoDefault(false);
    cmdQuit = new QPushButton(QStringLiteral("Abbrec&hen"), this);
    cmdQuit->setObjectName(QStringLiteral("cmdQuit"));
    cmdQuit->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdQuit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1);
    layout->addLayout(buttons);

    // The filter gives these four fields their selection on focus and their handling of Enter. The
    // logo field is left out of the loop: changing it needs no connection test.
    for (QLineEdit *field : {txtServer, txtDB, txtUser, txtPassword}) {
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this] { m_changed = true; });
    }
    connect(txtServer, &QLineEdit::textChanged, this, &frmOption::txtServer_Change);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmOption::cmdBrowse_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmOption::cmdDelete_Click);
    for (QPushButton *button : {cmdFontColor, cmdBorderColor, cmdBackColor1, cmdBackColor2})
        connect(button, &QPushButton::clicked, this, [this, button] { chooseColor(button); });
    connect(SSTab1, &QTabWidget::currentChanged, this,
            [this](int index) { m_helpContextId = index == 1 ? helpPrint : helpDatabase; });
    connect(cmdSave, &QPushButton::clicked, this, &frmOption::cmdSave_Click);
    connect(cmdQuit, &QPushButton::clicked, this, &QDialog::reject);

    loadSettings();
}

void frmOption::loadSettings()
{
    QString defaultPrinter;
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    if (!printers.isEmpty())
        defaultPrinter = QPrinterInfo::defaultPrinterName();

    const auto server = readScrambled(QStringLiteral("Server"), QString());
    if (server)
        txtServer->setText(*server);
    // Called directly as well, because setText with the text already there emits no textChanged,
    // and with an empty stored server the database field would never be set up. It must come
    // before the catalog is read, since for a server that is not hosted it writes "Tabulo" over
    // the field.
    txtServer_Change();
    if (const auto catalog = readScrambled(QStringLiteral("Catalog"), QString()))
        txtDB->setText(*catalog);
    if (const auto user = readScrambled(QStringLiteral("User"), QString()))
        txtUser->setText(*user);
    if (const auto password = readScrambled(QStringLiteral("Password"), QString()))
        txtPassword->setText(*password);

    const auto fontSize = readScrambled(QStringLiteral("FontSize"), QStringLiteral("10"));
    const auto printerName = readScrambled(QStringLiteral("PrinterName"), defaultPrinter);
    const auto orientation = readScrambled(QStringLiteral("Orientation"), QStringLiteral("0"));
    const auto fontName = readScrambled(QStringLiteral("FontName"), QStringLiteral("Arial"));
    // The two check boxes are stored as plain 0 or 1, not scrambled, so they must be read without
    // readScrambled.
    setCheckValue(chkDisableOptions, GetSettingValue(QStringLiteral("DisablePrintOptions"), QStringLiteral("0")));
    setCheckValue(chkQuickLoad, GetSettingValue(QStringLiteral("QuickLoad"), QStringLiteral("1")));
    const std::pair<QPushButton *, const char *> colors[] = {
        {cmdBackColor1, "BackColor1"}, {cmdBackColor2, "BackColor2"},
        {cmdBorderColor, "BorderColor"}, {cmdFontColor, "FontColor"}};
    const QHash<QString, quint32> defaultColors = {{QStringLiteral("BackColor1"), 15329769u},
                                                   {QStringLiteral("BackColor2"), 14606046u},
                                                   {QStringLiteral("BorderColor"), 12632256u},
                                                   {QStringLiteral("FontColor"), 0u}};
    for (const auto &[button, key] : colors) {
        const QString name = QString::fromLatin1(key);
        // The default goes in first, so that m_colors holds a number for the button even when the
        // stored value cannot be unscrambled.
        setColor(button, defaultColors.value(name));
        // The detour over qint64 lets a negative stored number wrap to its unsigned form:
        // -2147483633 becomes 2147483663. A negative floating-point value cast straight to an
        // unsigned type has no defined result.
        if (const auto value = readScrambled(name, QString::number(defaultColors.value(name))))
            setColor(button, static_cast<quint32>(static_cast<qint64>(Legacy::val(*value))));
    }
    if (const auto logo = readScrambled(QStringLiteral("Logo"), QString()))
        txtLogo->setText(*logo);

    cmbFontName->addItems(QFontDatabase::families());
    // A stored font that is not installed (Arial on a Linux desktop) shows as the font used for it.
    cmbFontName->setCurrentIndex(fontName ? cmbFontName->findText(installedFontFamily(*fontName), Qt::MatchExactly)
                                          : -1);
    // When neither the stored font nor its substitute is in the list, the first family is taken;
    // with no families at all the box stays empty.
    if (cmbFontName->currentIndex() < 0 && cmbFontName->count() > 0)
        cmbFontName->setCurrentIndex(0);

    // Even sizes from 8 to 32 sit at position (size - 8) / 2, so 14 is at 3 and the fallback
    // position 1 is size 10. A stored 9 is not in the list and shows as 10.
    for (int size = 8; size <= 32; size += 2)
        cmbFontSize->addItem(QString::number(size));
    const int sizeIndex = fontSize ? cmbFontSize->findText(*fontSize, Qt::MatchExactly) : -1;
    cmbFontSize->setCurrentIndex(sizeIndex >= 0 ? sizeIndex : 1);

    if (!printers.isEmpty()) {
        cmbPrinter->addItems(printers);
        // A stored printer that is no longer installed is not found, and the box then shows no
        // selection rather than another printer.
        cmbPrinter->setCurrentIndex(printerName ? cmbPrinter->findText(*printerName, Qt::MatchExactly) : -1);
    }

    if (orientation) {
        const int position = static_cast<int>(Legacy::val(*orientation));
        if (position >= 0 && position < cmbOrientation->count())
            cmbOrientation->setCurrentIndex(position);
    }
    if (const auto quality = readScrambled(QStringLiteral("PrintQuality"), QStringLiteral("-3"))) {
        const int position = static_cast<int>(Legacy::val(*quality)) + 4;
        if (position >= 0 && position < cmbPrintQuality->count())
            cmbPrintQuality->setCurrentIndex(position);
    }

    // Cleared after the filling above, which raised textChanged, and before the offer below, which
    // is meant to count. Placed after the offer, it would make a confirmed first start store no
    // login at all.
    m_changed = false;

    // A first start offers the embedded database and the person at the desktop as its user, so that
    // one confirmation gets going; the offer counts as a change to be tested and stored.
    if (server && server->isEmpty()) {
        // Setting the text also runs txtServer_Change, which puts "Tabulo" back after the empty
        // stored catalog blanked the field; without that, the check for filled fields would refuse
        // the offer.
        txtServer->setText(QString::fromLatin1(modGeneral::localServerName));
        if (txtUser->text().isEmpty())
            txtUser->setText(desktopUser());
    }
}

// Only a hosted server takes a database name of the user's own. Since every edit of the server
// text runs this, a name typed for a hosted server is replaced as soon as the text stops matching
// exactly, and it does not come back.
void frmOption::txtServer_Change()
{
    const bool hosted = modGeneral::IsHostedServer(txtServer->text());
    txtDB->setEnabled(hosted);
    if (!hosted)
        txtDB->setText(QStringLiteral("Tabulo"));
}

bool frmOption::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (field && event->type() == QEvent::FocusIn) {
        // Selected after the click that gave the focus has placed the cursor.
        QTimer::singleShot(0, field, &QLineEdit::selectAll);
    } else if (field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Moves on to the next enabled control, so Enter in the server field skips a disabled
            // database field. Returning true ends the key press here, and the dialog does not see
            // it.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmOption::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    txtServer->setFocus();
}

void frmOption::setColor(QPushButton *button, quint32 value)
{
    // The number is kept because the style sheet holds only the resulting colour; a stored number
    // that is not a plain RGB value is thus written back as it was.
    m_colors.insert(button, value);
    const QColor color = Legacy::fromOleColor(value);
    button->setStyleSheet(QStringLiteral("background-color: %1;").arg(color.name()));
}

void frmOption::chooseColor(QPushButton *button)
{
    const auto color = UiPrompts::color(Legacy::fromOleColor(m_colors.value(button)));
    if (color)
        setColor(button, Legacy::toOleColor(*color));
}

void frmOption::cmdBrowse_Click()
{
    UiPrompts::FileRequest request;
    request.title = QStringLiteral("Logo für Dokummentation");
    request.filter = QStringLiteral("Unterstützte Formate|*.bmp;*.gif;*.jpg");
    request.fileName = txtLogo->text();
    const UiPrompts::FileAnswer answer = UiPrompts::openFile(request);
    if (answer.accepted)
        txtLogo->setText(answer.fileName);
}

void frmOption::cmdDelete_Click()
{
    txtLogo->clear();
}

// Writes everything except the login, which cmdSave_Click stores itself because its order relative
// to the connection test matters. Each key must be scrambled or plain just as loadSettings reads
// it.
void frmOption::savePrintOptions()
{
    saveScrambled(QStringLiteral("Logo"), txtLogo->text());
    saveScrambled(QStringLiteral("FontSize"), cmbFontSize->currentText());
    saveScrambled(QStringLiteral("PrinterName"), cmbPrinter->currentText());
    saveScrambled(QStringLiteral("Orientation"), QString::number(cmbOrientation->currentIndex()));
    saveScrambled(QStringLiteral("BackColor1"), QString::number(m_colors.value(cmdBackColor1)));
    saveScrambled(QStringLiteral("BackColor2"), QString::number(m_colors.value(cmdBackColor2)));
    saveScrambled(QStringLiteral("BorderColor"), QString::number(m_colors.value(cmdBorderColor)));
    saveScrambled(QStringLiteral("FontColor"), QString::number(m_colors.value(cmdFontColor)));
    saveScrambled(QStringLiteral("FontName"), cmbFontName->currentText());
    saveScrambled(QStringLiteral("PrintQuality"), QString::number(cmbPrintQuality->currentIndex() - 4));
    SaveSettingValue(QStringLiteral("DisablePrintOptions"), checkValue(chkDisableOptions));
    SaveSettingValue(QStringLiteral("QuickLoad"), checkValue(chkQuickLoad));
}

// A refused or failed attempt returns without closing the dialog and leaves the entries and the
// change flag as they were, so after a failed test the next attempt tests the login again. Only
// the two ways that end in accept() store the print options as a whole.
void frmOption::cmdSave_Click()
{
    using namespace modGeneral;

    if (txtServer->text().trimmed().isEmpty() || txtDB->text().trimmed().isEmpty()
        || txtUser->text().trimmed().isEmpty()) {
        UiPrompts::message(QStringLiteral("Bitte geben Sie den Server, die Datenbank, den Benutzer und das Passwort")
                               + QStringLiteral(" in den vorgesehenen Feldern an."),
                           UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
        return;
    }
    if (!txtLogo->text().isEmpty() && !FileExists(txtLogo->text())) {
        UiPrompts::message(QStringLiteral("Die Datei ' ") + txtLogo->text() + QStringLiteral("' wurde nicht gefunden!"),
                           UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
        return;
    }

    if (m_changed) {
        if (UiPrompts::message(QStringLiteral("Der Verbindung-Test zur Datenbank kann bis zu 30 Sek. dauern.\n\nFortfahren?"),
                               UiPrompts::Buttons::YesNo, UiPrompts::Icon::Question)
            != UiPrompts::Result::Yes)
            return;

        const DatabaseLogin login {txtServer->text(), txtDB->text(), txtUser->text(), txtPassword->text()};
        // A login that cannot be stored would be lost at once: the user is told why.
        const auto storeLogin = [](const DatabaseLogin &values) {
            const bool stored = saveScrambled(QStringLiteral("Server"), values.Server)
                && saveScrambled(QStringLiteral("Catalog"), values.Catalog)
                && saveScrambled(QStringLiteral("User"), values.User)
                && saveScrambled(QStringLiteral("Password"), values.Password);
            if (!stored)
                UiPrompts::message(QStringLiteral("Die Anmeldedaten können nicht gespeichert werden.\n\n")
                                       + SettingsFileProblem(),
                                   UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
            return stored;
        };
        if (DbConnection.isOpen()) {
            // The working connection and the stored login give way only to a login that works.
            Db::Connection tested = ConnectDatabase(login);
            // ConnectDatabase and storeLogin have shown their own messages by now, so the return
            // is silent. The || skips storing when the new connection is closed, which keeps the
            // old stored login.
            if (!tested.isOpen() || !storeLogin(login))
                return;
            // The old connection is closed last, when DbConnection already has the new one, so the
            // shared variable at no point stands for a closed connection.
            Db::Connection previous = DbConnection;
            DbConnection = tested;
            previous.close();
        } else {
            // With no open connection the login is stored before it is tried, since OpenDatabase
            // takes it from the settings and not from the fields.
            if (!storeLogin(login))
                return;
            if (!OpenDatabase()) {
                // A login that did not open is replaced by blank values, so the next time the
                // dialog loads it finds an empty server and makes its offer again. The logo is
                // saved here because the return skips savePrintOptions.
                storeLogin(DatabaseLogin());
                saveScrambled(QStringLiteral("Logo"), txtLogo->text());
                return;
            }
        }
        // Either path has put another connection into DbConnection; the shared command would
        // otherwise keep the one it had before.
        DbCommand.setActiveConnection(DbConnection);

        if (IsFormLoaded(mainWindow())) {
            UiPrompts::message(
                QStringLiteral("Verbindung-Test erfolgreich abgeschlossen, Datenbank wird neu eingelesen."),
                UiPrompts::Buttons::Ok, UiPrompts::Icon::Information);
            // Stored before the tree is read again, which follows the tree-loading option.
            savePrintOptions();
            LoadMainWindowTree();
            accept();
            return;
        }
        UiPrompts::message(QStringLiteral("Verbindung-Test erfolgreich abgeschlossen."), UiPrompts::Buttons::Ok,
                           UiPrompts::Icon::Information);
    }

    savePrintOptions();
    accept();
}
