/*
 * Drives the options dialog as a user would, by filling widgets found by name and clicking the
 * save button, then checks the settings, the prompts and the global DbConnection. Values that a
 * test stores have to be in place before the dialog is built, because it shows them from the
 * start. Answers to message boxes and colour choices are queued in ScriptedPrompts before the
 * click that needs them. Tests that need a running program with an open database call startProgram
 * first, and reset separates the tests from each other.
 */
#include "ProgramFixture.h"

#include "Globals.h"
#include "Startup.h"
#include "frmOption.h"

#include <ScriptedPrompts.h>
#include <cDaskrel.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QScreen>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using namespace modGeneral;
using namespace ProgramFixture;

namespace {

// Asked before a changed login is tried out. The declined row and the failed login test compare
// against it letter by letter.
const QString question = QStringLiteral("Der Verbindung-Test zur Datenbank kann bis zu 30 Sek. dauern.\n\nFortfahren?");

// Ends the whole test program with the missing name instead of returning null, so callers use the
// result without a check. The dialog may be const because findChild still hands out changeable
// children.
template <typename T> T *child(const frmOption &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("frmOption has no %s", name);
    return widget;
}

QLineEdit *field(const frmOption &dialog, const char *name)
{
    return child<QLineEdit>(dialog, name);
}

QComboBox *combo(const frmOption &dialog, const char *name)
{
    return child<QComboBox>(dialog, name);
}

// click() runs the directly connected slots before it returns, so the result, the prompts and the
// settings can be checked straight afterwards.
void save(frmOption &dialog)
{
    child<QPushButton>(dialog, "cmdSave")->click();
}

// True for one or more digits and capital letters A to F. A plain "14" matches as well, so a
// caller with such a value must also compare it with the plain text. An empty string does not
// match.
bool isScrambled(const QString &stored)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-F]+$"));
    return hex.match(stored).hasMatch();
}

} // namespace

/** The options dialog: what it offers, what it stores and how it tests a changed login. */
class frmOptionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstStart_offersLocalDatabaseAndDefaults();
    void firstStart_offersTheAccountsLoginName();
    void firstStart_centredAtNaturalSize();
    void fontName_showsTheInstalledFamilyOrItsSubstitute_data();
    void fontName_showsTheInstalledFamilyOrItsSubstitute();
    void tabs_setHelpContext();
    void storedChoice_selectsEntry_data();
    void storedChoice_selectsEntry();
    void printOptions_storedScrambledWithoutConnectionTest();
    void hostedServer_decidesDatabaseFieldAndCatalog_data();
    void hostedServer_decidesDatabaseFieldAndCatalog();
    void save_refusedOrDeclined_keepsDialogOpen_data();
    void save_refusedOrDeclined_keepsDialogOpen();
    void failedLoginTest_keepsWorkingConnectionAndLogin();
    void workingLoginAndPrintOptions_storesBothAndReloadsTree();
    void failedLoginTest_withoutConnection_emptiesLogin();

private:
    /** Starts the program on "(lokal)" with a stand-in main window. */
    bool startProgram();

    // Lives as long as the test object, so the path of logo.bmp stays valid for every test.
    QTemporaryDir m_files;
    // Null until the factory in startProgram is called. It is cleared before each test, so no test
    // can use the window of an earlier one.
    FakeMainWindow *m_mainWindow = nullptr;
};

void frmOptionTest::initTestCase()
{
    QVERIFY(m_files.isValid());
    // Fixes the user name that the dialog offers on a first start, whatever account runs the
    // tests.
    qputenv("USER", "anna");
    QVERIFY(provideTableScript());
    QFile logo(m_files.filePath(QStringLiteral("logo.bmp")));
    QVERIFY(logo.open(QIODevice::WriteOnly));
    // Two bytes are enough, since the tests only need the path to lead to an existing file.
    logo.write("BM");
}

void frmOptionTest::init()
{
    reset();
    m_mainWindow = nullptr;
}

// Runs after failed tests too, so what they stored or opened does not reach the next one.
void frmOptionTest::cleanup()
{
    reset();
}

// Needs the login and the factory in place before Main runs. Main is evaluated first in the
// result, because it is the call that creates the window and opens the connection which the other
// two terms check. An empty password is a valid login here.
bool frmOptionTest::startProgram()
{
    storeLogin(QStringLiteral("(lokal)"), QStringLiteral("Tabulo"), QStringLiteral("anna"), QString());
    setMainWindowFactory([this] {
        m_mainWindow = new FakeMainWindow;
        return m_mainWindow;
    });
    return Main(commandLine()) && m_mainWindow && DbConnection.isOpen();
}

void frmOptionTest::firstStart_offersLocalDatabaseAndDefaults()
{
    frmOption dialog;

    QCOMPARE(field(dialog, "txtServer")->text(), QStringLiteral("(lokal)"));
    QCOMPARE(field(dialog, "txtUser")->text(), QStringLiteral("anna"));
    QCOMPARE(field(dialog, "txtDB")->text(), QStringLiteral("Tabulo"));
    // The database field is locked as long as the server is not one of the hosted names.
    QVERIFY(!field(dialog, "txtDB")->isEnabled());
    QCOMPARE(field(dialog, "txtPassword")->text(), QString());
    QCOMPARE(field(dialog, "txtPassword")->echoMode(), QLineEdit::Password);
    QCOMPARE(field(dialog, "txtLogo")->text(), QString());
    // The offer is a change: saving it tests and stores the login.
    QVERIFY(dialog.loginChanged());

    QCOMPARE(combo(dialog, "cmbFontSize")->currentText(), QStringLiteral("10"));
    QCOMPARE(combo(dialog, "cmbFontSize")->count(), 13);
    QCOMPARE(combo(dialog, "cmbOrientation")->currentText(), QStringLiteral("Hochformat"));
    QCOMPARE(combo(dialog, "cmbPrintQuality")->currentText(), QStringLiteral("Mittel"));
    const QStringList fonts = QFontDatabase::families();
    // The default font depends on the machine: Arial if installed, otherwise Liberation Sans. With
    // neither of them there is no fixed expectation, so the check is left out.
    if (fonts.contains(QStringLiteral("Arial")) || fonts.contains(QStringLiteral("Liberation Sans"))) {
        QCOMPARE(combo(dialog, "cmbFontName")->currentText(),
            fonts.contains(QStringLiteral("Arial")) ? QStringLiteral("Arial") : QStringLiteral("Liberation Sans"));
    }
    QVERIFY(child<QCheckBox>(dialog, "chkQuickLoad")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "chkDisableOptions")->isChecked());
    QCOMPARE(dialog.colorValue(child<QPushButton>(dialog, "cmdFontColor")), 0u);
    // The colours are plain numbers with equal bytes for red, green and blue, so they are greys:
    // 12632256 is 192 in each byte, 15329769 is 233 and 14606046 is 222.
    QCOMPARE(dialog.colorValue(child<QPushButton>(dialog, "cmdBorderColor")), 12632256u);
    QCOMPARE(dialog.colorValue(child<QPushButton>(dialog, "cmdBackColor1")), 15329769u);
    QCOMPARE(dialog.colorValue(child<QPushButton>(dialog, "cmdBackColor2")), 14606046u);
}

// The help number follows the current tab in both directions: 1450 on the first and 1600 on the
// second. Going back to the first shows that the number is not merely set once.
void frmOptionTest::tabs_setHelpContext()
{
    frmOption dialog;
    auto *tabs = child<QTabWidget>(dialog, "SSTab1");
    QCOMPARE(tabs->tabText(0), QStringLiteral("Datenbank, Logo"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Drucken"));
    QCOMPARE(dialog.helpContextId(), 1450);
    tabs->setCurrentIndex(1);
    QCOMPARE(dialog.helpContextId(), 1600);
    tabs->setCurrentIndex(0);
    QCOMPARE(dialog.helpContextId(), 1450);
}

void frmOptionTest::firstStart_offersTheAccountsLoginName()
{
    // Without USER and LOGNAME (a service, a bare login shell) the home folder's name is no user name.
    const QByteArray user = qgetenv("USER"), logname = qgetenv("LOGNAME"), home = qgetenv("HOME");
    // The folder has a random name, so a user name wrongly taken from HOME would differ from the
    // account's name.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    qunsetenv("USER");
    qunsetenv("LOGNAME");
    qputenv("HOME", QFile::encodeName(elsewhere.path()));
    const passwd *account = ::getpwuid(::geteuid());
    // Filled inside the block and compared only after the environment is back. A failed check
    // returns at once, and checking earlier would leave the later tests without USER, whose value
    // they rely on.
    QString offered;
    {
        frmOption dialog;
        offered = field(dialog, "txtUser")->text();
    }
    qputenv("USER", user);
    qputenv("LOGNAME", logname);
    qputenv("HOME", home);
    // getpwuid returns null when the user id has no account entry, so this has to come before
    // pw_name is read.
    QVERIFY(account);
    QCOMPARE(offered, QString::fromLocal8Bit(account->pw_name));
}

void frmOptionTest::firstStart_centredAtNaturalSize()
{
    // As the start-up shows it: no owner, made topmost before it is first shown.
    frmOption dialog;
    SetFormTopmost(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The size any options dialog opens at (from the menu it has the main window as its owner).
    QWidget owner;
    // The owner is never shown. It only makes the second dialog an owned one, as when it is opened
    // from the menu.
    owner.setGeometry(dialog.screen()->availableGeometry());
    frmOption fromMenu(&owner);
    fromMenu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fromMenu));
    QCOMPARE(dialog.size(), fromMenu.size());
    // 640 by 480 is the size Qt gives a top-level widget before it is laid out, so it would mean
    // that the dialog was fixed at that size too early.
    QVERIFY(dialog.size() != QSize(640, 480));
    const QRect screen = dialog.screen()->availableGeometry();
    // Measured with the window frame, as the user sees it. The horizontal and vertical offsets
    // together may reach 2 pixels, which leaves room for rounding when sizes are halved.
    const QPoint offset = dialog.frameGeometry().center() - screen.center();
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));

    // Made topmost while shown, it keeps its place and size.
    dialog.move(dialog.pos() + QPoint(10, 10));
    // The dialog has just been moved off the centre, so being centred again would show up as a
    // changed geometry. Qt hides a visible window when its flags change, which is why visibility
    // is checked as well.
    const QRect before = dialog.geometry();
    SetFormTopmost(&dialog);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.geometry(), before);
}

void frmOptionTest::fontName_showsTheInstalledFamilyOrItsSubstitute_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Arial") << "Arial" << "Liberation Sans";
    QTest::newRow("Times New Roman") << "Times New Roman" << "Liberation Serif";
    QTest::newRow("Courier New") << "Courier New" << "Liberation Mono";
    // The comparison ignores case, and the list shows the spelling of the installed family.
    QTest::newRow("installed, other case") << "liberation serif" << "Liberation Serif";
}

void frmOptionTest::fontName_showsTheInstalledFamilyOrItsSubstitute()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    const QStringList fonts = QFontDatabase::families();
    // Skips only the current row; the others still run if their own font is there.
    if (!fonts.contains(shown))
        QSKIP("the Liberation fonts are not installed");
    // On a machine with the real Arial the first row expects "Arial" instead of its substitute.
    // The comparison must respect case, or the last row would expect "liberation serif" in small
    // letters.
    if (fonts.contains(stored, Qt::CaseSensitive))
        shown = stored; // installed under its own name: shown as it is
    storeScrambled(QStringLiteral("FontName"), stored);
    frmOption dialog;
    QCOMPARE(combo(dialog, "cmbFontName")->currentText(), shown);
}

void frmOptionTest::storedChoice_selectsEntry_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("comboName");
    QTest::addColumn<QString>("shown");

    // The settings hold numbers, while the list shows words: -4 is "Hoch" and -1 is "Entwurf".
    QTest::newRow("print quality -4") << "PrintQuality"
                                      << "-4"
                                      << "cmbPrintQuality"
                                      << "Hoch";
    QTest::newRow("print quality -1") << "PrintQuality"
                                      << "-1"
                                      << "cmbPrintQuality"
                                      << "Entwurf";
    QTest::newRow("font size 32") << "FontSize"
                                  << "32"
                                  << "cmbFontSize"
                                  << "32";
    QTest::newRow("font size off the list") << "FontSize"
                                            << "11"
                                            << "cmbFontSize"
                                            << "10";
    // A size that is not listed falls back to the default 10, not to the nearest entry: 32 is in
    // the list, yet 34 does not select it.
    QTest::newRow("font size too big") << "FontSize"
                                       << "34"
                                       << "cmbFontSize"
                                       << "10";
    QTest::newRow("landscape") << "Orientation"
                               << "1"
                               << "cmbOrientation"
                               << "Breitformat";
}

void frmOptionTest::storedChoice_selectsEntry()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, comboName);
    QFETCH(QString, shown);

    storeScrambled(key, stored);
    frmOption dialog;
    QCOMPARE(combo(dialog, qPrintable(comboName))->currentText(), shown);
}

void frmOptionTest::printOptions_storedScrambledWithoutConnectionTest()
{
    // Stores the very login that the dialog then shows, so it counts as unchanged and saving goes
    // ahead without a connection test.
    storeLogin(QStringLiteral("(lokal)"), QStringLiteral("Tabulo"), QStringLiteral("anna"), QString());
    const QString logo = m_files.filePath(QStringLiteral("logo.bmp"));
    ScriptedPrompts prompts;
    // Has to be queued before the colour button is clicked, because that click asks for the colour
    // at once.
    prompts.answerColor(QColor(255, 0, 0));
    {
        frmOption dialog;
        QVERIFY(!dialog.loginChanged());
        field(dialog, "txtLogo")->setText(logo);
        combo(dialog, "cmbFontSize")->setCurrentText(QStringLiteral("14"));
        // Entry 1 is "Breitformat", stored as "1". In the next line entry 0 is "Hoch", stored as
        // "-4", so for the quality the position in the list is not the stored number.
        combo(dialog, "cmbOrientation")->setCurrentIndex(1);
        combo(dialog, "cmbPrintQuality")->setCurrentIndex(0);
        child<QCheckBox>(dialog, "chkQuickLoad")->setChecked(false);
        child<QCheckBox>(dialog, "chkDisableOptions")->setChecked(true);
        child<QPushButton>(dialog, "cmdFontColor")->click();
        save(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // Only the colour was asked for: no connection test.
    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(prompts.prompts().first().kind, ScriptedPrompts::Kind::Color);

    // Each key with its plain value. The three colours nobody touched are written too, with their
    // defaults. Red as (255, 0, 0) becomes 255, so red is the lowest byte of the number.
    const QList<std::pair<QString, QString>> scrambledValues
        = { { QStringLiteral("Logo"), logo }, { QStringLiteral("FontSize"), QStringLiteral("14") },
              { QStringLiteral("Orientation"), "1" }, { QStringLiteral("PrintQuality"), QStringLiteral("-4") },
              { QStringLiteral("FontColor"), "255" }, { QStringLiteral("BorderColor"), QStringLiteral("12632256") },
              { QStringLiteral("BackColor1"), QStringLiteral("15329769") },
              { QStringLiteral("BackColor2"), QStringLiteral("14606046") } };
    for (const auto &[key, plain] : scrambledValues) {
        const QString stored = GetSettingValue(key, QString());
        // Both conditions are needed: "14" or "255" left unscrambled would pass as hexadecimal
        // digits, and only the comparison with the plain text catches that.
        QVERIFY2(isScrambled(stored) && stored != plain, qPrintable(key + QStringLiteral(": ") + stored));
        QCOMPARE(storedPlain(key), plain);
    }
    // The font name depends on the machine, so only its scrambled form is checked, not its value.
    QVERIFY(isScrambled(GetSettingValue(QStringLiteral("FontName"), QString())));
    // The two check boxes are stored as plain "0" and "1", unlike the values above.
    QCOMPARE(GetSettingValue(QStringLiteral("QuickLoad"), QString()), QStringLiteral("0"));
    QCOMPARE(GetSettingValue(QStringLiteral("DisablePrintOptions"), QString()), QStringLiteral("1"));
    // The login was not touched.
    QCOMPARE(storedPlain(QStringLiteral("Server")), QStringLiteral("(lokal)"));

    // A second dialog has nothing but the settings to go by, so it shows that each stored form is
    // read back into the right widget.
    frmOption reopened;
    QCOMPARE(field(reopened, "txtLogo")->text(), logo);
    QCOMPARE(combo(reopened, "cmbFontSize")->currentText(), QStringLiteral("14"));
    QCOMPARE(combo(reopened, "cmbOrientation")->currentText(), QStringLiteral("Breitformat"));
    QCOMPARE(combo(reopened, "cmbPrintQuality")->currentText(), QStringLiteral("Hoch"));
    QVERIFY(!child<QCheckBox>(reopened, "chkQuickLoad")->isChecked());
    QVERIFY(child<QCheckBox>(reopened, "chkDisableOptions")->isChecked());
    QCOMPARE(reopened.colorValue(child<QPushButton>(reopened, "cmdFontColor")), 255u);
}

void frmOptionTest::hostedServer_decidesDatabaseFieldAndCatalog_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("catalog");

    // Hosted names are compared with case. "(lokal)" is in the list, so the typed database name
    // stays and is used. "(LOKAL)" is not, so the field is locked and goes back to "Tabulo".
    QTest::newRow("hosted name") << "(lokal)" << true << "Eigene";
    QTest::newRow("hosted name in other case") << "(LOKAL)" << false << "Tabulo";
}

void frmOptionTest::hostedServer_decidesDatabaseFieldAndCatalog()
{
    QFETCH(QString, server);
    QFETCH(bool, editable);
    QFETCH(QString, catalog);

    {
        cDaskrel daskrel;
        // The first row logs in to "Eigene", so the look-up has to report that database with 1
        // before the dialog is used.
        QCOMPARE(daskrel.DatabaseExist(QStringLiteral("(lokal)"), QStringLiteral("Eigene"), QString(), QString()), 1);
    }
    // Set before the dialog is built, so the rule already applies when the server is typed in.
    setHostedServerNames({ QStringLiteral("(lokal)") });
    ScriptedPrompts prompts;
    // The answers are used in the order of the prompts: Yes starts the connection test, Ok closes
    // the message that follows it.
    prompts.answerMessage(UiPrompts::Result::Yes);
    prompts.answerMessage(UiPrompts::Result::Ok);

    frmOption dialog;
    field(dialog, "txtServer")->setText(QStringLiteral("(lokal)"));
    QVERIFY(field(dialog, "txtDB")->isEnabled());
    field(dialog, "txtDB")->setText(QStringLiteral("Eigene"));
    // The server changes only after "Eigene" was typed, which shows what happens to a name already
    // in the field when the server stops being a hosted one.
    field(dialog, "txtServer")->setText(server);
    QCOMPARE(field(dialog, "txtDB")->isEnabled(), editable);
    QCOMPARE(field(dialog, "txtDB")->text(), catalog);
    save(dialog);

    // Opening the database follows the same rule as the dialog.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(DbConnection.isOpen());
    // The connection and the stored catalog must agree with the field, or the next start would
    // open another database than the one just tested.
    QCOMPARE(DbConnection.database(), catalog);
    QCOMPARE(storedPlain(QStringLiteral("Catalog")), catalog);
}

void frmOptionTest::save_refusedOrDeclined_keepsDialogOpen_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("logo");
    QTest::addColumn<QString>("message");

    const QString missingFields = QStringLiteral(
        "Bitte geben Sie den Server, die Datenbank, den Benutzer und das Passwort in den vorgesehenen Feldern an.");
    // Three blanks count as an empty server, so the text is not simply tested for being empty.
    QTest::newRow("server blank") << "   "
                                  << "anna"
                                  << "" << missingFields;
    QTest::newRow("user empty") << "(lokal)"
                                << ""
                                << "" << missingFields;
    // The logo is checked before the connection question: the login here is a change too, yet the
    // missing file is the only prompt. The blank after the opening quote belongs to the expected
    // text.
    QTest::newRow("logo missing") << "(lokal)"
                                  << "anna"
                                  << "/nicht/da/logo.bmp"
                                  << "Die Datei ' /nicht/da/logo.bmp' wurde nicht gefunden!";
    // An empty password passes the check; the user declines the connection test.
    QTest::newRow("connection test declined") << "(lokal)"
                                              << "anna"
                                              << "" << question;
}

void frmOptionTest::save_refusedOrDeclined_keepsDialogOpen()
{
    QFETCH(QString, server);
    QFETCH(QString, user);
    QFETCH(QString, logo);
    QFETCH(QString, message);

    ScriptedPrompts prompts;
    // Queued for every row, but the choice matters only in the last one, where No declines the
    // connection test.
    prompts.answerMessage(UiPrompts::Result::No);
    frmOption dialog;
    field(dialog, "txtServer")->setText(server);
    field(dialog, "txtUser")->setText(user);
    field(dialog, "txtPassword")->clear();
    field(dialog, "txtLogo")->setText(logo);
    save(dialog);

    // Exactly one prompt shows that saving stops at the first problem and asks nothing further.
    QCOMPARE(prompts.prompts().size(), 1);
    QCOMPARE(prompts.prompts().first().text, message);
    // Rejected is also the result of a QDialog that has not been closed yet, so this means that
    // saving did not accept the dialog.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(field(dialog, "txtServer")->text(), server);
    // Without a settings file nothing at all can have been stored, the print options included.
    QVERIFY(!QFileInfo::exists(SettingsStore::filePath(QString::fromUtf8(ProgramInfo::title))));
    QVERIFY(!DbConnection.isOpen());
}

void frmOptionTest::failedLoginTest_keepsWorkingConnectionAndLogin()
{
    QVERIFY(startProgram());
    // A second handle on the open connection, used below to see that a failed test leaves the same
    // connection in place and not merely an equal one.
    const Db::Connection working = DbConnection;
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Yes);

    frmOption dialog;
    QCOMPARE(field(dialog, "txtServer")->text(), QStringLiteral("(lokal)"));
    // The server can be given as a folder path, and this one does not exist, so the login is bound
    // to fail.
    field(dialog, "txtServer")->setText(QStringLiteral("/nicht/vorhanden"));
    field(dialog, "txtPassword")->setText(QStringLiteral("vertippt"));
    combo(dialog, "cmbFontSize")->setCurrentText(QStringLiteral("14"));
    save(dialog);

    // The question and the failure message. Only the first has an answer queued, but both are
    // recorded.
    QCOMPARE(prompts.prompts().size(), 2);
    QCOMPARE(prompts.prompts().at(0).text, question);
    QVERIFY(prompts.prompts().at(1).text.startsWith(QStringLiteral("Die Anmeldung am Server ist misslungen.")));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(DbConnection.isSameAs(working));
    QVERIFY(DbConnection.isOpen());
    QCOMPARE(storedPlain(QStringLiteral("Server")), QStringLiteral("(lokal)"));
    QCOMPARE(storedPlain(QStringLiteral("Password")), QString());
    // "-" means that the key was never written: a failed login stops the saving before it reaches
    // the print options.
    QCOMPARE(GetSettingValue(QStringLiteral("FontSize"), QStringLiteral("-")), QStringLiteral("-"));
    // The tree is read again only after a successful change of login.
    QCOMPARE(m_mainWindow->treeLoads, 0);
}

void frmOptionTest::workingLoginAndPrintOptions_storesBothAndReloadsTree()
{
    QVERIFY(startProgram());
    // Kept to see what becomes of the old connection once DbConnection leads to the new server.
    const Db::Connection previous = DbConnection;
    // An empty temporary folder serves as the other server, so the login test succeeds against a
    // place without earlier data.
    QTemporaryDir otherServer;
    QVERIFY(otherServer.isValid());
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Yes);
    prompts.answerMessage(UiPrompts::Result::Ok);

    frmOption dialog;
    field(dialog, "txtServer")->setText(otherServer.path());
    combo(dialog, "cmbFontSize")->setCurrentText(QStringLiteral("14"));
    save(dialog);

    QCOMPARE(prompts.prompts().size(), 2);
    QCOMPARE(prompts.prompts().at(1).text,
        QStringLiteral("Verbindung-Test erfolgreich abgeschlossen, Datenbank wird neu eingelesen."));
    QCOMPARE(prompts.prompts().at(1).icon, UiPrompts::Icon::Information);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(DbConnection.isOpen());
    QCOMPARE(DbConnection.server(), otherServer.path());
    // The old connection is closed, not just replaced. The copy taken before reports this, so
    // copies share the state of their connection.
    QVERIFY(!previous.isOpen());
    QCOMPARE(storedPlain(QStringLiteral("Server")), otherServer.path());
    QCOMPARE(storedPlain(QStringLiteral("FontSize")), QStringLiteral("14"));
    // Exactly one reload: the tree follows the new database and is not read twice for one save.
    QCOMPARE(m_mainWindow->treeLoads, 1);
}

void frmOptionTest::failedLoginTest_withoutConnection_emptiesLogin()
{
    // Stores a login that cannot work and does not start the program, so there is no open
    // connection to fall back on. This is what sets it apart from the test that keeps the working
    // login.
    storeLogin(
        QStringLiteral("/nicht/vorhanden"), QStringLiteral("Tabulo"), QStringLiteral("anna"), QStringLiteral("x"));
    const QString logo = m_files.filePath(QStringLiteral("logo.bmp"));
    ScriptedPrompts prompts;
    prompts.answerMessage(UiPrompts::Result::Yes);

    frmOption dialog;
    // Changing the password from "x" to "y" makes the login count as changed, and without that no
    // connection test would take place.
    field(dialog, "txtPassword")->setText(QStringLiteral("y"));
    field(dialog, "txtLogo")->setText(logo);
    combo(dialog, "cmbFontSize")->setCurrentText(QStringLiteral("14"));
    save(dialog);

    QCOMPARE(prompts.prompts().size(), 2);
    QVERIFY(prompts.prompts().at(1).text.startsWith(QStringLiteral("Die Anmeldung am Server ist misslungen.")));
    // The loop below reads with "-" as default but expects empty text, so the four login keys must
    // have been written as empty, not left out or removed.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The next start shows the dialog again.
    for (const char *key : { "Server", "Catalog", "User", "Password" })
        QCOMPARE(GetSettingValue(QString::fromLatin1(key), QStringLiteral("-")), QString());
    // The logo is stored even though the login fails, while the font size is not. Saving therefore
    // writes the logo before the login test and the print options after it.
    QCOMPARE(storedPlain(QStringLiteral("Logo")), logo);
    QCOMPARE(GetSettingValue(QStringLiteral("FontSize"), QStringLiteral("-")), QStringLiteral("-"));
}

QTEST_MAIN(frmOptionTest)
#include "frmOptionTest.moc"
#include "moc_ProgramFixture.cpp"
