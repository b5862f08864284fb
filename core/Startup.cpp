/*
 * Takes the program from its arguments to a visible main window. Main sets the folders, shows the
 * splash, opens the database through OpenDatabase and ConnectDatabase, compares the versions and
 * then calls the main window's factory; it returns false when a step ends the start. The splash
 * and the main window are kept in guarded pointers that the helpers test before use.
 * setMainWindowFactory has to run before Main, since without a factory there is no window to show.
 */
#include "Startup.h"

#include "FormRegistry.h"
#include "Globals.h"
#include "GuardedApplication.h"
#include "SettingsAccess.h"
#include "WindowPlacement.h"
#include "frmOption.h"
#include "frmSplash.h"
#include "qvWinSock.h"

#include <LegacyRuntime.h>
#include <PlatformFolders.h>
#include <ProgramInfo.h>
#include <SettingsStore.h>
#include <UiPrompts.h>
#include <cDaskrel.h>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace modGeneral {

namespace {

MainWindowFactory s_mainWindowFactory;
OptionsDialogRunner s_optionsDialogRunner;
// A QPointer turns null when its widget is destroyed, so mainWindow() then returns null instead of
// a dangling pointer.
QPointer<QWidget> s_mainWindow;
QPointer<frmSplash> s_splash;

// The hosted database service: no names unless configured, and the support address of the
// failed-check message. These two are the only places that know them.
QStringList s_hostedServerNames;
const char *const s_supportAddress = "https://www.tabulo-dokumentation.de/support";

// The catalog checked and opened on servers that are not hosted; there the stored Catalog is not
// used.
const QString checkedDatabase = QStringLiteral("Tabulo");

QString programTitle()
{
    return QString::fromUtf8(ProgramInfo::title);
}

// Joins what cannot be saved with its cause: the folder is unknown or not usable, followed by a
// remark on HOME when that variable is empty or names no folder of its own.
void reportUnwritableFolder(const QString &what, const QString &folder)
{
    // Without a home folder the program's folders have no place at all: that is the cause to name.
    QString cause;
    if (folder.isEmpty())
        cause = QStringLiteral("Der Ordner dafür kann nicht bestimmt werden.");
    else
        cause = QStringLiteral("Der Ordner \"") + QDir::cleanPath(folder)
            + QStringLiteral("\" kann nicht angelegt oder beschrieben werden.");
    if (qEnvironmentVariableIsEmpty("HOME"))
        cause += QStringLiteral(" Die Umgebungsvariable HOME ist nicht gesetzt.");
    else if (!PlatformFolders::hasHomeFolder())
        cause += QStringLiteral(" Die Umgebungsvariable HOME nennt keinen eigenen Ordner, sondern \"/\".");
    UiPrompts::message(what + QStringLiteral("\n\n") + cause, UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
}

void setSplashInfo(const QString &text)
{
    if (s_splash)
        s_splash->setInfo(text);
}

void closeSplash()
{
    // Deleting null does nothing and the QPointer clears itself, so closing twice does no harm and
    // later setSplashInfo calls are skipped.
    delete s_splash.data();
}

/** A stored login value, unscrambled; nothing when the stored text is not a scrambled value. */
std::optional<QString> storedLoginValue(const QString &key)
{
    bool ok = true;
    // A missing setting goes into the unscrambling as an empty text; ok tells a damaged value
    // apart from one that is really empty.
    const QString value = qvWinSock::UnscrambleSetting(GetSettingValue(key, QString()), QString::fromLatin1(qvWinSock::SettingsKey), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

/** The reason a component or driver reported, set beneath a start-up message. */
QString withReason(const QString &message, const QString &reason)
{
    if (reason.trimmed().isEmpty())
        return message;
    // A message that already ends in a blank line gets no second one, so "Grund:" stands at the
    // same distance beneath both kinds of message.
    return message + (message.endsWith(QStringLiteral("\n\n")) ? QString() : QStringLiteral("\n\n"))
        + QStringLiteral("Grund:\n") + reason.trimmed();
}

void showLoginFailure(const QString &reason = QString())
{
    // Remembered before hiding, so that a splash which was already hidden is not brought up by the
    // message.
    const bool splashShown = s_splash && s_splash->isVisible();
    if (s_splash)
        s_splash->hide();
    UiPrompts::message(withReason(QStringLiteral("Die Anmeldung am Server ist misslungen.\n"
                                      "\n"
                                      "Mögliche Ursachen sind:\n"
                                      "\n"
                                      "- SQL-Servername existiert nicht.\n"
                                      "- Benutzername oder Passwort falsch                         \n"
                                      "- Ungenügend Rechte (auf den SQL-Server)\n"
                                      "\n"), reason),
                       UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
    if (s_splash && splashShown) {
        s_splash->show();
        s_splash->repaint();
    }
}

// Unlike a refused login, this closes the splash for good. An options dialog opened afterwards
// therefore has nothing to cover.
void showCheckFailure(qint32 result, const QString &reason)
{
    closeSplash();
    UiPrompts::message(withReason(QStringLiteral("Bei der Überprüfung der Datenbank ist ein Fehler aufgetreten.\n\nRückgabewert: ")
                           + QString::number(result) + QStringLiteral("\n\nKontaktieren Sie den Support (")
                           + supportAddress() + QStringLiteral(")"), reason),
                       UiPrompts::Buttons::Ok, UiPrompts::Icon::Critical);
}

/**
 * Reads the version table and compares it with the program. False when start-up must end: the
 * versions differ, or the table cannot be read (both only warn with "/debug").
 */
bool checkDatabaseVersion(bool debug)
{
    QString dbVersion;
    bool hasVersion = false;
    try {
        DbCommand = Db::Command(DbConnection, QStringLiteral("Select Version from VersionsInfo"));
        DbCommand.setCommandType(Db::CommandType::Text);
        // Cursor location, cursor type and lock type are set before open, which uses them.
        GridRecordset.setCursorLocation(Db::CursorLocation::Client);
        GridRecordset.setCursorType(Db::CursorType::Keyset);
        GridRecordset.setLockType(Db::LockType::Optimistic);
        GridRecordset.open(DbCommand);
        // Both eof and bof are true only for an empty result. Then hasVersion stays false, as it
        // does for a Null version, and no comparison is made: the check passes.
        if (!GridRecordset.eof() || !GridRecordset.bof()) {
            const QVariant version = GridRecordset.value(QStringLiteral("Version"));
            if (version.isValid() && !version.isNull()) {
                dbVersion = version.toString();
                hasVersion = true;
            }
        }
        GridRecordset.close();
    } catch (const Db::DbError &error) {
        // A database without a readable version table is no Tabulo database of this program.
        if (s_splash)
            s_splash->hide();
        UiPrompts::message(QStringLiteral("Die Version der Datenbank konnte nicht gelesen werden.\n\n")
                               + error.description(),
                           UiPrompts::Buttons::Ok, UiPrompts::Icon::Critical);
        // The error may come after the opening, while the value is read; closing here leaves the
        // shared recordset free for its next use.
        if (GridRecordset.isOpen())
            GridRecordset.close();
        // With "/debug" the start goes on despite the unreadable table, otherwise it ends.
        return debug;
    }
    if (hasVersion && !IsVersionCompatible(dbVersion)) {
        if (s_splash)
            s_splash->hide();
        UiPrompts::message(QStringLiteral("Die Datenbankversion (") + dbVersion + QStringLiteral(") und die Programmversion (")
                               + programVersionText() + QStringLiteral(") sind nicht identisch.\n\n")
                               + QStringLiteral("Starten Sie Lumvex um diesen ") + QStringLiteral("Fehler zu korrigieren."),
                           UiPrompts::Buttons::Ok, UiPrompts::Icon::None);
        if (!debug)
            return false;
    }
    return true;
}

} // namespace

void setMainWindowFactory(MainWindowFactory factory)
{
    s_mainWindowFactory = std::move(factory);
}

QWidget *mainWindow()
{
    return s_mainWindow.data();
}

// Calls the window's slot by name through the meta-object, so this code needs no knowledge of its
// class. The result is false when the window is not loaded or the call finds no matching method.
bool LoadMainWindowTree()
{
    if (!IsFormLoaded(s_mainWindow.data()))
        return false;
    // The whole reload binds the grid to the new root; a window without it rebuilds the tree only.
    if (s_mainWindow->metaObject()->indexOfMethod("ReloadTree()") >= 0)
        return QMetaObject::invokeMethod(s_mainWindow.data(), "ReloadTree");
    return QMetaObject::invokeMethod(s_mainWindow.data(), "LoadTreeView");
}

void setOptionsDialogRunner(OptionsDialogRunner runner)
{
    s_optionsDialogRunner = std::move(runner);
}

void ShowOptionsDialog()
{
    // A runner that has been set replaces the built-in dialog entirely, including its placement
    // over the splash.
    if (s_optionsDialogRunner) {
        s_optionsDialogRunner();
        return;
    }
    frmOption dialog;
    SetFormTopmost(&dialog);
    // The splash stays up behind the dialog, wholly covered by it.
    if (s_splash && s_splash->isVisible())
        CoverForm(&dialog, s_splash);
    // exec returns only after the dialog is closed, so Main can try the login again with the
    // settings saved in it.
    dialog.exec();
}

QStringList hostedServerNames()
{
    return s_hostedServerNames;
}

void setHostedServerNames(const QStringList &names)
{
    s_hostedServerNames = names;
}

bool IsHostedServer(const QString &Server)
{
    // Names must match exactly, case included. With an empty list no server counts as hosted, and
    // ConnectDatabase checks the database on each one.
    return s_hostedServerNames.contains(Server, Qt::CaseSensitive);
}

QString supportAddress()
{
    return QString::fromUtf8(s_supportAddress);
}

QString programVersionText()
{
    return Legacy::versionText(ProgramInfo::major, ProgramInfo::minor, ProgramInfo::revision);
}

frmSplash *splashForm()
{
    return s_splash.data();
}

bool hasDebugSwitch(const QStringList &arguments)
{
    // The first argument is the program's own name and is left out. The switch is found anywhere
    // in the joined text, so "/debugger" counts as well.
    return arguments.mid(1).join(QLatin1Char(' ')).contains(QStringLiteral("/debug"), Qt::CaseSensitive);
}

QString developmentFolder()
{
    // The environment variable takes precedence over the source folder built into the program.
    const QString folder = qEnvironmentVariable("TABULO_DEV_DIR");
    if (!folder.isEmpty())
        return QDir::cleanPath(folder);
    return QDir::cleanPath(QString::fromUtf8(ProgramInfo::sourceDir));
}

// The result ends in "/" because file names are appended to it directly: "/home/a" and "/home/a/"
// both give "/home/a/Rpt/".
QString reportFolderFor(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + QStringLiteral("Rpt/");
    return folder + QStringLiteral("/Rpt/");
}

// Has to run before the report folder is chosen, since Main falls back on AppDir. AppDir is read
// back from the current folder, so it depends on the change of folder just before it.
void InitAppPath(const QStringList &arguments)
{
    const QString programFolder = PlatformFolders::programFolder();
    QDir::setCurrent(hasDebugSwitch(arguments) ? developmentFolder() : programFolder);
    AppDir = QDir::currentPath();
    if (!AppDir.endsWith(QLatin1Char('/')))
        AppDir += QLatin1Char('/');
    // Always the program folder, also with "/debug": the update suite installs there.
    const bool recorded
        = SettingsStore::save(QStringLiteral("Quorvel"), QStringLiteral("Path"), programTitle(), programFolder)
        && SettingsStore::save(QStringLiteral("Quorvel"), QStringLiteral("Version"), programTitle(), programVersionText());
    // Without a writable settings folder nothing the user sets would last: the user is told so.
    if (!recorded)
        reportUnwritableFolder(QStringLiteral("Die Einstellungen können nicht gespeichert werden."),
                               SettingsStore::folder());
}

bool IsVersionCompatible(const QString &DbVersion)
{
    QStringList parts;
    if (!DbVersion.isEmpty())
        parts = DbVersion.split(DbVersion.contains(QLatin1Char('.')) ? QLatin1Char('.') : QLatin1Char(','));
    // A part the text does not have counts as equal; parts after the third are not compared.
    const int wanted[] = {ProgramInfo::major, ProgramInfo::minor, ProgramInfo::revision};
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        if (Legacy::val(parts.at(i)) != wanted[i])
            return false;
    }
    return true;
}

void SetFormTopmost(QWidget *Frm)
{
    if (!Frm)
        return;
    const QPoint position = Frm->pos();
    const QSize size = Frm->size();
    // Read before the flag is set, because changing a window flag hides the widget in Qt. Without
    // the show at the end a visible form would vanish.
    const bool visible = Frm->isVisible();
    Frm->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A form not shown yet has no place of its own: it opens centred at its natural size.
    if (!visible)
        return;
    Frm->resize(size);
    Frm->move(position);
    Frm->show();
}

std::optional<DatabaseLogin> StoredLogin()
{
    DatabaseLogin login;
    const auto server = storedLoginValue(QStringLiteral("Server"));
    const auto catalog = storedLoginValue(QStringLiteral("Catalog"));
    const auto user = storedLoginValue(QStringLiteral("User"));
    const auto password = storedLoginValue(QStringLiteral("Password"));
    // One unreadable value is enough to give up the whole login; no partly filled login is
    // returned.
    if (!server || !catalog || !user || !password)
        return std::nullopt;
    return DatabaseLogin {*server, *catalog, *user, *password};
}

// Returns an open connection, or one that is not open after the user has been told why. Hosted
// servers skip the database check and use the login's own catalog; on others the check runs first.
// Exceptions on the way do not leave this method.
Db::Connection ConnectDatabase(const DatabaseLogin &login)
{
    setSplashInfo(QStringLiteral("Überprüfe Datenbank ..."));
    QString reason;
    try {
        qint32 result = cDaskrel::Success;
        QString catalog = login.Catalog;
        if (!IsHostedServer(login.Server)) {
            catalog = checkedDatabase;
            cDaskrel daskrel;
            // The handler writes into reason, which is declared outside the block and so outlives
            // the checker. A later signal replaces the earlier text; comment "A" with description
            // "B" gives "A", a line break and "B".
            QObject::connect(&daskrel, &cDaskrel::daskrelError,
                             [&reason](int, const QString &description, const QString &comment, const QString &) {
                                 reason = comment.trimmed();
                                 if (!description.trimmed().isEmpty())
                                     reason += QLatin1Char('\n') + description.trimmed();
                             });
            result = daskrel.DatabaseExist(login.Server, checkedDatabase, login.User, login.Password);
        }
        if (result == cDaskrel::Success) {
            Db::Connection connection;
            connection.open(login.Server, catalog, login.User, login.Password, 5);
            return connection;
        }
        // A failed connection falls through to the login message at the end, as exceptions do;
        // other results show their number and the support address instead.
        if (result != cDaskrel::ConnectionFailed) {
            showCheckFailure(result, reason);
            return Db::Connection();
        }
    } catch (const std::exception &error) {
        // Any failure on the way counts as a refused login.
        reason = QString::fromUtf8(error.what());
    } catch (...) {
    }
    showLoginFailure(reason);
    return Db::Connection();
}

// Does nothing when the connection is already open, so Main can call it a second time after the
// options dialog without logging in twice.
bool OpenDatabase()
{
    if (DbConnection.isOpen())
        return true;
    const auto server = storedLoginValue(QStringLiteral("Server"));
    // A server stored as empty means no login has been set up yet: the method fails silently and
    // Main goes straight to the options dialog. A value that cannot be unscrambled does bring the
    // login message.
    if (server && server->isEmpty())
        return false;
    const auto login = StoredLogin();
    if (!login) {
        showLoginFailure();
        return false;
    }
    Db::Connection connection = ConnectDatabase(*login);
    if (!connection.isOpen())
        return false;
    // The shared connection is replaced only after success; a failed attempt leaves it as it was.
    DbConnection = connection;
    return true;
}

// The order matters: folders before settings and reports, the splash before the login that writes
// on it, the connection before the version check, and that before the main window, which reads the
// database.
bool Main(const QStringList &arguments)
{
    const bool debug = hasDebugSwitch(arguments);
    InitAppPath(arguments);
    QString reportBase = debug ? developmentFolder() : PlatformFolders::userDataFolder();
    const bool dataFolder = !reportBase.isEmpty();
    if (reportBase.isEmpty())
        reportBase = AppDir;
    ReportPath = reportFolderFor(reportBase);
    // The folder is created only when a data folder is known; a fallback below AppDir is reported
    // at once without trying. Either way the start goes on.
    if (!dataFolder || !QDir().mkpath(ReportPath))
        reportUnwritableFolder(QStringLiteral("Die Daten des Programms (Listen, Symbolleiste) können nicht gespeichert werden."),
                               dataFolder ? ReportPath : PlatformFolders::baseFolder());

    s_splash = new frmSplash;
    s_splash->show();
    // Paints at once, since the login that follows keeps control away from the event loop.
    s_splash->repaint();

    // The user gets one chance to correct the login; when the second attempt fails too, the start
    // ends.
    if (!OpenDatabase())
        ShowOptionsDialog();
    if (!OpenDatabase()) {
        closeSplash();
        return false;
    }

    // A read-only database does not end the start. The splash is hidden during the message so that
    // it cannot cover it.
    if (DbConnection.isReadOnly()) {
        if (s_splash)
            s_splash->hide();
        // A database without the parent rule that this login could not put in tells its own reason.
        QString reason = DbConnection.readOnlyReason();
        if (reason.isEmpty())
            reason = QStringLiteral("Die Datenbank ist schreibgeschützt (die Datei oder ihr Ordner). Sie wird nur "
                                    "zum Lesen geöffnet: Änderungen können nicht gespeichert werden.");
        UiPrompts::message(reason, UiPrompts::Buttons::Ok, UiPrompts::Icon::Exclamation);
        if (s_splash)
            s_splash->show();
    }
    // Rows an older database kept below parents that are gone are told of once, when the rule comes in.
    if (const QString report = DbConnection.parentRuleReport(); !report.isEmpty()) {
        if (s_splash)
            s_splash->hide();
        UiPrompts::message(report, UiPrompts::Buttons::Ok, UiPrompts::Icon::Information);
        if (s_splash)
            s_splash->show();
    }
    setSplashInfo(QStringLiteral("Verbunden ... Version prüfen ..."));
    if (!checkDatabaseVersion(debug)) {
        closeSplash();
        return false;
    }

    setSplashInfo(QStringLiteral("Verbunden ... Datensätze lesen ..."));
    // Reuses the command that the version check left behind, with its connection and type; only
    // the text changes. Setting it earlier would be lost, because the check assigns a new command.
    DbCommand.setCommandText(QStringLiteral("Select * from Kunden ORDER BY Kunde"));

    try {
        // The factory's window is held in a guarded pointer and stays null when no factory is set.
        if (s_mainWindowFactory)
            s_mainWindow = s_mainWindowFactory();
    } catch (const std::exception &error) {
        // Loading the main window reads the database; a failure there ends the start with its reason.
        closeSplash();
        UiPrompts::message(GuardedApplication::errorMessage(QString::fromUtf8(error.what())), UiPrompts::Buttons::Ok,
                           UiPrompts::Icon::Critical);
        return false;
    }
    if (s_mainWindow)
        s_mainWindow->show();
    // Closed only after the main window is shown, so that the screen is not empty in between.
    closeSplash();
    // False when no factory was set, when it gave no window, or when the window has been destroyed
    // by now.
    return !s_mainWindow.isNull();
}

} // namespace modGeneral
